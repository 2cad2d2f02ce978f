// The eraser, contour splitting and slicing, and the stroke merge.
#include "erase.hpp"

#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>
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

using kinu::core::test_values::nan;

// A result of nullopt means the request is accepted. The size is checked before the points, so
// size 0 with no points reports the size. The range leaves out 0 and includes 4000: the smallest
// positive double passes, 4000.5 does not.
TEST(EraseRequest, RefusalsInOrder) {
  struct Case {
    std::string name;
    std::vector<Pt> points;
    double size;
    std::optional<std::string_view> error;
  };
  const std::string_view size_error = "Eraser size must be between 0 and 4000.";
  const std::string_view points_error = "The eraser stroke has no usable points.";
  const std::vector<Case> cases = {
      {"zero", {{0, 0}}, 0.0, size_error},
      {"negative", {{0, 0}}, -1.0, size_error},
      {"NaN", {{0, 0}}, nan, size_error},
      {"infinite", {{0, 0}}, std::numeric_limits<double>::infinity(), size_error},
      {"too large", {{0, 0}}, 4000.5, size_error},
      {"largest", {{0, 0}}, 4000.0, std::nullopt},
      {"smallest", {{0, 0}}, std::numeric_limits<double>::denorm_min(), std::nullopt},
      {"size before points", {}, 0.0, size_error},
      {"no points", {}, 1.0, points_error},
      {"NaN point", {{0, 0}, {nan, 1}}, 1.0, points_error},
      {"too many", std::vector<Pt>(1'000'001), 1.0, points_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(erase_request_error(c.points, c.size), c.error);
  }
}

// A click given as the same point twice makes one disc and one zero-length segment. The disc gets
// more points as the radius grows, from 16 at radius 1 to 128 at radius 100. Bounds grow by the
// radius on each side: radius 5 around (3, 4) gives (-2, -1) to (8, 9).
TEST(EraserStamp, ClickIsADiscOfBoundedResolution) {
  struct Case {
    double radius;
    std::size_t points;
  };
  for (const Case& c : {Case{1.0, 16}, Case{5.0, 32}, Case{100.0, 128}}) {
    SCOPED_TRACE(c.radius);
    const EraserStamp s = eraser_stamp({{3, 4}, {3, 4}}, c.radius);
    ASSERT_EQ(s.pieces.size(), 1u);
    EXPECT_EQ(s.pieces[0].first.size(), c.points);
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0].first, s.segments[0].second);
    EXPECT_EQ(s.bounds, (Rect{3 - c.radius, 4 - c.radius, 3 + c.radius, 4 + c.radius}));
  }
  const EraserStamp line = eraser_stamp({{0, 0}, {10, 0}}, 2.0);
  EXPECT_EQ(line.pieces.size(), 3u);  // two discs, one rectangle
  // With radius 2 the stamp ends at x = 12 and y = 2, so this box misses it and stamp_in_box
  // returns no value.
  EXPECT_FALSE(stamp_in_box(line, {20, 20, 30, 30}));
  const auto near_end = stamp_in_box(line, {11, -1, 12, 1});
  ASSERT_TRUE(near_end);
  EXPECT_EQ(near_end->pieces.size(), 1u);  // only the disc at the end reaches past x = 10
}

VectorPath filled_and_stroked() {
  VectorPath p = filled({square(0, 0, 10, 10)});
  p.stroke = stroke_of(1.0, LineCap::Butt);
  return p;
}

// The eraser covers x from 4 to 6 and passes both the top and the bottom of the square, so it
// divides the fill in two and crosses the outline twice, which leaves two lines.
TEST(ErasePaths, Modes) {
  // A vertical sweep through the middle of a square with both a fill and a plain outline.
  const EraserStamp stamp = eraser_stamp({{5, -5}, {5, 15}}, 1.0);
  struct Case {
    std::string name;
    EraseMode mode;
    std::size_t fills;
    std::size_t lines;
    bool fill_kept_as_is;
  };
  const std::vector<Case> cases = {
      {"normal cuts both", EraseMode::Normal, 2, 2, false},
      {"fills keeps the plain outline", EraseMode::Fills, 2, 1, false},
      {"lines keeps the fill", EraseMode::Lines, 1, 2, true},
  };
  const VectorPath source = filled_and_stroked();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdCounter ids{100};
    const auto shapes = erase_paths(source, stamp, c.mode, ids);
    ASSERT_TRUE(shapes);
    std::size_t fills = 0, lines = 0;
    for (const VectorPath& s : *shapes) {
      // Each result has a fill or a stroke, not both: the source is taken apart even where one of
      // the two is untouched.
      EXPECT_NE(s.fill.has_value(), s.stroke.has_value());
      fills += s.fill.has_value();
      lines += s.stroke.has_value();
    }
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(shapes->front().id, source.id);
    // The first shape reuses the source id and each further one takes a new id. Normal mode gives
    // four shapes, so the counter moves from 100 to 103.
    EXPECT_EQ(ids.next, 100 + shapes->size() - 1);
    EXPECT_EQ(shapes->front().fill_rule, c.fill_kept_as_is ? source.fill_rule : FillRule::EvenOdd);
  }
}

