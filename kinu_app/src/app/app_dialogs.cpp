// The dialog host: the job's "Working…" window, then the one open dialog in its window (the
// Classic frame or the toolkit's title bar), handing what the dialog decided in this frame to its
// choice (app_dialog_choices.cpp).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/window_services.hpp"
#include "classic/menus.hpp"
#include "diag/folder.hpp"
#include "dialogs/about.hpp"
#include "dialogs/diagnostics.hpp"
#include "dialogs/document_settings.hpp"
#include "dialogs/export.hpp"
#include "dialogs/frame.hpp"
#include "dialogs/messages.hpp"
#include "dialogs/new_document.hpp"
#include "dialogs/preferences.hpp"
#include "dialogs/repair_camera.hpp"
#include "dialogs/rows.hpp"
#include "dialogs/shortcuts.hpp"
#include "dialogs/symbols.hpp"
#include "dialogs/unsaved.hpp"
#include "doc/file_name.hpp"
#include "export/tools.hpp"
#include "file_dialog/file_dialog.hpp"
#include "jobs/export_job.hpp"
#include "panels/recovery_rows.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_queue.hpp"
#include "prefs/store.hpp"
#include "widgets/dialog_window.hpp"
#include "widgets/layout.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

constexpr ui::Vec2 job_window_offset{-12, -40};
constexpr float job_min_width = 260.0f;
constexpr ui::Vec2 messages_size{560, 360};

enum class FrameKind : std::uint8_t { Titled, Headed };

// The main window's client-area origin on the screen; none while the window is not known.
std::optional<ui::Vec2> window_client_origin(void* window) {
  if (window == nullptr) return std::nullopt;
  const auto [x, y] = pointers::client_origin_on_screen(window);
  return ui::Vec2{static_cast<float>(x), static_cast<float>(y)};
}

// Shows `body` in the dialog's window for this frame: the Classic frame while the Classic
// chrome is on, else the toolkit's window with its title bar.
void dialog_window(ui::Context& ctx, const std::string& title, bool& open, FrameKind kind,
                   const std::function<void()>& body) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  widgets::DialogWindow window{.id = ui::make_id("kinu_dialog", title),
                               .title = title,
                               .classic_frame = classic,
                               .classic_side_margin = kind == FrameKind::Headed
                                                          ? dialogs::headed_margin.left
                                                          : dialogs::dialog_margin.left};
  if (widgets::begin_dialog_window(ctx, window, &open)) {
    if (!classic) {
      body();
    } else if (kind == FrameKind::Headed) {
      dialogs::draw_headed_dialog_frame(ctx, title, &open, body);
    } else {
      dialogs::draw_dialog_frame(ctx, {.title = title, .open = &open}, body);
    }
  }
  widgets::end_dialog_window();
}

std::string seconds_text(double secs) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::max(secs, 0.0));
  return text;
}

void job_progress_body(ui::Context& ctx, const jobs::JobHandle& job) {
  dialogs::text_line(ctx, job.label);
  widgets::progress_bar(static_cast<float>(job.fraction()));
  const auto elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - job.started).count();
  dialogs::text_line(ctx, seconds_text(elapsed));
}

// The "Working…" window of a running job; true when its Cancel was pressed.
bool job_window(ui::Context& ctx, const jobs::JobHandle& job) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const std::string title = "Working\u2026";
  widgets::DialogWindow window{.id = ui::make_id("kinu_job_window"),
                               .title = title,
                               .anchor = widgets::DialogAnchor::BottomRight,
                               .offset = job_window_offset,
                               .classic_frame = classic};
  bool cancel = false;
  if (widgets::begin_dialog_window(ctx, window, nullptr)) {
    if (classic) {
      dialogs::draw_dialog_frame(ctx, {.title = title}, [&] {
        widgets::reserve_space({job_min_width, 0});
        job_progress_body(ctx, job);
        const std::array<classic::DialogButton, 1> buttons{{{.label = "Cancel", .kind = 1}}};
        cancel = dialogs::dialog_buttons(ctx, buttons).has_value();
      });
    } else {
      job_progress_body(ctx, job);
      cancel = dialogs::push_button(ctx, "Cancel").clicked;
    }
  }
  widgets::end_dialog_window();
  return cancel;
}

}  // namespace

