// Writes the starting inputs of every harness into a folder: seeds.cpp OUT makes OUT/<harness>/.
// Each is what the project's own writers make of the sample animation; the image and sound
// formats the project only reads are written by their libraries' encoders.
#include <gif_lib.h>
// The JPEG library's header needs FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <sndfile.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <csetjmp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "archive/save.hpp"
#include "codec/document.hpp"
#include "codec/manifest.hpp"
#include "command_json.hpp"
#include "json.hpp"
#include "prefs/prefs_json.hpp"
#include "sample_document.hpp"
#include "util/png.hpp"

namespace {

namespace fs = std::filesystem;
using kinu::core::Bytes;

// main sets this from its argument before the first put, which builds its paths from it.
fs::path out_dir;
// Goes up by one for each put call; main prints the total at the end.
int written = 0;

// Creates the harness folder on first use, so a new harness needs no setup elsewhere. The stream
// is binary so that no platform rewrites line ends inside image or sound bytes. Using a name again
// within a harness replaces the earlier file.
void put(const std::string& harness, const std::string& name, std::string_view bytes) {
  const fs::path dir = out_dir / harness;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ++written;
}

// Views the bytes as characters and passes them on without a copy; the view is used during the
// call alone.
void put(const std::string& harness, const std::string& name, const Bytes& bytes) {
  put(harness, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A small picture with a gradient, a hard edge and partial transparency.
std::vector<std::uint8_t> picture_rgba(int w, int h) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The divisions round down and the ramps stop short of 255: at w = 7 red runs 0, 36, 72 up
      // to 218. For 7 by 5 the blue edge falls between x = 2 and x = 3, and rows 0 and 1 are
      // opaque while rows 2 to 4 have alpha 128.
      rgba.insert(rgba.end(),
                  {std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h),
                   std::uint8_t(x < w / 2 ? 30 : 220), std::uint8_t(y < h / 2 ? 255 : 128)});
    }
  }
  return rgba;
}

// Encodes the picture as RGB, dropping its alpha because JPEG has none here. The library's
// standard error manager ends the process on a fatal error, so there is no failure to return.
Bytes jpeg_of(int w, int h, bool progressive) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // The error manager goes in before the compressor is created, since creating it can already
  // report an error.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates the memory itself and grows it as needed.
  // It then belongs to this function, which releases it with free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also overwrite
  // earlier choices, so quality and progression have to come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 75, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const auto rgba = picture_rgba(w, h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  // next_scanline is moved on by jpeg_write_scanlines, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    // Copies three of each pixel's four bytes. For w = 9, row 2 and x = 3 the source offset is (2
    // * 9 + 3) * 4 = 84 and the target offset is 9.
    for (int x = 0; x < w; ++x)
      std::memcpy(&row[x * 3], &rgba[(info.next_scanline * w + x) * 4], 3);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  // Finishing flushes the last data and settles buffer and size, so they are read after it.
  // Destroying the compressor does not free the buffer.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Output callback for the GIF library: UserData is the Bytes given to EGifOpen, and the data is
// added at its end. The library takes any return value other than the requested length as a failed
// write.
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// The canvas is larger than the frame, which sits at 1, 1. That leaves an uncovered column on both
// sides and an uncovered row at the top, so a reader has to honour the frame offset.
Bytes gif_of(int w, int h, bool interlaced) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &err);
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 0}, {0, 200, 80}, {20, 40, 240}};
  // The library wants a power of two for the number of colours, and it copies them.
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Graphic control extensions belong to GIF89a. The version is chosen before the screen
  // descriptor, because the file header is written along with that.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w + 2, h + 1, 2, 0, map);
  const GifByteType control[4] = {1, 0, 0, 1};  // transparency on, index 1
  // A graphic control block applies to the image that follows it, so it has to come before the
  // image descriptor.
  EGifPutExtension(gif, 0xF9, 4, control);
  EGifPutImageDesc(gif, 1, 1, w, h, interlaced, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    // Diagonal stripes through all four indexes, so the transparent one turns up in each row of
    // the sizes used here. The library writes lines in the order given, even for an interlaced
    // image. There y counts stored lines, not screen rows: with h = 9, the line for y = 1 is shown
    // on row 8.
    for (int x = 0; x < w; ++x) line[x] = static_cast<GifPixelType>((x + y) % 4);
    EGifPutLine(gif, line.data(), w);
  }
  // Closing writes the trailer through gif_write, so `out` is complete only after this call. The
  // screen descriptor took its own copy of the colour map, which is why the map is still freed
  // here.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// Both encoders take the row stride in bytes, w * 4. A failed encode reports size 0, which gives
