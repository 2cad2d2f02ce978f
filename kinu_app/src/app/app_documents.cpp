// Documents and files: the native file dialogs behind the scripted-run guard, File › Open, Save
// and Save As with the thumbnail, the import of files chosen or dropped on the window, and the
// SVG frame export.
#include <algorithm>
#include <variant>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "archive/fs.hpp"
#include "archive/save.hpp"
#include "doc/file_name.hpp"
#include "doc/frame_actions.hpp"
#include "doc/import_flow.hpp"
#include "doc/layer_add.hpp"
#include "file_dialog/file_dialog.hpp"
#include "import/asset.hpp"
#include "svg/export/export.hpp"
#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

const file_dialog::FileFilter& project_filter() {
  static const file_dialog::FileFilter filter{"KINU project", {"kinu"}};
  return filter;
}

const file_dialog::FileFilter& import_filter() {
  static const file_dialog::FileFilter filter{
      "Images, audio and SVG",
      {"png", "jpg", "jpeg", "webp", "gif", "wav", "mp3", "flac", "ogg", "svg"}};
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
  if (auto failed = s.flush_pending_merge())
    notice(notices::NoticeLevel::Warn, "Merge Drawing: " + failed->display());
  if (!force_dialog && s.file_path) return save_document_to(*s.file_path);
  if (scripted_run()) {
    notice_static(notices::NoticeLevel::Warn, scripted_save_text);
    return false;
  }
  const std::string suggested = doc::file_stem_for_document(s.history.document().name) + ".kinu";
  auto chosen = file_dialog(file_dialog::FileDialogRequest{file_dialog::FileDialogKind::Save,
                                                           "Save As", project_filter(), suggested});
  if (!chosen) return false;
  return save_document_to(doc::with_project_extension(chosen->front()));
}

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
  delete_recovery_copy(s.session_id);
  prefs::add_recent_file(settings().prefs.recent_files, path);
  settings().prefs_dirty = true;
  notice(notices::NoticeLevel::Done,
         "Saved " + io::display_text(path) + " (" + std::to_string(report->file_bytes / 1024) +
             " KB, verified, " + std::to_string(report->elapsed_ms) + " ms)");
  if (report->warning || report->format_backup_path) documents().save_warning = true;
  if (report->warning) notice(notices::NoticeLevel::Warn, *report->warning);
  if (report->format_backup_path) {
    const std::string backup_name =
        core::lossy_utf8(report->format_backup_path->filename().string());
    const std::vector<std::string> format2_features =
        actions::save_warning_collect(core::uses_blend_modes(copy), !copy.stage.guides.empty());
    notice(notices::NoticeLevel::Warn,
           doc::save_compat_warning(copy, report->replaced_schema.value_or(1), backup_name,
                                    format2_features));
  }
  return true;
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
  const std::uint32_t frame = doc::main_timeline_frame(s);
  // On the interface thread: the export waits for its own reader thread, within the import's
  // limits.
  auto report = io::export_svg(s.history.document(), frame, path, false);
  if (!report) {
    notice(notices::NoticeLevel::Error, "SVG export failed: " + io::io_error_text(report.error()));
    return;
  }
  const doc::NoticeText done = doc::svg_export_notice(frame, io::display_text(path), report->notes);
  notice(done.level, done.text);
}

void App::import_files_dialog(bool place) {
  const std::string title = place ? "Import to Stage" : "Import to Library";
  auto chosen = file_dialog(file_dialog::FileDialogRequest{
      file_dialog::FileDialogKind::OpenMany, title, import_filter(), {}});
  if (!chosen) return;
  for (const auto& path : *chosen) import_path(path, place);
}

