// Small builders for geometry tests: straight contours, stroked and filled paths, and the
// coverage of an outline read with the non-zero rule.
#pragma once

#include "path.hpp"

#include <initializer_list>
#include <vector>

namespace kinu::core::fixtures {

// Nodes at the points, zero handles, ids 0, 1, 2, …, width factors 1.
inline Contour straight(std::initializer_list<Pt> points, bool closed = false) {
  Contour c;
  c.closed = closed;
  std::uint32_t id = 0;
  for (Pt p : points) {
    PathNode n;
    n.id = id++;
    n.p = p;
    c.nodes.push_back(n);
  }
  return c;
}

// A closed axis-aligned rectangle.
inline Contour square(double x0, double y0, double x1, double y1) {
  return straight({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

inline StrokeStyle stroke_of(double width, LineCap cap = LineCap::Round,
                             LineJoin join = LineJoin::Round) {
  StrokeStyle s;
  s.paint.kind = Paint::Solid{{10, 20, 30, 255}};
  s.width = width;
  s.cap = cap;
  s.join = join;
  return s;
}

inline VectorPath stroked(Contour contour, StrokeStyle stroke) {
  VectorPath p;
  p.id = ElementId{7};
  p.contours.push_back(std::move(contour));
  p.stroke = std::move(stroke);
  return p;
}

inline VectorPath filled(std::vector<Contour> contours, FillRule rule = FillRule::NonZero) {
  VectorPath p;
  p.id = ElementId{8};
  p.contours = std::move(contours);
  p.fill = Paint{Paint::Solid{{200, 0, 0, 255}}};
  p.fill_rule = rule;
  return p;
}

inline const VectorPath& path_of(const SharedElement& e) { return std::get<VectorPath>(e->type); }

// Whether a point lies in the union of an outline's polygons.
inline bool covered(const std::vector<Polyline>& outline, Pt p) {
  return point_in_rings(outline, FillRule::NonZero, p.x, p.y);
}

}  // namespace kinu::core::fixtures