// empty Bytes. The output is the library's own allocation and goes back through WebPFree.
Bytes webp_of(int w, int h, bool lossless) {
  const auto rgba = picture_rgba(w, h);
  std::uint8_t* data = nullptr;
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &data)
                                    : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 70, &data);
  Bytes out(data, data + size);
  WebPFree(data);
  return out;
}

// Three frames through the animation encoder: the picture, the picture with a bar across it (a
// frame smaller than the canvas once the encoder crops it to what changed), and a faded copy.
Bytes animated_webp_of(int w, int h, bool lossless) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return {};
  // A loop count of 0 means repeat forever.
  options.anim_params.loop_count = 0;
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
  if (encoder == nullptr) return {};
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = lossless ? 1 : 0;
  config.quality = 70;
  int timestamp_ms = 0;
  bool added = true;
  // Stops at the first frame that fails; `added` then also keeps the assembly below from running.
  for (int frame = 0; frame < 3 && added; ++frame) {
    auto rgba = picture_rgba(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        // Frame 1 changes colour on row h / 2 and leaves alpha alone; for h = 5 that is row 2.
        if (frame == 1 && y == h / 2) std::fill_n(px, 3, std::uint8_t{250});
        // Frame 2 halves alpha across the picture: 255 becomes 127 and 128 becomes 64.
        if (frame == 2) px[3] = static_cast<std::uint8_t>(px[3] / 2);
      }
    }
    WebPPicture picture;
    WebPPictureInit(&picture);
    // use_argb and the size are set before the import, which reads them to decide which planes to
    // allocate and fill.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    added = WebPPictureImportRGBA(&picture, rgba.data(), w * 4) &&
            WebPAnimEncoderAdd(encoder, &picture, timestamp_ms, &config);
    // Freed on success and on failure alike, as the picture is made anew for each frame.
    WebPPictureFree(&picture);
    // Frames start at 0, 80 and 160 ms. After the loop the timestamp stands at 240.
    timestamp_ms += 80;
  }
  Bytes out;
  WebPData assembled;
  WebPDataInit(&assembled);
  // A null picture tells the encoder that no more frames follow, and its timestamp gives the last
  // frame its length: 240 - 160 = 80 ms. This has to come before assembling.
  if (added && WebPAnimEncoderAdd(encoder, nullptr, timestamp_ms, nullptr) &&
      WebPAnimEncoderAssemble(encoder, &assembled)) {
    out.assign(assembled.bytes, assembled.bytes + assembled.size);
  }
  // WebPDataInit left this empty, so clearing it is also right when nothing was assembled. The
  // bytes have been copied to `out` by now.
  WebPDataClear(&assembled);
  WebPAnimEncoderDelete(encoder);
  return out;
}

