// The help menu's dialogs, drawn for the dialog host: About, the pen and display diagnostics,
// Export Bug Report and Delete Diagnostic Recordings.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/dialog_host.hpp"
#include "app/media.hpp"
#include "app/window_services.hpp"
#include "diag/folder.hpp"
#include "dialogs/about.hpp"
#include "dialogs/diagnostics.hpp"
#include "dialogs/slot.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_queue.hpp"
#include "ui/context.hpp"

namespace kinu::app {
namespace {

// The main window's client-area origin on the screen; none while the window is not known.
std::optional<ui::Vec2> window_client_origin(void* window) {
  if (window == nullptr) return std::nullopt;
  const auto [x, y] = pointers::client_origin_on_screen(window);
  return ui::Vec2{static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

// There is no choice to act on here, hence no done parameter; only open is passed on.
void App::show_about(ui::Context& ctx, const std::string& title, bool& open) {
  dialog_window(ctx, title, open, DialogFrameKind::Titled, [&] { dialogs::about_body(ctx); });
}

void App::show_pen_diagnostics(ui::Context& ctx, const std::string& title, bool& open) {
  // Comes before the report is filled in, so that audio_status below is read after this call.
  take_opened_audio(true);
  // Gathered afresh on each draw. The dpi is 96 times the native scale, rounded: a scale of 1.5
  // gives 144.
  dialogs::PenDisplayReport report{
      .pen = pointers::pen_stats_snapshot(),
      .dpi = static_cast<std::uint32_t>(std::lround(96.0 * ctx.native_pixels_per_point())),
      .pixels_per_point = ctx.pixels_per_point(),
      .client_origin = window_client_origin(services().window),
      .audio_status = media().audio_status,
      .render_ms = media().last_stage_render_ms};
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { dialogs::pen_diagnostics_body(ctx, report); });
  // Asks for another frame even when no input arrives, so the figures go on changing, about ten
  // times a second.
  ctx.request_repaint_after(std::chrono::milliseconds(100));
}

void App::show_bug_report(ui::Context& ctx, dialogs::dialog::ExportBugReport& d,
                          const std::string& title, bool& open, bool& done) {
  // The folder may be unavailable; the count is then 0 and the dialog is still drawn. The
  // recordings are listed again on each draw.
  const auto folder = diag::diagnostics_dir();
  const std::size_t count = folder ? diag::list_recordings(*folder).size() : 0;
  std::optional<dialogs::BugReportChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Titled, [&] {
    choice = dialogs::bug_report_body(ctx, count, d.include_project, d.include_picture);
  });
  // Any choice ends the dialog, and done is set before the export starts, so the export's outcome
  // does not hold it open.
  if (choice) done = true;
  if (choice == dialogs::BugReportChoice::Export)
    export_bug_report(ctx.pixels_per_point(), d.include_project, d.include_picture);
}

void App::show_delete_recordings(ui::Context& ctx, const std::string& title, bool& open,
                                 bool& done) {
  const auto folder = diag::diagnostics_dir();
  // Counts only the recordings that may be deleted, which need not be the number the bug report
  // dialog shows.
  const std::size_t count = folder ? diag::list_deletable_recordings(*folder).size() : 0;
  std::optional<dialogs::DeleteChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { choice = dialogs::delete_recordings_body(ctx, count); });
  if (choice) done = true;
  // The dialog is drawn even without a folder, so Delete can be chosen then; the test keeps the
  // empty optional from being dereferenced.
  if (choice == dialogs::DeleteChoice::Delete && folder) delete_recordings(*folder);
}

}  // namespace kinu::app
