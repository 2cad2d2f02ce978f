// Image decoding: PNG, JPEG, GIF and WebP bytes into premultiplied pixmaps, and the PNG reader
// and the GIF walk that the project file and the exports share with it. Each decoder reads far
// enough to know the size and that image data follows before the pixmap is allocated, and then
// decodes the pixels straight into it.
//
// Sections:
//   sizes and pixmaps
//   the PNG reader ........ read_png_rgba
//   PNG ................... decode_png
//   JPEG .................. decode_jpeg
//   the GIF walk .......... walk_gif, gif_error_description
//   GIF ................... decode_gif
//   WebP .................. decode_webp
//   formats ............... decode_bitmap
//
//   PNG .... the header, and image data that could hold the pixels at deflate's best ratio
//            (16-bit samples keep their high byte; no gamma or colour-space change)
//   JPEG ... the header, and the quantization tables of the first scan
//   GIF .... the screen, and the whole first image, read once without a canvas
//   WebP ... the header, every byte the file's RIFF header declares, and the whole bitstream
//            (an animation's first frame) decoded once into one scaled-down pixel
#include <gif_lib.h>
// The JPEG library's headers need FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render.hpp"
#include "render_decode.hpp"

namespace kinu::render {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t invalid_width = std::uint32_t{1} << 29;

constexpr const char* no_memory_text = "not enough memory to decode the image";
constexpr const char* invalid_size_text = "invalid image size";
constexpr const char* not_an_image_text = "the file is not a PNG, JPEG, GIF or WebP image";

// Sizes and pixmaps

std::optional<RenderError> size_limit_error(std::uint64_t w, std::uint64_t h) {
  if (w > decode_max_side_px || h > decode_max_side_px) {
    return RenderError::too_large("image is " + std::to_string(w) + " × " + std::to_string(h) +
                                  " pixels; the limit is " + std::to_string(decode_max_side_px) +
                                  " × " + std::to_string(decode_max_side_px));
  }
  if (w * h * 4 > decode_max_bytes) {
    return RenderError::too_large("image would need " + std::to_string(w * h * 4) +
                                  " bytes of memory; the limit is " +
                                  std::to_string(decode_max_bytes));
  }
  return std::nullopt;
}

// The refusal of a size the decoder reported, if any.
std::optional<RenderError> size_error(std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0) return RenderError::damaged("zero-sized image");
  if (auto limit = size_limit_error(w, h)) return limit;
  if (w >= invalid_width) return RenderError::damaged(invalid_size_text);
  return std::nullopt;
}

// Checks the decoder's size and allocates the pixmap the pixels are decoded into.
std::expected<Pixmap, RenderError> pixmap_for(std::uint64_t w, std::uint64_t h) {
  if (auto error = size_error(w, h)) return std::unexpected(std::move(*error));
  // The decoding limits, not the renderer's budget, bound an image.
  auto pixmap = Pixmap::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                               decode_max_bytes);
  if (!pixmap) return std::unexpected(RenderError::no_memory(no_memory_text));
  return std::move(*pixmap);
}

std::uint8_t* bytes_of(Pixmap& p) { return reinterpret_cast<std::uint8_t*>(p.words()); }

// The decoders leave straight R, G, B, A bytes in the pixmap's storage; each pixel becomes its
// premultiplied word in place.
void premultiply_in_place(Pixmap& p) {
  std::uint8_t* b = bytes_of(p);
  std::uint32_t* w = p.words();
  for (std::size_t i = 0; i < p.pixel_count(); ++i) {
    const core::Rgba8 c{b[i * 4], b[i * 4 + 1], b[i * 4 + 2], b[i * 4 + 3]};
    w[i] = pack_pixel(premultiply(c));
  }
}

std::uint32_t read_be32(Bytes b, std::size_t pos) {
  return (std::uint32_t{b[pos]} << 24) | (std::uint32_t{b[pos + 1]} << 16) |
         (std::uint32_t{b[pos + 2]} << 8) | b[pos + 3];
}

