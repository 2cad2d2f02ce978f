/*
 * Checks that a list of points, with or without a width at each, is turned into a chain of cubic
 * segments that follows it. The tests build their points in code, call fit_with_widths and examine
 * the segments, whose first and last are indexes into those points. Two helpers carry the general
 * checks: one for the structure of the chain, one for its distance from a point. Small inputs,
 * tolerances and width-driven splits are tested by their properties, and the last test compares
 * whole results with stored values. The tests share no state, so they can run in any order.
 */
#include "fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kinu::core {
namespace {

// The chain runs on from index 0 to the last point, ends on the input points exactly.
void expect_chain(const std::vector<FitSegment>& segs, std::span<const Pt> points) {
  // Must come before front() and back(). In a helper ASSERT returns only from the helper, so the
  // calling test carries on after a failure here.
  ASSERT_FALSE(segs.empty());
  EXPECT_EQ(segs.front().first, 0u);
  EXPECT_EQ(segs.back().last, points.size() - 1);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    // Strict, so a segment always spans at least two input points and none can be empty.
    EXPECT_LT(segs[i].first, segs[i].last);
    // Compared without a tolerance: the ends must be copies of the input points and not results of
    // the fit, or neighbouring curves could drift apart.
    EXPECT_EQ(segs[i].curve.p0, points[segs[i].first]);
    EXPECT_EQ(segs[i].curve.p3, points[segs[i].last]);
    if (i > 0) {
      // Neighbours share their joint: a segment ending at index 4 is followed by one starting at
      // 4, not 5. Otherwise the stretch between the two points would have no curve.
      EXPECT_EQ(segs[i].first, segs[i - 1].last);
      EXPECT_EQ(segs[i].curve.p0, segs[i - 1].curve.p3);
    }
  }
}

// Measures to the nearest segment, whichever index range the point belongs to. An empty chain
// gives infinity, which fails any check against a finite tolerance.
double chain_distance(const std::vector<FitSegment>& segs, Pt p) {
  double best = std::numeric_limits<double>::infinity();
  for (const FitSegment& s : segs)
    best = std::min(best, nearest_on_cubic(s.curve, p, 1e-6).distance);
  return best;
}

TEST(Fit, SmallInputs) {
  // Fewer than two points give no segments rather than an error, so callers must expect an empty
  // result.
  EXPECT_TRUE(fit_with_widths({}, std::nullopt, 1.0, 1.0f).empty());
  const std::vector<Pt> one{{1, 1}};
  EXPECT_TRUE(fit_with_widths(one, std::nullopt, 1.0, 1.0f).empty());

  const std::vector<Pt> two{{0, 0}, {3, 0}};
  // With two points there is no shape to fit, so the handles go at one and two thirds of the
  // chord: x = 1 and 2 between 0 and 3.
  EXPECT_EQ(fit_with_widths(two, std::nullopt, 1.0, 1.0f),
            (std::vector<FitSegment>{{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 1}}));

  const std::vector<Pt> three{{0, 0}, {5, 5}, {10, 10}};
  const auto line = fit_with_widths(three, std::nullopt, 0.01, 1.0f);
  ASSERT_EQ(line.size(), 1u);
  // The points lie on one line, so the handles should again be a third of the chord long: 14.142 /
  // 3 ≈ 4.714.
  const double third = std::hypot(10.0, 10.0) / 3.0;
  EXPECT_NEAR(distance(line[0].curve.p1, line[0].curve.p0), third, 1e-9);
  EXPECT_NEAR(distance(line[0].curve.p2, line[0].curve.p3), third, 1e-9);
  // A zero cross product means the handle runs along the diagonal; the length alone would not show
  // a bent curve.
  EXPECT_NEAR(cross(line[0].curve.p1 - line[0].curve.p0, Pt{1, 1}), 0.0, 1e-9);

  const std::vector<Pt> same(5, Pt{4, -2});
  // Points that all coincide still give a segment, with every control point on the spot. It spans
  // indexes 0 to 4, so the chain covers the input even without any length.
  EXPECT_EQ(fit_with_widths(same, std::nullopt, 1.0, 1.0f),
            (std::vector<FitSegment>{{{{4, -2}, {4, -2}, {4, -2}, {4, -2}}, 0, 4}}));
}

