// SVG export end to end: the frame check, the report, failures that leave the target alone,
// the comparison with the re-import, round trips of every kind of content, and random drawings.
#include "svg/export/export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "export_fixture.hpp"
#include "svg/guard/guard.hpp"
#include "svg_export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
using core::Affine;

constexpr const char* background_only =
    "Verified by importing the file again: 0 shape(s) plus the background and 0 image(s) found.";

struct SvgExportFixture : ::testing::Test {
  TempDir dir;
  std::filesystem::path target = dir / "frame.svg";
};

std::string error_text(const ExportResult& r) {
  return r ? std::string("exported") : io_error_text(r.error());
}

// The written file imported as the user's import would bring it in.
SvgImport reimport(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  auto text = check_svg_text(bytes, SvgImportOptions::export_check().max_bytes);
  EXPECT_TRUE(text);
  auto imported = import_svg(text.value_or(""), SvgImportOptions::export_check());
  EXPECT_TRUE(imported) << (imported ? "" : imported.error().message);
  return imported ? std::move(*imported) : SvgImport{};
}

TEST_F(SvgExportFixture, OnlyFramesOfTheTimelineExport) {
  const core::Document doc = doc_of({layer_of(1, {element(path_of(2, {box(0, 0, 5, 5)}))}, 24)});
  EXPECT_EQ(error_text(export_svg(doc, 24, target, false)),
            "Frame 25 does not exist: the timeline has 24 frame(s).");
  EXPECT_TRUE(dir.names().empty());
  EXPECT_EQ(error_text(export_svg(doc, 23, target, false)), "exported");
}

TEST_F(SvgExportFixture, TheReportCountsWhatCameBack) {
  const core::Document empty = doc_of({layer_of(1, {})}, 100, 80, {0, 0, 0, 0});
  const ExportResult none = export_svg(empty, 0, target, false);
  ASSERT_TRUE(none) << error_text(none);
  EXPECT_EQ(none->notes,
            (std::vector<std::string>{
                "Verified by importing the file again: 0 shape(s) and 0 image(s) found."}));

  const core::Document one = doc_of({layer_of(1, {element(path_of(2, {box(0, 0, 5, 5)}))})});
  const ExportResult r = export_svg(one, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(
      r->notes,
      (std::vector<std::string>{
          "Verified by importing the file again: 1 shape(s) plus the background and 0 image(s) found."}));
  EXPECT_EQ(r->files, (std::vector<std::filesystem::path>{target}));
  EXPECT_EQ(r->frames, 1u);
  EXPECT_EQ(r->width, 100u);
  EXPECT_EQ(r->height, 80u);
  EXPECT_TRUE(r->verified);
  const std::vector<std::uint8_t> written = read_bytes(target);
  EXPECT_EQ(std::string(written.begin(), written.end()), write_svg(one, 0, false).text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"frame.svg"}));
}

TEST_F(SvgExportFixture, TwoBitmapsComeBackAsTwoImageNotes) {
  core::Document doc = doc_of({});
  auto asset = media(3, "picture", "png", encode_png(4, 4, bitmap_rgba(), false).value());
  asset->kind.type = core::AssetKind::Bitmap{4, 4};
  doc.assets[asset->id] = asset;
  doc.root.layers = {layer_of(1, {bitmap_of(10, 3), bitmap_of(11, 3, {20, 0})})};
  const ExportResult r = export_svg(doc, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(
      r->notes.back(),
      "Verified by importing the file again: 0 shape(s) plus the background and 2 image(s) found.");
  const std::string text = write_svg(doc, 0, false).text;
  EXPECT_NE(text.find("<image id=\"image1\""), std::string::npos);
  EXPECT_NE(text.find("<image id=\"image2\""), std::string::npos);
}

TEST_F(SvgExportFixture, FailuresLeaveTheTargetAndNoTemporaryFile) {
  const core::Document doc = doc_of({layer_of(1, {element(path_of(2, {box(0, 0, 5, 5)}))})});
  write_bytes(target, {1, 2, 3});
  {
    NoWriteScope no_write(dir.path);
    EXPECT_EQ(
        error_text(export_svg(doc, 0, target, false)),
        "Permission denied: Permission denied (os error 13). Choose a folder you can write to.");
  }
  EXPECT_EQ(read_bytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.names(), (std::set<std::string>{"frame.svg"}));

  std::filesystem::create_directory(dir / "folder.svg");
  EXPECT_EQ(error_text(export_svg(doc, 0, dir / "folder.svg", false)),
            "File error: 'folder.svg' is a folder, not a file");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"folder.svg", "frame.svg"}));
}

