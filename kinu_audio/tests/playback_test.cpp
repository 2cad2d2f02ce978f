/*
 * Checks playback from the filling of one buffer up to an opened SDL device. Playback holds the
 * mix, the position in mix frames and the loop or preview limits; play_from, preview_span and
 * stop_playback change it, while render_output fills a device buffer from it and moves the
 * position on. The Playback tests call render_output directly and compare with mix_into. The
 * AudioOutput tests that open a device use SDL's disk or dummy driver, where the callback runs on
 * its own, so they poll the clock before judging the result.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "audio_fixture.hpp"
#include "audio_output.hpp"
#include "audio_playback.hpp"

namespace kinu::audio {
namespace {

using testing::EnvVar;

// A mix whose frame i is ((i + 1) / 65536, −(i + 1) / 65536): every frame different and none
// silent.
SharedMix ramp_mix(std::uint64_t frames = 200000) {
  std::vector<float> samples;
  samples.reserve(frames * 2);
  for (std::uint64_t i = 0; i < frames; ++i) {
    const float v = static_cast<float>(i + 1) / 65536.0f;
    samples.insert(samples.end(), {v, -v});
  }
  auto mix = std::make_shared<Mix>();
  mix->clips.push_back(
      MixClip{std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), 48000, 2}), 0,
              0, frames, 0, 0, 1.0f});
  return mix;
}

std::vector<float> mix_frames(const Mix& mix, std::uint64_t first, std::size_t frames) {
  std::vector<float> out(frames * 2);
  mix_into(mix, first, out);
  return out;
}

std::vector<float> render(Playback& p, std::uint32_t rate, std::uint16_t channels,
                          std::size_t frames) {
  // The mixer clamps to -1 to 1, so a -3 left in the buffer reveals a value that was not written.
  std::vector<float> out(frames * channels, -3.0f);
  render_output(p, rate, channels, out);
  return out;
}

TEST(Playback, DeviceAtTheMixRateGetsTheMixUnchanged) {
  const auto mix = ramp_mix();
  Playback p;
  play_from(p, mix, 1000, std::nullopt);
  EXPECT_TRUE(p.playing);
  EXPECT_EQ(p.position, 1000u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(render(p, 48000, 2, 512), mix_frames(*mix, 1000 + 512 * k, 512));
    EXPECT_EQ(p.position, 1000u + 512 * (k + 1));
  }
}

TEST(Playback, DeviceAtAnotherRateInterpolatesAndKeepsExactTime) {
  const auto mix = ramp_mix();
  Playback p;
  play_from(p, mix, 500, std::nullopt);
  std::vector<float> heard;
  for (int k = 0; k < 100; ++k) {
    const auto block = render(p, 44100, 2, 441);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  // 100 blocks of 441 frames are one second at 44.1 kHz, so the clock must have moved exactly
  // 48000 mix frames. A rounding error kept per block would show here.
  EXPECT_EQ(p.position, 500u + 48000);
  for (const std::uint64_t d : {0u, 1u, 440u, 441u, 20000u, 44099u}) {
    SCOPED_TRACE(d);
    // Integer division splits the position into a whole frame and a remainder. For d = 440 this is
    // 478 and 40200 / 44100, about 0.912; d = 441 lands on 480 exactly, at the start of the second
    // block.
    const std::uint64_t at = 500 + d * 48000 / 44100;
    const float w = static_cast<float>(d * 48000 % 44100) / 44100.0f;
    const auto ab = mix_frames(*mix, at, 2);
    EXPECT_EQ(heard[2 * d], ab[0] * (1.0f - w) + ab[2] * w);
    EXPECT_EQ(heard[2 * d + 1], ab[1] * (1.0f - w) + ab[3] * w);
  }
}

TEST(Playback, DeviceChannelsAndSampleFormats) {
  const auto mix = ramp_mix();
  const auto expected = mix_frames(*mix, 0, 4);
  Playback mono;
  play_from(mono, mix, 0, std::nullopt);
  // A mono device gets the left channel alone, not an average, which would be 0 for this mix since
  // right is minus left.
  EXPECT_EQ(render(mono, 48000, 1, 4),
            (std::vector<float>{expected[0], expected[2], expected[4], expected[6]}));

  Playback six;
  play_from(six, mix, 0, std::nullopt);
  const auto out = render(six, 48000, 6, 2);
  // Wider devices repeat the pair: even channels carry left and odd ones right.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(out[k], expected[k % 2]) << k;
    EXPECT_EQ(out[6 + k], expected[2 + k % 2]) << k;
  }

  auto levels = std::make_shared<Mix>();
  levels->clips.push_back(MixClip{std::make_shared<const DecodedSound>(DecodedSound{
                                      {1.0f, -1.0f, 0.5f, -0.5f, 0.99999f, 0.0f}, 48000, 2}),
                                  0, 0, 3, 0, 0, 1.0f});
  Playback sixteen;
  play_from(sixteen, levels, 0, std::nullopt);
  // Three stereo frames need six values; the seventh starts at 99 and must be cleared to 0.
  std::vector<std::int16_t> samples(7, 99);
  render_output(sixteen, 48000, 2, samples);
  // Device samples are scaled by 32767 and cut towards zero, so 0.5 * 32767 = 16383.5 becomes
  // 16383. This differs from mixdown_sample, which writes 16384 for 0.5.
  EXPECT_EQ(samples, (std::vector<std::int16_t>{32767, -32767, 16383, -16383, 32766, 0, 0}));
}

TEST(Playback, PreviewStopsByItself) {
  const auto mix = ramp_mix();
  Playback none;
  preview_span(none, mix, 100, 0);
  EXPECT_EQ(render(none, 48000, 2, 480), std::vector<float>(960, 0.0f));
  EXPECT_FALSE(none.playing);

  Playback p;
  // 3200 frames are six full buffers of 480 plus 320, so the seventh holds 640 sounding values and
  // then zeros, and playing drops as it is filled.
  preview_span(p, mix, 100, 3200);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(render(p, 48000, 2, 480), mix_frames(*mix, 100 + 480 * k, 480)) << k;
    EXPECT_TRUE(p.playing);
  }
  const auto last = render(p, 48000, 2, 480);
  const auto sounding = mix_frames(*mix, 100 + 2880, 320);
  EXPECT_TRUE(std::equal(sounding.begin(), sounding.end(), last.begin()));
  EXPECT_TRUE(std::all_of(last.begin() + 640, last.end(), [](float v) { return v == 0.0f; }));
  EXPECT_FALSE(p.playing);
  EXPECT_EQ(render(p, 48000, 2, 4), std::vector<float>(8, 0.0f));
}

TEST(Playback, LoopsWrapThePositionAndTheSound) {
  const auto mix = ramp_mix();
  Playback p;
  play_from(p, mix, 90000, LoopRange{0, 96000});
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(render(p, 48000, 2, 1000), mix_frames(*mix, 90000 + 1000 * k, 1000)) << k;
  // The loop's end is exclusive: 90000 + 6000 reaches 96000, which is reported as 0 at once rather
  // than at the next buffer.
  EXPECT_EQ(p.position, 0u);
  EXPECT_EQ(render(p, 48000, 2, 1000), mix_frames(*mix, 0, 1000));
  EXPECT_EQ(p.position, 1000u);

  // A buffer across the loop's end: the frames before and after the wrap.
  Playback across;
  play_from(across, mix, 94000, LoopRange{0, 96000});
  const auto out = render(across, 48000, 2, 4000);
  auto expected = mix_frames(*mix, 94000, 2000);
  const auto after = mix_frames(*mix, 0, 2000);
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(out, expected);
  EXPECT_EQ(across.position, 2000u);

  // A loop shorter than one buffer: every frame wraps on its own.
  Playback tight;
  play_from(tight, mix, 0, LoopRange{0, 100});
  const auto wrapped = render(tight, 48000, 2, 480);
  const auto first_100 = mix_frames(*mix, 0, 100);
  for (std::size_t j = 0; j < 480; ++j) {
    ASSERT_EQ(wrapped[2 * j], first_100[2 * (j % 100)]) << j;
  }
  EXPECT_EQ(tight.position, 80u);

  // A loop whose end is not above its start is no loop.
  Playback flat;
  play_from(flat, mix, 500, LoopRange{500, 500});
  render(flat, 48000, 2, 1000);
  EXPECT_EQ(flat.position, 1500u);
  EXPECT_FALSE(flat.state.looping);
}

TEST(Playback, CallbackNeverWaitsForTheLock) {
  const auto mix = ramp_mix();
  Playback p;
  play_from(p, mix, 40, std::nullopt);
  stop_playback(p);
  std::promise<void> locked;
  std::promise<void> release;
  std::thread holder([&] {
    const std::lock_guard hold(p.mutex);
    locked.set_value();
    release.get_future().wait();
  });
  // The holder must own the mutex before the renders below, or they could take it themselves. The
  // main thread alone tells it to let go, so a render that waited for the lock would hang the
  // test.
  locked.get_future().wait();
  // Idle: silence without touching the lock.
  EXPECT_EQ(render(p, 48000, 2, 64), std::vector<float>(128, 0.0f));
  // Busy: silence, and the clock stays where it was.
  p.playing = true;
  EXPECT_EQ(render(p, 48000, 2, 64), std::vector<float>(128, 0.0f));
  EXPECT_EQ(p.position, 40u);
  // Must come before join, as the holder sleeps until this is set.
  release.set_value();
  holder.join();
  // The silent buffers cost no frames: sound resumes at 40, where playback had stopped.
  EXPECT_EQ(render(p, 48000, 2, 64), mix_frames(*mix, 40, 64));
  EXPECT_EQ(p.position, 104u);
}

TEST(PlaybackClock, TimelineFramesAndMixFrames) {
  const struct {
    std::uint64_t frame;
    core::Fps fps;
    std::uint64_t mix_frame;
  } rows[] = {
      {0, {24, 1}, 0},
      {1, {24, 1}, 2000},
      {1, {30000, 1001}, 1602},
      {3, {25, 2}, 11520},
      {1000000, {1, 100}, 4800000000000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame);
    // Frame 1 at 30000/1001 fps starts at 1601.6 mix frames and becomes 1602, not 1601, so that
    // converting back gives 1 again.
    EXPECT_EQ(mix_frame_of(row.frame, row.fps), row.mix_frame);
    EXPECT_EQ(timeline_frame_of(row.mix_frame, row.fps), row.frame);
  }
  EXPECT_EQ(timeline_frame_of(1999, {24, 1}), 0u);
  EXPECT_EQ(timeline_frame_of(1601, {30000, 1001}), 0u);
}

TEST(AudioOutput, DisabledByTheEnvironment) {
  {
    const EnvVar off(no_audio_env, "");
    EXPECT_EQ(output_disabled_reason(), "disabled by KINU_NO_AUDIO");
  }
  const EnvVar on(no_audio_env, std::nullopt);
  EXPECT_EQ(output_disabled_reason(), std::nullopt);
}

// Waits until the clock has passed `frames`, for at most 10 seconds.
bool wait_for_position(const AudioOutput& out, std::uint64_t frames) {
  // The callback moves the clock, so the test can only poll it; a steady clock keeps the time
  // limit free from wall-clock changes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out.position() < frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(AudioOutput, DiskDriverWritesTheMixAndTheClockFollowsIt) {
  const testing::TempDir dir;
  const auto file = dir / "out.raw";
  // SDL reads these variables when it picks and opens a driver, so both must be set before
  // open_output.
  const EnvVar driver("SDL_AUDIODRIVER", "disk");
  const EnvVar path("SDL_DISKAUDIOFILE", file.string());
  const auto mix = ramp_mix();
  // Declared outside the block, because the output has to be destroyed, and the device closed,
  // before the file is read.
  std::uint64_t played = 0;
  {
    auto out = open_output();
    ASSERT_TRUE(out) << out.error().text;
    EXPECT_EQ(out->device_name(), "default output");
    EXPECT_EQ(out->sample_rate(), 48000u);
    EXPECT_EQ(out->channels(), 2);
    EXPECT_FALSE(out->sixteen_bit());
    EXPECT_FALSE(out->playing());
    out->play_from(mix, 0, std::nullopt);
    ASSERT_TRUE(wait_for_position(*out, 12000));
    out->stop();
    // Gives a callback already under way time to finish, so the position read next is final, and
    // lets some silence follow the sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    played = out->position();
  }
  const auto bytes = testing::read_file(file);
  std::vector<float> written(bytes.size() / sizeof(float));
  std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
  // The device may write silence before play_from takes effect. The ramp's first sample is not
  // zero, so the first non-zero value marks mix frame 0.
  const auto first =
      std::find_if(written.begin(), written.end(), [](float v) { return v != 0.0f; });
  ASSERT_NE(first, written.end());
  const auto at = static_cast<std::size_t>(first - written.begin());
  ASSERT_LE(at + played * 2, written.size());
  EXPECT_EQ(std::vector<float>(first, first + static_cast<std::ptrdiff_t>(played * 2)),
            mix_frames(*mix, 0, played));
  EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(played * 2), written.end(),
                          [](float v) { return v == 0.0f; }));
}

TEST(AudioOutput, DummyDriverRunsTheCallback) {
  const EnvVar driver("SDL_AUDIODRIVER", "dummy");
  auto out = open_output();
  ASSERT_TRUE(out) << out.error().text;
  out->play_from(ramp_mix(), 100, std::nullopt);
  EXPECT_TRUE(wait_for_position(*out, 5000));
  // The callback keeps playing the same state after the output has moved.
  AudioOutput moved = std::move(*out);
  // Read after the move, so further progress shows that the callback does not depend on the old
  // object's address.
  const std::uint64_t before = moved.position();
  EXPECT_TRUE(wait_for_position(moved, before + 5000));
  moved.stop();
  EXPECT_FALSE(moved.playing());
}

// SDL reports a lost device only as an event: the stream error goes to standard error, once per
// event of our device, and the output plays on as before.
TEST(AudioOutput, RemovedDeviceWritesTheStreamErrorLine) {
  const EnvVar driver("SDL_AUDIODRIVER", "dummy");
  auto out = open_output();
  ASSERT_TRUE(out) << out.error().text;
  out->play_from(ramp_mix(), 0, std::nullopt);
  const auto removed = [&](std::uint32_t which, bool capture) {
    SDL_Event event{};
    event.type = SDL_AUDIODEVICEREMOVED;
    event.adevice.which = which;
    event.adevice.iscapture = capture ? 1 : 0;
    ::testing::internal::CaptureStderr();
    SDL_PushEvent(&event);  // watches see it as it is posted, queued or not
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(removed(out->device_id(), false),
            "audio stream error: the output device was removed or stopped working\n");
  // Both the id and the playback direction have to match ours; another id or a capture device
  // prints nothing.
  EXPECT_EQ(removed(out->device_id() + 1, false), "");
  EXPECT_EQ(removed(out->device_id(), true), "");
  EXPECT_TRUE(out->playing());
  const std::uint64_t before = out->position();
  EXPECT_TRUE(wait_for_position(*out, before + 4800));

  // A closed output watches no more.
  const std::uint32_t id = out->device_id();
  { const AudioOutput closed = std::move(*out); }
  EXPECT_EQ(removed(id, false), "");
}

}  // namespace
}  // namespace kinu::audio
