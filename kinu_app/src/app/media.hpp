// The pictures and sound of the run: the render cache and the stage rendered ahead, the sound
// cache and the audio output, and the playback run. Playback, the canvas and the audio opening
// change it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "audio_error.hpp"
#include "audio_output.hpp"
#include "render.hpp"

namespace kinu::audio {
class SoundCache;
}

namespace kinu::app {

namespace canvas {
class StageAhead;
}

struct PlaybackRun {
  std::chrono::steady_clock::time_point started;
  std::uint32_t start_frame = 0;
};

struct Media {
  Media();
  ~Media();
  Media(const Media&) = delete;
  Media& operator=(const Media&) = delete;

  render::RenderCache render_cache;
  // How long the last render of a stage image took, milliseconds.
  double last_stage_render_ms = 0.0;
  // The stage rendered ahead of the canvas while playback runs: started at the first playback,
  // none when the thread could not be started or KINU_NO_STAGE_AHEAD is set.
  std::unique_ptr<canvas::StageAhead> stage_ahead;
  std::unique_ptr<audio::SoundCache> sound_cache;
  std::optional<audio::AudioOutput> audio_output;
  // Empty while the output is still being opened.
  std::string audio_status;
  // The output being opened on a worker, so that device probing never holds up the first frame.
  std::future<std::expected<audio::AudioOutput, audio::AudioError>> audio_opening;
  std::optional<PlaybackRun> playback;
  // A run has started since the free memory was last given back.
  bool return_memory_after_run = false;
  bool use_audio_clock = false;
  std::uint32_t last_played_frame = 0;
  std::uint64_t skipped_frames = 0;
};

}  // namespace kinu::app
