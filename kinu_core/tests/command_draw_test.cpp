// The drawing commands through Document::apply: brush strokes, the eraser, part selection,
// merging down, lines to fills and basic shapes.
#include "command_fixture.hpp"
#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::created_elements;
using fixture::expect_refusal;
using fixtures::path_of;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Stamps a fixed id on the path, so tests can name the shape. These ids stay below 100, the first
// id the commands hand out in this scene.
SharedElement shape(VectorPath path, std::uint64_t id) {
  path.id = ElementId{id};
  return std::make_shared<Element>(Element{std::move(path)});
}

// Ink's key 0 holds a line E10 from (0, 50) to (100, 50), a stroked and filled square E11 at
// 200 … 300 and a fill-only square E13 at 400 … 500 × 0 … 100, bottom to top.
Document drawing() {
  Document doc = fixture::scene();
  auto& ink = shared_layer_mut(doc.root.layers[0]);
  // This shape has both a stroke and a fill, which the merge, part selection and line conversion
  // below treat differently from shapes with only one of them.
  VectorPath both = fixtures::filled({fixtures::square(200, 200, 300, 300)});
  both.stroke = fixtures::stroke_of(2);
  ink.keys[0] = fixture::key(
      {shape(fixtures::stroked(fixtures::straight({{0, 50}, {100, 50}}), fixtures::stroke_of(2)),
             10),
       shape(both, 11), shape(fixtures::filled({fixtures::square(400, 0, 500, 100)}), 13)});
  return doc;
}
const Build draw = drawing;

using fixture::ink_elements;
using fixture::ink_ids;

// The command applied to a copy of `original`, for checking what stays shared with it.
Document applied(const Document& original, const Command& command) {
  Document work = original.clone();
  const auto result = work.apply(command);
  EXPECT_TRUE(result) << result.error().display();
  return work;
}

// `count` must be at least 2, because the step divides by count - 1. The first sample lies on
// `from` and the last on `to`: 20 samples from y = 0 to y = 100 are 100 / 19, about 5.26, apart.
PenSamples samples_along(Pt from, Pt to, int count) {
  PenSamples samples;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / (count - 1);
    samples.push_back(
        {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.5f, 0, 0, i * 8.0});
  }
  return samples;
}

BrushSettings stroke_brush(double size = 4) {
  BrushSettings b;
  b.size = size;
  b.color = {0, 0, 200, 255};
  return b;
}

// Brush strokes

TEST(BrushStrokeCommand, Refusals) {
  const PenSamples line = samples_along({0, 0}, {50, 0}, 8);
  // One sample more than the limit; a stroke of exactly 1,000,000 is accepted in a test further
  // down.
  const PenSamples too_many(1'000'001, PenSample{});
  const PenSamples none;
  PenSamples bad_pressure = line;
  bad_pressure[3].pressure = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::uint64_t layer;
    std::uint32_t frame;
    // A pointer keeps the million samples out of the table itself. The lists it points to are
    // locals declared above and live as long as the cases.
    const PenSamples* samples;
    double size;
    CoreError error;
  };
  // An empty sample list and a brush size that is zero, negative or not a number all end in this
  // one message.
  const CoreError unusable = CoreError::invalid("The stroke had no usable samples.");
  // The sample count and the sample values are checked before the layer, which is why those two
  // cases name the missing L77 and still get the sample error. "Ink" has frames 0 to 9, so frame
  // 12 is past its end and the message calls it 13.
  const Case cases[] = {
      {"too many samples, before the layer", 77, 0, &too_many, 4,
       CoreError::invalid("Stroke has too many samples.")},
      {"a pressure that is not a number", 77, 0, &bad_pressure, 4,
       CoreError::invalid(
           "The stroke's samples must be finite numbers (a pen sample pressure is not).")},
      {"no samples", 1, 0, &none, 4, unusable},
      {"size zero", 1, 0, &line, 0, unusable},
      {"negative size", 1, 0, &line, -3, unusable},
      {"size not a number", 1, 0, &line, nan, unusable},
      {"paint layer, after the samples", 2, 0, &line, 4,
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"missing layer", 77, 0, &line, 4, CoreError::not_found("layer L77")},
      {"past the layer's end", 1, 12, &line, 4,
       CoreError::invalid(
           "Layer 'Ink' has no frame 13 (it has 10 frame(s)). Insert a frame or keyframe there first.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(
        draw, Command::BrushStroke{{}, LayerId{c.layer}, c.frame, *c.samples, stroke_brush(c.size)},
        c.error);
  }
}

