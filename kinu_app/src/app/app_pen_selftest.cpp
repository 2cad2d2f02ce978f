// The per-frame update's step of the pen self test: what the test asks of the application, and
// the orderly end once it has written its report.
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "selftest/pen_selftest.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace kinu::app {

void App::pen_self_test_step(ui::Context& ctx, ui::WindowFrame& frame) {
  selftest::SelfTestScene scene;
  scene.window = services().window;
  scene.canvas_rect = doc::last_canvas_rect();
  scene.session = documents().docs.empty() ? nullptr : &active_doc();
  scene.pixels_per_point = ctx.pixels_per_point();
  const selftest::SelfTestStep step =
      selftest::run_pen_self_test(*services().pen_test, frame, scene);
  if (step.prepare_brush) {
    views().tool_state.tool = tools::ToolKind::Brush;
    // In memory only: the stroke must follow the samples exactly, and stay a stroke whose nodes
    // carry the pressure's width factors (a stroke made as a fill keeps none to measure).
    settings().prefs.brush.smoothing = 0.0f;
    settings().prefs.brush.min_width = 0.0f;
    settings().prefs.brush_as_fill = false;
  }
  if (step.error_notice) notice(notices::NoticeLevel::Error, *step.error_notice);
  if (step.exit_status != 0) request_exit_status(step.exit_status);
  if (step.finished) {
    services().pen_test.reset();
    services().exiting = true;
    prepare_exit();
    frame.close();
  }
}

}  // namespace kinu::app
