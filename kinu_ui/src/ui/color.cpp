/*
 * Converts colours between straight and premultiplied 8-bit alpha in rounded integer steps, so
 * dividing alpha back out for the renderer may miss the original channel.
 */
#include "ui/color.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::ui {
namespace {

// Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
std::uint8_t mul_div255(unsigned c, unsigned a) {
  return static_cast<std::uint8_t>((c * a + 127) / 255);
}

}  // namespace

Color Color::from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
  if (a == 255) return {r, g, b, 255};
  return {mul_div255(r, a), mul_div255(g, a), mul_div255(b, a), a};
}

std::array<std::uint8_t, 4> Color::to_unmultiplied() const {
  if (a == 255) return {r, g, b, a};
  if (a == 0) return {0, 0, 0, 0};
  auto un = [this](std::uint8_t c) {
    // The cap stops a channel above its alpha from wrapping; 100 at alpha 128 gives 25564 / 128 =
    // 199.
    return static_cast<std::uint8_t>(std::min(255u, (static_cast<unsigned>(c) * 255 + a / 2) / a));
  };
  return {un(r), un(g), un(b), a};
}

std::uint32_t Color::to_imgui() const {
  const auto s = to_unmultiplied();
  return static_cast<std::uint32_t>(s[0]) | static_cast<std::uint32_t>(s[1]) << 8 |
         static_cast<std::uint32_t>(s[2]) << 16 | static_cast<std::uint32_t>(s[3]) << 24;
}

Color Color::multiplied(float factor) const {
  if (!(factor > 0)) return transparent;  // also catches NaN
  if (factor >= 1) return *this;
  auto scale = [factor](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::lround(c * factor));
  };
  // Alpha shrinks with the channels, which keeps the result premultiplied.
  return {scale(r), scale(g), scale(b), scale(a)};
}

Color Color::faded_towards(Color t) const {
  auto mid = [](std::uint8_t x, std::uint8_t y) {
    // The sum is an int, so it cannot wrap; 0 and 255 meet at 128.
    return static_cast<std::uint8_t>((x + y + 1) / 2);
  };
  return {mid(r, t.r), mid(g, t.g), mid(b, t.b), mid(a, t.a)};
}

// Run once per buffer: a second pass would darken translucent pixels again.
void premultiply_rgba(std::uint8_t* rgba, std::size_t pixel_count) {
  for (std::size_t i = 0; i < pixel_count; ++i, rgba += 4) {
    const unsigned a = rgba[3];
    if (a == 255) continue;
    rgba[0] = mul_div255(rgba[0], a);
    rgba[1] = mul_div255(rgba[1], a);
    rgba[2] = mul_div255(rgba[2], a);
  }
}

}  // namespace kinu::ui