std::uint32_t read_le32(Bytes b, std::size_t pos) {
  return b[pos] | (std::uint32_t{b[pos + 1]} << 8) | (std::uint32_t{b[pos + 2]} << 16) |
         (std::uint32_t{b[pos + 3]} << 24);
}

struct PngChunks {
  std::vector<std::pair<std::size_t, std::size_t>> iccp;  // embedded colour profiles, never decoded
  std::uint64_t image_data_bytes = 0;                     // of the IDAT chunks the bytes hold
};

// One walk over the chunk list. A chunk cut short by the end of the bytes ends the walk; its
// image data that is there still counts.
PngChunks png_chunks(Bytes bytes) {
  PngChunks chunks;
  constexpr std::size_t chunk_overhead = 12;  // length, type, checksum
  constexpr std::size_t chunk_head = 8;       // length, type
  std::size_t pos = png_signature.size();
  while (pos + chunk_overhead <= bytes.size()) {
    const std::uint32_t length = read_be32(bytes, pos);
    const std::uint8_t* type = bytes.data() + pos + 4;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      chunks.image_data_bytes += std::min<std::uint64_t>(length, bytes.size() - pos - chunk_head);
    }
    const std::uint64_t next = std::uint64_t{pos} + chunk_overhead + length;
    if (next > bytes.size()) break;
    if (std::memcmp(type, "iCCP", 4) == 0)
      chunks.iccp.emplace_back(pos, static_cast<std::size_t>(next));
    pos = static_cast<std::size_t>(next);
  }
  return chunks;
}

// Deflate codes at most 258 bytes in two bits, so no stream expands more than 1032 times.
constexpr std::uint64_t deflate_max_ratio = 1032;

// Whether the image data is too short to hold the pixels the header declares, however well they
// compress. Read from the header itself (the decoder has checked it), so that such a file is
// refused before its pixmap exists rather than after it has been allocated and zeroed.
bool png_data_too_short(Bytes bytes, std::uint64_t image_data_bytes) {
  constexpr std::size_t ihdr_fields = 16;  // signature, chunk length and type
  if (bytes.size() < ihdr_fields + 10) return false;
  const std::uint64_t w = read_be32(bytes, ihdr_fields), h = read_be32(bytes, ihdr_fields + 4);
  const std::uint64_t depth = bytes[ihdr_fields + 8];
  std::uint64_t channels = 1;  // grey and palette
  switch (bytes[ihdr_fields + 9]) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
  }
  // Both sides are within the decode limit here, so the product cannot overflow.
  const std::uint64_t pixel_bytes = w * h * depth * channels / 8;
  return image_data_bytes * deflate_max_ratio < pixel_bytes;
}

// The PNG reader

// libpng reports errors through longjmp; the message is kept here before the jump.
struct PngSource {
  Bytes bytes;
  std::size_t pos = 0;
  const char* end_of_data_text = nullptr;
  std::string error;
};

void png_reader_fail(png_structp png, png_const_charp message) {
  static_cast<PngSource*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void png_reader_quiet(png_structp, png_const_charp) {}

void png_reader_input(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->bytes.size() - src->pos) png_error(png, src->end_of_data_text);
  std::memcpy(out, src->bytes.data() + src->pos, length);
  src->pos += length;
}

const char* png_colour_type_name(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "Grayscale";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_PALETTE: return "Indexed";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "GrayscaleAlpha";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    default: return "Unknown";
  }
}

