// Raster painting: dab placement along a stroke, coverage and compositing, the flood fill and
// the dropping of empty tiles.
//
// Sections: conversions and pixel access · dab placement · stroke · fill · empty tiles.
#include "raster.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace kinu::core {

namespace {

constexpr std::size_t tile_pixels = std::size_t{tile_side_px} * tile_side_px;
constexpr std::int64_t in_tile_mask = tile_side_px - 1;

// 2^63, the first double past the 64-bit range.
constexpr double i64_bound = 9223372036854775808.0;

constexpr double segment_min_length = 1e-9;  // pixels
constexpr double dab_radius_min = 0.25;      // pixels
constexpr double dab_step_min = 0.5;         // pixels between dab centres
constexpr float spacing_min = 0.02f;         // share of the diameter
constexpr float spacing_max = 2.0f;
// The radius factor of a dab at pressure p is p × weight + floor while pressure sets the size.
constexpr double pressure_size_weight = 0.9;
constexpr double pressure_size_floor = 0.1;
constexpr double dab_reach_px = 1.0;       // pixels looked at beyond the radius
constexpr double hard_rim_px = 0.5;        // a hard dab's anti-aliased rim past its radius
constexpr double hard_width_max_px = 1.0;  // a fall-off narrower than this is a hard dab

std::int64_t saturate_whole(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= i64_bound) return std::numeric_limits<std::int64_t>::max();
  if (whole < -i64_bound) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}

// v within [lo, hi]; a value that is not a number gives lo.
float clamp_or_low(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }

std::size_t pixel_index(std::int64_t x, std::int64_t y) {
  return static_cast<std::size_t>(y & in_tile_mask) * tile_side_px +
         static_cast<std::size_t>(x & in_tile_mask);
}

// v × 255 rounded to the nearest byte, halves up (a hot path: no call into the maths library).
std::uint8_t unit_to_byte(float v) {
  const float scaled = std::clamp(v * 255.0f, 0.0f, 255.0f);
  const auto whole = static_cast<std::uint8_t>(scaled);
  return scaled - static_cast<float>(whole) >= 0.5f ? static_cast<std::uint8_t>(whole + 1) : whole;
}

}  // namespace

// Conversions and pixel access

std::int64_t floor_to_i64(double v) { return saturate_whole(std::floor(v)); }
std::int64_t ceil_to_i64(double v) { return saturate_whole(std::ceil(v)); }

std::optional<TileKey> tile_key_at(std::int64_t x, std::int64_t y) {
  if (x < raster_pixel_min || x > raster_pixel_max || y < raster_pixel_min ||
      y > raster_pixel_max) {
    return std::nullopt;
  }
  return TileKey{static_cast<std::int32_t>(x >> tile_shift),
                 static_cast<std::int32_t>(y >> tile_shift)};
}

Rgba8 raster_pixel_at(const TileMap& tiles, std::int64_t x, std::int64_t y) {
  const auto key = tile_key_at(x, y);
  if (!key) return Rgba8{0, 0, 0, 0};
  const auto it = tiles.find(*key);
  if (it == tiles.end()) return Rgba8{0, 0, 0, 0};
  const std::uint8_t* px = it->second->data() + pixel_index(x, y) * 4;
  return Rgba8{px[0], px[1], px[2], px[3]};
}

// Dab placement

namespace {

struct StrokePoint {
  double x = 0.0;
  double y = 0.0;
  double pressure = 1.0;  // clamped to 0..1
};

double usable_pressure(float p) {
  return std::isfinite(p) ? std::clamp(static_cast<double>(p), 0.0, 1.0) : 1.0;
}

std::vector<StrokePoint> usable_points(const PenSamples& samples) {
  std::vector<StrokePoint> points;
  points.reserve(samples.size());
  for (const PenSample& s : samples) {
    if (std::isfinite(s.x) && std::isfinite(s.y))
      points.push_back({s.x, s.y, usable_pressure(s.pressure)});
  }
  return points;
}

// The brush values the walk reads, clamped once.
struct DabRule {
  double half_size = 0.0;
  float flow = 1.0f;
  float spacing = 0.12f;
  bool pressure_size = true;
  bool pressure_flow = false;

