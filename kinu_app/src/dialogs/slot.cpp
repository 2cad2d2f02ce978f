// The starting states of the dialogs that open on a form, and the dialogs' window titles.
#include "dialogs/slot.hpp"

#include <type_traits>
#include <utility>

#include "dialogs/export.hpp"

namespace kinu::app::dialogs {

// Turns the open dialog into its window title and builds the two dialogs that open with a
// filled-in form. std::visit instantiates the lambda once for each type in the variant, and `if
// constexpr` keeps just the branch for that type. A new alternative needs its own branch: without
// one the lambda still compiles but runs off its end without returning a string, which is
// undefined behaviour. Both builders return a Dialog made from their form by the constructors it
// inherits from std::variant.
std::string dialog_title(const Dialog& dialog) {
  return std::visit(
      [](const auto& d) -> std::string {
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (std::is_same_v<D, dialog::RecoverUnsavedWork>) return "Recover Unsaved Work";
        if constexpr (std::is_same_v<D, dialog::UnsavedChanges> ||
                      std::is_same_v<D, dialog::UnsavedOnExit>) {
          return "Unsaved Changes";
        }
        if constexpr (std::is_same_v<D, dialog::KeyboardShortcuts>) return "Keyboard Shortcuts";
        if constexpr (std::is_same_v<D, dialog::PenDiagnostics>) return "Pen & Display Diagnostics";
        if constexpr (std::is_same_v<D, dialog::Messages>) return "Messages";
        if constexpr (std::is_same_v<D, dialog::DocumentSettings>) return "Document Settings";
        if constexpr (std::is_same_v<D, dialog::NewDocument>) return "New Document";
        if constexpr (std::is_same_v<D, dialog::ConvertToSymbol>) return "Convert to Symbol";
        if constexpr (std::is_same_v<D, dialog::NewSymbol>) return "New Symbol";
        // One type serves two dialogs here, so the title comes from the state at run time and not
        // from the type alone.
        if constexpr (std::is_same_v<D, dialog::RenameOrMove>)
          return d.move ? "Move to Folder" : "Rename";
        if constexpr (std::is_same_v<D, dialog::Preferences>) return "Preferences";
        if constexpr (std::is_same_v<D, dialog::About>) return "About Velmora Zizuvora";
        if constexpr (std::is_same_v<D, dialog::Export>)
          return dialogs::export_title(d.state.action);
        if constexpr (std::is_same_v<D, dialog::ExportBugReport>) return "Export Bug Report";
        if constexpr (std::is_same_v<D, dialog::DeleteRecordings>)
          return "Delete Diagnostic Recordings";
        if constexpr (std::is_same_v<D, dialog::RepairCamera>) return "Repair Camera Keyframes";
      },
      dialog);
}

Dialog current_document_settings(const core::Document& doc) {
  const core::Stage& stage = doc.stage;
  const core::Fps fps = stage.fps;
  // A whole rate shows its numerator alone: 24/1 becomes "24", while 30000/1001 becomes
  // "30000/1001". The designated initialisers must keep the order in which the form declares its
  // fields.
  return dialog::DocumentSettings{DocumentSettingsForm{
      .fps_text = fps.den == 1 ? std::to_string(fps.num)
                               : std::to_string(fps.num) + "/" + std::to_string(fps.den),
      .width = stage.width,
      .height = stage.height,
      .background = stage.background,
      .scale_spans = false,
  }};
}

Dialog default_new_document_settings(std::string name) {
  return dialog::NewDocument{NewDocumentForm{
      .name = std::move(name),
      .fps_text = "24",
      .category = 0,
      .width = 1920,
      .height = 1080,
      .background = core::Rgba8{255, 255, 255, 255},
  }};
}

}  // namespace kinu::app::dialogs
