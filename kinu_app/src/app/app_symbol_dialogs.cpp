// The dialogs about symbols and library items, drawn for the dialog host: Convert to Symbol, New
// Symbol, and Rename and Move to Folder of a library item.
#include <optional>
#include <string>

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/dialog_host.hpp"
#include "app/documents.hpp"
#include "command.hpp"
#include "dialogs/slot.hpp"
#include "dialogs/symbols.hpp"
#include "doc/session.hpp"

namespace kinu::app {

// Each function draws its dialog's body inside a shared window frame, takes the answer out through
// a captured local, and acts on it only after dialog_window has returned. The done flag tells the
// caller that the dialog is finished. For a conversion, rename or move it is set here only when
// the action succeeds, so a refused one leaves the dialog up.
void App::show_convert_to_symbol(ui::Context& ctx, dialogs::dialog::ConvertToSymbol& d,
                                 const std::string& title, bool& open, bool& done) {
  bool confirmed = false;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { confirmed = dialogs::convert_to_symbol_body(ctx, d, done); });
  if (confirmed && convert_selection_to_symbol(d.name, d.kind, d.registration, std::nullopt))
    done = true;
}

void App::show_new_symbol(ui::Context& ctx, dialogs::dialog::NewSymbol& d, const std::string& title,
                          bool& open, bool& done) {
  std::optional<std::string> summary;
  // The summary is made only when Convert to Symbol would be allowed on the selection; active_doc
  // is not reached without a document.
  if (!documents().docs.empty() && !active_doc().selection.empty() &&
      !action_refusal_reason(actions::MenuCommand(actions::ActionId::ConvertToSymbol))) {
    summary = dialogs::selection_summary_text(active_doc().selection.size());
  }
  std::optional<dialogs::NewSymbolChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { choice = dialogs::new_symbol_body(ctx, d, summary, done); });
  // The done flag is passed on, so new_symbol_choice can decide whether the dialog ends.
  if (choice) new_symbol_choice(d, *choice, done);
}

void App::show_rename_or_move(ui::Context& ctx, dialogs::dialog::RenameOrMove& d,
                              const std::string& title, bool& open, bool& done) {
  bool ok = false;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { ok = dialogs::rename_or_move_body(ctx, d); });
  if (ok && apply_ui_command(dialogs::rename_or_move_command(d))) done = true;
}

}  // namespace kinu::app
