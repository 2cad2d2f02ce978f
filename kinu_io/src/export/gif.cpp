// The GIF export over giflib: frame timing, per-frame palettes, the buffered writer, the
// decoding check through the renderer's GIF walk and the duration notes.
#include "export/gif.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_map>

#include "archive/fault.hpp"
#include "archive/fs.hpp"
#include "render_decode.hpp"

namespace kinu::io {

// Timing

namespace {

using u128 = unsigned __int128;

// The bounds are applied in 128 bits before the cast, so a huge total becomes 65535 instead of
// losing its high bits.
std::uint16_t clamp_delay(u128 cs) {
  return static_cast<std::uint16_t>(
      std::min<u128>(std::max<u128>(cs, gif_min_delay_cs), gif_max_delay_cs));
}

// The range's own duration in centiseconds, rounded half up.
u128 range_centiseconds(std::uint32_t num, std::uint32_t den, std::uint32_t frames) {
  // Numerator and denominator are both doubled so that adding num adds exactly half a centisecond.
  // 10 frames at 24/1 give (2000 + 24) / 48 = 42, for an exact 41.67.
  return (u128{200} * den * frames + num) / (u128{2} * num);
}

}  // namespace

// Two strategies split at 50 fps, and kept and delays have equal length in both. Zero frames
// return both lists empty; num must not be 0 because it divides.
FrameTiming gif_frame_timing(std::uint32_t num, std::uint32_t den, std::uint32_t frames) {
  assert(num != 0 && "a document's frame rate is never 0");
  FrameTiming t;
  if (frames == 0) return t;
  // True when a frame lasts at least 2 cs, compared without division: 50/1 gives 100 >= 100 and
  // keeps every frame, 60/1 gives 100 >= 120 and drops some.
  if (u128{100} * den >= u128{2} * num) {
    // The start of frame k, rounded half up. At 24/1 the starts are 0, 4, 8, 13, 17, so the delays
    // run 4, 4, 5, 4.
    auto start_cs = [&](std::uint64_t k) {
      return (u128{num} + u128{200} * den * k) / (u128{2} * num);
    };
    t.kept.reserve(frames);
    t.delays.reserve(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
      t.kept.push_back(i);
      // Taking differences of rounded starts keeps rounding errors from piling up: the sum
      // collapses to the last start, which equals range_centiseconds. The index is widened before
      // the + 1 so that it can't wrap.
      const u128 delay = start_cs(std::uint64_t{i} + 1) - start_cs(i);
      // Only the upper bound is needed, since starts at least 2 cs apart stay at least 2 apart
      // after rounding down. Where the cap bites, the total falls short of the range and
      // export_gif says so in a note.
      t.delays.push_back(static_cast<std::uint16_t>(std::min<u128>(delay, gif_max_delay_cs)));
    }
    return t;
  }
  const u128 total = range_centiseconds(num, den, frames);
  // One slot per whole 2 cs, and at least one so that a very short range still shows a frame. 10
  // frames at 60/1 last 17 cs, which gives 8 slots.
  const std::uint64_t kept = std::max<std::uint64_t>(static_cast<std::uint64_t>(total / 2), 1);
  t.kept.reserve(kept);
  for (std::uint64_t i = 0; i < kept; ++i) {
    // The frame on screen at 2·i cs, rounded down. At 60/1 that is i · 1.2, so 10 frames keep 0,
    // 1, 2, 3, 4, 6, 7, 8.
    t.kept.push_back(static_cast<std::uint32_t>((u128{2} * i * num) / (u128{100} * den)));
    t.delays.push_back(gif_min_delay_cs);
  }
  const u128 used = u128{2} * (kept - 1);
  // The last frame takes what the others leave: 17 - 14 = 3 cs in the 60/1 example. The clamp
  // raises it only when the whole range is under 2 cs, such as one frame at 120/1, which rounds to
  // 1 cs and is given 2.
  t.delays.back() = clamp_delay(total > used ? total - used : 0);
  return t;
}

// Palettes

namespace {

constexpr std::uint8_t opaque_alpha_min = 128;
constexpr std::size_t gif_palette_max = 256;

// Packs the colour into 24 bits as a map key. Alpha is left out, so pixels that differ only in
// alpha share a palette entry.
std::uint32_t rgb_key(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

}  // namespace

GifFrameImage gif_frame_image(const ExportFrame& frame) {
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
  assert(frame.rgba.size() == pixels * 4 && "a frame holds four bytes per pixel");
  GifFrameImage out;
  out.indices.resize(pixels);

  // First pass: the opaque colours in order of first appearance, as long as they fit a palette.
  bool any_transparent = false;
  // Maps each opaque colour to its place in out.palette. It is read only if every colour fitted.
  std::unordered_map<std::uint32_t, std::uint8_t> exact;
  bool too_many = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &frame.rgba[i * 4];
    if (p[3] < opaque_alpha_min) {
      any_transparent = true;
      continue;
    }
    // The loop can't stop once there are too many colours: a later pixel may still be transparent,
    // and that decides the room left in the palette.
    if (too_many) continue;
    // For the 257th colour the cast wraps 256 to 0. That entry is never used, because too_many is
    // set just below and the exact path is skipped.
    const auto [it, added] =
        exact.try_emplace(rgb_key(p), static_cast<std::uint8_t>(out.palette.size()));
    if (!added) continue;
    if (out.palette.size() == gif_palette_max) {
      too_many = true;
      continue;
    }
    out.palette.push_back(Rgb{p[0], p[1], p[2]});
  }
  // The transparent entry takes one of the 256 places. A frame with 256 opaque colours and a
  // transparent pixel is therefore quantised to 255.
  const std::size_t room = gif_palette_max - (any_transparent ? 1 : 0);
  too_many = too_many || out.palette.size() > room;

