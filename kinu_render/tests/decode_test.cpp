// Image decoding: each format, colour-profile stripping, premultiplying, size limits and texts,
// headers refused before their pixmap is allocated, and the inputs kept from fuzzing.
#include <gif_lib.h>
// The JPEG library's header needs FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "alloc_probe.hpp"
#include "render.hpp"
#include "render_fixture.hpp"

namespace kinu::render {

namespace {

using namespace testing;

std::vector<std::uint8_t> jpeg_of(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b) {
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
  for (int y = 0; y < h; ++y)
    EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + y * w), w);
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
std::vector<std::uint8_t> with_chunk(std::vector<std::uint8_t> png, const char* type,
                                     std::vector<std::uint8_t> data, bool good_crc) {
  std::vector<std::uint8_t> chunk;
  const auto n = static_cast<std::uint32_t>(data.size());
  chunk = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
           static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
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
  ASSERT_TRUE(plain) << plain.error().text;
  expect_pixels(*plain, {{{128, 64, 0, 128}, clear}});

  std::vector<std::uint8_t> profile{'p', 0, 0, 0x78, 0x9c, 1, 2, 3};  // name, method, damaged data
  for (const bool good_crc : {true, false}) {
    SCOPED_TRACE(good_crc);
    const auto with = decode_bitmap(with_chunk(png, "iCCP", profile, good_crc));
    ASSERT_TRUE(with) << with.error().text;
    EXPECT_EQ(*with, *plain);
  }
}

TEST(Decode, OtherFormats) {
  const auto jpeg = decode_bitmap(jpeg_of(8, 8, 200, 40, 90));
  ASSERT_TRUE(jpeg) << jpeg.error().text;
  EXPECT_EQ(jpeg->width(), 8u);
  expect_near(jpeg->pixel(3, 3), {200, 40, 90, 255}, 3);

  const auto gif = decode_bitmap(gif_of(2, 2, {0, 1, 1, 0}));
  ASSERT_TRUE(gif) << gif.error().text;
  expect_pixels(*gif, {{red, clear}, {clear, red}});

  const auto webp = decode_bitmap(webp_of(2, 1, {255, 128, 0, 128, 0, 0, 255, 255}));
  ASSERT_TRUE(webp) << webp.error().text;
  expect_pixels(*webp, {{{128, 64, 0, 128}, blue}});
}

TEST(Decode, LimitsAndUnknownBytes) {
  const std::string too_wide = "image is 16385 × 1 pixels; the limit is 16384 × 16384";
  const auto png = decode_bitmap(encode_png_rgba(16385, 1, std::vector<std::uint8_t>(16385 * 4)));
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().text, too_wide);
  const auto jpeg = decode_bitmap(jpeg_of(16385, 1, 0, 0, 0));
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error().text, too_wide);
  const auto gif = decode_bitmap(gif_of(16385, 1, std::vector<GifPixelType>(16385)));
  ASSERT_FALSE(gif);
  EXPECT_EQ(gif.error().text, too_wide);
  for (const auto* refused : {&png, &jpeg, &gif})
    EXPECT_EQ(refused->error().kind, RenderError::Kind::TooLarge);

  const std::vector<std::uint8_t> junk{'h', 'e', 'l', 'l', 'o'};
  const auto unknown = decode_bitmap(junk);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(),
            RenderError::unsupported("the file is not a PNG, JPEG, GIF or WebP image"));

  auto cut = encode_png_rgba(4, 4, std::vector<std::uint8_t>(64, 200));
  cut.resize(cut.size() - 20);  // IDAT and IEND cut short
  EXPECT_FALSE(decode_bitmap(cut));
}

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t png_signature_bytes[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

void put_be32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_le16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_le32(Bytes& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

void put_png_chunk(Bytes& out, const char* type, const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, png_crc(out.data() + start, out.size() - start));
}

// A 16384 × 16384 screen and no image at all.
Bytes gif_screen_only() {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  put_le16(out, 16384);
  put_le16(out, 16384);
  out.insert(out.end(), {0, 0, 0, 0x3B});  // no colour table, background, aspect, trailer
  return out;
}

// The screen and an image descriptor of the same size, then the end of the file.
Bytes gif_descriptor_only() {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  put_le16(out, 16384);
  put_le16(out, 16384);
  out.insert(out.end(), {0x80, 0, 0, 255, 0, 0, 0, 0, 255});  // two colours
  out.push_back(0x2C);
  put_le16(out, 0);
  put_le16(out, 0);
  put_le16(out, 16384);
  put_le16(out, 16384);
  out.insert(out.end(), {0, 2});  // no local table; LZW code size
  return out;
}

// A progressive header of 16000 × 16000 pixels whose first scan needs quantization table 1,
// which is never defined.
Bytes jpeg_missing_table() {
  Bytes out{0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0x00};
  out.insert(out.end(), 64, 1);  // table 0
  out.insert(out.end(),
             {0xFF, 0xC2, 0, 17, 8, 0x3E, 0x80, 0x3E, 0x80, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
  out.insert(out.end(), {0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
  out.insert(out.end(), {0x12, 0x34, 0xFF, 0xD9});
  return out;
}

// A 16384 × 16384 RGBA header followed by a few bytes of image data.
Bytes png_short_data() {
  Bytes out(std::begin(png_signature_bytes), std::end(png_signature_bytes));
  Bytes ihdr;
  put_be32(ihdr, 16384);
  put_be32(ihdr, 16384);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  put_png_chunk(out, "IHDR", ihdr);
  put_png_chunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
  put_png_chunk(out, "IEND", {});
  return out;
}

// A lossless 16384 × 16384 header in a file whose RIFF header declares far more than it holds.
Bytes webp_cut_short() {
  Bytes out{'R', 'I', 'F', 'F'};
  put_le32(out, 100'000);
  out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  put_le32(out, 5);
  out.push_back(0x2F);
  put_le32(out, 0x0FFF'FFFF);  // width − 1 and height − 1, 14 bits each
  return out;
}

// A lossless image of one colour, (10, 200, 30, 255), as the encoder writes it at 16 × 16: a
// palette of one entry and codes of one symbol each, so that no pixel takes a bit and the header
// alone sets the size. Here it declares `w` × `h` instead.
Bytes webp_one_colour(std::uint32_t w, std::uint32_t h) {
  Bytes out = {'R',  'I',  'F',  'F',  0x1e, 0x00, 0x00, 0x00, 'W',  'E',  'B',  'P',  'V',
               'P',  '8',  'L',  0x11, 0x00, 0x00, 0x00, 0x2f, 0x0f, 0xc0, 0x03, 0x00, 0x07,
               0x50, 0xe4, 0x2a, 0xd4, 0xa3, 0xff, 0x81, 0x88, 0xe8, 0x7f, 0x00, 0x00};
  constexpr std::size_t size_field = 21;  // width − 1 and height − 1, 14 bits each, then 4 more
  const std::uint32_t rest = out[size_field + 3] & 0xF0u;
  const std::uint32_t field = (w - 1) | ((h - 1) << 14) | (rest << 24);
  for (int i = 0; i < 4; ++i) out[size_field + i] = static_cast<std::uint8_t>(field >> (8 * i));
  return out;
}

// That image at 13955 × 8631 with one bit of its codes flipped.
Bytes webp_damaged_codes() {
  Bytes out = webp_one_colour(13955, 8631);
  out[33] ^= 1;
  return out;
}

void put_le24(Bytes& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  out.push_back(static_cast<std::uint8_t>(v >> 16));
}

void put_riff_chunk(Bytes& out, const char* type, const Bytes& data) {
  out.insert(out.end(), type, type + 4);
  put_le32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
}

struct AnimationFrame {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;  // x and y even, as the format stores them halved
  Bytes still;                               // a still file whose image chunk the frame carries
};

// An animated file of `frames` on a w × h canvas, each frame alpha-blended onto the last.
Bytes webp_animation(std::uint32_t w, std::uint32_t h, const std::vector<AnimationFrame>& frames) {
  Bytes body{'W', 'E', 'B', 'P'};
  Bytes vp8x{0x12, 0, 0, 0};  // animation and alpha
  put_le24(vp8x, w - 1);
  put_le24(vp8x, h - 1);
  put_riff_chunk(body, "VP8X", vp8x);
  put_riff_chunk(body, "ANIM",
                 {0xFF, 0xFF, 0xFF, 0xFF, 0, 0});  // an opaque white background; loops forever
  for (const AnimationFrame& f : frames) {
    Bytes anmf;
    put_le24(anmf, f.x / 2);
    put_le24(anmf, f.y / 2);
    put_le24(anmf, f.w - 1);
    put_le24(anmf, f.h - 1);
    put_le24(anmf, 100);  // milliseconds
    anmf.push_back(0);
    constexpr std::size_t riff_and_form = 12;
    anmf.insert(anmf.end(), f.still.begin() + riff_and_form, f.still.end());
    put_riff_chunk(body, "ANMF", anmf);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  put_le32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Decoders refuse a header whose image is not there without allocating its pixmap first.
TEST(Decode, HeadersWithoutTheirImageAllocateLittle) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  const Row rows[] = {
      {"gif screen only", gif_screen_only(), "GIF file holds no image"},
      {"gif descriptor only", gif_descriptor_only(), "Failed to read from given file"},
      {"jpeg missing table", jpeg_missing_table(), "Quantization table 0x01 was not defined"},
      {"png short data", png_short_data(), "Not enough image data"},
      {"webp cut short", webp_cut_short(), "the WebP data ends too early"},
      {"webp damaged codes", webp_damaged_codes(), "the WebP data is damaged"},
      {"webp animation of damaged codes",
       webp_animation(13955, 8631, {{0, 0, 13955, 8631, webp_damaged_codes()}}),
       "the WebP data is damaged"},
      {"webp animation without frames", webp_animation(8192, 8192, {}), "the WebP data is damaged"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PeakAllocation probe;
    const auto decoded = decode_bitmap(row.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text, row.error);
    EXPECT_LT(probe.peak_bytes(), 4 * mib);
  }

  // The probe sees a real image's pixmap.
  const auto png = encode_png_rgba(512, 512, std::vector<std::uint8_t>(512 * 512 * 4, 7));
  PeakAllocation probe;
  ASSERT_TRUE(decode_bitmap(png));
  EXPECT_GE(probe.peak_bytes(), 512 * 512 * 4);
}

// A large valid image from a few bytes is no damage: it decodes whole.
TEST(Decode, WebpOfOneColourDecodesAtAnySize) {
  const auto small = decode_bitmap(webp_one_colour(16, 16));
  ASSERT_TRUE(small) << small.error().text;
  EXPECT_EQ(small->pixel(15, 15), (core::Rgba8{10, 200, 30, 255}));

  const auto large = decode_bitmap(webp_one_colour(8192, 8192));
  ASSERT_TRUE(large) << large.error().text;
  EXPECT_EQ(large->width(), 8192u);
  EXPECT_EQ(large->height(), 8192u);
  for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{8191u, 0u}, std::pair{4000u, 5000u},
                             std::pair{8191u, 8191u}}) {
    EXPECT_EQ(large->pixel(x, y), (core::Rgba8{10, 200, 30, 255})) << x << ", " << y;
  }
}

// An animation decodes to its first frame, placed on a transparent canvas whatever the
// background colour; later frames are not drawn.
TEST(Decode, AnimatedWebpGivesItsFirstFrame) {
  const Bytes first = webp_of(2, 2, {255, 0, 0, 255, 255, 128, 0, 128, 0, 0, 255, 255, 0, 0, 0, 0});
  const Bytes second = webp_of(6, 2, std::vector<std::uint8_t>(6 * 2 * 4, 90));
  const auto decoded =
      decode_bitmap(webp_animation(6, 2, {{2, 0, 2, 2, first}, {0, 0, 6, 2, second}}));
  ASSERT_TRUE(decoded) << decoded.error().text;
  expect_pixels(*decoded, {{clear, clear, red, {128, 64, 0, 128}, clear, clear},  //
                           {clear, clear, blue, clear, clear, clear}});

  // A cut file is refused as a still one is, before the demuxer sees it.
  Bytes cut = webp_animation(6, 2, {{2, 0, 2, 2, first}, {0, 0, 6, 2, second}});
  cut.resize(cut.size() - 10);
  const auto refused = decode_bitmap(cut);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "the WebP data ends too early");

  // The canvas is held to the limits as a still image is.
  const auto too_wide =
      decode_bitmap(webp_animation(16385, 1, {{0, 0, 1, 1, webp_of(1, 1, {0, 0, 255, 255})}}));
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(too_wide.error().text, "image is 16385 × 1 pixels; the limit is 16384 × 16384");
}

void png16_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// libpng may leave this frame by its error jump: no C++ objects in it.
bool png16_write(Bytes* out, std::uint32_t w, std::uint32_t h, int color_type, int interlace,
                 const png_color_16* transparent, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, png16_append, nullptr);
  png_set_IHDR(png, info, w, h, 16, color_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (transparent) png_set_tRNS(png, info, nullptr, 0, transparent);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A 16-bit file, with no gamma or colour chunk, of w × h pixels of `samples` (each pixel's
// channels in the file's order).
Bytes png16_of(std::uint32_t w, std::uint32_t h, int color_type, int interlace,
               const std::vector<std::uint16_t>& samples,
               const png_color_16* transparent = nullptr) {
  std::vector<std::uint8_t> big_endian;
  for (const std::uint16_t v : samples)
    big_endian.insert(big_endian.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
  const std::size_t stride = big_endian.size() / h;
  std::vector<png_bytep> rows(h);
  for (std::uint32_t y = 0; y < h; ++y) rows[y] = big_endian.data() + y * stride;
  Bytes out;
  EXPECT_TRUE(png16_write(&out, w, h, color_type, interlace, transparent, rows.data()));
  return out;
}

// 16-bit samples keep their high byte, with no gamma change: 0x12FF stays 18 where a reader that
// took it for linear light would show 78.
TEST(Decode, SixteenBitPngKeepsTheHighBytes) {
  png_color_16 transparent{};
  transparent.red = 0x0001, transparent.green = 0x7F7F, transparent.blue = 0xFFFF;
  struct Row {
    const char* name;
    Bytes png;
    std::vector<std::vector<core::Rgba8>> expected;
  };
  const Row rows[] = {
      {"rgb",
       png16_of(2, 1, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                {0x12FF, 0x80C0, 0xFE01, 0x0001, 0x7F7F, 0xFFFF}),
       {{{18, 128, 254, 255}, {0, 127, 255, 255}}}},
      {"rgba",
       png16_of(2, 1, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                {0x12FF, 0x80C0, 0xFE01, 0xFF34, 0x80C0, 0x4000, 0x12FF, 0x80FF}),
       {{{18, 128, 254, 255}, {64, 32, 9, 128}}}},  // (128, 64, 18) at alpha 128, premultiplied
      {"grey",
       png16_of(2, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, {0x12FF, 0x7F7F}),
       {{{18, 18, 18, 255}, {127, 127, 127, 255}}}},
      {"grey and alpha",
       png16_of(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                {0x12FF, 0xFF00, 0xFE01, 0xFFFF}),
       {{{18, 18, 18, 255}, {254, 254, 254, 255}}}},
      {"rgb with a transparent colour",
       png16_of(2, 1, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                {0x12FF, 0x80C0, 0xFE01, 0x0001, 0x7F7F, 0xFFFF}, &transparent),
       {{{18, 128, 254, 255}, clear}}},
      {"interlaced rgba",
       png16_of(3, 2, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7,
                {0x12FF, 0x80C0, 0xFE01, 0xFFFF, 0x0001, 0x7F7F,
                 0xFFFF, 0xFF80, 0xC3A5, 0x0100, 0x55AA, 0xFFFF,  //
                 0x7F7F, 0x0001, 0x12FF, 0xFFFF, 0xFE01, 0xFE01,
                 0xFE01, 0xFFFF, 0x0000, 0x0000, 0x0000, 0xFFFF}),
       {{{18, 128, 254, 255}, {0, 127, 255, 255}, {195, 1, 85, 255}},
        {{127, 0, 18, 255}, {254, 254, 254, 255}, {0, 0, 0, 255}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = decode_bitmap(row.png);
    ASSERT_TRUE(decoded) << decoded.error().text;
    expect_pixels(*decoded, row.expected);
  }

  auto cut = png16_of(2, 1, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      {0x12FF, 0x80C0, 0xFE01, 0x0001, 0x7F7F, 0xFFFF});
  cut.resize(cut.size() - 16);  // IDAT's last bytes and IEND cut off
  EXPECT_FALSE(decode_bitmap(cut));
}

// A JPEG whose scan is cut short still decodes, as the decoder makes it: the rows it has data for
// come out as written, the rest as the decoder fills them.
TEST(Decode, JpegCutShortKeepsItsRows) {
  auto jpeg = jpeg_of(64, 64, 200, 40, 90);
  constexpr std::uint8_t start_of_scan[] = {0xFF, 0xDA};
  const auto scan =
      std::search(jpeg.begin(), jpeg.end(), std::begin(start_of_scan), std::end(start_of_scan));
  ASSERT_NE(scan, jpeg.end());
  const auto scan_at = static_cast<std::size_t>(scan - jpeg.begin());
  jpeg.resize(scan_at + (jpeg.size() - scan_at) / 2);
  const auto decoded = decode_bitmap(jpeg);
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->width(), 64u);
  EXPECT_EQ(decoded->height(), 64u);
  expect_near(decoded->pixel(1, 1), {200, 40, 90, 255}, 3);
}

// Every input fuzzing once found costly or faulty is decoded or refused within a small budget.
TEST(Decode, KeptFuzzInputs) {
  const std::filesystem::path folder = std::filesystem::path(KINU_FUZZ_REGRESSIONS) / "bitmap";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PeakAllocation probe;
    static_cast<void>(
        decode_bitmap(bytes));  // refused or decoded: either is fine, so long as it is cheap
    EXPECT_LT(probe.peak_bytes(), 64 * mib);
    ++count;
  }
  EXPECT_GE(count, 2u);
}

}  // namespace
}  // namespace kinu::render
