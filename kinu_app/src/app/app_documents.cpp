// Documents and files: the native file dialogs behind the scripted-run guard, File › Open, Save
// and Save As (the writing is app_save.cpp), and the SVG frame export (imports are
// app_import.cpp).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "archive/fs.hpp"
#include "doc/file_name.hpp"
#include "doc/import_flow.hpp"
#include "file_dialog/file_dialog.hpp"
#include "svg/export/export.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

// Opening, saving and exporting share one path: a request with a title, a filter and a suggested
// name goes to App::file_dialog, which either gives back chosen paths or has already dealt with
// the reason there are none. The callers therefore just stop on an empty result. Saving skips the
// dialog when the session already has a file, and the SVG export is split so that its writing half
// can run on a path from elsewhere.
const file_dialog::FileFilter& project_filter() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const file_dialog::FileFilter filter{"KINU project", {"kinu"}};
  return filter;
}

const file_dialog::FileFilter& svg_filter() {
  static const file_dialog::FileFilter filter{"SVG", {"svg"}};
  return filter;
}

std::string scripted_dialog_text(std::string_view title) {
  return std::string(title) +
         ": a scripted check never opens a file dialog (it could appear on another monitor and take the keyboard focus).";
}

constexpr std::string_view scripted_save_text =
    "Save: this document has no file yet, and a scripted check never opens the Save dialog (it could appear on "
    "another monitor and take the keyboard focus).";

}  // namespace

// A returned list holds at least one path, which is why callers take front() without a check. No
// value means a scripted run, a dialog that failed, or nothing chosen; the first two have already
// raised a notice.
std::optional<std::vector<std::filesystem::path>> App::file_dialog(
    const file_dialog::FileDialogRequest& request) {
  if (scripted_run()) {
    notice(notices::NoticeLevel::Warn, scripted_dialog_text(request.title));
    return std::nullopt;
  }
  auto answer = file_dialog::show_file_dialog(request);
  if (!answer) {
    notice(notices::NoticeLevel::Error, std::move(answer.error()));
    return std::nullopt;
  }
  // Nothing chosen is an ordinary answer, so it passes without a notice.
  if (answer->empty()) return std::nullopt;
  return std::move(*answer);
}

void App::open_document_dialog() {
  auto chosen = file_dialog(file_dialog::FileDialogRequest{
      file_dialog::FileDialogKind::OpenOne, "Open", project_filter(), {}});
  if (chosen) open_path(chosen->front());
}

bool App::save_document(bool force_dialog) {
  if (documents().docs.empty()) return false;
  doc::DocSession& s = active_doc_mut();
  // Runs before either way of saving, so that a merge still pending is settled before the document
  // is written. A failure here is a warning only and the save goes on.
  if (auto failed = s.flush_pending_merge())
    notice(notices::NoticeLevel::Warn, "Merge Drawing: " + failed->display());
  if (!force_dialog && s.file_path) return save_document_to(*s.file_path);
  // Tested here as well as in file_dialog so that the notice explains the missing file; the
  // general one would only name the Save As dialog.
  if (scripted_run()) {
    notice_static(notices::NoticeLevel::Warn, scripted_save_text);
    return false;
  }
  // A stem of "Walk" is offered as "Walk.kinu".
  const std::string suggested = doc::file_stem_for_document(s.history.document().name) + ".kinu";
  auto chosen = file_dialog(file_dialog::FileDialogRequest{file_dialog::FileDialogKind::Save,
                                                           "Save As", project_filter(), suggested});
  if (!chosen) return false;
  // Only a path from the dialog gets its extension settled; the session's own path above is used
  // as it is.
  return save_document_to(doc::with_project_extension(chosen->front()));
}

void App::export_svg_frame_dialog() {
  if (documents().docs.empty()) return;
  const std::string suggested =
      doc::file_stem_for_document(active_doc().history.document().name) + ".svg";
  auto chosen = file_dialog(file_dialog::FileDialogRequest{
      file_dialog::FileDialogKind::Save, "Export SVG Frame", svg_filter(), suggested});
  if (chosen) export_svg_frame(chosen->front());
}

void App::export_svg_frame(const std::filesystem::path& path) {
  if (documents().docs.empty()) return;
  const doc::DocSession& s = active_doc();
  // The export is of the main timeline, so its frame is asked for rather than read from
  // current_frame.
  const std::uint32_t frame = doc::main_timeline_frame(s);
  // On the interface thread: the export waits for its own reader thread, within the import's
  // limits.
  auto report = io::export_svg(s.history.document(), frame, path, false);
  if (!report) {
    notice(notices::NoticeLevel::Error, "SVG export failed: " + io::io_error_text(report.error()));
    return;
  }
  // The notice's level comes with its text, since the export's notes are part of what it reports.
  const doc::NoticeText done = doc::svg_export_notice(frame, io::display_text(path), report->notes);
  notice(done.level, done.text);
}

}  // namespace kinu::app
