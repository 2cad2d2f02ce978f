// The playback state shared by the GUI thread and the device callback, the callback's
// rendering, and the playback clock in 48 kHz frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "audio_mix.hpp"
#include "color.hpp"

namespace kinu::audio {

struct LoopRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive
};

// What the callback plays; changed only under `Playback::mutex`.
struct PlaybackState {
  bool looping = false;
  std::uint64_t loop_start = 0;
  std::uint64_t loop_end = 0;
  std::optional<std::uint64_t>
      stop_at;                 // 48 kHz position from which the callback is silent and stops
  std::vector<float> scratch;  // the callback's mix block, kept so that its memory is reused
  SharedMix mix = std::make_shared<const Mix>();
  std::uint64_t base = 0;    // 48 kHz position at which the current playback started
  std::uint64_t played = 0;  // device frames rendered since then
  bool failed = false;       // mixing ran out of memory: the callback stays silent
};

// Shared between the GUI thread and the device thread. The GUI thread locks `mutex` only inside
// play_from and preview_span; the callback only try-locks it and plays silence when it is busy.
// `playing` and `position` are read by the GUI thread every frame without the lock.
struct Playback {
  std::mutex mutex;
  PlaybackState state;
  std::atomic<bool> playing{false};
  std::atomic<std::uint64_t> position{0};  // the playback clock: the next 48 kHz frame to be heard
};

// Starts the mix at `start`, replacing what played before; the loop applies when its end is
// above its start.
void play_from(Playback& playback, SharedMix mix, std::uint64_t start,
               std::optional<LoopRange> loop);
// Plays `length` frames from `start` and then stops by itself (the scrub preview).
void preview_span(Playback& playback, SharedMix mix, std::uint64_t start, std::uint64_t length);
// Stopping: the callback plays silence from its next buffer until the next start.
inline void stop_playback(Playback& playback) { playback.playing.store(false); }

// The device callback for a device of `device_rate` Hz and `device_channels` channels: fills the
// whole buffer, resampling the 48 kHz mix linearly; even channels carry left, odd ones right.
void render_output(Playback& playback, std::uint32_t device_rate, std::uint16_t device_channels,
                   std::span<float> out);
// A 16-bit device: each value × 32767, clamped and truncated toward zero.
void render_output(Playback& playback, std::uint32_t device_rate, std::uint16_t device_channels,
                   std::span<std::int16_t> out);

// The first 48 kHz frame of timeline frame `frame` at `fps`: ⌈frame × 48000 × den / num⌉.
std::uint64_t mix_frame_of(std::uint64_t frame, core::Fps fps);
// The timeline frame that sounds at 48 kHz position `position`: ⌊position × num / (den × 48000)⌋.
std::uint64_t timeline_frame_of(std::uint64_t position, core::Fps fps);

}  // namespace kinu::audio
