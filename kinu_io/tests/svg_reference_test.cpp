// SVG import against an independent renderer: small drawings, one per kind of style-sheet
// selector and one per stroke cap on a sub-path of one point, are imported and drawn by our
// renderer and by rsvg-convert (librsvg), and the two pictures must agree within a small
// tolerance. Without rsvg-convert the test fails and says how to install it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/process.hpp"
#include "export/tools.hpp"
#include "render.hpp"
#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"
#include "temp_dir.hpp"
#include "util/png.hpp"

namespace kinu::io {
namespace {

constexpr std::string_view reference_program = "rsvg-convert";

// A drawing of the given size with one style sheet (none when empty) and the body.
std::string reference_svg(int width, int height, std::string_view sheet, std::string_view body) {
  std::string out = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:k="urn:k" width=")" +
                    std::to_string(width) + R"(" height=")" + std::to_string(height) + R"(">)";
  if (!sheet.empty()) out += "<style>" + std::string(sheet) + "</style>";
  out += body;
  out += "</svg>";
  return out;
}

// Premultiplied pixels, rows top first.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<core::Rgba8> pixels;
};

// rsvg-convert's picture of the file, or a failure with its errors.
::testing::AssertionResult reference_picture(const std::filesystem::path& program,
                                             const std::filesystem::path& svg, Picture& out) {
  const std::filesystem::path png = svg.string() + ".png";
  auto child =
      ChildProcess::start(program, {"--format", "png", "--output", png.native(), svg.native()},
                          ChildStream::Null, ChildStream::Null, ChildStream::Collect);
  if (!child)
    return ::testing::AssertionFailure()
           << "rsvg-convert did not start: " << io_error_text(child.error());
  const auto code = child->wait();
  if (!code || *code != 0)
    return ::testing::AssertionFailure() << "rsvg-convert failed: " << child->errors();
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  constexpr std::uint32_t side_max = 4096;
  const auto image = decode_png(bytes, side_max);
  if (!image)
    return ::testing::AssertionFailure() << "rsvg-convert's PNG: " << io_error_text(image.error());
  out.width = image->width;
  out.height = image->height;
  out.pixels.clear();
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
    const std::uint8_t a = image->rgba[i + 3];
    const auto times_alpha = [a](std::uint8_t c) {
      return static_cast<std::uint8_t>((c * a + 127) / 255);
    };
    out.pixels.push_back({times_alpha(image->rgba[i]), times_alpha(image->rgba[i + 1]),
                          times_alpha(image->rgba[i + 2]), a});
  }
  return ::testing::AssertionSuccess();
}

// Our picture: the import's shapes, each an item of the scene in drawing units, on a clear
// pixmap of the drawing's size.
::testing::AssertionResult our_picture(const std::string& svg, Picture& out,
                                       std::vector<std::string>* notes = nullptr) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(svg.data()),
                                            svg.size());
  const SvgImportOptions options = SvgImportOptions::user_import();
  auto text = check_svg_text(bytes, options.max_bytes);
  if (!text) return ::testing::AssertionFailure() << io_error_text(text.error());
  auto imported = import_svg(*text, options);
  if (!imported) return ::testing::AssertionFailure() << io_error_text(imported.error());
  if (notes != nullptr) {
    append_repeat_counts(imported->notes);
    for (const SvgNote& n : imported->notes.notes) notes->push_back(svg_note_text(n));
  }
  core::EvalScene scene;
  for (core::VectorPath& shape : imported->shapes) {
    core::EvalItem item;
    item.element = std::make_shared<core::Element>(core::Element{std::move(shape)});
    item.pass = 1;
    scene.items.push_back(std::move(item));
  }
  out.width = static_cast<std::uint32_t>(imported->width);
  out.height = static_cast<std::uint32_t>(imported->height);
  auto pixmap = render::Pixmap::create(out.width, out.height);
  if (!pixmap) return ::testing::AssertionFailure() << "no pixmap";
  pixmap->fill({});
  render::RenderCache cache = render::new_render_cache();
  render::render_frame(cache, core::Document{}, scene, core::Affine{}, *pixmap, {});
  out.pixels.clear();
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) out.pixels.push_back(pixmap->pixel(x, y));
  }
  return ::testing::AssertionSuccess();
}

// Edges are smoothed a little differently by the two renderers: a pixel may differ by this much
// in any channel, and the mean difference over the picture must stay small.
constexpr int pixel_tolerance = 32;
constexpr double mean_tolerance = 1.0;

