// SVG import end to end: drawings made for the tests become the expected outlines with the
// exact notes; hostile files are refused with their sentences; the reader thread.
#include "svg/import/import.hpp"

#include <pthread.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "svg/guard/guard.hpp"
#include "svg/import/prescan.hpp"

namespace kinu::io {
namespace {

using core::Pt;

// The guard with the user's limit, then the import, as the application runs them.
std::expected<SvgImport, IoError> guarded_import(
    const std::string& file, SvgImportOptions options = SvgImportOptions::user_import()) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            file.size());
  auto text = check_svg_text(bytes, options.max_bytes);
  if (!text) return std::unexpected(text.error());
  return import_svg(*text, options);
}

std::string error_of(const std::string& file) {
  auto result = guarded_import(file);
  if (result) return "imported";
  EXPECT_EQ(result.error().kind, IoError::Kind::Format);
  return result.error().message;
}

std::vector<std::string> import_notes(SvgNotes notes) {
  append_repeat_counts(notes);
  std::vector<std::string> out;
  for (const SvgNote& n : notes.notes) out.push_back(svg_note_text(n));
  return out;
}

// Points along every segment of a contour (its closing one included), four per segment.
std::vector<Pt> outline(const core::Contour& c) {
  std::vector<Pt> out;
  const std::size_t n = c.nodes.size();
  const std::size_t segments = c.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const core::PathNode& a = c.nodes[i];
    const core::PathNode& b = c.nodes[(i + 1) % n];
    const Pt p0 = a.p, p1{a.p.x + a.ho.x, a.p.y + a.ho.y}, p2{b.p.x + b.hi.x, b.p.y + b.hi.y},
             p3 = b.p;
    for (double t : {0.0, 0.25, 0.5, 0.75}) {
      const double u = 1 - t;
      out.push_back(
          {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
           u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
  }
  return out;
}

void expect_corners(const core::VectorPath& shape, const std::vector<Pt>& corners) {
  ASSERT_EQ(shape.contours.size(), 1u);
  const core::Contour& c = shape.contours[0];
  EXPECT_TRUE(c.closed);
  ASSERT_EQ(c.nodes.size(), corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(c.nodes[i].p.x, corners[i].x, 1e-4);
    EXPECT_NEAR(c.nodes[i].p.y, corners[i].y, 1e-4);
    EXPECT_EQ(c.nodes[i].hi, Pt{});
    EXPECT_EQ(c.nodes[i].ho, Pt{});
  }
}

core::Rgba8 fill_colour(const core::VectorPath& s) {
  return std::get<core::Paint::Solid>(s.fill->kind).color;
}

// An icon: classes and ids in a style sheet, teeth placed by <use> and rotated, a circle and an
// arc, a nested viewport, and text that is noted.
constexpr const char* gear_icon = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64" viewBox="0 0 32 32">
  <title>Settings</title>
  <style type="text/css"><![CDATA[
    .bg { fill: #223344 }
    .tooth { fill: #ffcc00; stroke: none }
    #hub { fill: white; stroke: #000; stroke-width: 0.5 }
    g.teeth > use { opacity: 1 }
  ]]></style>
  <defs>
    <rect id="tooth" class="tooth" x="-1" y="-12" width="2" height="4"/>
  </defs>
  <rect class="bg" width="32" height="32" rx="4"/>
  <g class="teeth" transform="translate(16 16)">
    <use xlink:href="#tooth"/>
    <use xlink:href="#tooth" transform="rotate(90)"/>
    <use xlink:href="#tooth" transform="rotate(180)"/>
    <use xlink:href="#tooth" transform="rotate(270)"/>
  </g>
  <circle id="hub" cx="16" cy="16" r="6"/>
  <path id="slice" d="M16 16 L22 16 A6 6 0 0 1 16 22 Z" fill="#e33"/>
  <svg x="24" y="0" width="8" height="8" viewBox="0 0 100 100">
    <polygon id="tri" points="0,100 50,0 100,100" fill="green"/>
  </svg>
  <text x="0" y="30">gear</text>
</svg>
)svg";

TEST(SvgImport, IconWithUseClassesArcsAndNestedViewport) {
  auto result = guarded_import(gear_icon);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->width, 64.0);
  EXPECT_EQ(result->height, 64.0);
  const auto& s = result->shapes;
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(result->source_ids, (std::vector<std::string>{"", "tooth", "tooth", "tooth", "tooth",
                                                          "hub", "slice", "tri"}));

  // The background: straight sides between corner arcs of radius 8 in drawing units.
  EXPECT_EQ(fill_colour(s[0]), (core::Rgba8{0x22, 0x33, 0x44, 255}));
  for (const Pt& p : outline(s[0].contours[0])) {
    const double cx = std::clamp(p.x, 8.0, 56.0), cy = std::clamp(p.y, 8.0, 56.0);
    const bool on_side = p.x == 0.0 || p.x == 64.0 || p.y == 0.0 || p.y == 64.0;
    if (!on_side) {
      EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), 8.0, 0.01);
    }
  }

  // The teeth, each turned a quarter further about the centre (32, 32).
  expect_corners(s[1], {{30, 8}, {34, 8}, {34, 16}, {30, 16}});
  expect_corners(s[2], {{56, 30}, {56, 34}, {48, 34}, {48, 30}});
  expect_corners(s[3], {{34, 56}, {30, 56}, {30, 48}, {34, 48}});
  expect_corners(s[4], {{8, 34}, {8, 30}, {16, 30}, {16, 34}});
  EXPECT_EQ(fill_colour(s[1]), (core::Rgba8{0xff, 0xcc, 0x00, 255}));

  // The hub: one shape with fill and stroke on a circle of radius 12.
  EXPECT_EQ(fill_colour(s[5]), (core::Rgba8{255, 255, 255, 255}));
  ASSERT_TRUE(s[5].stroke);
  EXPECT_DOUBLE_EQ(s[5].stroke->width, 1.0);
  EXPECT_FALSE(s[5].stroke->nib);
  for (const Pt& p : outline(s[5].contours[0]))
    EXPECT_NEAR(std::hypot(p.x - 32, p.y - 32), 12.0, 0.005);

  // The slice: two radii and a quarter arc between them.
  const core::Contour& slice = s[6].contours[0];
  ASSERT_EQ(slice.nodes.size(), 3u);
  EXPECT_EQ(slice.nodes[1].p, (Pt{44, 32}));
  EXPECT_EQ(slice.nodes[2].p, (Pt{32, 44}));
  const std::vector<Pt> arc = outline(slice);
  for (std::size_t i = 4; i < 8; ++i)
    EXPECT_NEAR(std::hypot(arc[i].x - 32, arc[i].y - 32), 12.0, 0.005);
  EXPECT_EQ(fill_colour(s[6]), (core::Rgba8{0xee, 0x33, 0x33, 255}));

  // The triangle of the nested viewport.
  expect_corners(s[7], {{48, 16}, {56, 0}, {64, 16}});

  EXPECT_EQ(import_notes(result->notes),
            (std::vector<std::string>{
                "Skipped: <text> element (text is not supported yet; convert text to outlines "
                "in the drawing program before exporting)"}));
}