void App::show_dialogs(ui::Context& ctx) {
  if (jobs().job && job_window(ctx, *jobs().job)) jobs().job->cancel();
  if (!dialogs().dialog) return;
  dialogs::Dialog taken = std::move(*dialogs().dialog);
  dialogs().dialog.reset();
  bool open = true;
  bool done = false;
  const std::string title = dialogs::dialog_title(taken);
  const bool classic_workspace = settings().prefs.workspace == prefs::WorkspaceKind::Classic;
  std::visit(
      [&](auto& d) {
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, dialogs::dialog::RecoverUnsavedWork>) {
          show_recover(ctx, d, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::UnsavedChanges>) {
          // The label follows the session, not the index: the tab may have moved since.
          const auto index = session_index(d.session_id);
          const std::string label = !index              ? std::string()
                                    : classic_workspace ? documents().docs[*index].display_name()
                                                        : documents().docs[*index].title();
          std::optional<dialogs::UnsavedChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Headed,
                        [&] { choice = dialogs::unsaved_changes_body(ctx, label); });
          if (choice) unsaved_changes_choice(d, *choice, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::UnsavedOnExit>) {
          const std::vector<std::string> labels =
              actions::unsaved_document_names(documents().docs, classic_workspace);
          std::optional<dialogs::UnsavedChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Headed,
                        [&] { choice = dialogs::unsaved_exit_body(ctx, labels); });
          if (choice) unsaved_exit_choice(ctx, *choice, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Messages>) {
          show_messages(ctx, d, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::DocumentSettings>) {
          bool apply = false;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { apply = dialogs::document_settings_body(ctx, d.form); });
          if (apply) apply_document_settings(d.form, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::NewDocument>) {
          std::optional<dialogs::NewDocumentChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { choice = dialogs::new_document_body(ctx, d.form); });
          if (choice == dialogs::NewDocumentChoice::Create) {
            create_document(d.form.name, d.form.width, d.form.height, d.form.fps_text,
                            d.form.background);
          }
          if (choice) done = true;
        } else if constexpr (std::is_same_v<D, dialogs::dialog::ConvertToSymbol>) {
          bool confirmed = false;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { confirmed = dialogs::convert_to_symbol_body(ctx, d, done); });
          if (confirmed &&
              convert_selection_to_symbol(d.name, d.kind, d.registration, std::nullopt))
            done = true;
        } else if constexpr (std::is_same_v<D, dialogs::dialog::NewSymbol>) {
          std::optional<std::string> summary;
          if (!documents().docs.empty() && !active_doc().selection.empty() &&
              !action_refusal_reason(actions::MenuCommand(actions::ActionId::ConvertToSymbol))) {
            summary = dialogs::selection_summary_text(active_doc().selection.size());
          }
          std::optional<dialogs::NewSymbolChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { choice = dialogs::new_symbol_body(ctx, d, summary, done); });
          if (choice) new_symbol_choice(d, *choice, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::RenameOrMove>) {
          bool ok = false;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { ok = dialogs::rename_or_move_body(ctx, d); });
          if (ok && apply_ui_command(dialogs::rename_or_move_command(d))) done = true;
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Preferences>) {
          dialogs::PreferencesEdit edit;
          dialog_window(ctx, title, open, FrameKind::Titled, [&] {
            edit = dialogs::preferences_body(ctx, settings().prefs, prefs::prefs_path());
          });
          if (edit.changed) preferences_changed(ctx, edit.restored);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::KeyboardShortcuts>) {
          show_shortcuts(ctx, d, open);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::About>) {
          dialog_window(ctx, title, open, FrameKind::Titled, [&] { dialogs::about_body(ctx); });
        } else if constexpr (std::is_same_v<D, dialogs::dialog::RepairCamera>) {
          if (documents().docs.empty()) {
            done = true;
            return;
          }
          std::optional<dialogs::RepairChoice> choice;
          const core::Document doc = active_doc().history.document();
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { choice = dialogs::repair_camera_body(ctx, doc, d.how); });
          if (choice == dialogs::RepairChoice::Repair)
            apply_ui_command(core::Command::CameraRepairViews{d.how});
          if (choice) done = true;
        } else if constexpr (std::is_same_v<D, dialogs::dialog::Export>) {
          show_export(ctx, d.state, title, open, done);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::PenDiagnostics>) {
          take_opened_audio(true);
          dialogs::PenDisplayReport report{
              .pen = pointers::pen_stats_snapshot(),
              .dpi = static_cast<std::uint32_t>(std::lround(96.0 * ctx.native_pixels_per_point())),
              .pixels_per_point = ctx.pixels_per_point(),
              .client_origin = window_client_origin(services().window),
              .audio_status = media().audio_status,
              .render_ms = media().last_stage_render_ms};
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { dialogs::pen_diagnostics_body(ctx, report); });
          ctx.request_repaint_after(std::chrono::milliseconds(100));
        } else if constexpr (std::is_same_v<D, dialogs::dialog::ExportBugReport>) {
          const auto folder = diag::diagnostics_dir();
          const std::size_t count = folder ? diag::list_recordings(*folder).size() : 0;
          std::optional<dialogs::BugReportChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Titled, [&] {
            choice = dialogs::bug_report_body(ctx, count, d.include_project, d.include_picture);
          });
          if (choice) done = true;
          if (choice == dialogs::BugReportChoice::Export)
            export_bug_report(ctx.pixels_per_point(), d.include_project, d.include_picture);
        } else if constexpr (std::is_same_v<D, dialogs::dialog::DeleteRecordings>) {
          const auto folder = diag::diagnostics_dir();
          const std::size_t count = folder ? diag::list_deletable_recordings(*folder).size() : 0;
          std::optional<dialogs::DeleteChoice> choice;
          dialog_window(ctx, title, open, FrameKind::Titled,
                        [&] { choice = dialogs::delete_recordings_body(ctx, count); });
          if (choice) done = true;
          if (choice == dialogs::DeleteChoice::Delete && folder) delete_recordings(*folder);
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

void App::show_recover(ui::Context& ctx, dialogs::dialog::RecoverUnsavedWork& d, bool& open,
                       bool& done) {
  std::optional<std::size_t> handled;
  feature::Outbox out;
  bool later = false;
  dialog_window(ctx, "Recover Unsaved Work", open, FrameKind::Titled, [&] {
    const feature::FeatureContext fc = feature_context(ctx, out);
    later = dialogs::recover_body(ctx, d.entries.size(), [&](std::size_t i) {
      panels::recovery_row(fc, d.entries[i], i, handled);
    });
  });
  if (handled && *handled < d.entries.size())
    d.entries.erase(d.entries.begin() + static_cast<std::ptrdiff_t>(*handled));
  apply_effects(*this, ctx, out.take());
  if (later || d.entries.empty()) done = true;
}

void App::show_messages(ui::Context& ctx, dialogs::dialog::Messages& d, bool& open) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const ui::ScreenRect screen = ctx.screen_rect();
  widgets::DialogWindow window{.id = ui::make_id("kinu_messages"),
                               .title = "Messages",
                               .anchor = widgets::DialogAnchor::Free,
                               .classic_frame = classic,
                               .resizable = true,
                               .first_size = messages_size};
  if (classic) window.first_pos = screen.center() - messages_size / 2;
  bool clear = false;
  const auto now = std::chrono::steady_clock::now();
  if (widgets::begin_dialog_window(ctx, window, &open)) {
    if (classic) {
      dialogs::draw_dialog_frame(ctx, {.title = "Messages", .open = &open}, [&] {
        clear = dialogs::messages_classic_body(ctx, d.filter, settings().messages, now);
      });
    } else {
      clear = dialogs::messages_modern_body(ctx, d.filter, settings().messages, now);
    }
  }
  widgets::end_dialog_window();
  if (clear) settings().messages.clear();
}

