// Path geometry services.
//
// Sections:
//   segments and nibs
//   bounds
//   transforms (paths, nibs, paints)
//   conversion and node edits
//   hit tests
//   finiteness checks
//   flattening
#include "path.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace kinu::core {

namespace {

// The tolerance at which paths are flattened for marquee tests, connections and the canvas.
constexpr double path_flatten_tolerance = 0.25;
// Contour::flatten cuts a segment into at most this many uniform steps.
constexpr std::size_t contour_flatten_max_steps = 4000;
// The nearest point on a segment is found to this distance for hit tests.
constexpr double hit_accuracy = 0.001;
// advance_by_length walks a segment in this many parameter steps.
constexpr double advance_steps_per_segment = 256.0;

}  // namespace

// Segments and nibs

std::size_t segment_count(const Contour& contour) {
  const std::size_t n = contour.nodes.size();
  // A single node has no segment even when closed, while two closed nodes have two: out and back.
  if (n < 2) return 0;
  return contour.closed ? n : n - 1;
}

Cubic segment_cubic(const Contour& contour, std::size_t i) {
  const std::size_t n = contour.nodes.size();
  assert(n >= 2 && i < segment_count(contour) &&
         "a segment index must name a segment of the contour");
  const PathNode& a = contour.nodes[i];
  const PathNode& b = contour.nodes[(i + 1) % n];
  return {a.p, a.p + a.ho, b.p + b.hi, b.p};
}

// Handles that merely lie along the chord do not pass, so such a segment is still treated as a
// curve by the callers.
bool is_straight(const Cubic& c) { return c.p1 == c.p0 && c.p2 == c.p3; }

Nib nib_matrix(const StrokeStyle& stroke) { return stroke.nib.value_or(Nib{}); }

Affine nib_space_map(const Affine& m, const Nib& n) {
  return {m.a * n.a + m.c * n.b,
          m.b * n.a + m.d * n.b,
          m.a * n.b + m.c * n.d,
          m.b * n.b + m.d * n.d,
          m.tx,
          m.ty};
}

double nib_stretch(const StrokeStyle& stroke) {
  if (!stroke.nib) return 1.0;
  const Nib& n = *stroke.nib;
  // The larger eigenvalue of a symmetric 2×2 matrix is the mean of its diagonal plus the
  // hypotenuse of half the diagonal difference and b. For (2, 0, 0.5) that is 1.25 + 0.75 = 2.
  return std::hypot((n.a - n.d) * 0.5, n.b) + (n.a + n.d) * 0.5;
}

// Bounds

namespace {

// The points where x′(t) or y′(t) vanishes strictly inside the segment.
void add_cubic_extremes(const Cubic& c, PointBox& box) {
  const double coords[2][4] = {{c.p0.x, c.p1.x, c.p2.x, c.p3.x}, {c.p0.y, c.p1.y, c.p2.y, c.p3.y}};
  for (const auto& v : coords) {
    std::array<double, 2> roots{};
    // These are the coefficients of the derivative divided by 3, which leaves its roots unchanged.
    // Values 0, 1, 1, 0 give 1 - 2t, which vanishes at 0.5, where the coordinate is 0.75.
    const int n = quadratic_roots(-v[0] + 3.0 * v[1] - 3.0 * v[2] + v[3],
                                  2.0 * (v[0] - 2.0 * v[1] + v[2]), v[1] - v[0], roots);
    for (int i = 0; i < n; ++i) {
      // The ends are left out because the caller adds every node itself. Adding the whole point
      // for a root in one coordinate cannot enlarge the box wrongly, since the point lies on the
      // curve.
      if (roots[i] > 0.0 && roots[i] < 1.0) box.add(cubic_point(c, roots[i]));
    }
  }
}

}  // namespace

