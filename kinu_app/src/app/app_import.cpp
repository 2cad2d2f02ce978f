// Imports: the files chosen in Import to Library or Import to Stage or dropped on the window, as
// library assets placed on the stage or an audio layer (SVG files are app_import_svg.cpp).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "archive/fs.hpp"
#include "command.hpp"
#include "doc/import_flow.hpp"
#include "file_dialog/file_dialog.hpp"
#include "import/asset.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

// Chosen files go one by one through import_path, which sorts them by extension: projects are
// opened, SVG files take their own route, and the rest become library assets. Placing is a second
// step after the asset has been added, as a clip on an audio layer or a bitmap on the active
// layer. Each change is a separate command, and since commands do not return the ids they create,
// the ids are read from the document's next_id beforehand.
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
  // A file that fails raises its own notice and the loop goes on to the next one.
  for (const auto& path : *chosen) import_path(path, place);
}

void App::import_path(const std::filesystem::path& path, bool place) {
  const std::string ext = io::import_extension(path);
  // place has no bearing on projects, nor on the SVG files below.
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
  // Tested after the file is read, so an unreadable file is reported even when no document is
  // open.
  if (documents().docs.empty()) return;
  // Must be read before AssetAdd, which uses the number up: if next_id is 12, the asset becomes 12
  // and next_id moves on.
  const core::AssetId id{active_doc().history.document().next_id};
  // Also read beforehand, because the asset is moved into the command.
  const bool sound = std::holds_alternative<core::AssetKind::Audio>(asset->kind.type);
  if (!apply_ui_command(core::Command::AssetAdd{std::move(*asset)})) return;
  notice(notices::NoticeLevel::Done, "Imported " + io::display_text(path));
  if (!place) return;
  const doc::DocSession& s = active_doc();
  const core::Document& doc = s.history.document();
  if (sound) {
    std::optional<core::LayerId> layer = doc::first_audio_layer(doc.root.layers);
    if (!layer) {
      // The same reading ahead as for the asset, now for the layer about to be created.
      const core::LayerId created{doc.next_id};
      if (!apply_ui_command(core::Command::LayerCreate{
              core::TimelineRef::root(), "Audio", core::LayerKind::Audio, {}}))
        return;
      layer = created;
    }
    // Fetched again, since a LayerCreate command may have run since s was taken.
    const doc::DocSession& now = active_doc();
    // The clip goes on a root layer, so the current frame gives its start only while the root
    // timeline is being edited; inside anything else it starts at sample 0.
    const std::uint64_t start =
        now.edit_context.is_root()
            ? doc::sound_start_sample(now.current_frame, now.history.document().stage.fps)
            : 0;
    apply_ui_command(core::Command::AudioPlaceClip{*layer, id, start});
    return;
  }
  if (!s.active_layer_id) return;  // the asset stays in the library
  // The middle of the stage: 1920 by 1080 gives 960, 540.
  const core::Pt centre{doc.stage.width * 0.5, doc.stage.height * 0.5};
  apply_ui_command(
      core::Command::PlaceBitmap{s.edit_context, *s.active_layer_id, s.current_frame, id, centre});
}

}  // namespace kinu::app
