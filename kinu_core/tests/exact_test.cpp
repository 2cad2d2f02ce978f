// Exact grid operations: conversions, clip, cut, overlap, and the region services.
#include "exact.hpp"

#include "geometry_fixtures.hpp"
#include "path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using fixtures::straight;

// Corners run round without a repeated closing point, and for x0 < x1 and y0 < y1 every rect winds
// the same way. A rect nested in another therefore makes a hole only under even-odd; under
// non-zero the windings add up to 2 and the inside stays filled.
Polyline rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Takes the absolute value only after summing, so that hole rings, wound against their outer ring,
// subtract. Taking it ring by ring would add a hole of 36 to the area instead.
double region_area(const PolyRegion& region) {
  double a = 0.0;
  for (const Polyline& ring : region) a += signed_area(ring);
  return std::abs(a);
}

TEST(ExactGrid, ConversionsRoundClampAndSkip) {
  // One unit is 256 grid steps, so 1/512 is exactly half a step: ties must round away from zero,
  // on both sides.
  EXPECT_EQ(to_grid(1.0 / 512), 1);
  EXPECT_EQ(to_grid(-1.0 / 512), -1);
  // The limit is 4,000,000 × 256 = 1,024,000,000, and anything beyond is clamped to it. Even the
  // distance between the two opposite limits, 2,048,000,000, still fits a signed 32-bit integer.
  EXPECT_EQ(to_grid(5'000'000.0), 1'024'000'000);
  EXPECT_EQ(to_grid(4'000'000.0), 1'024'000'000);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_grid(-std::numeric_limits<double>::infinity()), -1'024'000'000);
  EXPECT_EQ(to_grid(nan), 0) << "defined, although callers skip such points";

  const GridRing square{{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  // A ring closes by itself, so the repeated first point must go; the next call shows that a point
  // with a NaN coordinate is skipped without breaking the ring.
  EXPECT_EQ(to_fixed_points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}), square);
  EXPECT_EQ(to_fixed_points({{0, 0}, {1, 0}, {nan, 3}, {1, 1}, {0, 1}}), square);
  // 0.001 × 256 = 0.256 rounds to 0, so the second point falls on the first, and a ring needs
  // three.
  EXPECT_EQ(to_fixed_points({{0, 0}, {0.001, 0}, {1, 1}}), std::nullopt);  // two grid points

  const auto lines = fixed_lines_of({{{0, 0}, {1, 0}, {0, 0}}, {{2, 2}, {2.0001, 2}}});
  ASSERT_EQ(lines.size(), 1u);  // the closing point stays; the second collapses
  EXPECT_EQ(lines[0], (GridLine{{0, 0}, {256, 0}, {0, 0}}));
}

// Tells apart two results that are easy to confuse: no value means B takes nothing from A, while
// an empty list means nothing of A is left.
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
    // B is subtracted from A: the strip from x = 4 to 6 leaves 0..4 and 6..10, two regions of one
    // ring each, while the inner square leaves one region with a second ring for the hole.
    const auto r = exact_clip({rect(0, 0, 10, 10)}, FillRule::NonZero, c.b, FillRule::NonZero);
    // ASSERT rather than EXPECT, because the optional is read below. It leaves the whole test, so
    // the cases after a failing one don't run.
    ASSERT_EQ(r.has_value(), c.regions.has_value());
    if (!r) continue;
    ASSERT_EQ(r->size(), *c.regions);
    // A fully covered A gives an empty list, which has no front().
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
    // None when the lines split nothing. Otherwise the count covers the whole area, untouched
    // shapes included: one of two squares cut in half gives 3.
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

// The slanted line enters and leaves the hole, so it opens it: each piece becomes a bracket around
// half the hole, and the area left is 100 - 36 = 64.
TEST(ExactCut, TwoPiecesAddUpToTheWholeAndShareTheCut) {
  const std::vector<Polyline> area = {rect(0, 0, 10, 10),
                                      rect(2, 2, 8, 8)};  // with a hole, even-odd
  const auto r = exact_cut(area, FillRule::EvenOdd, {{{-1, 3.3}, {11, 7.7}}});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  // The crossings are rounded to the grid, but both pieces use the same rounded points, so what
  // one loses the other gains and the sum needs no wider tolerance.
  EXPECT_DOUBLE_EQ(region_area((*r)[0]) + region_area((*r)[1]), 100.0 - 36.0);
  // Every vertex of one piece's outer ring that lies inside the square is a vertex of the other.
  std::size_t shared = 0;
  // Points are compared exactly. The line meets the borders at x = 0, 2, 8 and 10, and a crossing
  // rounded differently in each piece would leave a gap or an overlap along the cut.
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
  // The order of the pieces is not assumed. If neither has two rings, index 1 is picked and the
  // next check fails.
  const std::size_t with_hole = (*r)[0].size() == 2 ? 0 : 1;
  EXPECT_EQ((*r)[with_hole].size(), 2u);
  EXPECT_EQ((*r)[1 - with_hole].size(), 1u);
  // The cut at x = 3 leaves 7 × 10 = 70 on the right, less the 2 × 2 hole.
  EXPECT_NEAR(region_area((*r)[with_hole]), 70.0 - 4.0, 1e-9);
}

TEST(ExactOverlaps, Cases) {
  // Reads ring[0] to ring[3], so it must be given at least four points.
  auto shape = [](Polyline ring) {
    return exact_shape_of(fixtures::filled({straight({ring[0], ring[1], ring[2], ring[3]}, true)}));
  };
  struct Case {
    std::string name;
    Polyline b;
    bool overlaps;
  };
  // The hairline survives rounding: 9.995 × 256 = 2558.72 becomes 2559 against 2560 for the edge
  // of A, a strip one step wide. It must still count as no overlap, so touching shapes with slight
  // errors stay apart.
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
  // Every corner rounds to (0, 0), so no ring is left and the shape acts like the empty one above.
  const ExactShape collapsed = shape({{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}});
  EXPECT_FALSE(collapsed.has_bounds);
}

TEST(ExactRegions, ServicesConvertAndRefuse) {
  const std::vector<Polyline> a = {rect(0, 0, 10, 10)};
  // The last argument is the box of B. Here it lies clear of A, so nothing could be cut away and
  // no result comes back.
  EXPECT_FALSE(region_from_paths(a, FillRule::NonZero, {rect(20, 20, 30, 30)}, FillRule::NonZero,
                                 {20, 20, 30, 30}));
  const auto r = region_from_paths(a, FillRule::NonZero, {rect(4, -1, 6, 11)}, FillRule::NonZero,
                                   {4, -1, 6, 11});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 2u);
  const Contour& c = (*r)[0].front();
  EXPECT_TRUE(c.closed);
  // Nodes made from grid points are plain corners: ids count from 0, the incoming handle is zero
  // and the width is full.
  for (std::size_t i = 0; i < c.nodes.size(); ++i) {
    EXPECT_EQ(c.nodes[i].id, i);
    EXPECT_EQ(c.nodes[i].hi, Pt{});
    EXPECT_EQ(c.nodes[i].w, 1.0f);
  }
  // A single point has no segment to cut with, so the request is refused just like a clip that
  // changes nothing.
  EXPECT_FALSE(exact_region_op(a, FillRule::NonZero, {{{5, 5}}}));  // no usable cutting line
  const auto cut = exact_region_op(a, FillRule::NonZero, {{{5, -1}, {5, 11}}});
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 2u);

  const auto beneath = exact_cut_beneath({rect(0, 0, 10, 10), rect(2, 2, 4, 4)}, FillRule::EvenOdd);
  ASSERT_EQ(beneath.size(), 2u);
  // Ids must be unique over the whole list of contours, not just within one: after an outer ring
  // with ids 0 to 3 the hole starts at 4.
  EXPECT_EQ(beneath[1].nodes.front().id, beneath[0].nodes.size());  // ids run on through rings
}

