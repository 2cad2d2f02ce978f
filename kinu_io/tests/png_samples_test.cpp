// PNG files of every colour type and bit depth, interlaced or not, with a gamma or colour-space
// chunk or none, with a transparency chunk or none: the image import's check, the renderer's
// decode and the project reader's decode all give the samples the file stores.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/asset.hpp"
#include "render.hpp"
#include "util/png.hpp"

namespace kinu::io {
namespace {

constexpr std::uint32_t width = 7;  // odd, so that packed rows end inside a byte
constexpr std::uint32_t height = 3;
constexpr std::uint32_t pixels = width * height;

enum class Tag { None, Linear, Gamma18, Srgb };

struct PngCase {
  int type = PNG_COLOR_TYPE_GRAY;
  int depth = 8;
  bool interlaced = false;
  Tag tag = Tag::None;
  bool transparent = false;

  std::string name() const {
    static const char* const types[] = {"grey", "?", "rgb", "palette", "grey+alpha", "?", "rgba"};
    static const char* const tags[] = {"no tag", "gAMA 1.0", "gAMA 1/1.8", "sRGB"};
    return std::string(types[type]) + " " + std::to_string(depth) + "-bit, " +
           (interlaced ? "interlaced, " : "") + tags[static_cast<int>(tag)] +
           (transparent ? ", tRNS" : "");
  }
  int channels() const {
    switch (type) {
      case PNG_COLOR_TYPE_RGB: return 3;
      case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
      case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
      default: return 1;  // grey, and a palette index
    }
  }
};

// The stored sample of channel c of pixel k: spread over the whole range, and 1 for the first
// pixel's first channel (where a gamma change shows most).
std::uint32_t sample(std::uint32_t k, int c, int depth) {
  const std::uint32_t mask = (1u << depth) - 1;
  const std::uint32_t step = depth == 16 ? 9973 : 37;
  return (k * step + static_cast<std::uint32_t>(c) * 101 + 1) & mask;
}

// A stored sample as 8 bits: low depths scaled to the full range, 16 bits by their high byte.
std::uint8_t as_8_bits(std::uint32_t v, int depth) {
  if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
  return static_cast<std::uint8_t>(v * 255 / ((1u << depth) - 1));
}

png_color palette_entry(std::uint32_t i) {
  return {static_cast<png_byte>(i * 53 + 10), static_cast<png_byte>(i * 97 + 7),
          static_cast<png_byte>(255 - i * 31)};
}
constexpr std::array<png_byte, 5> palette_alpha{0, 90, 255, 17, 200};

// The colour the transparency chunk of a grey or RGB file names: the second pixel's.
png_color_16 transparent_colour(const PngCase& c) {
  png_color_16 t{};
  t.gray = static_cast<png_uint_16>(sample(1, 0, c.depth));
  t.red = static_cast<png_uint_16>(sample(1, 0, c.depth));
  t.green = static_cast<png_uint_16>(sample(1, 1, c.depth));
  t.blue = static_cast<png_uint_16>(sample(1, 2, c.depth));
  return t;
}

// Straight R, G, B, A of every pixel as the file stores it.
std::vector<std::uint8_t> stored_rgba(const PngCase& c) {
  std::vector<std::uint8_t> out;
  const png_color_16 t = transparent_colour(c);
  for (std::uint32_t k = 0; k < pixels; ++k) {
    const auto s = [&](int ch) { return sample(k, ch, c.depth); };
    const auto b = [&](int ch) { return as_8_bits(s(ch), c.depth); };
    switch (c.type) {
      case PNG_COLOR_TYPE_GRAY: {
        const bool clear = c.transparent && s(0) == t.gray;
        out.insert(out.end(), {b(0), b(0), b(0), std::uint8_t(clear ? 0 : 255)});
        break;
      }
      case PNG_COLOR_TYPE_RGB: {
        const bool clear = c.transparent && s(0) == t.red && s(1) == t.green && s(2) == t.blue;
        out.insert(out.end(), {b(0), b(1), b(2), std::uint8_t(clear ? 0 : 255)});
        break;
      }
      case PNG_COLOR_TYPE_PALETTE: {
        const png_color e = palette_entry(s(0));
        const bool listed = c.transparent && s(0) < palette_alpha.size();
        out.insert(out.end(),
                   {e.red, e.green, e.blue, listed ? palette_alpha[s(0)] : png_byte(255)});
        break;
      }
      case PNG_COLOR_TYPE_GRAY_ALPHA: out.insert(out.end(), {b(0), b(0), b(0), b(1)}); break;
      default: out.insert(out.end(), {b(0), b(1), b(2), b(3)}); break;
    }
  }
  return out;
}

std::vector<std::uint8_t> premultiplied(std::vector<std::uint8_t> rgba) {
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    for (std::size_t k = 0; k < 3; ++k)
      rgba[i + k] = static_cast<std::uint8_t>((rgba[i + k] * rgba[i + 3] + 127) / 255);
  }
  return rgba;
}

// The rows as the file stores them: samples below 8 bits packed from the high bit, 16-bit
// samples big-endian.
std::vector<std::uint8_t> packed_rows(const PngCase& c) {
  const std::size_t row_bits = std::size_t{width} * c.channels() * c.depth;
  const std::size_t stride = (row_bits + 7) / 8;
  std::vector<std::uint8_t> out(stride * height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::size_t bit = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int ch = 0; ch < c.channels(); ++ch, bit += c.depth) {
        const std::uint32_t v = sample(y * width + x, ch, c.depth);
        std::uint8_t* at = out.data() + y * stride + bit / 8;
        if (c.depth == 16) {
          at[0] = static_cast<std::uint8_t>(v >> 8);
          at[1] = static_cast<std::uint8_t>(v);
        } else {
          at[0] |= static_cast<std::uint8_t>(v << (8 - c.depth - bit % 8));
        }
      }
    }
  }
  return out;
}