  if (!too_many) {
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = &frame.rgba[i * 4];
      // The lookup can't fail, as the first pass entered every opaque colour. Transparent pixels
      // hold 0 only until the last loop gives them their real index.
      out.indices[i] = p[3] < opaque_alpha_min ? 0 : exact.at(rgb_key(p));
    }
  } else {
    // Only opaque pixels train the quantiser, so the hidden colours of transparent ones don't use
    // up palette entries.
    std::vector<Rgb> opaque;
    opaque.reserve(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = &frame.rgba[i * 4];
      if (p[3] >= opaque_alpha_min) opaque.push_back(Rgb{p[0], p[1], p[2]});
    }
    // Returns exactly room entries, so appending the transparent one below stays within 256.
    out.palette = neuquant_palette(opaque, room, gif_quantiser_speed);
    const PaletteIndex index(out.palette);
    // Frames repeat colours heavily: each distinct colour is searched once.
    std::unordered_map<std::uint32_t, std::uint8_t> found;
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* p = &frame.rgba[i * 4];
      if (p[3] < opaque_alpha_min) continue;
      const auto [it, added] = found.try_emplace(rgb_key(p), 0);
      if (added) it->second = index.nearest(Rgb{p[0], p[1], p[2]});
      out.indices[i] = it->second;
    }
  }
  if (any_transparent) {
    // Taken before the push, so it is the new entry's index. It is at most 255 and fits a byte; a
    // fully transparent frame gets a one-entry palette and index 0.
    const auto t = static_cast<std::uint8_t>(out.palette.size());
    out.transparent = t;
    out.palette.push_back(Rgb{0, 0, 0});
    for (std::size_t i = 0; i < pixels; ++i) {
      if (frame.rgba[i * 4 + 3] < opaque_alpha_min) out.indices[i] = t;
    }
  }
  return out;
}

// Writing and reading through an 8 KiB buffer

namespace {

// A threshold, not a limit: gif_write appends first and flushes after, so the buffer can briefly
// be larger.
constexpr std::size_t gif_buffer_bytes = 8192;
constexpr std::uint8_t loop_extension_id[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                              'P', 'E', '2', '.', '0'};
constexpr std::uint8_t loop_forever_block[] = {1, 0, 0};  // sub-block 1: repeat count 0, endless

// The writer's file: giflib's output lands in the buffer, which goes to the file when full.
struct GifSink {
  // Borrowed from export_gif, which opens and closes the file.
  int fd = -1;
  std::vector<std::uint8_t> buffer;
  std::optional<IoError> error;  // the first failed write; nothing is written after it

