// What every export shares: range and scale checks, frame size and rendering, the report text,
// progress, sample positions and the writing of a file through a temporary name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "allocation_cap.hpp"
#include "archive/fault.hpp"
#include "env_guard.hpp"
#include "export/export.hpp"
#include "export/sheet.hpp"
#include "export/tools.hpp"
#include "export/video.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Calls the shared export helpers directly on small inputs, mostly tables of rows, and compares
// the results with literal sizes, pixels and message texts. The range checks take bare layers
// built here, while the rendering and memory tests start from the fixture's animated document and
// pass a render cache along. The file-writing tests each begin with a known file already at the
// target, so that a failed write can be shown to keep its bytes and leave no extra name in the
// folder.
core::LayerList layers_of(std::vector<std::pair<core::LayerKind, std::uint32_t>> specs) {
  core::LayerList out;
  std::uint64_t id = 1;
  for (auto [kind, length] : specs) {
    out.push_back(std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{id++}, "L", kind, {}, length)));
  }
  return out;
}

// The end frame is exclusive: 0 to 24 is valid on 24 frames, and 3 to 3 is empty. Audio does not
// lengthen the timeline, so 4 drawn frames beside 100 of audio count as 4. With audio alone, or no
// layers, the count is still 1, which is why 0 to 1 passes on an empty list.
TEST(ExportChecks, Range) {
  using K = core::LayerKind;
  const struct {
    const char* name;
    core::LayerList layers;
    std::uint32_t start, end;
    const char* error;  // none: valid
  } rows[] = {
      {"whole timeline", layers_of({{K::Normal, 24}}), 0, 24, nullptr},
      {"one past the end", layers_of({{K::Normal, 24}}), 0, 25,
       "The export range ends at frame 25 but the timeline has only 24 frame(s)."},
      {"start equals end", layers_of({{K::Normal, 24}}), 3, 3, "The export range is empty."},
      {"start after end", layers_of({{K::Normal, 24}}), 5, 2, "The export range is empty."},
      {"audio layers only count as one frame", layers_of({{K::Audio, 100}}), 0, 2,
       "The export range ends at frame 2 but the timeline has only 1 frame(s)."},
      {"audio longer than drawings", layers_of({{K::Normal, 4}, {K::Audio, 100}}), 0, 5,
       "The export range ends at frame 5 but the timeline has only 4 frame(s)."},
      {"no layers", {}, 0, 1, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = check_export_range(row.layers, row.start, row.end);
    if (!row.error) {
      EXPECT_TRUE(r);
    } else {
      // Must stop the test here, because calling error() on an expected that holds a value is
      // undefined.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), IoError::format(row.error));
    }
  }
}

// Both limits are inclusive. NaN has its own row because every ordered comparison with it is
// false, so a test for "below the minimum or above the maximum" alone would let it through.
TEST(ExportChecks, Scale) {
  const struct {
    double scale;
    bool ok;
  } rows[] = {{0.01, true},          {8.0, true},
              {1.0, true},           {0.009, false},
              {8.0001, false},       {std::numeric_limits<double>::infinity(), false},
              {std::nan(""), false}, {-1.0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scale);
    const auto r = check_export_scale(row.scale);
    EXPECT_EQ(r.has_value(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(io_error_text(r.error()), "Export scale must be between 1% and 800%.");
    }
  }
}

// The transform follows the rounded size, not the requested scale. At 0.5, 101 × 51 gives 50.5 ×
// 25.5, rounded to 51 × 26, so the factors are 51/101 and 26/51 and differ per axis. At 0.01, 40
// gives 0.4, which is raised to 1 pixel with factor 1/40. A scale a hair above 1 still yields a
// factor of exactly 1.
TEST(ExportFrameSize, RoundsHalvesAwayAndScalesEachAxisOnItsOwn) {
  const struct {
    std::uint32_t w, h;
    double scale;
    std::uint32_t out_w, out_h;
    double a, d;
  } rows[] = {
      {101, 51, 1.0000000000001, 101, 51, 1.0, 1.0},
      {101, 51, 0.5, 51, 26, 51.0 / 101, 26.0 / 51},
      {40, 40, 0.01, 1, 1, 1.0 / 40, 1.0 / 40},
      {48, 32, 2.0, 96, 64, 2.0, 2.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + " at " +
                 std::to_string(row.scale));
    core::Stage stage;
    stage.width = row.w;
    stage.height = row.h;
    const ExportSize size = export_frame_size(stage, row.scale);
    EXPECT_EQ(size.width, row.out_w);
    EXPECT_EQ(size.height, row.out_h);
    EXPECT_EQ(size.transform.a, row.a);
    EXPECT_EQ(size.transform.d, row.d);
    EXPECT_EQ(size.transform.b, 0.0);
    EXPECT_EQ(size.transform.tx, 0.0);
  }
}

TEST(ExportFrame, StageColourOrTransparentWhereNothingCovers) {
  const core::Document doc = animated_doc();
  render::RenderCache cache = render::new_render_cache();
  const auto opaque = render_export_frame(doc, cache, 0, false, 1.0);
  const auto clear = render_export_frame(doc, cache, 0, true, 1.0);
  ASSERT_TRUE(opaque && clear);
  EXPECT_EQ(opaque->width, stage_w);
  EXPECT_EQ(opaque->rgba.size(), std::size_t{stage_w} * stage_h * 4);
  // The corner lies outside both drawings: at frame 0 the square covers x 2 to 12 and y 10 to 20,
  // and the bitmap starts at (36, 4).
  EXPECT_EQ(pixel_at(opaque->rgba, stage_w, 0, 0), stage_colour);
  EXPECT_EQ(pixel_at(clear->rgba, stage_w, 0, 0), (core::Rgba8{0, 0, 0, 0}));
  // Inside the square at frame 0, and the bitmap's first pixel, in both.
  for (const auto* f : {&*opaque, &*clear}) {
    EXPECT_EQ(pixel_at(f->rgba, stage_w, 6, 15), square_colour);
    EXPECT_EQ(pixel_at(f->rgba, stage_w, 36, 4), (core::Rgba8{0, 255, 40, 255}));
  }
}

TEST(ExportFrame, FollowsTheTweenAndLeavesGuideLayersOut) {
  core::Document doc = animated_doc();
  render::RenderCache cache = render::new_render_cache();
  // Two fifths of the way through the tween the square has moved by 8.
  const auto middle = render_export_frame(doc, cache, 2, false, 1.0);
  ASSERT_TRUE(middle);
  // The square now spans x 10 to 20, so 13 is inside it, while 4, which it covered at frame 0,
  // shows the stage again.
  EXPECT_EQ(pixel_at(middle->rgba, stage_w, 13, 15), square_colour);
  EXPECT_EQ(pixel_at(middle->rgba, stage_w, 4, 15), stage_colour);

  const auto before = render_export_frame(doc, cache, 0, false, 1.0);
  // A copy of the tween layer with its own id and keys, so the document's tween layer stays
  // untouched. Placed first, it is topmost, and its 40-unit square would paint over most of the
  // stage if it were drawn; equal pixels therefore show that guides are skipped.
  auto guide = std::make_shared<core::Layer>(*doc.root.layers[1]);
  guide->id = core::LayerId{7};
  guide->role = core::LayerRole::Guide;
  guide->keys = {{0, keyframe({square(30, 0, 0, 40)})}};
  doc.root.layers.insert(doc.root.layers.begin(), guide);
  const auto after = render_export_frame(doc, cache, 0, false, 1.0);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->rgba, before->rgba);
}

// Notes are joined with "; " after a dash, and the dash goes away when there are none. A size of 0
// × 0 is still printed. A failed result gives just its error text.
TEST(ExportReportText, SuccessAndFailure) {
  ExportReport plain{{"a.png"}, {}, 1, 48, 32, true};
  ExportReport noted{{"a.gif", "b"}, {"a", "b", "c"}, 6, 0, 0, false};
  const struct {
    const char* name;
    ExportResult result;
    const char* text;
  } rows[] = {
      {"no notes", plain, "1 file(s), 1 frame(s), 48\u00d732, verified by decoding"},
      {"notes", noted, "2 file(s), 6 frame(s), 0\u00d70, NOT verified \u2014 a; b; c"},
      {"cancelled", std::unexpected(IoError::cancelled()), "Cancelled."},
      {"format", std::unexpected(IoError::format("The export range is empty.")),
       "The export range is empty."},
      {"io", std::unexpected(IoError::system(std::make_error_code(std::errc::no_space_on_device))),
       "File error: No space left on device (os error 28)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(export_report_text(row.result), row.text);
  }
}

TEST(ExportProgress, ReportStoresBothCountsAndAnswersCancel) {
  ExportProgress p;
  EXPECT_TRUE(p.report(3, 10));
  EXPECT_EQ(p.done.load(), 3u);
  EXPECT_EQ(p.total.load(), 10u);
  // The counts are stored even when the answer is false: done moves on to 4 although cancel is
  // already set.
  p.cancel = true;
  EXPECT_FALSE(p.report(4, 10));
  EXPECT_EQ(p.done.load(), 4u);
}

// Positions are at 48 kHz and any fraction goes up: frame 1 at 7 fps is 48000 / 7 = 6857.14,
// giving 6858 where rounding to nearest would give 6857. Exact positions, such as 2000 for frame 1
// at 24 fps, stay as they are.
TEST(ExportTime, SampleFramesRoundUp) {
  const struct {
    std::uint64_t frame;
    core::Fps fps;
    std::uint64_t sample;
  } rows[] = {{0, {24, 1}, 0},          {24, {24, 1}, 48000}, {1, {30000, 1001}, 1602},
              {2, {30000, 1001}, 3204}, {1, {24, 1}, 2000},   {1, {7, 1}, 6858}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.frame) + " at " + row.fps.to_text());
    EXPECT_EQ(sample_frame_at(row.frame, row.fps), row.sample);
  }
  // 0.125 is exact in binary and so a true tie; it goes to the even digit, 0.12 and not 0.13.
  EXPECT_EQ(fixed_text(0.125, 2), "0.12");
  EXPECT_EQ(fixed_text(62.5, 3), "62.500");
}