std::optional<Rect> bounds(const VectorPath& path) {
  PointBox box;
  bool any = false;
  for (const Contour& contour : path.contours) {
    if (contour.nodes.empty()) continue;
    any = true;
    for (const PathNode& node : contour.nodes) box.add(node.p);
    for (std::size_t i = 0; i < segment_count(contour); ++i)
      add_cubic_extremes(segment_cubic(contour, i), box);
  }
  if (!any) return std::nullopt;
  Rect r{box.x0, box.y0, box.x1, box.y1};
  if (path.stroke) {
    float factor = 1.0f;
    if (path.stroke->variable) {
      // Starts from 0 so that factors below 1 can shrink the margin. The largest factor of the
      // whole path widens every side, so the box may be roomier than the stroke where the widest
      // node is far from the edge.
      factor = 0.0f;
      for (const Contour& contour : path.contours) {
        for (const PathNode& node : contour.nodes) factor = std::max(factor, node.w);
      }
    }
    const double h = static_cast<double>(factor) * path.stroke->width * 0.5;
    const Nib n = nib_matrix(*path.stroke);
    // The nib maps the unit circle to an ellipse whose reach along an axis is the length of the
    // matching matrix row. Width 10 with nib (2, 0, 0.5) has h = 5 and widens the box by 10
    // sideways and 2.5 up and down.
    const double ex = std::hypot(n.a, n.b) * h;
    const double ey = std::hypot(n.b, n.d) * h;
    r.x0 -= ex;
    r.x1 += ex;
    r.y0 -= ey;
    r.y1 += ey;
    // A negative width makes the margins negative and can turn a small box inside out; the swap
    // restores x0 <= x1 for callers that compare against the sides.
    if (r.x0 > r.x1) std::swap(r.x0, r.x1);
    if (r.y0 > r.y1) std::swap(r.y0, r.y1);
  }
  return r;
}

// Transforms

namespace {

// Compared with the determinant of P, which is the square of the determinant of M, so it stands
// for a determinant of 1e-12.
constexpr double degenerate_stretch = 1e-24;
constexpr double round_shape_slack = 1e-9;

// What a linear map makes of a nib-shaped circle: the new unit-determinant shape (none when it
// is round again) and the factor its size is scaled by.
struct Stretched {
  std::optional<Nib> shape;
  double scale = 1.0;
};

Stretched stretch_shape(const Affine& l, const std::optional<Nib>& shape) {
  // M = L·N, P = M·Mᵀ.
  const Affine m = nib_space_map(l, shape.value_or(Nib{}));
  // Multiplying M by its transpose cancels any rotation applied before the stretch, which a circle
  // would not show. Only the ellipse itself remains, as three numbers of a symmetric matrix.
  const double p00 = m.a * m.a + m.c * m.c;
  const double p01 = m.a * m.b + m.c * m.d;
  const double p11 = m.b * m.b + m.d * m.d;
  const double delta = p00 * p11 - p01 * p01;
  // Written as a negated comparison so that NaN also lands here. A collapsing or overflowing map
  // cannot give a unit-determinant shape, so the old shape stays and only the size follows, by the
  // root of the area factor.
  if (!(delta > degenerate_stretch) || !std::isfinite(delta)) {
    return {shape, std::sqrt(std::abs(l.a * l.d - l.b * l.c))};
  }
  // The symmetric square root of P is (P + r·I) / sqrt(trace P + 2r); over sqrt(r) it has
  // determinant 1.
  const double r = std::sqrt(delta);
  // Stretching a round nib by 4 in x gives P = (16, 0, 1), delta 16, r = 4 and k = 5 · 2 = 10. The
  // shape is then (2, 0, 0.5) and the scale 2, which multiply back to (4, 0, 1).
  const double k = std::sqrt(p00 + p11 + 2.0 * r) * std::sqrt(r);
  const Nib s{(p00 + r) / k, p01 / k, (p11 + r) / k};
  // Turning or evenly scaling a round nib leaves it round up to rounding error. Dropping the shape
  // then keeps "no nib" as the one form of a round tip instead of a near-identity matrix.
  const bool round = std::abs(s.a - 1.0) < round_shape_slack && std::abs(s.b) < round_shape_slack &&
                     std::abs(s.d - 1.0) < round_shape_slack;
  return {round ? std::nullopt : std::optional<Nib>(s), std::sqrt(r)};
}

constexpr double gradient_normal_min2 = 1e-24;
constexpr double gradient_det_min = 1e-12;

struct PaintTransformer {
  const Affine& m;
  void operator()(Paint::Solid&) const {}
  void operator()(Paint::Linear& g) const {
    const Pt l = g.end - g.start;
    // A zero determinant makes the divisions below yield infinity or NaN; the test before g.end is
    // set sends those cases to the plain mapping of the end point.
    const double det = m.a * m.d - m.b * m.c;
    // The normal of the gradient's bands after the map: L⁻ᵀ·l.
    const Pt n{(m.d * l.x - m.b * l.y) / det, (m.a * l.y - m.c * l.x) / det};
    const double n2 = dot(n, n);
    const Pt old_end = g.end;
    g.start = m.apply(g.start);
    if (n2 > gradient_normal_min2 && std::abs(det) > gradient_det_min && std::isfinite(n2)) {
      // Mapping both ends would tilt the bands under a shear, so the end is placed along the new
      // normal at the distance that keeps offset 1 on its band. With x += y, start 0 and end (1,
      // 0), the normal is (1, -1), n2 is 2 and the new end is (0.5, -0.5).
      g.end = g.start + n * (dot(l, l) / n2);
    } else {
      g.end = m.apply(old_end);
    }
  }
  void operator()(Paint::Radial& g) const {
    g.center = m.apply(g.center);
    // The radius can only hold an even scale, so the directional part of the map goes into the
    // shape, just as a stroke splits it between width and nib.
    Stretched s = stretch_shape(m, g.shape);
    g.shape = s.shape;
    g.radius *= s.scale;
  }
};

}  // namespace

