// The selection's box and transformation point, the gesture in progress first.
#include "gestures/selection_box.hpp"

#include "gestures/gesture_command.hpp"
#include "gestures/transform_matrix.hpp"

namespace kinu::app::gestures {

// Turns the gesture in progress into one stage matrix and reads the selection's box and
// transformation point through it. During a transform both are carried by that same matrix, so
// they stay together before anything is committed. A pivot drag replaces the point alone. A move
// also yields a matrix, but the box and the point don't apply it: they come from the stored
// selection.
std::optional<core::Affine> gesture_live_matrix(const tools::ToolState& tools,
                                                const prefs::Prefs& prefs) {
  if (const auto* o = std::get_if<tools::gesture::ObjectPress>(&tools.gesture))
    return move_matrix(o->start, o->current);
  if (const auto* t = std::get_if<tools::gesture::Transform>(&tools.gesture)) {
    return transform_matrix(t->handle, t->start, t->current, t->frame, t->shift, t->pivot, t->alt,
                            rotate_snap_option(prefs));
  }
  return std::nullopt;
}

std::optional<tools::SelectionFrame> live_selection_frame(const SelectionView& v) {
  if (v.query.ids.empty()) return std::nullopt;
  if (const auto* t = std::get_if<tools::gesture::Transform>(&v.tools.gesture)) {
    const std::optional<core::Affine> live = gesture_live_matrix(v.tools, v.prefs);
    // A degenerate drag has no matrix, so the box stays as it was at the press.
    if (!live) return t->frame;
    // Only the mapping changes and the local rectangle is kept, so a slanted box stays slanted.
    return tools::SelectionFrame{t->frame.local, core::affine_then(t->frame.to_stage, *live)};
  }
  return selection_frame(v.query, v.kept);
}

std::optional<core::Pt> selection_pivot(const SelectionView& v) {
  if (v.query.ids.empty()) return std::nullopt;
  if (const auto* t = std::get_if<tools::gesture::Transform>(&v.tools.gesture)) {
    const std::optional<core::Affine> live = gesture_live_matrix(v.tools, v.prefs);
    return live ? live->apply(t->pivot) : t->pivot;
  }
  if (const auto* p = std::get_if<tools::gesture::PivotDrag>(&v.tools.gesture)) return p->pivot;
  return selection_transform_point(v.query, v.kept, v.stored);
}

}  // namespace kinu::app::gestures
