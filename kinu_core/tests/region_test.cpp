/*
 * Checks the path from polygons to regions and back at several levels: polygons turned into row
 * spans, cell masks traced into closed loops, a loop fitted with a contour, polygon sets split
 * into planar regions, and a stroke turned into a filled shape. The low-level tests go through
 * small helpers that collect spans from a callback or build a mask from text, so the expected
 * cells can be read off the test. The stroke tests work on whole paths and compare contour counts,
 * bounding boxes and single probe points, with tolerances because tracing rounds corners slightly.
 */
#include "region.hpp"

#include "geometry_fixtures.hpp"
#include "path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kinu::core {
namespace {

using fixtures::straight;
using fixtures::stroke_of;
using fixtures::stroked;

// One filled run in a row, with columns half open: {0, 0, 2} covers columns 0 and 1. The defaulted
// comparison is what lets EXPECT_EQ compare whole vectors of runs.
struct RowSpan {
  std::size_t row, c0, c1;
  bool operator==(const RowSpan&) const = default;
};

// Keeps the runs in the order the rasterizer reports them, so the comparisons in the tests fix
// that order as well as the runs themselves.
std::vector<RowSpan> spans_of(const std::vector<Polyline>& polys, FillRule rule, std::size_t w,
                              std::size_t h) {
  std::vector<RowSpan> out;
  rasterize_polygons(polys, rule, w, h, [&](std::size_t r, std::size_t a, std::size_t b) {
    out.push_back({r, a, b});
  });
  return out;
}

// A mask drawn as text rows, '#' set; with its per-row spans.
struct Mask {
  std::size_t width = 0;
  std::size_t height = 0;
  // Row by row from the top, 1 for set and 0 for unset, so the cell at column c of row r is at r *
  // width + c.
  std::vector<std::uint8_t> cells;
  // One entry for each row, empty where the row has no set cell. It must describe the same cells
  // as the flat array, since the tracer is given both.
  std::vector<std::vector<ColumnSpan>> rows;
};

Mask mask_of(std::initializer_list<const char*> text) {
  Mask m;
  for (const char* line : text) {
    const std::string row(line);
    // The last row decides the width, so all rows of a drawing must have the same length, or the
    // flat cell array no longer matches width times height.
    m.width = row.size();
    std::vector<ColumnSpan> spans;
    for (std::size_t c = 0; c < row.size(); ++c) {
      m.cells.push_back(row[c] == '#' ? 1 : 0);
      if (row[c] != '#') continue;
      // A set cell after a set cell lengthens the open run: "##" first gives {0, 1}, then its
      // right end moves to 2. The earlier cell has already pushed a run, so back() has something
      // to refer to.
      if (c > 0 && row[c - 1] == '#') {
        spans.back().right = c + 1;
      } else {
        spans.push_back({c, c + 1});
      }
    }
    // Pushed even when empty, so that the index into rows stays the row number.
    m.rows.push_back(spans);
    ++m.height;
  }
  return m;
}

std::vector<Polyline> trace(const Mask& m, double scale) {
  const RegionGrid grid{{0, 0}, scale, m.width, m.height};
  return trace_span_outlines(grid, m.cells, 0, m.rows);
}

TEST(Rasterize, CellCentresDecide) {
  // Centres at 0.5, 1.5, 2.5: one on the left edge is in, one on the right edge is out.
  const std::vector<Polyline> square{{{0.5, 0.5}, {2.5, 0.5}, {2.5, 2.5}, {0.5, 2.5}}};
  // The same edge rule holds downwards: the centre of row 0 at y 0.5 lies on the top edge and
  // counts, while that of row 2 at 2.5 lies on the bottom edge and does not.
  EXPECT_EQ(spans_of(square, FillRule::NonZero, 10, 10),
            (std::vector<RowSpan>{{0, 0, 2}, {1, 0, 2}}));
  // Spans are clipped to the grid.
  const std::vector<Polyline> wide{{{-5, 0}, {50, 0}, {50, 1}, {-5, 1}}};
  EXPECT_EQ(spans_of(wide, FillRule::NonZero, 4, 3), (std::vector<RowSpan>{{0, 0, 4}}));
  // Nothing from horizontal edges only, or fewer than three points.
  EXPECT_TRUE(spans_of({{{0, 1}, {5, 1}, {9, 1}}}, FillRule::NonZero, 10, 10).empty());
  EXPECT_TRUE(spans_of({{{0, 0}, {5, 5}}}, FillRule::NonZero, 10, 10).empty());
}

TEST(Rasterize, OverlapByFillRule) {
  const std::vector<Polyline> two{{{0, 0}, {4, 0}, {4, 1}, {0, 1}},
                                  {{2, 0}, {6, 0}, {6, 1}, {2, 1}}};
  // Columns 2 and 3 are covered twice, which is even, so they drop out and leave 0 to 2 and 4 to
  // 6.
  EXPECT_EQ(spans_of(two, FillRule::EvenOdd, 10, 10), (std::vector<RowSpan>{{0, 0, 2}, {0, 4, 6}}));
  // Both squares wind the same way, so the shared columns have winding 2 and stay. The result must
  // be one run, not two that touch.
  EXPECT_EQ(spans_of(two, FillRule::NonZero, 10, 10), (std::vector<RowSpan>{{0, 0, 6}}));
}

TEST(TraceOutlines, AreaFilterAndConnectivity) {
  EXPECT_TRUE(trace(mask_of({"...", ".#.", "..."}), 1.0).empty());  // a diamond of area 0.5
  const Mask block = mask_of({"....", ".##.", ".##.", "...."});
  const auto loops = trace(block, 1.0);
  ASSERT_EQ(loops.size(), 1u);
  // Each corner of the block is cut across, so the four corners give two points each.
  EXPECT_EQ(loops[0].size(), 8u);
  // With its four corners cut, the 2 by 2 block encloses 4 - 4 * 0.125 = 3.5 cells²: enough for
  // the threshold at scale 1, too little here.
  EXPECT_TRUE(trace(block, 2.0).empty());  // threshold 4 cells² at scale 2
  // Two blocks touching only at a corner stay two loops.
  EXPECT_EQ(trace(mask_of({"##..", "##..", "..##", "..##"}), 1.0).size(), 2u);
}

TEST(TraceOutlines, HolesRunTheOtherWay) {
  const auto ring = trace(
      mask_of({"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"}), 1.0);
  ASSERT_EQ(ring.size(), 2u);
  // The product is negative only if the signs differ, so the test depends neither on which loop
  // comes first nor on which direction the outer one takes.
  EXPECT_LT(signed_area(ring[0]) * signed_area(ring[1]), 0.0);
  // Around a single unset cell only the outer loop survives.
  EXPECT_EQ(trace(mask_of({"###", "#.#", "###"}), 1.0).size(), 1u);
}

TEST(TraceOutlines, MapsIntoStageCoordinates) {
  const Mask block = mask_of({"....", ".##.", ".##.", "...."});
  const auto loops =
      trace_span_outlines({{100, 200}, 1.0, block.width, block.height}, block.cells, 0, block.rows);
  ASSERT_EQ(loops.size(), 1u);
  // The block fills columns and rows 1 and 2, so its outline runs from 101 to 103 across and 201
  // to 203 down. The extra 0.1 leaves room for rounding.
  for (Pt p : loops[0]) {
    EXPECT_GT(p.x, 100.9);
    EXPECT_LT(p.x, 103.1);
    EXPECT_GT(p.y, 200.9);
    EXPECT_LT(p.y, 203.1);
  }
}

TEST(FitOutline, SquareStartsAtACorner) {
  // Traced from the middle of the bottom edge; the first corner met is (15, 0).
  Polyline square;
  // Seven points from (8, 0) to (14, 0). The last loop below ends at (7, 0), so the start is not
  // repeated and the closing step is left implied.
  for (int i = 3; i < 10; ++i) square.push_back({5.0 + i, 0});
  for (int i = 0; i < 10; ++i) square.push_back({15, static_cast<double>(i)});
  for (int i = 0; i < 10; ++i) square.push_back({15.0 - i, 10});
  for (int i = 0; i < 10; ++i) square.push_back({5, 10.0 - i});
  for (int i = 0; i < 3; ++i) square.push_back({5.0 + i, 0});
  const auto c = fit_outline_contour(square, 0.05, 17);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->closed);
  EXPECT_EQ(c->nodes.front().p, (Pt{15, 0}));
  // Ids count up from the 17 passed in, in node order, and the nodes carry the neutral weight 1.
  for (std::size_t i = 0; i < c->nodes.size(); ++i) {
    EXPECT_EQ(c->nodes[i].id, 17 + i);
    EXPECT_EQ(c->nodes[i].w, 1.0f);
  }
  EXPECT_FALSE(fit_outline_contour(std::vector<Pt>{{0, 0}, {1, 1}}, 0.05, 0));
}

