// The paint bucket's grid: distance fields against brute force, cell counts, floods, grow-back,
// pocket sealing, hole filling, the gap search and the region solver on simple walls; floods,
// holes, pockets and lines in front on random grids against their plain cell-by-cell rules.
#include "region.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>

namespace kinu::core {
namespace {

// A grid drawn as text rows: '#' labelled 1, 'o' in the region, '.' free.
struct TextGrid {
  // Both vectors run row by row, so the cell in column c of row r sits at index r * width + c, and
  // each holds width * height entries.
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint32_t> labels;
  std::vector<std::uint8_t> region;
};

// Rows must all have the same length: the width is overwritten by each row in turn, so one shorter
// or longer row would shift the index of the cells after it. A character other than '#' and 'o'
// becomes a free cell outside the region, which the '=' rows of the lines test rely on.
TextGrid grid_of(std::initializer_list<const char*> rows) {
  TextGrid g;
  for (const char* line : rows) {
    const std::string row(line);
    g.width = row.size();
    for (char ch : row) {
      g.labels.push_back(ch == '#' ? 1 : 0);
      g.region.push_back(ch == 'o' ? 1 : 0);
    }
    ++g.height;
  }
  return g;
}

// Any nonzero label becomes 1, so the labels 1 to 3 of the random grids count alike as sources of
// the distance field.
std::vector<std::uint8_t> walls_of(const TextGrid& g) {
  std::vector<std::uint8_t> m;
  for (std::uint32_t l : g.labels) m.push_back(l != 0 ? 1 : 0);
  return m;
}

// With a scale of 1 a length in units equals the same length in cells, which keeps the hand-worked
// numbers below simple. The distance field is taken from the labels of the text grid at this
// moment; a test that swaps the labels afterwards keeps the old field.
BucketGrid bucket_of(const TextGrid& t, double gap = 0.0) {
  BucketGrid g;
  g.width = t.width;
  g.height = t.height;
  g.labels = t.labels;
  g.region = t.region;
  g.dist2 = squared_distance_field(walls_of(t), t.width, t.height);
  g.scale = 1.0;
  g.gap = gap;
  return g;
}

// Writes a mask as one string with '/' between the rows and none after the last, so a failed
// comparison shows the two pictures instead of a list of bytes.
std::string rows_of(const std::vector<std::uint8_t>& mask, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    out += mask[i] ? 'o' : '.';
    if ((i + 1) % width == 0 && i + 1 < mask.size()) out += '/';
  }
  return out;
}

TEST(DistanceField, MatchesBruteForce) {
  const TextGrid t = grid_of({
      "..........#......",
      ".................",
      "...#.............",
      ".................",
      ".............#...",
      "#................",
      ".................",
      "........##.......",
      ".................",
      "................#",
  });
  const std::vector<float> d = squared_distance_field(walls_of(t), t.width, t.height);
  for (std::size_t r = 0; r < t.height; ++r) {
    for (std::size_t c = 0; c < t.width; ++c) {
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < t.labels.size(); ++i) {
        if (!t.labels[i]) continue;
        // The indices are unsigned, so they are converted before the subtraction; a source to the
        // left of the cell would otherwise wrap to a huge number.
        const double dc = static_cast<double>(i % t.width) - static_cast<double>(c);
        const double dr = static_cast<double>(i / t.width) - static_cast<double>(r);
        best = std::min(best, dc * dc + dr * dr);
      }
      // Exact equality is fair here: the squared distances are whole numbers no larger than 16² +
      // 9² = 337, which a float holds without rounding.
      ASSERT_EQ(d[r * t.width + c], static_cast<float>(best)) << "cell " << c << ", " << r;
    }
  }
  // Without a source every value is at least 1e20.
  for (float v : squared_distance_field(std::vector<std::uint8_t>(12, 0), 4, 3))
    EXPECT_GE(v, 1e20f);
}

// The one-dimensional transform must give out[q] = min over p of (q - p)² + f[p]. The 1e20 entries
// stand for cells without a source. At q = 3 the cell's own 9 loses to the 0 at p = 2, which costs
// 1 + 0 = 1; at q = 7 the own 30 loses to 1 + 2 = 3 from p = 6.
TEST(DistanceField, OneDimensionalEnvelope) {
  const std::vector<double> f{4, 1e20, 0, 9, 1e20, 1e20, 2, 30};
  std::vector<double> out(f.size());
  std::vector<std::size_t> positions(f.size());
  std::vector<double> bounds(f.size() + 1);
  distance_transform_1d(f, out, positions, bounds);
  for (std::size_t q = 0; q < f.size(); ++q) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t p = 0; p < f.size(); ++p) {
      const double d = static_cast<double>(q) - static_cast<double>(p);
      best = std::min(best, d * d + f[p]);
    }
    EXPECT_EQ(out[q], best) << q;
  }
  distance_transform_1d({}, {}, {}, bounds);  // nothing to do
}

