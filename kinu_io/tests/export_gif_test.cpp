// The GIF export: frame timing, palettes and the quantiser, and whole exports read back with
// giflib's own reader.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>

#include "archive/fault.hpp"
#include "env_guard.hpp"
#include "export/gif.hpp"
#include "export/neuquant.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A reader of whole files: every frame composed as RGBA from its own palette.

struct ReadFrame {
  // Four bytes per pixel, row after row from the top left, with a transparent pixel stored as four
  // zeros.
  std::vector<std::uint8_t> rgba;
  // Hundredths of a second, the unit in which GIF stores its delays.
  int delay = 0;
  int disposal = 0;
};

struct ReadGif {
  int width = 0;
  int height = 0;
  // Set only when a NETSCAPE2.0 block with a loop count of 0 is found. A file without such a block
  // leaves it false.
  bool loops_forever = false;
  std::vector<ReadFrame> frames;
};

// Decodes the whole file into memory and turns each image into RGBA. A file that cannot be read
// records a test failure and comes back with no frames, so callers must assert the frame count
// before they index `frames`.
ReadGif read_gif_file(const fs::path& path) {
  ReadGif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  // A failed open returns null and puts its code in `error`, while a failed slurp keeps its code
  // in `gif->Error`. The message below therefore chooses between the two, and only an opened file
  // is closed.
  if (!gif || DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": "
                  << GifErrorString(gif ? gif->Error : error);
    if (gif) DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // The loop count sits in the block after the application name, so the blocks are looked at in
    // pairs. Adding 1 on the left keeps a count of 0 or 1 from reading past the end.
    for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
      const ExtensionBlock& e = image.ExtensionBlocks[b];
      const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
      // The sub-block holds the id 1 and then a 16-bit loop count, low byte first. A count of 0
      // means repeat without end, so a file that plays a fixed number of times does not pass.
      if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
          std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
          next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
        out.loops_forever = true;
      }
    }
    GraphicsControlBlock gcb{};
    // giflib fills in its own defaults when an image has no control block, with -1 for the
    // transparent colour. A frame without one therefore reads as fully opaque.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    // A palette stored with the image takes precedence over the global one, which is the fallback
    // for images without their own.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    ReadFrame frame;
    frame.delay = gcb.DelayTime;
    frame.disposal = gcb.DisposalMode;
    // The image's own size is used and its offset on the canvas is ignored. The result can be
    // compared with a render only when the frame covers the whole canvas.
    const int pixels = image.ImageDesc.Width * image.ImageDesc.Height;
    for (int p = 0; p < pixels; ++p) {
      const int index = image.RasterBits[p];
      // The index comes from a byte and is 0 to 255, so it cannot equal the -1 that stands for no
      // transparency.
      if (index == gcb.TransparentColor) {
        frame.rgba.insert(frame.rgba.end(), {0, 0, 0, 0});
      } else {
        const GifColorType c = map->Colors[index];
        frame.rgba.insert(frame.rgba.end(), {c.Red, c.Green, c.Blue, 255});
      }
    }
    out.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return out;
}

// A render as GIF keeps it: alpha 128 and above opaque, the rest cleared.
std::vector<std::uint8_t> two_level_alpha(std::vector<std::uint8_t> rgba) {
  // The colour is cleared together with the alpha, because the reader gives zeros for a
  // transparent pixel. For example 10, 20, 30, 200 becomes 10, 20, 30, 255, while 5, 5, 5, 100
  // becomes 0, 0, 0, 0.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i + 3] >= 128) {
      rgba[i + 3] = 255;
    } else {
      std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i), 4, 0);
    }
  }
  return rgba;
}

// A document of one layer that lasts `frames` frames at the rate.
core::Document still_doc(core::Fps fps, std::uint32_t frames) {
  core::Document doc = animated_doc(fps);
  doc.root.layers.resize(2);
  // The length has to follow the requested range, since an export that ends past the timeline is
  // refused.
  for (auto& layer : doc.root.layers) layer->length = frames;
  return doc;
}