// A 16-bit PNG of the picture through the PNG library's encoder: grey or colour, with or without
// alpha, optionally interlaced; the low bytes differ from the high ones so that both count.
Bytes png16_of(int w, int h, int colour_type, bool interlaced) {
  // The rows are made before the library's error return is set, since its long jump would pass
  // over their destructors.
  const int channels = colour_type == PNG_COLOR_TYPE_GRAY         ? 1
                       : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : colour_type == PNG_COLOR_TYPE_RGB        ? 3
                                                                  : 4;
  const auto rgba = picture_rgba(w, h);
  // The outer vector gets its full size at once and each row is filled before its pointer is
  // taken, so the pointers in row_pointers stay good until the image is written.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h));
  std::vector<png_bytep> row_pointers;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // A plain average of the three colours. In a 5 by 4 picture, x = 4 and y = 3 has 204, 191
      // and 220, which gives 205.
      const auto grey = static_cast<std::uint8_t>((px[0] + px[1] + px[2]) / 3);
      // The samples of a pixel in the file's order: grey or red, green and blue, then alpha.
      const std::uint8_t grey_samples[] = {grey, px[3]};
      // Two channels or fewer take grey, then alpha if wanted. Otherwise the samples come straight
      // from the pixel, and with three channels the loop stops before its alpha.
      const std::uint8_t* samples = channels <= 2 ? grey_samples : px;
      for (int c = 0; c < channels; ++c) {
        // PNG stores 16-bit samples high byte first. The low byte is the same value mixed with the
        // position: for red 204 at x = 4, y = 3 the mix is 148 + 33 = 181, and 204 ^ 181 = 121, so
        // the pair is 204, 121.
        row.insert(row.end(), {samples[c], static_cast<png_byte>(samples[c] ^ (x * 37 + y * 11))});
      }
    }
    row_pointers.push_back(row.data());
  }
  Bytes out;
  // No error handlers are passed, so the library uses its own, which prints the message and jumps
  // to the point set by setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  // A library error further down lands here with a nonzero setjmp result. The write struct is
  // destroyed and empty bytes are returned, whatever part of the file had reached `out`. png and
  // info get their values before setjmp and do not change until they are destroyed, so they can be
  // relied on after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Sends the output to `out` instead of a FILE. The callback captures nothing, as a C function
  // pointer requires, and finds its target through the io pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 16, colour_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Takes all rows at once because the library makes the interlace passes itself and goes over the
  // rows again in each.
  png_write_image(png, row_pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A short rising tone through the sound library's encoder, in memory.
struct SoundBuffer {
  // The file's contents so far; its size is the file length reported to the library.
  Bytes bytes;
  // The byte offset shared by seek, read, write and tell, like the position of an open file.
  sf_count_t pos = 0;
};

// Encodes through callbacks that treat a SoundBuffer as a file. The default 2205 frames are a
// tenth of a second at 22,050 a second. The result is empty when the library will not open an
// encoder for the format.
Bytes sound_of(int format, int channels = 1, std::size_t frames = 2205) {
  SoundBuffer buffer;
  SF_VIRTUAL_IO io{};
  // The callbacks capture nothing, so they convert to C function pointers; the buffer reaches them
  // as the user pointer given to sf_open_virtual.
  io.get_filelen = [](void* u) {
    return static_cast<sf_count_t>(static_cast<SoundBuffer*>(u)->bytes.size());
  };
  // Returns the new position, as the library expects. With 100 bytes held, an offset of -4 from
  // the end gives 96.
  io.seek = [](sf_count_t offset, int whence, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? b->pos
                                                 : sf_count_t(b->bytes.size());
    b->pos = base + offset;
    return b->pos;
  };
  io.read = [](void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    // Cuts the count to what is left: 100 bytes, position 90 and a request for 20 give 10. The
    // outer max gives 0 when the position lies past the end.
    const sf_count_t n =
        std::max<sf_count_t>(0, std::min<sf_count_t>(count, sf_count_t(b->bytes.size()) - b->pos));
    std::memcpy(ptr, b->bytes.data() + b->pos, static_cast<std::size_t>(n));
    b->pos += n;
    return n;
  };
  io.write = [](const void* ptr, sf_count_t count, void* u) {
    auto* b = static_cast<SoundBuffer*>(u);
    // Grows the buffer only when the write runs past its end, so going back to fill in a header
    // overwrites in place and keeps what follows. With 44 bytes held, writing 10 at position 40
    // leaves 50.
    if (b->bytes.size() < static_cast<std::size_t>(b->pos + count))
      b->bytes.resize(static_cast<std::size_t>(b->pos + count));
    std::memcpy(b->bytes.data() + b->pos, ptr, static_cast<std::size_t>(count));
    b->pos += count;
    return count;
  };
  io.tell = [](void* u) { return static_cast<SoundBuffer*>(u)->pos; };
  SF_INFO info{};
  info.samplerate = 22'050;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &buffer);
  if (!file) return {};
  // The channels differ: the second runs half a cycle behind the first, at half the level.
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // The square term makes the pitch rise. The phase step per frame is about 0.02 * (1 + f /
      // 250): 0.02 at the start, near 70 Hz, and about 0.196 at frame 2205, near 690 Hz. At frame
      // 22,050 it is about 1.78, still below the half cycle per frame where the tone would fold
      // back.
      const float phase =
          0.02f * static_cast<float>(f) * (1 + static_cast<float>(f) / 500.0f) + 3.14159f * c;
      samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          0.4f / (1 + c) * std::sin(phase);
    }
  }
  // This call counts single samples, not frames, so the number must be a multiple of the channels;
  // frames * channels is.
  sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing writes what the encoder still holds and settles the header through the callbacks, so
  // the bytes are taken only after it.
  sf_close(file);
  return buffer.bytes;
}