  // Empties the buffer into the file and returns false on failure. The buffer is cleared even
  // then, and the stored error blocks later writes, so the first cause is the one reported.
  bool flush() {
    if (error) return false;
    auto ok = write_all(fd, buffer);
    if (ok && !fault_io_error(export_disk_full_fault)) ok = std::unexpected(os_error(ENOSPC));
    buffer.clear();
    if (!ok) error = ok.error();
    return ok.has_value();
  }
};

// giflib's output callback. Any count other than length counts as a failed write there, so 0 makes
// the running EGif call fail while the sink keeps the reason.
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<GifSink*>(gif->UserData);
  if (sink->error || length < 0) return 0;
  sink->buffer.insert(sink->buffer.end(), data, data + length);
  if (sink->buffer.size() >= gif_buffer_bytes && !sink->flush()) return 0;
  return length;
}

// Unread bytes lie between pos and filled; when the two are equal the next request refills the
// buffer.
struct GifSource {
  int fd = -1;
  // Created at full size because read() fills it in place.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(gif_buffer_bytes);
  std::size_t pos = 0;
  std::size_t filled = 0;
  std::optional<IoError> error;
};

// Serves a request across refills: with 4 bytes left, a request for 10 copies 4, reads again and
// copies 6. A short count means end of file or a read error, and only the latter sets error.
int gif_read(GifSource* src, std::uint8_t* out, int length) {
  int given = 0;
  while (given < length) {
    if (src->pos == src->filled) {
      ssize_t n;
      do {
        n = ::read(src->fd, src->buffer.data(), src->buffer.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) src->error = os_error(errno);
      if (n <= 0) break;
      src->pos = 0;
      src->filled = static_cast<std::size_t>(n);
    }
    const std::size_t take =
        std::min(src->filled - src->pos, static_cast<std::size_t>(length - given));
    std::memcpy(out + given, src->buffer.data() + src->pos, take);
    src->pos += take;
    given += static_cast<int>(take);
  }
  return given;
}

std::string gif_error_text(int code) {
  const char* text = render::gif_error_description(code);
  return text ? text : "error " + std::to_string(code);
}

// Owns the giflib handle and writes in a fixed order: start once, put_frame for each image, then
// finish. It isn't copyable, since two owners would close the handle twice.
class GifWriter {
 public:
  explicit GifWriter(GifSink& sink) : sink_(sink) {}
  // Covers the early returns, where finish was never reached. Closing may still write through the
  // sink, so the sink and its descriptor must outlive the writer.
  ~GifWriter() { close(); }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  std::expected<void, IoError> start(std::uint32_t width, std::uint32_t height, bool loop_forever) {
    int code = 0;
    gif_ = EGifOpen(&sink_, gif_write, &code);
    if (!gif_) return fail(code);
    // Selects GIF89a, which the loop and graphics control extensions need. It has to come before
    // the screen descriptor, as the version is written along with it.
    EGifSetGifVersion(gif_, true);
    // No global colour table is given because each frame brings its own.
    if (EGifPutScreenDesc(gif_, static_cast<int>(width), static_cast<int>(height), 8, 0, nullptr) ==
        GIF_ERROR)
      return fail(gif_->Error);
    if (loop_forever) {
      if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
          EGifPutExtensionBlock(gif_, sizeof loop_extension_id, loop_extension_id) == GIF_ERROR ||
          EGifPutExtensionBlock(gif_, sizeof loop_forever_block, loop_forever_block) == GIF_ERROR ||
          EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        return fail(gif_->Error);
      }
    }
    return {};
  }

  std::expected<void, IoError> put_frame(const GifFrameImage& image, std::uint32_t width,
                                         std::uint32_t height, std::uint16_t delay_cs) {
    GraphicsControlBlock gcb{};
    // Clears the frame's area after its delay. Without it the previous frame would show through
    // the transparent pixels of the next.
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = image.transparent ? *image.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control block applies to the image that follows it, so it is written before the
    // image descriptor.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) == GIF_ERROR)
      return fail(gif_->Error);

    // giflib's colour tables come in powers of two, at least 2 entries; the rest stays black.
    int table = 2;
    while (table < static_cast<int>(image.palette.size())) table *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(table), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < image.palette.size(); ++i)
      colours[i] = GifColorType{image.palette[i][0], image.palette[i][1], image.palette[i][2]};
    // GifMakeMapObject accepts only power-of-two sizes, which the doubling above guarantees: 5
    // colours get a table of 8.
    ColorMapObject* map = GifMakeMapObject(table, colours.data());
    if (!map) return fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int put =
        EGifPutImageDesc(gif_, 0, 0, static_cast<int>(width), static_cast<int>(height), false, map);
    // giflib keeps its own copy of the map, so ours is freed before the result is tested and
    // neither path leaks it.
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return fail(gif_->Error);
    for (std::uint32_t y = 0; y < height; ++y) {
      auto* row =
          const_cast<GifPixelType*>(image.indices.data() + static_cast<std::size_t>(y) * width);
      if (EGifPutLine(gif_, row, static_cast<int>(width)) == GIF_ERROR) return fail(gif_->Error);
    }
    return {};
  }

  // Writes the trailer and flushes the buffer.
  std::expected<void, IoError> finish() {
    // Closing comes first because it puts the trailer into the buffer, which is then flushed. The
    // destructor finds no handle left afterwards.
    const int closed = close();
    if (closed != E_GIF_SUCCEEDED && !sink_.error) return fail(closed);
    if (!sink_.buffer.empty()) sink_.flush();
    if (sink_.error) return fail(0);
    return {};
  }

 private:
  int close() {
    if (!gif_) return E_GIF_SUCCEEDED;
    int code = E_GIF_SUCCEEDED;
    const int result = EGifCloseFile(gif_, &code);
    gif_ = nullptr;
    // The handle is already forgotten here, whatever the result, so a second call returns success
    // without touching giflib.
    return result == GIF_ERROR ? code : E_GIF_SUCCEEDED;
  }

  // A failed write reports the system's words, anything else giflib's.
  std::unexpected<IoError> fail(int code) const {
    // The sink's error takes precedence over code, which is why finish can pass 0.
    const std::string why = sink_.error ? sink_.error->message : gif_error_text(code);
    return std::unexpected(IoError::format("GIF encode: " + why));
  }

  GifSink& sink_;
  GifFileType* gif_ = nullptr;
};

