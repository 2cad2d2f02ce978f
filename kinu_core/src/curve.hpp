// Curve primitives under the path geometry: cubic evaluation, quadratic roots, ray-crossing
// winding numbers, the nearest point on a cubic, the flattening rule, and a stroker that turns
// a cubic path into the outline of its stroke with caps, joins and a miter limit.
#pragma once

#include "model.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace kinu::core {

// One cubic Bézier segment by its four control points.
struct Cubic {
  Pt p0;
  Pt p1;
  Pt p2;
  Pt p3;
  bool operator==(const Cubic&) const = default;
};

// A list of points; as a ring the edge from the last point back to the first is implied.
using Polyline = std::vector<Pt>;

// A path as drawing elements. `p` is the point moved or drawn to; `c1` and `c2` are the
// control points of a cubic. `Close` draws back to the start of the current sub-path.
struct PathEl {
  enum class Verb : std::uint8_t { MoveTo, LineTo, CubicTo, Close };
  Verb verb = Verb::MoveTo;
  Pt c1;
  Pt c2;
  Pt p;
  bool operator==(const PathEl&) const = default;
};
using CubicPath = std::vector<PathEl>;

// Points as vectors.
inline Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
inline Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline Pt operator-(Pt a) { return {-a.x, -a.y}; }
inline Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }
inline Pt operator*(double k, Pt a) { return {a.x * k, a.y * k}; }
inline double dot(Pt a, Pt b) { return a.x * b.x + a.y * b.y; }
inline double cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
// A plain square root rather than hypot, which is several times slower in the fitting's inner
// loops; stage coordinates stay far from the range where the squares would overflow.
inline double length(Pt v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline double distance(Pt a, Pt b) { return length(a - b); }
// The least distance from p to the segment a–b; a segment of zero length is its point a.
double distance_to_segment(Pt p, Pt a, Pt b);

// Each segment's ends lie strictly on opposite sides of the other segment's line.
bool segments_cross_properly(Pt a, Pt b, Pt c, Pt d);

// The box of points, growing one point at a time; NaN coordinates are passed over, and a box
// that has seen no number keeps NaN corners.
struct PointBox {
  double x0 = std::numeric_limits<double>::quiet_NaN();
  double y0 = std::numeric_limits<double>::quiet_NaN();
  double x1 = std::numeric_limits<double>::quiet_NaN();
  double y1 = std::numeric_limits<double>::quiet_NaN();

  void add(Pt p);
  Rect rect() const { return {x0, y0, x1, y1}; }
};

inline Pt cubic_point(const Cubic& c, double t) {
  const double s = 1.0 - t;
  const double b0 = s * s * s;
  const double b1 = 3.0 * s * s * t;
  const double b2 = 3.0 * s * t * t;
  const double b3 = t * t * t;
  return {b0 * c.p0.x + b1 * c.p1.x + b2 * c.p2.x + b3 * c.p3.x,
          b0 * c.p0.y + b1 * c.p1.y + b2 * c.p2.y + b3 * c.p3.y};
}
// The first derivative B′(t).
Pt cubic_tangent(const Cubic& c, double t);
// de Casteljau split at t into the parts [0, t] and [t, 1].
std::array<Cubic, 2> split_cubic(const Cubic& c, double t);

// The real roots of a·t² + b·t + c = 0 (a linear equation when a is 0), in no particular
// order; returns how many were written. A double root is written once.
int quadratic_roots(double a, double b, double c, std::array<double, 2>& roots);

// The pieces the flattening rule cuts a cubic into: 1 when the control polygon is within 1e-9
// of the chord, otherwise ceil(sqrt(excess / max(tolerance, 1e-6))) limited to 1 … 256.
std::size_t flatten_piece_count(const Cubic& c, double tolerance);

// ceil(value) as a count limited to 1 … max_count; a negative or NaN value gives 1.
std::size_t clamped_count(double value, std::size_t max_count);

// Signed crossings of the ray from p towards +x: an edge rising through p's height (lower end
// included, upper end excluded) counts +1 when it passes right of p, a falling one −1. Summed
// over a closed chain this is the winding number; open chains simply add their segments.
int winding_of_line(Pt a, Pt b, Pt p);
int winding_of_cubic(const Cubic& c, Pt p);

// The point of a cubic nearest to p: its parameter and distance, the distance within
// `accuracy` of the true least distance.
struct NearestPoint {
  double t = 0.0;
  double distance = 0.0;
};
NearestPoint nearest_on_cubic(const Cubic& c, Pt p, double accuracy);

// Shoelace area, positive for counter-clockwise rings in a y-up frame.
double signed_area(const Polyline& ring);

// What the stroker needs of a stroke: its full width, its caps at open ends, its joins where
// segments meet, and the miter limit (the longest miter as a multiple of the width).
struct StrokeShape {
  double width = 1.0;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4.0;
};

// The outline of the stroke of `path` as convex polygons of non-negative area whose union,
// filled with the non-zero rule, is the stroke: a quadrilateral per flattened piece, a wedge
// per join and one piece per cap. Curves are flattened so the outline stays within
// `tolerance` of the exact stroke. A sub-path of one point is a dot drawn with its cap (a disc
// when round, an axis-aligned square when square, nothing when butt). Empty when the width is
// not a positive finite number.
std::vector<Polyline> stroke_outline(const CubicPath& path, const StrokeShape& shape,
                                     double tolerance);

// Takes the polygons of an outline one at a time; the ring lives only for the call.
class PolygonSink {
 public:
  virtual void polygon(const Polyline& ring) = 0;

 protected:
  ~PolygonSink() = default;
};

// The memory the stroker works in, kept by a caller that strokes path after path so that an
// outline is made in memory already held.
struct StrokeScratch {
  struct Vertex {
    Pt p;
    bool corner = false;  // a node of the path, where the join style applies
  };
  std::vector<Vertex> vertices;
  std::vector<Pt> directions;
  std::vector<double> params;
  Polyline ring;
};

// The polygons of `stroke_outline`, in its order, handed to `sink` as they are made.
void stroke_outline(const CubicPath& path, const StrokeShape& shape, double tolerance,
                    StrokeScratch& scratch, PolygonSink& sink);

}  // namespace kinu::core
