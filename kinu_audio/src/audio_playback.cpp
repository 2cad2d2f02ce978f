// Starting playback and the device callback's rendering: exact positions from the start of
// playback, loops, the stop position and the linear resampling to the device rate.
#include "audio_playback.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace kinu::audio {

namespace {

using u128 = unsigned __int128;

std::uint64_t saturating(u128 v) {
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

// Shared by both ways of starting. The state is replaced under the mutex, so the callback sees
// either the old playback or the new one, never a mixture. `playing` is set last: set earlier, it
// could let an idle callback render the old state.
void start(Playback& playback, SharedMix mix, std::uint64_t at, std::optional<LoopRange> loop,
           std::optional<std::uint64_t> stop_at) {
  {
    const std::lock_guard hold(playback.mutex);
    PlaybackState& s = playback.state;
    if (!s.failed) {
      // Drops the reference to the old mix on the starting thread, so freeing its clips does not
      // fall to the device callback.
      s.mix = std::move(mix);
      s.base = at;
      s.played = 0;
      // An empty or reversed range counts as no loop, which also keeps wrap from taking a
      // remainder by zero.
      s.looping = loop && loop->end > loop->start;
      if (s.looping) {
        s.loop_start = loop->start;
        s.loop_end = loop->end;
      }
      s.stop_at = stop_at;
    }
  }
  playback.position.store(at);
  playback.playing.store(true);
}

// Positions before the loop's end pass unchanged, so playback may start ahead of the loop and run
// into it. With a loop from 1000 to 1500, 1700 becomes 1000 + 700 % 500 = 1200.
std::uint64_t wrap(const PlaybackState& s, std::uint64_t x) {
  if (!s.looping || x < s.loop_end) return x;
  return s.loop_start + (x - s.loop_start) % (s.loop_end - s.loop_start);
}

// The 48 kHz position of device frame `d` after the start, and its interpolation weight.
struct DevicePos {
  std::uint64_t mix_frame;
  float weight;
};
// Works from the total frame count instead of adding up steps, so rounding never accumulates. At
// 44100 Hz, frame 2 gives q = 96000: 2 mix frames past the base with weight 7800 / 44100, about
// 0.177. `rate` must not be 0.
DevicePos device_pos(const PlaybackState& s, std::uint64_t d, std::uint32_t rate) {
  const u128 q = u128{d} * mix_rate_hz;
  const std::uint64_t at = saturating(u128{s.base} + q / rate);
  const auto w =
      static_cast<float>(static_cast<std::uint64_t>(q % rate)) / static_cast<float>(rate);
  return {wrap(s, at), w};
}

std::int16_t to_device_i16(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int16_t>(std::clamp(v * 32767.0f, -32768.0f, 32767.0f));
}

// Hands write(j, left, right) every device frame j of the buffer, or calls silence() when the
// state may not be played: idle, busy, or failed.
template <typename Write>
void render(Playback& playback, std::uint32_t rate, std::uint16_t channels, std::size_t samples,
            Write write, auto silence) {
  rate = std::max<std::uint32_t>(rate, 1);
  const std::uint16_t ch = std::max<std::uint16_t>(channels, 1);
  const std::uint64_t frames = samples / ch;
  if (!playback.playing.load(std::memory_order_relaxed)) return silence();
  // The device thread must not wait for the GUI thread. A buffer lost this way leaves `played` and
  // the clock alone, so playback resumes where it was and skips nothing.
  std::unique_lock lock(playback.mutex, std::try_to_lock);
  if (!lock.owns_lock()) return silence();
  PlaybackState& s = playback.state;
  if (s.failed) return silence();
  bool stopped = false;
  try {
    const std::uint64_t block_start =
        wrap(s, saturating(u128{s.base} + u128{s.played} * mix_rate_hz / rate));
    const std::uint64_t block_end =
        wrap(s, saturating(u128{s.base} + (u128{s.played} + frames) * mix_rate_hz / rate));
    // When the loop wraps inside this buffer the end can fall below the start: in a loop from 1000
    // to 1500, a buffer covering 1400 to 1600 ends at 1100. No single block covers that, so its
    // frames are mixed one by one.
    const bool has_block = block_end >= block_start;
    // Taking over the kept memory means resize allocates only when a block is larger than its
    // capacity.
    std::vector<float> block = std::move(s.scratch);
    if (has_block) {
      // Holds the frames up to block_end + 1, the extra ones serving as right-hand neighbours for
      // interpolation. At 44100 Hz, 441 device frames from 0 span 480 mix frames, so 482 are
      // mixed, or 964 values.
      block.resize(2 * (block_end - block_start) + 4);
      mix_into(*s.mix, block_start, block);
    }
    std::array<float, 4> pair{};
    for (std::uint64_t j = 0; j < frames; ++j) {
      const DevicePos pos = device_pos(s, s.played + j, rate);
      if (s.stop_at && pos.mix_frame >= *s.stop_at) {
        write(j, 0.0f, 0.0f);
        stopped = true;
        // Goes on instead of leaving the loop, because the rest of the device buffer must be
        // written too.
        continue;
      }
      const float* a = nullptr;
      const float* b = nullptr;
      // A frame outside the block (a loop shorter than one buffer) is mixed on its own.
      if (has_block && pos.mix_frame >= block_start && pos.mix_frame <= block_end + 1) {
        const std::uint64_t i = pos.mix_frame - block_start;
        a = block.data() + 2 * i;
        b = block.data() + 2 * std::min(i + 1, block_end - block_start + 1);
      } else {
        // Mixes this frame and its successor, walking the whole clip list for a single device
        // frame.
        mix_into(*s.mix, pos.mix_frame, pair);
        a = pair.data();
        b = pair.data() + 2;
      }
      const float w = pos.weight;
      write(j, a[0] * (1.0f - w) + b[0] * w, a[1] * (1.0f - w) + b[1] * w);
    }
    s.scratch = std::move(block);
  } catch (const std::bad_alloc&) {
    // The exception must not escape into the audio library's callback. From here on start leaves
    // the state alone and every buffer is silent; silence() also overwrites the frames already
    // written.
    s.failed = true;
    lock.unlock();
    return silence();
  }
  s.played += frames;
  // Still under the lock, so a start waiting for the mutex sets `playing` to true after this and
  // is not undone.
  if (stopped) playback.playing.store(false, std::memory_order_relaxed);
  playback.position.store(wrap(s, saturating(u128{s.base} + u128{s.played} * mix_rate_hz / rate)),
                          std::memory_order_relaxed);
}

// Adapts render to one sample type by spreading each stereo frame over the device's channels; with
// three channels they carry left, right, left.
template <typename Sample, typename Convert>
void render_samples(Playback& playback, std::uint32_t rate, std::uint16_t channels,
                    std::span<Sample> out, Convert convert) {
  const std::uint16_t ch = std::max<std::uint16_t>(channels, 1);
  const auto silence = [&] { std::fill(out.begin(), out.end(), Sample{}); };
  // Samples beyond the last whole frame are silent.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(out.size() / ch * ch), out.end(), Sample{});
  render(
      playback, rate, channels, out.size(),
      [&](std::uint64_t j, float left, float right) {
        Sample* frame = out.data() + j * ch;
        for (std::uint16_t k = 0; k < ch; ++k) frame[k] = convert(k % 2 == 0 ? left : right);
      },
      silence);
}

}  // namespace

void play_from(Playback& playback, SharedMix mix, std::uint64_t start_at,
               std::optional<LoopRange> loop) {
  start(playback, std::move(mix), start_at, loop, std::nullopt);
}

// Starting without a loop makes positions only rise, so the stop is reached. A length of 0 stops
// in the first buffer rendered, with nothing heard.
void preview_span(Playback& playback, SharedMix mix, std::uint64_t start_at, std::uint64_t length) {
  start(playback, std::move(mix), start_at, std::nullopt, saturating(u128{start_at} + length));
}

void render_output(Playback& playback, std::uint32_t device_rate, std::uint16_t device_channels,
                   std::span<float> out) {
  render_samples(playback, device_rate, device_channels, out, [](float v) { return v; });
}

void render_output(Playback& playback, std::uint32_t device_rate, std::uint16_t device_channels,
                   std::span<std::int16_t> out) {
  render_samples(playback, device_rate, device_channels, out, to_device_i16);
}

// Rounds up so that timeline_frame_of, which rounds down, gives the same frame back. At 30000/1001
// fps, frame 1 begins at 1601.6, hence 1602, which maps back to 1, while 1601 still maps to 0.
std::uint64_t mix_frame_of(std::uint64_t frame, core::Fps fps) {
  const u128 num = std::max<std::uint32_t>(fps.num, 1);
  return saturating((u128{frame} * mix_rate_hz * fps.den + num - 1) / num);
}

std::uint64_t timeline_frame_of(std::uint64_t position, core::Fps fps) {
  // A zero denominator counts as 1, which avoids a division by zero.
  const u128 den = u128{std::max<std::uint32_t>(fps.den, 1)} * mix_rate_hz;
  return saturating(u128{position} * fps.num / den);
}

}  // namespace kinu::audio
