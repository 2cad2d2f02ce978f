#include "fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kinu::core {
namespace {

// The chain runs on from index 0 to the last point, ends on the input points exactly.
void expect_chain(const std::vector<FitSegment>& segs, std::span<const Pt> points) {
  ASSERT_FALSE(segs.empty());
  EXPECT_EQ(segs.front().first, 0u);
  EXPECT_EQ(segs.back().last, points.size() - 1);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    EXPECT_LT(segs[i].first, segs[i].last);
    EXPECT_EQ(segs[i].curve.p0, points[segs[i].first]);
    EXPECT_EQ(segs[i].curve.p3, points[segs[i].last]);
    if (i > 0) {
      EXPECT_EQ(segs[i].first, segs[i - 1].last);
      EXPECT_EQ(segs[i].curve.p0, segs[i - 1].curve.p3);
    }
  }
}

double chain_distance(const std::vector<FitSegment>& segs, Pt p) {
  double best = std::numeric_limits<double>::infinity();
  for (const FitSegment& s : segs) best = std::min(best, nearest_on_cubic(s.curve, p, 1e-6).distance);
  return best;
}

TEST(Fit, SmallInputs) {
  EXPECT_TRUE(fit_with_widths({}, std::nullopt, 1.0, 1.0f).empty());
  const std::vector<Pt> one{{1, 1}};
  EXPECT_TRUE(fit_with_widths(one, std::nullopt, 1.0, 1.0f).empty());

  const std::vector<Pt> two{{0, 0}, {3, 0}};
  EXPECT_EQ(fit_with_widths(two, std::nullopt, 1.0, 1.0f),
            (std::vector<FitSegment>{{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0, 1}}));

  const std::vector<Pt> three{{0, 0}, {5, 5}, {10, 10}};
  const auto line = fit_with_widths(three, std::nullopt, 0.01, 1.0f);
  ASSERT_EQ(line.size(), 1u);
  const double third = std::hypot(10.0, 10.0) / 3.0;
  EXPECT_NEAR(distance(line[0].curve.p1, line[0].curve.p0), third, 1e-9);
  EXPECT_NEAR(distance(line[0].curve.p2, line[0].curve.p3), third, 1e-9);
  EXPECT_NEAR(cross(line[0].curve.p1 - line[0].curve.p0, Pt{1, 1}), 0.0, 1e-9);

  const std::vector<Pt> same(5, Pt{4, -2});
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
    spiral.push_back({std::cos(a) * (10 + 4 * a), std::sin(a) * (10 + 4 * a)});
    wave.push_back({i * 0.5, 20 * std::sin(i * 0.05) + 0.3 * std::sin(i * 1.7)});  // a little jitter
  }
  for (int i = 0; i <= 50; ++i) corner.push_back({static_cast<double>(i), 0});
  for (int i = 1; i <= 50; ++i) corner.push_back({50, static_cast<double>(i)});
  const Case cases[] = {{"spiral", spiral, 0.5},
                        {"jittery wave", wave, 0.5},
                        {"sharp corner", corner, 0.1},
                        {"spiral, fine", spiral, 0.02}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segs = fit_with_widths(c.points, std::nullopt, c.tolerance, 1.0f);
    expect_chain(segs, c.points);
    for (Pt p : c.points) EXPECT_LE(chain_distance(segs, p), c.tolerance * (1 + 1e-9));
    EXPECT_LT(segs.size(), c.points.size() / 4);
  }
}

TEST(Fit, WidthsForceSplitsOnlyWithinTheirTolerance) {
  std::vector<Pt> points;
  std::vector<float> widths;
  for (int i = 0; i < 40; ++i) {
    points.push_back({static_cast<double>(i), 0});
    widths.push_back(i < 20 ? 0.2f : 1.0f);
  }
  const auto tight = fit_with_widths(points, std::span<const float>(widths), 0.5, 0.06f);
  expect_chain(tight, points);
  ASSERT_GT(tight.size(), 1u);
  bool split_near_jump = false;
  for (const FitSegment& s : tight) split_near_jump = split_near_jump || (s.last >= 18 && s.last <= 21);
  EXPECT_TRUE(split_near_jump);
  // One segment would fit the points exactly; only a loose width tolerance lets it.
  EXPECT_EQ(fit_with_widths(points, std::span<const float>(widths), 0.5, 10.0f).size(), 1u);
}

TEST(Fit, TolerancesBelowTheFloorActAsIt) {
  std::vector<Pt> points;
  for (int i = 0; i <= 60; ++i) points.push_back({i * 1.0, 10 * std::sin(i * 0.2)});
  const auto floor = fit_with_widths(points, std::nullopt, 1e-6, 1.0f);
  for (double t : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(fit_with_widths(points, std::nullopt, t, 1.0f), floor);
  }
}

}  // namespace
}  // namespace kinu::core
