// Image decoding: each format, colour-profile stripping, premultiplying, size limits and texts.
#include <gif_lib.h>
// The JPEG library's header needs FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdlib>
#include <cstring>

#include "render.hpp"
#include "render_fixture.hpp"

namespace kinu::render {

namespace testing {

std::vector<std::uint8_t> encode_png_rgba(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

}  // namespace testing

namespace {

using namespace testing;

std::vector<std::uint8_t> jpeg_of(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(std::size_t{w} * 3);
  for (std::uint32_t x = 0; x < w; ++x) row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
  while (info.next_scanline < h) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Index 0 is red, 1 is transparent.
std::vector<std::uint8_t> gif_of(int w, int h, const std::vector<GifPixelType>& indices) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &err);
  GifColorType colors[2] = {{255, 0, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  const GifByteType control[4] = {1, 0, 0, 1};  // transparency on, index 1
  EGifPutExtension(gif, 0xF9, 4, control);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + y * w), w);
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

std::vector<std::uint8_t> webp_of(int w, int h, const std::vector<std::uint8_t>& rgba) {
  std::uint8_t* data = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &data);
  std::vector<std::uint8_t> out(data, data + size);
  WebPFree(data);
  return out;
}

std::uint32_t png_crc(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// A chunk inserted after IHDR (which ends at byte 33).
std::vector<std::uint8_t> with_chunk(std::vector<std::uint8_t> png, const char* type, std::vector<std::uint8_t> data,
                                     bool good_crc) {
  std::vector<std::uint8_t> chunk;
  const auto n = static_cast<std::uint32_t>(data.size());
  chunk = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
           static_cast<std::uint8_t>(n)};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  std::uint32_t crc = png_crc(chunk.data() + 4, chunk.size() - 4);
  if (!good_crc) crc ^= 0xFFFFu;
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> s));
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

TEST(Decode, PngPremultipliesAndStripsProfiles) {
  const std::vector<std::uint8_t> rgba{255, 128, 0, 128, 9, 9, 9, 0};
  const auto png = encode_png_rgba(2, 1, rgba);
  const auto plain = decode_bitmap(png);
  ASSERT_TRUE(plain) << plain.error();
  expect_pixels(*plain, {{{128, 64, 0, 128}, clear}});

  std::vector<std::uint8_t> profile{'p', 0, 0, 0x78, 0x9c, 1, 2, 3};  // name, method, damaged data
  for (const bool good_crc : {true, false}) {
    SCOPED_TRACE(good_crc);
    const auto with = decode_bitmap(with_chunk(png, "iCCP", profile, good_crc));
    ASSERT_TRUE(with) << with.error();
    EXPECT_EQ(*with, *plain);
  }
}

TEST(Decode, OtherFormats) {
  const auto jpeg = decode_bitmap(jpeg_of(8, 8, 200, 40, 90));
  ASSERT_TRUE(jpeg) << jpeg.error();
  EXPECT_EQ(jpeg->width(), 8u);
  expect_near(jpeg->pixel(3, 3), {200, 40, 90, 255}, 3);

  const auto gif = decode_bitmap(gif_of(2, 2, {0, 1, 1, 0}));
  ASSERT_TRUE(gif) << gif.error();
  expect_pixels(*gif, {{red, clear}, {clear, red}});

  const auto webp = decode_bitmap(webp_of(2, 1, {255, 128, 0, 128, 0, 0, 255, 255}));
  ASSERT_TRUE(webp) << webp.error();
  expect_pixels(*webp, {{{128, 64, 0, 128}, blue}});
}

TEST(Decode, LimitsAndUnknownBytes) {
  const std::string too_wide = "image is 16385 × 1 pixels; the limit is 16384 × 16384";
  const auto png = decode_bitmap(encode_png_rgba(16385, 1, std::vector<std::uint8_t>(16385 * 4)));
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), too_wide);
  const auto jpeg = decode_bitmap(jpeg_of(16385, 1, 0, 0, 0));
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error(), too_wide);
  const auto gif = decode_bitmap(gif_of(16385, 1, std::vector<GifPixelType>(16385)));
  ASSERT_FALSE(gif);
  EXPECT_EQ(gif.error(), too_wide);

  const std::vector<std::uint8_t> junk{'h', 'e', 'l', 'l', 'o'};
  const auto unknown = decode_bitmap(junk);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "the file is not a PNG, JPEG, GIF or WebP image");

  auto cut = encode_png_rgba(4, 4, std::vector<std::uint8_t>(64, 200));
  cut.resize(cut.size() - 20);  // IDAT and IEND cut short
  EXPECT_FALSE(decode_bitmap(cut));
}

}  // namespace
}  // namespace kinu::render