// The first number of the count is the cells that are also in the region, the second all cells
// whose centres the polygon holds. The square covers columns 0 to 2 and rows 0 to 2, nine centres,
// of which the four 'o' cells are in the region. The flat triangle and the two-point polygon
// enclose no area and so count nothing.
TEST(CellCount, CentresInsideAndInRegion) {
  BucketGrid g = bucket_of(grid_of({"......", ".oo...", ".oo...", "......"}));
  g.origin = {10, 20};
  EXPECT_EQ(count_polygon_cells(g, {{{10, 20}, {13, 20}, {13, 23}, {10, 23}}}, FillRule::NonZero),
            (CellCount{4, 9}));
  EXPECT_EQ(count_polygon_cells(g, {{{10, 20}, {13, 20}, {11, 20}}}, FillRule::NonZero),
            (CellCount{}));
  EXPECT_EQ(count_polygon_cells(g, {{{10, 20}, {13, 23}}}, FillRule::NonZero), (CellCount{}));
}

// The box has 16 wall cells around a 3 × 3 inside, so of the 49 cells 9 lie inside and 24 outside.
// With radius 1 the eight inner cells next to a wall have a squared distance of 1, which is not
// greater than 1, and just the centre with its 4 remains.
TEST(Flood, SeedsWallsRadiusAndLeaks) {
  const TextGrid t = grid_of({
      ".......",
      ".#####.",
      ".#...#.",
      ".#...#.",
      ".#...#.",
      ".#####.",
      ".......",
  });
  const std::vector<float> d = squared_distance_field(walls_of(t), t.width, t.height);
  auto flood = [&](std::size_t c, std::size_t r, double radius) {
    return flood_from_cell(t.width, t.height, r * t.width + c, t.labels, radius, d);
  };
  struct Case {
    const char* name;
    std::size_t c, r;
    double radius;
    std::size_t cells;
    // True when the flood takes in a cell on the edge of the grid. A seed that is refused floods
    // nothing and so does not leak.
    bool leaked;
  };
  const Case cases[] = {
      {"inside the box", 3, 3, 0.0, 9, false},
      {"on a wall: nothing", 1, 1, 0.0, 0, false},
      {"outside: reaches the border", 0, 0, 0.0, 24, true},
      // The centre is 2 cells from every wall (d = 4): radius 2 refuses it, just under 2 keeps
      // only the cells farther than that.
      {"seed at exactly the radius", 3, 3, 2.0, 0, false},
      {"cells at exactly the radius are walls", 3, 3, 1.0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellFlood f = flood(c.c, c.r, c.radius);
    EXPECT_EQ(static_cast<std::size_t>(std::count(f.mask.begin(), f.mask.end(), 1)), c.cells);
    EXPECT_EQ(f.leaked, c.leaked);
  }
}

TEST(GrowRegion, ChamferSteps) {
  const TextGrid t = grid_of({".......", ".......", "...o...", ".......", "......."});
  std::vector<std::uint8_t> region = t.region;
  grow_region(t.width, t.height, region, t.labels, 0.0);
  EXPECT_EQ(region, t.region);
  // 1.5 cells is 15 tenths: the orthogonal (10) and diagonal (14) neighbours, not two steps (20).
  grow_region(t.width, t.height, region, t.labels, 1.5);
  EXPECT_EQ(rows_of(region, t.width), "......./..ooo../..ooo../..ooo../.......");
  // Walls are never entered or crossed.
  const TextGrid walled = grid_of({".....", ".o#..", "....."});
  region = walled.region;
  // A radius of 2 allows a cost of 20. Column 3 of the middle row would cost exactly 20 straight
  // through the wall, but the way round over the row above takes two diagonal steps, 14 + 14 = 28,
  // so it stays free.
  grow_region(walled.width, walled.height, region, walled.labels, 2.0);
  EXPECT_EQ(rows_of(region, walled.width), "ooo../oo.../ooo..");
}

TEST(SealGapPockets, OnlyWithAGap) {
  const TextGrid t = grid_of({
      "...........",
      ".#########.",
      ".#ooo..oo#.",
      ".#ooooooo#.",
      ".#########.",
      "...........",
  });
  BucketGrid g = bucket_of(t);
  seal_gap_pockets(g);
  EXPECT_EQ(g.region, t.region);
  // The pocket between region and wall is near the lines: it joins; the outside does not.
  g.gap = 1.0;
  // The two free cells in the upper row lie right under the wall, at squared distance 1, well
  // within the reach of (1 × 1 + 2)² = 9, and they touch the region directly.
  seal_gap_pockets(g);
  EXPECT_EQ(rows_of(g.region, t.width),
            ".........../.........../..ooooooo../..ooooooo../.........../...........");
}

TEST(FillEnclosedHoles, WithinReachOrNot) {
  // A region ring around a hole holding a wall: every free cell of the hole is within reach.
  const TextGrid near = grid_of({
      "........",
      ".oooooo.",
      ".o....o.",
      ".o.##.o.",
      ".o....o.",
      ".oooooo.",
      "........",
  });
  BucketGrid g = bucket_of(near);
  // The reach is 2 cells even with a zero line width and no gap, so the limit is 4. The farthest
  // free cells are the corners of the hole, one column and one row from a wall cell, at squared
  // distance 2. The wall cells inside the hole are taken in along with the free ones.
  fill_enclosed_holes(g, 0.0);
  EXPECT_EQ(rows_of(g.region, near.width),
            "......../.oooooo./.oooooo./.oooooo./.oooooo./.oooooo./........");

  // Free cells far from the only wall, in the corner, with reach ((0 + 0) × 1 + 2)² = 4: the
  // hole stays.
  const TextGrid far = grid_of({
      "#........",
      ".ooooooo.",
      ".o.....o.",
      ".o.....o.",
      ".o.....o.",
      ".ooooooo.",
      ".........",
  });
  // The same with the grid's distance field and without it, when the holes work out their own.
  for (const bool field : {true, false}) {
    SCOPED_TRACE(field ? "with the field" : "without it");
    // The grid is rebuilt for each pass, but within a pass the three calls work on the same one.
    // That is fair because the first two must leave the region as it was.
    g = bucket_of(far);
    if (!field) g.dist2.clear();
    fill_enclosed_holes(g, 0.0);
    EXPECT_EQ(g.region, far.region);
    // A hole is filled whole or not at all. Here the cell at column 6, row 4 is the single one out
    // of reach, at 52; the next farthest, at column 6, row 3, has 36 + 9 = 45. That one cell keeps
    // all fifteen free.
    fill_enclosed_holes(g, 5.2);  // (5.2 + 2)² = 51.84, just short of 6² + 4²
    EXPECT_EQ(g.region, far.region);
    fill_enclosed_holes(g, 6.0);  // a wider line reaches (6 + 2)² = 64
    // 35 is the full 7 × 5 box: the 20 cells of the ring and the 15 of the hole.
    EXPECT_EQ(std::count(g.region.begin(), g.region.end(), 1), 35);
  }
}

TEST(ExtendUnderLines, MatchesTheDistanceRule) {
  // Region cells ('o') beside line 1 ('#', in front) and line 2 ('=', behind), taken in within
  // the reach: short ones counted per column step, a long one through the distance field.
  const auto rows = {
      "..........................................", "...#######################################",
      "...#ooooooooooooooooooo###===============.", "...#ooooooooooooooooooo###===============.",
      "...#####ooooooo#########==================", "..........oo..............................",
      "...##########################.............",
  };
  // The text grid reads '=' as free, so the labels are built again below with 2 for the second
  // line. The region and the grid's distance field still come from this first reading.
  const TextGrid t = grid_of(rows);
  std::vector<std::uint32_t> labels;
  for (const char* line : rows) {
    for (const char* ch = line; *ch; ++ch) labels.push_back(*ch == '#' ? 1 : *ch == '=' ? 2 : 0);
  }
  // With reach 0 no line cell joins, since the nearest region cell is at least 1 away. 1.5 gives
  // 2.25 and admits a diagonal neighbour at 2; 2.3 gives 5.29 and admits an offset of two and one
  // cells, at 5, but not two and two, at 8.
  for (const double reach : {0.0, 1.0, 1.5, 2.3, 30.0}) {
    SCOPED_TRACE(reach);
    BucketGrid g = bucket_of(t);
    g.labels = labels;
    // The flags are looked up by label minus one: label 1 may be taken in, label 2 may not,
    // however near it lies.
    extend_under_lines(g, {true, false}, reach);
    for (std::size_t k = 0; k < labels.size(); ++k) {
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t j = 0; j < labels.size(); ++j) {
        if (!t.region[j]) continue;
        const double dc = static_cast<double>(j % t.width) - static_cast<double>(k % t.width);
        const double dr = static_cast<double>(j / t.width) - static_cast<double>(k / t.width);
        nearest = std::min(nearest, dc * dc + dr * dr);
      }
      // Distances are measured from the region as it was before the call, so a line cell that has
      // just joined does not carry the region any further. Free cells stay out as well.
      const bool joins = t.region[k] || (labels[k] == 1 && nearest <= reach * reach);
      ASSERT_EQ(g.region[k] != 0, joins) << "cell " << k % t.width << ", " << k / t.width;
    }
  }
}

