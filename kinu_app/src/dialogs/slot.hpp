// The application's one dialog slot: none or one open modal dialog with its state. Setting it
// replaces the open dialog and drops that one's state. The dialogs' own drawing lives beside
// their kinds as they are built.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "archive/recovery.hpp"
#include "dialogs/forms.hpp"
#include "model.hpp"

namespace kinu::app::dialog {

// Offered at start-up, newest copy first.
struct RecoverUnsavedWork {
  std::vector<io::RecoveryEntry> entries;
};
// For a close request of the window (no tab) or of one tab.
struct UnsavedChanges {
  std::optional<std::size_t> tab;
};
struct KeyboardShortcuts {
  bool capturing = false;  // waiting for a key to assign: no key runs an action meanwhile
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

}  // namespace kinu::app::dialog

namespace kinu::app {

using Dialog = std::variant<dialog::RecoverUnsavedWork, dialog::UnsavedChanges, dialog::KeyboardShortcuts,
                            dialog::PenDiagnostics, dialog::Messages, dialog::DocumentSettings,
                            dialog::NewDocument>;

// Document Settings as it opens on the document: its stage, with the frame rate written as
// stored ("48/2" stays "48/2", never reduced or turned into a decimal), spans not rescaled.
Dialog current_document_settings(const core::Document& doc);
// New Document as it opens: the given name, "24" fps, the first category, 1920 by 1080, opaque
// white.
Dialog default_new_document_settings(std::string name);

}  // namespace kinu::app
