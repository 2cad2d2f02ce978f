// The dialog host: the job's "Working…" window, then the one open dialog in its window (the
// Classic frame or the toolkit's title bar), each kind drawn by its source (the documents', the
// symbols', the settings', the help menu's and the export's dialogs), handing what it decided in
// this frame to its choice (app_dialog_choices.cpp).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_host.hpp"
#include "app/dialog_state.hpp"
#include "classic/menus.hpp"
#include "dialogs/frame.hpp"
#include "dialogs/rows.hpp"
#include "dialogs/slot.hpp"
#include "jobs/job.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "widgets/dialog_window.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

// Negative values pull the window in from the bottom-right corner it is anchored to.
constexpr ui::Vec2 job_window_offset{-12, -40};
constexpr float job_min_width = 260.0f;

// Negative times are shown as zero: 3.27 gives "3.3 s" and -0.2 gives "0.0 s". snprintf cuts
// anything longer than the buffer.
std::string seconds_text(double secs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::max(secs, 0.0));
  return text;
}

void job_progress_body(ui::Context& ctx, const jobs::JobHandle& job) {
  dialogs::text_line(ctx, job.label);
  widgets::progress_bar(static_cast<float>(job.fraction()));
  // The steady clock keeps the elapsed time right when the system's time is changed, and
  // job.started has to come from the same clock.
  const auto elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
  dialogs::text_line(ctx, seconds_text(elapsed));
}

// The "Working…" window of a running job; true when its Cancel was pressed.
bool job_window(ui::Context& ctx, const jobs::JobHandle& job) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const std::string title = "Working\u2026";
  // The id is fixed rather than made from the title, so the window stays the same one from job to
  // job.
  widgets::DialogWindow window{.id = ui::make_id("kinu_job_window"),
                               .title = title,
                               .anchor = widgets::DialogAnchor::BottomRight,
                               .offset = job_window_offset,
                               .classic_frame = classic};
  bool cancel = false;
  // No open flag is passed, so Cancel is the only request this window reports.
  if (widgets::begin_dialog_window(ctx, window, nullptr)) {
    if (classic) {
      dialogs::draw_dialog_frame(ctx, {.title = title}, [&] {
        widgets::reserve_space({job_min_width, 0});
        job_progress_body(ctx, job);
        const std::array<classic::DialogButton, 1> buttons{{{.label = "Cancel", .kind = 1}}};
        // There is a single button, so any answer at all means Cancel.
        cancel = dialogs::dialog_buttons(ctx, buttons).has_value();
      });
    } else {
      job_progress_body(ctx, job);
      cancel = dialogs::push_button(ctx, "Cancel").clicked;
    }
  }
  // Called whether or not begin returned true; it has to stay outside the if so that the two calls
  // remain paired.
  widgets::end_dialog_window();
  return cancel;
}

}  // namespace

// Wraps a dialog's body in the frame of the current look. Closing the window sets open to false,
// which show_dialogs reads after the body has run.
void dialog_window(ui::Context& ctx, const std::string& title, bool& open, DialogFrameKind kind,
                   const std::function<void()>& body) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  // The title is part of the id, so each title has its own window. The side margin follows the
  // same kind that picks the frame below; the two have to agree, or the Classic content would not
  // line up with its frame.
  widgets::DialogWindow window{.id = ui::make_id("kinu_dialog", title),
                               .title = title,
                               .classic_frame = classic,
                               .classic_side_margin = kind == DialogFrameKind::Headed
                                                          ? dialogs::headed_margin.left
                                                          : dialogs::dialog_margin.left};
  if (widgets::begin_dialog_window(ctx, window, &open)) {
    if (!classic) {
      body();
    } else if (kind == DialogFrameKind::Headed) {
      dialogs::draw_headed_dialog_frame(ctx, title, &open, body);
    } else {
      dialogs::draw_dialog_frame(ctx, {.title = title, .open = &open}, body);
    }
  }
  widgets::end_dialog_window();
}

// Runs once per frame and redraws the open dialog from its stored state. Two flags decide whether
// it stays: open turns false when the window is closed, done turns true when a choice has finished
// the dialog's work.
void App::show_dialogs(ui::Context& ctx) {
  // Cancelling only asks the job to stop. The job is not removed here, so its window keeps showing
  // until poll_job has a result and clears it.
  if (jobs().job && job_window(ctx, *jobs().job)) jobs().job->cancel();
  if (!dialogs().dialog) return;
  // The dialog is taken out of its slot while it is drawn, so a choice made in its body can store
  // another dialog without destroying the one in use.
  dialogs::Dialog taken = std::move(*dialogs().dialog);
  // Moving from the value does not empty the optional, so without this reset the slot would still
  // count as holding a dialog.
  dialogs().dialog.reset();
  bool open = true;
  bool done = false;
  // Worked out before the visit, because the bodies get the dialog by mutable reference and may
  // edit it while the title is in use.
  const std::string title = dialogs::dialog_title(taken);
  // The branch is picked at compile time from the dialog's type, so each body sees its own fields.
  // A kind added to the variant without a branch here still compiles, lands in the last else and
  // disappears in its first frame. Bodies that take no done flag can only be ended through open.
  std::visit(
      [&](auto& d) {
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, dialogs::dialog::RecoverUnsavedWork>) {
          show_recover(ctx, d, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::UnsavedChanges>) {
          show_unsaved_changes(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::UnsavedOnExit>) {
          show_unsaved_on_exit(ctx, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Messages>) {
          show_messages(ctx, d, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::DocumentSettings>) {
          show_document_settings(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::NewDocument>) {
          show_new_document(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::ConvertToSymbol>) {
          show_convert_to_symbol(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::NewSymbol>) {
          show_new_symbol(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::RenameOrMove>) {
          show_rename_or_move(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Preferences>) {
          show_preferences(ctx, title, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::KeyboardShortcuts>) {
          show_shortcuts(ctx, d, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::About>) {
          show_about(ctx, title, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::RepairCamera>) {
          show_repair_camera(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Export>) {
          show_export(ctx, d.state, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::PenDiagnostics>) {
          show_pen_diagnostics(ctx, title, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::ExportBugReport>) {
          show_bug_report(ctx, d, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::DeleteRecordings>) {
          show_delete_recordings(ctx, title, open, done);
        } else {
          // Kinds whose action cannot open them in this version: nothing to show.
          done = true;
        }
      },
      taken);
  // A dialog that stays is put back, over any other one stored meanwhile; a closed one leaves
  // whatever was stored.
  if (open && !done) dialogs().dialog = std::move(taken);
}

}  // namespace kinu::app
