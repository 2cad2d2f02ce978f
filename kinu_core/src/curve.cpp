// Curve primitives and the stroker.
//
// Sections:
//   vectors and cubics
//   roots and flattening counts
//   winding numbers
//   nearest point
//   stroker
#include "curve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kinu::core {

// Vectors and cubics

double distance_to_segment(Pt p, Pt a, Pt b) {
  const Pt ab = b - a;
  const double len2 = dot(ab, ab);
  if (!(len2 > 0.0)) return distance(p, a);
  const double u = std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
  return distance(p, a + ab * u);
}

bool segments_cross_properly(Pt a, Pt b, Pt c, Pt d) {
  const double ab_c = cross(b - a, c - a);
  const double ab_d = cross(b - a, d - a);
  const double cd_a = cross(d - c, a - c);
  const double cd_b = cross(d - c, b - c);
  return ((ab_c > 0.0 && ab_d < 0.0) || (ab_c < 0.0 && ab_d > 0.0)) &&
         ((cd_a > 0.0 && cd_b < 0.0) || (cd_a < 0.0 && cd_b > 0.0));
}

// fmin and fmax pass over NaN.
void PointBox::add(Pt p) {
  x0 = std::fmin(x0, p.x);
  y0 = std::fmin(y0, p.y);
  x1 = std::fmax(x1, p.x);
  y1 = std::fmax(y1, p.y);
}

Pt cubic_tangent(const Cubic& c, double t) {
  const double s = 1.0 - t;
  const Pt d0 = c.p1 - c.p0;
  const Pt d1 = c.p2 - c.p1;
  const Pt d2 = c.p3 - c.p2;
  return (d0 * (s * s) + d1 * (2.0 * s * t) + d2 * (t * t)) * 3.0;
}

std::array<Cubic, 2> split_cubic(const Cubic& c, double t) {
  const Pt q0 = c.p0 + (c.p1 - c.p0) * t;
  const Pt q1 = c.p1 + (c.p2 - c.p1) * t;
  const Pt q2 = c.p2 + (c.p3 - c.p2) * t;
  const Pt r0 = q0 + (q1 - q0) * t;
  const Pt r1 = q1 + (q2 - q1) * t;
  const Pt s = r0 + (r1 - r0) * t;
  return {Cubic{c.p0, q0, r0, s}, Cubic{s, r1, q2, c.p3}};
}

// Roots and flattening counts

