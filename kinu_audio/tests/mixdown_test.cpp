/*
 * Checks the export of a mix to a 16-bit stereo WAV file. mixdown_wav writes a range of mix frames
 * to a path, and the tests read the bytes back, then either check the header fields or decode the
 * file and compare it with mix_into output passed through mixdown_sample. Refused exports must
 * report an error and leave nothing on disk.
 */
#include <gtest/gtest.h>

#include "audio_decode.hpp"
#include "audio_fixture.hpp"
#include "audio_mixdown.hpp"

namespace kinu::audio {
namespace {

using testing::TempDir;

// Reads little-endian. Each byte is widened before its shift, since a byte of 128 or more shifted
// by 24 would overflow a signed int. The caller must keep at + 3 inside the vector.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The clip covers mix frames 50 to 5049 and its gain of 1.5 pushes the left ramp past full scale,
// so an export from inside it meets resampling and clamping together.
SharedMix tone_mix() {
  std::vector<float> samples;
  for (int i = 0; i < 6000; ++i)
    samples.insert(samples.end(), {static_cast<float>(i % 300) / 150 - 1.0f, 0.3f});
  auto mix = std::make_shared<Mix>();
  mix->clips.push_back(
      MixClip{std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), 44100, 2}), 50,
              7, 5000, 0, 3, 1.5f});
  return mix;
}

TEST(Mixdown, SampleConversion) {
  const struct {
    float value;
    std::int16_t written;
  } rows[] = {{1.0f, 32767},      {-1.0f, -32768},   {0.5f, 16384},       {-0.5f, -16384},
              {0.25f / 32768, 0}, {0.5f / 32768, 1}, {-0.5f / 32768, -1}, {NAN, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    // The scale is 32768 with halves rounded away from zero; 1.0 would give 32768, which does not
    // fit, so it stops at 32767, and NaN becomes 0.
    EXPECT_EQ(mixdown_sample(row.value), row.written);
  }
}

TEST(Mixdown, WrittenFileReadsBackEqual) {
  const TempDir dir;
  const auto mix = tone_mix();
  const auto path = dir / "mix.wav";
  ASSERT_TRUE(mixdown_wav(*mix, 100, 4801, path));
  const auto bytes = testing::read_file(path);
  ASSERT_EQ(bytes.size(), 44u + 4801 * 4);
  const auto decoded = decode_sound(bytes, "wav", export_check_memory_limit);
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->sample_rate, 48000u);
  EXPECT_EQ(decoded->channels, 2);
  std::vector<float> expected(4801 * 2);
  mix_into(*mix, 100, expected);
  for (float& v : expected) v = static_cast<float>(mixdown_sample(v)) / 32768.0f;
  EXPECT_EQ(decoded->samples, expected);
}

TEST(Mixdown, HeaderOfAnEmptyAndASilentFile) {
  const TempDir dir;
  const Mix empty;
  const struct { std::uint64_t frames; } rows[] = {{0}, {1000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frames);
    const auto path = dir / (std::to_string(row.frames) + ".wav");
    ASSERT_TRUE(mixdown_wav(empty, 7, row.frames, path));
    const auto b = testing::read_file(path);
    const std::uint32_t data = static_cast<std::uint32_t>(row.frames * 4);
    ASSERT_EQ(b.size(), 44u + data);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the file's first 8 bytes: 1000 frames give 4000 data bytes and a
    // size of 4036.
    EXPECT_EQ(u32_at(b, 4), 36 + data);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u16_at(b, 20), 1);
    EXPECT_EQ(u16_at(b, 22), 2);
    EXPECT_EQ(u32_at(b, 24), 48000u);
    EXPECT_EQ(u32_at(b, 28), 192000u);
    EXPECT_EQ(u16_at(b, 32), 4);
    EXPECT_EQ(u16_at(b, 34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32_at(b, 40), data);
    EXPECT_TRUE(std::all_of(b.begin() + 44, b.end(), [](std::uint8_t v) { return v == 0; }));
  }
}

TEST(Mixdown, Refusals) {
  const TempDir dir;
  const Mix empty;
  const auto missing = dir / "missing" / "out.wav";
  EXPECT_EQ(mixdown_wav(empty, 0, 10, missing).error().text,
            "cannot create the WAV file " + missing.string() + ": No such file or directory");
  // The 32-bit RIFF size must hold 36 + 4 * frames. One frame above the limit makes that 36 +
  // 4294967260 = 2^32, just too large.
  const auto too_long = mixdown_wav(empty, 0, max_mixdown_frames + 1, dir / "long.wav");
  EXPECT_EQ(
      too_long.error().text,
      "the sound is too long for a WAV file: at most 1073741814 frames (6 h 12 min) of 48 kHz stereo fit in one");
  EXPECT_EQ(dir.names(), std::set<std::string>{});
}

}  // namespace
}  // namespace kinu::audio