TEST(ExportMemory, FramesAndSheetsWhoseMemoryCannotBeHadAreRefusedNotACrash) {
  const TempDir dir;
  core::Document big = animated_doc();
  big.stage.width = 16384;
  big.stage.height = 16384;
  core::Document sheet_doc = animated_doc();
  sheet_doc.stage.width = 8192;
  sheet_doc.stage.height = 8192;
  const auto encoder = find_on_path(encoder_program);

  // Room for a frame of the sheet's document (256 MB), not for the sheet or the large frames.
  const testing::AllocationCap cap(512u << 20);
  render::RenderCache cache = render::new_render_cache();
  const auto frame = render_export_frame(big, cache, 0, false, 8.0);
  ASSERT_FALSE(frame);
  EXPECT_EQ(
      frame.error(),
      IoError::format("Not enough memory for an image of 131072x131072 pixels. Reduce the scale."));
  ExportProgress progress;
  const auto sheet = export_sprite_sheet(
      sheet_doc,
      SpriteSheetOptions{dir / "s.png", dir / "s.json", std::nullopt, 1.0, 0, 4, 0, false},
      progress);
  ASSERT_FALSE(sheet);
  EXPECT_EQ(
      sheet.error(),
      IoError::format("Not enough memory for an image of 16384x16384 pixels. Reduce the scale."));
  // Without an encoder on the path only the video part is skipped.
  if (encoder) {
    const auto video = export_video(
        big, VideoOptions{dir / "v.mp4", *encoder, 8.0, 0, 2, 23, VideoContainer::Mp4}, progress);
    ASSERT_FALSE(video);
    EXPECT_EQ(video.error(),
              IoError::format(
                  "Not enough memory for an image of 131072x131072 pixels. Reduce the scale."));
  }
  // The refusals must leave neither an output file nor a temporary one behind.
  EXPECT_TRUE(dir.names().empty());
}