// Timing

TEST(GifTiming, KeepsOrDropsFramesSoTheTotalStaysExact) {
  // The delays are differences between rounded frame ends. At 24 fps three frames end at 4.17,
  // 8.33 and 12.5 cs, rounded to 4, 8 and 13, which gives 4, 4, 5. At 30000/1001 the ends 3.34,
  // 6.67, 10.01 and 13.35 give 3, 4, 3, 3. The single frame at 100 fps is the exception to the
  // exact total: it lasts 1 cs but gets the minimum of 2.
  const struct {
    const char* name;
    std::uint32_t num, den, n;
    std::vector<std::uint32_t> kept_prefix;
    std::vector<std::uint16_t> delays_prefix;
    std::size_t kept;
    std::uint32_t total_cs;
  } rows[] = {
      {"24 fps", 24, 1, 3, {0, 1, 2}, {4, 4, 5}, 3, 13},
      {"50 fps", 50, 1, 5, {0, 1, 2, 3, 4}, {2, 2, 2, 2, 2}, 5, 10},
      {"60 fps", 60, 1, 60, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12}, {2, 2, 2}, 50, 100},
      {"100 fps, one frame", 100, 1, 1, {0}, {2}, 1, 2},
      {"30000/1001", 30000, 1001, 4, {0, 1, 2, 3}, {3, 4, 3, 3}, 4, 13},
      {"no frames", 24, 1, 0, {}, {}, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const FrameTiming t = gif_frame_timing(row.num, row.den, row.n);
    // Both sizes are asserted first, because the prefix comparisons below read as many elements
    // from the result as the expected list has.
    ASSERT_EQ(t.kept.size(), row.kept);
    ASSERT_EQ(t.delays.size(), row.kept);
    EXPECT_TRUE(std::equal(row.kept_prefix.begin(), row.kept_prefix.end(), t.kept.begin()));
    EXPECT_TRUE(std::equal(row.delays_prefix.begin(), row.delays_prefix.end(), t.delays.begin()));
    EXPECT_EQ(std::accumulate(t.delays.begin(), t.delays.end(), 0u), row.total_cs);
    EXPECT_TRUE(std::is_sorted(t.kept.begin(), t.kept.end()));
  }
  // At 60 fps frame 5 and every sixth after it go, and every delay is 2.
  const FrameTiming t = gif_frame_timing(60, 1, 60);
  // Six source frames last 10 cs, which has room for five frames of 2 cs, so one in six must go.
  // The loop covers 5, 11 and so on up to 59, ten frames in all, which leaves 50.
  for (std::uint32_t dropped = 5; dropped < 60; dropped += 6) {
    EXPECT_EQ(std::count(t.kept.begin(), t.kept.end(), dropped), 0) << dropped;
  }
  EXPECT_EQ(std::count(t.delays.begin(), t.delays.end(), 2), 50);
}

// Palettes

TEST(GifPalette, NearestColourMatchesAnExhaustiveSearch) {
  // The fixed seed repeats the same palettes and queries on each run, so a failure can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  // The sizes run from a palette with a single possible answer to 256, the most that a byte index
  // can address.
  for (std::size_t size : {1u, 2u, 17u, 256u}) {
    SCOPED_TRACE(size);
    std::vector<Rgb> palette(size);
    for (Rgb& c : palette)
      c = {std::uint8_t(byte(random)), std::uint8_t(byte(random)), std::uint8_t(byte(random))};
    const PaletteIndex index(palette);
    for (int k = 0; k < 2000; ++k) {
      const Rgb c{std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                  std::uint8_t(byte(random))};
      // The largest possible distance is 3 × 255² = 195075, so the first entry always replaces
      // this start value.
      int best = INT32_MAX;
      std::size_t best_i = 0;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        int d = 0;
        for (int ch = 0; ch < 3; ++ch)
          d += (int(palette[i][ch]) - int(c[ch])) * (int(palette[i][ch]) - int(c[ch]));
        // The strict comparison gives a tie to the lowest index. `nearest` has to settle ties the
        // same way, or the equality below fails even though the distance is right.
        if (d < best) {
          best = d;
          best_i = i;
        }
      }
      ASSERT_EQ(index.nearest(c), best_i);
    }
  }
}