void append_bytes(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

struct WriteRequest {
  const PngCase* c = nullptr;
  const png_color* palette = nullptr;
  int palette_size = 0;
  const png_color_16* transparent = nullptr;
  png_bytepp rows = nullptr;
};

// libpng may leave this frame by its error jump: no C++ objects in it.
bool write_png(std::vector<std::uint8_t>* out, const WriteRequest& r) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_bytes, nullptr);
  png_set_IHDR(png, info, width, height, r.c->depth, r.c->type,
               r.c->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (r.palette) png_set_PLTE(png, info, r.palette, r.palette_size);
  if (r.c->transparent) {
    if (r.c->type == PNG_COLOR_TYPE_PALETTE) {
      // No more entries than the palette has.
      const int listed = std::min(static_cast<int>(palette_alpha.size()), r.palette_size);
      png_set_tRNS(png, info, palette_alpha.data(), listed, nullptr);
    } else {
      png_set_tRNS(png, info, nullptr, 0, r.transparent);
    }
  }
  switch (r.c->tag) {
    case Tag::None: break;
    case Tag::Linear: png_set_gAMA_fixed(png, info, 100000); break;
    case Tag::Gamma18: png_set_gAMA_fixed(png, info, 55556); break;
    case Tag::Srgb: png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL); break;
  }
  png_write_info(png, info);
  png_write_image(png, r.rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::vector<std::uint8_t> png_of(const PngCase& c) {
  std::vector<std::uint8_t> rows = packed_rows(c);
  std::vector<png_bytep> row_starts(height);
  for (std::uint32_t y = 0; y < height; ++y)
    row_starts[y] = rows.data() + y * (rows.size() / height);
  std::vector<png_color> palette;
  if (c.type == PNG_COLOR_TYPE_PALETTE) {
    for (std::uint32_t i = 0; i < (1u << c.depth); ++i) palette.push_back(palette_entry(i));
  }
  const png_color_16 transparent = transparent_colour(c);
  WriteRequest request{&c, palette.empty() ? nullptr : palette.data(),
                       static_cast<int>(palette.size()), &transparent, row_starts.data()};
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(write_png(&out, request));
  return out;
}

std::vector<PngCase> every_case() {
  struct Layout {
    int type;
    std::vector<int> depths;
    bool may_have_trns;
  };
  const Layout layouts[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
      {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
  };
  std::vector<PngCase> cases;
  for (const Layout& l : layouts) {
    for (const int depth : l.depths) {
      for (const bool interlaced : {false, true}) {
        for (const Tag tag : {Tag::None, Tag::Linear, Tag::Gamma18, Tag::Srgb}) {
          for (const bool transparent : {false, true}) {
            if (transparent && !l.may_have_trns) continue;
            cases.push_back({l.type, depth, interlaced, tag, transparent});
          }
        }
      }
    }
  }
  return cases;
}

TEST(PngSamples, EveryLayoutDecodesToItsStoredSamples) {
  const std::vector<PngCase> cases = every_case();
  ASSERT_EQ(cases.size(), 208u);
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name());
    const std::vector<std::uint8_t> bytes = png_of(c);
    const std::vector<std::uint8_t> straight = stored_rgba(c);
    const std::vector<std::uint8_t> premultiplied_pixels = premultiplied(straight);

    // The import's check decodes the file as the renderer will.
    auto imported = import_image_asset(bytes, "ramp", "ramp.png");
    ASSERT_TRUE(imported) << io_error_text(imported.error());
    EXPECT_EQ(std::get<core::AssetKind::Bitmap>(imported->kind.type),
              (core::AssetKind::Bitmap{width, height}));
    const auto decoded = render::decode_bitmap(*imported->content);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->rgba(), premultiplied_pixels);

    // The renderer draws the imported image, unscaled, onto a transparent picture.
    core::Document doc;
    auto asset = std::make_shared<core::Asset>(std::move(*imported));
    asset->id = core::AssetId{1};
    doc.assets[asset->id] = asset;
    core::BitmapElement bitmap;
    bitmap.asset = asset->id;
    core::EvalItem item;
    item.element = std::make_shared<core::Element>(core::Element{bitmap});
    core::EvalScene scene;
    scene.items.push_back(item);
    render::RenderCache cache = render::new_render_cache();
    auto picture = render::Pixmap::create(width, height);
    ASSERT_TRUE(picture);
    render::render_frame(cache, doc, scene, core::Affine{}, *picture, {});
    EXPECT_EQ(cache.notes, std::vector<std::string>{});
    EXPECT_EQ(picture->rgba(), premultiplied_pixels);

    // The project reader's decoder keeps the same samples, straight.
    const auto read = decode_png(bytes, 65'535);
    ASSERT_TRUE(read) << io_error_text(read.error());
    EXPECT_EQ(read->rgba, straight);
  }
}

}  // namespace
}  // namespace kinu::io