TEST(SvgReimportCheck, ShapesGeometryAndImagesAreCompared) {
  SvgOutput written;
  written.paths = 1;
  written.shapes = {{{0, 0, 100, 100}, 1}};
  const auto shape_at = [](double x0) {
    SvgImport back;
    back.shapes = {path_of(0, {contour({at(x0, 0), at(100, 0), at(100, 100)}, true)})};
    return back;
  };
  // 100 × 1e-5 + 0.001 = 0.002 either way.
  EXPECT_TRUE(check_svg_reimport(written, shape_at(0.002)));
  EXPECT_TRUE(check_svg_reimport(written, shape_at(-0.002)));
  EXPECT_EQ(
      check_svg_reimport(written, shape_at(0.003)).error().message,
      "Verification failed: shape 1 re-imports with different geometry (1 subpath(s), bounds Some(Rect { x0: "
      "0.003, y0: 0.0, x1: 100.0, y1: 100.0 }); expected 1, Rect { x0: 0.0, y0: 0.0, x1: 100.0, y1: 100.0 }).");

  SvgImport two_contours = shape_at(0);
  two_contours.shapes[0].contours.push_back(box(0, 0, 1, 1));
  EXPECT_EQ(
      check_svg_reimport(written, two_contours).error().message,
      "Verification failed: shape 1 re-imports with different geometry (2 subpath(s), bounds Some(Rect { x0: 0.0, "
      "y0: 0.0, x1: 100.0, y1: 100.0 }); expected 1, Rect { x0: 0.0, y0: 0.0, x1: 100.0, y1: 100.0 }).");
  SvgImport empty_shape = shape_at(0);
  empty_shape.shapes[0].contours.clear();
  EXPECT_EQ(
      check_svg_reimport(written, empty_shape).error().message,
      "Verification failed: shape 1 re-imports with different geometry (0 subpath(s), bounds None; expected 1, "
      "Rect { x0: 0.0, y0: 0.0, x1: 100.0, y1: 100.0 }).");

  written.background = true;
  EXPECT_EQ(check_svg_reimport(written, shape_at(0)).error().message,
            "Verification failed: the SVG re-imports as 1 shape(s) but 2 were written.");

  written.background = false;
  written.images = 1;
  SvgImport with_image = shape_at(0);
  add_note(
      with_image.notes, std::string("image1"),
      "<image> element (pictures inside SVG files are not imported; import the picture file itself)",
      "skipped", SvgNoteCode::Image);
  add_note(
      with_image.notes, std::string("image1"),
      "<image> element (pictures inside SVG files are not imported; import the picture file itself)",
      "skipped", SvgNoteCode::Image);
  EXPECT_TRUE(check_svg_reimport(written, with_image));
  written.images = 2;
  EXPECT_EQ(check_svg_reimport(written, with_image).error().message,
            "Verification failed: 1 image(s) found again but 2 were written.");

  // The check counts the notes the import marks as images, whatever their sentence says, and no
  // other note.
  SvgImport reworded = shape_at(0);
  add_note(reworded.notes, std::string("image1"), "a picture was left out", "skipped",
           SvgNoteCode::Image);
  add_note(reworded.notes, std::string("image2"), "<image> element", "skipped");
  written.images = 1;
  EXPECT_TRUE(check_svg_reimport(written, reworded));

  EXPECT_EQ(svg_rect_debug_text({0.00001, -0.0, 1e16, 2.5}),
            "Rect { x0: 1e-5, y0: -0.0, x1: 1e16, y1: 2.5 }");
}

// Round trips

