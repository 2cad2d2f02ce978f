// The start-up's window and automated runs: the screenshot, pen self test and GUI script the
// command line asks for, the toolkit's look and pen plugin, the window placed on the --display
// target, the pen hook, and the faces the first frame draws with.
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/display.hpp"
#include "app/settings.hpp"
#include "app/startup_steps.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "gui_script/player.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_touches.hpp"
#include "selftest/pen_selftest.hpp"
#include "ui/context.hpp"
#include "ui/displays.hpp"

namespace kinu::app {

void start_automated_runs(WindowServices& services) {
  if (services.launch.screenshot) {
    services.screenshot_path = services.launch.screenshot->path;
    services.screenshot_frames_left = services.launch.screenshot->frames;
  }
  if (services.launch.pen_selftest_path)
    services.pen_test = std::make_unique<selftest::PenSelfTest>(
        selftest::PenSelfTest{.report_path = *services.launch.pen_selftest_path});
  if (services.launch.gui_script_path)
    services.gui_script = std::make_unique<gui_script::GuiScriptRun>(
        gui_script::load_gui_script(*services.launch.gui_script_path));
}

void start_window(App& app, ui::CreationContext& context) {
  // 11-13. Zoom, visuals and the pen plugin.
  if (context.ctx != nullptr) {
    apply_visuals(*context.ctx, app.settings().prefs);
    context.ctx->plugins().add(pointers::pen_touches_plugin_name, pointers::pen_touches_plugin());
  }
  // 14-15. The window onto the --display target.
  WindowServices& services = app.services();
  services.window = context.window;
  if (services.launch.display && services.window != nullptr) {
    auto placed = place_on_display(services.window, ui::enumerate_monitors(),
                                   *services.launch.display, default_window_size);
    if (!placed) app.notice(notices::NoticeLevel::Warn, "--display: " + placed.error());
  }
  // 16. The pen hook reads the window's pointer messages.
  if (app.settings().prefs.use_wm_pointer && services.window != nullptr) {
    if (auto hooked = pointers::install_pen_hook(services.window); !hooked) {
      app.notice(notices::NoticeLevel::Warn,
                 "Pen input (WM_POINTER) unavailable: " + hooked.error() +
                     ". The pen still works as a mouse without pressure.");
    }
  }
}

double start_pixels_per_point(const ui::CreationContext& context) {
  return context.ctx != nullptr ? context.ctx->pixels_per_point() : 1.0;
}

void expect_first_frame_faces(ui::CreationContext& context, const prefs::Prefs& prefs,
                              bool start_screen) {
  if (context.ctx != nullptr && !context.ctx->fonts().expects_faces()) {
    context.ctx->fonts().expect_faces(first_frame_faces(prefs, start_screen));
  }
}

}  // namespace kinu::app