TEST(BrushStrokeCommand, AddsOnTopOrMerges) {
  // A vertical stroke at x = 50, which crosses the line E10 at (50, 50). Without merging the
  // crossing has no effect; with merging it is where both are cut.
  const PenSamples across = samples_along({50, 0}, {50, 100}, 20);
  const Document added =
      apply_ok(draw, Command::BrushStroke{{}, LayerId{1}, 0, across, stroke_brush()},
               created_elements({100}));
  // Ids are listed bottom to top, so the new stroke lands above the three old shapes.
  EXPECT_EQ(ink_ids(added), (std::vector<std::uint64_t>{10, 11, 13, 100}));
  EXPECT_EQ(added.next_id, 101u);
  const VectorPath& stroke = path_of(ink_elements(added).back());
  ASSERT_TRUE(stroke.samples);
  EXPECT_EQ(*stroke.samples, across) << "the stroke keeps every sample";
  // With `as_fill` left off the result is a stroked path without a fill; the last part of this
  // test turns it on and expects the reverse.
  EXPECT_TRUE(stroke.stroke && !stroke.fill);
  const Document original = drawing();
  const Document shared =
      applied(original, Command::BrushStroke{{}, LayerId{1}, 0, across, stroke_brush()});
  for (std::size_t i = 0; i < 3; ++i) {
    // These are shared pointers, so the comparison is by address: a copy with equal contents would
    // fail here.
    EXPECT_EQ(ink_elements(shared)[i], ink_elements(original)[i])
        << "the shapes beneath stay shared";
  }

  // The held frame 3 draws into the key at 0.
  const Document held =
      apply_ok(draw, Command::BrushStroke{{}, LayerId{1}, 3, across, stroke_brush()},
               created_elements({100}));
  EXPECT_EQ(ink_ids(held).back(), 100u);

  // Merged across the line E10, the stroke is cut at the crossing; it still reports its own id.
  BrushSettings merging = stroke_brush();
  merging.merge = true;
  const Document merged = apply_ok(draw, Command::BrushStroke{{}, LayerId{1}, 0, across, merging},
                                   created_elements({100}));
  // Three old shapes and one uncut stroke would make 4, so more than 4 means something was cut.
  // The additional pieces need ids of their own, which moves next_id past 101.
  EXPECT_GT(ink_elements(merged).size(), 4u);
  EXPECT_GT(merged.next_id, 101u);

  BrushSettings as_fill = merging;
  as_fill.as_fill = true;
  const Document filled = apply_ok(draw, Command::BrushStroke{{}, LayerId{1}, 0, across, as_fill},
                                   created_elements({100}));
  const auto ids = ink_ids(filled);
  // The shape is searched for by id because merging can change positions. This check has to come
  // first: the loop below would pass without testing anything if no shape had id 100.
  ASSERT_NE(std::find(ids.begin(), ids.end(), 100u), ids.end());
  for (const auto& e : ink_elements(filled)) {
    if (e->id() == ElementId{100}) {
      EXPECT_TRUE(path_of(e).fill && !path_of(e).stroke) << "an outline shape";
    }
  }
}

