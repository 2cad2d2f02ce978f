// The selection's boxes, instance marks, Free Transform frame and Subselection nodes.
#include "canvas/selection_overlay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "canvas/pointer.hpp"
#include "canvas/same_bits.hpp"
#include "eval.hpp"
#include "gestures/selection_box.hpp"
#include "gestures/selection_pattern.hpp"
#include "tools/canvas_geometry.hpp"

namespace kinu::app::canvas {
namespace {

// Multiplies the rotation and skew angles of an instance, held in degrees, into the radians that
// `std::cos` and `std::sin` take.
constexpr double deg = std::numbers::pi / 180.0;
// Marks this close together draw the registration cross small.
constexpr float near_marks_pt = 3.7f;
constexpr float handle_half_pt = 3.5f;
constexpr float instance_cross_arm = 5;
constexpr float modern_point_radius = 3.5f;
constexpr float modern_pivot_radius = 5;
// About this many dots cover the visible stage; they are never closer than 4 screen points.
constexpr double dots_per_view = 60000;
constexpr double dot_spacing_min_pt = 4;

bool listed(std::span<const core::ElementId> ids, core::ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float distance(ui::Vec2 a, ui::Vec2 b) { return (a - b).length(); }

void seg(OverlayList& out, ui::Vec2 a, ui::Vec2 b, float width, std::uint32_t colour) {
  out.push_back(overlay::Segment{a, b, width, overlay_colour(colour)});
}

void square(OverlayList& out, ui::Vec2 at, float half, std::uint32_t fill) {
  out.push_back(
      overlay::Box{{at - ui::Vec2{half, half}, at + ui::Vec2{half, half}}, overlay_colour(fill)});
}

// The fill is transparent, so a square pushed just before with the same centre stays visible
// inside the line.
void square_outline(OverlayList& out, ui::Vec2 at, float half, std::uint32_t colour, bool outside) {
  overlay::Box box{{at - ui::Vec2{half, half}, at + ui::Vec2{half, half}}, ui::Color::transparent};
  box.outline_width = 1;
  box.outline = overlay_colour(colour);
  box.outline_outside = outside;
  out.push_back(box);
}

// Maps stage points to screen points for the marks of one frame. `screen` applies the gesture's
// matrix T first and the view after it; `screen_untransformed` leaves T out, for points that must
// not be moved by it. It keeps a reference to the input, so it must not outlive it.
struct Marks {
  const OverlayInput& in;
  core::Affine live;  // T
  ui::Vec2 screen(core::Pt p) const {
    return doc::stage_to_screen(in.view, in.area.min, live.apply(p));
  }
  ui::Vec2 screen_untransformed(core::Pt p) const {
    return doc::stage_to_screen(in.view, in.area.min, p);
  }
};

// 6a. Boxes of the selected objects that are not single-paint paths; true when one was drawn.
bool object_boxes(const Marks& m, const gestures::SelectionQuery& q,
                  std::span<const core::ElementId> single_paint, OverlayList& out) {
  // Evaluates just the one layer. `q.layer` is dereferenced unchecked, so the caller must have an
  // active layer.
  core::EvalOptions options;
  options.only_layers = std::vector<core::LayerId>{*q.layer};
  const core::EvalScene scene = core::evaluate(q.doc, q.tl, q.frame, options);
  const ui::Color colour = overlay_colour(m.in.classic ? 0x00a8ffff : 0x2bb4ffff);
  bool drawn = false;
  for (const core::OwnerLocalBounds& item : core::owner_local_bounds(q.doc, scene)) {
    // The single-paint paths are left out here because `dot_pattern` marks them instead.
    if (item.owner.layer != *q.layer || !listed(q.ids, item.owner.element) ||
        listed(single_paint, item.owner.element)) {
      continue;
    }
    // The rectangle is in the owner's local space, so the box turns and skews with the object
    // instead of being its upright bounds on the stage.
    box_outline(out, m.in.view, m.in.area.min, item.rect,
                core::affine_then(item.owner_xform, m.live), colour);
    drawn = true;
  }
  return drawn;
}

// Whole device pixel (i, j) of a Classic dot.
void device_pixel(overlay::Quads& q, long long i, long long j, float ppp, std::uint32_t colour) {
  // Dividing by the pixels per point puts both edges on device pixel borders: at 2 pixels per
  // point, pixel 7 covers 3.5 to 4.0 points.
  const float x = static_cast<float>(i) / ppp;
  const float y = static_cast<float>(j) / ppp;
  q.quads.push_back({{{x, y}, {static_cast<float>(i + 1) / ppp, static_cast<float>(j + 1) / ppp}},
                     overlay_colour(colour)});
}

// 6b. The dot pattern of the selected single-paint paths, cached under everything it depends on.
void dot_pattern(const Marks& m, const gestures::SelectionQuery& q,
                 std::span<const core::ElementId> single_paint, OverlayList& out) {
  if (single_paint.empty()) return;
  const OverlayInput& in = m.in;
  const doc::DocSession& s = in.session;
  // The dots are made where the paths lie before the gesture and moved by T when drawn, so the
  // visible area is taken back through the inverse of T. During a move of 10 units to the right,
  // the area searched lies 10 units to the left. A matrix without an inverse counts as the
  // identity here.
  const core::Affine back = m.live.inverse().value_or(core::Affine{});
  const ui::ScreenRect& a = in.area;
  // Starts inside out, so the first corner sets all four sides. The result is the upright box
  // around the four corners, larger than the visible area when T rotates.
  core::Rect visible{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const core::Pt p : tools::screen_quad_to_local(
           {a.min, ui::Vec2{a.max.x, a.min.y}, a.max, ui::Vec2{a.min.x, a.max.y}}, in.view, a.min,
           back)) {
    visible = {std::min(visible.x0, p.x), std::min(visible.y0, p.y), std::max(visible.x1, p.x),
               std::max(visible.y1, p.y)};
  }
  // Screen points per stage unit. The spacing is divided by it below, so zero or a value that is
  // not finite draws no dots.
  const double k = gestures::view_scale(in.view, a.min);
  if (!std::isfinite(k) || !(k > 0)) return;
  // The dot spacing in screen points: the side of the square each dot gets when the visible area
  // is shared among `dots_per_view`. For 2400 × 1600 units at scale 1 that is sqrt(3840000 /
  // 60000) = 8 points; for 1200 × 800 it is 4, the minimum. Zooming in shrinks the area and raises
  // the scale, so the spacing on the screen stays the same.
  const double g =
      std::max(std::sqrt((visible.x1 - visible.x0) * (visible.y1 - visible.y0) / dots_per_view) * k,
               dot_spacing_min_pt);
  const bool stagger = !in.classic;
  // The spacing needs no field of its own, as it follows from the scale and the visible rectangle.
  // T has none either: it acts through the visible rectangle, so a pattern is normally made anew
  // as a drag moves on.
  SelectionDotsKey key{s.session_id,
                       std::vector<core::ElementId>(single_paint.begin(), single_paint.end()),
                       q.revision,
                       q.tl,
                       q.frame,
                       k,
                       {visible.x0, visible.y0, visible.x1, visible.y1},
                       stagger};
  // Without a cache from the caller the pattern goes into this local and lasts for one call; the
  // code below is the same for both.
  std::optional<SelectionDots> uncached;
  std::optional<SelectionDots>& entry = in.dot_cache != nullptr ? *in.dot_cache : uncached;
  if (!entry || !(entry->key == key)) {
    // This list keeps the elements alive while `paths` holds plain pointers into them.
    const core::ElementList elements = s.current_keyframe();
    std::vector<const core::VectorPath*> paths;
    for (const core::SharedElement& e : elements) {
      if (e && listed(single_paint, e->id()))
        paths.push_back(std::get_if<core::VectorPath>(&e->type));
    }
    // The pattern works in stage units, hence the spacing divided by the scale.
    entry = SelectionDots{std::move(key),
                          gestures::selection_pattern_points(paths, g / k, visible, stagger)};
  }
  overlay::Quads quads;
  // A zero or NaN value here would spoil the divisions in `device_pixel`, so one pixel per point
  // stands in.
  const float ppp = in.ppp > 0 && std::isfinite(in.ppp) ? in.ppp : 1.0f;
  // Ten quads for a Classic dot (six dark, four light), two for a modern one.
  quads.quads.reserve(entry->dots.size() * (in.classic ? 10 : 2));
  for (const core::Pt dot : entry->dots) {
    // T is applied here and not to the cached points, which stay in their place before the
    // gesture.
    const ui::Vec2 c = m.screen(dot);
    if (!in.classic) {
      quads.quads.push_back(
          {{c - ui::Vec2{0.75f, 0.75f}, c + ui::Vec2{0.75f, 0.75f}}, overlay_colour(0x000000d7)});
      quads.quads.push_back({{c + ui::Vec2{1, 1}, c + ui::Vec2{2, 2}}, overlay_colour(0xffffffaa)});
      continue;
    }
    // The device pixel that holds the dot. `floor` also rounds negative positions down, where a
    // plain cast would go towards zero and shift dots left of or above the origin.
    const auto fx = static_cast<long long>(std::floor(c.x * ppp));
    const auto fy = static_cast<long long>(std::floor(c.y * ppp));
    device_pixel(quads, fx, fy, ppp, 0x0000009e);
    device_pixel(quads, fx, fy - 1, ppp, 0x00000034);
    device_pixel(quads, fx + 1, fy, ppp, 0x00000034);
    device_pixel(quads, fx + 1, fy - 1, ppp, 0x0000000f);
    device_pixel(quads, fx - 1, fy, ppp, 0x0000000f);
    device_pixel(quads, fx, fy + 1, ppp, 0x0000000f);
    // The light dot half a step to the upper right.
    const double half = g * ppp / 2;
    // (rx, ry) is the pixel corner in the middle of the 2 × 2 light block. With a spacing of 4 at
    // one pixel per point and the dark pixel at (10, 10), it is round(12.5) = 13 and round(8.5) =
    // 9, so the block covers columns 12 and 13 and rows 8 and 9. Starting from the whole pixel,
    // not from the exact position, keeps the same offset for each dot.
    const auto rx = static_cast<long long>(std::round(static_cast<double>(fx) + 0.5 + half));
    const auto ry = static_cast<long long>(std::round(static_cast<double>(fy) + 0.5 - half));
    device_pixel(quads, rx, ry - 1, ppp, 0x808080ff);
    device_pixel(quads, rx - 1, ry - 1, ppp, 0x808080b3);
    device_pixel(quads, rx, ry, ppp, 0x808080b3);
    device_pixel(quads, rx - 1, ry, ppp, 0x80808080);
  }
  out.push_back(std::move(quads));
}

// Both are screen points with T applied, handed on so that `free_transform_frame` can draw the
// Classic cross later.
struct InstanceMarks {
  ui::Vec2 registration;    // A
  ui::Vec2 transformation;  // B
};

// 6c. The instance's origin lies at (x, y) − L · pivot, L the linear part of its matrix.
std::optional<InstanceMarks> instance_marks(const Marks& m, const gestures::SelectionQuery& q,
                                            bool free_transform, OverlayList& out) {
  const std::optional<core::SymbolInstance> inst = gestures::selected_instance(q);
  if (!inst) return std::nullopt;
  const core::Xform& x = inst->xform;
  // The columns of the linear part: (la, lb) is where the local x axis goes, (lc, ld) the y axis.
  // Each has its own skew added to the rotation.
  const double la = x.sx * std::cos((x.rot + x.sky) * deg),
               lb = x.sx * std::sin((x.rot + x.sky) * deg);
  const double lc = -x.sy * std::sin((x.rot + x.skx) * deg),
               ld = x.sy * std::cos((x.rot + x.skx) * deg);
  // (x, y) is where the pivot lands, so the origin is found by stepping back from it. Turned by
  // 90° without scale or skew, with pivot (10, 0) at (100, 50), la is 0 and lb is 1, which puts
  // the origin at (100, 40).
  const core::Pt origin{x.x - (la * inst->pivot.x + lc * inst->pivot.y),
                        x.y - (lb * inst->pivot.x + ld * inst->pivot.y)};
  const InstanceMarks marks{m.screen(origin), m.screen({x.x, x.y})};
  const ui::Vec2 a = marks.registration;
  const ui::Vec2 b = marks.transformation;
  if (m.in.classic) {
    // With Free Transform both Classic marks wait for `free_transform_frame`, which adds them
    // after the handles; drawing them here too would double them.
    if (!free_transform) {
      classic_pivot_mark(out, b);
      classic_cross_mark(out, a, distance(a, b) <= near_marks_pt, m.in.ppp);
    }
    return marks;
  }
  seg(out, {a.x - instance_cross_arm, a.y}, {a.x + instance_cross_arm, a.y}, 1, 0x000000ff);
  seg(out, {a.x, a.y - instance_cross_arm}, {a.x, a.y + instance_cross_arm}, 1, 0x000000ff);
  // The modern cross is drawn with any tool, but the Free Transform frame draws its own pivot in
  // place of this disc.
  if (!free_transform) {
    out.push_back(overlay::Disc{b, modern_point_radius, overlay_colour(0xffffffff)});
    out.push_back(overlay::Ring{b, modern_point_radius, 1, overlay_colour(0x000000ff)});
  }
  return marks;
}

// 6d. The Free Transform frame, its handles and its pivot.
void free_transform_frame(const Marks& m, const gestures::SelectionQuery& q, bool boxes_drawn,
                          const std::optional<InstanceMarks>& instance, OverlayList& out) {
  const OverlayInput& in = m.in;
  const gestures::SelectionView view{in.tools, in.prefs, q, in.kept_frame, in.stored_pivot};
  // The frame and its pivot are drawn through `screen_untransformed`: their positions are used as
  // stage positions, without a further T.
  const std::optional<tools::SelectionFrame> frame = gestures::live_selection_frame(view);
  if (!frame) return;
  const core::Rect& r = frame->local;
  // Moves the frame 1 point off its corners so that its lines do not coincide with the object
  // boxes drawn before. The corners run around the rectangle, since each is joined to the next and
  // the last to the first.
  if (in.classic && boxes_drawn) {
    std::array<ui::Vec2, 4> corners;
    const std::array<core::Pt, 4> local{core::Pt{r.x0, r.y0}, core::Pt{r.x1, r.y0},
                                        core::Pt{r.x1, r.y1}, core::Pt{r.x0, r.y1}};
    for (std::size_t i = 0; i < 4; ++i)
      corners[i] = m.screen_untransformed(frame->to_stage.apply(local[i]));
    const std::array<ui::Vec2, 4> pushed = offset_quad(corners, 1.0f);
    for (std::size_t i = 0; i < 4; ++i) seg(out, pushed[i], pushed[(i + 1) % 4], 1, 0x1e1e1eff);
  } else {
    box_outline(out, in.view, in.area.min, r, frame->to_stage, overlay_colour(0x1e1e1eff));
  }
  for (const tools::HandleRow& row : tools::box_handles) {
    // `u` and `v` are fractions of the frame's width and height: (0.5, 0) on a frame from (0, 0)
    // to (200, 100) gives (100, 0). Only the centre goes through the matrix, so handles stay
    // upright and of one size on the screen.
    const ui::Vec2 h = m.screen_untransformed(
        frame->to_stage.apply({r.x0 + row.u * (r.x1 - r.x0), r.y0 + row.v * (r.y1 - r.y0)}));
    square(out, h, handle_half_pt, 0x000000ff);
    square_outline(out, h, handle_half_pt, 0xffffffff, true);
  }
  const std::optional<core::Pt> pivot = gestures::selection_pivot(view);
  if (!pivot) return;
  const ui::Vec2 at = m.screen_untransformed(*pivot);
  if (in.classic) {
    classic_pivot_mark(out, at);
    // The distance is measured to the pivot of the frame, which is the mark drawn here, not to the
    // instance's own transformation point.
    if (instance) {
      classic_cross_mark(out, instance->registration,
                         distance(instance->registration, at) <= near_marks_pt, in.ppp);
    }
    return;
  }
  out.push_back(overlay::Disc{at, modern_pivot_radius, overlay_colour(0xffffffff)});
  out.push_back(overlay::Ring{at, modern_pivot_radius, 1.5f, overlay_colour(0x000000ff)});
}

// 7. The nodes of the first selected path; the live matrix does not apply here.
void subselection_nodes(const OverlayInput& in, OverlayList& out) {
  const doc::DocSession& s = in.session;
  if (in.tools.tool != tools::ToolKind::Subselection || !s.active_layer_id || s.selection.empty())
    return;
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  // Further selected elements show no nodes. If the first one is not on the current frame or is
  // not a path, nothing is drawn.
  const core::ElementId first = s.selection.front();
  const core::Element* e = layer->element_at(s.current_frame, first);
  if (e == nullptr) return;
  const auto* path = std::get_if<core::VectorPath>(&e->type);
  if (path == nullptr) return;
  const auto screen = [&](core::Pt p) { return doc::stage_to_screen(in.view, in.area.min, p); };
  const core::Pt zero{0, 0};
  for (const core::Contour& contour : path->contours) {
    for (const core::PathNode& node : contour.nodes) {
      const ui::Vec2 n = screen(node.p);
      // The element must match as well as the node, so a node selection that belongs to another
      // path highlights nothing here.
      const bool selected = s.node_selection && s.node_selection->first == first &&
                            s.node_selection->second == node.id;
      if (selected) {
        // Handles are offsets from their node: a node at (50, 50) with `ho` (20, 0) has its handle
        // at (70, 50). A zero offset means there is no handle to show; it would lie under the
        // node's square.
        for (const core::Pt handle : {node.hi, node.ho}) {
          if (handle == zero) continue;
          const ui::Vec2 h = screen({node.p.x + handle.x, node.p.y + handle.y});
          seg(out, n, h, 1, 0x2f8fffff);
          out.push_back(overlay::Disc{h, 3.5f, overlay_colour(0x2f8fffff)});
        }
        square(out, n, 4, 0x2f8fffff);
        square_outline(out, n, 4, 0x2f8fffff, false);
      } else {
        square(out, n, 3, 0xffffffff);
        square_outline(out, n, 3, 0x2f8fffff, false);
      }
    }
  }
}

}  // namespace

// The ids are compared in order. `selection_overlays` collects them in keyframe order, so
// selecting the same paths in another order still finds the kept dots.
bool SelectionDotsKey::operator==(const SelectionDotsKey& o) const {
  if (session != o.session || ids != o.ids || revision != o.revision || tl != o.tl ||
      frame != o.frame || stagger != o.stagger || !same_bits(scale, o.scale)) {
    return false;
  }
  for (std::size_t i = 0; i < visible.size(); ++i) {
    if (!same_bits(visible[i], o.visible[i])) return false;
  }
  return true;
}

// True when exactly one of the two paints is set. A path with both or with neither is treated like
// other objects and is left to the boxes.
bool single_paint_path(const core::Element& element) {
  const auto* path = std::get_if<core::VectorPath>(&element.type);
  return path != nullptr && path->stroke.has_value() != path->fill.has_value();
}

void selection_overlays(const OverlayInput& in, OverlayList& out) {
  const doc::DocSession& s = in.session;
  if (s.active_layer_id && !s.selection.empty()) {
    const gestures::SelectionQuery q = gestures::selection_query(s);
    // There is a matrix only while a gesture supplies one; otherwise T is the identity and the
    // marks lie on the objects as stored.
    const std::optional<core::Affine> t = gestures::gesture_live_matrix(in.tools, in.prefs);
    const Marks marks{in, t.value_or(core::Affine{})};
    std::vector<core::ElementId> single_paint;
    // Walking the keyframe instead of the selection drops selected ids that are not on the current
    // frame.
    for (const core::SharedElement& e : s.current_keyframe()) {
      if (e && listed(s.selection, e->id()) && single_paint_path(*e))
        single_paint.push_back(e->id());
    }
    const bool free_transform = in.tools.tool == tools::ToolKind::FreeTransform;
    // The order matters twice: it is the order of the overlays in the list, and the Free Transform
    // frame needs to know whether boxes were drawn and where the instance's marks lie.
    const bool boxes = object_boxes(marks, q, single_paint, out);
    dot_pattern(marks, q, single_paint, out);
    const std::optional<InstanceMarks> instance = instance_marks(marks, q, free_transform, out);
    if (free_transform) free_transform_frame(marks, q, boxes, instance, out);
  }
  // Stands outside the condition because it makes its own checks of the tool, the layer and the
  // selection.
  subselection_nodes(in, out);
}

}  // namespace kinu::app::canvas
