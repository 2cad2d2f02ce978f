// The built-in demo of --demo: a pressure stroke, a blank keyframe on the next frame, an ellipse
// drawn there with the onion skin on, the project saved, then the screenshot taken.
#include <cmath>
#include <numbers>

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/window_services.hpp"

namespace kinu::app {
namespace {

// Plays a fixed script, one step for each call, counted in the window services. The counts without
// a case leave updates between the actions. The order matters: the stroke goes on frame 0, then
// the move to the next frame and the blank keyframe come before the ellipse, which is drawn on
// whatever frame is current. Saving follows the drawing, and the screenshot is released last.
constexpr int demo_samples = 120;

// `t` runs from 0 to 1, so x goes from 400 to 1300 while y swings up to 150 around 500. Pressure
// starts and ends at 0.2 and comes close to 1.0 halfway. The samples are 5 ms apart, so the last
// is at 595 ms.
core::PenSamples demo_stroke_samples() {
  core::PenSamples samples;
  samples.reserve(demo_samples);
  for (int i = 0; i < demo_samples; ++i) {
    // Divides by 119, not 120, so that the last sample reaches exactly 1.
    const double t = static_cast<double>(i) / (demo_samples - 1);
    samples.push_back(
        core::PenSample{.x = 400.0 + 900.0 * t,
                        .y = 500.0 + 150.0 * std::sin(6.0 * t),
                        .pressure = static_cast<float>(0.2 + 0.8 * std::sin(std::numbers::pi * t)),
                        .tilt_x = 0.0f,
                        .tilt_y = 0.0f,
                        .t_ms = 5.0 * i});
  }
  return samples;
}

}  // namespace

void App::demo_step_once(ui::Context& ctx, ui::WindowFrame& frame) {
  // Steps are counted in calls, so each call asks for another update; otherwise the script could
  // stall while the window is idle.
  frame.request_repaint();
  // The value before the increment is used: the first call is step 0, and step 5 is the sixth
  // call.
  const std::uint64_t step = services().demo_step++;
  // The steps that draw need a document with an active layer; without one they do nothing.
  const bool drawable = !documents().docs.empty() && active_doc().active_layer_id.has_value();
  switch (step) {
    case 5:
      if (drawable) {
        apply_ui_command(
            core::Command{core::Command::BrushStroke{.tl = core::TimelineRef{},
                                                     .layer = *active_doc().active_layer_id,
                                                     .frame = 0,
                                                     .samples = demo_stroke_samples(),
                                                     .brush = settings().prefs.brush}});
      }
      break;
    case 10: run_action(actions::MenuCommand(actions::ActionId::NextFrame), &ctx); break;
    case 11: run_action(actions::MenuCommand(actions::ActionId::InsertBlankKeyframe), &ctx); break;
    case 12:
      // Set even when nothing can be drawn, and marked dirty, so the onion skin setting can
      // outlast the demo.
      settings().prefs.onion.enabled = true;
      settings().prefs_dirty = true;
      if (drawable) {
        const core::StrokeStyle stroke{.paint = {core::Paint::Solid{settings().prefs.stroke_color}},
                                       .width = 4.0,
                                       .cap = core::LineCap::Round,
                                       .join = core::LineJoin::Round,
                                       .miter_limit = 4.0};
        apply_ui_command(core::Command{core::Command::DrawShape{
            .tl = core::TimelineRef{},
            .layer = *active_doc().active_layer_id,
            .frame = active_doc().current_frame,
            .shape = {core::ShapeKind::Ellipse{core::Rect{700, 300, 1100, 600}}},
            .stroke = stroke,
            .fill = core::Paint{core::Paint::Solid{settings().prefs.fill_color}},
            .merge = false}});
      }
      break;
    case 20:
      // Without a demo path the save is not tried, and the same error is shown as for a failed
      // save.
      if (!services().launch.demo_path || !save_document_to(*services().launch.demo_path))
        notice_static(notices::NoticeLevel::Error, "demo save failed");
      break;
    case 30:
      // A screenshot already requested is left alone, as is a run without a screenshot path.
      if (services().screenshot_path && !services().screenshot_requested)
        services().screenshot_frames_left = 0;
      break;
    default: break;
  }
}

}  // namespace kinu::app