  explicit DabRule(const RasterBrush& brush)
      : half_size(brush.size / 2.0),
        flow(brush.flow),
        spacing(clamp_or_low(brush.spacing, spacing_min, spacing_max)),
        pressure_size(brush.pressure_size),
        pressure_flow(brush.pressure_flow) {}

  double radius_at(double p) const {
    const double factor = pressure_size ? p * pressure_size_weight + pressure_size_floor : 1.0;
    // The floor first: a size that is not a number gives the smallest dab, not a NaN step.
    return std::max(dab_radius_min, factor * half_size);
  }
  double step_at(double p) const { return std::max(dab_step_min, 2.0 * radius_at(p) * spacing); }
  Dab dab_at(double x, double y, double p) const {
    const float strength = pressure_flow ? static_cast<float>(p) * flow : flow;
    return Dab{x, y, radius_at(p), clamp_or_low(strength, 0.0f, 1.0f)};
  }
};

// The square of centres whose tile keys fit 32 bits, closed at the top for clipping.
constexpr double window_lo = static_cast<double>(raster_pixel_min);
constexpr double window_hi = static_cast<double>(raster_pixel_max) + 1.0;

// The stretch [u0, u1] of the segment a→b (u from 0 to 1) inside the window, or none. Halved
// coordinates keep the differences of far-apart finite values finite.
std::optional<std::pair<double, double>> clip_to_window(const StrokePoint& a,
                                                        const StrokePoint& b) {
  double u0 = 0.0;
  double u1 = 1.0;
  const auto axis = [&](double from, double to) {
    const double half_from = from * 0.5;
    const double half_delta = to * 0.5 - half_from;
    const double lo = window_lo * 0.5;
    const double hi = window_hi * 0.5;
    if (half_delta == 0.0) return half_from >= lo && half_from <= hi;
    double enter = (lo - half_from) / half_delta;
    double leave = (hi - half_from) / half_delta;
    if (enter > leave) std::swap(enter, leave);
    u0 = std::max(u0, enter);
    u1 = std::min(u1, leave);
    return u0 <= u1;
  };
  if (!axis(a.x, b.x) || !axis(a.y, b.y)) return std::nullopt;
  return std::pair{u0, u1};
}

StrokePoint point_on(const StrokePoint& a, const StrokePoint& b, double u) {
  if (u <= 0.0) return a;
  if (u >= 1.0) return b;
  const auto along = [u](double from, double to) {
    const double half_from = from * 0.5;
    return std::clamp((half_from + u * (to * 0.5 - half_from)) * 2.0, window_lo, window_hi);
  };
  return {along(a.x, b.x), along(a.y, b.y), a.pressure + (b.pressure - a.pressure) * u};
}

bool in_window(const StrokePoint& p) {
  return p.x >= window_lo && p.x <= window_hi && p.y >= window_lo && p.y <= window_hi;
}

// The walk of the dabs along a stroke, point by point, so that a stroke can be walked on as its
// samples come in.
struct DabWalk {
  bool begun = false;
  StrokePoint last;
  double carry = 0.0;  // length walked since the last dab