TEST(GifPalette, FewColoursAreKeptExactlyAndTransparencyGetsItsOwnEntry) {
  // The first two pixels differ only in alpha, 255 and 200. Both count as opaque and share entry
  // 0, while alpha 100 falls below the threshold and goes to the transparent entry added after the
  // colours.
  ExportFrame frame{3, 1, {10, 20, 30, 255, 10, 20, 30, 200, 5, 5, 5, 100}};
  const GifFrameImage image = gif_frame_image(frame);
  EXPECT_EQ(image.palette, (std::vector<Rgb>{{10, 20, 30}, {0, 0, 0}}));
  EXPECT_EQ(image.transparent, std::optional<std::uint8_t>(1));
  EXPECT_EQ(image.indices, (std::vector<std::uint8_t>{0, 0, 1}));
}

// A 256 × 256 frame of 65536 distinct colours in smooth ramps, with a transparent corner.
constexpr int ramp_side = 256;
constexpr int ramp_clear_side = 8;
// 65536 − 64 = 65472 pixels, the divisor for the mean errors below.
constexpr int ramp_opaque_pixels = ramp_side * ramp_side - ramp_clear_side * ramp_clear_side;

// Red is x and green is y, so no two pixels share a colour. Pixel (200, 100) is 200, 100, 150. The
// clear corner keeps its ramp colour and has only its alpha set to 0.
ExportFrame ramp_frame() {
  ExportFrame f{ramp_side, ramp_side, {}};
  for (int y = 0; y < ramp_side; ++y) {
    for (int x = 0; x < ramp_side; ++x) {
      const bool clear = x < ramp_clear_side && y < ramp_clear_side;
      f.rgba.insert(f.rgba.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t((x + y) / 2),
                                   std::uint8_t(clear ? 0 : 255)});
    }
  }
  return f;
}

TEST(GifPalette, ManyColoursAreQuantisedCloselyAndTransparencyIsKept) {
  const ExportFrame frame = ramp_frame();
  const GifFrameImage image = gif_frame_image(frame);
  // The full palette is 255 colours plus the transparent entry at index 255. These are assertions
  // because the loop looks up palette entries by index.
  ASSERT_EQ(image.palette.size(), 256u);
  ASSERT_EQ(image.transparent, std::optional<std::uint8_t>(255));
  double total = 0;
  int worst = 0;
  for (std::size_t p = 0; p < image.indices.size(); ++p) {
    const std::uint8_t* want = &frame.rgba[p * 4];
    const bool clear = want[3] == 0;
    // This checks both directions: a clear pixel must use entry 255, and an opaque pixel must not.
    EXPECT_EQ(image.indices[p] == 255, clear) << p;
    if (clear) continue;
    const Rgb& got = image.palette[image.indices[p]];
    for (int ch = 0; ch < 3; ++ch) {
      const int e = std::abs(int(got[ch]) - int(want[ch]));
      total += e;
      worst = std::max(worst, e);
    }
  }
  // The mean is taken per channel over 3 × 65472 = 196416 values, so the summed error must stay
  // below 1178496.
  EXPECT_LT(total / (3.0 * ramp_opaque_pixels), 6.0);
  // The mean could hide a small area with poor colours, so the largest error of a single channel
  // has its own limit.
  EXPECT_LE(worst, 32);
  // The same pixels give the same palette.
  EXPECT_EQ(gif_frame_image(frame).palette, image.palette);
}

// Exports

