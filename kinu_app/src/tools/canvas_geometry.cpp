// The canvas's geometric routines.
#include "tools/canvas_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "path.hpp"
#include "tween.hpp"

namespace kinu::app::tools {

namespace {

// Below this an edge counts as parallel to a rectangle side on that axis.
constexpr double parallel_eps = 1e-12;

// std::min and std::max keep their first argument when the comparison with a NaN fails; these
// keep the number whichever side the NaN is on.
double min_number(double a, double b) {
  // The result is NaN only when both arguments are; min_number(NaN, 3) gives 3.
  return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}
double max_number(double a, double b) {
  return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}

// The part of an edge still inside the rectangle, as fractions of its length. It starts as the
// whole edge and each axis can only shrink it; enter above exit means nothing is left.
struct Clip {
  double enter = 0.0;
  double exit = 1.0;
};

// Narrows the edge's parameter range by one axis of the rectangle; false when that axis misses.
bool clip_axis(double p0, double d, double lo, double hi, Clip& clip) {
  // Dividing by a span this small would blow up. Such an edge keeps one coordinate on this axis,
  // so it is inside for its whole length or not at all, and the range stays as it was. The borders
  // count as inside.
  if (std::abs(d) < parallel_eps) return p0 >= lo && p0 <= hi;
  const double t0 = (lo - p0) / d;
  const double t1 = (hi - p0) / d;
  // An edge running towards lower coordinates meets hi first, so the two fractions need sorting.
  // With p0 10, d -10, lo 2 and hi 4, t0 is 0.8 and t1 is 0.6, which gives near 0.6 and far 0.8.
  const double near = std::min(t0, t1);
  const double far = std::max(t0, t1);
  if (!std::isnan(near)) clip.enter = std::max(clip.enter, near);
  if (!std::isnan(far)) clip.exit = std::min(clip.exit, far);
  // True here does not yet mean a crossing: the range may have become empty, which the caller
  // checks after both axes.
  return true;
}

// Clips the edge to the rectangle one axis at a time and returns the middle of what remains. An
// edge from (0, 0) to (10, 0) against x 2 to 4 and y -1 to 1 keeps 0.2 to 0.4, so t is 0.3 and the
// point (3, 0).
std::optional<core::Pt> edge_crossing(core::Pt p0, core::Pt p1, const core::Rect& r) {
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  Clip clip;
  const bool point_edge = std::abs(dx) < parallel_eps && std::abs(dy) < parallel_eps;
  if (!clip_axis(p0.x, dx, r.x0, r.x1, clip) || !clip_axis(p0.y, dy, r.y0, r.y1, clip))
    return std::nullopt;
  // Both axes took the parallel branch, so the point itself has been tested against all four
  // sides.
  if (point_edge) return p0;
  // Equal ends pass, so an edge that only touches a corner still gives a point.
  if (!(clip.enter <= clip.exit)) return std::nullopt;
  const double t = (clip.enter + clip.exit) / 2.0;
  return core::Pt{p0.x + dx * t, p0.y + dy * t};
}

float screen_distance(ui::Vec2 a, ui::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::array<core::Pt, 4> screen_quad_to_local(const std::array<ui::Vec2, 4>& quad,
                                             const doc::DocView& view, ui::Vec2 origin,
                                             const core::Affine& m) {
  std::array<core::Pt, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = m.apply(doc::screen_to_stage(view, origin, quad[i]));
  return out;
}

std::optional<BoxHandleHit> nearest_box_handle(core::Rect box, const core::Affine& element,
                                               const doc::DocView& view, ui::Vec2 origin,
                                               ui::Vec2 pointer, bool edges_only) {
  std::optional<BoxHandleHit> best;
  for (const HandleRow& row : box_handles) {
    // Corners drag on both axes; an edge middle has a zero in dx or dy.
    if (edges_only && row.dx != 0 && row.dy != 0) continue;
    const core::Pt local{box.x0 + row.u * (box.x1 - box.x0), box.y0 + row.v * (box.y1 - box.y0)};
    // Measured on the screen after both mappings, so the reach stays the same at any zoom or
    // element scale.
    const float d =
        screen_distance(doc::stage_to_screen(view, origin, element.apply(local)), pointer);
    // Written as a negation so that a NaN distance is skipped too. Taken as the best, it would
    // make each later comparison false and block the handles after it.
    if (!(d <= box_handle_reach_pt)) continue;
    if (!best || d < best->distance) best = BoxHandleHit{row.dx, row.dy, d};
  }
  return best;
}

std::optional<std::vector<ui::Vec2>> motion_path_screen_points(const core::MotionPath& path,
                                                               const doc::DocView& view,
                                                               ui::Vec2 origin) {
  const auto line = core::motion_path_points(path.contour);
  if (!line) return std::nullopt;
  std::vector<ui::Vec2> out;
  out.reserve(motion_path_preview_points);
  // 97 points leave 96 gaps, so index 48 falls on 0.5 and the last index on exactly 1, the path's
  // end.
  const double last = static_cast<double>(motion_path_preview_points - 1);
  for (std::size_t i = 0; i < motion_path_preview_points; ++i) {
    out.push_back(doc::stage_to_screen(
        view, origin, core::motion_path_point(*line, static_cast<double>(i) / last)));
  }
  return out;
}

std::vector<ui::Vec2> stage_points_to_screen(std::span<const core::Pt> points,
                                             const doc::DocView& view, ui::Vec2 origin) {
  std::vector<ui::Vec2> out;
  out.reserve(points.size());
  for (const core::Pt p : points) out.push_back(doc::stage_to_screen(view, origin, p));
  return out;
}

bool path_node_near_pointer(const core::VectorPath& path, core::ElementId id,
                            const doc::DocView& view, ui::Vec2 origin, ui::Vec2 pointer,
                            std::optional<SelectedNode> selected) {
  // No element matrix is applied here, so the node coordinates are taken as stage coordinates.
  const auto near = [&](core::Pt p) {
    return screen_distance(doc::stage_to_screen(view, origin, p), pointer) <= path_node_reach_pt;
  };
  for (const core::Contour& contour : path.contours) {
    for (const core::PathNode& node : contour.nodes) {
      if (near(node.p)) return true;
      // The path id has to match as well, since node ids can repeat between paths: pen paths
      // number theirs from 0.
      if (!selected || selected->path != id || selected->node != node.id) continue;
      // Handles are offsets from their node: a node at (10, 10) with hi (-4, 0) has its handle at
      // (6, 10). A zero offset lies on the node, which was tested above.
      if (node.hi != core::Pt{} && near({node.p.x + node.hi.x, node.p.y + node.hi.y})) return true;
      if (node.ho != core::Pt{} && near({node.p.x + node.ho.x, node.p.y + node.ho.y})) return true;
    }
  }
  return false;
}

core::Pt shape_drag_start(std::optional<ui::Vec2> press, core::Pt stage_point,
                          std::span<const doc::DocSession> sessions, std::size_t active,
                          ui::Vec2 origin) {
  // The empty check must come before the clamp below, where size() - 1 would wrap round to a huge
  // index.
  if (!press || sessions.empty()) return stage_point;
  return doc::screen_to_stage(sessions[std::min(active, sessions.size() - 1)].view, origin, *press);
}

core::Rect union_of_transformed_boxes(const std::vector<PlacedBox>& boxes, core::Rect start) {
  core::Rect out = start;
  for (const PlacedBox& placed : boxes) {
    const core::Rect& b = placed.box;
    // Any corner can become the extreme one once the matrix rotates or skews. A unit box turned by
    // 45° puts (0, 0) and (1, 1) on one vertical line, and only the other two corners give its
    // width.
    for (const core::Pt corner :
         {core::Pt{b.x0, b.y0}, core::Pt{b.x1, b.y0}, core::Pt{b.x0, b.y1}, core::Pt{b.x1, b.y1}}) {
      const core::Pt p = placed.matrix.apply(corner);
      out.x0 = min_number(out.x0, p.x);
      out.y0 = min_number(out.y0, p.y);
      out.x1 = max_number(out.x1, p.x);
      out.y1 = max_number(out.y1, p.y);
    }
  }
  return out;
}

std::optional<core::Pt> rect_crossing_point(const std::vector<core::Polyline>& polylines,
                                            core::Rect rect) {
  for (const core::Polyline& line : polylines) {
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
      // The modulo joins the last point to the first. A single point becomes an edge to itself and
      // is tested as a point. Only edges are looked at, so a rectangle wholly within an outline
      // finds nothing.
      if (const auto p = edge_crossing(line[i], line[(i + 1) % n], rect)) return p;
    }
  }
  return std::nullopt;
}

bool scene_hit_at(const core::Document& doc, const core::EvalScene& scene, core::Pt at,
                  double tolerance) {
  for (const core::EvalItem& item : scene.items) {
    if (core::hit_test_item(doc, item, at.x, at.y, tolerance)) return true;
  }
  for (const core::EvalMask& mask : scene.masks) {
    for (const core::EvalItem& item : mask.items) {
      // Items without an owner, or owned by another layer than the mask's, do not count as hits.
      if (!item.owner || item.owner->layer != mask.layer) continue;
      if (core::hit_test_item(doc, item, at.x, at.y, tolerance)) return true;
    }
  }
  return false;
}

std::vector<core::ElementId> created_element_ids(const std::vector<core::AnyId>& created) {
  std::vector<core::ElementId> out;
  for (const core::AnyId& id : created) {
    // The bare number does not tell the kinds apart, so the kind is checked before it is wrapped
    // as an element id.
    if (id.kind == core::AnyId::Kind::Element) out.push_back(core::ElementId{id.id});
  }
  return out;
}

std::vector<core::ElementId> changed_element_ids(const core::ElementList& elements,
                                                 const std::vector<core::ElementId>& excluded,
                                                 const ElementIndex& before) {
  std::vector<core::ElementId> out;
  // Only the elements present now are walked, so one that the edit removed is not reported.
  for (const core::SharedElement& element : elements) {
    const core::ElementId id = element->id();
    if (std::find(excluded.begin(), excluded.end(), id) != excluded.end()) continue;
    if (!before.empty()) {
      const auto it = before.find(id);
      // The very same shared record means the edit never touched it.
      if (it != before.end() && it->second == element) continue;
    }
    out.push_back(id);
  }
  return out;
}

std::vector<core::Polyline> contours_to_polylines(const std::vector<core::Contour>& contours,
                                                  double tolerance) {
  std::vector<core::Polyline> out;
  std::vector<core::CurvePoint> scratch;
  for (const core::Contour& contour : contours) {
    // Contours without nodes are skipped, so a polyline's index can differ from its contour's.
    if (!contour.nodes.empty()) out.push_back(core::contour_polyline(contour, tolerance, scratch));
  }
  return out;
}

}  // namespace kinu::app::tools
