// Where a colour edit goes: the vector paths the user is working on (one undo step that the
// edits of one gesture merge into), or, with none targeted, the tool colours of the
// preferences; and the colour a fill or stroke control shows for its target.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "colour/colour_edit.hpp"
#include "command.hpp"
#include "doc/session.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_kind.hpp"

namespace kinu::app::colour {

// One requested change of a fill or a stroke; `none` removes the paint (the colour is ignored).
struct ColourChange {
  ColourEditTarget target = ColourEditTarget::Fill;
  bool none = false;
  core::Rgba8 colour{0, 0, 0, 255};
};

// The selected vector paths of the active layer's key at the current frame (as they stand at the
// frame with automatic keyframing on), in drawing order; none without an active layer or paths.
std::optional<ColourEditContext> colour_targets(const doc::DocSession& session, bool auto_keyframe);

// "colour_{label}_{presses}" and the paths' ids, sorted without repeats, each as "_{id}".
std::string colour_merge_key(std::string_view label, std::uint64_t press_count,
                             const ColourEditContext& targets);

struct ColourCommand {
  core::Command command;
  std::string merge_key;
};
// The changes as one command over the targets: one change's command as it is, several in a
// "batch" under the label; none when no path qualifies for any change.
std::optional<ColourCommand> colour_apply_command(std::string_view label,
                                                  std::span<const ColourChange> changes,
                                                  const ColourEditContext& targets,
                                                  std::uint64_t press_count, double stroke_width);

// With nothing targeted the changes set the tool colours: no colour turns the shape tools' use
// of that paint off and keeps the colour; a colour sets it and turns the use on.
void apply_tool_colours(prefs::Prefs& prefs, std::span<const ColourChange> changes);

// The tools that draw shapes (Pen, Line, Rectangle, Oval and Polygon): their stroke and fill can be
// no colour.
bool is_shape_tool(tools::ToolKind tool);

struct TargetColour {
  bool has_colour = true;  // false: set to no colour
  bool nullable = false;   // may be set to no colour at all
  core::Rgba8 colour{0, 0, 0, 255};
  bool operator==(const TargetColour&) const = default;
};
// What a fill or stroke control shows: the first targeted path that has that paint (a
// gradient by its first stop), else the tool colour.
TargetColour target_colour(const std::optional<ColourEditContext>& targets, ColourEditTarget target,
                           const prefs::Prefs& prefs, tools::ToolKind tool);

}  // namespace kinu::app::colour
