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

}  // namespace kinu::app::dialog

namespace kinu::app {

using Dialog = std::variant<dialog::RecoverUnsavedWork, dialog::UnsavedChanges, dialog::KeyboardShortcuts,
                            dialog::PenDiagnostics, dialog::Messages>;

}  // namespace kinu::app
