// The stage's preview during a brush stroke: drawn over what the last sample kept, byte for byte
// the full render of the same scratch document, and drawn in full where what lies under the
// frame changes with the edit. Which items a sample takes from the kept picture is the
// renderer's to test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "canvas/stage_render.hpp"
#include "doc/session.hpp"
#include "render.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

using fixture::instance_at;
using fixture::key_of;
using fixture::square;

constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 44;

std::shared_ptr<core::Layer> layer(std::uint64_t id, core::ElementList elements) {
  auto l = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{id}, "Layer " + std::to_string(id), core::LayerKind::Normal,
                          {0, 0, 255, 255}, 1));
  l->keys[0] = key_of(std::move(elements));
  return l;
}

// Top first: a square above; the stroked layer over a square of its own; a mask over a layer of
// two squares; an instance in Multiply mode (an isolated group); two squares at the bottom.
core::Document layered_document() {
  core::Document doc = core::Document::create("Layers", 60, 40, 24, 1);
  auto symbol = std::make_shared<core::SymbolDef>();
  symbol->id = core::SymbolId{70};
  symbol->name = "Box";
  symbol->timeline.layers.push_back(layer(71, {square(72, 0, 0, 14, {40, 160, 90, 255})}));
  doc.symbols.emplace(symbol->id, symbol);
  auto instance = instance_at(60, symbol->id, 30, 18);
  std::get<core::SymbolInstance>(core::shared_mut(instance).type).blend = core::BlendMode::Multiply;

  auto mask = layer(4, {square(40, 8, 6, 30, {0, 0, 0, 255})});
  mask->role = core::LayerRole::Mask;
  mask->locked = true;  // no tint over it
  auto masked = layer(
      5, {square(50, 4, 4, 20, {230, 120, 20, 255}), square(51, 20, 14, 16, {20, 20, 200, 200})});
  masked->parent = core::LayerId{4};
  doc.root.layers = {layer(2, {square(20, 44, 4, 12, {120, 20, 160, 255})}),
                     layer(3, {square(30, 2, 2, 8, {250, 200, 0, 255})}),
                     mask,
                     masked,
                     layer(6, {instance}),
                     layer(1, {square(10, 0, 20, 18, {200, 30, 30, 255}),
                               square(11, 36, 26, 20, {30, 30, 200, 128})})};
  doc.next_id = 100;
  return doc;
}

core::Command stroke_of(core::LayerId layer, std::size_t samples) {
  core::PenSamples pen;
  for (std::size_t k = 0; k < samples; ++k) {
    const double t = static_cast<double>(k);
    pen.push_back({4 + 4.0 * t, 8 + 2.5 * t + (k % 2 == 0 ? 0.0 : 3.0),
                   0.4f + 0.05f * static_cast<float>(k % 7), 0.0f, 0.0f, 8.0 * t});
  }
  core::BrushSettings brush;
  brush.size = 3.0;
  brush.color = {10, 10, 10, 220};
  return core::Command::BrushStroke{core::TimelineRef::root(), layer, 0, std::move(pen), brush};
}