TEST(GapPoints, PairsRaysSpacingAndLimit) {
  const RegionGrid geometry{{0, 0}, 1.0, 200, 20};
  const std::vector<std::uint32_t> labels(200 * 20, 0);
  std::vector<std::uint8_t> leaking(200 * 20, 1);
  const std::vector<std::uint8_t> closing(200 * 20, 0);

  // Builds a boundary with line ends but no filled polygon, so these cases depend on the ends and
  // on the label grid passed beside them. The half width of 0.5 is what gets taken off at both
  // ends of a pair.
  auto boundary = [](std::vector<Pt> ends) {
    return BucketBoundary{{}, std::move(ends), 0.5, FillRule::NonZero};
  };
  // Ends 5 apart with half widths 0.5 each: d = 4, exactly 2 × gap 2.
  EXPECT_EQ(find_gap_points({boundary({{10, 10}}), boundary({{15, 10}})}, geometry, labels, leaking,
                            closing, 2.0),
            (std::vector<Pt>{{12.5, 10}}));
  EXPECT_TRUE(find_gap_points({boundary({{10, 10}}), boundary({{11, 10}})}, geometry, labels,
                              leaking, closing, 2.0)
                  .empty());  // d = 0
  // Midpoints the closing flood reaches are no gap of the leak.
  std::vector<std::uint8_t> closes = closing;
  // The midpoint (12.5, 10) falls in column 12 of row 10, so marking this one cell as reached by
  // the closing flood is enough to drop the pair that was found above.
  closes[10 * 200 + 12] = 1;
  EXPECT_TRUE(find_gap_points({boundary({{10, 10}}), boundary({{15, 10}})}, geometry, labels,
                              leaking, closes, 2.0)
                  .empty());

  // Twenty gaps along a row, 8 apart: at most 8 marks, none within max(gap, 4) of another.
  std::vector<BucketBoundary> row;
  // Boundary i has its ends at x = 5 + 8i and 8 + 8i, so the next boundary begins 5 units after it
  // ends, for instance from 8 to 13. Less the two half widths that is 4, which the gap of 2 still
  // allows. The last end, at 160, is inside the 200 columns.
  for (int i = 0; i < 20; ++i) row.push_back(boundary({{5.0 + 8 * i, 5}, {8.0 + 8 * i, 5}}));
  const std::vector<Pt> marks = find_gap_points(row, geometry, labels, leaking, closing, 2.0);
  ASSERT_EQ(marks.size(), 8u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    for (std::size_t j = i + 1; j < marks.size(); ++j) EXPECT_GT(distance(marks[i], marks[j]), 4.0);
  }

  // A ray from an end finds another boundary's cells.
  std::vector<std::uint32_t> wall = labels;
  // The wall fills column 20, from x = 20 to 21, under label 2, the second boundary. That boundary
  // has no ends, so pairing ends cannot give this mark. The ray from x = 16.5 meets the wall at
  // 20, and halfway between them is 18.25.
  for (std::size_t r = 0; r < 20; ++r) wall[r * 200 + 20] = 2;
  EXPECT_EQ(find_gap_points({boundary({{16.5, 10.5}}), boundary({})}, geometry, wall, leaking,
                            closing, 2.0),
            (std::vector<Pt>{{18.25, 10.5}}));
}

