// Writing the active document to its file: the thumbnail, the verified save, the recovery copy
// deleted, the recent files and the warnings on a replaced older format (the dialogs are
// app_documents.cpp).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "archive/fs.hpp"
#include "archive/save.hpp"
#include "doc/file_name.hpp"
#include "doc/import_flow.hpp"
#include "model.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::app {

// Writes the active document to a path and returns true only once the save has succeeded. The
// thumbnail, the file and the later compatibility warning all come from one copy of the document.
// A failure returns before the session is touched, so its path, saved revision and recovery copy
// stay as they were.
bool App::save_document_to(const std::filesystem::path& path) {
  if (documents().docs.empty()) return false;
  const core::Document copy = active_doc().history.document();
  const std::optional<core::Bytes> thumbnail = doc::render_thumbnail(media().render_cache, copy);
  auto report = io::save_project(copy, path, true, thumbnail);
  if (!report) {
    notice(notices::NoticeLevel::Error, "Save failed \u2014 the previous file is unchanged. " +
                                            io::io_error_text(report.error()));
    return false;
  }
  doc::DocSession& s = active_doc_mut();
  s.history.set_saved_revision(s.history.revision());
  s.file_path = path;
  // Deleted only after the verified save, since until then the recovery copy may be the only
  // record of unsaved work.
  delete_recovery_copy(s.session_id);
  prefs::add_recent_file(settings().prefs.recent_files, path);
  settings().prefs_dirty = true;
  // The size is divided in whole numbers and so rounded down: 5000 bytes reads as 4 KB.
  notice(notices::NoticeLevel::Done,
         "Saved " + io::display_text(path) + " (" + std::to_string(report->file_bytes / 1024) +
             " KB, verified, " + std::to_string(report->elapsed_ms) + " ms)");
  // Set but never cleared here, so a later save without warnings leaves it standing.
  if (report->warning || report->format_backup_path) documents().save_warning = true;
  if (report->warning) notice(notices::NoticeLevel::Warn, *report->warning);
  if (report->format_backup_path) {
    const std::string backup_name =
        core::lossy_utf8(report->format_backup_path->filename().string());
    const std::vector<std::string> format2_features =
        actions::save_warning_collect(core::uses_blend_modes(copy), !copy.stage.guides.empty());
    // With no replaced schema in the report, the warning is worded for schema 1.
    notice(notices::NoticeLevel::Warn,
           doc::save_compat_warning(copy, report->replaced_schema.value_or(1), backup_name,
                                    format2_features));
  }
  return true;
}

}  // namespace kinu::app