TEST(GifExport, RoundTripKeepsEveryFrameItsColoursAndItsDelay) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "on the stage colour");
    // Both rounds write to the same path, so the second one also replaces an existing export.
    const auto path = dir / "walk.gif";
    ExportProgress progress;
    const auto r =
        export_gif(doc, GifOptions{path, 1.0, 0, doc_frames, transparent, true}, progress);
    ASSERT_TRUE(r) << io_error_text(r.error());
    EXPECT_EQ(
        export_report_text(r),
        "1 file(s), 6 frame(s), 48\u00d732, verified by decoding \u2014 Total duration 0.25 s (GIF timing has "
        "10 ms resolution; delays are distributed so the total stays exact).");
    EXPECT_EQ(progress.done.load(), 6u);
    EXPECT_EQ(progress.total.load(), 6u);

    const ReadGif gif = read_gif_file(path);
    EXPECT_EQ(gif.width, 48);
    EXPECT_EQ(gif.height, 32);
    EXPECT_TRUE(gif.loops_forever);
    ASSERT_EQ(gif.frames.size(), 6u);
    // At 24 fps the six frames end at 4.17, 8.33, 12.5, 16.67, 20.83 and 25 cs. Rounded to 4, 8,
    // 13, 17, 21 and 25, the differences are these delays, and they add up to the reported 0.25 s.
    const int delays[] = {4, 4, 5, 4, 4, 4};
    render::RenderCache cache = render::new_render_cache();
    for (std::uint32_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(gif.frames[i].delay, delays[i]);
      // Each frame must be cleared before the next one is drawn, or the old picture would show
      // through the transparent pixels.
      EXPECT_EQ(gif.frames[i].disposal, DISPOSE_BACKGROUND);
      const auto render = render_export_frame(doc, cache, i, transparent, 1.0);
      // An exact match is possible only while a frame has few enough colours to keep them all. A
      // fixture with more colours would need an error limit, as in the ramp tests.
      EXPECT_EQ(gif.frames[i].rgba, two_level_alpha(render->rgba));
    }
    EXPECT_TRUE(temp_names(dir).empty());
  }
}