  // Hands each dab the walk places up to `b` to `sink` in order; false as soon as the sink
  // refuses one.
  template <typename Sink>
  bool step(const StrokePoint& b, const DabRule& rule, Sink&& sink) {
    if (!begun) {
      begun = true;
      last = b;
      return !in_window(b) || sink(rule.dab_at(b.x, b.y, b.pressure));
    }
    const StrokePoint a = last;
    last = b;
    const double half_length = std::hypot(b.x * 0.5 - a.x * 0.5, b.y * 0.5 - a.y * 0.5);
    if (half_length * 2.0 < segment_min_length) return true;
    const auto stretch = clip_to_window(a, b);
    if (!stretch) return true;
    const StrokePoint from = point_on(a, b, stretch->first);
    const StrokePoint to = point_on(a, b, stretch->second);
    if (stretch->first > 0.0) {
      // Back from where no tile can be: the walk starts afresh here.
      if (!sink(rule.dab_at(from.x, from.y, from.pressure))) return false;
      carry = 0.0;
    }
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    if (!(length > 0.0)) return true;
    const auto pressure_at = [&](double t) {
      const double f = std::clamp(t / length, 0.0, 1.0);
      return from.pressure + (to.pressure - from.pressure) * f;
    };
    double done = 0.0;
    for (;;) {
      const double t = rule.step_at(pressure_at(done)) - carry + done;
      if (t > length) {
        carry += length - done;
        return true;
      }
      const double f = t / length;
      if (!sink(rule.dab_at(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
                            pressure_at(t)))) {
        return false;
      }
      done = t;
      carry = 0.0;
    }
  }
};

// Hands each dab to `sink` in order; false as soon as the sink refuses one.
template <typename Sink>
bool walk_dabs(const std::vector<StrokePoint>& points, const DabRule& rule, Sink&& sink) {
  DabWalk walk;
  for (const StrokePoint& p : points) {
    if (!walk.step(p, rule, sink)) return false;
  }
  return true;
}

// The fall-off of one dab.
struct DabShape {
  double inner = 0.0;  // full strength up to here
  double width = 0.0;  // of the soft fall-off
  double outer = 0.0;  // nothing from here on
  bool hard = false;

  DabShape(double radius, float hardness) {
    inner = radius * clamp_or_low(hardness, 0.0f, 1.0f);
    width = radius - inner;
    outer = radius + hard_rim_px;
    hard = width < hard_width_max_px;
  }
  double strength(double d) const {
    if (d <= inner) return 1.0;
    if (d >= outer) return 0.0;
    if (hard) return std::min(1.0, outer - d);
    const double u = std::clamp((d - inner) / width, 0.0, 1.0);
    return 1.0 - u * u * (3.0 - 2.0 * u);
  }
};

}  // namespace

std::vector<Dab> place_dabs(const PenSamples& samples, const RasterBrush& brush) {
  std::vector<Dab> dabs;
  walk_dabs(usable_points(samples), DabRule(brush), [&](const Dab& dab) {
    dabs.push_back(dab);
    return true;
  });
  return dabs;
}

double dab_strength(double d, double radius, float hardness) {
  return DabShape(radius, hardness).strength(d);
}

// Stroke

namespace {

using CoverageTile = std::array<float, tile_pixels>;
using CoverageMap = std::map<TileKey, std::unique_ptr<CoverageTile>>;

// Pixels [x0, x1) × [y0, y1) of one tile, in the tile's own columns and rows.
struct TileRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = tile_side_px;
  int y1 = tile_side_px;
};
// The pixels of each tile that dabs reached.
using ReachedMap = std::map<TileKey, TileRect>;

void note_reached(ReachedMap& reached, TileKey key, TileRect r) {
  const auto [it, fresh] = reached.try_emplace(key, r);
  if (fresh) return;
  TileRect& held = it->second;
  held = {std::min(held.x0, r.x0), std::min(held.y0, r.y0), std::max(held.x1, r.x1),
          std::max(held.y1, r.y1)};
}

