// The steps of the application's start-up kept in sources of their own, each called once by the
// constructor (app_startup.cpp) in its place in the fixed order.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kinu::io {
struct RecoveryEntry;
}
namespace kinu::ui {
struct CreationContext;
}

namespace kinu::app {

class App;
struct EarlyProject;
struct Media;
struct WindowServices;
namespace prefs {
struct Prefs;
}

// 5. The sound cache in the data folder's "audio-cache", else the per-user fallback folder
// (app_audio_open.cpp).
void open_sound_cache(Media& media);

// 7-8. The screenshot, the pen self test's report and the GUI script the command line asks for
// (app_start_window.cpp).
void start_automated_runs(WindowServices& services);

// 11-16. Zoom, visuals and the pen plugin, the window onto the --display target, and the pen
// hook on the window's pointer messages (app_start_window.cpp).
void start_window(App& app, ui::CreationContext& context);

// 17. Audio output, opened on a worker while the first frame is drawn, unless it is disabled
// (app_audio_open.cpp).
void start_audio_output(App& app);

// 19-20. The projects named, the last one from the early open when it read that file, else one
// new document; the images of the frame that shows decoding on workers. `early` may be none
// (app_start_projects.cpp).
void open_launch_projects(App& app, EarlyProject* early);

// 21. The recovery copies in `current` (created when missing) and in the legacy folder, newest
// first (app_start_recovery.cpp).
std::vector<io::RecoveryEntry> scan_recovery_folders(
    const std::optional<std::filesystem::path>& current);

// The toolkit's pixels per point at start-up, 1 without a toolkit context (app_start_window.cpp).
double start_pixels_per_point(const ui::CreationContext& context);

// Without the faces of a last run (a first start), those of the first screen are baked before
// the first frame, which draws each text at its own size as a repeat start's does
// (app_start_window.cpp).
void expect_first_frame_faces(ui::CreationContext& context, const prefs::Prefs& prefs,
                              bool start_screen);

}  // namespace kinu::app