TEST(Fit, StaysWithinItsTolerance) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    double tolerance;
  };
  std::vector<Pt> spiral, wave, corner;
  for (int i = 0; i <= 400; ++i) {
    const double a = i * 0.03;
    // The angle runs to 400 × 0.03 = 12 radians, nearly two turns, while the radius grows from 10
    // to 58, so the curvature changes all along.
    spiral.push_back({std::cos(a) * (10 + 4 * a), std::sin(a) * (10 + 4 * a)});
    // The jitter of 0.3 stays below the tolerance of 0.5, so the fit is free to smooth it out
    // instead of following it.
    wave.push_back(
        {i * 0.5, 20 * std::sin(i * 0.05) + 0.3 * std::sin(i * 1.7)});  // a little jitter
  }
  for (int i = 0; i <= 50; ++i) corner.push_back({static_cast<double>(i), 0});
  // Starts at 1 because the first loop already added (50, 0); the corner is thus one point, with
  // no repeat.
  for (int i = 1; i <= 50; ++i) corner.push_back({50, static_cast<double>(i)});
  const Case cases[] = {{"spiral", spiral, 0.5},
                        {"jittery wave", wave, 0.5},
                        {"sharp corner", corner, 0.1},
                        {"spiral, fine", spiral, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segs = fit_with_widths(c.points, std::nullopt, c.tolerance, 1.0f);
    expect_chain(segs, c.points);
    // The small factor allows for rounding when the distance is measured again here; it doesn't
    // loosen the tolerance in any way that matters.
    for (Pt p : c.points) EXPECT_LE(chain_distance(segs, p), c.tolerance * (1 + 1e-9));
    // One segment for each pair of neighbours would meet any tolerance, so the count is limited
    // too: the 401 points of the spiral must give fewer than 100 segments.
    EXPECT_LT(segs.size(), c.points.size() / 4);
  }
}

// The points lie evenly on a straight line, so their positions never call for a split; any split
// comes from the widths.
TEST(Fit, WidthsForceSplitsOnlyWithinTheirTolerance) {
  std::vector<Pt> points;
  std::vector<float> widths;
  for (int i = 0; i < 40; ++i) {
    points.push_back({static_cast<double>(i), 0});
    // The width jumps by 0.8 between points 19 and 20, far more than the 0.06 allowed in the first
    // fit and far less than the 10 allowed in the last.
    widths.push_back(i < 20 ? 0.2f : 1.0f);
  }
  const auto tight = fit_with_widths(points, std::span<const float>(widths), 0.5, 0.06f);
  expect_chain(tight, points);
  // A single segment would have to bridge the jump on its own, so more than one is needed before
  // looking for the place of the split.
  ASSERT_GT(tight.size(), 1u);
  // Accepts a joint from 18 to 21, a little to either side of the jump, since the exact index is
  // up to the fit. The end of the whole chain, 39, lies outside that range and can't pass for a
  // split.
  bool split_near_jump = false;
  for (const FitSegment& s : tight)
    split_near_jump = split_near_jump || (s.last >= 18 && s.last <= 21);
  EXPECT_TRUE(split_near_jump);
  // One segment would fit the points exactly; only a loose width tolerance lets it.
  EXPECT_EQ(fit_with_widths(points, std::span<const float>(widths), 0.5, 10.0f).size(), 1u);
}