// Both calls share one counter. The cut takes id 100 for the second half; the click leaves a
// single shape, which keeps the source id, so the counter stays at 101.
TEST(ErasePaths, FillCutInTwoAndHoled) {
  const VectorPath rect = filled({square(0, 0, 10, 10)});
  IdCounter ids{100};
  const auto across =
      erase_paths(rect, eraser_stamp({{5, -5}, {5, 15}}, 1.0), EraseMode::Normal, ids);
  ASSERT_TRUE(across);
  ASSERT_EQ(across->size(), 2u);
  EXPECT_EQ((*across)[0].id, rect.id);
  EXPECT_EQ((*across)[1].id, ElementId{100});
  EXPECT_EQ(ids.next, 101u);

  const auto holed = erase_paths(rect, eraser_stamp({{5, 5}}, 1.0), EraseMode::Normal, ids);
  ASSERT_TRUE(holed);
  ASSERT_EQ(holed->size(), 1u);
  EXPECT_EQ((*holed)[0].contours.size(), 2u);
  EXPECT_EQ((*holed)[0].fill_rule, FillRule::EvenOdd);
  // Node ids run on from one contour to the next: if the outer contour has n nodes, the hole
  // starts at id n.
  EXPECT_EQ((*holed)[0].contours[1].nodes.front().id,
            (*holed)[0].contours[0].nodes.size());  // renumbered
  EXPECT_EQ(ids.next, 101u);
}

// The eraser covers x from 45 to 55. A butt end stops at 45. A round cap adds half the width of 2
// beyond the last node, so the node is pulled back to 44 and the painted end still stops at 45.
TEST(ErasePaths, PlainLineTrimmedAtTheEraserWithCaps) {
  struct Case {
    std::string name;
    LineCap cap;
    double end;  // where the left piece ends
  };
  for (const Case& c : {Case{"butt", LineCap::Butt, 45.0}, Case{"round", LineCap::Round, 44.0}}) {
    SCOPED_TRACE(c.name);
    const VectorPath line = stroked(straight({{0, 0}, {100, 0}}), stroke_of(2.0, c.cap));
    IdCounter ids{100};
    const auto pieces =
        erase_paths(line, eraser_stamp({{50, -20}, {50, 20}}, 5.0), EraseMode::Normal, ids);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_NEAR((*pieces)[0].contours[0].nodes.back().p.x, c.end, 0.01);
    EXPECT_NEAR((*pieces)[1].contours[0].nodes.front().p.x, 100 - c.end, 0.01);
    EXPECT_NEAR((*pieces)[0].contours[0].nodes.back().p.y, 0.0, 1e-9);
    EXPECT_TRUE((*pieces)[1].stroke);
    EXPECT_FALSE((*pieces)[1].samples);
  }
}

// The eraser radius is set against half the line width, 5 here. Radius 4 turns the remains into
// filled shapes that take over the stroke's paint, while radius 5, the equal case, still gives
// strokes.
TEST(ErasePaths, WideLineBecomesFillsUnlessTheEraserIsWider) {
  const VectorPath line = stroked(straight({{0, 0}, {100, 0}}), stroke_of(10.0));
  IdCounter ids{100};
  const auto narrow =
      erase_paths(line, eraser_stamp({{50, -20}, {50, 20}}, 4.0), EraseMode::Normal, ids);
  ASSERT_TRUE(narrow);
  ASSERT_EQ(narrow->size(), 2u);
  EXPECT_FALSE((*narrow)[0].stroke);
  EXPECT_EQ((*narrow)[0].fill, line.stroke->paint);
  const auto wide =
      erase_paths(line, eraser_stamp({{50, -20}, {50, 20}}, 5.0), EraseMode::Normal, ids);
  ASSERT_TRUE(wide);
  EXPECT_TRUE((*wide)[0].stroke);
}

