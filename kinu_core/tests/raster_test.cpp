// Raster strokes and fills on tiny pixel grids, the far-coordinate cases and the dropping of
// empty tiles.
#include "raster.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();
// Tile columns and rows are 32-bit. With 256 pixels to a tile, i32_max holds pixels 2^39 − 256 to
// 2^39 − 1 and i32_min begins at pixel −2^39.
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
// 2^39: the first column whose tile key passes the 32-bit range.
constexpr std::int64_t far_edge = std::int64_t{1} << 39;

// Position and pressure are what the tests vary; the other fields stay zero.
PenSample sample_at(double x, double y, float pressure = 1.0f) {
  return {x, y, pressure, 0.0f, 0.0f, 0.0};
}

// A brush without pressure effects, so that sizes and strengths read directly.
RasterBrush raster_brush(double size, float hardness = 1.0f) {
  // Fields not set here keep the defaults of RasterBrush, and expected values rest on them:
  // Placement, for one, wants an alpha of 1 from the default flow.
  RasterBrush b;
  b.size = size;
  b.hardness = hardness;
  b.color = {200, 100, 50, 255};
  b.pressure_size = false;
  return b;
}

RasterBrush eraser(double size) {
  RasterBrush b = raster_brush(size);
  b.erase = true;
  return b;
}

// Writes into the tile in place, even when another map shares it, so take a snapshot only after
// the last put meant for it. The point must have a tile key, since the optional is dereferenced
// unchecked.
void put(TileMap& tiles, std::int64_t x, std::int64_t y, Rgba8 color) {
  const TileKey key = *tile_key_at(x, y);
  SharedTile& slot = tiles[key];
  if (!slot) slot = std::make_shared<Tile>();
  // The mask also gives the right column and row below zero: x = −1 becomes 255, the last column
  // of tile −1. Pixel (−1, 256) is therefore column 255 of row 0, at byte 1020. Inside this body
  // the name hides the function sample_at.
  const std::size_t sample_at =
      (static_cast<std::size_t>(y & 255) * 256 + static_cast<std::size_t>(x & 255)) * 4;
  (*slot)[sample_at] = color.r;
  (*slot)[sample_at + 1] = color.g;
  (*slot)[sample_at + 2] = color.b;
  (*slot)[sample_at + 3] = color.a;
}

using Grid = std::vector<std::vector<int>>;

// Indexed as grid[row][column]. Pixels are read through raster_pixel_at, so places without a tile
// come out as 0 and need no special case.
Grid alpha_grid(const TileMap& tiles, std::int64_t x0, std::int64_t y0, int width, int height) {
  Grid grid(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) grid[r][c] = raster_pixel_at(tiles, x0 + c, y0 + r).a;
  }
  return grid;
}

// A grid drawn with '#' for opaque black and '.' for transparent, top row first.
TileMap tiles_of(const std::vector<std::string>& rows) {
  // Only '#' writes anything, so a 256-pixel square drawn wholly with '.' gets no tile, while a
  // '.' beside a '#' is a zeroed pixel in an existing tile.
  TileMap tiles;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] == '#')
        put(tiles, static_cast<std::int64_t>(c), static_cast<std::int64_t>(r), {0, 0, 0, 255});
    }
  }
  return tiles;
}