// Builds coverage up towards 1 per pixel, noting the pixels looked at in `reached` when given;
// false when a dab needs a coverage tile past the limit.
bool add_dab(CoverageMap& coverage, const Dab& dab, float hardness, ReachedMap* reached) {
  if (!tile_key_at(floor_to_i64(dab.x), floor_to_i64(dab.y))) return true;  // no tile under it
  const DabShape shape(dab.radius, hardness);
  const double outer_sq = shape.outer * shape.outer;
  const std::int64_t col_lo =
      std::max(floor_to_i64(dab.x - dab.radius - dab_reach_px), raster_pixel_min);
  const std::int64_t col_hi =
      std::min(ceil_to_i64(dab.x + dab.radius + dab_reach_px), raster_pixel_max);
  const std::int64_t row_lo =
      std::max(floor_to_i64(dab.y - dab.radius - dab_reach_px), raster_pixel_min);
  const std::int64_t row_hi =
      std::min(ceil_to_i64(dab.y + dab.radius + dab_reach_px), raster_pixel_max);
  for (std::int64_t ty = row_lo >> tile_shift; ty <= row_hi >> tile_shift; ++ty) {
    for (std::int64_t tx = col_lo >> tile_shift; tx <= col_hi >> tile_shift; ++tx) {
      const TileKey key{static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)};
      auto it = coverage.find(key);
      if (it == coverage.end()) {
        if (coverage.size() == raster_stroke_tiles_max) return false;
        it = coverage.emplace(key, std::make_unique<CoverageTile>()).first;
      }
      CoverageTile& cells = *it->second;
      const std::int64_t first_row = std::max(row_lo, ty * tile_side_px);
      const std::int64_t end_row = std::min(row_hi, ty * tile_side_px + in_tile_mask);
      const std::int64_t first_col = std::max(col_lo, tx * tile_side_px);
      const std::int64_t end_col = std::min(col_hi, tx * tile_side_px + in_tile_mask);
      if (reached) {
        note_reached(
            *reached, key,
            {static_cast<int>(first_col & in_tile_mask), static_cast<int>(first_row & in_tile_mask),
             static_cast<int>(end_col & in_tile_mask) + 1,
             static_cast<int>(end_row & in_tile_mask) + 1});
      }
      for (std::int64_t row = first_row; row <= end_row; ++row) {
        const double dy = static_cast<double>(row) + 0.5 - dab.y;
        const double dy_sq = dy * dy;
        if (dy_sq >= outer_sq) continue;
        for (std::int64_t col = first_col; col <= end_col; ++col) {
          const double dx = static_cast<double>(col) + 0.5 - dab.x;
          const double d_sq = dx * dx + dy_sq;
          if (d_sq >= outer_sq) continue;
          const double v = shape.strength(std::sqrt(d_sq));
          if (v <= 0.0) continue;
          float& c = cells[pixel_index(col, row)];
          c += (1.0f - c) * static_cast<float>(v) * dab.alpha;
        }
      }
    }
  }
  return true;
}

bool any_coverage(const CoverageTile& cells) {
  return std::any_of(cells.begin(), cells.end(), [](float c) { return c > 0.0f; });
}

// One pixel painted with strength `a` of the colour `source` (fractions of 255).
void paint_pixel(std::uint8_t* px, float a, const float (&source)[3]) {
  if (!(a > 0.0f)) return;
  const float below = static_cast<float>(px[3]) / 255.0f;
  const float kept = below * (1.0f - a);
  const float alpha = a + kept;
  const std::uint8_t alpha_byte = unit_to_byte(alpha);
  if (alpha_byte == 0) {
    std::memset(px, 0, 4);
    return;
  }
  for (int ch = 0; ch < 3; ++ch) {
    const float mixed = (static_cast<float>(px[ch]) / 255.0f * kept + source[ch] * a) / alpha;
    px[ch] = unit_to_byte(std::clamp(mixed, 0.0f, 1.0f));
  }
  px[3] = alpha_byte;
}

void paint_tile(Tile& tile, const CoverageTile& cells, const TileRect& r, float opacity,
                Rgba8 color) {
  const float source_alpha = static_cast<float>(color.a) / 255.0f;
  const float source[3] = {static_cast<float>(color.r) / 255.0f,
                           static_cast<float>(color.g) / 255.0f,
                           static_cast<float>(color.b) / 255.0f};
  for (int row = r.y0; row < r.y1; ++row) {
    for (int col = r.x0; col < r.x1; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * tile_side_px + col;
      paint_pixel(tile.data() + i * 4, cells[i] * opacity * source_alpha, source);
    }
  }
}