// The Ogg file cut through the middle of its last page's body, as a copy broken off part way
// leaves it: the reader keeps the packets that end before the cut.
Bytes cut_in_last_page(const Bytes& ogg) {
  constexpr std::size_t header_bytes = 27;  // the page header up to its lacing values
  // The header byte that holds how many lacing values follow, one byte each.
  constexpr std::size_t segments_at = 26;
  std::size_t last = std::string_view::npos;
  const std::string_view text(reinterpret_cast<const char*>(ogg.data()), ogg.size());
  // Steps through the page marks and keeps the last one found.
  for (std::size_t at = text.find("OggS"); at != std::string_view::npos;
       at = text.find("OggS", at + 1))
    last = at;
  // No page, or one that ends within its header, gives empty bytes.
  if (last == std::string_view::npos || ogg.size() - last <= header_bytes) return {};
  // The body starts after the fixed header and the lacing values. With the last page at 1000 and
  // 20 lacing values, it starts at 1047; in a file of 2047 bytes the body is 1000 long and the cut
  // falls at 1547.
  const std::size_t body_at = last + header_bytes + ogg[last + segments_at];
  if (body_at >= ogg.size()) return {};
  return Bytes(ogg.begin(),
               ogg.begin() + static_cast<std::ptrdiff_t>(body_at + (ogg.size() - body_at) / 2));
}

// A drawing with a little of everything the SVG reader handles: an internal entity, a style
// sheet, a gradient, a symbol used twice, an arc, a transform and a nested viewport.
constexpr std::string_view svg_icon = R"svg(<?xml version="1.0"?>
<!DOCTYPE svg [<!ENTITY ink "#204080">]>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64" viewBox="0 0 32 32">
  <style>.leaf { fill: url(#shade); stroke: &ink; } #stem > path { stroke-width: 2 }</style>
  <defs>
    <linearGradient id="shade" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#8c4"/><stop offset="1" stop-color="green"/></linearGradient>
    <symbol id="petal" viewBox="0 0 10 10"><path class="leaf" d="M5 0 A5 5 0 0 1 5 10 Q0 5 5 0z"/></symbol>
  </defs>
  <g id="stem" transform="rotate(15 16 16)"><path d="M16 30 C16 20 18 12 16 4" fill="none" stroke="&ink;"/></g>
  <use xlink:href="#petal" x="4" y="4" width="10" height="10"/>
  <use href="#petal" x="18" y="6" width="8" height="8" opacity="0.5"/>
  <svg x="20" y="20" width="10" height="10" viewBox="0 0 1 1" preserveAspectRatio="xMidYMid slice"><circle cx=".5" cy=".5" r=".4" fill="&ink;"/></svg>
  <rect x="1" y="1" width="30" height="30" rx="3" fill="none" stroke="#000" stroke-dasharray="2 1"/>
</svg>
)svg";

// A style sheet with every kind of selector the SVG reader matches, one it does not, and
// @namespace, over a tree with siblings, languages and another namespace.
constexpr std::string_view svg_selectors =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:k="urn:k" width="40" height="10" xml:lang="en">
  <style>@namespace k url(urn:k); @namespace s "http://www.w3.org/2000/svg";
    [data-a] { fill: red } [data-a="x" i] { fill: blue } [class~=b], [lang|=fr] { fill: green }
    [data-a^=x] ~ rect, [data-a$=y] + rect, [data-a*=z] { stroke: black }
    rect:first-child:not(:last-child), g > :nth-child(2n+1) { fill: #123 }
    :nth-last-of-type(-n+2):only-of-type, :root :empty, :lang(fr, "en") { opacity: .5 }
    k|rect, *|circle, |g, [k|role=x], s|rect:not(.a, #b) { fill: #456 }
    rect:hover { fill: red }
  </style>
  <g class="a b"><rect data-a="X" width="5" height="5"/><rect data-a="zy" x="5" width="5" height="5" lang="fr-CA"/></g>
  <k:rect k:role="x"/><circle cx="20" cy="5" r="3"><title>c</title></circle><rect id="b" x="30" width="5" height="5"/>
</svg>
)svg";

// XML beyond what an SVG file holds: namespaces and a default one, entities within entities,
// character references, a CDATA section, a comment and an instruction.
constexpr std::string_view xml_parts = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE book [<!ENTITY who "the &role;"><!ENTITY role "reader">]>
<book xmlns="urn:example:book" xmlns:n="urn:example:notes" n:lang="en">
  <?sort order="page"?>
  <!-- a comment -->
  <page n="1" n:mark='&#x2605; &amp; &#8212;'>For &who;: <![CDATA[<kept> & raw]]></page>
  <n:note ref="1"/>
</book>
)xml";

// Every kind of GUI-script step, in the object form and in the array form.
constexpr std::string_view gui_script_steps = R"json([
  {"do": "wait", "frames": 3},
  {"do": "key", "key": "B", "ctrl": false},
  ["text", "Scene 1"],
  {"do": "colors", "stroke": "#204080", "fill": null},
  {"do": "click_doc", "at": [40.5, 30], "shift": true},
  ["double_click_doc", [12, 14]],
  {"do": "drag_doc", "from": [10, 10], "to": [90, 70], "steps": 8, "ctrl": true},
  {"do": "drag_path_doc", "points": [[0, 0], [5, 9], [12, 3]]},
  {"do": "click_px", "at": [200, 120], "right": true},
  ["hover_px", [64, 48]],
  {"at": [50, 50], "do": "hover_doc"},
  {"do": "zoom", "percent": 200, "at": [160, 120]},
  {"do": "state", "path": "state.json"},
  {"do": "screenshot", "path": "shot.png"},
  ["exit"]
]
)json";

}  // namespace