void transform(Paint& paint, const Affine& affine) {
  std::visit(PaintTransformer{affine}, paint.kind);
}

void transform(VectorPath& path, const Affine& affine) {
  const Affine linear{affine.a, affine.b, affine.c, affine.d, 0.0, 0.0};
  for (Contour& contour : path.contours) {
    for (PathNode& node : contour.nodes) {
      node.p = affine.apply(node.p);
      // Handles are offsets from their node, which has already moved; the translation would be
      // counted a second time here.
      node.hi = linear.apply(node.hi);
      node.ho = linear.apply(node.ho);
    }
  }
  if (path.stroke) {
    // Width and nib must be replaced together, as each holds part of the stretch. Width 10 under a
    // stretch of 4 in x becomes 20 with nib (2, 0, 0.5), which is 40 across and still 10 high.
    const Stretched s = stretch_shape(affine, path.stroke->nib);
    path.stroke->nib = s.shape;
    path.stroke->width *= s.scale;
    transform(path.stroke->paint, affine);
  }
  if (path.fill) transform(*path.fill, affine);
  if (path.samples) {
    // Undo snapshots may still hold the old list: map into a new one.
    auto moved = std::make_shared<PenSamples>(*path.samples);
    for (PenSample& s : *moved) {
      const Pt p = affine.apply({s.x, s.y});
      s.x = p.x;
      s.y = p.y;
    }
    path.samples = std::move(moved);
  }
}

// Conversion and node edits

CubicPath to_cubic_path(const VectorPath& path, const Affine& affine) {
  CubicPath out;
  for (const Contour& contour : path.contours) {
    if (contour.nodes.empty()) continue;
    // A contour with one node yields just this move, followed by a close if it is marked closed.
    out.push_back({PathEl::Verb::MoveTo, {}, {}, affine.apply(contour.nodes.front().p)});
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const Cubic c = segment_cubic(contour, i);
      // Tested before mapping, so rounding in the affine cannot turn a line into a cubic.
      if (is_straight(c)) {
        out.push_back({PathEl::Verb::LineTo, {}, {}, affine.apply(c.p3)});
      } else {
        out.push_back(
            {PathEl::Verb::CubicTo, affine.apply(c.p1), affine.apply(c.p2), affine.apply(c.p3)});
      }
    }
    if (contour.closed) out.push_back({PathEl::Verb::Close, {}, {}, {}});
  }
  return out;
}

std::optional<NodeRef> find_node(const VectorPath& path, std::uint32_t id) {
  for (std::size_t c = 0; c < path.contours.size(); ++c) {
    const auto& nodes = path.contours[c].nodes;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      if (nodes[n].id == id) return NodeRef{c, n};
    }
  }
  return std::nullopt;
}

namespace {

// One past the largest id; when that would wrap, the smallest id no point uses, so ids stay
// unique (a path holds far fewer points than ids).
std::uint32_t fresh_node_id(const VectorPath& path) {
  std::vector<std::uint32_t> ids;
  for (const Contour& c : path.contours) {
    for (const PathNode& node : c.nodes) ids.push_back(node.id);
  }
  // The first node of an empty path gets id 0; max_element must not be dereferenced on an empty
  // range.
  if (ids.empty()) return 0;
  const std::uint32_t largest = *std::max_element(ids.begin(), ids.end());
  if (largest != std::numeric_limits<std::uint32_t>::max()) return largest + 1;
  // After sorting, the walk stops at the first gap. With 0, 1, 3 and the maximum in use, free_id
  // climbs to 2 and stops at 3; repeated ids fall below free_id and are passed over.
  std::sort(ids.begin(), ids.end());
  std::uint32_t free_id = 0;
  for (const std::uint32_t used : ids) {
    if (used > free_id) break;
    if (used == free_id) ++free_id;
  }
  return free_id;
}

}  // namespace

