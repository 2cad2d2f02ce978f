// The steps of the application's start-up kept in sources of their own, each called once by the
// constructor (app_startup.cpp) in its place in the fixed order.
#pragma once

namespace kinu::ui {
struct CreationContext;
}

namespace kinu::app {

class App;
struct EarlyProject;
struct WindowServices;
namespace prefs {
struct Prefs;
}

// 7-8. The screenshot, the pen self test's report and the GUI script the command line asks for
// (app_start_window.cpp).
void start_automated_runs(WindowServices& services);

// 11-16. Zoom, visuals and the pen plugin, the window onto the --display target, and the pen
// hook on the window's pointer messages (app_start_window.cpp).
void start_window(App& app, ui::CreationContext& context);

// 19-20. The projects named, the last one from the early open when it read that file, else one
// new document; the images of the frame that shows decoding on workers. `early` may be none
// (app_start_projects.cpp).
void open_launch_projects(App& app, EarlyProject* early);

// The toolkit's pixels per point at start-up, 1 without a toolkit context (app_start_window.cpp).
double start_pixels_per_point(const ui::CreationContext& context);

// Without the faces of a last run (a first start), those of the first screen are baked before
// the first frame, which draws each text at its own size as a repeat start's does
// (app_start_window.cpp).
void expect_first_frame_faces(ui::CreationContext& context, const prefs::Prefs& prefs,
                              bool start_screen);

}  // namespace kinu::app
