/*
 * Checks how clips are summed into interleaved 48 kHz stereo and how a document is turned into a
 * list of such clips. The mixing tests build a Mix by hand, render a window of it through mixed()
 * and compare the floats with values worked out in the test. The building tests fill a DocBuilder,
 * pass its document and a SoundCache to build_mix, and inspect the clips and error texts that come
 * back. Positions and lengths count mix frames, so the left value of frame t sits at 2 * (t -
 * first).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixture.hpp"
#include "audio_mix.hpp"

namespace kinu::audio {
namespace {

using testing::DocBuilder;

SharedDecoded memory_sound(std::uint32_t rate, std::uint16_t channels, std::vector<float> samples) {
  return std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), rate, channels});
}

// Takes length before src_offset, while MixClip's own initialiser has src_offset before length;
// both are plain integers, so a swap would compile unnoticed.
MixClip mix_clip(Sound sound, std::uint64_t start, std::uint64_t length,
                 std::uint64_t src_offset = 0, float gain = 1.0f, std::uint64_t fade_in = 0,
                 std::uint64_t fade_out = 0) {
  return MixClip{std::move(sound), start, src_offset, length, fade_in, fade_out, gain};
}

std::vector<float> mixed(const Mix& mix, std::uint64_t first, std::size_t frames) {
  // The fill of -5 lies outside the clamped range of -1 to 1, so a value that mix_into leaves
  // unwritten cannot pass for a mixed one.
  std::vector<float> out(frames * 2, -5.0f);
  mix_into(mix, first, out);
  return out;
}

TEST(Mixing, TwoClipsWithGainsOffsetsAndFades) {
  // A: 48 kHz mono, sample i = (i + 1) / 64. B: 24 kHz stereo, left i / 32, right −i / 32.
  std::vector<float> a;
  for (int i = 0; i < 40; ++i) a.push_back(static_cast<float>(i + 1) / 64);
  std::vector<float> b;
  for (int i = 0; i < 40; ++i)
    b.insert(b.end(), {static_cast<float>(i) / 32, -static_cast<float>(i) / 32});
  const float ga = std::pow(10.0f, -6.0f / 20.0f);
  const float gb = std::pow(10.0f, 3.0f / 20.0f);
  Mix mix;
  // A sounds on mix frames 2 to 11 and B on 5 to 16, so they overlap from 5 to 11. B's offset of 5
  // counts mix frames, which at 24 kHz is source frame 2.5.
  mix.clips = {mix_clip(memory_sound(48000, 1, a), 2, 10, 3, ga),
               mix_clip(memory_sound(24000, 2, b), 5, 12, 5, gb, 4, 3)};
  const auto out = mixed(mix, 1, 20);
  for (std::uint64_t t = 1; t < 21; ++t) {
    SCOPED_TRACE(t);
    float left = 0.0f;
    float right = 0.0f;
    if (t >= 2 && t < 12) {
      const float v = a[t - 2 + 3] * ga;
      left += v;
      right += v;
    }
    if (t >= 5 && t < 17) {
      // Source position (t − 5 + 5) / 2: whole frames on even t, halfway between two on odd t.
      const std::uint64_t i = (t - 5 + 5) / 2;
      const float f = (t - 5 + 5) % 2 == 0 ? 0.0f : 0.5f;
      float g = gb;
      if (t - 5 < 4) g *= static_cast<float>(t - 5) / 4.0f;
      // r counts the frames left including this one. With a fade-out of 3, t = 14, 15 and 16 give
      // r = 3, 2 and 1 and factors 2/3, 1/3 and 0, so the last frame is silent.
      const std::uint64_t r = 5 + 12 - t;
      if (r <= 3) g *= static_cast<float>(r - 1) / 3.0f;
      left += (b[2 * (i + 1)] * f + b[2 * i] * (1.0f - f)) * g;
      right += (b[2 * (i + 1) + 1] * f + b[2 * i + 1] * (1.0f - f)) * g;
    }
    EXPECT_EQ(out[2 * (t - 1)], std::clamp(left, -1.0f, 1.0f));
    EXPECT_EQ(out[2 * (t - 1) + 1], std::clamp(right, -1.0f, 1.0f));
  }
  // Spot values: frame 2 is A's source frame 3 alone; frame 5 is B's first, silent frame.
  EXPECT_EQ(out[2], 4.0f / 64 * ga);
  // Index 8 is the left value of frame 5, as 2 * (5 - 1). B's fade factor there is 0 / 4, which
  // leaves A's source frame 5 - 2 + 3 = 6.
  EXPECT_EQ(out[8], a[6] * ga);
}

TEST(Mixing, FadesAndEnds) {
  const auto ones = memory_sound(48000, 1, std::vector<float>(100, 0.8f));
  const struct {
    const char* name;
    MixClip clip;
    std::vector<float> left;  // the first 12 frames from frame 0, left channel
  } rows[] = {
      {"fade in 4",
       mix_clip(ones, 0, 10, 0, 1.0f, 4, 0),
       {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0, 0}},
      {"fade out 4",
       mix_clip(ones, 0, 10, 0, 1.0f, 0, 4),
       {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0, 0}},
      {"overlapping fades",
       mix_clip(ones, 2, 4, 0, 1.0f, 4, 4),
       {0, 0, 0.0f, 0.8f * 0.25f * 0.5f, 0.8f * 0.5f * 0.25f, 0.0f, 0, 0, 0, 0, 0, 0}},
      {"past the sound's end",
       mix_clip(memory_sound(48000, 1, {0.5f, 0.25f}), 0, 12),
       {0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"gain clamps",
       mix_clip(ones, 0, 3, 0, std::pow(10.0f, 24.0f / 20.0f)),
       {1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Mix mix;
    mix.clips = {row.clip};
    const auto out = mixed(mix, 0, 12);
    for (std::size_t t = 0; t < 12; ++t) {
      // The table's decimals are rounded, hence the small tolerance; the right side must match the
      // left exactly because a mono source feeds both.
      EXPECT_FLOAT_EQ(out[2 * t], row.left[t]) << t;
      EXPECT_EQ(out[2 * t + 1], out[2 * t]) << t;
    }
  }
}

TEST(Mixing, RatesAndChannels) {
  // 24 kHz mono: odd mix frames are the average of two neighbouring source frames.
  Mix half_rate;
  // The last mix frame falls at source position 2.5, past the final sample, and blends 0.4 with
  // silence to give 0.2.
  half_rate.clips = {mix_clip(memory_sound(24000, 1, {0.2f, 0.6f, 0.4f}), 0, 6)};
  const auto h = mixed(half_rate, 0, 6);
  EXPECT_EQ(h, (std::vector<float>{0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.5f, 0.5f, 0.4f, 0.4f, 0.2f,
                                   0.2f}));

  // Six channels: channel 0 on the left and channel 1 on the right only.
  Mix six;
  six.clips = {mix_clip(memory_sound(48000, 6, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), 0, 1)};
  EXPECT_EQ(mixed(six, 0, 1), (std::vector<float>{0.1f, 0.2f}));

  // Three clips of 0.5 at once add up to 1.5 and are clamped.
  Mix three;
  const auto half = memory_sound(48000, 1, {0.5f, -0.5f});
  three.clips = {mix_clip(half, 0, 2), mix_clip(half, 0, 2), mix_clip(half, 0, 2)};
  EXPECT_EQ(mixed(three, 0, 2), (std::vector<float>{1.0f, 1.0f, -1.0f, -1.0f}));

  // An odd buffer length leaves its last value at 0.
  std::vector<float> odd(5, 9.0f);
  mix_into(three, 0, odd);
  EXPECT_EQ(odd, (std::vector<float>{1.0f, 1.0f, -1.0f, -1.0f, 0.0f}));

  // A clip far along the timeline, beyond 32-bit positions, reads its sound from the start.
  Mix far;
  const std::uint64_t start = std::uint64_t{1} << 40;
  far.clips = {mix_clip(memory_sound(44100, 1, {0.25f, 0.75f}), start, 3)};
  const auto f = mixed(far, start, 2);
  EXPECT_EQ(f[0], 0.25f);
  // Mix frame 1 is source position 44100 / 48000 = 0.91875, which weighs the second sample. The
  // start has to be subtracted in 64-bit integers first; a float near 2^40 could not hold a step
  // of one frame.
  EXPECT_FLOAT_EQ(f[2], 0.75f * (44100.0f / 48000.0f) + 0.25f * (1.0f - 44100.0f / 48000.0f));
}

TEST(Mixing, StreamedClipsReadTheDiskCache) {
  const testing::TempDir dir;
  std::vector<float> source;
  for (int i = 0; i < 2000; ++i)
    source.insert(source.end(), {static_cast<float>(i) / 4096, -0.25f});
  const auto sound = prepare_stream_cache(testing::wav_float(48000, 2, source), "wav", dir.path,
                                          "s", [](auto...) { return true; });
  ASSERT_TRUE(sound) << sound.error().text;
  Mix mix;
  mix.clips = {mix_clip(*sound, 10, 100, 1000, 0.5f, 2, 0)};
  // The window starts two frames before the clip, so out[4] is clip frame 0 and out[6] is clip
  // frame 1, read from source frame 1001 at half fade and half gain.
  const auto out = mixed(mix, 8, 6);
  // Expected values go through the cache's own quantiser and back, so that exact comparison holds
  // despite the rounding.
  const auto stored = [](float v) {
    return static_cast<float>(quantise_cache_sample(v)) / 32768.0f;
  };
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[4], 0.0f);  // the first fade-in frame
  EXPECT_EQ(out[6], 0.5f * 0.5f * stored(1001.0f / 4096));
  EXPECT_EQ(out[7], 0.5f * 0.5f * stored(-0.25f));
  EXPECT_EQ(out[8], 0.5f * stored(1002.0f / 4096));
}

TEST(MixBuilding, LayersSoloAndMute) {
  DocBuilder b;
  b.add_asset(1, "a.wav", std::string(64, 'a'), "wav", testing::wav16(48000, 1, {0.5f}));
  b.add_asset(2, "b.wav", std::string(64, 'b'), "wav", testing::wav16(48000, 1, {0.25f}));
  const struct {
    const char* name;
    bool solo_a, mute_a, solo_b, mute_b;
    std::size_t clips;
  } rows[] = {
      {"plain", false, false, false, false, 2},
      {"one solo", true, false, false, false, 1},
      {"both solo", true, false, true, false, 2},
      {"solo and muted beside a plain layer", true, true, false, false, 0},
      {"one muted", false, true, false, false, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    b.doc.root.layers.clear();
    auto& la = b.add_layer(10, {testing::clip(1, 0, 10)});
    la.solo = row.solo_a;
    la.muted = row.mute_a;
    auto& lb = b.add_layer(11, {testing::clip(2, 0, 10)});
    lb.solo = row.solo_b;
    lb.muted = row.mute_b;
    SoundCache cache(std::nullopt, false);
    const auto built = build_mix(b.doc, cache);
    EXPECT_TRUE(built.errors.empty());
    // A solo layer silences those without solo, and mute wins over solo: layer 10 solo and muted
    // still shuts out layer 11, which leaves 0 clips.
    EXPECT_EQ(built.mix->clips.size(), row.clips);
  }
}

TEST(MixBuilding, ClipsGainsAndErrors) {
  DocBuilder b;
  b.add_asset(1, "a.wav", std::string(64, 'a'), "wav", testing::wav16(48000, 1, {0.5f}));
  b.add_asset(2, "gone.wav", std::string(64, 'b'), "wav", std::nullopt);
  auto muted = testing::clip(1, 40, 10);
  muted.muted = true;
  b.add_layer(10, {testing::clip(1, 0, 10, 0, 0.0f), testing::clip(2, 5, 10), muted,
                   testing::clip(1, 20, 10, 3, -6.0f)});
  b.add_layer(11, {testing::clip(2, 0, 10), testing::clip(1, 30, 10, 0, 24.0f)});
  b.doc.root.layers.push_back(
      std::make_shared<core::Layer>(core::Layer::new_default(core::LayerId{12})));
  SoundCache cache(std::nullopt, false);
  const auto built = build_mix(b.doc, cache);
  // Two clips use the missing file, yet its message appears once, and the other clips are still
  // built.
  EXPECT_EQ(built.errors, std::vector<std::string>{"audio file 'gone.wav' is missing; relink it"});
  // Of six clips, two lack their file and one is muted; the three left follow layer order, then
  // clip order within the layer.
  ASSERT_EQ(built.mix->clips.size(), 3u);
  EXPECT_EQ(built.mix->clips[0].gain, 1.0f);
  EXPECT_NEAR(built.mix->clips[1].gain, 0.501187f, 1e-6);
  EXPECT_EQ(built.mix->clips[1].start, 20u);
  EXPECT_EQ(built.mix->clips[1].src_offset, 3u);
  EXPECT_NEAR(built.mix->clips[2].gain, 15.848932f, 1e-5);

  DocBuilder empty;
  SoundCache other(std::nullopt, false);
  const auto none = build_mix(empty.doc, other);
  EXPECT_TRUE(none.mix->clips.empty());
  EXPECT_TRUE(none.errors.empty());
  EXPECT_EQ(mixed(*none.mix, 0, 3), std::vector<float>(6, 0.0f));
}

}  // namespace
}  // namespace kinu::audio
