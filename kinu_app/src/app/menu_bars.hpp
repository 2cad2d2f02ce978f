// The two menu bars of the top bar, chosen every frame by the workspace: the Classic bar, drawn
// from the menu tree with its picks performed after the whole bar, and the Modern bar, whose rows
// act at once.
#pragma once

#include "app/menu_tree.hpp"
#include "ui/context.hpp"

namespace kinu::app {

// Inside the toolkit's menu bar: the title, the nine menus, Play/Stop and the Workspaces popup;
// then the pick of this frame, if any.
void classic_menu_bar(App& app, ui::Context& ctx);
// Inside the toolkit's menu bar: the eight menus, File to Help.
void modern_menu_bar(App& app, ui::Context& ctx);
// The menus of the top bar for the workspace in use: the Classic bar in the Classic workspace,
// else the Modern one.
void menu_bar_row(App& app, ui::Context& ctx);
// What a pick of a menu described as data asks for.
void perform_menu_pick(App& app, ui::Context& ctx, MenuPick pick);

}  // namespace kinu::app
