// The program's logo: one 256 × 256 RGBA picture stored in the program, which is also the
// main window's icon, painted as a texture made at exactly the device-pixel size shown and
// resampled with our own Lanczos-3 filter so that small logos stay sharp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/textures.hpp"
#include "ui/window_icon.hpp"

namespace kinu::app::logo {

// The PNG file stored in the program (generated at build time from logo/logo.png).
std::span<const std::uint8_t> embedded_png();

// Straight RGBA, four bytes per pixel, rows top to bottom, of a square picture.
struct LogoPixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t side = 0;  // the picture's width; its height is not consulted
};

// The stored picture decoded; nothing when it fails to decode.
std::optional<LogoPixels> logo_pixmap();
// The same for any PNG bytes.
std::optional<LogoPixels> decode_logo_png(std::span<const std::uint8_t> png);
// The main window's icon `side` pixels square: the picture itself at its own side, else
// resampled with the Lanczos-3 filter; nothing when it fails to decode or `side` is 0.
std::optional<ui::IconImage> window_icon(std::uint32_t side);

// The device-pixel side of a logo `size` points wide: round(size × ppp), halves away from
// zero, limited to 8..256 (a size that is not a number gives 8).
std::uint32_t logo_texture_side(float size, float pixels_per_point);
// The texture of that side at the context's pixels per point, made once per side and kept
// in the interface memory under ("velmora-logo", side); its name is "velmora-logo-<side>".
std::optional<ui::TextureHandle> logo_texture(ui::Context& ctx, float size);
// The logo as a square with its top-left corner at (x, y) and side `size`, in points;
// nothing when the picture fails to decode.
void paint_logo(const ui::Painter& painter, float x, float y, float size);

inline constexpr std::string_view texture_key = "velmora-logo";

// The resampler and its steps.

// Straight RGBA bytes of dw × dh pixels from sw × sh, filtered with a premultiplied
// Lanczos-3 kernel, first along rows, then along columns. `src` must hold sw × sh × 4
// bytes and every size must be above 0.
std::vector<std::uint8_t> resample_rgba_lanczos3(std::span<const std::uint8_t> src,
                                                 std::uint32_t sw, std::uint32_t sh,
                                                 std::uint32_t dw, std::uint32_t dh);

// Colours keep their 0..255 scale multiplied by a = alpha / 255 (0..1).
struct PremultipliedPixel {
  float r = 0, g = 0, b = 0, a = 0;
};
std::vector<PremultipliedPixel> rgba8_to_premultiplied_f32(std::span<const std::uint8_t> rgba);

// The source samples one target position reads: from `first` on, one normalised weight each.
struct FilterWeights {
  std::uint32_t first = 0;
  std::vector<float> weights;
};
// One entry per target index along an axis of `source_length` resampled to `target_length`.
std::vector<FilterWeights> resample_weights(std::uint32_t source_length,
                                            std::uint32_t target_length);
// The Lanczos-3 kernel at distance x (in filter-scaled samples): 1 near 0, 0 from 3 on.
float lanczos3_weight(float x);

// A pixmap's premultiplied RGBA bytes back to straight ones: c × 255 / alpha rounded, a
// fully transparent pixel (0, 0, 0, 0), opaque pixels copied.
std::vector<std::uint8_t> straight_rgba_from_pixmap(std::span<const std::uint8_t> premultiplied);

}  // namespace kinu::app::logo
