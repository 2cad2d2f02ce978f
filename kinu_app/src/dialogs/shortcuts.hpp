// The Keyboard Shortcuts dialog: every bindable action of the workspace with its shortcuts and
// a "Change" button, the conflict lines, the reset of the workspace's overrides, and what a key
// pressed while capturing does to the overrides.
#pragma once

#include <optional>

#include "actions/menu_command.hpp"
#include "keymap/keymap_fwd.hpp"
#include "prefs/prefs.hpp"
#include "ui/context.hpp"
#include "ui/input.hpp"

namespace kinu::app::dialogs {

struct ShortcutsEdit {
  std::optional<actions::MenuCommand> change;  // its "Change" was clicked: capture a key for it
  bool reset = false;                          // "Reset all shortcuts to defaults"
};
// One frame of the body over the live keymap: the hint, the conflict lines, the grid and the
// reset button.
ShortcutsEdit keyboard_shortcuts_dialog(ui::Context& ctx, const keymap::Keymap& keymap,
                                        bool classic_workspace,
                                        std::optional<actions::MenuCommand> capturing);
// The scroll area with the grid "keys"; the action whose "Change" was clicked.
std::optional<actions::MenuCommand> keyboard_shortcuts_grid(
    ui::Context& ctx, bool classic_workspace, const keymap::Keymap& keymap,
    std::optional<actions::MenuCommand> capturing);
// The grid's rows, one per action of `shortcut_dialog_commands(show_all)`: its label, its
// shortcut texts joined by ", " (an em dash for none), and "Change", or "Press keys…" in the
// row of `capturing`. The action whose "Change" was clicked.
std::optional<actions::MenuCommand> shortcut_dialog_row(
    ui::Context& ctx, const keymap::Keymap& keymap, bool show_all,
    std::optional<actions::MenuCommand> capturing);

// What the key captured for `action` does to the workspace's overrides: Escape changes nothing
// (false), Backspace leaves the action without any shortcut, any other key makes it the
// action's one shortcut. True when the overrides changed.
bool capture_into_overrides(prefs::KeymapOverrides& overrides, actions::MenuCommand action,
                            ui::Key key, const ui::Modifiers& modifiers);

}  // namespace kinu::app::dialogs