TEST(GifExport, DurationNotes) {
  const TempDir dir;
  // The kept count is what fits at 2 cs a frame. 60 frames at 60 fps last 100 cs and keep 50, and
  // 6 frames at 60000/1001 last about 10.01 cs and keep 5.
  const struct {
    const char* name;
    core::Fps fps;
    std::uint32_t frames;
    std::uint32_t kept;
    std::vector<std::string> notes;
  } rows[] = {
      {"frames dropped above 50 fps",
       {60, 1},
       60,
       50,
       {"Total duration 1.00 s (GIF timing has 10 ms resolution; delays are distributed so the total stays exact).",
        "10 of 60 frames were left out, evenly spread: browsers and most GIF players show a frame shorter than 2/100 "
        "s for 10/100 s, so a GIF shows at most 50 frames per second (60 fps here)."}},
      {"a frame cannot be shorter than 2 cs",
       {100, 1},
       1,
       1,
       {"Total duration 0.02 s: the range lasts 0.01 s, but a GIF frame cannot be shorter than 2/100 s."}},
      {"a rate with a denominator",
       {60000, 1001},
       6,
       5,
       {"Total duration 0.10 s (GIF timing has 10 ms resolution; delays are distributed so the total stays exact).",
        "1 of 6 frames were left out, evenly spread: browsers and most GIF players show a frame shorter than 2/100 s "
        "for 10/100 s, so a GIF shows at most 50 frames per second (60000/1001 (59.940) fps here)."}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExportProgress progress;
    const auto r =
        export_gif(still_doc(row.fps, row.frames),
                   GifOptions{dir / "a.gif", 1.0, 0, row.frames, false, false}, progress);
    ASSERT_TRUE(r) << io_error_text(r.error());
    EXPECT_EQ(r->frames, row.kept);
    EXPECT_EQ(r->notes, row.notes);
    const ReadGif gif = read_gif_file(dir / "a.gif");
    EXPECT_EQ(gif.frames.size(), row.kept);
    EXPECT_FALSE(gif.loops_forever);
  }
}

TEST(GifExport, ManyColoursStayWithinTheQuantisersError) {
  const TempDir dir;
  const ExportFrame ramp = ramp_frame();
  core::Document doc = still_doc({24, 1}, 2);
  // The stage takes the size of the ramp, so that at scale 1 each bitmap pixel meets exactly one
  // output pixel and the comparison below can go index by index.
  doc.stage.width = ramp_side;
  doc.stage.height = ramp_side;
  const auto png = encode_png(ramp_side, ramp_side, ramp.rgba, false).value();
  doc.assets[core::AssetId{3}] = media(3, "ramp", "png", png);
  doc.assets[core::AssetId{3}]->kind.type = core::AssetKind::Bitmap{ramp_side, ramp_side};
  core::BitmapElement bitmap;
  bitmap.id = core::ElementId{10};
  bitmap.asset = core::AssetId{3};
  doc.root.layers[0]->keys[0] = keyframe({shared(core::Element{bitmap})});
  // The other layers go, since anything they draw over the bitmap would count as colour error.
  doc.root.layers.resize(1);

  ExportProgress progress;
  const auto r = export_gif(doc, GifOptions{dir / "ramp.gif", 1.0, 0, 2, true, false}, progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  const ReadGif gif = read_gif_file(dir / "ramp.gif");
  ASSERT_EQ(gif.frames.size(), 2u);
  double total = 0;
  for (std::size_t i = 0; i < ramp.rgba.size(); i += 4) {
    // The ramp's alpha is only 0 or 255, so it can be compared directly without `two_level_alpha`.
    ASSERT_EQ(gif.frames[0].rgba[i + 3], ramp.rgba[i + 3]) << i / 4;
    for (int ch = 0; ch < 3; ++ch)
      total += std::abs(int(gif.frames[0].rgba[i + ch]) - int(ramp.rgba[i + ch]));
  }
  // The clear corner adds to the total too, since the reader returns zeros where the ramp keeps
  // its colours. That is at most 7 per channel over 64 pixels, 1344 in all, or less than 0.01 of
  // the mean.
  EXPECT_LT(total / (3.0 * ramp_opaque_pixels), 6.0);
}

TEST(GifExport, RefusalsAndCancelLeaveTheTargetAndNoTemporaryFile) {
  const TempDir dir;
  const auto path = dir / "keep.gif";
  const std::vector<std::uint8_t> previous = {1, 2, 3};
  write_bytes(path, previous);
  core::Document huge = animated_doc();
  // At scale 4 the width becomes 65536, one more than the 16 bits of a GIF size field can hold.
  huge.stage.width = 16384;

  ExportProgress cancelled;
  // The flag is set before the export starts, so this case covers a cancel that is already
  // waiting.
  cancelled.cancel = true;
  ExportProgress progress;
  EXPECT_EQ(export_gif(huge, GifOptions{path, 4.0, 0, 2, false, false}, progress).error(),
            IoError::format("GIF frames are limited to 65535 pixels per side."));
  EXPECT_EQ(
      export_gif(animated_doc(), GifOptions{path, 1.0, 0, 6, false, false}, cancelled).error(),
      IoError::cancelled());
  {
    // The inner block limits the fault to this case. The next one expects a refused permission and
    // not a full disk.
    EnvGuard env;
    env.set(fault_inject_env, export_disk_full_fault);
    const auto r = export_gif(animated_doc(), GifOptions{path, 1.0, 0, 6, false, false}, progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(io_error_text(r.error()), "GIF encode: No space left on device (os error 28)");
  }
  {
    NoWriteScope no_write(dir.path);
    const auto r = export_gif(animated_doc(), GifOptions{path, 1.0, 0, 6, false, false}, progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, std::errc::permission_denied);
  }
  // All four failed exports aimed at this path, so one check at the end covers them together.
  EXPECT_EQ(read_bytes(path), previous);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep.gif"}));
}

}  // namespace
}  // namespace kinu::io