void erase_tile(Tile& tile, const CoverageTile& cells, const TileRect& r, float opacity) {
  for (int row = r.y0; row < r.y1; ++row) {
    for (int col = r.x0; col < r.x1; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * tile_side_px + col;
      const float a = cells[i] * opacity;
      if (!(a > 0.0f)) continue;
      std::uint8_t* px = tile.data() + i * 4;
      px[3] = unit_to_byte((1.0f - a) * (static_cast<float>(px[3]) / 255.0f));
      if (px[3] == 0) std::memset(px, 0, 3);
    }
  }
}

// The tile's pixels in `r` blended with the stroke's coverage, as one blend of the whole stroke.
void blend_tile(Tile& tile, const CoverageTile& cells, const TileRect& r,
                const RasterBrush& brush) {
  const float opacity = clamp_or_low(brush.opacity, 0.0f, 1.0f);
  if (brush.erase) {
    erase_tile(tile, cells, r, opacity);
  } else {
    paint_tile(tile, cells, r, opacity, brush.color);
  }
}

// Blends every pixel once per stroke, however many dabs overlap it; the tiles composited.
std::size_t composite(TileMap& tiles, const CoverageMap& coverage, const RasterBrush& brush) {
  std::size_t count = 0;
  for (const auto& [key, cells] : coverage) {
    if (!any_coverage(*cells)) continue;
    if (brush.erase) {
      const auto it = tiles.find(key);
      if (it == tiles.end()) continue;
      blend_tile(shared_tile_mut(it->second), *cells, TileRect{}, brush);
    } else {
      SharedTile& slot = tiles[key];
      if (!slot) slot = std::make_shared<Tile>();
      blend_tile(shared_tile_mut(slot), *cells, TileRect{}, brush);
    }
    ++count;
  }
  return count;
}

std::unexpected<CoreError> size_refusal() {
  return refuse("Brush size must be between 0 and 2000 pixels.");
}
bool size_usable(const RasterBrush& brush) {
  return brush.size > 0.0 && brush.size <= raster_brush_size_max;
}
std::unexpected<CoreError> no_samples_refusal() {
  return refuse("The stroke had no usable samples.");
}
std::unexpected<CoreError> tile_limit_refusal() {
  return refuse("The stroke covers more than " + std::to_string(raster_stroke_tiles_max) +
                " tiles; split it into smaller strokes.");
}

}  // namespace

std::expected<std::size_t, CoreError> raster_stroke(TileMap& tiles, const PenSamples& samples,
                                                    const RasterBrush& brush) {
  if (!size_usable(brush)) return size_refusal();
  const std::vector<StrokePoint> points = usable_points(samples);
  if (points.empty()) return no_samples_refusal();

  // Coverage first, over every dab, so that the limit is met before any pixel changes.
  CoverageMap coverage;
  const bool within_limit = walk_dabs(points, DabRule(brush), [&](const Dab& dab) {
    return add_dab(coverage, dab, brush.hardness, nullptr);
  });
  if (!within_limit) return tile_limit_refusal();
  const std::size_t count = composite(tiles, coverage, brush);
  drop_empty_tiles(tiles);
  return count;
}

// Fill

namespace {

// One bit per pixel of the area, rows of 64-pixel words.
class VisitedBits {
 public:
  VisitedBits(std::uint64_t width, std::uint64_t height)
      : words_per_row_((width + 63) / 64), words_(words_per_row_ * height, 0) {}
  bool test(std::uint64_t x, std::uint64_t y) const {
    return (words_[y * words_per_row_ + x / 64] >> (x % 64)) & 1u;
  }
  void set(std::uint64_t x, std::uint64_t y) {
    words_[y * words_per_row_ + x / 64] |= std::uint64_t{1} << (x % 64);
  }
  std::uint64_t words_per_row() const { return words_per_row_; }
  std::uint64_t word(std::uint64_t row, std::uint64_t index) const {
    return words_[row * words_per_row_ + index];
  }

