// The selection frame, its handles, the transformation point and the box snap.
#include "gestures/selection_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "eval.hpp"
#include "prefs/collections.hpp"
#include "tools/canvas_geometry.hpp"

namespace kinu::app::gestures {

namespace {

// Describes the selection as a local rectangle plus a matrix to the stage, and answers questions
// about it: its corners and bounds, its transformation point, the part under the pointer and the
// snap of a moved box. The frame comes from evaluating the selection layer at the query's frame,
// with a remembered box reused only while ids and revision still match. Hit testing measures
// handles, corners and edges in screen points, so their reach doesn't change with the zoom, while
// the inside test runs in the frame's local space.
constexpr double linear_identity_eps = 1e-12;
constexpr double singular_det = 1e-12;
// Keeps the divisor of the snap reach above zero when the view scale is 0.
constexpr double scale_floor = 1e-9;

// Looks at the linear part alone: an object that was merely moved passes, and so gets a
// stage-aligned box.
bool linear_identity(const core::Affine& m) {
  return std::abs(m.a - 1.0) <= linear_identity_eps && std::abs(m.b) <= linear_identity_eps &&
         std::abs(m.c) <= linear_identity_eps && std::abs(m.d - 1.0) <= linear_identity_eps;
}

// A NaN or infinite determinant fails too. A scale of 1e-7 on both axes gives 1e-14 and counts as
// singular.
bool invertible(const core::Affine& m) {
  const double det = m.a * m.d - m.b * m.c;
  return std::isfinite(det) && std::abs(det) >= singular_det;
}

// Order matters, and lists of different length compare unequal because both ends are passed.
bool same_ids(std::span<const core::ElementId> a, const std::vector<core::ElementId>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool listed(std::span<const core::ElementId> ids, core::ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float screen_distance(ui::Vec2 a, ui::Vec2 b) { return (a - b).length(); }

// The distance from p to the segment a–b; a segment of zero length counts as its start.
float segment_distance(ui::Vec2 p, ui::Vec2 a, ui::Vec2 b) {
  const ui::Vec2 ab = b - a;
  const float len2 = ui::dot(ab, ab);
  // The negated test also sends a NaN length here, before the division below.
  if (!(len2 > 0.0f)) return screen_distance(p, a);
  const float t = std::clamp(ui::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return screen_distance(p, a + ab * t);
}

// The nearest guide of one axis within reach of the edge: its offset, or none.
std::optional<double> nearest_guide_offset(double edge, std::span<const core::Guide> guides,
                                           core::GuideAxis axis, double reach) {
  std::optional<double> best;
  for (const core::Guide& g : guides) {
    if (g.axis != axis) continue;
    const double off = g.pos - edge;
    // The limit is inclusive, and a NaN offset is dropped. On a tie the strict comparison below
    // keeps the earlier guide.
    if (!(std::abs(off) <= reach)) continue;
    if (!best || std::abs(off) < std::abs(*best)) best = off;
  }
  return best;
}

// Of the low, middle and high edge, the offset of the one nearest a guide; 0 without any.
double axis_snap(double lo, double hi, double d, std::span<const core::Guide> guides,
                 core::GuideAxis axis, double reach) {
  std::optional<double> best;
  // With lo 0, hi 100, d 8 and reach 6, the candidates are 8, 58 and 108; a guide at 60 is 2 away
  // from the middle, so the result is 2.
  for (const double edge : {lo + d, (lo + hi) / 2.0 + d, hi + d}) {
    const auto off = nearest_guide_offset(edge, guides, axis, reach);
    if (off && (!best || std::abs(*off) < std::abs(*best))) best = off;
  }
  return best.value_or(0.0);
}

}  // namespace

// The ids are a span over the session's selection, not a copy, so use the query before that
// selection changes.
SelectionQuery selection_query(const doc::DocSession& session) {
  return SelectionQuery{session.history.document(), session.edit_context,
                        session.current_frame,      session.active_layer_id,
                        session.selection,          session.history.revision()};
}

// The order is relied on by box_edge_hit: corners 0–1 give the width, 0–3 the height, and edge i
// starts at corner i.
std::array<core::Pt, 4> frame_corners(const tools::SelectionFrame& f) {
  const core::Rect& r = f.local;
  return {f.to_stage.apply({r.x0, r.y0}), f.to_stage.apply({r.x1, r.y0}),
          f.to_stage.apply({r.x1, r.y1}), f.to_stage.apply({r.x0, r.y1})};
}

core::Rect frame_bounds(const tools::SelectionFrame& f) {
  const auto c = frame_corners(f);
  core::Rect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const core::Pt& p : c) {
    out.x0 = std::min(out.x0, p.x);
    out.y0 = std::min(out.y0, p.y);
    out.x1 = std::max(out.x1, p.x);
    out.y1 = std::max(out.y1, p.y);
  }
  return out;
}

core::Pt frame_centre(const tools::SelectionFrame& f) {
  return f.to_stage.apply({(f.local.x0 + f.local.x1) / 2.0, (f.local.y0 + f.local.y1) / 2.0});
}

std::optional<tools::SelectionFrame> selection_frame(const SelectionQuery& q,
                                                     const std::optional<KeptFrame>& kept) {
  if (!q.layer || q.ids.empty()) return std::nullopt;
  core::EvalOptions options;
  // Nothing outside the selection layer can contribute to the frame, so the other layers needn't
  // be evaluated.
  options.only_layers = std::vector<core::LayerId>{*q.layer};
  const core::EvalScene scene = core::evaluate(q.doc, q.tl, q.frame, options);
  std::vector<core::OwnerLocalBounds> items;
  for (core::OwnerLocalBounds& e : core::owner_local_bounds(q.doc, scene)) {
    if (e.owner.layer == *q.layer && listed(q.ids, e.owner.element)) items.push_back(std::move(e));
  }
  // A single slanted or scaled object carries its own matrix, which takes precedence over a kept
  // frame. A singular matrix falls through, since the pointer couldn't be mapped back through it.
  if (items.size() == 1 && !linear_identity(items[0].owner_xform) &&
      invertible(items[0].owner_xform)) {
    return tools::SelectionFrame{items[0].rect, items[0].owner_xform};
  }
  // The revision must be equal, so a kept box lapses as soon as the document's revision moves on.
  // Several objects rotated together have no common matrix, and this box is what preserves their
  // slant.
  if (kept && kept->tl == q.tl && kept->frame == q.frame && kept->revision == q.revision &&
      same_ids(q.ids, kept->ids)) {
    return kept->box;
  }
  // Must precede the union, whose seed is an inside-out infinite rectangle and is no usable box by
  // itself.
  if (items.empty()) return std::nullopt;
  std::vector<prefs::StageElementBox> boxes;
  boxes.reserve(items.size());
  for (const core::OwnerLocalBounds& e : items)
    boxes.push_back({e.rect, e.owner.element, e.owner_xform});
  constexpr double inf = std::numeric_limits<double>::infinity();
  return tools::SelectionFrame{
      prefs::union_transformed_bounds({inf, inf, -inf, -inf}, boxes, q.ids), core::Affine{}};
}

std::optional<core::SymbolInstance> selected_instance(const SelectionQuery& q) {
  if (!q.layer || q.ids.size() != 1) return std::nullopt;
  const auto layers = q.doc.timeline(q.tl);
  if (!layers) return std::nullopt;
  const core::Layer* layer = doc::layer_by_id(**layers, *q.layer);
  if (layer == nullptr) return std::nullopt;
  const core::Element* e = layer->element_at(q.frame, q.ids.front());
  if (e == nullptr) return std::nullopt;
  if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type)) return *inst;
  return std::nullopt;
}

std::optional<core::Pt> selection_transform_point(const SelectionQuery& q,
                                                  const std::optional<KeptFrame>& kept,
                                                  const std::optional<StoredPivot>& stored) {
  // An instance's own position wins even over a stored pivot, and needs no frame.
  if (const auto inst = selected_instance(q)) return core::Pt{inst->xform.x, inst->xform.y};
  const auto frame = selection_frame(q, kept);
  if (!frame) return std::nullopt;
  // Tested after the frame, so a stored point is not returned for a selection that has no frame.
  if (stored && stored->revision == q.revision && same_ids(q.ids, stored->ids))
    return stored->point;
  return frame_centre(*frame);
}

double view_scale(const doc::DocView& view, ui::Vec2 origin) {
  const core::Affine m = doc::full_view_matrix(view, origin);
  // The determinant is the area factor: a zoom of 2 gives 4, and the root is 2. The absolute value
  // lets a mirrored matrix yield a positive scale.
  return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

// The zones overlap, so the order of the tests decides: scale handles first, then rotation, then
// edges, and the inside last. Moving the inside test up would hide the inner half of the edge
// zones.
std::optional<tools::TransformHandle> box_edge_hit(const tools::SelectionFrame& frame,
                                                   const doc::DocView& view, ui::Vec2 origin,
                                                   core::Pt at) {
  const ui::Vec2 pointer = doc::stage_to_screen(view, origin, at);
  const auto corners_stage = frame_corners(frame);
  std::array<ui::Vec2, 4> corners;
  for (std::size_t i = 0; i < 4; ++i)
    corners[i] = doc::stage_to_screen(view, origin, corners_stage[i]);
  const float width = screen_distance(corners[0], corners[1]);
  const float height = screen_distance(corners[0], corners[3]);
  // True when just one side is short: 10 by 80 is thin, while 10 by 10 is not and keeps its corner
  // handles.
  const bool thin = (width < thin_frame_side_pt) != (height < thin_frame_side_pt);

  if (const auto h =
          tools::nearest_box_handle(frame.local, frame.to_stage, view, origin, pointer, thin)) {
    return tools::TransformHandle{tools::TransformHandle::Scale{h->dx, h->dy}};
  }

  const core::Rect& r = frame.local;
  // Testing in local space makes the check exact for a slanted box. A singular frame has no
  // inverse, so it never counts as inside and can't yield a move.
  bool inside = false;
  if (invertible(frame.to_stage)) {
    if (const auto inv = frame.to_stage.inverse()) {
      const core::Pt l = inv->apply(at);
      inside = r.x0 <= l.x && l.x <= r.x1 && r.y0 <= l.y && l.y <= r.y1;
    }
  }
  // A point inside near a corner skips rotation and goes on to the edge and move tests.
  if (!inside) {
    for (const ui::Vec2 c : corners) {
      if (screen_distance(pointer, c) <= rotate_zone_reach_pt)
        return tools::TransformHandle{tools::TransformHandle::Rotate{}};
    }
  }
  // Listed in step with the corners: top, right, bottom, left. The modulo below closes the last
  // edge from corner 3 back to corner 0.
  static constexpr std::array<std::array<double, 2>, 4> edge_dirs{
      {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
  for (std::size_t i = 0; i < 4; ++i) {
    if (segment_distance(pointer, corners[i], corners[(i + 1) % 4]) <= frame_edge_reach_pt) {
      return tools::TransformHandle{tools::TransformHandle::Skew{edge_dirs[i][0], edge_dirs[i][1]}};
    }
  }
  if (inside) return tools::TransformHandle{tools::TransformHandle::Move{}};
  return std::nullopt;
}

core::Pt snap_box_to_guides(core::Rect box, core::Pt delta, std::span<const core::Guide> guides,
                            double scale) {
  if (guides.empty()) return delta;
  // Converts the screen reach to stage units: at scale 2, 6 points become 3 units.
  const double reach = guide_snap_reach_pt / std::max(scale, scale_floor);
  // Vertical guides stop movement in x and horizontal ones in y. Each axis is settled alone, so a
  // box may snap on one and move freely on the other.
  const double ox = axis_snap(box.x0, box.x1, delta.x, guides, core::GuideAxis::Vertical, reach);
  const double oy = axis_snap(box.y0, box.y1, delta.y, guides, core::GuideAxis::Horizontal, reach);
  return {delta.x + ox, delta.y + oy};
}

}  // namespace kinu::app::gestures