InsertedNode insert_node(VectorPath& path, std::size_t contour, std::size_t segment, double t) {
  // Worked out before the arguments are checked, because a refused insertion also reports the id
  // it would have used.
  const std::uint32_t id = fresh_node_id(path);
  if (contour >= path.contours.size()) return {false, id};
  Contour& c = path.contours[contour];
  // The negated range test also rejects a NaN parameter.
  if (c.nodes.size() < 2 || segment >= segment_count(c) || !(t >= 0.0 && t <= 1.0))
    return {false, id};

  const Cubic cubic = segment_cubic(c, segment);
  const auto halves = split_cubic(cubic, t);
  // These references point into the node list and become invalid once the insertion below
  // reallocates or shifts it, so everything read or written through them must come first.
  PathNode& start = c.nodes[segment];
  PathNode& end = c.nodes[(segment + 1) % c.nodes.size()];
  // Only the two handles facing the split change; the outer handles of both neighbours belong to
  // other segments. Splitting a straight run from 0 to 8 at 0.5 leaves these two at zero and gives
  // the new node at 4 the handles -2 and 2.
  start.ho = halves[0].p1 - cubic.p0;
  end.hi = halves[1].p2 - cubic.p3;
  PathNode node;
  node.id = id;
  node.p = halves[0].p3;
  node.hi = halves[0].p2 - node.p;
  node.ho = halves[1].p1 - node.p;
  node.w = start.w + static_cast<float>(t) * (end.w - start.w);
  // On the closing segment of a closed contour segment + 1 equals the node count, so the node is
  // appended at the end, between the last node and node 0.
  c.nodes.insert(c.nodes.begin() + static_cast<std::ptrdiff_t>(segment + 1), node);
  return {true, id};
}

bool delete_node(VectorPath& path, std::uint32_t id) {
  const std::optional<NodeRef> at = find_node(path, id);
  if (!at) return false;
  Contour& c = path.contours[at->contour];
  // The neighbours keep their handles, so the segment that now joins them is shaped by those and
  // does not retrace the old curve.
  c.nodes.erase(c.nodes.begin() + static_cast<std::ptrdiff_t>(at->node));
  if (c.nodes.size() <= 1) {
    // The reference c must not be used after this. Later contours move down by one, so contour
    // indices and NodeRefs taken earlier no longer match.
    path.contours.erase(path.contours.begin() + static_cast<std::ptrdiff_t>(at->contour));
  } else if (c.nodes.size() == 2) {
    c.closed = false;
  }
  return true;
}

Pt point_at(const VectorPath& path, std::size_t contour, std::size_t segment, double t) {
  // The bound is the node count, not the segment count, so unlike segment_cubic this accepts the
  // last node of an open contour and follows the curve back to node 0.
  assert(contour < path.contours.size() && segment < path.contours[contour].nodes.size() &&
         "point_at takes indices from the path itself");
  const auto& nodes = path.contours[contour].nodes;
  const PathNode& a = nodes[segment];
  const PathNode& b = nodes[(segment + 1) % nodes.size()];
  return cubic_point({a.p, a.p + a.ho, b.p + b.hi, b.p}, t);
}

// Hit tests

namespace {

int path_winding(const VectorPath& path, Pt p) {
  int winding = 0;
  for (const Contour& contour : path.contours) {
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const Cubic c = segment_cubic(contour, i);
      // Windings of all contours add up in one number, so an inner contour running against the
      // outer one cancels it to 0 and makes a hole under the non-zero rule.
      winding += is_straight(c) ? winding_of_line(c.p0, c.p3, p) : winding_of_cubic(c, p);
    }
  }
  return winding;
}

bool inside_by_rule(int winding, FillRule rule) {
  // The remainder of a negative odd winding is -1, hence the comparison with 0 rather than 1. A
  // winding of 2 is inside by the non-zero rule and outside by even-odd.
  return rule == FillRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
}

// A lower bound of the distance from p to a cubic: the distance to its control points' box.
double box_distance(const Cubic& c, Pt p) {
  const double x0 = std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  const double x1 = std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  const double y0 = std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  const double y1 = std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  // A Bézier curve stays within the hull of its control points, so it cannot come nearer than
  // this. A box from 0 to 10 on both axes and p = (13, 14) give 3 and 4, a distance of 5; inside
  // the box both terms are 0.
  return length({std::max({x0 - p.x, 0.0, p.x - x1}), std::max({y0 - p.y, 0.0, p.y - y1})});
}

}  // namespace