::testing::AssertionResult pictures_agree(const Picture& ours, const Picture& reference) {
  if (ours.width != reference.width || ours.height != reference.height) {
    return ::testing::AssertionFailure() << "sizes " << ours.width << "x" << ours.height << " and "
                                         << reference.width << "x" << reference.height;
  }
  double total = 0;
  for (std::uint32_t y = 0; y < ours.height; ++y) {
    for (std::uint32_t x = 0; x < ours.width; ++x) {
      const core::Rgba8 a = ours.pixels[y * ours.width + x],
                        b = reference.pixels[y * ours.width + x];
      const int d = std::max(
          {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
      if (d > pixel_tolerance) {
        return ::testing::AssertionFailure()
               << "pixel " << x << ", " << y << ": ours " << int{a.r} << " " << int{a.g} << " "
               << int{a.b} << " " << int{a.a} << ", rsvg-convert's " << int{b.r} << " " << int{b.g}
               << " " << int{b.b} << " " << int{b.a};
      }
      total += d;
    }
  }
  const double mean = total / static_cast<double>(ours.pixels.size());
  if (mean > mean_tolerance) return ::testing::AssertionFailure() << "mean difference " << mean;
  return ::testing::AssertionSuccess();
}

// Four squares of 8 pixels in a row inside a group, with the attributes given; the style sheet
// colours some of them.
std::string four_squares(const std::vector<std::string>& attributes) {
  std::string out = "<g>";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    out += R"(<rect x=")" + std::to_string(2 + 10 * i) + R"(" y="2" width="8" height="8" )" +
           attributes[i] + "/>";
  }
  return out + "</g>";
}

struct ReferenceCase {
  const char* name;
  std::string sheet;
  std::string body;
  int width = 42;
  int height = 12;
  // What rsvg-convert draws for the reference where it falls short of SVG; empty for the body.
  std::string reference_body;
};

std::vector<ReferenceCase> reference_cases() {
  const std::string plain = four_squares({"", "", "", ""});
  const auto dot = [](const char* cap, const char* d) {
    return std::string(R"(<path d=")") + d +
           R"(" stroke="#2060c0" stroke-width="8" stroke-linecap=")" + cap + R"(" fill="none"/>)";
  };
  const std::string squares = R"(<rect x="6" y="2" width="8" height="8" fill="#2060c0"/>)"
                              R"(<rect x="26" y="2" width="8" height="8" fill="#2060c0"/>)";
  return {
      // attribute selectors
      {"[a]", "[data-k]{fill:#1a8}", four_squares({"data-k=''", "", "data-k='x'", "data-j='x'"})},
      {"[a=v]", "[data-k=ab]{fill:#1a8}",
       four_squares({"data-k='ab'", "data-k='abc'", "data-k='AB'", ""})},
      {"[a=v i]", "[data-k='ab' i]{fill:#1a8}",
       four_squares({"data-k='ab'", "data-k='abc'", "data-k='AB'", ""})},
      {"[a~=v]", "[class~=b]{fill:#1a8}",
       four_squares({"class='a b c'", "class='ab'", "class='b'", "class='a-b'"})},
      {"[a|=v]", "[data-k|=en]{fill:#1a8}",
       four_squares({"data-k='en'", "data-k='en-GB'", "data-k='eng'", ""})},
      {"[a^=v]", "[data-k^=ab]{fill:#1a8}",
       four_squares({"data-k='abc'", "data-k='cab'", "data-k='ab'", ""})},
      {"[a$=v]", "[data-k$=ab]{fill:#1a8}",
       four_squares({"data-k='abc'", "data-k='cab'", "data-k='ab'", ""})},
      {"[a*=v]", "[data-k*=ab]{fill:#1a8}",
       four_squares({"data-k='abc'", "data-k='cab'", "data-k='a b'", ""})},
      // structural pseudo-classes
      {":first-child", "rect:first-child{fill:#1a8}", plain},
      {":last-child", "rect:last-child{fill:#1a8}", plain},
      {":only-child", "rect:only-child{fill:#1a8}",
       "<g><rect x='2' y='2' width='8' height='8'/></g><g><rect x='12' y='2' width='8' height='8'/><rect x='22' "
       "y='2' width='8' height='8'/></g>"},
      {":nth-child(an+b)", "rect:nth-child(2n+1){fill:#1a8} rect:nth-child(-n+1){fill:#c41}",
       plain},
      {":nth-last-child(an+b)", "rect:nth-last-child(odd){fill:#1a8}", plain},
      {":first-of-type :last-of-type", "rect:first-of-type{fill:#1a8} rect:last-of-type{fill:#c41}",
       "<g><circle cx='6' cy='6' r='4'/><rect x='12' y='2' width='8' height='8'/><rect x='22' y='2' width='8' "
       "height='8'/><circle cx='36' cy='6' r='4'/></g>"},
      {":nth-of-type(an+b)", "rect:nth-of-type(2){fill:#1a8}",
       "<g><circle cx='6' cy='6' r='4'/><rect x='12' y='2' width='8' height='8'/><rect x='22' y='2' width='8' "
       "height='8'/><rect x='32' y='2' width='8' height='8'/></g>"},
      {":only-of-type", ":only-of-type{fill:#1a8}",
       "<g><circle cx='6' cy='6' r='4'/><rect x='12' y='2' width='8' height='8'/><rect x='22' y='2' width='8' "
       "height='8'/></g>"},
      {":root", ":root{fill:#1a8}", plain},
      {":empty", "rect:empty{fill:#1a8}",
       "<g><rect x='2' y='2' width='8' height='8'/><rect x='12' y='2' width='8' height='8'><title>t</title></rect>"
       "<rect x='22' y='2' width='8' height='8'><!-- c --></rect></g>"},
      {":not()", "rect:not(:first-child, [data-k]){fill:#1a8}",
       four_squares({"", "data-k='1'", "", "class='x'"})},
      {":lang() with xml:lang, inherited", ":lang(fr){fill:#1a8} :lang(en-GB){fill:#c41}",
       "<g xml:lang='fr'><rect x='2' y='2' width='8' height='8'/><rect x='12' y='2' width='8' height='8' "
       "xml:lang='en-GB'/></g><g xml:lang='fr-CA'><rect x='22' y='2' width='8' height='8'/></g><rect x='32' y='2' "
       "width='8' height='8' xml:lang='en'/>"},
      // sibling combinators
      {"a + b", "rect + rect{fill:#1a8}",
       "<g><rect x='2' y='2' width='8' height='8'/><circle cx='16' cy='6' r='4'/><rect x='22' y='2' width='8' "
       "height='8'/><rect x='32' y='2' width='8' height='8'/></g>"},
      {"a ~ b", "circle ~ rect{fill:#1a8}",
       "<g><rect x='2' y='2' width='8' height='8'/><circle cx='16' cy='6' r='4'/><rect x='22' y='2' width='8' "
       "height='8'/><rect x='32' y='2' width='8' height='8'/></g>"},
      {"a ~ b + c", "[data-k] ~ rect + rect{fill:#1a8}", four_squares({"data-k='1'", "", "", ""})},
      // namespace prefixes that need no @namespace
      {"*|a", "*|rect{fill:#1a8}", plain},
      {"|a", "|rect{fill:#c41}", plain},
      // a selector we do not match, left out as rsvg-convert leaves it out
      {"unsupported", "rect:hover{fill:#c41}", plain},
      // caps on a sub-path of one point: the stroke's width across
      {"round cap, M Z", "", dot("round", "M 10 6 Z")},
      {"round cap, M L", "", dot("round", "M 10 6 L 10 6")},
      // rsvg-convert 2.54 (cairo 1.16) draws no square there, so its picture of the squares SVG
      // asks for, upright as the sub-path gives no direction, is the reference.
      {"square cap, M Z", "", dot("square", "M 10 6 Z M 30 6 Z"), 42, 12, squares},
      {"square cap, M L", "", dot("square", "M 10 6 L 10 6 M 30 6 L 30 6"), 42, 12, squares},
      {"butt cap", "", dot("butt", "M 10 6 Z M 30 6 L 30 6")},
  };
}