// Every node of the re-imported shape against the original's mapped by the item's transform.
void expect_same_outline(const core::VectorPath& back, const core::VectorPath& original,
                         const Affine& t) {
  ASSERT_EQ(back.contours.size(), original.contours.size());
  for (std::size_t c = 0; c < back.contours.size(); ++c) {
    SCOPED_TRACE(c);
    const core::Contour& b = back.contours[c];
    const core::Contour& o = original.contours[c];
    EXPECT_EQ(b.closed, o.closed);
    ASSERT_EQ(b.nodes.size(), o.nodes.size());
    for (std::size_t i = 0; i < b.nodes.size(); ++i) {
      const core::Pt p = t.apply(o.nodes[i].p);
      const core::Pt hi{t.a * o.nodes[i].hi.x + t.c * o.nodes[i].hi.y,
                        t.b * o.nodes[i].hi.x + t.d * o.nodes[i].hi.y};
      const core::Pt ho{t.a * o.nodes[i].ho.x + t.c * o.nodes[i].ho.y,
                        t.b * o.nodes[i].ho.x + t.d * o.nodes[i].ho.y};
      const double tol = std::max({1.0, std::fabs(p.x), std::fabs(p.y)}) * 1e-5 + 0.001;
      EXPECT_NEAR(b.nodes[i].p.x, p.x, tol);
      EXPECT_NEAR(b.nodes[i].p.y, p.y, tol);
      EXPECT_NEAR(b.nodes[i].hi.x, hi.x, tol);
      EXPECT_NEAR(b.nodes[i].hi.y, hi.y, tol);
      EXPECT_NEAR(b.nodes[i].ho.x, ho.x, tol);
      EXPECT_NEAR(b.nodes[i].ho.y, ho.y, tol);
    }
  }
}

core::Paint linear_paint() {
  core::Paint::Linear l;
  l.start = {0, 0};
  l.end = {10, 5};
  l.stops = {{0.0f, {255, 0, 0, 255}}, {1.0f, {0, 0, 255, 200}}};
  return core::Paint{l};
}

core::Paint radial_paint() {
  core::Paint::Radial r;
  r.center = {5, 5};
  r.radius = 6;
  r.shape = core::Nib{2, 0.5, 0.625};
  r.stops = {{0.0f, {0, 255, 0, 255}}, {1.0f, {0, 0, 0, 255}}};
  return core::Paint{r};
}