bool contains_by_rule(const VectorPath& path, Pt p) {
  return inside_by_rule(path_winding(path, p), path.fill_rule);
}

bool hit_test(const VectorPath& path, double x, double y, double tolerance) {
  const std::optional<Rect> box = bounds(path);
  if (!box) return false;
  // Rejects far points before any curve is examined, and NaN coordinates too, because the whole
  // test is negated.
  if (!(x >= box->x0 - tolerance && x <= box->x1 + tolerance && y >= box->y0 - tolerance &&
        y <= box->y1 + tolerance)) {
    return false;
  }
  const Pt p{x, y};
  // The tolerance plays no part in the fill test; a point just outside the fill's edge is caught
  // by the centre-line loop below.
  if (path.fill && inside_by_rule(path_winding(path, p), path.fill_rule)) return true;

  // Stays 0 without a stroke, yet the loop still runs, so any path can be hit within the tolerance
  // of its centre line.
  double reach = 0.0;
  bool variable = false;
  if (path.stroke) {
    reach = path.stroke->width * 0.5 * nib_stretch(*path.stroke);
    variable = path.stroke->variable;
  }
  for (const Contour& contour : path.contours) {
    // A lone node has no segment for the loop below to visit, so it is tested as a round dot.
    if (contour.nodes.size() == 1) {
      const PathNode& node = contour.nodes.front();
      const double f = variable ? static_cast<double>(node.w) : 1.0;
      if (distance(p, node.p) <= f * reach + tolerance) return true;
      continue;
    }
    const std::size_t n = contour.nodes.size();
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const float ws = contour.nodes[i].w;
      const float we = contour.nodes[(i + 1) % n].w;
      const double widest = variable ? static_cast<double>(std::max(ws, we)) : 1.0;
      const Cubic c = segment_cubic(contour, i);
      // The wider end bounds the interpolated width and the box bounds the distance from below, so
      // this skips the costly nearest-point search without dropping a segment that could be hit.
      if (box_distance(c, p) > widest * reach + tolerance) continue;
      const NearestPoint near = nearest_on_cubic(c, p, hit_accuracy);
      // Uses the width at the nearest point itself: factors 1 and 3 with t = 0.25 give 1.5, so a
      // reach of 4 becomes 6.
      const double f =
          variable ? static_cast<double>(ws + static_cast<float>(near.t) * (we - ws)) : 1.0;
      if (near.distance <= f * reach + tolerance) return true;
    }
  }
  return false;
}

namespace {

bool in_rect(Pt p, const Rect& r) {
  return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
}

// On the closed segment ab: on its line and within its box.
bool on_segment(Pt p, Pt a, Pt b) {
  // The cross product must be exactly zero, and the box limits the endless line to the segment.
  // When a equals b the product is always zero and the box leaves just that one point.
  return cross(b - a, p - a) == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
         p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

// With neither end inside, the segment meets the rectangle where it crosses an edge properly or
// passes through a corner; a diagonal from corner to corner, or a run along an edge, crosses no
// edge properly and is found by its corners.
bool crosses_rect_edge(Pt a, Pt b, const Rect& r) {
  const Pt c00{r.x0, r.y0};
  const Pt c10{r.x1, r.y0};
  const Pt c11{r.x1, r.y1};
  const Pt c01{r.x0, r.y1};
  if (segments_cross_properly(a, b, c00, c10) || segments_cross_properly(a, b, c10, c11) ||
      segments_cross_properly(a, b, c11, c01) || segments_cross_properly(a, b, c01, c00)) {
    return true;
  }
  return on_segment(c00, a, b) || on_segment(c10, a, b) || on_segment(c11, a, b) ||
         on_segment(c01, a, b);
}

}  // namespace

bool intersects_rect(const VectorPath& path, const Affine& affine, const Rect& rect) {
  double margin = 0.0;
  if (path.stroke) {
    // The root of the determinant is the map's mean scale, so an even scale of 2 with width 3 and
    // no nib gives a margin of 3.
    margin = std::sqrt(std::abs(affine.a * affine.d - affine.b * affine.c)) * path.stroke->width *
             0.5 * nib_stretch(*path.stroke);
  }
  // The rectangle is grown instead of the outline, which lets the tests below work on bare centre
  // lines. Its corners stay square, so a line passing near a corner can count slightly before a
  // round stroke would touch it.
  const Rect wide{rect.x0 - margin, rect.y0 - margin, rect.x1 + margin, rect.y1 + margin};
  for (Polyline& line : flatten_path(path)) {
    // Flattening happens before the map, so its tolerance is in path units: under a scale of 4,
    // 0.25 corresponds to 1 in the rectangle's space.
    for (Pt& q : line) q = affine.apply(q);
    if (line.size() == 1) {
      if (in_rect(line.front(), wide)) return true;
      continue;
    }
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      // The edge test assumes that neither end is inside, so the ends have to be checked first.
      if (in_rect(line[i], wide) || in_rect(line[i + 1], wide)) return true;
      if (crosses_rect_edge(line[i], line[i + 1], wide)) return true;
    }
  }
  // No outline piece met the rectangle, so with closed contours it lies wholly inside or wholly
  // outside the fill and one point decides for all of it. A map without an inverse has no way back
  // to path space and counts as a miss.
  if (!path.fill) return false;
  const std::optional<Affine> back = affine.inverse();
  if (!back) return false;
  const Pt centre = back->apply({(rect.x0 + rect.x1) * 0.5, (rect.y0 + rect.y1) * 0.5});
  return hit_test(path, centre.x, centre.y, 0.0);
}

