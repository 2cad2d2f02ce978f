// The application's start-up, step by step in its fixed order, and the audio output it opens on a
// worker.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "app/startup_steps.hpp"
#include "app/window_services.hpp"
#include "archive/recovery.hpp"
#include "audio_cache.hpp"
#include "jobs/thread.hpp"
#include "prefs/store.hpp"

namespace kinu::app {
namespace {

std::vector<io::RecoveryEntry> scan_recovery_folders(
    const std::optional<std::filesystem::path>& current) {
  std::vector<std::filesystem::path> folders;
  if (current) folders.push_back(*current);
  if (auto legacy = io::legacy_recovery_dir()) folders.push_back(*legacy);
  std::vector<io::RecoveryEntry> found;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) continue;
    auto entries = io::scan_recovery(folder);
    found.insert(found.end(), std::make_move_iterator(entries.begin()),
                 std::make_move_iterator(entries.end()));
  }
  // Newest first; equal times keep the scan order.
  std::stable_sort(found.begin(), found.end(),
                   [](const io::RecoveryEntry& a, const io::RecoveryEntry& b) {
                     return a.meta.saved_unix > b.meta.saved_unix;
                   });
  return found;
}

std::string unavailable_audio_status(const std::string& reason) {
  return "Audio output unavailable: " + reason + " (playback runs silently)";
}

}  // namespace

void App::begin_audio_open(
    std::function<std::expected<audio::AudioOutput, audio::AudioError>()> open) {
  media().audio_opening = std::async(std::launch::async, [open = std::move(open)] {
    jobs::name_current_thread("kinu-audio-open");
    return open();
  });
}

void take_opened_audio(Media& media, bool wait) {
  if (!media.audio_opening.valid()) return;
  if (!wait && media.audio_opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  auto out = media.audio_opening.get();
  if (out) {
    media.audio_status =
        "Audio: " + out->device_name() + " @ " + std::to_string(out->sample_rate()) + " Hz";
    media.audio_output = std::move(*out);
  } else {
    media.audio_status = unavailable_audio_status(out.error().text);
  }
}

void App::take_opened_audio(bool wait) { app::take_opened_audio(media(), wait); }

App::App(ui::CreationContext& context, LaunchOptions options, std::shared_ptr<EarlyProject> early)
    : App(prefs::prefs_load(), context, std::move(options), std::move(early)) {}

// 1-4. The preferences, the keymap of the preferred workspace, the first tool and the render
// cache, as for tests; the loader's notice stays in `loaded` for step 10.
App::App(prefs::PrefsLoad loaded, ui::CreationContext& context, LaunchOptions options,
         std::shared_ptr<EarlyProject> early)
    : App(std::move(loaded.prefs)) {
  // The loader's mark that the file must be rewritten.
  settings().prefs_dirty = settings().prefs.needs_save;
  // 5. The sound cache in the data folder's "audio-cache", else the per-user fallback folder.
  std::optional<std::filesystem::path> audio_folder;
  if (auto data = io::data_dir()) {
    audio_folder = *data / "audio-cache";
  } else {
    audio_folder = audio::audio_cache_fallback_dir();
  }
  media().sound_cache = std::make_unique<audio::SoundCache>(audio_folder, true);
  // 6. Where autosaves go.
  documents().recovery_folder = io::recovery_dir();
  // 7-8. The command line, the pen self test's report and the GUI script.
  services().launch = std::move(options);
  start_automated_runs(services());
  // 10. The loader's warning.
  if (loaded.notice) notice(notices::NoticeLevel::Warn, *loaded.notice);
  // 11-16. Zoom, visuals, the pen plugin, the window onto the --display target and the pen hook.
  start_window(*this, context);
  // 17. Audio output, opened on a worker while the first frame is drawn.
  if (auto reason = audio::output_disabled_reason()) {
    media().audio_status = unavailable_audio_status(*reason);
  } else {
    begin_audio_open(audio::open_output);
  }
  // 18. A scripted run opens no file dialog.
  if (services().launch.gui_script_path) {
    set_scripted_run();
  }
  // 19-20. The projects named, else one new document.
  open_launch_projects(*this, early.get());
  // 21-22. Recovery copies, then whether the start screen shows.
  documents().recovered_copies = scan_recovery_folders(documents().recovery_folder);
  dialogs().home_visible = services().launch.start_screen_wanted &&
                           (services().launch.start_screen_forced || settings().prefs.show_home) &&
                           services().launch.project_paths.empty() &&
                           documents().recovered_copies.empty();
  // 23. A recording when asked.
  if (services().launch.record_diagnostics || settings().prefs.diagnostics_recording) {
    start_recording(start_pixels_per_point(context));
  }
  // 24. The recovery dialog.
  if (!documents().recovered_copies.empty())
    dialogs().dialog = dialogs::dialog::RecoverUnsavedWork{documents().recovered_copies};
  // The faces of the first screen, unless a dialog opens over it.
  if (!dialogs().dialog)
    expect_first_frame_faces(context, settings().prefs, dialogs().home_visible);
}

}  // namespace kinu::app
