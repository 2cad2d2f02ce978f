// Imports: the files chosen in Import to Library or Import to Stage or dropped on the window, as
// library assets placed on the stage or an audio layer, and SVG files read into a layer of their
// own.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "archive/fs.hpp"
#include "command.hpp"
#include "doc/frame_actions.hpp"
#include "doc/import_flow.hpp"
#include "doc/layer_add.hpp"
#include "file_dialog/file_dialog.hpp"
#include "import/asset.hpp"
#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

const file_dialog::FileFilter& import_filter() {
  static const file_dialog::FileFilter filter{
      "Images, audio and SVG",
      {"png", "jpg", "jpeg", "webp", "gif", "wav", "mp3", "flac", "ogg", "svg"}};
  return filter;
}

}  // namespace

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