// Finiteness checks

namespace {

constexpr double nib_det_slack = 1e-6;

bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool stops_finite(const std::vector<GradientStop>& stops) {
  return std::all_of(stops.begin(), stops.end(),
                     [](const GradientStop& s) { return std::isfinite(s.offset); });
}

// Stop offsets and positions of a gradient; a solid colour passes both.
struct PaintCheck {
  bool stops = true;
  bool position = true;
};

PaintCheck check_paint(const Paint& paint) {
  if (const auto* g = std::get_if<Paint::Linear>(&paint.kind)) {
    return {stops_finite(g->stops), finite(g->start) && finite(g->end)};
  }
  if (const auto* g = std::get_if<Paint::Radial>(&paint.kind)) {
    bool position = finite(g->center) && std::isfinite(g->radius);
    if (g->shape)
      position = position && std::isfinite(g->shape->a) && std::isfinite(g->shape->b) &&
                 std::isfinite(g->shape->d);
    return {stops_finite(g->stops), position};
  }
  return {};
}

}  // namespace

bool is_valid(const Nib& nib) {
  // With a and d positive, a determinant near 1 makes the matrix positive definite, which the
  // eigenvalue and square-root formulas rely on. (2, 1, 1) passes with 2 - 1 = 1, while (2, 0, 1)
  // has determinant 2 and fails.
  return std::isfinite(nib.a) && std::isfinite(nib.b) && std::isfinite(nib.d) && nib.a > 0.0 &&
         nib.d > 0.0 && std::abs(nib.a * nib.d - nib.b * nib.b - 1.0) < nib_det_slack;
}

bool is_finite(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

bool is_finite(const Xform& x) {
  return std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.sx) && std::isfinite(x.sy) &&
         std::isfinite(x.rot) && std::isfinite(x.skx) && std::isfinite(x.sky);
}

std::optional<std::string_view> first_non_finite(const StrokeStyle& stroke) {
  // A negative width is reported under the same name as an infinite or NaN one; zero passes.
  if (!std::isfinite(stroke.width) || stroke.width < 0.0) return "stroke width";
  if (stroke.nib && !is_valid(*stroke.nib)) return "stroke nib";
  if (!std::isfinite(stroke.taper_start) || !std::isfinite(stroke.taper_end)) return "stroke taper";
  const PaintCheck paint = check_paint(stroke.paint);
  if (!paint.stops) return "stroke gradient stop";
  if (!paint.position) return "stroke gradient position";
  return std::nullopt;
}