// The grid again, with 'x' where the pixel now has the colour.
std::vector<std::string> marked(const TileMap& tiles, int width, int height, Rgba8 color) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) {
      const Rgba8 px = raster_pixel_at(tiles, c, r);
      // The colour is compared first, because an opaque fill colour would otherwise show as '#'. A
      // pixel of partial alpha in another colour shows as '.', the same as a transparent one.
      row += px == color ? 'x' : px.a == 255 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// Conversions and pixel access

TEST(RasterPixels, SaturatingConversionsAndKeys) {
  EXPECT_EQ(floor_to_i64(-0.5), -1);
  EXPECT_EQ(ceil_to_i64(-0.5), 0);
  // Casting a double outside the 64-bit range, or one that is not a number, is undefined in C++.
  // The conversions must settle these inputs themselves: the nearer limit for values too large
  // (9.3e18 is just past 2^63, about 9.22e18), and 0 for not a number.
  EXPECT_EQ(floor_to_i64(1e300), i64_max);
  EXPECT_EQ(floor_to_i64(-inf), i64_min);
  EXPECT_EQ(ceil_to_i64(9.3e18), i64_max);
  EXPECT_EQ(floor_to_i64(nan), 0);

  // Keys round down, not towards zero: column −1 belongs to tile −1, and row 256 is the first of
  // tile 1.
  EXPECT_EQ(tile_key_at(-1, 256), (TileKey{-1, 1}));
  // The outermost pixels that still have a key: (2^39 − 1) ÷ 256 rounds down to 2^31 − 1, and
  // −2^39 ÷ 256 is exactly −2^31. One pixel further on either side gives no key.
  EXPECT_EQ(tile_key_at(far_edge - 1, -far_edge), (TileKey{i32_max, i32_min}));
  EXPECT_EQ(tile_key_at(far_edge, 0), std::nullopt);
  EXPECT_EQ(tile_key_at(0, -far_edge - 1), std::nullopt);
  EXPECT_EQ(tile_key_at(i64_min, i64_max), std::nullopt);

  TileMap tiles;
  // Painted in the last tile column so that the wrapped read below has something to hit. That read
  // is 2^40 columns on, in tile column 2^31 − 1 + 2^32, whose low 32 bits are i32_max again; a key
  // cut to 32 bits would find this pixel.
  put(tiles, far_edge - 1, 0, {1, 2, 3, 4});
  EXPECT_EQ(raster_pixel_at(tiles, far_edge - 1, 0), (Rgba8{1, 2, 3, 4}));
  // Where the key would wrap into the tile above, no tile can exist: transparent.
  EXPECT_EQ(raster_pixel_at(tiles, far_edge - 1 + 256 * (std::int64_t{1} << 32), 0),
            (Rgba8{0, 0, 0, 0}));
  EXPECT_EQ(raster_pixel_at(tiles, i64_max, i64_min), (Rgba8{0, 0, 0, 0}));
}

// Dabs

TEST(RasterDabs, Placement) {
  struct Case {
    const char* name;
    PenSamples samples;
    RasterBrush brush;
    std::vector<double> xs;  // dab centres along the x axis
    double radius;
  };
  // A step of 0.1 × 10 = 1 pixel, longer than the 0.3 between the samples of every_third. The dab
  // at 1 falls between the samples at 0.9 and 1.2, so the distance walked must carry over from one
  // segment to the next.
  RasterBrush tenth = raster_brush(10);
  tenth.spacing = 0.1f;
  RasterBrush dense = raster_brush(100);
  dense.spacing = 0.001f;                // acts as 0.02: steps of 2
  RasterBrush tiny = raster_brush(0.1);  // radius 0.25 at least, steps of 0.5 at least
  PenSamples every_third;
  for (int i = 0; i < 10; ++i) every_third.push_back(sample_at(0.3 * i, 0));
  // A size that is not a number still gives dabs here: place_dabs does not refuse sizes. The
  // refusal belongs to raster_stroke, as the Refusals test shows.
  const Case cases[] = {
      {"one sample, one dab", {sample_at(3, 0)}, raster_brush(10), {3}, 5},
      {"samples not finite are dropped",
       {sample_at(nan, 0), sample_at(3, 0), sample_at(inf, 1), sample_at(1, -inf)},
       raster_brush(10),
       {3},
       5},
      {"repeated samples add no dabs",
       {sample_at(1, 0), sample_at(1, 0), sample_at(1, 0)},
       raster_brush(10),
       {1},
       5},
      {"spacing carries across samples", every_third, tenth, {0, 1, 2}, 5},
      {"spacing below 0.02", {sample_at(0, 0), sample_at(10, 0)}, dense, {0, 2, 4, 6, 8, 10}, 50},
      {"half a pixel at least",
       {sample_at(0, 0), sample_at(2, 0)},
       tiny,
       {0, 0.5, 1, 1.5, 2},
       0.25},
      {"a size not a number walks with the smallest dabs",
       {sample_at(0, 0), sample_at(1, 0)},
       raster_brush(nan),
       {0, 0.5, 1},
       0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Dab> dabs = place_dabs(c.samples, c.brush);
    // Must stop the test on a mismatch, because the loop below indexes c.xs by the number of dabs.
    ASSERT_EQ(dabs.size(), c.xs.size());
    for (std::size_t i = 0; i < dabs.size(); ++i) {
      // As a float, 0.1 is about 0.1000000015, so the third dab of a one-pixel step lands near
      // 2.00000003 rather than on 2.
      EXPECT_NEAR(dabs[i].x, c.xs[i], 1e-6);  // spacings are 32-bit
      EXPECT_EQ(dabs[i].y, 0.0);
      EXPECT_EQ(dabs[i].radius, c.radius);
      EXPECT_EQ(dabs[i].alpha, 1.0f);
    }
  }
}

TEST(RasterDabs, Pressure) {
  struct Case {
    const char* name;
    float pressure;
    bool pressure_size;
    bool pressure_flow;
    double radius;
    float alpha;
  };
  // Size scales by 0.9 × pressure + 0.1, so half pressure gives 0.55 × 5 = 2.75 and zero pressure
  // still leaves 0.5. Flow scales by the pressure itself: 0.8 × 0.5 = 0.4. With flow following it,
  // negative pressure gives alpha 0, yet the dab is still placed.
  const Case cases[] = {
      {"size follows pressure", 0.5f, true, false, (0.5 * 0.9 + 0.1) * 5, 0.8f},
      {"no pressure: a tenth of the size, at least 0.25", 0.0f, true, false, 0.5, 0.8f},
      {"flow follows pressure", 0.5f, false, true, 5, 0.4f},
      {"pressure above 1 counts as 1", 3.0f, true, true, 5, 0.8f},
      {"pressure not finite counts as 1", NAN, true, true, 5, 0.8f},
      {"negative pressure counts as 0", -1.0f, false, true, 5, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RasterBrush b = raster_brush(10);
    b.flow = 0.8f;
    b.pressure_size = c.pressure_size;
    b.pressure_flow = c.pressure_flow;
    const std::vector<Dab> dabs = place_dabs({sample_at(0, 0, c.pressure)}, b);
    ASSERT_EQ(dabs.size(), 1u);
    EXPECT_DOUBLE_EQ(dabs[0].radius, c.radius);
    EXPECT_FLOAT_EQ(dabs[0].alpha, c.alpha);
  }

  // Between samples the pressure, and with it the radius and the step, is interpolated.
  RasterBrush b = raster_brush(10);
  b.pressure_size = true;
  b.spacing = 1.0f;
  // The pressure at x is x ÷ 100. The first dab has radius 0.5, so with spacing 1 the next comes
  // one pixel on, where the pressure is 0.01 and the radius 0.109 × 5 = 0.545.
  const std::vector<Dab> dabs = place_dabs({sample_at(0, 0, 0.0f), sample_at(100, 0, 1.0f)}, b);
  ASSERT_GE(dabs.size(), 2u);
  EXPECT_DOUBLE_EQ(dabs[0].radius, 0.5);
  EXPECT_DOUBLE_EQ(dabs[1].x, 1.0);  // the step of the first dab: its diameter
  EXPECT_DOUBLE_EQ(dabs[1].radius, (0.01 * 0.9 + 0.1) * 5);
}

TEST(RasterDabs, Strength) {
  struct Case {
    const char* name;
    double radius;
    float hardness;
    double d;
    double want;
  };
  // A hard dab is 1 up to its radius, then falls as radius + 0.5 − distance, so it drops from 1 to
  // 0.5 just past the radius and reaches 0 half a pixel out. A soft one eases from 1 at hardness ×
  // radius to 0 at the radius. With radius 0.8 and hardness 0.5 the soft band is only 0.4 wide and
  // the hard rule applies: 0.8 + 0.5 − 1.0 = 0.3.
  const Case cases[] = {
      {"hard: full inside the radius", 5, 1.0f, 4.9, 1},
      {"hard: full at the radius", 5, 1.0f, 5, 1},
      {"hard: rim halfway", 5, 1.0f, 5.25, 0.25},
      {"hard: rim starts at one half", 5, 1.0f, 5.0 + 1e-12, 0.5},
      {"hard: nothing half a pixel out", 5, 1.0f, 5.5, 0},
      {"soft: full at the centre", 5, 0.0f, 0, 1},
      {"soft: half at half the radius", 5, 0.0f, 2.5, 0.5},
      {"soft: nothing at the radius", 5, 0.0f, 5, 0},
      {"soft: nothing past the radius", 5, 0.0f, 5.2, 0},
      {"hardness above 1 counts as 1", 5, 7.0f, 5.25, 0.25},
      {"a narrow fall-off is hard", 0.8, 0.5f, 1.0, 0.3},
      {"a narrow fall-off is full at its inner edge", 0.8, 0.5f, 0.4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(dab_strength(c.d, c.radius, c.hardness), c.want, 1e-9);
  }
}

// Strokes

TEST(RasterStroke, Refusals) {
  const CoreError size = CoreError::invalid("Brush size must be between 0 and 2000 pixels.");
  const CoreError samples = CoreError::invalid("The stroke had no usable samples.");
  struct Case {
    const char* name;
    double size;
    PenSamples samples;
    CoreError error;
  };
  // The size is checked before the samples: the row with both wrong expects the size error.
  // Samples that are not finite count as missing, so a list holding nothing else is refused like
  // an empty one.
  const Case cases[] = {
      {"size 0", 0, {sample_at(1, 1)}, size},
      {"negative size", -3, {sample_at(1, 1)}, size},
      {"just past the largest size", 2000.5, {sample_at(1, 1)}, size},
      {"size not a number", nan, {sample_at(1, 1)}, size},
      {"infinite size", inf, {sample_at(1, 1)}, size},
      {"the size before the samples", 0, {}, size},
      {"no samples", 10, {}, samples},
      {"no usable sample", 10, {sample_at(nan, 1), sample_at(2, inf)}, samples},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles;
    put(tiles, 0, 0, {1, 2, 3, 4});
    const TileMap before = tiles;
    const auto result = raster_stroke(tiles, c.samples, raster_brush(c.size));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    // Comparing the maps compares shared pointers, so a refused stroke may not even swap a tile
    // for an equal copy.
    EXPECT_EQ(tiles, before);  // the same shared tiles
  }

  TileMap tiles;
  // The largest size is itself allowed. With radius 1000 around (1000, 1000), the centre of pixel
  // (1999, 1000) is about 999.5 away, just inside the full core.
  ASSERT_TRUE(raster_stroke(tiles, {sample_at(1000, 1000)}, raster_brush(2000)));
  EXPECT_EQ(raster_pixel_at(tiles, 1999, 1000).a, 255);
}

TEST(RasterStroke, HardAndSoftDabGrids) {
  struct Case {
    const char* name;
    double size;
    float hardness;
    Grid alpha;
  };
  // The dab sits on the centre of pixel (2, 2), so the distances are 0, 1, √2, 2, √5 and 2√2.
  // Strengths are scaled by 255 and rounded to nearest: on the hard rim 0.25 × 255 = 63.75 becomes
  // 64, and in the soft dab 0.5 × 255 = 127.5 becomes 128.
  const Case cases[] = {
      // Radius 1.75: full inside, 2.25 − d on the rim (2 → 64, √5 → 4).
      {"hard",
       3.5,
       1.0f,
       {{0, 4, 64, 4, 0},
        {4, 255, 255, 255, 4},
        {64, 255, 255, 255, 64},
        {4, 255, 255, 255, 4},
        {0, 4, 64, 4, 0}}},
      // Radius 2, no full core: 1 − u²(3 − 2u) with u = d ÷ 2 (1 → 128, √2 → 53).
      {"soft",
       4,
       0.0f,
       {{0, 0, 0, 0, 0},
        {0, 53, 128, 53, 0},
        {0, 128, 255, 128, 0},
        {0, 53, 128, 53, 0},
        {0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles;
    // On success raster_stroke returns how many tiles it composited, here the single tile that
    // holds the grid.
    EXPECT_EQ(raster_stroke(tiles, {sample_at(2.5, 2.5)}, raster_brush(c.size, c.hardness)), 1u);
    EXPECT_EQ(alpha_grid(tiles, 0, 0, 5, 5), c.alpha);
    // Over transparent pixels the colour is the brush's own wherever any paint landed.
    EXPECT_EQ(raster_pixel_at(tiles, 1, 2),
              (Rgba8{200, 100, 50, static_cast<std::uint8_t>(c.alpha[2][1])}));
  }
}

TEST(RasterStroke, FlowAndOpacity) {
  {
    SCOPED_TRACE("flow is the strength of one dab");
    RasterBrush b = raster_brush(8);
    b.flow = 0.5f;
    TileMap tiles;
    ASSERT_TRUE(raster_stroke(tiles, {sample_at(10.5, 10.5)}, b));
    EXPECT_EQ(raster_pixel_at(tiles, 10, 10).a, 128);
  }
  {
    SCOPED_TRACE("overlapping dabs build up towards full coverage");
    RasterBrush b = raster_brush(8);
    b.flow = 0.5f;
    b.spacing = 0.125f;  // a step of 1 pixel: two dabs over the same middle pixel
    TileMap tiles;
    // The centre of pixel (10, 10) is half a pixel from both dabs, well inside their radius of 4,
    // so each covers it at the full flow of 0.5.
    ASSERT_TRUE(raster_stroke(tiles, {sample_at(10, 10.5), sample_at(11, 10.5)}, b));
    EXPECT_EQ(raster_pixel_at(tiles, 10, 10).a, 191);  // 0.5 + 0.5 × 0.5
  }
  {
    SCOPED_TRACE("opacity caps the whole stroke");
    RasterBrush b = raster_brush(8);
    // Opacity applies once to the coverage gathered over the whole stroke, 0.5 × 255 rounding to
    // 128. Were it applied to each dab, the overlaps along the line would build up past that.
    b.opacity = 0.5f;
    TileMap tiles;
    ASSERT_TRUE(raster_stroke(tiles, {sample_at(0, 20.5), sample_at(100, 20.5)}, b));
    // Rows 17 to 23 span the line's width, and columns 10 to 89 keep clear of its ends. The
    // maximum over them shows even one pixel that goes past the cap.
    const Grid middle = alpha_grid(tiles, 10, 17, 80, 7);
    int most = 0;
    for (const auto& row : middle) {
      for (int a : row) most = std::max(most, a);
    }
    EXPECT_EQ(most, 128);
    EXPECT_EQ(raster_pixel_at(tiles, 50, 20).a, 128);
  }
}

TEST(RasterStroke, BlendsOverExistingPaint) {
  struct Case {
    const char* name;
    Rgba8 below;
    Rgba8 want;
  };
  // Colours are stored unmultiplied, so the blend divides by the resulting alpha. Over faint blue
  // that alpha is 0.4 + 0.2 × 0.6 = 0.52, or 133; red is 0.4 ÷ 0.52 × 255 = 196 and blue 0.12 ÷
  // 0.52 × 255 = 59. Below alpha 0 the old colour bytes carry no weight, so the nines vanish.
  const Case cases[] = {
      {"over opaque blue", {0, 0, 255, 255}, {102, 0, 153, 255}},
      {"over faint blue", {0, 0, 255, 51}, {196, 0, 59, 133}},
      {"over transparent bytes", {9, 9, 9, 0}, {255, 0, 0, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles;
    put(tiles, 3, 3, c.below);
    RasterBrush b = raster_brush(6);
    b.color = {255, 0, 0, 255};
    b.opacity = 0.4f;
    ASSERT_TRUE(raster_stroke(tiles, {sample_at(3.5, 3.5)}, b));
    EXPECT_EQ(raster_pixel_at(tiles, 3, 3), c.want);
  }
}

TEST(RasterStroke, Erase) {
  {
    SCOPED_TRACE("erasing lowers alpha and keeps the colour");
    TileMap tiles;
    put(tiles, 2, 2, {10, 20, 30, 200});
    // In the same tile as the erased pixel but out of the dab's reach, to show that compositing a
    // tile leaves its other pixels alone.
    put(tiles, 40, 40, {10, 20, 30, 200});
    RasterBrush b = eraser(4);
    b.opacity = 0.5f;
    EXPECT_EQ(raster_stroke(tiles, {sample_at(2.5, 2.5)}, b), 1u);
    // Erasing multiplies alpha by 1 − strength: 200 × (1 − 0.5) = 100.
    EXPECT_EQ(raster_pixel_at(tiles, 2, 2), (Rgba8{10, 20, 30, 100}));
    EXPECT_EQ(raster_pixel_at(tiles, 40, 40), (Rgba8{10, 20, 30, 200}));
  }
  {
    SCOPED_TRACE("nothing to erase where no tile exists");
    TileMap tiles;
    put(tiles, 2, 2, {10, 20, 30, 200});
    const TileMap before = tiles;
    // The dabs cross tiles where the map has none. An eraser creates no tiles, so the count is 0
    // and the map keeps its one entry.
    EXPECT_EQ(raster_stroke(tiles, {sample_at(600, 600), sample_at(900, 600)}, eraser(10)), 0u);
    EXPECT_EQ(tiles, before);
  }
  {
    SCOPED_TRACE("a tile erased to nothing is removed");
    TileMap tiles;
    put(tiles, 2, 2, {10, 20, 30, 200});
    put(tiles, 300, 2, {10, 20, 30, 200});
    // The tile counts as composited although it is gone afterwards: the result tells how many
    // tiles were worked on, not how many remain.
    EXPECT_EQ(raster_stroke(tiles, {sample_at(2.5, 2.5)}, eraser(4)), 1u);
    EXPECT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles.count(TileKey{1, 0}), 1u);
  }
}

TEST(RasterStroke, EmptyTilesDropped) {
  {
    SCOPED_TRACE("a transparent colour composites a tile and leaves none");
    TileMap tiles;
    RasterBrush b = raster_brush(10);
    b.color = {255, 255, 255, 0};
    EXPECT_EQ(raster_stroke(tiles, {sample_at(5, 5)}, b), 1u);
    EXPECT_TRUE(tiles.empty());
  }
  {
    SCOPED_TRACE("tiles left empty anywhere in the map go");
    TileMap tiles;
    // Far from the dab, so it can only go if the clean-up runs over the whole map and not just the
    // tiles the stroke touched. Its removal does not add to the returned count.
    tiles[TileKey{-7, 3}] = std::make_shared<Tile>();
    EXPECT_EQ(raster_stroke(tiles, {sample_at(5, 5)}, raster_brush(2)), 1u);
    EXPECT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles.count(TileKey{0, 0}), 1u);
  }
  {
    SCOPED_TRACE("the extraction step, one empty tile at a time in key order");
    // Keys sort by column, then row, so the order is (0, 0), (0, 1), (1, 0), (2, −1). The second
    // put at (256, 0) overwrites the first in place, which turns tile (1, 0) into an empty one.
    TileMap tiles;
    put(tiles, 0, 0, {1, 1, 1, 1});
    tiles[TileKey{0, 1}] = std::make_shared<Tile>();
    put(tiles, 256, 0, {1, 1, 1, 1});
    tiles[TileKey{2, -1}] = std::make_shared<Tile>();
    put(tiles, 256, 0, {1, 1, 1, 0});  // alpha 0 with colour bytes still counts as empty
    // One cursor serves every call. Each call takes the next empty tile out of the map and returns
    // it with its key, and an empty result tells that none is left.
    auto cursor = tiles.begin();
    const auto first = next_empty_tile(tiles, cursor);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, (TileKey{0, 1}));
    const auto second = next_empty_tile(tiles, cursor);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, (TileKey{1, 0}));
    const auto third = next_empty_tile(tiles, cursor);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->first, (TileKey{2, -1}));
    EXPECT_FALSE(next_empty_tile(tiles, cursor));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles.begin()->first, (TileKey{0, 0}));
  }
}

TEST(RasterStroke, SharedTilesAreCopiedBeforeTheyChange) {
  TileMap tiles;
  put(tiles, 2, 2, {1, 2, 3, 255});
  put(tiles, 600, 2, {1, 2, 3, 255});
  const TileMap snapshot = tiles;  // another document copy holding the same tiles
  ASSERT_TRUE(raster_stroke(tiles, {sample_at(10, 10)}, raster_brush(4)));
  // The painted tile is a new object in this map, while the snapshot keeps the old one. The checks
  // below show that the copy was made before painting and that it took the earlier pixels along.
  EXPECT_NE(tiles.at(TileKey{0, 0}), snapshot.at(TileKey{0, 0}));
  EXPECT_EQ(tiles.at(TileKey{2, 0}), snapshot.at(TileKey{2, 0}));  // untouched: still shared
  EXPECT_EQ(raster_pixel_at(snapshot, 10, 10).a, 0);
  EXPECT_EQ(raster_pixel_at(tiles, 10, 10).a, 255);
  EXPECT_EQ(raster_pixel_at(tiles, 2, 2), (Rgba8{1, 2, 3, 255}));
}

TEST(RasterStroke, TileLimit) {
  TileMap tiles;
  // Under the start of the line, so paint laid before the limit was passed would show here. The
  // refusal must leave the map as it was, not with the first 4096 tiles done.
  put(tiles, 5, 128, {1, 2, 3, 255});
  const TileMap before = tiles;
  // A thin line along one row of tiles, 4100 tiles long.
  const auto result =
      raster_stroke(tiles, {sample_at(0, 128), sample_at(4100.0 * 256, 128)}, raster_brush(1));
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error(),
      CoreError::invalid("The stroke covers more than 4096 tiles; split it into smaller strokes."));
  EXPECT_EQ(tiles, before);
  EXPECT_EQ(raster_pixel_at(tiles, 5, 128), (Rgba8{1, 2, 3, 255}));
}

TEST(RasterStroke, FarCoordinates) {
  const double edge = static_cast<double>(far_edge);
  struct Case {
    const char* name;
    PenSamples samples;
    std::size_t tiles;
  };
  // The samples out of reach lie up to about 1e16 pixels apart, too far to lay every dab, so the
  // walk has to pass over such stretches. Between 1e308 and −1e308 the difference itself overflows
  // to infinity. The lowest tile's dab overhangs the corner, but only one tile there has a key.
  const Case cases[] = {
      {"a dab far out paints nothing", {sample_at(1e300, 0)}, 0},
      {"a stroke wholly out of reach ends at once",
       {sample_at(1e15, 5), sample_at(2e15, 5), sample_at(-1e16, 1e16)},
       0},
      {"differences past the double range",
       {sample_at(1e308, 0), sample_at(-1e308, 1e308), sample_at(-1.7e308, -1.7e308)},
       0},
      {"coming back from far out", {sample_at(edge + 1e6, 128), sample_at(edge - 10, 128)}, 1},
      {"the lowest tile", {sample_at(-edge + 0.5, -edge + 0.5)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles;
    EXPECT_EQ(raster_stroke(tiles, c.samples, raster_brush(4)), c.tiles);
    EXPECT_EQ(tiles.size(), c.tiles);
  }

  TileMap tiles;
  ASSERT_TRUE(raster_stroke(tiles, {sample_at(edge + 1e6, 128), sample_at(edge - 10, 128)},
                            raster_brush(4)));
  EXPECT_EQ(tiles.begin()->first, (TileKey{i32_max, 0}));
  EXPECT_EQ(raster_pixel_at(tiles, far_edge - 1, 128).a, 255);
  // The line ends 10 pixels before the edge and the radius is 2. The centre of the pixel 12 before
  // the edge is 1.5 columns past that end and still full; the one 14 before is 3.5 past it and
  // beyond the rim.
  EXPECT_EQ(raster_pixel_at(tiles, far_edge - 12, 128).a, 255);
  EXPECT_EQ(raster_pixel_at(tiles, far_edge - 14, 128).a, 0);
  EXPECT_EQ(raster_pixel_at(tiles, far_edge, 128).a, 0);
}

// Stroke runs

// The same tile keys holding the same pixels.
bool same_pixels(const TileMap& a, const TileMap& b) {
  // The sizes must be compared first: std::equal with three iterators reads as many entries from b
  // as a holds and would run past the end of a shorter map. Tiles are compared by content through
  // their pointers, so neither map may hold an empty pointer.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && *x.second == *y.second;
         });
}

// A painted block of `side` pixels from (x, y).
void put_block(TileMap& tiles, std::int64_t x, std::int64_t y, int side, Rgba8 color) {
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) put(tiles, x + c, y + r, color);
  }
}

