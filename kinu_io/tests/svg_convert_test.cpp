// SVG shape conversion: contours from commands, strokes and nibs, paints, the assembly of fill
// and stroke shapes, group notes and the segment budget, on trees built in the test.
#include "svg/import/convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kinu::io {
namespace {

using K = SvgPathCommand::Kind;
using core::Pt;

// The four zeros fill the two control point slots, which moves and lines do not use. The end point
// goes last, so a quad written out by hand puts its control point first, then two zeros, then its
// end.
SvgPathCommand move(float x, float y) { return {K::Move, 0, 0, 0, 0, x, y}; }
SvgPathCommand line(float x, float y) { return {K::Line, 0, 0, 0, 0, x, y}; }
SvgPathCommand close() { return {K::Close}; }

// The path comes back with neither fill nor stroke, so a test has to add a paint before it can
// expect a shape. The command list is shared and const, so copies of the path point to the same
// commands.
SvgPath path(std::vector<SvgPathCommand> cmds, std::string id = "") {
  SvgPath p;
  p.id = std::move(id);
  p.data = std::make_shared<const std::vector<SvgPathCommand>>(std::move(cmds));
  return p;
}

// The last member selects the even-odd rule, and false leaves the fill at nonzero.
SvgFill solid_fill(SvgColor c, float opacity = 1.0f) { return SvgFill{c, opacity, false}; }

SvgStroke stroke_of(float width, SvgPaint paint = SvgColor{0, 0, 0}) {
  SvgStroke s;
  s.paint = std::move(paint);
  s.width = width;
  return s;
}

SvgGroup group_of(std::vector<SvgPath> paths, float opacity = 1.0f, std::string id = "") {
  SvgGroup g;
  g.id = std::move(id);
  g.opacity = opacity;
  for (SvgPath& p : paths) g.children.push_back(SvgNode{std::move(p)});
  return g;
}

// Each call starts from a fresh state, so shapes, notes and used segments do not carry over
// between conversions. The check is EXPECT because a fatal assertion cannot be used in a function
// that returns a value; after a failure the caller still gets whatever was gathered.
SvgConversion convert(const SvgGroup& root, std::uint64_t budget = 1'000'000) {
  SvgConversion state;
  state.segment_budget = budget;
  auto done = convert_svg_group(state, root, 1.0);
  EXPECT_TRUE(done) << (done ? "" : done.error().message);
  return state;
}

// The notes are taken by value, so adding the repeat counts changes this copy and leaves the
// caller's notes as they were.
std::vector<std::string> note_texts(SvgNotes notes) {
  append_repeat_counts(notes);
  std::vector<std::string> out;
  for (const SvgNote& n : notes.notes) out.push_back(svg_note_text(n));
  return out;
}

// The optional must hold a paint, as it is dereferenced unchecked, so callers assert the number of
// shapes first. A paint that is not solid makes std::get throw, which fails the test.
core::Rgba8 solid_of(const std::optional<core::Paint>& p) {
  return std::get<core::Paint::Solid>(p->kind).color;
}

const std::vector<SvgPathCommand> square = {move(0, 0), line(10, 0), line(10, 10), line(0, 10),
                                            close()};

TEST(SvgConvert, BudgetCountsEveryCommand) {
  std::vector<SvgPathCommand> ten = {move(0, 0)};
  // One move and nine lines make exactly ten commands. The alternating y keeps the points off a
  // single line, so the fill has some area.
  for (int i = 1; i < 10; ++i)
    ten.push_back(line(static_cast<float>(i), static_cast<float>(i % 2)));
  SvgPath first = path(ten);
  first.fill = solid_fill({1, 2, 3});
  // The state is built by hand instead of through convert() because both calls below must draw on
  // the same budget. Ten of ten is still accepted; the hidden path's single move would make
  // eleven.
  SvgConversion state;
  state.segment_budget = 10;
  ASSERT_TRUE(convert_svg_group(state, group_of({first}), 1.0));
  EXPECT_EQ(state.segments_used, 10u);
  // Any further path crosses it, hidden ones too.
  SvgPath hidden = path({move(0, 0)});
  hidden.visible = false;
  auto over = convert_svg_group(state, group_of({hidden}), 1.0);
  ASSERT_FALSE(over);
  EXPECT_EQ(
      over.error().message,
      "The SVG has more than 10 path segments. Simplify the drawing (fewer points) or split it before importing.");
}

TEST(SvgConvert, ContoursFromCommands) {
  SvgPath rect = path(square);
  rect.fill = solid_fill({255, 0, 0});
  // This outline draws the line back to its start before closing. The repeated end point must be
  // folded into the first node, so it gives the same four nodes as the plain square.
  SvgPath repeated =
      path({move(0, 0), line(10, 0), line(10, 10), line(0, 10), line(0, 0), close()});
  repeated.fill = solid_fill({255, 0, 0});
  SvgPath quad = path({move(0, 0), {K::Quad, 10, 10, 0, 0, 20, 0}});
  quad.stroke = stroke_of(1);
  // A line after a close starts at the subpath's start.
  SvgPath after_close = path({move(5, 5), line(6, 5), close(), line(5, 9)});
  after_close.stroke = stroke_of(1);
  const SvgConversion c = convert(group_of({rect, repeated, quad, after_close}));
  ASSERT_EQ(c.shapes.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(c.shapes[i].contours.size(), 1u);
    const core::Contour& k = c.shapes[i].contours[0];
    EXPECT_TRUE(k.closed);
    ASSERT_EQ(k.nodes.size(), 4u);
    EXPECT_EQ(k.nodes[2].p, (Pt{10, 10}));
    EXPECT_EQ(k.nodes[3].id, 3u);
    for (const core::PathNode& n : k.nodes) {
      EXPECT_EQ(n.hi, Pt{});
      EXPECT_EQ(n.ho, Pt{});
      EXPECT_EQ(n.w, 1.0f);
    }
  }
  const core::Contour& q = c.shapes[2].contours[0];
  ASSERT_EQ(q.nodes.size(), 2u);
  // A quad becomes a cubic whose handles reach two thirds of the way from each end to the control
  // point, stored relative to their node. From (0, 0) to (10, 10) that is (20/3, 20/3); from (20,
  // 0) it is (-20/3, 20/3).
  EXPECT_NEAR(q.nodes[0].ho.x, 20.0 / 3, 1e-9);
  EXPECT_NEAR(q.nodes[0].ho.y, 20.0 / 3, 1e-9);
  EXPECT_NEAR(q.nodes[1].hi.x, -20.0 / 3, 1e-9);
  EXPECT_NEAR(q.nodes[1].hi.y, 20.0 / 3, 1e-9);
  ASSERT_EQ(c.shapes[3].contours.size(), 2u);
  EXPECT_EQ(c.shapes[3].contours[1].nodes[0].p, (Pt{5, 5}));
  EXPECT_EQ(c.shapes[3].contours[1].nodes[1].id, 3u);  // ids run on across contours
  // There is one source id per shape, in the same order, and a path without an id still gets an
  // empty entry, so the two lists can be read by the same index.
  EXPECT_EQ(c.source_ids, (std::vector<std::string>{"", "", "", ""}));
}

TEST(SvgConvert, SubpathsFinished) {
  const auto node = [](double x, double y, Pt hi = {}, Pt ho = {}) {
    core::PathNode n;
    n.p = {x, y};
    n.hi = hi;
    n.ho = ho;
    return n;
  };
  std::vector<core::Contour> out;
  // The fifth node lies on the first, so closing drops it. Its incoming handle {3, 4} shapes the
  // last segment and therefore replaces the first node's {1, 2}.
  push_subpath(out, {node(0, 0, {1, 2}), node(1, 0), node(1, 1), node(0, 1), node(0, 0, {3, 4})},
               true);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].nodes.size(), 4u);
  EXPECT_EQ(out[0].nodes[0].hi, (Pt{3, 4}));
  // A lone point that was closed is kept, but as an open contour. The two calls after it, a lone
  // point left open and an empty subpath, add nothing, so the count stays at two.
  push_subpath(out, {node(2, 2)}, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(out[1].closed);
  EXPECT_EQ(out[1].nodes.size(), 1u);
  push_subpath(out, {node(3, 3)}, false);
  push_subpath(out, {}, true);
  EXPECT_EQ(out.size(), 2u);
  // Two nodes on the same point are not merged here: the handles between them draw a loop, and
  // both nodes remain.
  push_subpath(out, {node(4, 4, {}, {1, 0}), node(4, 4, {0, 1})}, true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[2].closed);
  EXPECT_EQ(out[2].nodes.size(), 2u);
}