std::optional<std::string_view> first_non_finite(const VectorPath& path) {
  // Coordinates of the whole path are checked before any width factor, so the two loops cannot be
  // merged without changing which name is reported when both fail. The names are string literals,
  // so the returned views outlive the call.
  for (const Contour& c : path.contours) {
    for (const PathNode& n : c.nodes) {
      if (!finite(n.p) || !finite(n.hi) || !finite(n.ho)) return "point coordinates";
    }
  }
  for (const Contour& c : path.contours) {
    for (const PathNode& n : c.nodes) {
      if (!std::isfinite(n.w)) return "point width factor";
    }
  }
  if (path.stroke) {
    if (auto bad = first_non_finite(*path.stroke)) return bad;
  }
  if (path.fill) {
    const PaintCheck paint = check_paint(*path.fill);
    if (!paint.stops) return "fill gradient stop";
    if (!paint.position) return "fill gradient position";
  }
  if (path.samples) {
    for (const PenSample& s : *path.samples) {
      if (!std::isfinite(s.x) || !std::isfinite(s.y)) return "pen sample position";
      if (!std::isfinite(s.pressure)) return "pen sample pressure";
      if (!std::isfinite(s.tilt_x) || !std::isfinite(s.tilt_y)) return "pen sample tilt";
      if (!std::isfinite(s.t_ms)) return "pen sample time";
    }
  }
  return std::nullopt;
}

// Flattening

void flatten_cubic(const Cubic& c, double tolerance, std::vector<CurvePoint>& out) {
  const std::size_t n = flatten_piece_count(c, tolerance);
  // Starting at 1 leaves out the joint that the previous segment already ended with, and j = n
  // gives exactly t = 1, so the last point does not depend on accumulated steps.
  for (std::size_t j = 1; j <= n; ++j) {
    const double t = static_cast<double>(j) / static_cast<double>(n);
    out.push_back({cubic_point(c, t), t});
  }
}

Polyline contour_polyline(const Contour& contour, double tolerance,
                          std::vector<CurvePoint>& scratch) {
  assert(!contour.nodes.empty() && "a contour's polyline starts at its first node");
  Polyline line{contour.nodes.front().p};
  for (std::size_t i = 0; i < segment_count(contour); ++i) {
    // flatten_cubic appends, so without this the points of earlier segments would be copied again;
    // clearing also lets the buffer be reused.
    scratch.clear();
    flatten_cubic(segment_cubic(contour, i), tolerance, scratch);
    for (const CurvePoint& q : scratch) line.push_back(q.p);
  }
  return line;
}

std::vector<Polyline> flatten_path(const VectorPath& path) {
  std::vector<Polyline> out;
  std::vector<CurvePoint> scratch;
  for (const Contour& contour : path.contours) {
    if (!contour.nodes.empty())
      out.push_back(contour_polyline(contour, path_flatten_tolerance, scratch));
  }
  return out;
}

std::vector<ContourPoint> flatten(const Contour& contour, double step) {
  std::vector<ContourPoint> out;
  if (contour.nodes.empty()) return out;
  if (contour.nodes.size() == 1) {
    out.push_back({0.0, contour.nodes.front().p});
    return out;
  }
  const std::size_t segments = segment_count(contour);
  for (std::size_t i = 0; i < segments; ++i) {
    const Cubic c = segment_cubic(contour, i);
    // The control polygon is at least as long as the curve, so the steps average no more than the
    // requested length. A polygon of 7.2 at step 2 gives 3.6, rounded up to 4 pieces.
    const double polygon = distance(c.p0, c.p1) + distance(c.p1, c.p2) + distance(c.p2, c.p3);
    const std::size_t n = clamped_count(polygon / step, contour_flatten_max_steps);
    // Each segment leaves out its own end, which the next one supplies as its start under a
    // whole-number parameter; only the final end is added after the loop.
    for (std::size_t j = 0; j < n; ++j) {
      const double t = static_cast<double>(j) / static_cast<double>(n);
      out.push_back({static_cast<double>(i) + t, cubic_point(c, t)});
    }
  }
  out.push_back({static_cast<double>(segments), segment_cubic(contour, segments - 1).p3});
  return out;
}

double advance_by_length(const Contour& contour, std::size_t segment_count, double distance_left,
                         double upper, double start, int direction) {
  assert(segment_count > 0 && upper >= 0.0 &&
         "advance_by_length needs a contour with segments and a bound");
  // A distance of zero, below zero or NaN returns the start as it is, without limiting it to the
  // bounds.
  if (!(distance_left > 0.0)) return start;
  const double k = static_cast<double>(segment_count);
  auto point = [&](double param) {
    // Only parameters beyond k wrap; k itself must stay at the end of the last segment for open
    // contours. With k = 3, 3 becomes segment 2 at t = 1 and 3.5 becomes segment 0 at t = 0.5.
    const double local = param > k ? param - k : param;
    const double i = std::min(std::floor(local), k - 1.0);
    return cubic_point(segment_cubic(contour, static_cast<std::size_t>(i)), local - i);
  };
  const double step = static_cast<double>(direction) / advance_steps_per_segment;
  double t = start;
  Pt at = point(t);
  for (;;) {
    const double next = std::clamp(t + step, 0.0, upper);
    // The clamp has stopped the walk at 0 or upper, so the distance left over is dropped. This is
    // also what ends the loop when the curve is shorter than the distance.
    if (next == t) return t;
    const Pt ahead = point(next);
    const double m = distance(at, ahead);
    if (distance_left <= m) return t + step * distance_left / std::max(m, 1e-12);
    distance_left -= m;
    if (!(distance_left > 0.0)) return next;
    t = next;
    at = ahead;
  }
}

