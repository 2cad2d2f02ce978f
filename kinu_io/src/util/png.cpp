// PNG encoding over libpng, and decoding through the renderer's PNG reader.
#include "util/png.hpp"

#include <png.h>

#include <optional>
#include <string>

#include "render_decode.hpp"

namespace kinu::io {
namespace {

// 64 MiB, handed to the reader as its chunk memory limit. The pixel buffer is allocated by the
// callback in decode_png and is bounded by max_side instead.
constexpr std::size_t decode_memory_limit_bytes = 67'108'864;

// libpng reports errors through longjmp; the message is kept here before the jump.
struct CodecState {
  std::string error;
  std::vector<std::uint8_t>* out = nullptr;
};

// Must not return to libpng, which requires its error handler to leave by a jump; this one lands
// at the setjmp in write_image.
void on_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<CodecState*>(png_get_error_ptr(png));
  state->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

// Warnings are dropped, which also keeps libpng from printing them to stderr.
void on_warning(png_structp, png_const_charp) {}

// Appends each block libpng hands over, so the output vector grows as rows are compressed and no
// size has to be known beforehand.
void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<CodecState*>(png_get_io_ptr(png));
  state->out->insert(state->out->end(), data, data + length);
}

void on_flush(png_structp) {}

// The libpng calls run in this helper, whose frame holds nothing with a destructor:
// an error longjmps back to its setjmp and it reports false.
bool write_image(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                 const std::uint8_t* rgba, bool fast) {
  // Has to come before the other libpng calls here, since an error in one of them jumps back to
  // this line.
  if (setjmp(png_jmpbuf(png))) return false;
  if (fast) {
    png_set_compression_level(png, 1);
    // Fixing one filter spares libpng from trying several on each row to find the best.
    png_set_filter(png, 0, PNG_FILTER_SUB);
  } else {
    png_set_compression_level(png, 6);
  }
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Widened first, so neither the stride nor the row offset is computed in 32 bits.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png,
                  const_cast<png_bytep>(rgba + y * stride));  // libpng's API is not const-correct
  }
  png_write_end(png, nullptr);
  return true;
}

// Owns the libpng write structures for one call.
struct WriteHandle {
  // Both start null, and libpng's destroy call accepts null, so the destructor also covers a
  // creation that failed halfway.
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteHandle() { png_destroy_write_struct(&png, &info); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, IoError> encode_png(std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> rgba,
                                                             bool fast) {
  if (width == 0 || height == 0)
    return std::unexpected(IoError::format("PNG encode: image has a side of zero"));
  // write_image reads height rows of width * 4 bytes without further checks, so the size has to
  // match exactly. The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32.
  if (rgba.size() != static_cast<std::uint64_t>(width) * height * 4)
    return std::unexpected(
        IoError::format("PNG encode: pixel buffer does not match the image size"));

  std::vector<std::uint8_t> out;
  CodecState state;
  state.out = &out;
  // Declared after the state and output that libpng points to, so it is destroyed before them.
  WriteHandle h;
  h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
  if (h.png) h.info = png_create_info_struct(h.png);
  if (!h.png || !h.info) return std::unexpected(IoError::format("PNG encode: out of memory"));
  png_set_write_fn(h.png, &state, on_write, on_flush);
  if (!write_image(h.png, h.info, width, height, rgba.data(), fast))
    return std::unexpected(IoError::format("PNG encode: " + state.error));
  return out;
}

std::expected<RgbaImage, IoError> decode_png(std::span<const std::uint8_t> bytes,
                                             std::uint32_t max_side) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    return std::unexpected(IoError::format("PNG decode: not a PNG file"));
  render::PngReading how;
  how.chunk_memory_max = decode_memory_limit_bytes;
  how.caller_limits_sides = true;  // the side limit is ours, checked below
  how.end_of_data_text = "unexpected end of data";
  RgbaImage image;
  std::optional<IoError> refusal;
  // The callback receives the size from the file and returns where the pixels go. Returning null
  // refuses the image, so the size is checked before memory is taken for it.
  const auto read = render::read_png_rgba(
      bytes, how, [&](std::uint32_t width, std::uint32_t height) -> std::uint8_t* {
        if (width == 0 || height == 0 || width > max_side || height > max_side) {
          refusal = IoError::format("PNG size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " out of range");
          return nullptr;
        }
        image.width = width;
        image.height = height;
        image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        return image.rgba.data();
      });
  if (read) return image;
  switch (read.error().cause) {
    case render::PngReadError::Cause::NoMemory:
      return std::unexpected(IoError::format("PNG decode: out of memory"));
    case render::PngReadError::Cause::Codec:
      return std::unexpected(IoError::format("PNG decode: " + read.error().text));
    // Relies on this cause being reported only after the callback returned null, because that path
    // is the one that fills refusal, which is dereferenced below.
    case render::PngReadError::Cause::Refused: break;
    case render::PngReadError::Cause::Layout:
      return std::unexpected(IoError::format("unexpected PNG color type " + read.error().text));
  }
  return std::unexpected(std::move(*refusal));
}

}  // namespace kinu::io