// Members are initialised in declaration order, so dir has to stay ahead of target, whose path is
// built from it.
class ExportFileFixture : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path target = dir / "out.png";
  std::vector<std::uint8_t> previous = {1, 2, 3};
  void SetUp() override { write_bytes(target, previous); }
};

TEST_F(ExportFileFixture, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  const std::vector<std::uint8_t> bytes = {9, 8, 7, 6};
  ASSERT_TRUE(write_export_file(target, bytes));
  EXPECT_EQ(read_bytes(target), bytes);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"out.png"}));
}

TEST_F(ExportFileFixture, TheCheckReadsTheTemporaryFileAndItsRefusalKeepsTheTarget) {
  const std::vector<std::uint8_t> bytes = {9, 8, 7, 6};
  fs::path checked;
  const auto r =
      write_export_file(target, bytes, [&](const fs::path& temp) -> std::expected<void, IoError> {
        checked = temp;
        EXPECT_NE(temp, target);
        // The temporary file sits beside the target because a rename cannot cross file systems.
        EXPECT_EQ(temp.parent_path(), target.parent_path());
        EXPECT_EQ(read_bytes(temp), bytes);
        // While the check runs the target still holds its old bytes, so refusing at this point
        // loses nothing.
        EXPECT_EQ(read_bytes(target), previous);
        return std::unexpected(
            IoError::format("Verification failed: the written PNG differs from the render."));
      });
  ASSERT_FALSE(r);
  // Shows that the check really ran; if it were never called, the expectations inside it would
  // pass unnoticed.
  EXPECT_FALSE(checked.empty());
  EXPECT_EQ(r.error(),
            IoError::format("Verification failed: the written PNG differs from the render."));
  EXPECT_EQ(read_bytes(target), previous);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"out.png"}));
}