TEST(RasterStrokeRun, EachSampleGivesThePixelsOfTheWholeStrokeSoFar) {
  const double edge = static_cast<double>(far_edge);
  TileMap painted;
  // Columns 240 to 279 cross the seam at 256, so this block lies in two tiles. The next one lies
  // wholly in tile (1, 1) and is partly transparent.
  put_block(painted, 240, 100, 40, {30, 200, 90, 255});
  put_block(painted, 300, 300, 20, {250, 10, 10, 120});
  painted[TileKey{9, 9}] = std::make_shared<Tile>();  // an empty tile: the stroke drops it
  TileMap far_paint;
  put_block(far_paint, far_edge - 40, 120, 30, {5, 5, 5, 255});

  RasterBrush soft = raster_brush(30, 0.1f);
  soft.flow = 0.6f;
  soft.opacity = 0.7f;
  soft.pressure_size = true;
  soft.pressure_flow = true;
  RasterBrush hard = raster_brush(11, 1.0f);
  hard.color = {20, 40, 220, 180};
  hard.spacing = 0.3f;
  RasterBrush soft_eraser = eraser(26);
  soft_eraser.hardness = 0.3f;
  soft_eraser.opacity = 0.8f;
  RasterBrush thin = raster_brush(1);

  // x runs from 200 to 510.5 and y from 90 to 334, passing 256 in both directions, while the
  // pressure climbs from 0.3 to 0.99.
  PenSamples zigzag;  // across the seams of four tiles, the pressure changing
  for (int k = 0; k < 24; ++k) {
    zigzag.push_back(sample_at(200 + 13.5 * k, 90 + (k % 2 == 0 ? 0 : 37) + 9 * k,
                               0.3f + 0.03f * static_cast<float>(k)));
  }
  PenSamples with_gaps = zigzag;  // repeated and unusable samples on the way
  // Each later position counts the samples already inserted, so changing the order of these lines
  // moves the gaps.
  with_gaps.insert(with_gaps.begin() + 5, with_gaps[4]);
  with_gaps.insert(with_gaps.begin() + 9, sample_at(nan, 3));
  with_gaps.insert(with_gaps.begin() + 14, sample_at(7, inf));
  const PenSamples erase_block = {sample_at(236, 96),  sample_at(286, 100), sample_at(250, 118),
                                  sample_at(290, 130), sample_at(238, 140), sample_at(300, 310),
                                  sample_at(322, 322)};
  const PenSamples out_and_back = {sample_at(edge - 60, 130),  sample_at(edge + 400, 135),
                                   sample_at(edge + 1e7, 140), sample_at(edge - 20, 150),
                                   sample_at(edge - 90, 110),  sample_at(edge + 30, 128)};
  // The first prefix holds nothing usable and is refused; the run must still go on correctly when
  // the second sample arrives.
  const PenSamples unusable_first = {sample_at(nan, 1), sample_at(40, 40), sample_at(60, 44)};
  // One sample is within the tile limit, two are not. The third shows that a run refused once
  // keeps giving the answer a whole stroke would.
  const PenSamples too_long = {sample_at(0, 128), sample_at(4100.0 * 256, 128),
                               sample_at(4100.0 * 256, 600)};

  const struct {
    const char* name;
    // Some rows bind this to a TileMap{} temporary. Brace initialization of an aggregate keeps
    // such a temporary alive as long as rows itself; a constructor on this struct would end that
    // and leave the reference dangling.
    const TileMap& start;
    PenSamples samples;
    RasterBrush brush;
  } rows[] = {
      {"soft, with pressure, over paint", painted, zigzag, soft},
      {"hard, a see-through colour", painted, zigzag, hard},
      {"over repeated and unusable samples", painted, with_gaps, hard},
      {"onto no tiles", TileMap{}, zigzag, soft},
      {"erasing paint away", painted, erase_block, soft_eraser},
      {"erasing whole tiles", painted, erase_block, eraser(60)},
      {"erasing where nothing is painted", TileMap{}, zigzag, soft_eraser},
      {"leaving the tile range and coming back", far_paint, out_and_back, hard},
      {"erasing out of the tile range and back", far_paint, out_and_back, eraser(40)},
      {"no usable sample at first", painted, unusable_first, soft},
      {"past the tile limit", painted, too_long, thin},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const TileMap untouched = row.start;
    // A deep copy next to the shallow one above: comparing with untouched finds tiles that were
    // replaced, comparing with this finds pixels written in place through a shared pointer.
    TileMap start_pixels;
    for (const auto& [key, tile] : row.start) start_pixels[key] = std::make_shared<Tile>(*tile);
    RasterStrokeRun run(row.start, row.brush);
    // The same run object gets ever longer prefixes of the samples, so whatever it keeps between
    // calls is put to use. The expected result is painted afresh each time, from the starting
    // tiles.
    for (std::size_t n = 1; n <= row.samples.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << n << " samples");
      const PenSamples so_far(row.samples.begin(),
                              row.samples.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_TRUE(run.continues(so_far));
      TileMap whole = row.start;
      const auto want = raster_stroke(whole, so_far, row.brush);
      const auto got = run.paint(so_far);
      // Covers refusals as well, since both sides hold either a tile count or an error. Pixels are
      // compared only when the stroke was accepted.
      ASSERT_EQ(got, want);
      if (want) {
        EXPECT_TRUE(same_pixels(run.tiles(), whole)) << "the pixels differ";
      }
    }
    EXPECT_EQ(row.start, untouched);  // the starting tiles are left as they were
    EXPECT_TRUE(same_pixels(row.start, start_pixels));
  }
}

