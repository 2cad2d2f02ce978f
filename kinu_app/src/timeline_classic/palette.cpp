// The Classic timeline's two palettes; colours with alpha are written premultiplied.
#include "timeline_classic/palette.hpp"

#include <cstdint>

namespace kinu::app::timeline_classic {
namespace {

// Holds the light and dark colour tables as compile-time constants and picks one by the theme
// flag. Two small helpers unpack hex literals into colours, one for opaque values and one for
// values with alpha, and the tables are written entirely through them.
constexpr ui::Color rgb(std::uint32_t v) {
  return ui::Color::from_rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v));
}
// rrggbbaa, already premultiplied.
constexpr ui::Color rgba(std::uint32_t v) {
  // A premultiplied channel can't exceed its alpha. In 0x152e555a, blue is 85 and alpha 90, which
  // stands for a straight blue of about 85 × 255 / 90 = 241.
  return ui::Color::from_premultiplied(
      static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
      static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

// Values are matched to fields by position alone, in the struct's declaration order. The
// static_assert beside the struct checks its size, not this order, so a field that is added or
// moved needs the same change in both tables.
constexpr ClassicTimelinePalette light{
    rgb(0xececec),    rgb(0xe0e0e0), rgb(0xd4d4d4), rgb(0xe8e8e8), rgb(0xf4f4f4), rgb(0x4b4b4b),
    rgb(0x5a5a5a),    rgb(0x969696), rgb(0xcdcdcd), rgb(0xb2b2b2), rgb(0xfcfcfc), rgb(0x787878),
    rgb(0x1e1e1e),    rgb(0x2d2d2d), rgb(0x282828), rgb(0xb4a1ee), rgb(0xe8a066), rgb(0xd8d8d8),
    rgb(0xcdcdcd),    rgb(0x8cb6f2), rgb(0xcbddf8), rgb(0x191919), rgb(0x050505), rgb(0x787878),
    rgb(0x5a5a5a),    rgb(0x5a5a5a), rgb(0x646464), rgb(0x323232), rgb(0x96bcec), rgb(0x3c82f0),
    rgba(0x152e555a), rgb(0x3c82f0), rgb(0x1473e6), rgb(0x2a82ee), rgb(0x3a8cf2), rgba(0x0d4b96a6),
    rgb(0xd6d6d6),    rgb(0xd03030), rgb(0x206ce0), rgb(0xd03030), rgb(0xd01c1c), rgb(0x141414),
    rgb(0x141414),    rgb(0x141414), rgb(0x2f8fff)};
constexpr ClassicTimelinePalette dark{
    rgb(0x323232),    rgb(0x2e2e2e), rgb(0x3b3b3b), rgb(0x282828), rgb(0x323232), rgb(0x8a8a8a),
    rgb(0x8f8f8f),    rgb(0x262626), rgb(0x2a2a2a), rgb(0x8f8f8f), rgb(0x5a5a5a), rgb(0x3c3c3c),
    rgb(0x252525),    rgb(0x2d2d2d), rgb(0x282828), rgb(0x7d5da1), rgb(0x9c693b), rgb(0x2d2d2d),
    rgb(0x292929),    rgb(0x355e8c), rgb(0x2b3e5a), rgb(0xcdcdcd), rgb(0xffffff), rgb(0x878787),
    rgb(0xa0a0a0),    rgb(0x8f8f8f), rgb(0x878787), rgb(0xd9d9d9), rgb(0x6c90b6), rgb(0x318ff1),
    rgba(0x324d7373), rgb(0x5aa0ff), rgb(0x3679c1), rgb(0x3680d1), rgb(0x3683d6), rgba(0x234f7ea6),
    rgb(0x4a4a4a),    rgb(0xbf2222), rgb(0x516ac6), rgb(0xe65050), rgb(0xe61419), rgb(0xcdcdcd),
    rgb(0x141414),    rgb(0xf5f5f5), rgb(0x2f8fff)};

}  // namespace

// Both tables have static storage, so the reference stays valid between frames and nothing is
// copied.
const ClassicTimelinePalette& classic_timeline_palette(bool dark_visuals) {
  return dark_visuals ? dark : light;
}

}  // namespace kinu::app::timeline_classic
