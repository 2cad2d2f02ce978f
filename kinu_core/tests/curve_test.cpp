/*
 * Checks the curve geometry in layers: the roots of quadratics, winding numbers of lines and
 * cubics, the nearest point on a cubic, and the stroker that turns a path into filled polygons.
 * Exact results are compared with slower, plainer calculations such as fine polylines and dense
 * sampling. The stroker is judged mainly by probing points against its outline, and the
 * nearest-point search, tested on its own first, serves as the reference for curved strokes.
 */
#include "curve.hpp"

#include "geometry_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixtures::covered;

// The function writes its roots to the array and returns their number. In the last row the
// textbook formula would lose the near root: the discriminant 1 + 2e-20 rounds to 1, and -1 + 1
// gives 0 instead of a root at 0.5.
TEST(QuadraticRoots, RealRootsIncludingDegenerateForms) {
  struct Case {
    const char* name;
    double a, b, c;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {"two roots", 1, -3, 2, {1, 2}},
      {"linear", 0, 2, -4, {2}},
      {"double root once", 1, 2, 1, {-1}},
      {"no real root", 1, 0, 1, {}},
      {"constant", 0, 0, 1, {}},
      {"root at zero", 1, 0, 0, {0}},
      {"tiny leading coefficient keeps the near root", 1e-20, 1, -0.5, {0.5, -1e20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 2> r{};
    const int n = quadratic_roots(c.a, c.b, c.c, r);
    // Only the first n entries hold roots. Both lists are sorted before comparing, so either order
    // of roots is accepted.
    std::vector<double> got(r.begin(), r.begin() + n);
    std::sort(got.begin(), got.end());
    std::vector<double> want = c.roots;
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), want.size());
    // The tolerance grows with the root, since an absolute 1e-12 would be far below the spacing of
    // doubles near -1e20.
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::abs(want[i])));
  }
}

// The crossings of a cubic equal those of a fine polyline through it, for points off the curve.
TEST(Winding, CubicAgreesWithFineChord) {
  const Cubic curves[] = {
      {{0, 0}, {40, 60}, {-20, 60}, {30, 0}},    // loop-like arch
      {{0, 0}, {100, 0}, {-50, 50}, {50, 50}},   // S-bend through both x directions
      {{10, 40}, {10, -30}, {60, 90}, {60, 0}},  // two y extremes
  };
  for (const Cubic& c : curves) {
    Polyline fine;
    constexpr int pieces = 4000;
    for (int i = 0; i <= pieces; ++i)
      fine.push_back(cubic_point(c, static_cast<double>(i) / pieces));
    // A cubic stays inside the hull of its control points, here within -50..100 by -30..90. The
    // grid reaches past that on each side, so points with no crossing are tried too.
    for (double y = -35.0; y <= 95.0; y += 2.9) {
      for (double x = -55.0; x <= 105.0; x += 3.1) {
        const Pt p{x, y};
        const NearestPoint near = nearest_on_cubic(c, p, 1e-6);
        if (near.distance < 0.05) continue;  // too close for the chords to decide
        int chord = 0;
        for (int i = 0; i < pieces; ++i) chord += winding_of_line(fine[i], fine[i + 1], p);
        // ASSERT stops at the first disagreeing point; a broken winding would otherwise report
        // thousands.
        ASSERT_EQ(winding_of_cubic(c, p), chord) << x << ", " << y;
      }
    }
  }
}