// Each step that libpng may leave by its error jump has a frame of its own with no C++ objects
// in it. The transforms give R, G, B, A bytes: high bytes, grey spread to three channels, the
// transparent colour as alpha 0, and alpha 255 where the file has none.
bool png_header_step(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

bool png_rgba8_step(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool png_rows_step(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

}  // namespace

std::expected<void, PngReadError> read_png_rgba(Bytes bytes, const PngReading& how,
                                                const PngTarget& target) {
  using Cause = PngReadError::Cause;
  PngSource source{bytes, 0, how.end_of_data_text, {}};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_reader_fail, png_reader_quiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  struct Destroy {
    png_structp png;
    png_infop info;
    ~Destroy() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  } destroy{png, info};
  if (!png || !info) return std::unexpected(PngReadError{Cause::NoMemory, {}});
  png_set_read_fn(png, &source, png_reader_input);
  if (how.chunk_memory_max != 0) png_set_chunk_malloc_max(png, how.chunk_memory_max);
  // libpng's largest sides; the caller's own check comes once the header is read.
  if (how.caller_limits_sides) png_set_user_limits(png, 0x7fffffff, 0x7fffffff);

  if (!png_header_step(png, info)) return std::unexpected(PngReadError{Cause::Codec, source.error});
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  std::uint8_t* const out = target(width, height);
  if (out == nullptr) return std::unexpected(PngReadError{Cause::Refused, {}});
  if (!png_rgba8_step(png, info)) return std::unexpected(PngReadError{Cause::Codec, source.error});
  const int type = png_get_color_type(png, info);
  const std::size_t stride = std::size_t{width} * 4;
  if (type != PNG_COLOR_TYPE_RGB_ALPHA || png_get_rowbytes(png, info) != stride) {
    return std::unexpected(PngReadError{Cause::Layout, png_colour_type_name(type)});
  }
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out + y * stride;
  if (!png_rows_step(png, rows.data()))
    return std::unexpected(PngReadError{Cause::Codec, source.error});
  return {};
}

namespace {

// PNG

// Every file through the full reader, under one rule for every colour type and bit depth: 16-bit
// samples keep their high byte, a transparency chunk becomes alpha, and neither a gamma nor a
// colour-space chunk changes a stored value. (libpng's simplified reader would carry a tagged
// file's samples to sRGB, and take 2-byte samples for linear light.)
std::expected<Pixmap, RenderError> decode_png(Bytes bytes, std::uint64_t image_data_bytes) {
  std::optional<RenderError> refusal;
  std::optional<Pixmap> pixmap;
  const auto read =
      read_png_rgba(bytes, PngReading{}, [&](std::uint32_t w, std::uint32_t h) -> std::uint8_t* {
        if (auto error = size_error(w, h)) {
          refusal = std::move(*error);
          return nullptr;
        }
        if (png_data_too_short(bytes, image_data_bytes)) {
          refusal = RenderError::damaged("Not enough image data");  // the decoder's own text
          return nullptr;
        }
        auto made = pixmap_for(w, h);
        if (!made) {
          refusal = std::move(made.error());
          return nullptr;
        }
        pixmap = std::move(*made);
        return bytes_of(*pixmap);
      });
  if (read) {
    premultiply_in_place(*pixmap);
    return std::move(*pixmap);
  }
  switch (read.error().cause) {
    case PngReadError::Cause::NoMemory:
      return std::unexpected(RenderError::no_memory(no_memory_text));
    case PngReadError::Cause::Codec:
      return std::unexpected(RenderError::damaged(read.error().text));
    case PngReadError::Cause::Refused: return std::unexpected(std::move(*refusal));
    case PngReadError::Cause::Layout: break;
  }
  return std::unexpected(RenderError::damaged(invalid_size_text));
}

// JPEG

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

// Each step that the library may leave by its error jump has a frame of its own with no C++
// objects in it.
bool jpeg_header(jpeg_decompress_struct* info, JpegError* err, const std::uint8_t* data,
                 unsigned long size) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, size);
  jpeg_read_header(info, TRUE);
  return true;
}

// The library looks for a scan's quantization tables only when the scan starts, after it has
// allocated its buffers (for a progressive file, the coefficients of the whole image). The first
// scan's tables are known once the header is read, so a missing one is refused here, with the
// library's own text. Tables of later scans may still come between scans.
std::string missing_first_scan_table(jpeg_decompress_struct* info, JpegError* err) {
  for (int i = 0; i < info->comps_in_scan; ++i) {
    const int table = info->cur_comp_info[i]->quant_tbl_no;
    if (table < 0 || table >= NUM_QUANT_TBLS || !info->quant_tbl_ptrs[table]) {
      err->mgr.msg_code = JERR_NO_QUANT_TABLE;
      err->mgr.msg_parm.i[0] = table;
      (*err->mgr.format_message)(reinterpret_cast<j_common_ptr>(info), err->message);
      return err->message;
    }
  }
  return {};
}

bool jpeg_pixels(jpeg_decompress_struct* info, JpegError* err, std::uint8_t* out) {
  if (setjmp(err->jump)) return false;
  info->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(info);
  const std::size_t stride = std::size_t{info->output_width} * 4;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = out + std::size_t{info->output_scanline} * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

std::expected<Pixmap, RenderError> decode_jpeg(Bytes bytes) {
  jpeg_decompress_struct info;
  JpegError err;
  std::memset(&info, 0, sizeof info);
  std::memset(&err, 0, sizeof err);
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  struct Destroy {
    jpeg_decompress_struct* info;
    ~Destroy() { jpeg_destroy_decompress(info); }
  } destroy{&info};
  if (!jpeg_header(&info, &err, bytes.data(), static_cast<unsigned long>(bytes.size()))) {
    return std::unexpected(RenderError::damaged(err.message));
  }
  if (auto error = size_error(info.image_width, info.image_height))
    return std::unexpected(std::move(*error));
  if (std::string missing = missing_first_scan_table(&info, &err); !missing.empty()) {
    return std::unexpected(RenderError::damaged(std::move(missing)));
  }
  auto pixmap = pixmap_for(info.image_width, info.image_height);
  if (!pixmap) return pixmap;
  if (!jpeg_pixels(&info, &err, bytes_of(*pixmap)))
    return std::unexpected(RenderError::damaged(err.message));
  premultiply_in_place(*pixmap);
  return pixmap;
}

// The GIF walk

int gif_input(GifFileType* gif, GifByteType* out, int length) {
  return (*static_cast<const GifInput*>(gif->UserData))(out, length);
}

struct GifClose {
  GifFileType* gif;
  ~GifClose() {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

}  // namespace

std::expected<void, GifReadError> walk_gif(const GifInput& input, GifVisitor& visitor) {
  using Cause = GifReadError::Cause;
  int code = 0;
  // giflib hands its user data back as it was given; the input is only read through it.
  GifFileType* gif = DGifOpen(const_cast<GifInput*>(&input), gif_input, &code);
  if (!gif) return std::unexpected(GifReadError{Cause::Codec, code});
  const GifClose close{gif};
  const auto failed = [&] { return std::unexpected(GifReadError{Cause::Codec, gif->Error}); };
  const auto refused = [] { return std::unexpected(GifReadError{Cause::Refused, 0}); };
  if (!visitor.screen(gif->SWidth, gif->SHeight)) return refused();
  std::vector<GifByteType> line;
  std::vector<std::uint8_t> colours;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failed();
    if (record == TERMINATE_RECORD_TYPE) return {};
    if (record == EXTENSION_RECORD_TYPE) {
      int ext_code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &ext_code, &ext) == GIF_ERROR) return failed();
      if (ext)
        visitor.extension(ext_code, std::span<const std::uint8_t>(ext, std::size_t{ext[0]} + 1));
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return failed();
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed();
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    colours.clear();
    for (int i = 0; map && i < map->ColorCount; ++i) {
      colours.insert(colours.end(),
                     {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    }
    if (!visitor.image({d.Left, d.Top, d.Width, d.Height, d.Interlace, map != nullptr, colours}))
      return refused();
    line.resize(static_cast<std::size_t>(std::max(d.Width, 1)));
    const std::span<const std::uint8_t> row(line.data(),
                                            static_cast<std::size_t>(std::max(d.Width, 0)));
    if (d.Interlace) {
      constexpr int offsets[] = {0, 4, 2, 1};
      constexpr int steps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = offsets[pass]; y < d.Height; y += steps[pass]) {
          if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return failed();
          visitor.row(y, row);
        }
      }
    } else {
      for (int y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return failed();
        visitor.row(y, row);
      }
    }
    if (!visitor.read_on()) return {};
  }
}

const char* gif_error_description(int code) { return GifErrorString(code); }

namespace {

// GIF

RenderError gif_error(int code) {
  const char* text = gif_error_description(code);
  return RenderError::damaged(text ? std::string(text) : std::string("GIF data is damaged"));
}

// The first image of the file, its rows written into `canvas` when there is one (the canvas has
// the screen's size; rows and columns outside it are dropped).
class FirstGifImage final : public GifVisitor {
 public:
  explicit FirstGifImage(Pixmap* canvas) : canvas_(canvas) {}

  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::optional<RenderError> refusal;  // why the walk was stopped
  bool found = false;

  bool screen(int w, int h) override {
    width = static_cast<std::uint64_t>(std::max(w, 0));
    height = static_cast<std::uint64_t>(std::max(h, 0));
    refusal = size_error(width, height);
    return !refusal;
  }
  void extension(int code, std::span<const std::uint8_t> ext) override {
    constexpr int graphics_control = 0xF9;
    if (code == graphics_control && ext[0] >= 4) transparent_ = (ext[1] & 1) ? ext[4] : -1;
  }
  bool image(const GifImage& d) override {
    if (d.width <= 0 || d.height <= 0) {
      refusal = RenderError::damaged("zero-sized image");
    } else if (auto limit = size_limit_error(static_cast<std::uint64_t>(d.width),
                                             static_cast<std::uint64_t>(d.height))) {
      refusal = std::move(limit);
    } else if (!d.has_colours) {
      refusal = RenderError::damaged("GIF image has no colour table");
    }
    image_ = d;
    return !refusal;
  }
  void row(int row, std::span<const std::uint8_t> line) override {
    if (!canvas_) return;
    const std::uint32_t w = canvas_->width(), h = canvas_->height();
    const std::int64_t y = std::int64_t{image_.top} + row;
    if (y < 0 || y >= h) return;
    const auto colour_count = static_cast<int>(image_.colours.size() / 3);
    for (int col = 0; col < image_.width; ++col) {
      const std::int64_t x = std::int64_t{image_.left} + col;
      const int index = line[static_cast<std::size_t>(col)];
      if (x < 0 || x >= w || index == transparent_ || index >= colour_count) continue;
      const std::uint8_t* c =
          image_.colours.data() + std::size_t{3} * static_cast<std::size_t>(index);
      canvas_->words()[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] =
          pack_pixel({c[0], c[1], c[2], 255});
    }
  }
  bool read_on() override {
    found = true;
    return false;
  }

 private:
  Pixmap* canvas_;
  int transparent_ = -1;
  GifImage image_;
};

// One reading of the file from its start, into `canvas` when there is one; the screen's size.
std::expected<std::pair<std::uint64_t, std::uint64_t>, RenderError> gif_pass(Bytes bytes,
                                                                             Pixmap* canvas) {
  std::size_t pos = 0;
  const GifInput input = [&](std::uint8_t* out, int length) {
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), bytes.size() - pos);
    std::memcpy(out, bytes.data() + pos, n);
    pos += n;
    return static_cast<int>(n);
  };
  FirstGifImage first(canvas);
  if (auto walked = walk_gif(input, first); !walked) {
    if (walked.error().cause == GifReadError::Cause::Refused)
      return std::unexpected(std::move(*first.refusal));
    return std::unexpected(gif_error(walked.error().code));
  }
  if (!first.found) return std::unexpected(RenderError::damaged("GIF file holds no image"));
  return std::pair{first.width, first.height};
}