// A sample late in a long stroke blends again only the tiles its dabs reach: the others are those
// of the last sample, shared, and a tile blended again is a new one, the last one keeping its
// pixels.
TEST(RasterStrokeRun, ASampleBlendsOnlyTheTilesItReaches) {
  PenSamples samples;
  for (int k = 0; k <= 40; ++k) samples.push_back(sample_at(20 + 24 * k, 128));  // 4 tiles long
  RasterStrokeRun run(TileMap{}, raster_brush(12, 0.5f));
  ASSERT_EQ(run.paint(samples), 4u);
  const TileMap last = run.tiles();
  TileMap last_pixels;
  for (const auto& [key, tile] : last) last_pixels[key] = std::make_shared<Tile>(*tile);

  // From (980, 128) to (1000, 140) with radius 6 the new dabs stay between columns 768 and 1023,
  // which is tile 3 alone. The count stays 4 because it covers the whole stroke, not just the
  // tiles blended again.
  samples.push_back(sample_at(1000, 140));
  ASSERT_EQ(run.paint(samples), 4u);
  ASSERT_EQ(run.tiles().size(), 4u);
  for (const std::int32_t tx : {0, 1, 2})
    EXPECT_EQ(run.tiles().at(TileKey{tx, 0}), last.at(TileKey{tx, 0})) << tx;
  EXPECT_NE(run.tiles().at(TileKey{3, 0}), last.at(TileKey{3, 0}));
  EXPECT_TRUE(same_pixels(last, last_pixels));
  // Only the first of the samples already painted: a list shorter than what the run has taken in
  // does not continue it, so it would need a new run.
  EXPECT_FALSE(run.continues({sample_at(20, 128)}));
}

