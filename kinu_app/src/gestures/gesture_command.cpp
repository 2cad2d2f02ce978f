// Gestures into commands.
#include "gestures/gesture_command.hpp"

#include <cmath>

#include "gestures/shape_drag.hpp"
#include "path.hpp"

namespace kinu::app::gestures {

namespace {

// How far each linear entry of a matrix may be from the identity's for the transform still to
// count as a pure move.
constexpr double identity_eps = 1e-12;
// A dragged handle no longer than this has no usable direction; opposite_handle would otherwise
// divide by a length near zero.
constexpr double handle_length_eps = 1e-12;

// The transform matrix about its pivot of an element that has one (instances and bitmaps).
std::optional<core::Affine> element_matrix(const core::Element& e) {
  if (const auto* i = std::get_if<core::SymbolInstance>(&e.type))
    return core::xform_matrix_about_pivot(i->xform, i->pivot);
  if (const auto* b = std::get_if<core::BitmapElement>(&e.type))
    return core::xform_matrix_about_pivot(b->xform, b->pivot);
  return std::nullopt;
}

// The two matrices of the one selected element at the current frame: as the stage shows it, and as
// the layer stores it.
struct DisplayedAndStored {
  core::Affine displayed;
  core::Affine stored;
};

// Looks up the single selected id twice, in the layer's stored elements and among the elements of
// the current keyframe as shown, and gives both matrices only when the two versions differ. None
// tells the callers that a transform can be used as it is.
std::optional<DisplayedAndStored> displayed_and_stored_matrices(const doc::DocSession& session,
                                                                bool auto_keyframe) {
  if (auto_keyframe || session.selection.size() != 1) return std::nullopt;
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr) return std::nullopt;
  const core::ElementId id = session.selection.front();
  const core::Element* stored = layer->element_at(session.current_frame, id);
  if (stored == nullptr) return std::nullopt;
  for (const core::SharedElement& shown : session.current_keyframe()) {
    if (shown->id() != id) continue;
    // Equal elements have equal matrices, so the re-expression would cancel out to the original
    // transform.
    if (core::Element::eq(*shown, *stored)) return std::nullopt;
    const auto d = element_matrix(*shown);
    const auto s = element_matrix(*stored);
    if (!d || !s) return std::nullopt;
    return DisplayedAndStored{*d, *s};
  }
  return std::nullopt;
}

core::Pt minus(core::Pt a, core::Pt b) { return {a.x - b.x, a.y - b.y}; }
core::Pt plus(core::Pt a, core::Pt b) { return {a.x + b.x, a.y + b.y}; }

// The other handle of a node turned to stay opposite the dragged one, keeping its own length.
std::optional<core::Pt> opposite_handle(core::Pt dragged, core::Pt other) {
  // A retracted handle gives none, so the edit carries no value for it and dragging one handle
  // does not grow a second. That differs from the zero point below, which is a value the edit does
  // carry.
  if (other == core::Pt{}) return std::nullopt;
  const double length = std::hypot(dragged.x, dragged.y);
  if (length <= handle_length_eps) return core::Pt{};
  const double keep = std::hypot(other.x, other.y);
  // Dragged {3, 4} has length 5; another handle {0, 10} keeps its length 10, so it becomes {-6,
  // -8}.
  return core::Pt{-dragged.x / length * keep, -dragged.y / length * keep};
}

// Visitor over the gesture variant, with one overload for each gesture that can become a command.
// The template at the end takes the remaining ones, so a newly added gesture type compiles without
// an overload here and yields no command. It holds references and is meant to live only for the
// visit.
struct Builder {
  const GestureCommandInput& in;
  const doc::DocSession& session;
  core::LayerId layer;

  std::optional<core::Command> operator()(const tools::gesture::Stroke& g) const {
    // A stroke brings its own timeline, layer and frame, which are used below in place of the
    // session's current ones. Its document index therefore has to match the active session, or the
    // command would be built for a different document.
    if (g.samples.empty() || g.doc != in.session_index) return std::nullopt;
    if (const auto* v = std::get_if<tools::stroke_brush::Vector>(&g.brush)) {
      return core::Command::BrushStroke{g.tl, g.layer, g.frame, g.samples, v->settings};
    }
    if (const auto* r = std::get_if<tools::stroke_brush::Raster>(&g.brush)) {
      return core::Command::RasterStroke{g.tl, g.layer, g.frame, g.samples, r->brush};
    }
    return std::nullopt;
  }

  std::optional<core::Command> operator()(const tools::gesture::ShapeDrag& g) const {
    const auto shape = shape_of_drag(in.tools.tool, g.start, g.current, g.constrain, in.prefs);
    if (!shape) return std::nullopt;
    return shape_command(session.edit_context, layer, session.current_frame, *shape,
                         in.prefs.object_drawing);
  }

  std::optional<core::Command> operator()(const tools::gesture::ObjectPress& g) const {
    // A press that has not moved, or has come back exactly to its start, gives no command.
    if (g.current == g.start || session.selection.empty()) return std::nullopt;
    return core::Command::ElementTransform{session.edit_context, layer, session.current_frame,
                                           session.selection, move_matrix(g.start, g.current)};
  }

  std::optional<core::Command> operator()(const tools::gesture::Transform& g) const {
    if (g.current == g.start || session.selection.empty()) return std::nullopt;
    const auto m = transform_matrix(g.handle, g.start, g.current, g.frame, g.shift, g.pivot, g.alt,
                                    rotate_snap_option(in.prefs));
    if (!m) return std::nullopt;
    return core::Command::ElementTransform{
        session.edit_context, layer, session.current_frame, session.selection,
        transform_match_display(*m, session, in.prefs.auto_keyframe)};
  }