int quadratic_roots(double a, double b, double c, std::array<double, 2>& roots) {
  if (a == 0.0) {
    if (b == 0.0) return 0;
    roots[0] = -c / b;
    return 1;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  if (disc == 0.0) {
    roots[0] = -b / (2.0 * a);
    return 1;
  }
  // The stable form: no cancellation between b and the square root.
  const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  roots[0] = q / a;
  if (q == 0.0) return 1;  // b and c are both 0: the one root 0
  roots[1] = c / q;
  return 2;
}

std::size_t clamped_count(double value, std::size_t max_count) {
  const double n = std::ceil(value);
  if (!(n >= 1.0)) return 1;
  if (n >= static_cast<double>(max_count)) return max_count;
  return static_cast<std::size_t>(n);
}

namespace {

constexpr double flat_excess = 1e-9;
constexpr double least_tolerance = 1e-6;
constexpr std::size_t flatten_max_pieces = 256;

double control_excess(const Cubic& c) {
  return distance(c.p0, c.p1) + distance(c.p1, c.p2) + distance(c.p2, c.p3) - distance(c.p0, c.p3);
}

}  // namespace

std::size_t flatten_piece_count(const Cubic& c, double tolerance) {
  const double excess = control_excess(c);
  if (std::abs(excess) < flat_excess) return 1;
  const double tol = tolerance > least_tolerance ? tolerance : least_tolerance;
  return clamped_count(std::sqrt(std::max(excess, 0.0) / tol), flatten_max_pieces);
}

// Winding numbers

int winding_of_line(Pt a, Pt b, Pt p) {
  if (a.y <= p.y) {
    if (b.y > p.y && cross(b - a, p - a) > 0.0) return 1;  // rising, p on its left
  } else if (b.y <= p.y && cross(b - a, p - a) < 0.0) {
    return -1;  // falling, p on its right
  }
  return 0;
}

namespace {

constexpr int crossing_bisections = 60;

double cubic_coord(double v0, double v1, double v2, double v3, double t) {
  const double s = 1.0 - t;
  return s * s * s * v0 + 3.0 * s * s * t * v1 + 3.0 * s * t * t * v2 + t * t * t * v3;
}

// Half-open crossing of the height y between end values ya and yb: +1 rising, −1 falling.
int crossing_sign(double ya, double yb, double y) {
  if (ya <= y && y < yb) return 1;
  if (yb <= y && y < ya) return -1;
  return 0;
}

}  // namespace

int winding_of_cubic(const Cubic& c, Pt p) {
  const double ys[4] = {c.p0.y, c.p1.y, c.p2.y, c.p3.y};
  const double xs[4] = {c.p0.x, c.p1.x, c.p2.x, c.p3.x};
  if (p.y < *std::min_element(ys, ys + 4) || p.y > *std::max_element(ys, ys + 4)) return 0;
  if (*std::max_element(xs, xs + 4) <= p.x) return 0;  // the whole curve lies left of p
  // Wholly right of p: the crossings of the monotone pieces add up to the ends' own.
  if (*std::min_element(xs, xs + 4) > p.x) return crossing_sign(c.p0.y, c.p3.y, p.y);

  // Split into pieces monotone in y at the roots of y′(t).
  std::array<double, 2> roots{};
  const int n = quadratic_roots(-ys[0] + 3.0 * ys[1] - 3.0 * ys[2] + ys[3],
                                2.0 * (ys[0] - 2.0 * ys[1] + ys[2]), ys[1] - ys[0], roots);
  std::array<double, 4> ts{};
  std::size_t count = 0;
  ts[count++] = 0.0;
  for (int i = 0; i < n; ++i) {
    if (roots[i] > 0.0 && roots[i] < 1.0) ts[count++] = roots[i];
  }
  if (count == 3 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
  ts[count++] = 1.0;

  int winding = 0;
  double ta = 0.0;
  double ya = c.p0.y;
  for (std::size_t i = 1; i < count; ++i) {
    const double tb = ts[i];
    // The exact end value at t = 1 keeps the half-open rule consistent with the next segment.
    const double yb = i + 1 == count ? c.p3.y : cubic_coord(ys[0], ys[1], ys[2], ys[3], tb);
    const int sign = crossing_sign(ya, yb, p.y);
    if (sign != 0) {
      double lo = ta;
      double hi = tb;
      const bool rising = yb > ya;
      for (int k = 0; k < crossing_bisections; ++k) {
        const double mid = 0.5 * (lo + hi);
        const double ym = cubic_coord(ys[0], ys[1], ys[2], ys[3], mid);
        if ((ym < p.y) == rising) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      if (cubic_coord(xs[0], xs[1], xs[2], xs[3], 0.5 * (lo + hi)) > p.x) winding += sign;
    }
    ta = tb;
    ya = yb;
  }
  return winding;
}

// Nearest point

namespace {

constexpr int nearest_max_depth = 40;
constexpr int nearest_bisections = 50;

struct NearPiece {
  Cubic curve;
  double t0 = 0.0;
  double t1 = 1.0;
  int depth = 0;
};

// The least of |B(t) − p| on [t0, t1] of a piece so flat that the distance has one minimum:
// where (B(t) − p) · B′(t) turns from negative to positive.
void refine_flat_piece(const Cubic& c, Pt p, double t0, double t1, NearestPoint& best) {
  auto slope = [&](double t) { return dot(cubic_point(c, t) - p, cubic_tangent(c, t)); };
  // A zero handle gives a zero slope at its end, so only a slope pointing away rules an end in.
  if (slope(t0) > 0.0 || slope(t1) < 0.0) return;  // the minimum is at an end, seen already
  double lo = t0;
  double hi = t1;
  for (int k = 0; k < nearest_bisections; ++k) {
    const double mid = 0.5 * (lo + hi);
    if (slope(mid) < 0.0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double t = 0.5 * (lo + hi);
  const double d = distance(cubic_point(c, t), p);
  if (d < best.distance) best = {t, d};
}

}  // namespace

NearestPoint nearest_on_cubic(const Cubic& c, Pt p, double accuracy) {
  NearestPoint best{0.0, distance(c.p0, p)};
  if (const double d = distance(c.p3, p); d < best.distance) best = {1.0, d};
  if (std::isnan(best.distance)) return best;

  // Branch and bound: a piece lies within h of its chord (h, the control points' distance
  // from the chord, bounds the convex hull), so distance(p, chord) − h bounds it from below.
  std::vector<NearPiece> stack;
  stack.push_back({c, 0.0, 1.0, 0});
  while (!stack.empty()) {
    const NearPiece piece = stack.back();
    stack.pop_back();
    const Cubic& q = piece.curve;
    const double h =
        std::max(distance_to_segment(q.p1, q.p0, q.p3), distance_to_segment(q.p2, q.p0, q.p3));
    const double lower = distance_to_segment(p, q.p0, q.p3) - h;
    if (lower >= best.distance - accuracy) continue;
    if (control_excess(q) <= accuracy || piece.depth >= nearest_max_depth) {
      refine_flat_piece(c, p, piece.t0, piece.t1, best);
      continue;
    }
    const auto halves = split_cubic(q, 0.5);
    const double tm = 0.5 * (piece.t0 + piece.t1);
    if (const double d = distance(halves[0].p3, p); d < best.distance) best = {tm, d};
    NearPiece left{halves[0], piece.t0, tm, piece.depth + 1};
    NearPiece right{halves[1], tm, piece.t1, piece.depth + 1};
    // The nearer half goes on top so that its bound prunes the other.
    const bool left_nearer = distance_to_segment(p, left.curve.p0, left.curve.p3) <=
                             distance_to_segment(p, right.curve.p0, right.curve.p3);
    stack.push_back(left_nearer ? right : left);
    stack.push_back(left_nearer ? left : right);
  }
  return best;
}

double signed_area(const Polyline& ring) {
  double sum = 0.0;
  const std::size_t n = ring.size();
  if (n == 0) return 0.0;
  // The edges in order, the closing one last; no index wraps inside the loop.
  for (std::size_t i = 0; i + 1 < n; ++i)
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  sum += ring[n - 1].x * ring[0].y - ring[0].x * ring[n - 1].y;
  return 0.5 * sum;
}

// Stroker
//
// The stroke of a polyline is the union of a rectangle per segment, a wedge at every vertex on
// the outer side of its turn, and the caps. Curves are flattened first; between the pieces of
// one curve the wedge is round (the curve's own sweep), where segments of the path meet it takes
// the join style. Every piece is convex and given a positive orientation, so the non-zero rule
// fills their union.

namespace {

constexpr double same_point = 1e-12;
constexpr double straight_cross = 1e-12;
constexpr std::size_t arc_max_pieces = 1024;
constexpr int end_refine_limit = 40;
constexpr double end_refine_smallest_t = 1e-9;

using StrokeVertex = StrokeScratch::Vertex;

// Each polygon is made in the scratch's ring and handed on; nothing is allocated once the
// scratch has grown to the largest outline's pieces.
struct Stroker {
  double r = 0.0;
  double tolerance = 0.0;
  double arc_step = 0.0;       // largest angle of one arc piece within the tolerance
  double tangent_slack = 0.0;  // largest angle between a curve's end tangent and its end chord
  const StrokeShape* shape = nullptr;
  StrokeScratch* scratch = nullptr;
  PolygonSink* sink = nullptr;

  Polyline& ring() const { return scratch->ring; }

  // The scratch's ring, turned counter-clockwise.
  void emit() const {
    Polyline& poly = ring();
    if (poly.size() < 3) return;
    if (signed_area(poly) < 0.0) std::reverse(poly.begin(), poly.end());
    sink->polygon(poly);
  }

  std::size_t arc_pieces(double angle) const {
    return clamped_count(std::abs(angle) / arc_step, arc_max_pieces);
  }

  // p + r·n rotated by `angle`, in `pieces` equal steps, each arc point appended.
  void append_arc(Polyline& poly, Pt p, Pt n, double angle, std::size_t pieces) const {
    // The first point is n itself: turned by no angle it is the same point.
    poly.push_back(p + n * r);
    for (std::size_t j = 1; j <= pieces; ++j) {
      const double a = angle * static_cast<double>(j) / static_cast<double>(pieces);
      const double ca = std::cos(a);
      const double sa = std::sin(a);
      poly.push_back(p + Pt{n.x * ca - n.y * sa, n.x * sa + n.y * ca} * r);
    }
  }

  void segment(Pt a, Pt b, Pt d) const {
    const Pt n{-d.y * r, d.x * r};
    ring().assign({a + n, b + n, b - n, a - n});
    emit();
  }

  // The wedge at p on the outer side of the turn from direction d0 to d1.
  void join(Pt p, Pt d0, Pt d1, bool corner) const {
    const double turn = cross(d0, d1);
    const double along = dot(d0, d1);
    if (std::abs(turn) <= straight_cross && along > 0.0) return;
    // Outer side: the right of a left turn, the left of a right turn (a reversal picks the right).
    const double side = turn < 0.0 ? -1.0 : 1.0;
    const Pt n0{d0.y * side, -d0.x * side};
    const Pt n1{d1.y * side, -d1.x * side};
    const LineJoin style = corner ? shape->join : LineJoin::Round;
    if (style == LineJoin::Round) {
      double angle = std::atan2(cross(n0, n1), dot(n0, n1));
      if (std::abs(turn) <= straight_cross)
        angle = std::numbers::pi * side;  // a reversal goes round the front
      ring().assign({p});
      append_arc(ring(), p, n0, angle, arc_pieces(angle));
      emit();
      return;
    }
    const Pt a = p + n0 * r;
    const Pt b = p + n1 * r;
    // The miter's length over the width is 1 / cos(turn / 2) = 1 / sqrt((1 + cos turn) / 2).
    const double half_cos2 = 0.5 * (1.0 + along);
    if (style == LineJoin::Miter && half_cos2 * shape->miter_limit * shape->miter_limit >= 1.0 &&
        along > -1.0) {
      const Pt tip = p + (n0 + n1) * (r / (1.0 + along));
      ring().assign({p, a, tip, b});
      emit();
      return;
    }
    ring().assign({p, a, b});
    emit();
  }

  // The cap at an open end p whose outward direction is t.
  void cap(Pt p, Pt t) const {
    const Pt n{-t.y, t.x};
    if (shape->cap == LineCap::Square) {
      ring().assign({p + n * r, p + (n + t) * r, p + (t - n) * r, p - n * r});
      emit();
    } else if (shape->cap == LineCap::Round) {
      ring().clear();
      append_arc(ring(), p, n, -std::numbers::pi, arc_pieces(std::numbers::pi));
      emit();
    }
  }

  void dot_cap(Pt p) const {
    if (shape->cap == LineCap::Square) {
      ring().assign(
          {{p.x - r, p.y - r}, {p.x + r, p.y - r}, {p.x + r, p.y + r}, {p.x - r, p.y + r}});
      emit();
    } else if (shape->cap == LineCap::Round) {
      const double full = 2.0 * std::numbers::pi;
      ring().clear();
      append_arc(ring(), p, {1.0, 0.0}, full, arc_pieces(full));
      ring().pop_back();  // the last arc point repeats the first
      emit();
    }
  }

  void subpath(std::vector<StrokeVertex>& v, bool closed) const {
    if (closed && v.size() > 1 && distance(v.front().p, v.back().p) <= same_point) v.pop_back();
    if (v.empty()) return;
    if (v.size() == 1) {
      dot_cap(v.front().p);
      return;
    }
    const std::size_t m = v.size();
    const std::size_t segments = closed ? m : m - 1;
    std::vector<Pt>& dirs = scratch->directions;
    dirs.resize(segments);
    for (std::size_t i = 0; i < segments; ++i) {
      const Pt a = v[i].p;
      const Pt b = v[(i + 1) % m].p;
      dirs[i] = (b - a) * (1.0 / distance(a, b));
      segment(a, b, dirs[i]);
    }
    for (std::size_t i = closed ? 0 : 1; i < (closed ? m : m - 1); ++i) {
      const Pt d0 = dirs[(i + segments - 1) % segments];
      join(v[i].p, d0, dirs[i], v[i].corner || (closed && i == 0));
    }
    if (!closed) {
      cap(v.front().p, -dirs.front());
      cap(v.back().p, dirs.back());
    }
  }

  // The flattening parameters of a cubic, into the scratch: the usual count, with the end pieces
  // halved until their chords run within `tangent_slack` of the end tangents, so caps and joins
  // sit square.
  const std::vector<double>& cubic_params(const Cubic& c) const {
    const std::size_t n = flatten_piece_count(c, tolerance);
    std::vector<double>& ts = scratch->params;
    ts.clear();
    ts.reserve(n + 8);
    for (std::size_t j = 1; j <= n; ++j)
      ts.push_back(static_cast<double>(j) / static_cast<double>(n));
    // The direction a curve leaves its end point in: the first control point apart from it.
    auto end_direction = [](Pt a, Pt b, Pt c2, Pt d) {
      for (Pt v : {b - a, c2 - a, d - a}) {
        if (length(v) > same_point) return v;
      }
      return Pt{};
    };
    auto off_tangent = [&](Pt tangent, Pt from, Pt to) {
      const Pt chord = to - from;
      if (length(tangent) <= same_point || length(chord) <= same_point) return false;
      return std::abs(std::atan2(cross(tangent, chord), dot(tangent, chord))) > tangent_slack;
    };
    const Pt start_tangent = end_direction(c.p0, c.p1, c.p2, c.p3);
    double t = ts.front();
    for (int k = 0; k < end_refine_limit && t > end_refine_smallest_t; ++k) {
      if (!off_tangent(start_tangent, c.p0, cubic_point(c, t))) break;
      t *= 0.5;
      ts.push_back(t);
    }
    const Pt end_tangent = -end_direction(c.p3, c.p2, c.p1, c.p0);
    t = n > 1 ? static_cast<double>(n - 1) / static_cast<double>(n) : 0.0;
    for (int k = 0; k < end_refine_limit && 1.0 - t > end_refine_smallest_t; ++k) {
      if (!off_tangent(end_tangent, cubic_point(c, t), c.p3)) break;
      t = 0.5 * (t + 1.0);
      ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
    return ts;
  }
};

void push_vertex(std::vector<StrokeVertex>& v, Pt p, bool corner) {
  if (!v.empty() && distance(v.back().p, p) <= same_point) {
    v.back().corner = v.back().corner || corner;
    return;
  }
  v.push_back({p, corner});
}

// Keeps each polygon handed to it.
class CollectPolygons final : public PolygonSink {
 public:
  explicit CollectPolygons(std::vector<Polyline>& out) : out_(out) {}
  void polygon(const Polyline& ring) override { out_.push_back(ring); }

 private:
  std::vector<Polyline>& out_;
};

}  // namespace

std::vector<Polyline> stroke_outline(const CubicPath& path, const StrokeShape& shape,
                                     double tolerance) {
  std::vector<Polyline> out;
  StrokeScratch scratch;
  CollectPolygons collect(out);
  stroke_outline(path, shape, tolerance, scratch, collect);
  return out;
}

void stroke_outline(const CubicPath& path, const StrokeShape& shape, double tolerance,
                    StrokeScratch& scratch, PolygonSink& sink) {
  const double r = shape.width * 0.5;
  if (!(r > 0.0) || !std::isfinite(r)) return;
  Stroker s;
  s.r = r;
  s.tolerance = tolerance > least_tolerance ? tolerance : least_tolerance;
  s.arc_step = s.tolerance < r ? 2.0 * std::acos(1.0 - s.tolerance / r) : std::numbers::pi;
  s.tangent_slack = s.tolerance < r ? s.tolerance / r : std::numbers::pi;
  s.shape = &shape;
  s.scratch = &scratch;
  s.sink = &sink;

  std::vector<StrokeVertex>& v = scratch.vertices;
  v.clear();
  Pt start;
  bool open_subpath = false;
  for (const PathEl& el : path) {
    switch (el.verb) {
      case PathEl::Verb::MoveTo:
        if (open_subpath) s.subpath(v, false);
        v.clear();
        start = el.p;
        push_vertex(v, el.p, true);
        open_subpath = true;
        break;
      case PathEl::Verb::LineTo:
        push_vertex(v, el.p, true);
        open_subpath = true;
        break;
      case PathEl::Verb::CubicTo: {
        const Cubic c{v.empty() ? start : v.back().p, el.c1, el.c2, el.p};
        const std::vector<double>& ts = s.cubic_params(c);
        for (std::size_t j = 0; j + 1 < ts.size(); ++j)
          push_vertex(v, cubic_point(c, ts[j]), false);
        push_vertex(v, el.p, true);
        open_subpath = true;
        break;
      }
      case PathEl::Verb::Close:
        if (open_subpath) s.subpath(v, true);
        v.clear();
        push_vertex(v, start, true);  // drawing on after a close starts at the sub-path's start
        open_subpath = false;
        break;
    }
  }
  if (open_subpath) s.subpath(v, false);
}

}  // namespace kinu::core
