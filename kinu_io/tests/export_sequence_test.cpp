// The PNG sequence export: names, numbering, workers, and whole exports read back with libpng.
#include <gtest/gtest.h>

#include <thread>

#include "archive/fault.hpp"
#include "env_guard.hpp"
#include "export/sequence.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(PngSequenceNames, PrefixFromTheChosenFirstFile) {
  // The extension goes first, in either case, and then the digits at the end: take2_01.PNG gives
  // take2_, with the inner 2 kept. If nothing is left of a real file name the prefix is frame_. A
  // path without a file name gives frame, with no underscore.
  const struct {
    const char* chosen;
    const char* prefix;
  } rows[] = {{"walk_0001.png", "walk_"},
              {"walk.png", "walk"},
              {"0001.png", "frame_"},
              {"shot_12.png", "shot_"},
              {"12.png", "frame_"},
              {".png", "frame_"},
              {"", "frame"},
              {"out/", "frame"},
              {"out/..", "frame"},
              {"a.b.png", "a.b"},
              {"walk", "walk"},
              {"dir/take2_01.PNG", "take2_"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.chosen);
    EXPECT_EQ(sequence_prefix(row.chosen), row.prefix);
  }
}

TEST(PngSequenceNames, NumbersArePaddedButNeverCut) {
  // `digits` is a minimum width. With 4, the number 1 becomes 0001 and 10000 keeps its five
  // digits, while 0 turns padding off.
  const struct {
    const char* prefix;
    std::uint64_t number;
    std::uint32_t digits;
    const char* name;
  } rows[] = {{"walk_", 1, 4, "walk_0001.png"},
              {"frame_", 10000, 4, "frame_10000.png"},
              {"x", 7, 0, "x7.png"},
              {"", 42, 6, "000042.png"},
              {"s", 12345678, 4, "s12345678.png"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sequence_file_name(row.prefix, row.number, row.digits), row.name);
  }
}

TEST(PngSequenceWorkers, OneFewerThanTheHardwareAtMostEight) {
  // The count is the smallest of the hardware threads less one, eight, and the number of frames,
  // but at least one. For example 4 threads give 3 workers, and 8 threads with 3 frames also give
  // 3. The standard library reports 0 threads when it cannot tell, and that must still give one
  // worker.
  const struct {
    std::uint32_t hardware, frames, workers;
  } rows[] = {{0, 10, 1},  {1, 10, 1},   {2, 10, 1}, {4, 10, 3},
              {9, 100, 8}, {32, 100, 8}, {32, 1, 1}, {8, 3, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.hardware) + " threads, " + std::to_string(row.frames) +
                 " frames");
    EXPECT_EQ(sequence_worker_count(row.hardware, row.frames), row.workers);
  }
}

// Frames count from 0 and file names from 1, so `start + 1` gives each frame the file number one
// above its index.
PngSequenceOptions options_in(const fs::path& folder, std::uint32_t start, std::uint32_t end) {
  return PngSequenceOptions{folder, "walk_", 1.0, 4, start, end, start + 1, false};
}

TEST(PngSequenceExport, EveryFrameInOrderReadBackExactly) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  // Neither of the two folder levels exists yet, so the export has to create both.
  const fs::path folder = dir / "shots" / "take";
  ExportProgress progress;
  const auto r = export_png_sequence(doc, options_in(folder, 1, 6), progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  EXPECT_EQ(export_report_text(r), "5 file(s), 5 frame(s), 48\u00d732, verified by decoding");
  EXPECT_EQ(progress.done.load(), 5u);
  ASSERT_EQ(r->files.size(), 5u);
  render::RenderCache cache = render::new_render_cache();
  for (std::uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The report lists the files in frame order, whichever worker wrote them. Index 0 is frame 1
    // and therefore walk_0002.png.
    EXPECT_EQ(r->files[i], folder / sequence_file_name("walk_", i + 2, 4));
    const DecodedPng png = read_png_file(r->files[i]);
    EXPECT_EQ(png.rgba, render_export_frame(doc, cache, i + 1, false, 1.0)->rgba);
  }
  // The folder itself is listed as well, because a stray or temporary file would not show up in
  // the report.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"walk_0002.png", "walk_0003.png", "walk_0004.png",
                                          "walk_0005.png", "walk_0006.png"}));
}

TEST(PngSequenceExport, ExportingAgainReplacesAndSaysSo) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  ExportProgress progress;
  ASSERT_TRUE(export_png_sequence(doc, options_in(dir.path, 0, 6), progress));
  const auto again = export_png_sequence(doc, options_in(dir.path, 0, 6), progress);
  ASSERT_TRUE(again) << io_error_text(again.error());
  // This is an assertion because the next line reads the first note.
  ASSERT_FALSE(again->notes.empty());
  EXPECT_EQ(again->notes[0], "6 existing file(s) with the same names were replaced.");
  EXPECT_EQ(dir.names().size(), 6u);
}