TEST_F(ExportFileFixture, AFullDiskLeavesTheTargetAsItWas) {
  // Its destructor puts the variable back even when an ASSERT returns early, so the injected fault
  // does not reach later tests.
  EnvGuard env;
  env.set(fault_inject_env, export_disk_full_fault);
  const auto r = write_export_file(target, std::vector<std::uint8_t>(100, 5));
  ASSERT_FALSE(r);
  EXPECT_EQ(io_error_text(r.error()), "File error: No space left on device (os error 28)");
  EXPECT_EQ(read_bytes(target), previous);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"out.png"}));
}

TEST_F(ExportFileFixture, AnUnwritableFolderLeavesTheTargetAsItWas) {
  // Declared outside the block so that the result outlives the scope: the folder's rights are back
  // before the target and the names are read. It starts out as a success, so the ASSERT below
  // depends on the write's own result.
  std::expected<void, IoError> r;
  {
    NoWriteScope no_write(dir.path);
    r = write_export_file(target, std::vector<std::uint8_t>(100, 5));
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(
      io_error_text(r.error()),
      "Permission denied: Permission denied (os error 13). Choose a folder you can write to.");
  EXPECT_EQ(read_bytes(target), previous);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"out.png"}));
}

TEST_F(ExportFileFixture, AFolderAtTheTargetIsRefused) {
  fs::create_directory(dir / "shot.png");
  const auto r = write_export_file(dir / "shot.png", std::vector<std::uint8_t>(4, 1));
  ASSERT_FALSE(r);
  // The message names the last path component only, not the whole path.
  EXPECT_EQ(r.error().message, "'shot.png' is a folder, not a file");
  // Looks for temporary names alone, since the folder rightly holds both out.png and shot.png
  // here.
  EXPECT_TRUE(temp_names(dir).empty());
}

}  // namespace
}  // namespace kinu::io
