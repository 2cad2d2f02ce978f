// The SVG parser: values (colours, lengths, transforms, view boxes, path data and arcs), the
// style cascade and selectors, and the tree it builds from viewports, <use>, <switch>,
// markers and paint servers.
#include "svg/import/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "svg/import/css.hpp"
#include "svg/import/values.hpp"

namespace kinu::io {
namespace {

// Values

TEST(SvgValues, Colours) {
  // A row with std::nullopt expects the parse to fail. The comparison below takes the whole
  // optional, so one loop covers values and failures alike.
  struct Row {
    const char* text;
    std::optional<CssColor> colour;
  };
  // Out of range channels clamp, so rgb(300,-5,0) is 255, 0, 0. Fractions round: 50% of 255 is
  // 127.5 and gives 128. A short hex digit is doubled, so the alpha 8 of #0f08 is 0x88, or 136 of
  // 255. currentColor fails here because it names no fixed colour; the style cascade resolves it,
  // as the inheritance test shows.
  const Row rows[] = {
      {"#f00", CssColor{255, 0, 0, 1.0f}},
      {"#FF8000", CssColor{255, 128, 0, 1.0f}},
      {"#ff000080", CssColor{255, 0, 0, 128 / 255.0f}},
      {"#0f08", CssColor{0, 255, 0, 136 / 255.0f}},
      {" rgb(255, 0, 10) ", CssColor{255, 0, 10, 1.0f}},
      {"rgb(100%,50%,0%)", CssColor{255, 128, 0, 1.0f}},
      {"rgba(0,0,255,0.5)", CssColor{0, 0, 255, 0.5f}},
      {"rgb(0 0 255 / 25%)", CssColor{0, 0, 255, 0.25f}},
      {"rgb(300,-5,0)", CssColor{255, 0, 0, 1.0f}},
      {"hsl(120, 100%, 50%)", CssColor{0, 255, 0, 1.0f}},
      {"hsla(240deg, 100%, 25%, 1)", CssColor{0, 0, 128, 1.0f}},
      {"cornflowerblue", CssColor{100, 149, 237, 1.0f}},
      {"RebeccaPurple", CssColor{102, 51, 153, 1.0f}},
      {"transparent", CssColor{0, 0, 0, 0.0f}},
      {"#fff icc-color(profile, 1, 1, 1)", CssColor{255, 255, 255, 1.0f}},
      {"#12", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"nosuchcolour", std::nullopt},
      {"currentColor", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_css_color(row.text), row.colour);
  }
}

TEST(SvgValues, LengthsInUserUnits) {
  // With that basis 2ex is 12, so an ex counts as half an em, and 50% is half of 200. "-.5e1PX" is
  // -0.5 times 10, which also shows that units ignore case and that a number may start with its
  // dot.
  struct Row {
    const char* text;
    double user_units;
  };
  // 96 pixels per inch, a font size of 12 and percentages of 200.
  const Row rows[] = {
      {"5", 5},    {"5px", 5},  {"1in", 96}, {"2.54cm", 96}, {"25.4mm", 96}, {"72pt", 96},
      {"6pc", 96}, {"2em", 24}, {"2ex", 12}, {"50%", 100},   {"1E2", 100},   {"-.5e1PX", -5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto length = parse_svg_length(row.text);
    // A failed ASSERT leaves the test at once, so the optional is never dereferenced empty on the
    // next line.
    ASSERT_TRUE(length);
    EXPECT_NEAR(resolve_length(*length, SvgLengthBasis{96.0, 12.0, 200.0}), row.user_units, 1e-9);
  }
  // A number without digits, a space before the unit, an unknown unit and a second dot each make
  // the whole length fail; no leading part is salvaged.
  for (const char* bad : {"", "px", "5 px", "1furlong", "1..2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_svg_length(bad));
  }
  // An exponent needs digits; "1em" is one em, "1e" no number at all.
  EXPECT_EQ(parse_svg_length("1em"), (SvgLength{1.0, SvgLength::Unit::Em}));
  // A number too large for a double is still a number and becomes infinity, and one too small
  // becomes zero. Code that takes such values has to check the range itself, as the document size
  // does when it refuses 1e39.
  EXPECT_EQ(parse_svg_number("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_svg_number("1e-400"), 0.0);
}

// Compares field by field with a tolerance, since the sine and cosine of 90° in floating point do
// not give an exact 0 for the rotation rows. A point maps to (a·x + c·y + tx, b·x + d·y + ty).
void expect_affine(const core::Affine& got, const core::Affine& want) {
  EXPECT_NEAR(got.a, want.a, 1e-9);
  EXPECT_NEAR(got.b, want.b, 1e-9);
  EXPECT_NEAR(got.c, want.c, 1e-9);
  EXPECT_NEAR(got.d, want.d, 1e-9);
  EXPECT_NEAR(got.tx, want.tx, 1e-9);
  EXPECT_NEAR(got.ty, want.ty, 1e-9);
}

TEST(SvgValues, TransformLists) {
  struct Row {
    const char* text;
    core::Affine affine;
  };
  // The list multiplies from left to right, so the last function acts on a point first: after
  // "scale(2) translate(10,20)" the offset is itself doubled to (20, 40). In "rotate(90 10 0)" the
  // centre must stay put: (10, 0) maps to x = 0·10 + 10 = 10 and y = 1·10 - 10 = 0. Empty text is
  // a valid list and gives the default transform.
  const Row rows[] = {
      {"translate(10)", {1, 0, 0, 1, 10, 0}},
      {"translate(10, 20) scale(2)", {2, 0, 0, 2, 10, 20}},
      {"scale(2) translate(10,20)", {2, 0, 0, 2, 20, 40}},
      {"scale(2,3)", {2, 0, 0, 3, 0, 0}},
      {"rotate(90)", {0, 1, -1, 0, 0, 0}},
      {"rotate(90 10 0)", {0, 1, -1, 0, 10, -10}},
      {"skewX(45)", {1, 0, 1, 1, 0, 0}},
      {"skewY(45)", {1, 1, 0, 1, 0, 0}},
      {"matrix(1 2 3 4 5 6)", {1, 2, 3, 4, 5, 6}},
      {"  translate(1,1),scale(2)  ", {2, 0, 0, 2, 1, 1}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto m = parse_svg_transform(row.text);
    ASSERT_TRUE(m);
    expect_affine(*m, row.affine);
  }
  // In turn: too many arguments, a count that rotate does not take (one or three), an unknown
  // function, a missing bracket, and a unit where a plain number is needed.
  for (const char* bad :
       {"translate(1 2 3)", "rotate(1, 2)", "wobble(1)", "scale(2", "translate(1px)"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_svg_transform(bad));
  }
}

TEST(SvgValues, ViewBoxMapping) {
  // The box is 10 × 20, so the scales that fill the viewport are 10 across and 5 down. Meeting
  // takes 5 and leaves 100 - 50 = 50 spare across, of which xMid takes 25 and xMax 50. Slicing
  // takes 10 and overflows by 200 - 100 = 100 down, hence -50 for YMid and -100 for YMax. "none"
  // uses both scales.
  const SvgViewBox box{0, 0, 10, 20};
  struct Row {
    const char* aspect;
    core::Affine affine;
  };
  // Onto a 100 × 100 viewport.
  const Row rows[] = {
      {"", {5, 0, 0, 5, 25, 0}},
      {"xMinYMin", {5, 0, 0, 5, 0, 0}},
      {"xMaxYMax meet", {5, 0, 0, 5, 50, 0}},
      {"xMidYMid slice", {10, 0, 0, 10, 0, -50}},
      {"xMinYMax slice", {10, 0, 0, 10, 0, -100}},
      {"none", {10, 0, 0, 5, 0, 0}},
      {"defer xMinYMin", {5, 0, 0, 5, 0, 0}},
      {"bogus", {5, 0, 0, 5, 25, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.aspect);
    // Parsing the aspect cannot fail: "bogus" gives the same mapping as empty text, which is
    // xMidYMid meet, and "defer" is skipped.
    expect_affine(view_box_transform(box, parse_aspect(row.aspect), 100, 100), row.affine);
  }
  // The box's origin has to land on the viewport's origin: with a scale of 20/10 = 2, -5 and 10
  // give offsets of 10 and -20. Box and viewport are both square, so alignment plays no part.
  expect_affine(view_box_transform(SvgViewBox{-5, 10, 10, 10}, {}, 20, 20), {2, 0, 0, 2, 10, -20});
}

// Returns whatever the builder holds when parsing ends, so data with an error yields the commands
// before it rather than a failure. The result is a value because the builder dies with this
// function.
std::vector<SvgPathCommand> commands_of(std::string_view d) {
  SvgPathBuilder b;
  parse_path_data(d, b);
  return b.commands();
}

using K = SvgPathCommand::Kind;

TEST(SvgValues, PathDataCommands) {
  // Relative forms, repeated coordinates after a move, horizontal and vertical lines, and the
  // reflected control points of the smooth curves.
  const auto cmds = commands_of("m10 10 5 0 v5 h-5z l1 1 C 0 0 2 0 2 2 s 2 4 4 4 Q 5 0 6 0 t 2 0");
  // Fields run x1, y1, x2, y2, x, y, all absolute. Closing returns the current point to (10, 10),
  // so "l1 1" ends at (11, 11). The "s" starts at (2, 2) and mirrors the control point (2, 0) to
  // (2, 4); its own pair adds to (2, 2), giving (4, 6) and (6, 6). The "t" mirrors (5, 0) about
  // (6, 0) to (7, 0).
  const std::vector<SvgPathCommand> want = {
      {K::Move, 0, 0, 0, 0, 10, 10},
      {K::Line, 0, 0, 0, 0, 15, 10},
      {K::Line, 0, 0, 0, 0, 15, 15},
      {K::Line, 0, 0, 0, 0, 10, 15},
      {K::Close},
      {K::Line, 0, 0, 0, 0, 11, 11},
      {K::Cubic, 0, 0, 2, 0, 2, 2},
      {K::Cubic, 2, 4, 4, 6, 6, 6},
      {K::Quad, 5, 0, 0, 0, 6, 0},
      {K::Quad, 7, 0, 0, 0, 8, 0},
  };
  EXPECT_EQ(cmds, want);
  // Data up to the first error is kept; data not starting with a move is none.
  EXPECT_EQ(commands_of("M0 0 L 1 1 L 2 x 3 3").size(), 2u);
  // Nothing is drawn without a current point, even though the line itself is well formed.
  EXPECT_TRUE(commands_of("L 1 1").empty());
  // Numbers need no separator: a second dot or a sign starts the next one, so this reads 1.5, .5,
  // -1e1, -2. The last two form an implied line; the check looks at the move alone.
  EXPECT_EQ(commands_of("M1.5.5-1e1-2").front(), (SvgPathCommand{K::Move, 0, 0, 0, 0, 1.5f, 0.5f}));
}

TEST(SvgValues, ArcsBecomeQuarterCurvesOnTheEllipse) {
  SvgPathBuilder b;
  // Compact flags, a half ellipse of radii 10 and 5 rotated by 30°, from (0, 0).
  parse_path_data("M0 0a10 5 30 1020 0", b);
  // The run "1020" reads as the flags 1 and 0 followed by x = 20, because a flag is a single
  // digit.
  const auto& cmds = b.commands();
  ASSERT_EQ(cmds.size(), 3u);  // the move and two quarter curves
  // One entry for each command. The end of the first quarter curve is false since the split is not
  // a point of the path data, and a marker must not sit there.
  EXPECT_EQ(b.vertex(), (std::vector<bool>{true, false, true}));
  // Compared exactly, so the curves must end on the coordinates given in the data, with no
  // rounding left over from the arc's trigonometry.
  EXPECT_EQ(cmds.back().x, 20.0f);
  EXPECT_EQ(cmds.back().y, 0.0f);
  // The mid point of each curve lies on the ellipse centred half way.
  const double phi = 30.0 * std::acos(-1.0) / 180.0;
  // The start of the current curve, at first the point of the move (0, 0), which the loop skips by
  // starting at 1.
  double px = 0, py = 0;
  for (std::size_t i = 1; i < cmds.size(); ++i) {
    const SvgPathCommand& c = cmds[i];
    // A cubic at t = 0.5 weighs its four points by 1/8, 3/8, 3/8 and 1/8.
    const double mx = 0.125 * px + 0.375 * c.x1 + 0.375 * c.x2 + 0.125 * c.x;
    const double my = 0.125 * py + 0.375 * c.y1 + 0.375 * c.y2 + 0.125 * c.y;
    const double dx = mx - 10.0, dy = my - 0.0;
    // Turns the offset from the centre (10, 0) back by 30° into the ellipse's own axes. There,
    // dividing by 10 and 5 gives the same length k for each point of the ellipse. The start of the
    // arc fixes it: k = hypot(0.866, 1), about 1.32, so the radii grew to about 13.2 and 6.6.
    const double u = dx * std::cos(phi) + dy * std::sin(phi);
    const double v = -dx * std::sin(phi) + dy * std::cos(phi);
    // The radii were scaled up to reach the end point: 10 along the chord means radii 10·k, 5·k.
    EXPECT_NEAR(std::hypot(u / 10.0, v / 5.0),
                std::hypot(10.0 * std::cos(phi) / 10.0, -10.0 * std::sin(phi) / 5.0), 1e-3);
    px = c.x;
    py = c.y;
  }
  // Zero radii draw a line; an arc to its own start is left out.
  EXPECT_EQ(commands_of("M0 0 A0 5 0 0 1 10 0").back().kind, K::Line);
  EXPECT_EQ(commands_of("M0 0 A5 5 0 0 1 0 0").size(), 1u);
}

// Selectors

TEST(SvgCss, SelectorsMatchTheXmlTree) {
  auto doc = read_xml(
      R"(<svg><g class="a b"><g id="mid"><rect class="c"/></g></g><rect class="c"/></svg>)");
  ASSERT_TRUE(doc);
  // Elements are numbered in document order with the svg at 1, so the two groups are 2 and 3. The
  // name checks below catch a change of numbering before it can make the table meaningless.
  const std::uint32_t inner_rect = 4, outer_rect = 5;
  ASSERT_EQ(doc->node(inner_rect).name, "rect");
  ASSERT_EQ(doc->node(outer_rect).name, "rect");
  struct Row {
    const char* sheet;
    bool inner, outer;
  };
  // The inner rectangle is the first child of #mid, which is inside .a; the outer one is a child
  // of the svg and follows a group. So ".a > .c" matches neither, as .a is the grandparent, while
  // ".a.b .c" reaches any depth.
  const Row rows[] = {
      {"rect{fill:red}", true, true},
      {".c{fill:red}", true, true},
      {"g rect{fill:red}", true, false},
      {"g > rect{fill:red}", true, false},
      {"svg > rect{fill:red}", false, true},
      {".a > .c{fill:red}", false, false},
      {".a.b .c{fill:red}", true, false},
      {"#mid>.c{fill:red}", true, false},
      {"svg g#mid rect.c{fill:red}", true, false},
      {"*{fill:red}", true, true},
      {"rect:first-child{fill:red}", true, false},
      {"rect, [x]{fill:red}", true, true},
      {"g + rect{fill:red}", false, true},
      {"rect, a:hover{fill:red}", false, false},  // one selector not understood drops the rule
  };
  const CssElements elements(*doc);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sheet);
    CssStyleSheet sheet;
    sheet.add(row.sheet);
    std::vector<const CssRule*> matched;
    CssSteps steps;
    sheet.matching_rules(elements, inner_rect, matched, steps);
    EXPECT_EQ(!matched.empty(), row.inner);
    // The same vector is passed again without being emptied here. A row such as "g rect", true
    // then false, holds only if the call drops the earlier matches.
    sheet.matching_rules(elements, outer_rect, matched, steps);
    EXPECT_EQ(!matched.empty(), row.outer);
  }
}

TEST(SvgCss, DeclarationsAndSheetSyntax) {
  // The semicolon inside the quotes does not end the first value. "bad" has no colon and "opacity"
  // no value, so both are dropped and three declarations remain. The !important mark is cut from
  // the value and kept as a flag.
  const auto d = parse_css_declarations(
      " fill : url(\"#a;b\") red ; stroke:blue!important;bad; opacity: ;x:1");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].name, "fill");
  EXPECT_EQ(d[0].value, "url(\"#a;b\") red");
  EXPECT_EQ(d[1].value, "blue");
  EXPECT_TRUE(d[1].important);
  EXPECT_EQ(d[2].name, "x");

  auto doc = read_xml("<svg><rect/></svg>");
  ASSERT_TRUE(doc);
  CssStyleSheet sheet;
  // Braces in a comment do not count, the @media block is skipped together with the rule nested in
  // it, and @import ends at its semicolon. The marks <!-- and --> are passed over but what they
  // enclose is read, so the blue rule alone is left.
  sheet.add(
      "/* a { } */ @media print { rect { fill: red } } @import 'x.css'; <!-- rect { fill: blue } -->");
  std::vector<const CssRule*> matched;
  CssSteps steps;
  sheet.matching_rules(CssElements(*doc), 2, matched, steps);
  ASSERT_EQ(matched.size(), 1u);
  EXPECT_EQ(matched[0]->declarations[0].value, "blue");
}

TEST(SvgCss, NamespacesComeBeforeRulesAndEachSheetHasItsOwn) {
  auto doc =
      read_xml(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:k="urn:k"><k:rect/><rect/></svg>)");
  ASSERT_TRUE(doc);
  const std::uint32_t k_rect = 2, svg_rect = 3;
  ASSERT_EQ(doc->node(k_rect).name, "rect");
  ASSERT_EQ(doc->node(svg_rect).name, "rect");
  // The texts in sheets are added one after another to the same CssStyleSheet; k and svg tell
  // whether the rectangle in urn:k and the one in the SVG namespace match.
  struct Row {
    std::vector<const char*> sheets;
    bool k, svg;
    std::vector<std::string> unsupported;
  };
  // A type without a prefix takes the default namespace of its own text, and matches in any
  // namespace when that text declares none. That is why the default in the third row limits "rect"
  // to urn:k while the one in a separate sheet does not. When a prefix is declared twice the later
  // declaration wins.
  const Row rows[] = {
      {{"@namespace k url(urn:k); k|rect{fill:red}"}, true, false, {}},
      {{"@charset 'utf-8'; @NAMESPACE k 'urn:k'; k|rect{fill:red}"}, true, false, {}},
      {{"@namespace url(urn:k); rect{fill:red}"}, true, false, {}},
      {{"@namespace \"urn:k\"; *|rect{fill:red}"}, true, true, {}},
      {{"@namespace k url(urn:a); @namespace k url(urn:k); k|rect{fill:red}"}, true, false, {}},
      // too late: after a rule, or in another sheet
      {{"rect{} @namespace k url(urn:k); k|rect{fill:red}"}, false, false, {"k|rect"}},
      {{"@namespace k url(urn:k);", "k|rect{fill:red}"}, false, false, {"k|rect"}},
      {{"@namespace k url(urn:k);", "@namespace url(urn:k);", "rect{fill:red}"}, true, true, {}},
      // a malformed declaration of a prefix declares nothing
      {{"@namespace k urn:k; k|rect{fill:red}"}, false, false, {"k|rect"}},
      // each text once, counted; rules without declarations say nothing
      {{"a:hover{fill:red} a:hover{x:1} b:hover{} a:hover  ,\n c{fill:red}"},
       false,
       false,
       {"a:hover", "a:hover , c"}},
  };
  for (const Row& row : rows) {
    // The last text is the one that holds the rule under test.
    SCOPED_TRACE(row.sheets.back());
    CssStyleSheet sheet;
    for (const char* text : row.sheets) sheet.add(text);
    const CssElements elements(*doc);
    std::vector<const CssRule*> matched;
    CssSteps steps;
    sheet.matching_rules(elements, k_rect, matched, steps);
    EXPECT_EQ(!matched.empty(), row.k);
    sheet.matching_rules(elements, svg_rect, matched, steps);
    EXPECT_EQ(!matched.empty(), row.svg);
    std::vector<std::string> unsupported;
    // Compared as a list, so the order of first appearance counts. Runs of white space are
    // reported as a single space: "a:hover  ,\n c" comes out as "a:hover , c".
    for (const auto& u : sheet.unsupported_selectors()) unsupported.push_back(u.selector);
    EXPECT_EQ(unsupported, row.unsupported);
  }
  CssStyleSheet counted;
  counted.add("a:hover{fill:red} a:hover{x:1} b{} a:hover{y:2}");
  ASSERT_EQ(counted.unsupported_selectors().size(), 1u);
  EXPECT_EQ(counted.unsupported_selectors()[0].count, 3u);
}

TEST(SvgCss, ABoundSheetComparesNamespacesByTheirNumbers) {
  // The same rule over a namespace named in 10 and in 100,000 bytes: once bound, matching costs
  // the same; a namespace the document does not have matches nothing.
  const auto steps_for = [](std::size_t uri_bytes, const char* declared) -> std::uint64_t {
    const std::string uri = "urn:" + std::string(uri_bytes, 'u');
    // The rectangle carries v both with and without a namespace, so [z|v] has to pick the right
    // one by namespace and not by local name.
    const std::string text = "<svg xmlns:z=\"" + uri + "\"><rect z:v=\"1\" v=\"1\"/></svg>";
    auto doc = read_xml(text);
    EXPECT_TRUE(doc);
    // ASSERT_TRUE needs a function returning void, so the lambda records the failure with
    // EXPECT_TRUE and leaves by hand.
    if (!doc) return 0;
    CssStyleSheet sheet;
    // Exactly one of the three rules should match. The rectangle is in no namespace, so z|rect
    // never does. When z is the document's own URI, [z|v] matches and gives red; when it is a
    // foreign one, the :not() holds instead and gives green.
    sheet.add("@namespace z \"" + (declared ? std::string(declared) : uri) +
              "\"; [z|v]{fill:red} z|rect{fill:blue} rect:not([z|v]){fill:green}");
    const CssElements elements(*doc);
    // Has to come before the matching for the step counts to be equal. The other selector tests
    // match without binding and get the right rules, so this affects the cost and not the result.
    sheet.bind(elements);
    std::vector<const CssRule*> matched;
    CssSteps steps;
    sheet.matching_rules(elements, 2, matched, steps);
    const std::string_view want = declared ? "green" : "red";
    EXPECT_EQ(matched.size(), 1u);
    EXPECT_EQ(matched.empty() ? "" : matched[0]->declarations[0].value, want);
    return steps.taken;
  };
  EXPECT_EQ(steps_for(100'000, nullptr), steps_for(10, nullptr));
  // A foreign namespace still costs steps to rule out.
  EXPECT_GT(steps_for(10, "urn:elsewhere"), 0u);
}

TEST(SvgCss, MatchedRulesPayForApplyingTheirDeclarations) {
  // A list of selectors shares its one block of declarations; each rule that matches pays for
  // applying all of them, a rule that does not pays nothing for them.
  auto doc = read_xml("<svg><rect width=\"1\"/></svg>");
  ASSERT_TRUE(doc);
  std::string block;
  for (int i = 0; i < 1000; ++i) block += "fill:red;";
  CssStyleSheet sheet;
  // Each selector of the list becomes a rule of its own. The rectangle matches "rect" and
  // "[width]" but not "circle", so two rules are expected.
  sheet.add("rect, [width], circle {" + block + "}");
  const CssElements elements(*doc);
  std::vector<const CssRule*> matched;
  CssSteps steps;
  sheet.matching_rules(elements, 2, matched, steps);
  ASSERT_EQ(matched.size(), 2u);
  // Equal data pointers show that the two rules share one block rather than hold copies. The
  // thousand repeats of the same property are all kept, not merged.
  EXPECT_EQ(matched[0]->declarations.data(), matched[1]->declarations.data());
  EXPECT_EQ(matched[0]->declarations.size(), 1000u);
  // The 4 and 3 are the lengths of "fill" and "red", so a declaration costs a fixed part plus the
  // bytes of its name and value.
  const std::uint64_t applying = 1000 * (css_declaration_steps + 4 + 3);
  EXPECT_EQ(matched[0]->apply_steps, applying);
  EXPECT_GE(steps.taken, 2 * applying);
  // Three times the cost would mean that the circle rule had paid as well. The room above twice
  // the cost is for the selector tests themselves.
  EXPECT_LT(steps.taken, 3 * applying);
}

// The tree

// The tree owns all it holds, so the document may go once it is built.
std::expected<SvgTree, SvgParseError> tree_of(const std::string& svg) {
  auto doc = read_xml(svg);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().description());
  // The failed EXPECT above has already marked the test; this return only spares the parser a
  // document that is not there.
  if (!doc) return std::unexpected(SvgParseError{SvgParseError::Kind::NotSvg});
  return parse_svg_tree(*doc, SvgParseOptions{});
}

// Walks depth first, so paths come out in drawing order whatever groups wrap them, and the tests
// can index them. Hidden paths are included. The pointers lead into the tree, which must outlive
// them.
void collect(const SvgGroup& g, std::vector<const SvgPath*>& out) {
  for (const SvgNode& n : g.children) {
    if (const auto* p = std::get_if<SvgPath>(&n.item))
      out.push_back(p);
    else
      collect(std::get<SvgGroup>(n.item), out);
  }
}

std::vector<const SvgPath*> paths(const SvgTree& t) {
  std::vector<const SvgPath*> out;
  collect(t.root, out);
  return out;
}

// Declares both namespaces so that bodies can use href and xlink:href alike. The attributes and
// body go in as raw markup, unescaped.
std::string drawing(const std::string& attrs, const std::string& body) {
  return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )" +
         attrs + ">" + body + "</svg>";
}

// For paths known to have a plain colour as their fill: there must be a fill, and std::get throws
// if it holds a gradient or pattern.
SvgColor fill_colour(const SvgPath& p) { return std::get<SvgColor>(p.fill->paint); }

TEST(SvgTree, StyleMatchingStopsAtItsBudgetInBytesSearched) {
  // Four rules of a substring test over four rectangles: sixteen searches. Short values fit the
  // budget and the rules apply; long ones do not, though the rules and elements are as few.
  struct Row {
    std::size_t value_bytes;
    bool refused;
  };
  const Row rows[] = {{100, false}, {40'000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value_bytes);
    std::string body = "<style>";
    // The needles are "ab", "aab" and so on, while the values are a long run of "a" with one "b"
    // at the end. Each needle therefore matches, but only at the very end of the value.
    for (int r = 0; r < 4; ++r) body += "[v*=\"" + std::string(r + 1, 'a') + "b\"]{fill:#00f}";
    body += "</style>";
    for (int e = 0; e < 4; ++e)
      body += "<rect width=\"1\" height=\"1\" v=\"" + std::string(row.value_bytes, 'a') + "b\"/>";
    const std::string file = drawing(R"(width="10" height="10")", body);
    auto doc = read_xml(file);
    ASSERT_TRUE(doc);
    SvgParseOptions options;
    // Both rows get the same budget, so the length of the values alone decides between them.
    options.style_steps_max = 1'000'000;
    const auto tree = parse_svg_tree(*doc, options);
    if (row.refused) {
      ASSERT_FALSE(tree);
      EXPECT_EQ(tree.error().kind, SvgParseError::Kind::StyleTooCostly);
    } else {
      ASSERT_TRUE(tree);
      const auto drawn = paths(*tree);
      ASSERT_EQ(drawn.size(), 4u);
      for (const SvgPath* p : drawn) EXPECT_EQ(fill_colour(*p), (SvgColor{0, 0, 255}));
    }
  }
}

TEST(SvgTree, StyleMatchingStopsAtItsBudgetInDeclarationsApplied) {
  // Rules that every rectangle matches, as cheap to match as a rule can be: their declarations,
  // stored for every element, pass the budget long before their tests do.
  struct Row {
    int elements;
    bool refused;
  };
  // With a hundred rules this is 1,000 matches against 20,000.
  const Row rows[] = {{10, false}, {200, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.elements);
    std::string body = "<style>";
    for (int r = 0; r < 100; ++r) body += "[width]{fill:#00f}";
    body += "</style>";
    for (int e = 0; e < row.elements; ++e) body += "<rect width=\"1\" height=\"1\"/>";
    const std::string file = drawing(R"(width="10" height="10")", body);
    auto doc = read_xml(file);
    ASSERT_TRUE(doc);
    SvgParseOptions options;
    options.style_steps_max = 1'000'000;
    // What the tests alone take: well within the budget at either size.
    ASSERT_LT(100u * row.elements * (css_compound_steps + 2 + 5), options.style_steps_max);
    const auto tree = parse_svg_tree(*doc, options);
    if (row.refused) {
      ASSERT_FALSE(tree);
      EXPECT_EQ(tree.error().description(),
                "matching the style sheet's selectors would take too long");
    } else {
      ASSERT_TRUE(tree);
      const auto drawn = paths(*tree);
      ASSERT_EQ(drawn.size(), 10u);
      for (const SvgPath* p : drawn) EXPECT_EQ(fill_colour(*p), (SvgColor{0, 0, 255}));
    }
  }
}

TEST(SvgTree, CascadeOrder) {
  // Presentation attribute < type < class < id < style attribute < !important in a sheet.
  const auto t = tree_of(drawing("width='10' height='10'", R"svg(
    <style>rect{fill:#000001} .c{fill:#000002} #i{fill:#000003} .imp{fill:#000004 !important}</style>
    <rect fill="#000009" width="1" height="1"/>
    <rect class="c" fill="#000009" width="1" height="1"/>
    <rect class="c" id="i" width="1" height="1"/>
    <rect class="c" id="j" style="fill:#000005" width="1" height="1"/>
    <rect class="imp" style="fill:#000005" width="1" height="1"/>
    <rect fill="nonsense" style="fill:bogus" width="1" height="1"/>
    <circle fill="#000009" r="1"/>)svg"));
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  ASSERT_EQ(p.size(), 7u);
  // The blue channel carries the number of the rule that won. The fifth is 4 because !important
  // beats the style attribute's 5, the sixth is 1 because both of its own values are invalid, and
  // the circle keeps its attribute's 9 as no rule matches it.
  const std::uint8_t want[] = {1, 2, 3, 5, 4, 1, 9};  // the invalid values leave the sheet's
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fill_colour(*p[i]).b, want[i]);
  }
}

TEST(SvgTree, InheritanceCurrentColorAndVisibility) {
  const auto t = tree_of(drawing("width='10' height='10'", R"svg(
    <g fill="currentColor" color="red" stroke="blue" stroke-width="2em" font-size="5" visibility="hidden" opacity="0.5">
      <rect color="lime" width="1" height="1"/>
      <rect visibility="visible" fill="inherit" stroke-width="inherit" width="1" height="1"/>
      <rect fill="none" stroke="none" visibility="visible" width="1" height="1"/>
      <rect display="none" width="1" height="1"/>
    </g>)svg"));
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  // The rectangle with display="none" leaves no path at all, whereas hidden ones stay in the tree
  // with visible set to false.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(fill_colour(*p[0]),
            (SvgColor{0, 255, 0}));  // currentColor takes the painted element's colour
  EXPECT_FALSE(p[0]->visible);
  // 2em is resolved on the group, where the font size is 5, and the children inherit the resulting
  // 10.
  EXPECT_EQ(p[0]->stroke->width, 10.0f);
  EXPECT_TRUE(p[1]->visible);
  EXPECT_EQ(fill_colour(*p[1]), (SvgColor{255, 0, 0}));
  EXPECT_FALSE(p[2]->visible);  // neither fill nor stroke
  // The root's first child is the group of the outer svg element, and the <g> is inside that. Its
  // opacity stays on the group and is not passed down to the paths.
  const SvgGroup& g =
      std::get<SvgGroup>(std::get<SvgGroup>(t->root.children[0].item).children[0].item);
  EXPECT_EQ(g.opacity, 0.5f);
}

TEST(SvgTree, SizesAndViewports) {
  struct Row {
    const char* name;
    std::string attrs;
    float width, height;
  };
  // A missing height follows the view box's proportions: 80 · 10 / 40 = 20. Percentages measure
  // the view box, so 50% of 40 is 20. With neither size nor view box the result is 100 × 100.
  const Row rows[] = {
      {"width and height", "width='30' height='20'", 30, 20},
      {"view box only", "viewBox='0 0 40 10'", 40, 10},
      {"width and a view box", "width='80' viewBox='0 0 40 10'", 80, 20},
      {"units", "width='1in' height='2.54cm'", 96, 96},
      {"neither", "", 100, 100},
      {"percentages of the view box", "width='50%' height='100%' viewBox='0 0 40 10'", 20, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto t = tree_of(drawing(row.attrs, ""));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width, row.width);
    EXPECT_EQ(t->height, row.height);
  }
  // 1e39 is a valid double but beyond the largest float, about 3.4e38, and the tree stores its
  // size as floats.
  for (const char* bad :
       {"width='0' height='10'", "width='-5'", "viewBox='0 0 0 10'", "width='1e39'"}) {
    SCOPED_TRACE(bad);
    const auto t = tree_of(drawing(bad, ""));
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().kind, SvgParseError::Kind::InvalidSize);
  }
  EXPECT_EQ(tree_of(R"(<html xmlns="http://www.w3.org/1999/xhtml"/>)").error().kind,
            SvgParseError::Kind::NotSvg);

  // A nested svg maps its view box into its own viewport; percentages inside it measure its box.
  const auto nested = tree_of(drawing("width='100' height='100'", R"svg(
    <svg x="10" y="20" width="50" height="20" viewBox="0 0 10 10" preserveAspectRatio="xMinYMid">
      <rect width="50%" height="1"/>
    </svg>)svg"));
  ASSERT_TRUE(nested);
  const auto p = paths(*nested);
  ASSERT_EQ(p.size(), 1u);
  // The 10 × 10 box in a 50 × 20 viewport scales by the smaller of 5 and 2. xMin puts all the
  // spare width on the right, so the offset is just the element's x and y.
  EXPECT_EQ(p[0]->transform, (SvgTransform{2, 0, 0, 2, 10, 20}));
  // The second command ends at the top right corner: 50% of the inner box's width of 10, before
  // the transform is applied.
  EXPECT_EQ((*p[0]->data)[1].x, 5.0f);
}

TEST(SvgTree, UseSymbolSwitchAndCycles) {
  const auto t = tree_of(drawing("width='100' height='100'", R"svg(
    <defs>
      <symbol id="s" viewBox="0 0 1 1"><rect id="sq" width="1" height="1"/></symbol>
      <rect id="r" width="2" height="2" fill="inherit"/>
    </defs>
    <use href="#s" x="10" y="10" width="5" height="5"/>
    <use xlink:href="#r" transform="translate(1 0)" x="2" fill="blue"/>
    <switch>
      <rect systemLanguage="fr" id="fr" width="1" height="1"/>
      <rect systemLanguage="de, en-GB" id="en" width="1" height="1"/>
      <rect id="other" width="1" height="1"/>
    </switch>
    <rect requiredExtensions="http://example.org/ext" width="1" height="1"/>
    <g id="loop"><use href="#loop"/><rect id="inside" width="1" height="1"/></g>
    <use href="#missing"/>)svg"));
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  // What is in <defs> is drawn only through a <use>. The rectangle with an unknown required
  // extension and the <use> of a missing id add nothing, which leaves the symbol's, the copy, one
  // from the switch and the one in the loop.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0]->id, "sq");
  // The symbol's 1 × 1 view box fills the 5 × 5 given by the <use>, hence the scale of 5 at (10,
  // 10).
  EXPECT_EQ(p[0]->transform, (SvgTransform{5, 0, 0, 5, 10, 10}));
  EXPECT_EQ(p[1]->id, "r");
  // The x of the <use> adds to its transform: 1 + 2 = 3.
  EXPECT_EQ(p[1]->transform, (SvgTransform{1, 0, 0, 1, 3, 0}));
  EXPECT_EQ(fill_colour(*p[1]), (SvgColor{0, 0, 255}));  // the copy inherits from the <use>
  // The switch draws the first child whose conditions hold. "fr" fails under the default options,
  // and "other", which has no condition, is not reached.
  EXPECT_EQ(p[2]->id, "en");
  EXPECT_EQ(p[3]->id, "inside");  // the <use> of its own ancestor is not drawn
}

TEST(SvgTree, MarkersSitOnVertices) {
  const auto t = tree_of(drawing("width='100' height='100'", R"svg(
    <marker id="m" markerWidth="4" markerHeight="4" refX="1" refY="1" orient="auto" markerUnits="strokeWidth">
      <path id="tip" d="M0 0 L2 1 L0 2 z"/>
    </marker>
    <path d="M10 10 L20 10 L20 20" stroke="black" stroke-width="2" fill="none" marker-end="url(#m)" marker-mid="url(#m)"/>)svg"));
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  // The path itself comes first, then its markers, the middle one before the end one whatever the
  // order of the attributes.
  ASSERT_EQ(p.size(), 3u);
  // The middle vertex turns by 90°, so its marker takes the bisector (45°); the end one points
  // down.
  const double r = std::sqrt(0.5);
  // Marker units of strokeWidth scale the content by the stroke width of 2, so a and b are 2·cos
  // 45° and 2·sin 45°.
  const SvgTransform& mid = p[1]->transform;
  EXPECT_NEAR(mid.a, 2 * r, 1e-6);
  EXPECT_NEAR(mid.b, 2 * r, 1e-6);
  // The reference point (1, 1) lands on the vertex (20, 10).
  EXPECT_NEAR(mid.a * 1 + mid.c * 1 + mid.e, 20.0, 1e-5);
  EXPECT_NEAR(mid.b * 1 + mid.d * 1 + mid.f, 10.0, 1e-5);
  // Turned by 90° in a system where y points down: a is 2·cos 90° = 0 and b is 2·sin 90° = 2. The
  // reference point lands on the last vertex, (20, 20).
  const SvgTransform& end = p[2]->transform;
  EXPECT_NEAR(end.a, 0.0, 1e-6);
  EXPECT_NEAR(end.b, 2.0, 1e-6);
  EXPECT_NEAR(end.a * 1 + end.c * 1 + end.e, 20.0, 1e-5);
  EXPECT_NEAR(end.b * 1 + end.d * 1 + end.f, 20.0, 1e-5);
}

TEST(SvgTree, GradientsThroughHrefChainsAndBoxUnits) {
  const auto t = tree_of(drawing("width='100' height='100'", R"svg(
    <linearGradient id="stops"><stop offset="0" stop-color="red"/><stop offset="150%" stop-color="blue" stop-opacity=".5"/></linearGradient>
    <linearGradient id="lin" xlink:href="#stops" x1="10%" x2="90%" spreadMethod="reflect"/>
    <radialGradient id="rad" href="#stops" gradientUnits="userSpaceOnUse" cx="50" cy="40" r="10" fx="45"/>
    <linearGradient id="one"><stop offset=".3" style="stop-color:#00ff00"/></linearGradient>
    <rect x="10" y="20" width="100" height="50" fill="url(#lin)"/>
    <rect width="1" height="1" fill="url(#rad)"/>
    <rect width="1" height="1" fill="url(#one)" fill-opacity="0.5"/>
    <path d="M0 0 L10 0" stroke="url(#lin)" fill="url(#missing) green"/>)svg"));
  ASSERT_TRUE(t);
  const auto p = paths(*t);
  ASSERT_EQ(p.size(), 4u);
  const auto& lin = std::get<SvgLinearGradient>(p[0]->fill->paint);
  EXPECT_EQ(lin.id, "lin");
  EXPECT_EQ(lin.spread, SvgSpread::Reflect);
  EXPECT_EQ(lin.x1, 0.1f);
  EXPECT_EQ(lin.x2, 0.9f);
  // Box units run from 0 to 1, so the transform stretches them to 100 × 50 and moves them to (10,
  // 20), while x1 and x2 keep their fractions.
  EXPECT_EQ(lin.transform, (SvgTransform{100, 0, 0, 50, 10, 20}));  // the box of the rectangle
  ASSERT_EQ(lin.stops.size(), 2u);
  // The stops come from the gradient that href names. The offset of 150% is clamped to 1.
  EXPECT_EQ(lin.stops[1], (SvgStop{1.0f, SvgColor{0, 0, 255}, 0.5f}));
  const auto& rad = std::get<SvgRadialGradient>(p[1]->fill->paint);
  EXPECT_EQ(rad.id, "rad");
  // User space coordinates need no mapping to the box, so the transform stays the default.
  EXPECT_EQ(rad.transform, SvgTransform{});
  EXPECT_EQ(rad.cx, 50.0f);
  EXPECT_EQ(rad.fx, 45.0f);
  // Without an fy the focus takes the centre's cy of 40, while the fx of 45 is given.
  EXPECT_EQ(rad.fy, 40.0f);
  // A single stop paints its colour.
  EXPECT_EQ(fill_colour(*p[2]), (SvgColor{0, 255, 0}));
  // A horizontal line has no height for a box-unit gradient, and a missing server paints its
  // fallback.
  EXPECT_FALSE(p[3]->stroke);
  EXPECT_EQ(fill_colour(*p[3]), (SvgColor{0, 128, 0}));
}

TEST(SvgTree, PatternsAndGroupReferences) {
  const auto t = tree_of(drawing("width='100' height='100'", R"svg(
    <pattern id="base"><rect width="1" height="1" fill="blue" fill-opacity="0.5"/></pattern>
    <pattern id="pat" href="#base"/>
    <clipPath id="c"><rect width="5" height="5"/></clipPath>
    <filter id="f1"/><filter id="f2"/>
    <g id="grp" clip-path="url(#c)" mask="url(#nomask)" filter="url(#f1) blur(2px) url(#f2)" style="mix-blend-mode: multiply">
      <rect width="1" height="1" fill="url(#pat)" opacity="0.5"/>
    </g>)svg"));
  ASSERT_TRUE(t);
  // This is the group of the outer svg element; the <g> under test is its first child.
  const SvgGroup& root = std::get<SvgGroup>(t->root.children[0].item);
  const SvgGroup& g = std::get<SvgGroup>(root.children[0].item);
  EXPECT_EQ(g.id, "grp");
  EXPECT_EQ(g.clip_path, "c");
  EXPECT_FALSE(g.mask);  // the mask names nothing
  // The blur() between the two references names no filter element and so does not appear in this
  // list.
  EXPECT_EQ(g.filters, (std::vector<std::string>{"f1", "f2"}));
  EXPECT_EQ(g.blend, SvgBlend::Multiply);
  // The translucent rectangle is wrapped in a group of its own.
  const SvgGroup& wrapper = std::get<SvgGroup>(g.children[0].item);
  EXPECT_EQ(wrapper.opacity, 0.5f);
  const SvgPath& rect = std::get<SvgPath>(wrapper.children[0].item);
  const auto& pattern = std::get<SvgPattern>(rect.fill->paint);
  // The pattern keeps its own id though its content comes from the one that href names.
  EXPECT_EQ(pattern.id, "pat");
  ASSERT_EQ(pattern.content->children.size(), 1u);
  // The content's child is a path directly: a fill-opacity belongs to the fill and needs no
  // wrapping group, unlike the opacity above.
  EXPECT_EQ(fill_colour(std::get<SvgPath>(pattern.content->children[0].item)),
            (SvgColor{0, 0, 255}));
}

}  // namespace
}  // namespace kinu::io