TEST(Fit, TolerancesBelowTheFloorActAsIt) {
  std::vector<Pt> points;
  for (int i = 0; i <= 60; ++i) points.push_back({i * 1.0, 10 * std::sin(i * 0.2)});
  // The reference result: zero, negative and NaN tolerances must give exactly these segments.
  const auto floor = fit_with_widths(points, std::nullopt, 1e-6, 1.0f);
  // NaN needs its own case because every ordered comparison with it is false, so a plain test for
  // being below the floor would let it through.
  for (double t : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(fit_with_widths(points, std::nullopt, t, 1.0f), floor);
  }
}

// Exact segments of a few hand-drawn strokes, each taking a different way through the fit (one
// segment at once, Newton steps that succeed or give up, splits, the handle fallback, widths,
// repeated points): a change in what the fit computes, or in the order it adds up, shows here.
TEST(Fit, KeepsItsSegmentsBitForBit) {
  struct Case {
    const char* name;
    std::vector<Pt> points;
    std::vector<float> widths;  // empty: no widths
    double tolerance;
    float width_tolerance;
    // Repeated points keep their own indexes: in the scribble the second segment ends at 5, the
    // second copy of (5, 6). Segments between two neighbouring points show the rule of thirds: the
    // half circle's first chord is 4.219 long and both its handles 1.406, though they point in
    // different directions.
    std::vector<FitSegment> expected;
  };
  // The dip is symmetric about x = 16 and so are its splits, but mirrored handles differ in their
  // last digits, as in 0x1.48da124b17a82p+0 against 0x1.48da124b17a7dp+0. Don't even them out: the
  // stored values include the rounding.
  const Case cases[] = {
      {"half circle",
       {{20.0, 0.0},
        {19.6, 4.2},
        {18.3, 8.1},
        {16.2, 11.8},
        {13.4, 14.9},
        {10.0, 17.3},
        {6.2, 19.0},
        {2.1, 19.9},
        {-2.1, 19.9},
        {-6.2, 19.0},
        {-10.0, 17.3},
        {-13.4, 14.9},
        {-16.2, 11.8},
        {-18.3, 8.1},
        {-19.6, 4.2},
        {-20.0, 0.0}},
       {},
       0.1,
       1.0f,
       {
           {{{0x1.4p+4, 0x0p+0},
             {0x1.3dddddddddddep+4, 0x1.6666666666667p+0},
             {0x1.3e38c8bbb465ap+4, 0x1.696d67d0e7764p+1},
             {0x1.399999999999ap+4, 0x1.0cccccccccccdp+2}},
            0,
            1},
           {{{0x1.399999999999ap+4, 0x1.0cccccccccccdp+2},
             {0x1.2bfb424cbf843p+4, 0x1.082d2dd9576f3p+3},
             {0x1.07f79e3e272bbp+4, 0x1.84dbabc9e2247p+3},
             {0x1.acccccccccccdp+3, 0x1.dcccccccccccdp+3}},
            1,
            4},
           {{{0x1.acccccccccccdp+3, 0x1.dcccccccccccdp+3},
             {0x1.29c4abc880b3ep+2, 0x1.6a8e6576d63e9p+4},
             {-0x1.29ee7a17a859ep+3, 0x1.55c732131c6dp+4},
             {-0x1.0333333333333p+4, 0x1.799999999999ap+3}},
            4,
            12},
           {{{-0x1.0333333333333p+4, 0x1.799999999999ap+3},
             {-0x1.339c54d92ba6p+4, 0x1.e678aca9915d1p+2},
             {-0x1.38815dc99fec2p+4, 0x1.3ac69cebc3437p+2},
             {-0x1.4p+4, 0x0p+0}},
            12,
            15},
       }},
      {"wave into a straight tail",
       {{0.0, 0.0},
        {2.5, 4.0},
        {5.0, 6.9},
        {7.5, 8.0},
        {10.0, 6.9},
        {12.5, 4.0},
        {15.0, 0.0},
        {17.5, -4.0},
        {20.0, -6.9},
        {22.5, -8.0},
        {25.0, -6.9},
        {27.5, -4.0},
        {30.0, 0.0},
        {30.5, -1.5},
        {31.0, -3.0},
        {31.5, -4.5},
        {32.0, -6.0},
        {32.5, -7.5},
        {33.0, -9.0}},
       {},
       0.2,
       1.0f,
       {
           {{{0x0p+0, 0x0p+0},
             {0x1.aaaaaaaaaaaabp-1, 0x1.5555555555555p+0},
             {0x1.93d03213e55c4p+0, 0x1.5d07f997f7dbdp+1},
             {0x1.4p+1, 0x1p+2}},
            0,
            1},
           {{{0x1.4p+1, 0x1p+2},
             {0x1.9fdb9931d84a5p+1, 0x1.422452aa12ae2p+2},
             {0x1.0037987e8fcb8p+2, 0x1.8692e0653fd61p+2},
             {0x1.4p+2, 0x1.b99999999999ap+2}},
            1,
            2},
           {{{0x1.4p+2, 0x1.b99999999999ap+2},
             {0x1.06cccc01a1392p+3, 0x1.2f0a3cce1a942p+3},
             {0x1.5545f4629e69ap+3, 0x1.a215f718c5a96p+2},
             {0x1.9p+3, 0x1p+2}},
            2,
            5},
           {{{0x1.9p+3, 0x1p+2},
             {0x1.cfc105591cc6ep+3, 0x1.4027edeac24d6p+0},
             {0x1.271bd518a5bd6p+4, -0x1p+3},
             {0x1.68p+4, -0x1p+3}},
            5,
            9},
           {{{0x1.68p+4, -0x1p+3},
             {0x1.aba157209f1d8p+4, -0x1p+3},
             {0x1.b98f9445e2802p+4, -0x1.0042ce2e19ff1p+1},
             {0x1.ep+4, 0x0p+0}},
            9,
            12},
           {{{0x1.ep+4, 0x0p+0},
             {0x1.e67a6c03398bfp+4, 0x1.59812b56a7d37p-2},
             {0x1.e555555555555p+4, -0x1p+0},
             {0x1.e8p+4, -0x1.8p+0}},
            12,
            13},
           {{{0x1.e8p+4, -0x1.8p+0},
             {0x1.eaaaaaaaaaaabp+4, -0x1p+1},
             {0x1.ed55555555555p+4, -0x1.4p+1},
             {0x1.fp+4, -0x1.8p+1}},
            13,
            14},
           {{{0x1.fp+4, -0x1.8p+1},
             {0x1.faaaaaaaaaaabp+4, -0x1.4p+2},
             {0x1.02aaaaaaaaaabp+5, -0x1.cp+2},
             {0x1.08p+5, -0x1.2p+3}},
            14,
            18},
       }},
      {"pressure along a dip",
       {{0.0, 3.2},
        {2.0, 2.5},
        {4.0, 1.8},
        {6.0, 1.2},
        {8.0, 0.8},
        {10.0, 0.5},
        {12.0, 0.2},
        {14.0, 0.1},
        {16.0, 0.0},
        {18.0, 0.1},
        {20.0, 0.2},
        {22.0, 0.5},
        {24.0, 0.8},
        {26.0, 1.2},
        {28.0, 1.8},
        {30.0, 2.5},
        {32.0, 3.2}},
       {0.3f, 0.44f, 0.57f, 0.69f, 0.79f, 0.88f, 0.95f, 0.99f, 1.0f, 0.99f, 0.95f, 0.88f, 0.79f,
        0.69f, 0.57f, 0.44f, 0.3f},
       0.5,
       0.05f,
       {
           {{{0x0p+0, 0x1.999999999999ap+1},
             {0x1.5255e8ba0c2acp+1, 0x1.232ebb587bbddp+1},
             {0x1.4ec8782702c6cp+2, 0x1.48da124b17a82p+0},
             {0x1p+3, 0x1.999999999999ap-1}},
            0,
            4},
           {{{0x1p+3, 0x1.999999999999ap-1},
             {0x1.2a7f86d56374ap+3, 0x1.229aecddb6532p-1},
             {0x1.5511f34eb7b53p+3, 0x1.562cf56a80ef6p-2},
             {0x1.8p+3, 0x1.999999999999ap-3}},
            4,
            6},
           {{{0x1.8p+3, 0x1.999999999999ap-3},
             {0x1.aa8209617a706p+3, 0x1.13192186ad954p-4},
             {0x1.d547b04305c76p+3, 0x0p+0},
             {0x1p+4, 0x0p+0}},
            6,
            8},
           {{{0x1p+4, 0x0p+0},
             {0x1.155c27de7d1c5p+4, 0x0p+0},
             {0x1.2abefb4f42c7dp+4, 0x1.13192186ad954p-4},
             {0x1.4p+4, 0x1.999999999999ap-3}},
            8,
            10},
           {{{0x1.4p+4, 0x1.999999999999ap-3},
             {0x1.55770658a4256p+4, 0x1.562cf56a80ef6p-2},
             {0x1.6ac03c954e45bp+4, 0x1.229aecddb6532p-1},
             {0x1.8p+4, 0x1.999999999999ap-1}},
            10,
            12},
           {{{0x1.8p+4, 0x1.999999999999ap-1},
             {0x1.ac4de1f63f4e4p+4, 0x1.48da124b17a7dp+0},
             {0x1.d5b542e8be7adp+4, 0x1.232ebb587bbe4p+1},
             {0x1p+5, 0x1.999999999999ap+1}},
            12,
            16},
       }},
      {"scribble with repeated points",
       {{0, 0},
        {2, 1},
        {2, 1},
        {4, 3},
        {5, 6},
        {5, 6},
        {3, 8},
        {0, 8},
        {-2, 6},
        {-2, 6},
        {-1, 3},
        {1, 2},
        {6, 2},
        {9, 4}},
       {},
       0.1,
       1.0f,
       {
           {{{0x0p+0, 0x0p+0},
             {0x1.b3a0b4476766ap+0, 0x1.b3a0b4476766ap-1},
             {0x1.755f9b2a7429fp+1, 0x1.31e95a8d83367p+0},
             {0x1p+2, 0x1.8p+1}},
            0,
            3},
           {{{0x1p+2, 0x1.8p+1},
             {0x1.22b578b7a5fd6p+2, 0x1.f3b23d0ed3f74p+1},
             {0x1.6fb3e99eea8c7p+2, 0x1.504c166115739p+2},
             {0x1.4p+2, 0x1.8p+2}},
            3,
            5},
           {{{0x1.4p+2, 0x1.8p+2},
             {0x1.ad70197fa62a4p+1, 0x1.e947f3402ceaep+2},
             {0x1.687c430c8f5ep+1, 0x1.240c6d1adb23p+3},
             {0x0p+0, 0x1p+3}},
            5,
            7},
           {{{0x0p+0, 0x1p+3},
             {-0x1.bc301de05db2fp+1, 0x1.a729939fed42ap+2},
             {-0x1.1375e8aeedf02p+1, 0x1.39a3213d8fb49p+1},
             {0x1p+0, 0x1p+1}},
            7,
            11},
           {{{0x1p+0, 0x1p+1},
             {0x1.86dfbe63f8edbp+2, 0x1.453700eb71c16p+0},
             {0x1.59c1fa3654dc2p+2, 0x1.9a0545e637a04p+0},
             {0x1.2p+3, 0x1p+2}},
            11,
            13},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list has to become no widths at all; passed as a span it would claim widths for the
    // points and hold none. The span only refers to the case's own vector, which outlives the
    // call.
    const auto widths =
        c.widths.empty() ? std::nullopt : std::optional(std::span<const float>(c.widths));
    // Compares curves and indexes together, so a joint that moves to another point fails just as a
    // changed digit does.
    EXPECT_EQ(fit_with_widths(c.points, widths, c.tolerance, c.width_tolerance), c.expected);
  }
}

}  // namespace
}  // namespace kinu::core
