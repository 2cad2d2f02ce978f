// The targets, merge key and commands of a colour edit, and the tool colours.
#include "colour/colour_apply.hpp"

#include <algorithm>
#include <vector>

#include "actions/action_lists.hpp"

namespace kinu::app::colour {
namespace {

// Turns picked colours into commands on the selected vector paths or into new tool colours, and
// finds the colour to show for fill or stroke. The targets collected from the session feed the
// merge key, the commands and the shown colour; without targets the shown colour comes from the
// preferences. A gradient is represented by its first stop, and opaque black is used for a
// gradient without stops or another kind of paint.
core::Rgba8 paint_colour(const core::Paint& paint) {
  if (const auto* solid = std::get_if<core::Paint::Solid>(&paint.kind)) return solid->color;
  const auto first_stop = [](const auto& gradient) {
    return gradient.stops.empty() ? core::Rgba8{0, 0, 0, 255} : gradient.stops.front().color;
  };
  if (const auto* linear = std::get_if<core::Paint::Linear>(&paint.kind))
    return first_stop(*linear);
  if (const auto* radial = std::get_if<core::Paint::Radial>(&paint.kind))
    return first_stop(*radial);
  return {0, 0, 0, 255};
}

}  // namespace

std::optional<ColourEditContext> colour_targets(const doc::DocSession& session,
                                                bool auto_keyframe) {
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr || !session.active_layer_id || session.selection.empty())
    return std::nullopt;
  core::ElementList elements;
  // With auto-keyframe the elements come from the session's current keyframe; without it, from the
  // key the layer returns for the current frame. If there is none, the list stays empty and the
  // result is nothing.
  if (auto_keyframe) {
    elements = actions::target_elements_collect(session.current_keyframe(), session.selection);
  } else if (const auto key = layer->keyframe_at(session.current_frame)) {
    elements = actions::target_elements_collect(key->key->elements, session.selection);
  }
  ColourEditContext at{session.edit_context, *session.active_layer_id, session.current_frame, {}};
  for (const auto& element : elements) {
    // Selected elements of other types are passed over; a selection holding no vector path gives
    // no targets at all.
    if (const auto* path = std::get_if<core::VectorPath>(&element->type))
      at.paths.emplace_back(element->id(), *path);
  }
  if (at.paths.empty()) return std::nullopt;
  return at;
}

std::string colour_merge_key(std::string_view label, std::uint64_t press_count,
                             const ColourEditContext& targets) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, path] : targets.paths) ids.push_back(id.value);
  // Sorted so that the order of selection does not change the key, and sorted before `unique`,
  // which removes only neighbouring repeats. Label "Fill", press 3 and ids 7, 2, 7 give
  // "colour_Fill_3_2_7".
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string key = "colour_" + std::string(label) + "_" + std::to_string(press_count);
  for (std::uint64_t id : ids) key += "_" + std::to_string(id);
  return key;
}

std::optional<ColourCommand> colour_apply_command(std::string_view label,
                                                  std::span<const ColourChange> changes,
                                                  const ColourEditContext& targets,
                                                  std::uint64_t press_count, double stroke_width) {
  std::vector<core::Command> commands;
  for (const ColourChange& change : changes) {
    const ColourEdit edit{change.target,
                          change.none ? std::nullopt : std::optional<core::Rgba8>(change.colour)};
    // A change that yields no command is skipped, so the batch may be shorter than the list of
    // changes.
    if (auto command = colour_edit_command(edit, targets, stroke_width))
      commands.push_back(std::move(*command));
  }
  if (commands.empty()) return std::nullopt;
  // Built from the label, press and targets but not the colours, so further edits within one press
  // get the same key and a new press gets another.
  std::string key = colour_merge_key(label, press_count, targets);
  // A single command is returned as it is; only several are wrapped in a batch, which carries the
  // label.
  if (commands.size() == 1) return ColourCommand{std::move(commands.front()), std::move(key)};
  return ColourCommand{core::Command::Batch{std::string(label), std::move(commands)},
                       std::move(key)};
}

void apply_tool_colours(prefs::Prefs& prefs, std::span<const ColourChange> changes) {
  for (const ColourChange& change : changes) {
    const bool stroke = change.target == ColourEditTarget::Stroke;
    bool& use = stroke ? prefs.shape_use_stroke : prefs.shape_use_fill;
    if (change.none) {
      // Only the use flag is cleared. The stored colour stays, so it is still there for
      // target_colour to return.
      use = false;
      continue;
    }
    (stroke ? prefs.stroke_color : prefs.fill_color) = change.colour;
    use = true;
  }
}

bool is_shape_tool(tools::ToolKind tool) {
  const tools::ToolPaint paint = tools::tool_row(tool).paint;
  return paint == tools::ToolPaint::Outline || paint == tools::ToolPaint::Shape;
}

TargetColour target_colour(const std::optional<ColourEditContext>& targets, ColourEditTarget target,
                           const prefs::Prefs& prefs, tools::ToolKind tool) {
  const bool stroke = target == ColourEditTarget::Stroke;
  const core::Rgba8 tool_colour = stroke ? prefs.stroke_color : prefs.fill_color;
  if (!targets) {
    // The use flags are consulted only for shape tools; for other tools the colour counts as in
    // use whatever the flags say.
    if (!is_shape_tool(tool)) return {true, false, tool_colour};
    return {stroke ? prefs.shape_use_stroke : prefs.shape_use_fill, true, tool_colour};
  }
  // The first path that has the asked-for paint decides: if the first has no stroke and the second
  // a red one, the stroke shows red.
  for (const auto& [id, path] : targets->paths) {
    if (stroke && path.stroke) return {true, true, paint_colour(path.stroke->paint)};
    if (!stroke && path.fill) return {true, true, paint_colour(*path.fill)};
  }
  // No target has this paint, so it is reported as not set, with the tool's colour given along.
  return {false, true, tool_colour};
}

}  // namespace kinu::app::colour
