// Raster elements drawn from the part of their tiles a target shows, or resampled from their tiles
// when zoomed far out; their composed pixmaps kept within a budget; and pixmap requests over the
// renderer's budget refused before any memory is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "alloc_probe.hpp"
#include "raster.hpp"
#include "render_cairo.hpp"
#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

// A tile whose colour and alpha change from pixel to pixel, so that any filtering shows.
core::SharedTile patterned_tile(std::uint8_t seed) {
  auto t = std::make_shared<core::Tile>();
  for (std::size_t i = 0; i < t->size(); i += 4) {
    const std::size_t x = i / 4 % 256, y = i / 1024;
    (*t)[i] = static_cast<std::uint8_t>(x * 7 + seed);
    (*t)[i + 1] = static_cast<std::uint8_t>(y * 5 + seed * 3);
    (*t)[i + 2] = static_cast<std::uint8_t>((x ^ y) + seed);
    (*t)[i + 3] = static_cast<std::uint8_t>(std::min<std::size_t>(255, (x + y) % 300));
  }
  return t;
}

core::Raw raster_of(std::uint64_t id, std::initializer_list<core::TileKey> keys) {
  core::Raw raw;
  raw.id = core::ElementId{id};
  std::uint8_t seed = 1;
  for (const core::TileKey key : keys) raw.tiles[key] = patterned_tile(seed += 40);
  return raw;
}

core::EvalScene scene_of(const core::Raw& raw, core::ColorFx fx = {}) {
  core::EvalScene scene;
  scene.items.push_back(item(std::make_shared<core::Element>(core::Element{raw})));
  scene.items[0].color = fx;
  return scene;
}

// The element as it was drawn before: its whole box composed into one pixmap, placed at its
// origin.
Pixmap drawn_from_whole_box(const core::Raw& raw, const core::Affine& m, std::uint32_t w,
                            std::uint32_t h, const core::ColorFx& fx = {}) {
  RenderCache cache = new_render_cache();
  const auto composed = raster_element_pixmap(cache, raw);
  EXPECT_TRUE(composed);
  Pixmap p = blank(w, h);
  const core::Affine at = core::affine_then(
      core::Affine{1, 0, 0, 1, double(composed->origin_x), double(composed->origin_y)}, m);
  EXPECT_TRUE(draw_pixmap_with_color_fx(p, *composed->pixmap, at, fx, CAIRO_OPERATOR_OVER,
                                        FilterQuality::Bilinear));
  return p;
}

// Tiles far apart along a row and one below: a box of 21 × 2 tiles (2.75 million pixels), more
// than a small target composes.
core::Raw spread_raster() { return raster_of(31, {{0, 0}, {1, 0}, {20, 0}, {3, 1}}); }

TEST(RasterParts, TheShownPartIsDrawnAsTheWholeBoxWouldBe) {
  const core::Raw raw = spread_raster();
  const struct {
    const char* name;
    core::Affine m;
  } rows[] = {
      {"across the seam of two tiles", {1, 0, 0, 1, -200.3, -90.6}},
      {"turned and enlarged", {1.1, 0.45, -0.45, 1.1, -250.5, -40.25}},
      {"reduced", {0.7, 0, 0, 0.7, -100.5, -20.5}},
      {"at the far tile", {1, 0, 0, 1, -5100.0, -60.0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RenderCache cache = new_render_cache();
    Pixmap p = blank(120, 90);
    render_in_bands_alike(cache, core::Document{}, scene_of(raw), row.m, p);
    const RasterEntry& kept = cache.raster_cache.at(raw.id);
    EXPECT_LT(kept.span.pixels(), kept.whole.pixels() / 4);  // composed only where it shows
    EXPECT_TRUE(p == drawn_from_whole_box(raw, row.m, 120, 90)) << "the pixels differ";
  }
}

// Zoomed far out, the target samples a few of the box's pixels: they are read from the tiles,
// filtered across the tiles' seams as the composed box would be.
TEST(RasterParts, ZoomedOutItIsResampledFromItsTilesAsTheBoxWouldBe) {
  const core::Raw raw = spread_raster();
  const core::ColorFx tint{{0.5f, 1.0f, 0.8f, 0.9f}, {0.2f, 0.0f, 0.1f, 0.0f}};
  const core::ColorFx half{{1.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  const struct {
    const char* name;
    core::Affine m;
    core::ColorFx fx;
  } rows[] = {
      {"a sixteenth, on whole pixels", {1.0 / 16, 0, 0, 1.0 / 16, 3, 5}, {}},
      {"a sixteenth, recoloured", {1.0 / 16, 0, 0, 1.0 / 16, 3, 5}, tint},
      {"a sixteenth, at half opacity", {1.0 / 16, 0, 0, 1.0 / 16, 3, 5}, half},
      {"a twentieth, between pixels", {0.05, 0, 0, 0.05, 13.3, 7.7}, {}},
  };
  constexpr std::uint32_t w = 360, h = 48;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RenderCache cache = new_render_cache();
    Pixmap p = blank(w, h);
    render_in_bands_alike(cache, core::Document{}, scene_of(raw, row.fx), row.m, p);
    EXPECT_TRUE(cache.raster_cache.empty());  // nothing composed
    const Pixmap want = drawn_from_whole_box(raw, row.m, w, h, row.fx);
    // The box's edge, anti-aliased there and cut at pixel centres here, is left out where it
    // does not fall on whole pixels; elsewhere the filters differ only by their rounding (the
    // rasteriser weighs the four pixels in 128ths).
    const core::Pt lo = row.m.apply({0, 0}), hi = row.m.apply({21 * 256.0, 2 * 256.0});
    int worst = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool edge = std::abs(x - lo.x) < 1.5 || std::abs(x + 1 - hi.x) < 1.5 ||
                          std::abs(y - lo.y) < 1.5 || std::abs(y + 1 - hi.y) < 1.5;
        if (edge && row.m.tx != 3) continue;
        const core::Rgba8 a = p.pixel(x, y), b = want.pixel(x, y);
        for (const int d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a})
          worst = std::max(worst, std::abs(d));
      }
    }
    EXPECT_LE(worst, 3);
    const core::Pt far = row.m.apply({20 * 256.0 + 128, 128});  // the far tile shows
    EXPECT_GT(p.pixel(static_cast<std::uint32_t>(far.x), static_cast<std::uint32_t>(far.y)).a, 0);
  }
}

