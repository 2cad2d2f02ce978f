// Blend modes, colour effects on pixmaps, bitmaps with their filters and blend modes, and raster
// elements with their cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "render_cairo.hpp"
#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;
using core::BlendMode;

Pixmap one(core::Rgba8 premultiplied) { return blank(1, 1, premultiplied); }

// Blends one premultiplied pixel over another at offset (0, 0) and returns the changed
// destination, so a whole mode can be checked as a function of two colours.
core::Rgba8 blend_one(core::Rgba8 dest, core::Rgba8 source, BlendMode mode, float opacity = 1.0f) {
  Pixmap d = one(dest);
  blend_pixels(d, 0, 0, one(source), mode, opacity);
  return d.pixel(0, 0);
}

// The separable modes of the compositing standard, on straight channels in 0 … 1.
double separable(BlendMode mode, double cb, double cs) {
  // Up to s = 0.5 this multiplies by 2s, above it screens with 2s - 1. With b = 0.5 and s = 0.75
  // it gives 1 - 0.5 * 0.5 = 0.75.
  const auto hard_light = [](double b, double s) {
    return s <= 0.5 ? b * 2 * s : 1 - (1 - b) * (1 - (2 * s - 1));
  };
  switch (mode) {
    case BlendMode::Normal:
    case BlendMode::Layer: return cs;
    case BlendMode::Multiply: return cb * cs;
    case BlendMode::Screen: return cb + cs - cb * cs;
    // Overlay is hard light with the arguments swapped: the backdrop chooses between multiply and
    // screen.
    case BlendMode::Overlay: return hard_light(cs, cb);
    case BlendMode::Darken: return std::min(cb, cs);
    case BlendMode::Lighten: return std::max(cb, cs);
    // The order of the tests matters: a zero backdrop stays 0 even under a full source, and only
    // then does cs >= 1 keep the division away from zero.
    case BlendMode::ColorDodge: return cb == 0 ? 0 : cs >= 1 ? 1 : std::min(1.0, cb / (1 - cs));
    // The mirror image of dodge: a full backdrop stays 1 even when the source is 0, and cs <= 0 is
    // caught before the division.
    case BlendMode::ColorBurn: return cb >= 1 ? 1 : cs <= 0 ? 0 : 1 - std::min(1.0, (1 - cb) / cs);
    case BlendMode::HardLight: return hard_light(cb, cs);
    case BlendMode::SoftLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // The two branches meet at cb = 0.25, where the polynomial gives (-2 + 4) * 0.25 = 0.5, the
      // same as the square root.
      const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BlendMode::Difference: return std::abs(cb - cs);
    case BlendMode::Exclusion: return cb + cs - 2 * cb * cs;
    default: return cs;
  }
}

// Computes the expected pixel in double precision and rounds once at the end. For an opaque 60
// multiplied over an opaque 200, the first two terms vanish and the result is 60 * 200 / 255,
// rounded to 47.
core::Rgba8 reference(core::Rgba8 dest, core::Rgba8 source, BlendMode mode) {
  const double as = source.a / 255.0, ab = dest.a / 255.0;
  const auto ch = [&](std::uint8_t s8, std::uint8_t b8) {
    const double s = s8 / 255.0, b = b8 / 255.0;  // premultiplied
    // Modes work on straight channels, so each one is divided by its alpha first. When either
    // alpha is 0 the division is skipped, and the 0.0 has no effect because its weight as * ab is
    // 0 too.
    const double mixed = as > 0 && ab > 0 ? separable(mode, b / ab, s / as) : 0.0;
    return static_cast<std::uint8_t>(
        std::lround(255 * (s * (1 - ab) + b * (1 - as) + as * ab * mixed)));
  };
  return {ch(source.r, dest.r), ch(source.g, dest.g), ch(source.b, dest.b),
          static_cast<std::uint8_t>(std::lround(255 * (as + ab * (1 - as))))};
}