struct DecodedGif {
  std::uint32_t frames = 0;
  std::uint64_t delay_cs = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Counts the frames and adds up the delays of a walk that reads every row.
class GifTally final : public render::GifVisitor {
 public:
  DecodedGif out;

  bool screen(int width, int height) override {
    // A negative size becomes 0 rather than a huge unsigned number.
    out.width = static_cast<std::uint32_t>(std::max(width, 0));
    out.height = static_cast<std::uint32_t>(std::max(height, 0));
    return true;
  }
  void extension(int code, std::span<const std::uint8_t> block) override {
    // A graphics control block of its standard four bytes: flags, the delay (little-endian), the
    // transparent index.
    if (code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4)
      out.delay_cs += block[2] | (std::uint64_t{block[3]} << 8);
  }
  bool image(const render::GifImage&) override { return true; }
  void row(int, std::span<const std::uint8_t>) override {}
  bool read_on() override {
    ++out.frames;
    return true;
  }
};

// Decodes every frame row by row with one row buffer, counting frames and adding up delays.
std::expected<DecodedGif, IoError> decode_gif_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error(errno));
  GifSource source;
  source.fd = fd.get();
  GifTally tally;
  const auto walked = render::walk_gif(
      [&](std::uint8_t* out, int length) { return gif_read(&source, out, length); }, tally);
  if (walked) return tally.out;
  // A failed read also ends the walk with a giflib error, so the system's error is looked at
  // first.
  if (source.error) return std::unexpected(*source.error);
  return std::unexpected(IoError::format("GIF verify: " + gif_error_text(walked.error().code)));
}

std::string seconds_text(std::uint64_t centiseconds) {
  return fixed_text(static_cast<double>(centiseconds) / 100.0, 2);
}

}  // namespace

// The export

