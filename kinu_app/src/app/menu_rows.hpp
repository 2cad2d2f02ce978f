// The rows the menu bars are made of: the refusals one frame's menus share, the one row widget
// of every clickable entry, the drawing of entry lists (the Classic menus, which only record a
// pick), and the command rows of the menus drawn directly (the Modern ones, which act at once).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "actions/refusals.hpp"
#include "app/menu_tree.hpp"
#include "keymap/keymap.hpp"
#include "ui/context.hpp"

namespace kinu::app {

// Why an action cannot run, for the menus of one frame: the selection's align plan is worked
// out at the first Align row and shared by the others. `refresh` after anything that may have
// changed the documents.
class MenuRefusals {
 public:
  explicit MenuRefusals(const App& app);
  std::optional<std::string> reason(actions::MenuCommand action);
  void refresh();

 private:
  const App& app_;
  actions::RefusalView view_;
  std::optional<std::expected<core::AlignPlan, std::string>> align_plan_;
};

// The first binding of the action in the Classic menus' form (punctuation as its character).
std::optional<std::string> menu_shortcut_of(const keymap::Keymap& keymap,
                                            actions::MenuCommand action);

// One clickable row: a check mark column (a mark for check_on; a check-box role unless
// check_none), the label and the shortcut right-aligned. Disabled with the refusal as its hover
// text while there is one, else with `hover`. A click closes the enclosing menu when `closes`
// and returns true. Its accessible name is the label, then a space and the shortcut.
bool menu_entry_row(ui::Context& ctx, std::string_view label,
                    std::optional<std::string_view> shortcut, std::uint8_t check,
                    const std::optional<std::string>& refusal,
                    std::optional<std::string_view> hover, bool closes = true);

// The entries in order; a click only records what it asks for in `pick` (the last one wins).
void draw_menu_entries(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                       std::span<const MenuEntry> entries, std::optional<MenuPick>& pick);
// A row titled `title` that opens the entries as a submenu.
void entries_submenu(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                     std::string_view title, std::span<const MenuEntry> entries,
                     std::optional<MenuPick>& pick);
// One row per recent document, or the dimmed "No recent documents".
void recent_documents_menu(const App& app, ui::Context& ctx, std::optional<MenuPick>& pick);

// The command row of a menu drawn directly: the action's label and shortcut, greyed with the
// refusal as hover text; a click closes the menu and runs the action at once.
void menu_command_row(App& app, MenuRefusals& refusals, ui::Context& ctx,
                      actions::MenuCommand action);
// The same with a check mark (none: a plain row) and a description as the hover text while the
// action can run.
void described_menu_item(App& app, MenuRefusals& refusals, ui::Context& ctx,
                         actions::MenuCommand action, std::optional<bool> checked,
                         std::string_view description);

}  // namespace kinu::app