TEST(ExactCollectors, BoundsSizesAndThickness) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A point counts only if both coordinates are finite. The 1 beside a NaN is not used, nor the 5
  // beside infinity in the next check.
  EXPECT_FALSE(bounds_fold({{{nan, 0}, {1, nan}}}));
  EXPECT_EQ(bounds_fold({{{inf, 5}}, {{3, 4}}}), (Rect{3, 4, 3, 4}))
      << "one finite point: a box of no size";
  EXPECT_EQ(bounds_fold({{{3, 4}}}, Rect{0, 0, 1, 1}), (Rect{0, 0, 3, 4}))
      << "extends the box it is given";

  // Areas in grid steps²: 8 / 65536 ≈ 1.2e-4 stays, 4.5 / 65536 ≈ 6.9e-5 goes.
  const GridShape kept{{{0, 0}, {4, 0}, {0, 4}}};
  const GridShape tiny{{{0, 0}, {3, 0}, {0, 3}}};
  // A shape without rings and one whose only ring is empty have no area, so they go as well.
  EXPECT_EQ(drop_tiny_shapes({tiny, kept, GridShape{}, GridShape{GridRing{}}}),
            (GridShapeSet{kept}));

  // 100 × 0.398 is thinner than 0.5 (thickness ≈ 0.397); 100 × 1 is not (≈ 0.990).
  const GridShape thin{{{0, 0}, {25600, 0}, {25600, 102}, {0, 102}}};
  const GridShape thick{{{0, 0}, {25600, 0}, {25600, 256}, {0, 256}}};
  // Thickness is twice the area over the perimeter, which for a long strip comes close to its
  // width: 79.69 / 200.80 ≈ 0.397.
  EXPECT_NEAR(mean_thickness(thin), 2 * 100 * (102 / 256.0) / (200 + 2 * (102 / 256.0)), 1e-12);
  const auto [thin_ones, others] = split_thin_shapes({thick, thin, thick});
  EXPECT_EQ(thin_ones, (GridShapeSet{thin}));
  EXPECT_EQ(others, (GridShapeSet{thick, thick}));

  // The first region has only a two-point ring and disappears whole; the second keeps its triangle
  // and loses the single point.
  const auto groups =
      collect_polygon_groups({{{{0, 0}, {1, 0}}}, {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}}}});
  ASSERT_EQ(groups.size(), 1u) << "a region without a ring of three points is dropped";
  EXPECT_EQ(groups[0].size(), 1u);
}