  std::optional<core::Command> operator()(const tools::gesture::NodeEdit& g) const {
    if (g.current == g.start) return std::nullopt;
    const core::Layer* active = session.active_layer();
    // `active` is not tested here because gesture_to_command returns before the visit when there
    // is no active layer. The element may be gone from this frame, hence the test on the next
    // line.
    const core::Element* element = active->element_at(session.current_frame, g.element);
    const auto* path = element ? std::get_if<core::VectorPath>(&element->type) : nullptr;
    if (path == nullptr) return std::nullopt;
    const auto ref = core::find_node(*path, g.node);
    if (!ref) return std::nullopt;
    const core::PathNode& node = path->contours[ref->contour].nodes[ref->node];
    // The whole distance since the press is added to the stored node, so building the command
    // again during the drag does not add up earlier moves. With the node at {10, 10}, a start of
    // {12, 10} and a current point of {15, 14}, the delta is {3, 4} and the node goes to {13, 14}.
    const core::Pt delta = minus(g.current, g.start);
    // The optional fields start empty, and the switch fills in only those the dragged part
    // affects.
    core::Command::PathEditNode edit{
        session.edit_context, layer,        session.current_frame, g.element,   g.node,
        std::nullopt,         std::nullopt, std::nullopt,          std::nullopt};
    switch (g.part) {
      case tools::NodePart::Point: edit.p = plus(node.p, delta); break;
      case tools::NodePart::InHandle:
        // Handles are offsets from the node's point, so the same delta applies to them. The other
        // handle is derived from the new value, which has to be set first.
        edit.hi = plus(node.hi, delta);
        edit.ho = opposite_handle(*edit.hi, node.ho);
        break;
      case tools::NodePart::OutHandle:
        edit.ho = plus(node.ho, delta);
        edit.hi = opposite_handle(*edit.ho, node.hi);
        break;
    }
    return edit;
  }

  // Idle, Marquee, PivotDrag, Pan, EraseStroke, EraseObjects, PenPath and GuideDrag end in their
  // own ways.
  template <class G>
  std::optional<core::Command> operator()(const G&) const {
    return std::nullopt;
  }
};

}  // namespace

std::optional<core::Affine> transform_matrix(const tools::TransformHandle& handle, core::Pt press,
                                             core::Pt current, const tools::SelectionFrame& frame,
                                             bool shift, core::Pt pivot, bool alt,
                                             std::optional<RotateSnap> snap) {
  // The frame as it was at the press: the matrix covers the whole way from press to current point
  // and is not built up step by step.
  const FrameAtPress at{frame.local, frame.to_stage};
  if (std::holds_alternative<tools::TransformHandle::Move>(handle.kind))
    return move_matrix(press, current);
  if (const auto* s = std::get_if<tools::TransformHandle::Scale>(&handle.kind)) {
    return scale_matrix(s->ax, s->ay, press, current, at, pivot, shift, alt);
  }
  if (std::holds_alternative<tools::TransformHandle::Rotate>(handle.kind)) {
    return rotate_matrix(press, current, at, pivot, shift, alt, snap);
  }
  // The remaining kind; std::get throws if the handle ever holds one not tested above.
  const auto& k = std::get<tools::TransformHandle::Skew>(handle.kind);
  return skew_matrix(k.ax, k.ay, press, current, at, pivot, alt);
}

core::Affine transform_match_display(const core::Affine& m, const doc::DocSession& session,
                                     bool auto_keyframe) {
  // Only the linear entries are compared, so a translation of any size passes as a pure move.
  if (std::abs(m.a - 1.0) < identity_eps && std::abs(m.b) < identity_eps &&
      std::abs(m.c) < identity_eps && std::abs(m.d - 1.0) < identity_eps) {
    return m;
  }
  // The command acts on the stored element while the user drags the displayed one, whose axes may
  // differ. With S the identity, D a quarter turn and M doubling x, the result doubles y, which
  // the quarter turn shows as a doubling along x.
  const auto pair = displayed_and_stored_matrices(session, auto_keyframe);
  if (!pair) return m;
  const auto d_inv = pair->displayed.inverse();
  const auto s_inv = pair->stored.inverse();
  // A matrix without an inverse, such as one scaled to zero width, cannot be undone, so the
  // transform stays as given.
  if (!d_inv || !s_inv) return m;
  // Applied right to left: S⁻¹ first, S last.
  const core::Affine out = core::affine_then(
      core::affine_then(core::affine_then(core::affine_then(*s_inv, pair->displayed), m), *d_inv),
      pair->stored);
  // Inverting a nearly singular matrix can overflow; the plain transform is used then.
  return core::is_finite(out) ? out : m;
}

bool shown_differs_from_stored(const doc::DocSession& session, bool auto_keyframe) {
  return displayed_and_stored_matrices(session, auto_keyframe).has_value();
}

std::optional<core::Command> gesture_to_command(const GestureCommandInput& in) {
  if (in.session == nullptr) return std::nullopt;
  const core::Layer* layer = in.session->active_layer();
  if (layer == nullptr) return std::nullopt;
  return std::visit(Builder{in, *in.session, layer->id}, in.tools.gesture);
}

}  // namespace kinu::app::gestures