// The first frame over a transparent canvas of the screen's size. A header may declare a screen
// of any size in a few bytes, so the first image is read whole once without a canvas; only
// then is the canvas allocated and the image read into it.
std::expected<Pixmap, RenderError> decode_gif(Bytes bytes) {
  const auto screen = gif_pass(bytes, nullptr);
  if (!screen) return std::unexpected(screen.error());
  auto pixmap = pixmap_for(screen->first, screen->second);
  if (!pixmap) return pixmap;
  if (auto pass = gif_pass(bytes, &*pixmap); !pass) return std::unexpected(pass.error());
  return pixmap;  // opaque or transparent pixels only: already premultiplied
}

// WebP

RenderError webp_error(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return RenderError::no_memory("not enough memory to decode the WebP image");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return RenderError::unsupported("the WebP image uses a feature that cannot be decoded");
    case VP8_STATUS_NOT_ENOUGH_DATA: return RenderError::damaged("the WebP data ends too early");
    default: return RenderError::damaged("the WebP data is damaged");
  }
}

// The whole bitstream decoded once into one scaled-down pixel before the canvas exists, so that
// damaged data is refused before a canvas is allocated for it. The decoder finds most damage in
// the headers of its codes, before it allocates anything; its own buffer holds the packed
// indices of a palette image, else the image as the full decode's does. A scaled decode reads
// every row, where a cropped one would stop at the crop's last.
// The refusal, if any.
std::optional<RenderError> webp_check_pass(Bytes bytes) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return webp_error(VP8_STATUS_INVALID_PARAM);
  config.output.colorspace = MODE_RGBA;
  config.options.use_scaling = 1;
  config.options.scaled_width = 1;
  config.options.scaled_height = 1;
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status == VP8_STATUS_OK) return std::nullopt;
  return webp_error(status);
}

