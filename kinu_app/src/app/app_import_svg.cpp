// The SVG import: a file read within the user import's limits, parsed on its reader thread and
// added as one undo step, a layer of its own holding the numbered paths.
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "command.hpp"
#include "doc/frame_actions.hpp"
#include "doc/import_flow.hpp"
#include "doc/layer_add.hpp"
#include "import/asset.hpp"
#include "prefs/collections.hpp"
#include "svg/guard/guard.hpp"
#include "svg/import/import.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::app {

// The file passes through stages that can each end the import with a notice: a limited read, a
// check of the text, then parsing. Nothing touches the document until all have succeeded. The new
// layer, a keyframe where needed and the shapes are then collected as commands and applied
// together, so the document gets all of them or the function stops without a success notice. The
// layer's id is known before the layer exists, which lets the later commands refer to it.
void App::import_svg_in_thread(const std::filesystem::path& path) {
  const std::string name = core::lossy_utf8(path.filename().string());
  auto fail = [&](const std::string& error) {
    notice(notices::NoticeLevel::Error, "SVG import of '" + name + "' failed: " + error);
  };
  const io::SvgImportOptions limits = io::SvgImportOptions::user_import();
  // The size limit holds from the read onwards, so an oversized file is turned away before it
  // reaches the parser.
  auto bytes = io::read_file_limited(path, limits.max_bytes);
  if (!bytes) return fail(io::io_error_text(bytes.error()));
  auto text = io::check_svg_text(*bytes, limits.max_bytes);
  if (!text) return fail(io::io_error_text(text.error()));
  auto imported = io::import_svg_on_reader_thread(*text, limits);
  if (!imported) return fail(io::io_error_text(imported.error()));
  const std::vector<std::string> notes = doc::svg_note_texts(std::move(imported->notes));
  // A file without shapes is reported with a count of 0 and the notes, and no empty layer is
  // added.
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
  // The keyframe must precede the shapes that go on it. At frame 5 the batch holds the layer, a
  // keyframe at 5, then the shapes; at frame 0 the keyframe is left out.
  if (s.current_frame != 0) {
    commands.push_back(
        core::Command::InsertKeyframe{s.edit_context, {layer.id}, s.current_frame, true});
  }
  // Counted now, because the shapes are moved away below and the closing notice still needs the
  // number.
  const std::size_t shape_count = imported->shapes.size();
  std::vector<core::Element> shapes;
  shapes.reserve(shape_count);
  for (auto& shape : actions::number_imported_paths(std::move(imported->shapes)))
    shapes.push_back(core::Element{std::move(shape)});
  prefs::element_add_commands(std::move(shapes), s.edit_context, layer.id, s.current_frame,
                              commands);
  if (!apply_ui_command(core::Command::Batch{"Import SVG '" + name + "'", std::move(commands)}))
    return;
  // The layer can be selected only now that the batch has created it.
  doc::select_layer(active_doc_mut(), layer.id);
  const doc::NoticeText report = doc::svg_import_notice(shape_count, name, notes);
  notice(report.level, report.text);
}

}  // namespace kinu::app
