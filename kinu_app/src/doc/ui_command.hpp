// Commands from the interface before they reach the session: where a command edits content,
// the automatic keyframe that a change at a held frame needs first, and the merge keys of
// panel edits.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// Where a command edits content.
struct EditTarget {
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
  bool operator==(const EditTarget&) const = default;
};
// A batch has a target when all its members share one, leading folder moves aside.
std::optional<EditTarget> command_edit_target(const core::Command& command);
// Whether one of the commands, folder moves aside, has no target or another one than `reference`.
bool batch_targets_differ(std::span<const core::Command> commands, const EditTarget& reference);

// Element id -> the id of its copy in a keyframe about to be inserted.
using ElementIdMap = std::map<core::ElementId, core::ElementId>;
// The ids that copies of `elements` take when a keyframe copies them: element i gets base + i
// (of two elements with one id, the later one's).
ElementIdMap element_id_remap(const core::ElementList& elements, std::uint64_t base);
// Rewrites the element ids the command names that are keys of the map.
void remap_command_elements(core::Command& command, const ElementIdMap& ids);

struct AutoKeyframe {
  std::uint32_t frame = 0;  // becomes a keyframe
  ElementIdMap ids;         // held keyframe's elements -> their predicted copies
};

struct PreparedCommand {
  core::Command command;
  std::optional<AutoKeyframe> auto_keyframe;  // set when the command was wrapped
};

// With `enabled` (the automatic-keyframe preference), wraps a change at a held frame into a
// batch that first inserts a keyframe there; the command is returned unchanged otherwise.
PreparedCommand prepare_auto_keyframe(const core::Document& doc, core::Command command,
                                      bool enabled);

// Why a node edit of `element` at the session's current frame is refused: with automatic
// keyframes on, the points shown on an in-between frame of a shape tween are not the stored ones.
std::optional<std::string> node_edit_refusal(const DocSession& session, core::ElementId element,
                                             bool auto_keyframe);
inline constexpr const char* node_edit_refused_text =
    "Points cannot be edited on an in-between frame of a shape tween while Auto-Keyframe is on: the points shown "
    "are the keyframe's, not this frame's shape. Press F6 to make this frame a keyframe, then edit its points.";
// The element a node edit names; none for every other kind.
std::optional<core::ElementId> node_edit_element(const core::Command& command);

// The notice of an automatic keyframe at `frame` (0-based).
std::string auto_keyframe_notice(std::uint32_t frame);

// Outcome messages of these kinds are not shown: they report what the user just saw happen.
bool outcome_message_hidden(const core::Command& command);

// The part of a panel edit's merge key that names the edited elements: "_12_15" for 15 and 12
// (ascending, no repeats), so that one edit of the same elements keeps one key.
std::string merge_ids_text(std::vector<core::ElementId> ids);

}  // namespace kinu::app::doc