// The region solver on walls given as rectangles of thick lines.

// The four sides of the frame (x0, y0)–(x1, y1), each a filled band of width 2 around its line,
// leaving out the top side between x = open_from and open_to when they differ.
std::vector<BucketBoundary> frame_walls(double x0, double y0, double x1, double y1,
                                        double open_from = 0, double open_to = 0) {
  // The rectangle grows by 1 on all four sides, past the ends too, so neighbouring sides overlap
  // at the corners and leave no crack. Points must be given left to right and top to bottom. The
  // side from (0, 30) to (40, 30) covers x from -1 to 41 and y from 29 to 31.
  auto band = [](double ax, double ay, double bx, double by) {
    return BucketBoundary{
        {{{ax - 1, ay - 1}, {bx + 1, ay - 1}, {bx + 1, by + 1}, {ax - 1, by + 1}}},
        {},
        1.0,
        FillRule::NonZero};
  };
  std::vector<BucketBoundary> walls{band(x0, y1, x1, y1), band(x0, y0, x0, y1),
                                    band(x1, y0, x1, y1)};
  if (open_from < open_to) {
    BucketBoundary left = band(x0, y0, open_from, y0);
    // The end lies on the line itself while the band runs 1 unit beyond it. For an opening from 18
    // to 24 the bands therefore stop at 19 and 23, which leaves the 4 free units. The ends are
    // given just at the opening, where a gap mark is expected.
    left.ends = {{open_from, y0}};
    BucketBoundary right = band(open_to, y0, x1, y0);
    right.ends = {{open_to, y0}};
    walls.push_back(left);
    walls.push_back(right);
  } else {
    walls.push_back(band(x0, y0, x1, y0));
  }
  return walls;
}

