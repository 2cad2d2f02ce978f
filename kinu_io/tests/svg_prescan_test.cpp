// The SVG pre-scan: the notes on element kinds left out, and every refusal with its limit.
#include "svg/import/prescan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinu::io {
namespace {

constexpr const char* svg_open =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)";

struct Scan {
  std::string error;               // empty when the scan passed
  std::vector<std::string> notes;  // note texts with their counts folded in
};

Scan scan(const std::string& text) {
  auto doc = read_xml(text);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().description());
  if (!doc) return {"unreadable", {}};
  SvgNotes notes;
  auto scanned = scan_svg_xml(*doc, notes);
  append_repeat_counts(notes);
  Scan out;
  if (!scanned) out.error = scanned.error().message;
  for (const SvgNote& n : notes.notes) out.notes.push_back(svg_note_text(n));
  return out;
}

std::string drawing(const std::string& body) { return svg_open + body + "</svg>"; }

TEST(SvgPrescan, NotesForElementsLeftOut) {
  struct Row {
    const char* name;
    std::string body;
    std::vector<std::string> notes;
  };
  const Row rows[] = {
      {"text with an id, and its tspan",
       R"(<text id="title1">A<tspan>b</tspan></text>)",
       {"Skipped (title1): <text> element (text is not supported yet; convert text to outlines in the drawing "
        "program before exporting)"}},
      {"descriptions with unknown children",
       "<desc><x/></desc><metadata><rdf/></metadata><title>t</title>",
       {}},
      {"an unknown element and its children",
       "<view><view/><g/></view>",
       {"Skipped: <view> element (not supported)"}},
      {"fonts and animation",
       R"(<font/><font-face/><animate/><set/><animateMotion/><animateColor/><animateTransform/>)",
       {"Skipped: <font> (SVG fonts are not supported)",
        "Skipped: <font-face> (SVG fonts are not supported)",
        "Skipped: <animate> (SVG animation is not imported; the static drawing is)",
        "Skipped: <set> (SVG animation is not imported; the static drawing is)",
        "Skipped: <animateMotion> (SVG animation is not imported; the static drawing is)",
        "Skipped: <animateColor> (SVG animation is not imported; the static drawing is)",
        "Skipped: <animateTransform> (SVG animation is not imported; the static drawing is)"}},
      {"script and foreign object",
       "<script>alert(1)</script><foreignObject><div/></foreignObject>",
       {"Skipped: <script> (scripts are never run)",
        "Skipped: <foreignObject> (embedded HTML or other XML content is not supported)"}},
      {"an image",
       R"(<image id="photo" href="data:image/png;base64,AAAA"/>)",
       {"Skipped (photo): <image> element (pictures inside SVG files are not imported; import the picture file "
        "itself)"}},
      {"editor elements in their own namespace",
       R"(<e:a xmlns:e="urn:ed"><e:b/><rect/></e:a><e:c xmlns:e="urn:ed"/><e:d xmlns:e="urn:ed"><e:f/></e:d>)",
       {"Skipped: 3 element(s) from other XML namespaces (editor data or extensions, not SVG graphics)"}},
      {"use of other files",
       R"(<use xlink:href=" other.svg#part "/><use href=""/><use href="#here"/>)",
       {"Skipped: <use> reference to 'other.svg#part' outside this file (files are never read)",
        "Skipped: <use> reference to '' outside this file (files are never read)"}},
      {"style sheets",
       R"(<style>@import url(x.css); a{}</style><style>g{}</style>)",
       {"Skipped: CSS @import (external style sheets are never loaded)"}},
      {"five alike without ids",
       "<blink/><blink/><blink/><blink/><blink/>",
       {"Skipped: <blink> element (not supported) (5 times)"}},
      {"five alike with ids",
       R"(<blink id="a"/><blink id="b"/><blink id="c"/><blink id="d"/><blink id="e"/>)",
       {"Skipped (a): <blink> element (not supported)",
        "Skipped (b): <blink> element (not supported)",
        "Skipped (c): <blink> element (not supported)",
        "Skipped (d): <blink> element (not supported)",
        "Skipped (e): <blink> element (not supported)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Scan s = scan(drawing(row.body));
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.notes, row.notes);
  }
  const Scan sheet =
      scan(std::string("<?xml-stylesheet href=\"a.css\" type=\"text/css\" ?>") + drawing("<g/>"));
  EXPECT_EQ(
      sheet.notes,
      (std::vector<std::string>{
          "Skipped: external style sheet (href=\"a.css\" type=\"text/css\") (never loaded)"}));
}

// Seven levels of groups, each of ten <use> elements of the level below.
std::string use_bomb(int levels) {
  std::string body = R"(<defs><g id="l0"><rect width="1" height="1"/></g>)";
  for (int level = 1; level <= levels; ++level) {
    body += "<g id=\"l" + std::to_string(level) + "\">";
    for (int k = 0; k < 10; ++k) body += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    body += "</g>";
  }
  return drawing(body + "</defs><use href=\"#l" + std::to_string(levels) + "\"/>");
}

std::string nested(int depth, const std::string& innermost) {
  std::string t = svg_open;  // depth 1
  for (int i = 2; i <= depth; ++i) t += "<g>";
  t += innermost;
  for (int i = 2; i <= depth; ++i) t += "</g>";
  return t + "</svg>";
}

std::string use_chain(int links) {
  std::string body = "<defs>";
  for (int i = 0; i < links; ++i) {
    body +=
        "<g id=\"c" + std::to_string(i) + "\"><use href=\"#c" + std::to_string(i + 1) + "\"/></g>";
  }
  return drawing(body + "<g id=\"c" + std::to_string(links) + "\"/></defs><use href=\"#c0\"/>");
}

std::string with_markers(std::size_t numbers, int marker_shapes) {
  std::string d = "M";
  for (std::size_t i = 0; i < numbers; ++i) d += " 1";
  std::string marker = R"(<marker id="m">)";
  for (int i = 0; i < marker_shapes; ++i) marker += R"(<path d="M0 0L1 1"/>)";
  marker += "</marker>";
  return drawing("<defs>" + marker + "</defs><path marker-mid=\"url(#m)\" d=\"" + d + "\"/>");
}

std::string styled(int rules, int elements) {
  std::string sheet = "<style>";
  for (int i = 0; i < rules; ++i) sheet += "a{}";
  sheet += "</style>";
  std::string body;
  for (int i = 2; i < elements; ++i) body += "<g/>";  // the root and the style element count too
  return drawing(sheet + body);
}

// A reader acts on the image notes by their code, never by their sentence; the code plays no part
// in whether two notes are the same.
TEST(SvgPrescan, ImageNotesCarryTheirCode) {
  const std::string text = drawing(R"(<image id="photo" href="data:image/png;base64,AAAA"/>)"
                                   "<script>alert(1)</script>"
                                   R"(<image href="data:image/png;base64,AAAA"/>)");
  auto doc = read_xml(text);
  ASSERT_TRUE(doc);
  SvgNotes notes;
  ASSERT_TRUE(scan_svg_xml(*doc, notes));
  std::vector<SvgNoteCode> codes;
  for (const SvgNote& n : notes.notes) codes.push_back(n.code);
  EXPECT_EQ(codes,
            (std::vector<SvgNoteCode>{SvgNoteCode::Image, SvgNoteCode::Other, SvgNoteCode::Image}));
  SvgNote other_code = notes.notes[0];
  other_code.code = SvgNoteCode::Other;
  EXPECT_EQ(other_code, notes.notes[0]);
}

TEST(SvgPrescan, RefusalsAtTheirLimits) {
  const std::string depth_text =
      "The SVG nests elements more than 512 levels deep. It was not imported.";
  const std::string use_text =
      "The SVG would contain more than 1000000 elements once its <use> references are expanded (a \"use\" bomb or "
      "an extremely complex drawing). It was not imported.";
  const std::string chain_text = "The SVG chains <use> references too deeply. It was not imported.";
  const std::string marker_text =
      "The SVG places markers on so many path points that the copies would be too large to import. Expand or remove "
      "the markers first.";
  const std::string style_text =
      "The SVG's style sheet is too large for the number of elements (it would take too long to apply). Convert the "
      "styles to attributes first.";
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {"an element 512 levels deep", nested(512, ""), ""},
      {"a text node at level 513", nested(512, "x"), depth_text},
      {"nesting 100,000 deep", nested(100'000, ""), depth_text},
      {"six levels of ten uses", use_bomb(5), ""},
      {"seven levels of ten uses", use_bomb(7), use_text},
      {"a use chain within its depth", use_chain(900), ""},
      {"a use chain too deep", use_chain(1025), chain_text},
      {"a use of its own ancestor", drawing(R"(<g id="a"><rect/><g><use href="#a"/></g></g>)"), ""},
      {"markers on 550,001 points, two elements each", with_markers(1'100'000, 1), ""},
      {"markers on 550,001 points, four elements each", with_markers(1'100'000, 3), marker_text},
      {"1,000 rules over 30,000 elements", styled(1000, 30'000), ""},
      {"2,000 rules over 30,000 elements", styled(2000, 30'000), style_text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(scan(row.text).error, row.error);
  }
}

TEST(SvgPrescan, UseCountsAndHrefs) {
  // The first of two elements with one id is the one a <use> counts.
  // The document views its text, which must outlive it.
  const std::string text = drawing(R"(<g id="x"><g/><g/></g><g id="x"/><use id="u" href="#x"/>)");
  auto doc = read_xml(text);
  ASSERT_TRUE(doc);
  std::unordered_map<std::string_view, std::uint32_t> ids;
  for (std::uint32_t i = 0; i < doc->nodes().size(); ++i) {
    if (doc->node(i).kind != XmlNodeKind::Element) continue;
    if (const auto id = attribute_any_ns(*doc, i, "id")) ids.try_emplace(*id, i);
  }
  UseCounts memo{std::vector<std::uint64_t>(doc->nodes().size(), UseCounts::not_computed)};
  auto total = check_svg_use(*doc, doc->root_element(), ids, memo, 0);
  ASSERT_TRUE(total);
  // svg, three groups and the second x, the use, and the use's copy of the first x (three).
  EXPECT_EQ(*total, 9u);

  const std::string refs_text = drawing(R"(<use href=" #a "/><use xlink:href="b.svg"/><use/>)");
  auto refs = read_xml(refs_text);
  ASSERT_TRUE(refs);
  const std::uint32_t first = refs->root_element() + 1;
  EXPECT_EQ(use_href(*refs, first).kind, UseHref::Kind::Local);
  EXPECT_EQ(use_href(*refs, first).text, "a");
  EXPECT_EQ(use_href(*refs, first + 1).kind, UseHref::Kind::External);
  EXPECT_EQ(use_href(*refs, first + 1).text, "b.svg");
  EXPECT_EQ(use_href(*refs, first + 2).kind, UseHref::Kind::None);
}

}  // namespace
}  // namespace kinu::io