 private:
  std::uint64_t words_per_row_;
  std::vector<std::uint64_t> words_;
};

// Reads pixels whose tile keys fit, keeping the last tile found.
class TileReader {
 public:
  explicit TileReader(const TileMap& tiles) : tiles_(tiles) {}
  Rgba8 at(std::int64_t x, std::int64_t y) {
    const TileKey key{static_cast<std::int32_t>(x >> tile_shift),
                      static_cast<std::int32_t>(y >> tile_shift)};
    if (!looked_up_ || key != key_) {
      const auto it = tiles_.find(key);
      tile_ = it == tiles_.end() ? nullptr : it->second.get();
      key_ = key;
      looked_up_ = true;
    }
    if (!tile_) return Rgba8{0, 0, 0, 0};
    const std::uint8_t* px = tile_->data() + pixel_index(x, y) * 4;
    return Rgba8{px[0], px[1], px[2], px[3]};
  }

 private:
  const TileMap& tiles_;
  TileKey key_;
  const Tile* tile_ = nullptr;
  bool looked_up_ = false;
};

bool channel_near(std::uint8_t a, std::uint8_t b, std::uint8_t tolerance) {
  return (a > b ? a - b : b - a) <= tolerance;
}

bool fill_matches(Rgba8 pixel, Rgba8 seed, std::uint8_t tolerance) {
  if (pixel.a == 0 && seed.a == 0) return true;
  return channel_near(pixel.r, seed.r, tolerance) && channel_near(pixel.g, seed.g, tolerance) &&
         channel_near(pixel.b, seed.b, tolerance) && channel_near(pixel.a, seed.a, tolerance);
}

// The 4-connected matching region around the seed, as visited bits over the area; the count of
// pixels in it. A scanline fill that keeps one pending point per run of the rows beside a walked
// row, so its stack stays small beside the bitmap.
std::uint64_t flood(VisitedBits& visited, TileReader& reader, const PixelArea& area,
                    std::uint64_t width, std::uint64_t height, std::uint64_t seed_x,
                    std::uint64_t seed_y, Rgba8 seed, std::uint8_t tolerance) {
  const auto matches = [&](std::uint64_t x, std::uint64_t y) {
    return fill_matches(
        reader.at(area.x0 + static_cast<std::int64_t>(x), area.y0 + static_cast<std::int64_t>(y)),
        seed, tolerance);
  };
  const auto open = [&](std::uint64_t x, std::uint64_t y) {
    return !visited.test(x, y) && matches(x, y);
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> pending{{seed_x, seed_y}};
  std::uint64_t count = 0;
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    while (x > 0 && open(x - 1, y)) --x;
    bool run_above = false;
    bool run_below = false;
    for (; x < width && open(x, y); ++x) {
      visited.set(x, y);
      ++count;
      if (y > 0) {
        const bool next = open(x, y - 1);
        if (next && !run_above) pending.emplace_back(x, y - 1);
        run_above = next;
      }
      if (y + 1 < height) {
        const bool next = open(x, y + 1);
        if (next && !run_below) pending.emplace_back(x, y + 1);
        run_below = next;
      }
    }
  }
  return count;
}

void write_region(TileMap& tiles, const VisitedBits& visited, const PixelArea& area,
                  std::uint64_t height, Rgba8 color) {
  const std::array<std::uint8_t, 4> bytes = color.a == 0
                                                ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                                                : std::array{color.r, color.g, color.b, color.a};
  std::optional<TileKey> key;
  Tile* tile = nullptr;
  for (std::uint64_t row = 0; row < height; ++row) {
    for (std::uint64_t w = 0; w < visited.words_per_row(); ++w) {
      for (std::uint64_t bits = visited.word(row, w); bits != 0; bits &= bits - 1) {
        const auto bit = static_cast<std::uint64_t>(std::countr_zero(bits));
        const std::int64_t x = area.x0 + static_cast<std::int64_t>(w * 64 + bit);
        const std::int64_t y = area.y0 + static_cast<std::int64_t>(row);
        const TileKey here{static_cast<std::int32_t>(x >> tile_shift),
                           static_cast<std::int32_t>(y >> tile_shift)};
        if (!key || *key != here) {
          SharedTile& slot = tiles[here];
          if (!slot) slot = std::make_shared<Tile>();
          tile = &shared_tile_mut(slot);
          key = here;
        }
        std::memcpy(tile->data() + pixel_index(x, y) * 4, bytes.data(), 4);
      }
    }
  }
}

}  // namespace