// Makes the sample once and derives the project's own formats from it, then adds the pictures,
// texts and sounds made above. The same bytes often go to several harnesses, as a format's own
// reader and the general JSON or bitmap one can both start from them.
int main(int argc, char** argv) {
  using namespace kinu;
  // A wrong argument count gives the usage line and exit code 2, before anything is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];
  const fuzz::SampleDocument sample = fuzz::sample_document();

  std::string document;
  io::write_document_json(sample.doc, document);
  put("document", "sample.json", document);
  put("render", "sample.json", document);
  put("json", "document.json", document);

  std::vector<std::string> texts;
  for (std::size_t i = 0; i < sample.commands.size(); ++i) {
    auto value = core::command_json_value(sample.commands[i]);
    // Commands without a JSON form are skipped. The file number still follows the command's place
    // in the sample, so a skipped one leaves a gap in the names.
    if (!value) continue;
    const std::string text = core::json::write(*value);
    put("command", "step-" + std::to_string(i + 1) + ".json", text);
    texts.push_back(text);
  }
  std::string script = "[";
  // The separator goes before all texts but the first, so none trails at the end, and no texts at
  // all would give "[]".
  for (std::size_t i = 0; i < texts.size(); ++i) script += (i ? ",\n" : "") + texts[i];
  script += "]";
  put("command", "script.json", script);
  // The same commands wrapped in an object, the other outer form given to the command harness.
  put("command", "script-object.json", "{\"commands\": " + script + "}");
  put("json", "script.json", script);

  // save_project writes to a path, so the archive goes through a temporary file; the process id
  // keeps parallel runs apart.
  const fs::path project =
      fs::temp_directory_path() / ("kinu-fuzz-seed-" + std::to_string(getpid()) + ".kinu");
  if (auto saved = io::save_project(sample.doc, project, false, fuzz::sample_png())) {
    std::ifstream in(project, std::ios::binary);
    put("archive", "sample.kinu",
        Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  } else {
    // A failed save is reported and the remaining seeds are still written.
    std::fprintf(stderr, "seeds: the sample project could not be saved: %s\n",
                 saved.error().message.c_str());
  }
  // Runs after a failed save too; removing a file that is not there is no error.
  fs::remove(project);

  // Filled in by hand with the sample's own name and stage. The entry hashes are filler of the
  // right length, 64 characters as in a SHA-256 in hex, and do not belong to the contents; the
  // size given for document.json is the real one.
  io::Manifest manifest;
  manifest.format = "kinu";
  manifest.schema_version = 3;
  manifest.app_version = "0.12.0";
  manifest.document_name = sample.doc.name;
  manifest.stage_width = sample.doc.stage.width;
  manifest.stage_height = sample.doc.stage.height;
  manifest.fps = sample.doc.stage.fps;
  manifest.entries = {{"document.json", std::string(64, 'a'), document.size()},
                      {"thumbnail.png", std::string(64, '0'), 99}};
  put("manifest", "manifest.json", io::write_manifest(manifest));
  put("json", "manifest.json", io::write_manifest(manifest));
  // Two recovery records: this one has a file path, the next has none, as for a document never
  // saved.
  put("manifest", "recovery.json",
      io::write_recovery_meta_json(
          {"s-1a2b", 4242, "/home/someone/Sample.kinu", "Sample", 1'700'000'000, "0.12.0"}));
  put("manifest", "recovery-unsaved.json",
      io::write_recovery_meta_json(
          {"s-3c4d", 7, std::nullopt, "Untitled", 1'700'000'001, "0.12.0"}));

  // Default-constructed preferences, so the seed follows the defaults when they change.
  const std::string prefs = app::prefs::prefs_pretty_text(app::prefs::Prefs{});
  put("prefs", "defaults.json", prefs);
  put("json", "prefs.json", prefs);

  const auto rgba = picture_rgba(7, 5);
  // Both encoder settings get the same 7 by 5 picture, so the two files differ in encoding and not
  // in content. A failed encode just leaves its seeds out.
  for (const bool fast : {false, true}) {
    if (auto png = io::encode_png(7, 5, rgba, fast)) {
      put("png", fast ? "fast.png" : "small.png", *png);
      put("bitmap", fast ? "fast.png" : "small.png", *png);
    }
  }
  put("bitmap", "sample.png", fuzz::sample_png());
  put("svg", "icon.svg", svg_icon);
  put("svg", "selectors.svg", svg_selectors);
  put("xml", "icon.svg", svg_icon);
  put("xml", "parts.xml", xml_parts);
  put("gui_script", "steps.json", gui_script_steps);
  put("bitmap", "baseline.jpg", jpeg_of(9, 7, false));
  put("bitmap", "progressive.jpg", jpeg_of(9, 7, true));
  put("bitmap", "plain.gif", gif_of(5, 4, false));
  // Nine rows put at least one row in each of the four GIF interlace passes: 0 and 8, then 4, then
  // 2 and 6, then the odd rows.
  put("bitmap", "interlaced.gif", gif_of(5, 9, true));
  put("bitmap", "lossless.webp", webp_of(6, 5, true));
  put("bitmap", "lossy.webp", webp_of(6, 5, false));
  put("bitmap", "animated-lossless.webp", animated_webp_of(6, 5, true));
  put("bitmap", "animated-lossy.webp", animated_webp_of(6, 5, false));
  put("bitmap", "rgb16.png", png16_of(5, 4, PNG_COLOR_TYPE_RGB, false));
  put("bitmap", "rgba16.png", png16_of(5, 4, PNG_COLOR_TYPE_RGB_ALPHA, false));
  put("bitmap", "grey16.png", png16_of(5, 4, PNG_COLOR_TYPE_GRAY, false));
  put("bitmap", "grey-alpha16.png", png16_of(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, false));
  // Adam7 needs at least 5 columns and 5 rows for all seven passes to hold pixels. At 5 by 4 the
  // third pass, which starts on row 4, would be empty, so this one is 9 by 9.
  put("bitmap", "rgba16-interlaced.png", png16_of(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, true));

  put("sound", "mixdown.wav", fuzz::sample_wav());
  put("sound", "tone.flac", sound_of(SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  put("sound", "tone.ogg", sound_of(SF_FORMAT_OGG | SF_FORMAT_VORBIS));
  // A second of tone: many packets in the audio page, so that a cut through it keeps some.
  constexpr std::size_t long_tone_frames = 22'050;
  put("sound", "mono.ogg", sound_of(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, long_tone_frames));
  // Kept in a variable because the cut file below is made from these same bytes.
  const Bytes stereo_ogg = sound_of(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, long_tone_frames);
  put("sound", "stereo.ogg", stereo_ogg);
  put("sound", "stereo-cut.ogg", cut_in_last_page(stereo_ogg));
  // Not all builds of the sound library can encode MP3. An empty result means no encoder, and then
  // no seed is written.
  if (const Bytes mp3 = sound_of(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III); !mp3.empty())
    put("sound", "tone.mp3", mp3);
  put("sound", "tone-float.wav", sound_of(SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  put("sound", "tone-adpcm.wav", sound_of(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM));

  std::printf("seeds: %d files in %s\n", written, out_dir.c_str());
  return 0;
}
