// The PNG reader and the GIF walk under `decode_bitmap`, which the project file's tiles and the
// exports' checks read through too: the program decodes PNG and GIF data here alone. Each caller
// words the failures itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

namespace kinu::render {

// PNG

// How the reader sets libpng up.
struct PngReading {
  std::size_t chunk_memory_max = 0;  // libpng's limit on the memory of one chunk; 0 keeps its own
  bool caller_limits_sides = false;  // libpng's limits on the sides lifted: the caller checks them
  const char* end_of_data_text =
      "read beyond end of data";  // libpng's message when the bytes end early
};

struct PngReadError {
  // NoMemory: libpng's structures could not be made. Codec: libpng refused the data (`text` is
  // its message). Refused: the caller turned the size down. Layout: the rows after the
  // transformations are not 4 bytes a pixel (`text` is libpng's name for their colour type).
  enum class Cause : std::uint8_t { NoMemory, Codec, Refused, Layout };
  Cause cause = Cause::Codec;
  std::string text;
};

// Told the size the header declares before any pixel is decoded: the first byte of `height`
// rows of `width` × 4 bytes to decode into, or null to refuse the file.
using PngTarget = std::function<std::uint8_t*(std::uint32_t width, std::uint32_t height)>;

// The first image through libpng's full reader as 8-bit straight R, G, B, A: 16-bit samples keep
// their high byte, palette and grey images are expanded, grey is spread to three channels, a
// transparency chunk becomes alpha and alpha 255 is added where the file has none; no colour or
// gamma conversion.
std::expected<void, PngReadError> read_png_rgba(std::span<const std::uint8_t> bytes,
                                                const PngReading& how, const PngTarget& target);

// GIF

// One image's descriptor and the colour table it is drawn with (its own, else the screen's).
struct GifImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  bool has_colours = false;
  std::span<const std::uint8_t> colours;  // red, green and blue of each entry
};

// What the walk tells its caller, record by record, in the file's order.
class GifVisitor {
 public:
  virtual ~GifVisitor() = default;
  // The logical screen's size; false refuses the file.
  virtual bool screen(int width, int height) = 0;
  // The first block of an extension (its length byte first).
  virtual void extension(int code, std::span<const std::uint8_t> block) = 0;
  // An image about to be read; false refuses the file before its rows.
  virtual bool image(const GifImage& image) = 0;
  // One row of the image's colour indices: rows come in the file's order (pass by pass when
  // interlaced), `y` counted from the image's top.
  virtual void row(int y, std::span<const std::uint8_t> indices) = 0;
  // After an image's last row: whether to read on.
  virtual bool read_on() = 0;
};

struct GifReadError {
  // Codec: giflib refused the data (`code` is its error code). Refused: the visitor said no.
  enum class Cause : std::uint8_t { Codec, Refused };
  Cause cause = Cause::Codec;
  int code = 0;
};

// Hands up to `length` bytes of the file to giflib; the count given, 0 at the end.
using GifInput = std::function<int(std::uint8_t* out, int length)>;

// Walks the file's records until the trailer, or until the visitor stops after an image.
std::expected<void, GifReadError> walk_gif(const GifInput& input, GifVisitor& visitor);

// giflib's description of an error code; null when it has none.
const char* gif_error_description(int code);

}  // namespace kinu::render