// Crossings are counted to the right of the point, +1 for a rising line and -1 for a falling one.
// A segment owns its lower end but not its upper, so a corner shared by two edges is not counted
// twice: at (5, 0) only the right edge counts, at (5, 10) none does, and at (-1, 0) the right
// edge's +1 and the left edge's -1 cancel.
TEST(Winding, ClosedChainsAndHalfOpenEnds) {
  // A square traced counter-clockwise in a y-up frame, as four lines.
  const Pt sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto square = [&](Pt p) {
    int w = 0;
    // The modulo adds the closing edge from the last corner back to the first.
    for (int i = 0; i < 4; ++i) w += winding_of_line(sq[i], sq[(i + 1) % 4], p);
    return w;
  };
  struct Case {
    const char* name;
    Pt p;
    int winding;
  };
  const Case cases[] = {
      {"inside", {5, 5}, 1},
      {"outside", {15, 5}, 0},
      {"level with the bottom edge counts once", {5, 0}, 1},
      {"level with the top edge counts not at all", {5, 10}, 0},
      {"level with a vertex, left of the square", {-1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(square(c.p), c.winding);
  }
  // An open chain adds its segments only: one rising line right of the point.
  EXPECT_EQ(winding_of_line({10, -5}, {10, 5}, {0, 0}), 1);
  EXPECT_EQ(winding_of_line({10, 5}, {10, -5}, {0, 0}), -1);
  // The handles bulge to x = 20, but the curve still rises once past the point's height, so it
  // counts like the straight line.
  EXPECT_EQ(winding_of_cubic({{10, -5}, {20, 0}, {20, 0}, {10, 5}}, {0, 0}), 1);
}

TEST(NearestPoint, WithinAccuracyOfDenseSampling) {
  // The last curve has its handles on its end points, so its derivative is zero at both ends, a
  // hard case for a search that divides by it.
  const Cubic curves[] = {
      {{0, 0}, {0, 100}, {100, 100}, {100, 0}},
      {{0, 0}, {100, 0}, {-50, 50}, {50, 50}},
      {{0, 0}, {10, 0}, {20, 0}, {30, 0}},  // straight, uniformly parameterised
      {{0, 0}, {0, 0}, {30, 0}, {30, 0}},   // straight with zero handles
  };
  const Pt points[] = {{50, 50}, {50, 76}, {-10, -10}, {15, 3}, {120, 40}, {25, 30}};
  for (const Cubic& c : curves) {
    for (Pt p : points) {
      double sampled = std::numeric_limits<double>::infinity();
      constexpr int samples = 200000;
      for (int i = 0; i <= samples; ++i)
        sampled = std::min(sampled, distance(cubic_point(c, i / double(samples)), p));
      // The result may exceed the sampled minimum by the requested accuracy. It may also fall
      // slightly below it, because the samples can step over the true nearest point. The last
      // check ties the returned parameter to the returned distance, so the two cannot drift apart.
      const NearestPoint near = nearest_on_cubic(c, p, 0.001);
      EXPECT_LE(near.distance, sampled + 0.001) << p.x << ", " << p.y;
      EXPECT_GE(near.distance, sampled - 1e-3);
      EXPECT_DOUBLE_EQ(distance(cubic_point(c, near.t), p), near.distance);
    }
  }
}

// The L-shaped polyline (0, 0) → (100, 0) → (100, 100), 20 wide: a left turn at (100, 0) whose
// outer corner points to (110, −10); the start cap faces −x.
TEST(Stroker, CapsAndJoinsCoverWhatTheyShould) {
  const CubicPath ell{{PathEl::Verb::MoveTo, {}, {}, {0, 0}},
                      {PathEl::Verb::LineTo, {}, {}, {100, 0}},
                      {PathEl::Verb::LineTo, {}, {}, {100, 100}}};
  struct Case {
    const char* name;
    LineCap cap;
    LineJoin join;
    Pt probe;
    bool inside;
  };
  // Half the width is 10. The round probes lie at 7√2 ≈ 9.9 and 8√2 ≈ 11.3 from the start. The
  // bevel runs from (100, -10) to (110, 0), the line x - y = 110, so (106, -6) with 112 is cut off
  // and (104, -4) with 108 is kept. The round join covers (106, -6), 8.5 from the corner, but not
  // (108, -8), 11.3 away.
  const Case cases[] = {
      {"butt ends at the end point", LineCap::Butt, LineJoin::Miter, {-1, 0}, false},
      {"butt covers the body", LineCap::Butt, LineJoin::Miter, {1, 9}, true},
      {"square reaches half a width out", LineCap::Square, LineJoin::Miter, {-9, 9}, true},
      {"square stops there", LineCap::Square, LineJoin::Miter, {-11, 0}, false},
      {"round within the radius", LineCap::Round, LineJoin::Miter, {-7, -7}, true},
      {"round not its square corner", LineCap::Round, LineJoin::Miter, {-8, -8}, false},
      {"miter fills the corner", LineCap::Butt, LineJoin::Miter, {109, -9}, true},
      {"bevel cuts the corner", LineCap::Butt, LineJoin::Bevel, {106, -6}, false},
      {"bevel keeps the inner part", LineCap::Butt, LineJoin::Bevel, {104, -4}, true},
      {"round join within the radius", LineCap::Butt, LineJoin::Round, {106, -6}, true},
      {"round join not beyond it", LineCap::Butt, LineJoin::Round, {108, -8}, false},
      {"inner side of the corner", LineCap::Butt, LineJoin::Bevel, {95, 5}, true},
      {"far end butt", LineCap::Butt, LineJoin::Round, {100, 101}, false},
      {"far end square", LineCap::Square, LineJoin::Round, {109, 109}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outline = stroke_outline(ell, {20.0, c.cap, c.join, 4.0}, 0.05);
    // A ring of negative area could cancel another where they overlap and open a gap in the
    // stroke, so each ring has to wind the same way.
    for (const Polyline& poly : outline) EXPECT_GE(signed_area(poly), 0.0);
    EXPECT_EQ(covered(outline, c.probe), c.inside);
  }
}

TEST(Stroker, MiterLimitFallsBackToBevel) {
  // A turn of about 174°: the miter tip would lie 200 from the corner, 20 widths out.
  const CubicPath vee{{PathEl::Verb::MoveTo, {}, {}, {0, 0}},
                      {PathEl::Verb::LineTo, {}, {}, {100, 0}},
                      {PathEl::Verb::LineTo, {}, {}, {0, 10}}};
  // Incoming direction minus outgoing direction points along the outer bisector, where the miter
  // tip lies. The probe sits 30 out along it: beyond the half width of 10, so a bevel misses it,
  // but well short of the tip at 200.
  const Pt d1 = Pt{-100, 10} * (1.0 / std::hypot(100.0, 10.0));
  const Pt out = (Pt{1, 0} - d1) * (1.0 / length(Pt{1, 0} - d1));
  const Pt probe = Pt{100, 0} + out * 30.0;
  struct Case {
    double limit;
    bool inside;
  };
  // The miter needs a limit of about 20 here, so 25 keeps it and 4 does not. A limit below 1 falls
  // back to the bevel as well.
  for (const Case& c : {Case{4.0, false}, Case{25.0, true}, Case{0.5, false}}) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(
        covered(stroke_outline(vee, {20.0, LineCap::Butt, LineJoin::Miter, c.limit}, 0.05), probe),
        c.inside);
  }
}

TEST(Stroker, ClosedOutlineLeavesItsHole) {
  // The last line already returns to the start, so Close adds an edge of no length. The ends must
  // still be joined as a corner: two butt caps would leave (-4.9, -4.9) uncovered.
  const CubicPath square{
      {PathEl::Verb::MoveTo, {}, {}, {0, 0}},     {PathEl::Verb::LineTo, {}, {}, {100, 0}},
      {PathEl::Verb::LineTo, {}, {}, {100, 100}}, {PathEl::Verb::LineTo, {}, {}, {0, 100}},
      {PathEl::Verb::LineTo, {}, {}, {0, 0}},     {PathEl::Verb::Close, {}, {}, {}}};
  const auto outline = stroke_outline(square, {10.0, LineCap::Butt, LineJoin::Miter, 4.0}, 0.05);
  EXPECT_FALSE(covered(outline, {50, 50}));
  EXPECT_TRUE(covered(outline, {-4.9, -4.9}));  // the closing corner is mitered too
  EXPECT_TRUE(covered(outline, {104.9, 104.9}));
  EXPECT_FALSE(covered(outline, {-5.1, 50}));
}

// With round caps and joins the stroke is every point within half the width of the curve, so
// the nearest point decides coverage wherever it is clear by more than the tolerance.
TEST(Stroker, CurvedStrokeStaysWithinTolerance) {
  const Cubic c{{0, 0}, {80, 0}, {-30, 60}, {60, 70}};
  const CubicPath path{{PathEl::Verb::MoveTo, {}, {}, c.p0},
                       {PathEl::Verb::CubicTo, c.p1, c.p2, c.p3}};
  const double tolerance = 0.05;
  const double r = 6.0;
  const auto outline =
      stroke_outline(path, {2 * r, LineCap::Round, LineJoin::Round, 4.0}, tolerance);
  int checked = 0;
  for (double y = -10.0; y <= 80.0; y += 0.37) {
    for (double x = -10.0; x <= 70.0; x += 0.41) {
      const double d = nearest_on_cubic(c, {x, y}, 1e-6).distance;
      // Within the tolerance of the edge either answer is allowed, so such points are left out.
      if (std::abs(d - r) <= tolerance) continue;
      ASSERT_EQ(covered(outline, {x, y}), d < r) << x << ", " << y;
      ++checked;
    }
  }
  // Guards against the skip above emptying the test; the grid has roughly 47,800 points.
  EXPECT_GT(checked, 10000);
}

// A butt end stands square to the curve's own tangent, not to its first flattened chord.
TEST(Stroker, ButtEndsSitSquareOnCurves) {
  // A gentle bend under a wide stroke: few flattened pieces, whose first chords lean visibly.
  const Cubic c{{0, 0}, {100, 0}, {200, 60}, {300, 60}};  // leaves (0, 0) along +x
  const CubicPath path{{PathEl::Verb::MoveTo, {}, {}, c.p0},
                       {PathEl::Verb::CubicTo, c.p1, c.p2, c.p3}};
  const auto outline = stroke_outline(path, {100.0, LineCap::Butt, LineJoin::Miter, 4.0}, 0.05);
  // The tangent at the end runs from the last handle to the end point, and n is square to it. The
  // start leaves along +x, so its face is the line x = 0. Each face is probed 0.1 to either side,
  // across nearly the full half width of 50.
  const Pt t = (c.p3 - c.p2) * (1.0 / distance(c.p3, c.p2));
  const Pt n{-t.y, t.x};
  for (double s = -49.5; s <= 49.5; s += 3.0) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(covered(outline, {-0.1, s}));
    EXPECT_TRUE(covered(outline, {0.1, s}));
    EXPECT_FALSE(covered(outline, c.p3 + t * 0.1 + n * s));
    EXPECT_TRUE(covered(outline, c.p3 - t * 0.1 + n * s));
  }
}

// A segment of no length has only its caps. Butt gives nothing, square reaches 2 along each axis
// and so covers (6.9, 6.9), and round covers (6.3, 6.3) at 1.84 from the centre but not (6.6, 6.6)
// at 2.26.
TEST(Stroker, DotsAndDegenerateWidths) {
  const CubicPath dot{{PathEl::Verb::MoveTo, {}, {}, {5, 5}},
                      {PathEl::Verb::LineTo, {}, {}, {5, 5}}};
  EXPECT_TRUE(stroke_outline(dot, {4.0, LineCap::Butt, LineJoin::Miter, 4.0}, 0.05).empty());
  EXPECT_TRUE(
      covered(stroke_outline(dot, {4.0, LineCap::Square, LineJoin::Miter, 4.0}, 0.05), {6.9, 6.9}));
  const auto round = stroke_outline(dot, {4.0, LineCap::Round, LineJoin::Miter, 4.0}, 0.05);
  EXPECT_TRUE(covered(round, {6.3, 6.3}));
  EXPECT_FALSE(covered(round, {6.6, 6.6}));
  // Round caps would draw this dot at a usable width, so an empty outline here comes from the
  // width alone. NaN needs its own care, since a plain comparison such as w <= 0 is false for it.
  for (double w : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(stroke_outline(dot, {w, LineCap::Round, LineJoin::Round, 4.0}, 0.05).empty());
  }
}

// Kept between outlines, the stroker's scratch carries nothing from one to the next: each path
// stroked in a scratch a longer, curved, open and dotted path used before gives the polygons of
// a fresh stroke, in their order.
TEST(Stroker, ScratchKeptBetweenOutlinesChangesNothing) {
  const CubicPath curve{{PathEl::Verb::MoveTo, {}, {}, {0, 0}},
                        {PathEl::Verb::CubicTo, {80, 0}, {-30, 60}, {60, 70}},
                        {PathEl::Verb::CubicTo, {90, 80}, {120, 10}, {150, 40}}};
  const CubicPath square{{PathEl::Verb::MoveTo, {}, {}, {0, 0}},
                         {PathEl::Verb::LineTo, {}, {}, {10, 0}},
                         {PathEl::Verb::LineTo, {}, {}, {10, 10}},
                         {PathEl::Verb::LineTo, {}, {}, {0, 10}},
                         {PathEl::Verb::Close, {}, {}, {}}};
  const CubicPath dot{{PathEl::Verb::MoveTo, {}, {}, {5, 5}},
                      {PathEl::Verb::LineTo, {}, {}, {5, 5}}};
  const CubicPath line{{PathEl::Verb::MoveTo, {}, {}, {0, 0}},
                       {PathEl::Verb::LineTo, {}, {}, {3, 4}}};
  // The ring is copied on arrival, so the collected polygons do not depend on what happens to the
  // caller's buffer after the call.
  struct Collect final : PolygonSink {
    std::vector<Polyline> rings;
    void polygon(const Polyline& ring) override { rings.push_back(ring); }
  };
  // The longest path goes first, so that leftovers from it would show in the short ones, and it
  // returns at the end with another shape after the scratch has served smaller paths. The rows
  // hold pointers to the paths above.
  const struct {
    const char* name;
    const CubicPath* path;
    StrokeShape shape;
  } cases[] = {{"curves, round", &curve, {12.0, LineCap::Round, LineJoin::Round, 4.0}},
               {"closed square, miter", &square, {3.0, LineCap::Butt, LineJoin::Miter, 4.0}},
               {"dot, square cap", &dot, {4.0, LineCap::Square, LineJoin::Bevel, 4.0}},
               {"line, square cap", &line, {1.0, LineCap::Square, LineJoin::Miter, 4.0}},
               {"curves again, bevel", &curve, {2.0, LineCap::Butt, LineJoin::Bevel, 4.0}}};
  // Declared outside the loop because the carry-over between rows is what is tested; a scratch
  // made per row would make the comparison pointless.
  StrokeScratch kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Collect got;
    stroke_outline(*c.path, c.shape, 0.05, kept, got);
    const std::vector<Polyline> fresh = stroke_outline(*c.path, c.shape, 0.05);
    // Two empty results would compare equal, so the fresh outline has to contain something.
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(got.rings, fresh);
  }
}

}  // namespace
}  // namespace kinu::core
