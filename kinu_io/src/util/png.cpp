#include "util/png.hpp"

#include <png.h>

#include <cstring>
#include <string>

namespace kinu::io {
namespace {

constexpr std::size_t decode_memory_limit_bytes = 67'108'864;

// libpng reports errors through longjmp; the message is kept here before the jump.
struct CodecState {
  std::string error;
  std::vector<std::uint8_t>* out = nullptr;
  std::span<const std::uint8_t> in;
  std::size_t read_pos = 0;
};

void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<CodecState*>(png_get_error_ptr(png));
  state->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<CodecState*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

void on_flush(png_structp) {}

void on_read(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<CodecState*>(png_get_io_ptr(png));
  if (state->in.size() - state->read_pos < length) png_error(png, "unexpected end of data");
  std::memcpy(data, state->in.data() + state->read_pos, length);
  state->read_pos += length;
}

const char* color_type_name(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "Grayscale";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_PALETTE: return "Indexed";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "GrayscaleAlpha";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    default: return "Unknown";
  }
}


// The libpng calls run in these helpers, whose frames hold nothing with a destructor:
// an error longjmps back to their setjmp and they report false.
bool write_image(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                 const std::uint8_t* rgba, bool fast) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (fast) {
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
  } else {
    png_set_compression_level(png, 6);
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgba + y * stride));  // libpng's API is not const-correct
  }
  png_write_end(png, nullptr);
  return true;
}

bool read_header(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

bool apply_transforms(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_strip_16(png);
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8 bits, tRNS to alpha
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  return true;
}

bool read_rows(png_structp png, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Owns the libpng read or write structures for one call.
struct ReadHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadHandle() { png_destroy_read_struct(&png, &info, nullptr); }
};
struct WriteHandle {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteHandle() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, IoError> encode_png(std::uint32_t width, std::uint32_t height,
                                                            std::span<const std::uint8_t> rgba, bool fast) {
  if (width == 0 || height == 0) return std::unexpected(IoError::format("PNG encode: image has a side of zero"));
  if (rgba.size() != static_cast<std::uint64_t>(width) * height * 4)
    return std::unexpected(IoError::format("PNG encode: pixel buffer does not match the image size"));

  std::vector<std::uint8_t> out;
  CodecState state;
  state.out = &out;
  WriteHandle h;
  h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (h.png) h.info = png_create_info_struct(h.png);
  if (!h.png || !h.info) return std::unexpected(IoError::format("PNG encode: out of memory"));
  png_set_write_fn(h.png, &state, on_write, on_flush);
  if (!write_image(h.png, h.info, width, height, rgba.data(), fast))
    return std::unexpected(IoError::format("PNG encode: " + state.error));
  return out;
}

std::expected<RgbaImage, IoError> decode_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    return std::unexpected(IoError::format("PNG decode: not a PNG file"));
  CodecState state;
  state.in = bytes;
  ReadHandle h;
  h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (h.png) h.info = png_create_info_struct(h.png);
  if (!h.png || !h.info) return std::unexpected(IoError::format("PNG decode: out of memory"));
  png_set_read_fn(h.png, &state, on_read);
  png_set_chunk_malloc_max(h.png, decode_memory_limit_bytes);
  png_set_user_limits(h.png, 0x7fffffff, 0x7fffffff);  // the side limit is ours, checked below

  if (!read_header(h.png, h.info)) return std::unexpected(IoError::format("PNG decode: " + state.error));
  const png_uint_32 width = png_get_image_width(h.png, h.info);
  const png_uint_32 height = png_get_image_height(h.png, h.info);
  if (width == 0 || height == 0 || width > max_side || height > max_side) {
    return std::unexpected(IoError::format("PNG size " + std::to_string(width) + "x" + std::to_string(height) +
                                            " out of range"));
  }
  if (!apply_transforms(h.png, h.info)) return std::unexpected(IoError::format("PNG decode: " + state.error));
  const int type = png_get_color_type(h.png, h.info);
  if (type != PNG_COLOR_TYPE_RGB_ALPHA && type != PNG_COLOR_TYPE_GRAY_ALPHA)
    return std::unexpected(IoError::format(std::string("unexpected PNG color type ") + color_type_name(type)));

  const std::size_t row_bytes = png_get_rowbytes(h.png, h.info);
  std::vector<std::uint8_t> decoded(row_bytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.data() + y * row_bytes;
  if (!read_rows(h.png, rows.data())) return std::unexpected(IoError::format("PNG decode: " + state.error));

  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  RgbaImage image;
  image.width = width;
  image.height = height;
  if (type == PNG_COLOR_TYPE_RGB_ALPHA) {
    decoded.resize(pixels * 4);
    image.rgba = std::move(decoded);
  } else {
    image.rgba.resize(pixels * 4);
    for (png_uint_32 y = 0; y < height; ++y) {
      const std::uint8_t* src = rows[y];
      std::uint8_t* dst = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
      for (png_uint_32 x = 0; x < width; ++x) {
        dst[4 * x + 0] = dst[4 * x + 1] = dst[4 * x + 2] = src[2 * x];
        dst[4 * x + 3] = src[2 * x + 1];
      }
    }
  }
  return image;
}

}  // namespace kinu::io
