/*
 * Checks encode_png and decode_png against each other and against files written by libpng
 * directly. The round trip feeds the encoder's output to the decoder and expects the same RGBA
 * bytes back. Other layouts come from write_raw_png, so their expected pixels do not depend on the
 * encoder. Refusals are returned as error values, and the tests check how their messages begin or,
 * for a size over the limit, the whole text.
 */
#include "util/png.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace kinu::io {
namespace {

// Four bytes per pixel, with alpha varying like the colours: the first pixel is 0, 7, 14, 22. A
// decoder that premultiplied or forced alpha to 255 would fail the exact comparison.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
  return px;
}

// Writes a PNG of any colour type and depth through libpng itself, for decoder fixtures.
std::vector<std::uint8_t> write_raw_png(std::uint32_t w, std::uint32_t h, int depth, int type,
                                        const std::vector<std::uint8_t>& rows_bytes,
                                        const std::vector<png_color>& palette = {},
                                        const std::vector<png_byte>& trns = {}) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  // Writes the header chunks, so the palette and transparency must be set before this call.
  png_write_info(png, info);
  // The row length is derived from the data, so rows_bytes must hold h rows of equal length,
  // already packed as the file stores them.
  const std::size_t stride = rows_bytes.size() / h;
  for (std::uint32_t y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(rows_bytes.data() + y * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(Png, TileRoundTripsExactly) {
  for (bool fast : {true, false}) {
    const auto px = pattern(256, 256);
    auto encoded = encode_png(256, 256, px, fast);
    ASSERT_TRUE(encoded.has_value());
    auto decoded = decode_png(*encoded, 256);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->width, 256u);
    EXPECT_EQ(decoded->height, 256u);
    EXPECT_EQ(decoded->rgba, px);
  }
}

TEST(Png, EncodeRefusals) {
  const auto px = pattern(4, 4);
  auto short_buffer = encode_png(4, 4, std::span(px).first(px.size() - 1), true);
  ASSERT_FALSE(short_buffer.has_value());
  EXPECT_TRUE(short_buffer.error().message.starts_with("PNG encode: "));
  // The empty buffer matches 0 * 4 * 4 bytes, so it is the zero width itself that must be refused.
  auto zero = encode_png(0, 4, {}, true);
  ASSERT_FALSE(zero.has_value());
  EXPECT_TRUE(zero.error().message.starts_with("PNG encode: "));
}

TEST(Png, DecodeExpandsOtherFormats) {
  // grey without alpha
  auto grey = decode_png(write_raw_png(2, 1, 8, PNG_COLOR_TYPE_GRAY, {10, 200}), 16);
  ASSERT_TRUE(grey.has_value());
  EXPECT_EQ(grey->rgba, (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));

  // palette with transparency
  auto pal = decode_png(
      write_raw_png(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {50}), 16);
  ASSERT_TRUE(pal.has_value());
  // Index 0 takes the listed alpha 50; index 1 is past the end of the one-entry list and comes out
  // opaque.
  EXPECT_EQ(pal->rgba, (std::vector<std::uint8_t>{1, 2, 3, 50, 4, 5, 6, 255}));

  // 16-bit keeps the high byte
  auto deep = decode_png(
      write_raw_png(1, 1, 16, PNG_COLOR_TYPE_RGB, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00}), 16);
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->rgba, (std::vector<std::uint8_t>{0x12, 0xAB, 0xFF, 255}));
}

TEST(Png, DecodeRefusals) {
  // One pixel over the limit of 256 in width only, while the height is well within it.
  auto wide = decode_png(*encode_png(257, 1, pattern(257, 1), true), 256);
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(wide.error().message, "PNG size 257x1 out of range");

  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto bad = decode_png(junk, 256);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().message.starts_with("PNG decode: "));

  auto truncated_bytes = *encode_png(16, 16, pattern(16, 16), false);
  // The signature survives the cut, so the decoder gets past it and must report the missing rest
  // as an error instead of returning a partial picture.
  truncated_bytes.resize(truncated_bytes.size() / 2);
  auto truncated = decode_png(truncated_bytes, 256);
  ASSERT_FALSE(truncated.has_value());
  EXPECT_TRUE(truncated.error().message.starts_with("PNG decode: "));
}

}  // namespace
}  // namespace kinu::io