// A band holds some rows of a picture: blocks are placed by the picture's rows, and a block
// outside the rows a window holds copies nothing.
TEST(CopyBlock, BetweenWindowsOfRows) {
  // Column 1 gets red values 0, 10, 20 and 30 from top to bottom, so a pixel taken from the wrong
  // row shows up.
  Pixmap picture = blank(2, 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    picture.set_pixel(1, y, {static_cast<std::uint8_t>(10 * y), 0, 0, 255});
  // Rows 2 and 3 of a 2 × 4 picture, in a buffer of their own.
  std::vector<std::uint32_t> band(2 * 2, 0);
  // After the memory and the picture's size of 2 × 4 come the first row held and the row after the
  // last one held, 2 and 4.
  const TargetRows rows(band.data(), 2, 4, 2, 4);
  // Picture row 3 is row 3 - 2 = 1 of the band, so the pixel lands at word 1 * 2 + 0 = 2.
  copy_pixmap_block(picture, 1, 1, rows, 0, 3, 1, 1);
  EXPECT_EQ(band, (std::vector<std::uint32_t>{0, 0, picture.words()[1 * 2 + 1], 0}))
      << "picture row 3 is band row 1";

  Pixmap back = blank(2, 4);
  copy_pixmap_block(rows, 0, 3, back, 0, 0, 1, 1);
  EXPECT_EQ(back.pixel(0, 0), picture.pixel(1, 1));

  struct Case {
    const char* name;
    std::uint32_t ty, h;
  };
  // The second block starts in row 3, which the band holds, but would end at 3 + 2 = 5, past row
  // 4. It is dropped as a whole, not cut to the part that fits.
  for (const Case& c : {Case{"above the window", 1, 1}, Case{"into the row below it", 3, 2}}) {
    SCOPED_TRACE(c.name);
    std::fill(band.begin(), band.end(), 0u);
    copy_pixmap_block(picture, 0, 0, rows, 0, c.ty, 1, c.h);
    EXPECT_EQ(band, std::vector<std::uint32_t>(4, 0u));
  }
}

// A region of a band is placed by the picture's rows and must lie in the rows the band holds; it
// is made in the memory it is given when that is large enough.
TEST(CopyRegion, FromWindowsOfRows) {
  Pixmap picture = blank(2, 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    picture.set_pixel(1, y, {static_cast<std::uint8_t>(10 * y), 0, 0, 255});
  // Rows 2 and 3 of the picture, in a buffer of their own.
  std::vector<std::uint32_t> band(picture.words() + 2 * 2, picture.words() + 4 * 2);
  const SourceRows rows(TargetRows(band.data(), 2, 4, 2, 4));

  std::vector<std::uint32_t> kept(16);
  // The address is taken before the vector is moved away. Finding it again in the region proves
  // that the 16 words were reused and nothing new was allocated.
  const std::uint32_t* kept_words = kept.data();
  const auto region = copy_pixmap_region(rows, 1, 3, 1, 1, std::move(kept));
  ASSERT_TRUE(region);
  EXPECT_EQ(region->width(), 1u);
  EXPECT_EQ(region->height(), 1u);
  EXPECT_EQ(region->pixel(0, 0), picture.pixel(1, 3)) << "picture row 3 is band row 1";
  EXPECT_EQ(region->words(), kept_words);

  struct Case {
    const char* name;
    std::uint32_t y, h;
  };
  for (const Case& c : {Case{"above the window", 1, 1}, Case{"into the row below it", 3, 2}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(copy_pixmap_region(rows, 0, c.y, 1, c.h, {}));
  }

  // Sizes no pixmap can have are refused before a word is read: the window claims rows it does
  // not hold.
  std::uint32_t word = 0;
  const std::uint32_t all = std::numeric_limits<std::uint32_t>::max();
  // Only one word stands behind this window, so any read past the first pixel would leave the
  // memory. The requests below must fail on their numbers alone.
  const SourceRows vast(TargetRows(&word, all, all, 0, all));
  struct Limit {
    const char* name;
    std::uint32_t x, y, w, h;
  };
  // The last case is the one for overflow: at four bytes a pixel, 2^62 pixels need 2^64 bytes,
  // which wraps to 0 in 64-bit arithmetic and would look like a tiny request.
  for (const Limit& c : {Limit{"x negative as i32", 1u << 31, 0, 1, 1},
                         Limit{"y negative as i32", 0, 1u << 31, 1, 1},
                         Limit{"one wider than a row may be", 0, 0, max_pixmap_width + 1, 1},
                         Limit{"2^62 pixels", 0, 0, 1u << 31, 1u << 31}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(copy_pixmap_region(vast, c.x, c.y, c.w, c.h, {}));
  }
}

TEST(BlendModes, SeparableModesFollowTheStandard) {
  const core::Rgba8 dest{200, 120, 40, 255};
  const core::Rgba8 sources[] = {{60, 180, 240, 255}, premul({250, 30, 128, 128})};
  // The loop counts through the enumerators, so it relies on those from 0 to Exclusion being modes
  // that separable() knows; an unlisted one would be compared with the plain source colour.
  for (int m = 0; m <= static_cast<int>(BlendMode::Exclusion); ++m) {
    const auto mode = static_cast<BlendMode>(m);
    for (const core::Rgba8 s : sources) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " source alpha " << int{s.a});
      // The reference rounds only once, so two steps of difference are allowed for rounding in the
      // blend itself.
      expect_near(blend_one(dest, s, mode), reference(dest, s, mode), 2);
    }
  }
  EXPECT_EQ(blend_one(dest, sources[1], BlendMode::Normal),
            blend_one(dest, sources[1], BlendMode::Layer));
}

TEST(BlendModes, NonSeparableModesAndAdd) {
  const core::Rgba8 grey{128, 128, 128, 255};
  const core::Rgba8 orange{255, 128, 0, 255};
  struct Case {
    const char* name;
    core::Rgba8 dest, source;
    BlendMode mode;
    core::Rgba8 want;
  };
  // The expected grey for the hue case is orange's luminosity, 0.3 * 255 + 0.59 * 128 + 0.11 * 0 =
  // 152.02. In the second Add case the green sum of 300 is held at 255.
  const Case cases[] = {
      {"add white over anything", orange, white, BlendMode::Add, white},
      {"add sums and holds at 1",
       {100, 200, 0, 255},
       {100, 100, 10, 255},
       BlendMode::Add,
       {200, 255, 10, 255}},
      // A grey source has no hue: the result is the destination's luminosity as a grey.
      {"hue of a grey source", orange, grey, BlendMode::Hue, {152, 152, 152, 255}},
      {"saturation over a grey destination", grey, orange, BlendMode::Saturation, grey},
      // Red shifted to white's luminosity reads 1.7; the second correction pulls all to 1.
      {"color of red over white", white, red, BlendMode::Color, white},
      {"luminosity of white over orange", orange, white, BlendMode::Luminosity, white},
      {"luminosity of black", orange, black, BlendMode::Luminosity, black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blend_one(c.dest, c.source, c.mode), c.want);
  }
  // Hue to Add must stay consecutive in the enumeration for this loop to reach the modes in
  // between.
  for (int m = static_cast<int>(BlendMode::Hue); m <= static_cast<int>(BlendMode::Add); ++m) {
    SCOPED_TRACE(m);
    // Over a transparent pixel the source arrives scaled by the opacity, whatever the mode.
    EXPECT_EQ(blend_one(clear, {200, 100, 0, 200}, static_cast<BlendMode>(m), 0.5f),
              (core::Rgba8{100, 50, 0, 100}));
  }
}

TEST(BlendModes, OpacityAndOffsets) {
  const core::Rgba8 s{200, 0, 0, 200};
  // One separable and one non-separable mode are tried. Opacity above 1 acts as 1, while a
  // negative one or NaN leaves the destination as it was; NaN needs its own case because every
  // ordered comparison with it is false.
  for (const BlendMode mode : {BlendMode::Normal, BlendMode::Hue}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(blend_one(blue, s, mode, 1.5f), blend_one(blue, s, mode, 1.0f));
    EXPECT_EQ(blend_one(blue, s, mode, -0.2f), blue);
    EXPECT_EQ(blend_one(blue, s, mode, std::numeric_limits<float>::quiet_NaN()), blue);
  }
  for (const BlendMode mode : {BlendMode::Multiply, BlendMode::Luminosity}) {
    Pixmap d = blank(3, 1, white);
    // The source spans columns 2 and 3 of a target three wide, so only its first pixel lands. At x
    // = -5 it would cover columns -5 and -4, and nothing may change.
    blend_pixels(d, 2, 0, blank(2, 1, black), mode, 1.0f);  // only the overlap changes
    EXPECT_EQ(d.pixel(1, 0), white);
    EXPECT_EQ(d.pixel(2, 0), black);
    blend_pixels(d, -5, 0, blank(2, 1, black), mode, 1.0f);
    EXPECT_EQ(d.pixel(0, 0), white);
  }
}

TEST(ColorFx, RecolourAndAlphaOnly) {
  const Pixmap src = one({0, 0, 0, 128});
  core::ColorFx redder;
  redder.add[0] = 0.2f;
  Pixmap t = blank(1, 1);
  ASSERT_TRUE(draw_pixmap_with_color_fx(t, src, core::Affine{}, redder, CAIRO_OPERATOR_OVER,
                                        FilterQuality::Nearest));
  // The addition applies to the straight colour: 0.2 * 255 = 51, which premultiplied by alpha 128
  // is 51 * 128 / 255 = 25.6, rounded to 26. Adding to the premultiplied value would give 51.
  EXPECT_EQ(t.pixel(0, 0), (core::Rgba8{26, 0, 0, 128}));

  const Pixmap opaque = one(red);
  core::ColorFx half;
  half.mul[3] = 0.5f;
  Pixmap h = blank(1, 1);
  draw_pixmap_with_color_fx(h, opaque, core::Affine{}, half, CAIRO_OPERATOR_OVER,
                            FilterQuality::Nearest);
  expect_near(h.pixel(0, 0), {128, 0, 0, 128}, 1);
  core::ColorFx twice;
  // Doubling the alpha of an opaque pixel must be held at 1, so the colour comes out unchanged.
  twice.mul[3] = 2.0f;
  Pixmap f = blank(1, 1);
  draw_pixmap_with_color_fx(f, opaque, core::Affine{}, twice, CAIRO_OPERATOR_OVER,
                            FilterQuality::Nearest);
  EXPECT_EQ(f.pixel(0, 0), red);
}

// A scene of one bitmap item; the decoded pixmap placed in the cache under the asset's digest.
struct BitmapScene {
  // The asset's bytes are empty, so the picture has to come from the cache entry made in the
  // constructor. The size of 2 × 1 matches the pixmaps the tests pass in.
  core::Document doc = doc_with_image(7, std::make_shared<core::Bytes>(), 2, 1);
  RenderCache cache = new_render_cache();
  core::EvalScene scene;

  explicit BitmapScene(Pixmap pixels, core::Affine world = {}, bool smooth = false,
                       BlendMode blend = BlendMode::Normal) {
    cache.bitmap_cache[core::AssetId{7}] =
        BitmapEntry{"a", std::make_shared<const Pixmap>(std::move(pixels))};
    core::BitmapElement b;
    b.asset = core::AssetId{7};
    b.smooth = smooth;
    b.blend = blend;
    core::EvalItem it = item(std::make_shared<core::Element>(core::Element{b}));
    it.xform = world;
    it.blend = blend;
    scene.items.push_back(it);
  }
  // The view is the identity, so the item's own matrix alone places the picture. Notes gather in
  // this scene's cache, where the tests read them after drawing.
  void render(Pixmap& target, const RenderOverride& o = {}) {
    render_in_bands_alike(cache, doc, scene, core::Affine{}, target, o);
  }
};

Pixmap red_blue() {
  Pixmap p = blank(2, 1);
  p.set_pixel(0, 0, red);
  p.set_pixel(1, 0, blue);
  return p;
}

TEST(Bitmap, EachFilter) {
  const core::Affine twice{2, 0, 0, 1, 0, 0};
  BitmapScene nearest(red_blue(), twice, false);
  Pixmap n = blank(4, 1);
  nearest.render(n);
  // Only x is doubled, so each source pixel fills two target pixels with no mixing.
  expect_pixels(n, {{red, red, blue, blue}});

  BitmapScene smooth(red_blue(), twice, true);
  Pixmap s = blank(4, 1);
  smooth.render(s);
  EXPECT_EQ(s.pixel(0, 0), red);  // padded at the border
  EXPECT_EQ(s.pixel(3, 0), blue);
  // Between the two source pixels the colours mix.
  EXPECT_GT(s.pixel(1, 0).r, 128);
  // The centre of target pixel 1 is at 1.5, or 0.75 in the source: a quarter of the way from red's
  // centre at 0.5 to blue's at 1.5. That gives about 191 red and 64 blue, well clear of both
  // limits.
  EXPECT_GT(s.pixel(1, 0).b, 40);
  EXPECT_GT(s.pixel(2, 0).b, 128);
  EXPECT_GT(s.pixel(2, 0).r, 40);
  EXPECT_TRUE(nearest.cache.notes.empty());
}

TEST(Bitmap, BlendModesOverrideAndBudget) {
  const core::Rgba8 grey{128, 128, 128, 255};
  BitmapScene multiply(blank(2, 1, grey), {}, false, BlendMode::Multiply);
  Pixmap m = blank(2, 1, {200, 100, 50, 255});
  multiply.render(m);
  expect_near(m.pixel(0, 0), {100, 50, 25, 255}, 1);

  Pixmap o = blank(2, 1, {200, 100, 50, 255});
  RenderOverride tint;
  // A default ColorFx changes no colour. Its presence alone makes the item ignore Multiply, so the
  // opaque grey simply replaces what was there.
  tint.color = core::ColorFx{};
  multiply.render(o, tint);
  EXPECT_EQ(o.pixel(0, 0), grey);  // under an override: source-over

  BitmapScene add(blank(2, 1, {100, 100, 100, 255}), {}, false, BlendMode::Add);
  Pixmap exact = blank(2, 1, {100, 50, 200, 255});
  add.render(exact);
  // 100 + 100 = 200, 50 + 100 = 150, and 200 + 100 = 300 is held at 255.
  EXPECT_EQ(exact.pixel(1, 0), (core::Rgba8{200, 150, 255, 255}));
  EXPECT_TRUE(add.cache.notes.empty());

  // With 4 bytes allowed and 8 needed, the blend takes a path without the layer and leaves a note.
  // For these opaque colours the result is still exact.
  add.cache.offscreen_budget = 4;  // the layer would need 2 × 1 × 4 bytes
  Pixmap approx = blank(2, 1, {100, 50, 200, 255});
  add.render(approx);
  EXPECT_EQ(approx.pixel(1, 0), (core::Rgba8{200, 150, 255, 255}));
  ASSERT_EQ(add.cache.notes.size(), 1u);
  EXPECT_EQ(add.cache.notes[0], notes::approximate_bitmap_blend);
}

TEST(Bitmap, FarAndNonFinitePlacement) {
  // Scaled so that a corner lands far beyond the trusted square: the pattern fill still draws it.
  BitmapScene far(red_blue(), core::Affine{1e6, 0, 0, 1e6, -1e6 + 2, 0});
  // The seam between the two source pixels, x = 1, maps to 1e6 - 1e6 + 2 = 2, so the target's four
  // pixels split evenly between red and blue.
  Pixmap p = blank(4, 1);
  far.render(p);
  expect_pixels(p, {{red, red, blue, blue}});
  EXPECT_TRUE(far.cache.notes.empty());

  // An infinite scale gives no usable position: the target must stay untouched, and a single note
  // says why.
  BitmapScene bad(red_blue(), core::Affine{std::numeric_limits<double>::infinity(), 0, 0, 1, 0, 0});
  Pixmap q = blank(4, 1);
  bad.render(q);
  EXPECT_EQ(q, blank(4, 1));
  EXPECT_EQ(bad.cache.notes, (std::vector<std::string>{std::string(notes::far_coordinates)}));
}

TEST(Bitmap, MissingAndRelinked) {
  core::Document doc = doc_with_image(3, nullptr, 1, 1, "old");
  RenderCache cache = new_render_cache();
  // The asset has no content, so both lookups fail, but the note is recorded only once.
  EXPECT_FALSE(bitmap_for_asset(cache, doc, core::AssetId{3}));
  EXPECT_FALSE(bitmap_for_asset(cache, doc, core::AssetId{3}));
  EXPECT_EQ(cache.notes,
            (std::vector<std::string>{"Image 'picture' is missing; relink it from the Library."}));

  // Relinking is played through on a copy of the asset, which gets new content and a new digest
  // before it replaces the old one in the document.
  auto asset = std::make_shared<core::Asset>(*doc.assets[core::AssetId{3}]);
  asset->content = std::make_shared<core::Bytes>(encode_png_rgba(1, 1, {255, 128, 0, 128}));
  asset->sha256 = "new";
  doc.assets[core::AssetId{3}] = asset;
  const SharedPixmap p = bitmap_for_asset(cache, doc, core::AssetId{3});
  ASSERT_TRUE(p);
  // The PNG holds straight colour and the pixmap premultiplied colour: 255 * 128 / 255 = 128 and
  // 128 * 128 / 255 = 64.25, rounded to 64.
  EXPECT_EQ(p->pixel(0, 0), (core::Rgba8{128, 64, 0, 128}));
  EXPECT_EQ(bitmap_for_asset(cache, doc, core::AssetId{3}), p);  // decoded once per digest

  // The document shares this asset object, so changing it here is enough. The new digest is what
  // keeps the pixmap decoded before from being returned.
  asset->content = std::make_shared<core::Bytes>(core::Bytes{1, 2, 3});
  asset->sha256 = "broken";
  EXPECT_FALSE(bitmap_for_asset(cache, doc, core::AssetId{3}));
  EXPECT_EQ(cache.notes.back(),
            "Image 'picture' could not be decoded: the file is not a PNG, JPEG, GIF or WebP image");
}

// Fills a whole tile with one colour. Tiles hold straight RGBA bytes, unlike pixmaps, and so the
// colour is not premultiplied here.
core::SharedTile tile_of(core::Rgba8 straight) {
  auto t = std::make_shared<core::Tile>();
  for (std::size_t i = 0; i < t->size(); i += 4) {
    (*t)[i] = straight.r, (*t)[i + 1] = straight.g, (*t)[i + 2] = straight.b,
    (*t)[i + 3] = straight.a;
  }
  return t;
}

TEST(RasterElement, ComposesTilesAndCachesByTile) {
  core::Raw raw;
  raw.id = core::ElementId{5};
  // Tiles -1 and 1 span three columns, which makes the box 3 * 256 = 768 wide with its origin at
  // -256. The absent tile 0 between them stays clear, as pixel 300 shows.
  raw.tiles[{-1, 0}] = tile_of({200, 100, 50, 128});
  raw.tiles[{1, 0}] = tile_of(red);
  RenderCache cache = new_render_cache();
  const auto composed = raster_element_pixmap(cache, raw);
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->pixmap->width(), 768u);
  EXPECT_EQ(composed->pixmap->height(), 256u);
  EXPECT_EQ(composed->origin_x, -256);
  EXPECT_EQ(composed->origin_y, 0);
  EXPECT_EQ(composed->pixmap->pixel(0, 0), (core::Rgba8{100, 50, 25, 128}));
  EXPECT_EQ(composed->pixmap->pixel(300, 100), clear);
  EXPECT_EQ(composed->pixmap->pixel(767, 255), red);

  EXPECT_EQ(raster_element_pixmap(cache, raw)->pixmap, composed->pixmap);
  raw.tiles[{1, 0}] = tile_of(blue);  // painting replaces the shared tile
  // The first result is still held by composed, so its address cannot be reused, and a differing
  // pointer means a new pixmap was made.
  const auto repainted = raster_element_pixmap(cache, raw);
  EXPECT_NE(repainted->pixmap, composed->pixmap);
  EXPECT_EQ(repainted->pixmap->pixel(767, 255), blue);
  // Without tiles there is no box to compose, and the result is empty.
  core::Raw empty;
  EXPECT_FALSE(raster_element_pixmap(cache, empty));
}

TEST(RasterElement, DrawnAtItsOriginAndAsOutline) {
  core::Raw raw;
  raw.id = core::ElementId{9};
  raw.tiles[{0, 0}] = tile_of(green);
  core::EvalScene scene;
  scene.items.push_back(item(std::make_shared<core::Element>(core::Element{raw})));
  // The item's colour halves the opacity, so opaque green arrives as about 128 in both green and
  // alpha.
  scene.items[0].color.mul = {1, 1, 1, 0.5f};
  RenderCache cache = new_render_cache();
  const core::Document doc;
  Pixmap p = blank(2, 2);
  // The tile covers stage pixels 0 … 255; the target shows stage 255 … 256.
  render_in_bands_alike(cache, doc, scene, core::Affine{1, 0, 0, 1, -255, -255}, p);
  expect_near(p.pixel(0, 0), {0, 128, 0, 128}, 1);
  EXPECT_EQ(p.pixel(1, 1), clear);

  Pixmap o = blank(300, 300);
  RenderOverride outline;
  outline.outline = core::Rgba8{0, 0, 255, 255};
  render_in_bands_alike(cache, doc, scene, core::Affine{1, 0, 0, 1, 10, 10}, o, outline);
  // The view shifts the tile by 10, which puts its top side on the boundary between rows 9 and 10.
  // A line there may share its coverage between both rows, so their alphas are added.
  EXPECT_GT(o.pixel(100, 10).a + o.pixel(100, 9).a, 200);  // the top side of the tile's box
  // Well inside the box nothing is drawn: the outline takes the place of the tile's green pixels.
  EXPECT_EQ(o.pixel(100, 100), clear);
}

}  // namespace
}  // namespace kinu::render
