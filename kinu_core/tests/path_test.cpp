/*
 * Checks path geometry by feeding small hand-built contours through bounds, transforms, node
 * edits, hit tests, validity checks and flattening, and comparing the results with values worked
 * out by hand or by sampling. Many tests are tables of named cases run in one loop, where
 * SCOPED_TRACE puts the case name into a failure message. Coordinates pass through stages that
 * different tests cover: nodes with handles form cubics, cubics are flattened to points, and
 * points feed fill and rectangle queries. Expected numbers depend on one another across a table
 * row, so changing a width, nib or probe means working out the result again.
 */
#include "path.hpp"

#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kinu::core {
namespace {

using fixtures::filled;
using fixtures::straight;
using fixtures::stroke_of;
using fixtures::stroked;

using kinu::core::test_values::nan;

// Turns four absolute control points into a two-node open contour. Handles are stored relative to
// their own node, so p1 becomes an offset from p0 and p2 an offset from p3: for p3 = (10, 0) and
// p2 = (10, 10) the incoming handle is (0, 10). The second node gets id 1 so that an insertion is
// expected to hand out id 2.
Contour one_cubic(Cubic c) {
  Contour k;
  PathNode a;
  a.p = c.p0;
  a.ho = c.p1 - c.p0;
  PathNode b;
  b.id = 1;
  b.p = c.p3;
  b.hi = c.p2 - c.p3;
  k.nodes = {a, b};
  return k;
}

// The box of a densely sampled cubic: an independent oracle for the exact bounds.
Rect sampled_box(const Cubic& c) {
  // The loop includes both t = 0 and t = 1, so the ends count exactly. Near a smooth extreme the
  // error grows with the square of the step of 1e-5, which for curves of this size stays well
  // under the 1e-6 that the caller allows.
  PointBox box;
  for (int i = 0; i <= 100000; ++i) box.add(cubic_point(c, i / 100000.0));
  return box.rect();
}

// The four sides are compared separately, so a failure shows which side is off and by how much.
// The tolerance applies to each side on its own.
void expect_rect_near(const Rect& got, const Rect& want, double eps) {
  EXPECT_NEAR(got.x0, want.x0, eps);
  EXPECT_NEAR(got.y0, want.y0, eps);
  EXPECT_NEAR(got.x1, want.x1, eps);
  EXPECT_NEAR(got.y1, want.y1, eps);
}

TEST(PathBounds, ExactBoxOfCurvesWithExtremesInsideSegments) {
  struct Case {
    const char* name;
    Cubic c;
  };
  const Case cases[] = {
      {"arch: the top lies at t = 1/2, below its handles", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
      {"S-bend overshooting in x both ways", {{0, 0}, {30, 0}, {-20, 10}, {10, 10}}},
      {"loop with two extremes on each axis", {{0, 0}, {60, 40}, {-40, 40}, {20, 0}}},
      {"handles inside the hull: box of the ends only", {{0, 0}, {3, 1}, {7, 2}, {10, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorPath p;
    p.contours.push_back(one_cubic(c.c));
    // The sampled box can only lie inside the true one, so a bound taken from the handles instead
    // of the curve would come out too large and fail here. For the arch, the handles reach y = 10
    // but the curve does not.
    expect_rect_near(*bounds(p), sampled_box(c.c), 1e-6);
  }
  VectorPath arch;
  arch.contours.push_back(one_cubic(cases[0].c));
  // The height of the arch is 30·t·(1 − t), which peaks at t = 1/2 with 7.5. These numbers are
  // exact in binary, so the test can ask for equality rather than nearness.
  EXPECT_EQ(*bounds(arch), (Rect{0, 0, 10, 7.5}));
  VectorPath line;
  // The points run from right to left, so the box has to sort each axis by itself: x gives -2 to 4
  // although the first point has the larger x.
  line.contours.push_back(straight({{4, 1}, {-2, 6}}));
  EXPECT_EQ(*bounds(line), (Rect{-2, 1, 4, 6}));
}

TEST(PathBounds, StrokeWidensByWidthFactorAndNib) {
  struct Case {
    const char* name;
    double width;
    bool variable;
    float w;
    std::optional<Nib> nib;
    Rect want;
  };
  // The margin is half the width, times the width factor when the stroke is variable, times the
  // nib's extent per axis. For width 4 with nib (2, 0, 0.5) that is 2 · 2 = 4 in x and 2 · 0.5 = 1
  // in y. Width -4 gives a margin of -2: x shrinks to 2 to 8, while y would become 2 to -2 and is
  // put back in order as -2 to 2.
  const Case cases[] = {
      {"plain stroke: half the width", 4.0, false, 0.5f, std::nullopt, {-2, -2, 12, 2}},
      {"variable: the largest factor", 4.0, true, 0.5f, std::nullopt, {-1, -1, 11, 1}},
      {"variable with factors at or below 0: not widened",
       4.0,
       true,
       -1.0f,
       std::nullopt,
       {0, 0, 10, 0}},
      {"nib extents along each axis", 4.0, false, 1.0f, Nib{2.0, 0.0, 0.5}, {-4, -1, 14, 1}},
      {"a negative width shrinks the box but keeps it ordered",
       -4.0,
       false,
       1.0f,
       std::nullopt,
       {2, -2, 8, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorPath p = stroked(straight({{0, 0}, {10, 0}}), stroke_of(c.width));
    p.stroke->variable = c.variable;
    p.stroke->nib = c.nib;
    // The factor is set even where the stroke is not variable. The plain row uses 0.5 and still
    // expects the full margin of 2, which shows that the factor is ignored without the flag.
    for (PathNode& n : p.contours[0].nodes) n.w = c.w;
    EXPECT_EQ(*bounds(p), c.want);
  }
}

TEST(PathBounds, NoNodesNoBoundsNoHits) {
  // Two contours exist but hold no points, so a check for an empty contour list alone would not be
  // enough. Neither the stroke width of 10 nor the tolerance of 100 may create something to hit
  // out of nothing.
  VectorPath p = filled({Contour{}, Contour{}});
  p.stroke = stroke_of(10.0);
  EXPECT_FALSE(bounds(p));
  EXPECT_FALSE(hit_test(p, 0, 0, 100));
  EXPECT_FALSE(intersects_rect(p, Affine{}, {-100, -100, 100, 100}));
  EXPECT_TRUE(flatten_path(p).empty());
}

TEST(PathTransform, WidthAndNibFollowTheStretch) {
  struct Case {
    const char* name;
    Affine m;
    double width;
    std::optional<Nib> nib;
  };
  // A map's effect on a stroke is split in two: the width takes the square root of the
  // determinant, and the nib keeps the remaining stretch with determinant 1. Scale (2, 1) has
  // determinant 2, so width 10 becomes 10·√2 and the nib is (√2, 0, 1/√2). Together they give 20
  // along x and 10 along y, as the map demands.
  const double s2 = std::sqrt(2.0);
  // Cosine and sine of the same angle give a determinant of 1 and no stretch. The width therefore
  // stays at 10 and no nib may appear, even though the matrix itself is not the identity.
  const double c30 = std::cos(0.5), s30 = std::sin(0.5);
  const Case cases[] = {
      {"uniform scale 2", {2, 0, 0, 2, 5, 5}, 20.0, std::nullopt},
      {"scale (2, 1)", {2, 0, 0, 1, 0, 0}, 10.0 * s2, Nib{s2, 0.0, 1.0 / s2}},
      {"rotation keeps a round tip round", {c30, s30, -s30, c30, 0, 0}, 10.0, std::nullopt},
      {"scale 0: width 0, nib kept", {0, 0, 0, 0, 0, 0}, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorPath p = stroked(straight({{0, 0}, {10, 0}}), stroke_of(10.0));
    transform(p, c.m);
    EXPECT_NEAR(p.stroke->width, c.width, 1e-12);
    // This has to be an ASSERT, because the lines below read the nib through the optional. If only
    // one side had a value, going on would dereference an empty optional.
    ASSERT_EQ(p.stroke->nib.has_value(), c.nib.has_value());
    if (c.nib) {
      EXPECT_NEAR(p.stroke->nib->a, c.nib->a, 1e-12);
      EXPECT_NEAR(p.stroke->nib->b, c.nib->b, 1e-12);
      EXPECT_NEAR(p.stroke->nib->d, c.nib->d, 1e-12);
    }
  }
  // A singular map keeps an existing nib as it was.
  VectorPath p = stroked(straight({{0, 0}, {10, 0}}), stroke_of(10.0));
  p.stroke->nib = Nib{2.0, 0.0, 0.5};
  // This map flattens y to 0, so its determinant is 0 and the width becomes 0. No stretch of
  // determinant 1 can be derived from it, which is why the nib is expected back unchanged.
  transform(p, {1, 0, 0, 0, 0, 0});
  EXPECT_EQ(p.stroke->nib, (Nib{2.0, 0.0, 0.5}));
  EXPECT_EQ(p.stroke->width, 0.0);
}

TEST(PathTransform, PointsHandlesAndSamplesMoveIntoANewList) {
  VectorPath p = stroked(one_cubic({{0, 0}, {1, 0}, {2, 1}, {3, 1}}), stroke_of(2.0));
  // The test keeps its own pointer to the list, so the list is shared when the transform runs.
  // That makes it possible to see below whether the transform writes into shared data.
  auto samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 0.5f, 0.1f, 0.2f, 16.0}});
  p.samples = samples;
  // Positions take the whole map, handles only its linear part, since they are offsets. The first
  // point (0, 0) goes to (10, 20), but its handle (1, 0) goes to (2, 0) without the shift. The
  // incoming handle is (2, 1) − (3, 1) = (-1, 0) and becomes (-2, 0).
  transform(p, {2, 0, 0, 3, 10, 20});
  EXPECT_EQ(p.contours[0].nodes[0].p, (Pt{10, 20}));
  EXPECT_EQ(p.contours[0].nodes[0].ho, (Pt{2, 0}));
  EXPECT_EQ(p.contours[0].nodes[1].hi, (Pt{-2, 0}));
  // Compares the pointers, not the contents: the path must now own a different list. Copies of a
  // path that still share the old list would otherwise see their samples move.
  ASSERT_NE(p.samples, samples);
  EXPECT_EQ((*samples)[0].x, 1.0);  // the old shared list is left untouched
  // The sample (1, 2) lands on (2·1 + 10, 3·2 + 20) = (12, 26). Pressure, tilt and time are not
  // positions, so they must come through unchanged.
  EXPECT_EQ((*p.samples)[0], (PenSample{12, 26, 0.5f, 0.1f, 0.2f, 16.0}));
}

TEST(PaintTransform, GradientsKeepTheirPlaces) {
  const GradientStop stop{0.5f, {1, 2, 3, 255}};
  struct LinearCase {
    const char* name;
    Affine m;
    Pt start, end;
  };
  // A linear gradient is defined by its bands, not just by its two ends. The shear sends (10, 0)
  // to (10, 10), but lines of constant x stay lines of constant x, so the end has to remain at
  // (10, 0). Mapping the ends directly would tilt the bands. With a singular map there is no band
  // direction to keep, and both ends collapse to (3, 4).
  const LinearCase linear[] = {
      {"scale (2, 1) stretches the gradient", {2, 0, 0, 1, 0, 0}, {0, 0}, {20, 0}},
      {"vertical shear keeps the bands vertical", {1, 1, 0, 1, 0, 0}, {0, 0}, {10, 0}},
      {"singular map maps both ends", {0, 0, 0, 0, 3, 4}, {3, 4}, {3, 4}},
  };
  for (const LinearCase& c : linear) {
    SCOPED_TRACE(c.name);
    Paint p{Paint::Linear{{0, 0}, {10, 0}, {stop}}};
    transform(p, c.m);
    const auto& g = std::get<Paint::Linear>(p.kind);
    EXPECT_NEAR(g.start.x, c.start.x, 1e-12);
    EXPECT_NEAR(g.start.y, c.start.y, 1e-12);
    EXPECT_NEAR(g.end.x, c.end.x, 1e-12);
    EXPECT_NEAR(g.end.y, c.end.y, 1e-12);
    // The transform moves where the stops fall on the canvas, while their offsets are fractions
    // along the gradient and must not change.
    EXPECT_EQ(g.stops, std::vector<GradientStop>{stop});
  }
  struct RadialCase {
    const char* name;
    Affine m;
    double radius;
    std::optional<Nib> shape;
  };
  const double s2 = std::sqrt(2.0);
  // The radius follows the same split as a stroke width: it is scaled by the square root of the
  // determinant, and what is left goes into a shape of determinant 1. Scale (2, 1) turns radius 5
  // into 5·√2, which with the shape (√2, 0, 1/√2) gives half axes of 10 and 5.
  const RadialCase radial[] = {
      {"rotation stays circular", {0, 1, -1, 0, 0, 0}, 5.0, std::nullopt},
      {"scale (2, 1) stretches into an ellipse", {2, 0, 0, 1, 0, 0}, 5.0 * s2, Nib{s2, 0, 1 / s2}},
      {"singular map gives radius 0", {1, 0, 0, 0, 0, 0}, 0.0, std::nullopt},
  };
  for (const RadialCase& c : radial) {
    SCOPED_TRACE(c.name);
    Paint p{Paint::Radial{{1, 1}, 5.0, {stop}, std::nullopt}};
    transform(p, c.m);
    const auto& g = std::get<Paint::Radial>(p.kind);
    EXPECT_NEAR(g.radius, c.radius, 1e-12);
    ASSERT_EQ(g.shape.has_value(), c.shape.has_value());
    if (c.shape) {
      EXPECT_NEAR(g.shape->a, c.shape->a, 1e-12);
      EXPECT_NEAR(g.shape->b, c.shape->b, 1e-12);
      EXPECT_NEAR(g.shape->d, c.shape->d, 1e-12);
    }
  }
  Paint solid{Paint::Solid{{9, 9, 9, 255}}};
  // The map shears, scales and shifts at once, so a solid paint that took up anything from it
  // would no longer compare equal.
  transform(solid, {3, 1, 2, 5, 7, 7});
  EXPECT_EQ(solid, (Paint{Paint::Solid{{9, 9, 9, 255}}}));
}

TEST(PaintStops, NonFiniteOffsetsAreFound) {
  const GradientStop ok{0.5f, {}};
  const GradientStop bad{std::numeric_limits<float>::quiet_NaN(), {}};
  EXPECT_FALSE(has_non_finite_stop(Paint{Paint::Solid{}}));
  EXPECT_FALSE(has_non_finite_stop(Paint{Paint::Linear{{}, {}, {ok, ok}}}));
  // The bad stop comes second, so looking at the first stop alone would miss it. The radial case
  // below uses infinity, which a test for NaN alone would let through.
  EXPECT_TRUE(has_non_finite_stop(Paint{Paint::Linear{{}, {}, {ok, bad}}}));
  EXPECT_TRUE(has_non_finite_stop(Paint{
      Paint::Radial{{}, 1.0, {GradientStop{std::numeric_limits<float>::infinity(), {}}}, {}}}));
}

TEST(PathNodes, InsertSplitsTheCurveWithoutChangingIt) {
  const Cubic c{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  struct Case {
    const char* name;
    double t;
  };
  for (const Case& k : {Case{"start", 0.0}, Case{"inside", 0.3}, Case{"end", 1.0}}) {
    SCOPED_TRACE(k.name);
    VectorPath p = stroked(one_cubic(c), stroke_of(1.0));
    // Different factors at the two ends make the interpolation visible: at t = 0.3 the new node
    // must get 1 + 0.3 · 2 = 1.6.
    p.contours[0].nodes[0].w = 1.0f;
    p.contours[0].nodes[1].w = 3.0f;
    // Ids 0 and 1 are taken, so the new node gets 2. It goes between the two ends at index 1,
    // which means that node order and id order differ afterwards.
    const InsertedNode r = insert_node(p, 0, 0, k.t);
    ASSERT_TRUE(r.inserted);
    EXPECT_EQ(r.id, 2u);
    const auto& nodes = p.contours[0].nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].id, 2u);
    EXPECT_FLOAT_EQ(nodes[1].w, 1.0f + static_cast<float>(k.t) * 2.0f);
    const Pt at = cubic_point(c, k.t);
    EXPECT_NEAR(nodes[1].p.x, at.x, 1e-12);
    EXPECT_NEAR(nodes[1].p.y, at.y, 1e-12);
    // At an end of the segment, one of the two pieces has no length. The handle on that side must
    // be exactly zero, or the empty piece would turn into a small loop.
    if (k.t == 0.0) {
      EXPECT_EQ(nodes[1].hi, (Pt{}));
    }
    if (k.t == 1.0) {
      EXPECT_EQ(nodes[1].ho, (Pt{}));
    }
    // Both halves trace the original curve.
    for (double u : {0.25, 0.5, 0.75}) {
      // The left piece covers 0 to t of the original, so its parameter u matches t·u: with t = 0.3
      // and u = 0.5 that is 0.15. A piece without length is skipped, as it has no curve to
      // compare.
      if (k.t > 0.0) {
        const Pt left = point_at(p, 0, 0, u);
        const Pt want = cubic_point(c, k.t * u);
        EXPECT_NEAR(left.x, want.x, 1e-9);
        EXPECT_NEAR(left.y, want.y, 1e-9);
      }
      if (k.t < 1.0) {
        const Pt right = point_at(p, 0, 1, u);
        // The right piece covers t to 1. With t = 0.3 and u = 0.5 it has to agree with the
        // original at 0.3 + 0.7 · 0.5 = 0.65.
        const Pt want = cubic_point(c, k.t + (1.0 - k.t) * u);
        EXPECT_NEAR(right.x, want.x, 1e-9);
        EXPECT_NEAR(right.y, want.y, 1e-9);
      }
    }
  }
}

TEST(PathNodes, InsertRefusesBadRequestsAndAppendsOnTheClosingSegment) {
  VectorPath p = filled({straight({{0, 0}, {10, 0}, {10, 10}}, true), straight({{50, 50}})});
  // Makes the largest id much bigger than the node count. An id taken from the count would then
  // give itself away, since the next id has to be 42.
  p.contours[0].nodes[2].id = 41;
  struct Case {
    const char* name;
    std::size_t contour, segment;
    double t;
  };
  // The closed triangle has three segments, 0 to 2, because the closing edge counts as one; index
  // 3 is the first invalid one. NaN needs its own row, since it compares false with both limits
  // and slips past a check written as t < 0 or t > 1.
  const Case refused[] = {
      {"no such contour", 5, 0, 0.5},
      {"one-node contour", 1, 0, 0.5},
      {"segment past the end", 0, 3, 0.5},
      {"t below 0", 0, 0, -0.1},
      {"t above 1", 0, 0, 1.5},
      {"NaN t", 0, 0, nan},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const VectorPath before = p;
    // A refusal still reports the id that would have come next, so callers must look at the
    // inserted flag and not at the id. The contours are compared with a copy to show that nothing
    // was changed on the way to the refusal.
    EXPECT_EQ(insert_node(p, c.contour, c.segment, c.t), (InsertedNode{false, 42}));
    EXPECT_EQ(p.contours, before.contours);
  }
  // Segment 2 runs from the last node (10, 10) back to the first one (0, 0). The midpoint (5, 5)
  // belongs after the last node, so it is appended rather than placed at the front.
  EXPECT_EQ(insert_node(p, 0, 2, 0.5), (InsertedNode{true, 42}));
  ASSERT_EQ(p.contours[0].nodes.size(), 4u);
  EXPECT_EQ(p.contours[0].nodes.back().id, 42u);
  EXPECT_EQ(p.contours[0].nodes.back().p, (Pt{5, 5}));
  VectorPath empty;
  EXPECT_EQ(insert_node(empty, 0, 0, 0.5), (InsertedNode{false, 0}));

  // The largest id cannot grow: the new point takes the smallest unused id instead of a copy.
  VectorPath full = filled({straight({{0, 0}, {10, 0}, {10, 10}})});
  // Ids 0, 1 and the 32-bit maximum are in use. Adding one to the maximum would wrap round to 0,
  // which is taken, so the search for a free id must arrive at 2.
  full.contours[0].nodes[0].id = 0;
  full.contours[0].nodes[1].id = std::numeric_limits<std::uint32_t>::max();
  full.contours[0].nodes[2].id = 1;
  EXPECT_EQ(insert_node(full, 0, 0, 0.5), (InsertedNode{true, 2}));
}

TEST(PathNodes, DeleteOpensOrRemovesContours) {
  VectorPath p =
      filled({straight({{0, 0}, {10, 0}, {10, 10}}, true), straight({{20, 0}, {30, 0}})});
  // Gives the second contour ids of its own, since nodes are looked up by id across the whole path
  // and an id present in both contours would be ambiguous.
  p.contours[1].nodes[0].id = 5;
  p.contours[1].nodes[1].id = 6;
  EXPECT_FALSE(delete_node(p, 99));
  // Three nodes drop to two, which can no longer enclose an area, so the contour loses its closed
  // flag but stays in the path.
  ASSERT_TRUE(delete_node(p, 1));
  EXPECT_FALSE(p.contours[0].closed);
  EXPECT_EQ(p.contours[0].nodes.size(), 2u);
  EXPECT_EQ(find_node(p, 6), (NodeRef{1, 1}));
  // Leaves one node in a two-node contour, so the whole contour goes, and node 6 disappears with
  // it although only node 5 was named. A caller must not keep node references across a deletion.
  ASSERT_TRUE(delete_node(p, 5));
  EXPECT_EQ(p.contours.size(), 1u);
  EXPECT_FALSE(find_node(p, 6));
  EXPECT_TRUE(delete_node(p, 0));
  EXPECT_TRUE(p.contours.empty());
}

TEST(PathHitTest, FillsByBothRules) {
  // The outer square and the first inner one run in the same direction, so a point in the middle
  // has winding number 2; with the reversed inner square it is 0. Even-odd counts two outlines in
  // both cases and sees a hole.
  const Contour outer = straight({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  const Contour inner_same = straight({{25, 25}, {75, 25}, {75, 75}, {25, 75}}, true);
  const Contour inner_reversed = straight({{25, 25}, {25, 75}, {75, 75}, {75, 25}}, true);
  struct Case {
    const char* name;
    Contour inner;
    FillRule rule;
    Pt probe;
    bool hit;
  };
  const Case cases[] = {
      {"even-odd: the inner square is a hole", inner_same, FillRule::EvenOdd, {50, 50}, false},
      {"even-odd: between the squares", inner_same, FillRule::EvenOdd, {10, 50}, true},
      {"non-zero, same direction: filled", inner_same, FillRule::NonZero, {50, 50}, true},
      {"non-zero, opposite direction: a hole", inner_reversed, FillRule::NonZero, {50, 50}, false},
      {"outside", inner_same, FillRule::NonZero, {150, 50}, false},
      {"NaN point", inner_same, FillRule::NonZero, {nan, 50}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VectorPath p = filled({outer, c.inner}, c.rule);
    EXPECT_EQ(hit_test(p, c.probe.x, c.probe.y, 0.0), c.hit);
  }
  // A curved fill: inside the arch closed by its chord, not above its top at y = 30.
  VectorPath arch = filled({one_cubic({{0, 0}, {0, 40}, {40, 40}, {40, 0}})});
  arch.contours[0].closed = true;
  // At t = 1/2 the curve is at (20, 30), since its height is 120·t·(1 − t). The probes at 29 and
  // 31 lie one unit to either side, and the tolerance of 1.5 then bridges the one unit that is
  // missing.
  EXPECT_TRUE(hit_test(arch, 20, 29, 0.0));
  EXPECT_FALSE(hit_test(arch, 20, 31, 0.0));
  EXPECT_TRUE(hit_test(arch, 20, 31, 1.5));  // within tolerance of its outline
}

TEST(PathHitTest, StrokesByWidthFactorAndNib) {
  struct Case {
    const char* name;
    VectorPath path;
    Pt probe;
    double tolerance;
    bool hit;
  };
  // A contour of one node draws as a round dot of radius 5. With factor 0.5 and tolerance 0.5 it
  // reaches 2.5 + 0.5 = 3, which the probes at 2.9 and 3.1 enclose. The plain copy keeps the
  // factor but ignores it, so its limit is 5.5.
  VectorPath dot_variable = stroked(straight({{0, 0}}), stroke_of(10.0));
  dot_variable.stroke->variable = true;
  dot_variable.contours[0].nodes[0].w = 0.5f;
  VectorPath dot_plain = dot_variable;
  dot_plain.stroke->variable = false;
  // Width factors 0 → 1 along a straight segment with zero handles: at x = 50 the cubic's
  // parameter is 1/2, so the reach is a quarter of the width.
  VectorPath ramp = stroked(straight({{0, 0}, {100, 0}}), stroke_of(10.0));
  ramp.stroke->variable = true;
  ramp.contours[0].nodes[0].w = 0.0f;
  VectorPath nib = stroked(straight({{0, 0}, {100, 0}}), stroke_of(10.0));
  // The nib doubles the reach along x to 5 · 2 = 10 and halves it along y to 5 · 0.5 = 2.5. The
  // probes at -9.9, -10.1 and 2.6 sit just around those limits.
  nib.stroke->nib = Nib{2.0, 0.0, 0.5};
  VectorPath bare = stroked(straight({{0, 0}, {100, 0}}), stroke_of(10.0));
  // Without a stroke there is no width to add, so only the tolerance decides how far from the line
  // a click still counts.
  bare.stroke.reset();
  const Case cases[] = {
      {"variable dot within f × r + τ", dot_variable, {2.9, 0}, 0.5, true},
      {"variable dot beyond it", dot_variable, {3.1, 0}, 0.5, false},
      {"plain dot within r + τ", dot_plain, {5.4, 0}, 0.5, true},
      {"plain dot beyond it", dot_plain, {5.6, 0}, 0.5, false},
      {"ramp halfway: inside the quarter width", ramp, {50, 2.4}, 0.0, true},
      {"ramp halfway: outside it", ramp, {50, 2.6}, 0.0, false},
      {"ramp at the thick end", ramp, {100, 4.9}, 0.0, true},
      {"ramp near the thin end", ramp, {2, 1.0}, 0.0, false},
      {"nib stretch widens the reach", nib, {-9.9, 0}, 0.0, true},
      {"nib stretch is the limit", nib, {-10.1, 0}, 0.0, false},
      {"the box keeps to the nib's thin side", nib, {50, 2.6}, 0.0, false},
      {"no stroke: the centre line within τ", bare, {50, 0.9}, 1.0, true},
      {"no stroke: beyond τ", bare, {50, 1.1}, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hit_test(c.path, c.probe.x, c.probe.y, c.tolerance), c.hit);
  }
}

TEST(PathIntersectsRect, OutlinesFillsAndMargins) {
  const VectorPath box_fill = filled({straight({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true)});
  VectorPath box_line =
      stroked(straight({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true), stroke_of(4.0));
  // Hairlines (no margin) whose ends lie outside the rectangle (0, 0)–(10, 10).
  const StrokeStyle hairline = stroke_of(0.0);
  // None of these hairlines has an end inside the rectangle, so a test of the end points alone
  // would miss them. The grazing one passes exactly through (0, 0); the one beside it follows x +
  // y = -1 and stays clear of the corner.
  const VectorPath diagonal = stroked(straight({{-10, -10}, {20, 20}}), hairline);
  const VectorPath anti_diagonal = stroked(straight({{-5, 15}, {15, -5}}), hairline);
  const VectorPath along_edge = stroked(straight({{-10, 0}, {20, 0}}), hairline);
  const VectorPath grazing = stroked(straight({{-5, 5}, {5, -5}}), hairline);
  const VectorPath beside = stroked(straight({{-6, 5}, {5, -6}}), hairline);
  struct Case {
    const char* name;
    // The rows refer to the paths declared above instead of copying them, so those locals have to
    // stay alive as long as the table is used.
    const VectorPath& path;
    Affine m;
    Rect r;
    bool meets;
  };
  // Width 4 gives a margin of 2, so the outline reaches x = -2: a rectangle ending at -1.5 meets
  // it, one ending at -2.5 does not. Under a scale of 3 the margin grows to 6, and the rectangle
  // from -5 to -4 is met only because of that.
  const Case cases[] = {
      {"wholly inside a fill", box_fill, {}, {40, 40, 60, 60}, true},
      {"wholly inside an unfilled outline", box_line, {}, {40, 40, 60, 60}, false},
      {"across an edge without a point inside", box_line, {}, {-10, 40, 10, 60}, true},
      {"within the stroke's margin", box_line, {}, {-3, 40, -1.5, 60}, true},
      {"beyond the margin", box_line, {}, {-3, 40, -2.5, 60}, false},
      {"margin follows the map's scale", box_line, {3, 0, 0, 3, 0, 0}, {-5, 40, -4, 60}, true},
      {"fill under a map", box_fill, {2, 0, 0, 2, 0, 0}, {150, 150, 160, 160}, true},
      {"singular map: no fill test", box_fill, {0, 0, 0, 0, 500, 500}, {0, 0, 1, 1}, false},
      {"a line through two opposite corners", diagonal, {}, {0, 0, 10, 10}, true},
      {"a line through the other two corners", anti_diagonal, {}, {0, 0, 10, 10}, true},
      {"a line along an edge past both its corners", along_edge, {}, {0, 0, 10, 10}, true},
      {"a line through one corner touches, as an end on the edge does",
       grazing,
       {},
       {0, 0, 10, 10},
       true},
      {"a line beside a corner", beside, {}, {0, 0, 10, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(intersects_rect(c.path, c.m, c.r), c.meets);
  }
}

TEST(PathChecks, FirstNonFiniteNamesInOrder) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Each case gets a newly built path, including its own sample list. The samples sit behind a
  // shared pointer, so reusing one list would carry the damage of one case over into the next.
  auto base = [] {
    VectorPath p = stroked(straight({{0, 0}, {10, 0}}), stroke_of(2.0));
    p.fill = Paint{Paint::Linear{{0, 0}, {1, 0}, {{0.0f, {}}}}};
    p.samples = std::make_shared<PenSamples>(PenSamples{{}});
    return p;
  };
  struct Case {
    const char* name;
    std::function<void(VectorPath&)> spoil;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"all finite", [](VectorPath&) {}, std::nullopt},
      {"a handle", [](VectorPath& p) { p.contours[0].nodes[1].hi.y = nan; }, "point coordinates"},
      {"coordinates come before width factors",
       [](VectorPath& p) {
         // The bad factor is on the first node and the bad coordinate on the second. A check that
         // finished one node before moving to the next would name the factor, so this row fixes
         // the order by kind of value.
         p.contours[0].nodes[0].w = NAN;
         p.contours[0].nodes[1].p.x = inf;
       },
       "point coordinates"},
      {"a width factor", [](VectorPath& p) { p.contours[0].nodes[0].w = INFINITY; },
       "point width factor"},
      {"negative width", [](VectorPath& p) { p.stroke->width = -1; }, "stroke width"},
      {"width 0 passes", [](VectorPath& p) { p.stroke->width = 0; }, std::nullopt},
      {"-0 passes", [](VectorPath& p) { p.stroke->width = -0.0; }, std::nullopt},
      {"nib off unit determinant",
       [](VectorPath& p) {
         // A nib (a, b, d) must satisfy a·d − b² = 1. Here it is 2·1 − 0 = 2, so finite values
         // alone do not make a nib acceptable.
         p.stroke->nib = Nib{2, 0, 1};
       },
       "stroke nib"},
      {"taper", [](VectorPath& p) { p.stroke->taper_end = NAN; }, "stroke taper"},
      {"stroke stop",
       [](VectorPath& p) {
         p.stroke->paint.kind = Paint::Linear{{}, {}, {{NAN, {}}}};
       },
       "stroke gradient stop"},
      {"stroke radial shape",
       [](VectorPath& p) {
         // The stop list is empty, so the stop check cannot answer first. A bad shape is reported
         // as a gradient position, not as a nib, although both use the same type.
         p.stroke->paint.kind = Paint::Radial{{}, 1.0, {}, Nib{1, nan, 1}};
       },
       "stroke gradient position"},
      {"fill stop",
       [](VectorPath& p) { std::get<Paint::Linear>(p.fill->kind).stops[0].offset = NAN; },
       "fill gradient stop"},
      {"fill end", [](VectorPath& p) { std::get<Paint::Linear>(p.fill->kind).end.x = inf; },
       "fill gradient position"},
      {"sample position", [](VectorPath& p) { (*p.samples)[0].y = nan; }, "pen sample position"},
      {"sample pressure", [](VectorPath& p) { (*p.samples)[0].pressure = NAN; },
       "pen sample pressure"},
      {"sample tilt", [](VectorPath& p) { (*p.samples)[0].tilt_y = INFINITY; }, "pen sample tilt"},
      {"sample time", [](VectorPath& p) { (*p.samples)[0].t_ms = nan; }, "pen sample time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorPath p = base();
    c.spoil(p);
    EXPECT_EQ(first_non_finite(p), c.want);
  }
  // The determinant is 2·1 − 1² = 1, so this nib is valid. The next one also has determinant 1,
  // but its negative diagonal entries rule it out, so the sign has to be checked as well.
  EXPECT_TRUE(is_valid(Nib{2.0, 1.0, 1.0}));
  EXPECT_FALSE(is_valid(Nib{-1.0, 0.0, -1.0}));
  EXPECT_FALSE(is_finite(Affine{1, 0, 0, 1, nan, 0}));
  EXPECT_FALSE(is_finite(Xform{0, 0, 1, 1, 0, 0, inf}));
  EXPECT_TRUE(is_finite(Xform{}));
}

TEST(PathFlatten, CubicPieceCounts) {
  std::vector<CurvePoint> out;
  // The handles sit on the ends, so the control polygon is as long as the chord and one piece is
  // enough. The output holds only the end point: the start is left to the caller, which keeps
  // joined segments from repeating a point.
  flatten_cubic({{0, 0}, {0, 0}, {30, 0}, {30, 0}}, 0.25, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (CurvePoint{{30, 0}, 1.0}));
  out.clear();
  // The control polygon is 50 + 50 long and the chord has length 0, hence the excess of 100. The
  // expected 20 equals the square root of 100 / 0.25.
  flatten_cubic({{0, 0}, {50, 0}, {0, 0}, {0, 0}}, 0.25, out);  // excess exactly 100
  EXPECT_EQ(out.size(), 20u);
  out.clear();
  // The handles are millions of units long, and the count stops at 256 instead of growing with
  // them. This bounds the work and memory spent on one segment.
  flatten_cubic({{0, 0}, {1e6, 1e6}, {-1e6, 1e6}, {0, 1}}, 0.25, out);
  EXPECT_EQ(out.size(), 256u);
}

TEST(PathFlatten, PathsContoursAndParameters) {
  VectorPath p = filled({straight({{0, 0}, {10, 0}, {10, 10}}, true), straight({{5, 5}})});
  const auto lines = flatten_path(p);
  ASSERT_EQ(lines.size(), 2u);
  // A closed contour repeats its first point at the end, so three nodes give four points. A
  // contour of one node still yields a polyline, with a single point.
  EXPECT_EQ(lines[0], (Polyline{{0, 0}, {10, 0}, {10, 10}, {0, 0}}));
  EXPECT_EQ(lines[1], (Polyline{{5, 5}}));

  // Ten units at a spacing of 1 give ten pieces, so eleven points with the start. The last point
  // is compared exactly, because later code may rely on reaching parameter 1 and the end node
  // without rounding error.
  const auto labelled = flatten(straight({{0, 0}, {10, 0}}), 1.0);
  ASSERT_EQ(labelled.size(), 11u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(labelled[i].param, i / 10.0, 1e-15);
  EXPECT_EQ(labelled.back(), (ContourPoint{1.0, {10, 0}}));
  EXPECT_EQ(flatten(straight({{3, 4}}), 1.0), (std::vector<ContourPoint>{{0.0, {3, 4}}}));
  EXPECT_TRUE(flatten(Contour{}, 1.0).empty());
  // The empty contour keeps its place as an empty entry, so index i in the result still belongs to
  // contour i.
  const auto per_contour = contours_to_polylines({straight({{0, 0}, {10, 0}}), Contour{}});
  ASSERT_EQ(per_contour.size(), 2u);
  const auto points = collect_triples(per_contour);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].size(), 11u);
  EXPECT_EQ(points[0].back(), (Pt{10, 0}));
  EXPECT_TRUE(points[1].empty());
}

TEST(PathFlatten, FlattenContoursKeepsRingsOfThreePointsOrMore) {
  const Affine shift{1, 0, 0, 1, 100, 0};
  const auto rings = flatten_contours(
      {straight({{0, 0}, {10, 0}}), straight({{0, 0}, {10, 0}, {0, 10}}, true), straight({{1, 1}})},
      shift, 0.02);
  // Only the triangle survives: the open line has two points and the last contour one. Its first
  // point is repeated at the end, and the shift of 100 is already applied.
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0], (Polyline{{100, 0}, {110, 0}, {100, 10}, {100, 0}}));
  Contour flat_cubic = one_cubic({{0, 0}, {2, 0}, {4, 0}, {6, 0}});
  // The cubic by itself would give two points and be dropped. The extra node brings the contour up
  // to three, and the size of 3 also shows that an open contour is not closed by a repeated point.
  flat_cubic.nodes.push_back(straight({{6, 6}}).nodes[0]);
  EXPECT_EQ(flatten_contours({flat_cubic}, Affine{}, 0.02)[0].size(),
            3u);  // on its chord: one piece
  // The cap of 256 pieces plus the start point gives 257.
  EXPECT_EQ(
      flatten_contours({one_cubic({{0, 0}, {1e5, 1e5}, {-1e5, 1e5}, {0, 1}})}, Affine{}, 0.02)[0]
          .size(),
      257u);
}

TEST(PathFlatten, AdvanceByLength) {
  const Contour line = straight({{0, 0}, {10, 0}});
  // The walk stops at the ends of the line instead of running past them: backwards from 0 stays at
  // 0, and 50 units along a line of 10 ends at 1. A distance of 0 returns the starting parameter
  // as it was.
  EXPECT_EQ(advance_by_length(line, 1, 50.0, 1.0, 0.0, -1), 0.0);
  EXPECT_EQ(advance_by_length(line, 1, 0.0, 1.0, 0.3, 1), 0.3);
  EXPECT_EQ(advance_by_length(line, 1, 50.0, 1.0, 0.0, 1), 1.0);
  const double t = advance_by_length(line, 1, 5.0, 1.0, 0.0, 1);
  // The result is a curve parameter, not a fraction of the length, so it is turned back into a
  // position first. With zero handles x follows 10·(3t² − 2t³), so x = 7.5 lies near t = 0.67 and
  // not at 0.75.
  EXPECT_NEAR(cubic_point(segment_cubic(line, 0), t).x, 5.0, 0.01);
  const double back = advance_by_length(line, 1, 2.5, 1.0, 1.0, -1);
  EXPECT_NEAR(cubic_point(segment_cubic(line, 0), back).x, 7.5, 0.01);
}

TEST(PathFlatten, PointInRings) {
  // The rings do not repeat their first point, so the edge from last to first has to be implied.
  // Both run the same way, which gives the middle a winding number of 2: filled by non-zero, a
  // hole by even-odd.
  const std::vector<Polyline> squares{{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                      {{2, 2}, {8, 2}, {8, 8}, {2, 8}}};
  EXPECT_FALSE(point_in_rings({}, FillRule::NonZero, 0, 0));
  EXPECT_TRUE(point_in_rings(squares, FillRule::NonZero, 5, 5));
  EXPECT_FALSE(point_in_rings(squares, FillRule::EvenOdd, 5, 5));
  EXPECT_TRUE(point_in_rings(squares, FillRule::EvenOdd, 1, 5));
  EXPECT_FALSE(point_in_rings(squares, FillRule::NonZero, 11, 5));
}

TEST(PathFlatten, WidthPolylines) {
  VectorPath p = stroked(straight({{0, 0}, {10, 0}, {10, 10}}, true), stroke_of(2.0));
  // Distinct factors 1, 2 and 3 show which node each point took its width from. The closing point
  // must return to 1, the factor of the first node.
  for (std::size_t i = 0; i < 3; ++i) p.contours[0].nodes[i].w = static_cast<float>(i + 1);
  p.stroke->variable = true;
  auto lines = flatten_path_widths(p);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (std::vector<WidthPoint>{{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 0, 1}}));
  p.stroke->variable = false;
  lines = flatten_path_widths(p);
  // The nodes still carry 1, 2 and 3, but with the variable flag off each point reports a factor
  // of 1.
  for (const WidthPoint& q : lines[0]) EXPECT_EQ(q.w, 1.0f);
  VectorPath curve = stroked(one_cubic({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), stroke_of(2.0));
  curve.stroke->variable = true;
  curve.contours[0].nodes[1].w = 3.0f;
  lines = flatten_path_widths(curve);
  // With more than three points, the middle index is neither the first nor the last. Its factor
  // must then lie strictly between the end values 1 and 3, which fails if widths are copied from a
  // node instead of interpolated.
  ASSERT_GT(lines[0].size(), 3u);
  const WidthPoint mid = lines[0][lines[0].size() / 2];
  EXPECT_GT(mid.w, 1.0f);
  EXPECT_LT(mid.w, 3.0f);
  EXPECT_EQ(lines[0].back().w, 3.0f);
}

}  // namespace
}  // namespace kinu::core
