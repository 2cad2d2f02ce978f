// The application's running and ending: diagnostics recordings and their folder, the bug report,
// the recovery copies removed and the autosaves waited for, and the orderly end.
#include <thread>
#include <unistd.h>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/window_services.hpp"
#include "archive/bug_report.hpp"
#include "archive/recovery.hpp"
#include "archive/save.hpp"
#include "diag/environment.hpp"
#include "diag/events/frame.hpp"
#include "diag/folder.hpp"
#include "diag/recorder.hpp"
#include "export/export.hpp"
#include "export/process.hpp"
#include "file_dialog/file_dialog.hpp"
#include "jobs/thread.hpp"
#include "prefs/store.hpp"
#include "util/png.hpp"

namespace kinu::app {

// Runs the diagnostics recordings, packs them into a bug report, removes recovery copies and winds
// the application down. Recording follows a preference that the toggle sets before starting and
// clears on stopping. At the end prepare_exit closes the recording, discards autosaves, waits for
// them, deletes recovery copies and stores the preferences, in that order; on_exit stores them if
// they are still dirty and then waits for the workers.
void App::start_recording(double pixels_per_point) {
  const auto folder = diag::diagnostics_dir();
  if (!folder) {
    notice(notices::NoticeLevel::Error, "Diagnostics: this PC has no folder for application data.");
    return;
  }
  auto env =
      diag::diag_environment(settings().prefs, diag::current_environment_inputs(pixels_per_point));
  auto started = diag::diag_start(*folder, std::move(env));
  if (!started) {
    // Takes back the preference that toggle_recording set before the call, so the setting does not
    // claim a recording that diag_start refused.
    settings().prefs.diagnostics_recording = false;
    settings().prefs_dirty = true;
    notice(notices::NoticeLevel::Error,
           "Could not start the diagnostic recording: " + io::io_error_text(started.error()));
    return;
  }
  *services().diag_state = diag::events::DiagFrameState{};
  notice(notices::NoticeLevel::Done, "Recording diagnostics in " + io::display_text(*started) +
                                         " (Help \u203a Diagnostics stops or exports it).");
}

void App::toggle_recording(double pixels_per_point) {
  if (diag::diag_is_recording()) {
    // The stop event goes in before diag_finish, while there is still a recording to take it.
    diag::diag_record("stop", core::json::Value{core::json::Value::Object{}});
    diag::diag_finish();
    settings().prefs.diagnostics_recording = false;
    notice(notices::NoticeLevel::Done, "Diagnostic recording stopped.");
    settings().prefs_dirty = true;
    return;
  }
  settings().prefs.diagnostics_recording = true;
  start_recording(pixels_per_point);
  settings().prefs_dirty = true;
}

void App::open_diagnostics_folder() {
  const auto folder = diag::diagnostics_dir();
  if (!folder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*folder, ignored);
  if (scripted_run()) {
    notice(notices::NoticeLevel::Info, "Diagnostics folder: " + io::display_text(*folder));
    return;
  }
  // The folder goes to the file browser as one argument of a fixed list, never through a shell,
  // and made absolute, so that a data folder named "-x" cannot read as an option.
  const std::string target = std::filesystem::absolute(*folder, ignored).string();
  std::optional<io::IoError> failure;
  // The openers are tried in order and the first that starts ends the search. Only the start is
  // checked; what the opener later returns is not looked at.
  for (const auto& [program, args] : {std::pair<std::filesystem::path, std::vector<std::string>>{
                                          "/usr/bin/gio", {"open", target}},
                                      std::pair<std::filesystem::path, std::vector<std::string>>{
                                          "/usr/bin/xdg-open", {target}}}) {
    auto child = io::ChildProcess::start(program, args, io::ChildStream::Null,
                                         io::ChildStream::Null, io::ChildStream::Null);
    if (!child) {
      // Keeps the first opener's error. The notice after the loop is reached only when both failed
      // to start, so failure holds a value there.
      if (!failure) failure = child.error();
      continue;
    }
    // The browser outlives the opener; the opener itself is waited for off the interface thread.
    std::thread([c = std::make_shared<io::ChildProcess>(std::move(*child))] {
      (void)c->wait();
    }).detach();
    return;
  }
  notice(notices::NoticeLevel::Error,
         "Could not open " + io::display_text(*folder) + ": " + io::io_error_text(*failure));
}

void App::export_bug_report(double pixels_per_point, bool include_project, bool include_frame) {
  if (!diag::diagnostics_dir()) {
    notice(notices::NoticeLevel::Error, "Diagnostics: this PC has no folder for application data.");
    return;
  }
  if (scripted_run()) {
    notice(notices::NoticeLevel::Warn, "Export Bug Report: a scripted run opens no file dialog.");
    return;
  }
  const std::string name = "Velmora Zizuvora bug report " +
                           diag::format_utc_date_time(diag::unix_now_secs(), '-') + ".zip";
  auto chosen = file_dialog(
      file_dialog::FileDialogRequest{file_dialog::FileDialogKind::Save, "Export Bug Report",
                                     file_dialog::FileFilter{"Zip archive", {"zip"}}, name});
  if (!chosen) return;
  export_bug_report_to(chosen->front(), pixels_per_point, include_project, include_frame);
}

// The project copy and the picture are extras: if either cannot be made, the report is still
// written without it. Only a missing folder or a failed zip ends the export with an error.
void App::export_bug_report_to(const std::filesystem::path& destination, double pixels_per_point,
                               bool include_project, bool include_frame) {
  const auto folder = diag::diagnostics_dir();
  if (!folder) {
    notice(notices::NoticeLevel::Error, "Diagnostics: this PC has no folder for application data.");
    return;
  }
  // Flushed before the listing, so that the files about to be packed hold the latest events.
  diag::diag_flush();
  const auto files = diag::list_recordings(*folder);
  std::vector<io::BugReportExtra> extras;
  if (include_project && !documents().docs.empty()) {
    // The process id keeps two running copies of the studio from writing the same temporary file;
    // process 4242 uses .bug-report-4242.kinu.
    const auto tmp =
        *folder / (".bug-report-" + std::to_string(static_cast<long long>(::getpid())) + ".kinu");
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    // Saves the document as it is now, unsaved changes included, without touching the session's
    // path or saved revision.
    auto saved = io::save_project(active_doc().history.document(), tmp, false, std::nullopt);
    std::optional<io::IoError> failure;
    if (!saved) {
      failure = saved.error();
    } else if (auto bytes = io::read_whole_file_bytes(tmp)) {
      extras.push_back({"project.kinu", std::move(*bytes)});
    } else {
      failure = bytes.error();
    }
    if (failure)
      notice(notices::NoticeLevel::Warn,
             "The project copy was left out of the bug report: " + io::io_error_text(*failure));
    // Runs after success and failure alike, and an error is ignored because a failed save may have
    // left no file.
    std::filesystem::remove(tmp, ignored);
  }
  if (include_frame && !documents().docs.empty()) {
    // A copy, so that the picture shows the document as it was when asked.
    const core::Document doc = active_doc().history.document();
    const std::uint32_t frame = active_doc().current_frame;
    // A cache of its own, so this export does not go through the one the application keeps in its
    // media part.
    render::RenderCache cache = render::new_render_cache();
    if (auto picture = io::render_export_frame(doc, cache, frame, false, 1.0)) {
      if (auto png = io::encode_png(picture->width, picture->height, picture->rgba, false)) {
        // Frames count from 0 but are named from 1, so frame 0 becomes frame1.png. Widening to 64
        // bits first keeps the largest 32-bit number from wrapping to 0.
        extras.push_back(
            {"frame" + std::to_string(std::uint64_t{frame} + 1) + ".png", std::move(*png)});
      }
    }
  }
  auto env =
      diag::diag_environment(settings().prefs, diag::current_environment_inputs(pixels_per_point));
  core::json::Value::Array names;
  for (auto& name : diag::bug_report_entries_collect(files))
    names.push_back(core::json::Value(std::move(name)));
  env.insert("recordings", core::json::Value(std::move(names)));
  auto summaries = diag::bug_report_project_summary(documents().docs);
  env.insert("documents",
             core::json::Value(core::json::Value::Array(std::make_move_iterator(summaries.begin()),
                                                        std::make_move_iterator(summaries.end()))));
  if (auto written = io::bug_report_zip(destination, files, env, extras); !written) {
    notice(notices::NoticeLevel::Error,
           "Could not save the bug report: " + io::io_error_text(written.error()));
    return;
  }
  // The count covers the recordings alone, not the project or picture added as extras.
  notice(notices::NoticeLevel::Done, "Bug report saved: " + io::display_text(destination) + " (" +
                                         std::to_string(files.size()) + " recording file(s)).");
}

// Marks this session's pending autosaves for discarding before deleting, then clears its files
// from both the current recovery folder and the legacy one, where each is known.
void App::delete_recovery_copy(const std::string& session_id) {
  for (PendingAutosave& p : jobs().pending_autosaves) {
    if (p.session_id == session_id) p.autosave.discard->store(true);
  }
  std::vector<std::filesystem::path> folders;
  if (documents().recovery_folder) folders.push_back(*documents().recovery_folder);
  if (auto legacy = io::legacy_recovery_dir()) folders.push_back(*legacy);
  for (const auto& folder : folders) {
    std::error_code ec;
    // An existing folder is no error, so ec is set only when the folder cannot be used or made;
    // that one is skipped and the next still tried.
    std::filesystem::create_directories(folder, ec);
    if (ec) continue;
    io::delete_recovery_files(folder, session_id);
  }
}

// Blocks the caller until no autosave is pending or the limit has passed, so some may still be
// pending on return. The first collection comes before the clock is checked, so finished ones are
// gathered even with a limit of zero. The steady clock keeps a change of the system time from
// stretching or cutting the wait.
void App::wait_for_autosaves(std::chrono::milliseconds limit) {
  constexpr auto poll_step = std::chrono::milliseconds(5);
  const auto until = std::chrono::steady_clock::now() + limit;
  collect_autosaves();
  while (!jobs().pending_autosaves.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(poll_step);
    collect_autosaves();
  }
}

void App::prepare_exit() {
  diag::diag_record("exit", core::json::Value{core::json::Value::Object{}});
  diag::diag_finish();
  // A copy still being written would land after the deletion below and be offered at the next
  // start as work to recover: discard them all, and give them the workers' wait to end.
  for (PendingAutosave& p : jobs().pending_autosaves) p.autosave.discard->store(true);
  wait_for_autosaves(worker_shutdown_wait);
  for (const std::string& session_id : actions::exit_entries_collect(documents().docs))
    delete_recovery_copy(session_id);
  // The flag is cleared only if the store succeeded, so after a failure on_exit tries again.
  if (settings().prefs_dirty && prefs::prefs_store(settings().prefs))
    settings().prefs_dirty = false;
}

void App::on_exit() {
  if (settings().prefs_dirty) {
    if (prefs::prefs_store(settings().prefs)) settings().prefs_dirty = false;
  }
  // The process must not end under a worker still writing: ask, wait a while, then clear up
  // what the ones still running were writing.
  jobs::finish_workers(worker_shutdown_wait);
}

}  // namespace kinu::app