TEST(ErasePaths, ContoursDotsAndBrushStrokes) {
  // The eraser runs down through x = 50 from y = −20 to 20 with radius 5.
  const EraserStamp stamp = eraser_stamp({{50, -20}, {50, 20}}, 5.0);
  VectorPath ring = stroked(square(0, 0, 100, 100), stroke_of(2.0, LineCap::Butt));
  VectorPath two = stroked(straight({{0, 50}, {100, 50}}), stroke_of(2.0, LineCap::Butt));
  two.contours.push_back(straight({{0, 0}, {100, 0}}));
  VectorPath dot = stroked(straight({{50, 0}}), stroke_of(2.0));
  VectorPath brush = stroked(straight({{0, 0}, {100, 0}}), stroke_of(4.0));
  // Variable width marks a brush stroke, which the modes treat as a fill: Fills cuts it into
  // filled shapes and Lines passes it by.
  brush.stroke->variable = true;
  VectorPath framed = filled({square(0, -60, 100, 60)});
  framed.stroke = stroke_of(2.0);
  framed.samples = std::make_shared<PenSamples>(PenSamples{{0, 0, 1, 0, 0, 0}});
  struct Case {
    std::string name;
    const VectorPath& path;
    EraserStamp stamp;
    EraseMode mode;
    std::optional<std::vector<std::string>> shapes;  // "fill" or "line" each; none: unchanged
  };
  const EraserStamp inside_only = eraser_stamp({{50, 0}}, 5.0);
  const std::vector<Case> cases = {
      {"a ring crossed once opens into one line", ring, stamp, EraseMode::Normal, {{"line"}}},
      {"the untouched contour stays a line of its own",
       two,
       stamp,
       EraseMode::Normal,
       {{"line", "line", "line"}}},
      {"a dot inside the eraser vanishes with its path", dot, stamp, EraseMode::Normal, {{}}},
      {"fills mode converts a brush stroke", brush, stamp, EraseMode::Fills, {{"fill", "fill"}}},
      {"lines mode keeps a brush stroke", brush, stamp, EraseMode::Lines, std::nullopt},
      {"only the fill reached", framed, inside_only, EraseMode::Normal, {{"fill", "line"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdCounter ids{100};
    const auto shapes = erase_paths(c.path, c.stamp, c.mode, ids);
    // No value means the path is unchanged, while an empty list means nothing of it is left, as
    // with the dot inside the eraser.
    ASSERT_EQ(shapes.has_value(), c.shapes.has_value());
    if (!shapes) continue;
    std::vector<std::string> kinds;
    for (const VectorPath& s : *shapes) kinds.push_back(s.fill ? "fill" : "line");
    EXPECT_EQ(kinds, *c.shapes);
    if (!shapes->empty()) {
      EXPECT_EQ(shapes->front().id, c.path.id);
    }
    // The maximum keeps the unsigned subtraction from wrapping for an empty list: a vanished path
    // expects the counter still at 100.
    EXPECT_EQ(ids.next, 100 + std::max<std::size_t>(shapes->size(), 1) - 1);
  }

  // The opened ring runs through the ring's first node.
  IdCounter ids{100};
  const auto opened = erase_paths(ring, stamp, EraseMode::Normal, ids);
  ASSERT_TRUE(opened && opened->size() == 1);
  const Contour& line = opened->front().contours.front();
  EXPECT_FALSE(line.closed);
  // The cut falls on the edge at y = 0, so the ring's start point now lies inside the line. The
  // pieces on either side of it must be joined, or the ring would come back as two lines.
  EXPECT_TRUE(std::any_of(line.nodes.begin(), line.nodes.end(), [](const PathNode& n) {
    return n.p == Pt{0, 0};
  }));
  // The fill gets a hole; the stroke it did not reach stays with its pen samples.
  const auto holed = erase_paths(framed, inside_only, EraseMode::Normal, ids);
  ASSERT_TRUE(holed && holed->size() == 2);
  EXPECT_EQ(holed->front().contours.size(), 2u);
  // Compares shared pointers, so the stroke must hold the very same samples, not an equal copy.
  EXPECT_EQ(holed->back().samples, framed.samples);
}

// A miss returns no value and leaves the counter alone, while erasing everything returns an empty
// list. The disc of radius 40 covers the square, whose corners are about 7.1 from its centre.
TEST(EraseElements, MissLeavesEverythingAndTakesNoIds) {
  const ElementList elements = {element_of(filled({square(0, 0, 10, 10)}))};
  IdCounter ids{100};
  EXPECT_FALSE(erase_elements(elements, eraser_stamp({{50, 50}}, 2.0), EraseMode::Normal, ids));
  EXPECT_EQ(ids.next, 100u);
  const auto whole = erase_elements(elements, eraser_stamp({{5, 5}}, 40.0), EraseMode::Normal, ids);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->empty());  // erased completely
}

TEST(SplitContour, Cases) {
  const Contour line = straight({{0, 0}, {10, 0}});
  const Contour ring = square(0, 0, 10, 10);
  struct Case {
    std::string name;
    const Contour* contour;
    std::vector<double> hits;
    std::size_t pieces;  // 0: not cut
  };
  const std::vector<Case> cases = {
      {"no crossings", &line, {}, 0},
      {"at an end", &line, {0.02}, 0},
      {"in the middle", &line, {0.5}, 2},
      {"NaN ignored", &line, {nan, 0.5}, 2},
      {"below zero acts as zero", &line, {-3.0}, 0},
      {"close crossings count once", &line, {0.5, 0.52}, 2},
      {"ring crossed once", &ring, {1.5}, 0},
      {"ring crossed twice", &ring, {0.5, 2.5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = split_contour_at_hits(*c.contour, c.hits);
    EXPECT_EQ(pieces ? pieces->size() : 0u, c.pieces);
  }
  const auto halves = split_contour_at_hits(ring, {0.5, 2.5});
  ASSERT_TRUE(halves);
  // Hit 2.5 is the middle of the edge from (10, 10) to (0, 10). The second piece wraps past the
  // end of the node list: (5, 10), (0, 10), (0, 0), then the first hit at (5, 0).
  EXPECT_EQ((*halves)[1].nodes.front().p, (Pt{5, 10}));
  EXPECT_EQ((*halves)[1].nodes[2].p, (Pt{0, 0}));  // runs through node 0
}

// Width follows the position: between 1 and 3, a quarter of the way gives 1 + 0.25 * 2 = 1.5 and
// three quarters gives 2.5. A piece that is too short gives no value.
TEST(SliceContour, WidthsInterpolateAndShortPiecesVanish) {
  Contour c = straight({{0, 0}, {10, 0}});
  c.nodes[0].w = 1.0f;
  c.nodes[1].w = 3.0f;
  const auto piece = slice(c, 1, 0.25, 0.75);
  ASSERT_TRUE(piece);
  EXPECT_FLOAT_EQ(piece->nodes.front().w, 1.5f);
  EXPECT_FLOAT_EQ(piece->nodes.back().w, 2.5f);
  EXPECT_FALSE(piece->closed);
  EXPECT_FALSE(slice(c, 1, 0.5, 0.52));  // 0.2 long
}

// The lines meet at (50, 50) and are cut there without a gap. Old pieces come before new ones and
// ids are handed out in that order, with the first piece of each line keeping its own: 8, 100, 20,
// 101.
TEST(MergeStroke, CrossingLinesAreCutAndIdsFollowTheOrder) {
  VectorPath old_line = stroked(straight({{0, 50}, {100, 50}}), stroke_of(2.0));
  old_line.id = ElementId{8};
  VectorPath new_line = stroked(straight({{50, 0}, {50, 100}}), stroke_of(2.0));
  new_line.id = ElementId{20};
  const ElementList before = {element_of(old_line)};
  IdCounter ids{100};
  const ElementList after = merge_stroke_into_frame(before, new_line, ids);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(path_of(after[0]).id, ElementId{8});
  EXPECT_EQ(path_of(after[1]).id, ElementId{100});
  EXPECT_EQ(path_of(after[2]).id, ElementId{20});
  EXPECT_EQ(path_of(after[3]).id, ElementId{101});
  EXPECT_NEAR(path_of(after[0]).contours[0].nodes.back().p.x, 50.0, 1e-9);
}

// The line divides the fill and is itself cut at the edges y = 0 and y = 10. New ids go to the
// second half of the fill and to two of the three line pieces, which takes the counter from 100 to
// 103.
TEST(MergeStroke, FillDividedAndLineCutAtItsEdges) {
  VectorPath rect = filled({square(0, 0, 10, 10)});
  VectorPath line = stroked(straight({{5, -5}, {5, 15}}), stroke_of(1.0));
  line.id = ElementId{20};
  IdCounter ids{100};
  const ElementList after = merge_stroke_into_frame({element_of(rect)}, line, ids);
  ASSERT_EQ(after.size(), 5u);  // two fills, three pieces of the line
  EXPECT_EQ(path_of(after[0]).id, rect.id);
  EXPECT_EQ(path_of(after[1]).id, ElementId{100});
  EXPECT_EQ(path_of(after[1]).fill_rule, FillRule::EvenOdd);
  EXPECT_EQ(path_of(after[2]).id, ElementId{20});
  EXPECT_EQ(ids.next, 103u);
}

TEST(MergeStroke, WhatIsCutAndWhatStays) {
  // Each case merges a new line into a frame of one existing shape.
  VectorPath outline = stroked(square(0, 0, 10, 10), stroke_of(1.0));
  VectorPath two = stroked(straight({{0, 20}, {100, 20}}), stroke_of(1.0));
  two.contours.push_back(straight({{0, 50}, {100, 50}}));
  VectorPath both = filled({square(40, 40, 60, 60)});
  // With a stroke as well as a fill, this shape is not cut and does not cut the new line either,
  // though the line runs straight through it.
  both.stroke = stroke_of(1.0);
  // Used by two cases: a line lying along it from x = 20 to 80 makes no crossing, while one
  // starting at (50, 50) cuts it in two and stays whole itself.
  const VectorPath flat = stroked(straight({{0, 50}, {100, 50}}), stroke_of(1.0));
  struct Case {
    std::string name;
    VectorPath existing;
    VectorPath line;
    // One entry per element, so its length counts the pieces: for the closed outline, two from the
    // outline and three from the new line.
    std::vector<std::size_t> contours;  // of each resulting element, existing first
    // True when the old element must come back as the same shared pointer.
    bool existing_shared;
  };
  const std::vector<Case> cases = {
      {"a closed outline crossed twice opens into two lines",
       outline,
       stroked(straight({{5, -5}, {5, 15}}), stroke_of(1.0)),
       {1, 1, 1, 1, 1},
       false},
      {"the uncrossed contour stays in a line of its own",
       two,
       stroked(straight({{50, 40}, {50, 60}}), stroke_of(1.0)),
       {1, 1, 1, 1, 1},
       false},
      {"a shape with stroke and fill is never cut",
       both,
       stroked(straight({{50, 0}, {50, 100}}), stroke_of(1.0)),
       {1, 1},
       true},
      {"parallel overlapping segments do not cross",
       flat,
       stroked(straight({{20, 50}, {80, 50}}), stroke_of(1.0)),
       {1, 1},
       true},
      {"a line starting on another cuts it but is not cut there",
       flat,
       stroked(straight({{50, 50}, {50, 90}}), stroke_of(1.0)),
       {1, 1, 1},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorPath line = c.line;
    line.id = ElementId{20};
    const ElementList before = {element_of(c.existing)};
    IdCounter ids{100};
    const ElementList after = merge_stroke_into_frame(before, line, ids);
    std::vector<std::size_t> contours;
    for (const SharedElement& e : after) contours.push_back(path_of(e).contours.size());
    EXPECT_EQ(contours, c.contours);
    EXPECT_EQ(after.front() == before.front(), c.existing_shared);
    EXPECT_EQ(path_of(after.front()).id, c.existing.id);
  }
}

// The new line is appended with its pen samples, and since nothing is cut no id is taken.
TEST(MergeStroke, UntouchedFrameIsShared) {
  const ElementList before = {element_of(filled({square(0, 0, 10, 10)}))};
  VectorPath line = stroked(straight({{50, 50}, {60, 60}}), stroke_of(1.0));
  line.samples = std::make_shared<PenSamples>();
  IdCounter ids{100};
  const ElementList after = merge_stroke_into_frame(before, line, ids);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(path_of(after[1]).samples, line.samples);
  EXPECT_EQ(ids.next, 100u);
}

}  // namespace
}  // namespace kinu::core