TEST(BucketRegion, MissesAndFinds) {
  using Kind = RegionMiss::Kind;
  const auto closed = frame_walls(0, 0, 40, 30);
  const auto open = frame_walls(0, 0, 40, 30, 18, 24);  // an opening 4 units wide between the bands
  // The post stretches the box around the lines out to x = 62. The click at (50, 15) then lies
  // inside the box but between the frame and the post, which tests a click outside every area
  // rather than one outside the box.
  auto with_post = closed;
  with_post.push_back(
      BucketBoundary{{{{60, 0}, {62, 0}, {62, 2}, {60, 2}}}, {}, 1.0, FillRule::NonZero});
  struct Case {
    const char* name;
    std::vector<BucketBoundary> walls;
    Pt click;
    double gap;
    // No value means that the region must be found; found_gap is then compared with the gap the
    // solver reports, which can be smaller than the gap asked for.
    std::optional<Kind> miss;
    double found_gap = 0.0;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the wide-open frame the bands leave 36 units free, so a flood needs a radius of 18 to be
  // stopped there, but the click is only 14 units from the nearest band. Any radius that closes
  // the opening also refuses the click, hence a miss without a leak. For the gap of 500, the radii
  // 96, 48 and 24 all exceed those 14 units, and 12 is the first to fit.
  const Case cases[] = {
      {"no boundary", {}, {5, 5}, 0, Kind::NothingEncloses},
      {"only points that are not numbers",
       {BucketBoundary{{{{nan, 0}, {1, nan}, {nan, nan}}}, {}, 1, {}}},
       {0, 0},
       0,
       Kind::NothingEncloses},
      {"on the edge of the lines' box", closed, {-1, 15}, 0, Kind::NothingEncloses},
      {"a click that is not a number", closed, {nan, 15}, 0, Kind::NothingEncloses},
      {"outside every area", with_post, {50, 15}, 0, Kind::NothingEncloses},
      {"on a line", closed, {0, 15}, 0, Kind::OnLine},
      {"inside a closed frame", closed, {20, 15}, 0, std::nullopt, 0.0},
      {"a closed frame needs no gap", closed, {20, 15}, 5, std::nullopt, 0.0},
      {"an opening and no gap leaks", open, {20, 15}, 0, Kind::Leak},
      {"a gap closes the opening", open, {20, 15}, 3, std::nullopt, 3.0},
      // 96 units are 384 cells; halved to 48 cells, below the click's 56 cells from the lines.
      {"a gap past 96 counts as 96, halved until it fits", open, {20, 15}, 500, std::nullopt, 12.0},
      {"a gap larger than the frame: nothing",
       frame_walls(0, 0, 40, 30, 1, 39),
       {20, 15},
       0,
       Kind::NothingEncloses},
      // A box whose area overflows leaves no cells per unit; a sliver would pass the budget.
      {"lines spread past any grid",
       frame_walls(-1e300, -1e300, 1e300, 1e300),
       {0, 0},
       0,
       Kind::NothingEncloses},
      {"lines along a sliver a billion units long",
       frame_walls(0, 0, 1e9, 1),
       {5e8, 0.5},
       0,
       Kind::NothingEncloses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = find_bucket_region(c.walls, c.click, c.gap);
    if (c.miss) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().kind, *c.miss);
      continue;
    }
    // The assertion must come before the result is dereferenced; it ends the test if there is no
    // region, and prints the kind of miss as a number.
    ASSERT_TRUE(result.has_value()) << static_cast<int>(result.error().kind);
    EXPECT_EQ(result->gap, c.found_gap);
    EXPECT_LE(result->scale, 4.0);
    const RegionGrid geometry = result->geometry();
    // The region holds the click and reaches out towards the lines on every side, and holds
    // nothing outside the frame.
    auto in_region = [&](Pt p) {
      // The conversion cuts off the fraction and needs a point that is not left of or above the
      // origin. The probes at -3 below therefore count on a grid that reaches at least 3 units
      // beyond the frame's lines.
      const auto col = static_cast<std::size_t>((p.x - geometry.origin.x) * geometry.scale);
      const auto row = static_cast<std::size_t>((p.y - geometry.origin.y) * geometry.scale);
      return result->region[row * geometry.width + col] != 0;
    };
    EXPECT_TRUE(in_region(c.click));
    // These probes are 2 units from the inner edge of a band. With a gap of 12 the flood alone
    // stays more than 12 units away from the lines, so they pass only if the region is grown back
    // afterwards.
    for (Pt p : {Pt{3, 15}, Pt{37, 15}, Pt{20, 3}, Pt{20, 27}}) EXPECT_TRUE(in_region(p));
    EXPECT_FALSE(in_region({-3, 15}));
    EXPECT_FALSE(in_region({20, -3}));
    // Every wall must be reported as touching: four for the closed frame, five for the open one,
    // whose top side comes in two pieces.
    EXPECT_EQ(result->touching.size(), c.walls.size());
    EXPECT_TRUE(result->outlines.empty());
  }

  // The leak's suggested gap is the first radius of 1, 1.5, 2.25, … units whose flood stays
  // inside, rounded up; the mark sits in the opening.
  const auto leak = find_bucket_region(open, {20, 15}, 0);
  ASSERT_FALSE(leak.has_value());
  // The opening is 4 units wide, so a flood gets through while its radius is below 2. Radii 1 and
  // 1.5 leak, 2.25 holds, and rounding up gives 3.
  EXPECT_EQ(leak.error().suggested_gap, 3.0);
  ASSERT_EQ(leak.error().marks.size(), 1u);
  // The ends of the opening are at x = 18 and 24 on the line y = 0, which puts the middle at (21,
  // 0).
  EXPECT_NEAR(leak.error().marks[0].x, 21, 1.0);
  EXPECT_NEAR(leak.error().marks[0].y, 0, 0.5);
}

// Random grids against the rules written out cell by cell.

// Squared distance from each cell to the nearest cell the predicate holds for, by brute force;
// infinity without one.
template <typename IsSource>
std::vector<double> brute_distances(std::size_t width, std::size_t height, IsSource&& is_source) {
  // Where there is no source the infinity stays, and a test of the form "distance <= reach²" then
  // fails for every cell. The random tests lean on this when their region comes out empty.
  std::vector<double> out(width * height, std::numeric_limits<double>::infinity());
  for (std::size_t j = 0; j < out.size(); ++j) {
    if (!is_source(j)) continue;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const double dc = static_cast<double>(j % width) - static_cast<double>(k % width);
      const double dr = static_cast<double>(j / width) - static_cast<double>(k / width);
      out[k] = std::min(out[k], dc * dc + dr * dr);
    }
  }
  return out;
}

// The cells 4-connected to the starts through cells that `pass` admits, marked in `mark` (which
// already holds the cells to keep out), and handed to `visit`.
template <typename Pass, typename Visit>
void brute_flood(std::size_t width, std::size_t height, std::vector<std::size_t> starts,
                 std::vector<std::uint8_t>& mark, Pass&& pass, Visit&& visit) {
  std::deque<std::size_t> queue;
  for (std::size_t s : starts) {
    // Starts that are already marked or not admitted are dropped, so duplicates do no harm. Cells
    // are marked when they enter the queue, not when they leave it; otherwise a cell with several
    // flooded neighbours would be queued and visited more than once.
    if (mark[s] || !pass(s)) continue;
    mark[s] = 1;
    queue.push_back(s);
  }
  while (!queue.empty()) {
    const std::size_t i = queue.front();
    queue.pop_front();
    visit(i);
    const std::size_t c = i % width;
    const std::size_t r = i / width;
    std::size_t next[4];
    std::size_t n = 0;
    // The column checks keep a step from running over the end of a row into the next one, and the
    // checks against 0 keep the unsigned index from wrapping.
    if (c > 0) next[n++] = i - 1;
    if (c + 1 < width) next[n++] = i + 1;
    if (r > 0) next[n++] = i - width;
    if (r + 1 < height) next[n++] = i + width;
    for (std::size_t k = 0; k < n; ++k) {
      if (mark[next[k]] || !pass(next[k])) continue;
      mark[next[k]] = 1;
      queue.push_back(next[k]);
    }
  }
}