TEST(StagePreview, StrokeSamplesMatchFullRendersAndDrawOnlyAboveTheKeptItems) {
  struct Case {
    const char* name;
    std::uint64_t layer;
    bool onion = false;
    bool kept;  // whether the samples are drawn over a kept picture
  };
  const Case cases[] = {
      {"a layer between others", 3, false, true},
      {"the masked layer", 5, false, true},
      {"the bottom layer", 1, false, true},
      {"the top layer", 2, false, true},
      {"with onion frames, which change with the edited layer", 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::DocSession session(layered_document(), std::nullopt);
    session.view.zoom = 1.0;
    session.view.pan = {0.0f, 0.0f};  // the stage's corner on the pixmap's
    prefs::Prefs prefs;
    prefs.workspace = prefs::WorkspaceKind::Modern;
    prefs.onion.enabled = c.onion;
    prefs.stage_view.modern.clip_to_stage = true;
    render::RenderCache cache = render::new_render_cache();
    render::KeptScene kept;
    for (std::size_t samples = 2; samples <= 12; ++samples) {
      SCOPED_TRACE(::testing::Message() << samples << " samples");
      const core::Command stroke = stroke_of(core::LayerId{c.layer}, samples);
      render::RenderCache full_cache = cache;
      const auto full =
          render_stage({session, prefs, false}, full_cache, stroke, width, height, 1.0f);
      StageRenderInputs in{session, prefs, false};
      in.kept_scene = &kept;
      const auto partial = render_stage(in, cache, stroke, width, height, 1.0f);
      ASSERT_TRUE(full && partial);
      EXPECT_TRUE(partial->pixmap == full->pixmap) << "the preview differs from the full render";
      EXPECT_EQ(partial->notes, full->notes);
      EXPECT_EQ(cache.notes, full_cache.notes);
    }
    // Drawn in full, the samples leave the kept scene as it was.
    EXPECT_EQ(kept.kept_bytes(), c.kept ? std::size_t{width} * height * 4 : 0u);
  }
}

// Paint far from the painted area with the view zoomed out to its floor: the strokes near the
// stage's corner and a dab about 100 and 57 tiles away (a box of 1.5 GiB when composed whole),
// a stroke across the view, and two dabs far apart. Every sample of the preview keeps the memory of
// a few pictures the view's size, and each spot shows.
TEST(StagePreview, FarPaintAtTheZoomFloorCostsItsTilesNotItsDistance) {
  constexpr std::uint32_t view_w = 900, view_h = 520;
  const core::Rgba8 ink{220, 20, 20, 255};
  const auto paint_document = [&](std::initializer_list<core::TileKey> painted) {
    core::Document doc = core::Document::create("Paint", 640, 360, 24, 1);
    auto paint = std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{2}, "Paint", core::LayerKind::Raster, ink, 1));
    core::Raw raw{core::ElementId{3}, {}};
    auto tile = std::make_shared<core::Tile>();
    for (std::size_t i = 0; i < tile->size(); i += 4) {
      (*tile)[i] = ink.r, (*tile)[i + 1] = ink.g, (*tile)[i + 2] = ink.b, (*tile)[i + 3] = 255;
    }
    for (const core::TileKey key : painted) raw.tiles[key] = tile;
    paint->keys[0] = key_of({std::make_shared<core::Element>(core::Element{raw})});
    doc.root.layers = {paint};
    doc.next_id = 10;
    return doc;
  };
  const auto samples_along = [](core::Pt from, core::Pt to, int count) {
    core::PenSamples pen;
    for (int k = 0; k < count; ++k) {
      const double t = count == 1 ? 0.0 : static_cast<double>(k) / (count - 1);
      pen.push_back(
          {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 1.0f, 0.0f, 0.0f, 8.0 * k});
    }
    return pen;
  };
  const struct {
    const char* name;
    core::Document doc;
    core::PenSamples pen;
    std::vector<core::Pt> spots;  // stage points painted
  } rows[] = {
      {"a dab far from the strokes",
       paint_document({{0, 0}, {1, 0}, {0, 1}}),
       samples_along({25'990, 14'600}, {25'996, 14'604}, 2),
       {{128, 128}, {25'993, 14'602}}},
      {"a stroke across the view",
       paint_document({{0, 0}}),
       samples_along({-12'000, -7'000}, {28'000, 15'000}, 40),
       {{-11'600, -6'780}, {8'000, 4'000}, {27'600, 14'780}}},
      {"two dabs far apart",
       paint_document({{-40, -25}}),
       samples_along({18'000, 11'000}, {18'004, 11'003}, 2),
       {{-10'112, -6'272}, {18'002, 11'001}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doc::DocSession session(row.doc, std::nullopt);
    session.view.zoom = doc::clamp_view_zoom(0.0);  // the floor
    ASSERT_DOUBLE_EQ(session.view.zoom, 0.02);
    session.view.pan = {250.0f, 150.0f};
    prefs::Prefs prefs = fixture::modern_stage_prefs();
    prefs.stage_view.modern.clip_to_stage = false;
    render::RenderCache cache = render::new_render_cache();
    core::RasterBrush brush;
    brush.size = 120.0;     // 2.4 pixels wide at 2 %
    brush.spacing = 0.25f;  // fewer dabs: the painting is not what is measured
    brush.color = {20, 20, 220, 255};
    brush.pressure_size = false;
    std::optional<StagePicture> picture;
    // Frames of the preview as the samples come: the first, half of them, all.
    const std::size_t counts[] = {1, (row.pen.size() + 1) / 2, row.pen.size()};
    for (const std::size_t n : counts) {
      SCOPED_TRACE(::testing::Message() << n << " samples");
      const core::Command stroke = core::Command::RasterStroke{
          core::TimelineRef::root(), core::LayerId{2}, 0,
          core::PenSamples(row.pen.begin(), row.pen.begin() + static_cast<std::ptrdiff_t>(n)),
          brush};
      if (picture) cache.frame_memory.keep(std::move(picture->pixmap));
      picture = render_stage({session, prefs, false}, cache, stroke, view_w, view_h, 1.0f);
      ASSERT_TRUE(picture);
      // What the render keeps: composed raster pixmaps and the memory of its next frame.
      std::uint64_t composed = 0;
      for (const auto& [id, entry] : cache.raster_cache)
        composed += entry.pixmap ? entry.pixmap->pixel_count() * 4 : 0;
      EXPECT_LE(composed + cache.frame_memory.kept_bytes(), 4u * view_w * view_h * 4);
      EXPECT_TRUE(cache.notes.empty());
    }
    const core::Affine full = stage_transforms(session.view, 1.0f).full;
    for (const core::Pt spot : row.spots) {
      SCOPED_TRACE(::testing::Message() << "spot " << spot.x << "," << spot.y);
      const core::Pt at = full.apply(spot);
      ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < view_w && at.y < view_h);
      const core::Rgba8 shown =
          picture->pixmap.pixel(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y));
      // The ink or the brush's colour, not the grey of the pasteboard.
      EXPECT_GT(std::abs(shown.r - shown.b), 100) << "the spot does not show";
    }
  }
}

