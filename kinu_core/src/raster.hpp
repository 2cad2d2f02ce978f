// Painting on paint layers: brush strokes of dabs, erasing and flood fills over the shared
// 256 × 256 tiles of one raster element.
//
// Tile keys are 32-bit while stroke and fill coordinates are any finite number: a pixel whose
// tile key would leave the 32-bit range has no tile, reads as transparent and takes no paint.
#pragma once

#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kinu::core {

// The raster brush of "raster.stroke", also kept in the preferences.
struct RasterBrush {
  double size = 0.0;  // dab diameter in pixels; required in a command
  float hardness = 0.8f;
  float flow = 1.0f;
  float opacity = 1.0f;
  Rgba8 color{0, 0, 0, 255};
  bool erase = false;
  bool pressure_size = true;
  bool pressure_flow = false;
  float spacing = 0.12f;  // fraction of the diameter
  bool operator==(const RasterBrush&) const = default;
};

inline constexpr double raster_brush_size_max = 2000.0;  // pixels of diameter
inline constexpr std::size_t raster_stroke_tiles_max = 4096;
inline constexpr std::uint64_t raster_fill_pixels_max = std::uint64_t{16384} * 16384;

// The pixels that can lie in a tile: columns and rows [min, max] of 64-bit pixel coordinates.
inline constexpr std::int64_t raster_pixel_min =
    std::int64_t{std::numeric_limits<std::int32_t>::min()} * tile_side_px;
inline constexpr std::int64_t raster_pixel_max =
    (std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) * tile_side_px - 1;

// ⌊v⌋ and ⌈v⌉ saturated to the 64-bit range; a value that is not a number gives 0.
std::int64_t floor_to_i64(double v);
std::int64_t ceil_to_i64(double v);

// The tile of a pixel at any 64-bit position; none when the key leaves the 32-bit range.
std::optional<TileKey> tile_key_at(std::int64_t x, std::int64_t y);
// Transparent black where no tile exists or none can.
Rgba8 raster_pixel_at(const TileMap& tiles, std::int64_t x, std::int64_t y);

// One imprint of the brush, in stage pixels.
struct Dab {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.25;
  float alpha = 0.0f;  // strength of this imprint, 0..1
  bool operator==(const Dab&) const = default;
};

// The dabs a stroke places along its usable samples, in order. Stretches that lie where no
// tile can exist place none; the walk starts afresh with a dab where it comes back.
std::vector<Dab> place_dabs(const PenSamples& samples, const RasterBrush& brush);
// The strength of a dab at distance d from its centre, for hardness clamped to 0..1.
double dab_strength(double d, double radius, float hardness);

// Paints (or, with the brush's `erase`, removes alpha) along the samples; the count of tiles
// composited, or a refusal that leaves the tiles as they were. Empty tiles are dropped.
std::expected<std::size_t, CoreError> raster_stroke(TileMap& tiles, const PenSamples& samples,
                                                    const RasterBrush& brush);

// A stroke painted while its samples still come in, for the live preview: each `paint` takes the
// whole stroke so far, places only the dabs its new samples add and blends again only the pixels
// they reach, each from the tiles the stroke started on, so that a sample costs what it adds. Its
// tiles are then exactly those raster_stroke gives for the same samples over the starting tiles.
class RasterStrokeRun {
 public:
  RasterStrokeRun(const TileMap& start, const RasterBrush& brush);
  ~RasterStrokeRun();
  RasterStrokeRun(RasterStrokeRun&&) noexcept;
  RasterStrokeRun& operator=(RasterStrokeRun&&) noexcept;

  const RasterBrush& brush() const { return brush_; }
  // Whether `samples` begin with every sample painted so far.
  bool continues(const PenSamples& samples) const;
  // raster_stroke's result for `samples`, which must continue the run; after a refusal of the
  // tile limit every later stroke is refused too, as a longer stroke covers at least as much.
  std::expected<std::size_t, CoreError> paint(const PenSamples& samples);
  // The tiles after the samples painted so far.
  const TileMap& tiles() const { return tiles_; }

 private:
  struct State;
  RasterBrush brush_;
  TileMap tiles_;
  std::unique_ptr<State> state_;
};

// Whole pixels [x0, x1) × [y0, y1).
struct PixelArea {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
};

// Floods the 4-connected pixels inside the area that match the seed pixel (both transparent,
// or every channel within the tolerance) with the colour; the count of pixels filled, or a
// refusal that leaves the tiles as they were. Empty tiles are dropped.
std::expected<std::uint64_t, CoreError> raster_fill(TileMap& tiles, std::int64_t x, std::int64_t y,
                                                    Rgba8 color, std::uint8_t tolerance,
                                                    PixelArea area);

// One step of dropping empty tiles: from `cursor` on, in key order, passes over tiles with any
// alpha above 0, then removes and returns the next tile whose pixels all have alpha 0 (the
// cursor moves past it); none at the end of the map.
std::optional<std::pair<TileKey, SharedTile>> next_empty_tile(TileMap& tiles,
                                                              TileMap::iterator& cursor);
// Drains next_empty_tile over the whole map; the number of tiles removed.
std::size_t drop_empty_tiles(TileMap& tiles);

}  // namespace kinu::core