// Everything in the headers that refuses the file before its canvas exists, if anything;
// `features` holds the headers' size afterwards (an animation's canvas).
std::optional<RenderError> webp_header_refusal(Bytes bytes, WebPBitstreamFeatures& features) {
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) return webp_error(status);
  if (auto error = size_error(static_cast<std::uint64_t>(std::max(features.width, 0)),
                              static_cast<std::uint64_t>(std::max(features.height, 0)))) {
    return error;
  }
  // The decoder refuses a file shorter than its RIFF header declares only once it decodes, into
  // a pixmap already allocated; the features come from the headers alone. Lossless codes of one
  // symbol take no bits, so a whole image may fit in a few bytes: no bound on the data beyond this.
  constexpr std::size_t riff_head = 8;  // "RIFF" and the size
  if (bytes.size() < riff_head || std::uint64_t{read_le32(bytes, 4)} > bytes.size() - riff_head) {
    return webp_error(VP8_STATUS_NOT_ENOUGH_DATA);
  }
  return std::nullopt;
}

// Decodes one bitstream (a still file, or a frame's chunks) into the rectangle of `canvas` at
// (x, y) that its size covers, as straight RGBA.
VP8StatusCode webp_decode_into(Bytes bitstream, Pixmap& canvas, std::uint32_t x, std::uint32_t y,
                               std::uint32_t w, std::uint32_t h) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
  const std::size_t stride = std::size_t{canvas.width()} * 4;
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bytes_of(canvas) + std::size_t{y} * stride + std::size_t{x} * 4;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = (std::size_t{h} - 1) * stride + std::size_t{w} * 4;
  const VP8StatusCode status = WebPDecode(bitstream.data(), bitstream.size(), &config);
  WebPFreeDecBuffer(&config.output);
  return status;
}