// Zoomed in, the paint layer is drawn from a composed pixmap; each sample of a stroke's preview
// composes into it only the tiles the stroke so far has painted, and so does the frame after the
// stroke, whose tiles are the document's again.
TEST(StagePreview, AStrokesSamplesComposeOnlyTheTilesItPaints) {
  core::Document doc = core::Document::create("Paint", 640, 360, 24, 1);
  auto paint = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "Paint", core::LayerKind::Raster, {0, 0, 255, 255}, 1));
  core::Raw raw{core::ElementId{3}, {}};
  auto tile = std::make_shared<core::Tile>();
  tile->fill(90);
  for (std::int32_t tx = 0; tx < 3; ++tx) {
    for (std::int32_t ty = 0; ty < 2; ++ty) raw.tiles[{tx, ty}] = tile;
  }
  paint->keys[0] = key_of({std::make_shared<core::Element>(core::Element{raw})});
  doc.root.layers = {paint};
  doc.next_id = 10;
  doc::DocSession session(doc, std::nullopt);
  session.view.zoom = 1.0;
  session.view.pan = {0.0f, 0.0f};
  const prefs::Prefs prefs = fixture::modern_stage_prefs();
  render::RenderCache cache = render::new_render_cache();
  ASSERT_TRUE(render_stage({session, prefs, false}, cache, std::nullopt, 300, 200, 1.0f));
  EXPECT_EQ(cache.raster_tiles_composed, 6u);

  core::RasterBrush brush;
  brush.size = 8.0;
  brush.color = {200, 30, 30, 255};
  core::PenSamples pen;
  for (int k = 0; k < 4; ++k) pen.push_back({300.0 + 10 * k, 300.0 + 4 * k, 1.0f, 0, 0, 8.0 * k});
  for (std::size_t n = 1; n <= pen.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << n << " samples");
    const core::Command stroke = core::Command::RasterStroke{
        core::TimelineRef::root(), core::LayerId{2}, 0,
        core::PenSamples(pen.begin(), pen.begin() + static_cast<std::ptrdiff_t>(n)), brush};
    const std::uint64_t before = cache.raster_tiles_composed;
    const auto shown = render_stage({session, prefs, false}, cache, stroke, 300, 200, 1.0f);
    ASSERT_TRUE(shown);
    EXPECT_EQ(cache.raster_tiles_composed - before, 1u);  // tile (1, 1) alone
    render::RenderCache fresh = render::new_render_cache();
    const auto full = render_stage({session, prefs, false}, fresh, stroke, 300, 200, 1.0f);
    ASSERT_TRUE(full);
    EXPECT_TRUE(shown->pixmap == full->pixmap) << "the preview differs from a fresh render";
  }
  const std::uint64_t before = cache.raster_tiles_composed;
  ASSERT_TRUE(render_stage({session, prefs, false}, cache, std::nullopt, 300, 200, 1.0f));
  EXPECT_EQ(cache.raster_tiles_composed - before, 1u);
}

