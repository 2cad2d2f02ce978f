/*
 * Follows a brush stroke from pen samples to a painted shape. brush_centre_line turns samples into
 * points with width factors, brush_stroke_path fits path nodes to them and sets the stroke, and
 * brush_outline cuts such a path into stamps and quadrilaterals. The pen tests start from the
 * plain settings of brush() and change just what they are about; most outline tests skip the pen
 * and lay straight centre lines by hand, so that point counts and radii can be worked out on
 * paper. No state is shared between the tests.
 */
#include "brush.hpp"

#include "geometry_fixtures.hpp"
#include "path.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixtures::covered;
using fixtures::straight;
using fixtures::stroke_of;
using fixtures::stroked;

using kinu::core::test_values::nan;

// With these settings a pressure p gives the width factor 0.3 + 0.7 × p, because the curve is
// linear, and positions are not smoothed.
BrushSettings brush(double size = 10.0) {
  BrushSettings b;
  b.size = size;
  b.smoothing = 0.0f;
  b.min_width = 0.3f;
  b.pressure_gamma = 1.0f;
  b.use_pressure = true;
  b.fit_tolerance = 0.5;
  return b;
}

PenSample at(double x, double y, float pressure = 1.0f) {
  return {x, y, pressure, 0.0f, 0.0f, 0.0};
}