std::vector<std::size_t> border_cells(std::size_t width, std::size_t height) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < width * height; ++i) {
    const std::size_t c = i % width;
    const std::size_t r = i / width;
    if (c == 0 || r == 0 || c + 1 == width || r + 1 == height) out.push_back(i);
  }
  return out;
}

// A grid of the given size with labels 1 … 3 in random bars, blobs and single cells; `density`
// in percent of the cells a scatter of single walls covers.
TextGrid random_walls(std::mt19937& rng, std::size_t width, std::size_t height, unsigned density) {
  TextGrid g;
  g.width = width;
  g.height = height;
  g.labels.assign(width * height, 0);
  g.region.assign(width * height, 0);
  // Plain remainders of the generator are used on purpose of repeatability: the output of mt19937
  // is fixed by the standard, that of the library's distributions is not. An extra or reordered
  // draw changes all the grids that follow. n must not be zero.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::size_t bars = 3 + below(6);
  for (std::size_t b = 0; b < bars; ++b) {
    const auto label = static_cast<std::uint32_t>(1 + below(3));
    const std::size_t c0 = below(width);
    const std::size_t r0 = below(height);
    const bool across = below(2) == 0;
    const std::size_t len = 3 + below(across ? width : height);
    const std::size_t thick = 1 + below(3);
    for (std::size_t t = 0; t < len; ++t) {
      for (std::size_t k = 0; k < thick; ++k) {
        const std::size_t c = across ? c0 + t : c0 + k;
        const std::size_t r = across ? r0 + k : r0 + t;
        // A bar may start near the edge and be longer than the room left, so it is clipped here.
        // Without the column check it would go on at the start of the next row.
        if (c < width && r < height) g.labels[r * width + c] = label;
      }
    }
  }
  for (std::size_t i = 0; i < g.labels.size(); ++i) {
    if (below(100) < density) g.labels[i] = static_cast<std::uint32_t>(1 + below(3));
  }
  return g;
}

BucketGrid grid_with(const TextGrid& t, std::vector<std::uint8_t> region, double gap,
                     double scale) {
  // The distance field is computed from the walls alone, so replacing the region afterwards does
  // not make it stale.
  BucketGrid g = bucket_of(t, gap);
  g.region = std::move(region);
  g.scale = scale;
  return g;
}

TEST(RandomGrids, FloodsFollowTheCellRule) {
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t width = 8 + rng() % 40;
    const std::size_t height = 8 + rng() % 30;
    const TextGrid t = random_walls(rng, width, height, static_cast<unsigned>(rng() % 30));
    const std::vector<float> d = squared_distance_field(walls_of(t), width, height);
    const double radius = trial % 3 == 0 ? 0.0 : static_cast<double>(rng() % 30) / 10.0;
    const std::size_t seed = rng() % (width * height);
    const CellFlood f = flood_from_cell(width, height, seed, t.labels, radius, d);

    auto admits = [&](std::size_t i) {
      // A radius of 0 asks for free cells and ignores the field. Otherwise a cell exactly at the
      // radius is refused: with radius 2.0 a squared distance of 4 is out and 5 is in. A seed that
      // fails this leaves both masks empty and no leak.
      return t.labels[i] == 0 && (radius <= 0.0 || static_cast<double>(d[i]) > radius * radius);
    };
    std::vector<std::uint8_t> mark(width * height, 0);
    bool leaked = false;
    brute_flood(width, height, {seed}, mark, admits, [&](std::size_t i) {
      const std::size_t c = i % width;
      const std::size_t r = i / width;
      leaked = leaked || c == 0 || r == 0 || c + 1 == width || r + 1 == height;
    });
    ASSERT_EQ(rows_of(f.mask, width), rows_of(mark, width));
    EXPECT_EQ(f.leaked, leaked);
  }
}

