// The application's start-up, step by step in its fixed order.
#include <memory>
#include <utility>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/startup_steps.hpp"
#include "app/window_services.hpp"
#include "archive/recovery.hpp"
#include "dialogs/slot.hpp"
#include "prefs/store.hpp"

namespace kinu::app {

App::App(ui::CreationContext& context, LaunchOptions options, std::shared_ptr<EarlyProject> early)
    : App(prefs::prefs_load(), context, std::move(options), std::move(early)) {}

// 1-4. The preferences, the keymap of the preferred workspace, the first tool and the render
// cache, as for tests; the loader's notice stays in `loaded` for step 10.
App::App(prefs::PrefsLoad loaded, ui::CreationContext& context, LaunchOptions options,
         std::shared_ptr<EarlyProject> early)
    : App(std::move(loaded.prefs)) {
  // The loader's mark that the file must be rewritten.
  settings().prefs_dirty = settings().prefs.needs_save;
  // 5. The sound cache.
  open_sound_cache(media());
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
  start_audio_output(*this);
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
