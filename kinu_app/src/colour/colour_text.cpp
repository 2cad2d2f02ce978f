// Hexadecimal colour text and the HSV to RGB conversion.
#include "colour/colour_text.hpp"

#include <algorithm>
#include <cmath>

#include "text.hpp"

namespace kinu::app::colour {
namespace {

// Reads hexadecimal text into RGB bytes and converts hue, saturation and value into the same
// bytes. The parser trims and measures the text, then passes each character through hex_digit, so
// one bad character rejects the whole text. The conversion picks one of six hue sectors, works in
// floats and rounds only at the end, through channel_byte. Nothing is kept between calls.
std::optional<std::uint8_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

// round((c + m) × 255) within 0 … 255; a value that is not a number gives 0.
std::uint8_t channel_byte(float unit) {
  const float scaled = std::round(unit * 255.0f);
  // The negated test also catches a value that is not a number, which must not reach the cast.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

}  // namespace

std::optional<Rgb8> parse_colour_text(std::string_view text) {
  std::string_view rest = core::trim_white_space(text);
  if (rest.starts_with('#')) rest.remove_prefix(1);
  std::uint8_t digits[6] = {};
  // This must precede the loop, because digits has room for six entries.
  if (rest.size() != 3 && rest.size() != 6) return std::nullopt;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto d = hex_digit(rest[i]);
    if (!d) return std::nullopt;
    digits[i] = *d;
  }
  if (rest.size() == 3) {
    // Times 17 is the digit written twice: "f80" gives 15, 8, 0 and so 255, 136, 0.
    return Rgb8{static_cast<std::uint8_t>(digits[0] * 17),
                static_cast<std::uint8_t>(digits[1] * 17),
                static_cast<std::uint8_t>(digits[2] * 17)};
  }
  return Rgb8{static_cast<std::uint8_t>(digits[0] * 16 + digits[1]),
              static_cast<std::uint8_t>(digits[2] * 16 + digits[3]),
              static_cast<std::uint8_t>(digits[4] * 16 + digits[5])};
}

Rgb8 hsv_to_rgb8(float h, float s, float v) {
  // fmod keeps the sign, so -30 stays -30 and the next line makes it 330.
  float turn = std::isfinite(h) ? std::fmod(h, 360.0f) : 0.0f;
  if (turn < 0.0f) turn += 360.0f;
  const float sector_pos = turn / 60.0f;
  // A hue just below 0 can round up to a full turn; that sector is the last one.
  const int sector = std::clamp(static_cast<int>(sector_pos), 0, 5);
  // Hue 30 at full saturation and value: sector_pos is 0.5, c is 1, x is 0.5 and m is 0, giving
  // 255, 128, 0.
  const float c = s * v;
  const float x = c * (1.0f - std::abs(std::fmod(sector_pos, 2.0f) - 1.0f));
  const float m = v - c;
  float r = 0.0f, g = 0.0f, b = 0.0f;
  switch (sector) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  return {channel_byte(r + m), channel_byte(g + m), channel_byte(b + m)};
}

}  // namespace kinu::app::colour