TEST(RandomGrids, EnclosedHolesFollowTheCellRule) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t width = 8 + rng() % 40;
    const std::size_t height = 8 + rng() % 30;
    const TextGrid t = random_walls(rng, width, height, static_cast<unsigned>(rng() % 10));
    // A region of random boxes with random holes punched out of them.
    std::vector<std::uint8_t> region(width * height, 0);
    for (int b = 0; b < 4; ++b) {
      const std::size_t c0 = rng() % width;
      const std::size_t r0 = rng() % height;
      const std::size_t c1 = std::min(width, c0 + 3 + rng() % width);
      const std::size_t r1 = std::min(height, r0 + 3 + rng() % height);
      for (std::size_t r = r0; r < r1; ++r) {
        for (std::size_t c = c0; c < c1; ++c) region[r * width + c] = 1;
      }
    }
    for (std::size_t i = 0; i < region.size(); ++i) {
      if (rng() % 100 < 15) region[i] = 0;
    }
    const double half_width = static_cast<double>(rng() % 20) / 10.0;
    const double gap = trial % 2 ? 0.0 : static_cast<double>(rng() % 10) / 10.0;
    const double scale = 1.0 + static_cast<double>(rng() % 3) / 2.0;

    std::vector<std::uint8_t> expected = region;
    {
      const std::vector<double> to_lines =
          brute_distances(width, height, [&](std::size_t i) { return t.labels[i] != 0; });
      // Line width and gap are in units, the extra 2 in cells. A half width of 1.5 with a gap of
      // 0.5 at scale 2 gives 2 × 2 + 2 = 6 cells, a limit of 36. The limit is narrowed to float so
      // that it is compared in the same precision as the distances.
      const double reach = (half_width + gap) * scale + 2.0;
      const auto limit = static_cast<float>(reach * reach);
      // The marks start as a copy of the region, which keeps the flood out of it. After the flood
      // from the border, cells that are still unmarked cannot reach the border and so belong to
      // holes. Walls do not stop this flood; the region alone does.
      std::vector<std::uint8_t> mark = region;
      auto not_region = [&](std::size_t i) { return region[i] == 0; };
      brute_flood(width, height, border_cells(width, height), mark, not_region, [](std::size_t) {});
      for (std::size_t i = 0; i < region.size(); ++i) {
        if (mark[i]) continue;
        std::vector<std::size_t> hole;
        // Collecting a hole also marks it, so the loop does not start again from another of its
        // cells.
        brute_flood(width, height, {i}, mark, not_region,
                    [&](std::size_t k) { hole.push_back(k); });
        const bool within = std::all_of(hole.begin(), hole.end(), [&](std::size_t k) {
          return t.labels[k] != 0 ||
                 (std::isfinite(to_lines[k]) && static_cast<float>(to_lines[k]) <= limit);
        });
        if (within) {
          for (std::size_t k : hole) expected[k] = 1;
        }
      }
    }
    // Both runs must give the same picture: clearing the field may change how the distances are
    // obtained, not which holes are filled.
    for (const bool field : {true, false}) {
      SCOPED_TRACE(field ? "with the field" : "without it");
      BucketGrid g = grid_with(t, region, gap, scale);
      if (!field) g.dist2.clear();
      fill_enclosed_holes(g, half_width);
      ASSERT_EQ(rows_of(g.region, width), rows_of(expected, width));
    }
  }
}

TEST(RandomGrids, GapPocketsFollowTheCellRule) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t width = 8 + rng() % 40;
    const std::size_t height = 8 + rng() % 30;
    const TextGrid t = random_walls(rng, width, height, static_cast<unsigned>(rng() % 12));
    // The region a flood with a gap radius reaches, so pockets lie between it and the lines.
    const std::vector<float> d = squared_distance_field(walls_of(t), width, height);
    const double radius = 1.0 + static_cast<double>(rng() % 20) / 10.0;
    std::size_t seed = rng() % (width * height);
    // Looks for a free cell with enough clearance in steps of 7, stopping after as many steps as
    // there are cells. When 7 divides the number of cells it visits just a part of them, so the
    // seed may still be unfit; the region is then empty, nothing touches it, and nothing is
    // sealed.
    for (std::size_t k = 0;
         k < width * height && !(t.labels[seed] == 0 && d[seed] > radius * radius); ++k) {
      seed = (seed + 7) % (width * height);
    }
    std::vector<std::uint8_t> region =
        flood_from_cell(width, height, seed, t.labels, radius, d).mask;
    const double scale = 1.0 + static_cast<double>(rng() % 3) / 2.0;
    // Dividing by the scale here and multiplying by it again in the reach brings back the flood's
    // radius in cells: radius 2.0 gives a reach of 4 and a limit of 16.
    const double gap = radius / scale;

    std::vector<std::uint8_t> expected = region;
    {
      const std::vector<double> to_region =
          brute_distances(width, height, [&](std::size_t i) { return region[i] != 0; });
      auto open = [&](std::size_t i) { return region[i] == 0 && t.labels[i] == 0; };
      std::vector<std::uint8_t> mark(width * height, 0);
      // The outside is flooded from the border but kept more than 2 cells away from the region.
      // Cells one or two straight steps from the region, at 1 and 4, stay unmarked even when they
      // are open to the outside, and so can still form a pocket.
      brute_flood(
          width, height, border_cells(width, height), mark,
          [&](std::size_t i) { return open(i) && to_region[i] > 4.0; }, [](std::size_t) {});
      const double reach = gap * scale + 2.0;
      const auto limit = static_cast<float>(reach * reach);
      for (std::size_t i = 0; i < region.size(); ++i) {
        if (mark[i] || !open(i)) continue;
        std::vector<std::size_t> component;
        // The outside is already marked, so the component ends where the border flood came to a
        // stop and holds just the leftover cells.
        brute_flood(width, height, {i}, mark, open, [&](std::size_t k) { component.push_back(k); });
        const bool near_lines = std::all_of(component.begin(), component.end(),
                                            [&](std::size_t k) { return d[k] <= limit; });
        // Only the four direct neighbours count. A leftover strip on the far side of a wall can be
        // near both the lines and the region, yet it does not join because the wall lies between
        // them.
        const bool touches = std::any_of(component.begin(), component.end(), [&](std::size_t k) {
          const std::size_t c = k % width;
          const std::size_t r = k / width;
          return (c > 0 && region[k - 1]) || (c + 1 < width && region[k + 1]) ||
                 (r > 0 && region[k - width]) || (r + 1 < height && region[k + width]);
        });
        if (near_lines && touches) {
          for (std::size_t k : component) expected[k] = 1;
        }
      }
    }
    BucketGrid g = grid_with(t, region, gap, scale);
    seal_gap_pockets(g);
    ASSERT_EQ(rows_of(g.region, width), rows_of(expected, width));
  }
}

