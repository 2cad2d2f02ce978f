// The logo: decoding the stored picture, the window icon, the per-side textures and the
// Lanczos-3 resampler they are made with.
#include "logo/logo.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <string>

#include "render.hpp"
#include "ui/color.hpp"
#include "ui/id.hpp"

namespace kinu::app::logo {
namespace {

// Turns the embedded picture into square images of a requested side: a window icon in straight
// RGBA, and textures in premultiplied form kept in the context's memory. Both go through
// logo_rgba_at, which decodes the picture, undoes its premultiplication and resamples it when the
// side differs. The resampler filters rows, then columns, on premultiplied floats and divides the
// alpha out at the end. A failure travels up as an empty optional, and paint_logo then draws
// nothing.
constexpr std::uint32_t min_texture_side = 8;
constexpr std::uint32_t max_texture_side = 256;
constexpr float lanczos_lobes = 3;
constexpr float kernel_centre_epsilon = 0.000001f;

std::uint8_t byte_from(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// The stored picture as straight RGBA `side` pixels square: itself at its own side, else
// resampled; nothing when it fails to decode or `side` is 0.
std::optional<std::vector<std::uint8_t>> logo_rgba_at(std::uint32_t side) {
  auto pixels = logo_pixmap();
  // These checks also meet the resampler's asserted preconditions. Widening to size_t first keeps
  // the product from wrapping at 32 bits.
  if (side == 0 || !pixels || pixels->side == 0 ||
      pixels->rgba.size() != std::size_t{pixels->side} * pixels->side * 4) {
    return std::nullopt;
  }
  if (side == pixels->side) return std::move(pixels->rgba);
  return resample_rgba_lanczos3(pixels->rgba, pixels->side, pixels->side, side, side);
}

}  // namespace

std::optional<LogoPixels> decode_logo_png(std::span<const std::uint8_t> png) {
  auto pixmap = render::decode_bitmap(png);
  if (!pixmap) return std::nullopt;  // no icon, no logo, no message
  // Only the width is passed on as the side; a picture that is not square fails the size check in
  // logo_rgba_at.
  return LogoPixels{straight_rgba_from_pixmap(pixmap->rgba()), pixmap->width()};
}

std::optional<LogoPixels> logo_pixmap() { return decode_logo_png(embedded_png()); }

std::optional<ui::IconImage> window_icon(std::uint32_t side) {
  auto rgba = logo_rgba_at(side);
  if (!rgba) return std::nullopt;
  return ui::IconImage{side, side, std::move(*rgba)};
}

// Divides each colour by its alpha and rounds to nearest: 60 at alpha 100 becomes 153. Opaque
// pixels need no change, and fully transparent ones are set to black, as there is no alpha to
// divide by.
std::vector<std::uint8_t> straight_rgba_from_pixmap(std::span<const std::uint8_t> premultiplied) {
  std::vector<std::uint8_t> out(premultiplied.begin(), premultiplied.end());
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const std::uint8_t a = out[i + 3];
    if (a == 255) continue;
    if (a == 0) {
      out[i] = out[i + 1] = out[i + 2] = 0;
      continue;
    }
    const double alpha = a / 255.0;
    for (std::size_t k = 0; k < 3; ++k) {
      out[i + k] = static_cast<std::uint8_t>(std::clamp(out[i + k] / alpha + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

std::uint32_t logo_texture_side(float size, float pixels_per_point) {
  // fmax and fmin pass over a product that is not a number, leaving the lower limit.
  const float px = std::round(size * pixels_per_point);
  // Limiting comes before the cast, since converting an out-of-range float to an integer is
  // undefined. A size of 24 at 1.5 pixels per point gives 36, 200 at 2 gives 256, and 3 at 1 gives
  // 8.
  const float limited = std::fmin(std::fmax(px, static_cast<float>(min_texture_side)),
                                  static_cast<float>(max_texture_side));
  return static_cast<std::uint32_t>(limited);
}

std::optional<ui::TextureHandle> logo_texture(ui::Context& ctx, float size) {
  const std::uint32_t side = logo_texture_side(size, ctx.pixels_per_point());
  // Keyed by the pixel side, so sizes that round to the same side share a texture: 24 at 1.5 and
  // 36 at 1.
  const ui::Id key = ui::make_id(texture_key, side);
  if (auto cached = ctx.memory().get<ui::TextureHandle>(key)) return cached;
  // Each new side decodes the picture again; the decoded picture is not kept.
  auto resampled = logo_rgba_at(side);
  if (!resampled) return std::nullopt;
  std::vector<std::uint8_t> rgba = std::move(*resampled);
  // Premultiplied, so that linear filtering does not darken the soft edge.
  ui::premultiply_rgba(rgba.data(), rgba.size() / 4);
  ui::TextureHandle texture =
      ctx.textures().load(std::string(texture_key) + "-" + std::to_string(side), side, side, rgba,
                          ui::TextureOptions{}, ui::Alpha::Premultiplied);
  // A failed load is not remembered, so the next call tries again.
  if (!texture.valid()) return std::nullopt;
  ctx.memory().insert(key, texture);
  return texture;
}

void paint_logo(const ui::Painter& painter, float x, float y, float size) {
  auto texture = logo_texture(painter.context(), size);
  if (!texture) return;
  // The whole texture is stretched over the requested square, so a logo beyond the side limits
  // still fills its place.
  painter.image(*texture, ui::ScreenRect{{x, y}, {x + size, y + size}},
                ui::ScreenRect{{0, 0}, {1, 1}}, ui::Color::white);
}

// Colours stay on the 0 to 255 scale while alpha runs from 0 to 1, so dividing by alpha later
// gives byte values directly. The weighting keeps the hidden colour of transparent pixels out of
// their neighbours.
std::vector<PremultipliedPixel> rgba8_to_premultiplied_f32(std::span<const std::uint8_t> rgba) {
  std::vector<PremultipliedPixel> out;
  out.reserve(rgba.size() / 4);
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float a = static_cast<float>(rgba[i + 3]) / 255.0f;
    out.push_back({static_cast<float>(rgba[i]) * a, static_cast<float>(rgba[i + 1]) * a,
                   static_cast<float>(rgba[i + 2]) * a, a});
  }
  return out;
}

// Expects a distance of 0 or more, as a negative x would count as the centre. At the centre the
// formula is 0/0, so its limit 1 is returned; at 1.5 the weight is about -0.135.
float lanczos3_weight(float x) {
  if (x < kernel_centre_epsilon) return 1;
  if (x >= lanczos_lobes) return 0;
  const float px = std::numbers::pi_v<float> * x;
  return lanczos_lobes * std::sin(px) * std::sin(px / lanczos_lobes) / (px * px);
}

// Both lengths must be above 0. When shrinking, the kernel widens with the ratio so that no source
// pixel is skipped; when enlarging it keeps its radius of 3. From 4 to 2 pixels the radius is 6,
// and target 0 is centred at 0.5 and, cut at the edges, uses sources 0 to 3.
std::vector<FilterWeights> resample_weights(std::uint32_t source_length,
                                            std::uint32_t target_length) {
  const float ratio = static_cast<float>(source_length) / static_cast<float>(target_length);
  const float scale = std::max(ratio, 1.0f);
  const float radius = lanczos_lobes * scale;
  const float last_index = static_cast<float>(source_length - 1);
  std::vector<FilterWeights> out(target_length);
  for (std::uint32_t i = 0; i < target_length; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
    const auto first = static_cast<std::uint32_t>(std::max(std::floor(centre - radius), 0.0f));
    const auto last = static_cast<std::uint32_t>(std::min(std::ceil(centre + radius), last_index));
    FilterWeights& fw = out[i];
    fw.first = first;
    fw.weights.reserve(last - first + 1);
    float sum = 0;
    for (std::uint32_t j = first; j <= last; ++j) {
      const float w = lanczos3_weight(std::abs((static_cast<float>(j) - centre) / scale));
      fw.weights.push_back(w);
      sum += w;
    }
    // A window cut off at an edge does not sum to 1; dividing by the sum keeps a flat area at its
    // own value.
    if (sum != 0) {
      for (float& w : fw.weights) w /= sum;
    }
  }
  return out;
}

std::vector<std::uint8_t> resample_rgba_lanczos3(std::span<const std::uint8_t> src,
                                                 std::uint32_t sw, std::uint32_t sh,
                                                 std::uint32_t dw, std::uint32_t dh) {
  assert(sw > 0 && sh > 0 && dw > 0 && dh > 0 && "callers resample between real picture sizes");
  assert(src.size() == std::size_t{sw} * sh * 4 && "the source holds exactly sw × sh RGBA pixels");
  const std::vector<PremultipliedPixel> source = rgba8_to_premultiplied_f32(src);
  const std::vector<FilterWeights> across = resample_weights(sw, dw);
  const std::vector<FilterWeights> down = resample_weights(sh, dh);

  auto accumulate = [](PremultipliedPixel& sum, const PremultipliedPixel& p, float w) {
    sum.r += p.r * w;
    sum.g += p.g * w;
    sum.b += p.b * w;
    sum.a += p.a * w;
  };
  // Rows first: an image dw wide and sh high.
  std::vector<PremultipliedPixel> rows(std::size_t{dw} * sh);
  for (std::uint32_t y = 0; y < sh; ++y) {
    const PremultipliedPixel* row = source.data() + std::size_t{y} * sw;
    for (std::uint32_t x = 0; x < dw; ++x) {
      PremultipliedPixel sum;
      const FilterWeights& fw = across[x];
      // The index stays inside the row because resample_weights limits each window to the source
      // length.
      for (std::size_t k = 0; k < fw.weights.size(); ++k)
        accumulate(sum, row[fw.first + k], fw.weights[k]);
      rows[std::size_t{y} * dw + x] = sum;
    }
  }
  std::vector<std::uint8_t> out(std::size_t{dw} * dh * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
    const FilterWeights& fw = down[y];
    for (std::uint32_t x = 0; x < dw; ++x) {
      PremultipliedPixel sum;
      for (std::size_t k = 0; k < fw.weights.size(); ++k) {
        accumulate(sum, rows[(fw.first + k) * dw + x], fw.weights[k]);
      }
      std::uint8_t* px = out.data() + (std::size_t{y} * dw + x) * 4;
      const float alpha = std::clamp(sum.a, 0.0f, 1.0f);
      const std::uint8_t alpha_byte = byte_from(alpha * 255.0f);
      // This also guards the divisions below: a byte above 0 means alpha is at least about 0.002.
      if (alpha_byte == 0) continue;  // stays (0, 0, 0, 0)
      // Divided by the limited float alpha, not by the alpha byte over 255.
      px[0] = byte_from(sum.r / alpha);
      px[1] = byte_from(sum.g / alpha);
      px[2] = byte_from(sum.b / alpha);
      px[3] = alpha_byte;
    }
  }
  return out;
}

}  // namespace kinu::app::logo