TEST_F(SvgExportFixture, OutlinesComeBackWhereTheyWereDrawn) {
  // A curved shape with a gradient, in a symbol nested in another symbol, placed scaled and
  // rotated; a stroked open curve on the main timeline.
  const core::VectorPath petal = path_of(
      101,
      {contour({at(0, 0, {}, {4, -3}), at(10, 0, {0, -4}, {0, 4}), at(5, 9, {3, 0}, {-3, 0})},
               true)},
      linear_paint(), plain_stroke(1.5));
  const core::VectorPath wave = path_of(
      102,
      {contour({at(0, 40, {}, {5, -8}), at(20, 40, {-5, 8}, {5, -8}), at(40, 40, {-5, 8}, {})},
               false)},
      std::nullopt, plain_stroke(2));
  core::Document doc = doc_of({});
  doc.symbols[core::SymbolId{200}] = symbol_of(200, {layer_of(201, {element(petal)})});
  doc.symbols[core::SymbolId{210}] =
      symbol_of(210, {layer_of(211, {instance_of(212, 200, {3, 4, 1.5, 1.5, 30, 0, 0})})});
  doc.root.layers = {layer_of(1, {element(wave)}),
                     layer_of(2, {instance_of(220, 210, {40, 20, 1, 0.5, 0, 0, 0})})};

  const ExportResult r = export_svg(doc, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  const SvgImport back = reimport(target);
  ASSERT_EQ(back.shapes.size(), 3u);  // the background, the petal, the wave
  const core::EvalScene scene = export_scene(doc, 0);
  ASSERT_EQ(scene.items.size(), 2u);
  expect_same_outline(back.shapes[1], petal, scene.items[0].xform);
  expect_same_outline(back.shapes[2], wave, scene.items[1].xform);
  EXPECT_TRUE(back.shapes[1].stroke && back.shapes[1].fill);
  EXPECT_FALSE(back.shapes[2].fill);
  EXPECT_EQ(
      r->notes,
      (std::vector<std::string>{
          "Converted (E220): symbol instance (exported as plain shapes and images; the link to the "
          "library symbol is not kept)",
          "Verified by importing the file again: 2 shape(s) plus the background and 0 image(s) found."}));
}

TEST_F(SvgExportFixture, EveryKindOfContentVerifies) {
  core::Document doc = doc_of({});
  auto picture = media(3, "picture", "png", encode_png(4, 4, bitmap_rgba(), false).value());
  picture->kind.type = core::AssetKind::Bitmap{4, 4};
  doc.assets[picture->id] = picture;

  core::StrokeStyle pressure = plain_stroke(3, {10, 20, 30, 255});
  pressure.variable = true;
  pressure.taper_end = 0.5f;
  core::VectorPath brush =
      path_of(301, {contour({at(5, 60), at(30, 70), at(60, 62)}, false)}, std::nullopt, pressure);
  brush.contours[0].nodes[1].w = 2.0f;
  core::StrokeStyle pen = plain_stroke(2);
  pen.nib = core::Nib{1.25, 0.0, 0.8};
  pen.paint = radial_paint();
  const core::VectorPath nibbed =
      path_of(302, {contour({at(0, 0), at(20, 20)}, false)}, std::nullopt, pen);
  const core::VectorPath gradient_box =
      path_of(303, {box(50, 5, 20, 10)}, radial_paint(), plain_stroke(1));
  core::VectorPath even_odd =
      path_of(304, {box(70, 40, 20, 20), box(75, 45, 5, 5)}, linear_paint());
  even_odd.fill_rule = core::FillRule::EvenOdd;

  // One instance per blend mode, each of a symbol holding a square and a bitmap.
  doc.symbols[core::SymbolId{400}] = symbol_of(
      400, {layer_of(401, {element(path_of(402, {box(0, 0, 3, 3)})), bitmap_of(403, 3)})});
  core::ElementList instances;
  for (int b = 0; b <= static_cast<int>(core::BlendMode::Add); ++b) {
    instances.push_back(
        instance_of(500 + b, 400, {b * 4.0, 30, 1, 1, 0, 0, 0}, static_cast<core::BlendMode>(b)));
  }
  // A mask over a paint layer and a path.
  auto mask = layer_of(10, {element(path_of(11, {box(0, 0, 40, 40)})), bitmap_of(12, 3)});
  mask->role = core::LayerRole::Mask;
  auto paint = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{13}, "Paint", core::LayerKind::Raster, {}, 1));
  paint->keys[0] = keyframe({raster_element(14, {{0, 0}}, 3)});
  paint->parent = mask->id;
  auto masked = layer_of(15, {element(path_of(16, {box(5, 5, 10, 10)}))});
  masked->parent = mask->id;

  doc.root.layers = {
      layer_of(1, {element(brush), element(nibbed), element(gradient_box), element(even_odd)}),
      layer_of(2, instances), mask, paint, masked};
  const ExportResult r = export_svg(doc, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(
      r->notes.back(),
      "Verified by importing the file again: 23 shape(s) plus the background and 19 image(s) found.");
  const std::string text = write_svg(doc, 0, false).text;
  for (const char* blend :
       {"isolation:isolate", "mix-blend-mode:multiply", "mix-blend-mode:luminosity",
        "mix-blend-mode:plus-lighter", "mix-blend-mode:color-dodge"}) {
    SCOPED_TRACE(blend);
    EXPECT_NE(text.find(std::string("<g style=\"") + blend), std::string::npos);
  }
  EXPECT_NE(text.find("fill-rule=\"evenodd\""), std::string::npos);
  EXPECT_NE(text.find("<radialGradient"), std::string::npos);
  EXPECT_NE(text.find("<linearGradient"), std::string::npos);
  EXPECT_NE(text.find("<mask id=\"mask1\""), std::string::npos);
}

// What the re-import used to reject