std::vector<Polyline> flatten_contours(const std::vector<Contour>& contours, const Affine& affine,
                                       double tolerance) {
  constexpr std::size_t least_points = 3;
  std::vector<Polyline> out;
  std::vector<CurvePoint> scratch;
  for (const Contour& contour : contours) {
    if (contour.nodes.size() < 2) continue;
    Polyline line{affine.apply(contour.nodes.front().p)};
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const Cubic c = segment_cubic(contour, i);
      // An affine map of the control points maps the curve exactly, so mapping first makes the
      // tolerance hold in the target space whatever the scale.
      const Cubic m{affine.apply(c.p0), affine.apply(c.p1), affine.apply(c.p2), affine.apply(c.p3)};
      if (is_straight(m)) {
        line.push_back(m.p3);
        continue;
      }
      scratch.clear();
      flatten_cubic(m, tolerance, scratch);
      for (const CurvePoint& q : scratch) line.push_back(q.p);
    }
    // An open straight run between two nodes has two points and encloses nothing, so it is
    // dropped; the same two nodes closed give three points and are kept.
    if (line.size() >= least_points) out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::vector<ContourPoint>> contours_to_polylines(const std::vector<Contour>& contours) {
  constexpr double step = 1.0;
  std::vector<std::vector<ContourPoint>> out;
  out.reserve(contours.size());
  for (const Contour& contour : contours) out.push_back(flatten(contour, step));
  return out;
}

std::vector<Polyline> collect_triples(const std::vector<std::vector<ContourPoint>>& polylines) {
  std::vector<Polyline> out;
  out.reserve(polylines.size());
  for (const auto& labelled : polylines) {
    Polyline points;
    points.reserve(labelled.size());
    for (const ContourPoint& q : labelled) points.push_back(q.p);
    out.push_back(std::move(points));
  }
  return out;
}

bool point_in_rings(const std::vector<Polyline>& rings, FillRule rule, double x, double y) {
  const Pt p{x, y};
  int winding = 0;
  for (const Polyline& ring : rings) {
    const std::size_t n = ring.size();
    // The modulo closes each ring. One that already repeats its first point merely gains an edge
    // of no length.
    for (std::size_t i = 0; i < n; ++i) winding += winding_of_line(ring[i], ring[(i + 1) % n], p);
  }
  return inside_by_rule(winding, rule);
}

std::vector<std::vector<WidthPoint>> flatten_path_widths(const VectorPath& path) {
  const bool variable = path.stroke && path.stroke->variable;
  std::vector<std::vector<WidthPoint>> out;
  std::vector<CurvePoint> scratch;
  for (const Contour& contour : path.contours) {
    if (contour.nodes.empty()) continue;
    const auto& nodes = contour.nodes;
    auto factor = [&](std::size_t i) { return variable ? nodes[i].w : 1.0f; };
    // Seeds the line with the first node because flatten_cubic leaves out start points.
    std::vector<WidthPoint> line{{nodes.front().p.x, nodes.front().p.y, factor(0)}};
    for (std::size_t i = 0; i < segment_count(contour); ++i) {
      const float ws = factor(i);
      const float we = factor((i + 1) % nodes.size());
      scratch.clear();
      // The same tolerance and order as flatten_path, so both give matching points index by index.
      // The parameter kept with each point drives the width: factors 1 and 2 give 1.25 at t =
      // 0.25.
      flatten_cubic(segment_cubic(contour, i), path_flatten_tolerance, scratch);
      for (const CurvePoint& q : scratch)
        line.push_back({q.p.x, q.p.y, ws + (we - ws) * static_cast<float>(q.t)});
    }
    out.push_back(std::move(line));
  }
  return out;
}

bool has_non_finite_stop(const Paint& paint) { return !check_paint(paint).stops; }

}  // namespace kinu::core
