// Exact grid operations: conversions, clip, cut, overlap, and the region services.
#include "exact.hpp"

#include "geometry_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kinu::core {
namespace {

using fixtures::straight;

Polyline rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

double region_area(const PolyRegion& region) {
  double a = 0.0;
  for (const Polyline& ring : region) a += signed_area(ring);
  return std::abs(a);
}

TEST(ExactGrid, ConversionsRoundClampAndSkip) {
  EXPECT_EQ(to_grid(1.0 / 512), 1);
  EXPECT_EQ(to_grid(-1.0 / 512), -1);
  EXPECT_EQ(to_grid(5'000'000.0), 1'024'000'000);
  EXPECT_EQ(to_grid(4'000'000.0), 1'024'000'000);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_grid(-std::numeric_limits<double>::infinity()), -1'024'000'000);
  EXPECT_EQ(to_grid(nan), 0) << "defined, although callers skip such points";

  const GridRing square{{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  EXPECT_EQ(to_fixed_points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), square);
  EXPECT_EQ(to_fixed_points({{0, 0}, {1, 0}, {nan, 3}, {1, 1}, {0, 1}}), square);
  EXPECT_EQ(to_fixed_points({{0, 0}, {0.001, 0}, {1, 1}}), std::nullopt);  // two grid points

  const auto lines = fixed_lines_of({{{0, 0}, {1, 0}, {0, 0}}, {{2, 2}, {2.0001, 2}}});
  ASSERT_EQ(lines.size(), 1u);  // the closing point stays; the second collapses
  EXPECT_EQ(lines[0], (GridLine{{0, 0}, {256, 0}, {0, 0}}));
}

TEST(ExactClip, Cases) {
  struct Case {
    std::string name;
    std::vector<Polyline> b;
    std::optional<std::size_t> regions;  // none: no shared area
    std::size_t rings_of_first = 0;
  };
  const std::vector<Case> cases = {
      {"shares only an edge", {rect(10, 0, 20, 10)}, std::nullopt},
      {"covers A", {rect(-1, -1, 11, 11)}, 0},
      {"covers all but a speck", {rect(-1, -1, 11, 11), rect(9.995, 9.995, 12, 12)}, 0},
      {"hole in the middle", {rect(4, 4, 6, 6)}, 1, 2},
      {"cut across", {rect(4, -1, 6, 11)}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = exact_clip({rect(0, 0, 10, 10)}, FillRule::NonZero, c.b, FillRule::NonZero);
    ASSERT_EQ(r.has_value(), c.regions.has_value());
    if (!r) continue;
    ASSERT_EQ(r->size(), *c.regions);
    if (!r->empty()) {
      EXPECT_EQ(r->front().size(), c.rings_of_first);
    }
  }
}

TEST(ExactCut, Cases) {
  struct Case {
    std::string name;
    std::vector<Polyline> area;
    std::vector<Polyline> lines;
    std::optional<std::size_t> regions;
  };
  const std::vector<Case> cases = {
      {"line right across", {rect(0, 0, 10, 10)}, {{{5, -2}, {5, 12}}}, 2},
      {"line ending inside", {rect(0, 0, 10, 10)}, {{{5, -2}, {5, 6}}}, std::nullopt},
      {"thin strip is united again", {rect(0, 0, 10, 10)}, {{{0.2, -2}, {0.2, 12}}}, std::nullopt},
      {"two shapes, one crossed",
       {rect(0, 0, 10, 10), rect(20, 0, 30, 10)},
       {{{5, -2}, {5, 12}}},
       3},
      {"crossing lines make four",
       {rect(0, 0, 10, 10)},
       {{{5, -2}, {5, 12}}, {{-2, 5}, {12, 5}}},
       4},
      {"line misses", {rect(0, 0, 10, 10)}, {{{15, -2}, {15, 12}}}, std::nullopt},
      {"slanted line", {rect(0, 0, 10, 10)}, {{{-1, 3.3}, {11, 7.7}}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = exact_cut(c.area, FillRule::NonZero, c.lines);
    ASSERT_EQ(r.has_value(), c.regions.has_value());
    if (r) {
      EXPECT_EQ(r->size(), *c.regions);
    }
  }
}

TEST(ExactCut, TwoPiecesAddUpToTheWholeAndShareTheCut) {
  const std::vector<Polyline> area = {rect(0, 0, 10, 10),
                                      rect(2, 2, 8, 8)};  // with a hole, even-odd
  const auto r = exact_cut(area, FillRule::EvenOdd, {{{-1, 3.3}, {11, 7.7}}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_DOUBLE_EQ(region_area((*r)[0]) + region_area((*r)[1]), 100.0 - 36.0);
  // Every vertex of one piece's outer ring that lies inside the square is a vertex of the other.
  std::size_t shared = 0;
  for (const Pt& p : (*r)[0].front())
    for (const PolyRegion& other : {(*r)[1]})
      for (const Polyline& ring : other)
        for (const Pt& q : ring) shared += p == q;
  EXPECT_GE(shared, 4u);  // both cut ends on the border and on the hole
}

TEST(ExactCut, HoleStaysWithThePieceAroundIt) {
  const std::vector<Polyline> area = {rect(0, 0, 10, 10), rect(6, 6, 8, 8)};
  const auto r = exact_cut(area, FillRule::EvenOdd, {{{3, -1}, {3, 11}}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  const std::size_t with_hole = (*r)[0].size() == 2 ? 0 : 1;
  EXPECT_EQ((*r)[with_hole].size(), 2u);
  EXPECT_EQ((*r)[1 - with_hole].size(), 1u);
  EXPECT_NEAR(region_area((*r)[with_hole]), 70.0 - 4.0, 1e-9);
}

TEST(ExactOverlaps, Cases) {
  auto shape = [](Polyline ring) {
    return exact_shape_of(fixtures::filled({straight({ring[0], ring[1], ring[2], ring[3]}, true)}));
  };
  struct Case {
    std::string name;
    Polyline b;
    bool overlaps;
  };
  const std::vector<Case> cases = {
      {"boxes share an edge", rect(10, 0, 20, 10), false},
      {"hairline strip", rect(9.995, 0, 20, 10), false},
      {"one unit square", rect(9, 9, 20, 20), true},
  };
  const ExactShape a = shape(rect(0, 0, 10, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exact_overlaps(a, shape(c.b)), c.overlaps);
  }
  const ExactShape empty = exact_shape_of(fixtures::filled({}));
  EXPECT_FALSE(empty.has_bounds);
  EXPECT_FALSE(exact_overlaps(a, empty));
  const ExactShape collapsed = shape({{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}});
  EXPECT_FALSE(collapsed.has_bounds);
}

TEST(ExactRegions, ServicesConvertAndRefuse) {
  const std::vector<Polyline> a = {rect(0, 0, 10, 10)};
  EXPECT_FALSE(region_from_paths(a, FillRule::NonZero, {rect(20, 20, 30, 30)}, FillRule::NonZero,
                                 {20, 20, 30, 30}));
  const auto r = region_from_paths(a, FillRule::NonZero, {rect(4, -1, 6, 11)}, FillRule::NonZero,
                                   {4, -1, 6, 11});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  const Contour& c = (*r)[0].front();
  EXPECT_TRUE(c.closed);
  for (std::size_t i = 0; i < c.nodes.size(); ++i) {
    EXPECT_EQ(c.nodes[i].id, i);
    EXPECT_EQ(c.nodes[i].hi, Pt{});
    EXPECT_EQ(c.nodes[i].w, 1.0f);
  }
  EXPECT_FALSE(exact_region_op(a, FillRule::NonZero, {{{5, 5}}}));  // no usable cutting line
  const auto cut = exact_region_op(a, FillRule::NonZero, {{{5, -1}, {5, 11}}});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 2u);

  const auto beneath = exact_cut_beneath({rect(0, 0, 10, 10), rect(2, 2, 4, 4)}, FillRule::EvenOdd);
  ASSERT_EQ(beneath.size(), 2u);
  EXPECT_EQ(beneath[1].nodes.front().id, beneath[0].nodes.size());  // ids run on through rings
}

TEST(ExactCollectors, BoundsSizesAndThickness) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(bounds_fold({{{nan, 0}, {1, nan}}}));
  EXPECT_EQ(bounds_fold({{{inf, 5}}, {{3, 4}}}), (Rect{3, 4, 3, 4}))
      << "one finite point: a box of no size";
  EXPECT_EQ(bounds_fold({{{3, 4}}}, Rect{0, 0, 1, 1}), (Rect{0, 0, 3, 4}))
      << "extends the box it is given";

  // Areas in grid steps²: 8 / 65536 ≈ 1.2e-4 stays, 4.5 / 65536 ≈ 6.9e-5 goes.
  const GridShape kept{{{0, 0}, {4, 0}, {0, 4}}};
  const GridShape tiny{{{0, 0}, {3, 0}, {0, 3}}};
  EXPECT_EQ(drop_tiny_shapes({tiny, kept, GridShape{}, GridShape{GridRing{}}}),
            (GridShapeSet{kept}));

  // 100 × 0.398 is thinner than 0.5 (thickness ≈ 0.397); 100 × 1 is not (≈ 0.990).
  const GridShape thin{{{0, 0}, {25600, 0}, {25600, 102}, {0, 102}}};
  const GridShape thick{{{0, 0}, {25600, 0}, {25600, 256}, {0, 256}}};
  EXPECT_NEAR(mean_thickness(thin), 2 * 100 * (102 / 256.0) / (200 + 2 * (102 / 256.0)), 1e-12);
  const auto [thin_ones, others] = split_thin_shapes({thick, thin, thick});
  EXPECT_EQ(thin_ones, (GridShapeSet{thin}));
  EXPECT_EQ(others, (GridShapeSet{thick, thick}));

  const auto groups =
      collect_polygon_groups({{{{0, 0}, {1, 0}}}, {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}}}});
  ASSERT_EQ(groups.size(), 1u) << "a region without a ring of three points is dropped";
  EXPECT_EQ(groups[0].size(), 1u);
}

}  // namespace
}  // namespace kinu::core