ExportResult export_gif(const core::Document& doc, const GifOptions& options,
                        ExportProgress& progress) {
  if (auto ok = check_export_range(doc.root.layers, options.start, options.end); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_export_scale(options.scale); !ok) return std::unexpected(ok.error());
  // Relies on the range check above, as the unsigned difference would wrap if start were past end.
  const std::uint32_t n = options.end - options.start;
  const core::Fps fps = doc.stage.fps;
  const FrameTiming timing = gif_frame_timing(fps.num, fps.den, n);
  const ExportSize size = export_frame_size(doc.stage, options.scale);
  // GIF stores sides in 16 bits. Checking before the temporary file is opened means a refusal
  // touches nothing on disk.
  if (size.width > gif_max_side || size.height > gif_max_side) {
    return std::unexpected(IoError::format("GIF frames are limited to 65535 pixels per side."));
  }
  render::RenderCache cache = render::new_render_cache();

  ExportTemp temp = ExportTemp::beside(options.path);
  UniqueFd fd(::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return std::unexpected(os_error(errno));
  GifSink sink;
  sink.fd = fd.get();
  // Twice the threshold leaves room for the write that crosses it without growing the buffer.
  sink.buffer.reserve(gif_buffer_bytes * 2);
  {
    // The inner block destroys the writer before the descriptor is closed, so a late write never
    // meets a closed file.
    GifWriter writer(sink);
    if (auto ok = writer.start(size.width, size.height, options.loop_forever); !ok)
      return std::unexpected(ok.error());
    const auto h = static_cast<std::uint32_t>(timing.kept.size());
    for (std::uint32_t i = 0; i < h; ++i) {
      if (!progress.report(i, h)) return std::unexpected(IoError::cancelled());
      // Kept offsets count from the range's start: offset 6 in a range from 100 renders document
      // frame 106.
      auto frame = render_export_frame(doc, cache, options.start + timing.kept[i],
                                       options.transparent, options.scale);
      if (!frame) return std::unexpected(frame.error());
      GifFrameImage image;
      try {
        image = gif_frame_image(*frame);
      } catch (const std::bad_alloc&) {
        return std::unexpected(frame_memory_error(size.width, size.height));
      }
      if (auto ok = writer.put_frame(image, size.width, size.height, timing.delays[i]); !ok)
        return std::unexpected(ok.error());
    }
    if (auto ok = writer.finish(); !ok) return std::unexpected(ok.error());
    (void)progress.report(h, h);
  }
  // Closed before decoding, so that an error reported only on close still fails the export.
  if (auto ok = fd.close(); !ok) return std::unexpected(ok.error());

  auto decoded = decode_gif_file(temp.path());
  if (!decoded) return std::unexpected(decoded.error());
  std::uint64_t planned_cs = 0;
  for (std::uint16_t d : timing.delays) planned_cs += d;
  // Compares frame count, summed delays and screen size with the plan. The sum is the planned one,
  // so a capped or raised delay isn't a mismatch.
  if (decoded->frames != timing.kept.size() || decoded->delay_cs != planned_cs ||
      decoded->width != size.width || decoded->height != size.height) {
    return std::unexpected(IoError::format(
        "GIF verification failed: " + std::to_string(decoded->frames) + " frames / " +
        std::to_string(decoded->delay_cs) + " cs decoded, expected " +
        std::to_string(timing.kept.size()) + " / " + std::to_string(planned_cs) + "."));
  }

  ExportReport report;
  const std::uint64_t d = decoded->delay_cs;
  const auto r = static_cast<std::uint64_t>(range_centiseconds(fps.num, fps.den, n));
  if (d == r) {
    report.notes.push_back(
        "Total duration " + seconds_text(d) +
        " s (GIF timing has 10 ms resolution; delays are distributed so the total stays exact).");
  } else if (d > r) {
    // Reached when the minimum raised the only frame's delay, as with one frame at 120/1: 2 cs
    // against 1.
    report.notes.push_back("Total duration " + seconds_text(d) + " s: the range lasts " +
                           seconds_text(r) + " s, but a GIF frame cannot be shorter than 2/100 s.");
  } else {
    // Reached when a frame longer than 65535 cs was cut to that length.
    report.notes.push_back("Total duration " + seconds_text(d) + " s instead of " +
                           seconds_text(r) + " s: a GIF frame lasts at most 655.35 s.");
  }
  const auto h = static_cast<std::uint32_t>(timing.kept.size());
  // True only above 50 fps; 10 frames at 60/1 keep 8 and report 2 left out.
  if (n > h) {
    report.notes.push_back(
        std::to_string(n - h) + " of " + std::to_string(n) +
        " frames were left out, evenly spread: browsers and most GIF players show a frame shorter "
        "than 2/100 s for 10/100 s, so a GIF shows at most 50 frames per second (" +
        fps.to_text() + " fps here).");
  }
  // Comes last, so a failure or cancellation above leaves an existing target as it was.
  if (auto ok = temp.replace(options.path); !ok) return std::unexpected(ok.error());

  report.files = {options.path};
  report.frames = h;
  report.width = size.width;
  report.height = size.height;
  report.verified = true;
  report.notes.insert(report.notes.end(), cache.notes.begin(), cache.notes.end());
  return report;
}

}  // namespace kinu::io
