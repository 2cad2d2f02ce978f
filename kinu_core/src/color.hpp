// Colours, frame rates and colour effects: the small value types every record uses, and their
// texts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kinu::core {

// Straight (not premultiplied) alpha.
struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  // "#rrggbb", or "#rrggbbaa" when alpha is not 255; lower-case hexadecimal.
  std::string to_text() const;
  bool operator==(const Rgba8&) const = default;
};

// Reads the text form, with or without the number sign; none when it is not a colour.
std::optional<Rgba8> parse_hex_color(std::string_view text);

// A frame rate as an exact ratio, so rates such as 30000/1001 keep their timing.
struct Fps {
  std::uint32_t num = 24;
  std::uint32_t den = 1;

  // "24", or "30000/1001 (29.970)" when the denominator is not 1.
  std::string to_text() const;
  bool operator==(const Fps&) const = default;
};

inline constexpr double fps_max = 1000.0;
inline constexpr double fps_min = 0.01;

// Reduces a rate and checks it lies in 0.01 … 1000 fps; the error is the user's sentence.
std::expected<Fps, std::string> check_fps(std::uint32_t num, std::uint32_t den);
// Reads a rate as typed: "24", "30000/1001", "29.97", "12.5".
std::expected<Fps, std::string> parse_fps(std::string_view text);

// Per channel red, green, blue, alpha: v = add + mul · (c / 255), clamped; `add` 1.0 is full
// intensity.
struct ColorFx {
  std::array<float, 4> mul{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<float, 4> add{0.0f, 0.0f, 0.0f, 0.0f};

  bool operator==(const ColorFx&) const = default;
};

// The identity effect returns the colour untouched without any arithmetic.
Rgba8 apply_color_fx(const ColorFx& fx, Rgba8 color);

}  // namespace kinu::core
