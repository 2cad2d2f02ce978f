// Connected shapes.
#include "connect.hpp"

#include "path.hpp"

#include <algorithm>
#include <cstddef>

namespace kinu::core {

namespace {

constexpr double join_slack = 0.5;  // half a pixel between two painted strokes still joins them
constexpr double edge_slack = 1.5;  // between a fill's edge and a line's painted stroke

// A null element gives null just as another element kind does, so callers need only one test.
const VectorPath* as_path(const SharedElement& element) {
  return element ? std::get_if<VectorPath>(&element->type) : nullptr;
}

bool is_line(const VectorPath& p) { return p.stroke && !p.fill; }
bool is_fill_shape(const VectorPath& p) { return p.fill && !p.stroke; }

// Q's box reaches within d of P's box on both axes (a NaN comparison fails).
bool boxes_near(const Rect& p, const Rect& q, double d) {
  return q.x0 <= p.x1 + d && q.x1 >= p.x0 - d && q.y0 <= p.y1 + d && q.y1 >= p.y0 - d;
}

Rect box_of(const Polyline& line) {
  PointBox box;
  for (Pt p : line) box.add(p);
  return box.rect();
}

// A polyline of fewer than two points has no segments and gives false here, which is why
// polyline_pair_touch compares one-point polylines separately.
bool point_near_polyline(Pt p, const Polyline& line, double d) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (distance_to_segment(p, line[i], line[i + 1]) <= d) return true;
  }
  return false;
}

bool segments_near(Pt a, Pt b, Pt c, Pt e, double d) {
  // Crossing segments are at distance 0, so the limit is still compared: a negative or NaN limit
  // fails here as it does below.
  if (segments_cross_properly(a, b, c, e)) return 0.0 <= d;
  // Segments that do not cross come closest at an end point of one of them, so four
  // point-to-segment distances are enough; a shared end or an overlap gives 0.
  return std::min({distance_to_segment(a, c, e), distance_to_segment(b, c, e),
                   distance_to_segment(c, a, b), distance_to_segment(e, a, b)}) <= d;
}

bool polyline_pair_touch(const Polyline& p, const Polyline& q, double d) {
  if (p.size() == 1) {
    if (q.size() == 1) return distance(p.front(), q.front()) <= d;
    return point_near_polyline(p.front(), q, d);
  }
  if (q.size() == 1) return point_near_polyline(q.front(), p, d);
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    PointBox s;
    s.add(p[i]);
    s.add(p[i + 1]);
    for (std::size_t j = 0; j + 1 < q.size(); ++j) {
      PointBox t;
      t.add(q[j]);
      t.add(q[j + 1]);
      // Boxes more than d apart on an axis hold segments more than d apart, so skipping them loses
      // no touch and saves the four distances.
      if (!boxes_near(s.rect(), t.rect(), d)) continue;
      if (segments_near(p[i], p[i + 1], q[j], q[j + 1], d)) return true;
    }
  }
  return false;
}

// Each line is flattened once up front, because the search may compare it with many others.
struct Candidate {
  ElementId id;
  std::vector<Polyline> lines;
  double half_width = 0.0;
};

}  // namespace

double connect_half_width(const VectorPath& path) {
  if (!path.stroke) return 0.0;
  return path.stroke->width * 0.5 * nib_stretch(*path.stroke);
}

bool polylines_touch(const std::vector<Polyline>& a, const std::vector<Polyline>& b,
                     double distance_limit) {
  for (const Polyline& p : a) {
    if (p.empty()) continue;
    const Rect pb = box_of(p);
    for (const Polyline& q : b) {
      if (q.empty() || !boxes_near(pb, box_of(q), distance_limit)) continue;
      if (polyline_pair_touch(p, q, distance_limit)) return true;
    }
  }
  return false;
}

// A depth-first search over the lines, testing each line taken from the stack against those not
// yet reached; the worst case grows with the square of their number.
std::vector<ElementId> connected_elements(const ElementList& elements, ElementId start) {
  std::vector<Candidate> candidates;
  std::optional<std::size_t> first;
  for (const SharedElement& e : elements) {
    const VectorPath* p = as_path(e);
    if (!p || !is_line(*p)) continue;
    // The size before the push is the index this line is about to get; with a repeated id the
    // first line wins.
    if (!first && p->id == start) first = candidates.size();
    candidates.push_back({p->id, flatten_path(*p), connect_half_width(*p)});
  }
  if (!first) return {};

  std::vector<ElementId> result{start};
  std::vector<bool> visited(candidates.size(), false);
  std::vector<std::size_t> stack{*first};
  visited[*first] = true;
  while (!stack.empty()) {
    const std::size_t k = stack.back();
    stack.pop_back();
    for (std::size_t j = 0; j < candidates.size(); ++j) {
      if (visited[j]) continue;
      // With no nib stretch, widths 4 and 2 give 2 + 1 + 0.5 = 3.5 between centre lines.
      const double reach = candidates[k].half_width + candidates[j].half_width + join_slack;
      if (!polylines_touch(candidates[k].lines, candidates[j].lines, reach)) continue;
      // Marked when pushed, not when popped, so a line reachable by several routes enters the
      // stack and the result once.
      visited[j] = true;
      stack.push_back(j);
      result.push_back(candidates[j].id);
    }
  }
  return result;
}

// A single pass that does not spread from line to line. The outline is compared, not the filled
// area, so a line deep inside the fill is left out.
std::vector<ElementId> pick_connected(const ElementList& elements, ElementId start) {
  const VectorPath* shape = nullptr;
  for (const SharedElement& e : elements) {
    if (e && e->id() == start) {
      shape = as_path(e);
      break;
    }
  }
  if (!shape || !is_fill_shape(*shape)) return {};
  const std::vector<Polyline> edge = flatten_path(*shape);
  std::vector<ElementId> result{start};
  for (const SharedElement& e : elements) {
    const VectorPath* p = as_path(e);
    if (!p || !is_line(*p)) continue;
    if (polylines_touch(edge, flatten_path(*p), connect_half_width(*p) + edge_slack))
      result.push_back(p->id);
  }
  return result;
}

}  // namespace kinu::core