TEST(SvgConvert, StrokeWidthAndNibUnderTransforms) {
  struct Row {
    const char* name;
    SvgTransform transform;
    double width;
    std::optional<core::Nib> nib;
  };
  // The expected width is the stroke width times the square root of the determinant, and the nib
  // carries the remaining stretch with area one. For {2, 0, 0, 1} the determinant is 2, giving
  // width 3√2 and a nib of 2/√2 by 1/√2. A uniform scale needs no nib, and a determinant of zero
  // gives width zero.
  const Row rows[] = {
      {"uniform scale", {2, 0, 0, 2, 0, 0}, 6.0, std::nullopt},
      {"squashed",
       {2, 0, 0, 1, 0, 0},
       3.0 * std::sqrt(2.0),
       core::Nib{std::sqrt(2.0), 0.0, std::sqrt(0.5)}},
      {"no area", {1, 1, 1, 1, 0, 0}, 0.0, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SvgPath p = path({move(0, 0), line(10, 3)});
    p.stroke = stroke_of(3);
    p.transform = row.transform;
    const SvgConversion c = convert(group_of({p}));
    ASSERT_EQ(c.shapes.size(), 1u);
    const core::StrokeStyle& s = *c.shapes[0].stroke;
    EXPECT_NEAR(s.width, row.width, 1e-9);
    // This has to be fatal, since the checks below dereference the converted nib whenever the row
    // has one.
    ASSERT_EQ(s.nib.has_value(), row.nib.has_value());
    if (row.nib) {
      EXPECT_NEAR(s.nib->a, row.nib->a, 1e-9);
      EXPECT_NEAR(s.nib->b, row.nib->b, 1e-9);
      EXPECT_NEAR(s.nib->d, row.nib->d, 1e-9);
    }
    EXPECT_FALSE(c.shapes[0].fill);
    EXPECT_FALSE(c.shapes[0].contours[0].closed);
  }
}

// A filled open path needs two shapes, because the fill wants its contour closed while the stroke
// must stay open. A closed path can carry both paints in one shape.
TEST(SvgConvert, FillAndStrokeShapesByPaintOrder) {
  const std::vector<SvgPathCommand> polyline = {move(0, 0), line(10, 0), line(10, 10)};
  SvgPath open = path(polyline, "p");
  open.fill = solid_fill({0, 0, 255}, 0.5f);
  open.stroke = stroke_of(1);
  SvgPath stroke_first = open;
  stroke_first.stroke_first = true;
  SvgPath closed = path(square, "r");
  closed.fill = solid_fill({0, 0, 255});
  closed.stroke = stroke_of(1);
  // A single straight segment encloses no area, so its fill yields no shape, and it is dropped
  // without a note.
  SvgPath flat = path({move(0, 0), line(10, 10)}, "flat");
  flat.fill = solid_fill({0, 0, 255});

  const SvgConversion normal = convert(group_of({open}));
  ASSERT_EQ(normal.shapes.size(), 2u);
  EXPECT_TRUE(normal.shapes[0].fill);
  EXPECT_TRUE(normal.shapes[0].contours[0].closed);
  EXPECT_EQ(solid_of(normal.shapes[0].fill).a, 128);  // 127.5 rounds up
  EXPECT_TRUE(normal.shapes[1].stroke);
  EXPECT_FALSE(normal.shapes[1].fill);
  EXPECT_FALSE(normal.shapes[1].contours[0].closed);
  EXPECT_EQ(normal.source_ids, (std::vector<std::string>{"p", "p"}));

  const SvgConversion reversed = convert(group_of({stroke_first}));
  ASSERT_EQ(reversed.shapes.size(), 2u);
  EXPECT_TRUE(reversed.shapes[0].stroke);
  EXPECT_TRUE(reversed.shapes[1].fill);

  const SvgConversion both = convert(group_of({closed}));
  ASSERT_EQ(both.shapes.size(), 1u);
  EXPECT_TRUE(both.shapes[0].fill);
  EXPECT_TRUE(both.shapes[0].stroke);

  const SvgConversion nothing = convert(group_of({flat}));
  EXPECT_TRUE(nothing.shapes.empty());
  EXPECT_TRUE(nothing.notes.notes.empty());
}

// Colours must stay on the lines where the transform puts them, which mapping the two end points
// alone does not ensure. The gradient's own coordinates are left at their defaults, here running
// from (0, 0) to (1, 0).
TEST(SvgConvert, LinearGradientsKeepTheirIsolines) {
  SvgLinearGradient g;
  g.id = "g";
  g.stops = {{0, {255, 0, 0}, 1}, {1, {0, 0, 255}, 0.5f}};
  SvgNotes notes;
  const core::Affine skew{1, 0, 1, 1, 0, 0};  // x' = x + y
  const auto skewed =
      std::get<core::Paint::Linear>(convert_svg_paint(notes, g, 1.0, skew, "p").kind);
  EXPECT_EQ(skewed.start, (Pt{0, 0}));
  // The end colour lies on x = 1, which the skew turns into x' - y' = 1. The converted end must be
  // the point of that line straight across from the start, (0.5, -0.5); the mapped end (1, 0)
  // would tilt the colour bands.
  EXPECT_NEAR(skewed.end.x, 0.5, 1e-12);
  EXPECT_NEAR(skewed.end.y, -0.5, 1e-12);
  EXPECT_EQ(skewed.stops[1].color, (core::Rgba8{0, 0, 255, 128}));
  const double a = std::acos(-1.0) / 6;
  const core::Affine rotation{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 5, 0};
  const auto rotated =
      std::get<core::Paint::Linear>(convert_svg_paint(notes, g, 1.0, rotation, "p").kind);
  // A rotation keeps right angles, so here the end is simply the mapped point (1, 0), shifted by 5
  // in x.
  EXPECT_NEAR(rotated.end.x, 5 + std::cos(a), 1e-12);
  EXPECT_NEAR(rotated.end.y, std::sin(a), 1e-12);
  EXPECT_TRUE(notes.notes.empty());
}

TEST(SvgConvert, RadialGradientsPatternsAndTheirNotes) {
  SvgRadialGradient r;
  r.id = "rg";
  r.cx = 1;
  r.cy = 2;
  r.r = 3;
  // The focal point differs from the centre in x alone, which is enough to bring up the focal
  // point note.
  r.fx = 1.5f;
  r.fy = 2;
  r.spread = SvgSpread::Repeat;
  r.stops = {{0, {0, 0, 0}, 1}, {1, {255, 255, 255}, 1}};
  SvgNotes notes;
  const auto radial = std::get<core::Paint::Radial>(
      convert_svg_paint(notes, r, 1.0, core::Affine{2, 0, 0, 1, 0, 0}, "p").kind);
  EXPECT_EQ(radial.center, (Pt{2, 2}));
  EXPECT_NEAR(radial.radius, 3 * std::sqrt(2.0), 1e-12);
  ASSERT_TRUE(radial.shape);
  EXPECT_NEAR(radial.shape->a, std::sqrt(2.0), 1e-9);

  // The pattern stands in as its first plain colour: a blue rectangle at half opacity.
  auto content = std::make_shared<SvgGroup>();
  SvgPath blue = path(square);
  blue.fill = solid_fill({0, 0, 255}, 0.5f);
  content->children.push_back(SvgNode{blue});
  const core::Paint pattern = convert_svg_paint(notes, SvgPattern{"pat", content}, 1.0, {}, "p");
  EXPECT_EQ(std::get<core::Paint::Solid>(pattern.kind).color, (core::Rgba8{0, 0, 255, 128}));
  // A gradient fill is passed over for the stroke's colour.
  auto striped = std::make_shared<SvgGroup>();
  SvgPath red = path(square);
  red.fill = SvgFill{r, 1.0f, false};
  red.stroke = stroke_of(1, SvgColor{255, 0, 0});
  red.stroke->opacity = 0.2f;
  // An empty group comes first, so the search for a colour has to move on to the next child
  // instead of giving up.
  striped->children.push_back(SvgNode{SvgGroup{}});
  striped->children.push_back(SvgNode{red});
  const core::Paint stand_in =
      convert_svg_paint(notes, SvgPattern{"stripes", striped}, 1.0, {}, "p");
  EXPECT_EQ(std::get<core::Paint::Solid>(stand_in.kind).color, (core::Rgba8{255, 0, 0, 51}));
  const core::Paint grey =
      convert_svg_paint(notes, SvgPattern{"empty", std::make_shared<SvgGroup>()}, 1.0, {}, "");
  EXPECT_EQ(std::get<core::Paint::Solid>(grey.kind).color, (core::Rgba8{128, 128, 128, 255}));

  // The gradient 'rg' is noted once per problem although the striped pattern also uses it: passing
  // over a fill must not convert it, or its notes would show a repeat count. An opacity of 0.2
  // gives alpha 51, hex 33, and full opacity leaves the alpha digits out.
  EXPECT_EQ(
      note_texts(notes),
      (std::vector<std::string>{
          "Approximated (p): gradient 'rg' spread method 'repeat' (drawn with 'pad': the end colors extend)",
          "Approximated (p): radial gradient 'rg' focal point (the gradient is drawn centered)",
          "Approximated (p): pattern 'pat' (patterns are not supported; filled with the solid color #0000ff80)",
          "Approximated (p): pattern 'stripes' (patterns are not supported; filled with the solid color "
          "#ff000033)",
          "Approximated: pattern 'empty' (patterns are not supported; filled with the solid color #808080)",
      }));
}

TEST(SvgConvert, NotesOfPathsInTheirOrder) {
  SvgLinearGradient g;
  g.id = "lg";
  g.spread = SvgSpread::Reflect;
  g.stops = {{0, {0, 0, 0}, 1}, {1, {9, 9, 9}, 1}};
  SvgPath p = path(square, "s");
  p.fill = SvgFill{g, 1.0f, true};
  // Fill and stroke share the gradient, so its spread note arises twice for this path and is
  // reported as one line with a count.
  p.stroke = stroke_of(1, g);
  p.stroke->dasharray = std::vector<float>{1, 2};
  p.stroke->join = SvgJoin::MiterClip;
  SvgPath hidden = path(square, "h");
  hidden.fill = solid_fill({0, 0, 0});
  hidden.visible = false;
  // Both hidden and without paint, this path is reported for the missing paint, which shows that
  // paint is checked before visibility.
  SvgPath unpainted = path(square);
  unpainted.visible = false;
  SvgPath far =
      path({move(0, 0), line(std::numeric_limits<float>::infinity(), 0), line(0, 1)}, "far");
  far.fill = solid_fill({0, 0, 0});
  const SvgConversion c = convert(group_of({p, hidden, unpainted, far}));
  ASSERT_EQ(c.shapes.size(), 1u);
  EXPECT_EQ(c.shapes[0].fill_rule, core::FillRule::EvenOdd);
  EXPECT_EQ(c.shapes[0].stroke->join, core::LineJoin::Miter);
  EXPECT_EQ(
      note_texts(c.notes),
      (std::vector<std::string>{
          "Approximated (s): gradient 'lg' spread method 'reflect' (drawn with 'pad': the end colors extend) (2 "
          "times)",
          "Approximated (s): dashed stroke (dashes are not supported; imported as a solid stroke)",
          "Approximated (s): miter-clip line join (drawn as a miter join)",
          "Skipped (h): hidden shape (visibility: hidden)",
          "Skipped: shape without fill or stroke (invisible)",
          "Skipped (far): shape with coordinates outside the representable range",
      }));
}

TEST(SvgConvert, GroupNotesAndOpacity) {
  SvgPath a = path(square, "a");
  a.fill = solid_fill({255, 0, 0});
  SvgPath b = path(square, "b");
  b.fill = solid_fill({0, 255, 0});

  SvgGroup outer;
  SvgGroup single = group_of({a}, 0.5f);
  SvgGroup pair = group_of({a, b}, 0.5f, "pair");
  // This group has no id, so its notes are expected to name its one path, 'a'. The nested group
  // further down holds two groups and has no id either, and its note goes unnamed.
  SvgGroup clipped = group_of({a});
  clipped.clip_path = "c";
  clipped.mask = "m";
  clipped.filters = {"f1", "f2"};
  clipped.blend = SvgBlend::ColorDodge;
  // Opacities multiply on the way down: 0.25 × 0.5 × 255 is 31.875, so alpha 32, while the second
  // child gets 63.75, so 64. The inner half-opacity group holds one paint, where nothing can
  // overlap, and adds no note.
  SvgGroup nested = group_of({}, 0.25f);
  nested.children.push_back(SvgNode{group_of({a}, 0.5f)});
  nested.children.push_back(SvgNode{group_of({b})});
  for (SvgGroup* g : {&single, &pair, &clipped, &nested}) outer.children.push_back(SvgNode{*g});

  const SvgConversion c = convert(outer);
  ASSERT_EQ(c.shapes.size(), 6u);
  const std::uint8_t alphas[] = {128, 128, 128, 255, 32, 64};
  for (std::size_t i = 0; i < c.shapes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(solid_of(c.shapes[i].fill).a, alphas[i]);
  }
  EXPECT_EQ(
      note_texts(c.notes),
      (std::vector<std::string>{
          "Approximated (pair): group opacity 50% (applied to each shape's colors separately, so overlapping "
          "shapes blend differently)",
          "Skipped (a): clip path 'c' (clipping is not supported; the content was imported unclipped)",
          "Skipped (a): mask 'm' (masks are not supported; the content was imported unmasked)",
          "Skipped (a): filter 'f1', 'f2' (filter effects are not supported; the content was imported without "
          "them)",
          "Approximated (a): blend mode 'color-dodge' (drawn with normal blending)",
          "Approximated: group opacity 25% (applied to each shape's colors separately, so overlapping shapes "
          "blend differently)",
      }));
  // The second argument caps the count: the group has two paints, yet a limit of 1 returns 1.
  EXPECT_EQ(count_group_paints(nested, 2), 2u);
  EXPECT_EQ(count_group_paints(nested, 1), 1u);
}

}  // namespace
}  // namespace kinu::io
