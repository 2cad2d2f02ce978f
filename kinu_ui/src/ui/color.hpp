// The toolkit's colour: 8-bit RGBA with premultiplied alpha, converted to
// straight alpha only where the immediate-mode renderer needs it.
#pragma once

#include <array>
#include <cstdint>

namespace kinu::ui {

struct Color {
  std::uint8_t r = 0;  // premultiplied
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Color from_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  static constexpr Color gray(std::uint8_t l) { return {l, l, l, 255}; }
  // The components must already be premultiplied (none above `a`).
  static constexpr Color from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                            std::uint8_t a) {
    return {r, g, b, a};
  }
  // Each channel becomes round(c · a / 255).
  static Color from_rgba_unmultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a);
  static Color black_alpha(std::uint8_t a) { return {0, 0, 0, a}; }

  bool is_transparent() const { return a == 0; }
  // Straight RGBA; a fully transparent colour gives (0, 0, 0, 0).
  std::array<std::uint8_t, 4> to_unmultiplied() const;
  // The straight-alpha packed form (red in the low byte) the renderer's vertices use.
  std::uint32_t to_imgui() const;
  // Every channel scaled by a factor in 0..1 (opacity).
  Color multiplied(float factor) const;
  // Halfway towards another colour, channel by channel.
  Color faded_towards(Color target) const;

  bool operator==(const Color&) const = default;

  static const Color transparent;
  static const Color black;
  static const Color white;
};

inline constexpr Color Color::transparent{0, 0, 0, 0};
inline constexpr Color Color::black{0, 0, 0, 255};
inline constexpr Color Color::white{255, 255, 255, 255};

// Straight RGBA pixels to premultiplied in place (textures and stage images).
void premultiply_rgba(std::uint8_t* rgba, std::size_t pixel_count);

}  // namespace kinu::ui