TEST(RandomGrids, LinesInFrontFollowTheDistanceRule) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t width = 8 + rng() % 50;
    const std::size_t height = 8 + rng() % 30;
    const TextGrid t = random_walls(rng, width, height, static_cast<unsigned>(rng() % 20));
    std::size_t seed = rng() % (width * height);
    // Steps on by one until the seed is free, visiting each cell at most once. On a grid without a
    // free cell the seed stays on a wall and the region is empty.
    for (std::size_t k = 0; k < width * height && t.labels[seed] != 0; ++k)
      seed = (seed + 1) % (width * height);
    // The flood gets an empty distance field here, which goes with the radius of 0.
    const std::vector<std::uint8_t> region =
        flood_from_cell(width, height, seed, t.labels, 0.0, {}).mask;
    const std::vector<bool> in_front{rng() % 2 == 0, true, rng() % 2 == 0};
    // Short reaches, counted per column step, and long ones, through the distance field.
    const double reach = trial % 4 == 0 ? 25.0 + static_cast<double>(rng() % 100) / 10.0
                                        : static_cast<double>(rng() % 80) / 10.0;
    const std::vector<double> to_region =
        brute_distances(width, height, [&](std::size_t i) { return region[i] != 0; });
    BucketGrid g = grid_with(t, region, 0.0, 1.0);
    extend_under_lines(g, in_front, reach);
    for (std::size_t k = 0; k < region.size(); ++k) {
      const std::uint32_t label = t.labels[k];
      // The label must be tested for 0 before it is used as an index, since label minus one would
      // wrap for a free cell.
      const bool joins =
          region[k] || (label != 0 && in_front[label - 1] && to_region[k] <= reach * reach);
      ASSERT_EQ(g.region[k] != 0, joins) << "cell " << k % width << ", " << k / width;
    }
  }
}

TEST(RandomGrids, GrowBackFollowsTheChamferRule) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const std::size_t width = 8 + rng() % 40;
    const std::size_t height = 8 + rng() % 30;
    const TextGrid t = random_walls(rng, width, height, static_cast<unsigned>(rng() % 15));
    std::size_t seed = rng() % (width * height);
    for (std::size_t k = 0; k < width * height && t.labels[seed] != 0; ++k)
      seed = (seed + 1) % (width * height);
    const std::vector<float> d = squared_distance_field(walls_of(t), width, height);
    // The radius of 1.5 leaves a margin of free cells along the walls for the region to grow back
    // into. The seed is known to be free but may be too close to a wall, in which case the region
    // is empty and must stay so.
    std::vector<std::uint8_t> region = flood_from_cell(width, height, seed, t.labels, 1.5, d).mask;
    const double radius = static_cast<double>(rng() % 60) / 10.0;

    // Shortest 10/14 paths from every region cell through free cells, by plain relaxation.
    const auto limit = static_cast<std::uint32_t>(std::ceil(radius * 10));
    constexpr std::uint32_t far = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> cost(width * height, far);
    for (std::size_t i = 0; i < cost.size(); ++i) {
      if (region[i]) cost[i] = 0;
    }
    // Passes over the whole grid repeat until one changes nothing. Costs only go down, so this
    // ends, and the order in which cells are visited does not affect the final costs.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 0; i < cost.size(); ++i) {
        // Cells not reached yet must be skipped: adding 10 to the largest 32-bit value would wrap
        // to 9 and look like a very cheap path.
        if (cost[i] == far) continue;
        for (int dr = -1; dr <= 1; ++dr) {
          for (int dc = -1; dc <= 1; ++dc) {
            const auto c = static_cast<std::ptrdiff_t>(i % width) + dc;
            const auto r = static_cast<std::ptrdiff_t>(i / width) + dr;
            if ((dc == 0 && dr == 0) || c < 0 || r < 0 || c >= static_cast<std::ptrdiff_t>(width) ||
                r >= static_cast<std::ptrdiff_t>(height)) {
              continue;
            }
            const auto n = static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
            const std::uint32_t next = cost[i] + (dc != 0 && dr != 0 ? 14 : 10);
            // Just the cell being entered is checked for a wall, so a diagonal step may slip
            // between two wall cells that meet at a corner. A cost equal to the limit is still
            // allowed: 2.0 cells give 20 and admit two straight steps.
            if (t.labels[n] != 0 || next > limit || next >= cost[n]) continue;
            cost[n] = next;
            changed = true;
          }
        }
      }
    }
    std::vector<std::uint8_t> expected(width * height, 0);
    for (std::size_t i = 0; i < cost.size(); ++i) expected[i] = cost[i] != far ? 1 : 0;
    if (limit < 10) expected = region;  // not even one step fits

    // The region is changed in place, so the expected mask has to be worked out from it before
    // this call.
    grow_region(width, height, region, t.labels, radius);
    ASSERT_EQ(rows_of(region, width), rows_of(expected, width));
  }
}

}  // namespace
}  // namespace kinu::core