// Late in a long stroke a sample paints only what it adds: the tiles its dabs reach are the only
// ones composed again, the picture is that of the whole stroke applied at once, and the stroke
// kept for the next sample is given up with the preview.
TEST(StagePreview, ALateSampleOfALongStrokeComposesOnlyTheTilesItReaches) {
  core::Document doc = core::Document::create("Paint", 1200, 300, 24, 1);
  doc.root.layers = {std::make_shared<core::Layer>(core::Layer::create(
      core::LayerId{2}, "Paint", core::LayerKind::Raster, {0, 0, 255, 255}, 1))};
  doc.next_id = 10;
  doc::DocSession session(doc, std::nullopt);
  session.view.zoom = 1.0;
  session.view.pan = {0.0f, 0.0f};
  const prefs::Prefs prefs = fixture::modern_stage_prefs();
  render::RenderCache cache = render::new_render_cache();
  KeptStroke kept;
  core::RasterBrush brush;
  brush.size = 12.0;
  brush.color = {200, 30, 30, 255};
  core::PenSamples pen;
  for (int k = 0; k < 30; ++k) pen.push_back({20.0 + 33 * k, 100.0 + (k % 3), 1.0f, 0, 0, 8.0 * k});
  const auto stroke_of_first = [&](std::size_t n) {
    return core::Command{core::Command::RasterStroke{
        core::TimelineRef::root(), core::LayerId{2}, 0,
        core::PenSamples(pen.begin(), pen.begin() + static_cast<std::ptrdiff_t>(n)), brush}};
  };
  for (std::size_t n = 1; n <= pen.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << n << " samples");
    const std::uint64_t before = cache.raster_tiles_composed;
    const bool in_last_tile = pen[n - 1].x > 800 && (n < 2 || pen[n - 2].x > 800);
    const core::Command stroke = stroke_of_first(n);
    const auto shown =
        render_stage({session, prefs, false, nullptr, nullptr, &kept}, cache, stroke, 1100, 240, 1);
    ASSERT_TRUE(shown);
    if (in_last_tile) {
      EXPECT_EQ(cache.raster_tiles_composed - before, 1u);  // tile (3, 0) alone
    }
    render::RenderCache fresh = render::new_render_cache();
    core::Document whole = doc.clone();
    ASSERT_TRUE(whole.apply(stroke));
    doc::DocSession applied(whole, std::nullopt);
    applied.view = session.view;
    const auto full = render_stage({applied, prefs, false}, fresh, std::nullopt, 1100, 240, 1);
    ASSERT_TRUE(full);
    EXPECT_TRUE(shown->pixmap == full->pixmap) << "the preview differs from the whole stroke";
  }
  ASSERT_TRUE(render_stage({session, prefs, false, nullptr, nullptr, &kept}, cache, std::nullopt,
                           1100, 240, 1));
  EXPECT_FALSE(kept.run);
}

}  // namespace
}  // namespace kinu::app::canvas