// The painted spots of the case that ran out of memory: strokes at the top-left and a dab about
// 100 and 57 tiles away (a box of 1.5 GiB), with the view at 2 %; and a stroke across the view.
TEST(RasterParts, FarApartSpotsAtTwoPercentCostTheirTilesNotTheirDistance) {
  core::Raw diagonal;
  diagonal.id = core::ElementId{41};
  for (std::int32_t k = 0; k < 110; ++k) diagonal.tiles[{k, k / 2}] = patterned_tile(7);
  const struct {
    const char* name;
    core::Raw raw;
    std::vector<core::TileKey> spots;
  } rows[] = {
      {"strokes and a far dab",
       raster_of(40, {{0, 0}, {1, 0}, {0, 1}, {101, 57}}),
       {{0, 0}, {101, 57}}},
      {"two dabs far apart", raster_of(42, {{-14, -8}, {45, 28}}), {{-14, -8}, {45, 28}}},
      {"a stroke across the view", diagonal, {{0, 0}, {54, 27}, {109, 54}}},
  };
  const core::Affine view{0.02, 0, 0, 0.02, 300, 180};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RenderCache cache = new_render_cache();
    cache.band_count = 1;
    Pixmap p = blank(900, 520, white);
    {
      const PeakAllocation probe;
      render_frame(cache, core::Document{}, scene_of(row.raw), view, p, {});
      // A layer of the frame's size at most; the box would take gigabytes.
      EXPECT_LT(probe.peak_bytes(), 4 * mib);
    }
    EXPECT_TRUE(cache.notes.empty());
    for (const core::TileKey spot : row.spots) {
      const core::Pt c = view.apply({spot.tx * 256.0 + 128, spot.ty * 256.0 + 128});
      SCOPED_TRACE(::testing::Message() << "spot " << spot.tx << "," << spot.ty);
      EXPECT_NE(p.pixel(static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y)), white);
    }
  }
}

