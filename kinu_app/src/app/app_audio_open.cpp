// The start-up's sound: the sound cache's folder, and the audio output opened on a worker and
// taken once it is open.
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/startup_steps.hpp"
#include "archive/recovery.hpp"
#include "audio_cache.hpp"
#include "jobs/thread.hpp"

namespace kinu::app {
namespace {

std::string unavailable_audio_status(const std::string& reason) {
  return "Audio output unavailable: " + reason + " (playback runs silently)";
}

}  // namespace

// Runs the opener on its own thread so that start-up does not wait for the device. Start it once:
// replacing a future from std::async that is still running blocks until that run ends.
void App::begin_audio_open(
    std::function<std::expected<audio::AudioOutput, audio::AudioError>()> open) {
  media().audio_opening = std::async(std::launch::async, [open = std::move(open)] {
    jobs::name_current_thread("kinu-audio-open");
    return open();
  });
}

void take_opened_audio(Media& media, bool wait) {
  // The future is invalid before an open begins and again after get() below, so repeated calls
  // cost nothing.
  if (!media.audio_opening.valid()) return;
  // A zero wait only polls. With wait set this test is skipped and get() blocks until the worker
  // is done.
  if (!wait && media.audio_opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  auto out = media.audio_opening.get();
  if (out) {
    // The text is read from the output before the move on the next statement empties it.
    media.audio_status =
        "Audio: " + out->device_name() + " @ " + std::to_string(out->sample_rate()) + " Hz";
    media.audio_output = std::move(*out);
  } else {
    media.audio_status = unavailable_audio_status(out.error().text);
  }
}

void App::take_opened_audio(bool wait) { app::take_opened_audio(media(), wait); }

void open_sound_cache(Media& media) {
  std::optional<std::filesystem::path> audio_folder;
  if (auto data = io::data_dir()) {
    audio_folder = *data / "audio-cache";
  } else {
    audio_folder = audio::audio_cache_fallback_dir();
  }
  media.sound_cache = std::make_unique<audio::SoundCache>(audio_folder, true);
}

// When output is disabled no worker starts, and the status carries the reason at once.
void start_audio_output(App& app) {
  if (auto reason = audio::output_disabled_reason()) {
    app.media().audio_status = unavailable_audio_status(*reason);
  } else {
    app.begin_audio_open(audio::open_output);
  }
}

}  // namespace kinu::app
