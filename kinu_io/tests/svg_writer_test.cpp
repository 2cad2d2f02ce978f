// The SVG writer: numbers, path data, shape elements with fills, strokes and pens, paints and
// gradients, embedded images and paint content, and whole documents with groups and masks.
#include "svg/export/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export_fixture.hpp"
#include "svg/export/export.hpp"
#include "svg_export_fixture.hpp"
#include "util/png.hpp"
#include "../../kinu_core/tests/non_finite.hpp"

namespace kinu::io {
namespace {

using namespace testing;
using core::Affine;

using kinu::core::test_values::nan;

// Renders the notes in the order they were added. Repeat counts show up here only after
// append_repeat_counts has folded them into the text.
std::vector<std::string> writer_notes(const SvgNotes& notes) {
  std::vector<std::string> out;
  for (const SvgNote& n : notes.notes) out.push_back(svg_note_text(n));
  return out;
}

// The writer keeps a pointer to the document, so the document must outlive it. Everything else
// starts fresh, which is why tests make a new writer when they need empty output and counters from
// zero.
SvgWriter writer_for(const core::Document& doc) {
  SvgWriter w;
  w.document = &doc;
  return w;
}

TEST(SvgNumberText, ShortestDigitsWithinTheirRange) {
  struct Case {
    double value;
    const char* text;
  };
  // Covers both ends of the plain range, which stops below 1e15 and at 0.0001. A float widened to
  // double shows its real value, so 0.3f becomes 0.30000001192092896, and infinity falls back to 0
  // because SVG has no text for it.
  const Case cases[] = {
      {1e15, "1e15"},
      {999999999999999.0, "999999999999999"},
      {0.00009, "9e-5"},
      {0.00001234, "1.234e-5"},
      {-2.5e20, "-2.5e20"},
      {-0.0, "0"},
      {0.0001, "0.0001"},
      {static_cast<double>(0.3f), "0.30000001192092896"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(svg_number_text(c.value), c.text);
  }
  // The six fields are written in the order they are stored, which is the order SVG's matrix()
  // expects, with the translation last.
  EXPECT_EQ(svg_matrix_text(Affine{2, 0, 0, 1, -10, 0.5}), "matrix(2 0 0 1 -10 0.5)");
}

TEST(SvgContoursData, CommandsPerContour) {
  struct Case {
    const char* name;
    std::vector<core::Contour> contours;
    bool closed_only;
    const char* d;
    std::uint64_t subpaths;
  };
  // Z draws a straight closing line by itself, so the plain triangle needs no extra segment. An
  // in-handle on the first node makes the closing segment a curve, which has to be written out
  // before Z. A lone node becomes a zero-length line, since a move alone draws nothing while a
  // zero-length line can show round or square caps. With closed_only set, open contours are
  // dropped and do not count as subpaths.
  const Case cases[] = {
      {"closed triangle",
       {contour({at(0, 0), at(10, 0), at(10, 10)}, true)},
       false,
       "M 0 0 L 10 0 L 10 10 Z",
       1},
      {"open triangle",
       {contour({at(0, 0), at(10, 0), at(10, 10)}, false)},
       false,
       "M 0 0 L 10 0 L 10 10",
       1},
      {"curved closing segment",
       {contour({at(0, 0, {-2, 0}), at(10, 0), at(10, 10)}, true)},
       false,
       "M 0 0 L 10 0 L 10 10 C 10 10 -2 0 0 0 Z",
       1},
      {"one node", {contour({at(5, 5)}, false)}, false, "M 5 5 L 5 5", 1},
      {"one node in fill data", {contour({at(5, 5)}, false)}, true, "", 0},
      {"open contour in fill data",
       {contour({at(0, 0), at(1, 1)}, false), contour({at(0, 0), at(4, 0), at(0, 4)}, true)},
       true,
       "M 0 0 L 4 0 L 0 4 Z",
       1},
      {"no nodes", {contour({}, true)}, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgPathData data = svg_contours_data(c.contours, c.closed_only, Affine{}, Affine{});
    EXPECT_EQ(data.d, c.d);
    EXPECT_EQ(data.subpaths, c.subpaths);
  }
  // Points in the shape's coordinates, the box in the document's.
  const SvgPathData moved = svg_contours_data({contour({at(0, 0), at(10, 0), at(10, 10)}, true)},
                                              false, Affine{}, Affine{2, 0, 0, 2, 5, 0});
  EXPECT_EQ(moved.d, "M 0 0 L 10 0 L 10 10 Z");
  // The second matrix affects the box alone: the corner (10, 10) becomes 2 × 10 + 5 = 25 and 2 ×
  // 10 = 20, while the path text keeps its own numbers.
  EXPECT_EQ(moved.bounds, (core::Rect{5, 0, 25, 20}));
}

TEST(SvgVectorElement, FillAndStrokeShareOneElementOnlyWhenEveryContourIsClosed) {
  const core::Document doc = doc_of({});
  SvgWriter w = writer_for(doc);
  core::VectorPath rect = path_of(7, {box(0, 0, 10, 10)}, solid({255, 0, 0, 255}), plain_stroke(2));
  svg_export_vector(w, item_of(element(rect)), rect);
  EXPECT_EQ(
      w.body,
      "<path d=\"M 0 0 L 10 0 L 10 10 L 0 10 Z\" fill=\"#ff0000\" stroke=\"#0000ff\" stroke-width=\"2\" "
      "stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-miterlimit=\"4\"/>\n");
  // The recorded box follows the contour's points; the stroke's half width of 1 is not added. The
  // second value is the number of subpaths in the element.
  EXPECT_EQ(w.shapes, (std::vector<SvgShapeInfo>{{{0, 0, 10, 10}, 1}}));

  SvgWriter split = writer_for(doc);
  // SVG fills an open subpath as if it were closed, so one shared element would paint area under
  // this line. The writer therefore emits a fill element with the closed contour alone, then a
  // stroke element with both contours.
  rect.contours.push_back(contour({at(20, 0), at(30, 5)}, false));
  svg_export_vector(split, item_of(element(rect), Affine{1, 0, 0, 1, 5, 0}), rect);
  EXPECT_EQ(
      split.body,
      "<path d=\"M 0 0 L 10 0 L 10 10 L 0 10 Z\" transform=\"matrix(1 0 0 1 5 0)\" fill=\"#ff0000\"/>\n"
      "<path d=\"M 0 0 L 10 0 L 10 10 L 0 10 Z M 20 0 L 30 5\" transform=\"matrix(1 0 0 1 5 0)\" "
      "fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
      "stroke-miterlimit=\"4\"/>\n");
  EXPECT_EQ(split.path_count, 2u);
  // Boxes are in document space, after the shift by 5. The fill ends at 10 + 5 = 15 with one
  // subpath; the stroke reaches 30 + 5 = 35 with two.
  EXPECT_EQ(split.shapes, (std::vector<SvgShapeInfo>{{{5, 0, 15, 10}, 1}, {{5, 0, 35, 10}, 2}}));
}

TEST(SvgVectorElement, InvisibleShapesAreNotedOrLeftOut) {
  const core::Document doc = doc_of({});
  struct Case {
    const char* name;
    core::VectorPath path;
    Affine xform;
    std::vector<std::string> notes;
  };
  // A single NaN coordinate rejects the whole shape. The path command helper would write such a
  // point as 0 0, which would draw a visible but wrong shape.
  core::VectorPath unbounded = path_of(3, {contour({at(0, 0), at(nan, 1), at(2, 2)}, true)});
  const Case cases[] = {
      {"zero width",
       path_of(3, {box(0, 0, 4, 4)}),
       Affine{0, 0, 0, 1, 0, 0},
       {"Skipped (E3): shape with a zero-size or invalid transform (invisible)"}},
      {"not finite", unbounded, Affine{}, {"Skipped (E3): shape with non-finite coordinates"}},
      {"stroke of width 0",
       path_of(3, {box(0, 0, 4, 4)}, std::nullopt, plain_stroke(0)),
       Affine{},
       {}},
      {"no nodes", path_of(3, {contour({}, true)}), Affine{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SvgWriter w = writer_for(doc);
    svg_export_vector(w, item_of(element(c.path), c.xform), c.path);
    EXPECT_EQ(w.body, "");
    // The last two cases expect an empty list: a stroke of width 0 without a fill and a contour
    // without nodes draw nothing to begin with, so they are left out silently.
    EXPECT_EQ(writer_notes(w.notes), c.notes);
    EXPECT_TRUE(w.shapes.empty());
  }
}

TEST(SvgVectorElement, FillsWithoutAreaAreLeftOutUncounted) {
  // A filled line, a collapsed triangle and a shape scaled flat along its contour: the import
  // keeps none of them, so the writer must not count them as shapes to find again.
  const core::Document doc = doc_of({});
  const std::vector<core::Contour> flat[] = {
      {contour({at(0, 0), at(10, 10)}, false)},
      {contour({at(0, 0), at(5, 5), at(10, 10)}, true)},
      {contour({at(0, 0), at(10, 0)}, true)},
  };
  for (const auto& contours : flat) {
    SvgWriter w = writer_for(doc);
    const core::VectorPath p = path_of(4, contours);
    svg_export_vector(w, item_of(element(p)), p);
    EXPECT_EQ(w.body, "");
    EXPECT_EQ(w.path_count, 0u);
  }
  // With a stroke the same contour stays: the stroke carries it back.
  SvgWriter stroked = writer_for(doc);
  // The collapsed triangle again, now with a fill and a stroke. One element is expected, so the
  // fill without area does not add a second.
  const core::VectorPath line = path_of(4, flat[1], solid({1, 2, 3, 255}), plain_stroke(1));
  svg_export_vector(stroked, item_of(element(line)), line);
  EXPECT_EQ(stroked.path_count, 1u);
}

TEST(SvgVectorElement, VariableStrokesBecomeFilledOutlines) {
  const core::Document doc = doc_of({});
  SvgWriter w = writer_for(doc);
  core::StrokeStyle stroke = plain_stroke(2);
  // SVG strokes have one constant width, so a variable stroke has to be turned into an outline and
  // filled. The stroke's blue then appears as the fill, and the word "stroke" must not occur in
  // the body at all.
  stroke.variable = true;
  const core::VectorPath p =
      path_of(5, {contour({at(0, 0), at(20, 0)}, false)}, std::nullopt, stroke);
  svg_export_vector(w, item_of(element(p)), p);
  ASSERT_EQ(w.path_count, 1u);
  EXPECT_TRUE(w.body.starts_with("<path d=\"M "));
  EXPECT_NE(w.body.find(" fill=\"#0000ff\"/>\n"), std::string::npos);
  EXPECT_EQ(w.body.find("stroke"), std::string::npos);
  // The outline reaches the stroke's half width beyond the centre line.
  EXPECT_NEAR(w.shapes[0].bounds.x0, -1, 0.05);
  EXPECT_NEAR(w.shapes[0].bounds.y1, 1, 0.05);
  EXPECT_EQ(writer_notes(w.notes),
            (std::vector<std::string>{
                "Converted (E5): pressure-sensitive or tapered stroke (exported as a filled "
                "outline; its width and pressure are not editable after re-import)"}));
}

TEST(SvgVectorElement, AnEllipticalPenIsWrittenInItsOwnSpace) {
  const core::Document doc = doc_of({});
  SvgWriter w = writer_for(doc);
  core::StrokeStyle stroke = plain_stroke(3);
  // A stretched pen is produced by letting the element's transform stretch a round one. The points
  // go through the inverse first: (20, 10) is written as 10 20, and matrix(2 0 0 0.5 0 0) brings
  // it back to (20, 10).
  stroke.nib = core::Nib{2, 0, 0.5};
  const core::VectorPath p =
      path_of(6, {contour({at(0, 0), at(20, 10)}, false)}, std::nullopt, stroke);
  svg_export_vector(w, item_of(element(p)), p);
  // x halved and y doubled in the pen's space, the pen's stretch in the transform.
  EXPECT_EQ(
      w.body,
      "<path d=\"M 0 0 L 10 20\" transform=\"matrix(2 0 0 0.5 0 0)\" fill=\"none\" stroke=\"#0000ff\" "
      "stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\" stroke-miterlimit=\"4\"/>\n");
  // The box is that of the shape in the document, not of the 10 by 20 numbers in the path text.
  EXPECT_EQ(w.shapes, (std::vector<SvgShapeInfo>{{{0, 0, 20, 10}, 1}}));
}

TEST(SvgVectorElement, OutlineModeDrawsOnePixelOutlinesExceptInMasks) {
  const core::Document doc = doc_of({});
  const core::VectorPath p = path_of(8, {box(0, 0, 4, 4)});
  // The shift by 2 ends up in the coordinates themselves (M 2 0) instead of a transform attribute,
  // so the 1 px stroke width is not subject to the item's transform. The layer id 3 gives the note
  // its label L3.
  core::EvalItem item = item_of(element(p), Affine{1, 0, 0, 1, 2, 0}, 3);
  item.outline = true;
  item.layer_color = {0, 255, 0, 128};
  SvgWriter w = writer_for(doc);
  svg_export_vector(w, item, p);
  // Exporting the same item twice must give the same element twice, which is why half of the body
  // is compared below. It also repeats the note, so the fold shows "(2 times)".
  svg_export_vector(w, item, p);
  EXPECT_EQ(w.body.substr(0, w.body.size() / 2),
            "<path d=\"M 2 0 L 6 0 L 6 4 L 2 4 Z\" fill=\"none\" stroke=\"#00ff00\" "
            "stroke-opacity=\"0.5019607843137255\" stroke-width=\"1\" stroke-linecap=\"butt\" "
            "stroke-linejoin=\"miter\" stroke-miterlimit=\"4\"/>\n");
  append_repeat_counts(w.notes);
  EXPECT_EQ(
      writer_notes(w.notes),
      (std::vector<std::string>{
          "Converted (L3): layer in outline mode (exported as 1 px outlines, as in the PNG export) (2 times)"}));

  SvgWriter masked = writer_for(doc);
  // Inside a mask the outline flag is ignored: the shape is filled in white, since its coverage is
  // what matters. It adds no note, path count or shape record, so mask content does not mix with
  // the drawing's totals.
  masked.in_mask = true;
  svg_export_vector(masked, item, p);
  EXPECT_EQ(
      masked.body,
      "<path d=\"M 0 0 L 4 0 L 4 4 L 0 4 Z\" transform=\"matrix(1 0 0 1 2 0)\" fill=\"#ffffff\"/>\n");
  EXPECT_TRUE(masked.notes.notes.empty());
  EXPECT_EQ(masked.path_count, 0u);
  EXPECT_TRUE(masked.shapes.empty());
}

TEST(SvgPaint, ColoursAndGradients) {
  const core::Document doc = doc_of({});
  SvgWriter w = writer_for(doc);
  const core::ColorFx none;
  // Colour and alpha come back separately: the text holds the RGB part and the 128 is left for the
  // caller to write as an opacity.
  EXPECT_EQ(svg_paint(w, solid({255, 0, 0, 128}), none, std::nullopt, "E1"),
            (SvgPaintText{"#ff0000", 128}));

  core::Paint::Linear flat;
  flat.stops = {{0.0f, {1, 2, 3, 255}}, {1.0f, {9, 9, 9, 255}}};
  // The gradient's ends are left at their defaults and it comes back as its first stop's plain
  // colour. SVG paints a linear gradient of zero length with the last stop, here 9, 9, 9, so
  // writing it as a gradient would give another colour.
  EXPECT_EQ(svg_paint(w, core::Paint{flat}, none, std::nullopt, "E1"),
            (SvgPaintText{"#010203", 255}));
  core::Paint::Linear empty;
  // The ends are set apart here, so the missing stops are the reason for the refusal. No paint is
  // returned, a note is left and, as checked below, nothing is added to the definitions.
  empty.end = {10, 0};
  EXPECT_EQ(svg_paint(w, core::Paint{empty}, none, std::nullopt, "E1"), std::nullopt);
  EXPECT_EQ(
      writer_notes(w.notes),
      (std::vector<std::string>{"Skipped (E1): gradient without color stops (draws nothing)"}));
  EXPECT_TRUE(w.defs.empty());

  core::Paint::Radial radial;
  radial.center = {10, 10};
  radial.radius = 5;
  // The pen shape stretches the circle about its centre. Doubling x would move the centre from 10
  // to 20, so the matrix carries a translation of -10: 2 × 10 - 10 = 10.
  radial.shape = core::Nib{2, 0, 1};
  // Offsets are brought into 0 to 1 one by one, 1.5 to 1 and NaN to 0, and the stops keep their
  // given order. Alpha 51 becomes 51 / 255 = 0.2, while opaque stops carry no opacity attribute.
  radial.stops = {
      {1.5f, {255, 0, 0, 255}}, {static_cast<float>(nan), {0, 0, 255, 51}}, {0.3f, {0, 0, 0, 255}}};
  EXPECT_EQ(svg_paint(w, core::Paint{radial}, none, std::nullopt, "E1"),
            (SvgPaintText{"url(#g1)", 255}));
  EXPECT_EQ(
      w.defs,
      "<radialGradient cx=\"10\" cy=\"10\" r=\"5\" id=\"g1\" gradientUnits=\"userSpaceOnUse\" "
      "gradientTransform=\"matrix(2 0 0 1 -10 0)\">\n"
      "<stop offset=\"1\" stop-color=\"#ff0000\"/>\n"
      "<stop offset=\"0\" stop-color=\"#0000ff\" stop-opacity=\"0.2\"/>\n"
      "<stop offset=\"0.30000001192092896\" stop-color=\"#000000\"/>\n"
      "</radialGradient>\n");

  w.in_mask = true;
  // In a mask the paint turns into opaque white; the alpha of 128 is dropped together with the
  // red.
  EXPECT_EQ(svg_paint(w, solid({255, 0, 0, 128}), none, std::nullopt, "E1"),
            (SvgPaintText{"#ffffff", 255}));
  // The radial gradient alone took a number; the flat and the empty one left the counter as it
  // was.
  EXPECT_EQ(w.gradient_count, 1u);
}

// The bytes behind a data URL of the output.
std::vector<std::uint8_t> embedded_png(const std::string& body) {
  const std::string marker = "data:image/png;base64,";
  const auto start = body.find(marker);
  if (start == std::string::npos) return {};
  // The base64 text runs from the end of the marker to the next double quote, which closes the
  // attribute. Only the first data URL in the body is read.
  const std::string text =
      body.substr(start + marker.size(), body.find('"', start) - start - marker.size());
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    // Each character adds 6 bits, and a byte is taken from the top as soon as 8 are waiting. For
    // "TW" the values 19 and 22 make 1238 with 12 bits; shifted right by 4 that is 77, the letter
    // M, with 4 bits left over. Older bits stay above and are cut off by the cast to one byte.
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// The image is always asset 3 and declared as 4 by 4 pixels, whatever the bytes hold. Passing no
// bytes gives an asset that is in the library but has no data.
core::Document bitmap_doc(const std::string& ext, const std::vector<std::uint8_t>& bytes) {
  core::Document doc = doc_of({});
  auto asset = media(3, "picture", ext, bytes);
  asset->kind.type = core::AssetKind::Bitmap{4, 4};
  doc.assets[asset->id] = asset;
  return doc;
}

TEST(SvgBitmapElement, EmbedsPngBytesAsTheyAreOrRecoloured) {
  const std::vector<std::uint8_t> png = encode_png(4, 4, bitmap_rgba(), false).value();
  const core::Document doc = bitmap_doc("png", png);
  const core::SharedElement bitmap = bitmap_of(20, 3);
  const auto& b = std::get<core::BitmapElement>(bitmap->type);

  SvgWriter w = writer_for(doc);
  core::EvalItem item = item_of(bitmap);
  // A change of alpha alone can be expressed by the opacity attribute, so the embedded bytes must
  // equal the source PNG exactly, without being encoded again.
  item.color.mul[3] = 0.5f;
  svg_export_bitmap(w, item, b);
  EXPECT_TRUE(w.body.starts_with(
      "<image id=\"image1\" x=\"0\" y=\"0\" width=\"4\" height=\"4\" preserveAspectRatio=\"none\" opacity=\"0.5\" "
      "xlink:href=\"data:image/png;base64,"));
  EXPECT_EQ(embedded_png(w.body), png);

  SvgWriter tinted = writer_for(doc);
  // The item still halves alpha, and now red is raised too, which forces new pixels. The alpha
  // then goes into them (255 × 0.5, stored as 128), so an opacity attribute as well would fade the
  // image twice.
  item.color.add[0] = 1.0f;
  core::BitmapElement blocky = b;
  blocky.smooth = false;
  item.blend = core::BlendMode::Screen;
  svg_export_bitmap(tinted, item, blocky);
  EXPECT_EQ(tinted.body.find("opacity"), std::string::npos);
  EXPECT_NE(tinted.body.find(" image-rendering=\"optimizeSpeed\" style=\"mix-blend-mode:screen\" "),
            std::string::npos);
  const auto image = decode_png(embedded_png(tinted.body), 16);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixel_at(image->rgba, 4, 0, 0), (core::Rgba8{255, 255, 40, 128}));
}

TEST(SvgBitmapElement, RefusalsAreNoted) {
  core::Document doc = bitmap_doc("png", {});
  auto tone = media(4, "tone", "wav", {1, 2});
  tone->kind.type = core::AssetKind::Audio{48000, 1, 1};
  doc.assets[tone->id] = tone;
  doc.assets[core::AssetId{5}] = media(5, "broken", "jpg", {1, 2, 3});
  doc.assets[core::AssetId{5}]->kind.type = core::AssetKind::Bitmap{2, 2};
  struct Case {
    std::uint64_t asset;
    Affine xform;
    std::string note;
  };
  // The order of the checks shows here: asset 3 has no data, yet with a zero transform the note is
  // about the transform. Asset 9 does not exist, 4 is audio, and 5 has three bytes that are no
  // image. Its expected text stops at the bracket, because the decoder's own message follows.
  const Case cases[] = {
      {9, {}, "Skipped (E20): bitmap whose image is missing from the library"},
      {4, {}, "Skipped (E20): bitmap that refers to a non-image asset"},
      {3,
       {0, 0, 0, 0, 0, 0},
       "Skipped (E20): bitmap with a zero-size or invalid transform (invisible)"},
      {3, {}, "Skipped (E20): image 'picture' (its data is missing; relink it in the Library)"},
      {5, {}, "Skipped (E20): image 'broken' could not be decoded ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    SvgWriter w = writer_for(doc);
    const core::SharedElement e = bitmap_of(20, c.asset);
    svg_export_bitmap(w, item_of(e, c.xform), std::get<core::BitmapElement>(e->type));
    EXPECT_EQ(w.body, "");
    ASSERT_EQ(w.notes.notes.size(), 1u);
    EXPECT_TRUE(svg_note_text(w.notes.notes[0]).starts_with(c.note))
        << svg_note_text(w.notes.notes[0]);
  }
}

TEST(SvgRasterElement, PaintContentCoversItsTiles) {
  const core::Document doc = doc_of({});
  // Tiles are 256 pixels wide and high. Columns -1 to 1 and rows 0 to 2 make an image of 3 × 256 =
  // 768 each way, placed at x = -256. Pixel (300, 10) falls in the image's second column, which is
  // tile (0, 0), and that one was not given.
  const core::SharedElement e = raster_element(30, {{-1, 0}, {1, 2}}, 7);
  const core::Raw& raw = std::get<core::Raw>(e->type);
  SvgWriter w = writer_for(doc);
  svg_export_raster(w, item_of(e), raw);
  EXPECT_TRUE(w.body.starts_with(
      "<image id=\"image1\" x=\"-256\" y=\"0\" width=\"768\" height=\"768\" preserveAspectRatio=\"none\" xlink:href="));
  const auto image = decode_png(embedded_png(w.body), 1024);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 768u);
  const core::Tile& first = *raw.tiles.at({-1, 0});
  EXPECT_EQ(pixel_at(image->rgba, 768, 0, 0),
            (core::Rgba8{first[0], first[1], first[2], first[3]}));
  EXPECT_EQ(pixel_at(image->rgba, 768, 300, 10), (core::Rgba8{0, 0, 0, 0}));  // no tile there

  SvgWriter big = writer_for(doc);
  // Two tiles are enough to span 32 columns and 33 rows, so 8192 by 8448 pixels. The refusal
  // depends on the area covered, not on how many tiles hold paint, and it uses up no image number.
  const core::SharedElement huge = raster_element(31, {{0, 0}, {31, 32}}, 1);
  svg_export_raster(big, item_of(huge), std::get<core::Raw>(huge->type));
  EXPECT_EQ(writer_notes(big.notes),
            (std::vector<std::string>{
                "Skipped (E31): paint layer content of 8192x8448 pixels (too large to embed)"}));
  EXPECT_EQ(big.image_count, 0u);
}

// Whole documents

TEST(SvgDocument, AnEmptyFrameIsTheFixedLinesAlone) {
  core::Document doc = doc_of({layer_of(1, {})}, 100, 80, {51, 102, 153, 128});
  // The ampersand, quotes and angle brackets must be escaped, while the apostrophe, the accented
  // letter and the tab pass unchanged. The form feed is dropped, as XML 1.0 does not allow that
  // character even in escaped form.
  doc.name = "Tom & \"Jerry\" <b> it's caf\u00e9\t\f";
  const SvgOutput out = write_svg(doc, 0, false);
  EXPECT_EQ(
      out.text,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
      "width=\"100\" height=\"80\" viewBox=\"0 0 100 80\">\n"
      "<title>Tom &amp; &quot;Jerry&quot; &lt;b&gt; it's caf\u00e9\t</title>\n"
      "<desc>Frame 1 exported by Velmora Zizuvora 0.12.0</desc>\n"
      "<rect x=\"0\" y=\"0\" width=\"100\" height=\"80\" fill=\"#336699\" fill-opacity=\"0.5019607843137255\"/>\n"
      "</svg>\n");
  EXPECT_TRUE(out.background);
  // The background rectangle is recorded like any other shape, with one subpath. With the last
  // argument of write_svg set to true it is left out.
  EXPECT_EQ(out.shapes, (std::vector<SvgShapeInfo>{{{0, 0, 100, 80}, 1}}));
  EXPECT_FALSE(write_svg(doc, 0, true).background);
}

// A symbol holding two squares, placed once with the blend mode and opacity given.
core::Document instance_doc(core::BlendMode blend, float alpha) {
  core::Document doc = doc_of({});
  doc.symbols[core::SymbolId{50}] =
      symbol_of(50, {layer_of(51, {element(path_of(52, {box(0, 0, 4, 4)})),
                                   element(path_of(53, {box(6, 0, 4, 4)}))})});
  core::SharedElement inst = instance_of(60, 50, {}, blend);
  std::get<core::SymbolInstance>(inst->type).color.mul[3] = alpha;
  // Layers are listed from the top down, but SVG paints later elements over earlier ones. The
  // instance in the second layer is therefore written first and the square of the first layer
  // after it.
  doc.root.layers = {layer_of(1, {element(path_of(2, {box(20, 20, 5, 5)}))}), layer_of(3, {inst})};
  return doc;
}

std::string body_of(const SvgOutput& out) {
  // Cuts off the fixed lines: 8 is the length of the closing desc line and 7 that of the closing
  // svg line, newlines included. It expects both to be present. A background rectangle would
  // remain in the result, so the callers export without one.
  const auto start = out.text.find("</desc>\n") + 8;
  return out.text.substr(start, out.text.size() - start - 7);
}

TEST(SvgDocument, GroupsOpenOnlyForBlendsAndOpacity) {
  const std::string first =
      "<path d=\"M 0 0 L 4 0 L 4 4 L 0 4 Z\" fill=\"#ff0000\"/>\n"
      "<path d=\"M 6 0 L 10 0 L 10 4 L 6 4 Z\" fill=\"#ff0000\"/>\n";
  const std::string over = "<path d=\"M 20 20 L 25 20 L 25 25 L 20 25 Z\" fill=\"#ff0000\"/>\n";
  struct Case {
    const char* name;
    core::BlendMode blend;
    float alpha;
    std::string open;
  };
  // Opacity goes on the group and not on the squares, so both fade as one picture. The group's
  // 0.3f is written as 0.3, unlike a gradient offset, which shows the longer digits of the widened
  // float.
  const Case cases[] = {
      {"multiply", core::BlendMode::Multiply, 1.0f, "<g style=\"mix-blend-mode:multiply\">\n"},
      {"layer", core::BlendMode::Layer, 1.0f, "<g style=\"isolation:isolate\">\n"},
      {"layer at 0.3", core::BlendMode::Layer, 0.3f,
       "<g style=\"isolation:isolate\" opacity=\"0.3\">\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgOutput out = write_svg(instance_doc(c.blend, c.alpha), 0, true);
    // Both squares share one group, closed before the shape above them.
    EXPECT_EQ(body_of(out), c.open + first + "</g>\n" + over);
    EXPECT_EQ(out.paths, 3u);
    // One note per placed instance, under the instance's own id, although two shapes came out of
    // it.
    EXPECT_EQ(writer_notes(out.notes),
              (std::vector<std::string>{
                  "Converted (E60): symbol instance (exported as plain shapes and images; the "
                  "link to the library symbol is not kept)"}));
  }
  // Normal blending at full opacity writes no group.
  EXPECT_EQ(body_of(write_svg(instance_doc(core::BlendMode::Normal, 1.0f), 0, true)), first + over);
}

TEST(SvgDocument, AMaskLayerIsDefinedOnceAndItsPicturesNoted) {
  core::Document doc = bitmap_doc("png", encode_png(4, 4, bitmap_rgba(), false).value());
  auto mask = layer_of(1, {element(path_of(2, {box(0, 0, 50, 50)})), bitmap_of(3, 3)});
  mask->role = core::LayerRole::Mask;
  auto a = layer_of(4, {element(path_of(5, {box(10, 10, 5, 5)}))});
  auto b = layer_of(6, {element(path_of(7, {box(30, 10, 5, 5)}))});
  // The parent link is what puts a layer under the mask. Both layers point to the same one, so a
  // single definition and a single group are expected.
  a->parent = mask->id;
  b->parent = mask->id;
  doc.root.layers = {mask, a, b};
  const SvgOutput out = write_svg(doc, 0, false);
  EXPECT_NE(
      out.text.find(
          "<defs>\n<mask id=\"mask1\" maskUnits=\"userSpaceOnUse\" x=\"-2\" y=\"-2\" width=\"104\" "
          "height=\"84\" mask-type=\"alpha\" style=\"mask-type:alpha\">\n"
          "<path d=\"M 0 0 L 50 0 L 50 50 L 0 50 Z\" fill=\"#ffffff\"/>\n"
          "<image id=\"maskimage1\" "),
      std::string::npos);
  EXPECT_NE(out.text.find("</mask>\n</defs>\n"), std::string::npos);
  // The lower masked layer first, both inside the one group.
  EXPECT_NE(
      out.text.find(
          "<g mask=\"url(#mask1)\">\n<path d=\"M 30 10 L 35 10 L 35 15 L 30 15 Z\" fill=\"#ff0000\"/>\n"
          "<path d=\"M 10 10 L 15 10 L 15 15 L 10 15 Z\" fill=\"#ff0000\"/>\n</g>\n</svg>\n"),
      std::string::npos);
  // The mask's square is not among the paths, and its picture is counted in mask_images with an id
  // of its own kind, maskimage1, so the numbering of ordinary images is not disturbed.
  EXPECT_EQ(out.paths, 2u);
  EXPECT_EQ(out.images, 0u);
  EXPECT_EQ(out.mask_images, 1u);
  EXPECT_EQ(writer_notes(out.notes),
            (std::vector<std::string>{
                "Noted (E3): image or paint pixels in a mask (written with SVG 2 mask-type: alpha; "
                "older viewers may use their brightness instead)",
                "Noted: 1 mask layer(s) written as SVG masks (KINU's own SVG import brings masked "
                "content in unmasked)"}));
}

}  // namespace
}  // namespace kinu::io