std::expected<Pixmap, RenderError> decode_webp_still(Bytes bytes,
                                                     const WebPBitstreamFeatures& features) {
  if (auto error = webp_check_pass(bytes)) return std::unexpected(std::move(*error));
  auto pixmap = pixmap_for(static_cast<std::uint64_t>(features.width),
                           static_cast<std::uint64_t>(features.height));
  if (!pixmap) return pixmap;
  if (webp_decode_into(bytes, *pixmap, 0, 0, pixmap->width(), pixmap->height()) != VP8_STATUS_OK) {
    return std::unexpected(RenderError::damaged("the WebP data is damaged"));
  }
  premultiply_in_place(*pixmap);
  return pixmap;
}

struct WebPDemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

struct WebPFrame {
  WebPIterator iter{};
  bool held = false;
  ~WebPFrame() {
    if (held) WebPDemuxReleaseIterator(&iter);
  }
};

// The first frame of an animation over a transparent canvas. The canvas starts transparent
// before the first frame, so blending that frame onto it, or not, leaves the frame's own pixels.
// The demuxer reads the chunk list without decoding; the frame's bitstream is checked as a still
// file's is before the canvas is allocated.
std::expected<Pixmap, RenderError> decode_webp_first_frame(Bytes bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPDemuxer, WebPDemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return std::unexpected(webp_error(VP8_STATUS_BITSTREAM_ERROR));
  const std::uint64_t canvas_w = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint64_t canvas_h = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  if (auto error = size_error(canvas_w, canvas_h)) return std::unexpected(std::move(*error));
  WebPFrame frame;
  frame.held = WebPDemuxGetFrame(demux.get(), 1, &frame.iter) != 0;
  const WebPIterator& it = frame.iter;
  // The demuxer keeps every frame inside the canvas; checked again before pixels are written there.
  if (!frame.held || !it.complete || it.x_offset < 0 || it.y_offset < 0 || it.width <= 0 ||
      it.height <= 0 || std::uint64_t(it.x_offset) + std::uint64_t(it.width) > canvas_w ||
      std::uint64_t(it.y_offset) + std::uint64_t(it.height) > canvas_h) {
    return std::unexpected(webp_error(VP8_STATUS_BITSTREAM_ERROR));
  }
  const Bytes bitstream(it.fragment.bytes, it.fragment.size);
  if (auto error = webp_check_pass(bitstream)) return std::unexpected(std::move(*error));
  auto pixmap = pixmap_for(canvas_w, canvas_h);
  if (!pixmap) return pixmap;
  const VP8StatusCode status =
      webp_decode_into(bitstream, *pixmap, static_cast<std::uint32_t>(it.x_offset),
                       static_cast<std::uint32_t>(it.y_offset),
                       static_cast<std::uint32_t>(it.width), static_cast<std::uint32_t>(it.height));
  if (status != VP8_STATUS_OK) return std::unexpected(webp_error(status));
  premultiply_in_place(*pixmap);
  return pixmap;
}