constexpr const char* sky_drawing =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
  <defs>
    <linearGradient id="base"><stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff" stop-opacity="0.5"/></linearGradient>
    <linearGradient id="sky" href="#base" x1="0" y1="0" x2="0" y2="1"/>
    <radialGradient id="glow" href="#base" gradientTransform="scale(2 1)" cx="0.5" cy="0.5" r="0.5"/>
    <pattern id="dots" width="4" height="4" patternUnits="userSpaceOnUse"><circle cx="2" cy="2" r="1" fill="#336699"/></pattern>
  </defs>
  <rect id="band" width="100" height="20" fill="url(#sky)"/>
  <ellipse id="sun" cx="50" cy="35" rx="20" ry="10" fill="url(#glow)"/>
  <rect id="texture" y="40" width="100" height="10" fill="url(#dots)"/>
  <path id="dash" d="M0 45 H100" stroke="#000" stroke-dasharray="4 2"/>
  <image href="data:image/png;base64,iVBORw0KGgo=" width="10" height="10"/>
</svg>)svg";

TEST(SvgImport, GradientsPatternsAndTheirNotes) {
  auto result = guarded_import(sky_drawing);
  ASSERT_TRUE(result) << result.error().message;
  const auto& s = result->shapes;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(result->source_ids, (std::vector<std::string>{"band", "sun", "texture", "dash"}));

  const auto& band = std::get<core::Paint::Linear>(s[0].fill->kind);
  EXPECT_EQ(band.start, (Pt{0, 0}));
  EXPECT_EQ(band.end, (Pt{0, 20}));
  EXPECT_EQ(band.stops,
            (std::vector<core::GradientStop>{{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 0, 255, 128}}}));

  const auto& sun = std::get<core::Paint::Radial>(s[1].fill->kind);
  EXPECT_NEAR(sun.center.x, 70, 1e-9);
  EXPECT_NEAR(sun.center.y, 35, 1e-9);
  EXPECT_NEAR(sun.radius, 20, 1e-9);
  ASSERT_TRUE(sun.shape);
  EXPECT_NEAR(sun.shape->a, 2.0, 1e-9);
  EXPECT_NEAR(sun.shape->b, 0.0, 1e-9);
  EXPECT_NEAR(sun.shape->d, 0.5, 1e-9);
  for (const Pt& p : outline(s[1].contours[0])) {
    EXPECT_NEAR(std::hypot((p.x - 50) / 20, (p.y - 35) / 10), 1.0, 0.001);
  }

  EXPECT_EQ(fill_colour(s[2]), (core::Rgba8{0x33, 0x66, 0x99, 255}));
  EXPECT_FALSE(s[3].fill);  // a line encloses nothing to fill
  EXPECT_TRUE(s[3].stroke);

  EXPECT_EQ(
      import_notes(result->notes),
      (std::vector<std::string>{
          "Skipped: <image> element (pictures inside SVG files are not imported; import the picture file "
          "itself)",
          "Approximated (texture): pattern 'dots' (patterns are not supported; filled with the solid color "
          "#336699)",
          "Approximated (dash): dashed stroke (dashes are not supported; imported as a solid stroke)",
      }));
}

