// Colours typed as hexadecimal text, and hue, saturation and value turned into 8-bit RGB: the
// conversions of the colour picker and the colour field.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kinu::app::colour {

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb8&) const = default;
};

// "#1a2b3c", "1A2B3C", "f80" (each digit doubled): white space around and one leading "#" are
// allowed; anything else, or any character outside ASCII, reads as no colour.
std::optional<Rgb8> parse_colour_text(std::string_view text);

// Hue in degrees (any value; taken modulo 360), saturation and value 0 … 1.
Rgb8 hsv_to_rgb8(float h, float s, float v);

}  // namespace kinu::app::colour