// Pressure is held to 0 … 1 and gamma to 0.05 … 20 before the factor min_width + (1 − min_width) ×
// pressure^gamma is taken. Half pressure gives 0.3 + 0.7 × 0.5 = 0.65.
TEST(BrushCentreLine, PressureToWidthFactor) {
  struct Case {
    const char* name;
    float pressure;
    float gamma;
    bool use_pressure;
    float want;
  };
  const Case cases[] = {
      {"zero pressure gives the minimum width", 0.0f, 1.0f, true, 0.3f},
      {"pressure above 1 counts as 1", 1.7f, 1.0f, true, 1.0f},
      {"pressure not finite counts as 1", NAN, 1.0f, true, 1.0f},
      {"half pressure, linear curve", 0.5f, 1.0f, true, 0.65f},
      {"gamma 0 acts as 0.05", 0.5f, 0.0f, true, 0.3f + 0.7f * std::pow(0.5f, 0.05f)},
      {"gamma 100 acts as 20", 0.5f, 100.0f, true, 0.3f + 0.7f * std::pow(0.5f, 20.0f)},
      {"pressure off: always 1", 0.0f, 1.0f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrushSettings b = brush();
    b.pressure_gamma = c.gamma;
    b.use_pressure = c.use_pressure;
    const PenSample samples[] = {at(0, 0, c.pressure),
                                 at(10, 0, c.pressure)};  // two points: no smoothing
    const CentreLine line = brush_centre_line(samples, b);
    ASSERT_EQ(line.widths.size(), 2u);
    EXPECT_FLOAT_EQ(line.widths[0], c.want);
  }
}

TEST(BrushCentreLine, MergesCloseSamplesAndEndsWherePenLeft) {
  const PenSample samples[] = {at(0, 0, 0.2f), at(0.1, 0, 0.9f), at(nan, 5, 1.0f),
                               at(0.15, 0.05, 0.4f)};
  // The last sample lies about 0.16 from the first, so the finite ones merge into one point, which
  // takes the last position and the highest pressure, 0.9. The sample whose x is not a number is
  // dropped along with its pressure; if it counted, its 1.0 would make the width 1.
  const CentreLine line = brush_centre_line(samples, brush());
  ASSERT_EQ(line.points.size(), 1u);
  EXPECT_EQ(line.points[0], (Pt{0.15, 0.05}));
  EXPECT_FLOAT_EQ(line.widths[0], 0.3f + 0.7f * 0.9f);
}

TEST(BrushCentreLine, SmoothingWindows) {
  // Zig-zag positions and widths 0, 1, 0, 1, …
  std::vector<PenSample> samples;
  for (int i = 0; i < 9; ++i) samples.push_back(at(i * 2.0, (i % 2) * 2.0, i % 2 ? 1.0f : 0.0f));
  BrushSettings b = brush();
  // Makes the width factor equal to the pressure, so the expected means can be read off the
  // samples.
  b.min_width = 0.0f;
  b.smoothing = 0.05f;  // rounds to no position smoothing, but widths still take a 3-point mean
  CentreLine line = brush_centre_line(samples, b);
  ASSERT_EQ(line.points.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(line.points[i], (Pt{i * 2.0, (i % 2) * 2.0}));
  EXPECT_FLOAT_EQ(line.widths[0], 0.5f);  // window cut off at the end: (0 + 1) / 2
  EXPECT_FLOAT_EQ(line.widths[1], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(line.widths[2], 2.0f / 3.0f);

  b.smoothing = 1.0f;  // eight points each side, shrinking at the ends
  // Near an end the window shrinks on both sides alike, so the end points do not move. Point 1
  // averages y = 0, 2, 0, and point 4 averages all nine points, four of them at 2: 8 / 9.
  line = brush_centre_line(samples, b);
  EXPECT_EQ(line.points.front(), (Pt{0, 0}));
  EXPECT_EQ(line.points.back(), (Pt{16, 0}));
  EXPECT_NEAR(line.points[1].y, 2.0 / 3.0, 1e-12);  // the mean of points 0 … 2
  EXPECT_NEAR(line.points[4].y, 8.0 / 9.0, 1e-12);  // the mean of points 0 … 8
}

TEST(BrushStrokePath, NodesFromSamples) {
  struct Case {
    const char* name;
    std::vector<PenSample> samples;
    std::size_t nodes;
  };
  const Case cases[] = {
      {"a single sample", {at(3, 4, 0.5f)}, 1},
      {"samples all within 0.2", {at(3, 4, 0.2f), at(3.1, 4, 0.8f), at(3.05, 4.1, 0.5f)}, 1},
      {"two samples apart", {at(0, 0), at(9, 0)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = brush_stroke_path(ElementId{5}, c.samples, brush());
    ASSERT_TRUE(path);
    ASSERT_EQ(path->contours.size(), 1u);
    const auto& nodes = path->contours[0].nodes;
    ASSERT_EQ(nodes.size(), c.nodes);
    // Merging may drop samples on the way, but the path has to end where the pen left.
    EXPECT_EQ(nodes.back().p, (Pt{c.samples.back().x, c.samples.back().y}));
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].id, i);
    ASSERT_TRUE(path->samples);
    EXPECT_EQ(*path->samples, c.samples);
  }
  const PenSample apart[] = {at(0, 0), at(9, 0)};
  const auto two = brush_stroke_path(ElementId{5}, apart, brush());
  // Two points give a straight piece with each handle a third of the way along, 9 / 3 = 3, stored
  // as an offset from its node.
  EXPECT_EQ(two->contours[0].nodes[0].ho, (Pt{3, 0}));
  EXPECT_EQ(two->contours[0].nodes[1].hi, (Pt{-3, 0}));
  const PenSample close[] = {at(3, 4, 0.2f), at(3.1, 4, 0.8f)};
  EXPECT_FLOAT_EQ(brush_stroke_path(ElementId{5}, close, brush())->contours[0].nodes[0].w,
                  0.3f + 0.7f * 0.8f);
}

TEST(BrushStrokePath, StrokeAndRefusals) {
  std::vector<PenSample> samples;
  for (int i = 0; i < 50; ++i)
    samples.push_back(at(i * 2.0, 10 * std::sin(i * 0.2), 0.3f + 0.01f * i));
  samples.push_back(at(nan, 0));  // kept in the samples, skipped by the line
  BrushSettings b = brush(6.0);
  b.taper_start = 1.5f;
  b.taper_end = -1.0f;
  const auto path = brush_stroke_path(ElementId{9}, samples, b);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->id, ElementId{9});
  EXPECT_FALSE(path->fill);
  // Sizes are compared and not contents, because a coordinate that is not a number never equals
  // itself.
  EXPECT_EQ(path->samples->size(), samples.size());
  const StrokeStyle& s = *path->stroke;
  EXPECT_EQ(s.width, 6.0);
  EXPECT_EQ(s.cap, LineCap::Round);
  EXPECT_EQ(s.join, LineJoin::Round);
  EXPECT_TRUE(s.variable);
  // Tapers are held to 0 … 1, so 1.5 becomes 1 and −1 becomes 0.
  EXPECT_EQ(s.taper_start, 1.0f);
  EXPECT_EQ(s.taper_end, 0.0f);
  EXPECT_FALSE(s.nib);
  EXPECT_EQ(s.paint, (Paint{Paint::Solid{b.color}}));

  b.use_pressure = false;
  const auto flat = brush_stroke_path(ElementId{9}, samples, b);
  EXPECT_FALSE(flat->stroke->variable);
  for (const PathNode& n : flat->contours[0].nodes) EXPECT_EQ(n.w, 1.0f);

  // A size that is not a finite number above 0 gives no path, so a caller has to test the result
  // before using it.
  for (double size : {0.0, -2.0, nan, std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(brush_stroke_path(ElementId{9}, samples, brush(size))) << size;
  }
  const PenSample none[] = {at(nan, 0), at(0, std::numeric_limits<double>::infinity())};
  EXPECT_FALSE(brush_stroke_path(ElementId{9}, none, brush()));
}

// Pressure reaches the outline: the thin start is thin, the thick end thick, and the fitted
// path stays within its tolerance of the centre line.
TEST(BrushStrokePath, PressureShapesTheStroke) {
  std::vector<PenSample> samples;
  for (int i = 0; i <= 200; ++i) samples.push_back(at(i * 0.5, 0.0, i / 200.0f));
  BrushSettings b = brush(20.0);
  // Pressure runs from 0 to 1 over x = 0 … 100 and the size is 20, so with no minimum width the
  // radius at x is x / 10.
  b.min_width = 0.0f;
  const auto path = brush_stroke_path(ElementId{1}, samples, b);
  ASSERT_TRUE(path);
  EXPECT_FALSE(hit_test(*path, 5, 3, 0.0));   // radius there about 0.5
  EXPECT_TRUE(hit_test(*path, 95, 8, 0.0));   // about 9.5
  EXPECT_FALSE(hit_test(*path, 50, 6, 0.0));  // about 5
  EXPECT_TRUE(hit_test(*path, 50, 4, 0.0));
  const auto outline = brush_outline(*path, Affine{}, 0.05);
  EXPECT_FALSE(covered(outline, {5, 3}));
  EXPECT_TRUE(covered(outline, {95, 8}));
  EXPECT_FALSE(covered(outline, {50, 6}));
  EXPECT_TRUE(covered(outline, {50, 4}));
}

TEST(BrushOutline, StampsAndQuadrilaterals) {
  // Width 10 under the identity: every stamp has ceil(2π × 5 / 1.5) = 21 points.
  const VectorPath line = stroked(straight({{0, 0}, {10, 0}, {20, 0}}), stroke_of(10.0));
  auto outline = brush_outline(line, Affine{}, 0.2);
  ASSERT_EQ(outline.size(), 5u);  // three stamps, then two quadrilaterals
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(outline[i].size(), 21u);
  for (std::size_t i = 3; i < 5; ++i) EXPECT_EQ(outline[i].size(), 4u);
  // With one winding direction for all pieces, overlaps add up in a non-zero winding count instead
  // of cancelling out.
  for (const Polyline& p : outline) EXPECT_GE(signed_area(p), 0.0);

  // A point too small to stamp still joins its neighbours.
  VectorPath pinch = line;
  pinch.stroke->variable = true;
  pinch.contours[0].nodes[1].w = 0.001f;
  outline = brush_outline(pinch, Affine{}, 0.2);
  // Two stamps are left, followed by the two quadrilaterals, so index 2 is the first
  // quadrilateral.
  ASSERT_EQ(outline.size(), 4u);
  EXPECT_EQ(outline[2].size(), 4u);

  // Coincident centre points get no quadrilateral between them.
  const VectorPath doubled = stroked(straight({{0, 0}, {0, 0}, {10, 0}}), stroke_of(10.0));
  // Three stamps and one quadrilateral: a segment of length 0 has no direction to build sides
  // from.
  EXPECT_EQ(brush_outline(doubled, Affine{}, 0.2).size(), 4u);
}

TEST(BrushOutline, TaperEasesInOverItsFraction) {
  VectorPath p = stroked(straight({{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}}), stroke_of(10.0));
  // The taper covers 0.5 × 100 = 50. The point at 25 is halfway through it and has the radius 5 ×
  // (1 − 0.5²) = 3.75, where a straight ramp would give 2.5.
  p.stroke->taper_start = 0.5f;
  const auto outline = brush_outline(p, Affine{}, 0.2);
  // The first point has radius 0 and no stamp; then 3/4 of the radius, then full.
  const double want[] = {3.75, 5.0, 5.0, 5.0};
  for (std::size_t i = 0; i < 4; ++i) {
    const Pt centre{25.0 * static_cast<double>(i + 1), 0};
    EXPECT_NEAR(distance(outline[i][0], centre), want[i], 1e-12) << i;
  }
}

TEST(BrushOutline, NibsAndTransforms) {
  const VectorPath dot = stroked(straight({{0, 0}}), stroke_of(10.0));
  // Under a scale of 2 the stamp is a circle of radius 10 around the mapped point.
  auto outline = brush_outline(dot, Affine{2, 0, 0, 2, 7, 0}, 0.2);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_NEAR(distance(outline[0][3], {7, 0}), 10.0, 1e-9);

  // A nib of stretch 2 along x makes the stamp an ellipse with half-axes 10 and 2.5.
  VectorPath nib = dot;
  nib.stroke->nib = Nib{2.0, 0.0, 0.5};
  outline = brush_outline(nib, Affine{}, 0.2);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_TRUE(covered(outline, {9.5, 0}));
  EXPECT_FALSE(covered(outline, {0, 3}));
  EXPECT_TRUE(covered(outline, {0, 2.3}));

  struct Case {
    const char* name;
    VectorPath path;
    Affine m;
  };
  VectorPath flat_nib = dot;
  flat_nib.stroke->nib = Nib{1.0, 1.0, 1.0};  // determinant 0
  VectorPath no_width = dot;
  no_width.stroke->width = 0.0;
  VectorPath no_stroke = dot;
  no_stroke.stroke.reset();
  // In each row there is no area to paint, and brush_outline answers with an empty list. The map
  // in the last row sends every point to (1, 1).
  const Case empty[] = {
      {"degenerate nib", flat_nib, {}},
      {"zero width", no_width, {}},
      {"no stroke", no_stroke, {}},
      {"collapsing map", dot, {0, 0, 0, 0, 1, 1}},
  };
  for (const Case& c : empty) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(brush_outline(c.path, c.m, 0.2).empty());
  }
}

TEST(BrushStrokePath, AsFillGivesTheOutlineAsAShape) {
  std::vector<PenSample> samples;
  for (int i = 0; i <= 40; ++i) samples.push_back(at(i * 1.0, 0.0));
  BrushSettings b = brush(8.0);
  b.use_pressure = false;
  b.as_fill = true;
  const auto shape = brush_stroke_path(ElementId{3}, samples, b);
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape->stroke);
  EXPECT_EQ(shape->fill, (Paint{Paint::Solid{b.color}}));
  EXPECT_EQ(shape->fill_rule, FillRule::EvenOdd);
  // Radius 4 around a line from 0 to 40 gives −4 … 44 by −4 … 4. The 0.3 leaves room for round
  // ends made of straight pieces.
  const Rect box = *bounds(*shape);
  EXPECT_NEAR(box.x0, -4, 0.3);
  EXPECT_NEAR(box.x1, 44, 0.3);
  EXPECT_NEAR(box.y0, -4, 0.3);
  EXPECT_NEAR(box.y1, 4, 0.3);
}

}  // namespace
}  // namespace kinu::core
