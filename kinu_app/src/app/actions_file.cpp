// The file, dialog, start-screen and diagnostics actions: new, open, save, close, import and
// export, quit, the start screen, the dialogs the menus open, the diagnostics recording and Run
// Command.
#include "app/action_handlers.hpp"
#include "app/dialog_state.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/playback.hpp"
#include "app/run_command.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "home/state.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace kinu::app::handlers {

void quit(ActionContext& ac, actions::MenuCommand) {
  // Goes through the close request, which offers to save unsaved documents.
  if (ac.ui != nullptr) ac.ui->frame().request_close();
}

void open_document(ActionContext& ac, actions::MenuCommand) { ac.shell.open_document_dialog(); }
// A fresh form every time: nothing typed at an earlier opening comes back.
void new_document(ActionContext& ac, actions::MenuCommand) {
  ac.dialogs.dialog = dialogs::default_new_document_settings(
      suggested_document_name(ac.documents, ac.dialogs, ac.settings, "Untitled"));
}
// Nothing moves behind the start screen, and its recent files are read anew.
void show_home(ActionContext& ac, actions::MenuCommand) {
  stop_playback(ac.documents, ac.media);
  home::home_loads_forget(ac.dialogs.home->loads);
  ac.dialogs.home_visible = true;
  ac.views.tool_state.gesture = tools::gesture::Idle{};
}
void save(ActionContext& ac, actions::MenuCommand action) {
  ac.shell.save_document(action.id == actions::ActionId::SaveAs);
}
void close_tab(ActionContext& ac, actions::MenuCommand) {
  ac.shell.request_close_document(ac.documents.active_index());
}
void import_files(ActionContext& ac, actions::MenuCommand action) {
  ac.shell.import_files_dialog(action.id == actions::ActionId::ImportToStage);
}
void export_svg_frame(ActionContext& ac, actions::MenuCommand) {
  ac.shell.export_svg_frame_dialog();
}

void record_diagnostics(ActionContext& ac, actions::MenuCommand) {
  ac.shell.toggle_recording(ac.ui != nullptr ? ac.ui->pixels_per_point() : 1.0);
}
void open_diagnostics_folder(ActionContext& ac, actions::MenuCommand) {
  ac.shell.open_diagnostics_folder();
}

void run_command(ActionContext& ac, actions::MenuCommand) { run_command_action(ac); }

// The actions that open a dialog: each replaces whatever dialog was open.
void open_dialog(ActionContext& ac, actions::MenuCommand action) {
  const auto symbol_name = [&] {
    return core::unique_symbol_name(ac.documents.active_doc().history.document(), "Symbol 1");
  };
  switch (action.id) {
    case actions::ActionId::DocumentSettings:
      ac.dialogs.dialog =
          dialogs::current_document_settings(ac.documents.active_doc().history.document());
      return;
    case actions::ActionId::ConvertToSymbol:
      ac.dialogs.dialog = dialogs::dialog::ConvertToSymbol{.name = symbol_name()};
      return;
    case actions::ActionId::NewSymbol:
      ac.dialogs.dialog = dialogs::dialog::NewSymbol{.name = symbol_name()};
      return;
    case actions::ActionId::ShowMessages: ac.dialogs.dialog = dialogs::dialog::Messages{}; return;
    case actions::ActionId::Preferences: ac.dialogs.dialog = dialogs::dialog::Preferences{}; return;
    case actions::ActionId::KeyboardShortcuts:
      ac.dialogs.dialog = dialogs::dialog::KeyboardShortcuts{};
      return;
    case actions::ActionId::About: ac.dialogs.dialog = dialogs::dialog::About{}; return;
    case actions::ActionId::RepairCameraKeys:
      ac.dialogs.dialog = dialogs::dialog::RepairCamera{};
      return;
    case actions::ActionId::PenDiagnostics:
      ac.dialogs.dialog = dialogs::dialog::PenDiagnostics{};
      return;
    case actions::ActionId::DiagExport:
      ac.dialogs.dialog = dialogs::dialog::ExportBugReport{};
      return;
    case actions::ActionId::DiagDelete:
      ac.dialogs.dialog = dialogs::dialog::DeleteRecordings{};
      return;
    case actions::ActionId::ExportImage:
    case actions::ActionId::ExportPngSequence:
    case actions::ActionId::ExportGif:
    case actions::ActionId::ExportSpriteSheet:
    case actions::ActionId::ExportAudio:
    case actions::ActionId::ExportVideo:
      ac.dialogs.dialog = dialogs::dialog::Export{
          dialogs::fresh_export_state(action, ac.documents.active_doc().history.document())};
      return;
    default: return;
  }
}

}  // namespace kinu::app::handlers
