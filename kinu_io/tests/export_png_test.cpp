// The PNG export: one frame, read back by libpng, checked before it replaces the target.
#include <gtest/gtest.h>

#include "archive/fault.hpp"
#include "env_guard.hpp"
#include "export/png.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;

TEST(PngExport, WritesExactlyTheRenderedFrame) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  // Frames count from 0, so `doc_frames - 1` is the last valid one. The size follows the scale:
  // 48×32 gives 24×16 at 0.5 and 72×48 at 1.5.
  const struct {
    const char* name;
    std::uint32_t frame;
    bool transparent;
    double scale;
    std::uint32_t w, h;
  } rows[] = {{"first frame", 0, false, 1.0, 48, 32},
              {"last frame", doc_frames - 1, false, 1.0, 48, 32},
              {"transparent at half size", 2, true, 0.5, 24, 16},
              {"scaled up", 3, false, 1.5, 72, 48}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one path, so from the second row on the export replaces a file of another
    // picture and often another size.
    const auto path = dir / "frame.png";
    const auto r = export_png(doc, row.frame, path, row.transparent, row.scale);
    ASSERT_TRUE(r) << io_error_text(r.error());
    EXPECT_EQ(export_report_text(r), "1 file(s), 1 frame(s), " + std::to_string(row.w) + "\u00d7" +
                                         std::to_string(row.h) + ", verified by decoding");
    EXPECT_EQ(r->files, std::vector<std::filesystem::path>{path});
    // The expected picture is rendered with a new cache for each row, so nothing carries over from
    // an earlier frame or scale.
    render::RenderCache cache = render::new_render_cache();
    const auto expected = render_export_frame(doc, cache, row.frame, row.transparent, row.scale);
    const DecodedPng png = read_png_file(path);
    EXPECT_EQ(png.width, row.w);
    EXPECT_EQ(png.height, row.h);
    EXPECT_EQ(png.rgba, expected->rgba);
    EXPECT_TRUE(temp_names(dir).empty());
  }
}

TEST(PngExport, TransparentEmptyStageIsAllClear) {
  const TempDir dir;
  core::Document doc = animated_doc();
  // With the first two layers gone, nothing that remains draws on frame 0.
  doc.root.layers.erase(doc.root.layers.begin(), doc.root.layers.begin() + 2);
  const auto r = export_png(doc, 0, dir / "empty.png", true, 1.0);
  ASSERT_TRUE(r) << io_error_text(r.error());
  const DecodedPng png = read_png_file(dir / "empty.png");
  // The colour bytes must be 0 as well as the alpha, so a stage colour left behind under clear
  // pixels would fail.
  EXPECT_EQ(png.rgba, std::vector<std::uint8_t>(std::size_t{stage_w} * stage_h * 4, 0));
}

TEST(PngExport, RefusalsComeBeforeAnythingIsWritten) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  core::Document wide = doc;
  // At scale 4 this is 65536 pixels wide and, with the stage height of 32, 128 high, the size
  // quoted in the refusal.
  wide.stage.width = 16384;
  // A single frame is checked as the range from it to the next one. Frame 6 therefore ends at 7,
  // which is why the message speaks of a range and of frame 7.
  const struct {
    const char* name;
    const core::Document* doc;
    std::uint32_t frame;
    double scale;
    const char* text;
  } rows[] = {
      {"frame past the end", &doc, doc_frames, 1.0,
       "The export range ends at frame 7 but the timeline has only 6 frame(s)."},
      {"scale", &doc, 0, 9.0, "Export scale must be between 1% and 800%."},
      {"wider than the read-back accepts", &wide, 0, 4.0, "PNG size 65536x128 out of range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = export_png(*row.doc, row.frame, dir / "x.png", false, row.scale);
    ASSERT_FALSE(r);
    EXPECT_EQ(io_error_text(r.error()), row.text);
    EXPECT_TRUE(dir.names().empty());
  }
}

TEST(PngExport, FailedWritesLeaveThePreviousFile) {
  const TempDir dir;
  const auto path = dir / "keep.png";
  // These bytes are not a valid PNG, so the comparison at the end shows that the old file was left
  // alone and not written again.
  write_bytes(path, {7, 7, 7});
  {
    EnvGuard env;
    env.set(fault_inject_env, export_disk_full_fault);
    const auto r = export_png(animated_doc(), 0, path, false, 1.0);
    ASSERT_FALSE(r);
    EXPECT_EQ(io_error_text(r.error()), "File error: No space left on device (os error 28)");
  }
  {
    // The folder refuses new files during this block, so the export fails with a permission error,
    // unlike the full disk above.
    NoWriteScope no_write(dir.path);
    const auto r = export_png(animated_doc(), 0, path, false, 1.0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, std::errc::permission_denied);
  }
  EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{7, 7, 7}));
  // The exact listing also catches a temporary file left behind by either failure.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep.png"}));
}

}  // namespace
}  // namespace kinu::io
