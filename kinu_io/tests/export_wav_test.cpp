// The WAV export: the mix over a frame range, read back with libsndfile.
#include <gtest/gtest.h>

#include "export/wav.hpp"
#include "export_fixture.hpp"

namespace kinu::io {
namespace {

using namespace testing;

// At 24 frames per second and 48000 Hz one frame is 2000 samples per channel, so a start at frame
// 2 skips 4000 and three frames last 6000.
TEST(WavExport, TheRangesSoundSampleForSample) {
  const TempDir dir;
  const core::Document doc = animated_doc();
  const std::vector<std::int16_t> tone = tone_samples();
  const struct {
    const char* name;
    std::uint32_t start, end;
    std::uint64_t first, count;
  } rows[] = {{"whole range", 0, 6, 0, 12000},
              {"from frame 2", 2, 5, 4000, 6000},
              {"one frame", 5, 6, 10000, 2000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = dir / "sound.wav";
    // Each row exports over the file of the row before, so replacing an existing target is covered
    // too.
    const auto r = export_wav(doc, path, row.start, row.end);
    ASSERT_TRUE(r) << io_error_text(r.error());
    EXPECT_EQ(export_report_text(r), "1 file(s), " + std::to_string(row.end - row.start) +
                                         " frame(s), 0\u00d70, verified by decoding");
    const DecodedWav wav = read_wav_file(path);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Left and right samples alternate, so positions and counts per channel are doubled.
    const std::vector<std::int16_t> expected(
        tone.begin() + static_cast<std::ptrdiff_t>(row.first * 2),
        tone.begin() + static_cast<std::ptrdiff_t>((row.first + row.count) * 2));
    EXPECT_EQ(wav.samples, expected);
    EXPECT_TRUE(temp_names(dir).empty());
  }
}

// Silence is still written at full length. At 30000/1001 a frame is 1601.6 samples, so frame 1
// runs from 1601.6 to 3203.2. Cutting both ends gives 3203 - 1601 = 1602, whereas rounding both to
// the nearest would give 1601.
TEST(WavExport, SilenceWithoutSoundAndAtAnOddRate) {
  const TempDir dir;
  const struct {
    const char* name;
    core::Fps fps;
    bool drop_sound_layer;  // else muted
    std::uint32_t start, end;
    std::size_t frames;
  } rows[] = {{"muted layer", {24, 1}, false, 0, 6, 12000},
              {"no audio layer, 30000/1001, frame 1", {30000, 1001}, true, 1, 2, 1602}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    core::Document doc = animated_doc(row.fps);
    if (row.drop_sound_layer) {
      doc.root.layers.pop_back();
    } else {
      doc.root.layers[2]->muted = true;
    }
    const auto r = export_wav(doc, dir / "quiet.wav", row.start, row.end);
    ASSERT_TRUE(r) << io_error_text(r.error());
    // Muted or absent sound is no problem to report, unlike the unusable sound in the next test.
    EXPECT_TRUE(r->notes.empty());
    const DecodedWav wav = read_wav_file(dir / "quiet.wav");
    EXPECT_EQ(wav.samples, std::vector<std::int16_t>(row.frames * 2, 0));
  }
}

TEST(WavExport, ASoundThatCannotBeUsedIsNotedAndTheRestExported) {
  const TempDir dir;
  core::Document doc = animated_doc();
  // The asset is copied and the copy is put back under the same id, so the layers that use it now
  // meet three bytes that are no sound.
  auto broken = std::make_shared<core::Asset>(*doc.assets[core::AssetId{4}]);
  broken->content = std::make_shared<core::Bytes>(core::Bytes{1, 2, 3});
  doc.assets[core::AssetId{4}] = broken;
  const auto r = export_wav(doc, dir / "s.wav", 0, 6);
  ASSERT_TRUE(r) << io_error_text(r.error());
  ASSERT_EQ(r->notes.size(), 1u);
  EXPECT_NE(r->notes[0].find("tone"), std::string::npos) << r->notes[0];
  // 12000 samples for each of two channels, all zero: the unusable sound does not shorten the
  // file.
  EXPECT_EQ(read_wav_file(dir / "s.wav").samples, std::vector<std::int16_t>(24000, 0));
}

// The range is refused when start equals end, and the second export fails on the folder. Neither
// may touch the existing file.
TEST(WavExport, RangeRefusedAndUnwritableFolderLeaveTheTarget) {
  const TempDir dir;
  const auto path = dir / "keep.wav";
  write_bytes(path, {4, 5, 6});
  const auto empty = export_wav(animated_doc(), path, 3, 3);
  EXPECT_EQ(empty.error(), IoError::format("The export range is empty."));
  {
    NoWriteScope no_write(dir.path);
    const auto r = export_wav(animated_doc(), path, 0, 6);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Kind::Format);  // the mixdown's own sentence
  }
  EXPECT_EQ(read_bytes(path), (std::vector<std::uint8_t>{4, 5, 6}));
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep.wav"}));
}

}  // namespace
}  // namespace kinu::io
