// Documents opened into the studio: a project from disk (or the one already open), a recovered
// one, and an asset relinked to a file the person picks.
#include "app/app.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "archive/open.hpp"
#include "diag/recorder.hpp"
#include "doc/import_flow.hpp"
#include "feature/outbox.hpp"
#include "file_dialog/file_dialog.hpp"
#include "import/asset.hpp"

namespace kinu::app {

// Brings documents into the studio as sessions at the end of the list, with the last index made
// active, and swaps a document's asset for a picked file through a command. A layer rename in
// progress is committed while the active index still names its own document, and only when there
// is one. A recovered document has no saved revision, so no state of it counts as being on disk,
// and it keeps its earlier session id, the key by which delete_recovery_copy finds its files.
void App::add_recovered(feature::effect::AddRecovered added) {
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  doc::DocSession session(std::move(added.document), std::move(added.file_path));
  session.history.set_saved_revision(std::nullopt);
  session.session_id = std::move(added.session_id);
  documents().docs.push_back(std::move(session));
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  dialogs().home_visible = false;
  notice(added.level, std::move(added.notice));
}

// The file is imported before the command is applied, so a cancelled dialog or a failed import
// leaves the document as it was.
void App::relink_asset(core::AssetId asset) {
  if (documents().docs.empty()) return;
  if (scripted_run()) {
    notice(
        notices::NoticeLevel::Warn,
        "Relink: a scripted check never opens a file dialog (it could appear on another monitor and "
        "take the keyboard focus).");
    return;
  }
  auto chosen = file_dialog(
      file_dialog::FileDialogRequest{file_dialog::FileDialogKind::OpenOne, "", std::nullopt, ""});
  if (!chosen || chosen->empty()) return;
  auto replacement = io::import_by_extension(chosen->front());
  if (!replacement) {
    notice(notices::NoticeLevel::Error, "Relink failed: " + io::io_error_text(replacement.error()));
    return;
  }
  apply_ui_command(core::Command::AssetRelink{asset, std::move(*replacement)});
}

void App::open_path(const std::filesystem::path& path) { open_path(path, std::nullopt); }

// A caller that has already read the project passes the result in opened, and an error there is
// reported like one from reading here. With nullopt the file is read here, but only after the
// search for an open copy has found nothing.
void App::open_path(const std::filesystem::path& path,
                    std::optional<std::expected<io::LoadedProject, io::IoError>> opened) {
  for (std::size_t i = 0; i < documents().docs.size(); ++i) {
    if (!documents().docs[i].file_path) continue;
    std::error_code ec;
    // Equal paths match without touching the disk, so a file since deleted is still recognised.
    // The second test catches two spellings of one file; with ec it reports an error as false
    // instead of throwing.
    const bool same = *documents().docs[i].file_path == path ||
                      std::filesystem::equivalent(*documents().docs[i].file_path, path, ec);
    if (!same) continue;
    if (i != active_index()) commit_layer_rename(active_index());
    documents().active = i;
    dialogs().home_visible = false;
    return;
  }
  auto loaded = opened ? std::move(*opened) : io::open_project(path);
  if (!loaded) {
    notice(notices::NoticeLevel::Error,
           "Could not open '" + io::display_text(path) + "': " + io::io_error_text(loaded.error()));
    return;
  }
  // Nothing has changed up to here, so a failed load leaves the open documents, the rename and the
  // home screen alone.
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  dialogs().home_visible = false;
  if (only_untouched_document()) {
    // The untouched first document gives its place to the opened file.
    views().forget_session(documents().docs.front().session_id);
    documents().docs.clear();
  }
  doc::DocSession session(std::move(loaded->document), path);
  // Repaired guides make the document in memory differ from its file, so it must not count as
  // saved.
  if (loaded->guides_repaired) session.history.set_saved_revision(std::nullopt);
  documents().docs.push_back(std::move(session));
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  prefs::add_recent_file(settings().prefs.recent_files, path);
  settings().prefs_dirty = true;
  const std::string message = "Opened " + io::display_text(path);
  std::vector<std::string> warnings = std::move(loaded->warnings);
  // The active index was moved above, so this looks at the document just opened.
  const auto viewless =
      core::camera_keys_without_state(active_doc().history.document().root.layers);
  if (!viewless.empty()) {
    warnings.push_back(doc::camera_keys_warning(
        viewless.size(), settings().prefs.workspace == prefs::WorkspaceKind::Classic,
        actions::command_label(actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic))));
  }
  if (auto warned = actions::message_with_warnings(message, warnings)) {
    notice(notices::NoticeLevel::Warn, std::move(*warned));
  } else {
    notice(notices::NoticeLevel::Done, message);
  }
}

}  // namespace kinu::app