TEST(BrushStrokeCommand, TheSampleLimitItselfIsAccepted) {
  // All samples on one spot, so the fit stays small.
  const PenSamples many(1'000'000, PenSample{5, 5, 1.0f, 0, 0, 0});
  const Document done = apply_ok(
      draw, Command::BrushStroke{{}, LayerId{1}, 0, many, stroke_brush()}, created_elements({100}));
  // The fit may shrink the outline to almost nothing, but the raw samples are all kept with the
  // path.
  EXPECT_EQ(path_of(ink_elements(done).back()).samples->size(), many.size());
}

// Eraser

TEST(EraseCommand, Refusals) {
  const std::vector<Pt> points{{50, 50}};
  struct Case {
    const char* name;
    std::vector<Pt> points;
    double size;
    std::uint64_t layer;
    CoreError error;
  };
  // The lower limit is excluded and the upper one included: size 0 is refused here, while a size
  // of 4000 is applied in the next test.
  const CoreError size = CoreError::invalid("Eraser size must be between 0 and 4000.");
  const CoreError usable = CoreError::invalid("The eraser stroke has no usable points.");
  // The size is checked before the layer, so the missing L77 never comes up in the first case. One
  // infinite point is enough to refuse the whole stroke, even though the point (1, 2) before it is
  // usable.
  const Case cases[] = {
      {"just past the largest size, before the layer", points, 4000.0001, 77, size},
      {"zero size", points, 0, 1, size},
      {"not a number", points, nan, 1, size},
      {"infinite", points, inf, 1, size},
      {"no points", {}, 10, 1, usable},
      {"an infinite point", {{1, 2}, {inf, 0}}, 10, 1, usable},
      {"paint layer", points, 10, 2,
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(draw,
                   Command::Erase{{}, LayerId{c.layer}, 0, c.points, c.size, EraseMode::Normal},
                   c.error);
  }
}

TEST(EraseCommand, CutsWhatItTouchesAndLeavesTheRest) {
  // One point in the middle of the line: the line falls into two pieces at its place.
  const Document cut =
      apply_ok(draw, Command::Erase{{}, LayerId{1}, 0, {{50, 50}}, 10, EraseMode::Normal});
  // The first piece keeps the id 10 and the second takes 100, directly above it and below E11, so
  // the stacking order of the drawing is kept.
  EXPECT_EQ(ink_ids(cut), (std::vector<std::uint64_t>{10, 100, 11, 13}));
  EXPECT_EQ(cut.next_id, 101u);
  const Document original = drawing();
  const Document shared =
      applied(original, Command::Erase{{}, LayerId{1}, 0, {{50, 50}}, 10, EraseMode::Normal});
  // E11 has moved from index 1 to index 2, because the second piece of the line was inserted below
  // it.
  EXPECT_EQ(ink_elements(shared)[2], ink_elements(original)[1]) << "untouched shapes stay shared";

  // Lines mode leaves fills alone; fills mode leaves constant-width lines alone.
  const Document lines_only =
      apply_ok(draw, Command::Erase{{}, LayerId{1}, 0, {{450, 50}}, 4000, EraseMode::Lines});
  EXPECT_EQ(ink_ids(lines_only), (std::vector<std::uint64_t>{11, 13}));
  const Document fills_only =
      apply_ok(draw, Command::Erase{{}, LayerId{1}, 0, {{450, 50}}, 4000, EraseMode::Fills});
  EXPECT_EQ(ink_ids(fills_only), (std::vector<std::uint64_t>{10, 11}));

  // Nothing under the eraser: the document stays as it was, so no undo step is made.
  Document work = drawing();
  ASSERT_TRUE(work.apply(Command::Erase{{}, LayerId{1}, 0, {{900, 900}}, 10, EraseMode::Normal}));
  EXPECT_TRUE(Document::eq(work, drawing()));
}

// Part selection

TEST(SelectPartCommand, RefusalsAndRectanglesThatCutNothing) {
  // The missing L77 shows that the coordinates are checked before the layer is looked up.
  expect_refusal(draw, Command::SelectPart{{}, LayerId{77}, 0, {0, nan}, {10, 10}},
                 CoreError::invalid("The selection rectangle must be finite numbers."));
  // No width is enough for a refusal, even with a height of 10.
  expect_refusal(draw, Command::SelectPart{{}, LayerId{1}, 0, {5, 0}, {5, 10}},
                 CoreError::invalid("The selection rectangle has no size."));
  expect_refusal(draw, Command::SelectPart{{}, LayerId{3}, 0, {0, 0}, {5, 10}},
                 CoreError::invalid("Layer 'Sound' is an audio layer and cannot hold drawings."));

  // The second rectangle spans 390 … 510 × -10 … 110 and so contains all of E13, which covers 400
  // … 500 × 0 … 100. No edge of it passes through a shape, so there is nothing to cut.
  for (const auto& [name, from, to] :
       {std::tuple{"crosses nothing", Pt{600, 600}, Pt{700, 700}},
        std::tuple{"holds a shape wholly", Pt{390, -10}, Pt{510, 110}}}) {
    SCOPED_TRACE(name);
    Document work = drawing();
    const auto result = work.apply(Command::SelectPart{{}, LayerId{1}, 0, from, to});
    ASSERT_TRUE(result);
    // The outcome is empty even when a shape lies wholly inside: only parts made by cutting are
    // reported, not shapes that were already whole.
    EXPECT_EQ(*result, ApplyOutcome{});
    EXPECT_TRUE(Document::eq(work, drawing()));
  }
}

TEST(SelectPartCommand, CutsAlongTheRectangleAndReportsTheInsideParts) {
  // The rectangle takes the left half of the line and a corner of the fill-only square.
  const Command select = Command::SelectPart{{}, LayerId{1}, 0, {450, 120}, {50, 40}};
  Document work = drawing();
  const auto result = work.apply(select);
  ASSERT_TRUE(result) << result.error().display();
  // One inside part for each of the two cut shapes; the outside parts are not reported.
  ASSERT_EQ(result->created.size(), 2u);
  const auto ids = ink_ids(work);
  for (const AnyId& id : result->created) {
    EXPECT_EQ(id.kind, AnyId::Kind::Element);
    EXPECT_NE(std::find(ids.begin(), ids.end(), id.id), ids.end());
  }
  // Each cut shape's outside part comes first at its place, then its inside part; the shape
  // with stroke and fill is never cut.
  EXPECT_EQ(ids.size(), 5u);
  // The order is E10's outside part, its inside part, E11, E13's outside part, its inside part.
  // That puts the reported ids at indexes 1 and 4.
  EXPECT_EQ(ids[2], 11u);
  EXPECT_EQ(ids[1], result->created[0].id);
  EXPECT_EQ(ids[4], result->created[1].id);
  // At least two new ids are needed, 100 and 101. The check is a lower bound, so it does not
  // depend on whether cutting uses up more.
  EXPECT_GE(work.next_id, 102u);
}

// Merge down

TEST(MergeDownCommand, MergesListedSingleInkShapes) {
  // A fill-only square laid over the line's middle cuts it.
  const Build covered = [] {
    Document doc = drawing();
    auto& key = shared_keyframe_mut(shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
    // Pushed last, so E14 lies on top. It covers 40 … 60 in both directions and crosses the line
    // at y = 50.
    key.elements.push_back(shape(fixtures::filled({fixtures::square(40, 40, 60, 60)}), 14));
    // The counter has to stay above every id in use, or a piece made by the merge could share its
    // id with an existing shape.
    doc.next_id = 100;
    return doc;
  };
  const Document merged = apply_ok(covered, Command::MergeDown{{}, LayerId{1}, 0, {ElementId{14}}});
  const auto ids = ink_ids(merged);
  EXPECT_EQ(ids.back(), 14u) << "the merged fill lies on top";
  // The line is left with 0 … 40 and 60 … 100. One piece keeps the id 10 and the other takes 100,
  // which together with E11, E13 and E14 makes five shapes.
  EXPECT_EQ(ids.size(), 5u) << "the line under it is cut in two";
  EXPECT_EQ(merged.next_id, 101u);

  // A shape with both stroke and fill, ids of nothing and of other kinds stay where they are.
  for (const auto& listed :
       {Command::Ids{ElementId{11}}, Command::Ids{ElementId{99}}, Command::Ids{}}) {
    Document work = drawing();
    ASSERT_TRUE(work.apply(Command::MergeDown{{}, LayerId{1}, 0, listed}));
    EXPECT_TRUE(Document::eq(work, drawing()));
  }
  expect_refusal(
      draw, Command::MergeDown{{}, LayerId{2}, 0, {ElementId{20}}},
      CoreError::invalid(
          "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer."));
}

// Lines to fills

TEST(ConvertLinesToFillsCommand, OutlinesTakeThePlaceOfLines) {
  // E13 has no line. It is passed over without a refusal because other listed shapes do have one.
  const Document done =
      apply_ok(draw, Command::ConvertLinesToFills{
                         {}, LayerId{1}, 0, {ElementId{10}, ElementId{11}, ElementId{13}}});
  // The stroked and filled square keeps its fill under its id; its outline (the old next_id)
  // lies above it. The line becomes its outline under its own id.
  EXPECT_EQ(ink_ids(done), (std::vector<std::uint64_t>{10, 11, 100, 13}));
  // Only E11 uses up an id, since it becomes two shapes; the line is replaced under the id it
  // already had.
  EXPECT_EQ(done.next_id, 101u);
  const auto& e = ink_elements(done);
  EXPECT_TRUE(path_of(e[0]).fill && !path_of(e[0]).stroke);
  // The fill that stays behind keeps the contours of the original square exactly.
  EXPECT_EQ(path_of(e[1]).contours, path_of(ink_elements(drawing())[1]).contours);
  EXPECT_TRUE(path_of(e[1]).fill && !path_of(e[1]).stroke && !path_of(e[1]).samples);
  EXPECT_TRUE(path_of(e[2]).fill && !path_of(e[2]).stroke);
  const Document original = drawing();
  // E11 is left out of the list, so no shape is inserted and E13 stays at index 2 in both
  // documents.
  const Document shared = applied(
      original, Command::ConvertLinesToFills{{}, LayerId{1}, 0, {ElementId{13}, ElementId{10}}});
  EXPECT_EQ(ink_elements(shared)[2], ink_elements(original)[2])
      << "a fill without a line is not touched";

  const CoreError none = CoreError::invalid(
      "The selection has no lines to convert (only shapes with a line can be converted to fills).");
  expect_refusal(draw, Command::ConvertLinesToFills{{}, LayerId{1}, 0, {ElementId{13}}}, none);
  expect_refusal(draw, Command::ConvertLinesToFills{{}, LayerId{1}, 0, {}}, none);
  // The same empty list on a missing layer reports the layer, so the layer is looked up before the
  // selection is judged.
  expect_refusal(draw, Command::ConvertLinesToFills{{}, LayerId{77}, 0, {}},
                 CoreError::not_found("layer L77"));
}

// Shapes

ShapeKind rect_shape(double x0, double y0, double x1, double y1) {
  return {ShapeKind::Rectangle{{x0, y0, x1, y1}}};
}

// Without `star` this is a regular polygon. With it, `sides` counts the points of a star, and the
// value is the inner radius as a share of `radius`.
ShapeKind polygon_shape(double radius, std::uint32_t sides,
                        std::optional<double> star = std::nullopt) {
  return {ShapeKind::Polygon{{100, 100}, radius, sides, 0, star}};
}

Paint solid() { return {Paint::Solid{{9, 9, 9, 255}}}; }

TEST(DrawShapeCommand, Refusals) {
  struct Case {
    const char* name;
    Command::DrawShape draw;
    CoreError error;
  };
  const auto stroke = fixtures::stroke_of(1);
  // A figure's size is checked before the layer, as the flat rectangle on the missing L77 shows,
  // and a polygon's side count before its radius. A line drops its fill, so with no stroke nothing
  // would be left to draw. The infinite corner passes the positive width check and is only caught
  // by the check for finite numbers.
  const Case cases[] = {
      {"flat rectangle, before the layer",
       {{}, LayerId{77}, 0, rect_shape(5, 0, 5, 10), stroke, {}, false},
       CoreError::invalid("rectangle must have a positive width and height")},
      {"flat ellipse",
       {{}, LayerId{1}, 0, {ShapeKind::Ellipse{{0, 0, 10, 0}}}, stroke, {}, false},
       CoreError::invalid("ellipse must have a positive width and height")},
      {"two sides, radius also 0",
       {{}, LayerId{1}, 0, polygon_shape(0, 2), stroke, {}, false},
       CoreError::invalid("polygon needs between 3 and 360 sides")},
      {"361 sides",
       {{}, LayerId{1}, 0, polygon_shape(5, 361), stroke, {}, false},
       CoreError::invalid("polygon needs between 3 and 360 sides")},
      {"radius 0",
       {{}, LayerId{1}, 0, polygon_shape(0, 3), stroke, {}, false},
       CoreError::invalid("polygon radius must be positive")},
      {"point line",
       {{}, LayerId{1}, 0, {ShapeKind::Line{{3, 3}, {3, 3}}}, stroke, {}, false},
       CoreError::invalid("line must have a non-zero length")},
      {"line with a fill but no stroke",
       {{}, LayerId{1}, 0, {ShapeKind::Line{{0, 0}, {3, 3}}}, {}, solid(), false},
       CoreError::invalid("shape needs a stroke or a fill")},
      {"infinite corner",
       {{}, LayerId{1}, 0, rect_shape(0, 0, inf, 10), {}, solid(), false},
       CoreError::invalid("Shape values must be finite numbers (its point coordinates is not).")},
      {"stroke width not a number",
       {{}, LayerId{1}, 0, rect_shape(0, 0, 10, 10), fixtures::stroke_of(nan), {}, false},
       CoreError::invalid("Shape values must be finite numbers (its stroke width is not).")},
      {"paint layer",
       {{}, LayerId{2}, 0, rect_shape(0, 0, 10, 10), stroke, {}, false},
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(draw, c.draw, c.error);
  }
}

TEST(DrawShapeCommand, Figures) {
  // Draws one figure unmerged above the others and checks that it used up just the id 100. The
  // path is returned by value because `done` ends with the lambda.
  const auto drawn = [](ShapeKind figure, std::optional<Paint> fill = solid()) {
    const Document done =
        apply_ok(draw,
                 Command::DrawShape{
                     {}, LayerId{1}, 0, std::move(figure), fixtures::stroke_of(1), fill, false},
                 created_elements({100}));
    EXPECT_EQ(done.next_id, 101u);
    return path_of(ink_elements(done).back());
  };

  const VectorPath rect = drawn(rect_shape(1, 2, 3, 4));
  ASSERT_EQ(rect.contours.size(), 1u);
  EXPECT_EQ(rect.contours[0], fixtures::square(1, 2, 3, 4));
  EXPECT_EQ(rect.id, ElementId{100});
  EXPECT_EQ(rect.fill_rule, FillRule::NonZero);
  EXPECT_FALSE(rect.samples);

  const VectorPath oval = drawn({ShapeKind::Ellipse{{0, 0, 20, 10}}});
  const auto& nodes = oval.contours[0].nodes;
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_TRUE(oval.contours[0].closed);
  // The usual factor for drawing a quarter circle as one cubic curve, 4/3 × (√2 - 1): each handle
  // is this share of the radius long.
  const double k = 0.5522847498307935;
  // The box 0 … 20 × 0 … 10 gives the centre (10, 5) and the radii 10 and 5. The nodes start at
  // the right end and go on through (10, 10), since y grows downwards. Handles are offsets from
  // their node, so the ones here are vertical with a length of k × 5.
  EXPECT_EQ(nodes[0], (PathNode{0, {20, 5}, {0, -k * 5}, {0, k * 5}, 1.0f}));
  EXPECT_EQ(nodes[1], (PathNode{1, {10, 10}, {k * 10, 0}, {-k * 10, 0}, 1.0f}));
  EXPECT_EQ(nodes[3], (PathNode{3, {10, 0}, {-k * 10, 0}, {k * 10, 0}, 1.0f}));

  const VectorPath star = drawn(polygon_shape(10, 5, 0.5));
  // Five points give ten nodes, because outer and inner corners alternate; the ids number them in
  // that order.
  ASSERT_EQ(star.contours[0].nodes.size(), 10u);
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(star.contours[0].nodes[i].id, i);
  EXPECT_NEAR(star.contours[0].nodes[0].p.x, 100, 1e-9);
  // The centre is (100, 100) and the radius 10, so straight up means y = 100 - 10 = 90.
  EXPECT_NEAR(star.contours[0].nodes[0].p.y, 90, 1e-9)
      << "the first point straight above the centre";
  // Odd nodes are the inner corners, at 10 × 0.5 = 5 from the centre.
  const Pt inner = star.contours[0].nodes[1].p;
  EXPECT_NEAR(std::hypot(inner.x - 100, inner.y - 100), 5, 1e-9);

  // With a radius of 10, a ratio of 0.01 is raised to 0.05 and gives 0.5, while 3.0 is lowered to
  // 1 and gives 10. Neither is refused.
  for (const auto& [ratio, expected] : {std::pair{0.01, 0.5}, std::pair{3.0, 10.0}}) {
    SCOPED_TRACE(ratio);
    const Pt p = drawn(polygon_shape(10, 4, ratio)).contours[0].nodes[1].p;
    EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), expected, 1e-9)
        << "the ratio is clamped to 0.05 … 1";
  }

  // `drawn` passes a solid fill by default, so the missing fill below is the command's doing.
  const VectorPath line = drawn({ShapeKind::Line{{0, 0}, {10, 0}}});
  EXPECT_FALSE(line.fill) << "a line never carries a fill";
  EXPECT_FALSE(line.contours[0].closed);
}

TEST(DrawShapeCommand, MergesOnlyShapesOfOneInk) {
  // A line with a fill and a stroke merges as a stroke: it crosses E10 and both are cut.
  const Command line = Command::DrawShape{
      {},      LayerId{1}, 0, {ShapeKind::Line{{50, 0}, {50, 100}}}, fixtures::stroke_of(1),
      solid(), true};
  const Document merged = apply_ok(draw, line, created_elements({100}));
  // Four shapes would mean that nothing was cut, as for the merged brush stroke.
  EXPECT_GT(ink_elements(merged).size(), 4u);
  EXPECT_GT(merged.next_id, 101u);

  // A rectangle with both is simply put on top.
  const Command both = Command::DrawShape{
      {}, LayerId{1}, 0, rect_shape(0, 0, 100, 100), fixtures::stroke_of(1), solid(), true};
  const Document on_top = apply_ok(draw, both, created_elements({100}));
  EXPECT_EQ(ink_ids(on_top), (std::vector<std::uint64_t>{10, 11, 13, 100}));
  const Document original = drawing();
  EXPECT_EQ(ink_elements(applied(original, both))[0], ink_elements(original)[0]);
}

}  // namespace
}  // namespace kinu::core
