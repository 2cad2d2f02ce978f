// Export jobs: the arguments each exporter gets from the job, and one run of every format.
#include <gtest/gtest.h>

#include "export/job.hpp"
#include "export/tools.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// `start` counts from 0 and `end` is exclusive, so 2 and 3 select a single frame. Fields not set
// here keep their defaults, and a test that needs others sets them on the returned job.
ExportJob job_for(ExportFormat format, fs::path path, std::uint32_t start, std::uint32_t end) {
  ExportJob job;
  job.document = animated_doc();
  job.path = std::move(path);
  job.format = format;
  job.start = start;
  job.end = end;
  return job;
}

TEST(ExportJobArguments, SequenceFolderPrefixAndFirstNumber) {
  // The number in the chosen name is dropped and the first number comes from the start frame, so
  // walk_0001.png from frame 10 begins at walk_0011.png. A name with nothing left before its
  // digits gets the prefix frame_.
  const struct {
    const char* chosen;
    std::uint32_t start;
    const char* folder;
    const char* first_file;
  } rows[] = {{"/out/walk_0001.png", 0, "/out", "/out/walk_0001.png"},
              {"/out/walk_0001.png", 10, "/out", "/out/walk_0011.png"},
              {"/out/walk.png", 0, "/out", "/out/walk0001.png"},
              {"0001.png", 0, "", "frame_0001.png"},
              {"/out/.png", 4, "/out", "/out/frame_0005.png"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.chosen) + " from " + std::to_string(row.start));
    const PngSequenceOptions o =
        png_sequence_options(job_for(ExportFormat::PngSequence, row.chosen, row.start, 6));
    EXPECT_EQ(o.folder, fs::path(row.folder));
    EXPECT_EQ(o.digits, 4u);
    EXPECT_EQ(o.first_number, row.start + 1);
    EXPECT_EQ(o.folder / sequence_file_name(o.prefix, o.first_number, o.digits),
              fs::path(row.first_file));
  }
}

TEST(ExportJobArguments, SheetDescriptionBesideTheSheetAndAutomaticColumns) {
  // A column count of 0 in the job means automatic and becomes an empty optional. Only the last
  // extension is replaced, so a.b.png gives a.b.json, and a name without an extension gains one.
  const struct {
    const char* chosen;
    std::uint32_t columns;
    const char* json;
    std::optional<std::uint32_t> given;
  } rows[] = {{"/out/atlas.png", 0, "/out/atlas.json", std::nullopt},
              {"/out/atlas", 3, "/out/atlas.json", 3u},
              {"/out/a.b.png", 1, "/out/a.b.json", 1u}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.chosen);
    ExportJob job = job_for(ExportFormat::SpriteSheet, row.chosen, 0, 6);
    job.columns = row.columns;
    const SpriteSheetOptions o = sprite_sheet_options(job);
    EXPECT_EQ(o.path, fs::path(row.chosen));
    EXPECT_EQ(o.json_path, fs::path(row.json));
    EXPECT_EQ(o.columns, row.given);
  }
}

TEST(ExportJobRun, EveryFormatRunsItsExporter) {
  const TempDir dir;
  const auto encoder = find_on_path(encoder_program);
  // The sheet's 144×64 is three columns of 48 and two rows of 32 for the six frames. The sound
  // export has no picture and reports 0×0.
  const struct {
    const char* name;
    ExportFormat format;
    const char* file;
    std::uint32_t start, end;
    const char* text;  // the beginning of the report text
  } rows[] = {
      {"png", ExportFormat::Png, "a.png", 2, 3,
       "1 file(s), 1 frame(s), 48\u00d732, verified by decoding"},
      {"sequence", ExportFormat::PngSequence, "seq/s_1.png", 0, 6,
       "6 file(s), 6 frame(s), 48\u00d732, verified"},
      {"gif", ExportFormat::Gif, "a.gif", 0, 6,
       "1 file(s), 6 frame(s), 48\u00d732, verified by decoding \u2014 Total"},
      {"sheet", ExportFormat::SpriteSheet, "a.png", 0, 6,
       "2 file(s), 6 frame(s), 144\u00d764, verified"},
      {"wav", ExportFormat::Wav, "a.wav", 0, 6,
       "1 file(s), 6 frame(s), 0\u00d70, verified by decoding"},
      {"video", ExportFormat::Video, "a.webm", 0, 6,
       "1 file(s), 6 frame(s), 48\u00d732, verified by decoding"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The video row needs an external program, so it is skipped on a machine where that is not on
    // the path. The other rows still run.
    if (row.format == ExportFormat::Video && !encoder) continue;
    ExportJob job = job_for(row.format, dir / row.file, row.start, row.end);
    job.encoder = encoder;
    job.container = VideoContainer::Webm;
    ExportProgress progress;
    const std::string text = export_report_text(run_export(job, progress));
    // Only the beginning is compared, because some reports go on with notes. The full text is
    // printed on a mismatch.
    EXPECT_EQ(text.substr(0, std::string_view(row.text).size()), row.text) << text;
  }
  // The sequence row chose seq/s_1.png, yet the first file has four digits: the job takes only the
  // prefix s_ from the name. The folder did not exist before the run.
  EXPECT_TRUE(fs::exists(dir / "seq" / "s_0001.png"));
  EXPECT_TRUE(fs::exists(dir / "a.json"));
}

TEST(ExportJobRun, AVideoJobWithoutItsEncoderIsACrashNotAGuess) {
  const TempDir dir;
  ExportProgress progress;
  // `job_for` sets no encoder, and `run_export` must report that as an error result and leave the
  // folder empty.
  const auto r = run_export(job_for(ExportFormat::Video, dir / "v.mp4", 0, 6), progress);
  ASSERT_FALSE(r);
  EXPECT_EQ(io_error_text(r.error()), export_crash_text);
  EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace kinu::io
