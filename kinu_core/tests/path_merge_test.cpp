// Merging a new fill into a frame and selecting part of a shape.
#include "erase.hpp"
#include "path.hpp"
#include "path_merge.hpp"
#include "path_part.hpp"

#include "geometry_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kinu::core {
namespace {

using fixtures::filled;
using fixtures::path_of;
using fixtures::square;
using fixtures::straight;
using fixtures::stroke_of;
using fixtures::stroked;

// The fixed id 50 lies below 100, where the merge tests start their counters, so a freshly drawn
// id can't be mistaken for the new fill's.
VectorPath new_fill(double x0, double y0, double x1, double y1) {
  VectorPath p = filled({square(x0, y0, x1, y1)});
  p.id = ElementId{50};
  p.fill = Paint{Paint::Solid{{0, 0, 255, 255}}};
  return p;
}

TEST(MergeFill, Cases) {
  struct Case {
    std::string name;
    VectorPath beneath;
    std::size_t replacing;  // shapes in place of the one beneath; SIZE_MAX: kept shared
  };
  // The largest size_t works as a marker because no case yields that many pieces. It must be
  // handled before the size check below, since adding 1 to it wraps to 0.
  const std::size_t kept = std::numeric_limits<std::size_t>::max();
  VectorPath both = filled({square(0, 0, 10, 10)});
  both.stroke = stroke_of(1.0);
  VectorPath tapered = stroked(straight({{-10, 20}, {40, 20}}), stroke_of(2.0));
  tapered.stroke->taper_end = 0.5f;
  // The new fill spans 10 to 30 on both axes. The 0 to 40 square surrounds it and stays one shape
  // with a hole, while the band from x -10 to 50 is left with two pieces, -10 to 10 and 30 to 50.
  // The 0 to 10 square shares just the edge x = 10, which doesn't count as overlap.
  const std::vector<Case> cases = {
      {"overlaps nothing", filled({square(100, 100, 110, 110)}), kept},
      {"touches along an edge", filled({square(0, 0, 10, 30)}), kept},
      {"partly covered", filled({square(0, 0, 40, 40)}), 1},
      {"cut in two", filled({square(-10, 15, 50, 25)}), 2},
      {"covered completely", filled({square(12, 12, 18, 18)}), 0},
      {"line crossing it", stroked(straight({{-10, 20}, {40, 20}}), stroke_of(2.0, LineCap::Butt)),
       2},
      {"tapered line crossing it", tapered, 2},
      {"stroke and fill", both, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ElementList before = {element_of(c.beneath)};
    IdCounter ids{100};
    const ElementList after = merge_fill_into_frame(before, new_fill(10, 10, 30, 30), ids);
    ASSERT_FALSE(after.empty());
    // Whatever happens to the shape beneath, the new fill comes last in the list and keeps its id.
    EXPECT_EQ(path_of(after.back()).id, ElementId{50});
    if (c.replacing == kept) {
      ASSERT_EQ(after.size(), 2u);
      EXPECT_EQ(after[0], before[0]);
      EXPECT_EQ(path_of(after.back()).fill_rule, FillRule::NonZero);  // new fill appended unchanged
      continue;
    }
    ASSERT_EQ(after.size(), c.replacing + 1);
    EXPECT_EQ(path_of(after.back()).fill_rule, FillRule::EvenOdd);  // rebuilt as rings
    // The first remaining piece inherits the old id. With no pieces left, after[0] is the new fill
    // itself, so the check is skipped.
    if (c.replacing > 0) {
      EXPECT_EQ(path_of(after[0]).id, c.beneath.id);
    }
    for (std::size_t i = 0; i < c.replacing; ++i) {
      const VectorPath& p = path_of(after[i]);
      // Each piece has exactly one of fill and stroke, so a cut line may come back as either a
      // stroke or a filled outline.
      EXPECT_NE(p.fill.has_value(), p.stroke.has_value());
      if (p.fill) {
        EXPECT_EQ(p.fill_rule, FillRule::EvenOdd);
      }
    }
  }
}

TEST(MergeFill, LineEndsAtTheEdgeOrHalfAWidthBefore) {
  // A round cap extends half the width past the last node. At width 2 the left piece's centre line
  // stops at 9 so that its cap reaches the fill's edge at 10. The right piece mirrors this,
  // starting at 30 for butt and 31 for round.
  for (const auto& [cap, end] : {std::pair{LineCap::Butt, 10.0}, std::pair{LineCap::Round, 9.0}}) {
    SCOPED_TRACE(end);
    const ElementList before = {
        element_of(stroked(straight({{0, 20}, {40, 20}}), stroke_of(2.0, cap)))};
    IdCounter ids{100};
    const ElementList after = merge_fill_into_frame(before, new_fill(10, 10, 30, 30), ids);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NEAR(path_of(after[0]).contours[0].nodes.back().p.x, end, 0.01);
    EXPECT_NEAR(path_of(after[1]).contours[0].nodes.front().p.x, 40 - end, 0.01);
    EXPECT_EQ(path_of(after[1]).id, ElementId{100});
  }
}

TEST(SelectPart, RectangleChecks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(select_part_rect_error({0, 0}, {nan, 1}),
            "The selection rectangle must be finite numbers.");
  // Zero width alone is enough to be refused, even with a height of 5.
  EXPECT_EQ(select_part_rect_error({0, 0}, {0, 5}), "The selection rectangle has no size.");
  EXPECT_EQ(select_part_rect_error({5, 5}, {0, 0}), std::nullopt);
}

TEST(SelectPart, LineAcrossTheMiddle) {
  VectorPath line = stroked(straight({{0, 0}, {100, 0}}), stroke_of(2.0, LineCap::Round));
  line.id = ElementId{8};
  IdCounter ids{100};
  // Corners in either order describe the same rectangle.
  const auto sel = select_part_elements({element_of(line)}, {60, 10}, {40, -10}, ids);
  ASSERT_TRUE(sel);
  ASSERT_EQ(sel->elements.size(), 3u);
  EXPECT_EQ(path_of(sel->elements[0]).id, ElementId{8});
  EXPECT_EQ(path_of(sel->elements[1]).id, ElementId{100});  // outside pieces draw ids first
  EXPECT_EQ(path_of(sel->elements[2]).id, ElementId{101});
  // Id 100 is also new, but it belongs to an outside piece, so created lists just the selected
  // one.
  EXPECT_EQ(sel->created, std::vector<ElementId>{ElementId{101}});
  const Contour& inside = path_of(sel->elements[2]).contours[0];
  EXPECT_NEAR(inside.nodes.front().p.x, 40.0, 1e-6);  // pieces meet at the edges, whatever the caps
  EXPECT_NEAR(inside.nodes.back().p.x, 60.0, 1e-6);
  EXPECT_NEAR(path_of(sel->elements[0]).contours[0].nodes.back().p.x, 40.0, 1e-6);
}

TEST(SelectPart, Cases) {
  struct Case {
    std::string name;
    VectorPath path;
    Rect rect;
    bool split;
    // These counts matter only when split is true; the loop moves on before reading them
    // otherwise.
    std::size_t outside = 0;
    std::size_t inside = 0;
  };
  VectorPath both = filled({square(0, 0, 10, 10)});
  both.stroke = stroke_of(1.0);
  VectorPath variable = stroked(straight({{0, 0}, {100, 0}}), stroke_of(4.0));
  variable.stroke->variable = true;
  // The strip from x 4 to 6 leaves 0 to 4 and 6 to 10 outside, hence two pieces and one inside.
  // The width 2 line paints up to y = 1, but its centre line at y = 0 lies below the rectangle's 1
  // to 1.5, so nothing is split.
  const std::vector<Case> cases = {
      {"covers the shape", filled({square(0, 0, 10, 10)}), {-2, -2, 12, 12}, false},
      {"fill half selected", filled({square(0, 0, 10, 10)}), {5, -5, 15, 15}, true, 1, 1},
      {"fill middle strip", filled({square(0, 0, 10, 10)}), {4, -5, 6, 15}, true, 2, 1},
      {"misses the centre line",
       stroked(straight({{0, 0}, {100, 0}}), stroke_of(2.0)),
       {40, 1, 60, 1.5},
       false},
      {"variable line", variable, {40, -10, 60, 10}, true, 2, 1},
      {"stroke and fill", both, {5, -5, 15, 15}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdCounter ids{100};
    const auto split = select_part(c.path, c.rect, ids);
    ASSERT_EQ(split.has_value(), c.split);
    if (!split) continue;
    EXPECT_EQ(split->outside.size(), c.outside);
    EXPECT_EQ(split->inside.size(), c.inside);
    // This holds for the variable line too: its selected part comes back with a fill, unlike the
    // plain line above, whose part is checked by its centre line nodes.
    for (const VectorPath& p : split->inside) {
      EXPECT_TRUE(p.fill);
      EXPECT_EQ(p.fill_rule, FillRule::EvenOdd);
    }
  }
}

}  // namespace
}  // namespace kinu::core