TEST(PlanarRegions, PiecesAndTheirOrder) {
  // Two squares touching at one corner are two regions.
  const std::vector<Polyline> corner{{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                     {{10, 10}, {20, 10}, {20, 20}, {10, 20}}};
  EXPECT_EQ(planar_regions({{corner, false}}).size(), 2u);
  // Of 300 separate squares the first 256 from the left are kept.
  std::vector<Polyline> many;
  for (int i = 0; i < 300; ++i) {
    // Squares 2 wide at steps of 4 leave gaps of 2, so no two of them can merge.
    const double x = i * 4.0;
    many.push_back({{x, 0}, {x + 2, 0}, {x + 2, 2}, {x, 2}});
  }
  const auto regions = planar_regions({{many, false}});
  ASSERT_EQ(regions.size(), 256u);
  EXPECT_LT(regions.front()[0].nodes[0].p.x, 3.0);
  // The last one kept is number 255 counted from 0. It spans x 1020 to 1022, so a node on its edge
  // is within 1.5 of 1021.
  EXPECT_NEAR(regions.back()[0].nodes[0].p.x, 255 * 4.0 + 1, 1.5);
  EXPECT_TRUE(planar_regions({}).empty());
  EXPECT_TRUE(planar_regions({{{{{0, 0}}}, false}}).empty());
}

TEST(StrokeAsFill, StrokerRouteCapsAndJoins) {
  struct Case {
    const char* name;
    VectorPath path;
    std::size_t contours;
    Rect box;
  };
  const Case cases[] = {
      {"butt line: a 100 × 10 rectangle",
       stroked(straight({{0, 0}, {100, 0}}), stroke_of(10, LineCap::Butt)),
       1,
       {0, -5, 100, 5}},
      {"square caps reach half a width further",
       stroked(straight({{0, 0}, {100, 0}}), stroke_of(10, LineCap::Square, LineJoin::Miter)),
       1,
       {-5, -5, 105, 5}},
      {"mitered square outline: border and hole",
       stroked(straight({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true),
               stroke_of(10, LineCap::Butt, LineJoin::Miter)),
       2,
       {-5, -5, 105, 105}},
      {"round caps with round joins go through the brush outline",
       stroked(straight({{0, 0}, {100, 0}}), stroke_of(10, LineCap::Round, LineJoin::Round)),
       1,
       {-5, -5, 105, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shape = stroke_as_fill(c.path);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->contours.size(), c.contours);
    // The box is taken from the traced result, hence the tolerance of 0.3 on each side.
    const Rect box = *bounds(*shape);
    EXPECT_NEAR(box.x0, c.box.x0, 0.3);
    EXPECT_NEAR(box.y0, c.box.y0, 0.3);
    EXPECT_NEAR(box.x1, c.box.x1, 0.3);
    EXPECT_NEAR(box.y1, c.box.y1, 0.3);
  }
  // Index 2 is the mitered square, and index 0 further down is the butt line, so reordering the
  // table changes what these probes test.
  const auto ring = stroke_as_fill(cases[2].path);
  EXPECT_FALSE(hit_test(*ring, 50, 50, 0.0));  // the hole stays empty under even-odd
  EXPECT_TRUE(hit_test(*ring, 0, 50, 0.0));
  // (-4, -4) is about 5.66 from the corner at the origin, more than the half width of 5, so a
  // round join would not reach it.
  EXPECT_TRUE(hit_test(*ring, -4, -4, 0.0));  // the miter's corner
  // The rectangle's corners are only slightly rounded by the tracing.
  const auto rect = stroke_as_fill(cases[0].path);
  EXPECT_TRUE(hit_test(*rect, 0.5, 4.5, 0.0));
  // Half a unit beyond the butt end, where a square or round cap would still cover it.
  EXPECT_FALSE(hit_test(*rect, -0.5, 0, 0.0));
}

TEST(StrokeAsFill, KeepsIdentityAndSamples) {
  VectorPath p =
      stroked(straight({{0, 0}, {50, 20}}), stroke_of(6, LineCap::Butt, LineJoin::Bevel));
  p.samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 1, 0, 0, 0}});
  const auto shape = stroke_as_fill(p);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->id, p.id);
  EXPECT_EQ(shape->samples, p.samples);  // the same shared list, not a copy
  EXPECT_FALSE(shape->stroke);
  EXPECT_EQ(shape->fill, p.stroke->paint);
  EXPECT_EQ(shape->fill_rule, FillRule::EvenOdd);
  // The counter is not reset between contours, so node ids must be unique and consecutive over the
  // whole shape.
  std::uint32_t id = 0;
  for (const Contour& c : shape->contours) {
    for (const PathNode& n : c.nodes) EXPECT_EQ(n.id, id++);
  }
}