TEST_F(SvgExportFixture, APictureInsideAMaskVerifies) {
  core::Document doc = doc_of({});
  auto picture = media(3, "picture", "png", encode_png(4, 4, bitmap_rgba(), false).value());
  picture->kind.type = core::AssetKind::Bitmap{4, 4};
  doc.assets[picture->id] = picture;
  auto mask = layer_of(1, {bitmap_of(2, 3)});
  mask->role = core::LayerRole::Mask;
  auto under = layer_of(4, {element(path_of(5, {box(0, 0, 10, 10)}))});
  under->parent = mask->id;
  doc.root.layers = {mask, under};
  const ExportResult r = export_svg(doc, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(
      r->notes.back(),
      "Verified by importing the file again: 1 shape(s) plus the background and 0 image(s) found.");
}

TEST_F(SvgExportFixture, AFillWithoutAreaIsLeftOutAndVerifies) {
  const core::Document doc =
      doc_of({layer_of(1, {element(path_of(2, {contour({at(0, 0), at(30, 20)}, false)})),
                           element(path_of(3, {contour({at(0, 0), at(5, 5), at(9, 9)}, true)}))})});
  const ExportResult r = export_svg(doc, 0, target, false);
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->notes, (std::vector<std::string>{background_only}));
}

// Random drawings

core::VectorPath random_path(std::mt19937& rng, std::uint64_t id) {
  std::uniform_real_distribution<double> coord(-50.0, 150.0);
  std::uniform_real_distribution<double> handle(-20.0, 20.0);
  std::uniform_int_distribution<int> pick(0, 9);
  core::VectorPath p;
  p.id = core::ElementId{id};
  const int contours = 1 + pick(rng) % 3;
  for (int c = 0; c < contours; ++c) {
    core::Contour contour;
    contour.closed = pick(rng) < 6;
    const int nodes = 1 + pick(rng) % 6;
    for (int n = 0; n < nodes; ++n) {
      core::PathNode node = at(coord(rng), coord(rng));
      if (pick(rng) < 4) node.hi = {handle(rng), handle(rng)};
      if (pick(rng) < 4) node.ho = {handle(rng), handle(rng)};
      node.w = static_cast<float>(0.2 + pick(rng) * 0.2);
      contour.nodes.push_back(node);
    }
    if (pick(rng) == 0) contour.nodes = {at(10, 10), at(20, 20)};  // no area at all
    p.contours.push_back(std::move(contour));
  }
  if (pick(rng) < 7)
    p.fill = pick(rng) < 7 ? solid({std::uint8_t(pick(rng) * 25), 90, 200, 255}) : linear_paint();
  p.fill_rule = pick(rng) < 5 ? core::FillRule::NonZero : core::FillRule::EvenOdd;
  if (pick(rng) < 6) {
    core::StrokeStyle s = plain_stroke(0.5 + pick(rng));
    s.cap = static_cast<core::LineCap>(pick(rng) % 3);
    s.join = static_cast<core::LineJoin>(pick(rng) % 3);
    s.variable = pick(rng) < 2;
    if (pick(rng) < 2) s.nib = core::Nib{1.6, 0.3, (1.0 + 0.09) / 1.6};
    if (pick(rng) < 2) s.paint = radial_paint();
    p.stroke = s;
  }
  return p;
}

TEST_F(SvgExportFixture, RandomDrawingsExportAndVerify) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> count(1, 6);
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  std::uniform_real_distribution<double> scale(0.25, 3.0);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    core::Document doc = doc_of({});
    core::ElementList shapes;
    core::ElementList inside;
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
      (i % 2 == 0 ? shapes : inside).push_back(element(random_path(rng, 1000 + i)));
    }
    doc.symbols[core::SymbolId{90}] = symbol_of(90, {layer_of(91, inside)});
    shapes.push_back(instance_of(92, 90, {20, 10, scale(rng), scale(rng), angle(rng), 0, 0}));
    doc.root.layers = {layer_of(1, shapes)};
    const ExportResult r = export_svg(doc, 0, target, round % 2 == 0);
    ASSERT_TRUE(r) << error_text(r);
  }
}

}  // namespace
}  // namespace kinu::io