// Style rules of every selector kind colour their shapes; those whose selectors are still not
// supported are noted once per selector, counted.
TEST(SvgImport, StyleRulesApplyTheirSelectorsOrSayTheyCannot) {
  const std::string drawing =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:k="urn:k" width="10" height="10">
  <style>
    @namespace s url(http://www.w3.org/2000/svg);
    rect { fill: #000001 }
    [data-a^="x"] { fill: #000002 }
    rect:nth-child(4) { fill: #000003 }  /* the style sheet is the first child */
    g > rect:not(:first-child) + rect { fill: #000004 }
    :lang(fr) { fill: #000005 }
    #last ~ s|rect.late { fill: #000006 }
    rect:hover { fill: #ff0000 }
    rect:hover { fill: #ff0000 }
    rect::after, g   >
      rect:focus { fill: #ff0000 }
  </style>
  <rect id="plain" width="1" height="1"/>
  <rect id="attr" data-a="xy" width="1" height="1"/>
  <rect id="third" width="1" height="1"/>
  <g><rect id="g1" width="1" height="1"/><rect id="g2" width="1" height="1"/><rect id="g3" width="1" height="1"/></g>
  <g xml:lang="fr"><rect id="fr" width="1" height="1"/></g>
  <rect id="last" width="1" height="1"/>
  <rect id="after" class="late" width="1" height="1"/>
</svg>)svg";
  auto result = guarded_import(drawing);
  ASSERT_TRUE(result) << result.error().message;
  ASSERT_EQ(result->source_ids, (std::vector<std::string>{"plain", "attr", "third", "g1", "g2",
                                                          "g3", "fr", "last", "after"}));
  const std::uint8_t blues[] = {1, 2, 3, 1, 1, 4, 5, 1, 6};
  for (std::size_t i = 0; i < result->shapes.size(); ++i) {
    SCOPED_TRACE(result->source_ids[i]);
    EXPECT_EQ(fill_colour(result->shapes[i]), (core::Rgba8{0, 0, blues[i], 255}));
  }
  EXPECT_EQ(
      import_notes(result->notes),
      (std::vector<std::string>{
          "Skipped: style rule 'rect:hover' (its selector is not supported; the rule was not applied) (2 times)",
          "Skipped: style rule 'rect::after, g > rect:focus' (its selector is not supported; the rule was not "
          "applied)",
      }));
}

TEST(SvgImport, DrawingsWithoutShapesOrSize) {
  const auto empty =
      guarded_import(R"(<svg xmlns="http://www.w3.org/2000/svg"><desc>nothing</desc></svg>)");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->shapes.empty());
  EXPECT_EQ(empty->width, 100.0);
  EXPECT_EQ(empty->height, 100.0);
  const std::string size_text =
      "The SVG has no usable size: width and height (or the viewBox) must be positive, finite numbers.";
  EXPECT_EQ(error_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)"),
            size_text);
  EXPECT_EQ(error_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="-3" height="10"/>)"),
            size_text);
  EXPECT_EQ(error_of(R"(<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>)"),
            "The file is not an SVG drawing: its root element is not <svg>.");
  EXPECT_EQ(
      error_of(std::string(gear_icon).substr(0, 600)),
      "The SVG file is incomplete: it ends in the middle of the XML. It may have been cut off while copying or "
      "downloading.");
  EXPECT_EQ(error_of(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)"),
            "The SVG is not well-formed XML: expected 'g' tag, not 'svg' at 1:44.");
}

// A billion-laughs tower of entities.
std::string entity_bomb(const std::string& prefix) {
  std::string t = "<!DOCTYPE svg [<!ENTITY " + prefix + "0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    t += "<!ENTITY " + prefix + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) t += "&" + prefix + std::to_string(i - 1) + ";";
    t += "\">";
  }
  return t + "]><svg xmlns=\"http://www.w3.org/2000/svg\"><desc>&" + prefix + "9;</desc></svg>";
}

std::string flat_groups(std::size_t groups) {
  std::string t = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
  t.reserve(t.size() + groups * 4 + 6);
  for (std::size_t i = 0; i < groups; ++i) t += "<g/>";
  return t + "</svg>";
}

TEST(SvgImport, HostileFilesAreRefusedWithTheirSentences) {
  struct Row {
    const char* name;
    std::string file;
    std::string error;
  };
  std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
  for (int i = 0; i < 100'000; ++i) deep += "<g>";
  for (int i = 0; i < 100'000; ++i) deep += "</g>";
  deep += "</svg>";
  std::string use_bomb =
      R"(<svg xmlns="http://www.w3.org/2000/svg"><defs><path id="l0" d="M0 0h1v1z"/>)";
  for (int level = 1; level <= 8; ++level) {
    use_bomb += "<g id=\"l" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k) use_bomb += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    use_bomb += "</g>";
  }
  use_bomb += "</defs><use href=\"#l8\"/></svg>";
  const Row rows[] = {
      {"billion laughs", entity_bomb("lol"),
       "The SVG defines XML entities that would expand to more than 8 MB of text (an entity-expansion attack such as "
       "\"billion laughs\"). It was not imported."},
      {"billion laughs with names the guard does not measure", entity_bomb(std::string(300, 'l')),
       "The SVG's XML entities refer to each other in a loop or nest too deeply. It was not imported."},
      {"1,000,001 nodes", flat_groups(999'999),
       "The SVG has more than 1000000 XML nodes (or nests them too deeply). It was not imported."},
      {"nesting 100,000 deep", deep,
       "The SVG nests elements more than 512 levels deep. It was not imported."},
      {"an external entity",
       R"(<!DOCTYPE svg [<!ENTITY secret SYSTEM "file:///etc/passwd">]><svg xmlns="http://www.w3.org/2000/svg"><desc>&secret;</desc></svg>)",
       "The SVG is not well-formed XML: unknown entity reference 'secret' at 1:108."},
      {"a 33 MiB file", std::string(33 * 1'048'576 - 6, ' ') + "<svg/>",
       "The SVG is too large: 34603008 bytes, more than the 32 MB limit. Simplify or split the drawing before "
       "importing it."},
      {"a use bomb", use_bomb,
       "The SVG would contain more than 1000000 elements once its <use> references are expanded (a \"use\" bomb or an "
       "extremely complex drawing). It was not imported."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(error_of(row.file), row.error);
  }
  // One node fewer reads.
  EXPECT_TRUE(guarded_import(flat_groups(999'998)));
}

TEST(SvgImport, UseCyclesDrawWhatTheyCanOnce) {
  auto result = guarded_import(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
    <g id="a"><rect id="ra" width="1" height="1"/><use href="#b"/></g>
    <g id="b"><rect id="rb" x="2" width="1" height="1"/><use href="#a"/></g>
    <use href="#self" id="self"/>
  </svg>)svg");
  ASSERT_TRUE(result) << result.error().message;
  // a holds b's copy, whose <use> of a is cut; b likewise holds a copy of a.
  EXPECT_EQ(result->source_ids, (std::vector<std::string>{"ra", "rb", "rb", "ra"}));
}

TEST(SvgImport, SegmentBudget) {
  std::string d = "M0 0";
  for (int i = 0; i < 199'999; ++i) d += "h1";
  const std::string at_budget =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path stroke="red" d=")" +
      d + R"("/></svg>)";
  auto fits = guarded_import(at_budget);
  ASSERT_TRUE(fits) << fits.error().message;
  EXPECT_EQ(fits->shapes.size(), 1u);
  EXPECT_EQ(fits->shapes[0].contours[0].nodes.size(), 200'000u);
  const std::string over =
      at_budget.substr(0, at_budget.size() - 9) + R"("/><path d="M0 0"/></svg>)";
  EXPECT_EQ(
      error_of(over),
      "The SVG has more than 200000 path segments. Simplify the drawing (fewer points) or split it before "
      "importing.");
}

TEST(SvgImport, ParserErrorTexts) {
  using Kind = SvgParseError::Kind;
  struct Row {
    Kind kind;
    const char* text;
  };
  const Row rows[] = {
      {Kind::NotSvg, "The file is not an SVG drawing: its root element is not <svg>."},
      {Kind::TooManyUseElements,
       "The SVG has too many elements once <use> references are expanded. It was not imported."},
      {Kind::InvalidSize,
       "The SVG has no usable size: width and height (or the viewBox) must be positive, finite numbers."},
      {Kind::UseTooDeep,
       "The SVG could not be read: elements nest too deeply once <use> references and markers are followed."},
      {Kind::TooManyMarkerCopies,
       "The SVG could not be read: markers would place too many elements."},
      {Kind::StyleTooCostly,
       "The SVG could not be read: matching the style sheet's selectors would take too long."},
      {Kind::TooManyPathCommands,
       "The SVG has more than 200000 path segments. Simplify the drawing (fewer points) or split it before "
       "importing."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    EXPECT_EQ(svg_parse_error_text(SvgParseError{row.kind}, 200'000), row.text);
  }

  // A <use> chain the pre-scan lets through, whose last path carries a marker of nested groups:
  // only the parser sees the depth they add together.
  std::string file =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs><marker id="m">)";
  for (int i = 0; i < 300; ++i) file += "<g>";
  file += "<rect width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 300; ++i) file += "</g>";
  file += "</marker>";
  constexpr int links = 900;
  for (int i = 0; i < links; ++i) {
    file +=
        "<g id=\"c" + std::to_string(i) + "\"><use href=\"#c" + std::to_string(i + 1) + "\"/></g>";
  }
  file += "<path id=\"c" + std::to_string(links) +
          "\" d=\"M0 0H5\" stroke=\"red\" marker-end=\"url(#m)\"/>";
  file += "</defs><use href=\"#c0\"/></svg>";
  auto doc = read_xml(file);
  ASSERT_TRUE(doc);
  SvgNotes notes;
  const auto scanned = scan_svg_xml(*doc, notes);
  ASSERT_TRUE(scanned) << scanned.error().message;
  auto result = import_svg_on_reader_thread(file, SvgImportOptions::user_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error().message,
      "The SVG could not be read: elements nest too deeply once <use> references and markers are followed.");
}

// The reader thread

TEST(SvgReaderThread, RunsNamedWithItsStack) {
  std::size_t stack = 0;
  char name[16] = {};
  const auto ran = run_on_svg_reader_thread([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    ASSERT_EQ(pthread_attr_getstacksize(&attr, &stack), 0);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  ASSERT_TRUE(ran);
  EXPECT_GE(stack, svg_reader_stack_bytes);
  EXPECT_STREQ(name, "kinu-svg");

  // An exception ends the thread, not the program.
  EXPECT_TRUE(run_on_svg_reader_thread([] { throw std::runtime_error("boom"); }));
}

TEST(SvgReaderThread, ImportsTheDeepestDrawingsAllowed) {
  // A <use> chain as deep as the pre-scan allows, and nesting at its limit.
  std::string chain = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><defs>)";
  constexpr int links = 900;
  for (int i = 0; i < links; ++i)
    chain +=
        "<g id=\"c" + std::to_string(i) + "\"><use href=\"#c" + std::to_string(i + 1) + "\"/></g>";
  chain += "<rect id=\"c" + std::to_string(links) +
           "\" width=\"1\" height=\"1\"/></defs><use href=\"#c0\"/></svg>";
  std::string nested = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)";
  for (int i = 0; i < 510; ++i) nested += "<g>";
  nested += "<rect id=\"deep\" width=\"1\" height=\"1\"/>";
  for (int i = 0; i < 510; ++i) nested += "</g>";
  nested += "</svg>";
  for (const std::string* file : {&chain, &nested}) {
    auto on_thread = import_svg_on_reader_thread(*file, SvgImportOptions::user_import());
    ASSERT_TRUE(on_thread) << on_thread.error().message;
    ASSERT_EQ(on_thread->shapes.size(), 1u);
  }
  auto gear = import_svg_on_reader_thread(gear_icon, SvgImportOptions::user_import());
  auto here = import_svg(gear_icon, SvgImportOptions::user_import());
  ASSERT_TRUE(gear);
  ASSERT_TRUE(here);
  EXPECT_EQ(gear->source_ids, here->source_ids);
  EXPECT_EQ(gear->notes, here->notes);
  auto refused = import_svg_on_reader_thread("<svg", SvgImportOptions::user_import());
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error().message,
      "The SVG file is incomplete: it ends in the middle of the XML. It may have been cut off while copying or "
      "downloading.");
}

}  // namespace
}  // namespace kinu::io
