// The application's one dialog slot: none or one open modal dialog with its state. Setting it
// replaces the open dialog and drops that one's state. The dialogs' bodies live beside it, one
// file per dialog; the shell's dialog host draws them and carries out what they decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "actions/menu_command.hpp"
#include "archive/recovery.hpp"
#include "dialogs/export_state.hpp"
#include "dialogs/forms.hpp"
#include "frames.hpp"
#include "model.hpp"
#include "model_services.hpp"

namespace kinu::app::dialogs::dialog {

// Offered at start-up, newest copy first.
struct RecoverUnsavedWork {
  std::vector<io::RecoveryEntry> entries;
};
// Before one tab closes. The tab's session is named beside its index: a button acts on that
// session only, wherever its tab is by then, and on nothing once it is closed.
struct UnsavedChanges {
  std::size_t tab = 0;
  std::string session_id;
};
// Before the program ends with documents that have unsaved changes.
struct UnsavedOnExit {};
struct KeyboardShortcuts {
  // The action whose shortcut is being captured: no key runs an action meanwhile.
  std::optional<actions::MenuCommand> capturing;
};
// The one dialog that does not block shortcuts.
struct PenDiagnostics {};
struct Messages {
  std::string filter;
};
struct DocumentSettings {
  DocumentSettingsForm form;
};
struct NewDocument {
  NewDocumentForm form;
};
struct ConvertToSymbol {
  std::string name;
  core::SymbolKind kind = core::SymbolKind::Graphic;
  core::Registration registration = core::Registration::Center;
};
struct NewSymbol {
  std::string name;
  std::string folder;
  core::SymbolKind kind = core::SymbolKind::Graphic;
};
// Rename (`move` off) or Move to Folder (`move` on) of a library item: a symbol or an asset.
struct RenameOrMove {
  bool symbol = true;
  std::uint64_t id = 0;
  std::string text;  // the new name, or the folder path
  bool move = false;
};
struct Preferences {};
struct About {};
// One of the six export actions' dialog, fresh at every opening.
struct Export {
  dialogs::ExportState state;
};
struct ExportBugReport {
  bool include_project = false;
  bool include_picture = false;
};
struct DeleteRecordings {};
struct RepairCamera {
  core::CameraRepairHow how = core::CameraRepairHow::HoldBefore;
};

}  // namespace kinu::app::dialogs::dialog

namespace kinu::app::dialogs {

// The open dialog's kind and state. A class rather than an alias of the variant, so that the
// slot's holder (app/dialog_state.hpp) can name it by a declaration alone.
struct Dialog
    : std::variant<dialog::RecoverUnsavedWork, dialog::UnsavedChanges, dialog::UnsavedOnExit,
                   dialog::KeyboardShortcuts, dialog::PenDiagnostics, dialog::Messages,
                   dialog::DocumentSettings, dialog::NewDocument, dialog::ConvertToSymbol,
                   dialog::NewSymbol, dialog::Export, dialog::RenameOrMove, dialog::Preferences,
                   dialog::About, dialog::ExportBugReport, dialog::DeleteRecordings,
                   dialog::RepairCamera> {
  using variant::variant;
};

// The window title of the open dialog.
std::string dialog_title(const Dialog& dialog);

// Document Settings as it opens on the document: its stage, with the frame rate written as
// stored ("48/2" stays "48/2", never reduced or turned into a decimal), spans not rescaled.
Dialog current_document_settings(const core::Document& doc);
// New Document as it opens: the given name, "24" fps, the first category, 1920 by 1080, opaque
// white.
Dialog default_new_document_settings(std::string name);

}  // namespace kinu::app::dialogs