std::expected<std::uint64_t, CoreError> raster_fill(TileMap& tiles, std::int64_t x, std::int64_t y,
                                                    Rgba8 color, std::uint8_t tolerance,
                                                    PixelArea area) {
  if (area.x1 <= area.x0 || area.y1 <= area.y0) return refuse("The fill area is empty.");
  // The sides fit 64 unsigned bits however far apart the corners lie.
  const std::uint64_t width =
      static_cast<std::uint64_t>(area.x1) - static_cast<std::uint64_t>(area.x0);
  const std::uint64_t height =
      static_cast<std::uint64_t>(area.y1) - static_cast<std::uint64_t>(area.y0);
  if (width > raster_fill_pixels_max || height > raster_fill_pixels_max ||
      width * height > raster_fill_pixels_max) {
    return refuse("The fill area is too large.");
  }
  const bool inside = x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1;
  if (!inside || !tile_key_at(x, y)) return refuse("Click inside the stage to fill.");

  const Rgba8 seed = raster_pixel_at(tiles, x, y);
  if (seed == color) return 0;

  // Pixels without a tile key take no paint and carry the flood nowhere.
  const PixelArea paintable{
      std::max(area.x0, raster_pixel_min), std::max(area.y0, raster_pixel_min),
      std::min(area.x1, raster_pixel_max + 1), std::min(area.y1, raster_pixel_max + 1)};
  const auto paint_width = static_cast<std::uint64_t>(paintable.x1 - paintable.x0);
  const auto paint_height = static_cast<std::uint64_t>(paintable.y1 - paintable.y0);
  VisitedBits visited(paint_width, paint_height);
  TileReader reader(tiles);
  const std::uint64_t count = flood(visited, reader, paintable, paint_width, paint_height,
                                    static_cast<std::uint64_t>(x - paintable.x0),
                                    static_cast<std::uint64_t>(y - paintable.y0), seed, tolerance);
  write_region(tiles, visited, paintable, paint_height, color);
  drop_empty_tiles(tiles);
  return count;
}

// Empty tiles

namespace {

bool tile_is_empty(const Tile& tile) {
  for (std::size_t at = 3; at < tile_bytes; at += 4) {
    if (tile[at] != 0) return false;
  }
  return true;
}

}  // namespace

std::optional<std::pair<TileKey, SharedTile>> next_empty_tile(TileMap& tiles,
                                                              TileMap::iterator& cursor) {
  while (cursor != tiles.end() && !tile_is_empty(*cursor->second)) ++cursor;
  if (cursor == tiles.end()) return std::nullopt;
  std::pair<TileKey, SharedTile> taken{cursor->first, std::move(cursor->second)};
  cursor = tiles.erase(cursor);
  return taken;
}

std::size_t drop_empty_tiles(TileMap& tiles) {
  std::size_t dropped = 0;
  auto cursor = tiles.begin();
  while (next_empty_tile(tiles, cursor)) ++dropped;
  return dropped;
}

// Stroke run

struct RasterStrokeRun::State {
  TileMap start;       // the tiles the stroke started on, empty ones included
  PenSamples painted;  // every sample taken so far
  DabRule rule;
  DabWalk walk;
  CoverageMap coverage;
  // The last blend of each tile the stroke has blended, empty ones included: the count of
  // raster_stroke is their number.
  TileMap blended;
  bool over_limit = false;

  State(const TileMap& tiles, const RasterBrush& brush) : start(tiles), rule(brush) {}
};