// At 2 % a target pixel covers 50 × 50 stage pixels, and its bilinear sample 2 × 2 of them: a dab
// of the default 12-pixel brush between two samples shows at its share of the pixel's area, alone
// or beside other paint.
TEST(RasterParts, ASmallDabBetweenTheSamplesShowsAtItsShareOfThePixel) {
  const core::Affine view{0.02, 0, 0, 0.02, 300, 180};
  const core::ColorFx half{{1.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  const struct {
    const char* name;
    core::Pt dab;  // 13 and 9 stage pixels across from the nearest sample
    core::ColorFx fx;
    double share;  // of the dab's paint that shows
    bool alone;    // else with other paint far away
  } rows[] = {
      {"within a tile", {15488, 7780}, {}, 1.0, false},
      {"across a tile's seam", {15616, 7780}, {}, 1.0, false},
      {"at half opacity", {15488, 7780}, half, 0.5, false},
      {"alone", {15488, 7780}, {}, 1.0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    core::Raw raw = raster_of(60, {{0, 0}});
    if (row.alone) raw.tiles.clear();
    core::RasterBrush brush;
    brush.size = 12.0;
    brush.pressure_size = false;
    ASSERT_TRUE(core::raster_stroke(raw.tiles, {{row.dab.x, row.dab.y, 1.0f, 0, 0, 0}}, brush));
    double painted = 0;  // the dab's alpha, in stage pixels
    for (const auto& [key, tile] : raw.tiles) {
      if (key.tx == 0 && key.ty == 0) continue;
      for (std::size_t i = 3; i < tile->size(); i += 4) painted += (*tile)[i] / 255.0;
    }
    RenderCache cache = new_render_cache();
    Pixmap p = blank(900, 520);
    render_frame(cache, core::Document{}, scene_of(raw, row.fx), view, p, {});
    EXPECT_TRUE(cache.raster_cache.empty());  // resampled
    const core::Pt at = view.apply(row.dab);
    const int shown = p.pixel(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y)).a;
    EXPECT_NEAR(shown, painted / 2500 * 255 * row.share, 1.0) << "the dab does not show";
    // Where no paint lies the target is left clear, around the dab as before.
    EXPECT_EQ(p.pixel(static_cast<std::uint32_t>(at.x) + 2, static_cast<std::uint32_t>(at.y)),
              clear);
  }
}

// A stroke replaces the tiles it paints and shares the rest: only those are composed again, into
// the kept pixmap, and the picture is the one a fresh cache draws.
TEST(RasterParts, APaintedTileIsTheOnlyOneComposedAgain) {
  core::Raw raw = raster_of(50, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}});
  const core::Affine m{0.9, 0, 0, 0.9, 4.5, 3.5};
  RenderCache cache = new_render_cache();
  Pixmap p = blank(300, 200);
  render_frame(cache, core::Document{}, scene_of(raw), m, p, {});
  EXPECT_EQ(cache.raster_tiles_composed, 6u);
  const Pixmap* before = cache.raster_cache.at(raw.id).pixmap.get();

  for (int sample = 0; sample < 3; ++sample) {
    raw.tiles[{1, 1}] = patterned_tile(static_cast<std::uint8_t>(90 + sample));
    raw.tiles.erase({2, 0});
    p = blank(300, 200);
    render_frame(cache, core::Document{}, scene_of(raw), m, p, {});
  }
  EXPECT_EQ(cache.raster_tiles_composed, 9u);
  EXPECT_EQ(cache.raster_cache.at(raw.id).pixmap.get(), before);  // in place
  RenderCache fresh = new_render_cache();
  Pixmap q = blank(300, 200);
  render_frame(fresh, core::Document{}, scene_of(raw), m, q, {});
  EXPECT_TRUE(p == q) << "the pixels differ";
}

TEST(RasterParts, KeptPixmapsStayWithinTheirBudgetLeastRecentlyDrawnFirst) {
  RenderCache cache = new_render_cache();
  cache.raster_cache_budget = 3 * core::tile_bytes;
  const auto draw = [&](std::uint64_t id) {
    Pixmap p = blank(8, 8);
    render_frame(cache, core::Document{}, scene_of(raster_of(id, {{0, 0}})), core::Affine{}, p, {});
  };
  const auto kept = [&] {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : cache.raster_cache) ids.push_back(id.value);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  for (const std::uint64_t id : {1, 2, 3, 4}) draw(id);
  EXPECT_EQ(kept(), (std::vector<std::uint64_t>{2, 3, 4}));
  draw(2);
  draw(5);
  EXPECT_EQ(kept(), (std::vector<std::uint64_t>{2, 4, 5}));
}

// Over 512 MiB nothing is allocated at all (the pages of a large request would be touched one by
// one as they are filled); within it, as before.
TEST(RasterParts, PixmapRequestsOverTheBudgetAreRefusedUntouched) {
  const PeakAllocation probe;
  EXPECT_FALSE(Pixmap::create(16384, 8193));
  EXPECT_FALSE(Pixmap::create(max_pixmap_width, 2));
  EXPECT_FALSE(Pixmap::create_in({}, 65536, 4097));
  FrameMemory memory;
  EXPECT_FALSE(memory.pixmap(30000, 30000));
  // A picture as large as that is only declared here: the refusal comes before a pixel is read.
  std::uint32_t word = 0;
  const TargetRows huge(&word, 40000, 40000, 0, 40000);
  EXPECT_FALSE(copy_pixmap_region(SourceRows(huge), 0, 0, 20000, 20000, {}));
  RenderOptions options;
  options.width = 12000;
  options.height = 12000;
  RenderCache cache = new_render_cache();
  EXPECT_FALSE(render_to_pixmap(cache, core::Document{}, core::EvalScene{}, options));
  EXPECT_LT(probe.peak_bytes(), mib);
  EXPECT_TRUE(Pixmap::create(4096, 4096));
}

}  // namespace
}  // namespace kinu::render