TEST(StrokeAsFill, CrossingsUniteAndNothingGivesNone) {
  // A stroke crossing itself unites into one piece before it is split.
  const VectorPath cross = stroked(straight({{0, 0}, {100, 100}, {100, 0}, {0, 100}}),
                                   stroke_of(10, LineCap::Butt, LineJoin::Miter));
  // The two diagonals cross at (50, 50), yet the overlap must neither split the stroke nor open a
  // hole that counts as another piece.
  EXPECT_EQ(planar_regions({{stroke_outline_polygons(cross, Affine{}), false}}).size(), 1u);

  VectorPath bare = cross;
  bare.stroke.reset();
  EXPECT_FALSE(stroke_as_fill(bare));
  VectorPath hairline =
      stroked(straight({{0, 0}, {100, 0}}), stroke_of(0.1, LineCap::Butt, LineJoin::Miter));
  EXPECT_FALSE(stroke_as_fill(hairline));  // no cell centre falls inside it
  // A single point has no segment to give the stroke a direction, so there are no polygons and no
  // shape.
  VectorPath dot = stroked(straight({{0, 0}}), stroke_of(10, LineCap::Butt, LineJoin::Miter));
  EXPECT_TRUE(stroke_outline_polygons(dot, Affine{}).empty());
  EXPECT_FALSE(stroke_as_fill(dot));
}

TEST(StrokeOutlinePolygons, MapsIntoTheTargetSpace) {
  const VectorPath line =
      stroked(straight({{0, 0}, {10, 0}}), stroke_of(2, LineCap::Butt, LineJoin::Miter));
  // Doubles and then shifts by 100: the 10 by 2 line, y from -1 to 1, lands on x 100 to 120 and y
  // -2 to 2. The probes sit 0.1 to either side of those edges.
  const auto outline = stroke_outline_polygons(line, Affine{2, 0, 0, 2, 100, 0});
  EXPECT_TRUE(fixtures::covered(outline, {110, 1.9}));
  EXPECT_FALSE(fixtures::covered(outline, {110, 2.1}));
  EXPECT_FALSE(fixtures::covered(outline, {99.9, 0}));
}

}  // namespace
}  // namespace kinu::core