std::expected<Pixmap, RenderError> decode_webp(Bytes bytes) {
  WebPBitstreamFeatures features;
  if (auto error = webp_header_refusal(bytes, features)) return std::unexpected(std::move(*error));
  return features.has_animation ? decode_webp_first_frame(bytes)
                                : decode_webp_still(bytes, features);
}

// Formats

enum class Format : std::uint8_t { Png, Jpeg, Gif, Webp };

std::optional<Format> detect(Bytes b) {
  const auto starts = [&](std::string_view s, std::size_t at = 0) {
    return b.size() >= at + s.size() && std::memcmp(b.data() + at, s.data(), s.size()) == 0;
  };
  if (b.size() >= png_signature.size() &&
      std::equal(png_signature.begin(), png_signature.end(), b.begin())) {
    return Format::Png;
  }
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::Jpeg;
  if (starts("GIF87a") || starts("GIF89a")) return Format::Gif;
  if (starts("RIFF") && starts("WEBP", 8)) return Format::Webp;
  return std::nullopt;
}

}  // namespace

std::expected<Pixmap, RenderError> decode_bitmap(std::span<const std::uint8_t> bytes) {
  const auto format = detect(bytes);
  if (!format) return std::unexpected(RenderError::unsupported(not_an_image_text));
  switch (*format) {
    case Format::Png: {
      const PngChunks chunks = png_chunks(bytes);
      if (chunks.iccp.empty()) return decode_png(bytes, chunks.image_data_bytes);
      std::vector<std::uint8_t> stripped;
      stripped.reserve(bytes.size());
      std::size_t from = 0;
      for (const auto& [start, end] : chunks.iccp) {
        stripped.insert(stripped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                        bytes.begin() + static_cast<std::ptrdiff_t>(start));
        from = end;
      }
      stripped.insert(stripped.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.end());
      return decode_png(stripped, chunks.image_data_bytes);
    }
    case Format::Jpeg: return decode_jpeg(bytes);
    case Format::Gif: return decode_gif(bytes);
    case Format::Webp: return decode_webp(bytes);
  }
  return std::unexpected(RenderError::unsupported(not_an_image_text));
}

}  // namespace kinu::render