void App::show_shortcuts(ui::Context& ctx, dialogs::dialog::KeyboardShortcuts& d, bool& open) {
  const bool classic_workspace = settings().prefs.workspace == prefs::WorkspaceKind::Classic;
  prefs::KeymapOverrides& overrides = classic_workspace ? settings().prefs.classic_keymap_overrides
                                                        : settings().prefs.keymap_overrides;
  dialogs::ShortcutsEdit edit;
  dialog_window(ctx, "Keyboard Shortcuts", open, FrameKind::Titled, [&] {
    edit =
        dialogs::keyboard_shortcuts_dialog(ctx, settings().keymap, classic_workspace, d.capturing);
  });
  if (edit.reset) {
    overrides.clear();
    rebuild_keymap();
    settings().prefs_dirty = true;
  }
  if (edit.change) {
    // Capturing starts in the next frame, so the click that chose the row binds nothing.
    d.capturing = edit.change;
    return;
  }
  if (!d.capturing) return;
  const auto pressed = widgets::capture_pressed_shortcut(ctx);
  if (!pressed) return;
  if (dialogs::capture_into_overrides(overrides, *d.capturing, pressed->key, pressed->modifiers)) {
    rebuild_keymap();
    settings().prefs_dirty = true;
  }
  d.capturing.reset();
}

void App::show_export(ui::Context& ctx, dialogs::ExportState& state, const std::string& title,
                      bool& open, bool& done) {
  if (documents().docs.empty()) {
    done = true;
    return;
  }
  const doc::DocSession& session = active_doc();
  // A copy: the job and the preview read it while the document goes on changing.
  const core::Document copy = session.history.document();
  const dialogs::ExportContext context{.doc = copy,
                                       .revision = session.history.revision(),
                                       .length = dialogs::export_timeline_length(copy),
                                       .current_frame = session.current_frame + 1,
                                       .encoder = io::find_on_path(io::encoder_program),
                                       .job_running = jobs().job.has_value()};
  std::optional<dialogs::ExportChoice> choice;
  dialog_window(ctx, title, open, FrameKind::Titled,
                [&] { choice = dialogs::export_body(ctx, state, context); });
  if (choice == dialogs::ExportChoice::ChooseFile) {
    const auto [type, ext] = dialogs::export_file_type(state);
    const std::string proposed = doc::file_stem_for_document(copy.name) + "." + ext;
    if (auto chosen = file_dialog(
            file_dialog::FileDialogRequest{file_dialog::FileDialogKind::Save, "Choose file",
                                           file_dialog::FileFilter{type, {ext}}, proposed})) {
      state.path = dialogs::with_export_extension(chosen->front(), state);
    }
  }
  if (choice == dialogs::ExportChoice::Export && state.path) {
    jobs().job = jobs::spawn_export_job(title, dialogs::export_job(state, copy, context.encoder));
    done = true;
  }
}

}  // namespace kinu::app