// Both searches of the slice must give the same shapes, ring for ring and point for point.
void expect_same_slice(const std::vector<GridRing>& rings, const std::vector<GridLine>& lines,
                       std::size_t least_pieces) {
  const GridShapeSet fast = grid_slice(rings, lines, SliceSearch::Runs);
  const GridShapeSet plain = grid_slice(rings, lines, SliceSearch::EveryPair);
  EXPECT_EQ(fast, plain);
  // Equality alone would also pass if both searches returned nothing, so a lower bound on the
  // pieces is checked too.
  EXPECT_GE(plain.size(), least_pieces);
}

TEST(ExactSlice, RunSearchGivesTheSameShapesAsEveryPair) {
  struct Case {
    std::string name;
    std::vector<GridRing> rings;
    std::vector<GridLine> lines;
    std::size_t least_pieces;
  };
  const GridRing square{{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  // Wound against the square, so the two windings cancel inside it.
  const GridRing hole{{15, 15}, {15, 25}, {25, 25}, {25, 15}};
  const GridRing u_shape{{0, 0},   {30, 0},  {30, 30}, {20, 30},
                         {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  GridLine zigzag;  // more segments than one run of boxes holds, crossing the square often
  // x swings from -3 to 43, past both sides of the square, while y rises one step per segment.
  // Neighbouring segments are at most two steps apart, so the pieces are slivers whose corners
  // depend heavily on rounding.
  for (std::int32_t i = 0; i <= 40; ++i) zigzag.push_back({i % 2 == 0 ? -3 : 43, i - 1});
  const std::vector<Case> cases = {
      {"line right across", {square}, {{{20, -5}, {20, 45}}}, 2},
      {"line along an edge and on across", {square}, {{{-5, 0}, {20, 0}, {20, 45}}}, 2},
      {"line through two corners", {square}, {{{-5, -5}, {45, 45}}}, 2},
      {"line ending inside", {square}, {{{20, -5}, {20, 20}}}, 1},
      {"line crossing itself", {square}, {{{-5, 10}, {30, 10}, {30, 30}, {10, 30}, {10, -5}}}, 3},
      {"lines overlapping each other",
       {square},
       {{{10, -5}, {10, 30}}, {{10, 20}, {10, 45}}, {{-5, 20}, {45, 20}}},
       4},
      {"across a hole", {square, hole}, {{{20, -5}, {20, 45}}}, 2},
      {"beside a hole", {square, hole}, {{{5, -5}, {5, 45}}}, 2},
      {"into the arms of a U", {u_shape}, {{{-5, 20}, {35, 20}}}, 3},
      {"two squares, one crossed",
       {square, {{60, 0}, {80, 0}, {80, 20}, {60, 20}}},
       {{{20, -5}, {20, 45}}},
       3},
      {"zigzag", {square}, {zigzag}, 30},
      {"island in a hole, and islands beside",
       {square,
        hole,
        {{18, 18}, {22, 18}, {22, 22}, {18, 22}},
        {{50, 0}, {54, 0}, {54, 4}, {50, 4}},
        {{50, 30}, {54, 30}, {54, 34}, {50, 34}}},
       {{{10, -5}, {10, 45}}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_slice(c.rings, c.lines, c.least_pieces);
  }
}

TEST(ExactSlice, RunSearchGivesTheSameShapesForRandomChords) {
  // On a small grid lines often run through vertices and along edges and each other.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> coordinate(-4, 44);
  const std::vector<GridRing> rings = {{{0, 0}, {40, 0}, {40, 40}, {0, 40}},
                                       {{15, 15}, {15, 25}, {25, 25}, {25, 15}}};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<GridLine> lines;
    for (int k = 0; k < 6; ++k) {
      GridLine line;
      for (int n = 0; n < 4; ++n) {
        const GridPoint p{coordinate(random), coordinate(random)};
        // Skips a repeat of the previous point, which would make a segment of no length; a line
        // left with fewer than two points is dropped below.
        if (line.empty() || !(line.back() == p)) line.push_back(p);
      }
      if (line.size() >= 2) lines.push_back(std::move(line));
    }
    // Chords may end inside the square and split nothing, so only one piece is certain.
    expect_same_slice(rings, lines, 1);
  }
}

// A pencil scribble drawn far zoomed out across a large filled oval: the stroke flattens to
// thousands of points, as the merge gives them to the slice.
TEST(ExactSlice, RunSearchGivesTheSameShapesForAScribbleOverALargeOval) {
  constexpr double rx = 600, ry = 300, k = 0.5523;
  Contour oval;
  oval.closed = true;
  const Pt quadrants[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const Pt& d : quadrants) {
    PathNode n;
    n.p = {d.x * rx, d.y * ry};
    // Handles are offsets along the tangent: at (600, 0) the outgoing one is (0, 165.69) and the
    // incoming one its opposite, which keeps the outline smooth through the node.
    n.ho = {-d.y * k * rx, d.x * k * ry};
    n.hi = {-n.ho.x, -n.ho.y};
    oval.nodes.push_back(n);
  }
  Contour scribble;
  for (int i = 0; i < 5; ++i) {
    PathNode n;
    // Each round adds one pass from x = -660 to 660 or back, beyond the oval's 600 on both sides.
    // The passes start at y = -240, -120, 0, 120 and 240, all within its half height of 300, so
    // each one cuts right through.
    n.p = {i % 2 == 0 ? -1.1 * rx : 1.1 * rx, -0.8 * ry + 0.4 * ry * i};
    scribble.nodes.push_back(n);
    n.p = {-n.p.x, n.p.y + 0.05 * ry};
    scribble.nodes.push_back(n);
  }
  const std::vector<GridRing> rings =
      fixed_contours_of_shape(flatten_contours({oval}, Affine{}, 0.02));
  const std::vector<GridLine> lines =
      fixed_lines_of(collect_triples(contours_to_polylines({scribble})));
  ASSERT_EQ(lines.size(), 1u);
  // Makes sure the input is really large; a coarser flattening would leave the comparison below
  // passing without testing a long line.
  EXPECT_GT(lines[0].size(), 4000u);
  expect_same_slice(rings, lines, 6);  // five passes across
}

}  // namespace
}  // namespace kinu::core