RasterStrokeRun::RasterStrokeRun(const TileMap& start, const RasterBrush& brush)
    : brush_(brush), tiles_(start), state_(std::make_unique<State>(start, brush)) {
  // The whole stroke leaves no empty tile, touched or not.
  drop_empty_tiles(tiles_);
}

RasterStrokeRun::~RasterStrokeRun() = default;
RasterStrokeRun::RasterStrokeRun(RasterStrokeRun&&) noexcept = default;
RasterStrokeRun& RasterStrokeRun::operator=(RasterStrokeRun&&) noexcept = default;

namespace {

// Bit for bit, so that a sample that is not a number is the same sample again.
bool same_sample(const PenSample& a, const PenSample& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.pressure) == std::bit_cast<std::uint32_t>(b.pressure) &&
         std::bit_cast<std::uint32_t>(a.tilt_x) == std::bit_cast<std::uint32_t>(b.tilt_x) &&
         std::bit_cast<std::uint32_t>(a.tilt_y) == std::bit_cast<std::uint32_t>(b.tilt_y) &&
         std::bit_cast<std::uint64_t>(a.t_ms) == std::bit_cast<std::uint64_t>(b.t_ms);
}

}  // namespace

bool RasterStrokeRun::continues(const PenSamples& samples) const {
  const PenSamples& painted = state_->painted;
  return painted.size() <= samples.size() &&
         std::equal(painted.begin(), painted.end(), samples.begin(), same_sample);
}

std::expected<std::size_t, CoreError> RasterStrokeRun::paint(const PenSamples& samples) {
  assert(continues(samples) && "a run paints only the samples that follow its own");
  if (!size_usable(brush_)) return size_refusal();
  State& s = *state_;
  ReachedMap reached;
  for (std::size_t i = s.painted.size(); i < samples.size(); ++i) {
    const PenSample& sample = samples[i];
    s.painted.push_back(sample);
    if (s.over_limit || !std::isfinite(sample.x) || !std::isfinite(sample.y)) continue;
    const StrokePoint p{sample.x, sample.y, usable_pressure(sample.pressure)};
    s.over_limit = !s.walk.step(p, s.rule, [&](const Dab& dab) {
      return add_dab(s.coverage, dab, brush_.hardness, &reached);
    });
  }
  if (!s.walk.begun) return no_samples_refusal();
  if (s.over_limit) {
    // Every longer stroke is refused too: nothing more is painted.
    s.coverage.clear();
    s.blended.clear();
    return tile_limit_refusal();
  }

  // Each reached tile blended again from where the stroke started: where the tile was blended
  // before, only the reached pixels, over the last blend; a fresh tile each time, so that a
  // picture of the last one keeps its pixels.
  for (const auto& [key, r] : reached) {
    const CoverageTile& cells = *s.coverage.at(key);
    const auto done = s.blended.find(key);
    if (done == s.blended.end() && !any_coverage(cells)) continue;
    const auto held = s.start.find(key);
    const Tile* base = held == s.start.end() ? nullptr : held->second.get();
    if (brush_.erase && base == nullptr) continue;
    SharedTile tile;
    if (done != s.blended.end()) {
      tile = std::make_shared<Tile>(*done->second);
      for (int row = r.y0; row < r.y1; ++row) {
        const std::size_t at = (static_cast<std::size_t>(row) * tile_side_px + r.x0) * 4;
        const std::size_t bytes = static_cast<std::size_t>(r.x1 - r.x0) * 4;
        if (base != nullptr) {
          std::memcpy(tile->data() + at, base->data() + at, bytes);
        } else {
          std::memset(tile->data() + at, 0, bytes);
        }
      }
    } else {
      // Blended for the first time: nothing outside the reached pixels has coverage yet.
      tile = base != nullptr ? std::make_shared<Tile>(*base) : std::make_shared<Tile>();
    }
    blend_tile(*tile, cells, r, brush_);
    if (tile_is_empty(*tile)) {
      tiles_.erase(key);
    } else {
      tiles_[key] = tile;
    }
    s.blended[key] = std::move(tile);
  }
  return s.blended.size();
}

}  // namespace kinu::core