TEST(PngSequenceExport, ARenderNoteOfEveryWorkerIsReportedOnce) {
  const TempDir dir;
  core::Document doc = animated_doc();
  // The asset is copied before its content is removed, and the copy is stored under the same id.
  // Changing it through the shared pointer would affect its other holders.
  auto picture = std::make_shared<core::Asset>(*doc.assets[core::AssetId{3}]);
  picture->content = nullptr;
  doc.assets[picture->id] = picture;
  // Forty frames give work to several workers where the hardware allows it. Each of them can meet
  // the missing picture, yet the report must hold exactly one note.
  for (auto& layer : doc.root.layers) layer->length = 40;
  ExportProgress progress;
  const auto r = export_png_sequence(doc, options_in(dir.path, 0, 40), progress);
  ASSERT_TRUE(r) << io_error_text(r.error());
  EXPECT_EQ(r->notes, std::vector<std::string>{render::missing_image_note("picture")});
}

TEST(PngSequenceExport, CancelKeepsTheFilesWrittenSoFar) {
  const TempDir dir;
  core::Document doc = animated_doc();
  // The range is long so that the cancel arrives while frames are still waiting.
  constexpr std::uint32_t frames = 400;
  for (auto& layer : doc.root.layers) layer->length = frames;
  ExportProgress progress;
  // A second thread is needed because the export blocks this one. It waits for three finished
  // frames, so the cancel is certain to come after some files exist.
  std::thread canceller([&] {
    while (progress.done.load() < 3) std::this_thread::yield();
    progress.cancel = true;
  });
  const auto r = export_png_sequence(doc, options_in(dir.path, 0, frames), progress);
  // The join comes before the assertions, since a failed one returns from the test, and destroying
  // a thread that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(io_error_text(r.error()), "Cancelled.");
  const std::set<std::string> names = dir.names();
  ASSERT_GE(names.size(), 3u);
  ASSERT_LT(names.size(), frames);
  std::uint32_t number = 1;
  // The files must be numbered from 1 without a gap, even though several workers write them. The
  // set sorts by text, which matches the numeric order because numbers up to 400 are padded to
  // four digits.
  for (const std::string& name : names) EXPECT_EQ(name, sequence_file_name("walk_", number++, 4));
}

TEST(PngSequenceExport, RefusalsComeBeforeAnyFolderOrFile) {
  const TempDir dir;
  // The fields stand in the order folder, prefix, scale, digits, start, end, first number and
  // transparency. Each row has one bad value, so each message has a single possible cause.
  const struct {
    const char* name;
    PngSequenceOptions options;
    const char* text;
  } rows[] = {
      {"colon in the prefix",
       {dir / "new", "a:b", 1.0, 4, 0, 6, 1, false},
       "The file name prefix contains characters Windows does not allow."},
      {"slash in the prefix",
       {dir / "new", "a/b", 1.0, 4, 0, 6, 1, false},
       "The file name prefix contains characters Windows does not allow."},
      {"range",
       {dir / "new", "a", 1.0, 4, 0, 7, 1, false},
       "The export range ends at frame 7 but the timeline has only 6 frame(s)."},
      {"scale",
       {dir / "new", "a", 0.001, 4, 0, 6, 1, false},
       "Export scale must be between 1% and 800%."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExportProgress progress;
    const auto r = export_png_sequence(animated_doc(), row.options, progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), IoError::format(row.text));
    EXPECT_TRUE(dir.names().empty());
  }
  core::Document wide = animated_doc();
  // Scaled by 4 this gives a width of 65536, which the size check refuses.
  wide.stage.width = 16384;
  ExportProgress progress;
  EXPECT_EQ(export_png_sequence(wide, {dir / "new", "a", 4.0, 4, 0, 6, 1, false}, progress).error(),
            IoError::format("PNG size 65536x128 out of range"));
  // The total is still 0, so the refusal came before any work was announced.
  EXPECT_EQ(progress.total.load(), 0u);
  EXPECT_TRUE(dir.names().empty());
}

TEST(PngSequenceExport, AFullDiskKeepsTheFileOfThatName) {
  const TempDir dir;
  const auto first = dir / "walk_0001.png";
  // The old file has the name of the first frame, so the export would have to replace it.
  write_bytes(first, {5, 5});
  EnvGuard env;
  env.set(fault_inject_env, export_disk_full_fault);
  ExportProgress progress;
  const auto r = export_png_sequence(animated_doc(), options_in(dir.path, 0, 6), progress);
  ASSERT_FALSE(r);
  EXPECT_EQ(io_error_text(r.error()), "File error: No space left on device (os error 28)");
  EXPECT_EQ(read_bytes(first), (std::vector<std::uint8_t>{5, 5}));
  // No temporary file remains, and no later frame was written after the failure.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"walk_0001.png"}));
}

}  // namespace
}  // namespace kinu::io