// Fills

constexpr Rgba8 opaque_red{255, 0, 0, 255};

TEST(RasterFill, Refusals) {
  const CoreError empty = CoreError::invalid("The fill area is empty.");
  const CoreError large = CoreError::invalid("The fill area is too large.");
  const CoreError outside = CoreError::invalid("Click inside the stage to fill.");
  struct Case {
    const char* name;
    std::int64_t x;
    std::int64_t y;
    PixelArea area;
    CoreError error;
  };
  // Areas are left, top, right, bottom, with right and bottom outside: column 640 of a 640-wide
  // area is refused. The limit is 16384 × 16384 = 2^28 pixels, and the check must hold even where
  // right − left does not fit in 64 bits. The last seed lies within its area but past the last
  // tile column, and counts as outside.
  const Case cases[] = {
      {"no width", 0, 0, {0, 0, 0, 10}, empty},
      {"upside down", 0, 0, {0, 10, 10, 0}, empty},
      {"past 16384 × 16384 pixels", 0, 0, {0, 0, 16385, 16384}, large},
      {"one side too long", 0, 0, {0, 0, std::int64_t{1} << 29, 1}, large},
      {"the pixel count overflows", 0, 0, {i64_min, i64_min, i64_max, i64_max}, large},
      {"the right edge", 640, 10, {0, 0, 640, 480}, outside},
      {"the bottom edge", 10, 480, {0, 0, 640, 480}, outside},
      {"left of the area", -1, 3, {0, 0, 640, 480}, outside},
      {"a seed without a tile key", far_edge + 1, 0, {far_edge - 10, 0, far_edge + 10, 1}, outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles;
    put(tiles, 0, 0, {1, 2, 3, 4});
    const TileMap before = tiles;
    const auto result = raster_fill(tiles, c.x, c.y, opaque_red, 0, c.area);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(tiles, before);
  }

  // The largest area passes its checks: a seed of the fill colour then fills nothing.
  TileMap tiles;
  put(tiles, 0, 0, opaque_red);
  const TileMap before = tiles;
  // Exactly at the pixel limit. Because the seed already has the fill colour, the call returns
  // without having to walk 2^28 pixels.
  EXPECT_EQ(raster_fill(tiles, 0, 0, opaque_red, 0, {0, 0, 16384, 16384}), 0u);
  EXPECT_EQ(tiles, before);
}

TEST(RasterFill, Regions) {
  const std::vector<std::string> walled = {
      ".....",  //
      ".###.",  //
      ".#.#.",  //
      ".##..",  // the inside touches the outside only corner to corner
      ".....",
  };
  struct Case {
    const char* name;
    std::int64_t x;
    std::int64_t y;
    std::uint64_t count;
    std::vector<std::string> want;
  };
  // Regions grow through shared sides only. Of the 25 pixels 7 are wall and 1 is enclosed, which
  // leaves 17 outside; passing through corners would join the enclosed pixel at (2, 2) to the
  // outside at (3, 3).
  const Case cases[] = {
      {"inside the walls", 2, 2, 1, {".....", ".###.", ".#x#.", ".##..", "....."}},
      {"outside, not through the corner", 0, 0, 17, {"xxxxx", "x###x", "x#.#x", "x##xx", "xxxxx"}},
      {"the walls themselves", 1, 1, 7, {".....", ".xxx.", ".x.x.", ".xx..", "....."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileMap tiles = tiles_of(walled);
    EXPECT_EQ(raster_fill(tiles, c.x, c.y, opaque_red, 0, {0, 0, 5, 5}), c.count);
    EXPECT_EQ(marked(tiles, 5, 5, opaque_red), c.want);
  }
}

TEST(RasterFill, Matching) {
  {
    SCOPED_TRACE("tolerance per channel");
    TileMap tiles;
    put(tiles, 0, 0, {100, 100, 100, 255});
    put(tiles, 1, 0, {110, 90, 100, 255});
    put(tiles, 2, 0, {100, 100, 111, 255});
    put(tiles, 3, 0, {100, 100, 100, 255});
    // The tolerance includes its limit and holds for each channel alone: 110 and 90 are both 10
    // from 100 and match, though together they differ by 20, while 111 is one too far. The last
    // pixel equals the seed but lies behind the one that stops the fill.
    EXPECT_EQ(raster_fill(tiles, 0, 0, opaque_red, 10, {0, 0, 4, 1}), 2u);
    EXPECT_EQ(marked(tiles, 4, 1, opaque_red), std::vector<std::string>{"xx##"});
  }
  {
    SCOPED_TRACE("transparent pixels match whatever their colour bytes");
    TileMap tiles;
    put(tiles, 1, 0, {5, 6, 7, 0});
    put(tiles, 2, 0, {250, 0, 0, 0});
    put(tiles, 3, 0, {0, 0, 0, 1});
    // Pixel 3 has the same colour bytes as the seed and differs only by its alpha of 1, so with
    // tolerance 0 it stops the fill.
    EXPECT_EQ(raster_fill(tiles, 0, 0, opaque_red, 0, {0, 0, 4, 1}), 3u);
    EXPECT_EQ(raster_pixel_at(tiles, 3, 0), (Rgba8{0, 0, 0, 1}));
  }
  {
    SCOPED_TRACE("the seed's own colour fills nothing");
    TileMap tiles = tiles_of({"##", "##"});
    const TileMap before = tiles;
    EXPECT_EQ(raster_fill(tiles, 1, 1, {0, 0, 0, 255}, 0, {0, 0, 2, 2}), 0u);
    EXPECT_EQ(tiles, before);
  }
}

TEST(RasterFill, WritesTilesAndDropsEmptyOnes) {
  {
    SCOPED_TRACE("a transparent colour clears the region and its tiles");
    TileMap tiles = tiles_of({"##", "#."});
    put(tiles, 300, 0, {0, 0, 0, 255});
    // The area ends at column 256, which keeps the tile with the pixel at 300 out of the fill. The
    // count is of pixels cleared, although their tile is dropped afterwards.
    EXPECT_EQ(raster_fill(tiles, 0, 0, {9, 9, 9, 0}, 0, {0, 0, 256, 2}), 3u);
    ASSERT_EQ(tiles.size(), 1u);  // the first tile went, the far one stays
    EXPECT_EQ(tiles.begin()->first, (TileKey{1, 0}));
  }
  {
    SCOPED_TRACE("across tile corners below zero, new tiles created");
    TileMap tiles;
    // Columns −3 to 1 and rows −2 to 1 make 5 × 4 = 20 pixels around the origin, where four tiles
    // meet. The empty map reads as transparent, so the whole area matches the seed.
    EXPECT_EQ(raster_fill(tiles, -1, -1, opaque_red, 0, {-3, -2, 2, 2}), 20u);
    EXPECT_EQ(tiles.size(), 4u);
    EXPECT_EQ(raster_pixel_at(tiles, -3, -2), opaque_red);
    EXPECT_EQ(raster_pixel_at(tiles, 1, 1), opaque_red);
    EXPECT_EQ(raster_pixel_at(tiles, 2, 1).a, 0);
  }
  {
    SCOPED_TRACE("a shared tile is copied before it is written");
    TileMap tiles = tiles_of({"#."});
    const TileMap snapshot = tiles;
    // The fill touches a tile that the snapshot also holds, so it has to write to a copy, or the
    // snapshot's pixel would turn red too.
    EXPECT_EQ(raster_fill(tiles, 1, 0, opaque_red, 0, {0, 0, 2, 1}), 1u);
    EXPECT_EQ(raster_pixel_at(snapshot, 1, 0).a, 0);
    EXPECT_EQ(raster_pixel_at(tiles, 1, 0), opaque_red);
  }
  {
    SCOPED_TRACE("pixels without a tile key take no paint");
    // The area has 10 columns on each side of 2^39. Only those before it have a tile key, so the
    // count is 10 and not 20, and no tile appears under a wrapped key.
    TileMap tiles;
    EXPECT_EQ(
        raster_fill(tiles, far_edge - 5, 0, opaque_red, 0, {far_edge - 10, 0, far_edge + 10, 1}),
        10u);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles.begin()->first, (TileKey{i32_max, 0}));
    EXPECT_EQ(raster_pixel_at(tiles, far_edge - 1, 0), opaque_red);
    EXPECT_EQ(raster_pixel_at(tiles, far_edge, 0).a, 0);
  }
}

}  // namespace
}  // namespace kinu::core