TEST(SvgReference, ImportedDrawingsLookAsRsvgConvertDrawsThem) {
  const auto program = find_on_path(reference_program);
  ASSERT_TRUE(program)
      << "rsvg-convert is not on the search path: install the package librsvg2-bin (bash "
         "scripts/setup.sh installs it); this test compares the SVG import with it";
  const testing::TempDir dir;
  int file = 0;
  for (const ReferenceCase& c : reference_cases()) {
    SCOPED_TRACE(c.name);
    const std::string svg = reference_svg(c.width, c.height, c.sheet, c.body);
    const auto path = dir / ("case-" + std::to_string(file++) + ".svg");
    std::ofstream(path, std::ios::binary)
        << (c.reference_body.empty() ? svg
                                     : reference_svg(c.width, c.height, c.sheet, c.reference_body));
    Picture reference, ours;
    ASSERT_TRUE(reference_picture(*program, path, reference));
    ASSERT_TRUE(our_picture(svg, ours));
    EXPECT_TRUE(pictures_agree(ours, reference)) << svg;
    // A style sheet that changes nothing would prove nothing about its selector.
    if (!c.sheet.empty() && std::string_view(c.name) != "unsupported" &&
        std::string_view(c.name) != "|a") {
      Picture unstyled;
      ASSERT_TRUE(our_picture(reference_svg(c.width, c.height, "", c.body), unstyled));
      EXPECT_FALSE(pictures_agree(unstyled, reference)) << "the style sheet changes nothing";
    }
  }
}

TEST(SvgReference, AnUnsupportedSelectorIsNotedAndLeftOut) {
  const auto program = find_on_path(reference_program);
  ASSERT_TRUE(program)
      << "rsvg-convert is not on the search path: install the package librsvg2-bin (bash "
         "scripts/setup.sh installs it); this test compares the SVG import with it";
  const testing::TempDir dir;
  const std::string svg =
      reference_svg(42, 12, "rect:hover{fill:#c41} rect:first-child{fill:#1a8} a::before{fill:red}",
                    four_squares({"", "", "", ""}));
  const auto path = dir / "hover.svg";
  std::ofstream(path, std::ios::binary) << svg;
  Picture reference, ours;
  ASSERT_TRUE(reference_picture(*program, path, reference));
  std::vector<std::string> notes;
  ASSERT_TRUE(our_picture(svg, ours, &notes));
  EXPECT_TRUE(pictures_agree(ours, reference));
  EXPECT_EQ(
      notes,
      (std::vector<std::string>{
          "Skipped: style rule 'rect:hover' (its selector is not supported; the rule was not applied)",
          "Skipped: style rule 'a::before' (its selector is not supported; the rule was not applied)",
      }));
}

}  // namespace
}  // namespace kinu::io