void App::import_path(const std::filesystem::path& path, bool place) {
  const std::string ext = io::import_extension(path);
  if (ext == "kinu") {
    open_path(path);
    return;
  }
  if (ext == "svg") {
    import_svg_in_thread(path);
    return;
  }
  auto asset = io::import_by_extension(path);
  if (!asset) {
    notice(notices::NoticeLevel::Error, "Import failed: " + io::io_error_text(asset.error()));
    return;
  }
  if (documents().docs.empty()) return;
  const core::AssetId id{active_doc().history.document().next_id};
  const bool sound = std::holds_alternative<core::AssetKind::Audio>(asset->kind.type);
  if (!apply_ui_command(core::Command::AssetAdd{std::move(*asset)})) return;
  notice(notices::NoticeLevel::Done, "Imported " + io::display_text(path));
  if (!place) return;
  const doc::DocSession& s = active_doc();
  const core::Document& doc = s.history.document();
  if (sound) {
    std::optional<core::LayerId> layer = doc::first_audio_layer(doc.root.layers);
    if (!layer) {
      const core::LayerId created{doc.next_id};
      if (!apply_ui_command(core::Command::LayerCreate{
              core::TimelineRef::root(), "Audio", core::LayerKind::Audio, {}}))
        return;
      layer = created;
    }
    const doc::DocSession& now = active_doc();
    const std::uint64_t start =
        now.edit_context.is_root()
            ? doc::sound_start_sample(now.current_frame, now.history.document().stage.fps)
            : 0;
    apply_ui_command(core::Command::AudioPlaceClip{*layer, id, start});
    return;
  }
  if (!s.active_layer_id) return;  // the asset stays in the library
  const core::Pt centre{doc.stage.width * 0.5, doc.stage.height * 0.5};
  apply_ui_command(
      core::Command::PlaceBitmap{s.edit_context, *s.active_layer_id, s.current_frame, id, centre});
}

void App::import_svg_in_thread(const std::filesystem::path& path) {
  const std::string name = core::lossy_utf8(path.filename().string());
  auto fail = [&](const std::string& error) {
    notice(notices::NoticeLevel::Error, "SVG import of '" + name + "' failed: " + error);
  };
  const io::SvgImportOptions limits = io::SvgImportOptions::user_import();
  auto bytes = io::read_file_limited(path, limits.max_bytes);
  if (!bytes) return fail(io::io_error_text(bytes.error()));
  auto text = io::check_svg_text(*bytes, limits.max_bytes);
  if (!text) return fail(io::io_error_text(text.error()));
  auto imported = io::import_svg_on_reader_thread(*text, limits);
  if (!imported) return fail(io::io_error_text(imported.error()));
  const std::vector<std::string> notes = doc::svg_note_texts(std::move(imported->notes));
  if (imported->shapes.empty()) {
    const doc::NoticeText report = doc::svg_import_notice(0, name, notes);
    notice(report.level, report.text);
    return;
  }
  if (documents().docs.empty()) return;
  const doc::DocSession& s = active_doc();
  const doc::LayerAddCommands layer = doc::add_layer_commands(
      s, s.active_layer_id, core::LayerKind::Normal, doc::svg_layer_name(path));
  std::vector<core::Command> commands = layer.commands;
  if (s.current_frame != 0) {
    commands.push_back(
        core::Command::InsertKeyframe{s.edit_context, {layer.id}, s.current_frame, true});
  }
  const std::size_t shape_count = imported->shapes.size();
  std::vector<core::Element> shapes;
  shapes.reserve(shape_count);
  for (auto& shape : actions::number_imported_paths(std::move(imported->shapes)))
    shapes.push_back(core::Element{std::move(shape)});
  for (core::Command& add :
       actions::element_add_commands(shapes, s.edit_context, layer.id, s.current_frame)) {
    commands.push_back(std::move(add));
  }
  if (!apply_ui_command(core::Command::Batch{"Import SVG '" + name + "'", std::move(commands)}))
    return;
  doc::select_layer(active_doc_mut(), layer.id);
  const doc::NoticeText report = doc::svg_import_notice(shape_count, name, notes);
  notice(report.level, report.text);
}

}  // namespace kinu::app
