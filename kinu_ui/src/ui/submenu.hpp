// Submenus opened from a row that the caller draws itself (a Classic menu row), with the
// library's own submenu behaviour: hovering the row opens the submenu beside its menu, hovering
// another row of that menu closes it, moving the pointer towards the open submenu keeps it.
#pragma once

#include "ui/response.hpp"

namespace kinu::ui {

class Context;

// Whether the submenu of `row` is open (before the row is drawn, to show it highlighted).
bool row_submenu_open(Id row);
// The submenu of the row just drawn in the open menu (`row` must sense clicks); its content
// follows when this returns true, ended as every submenu is, by the library's EndMenu.
bool begin_row_submenu(Context& ctx, const Response& row);

}  // namespace kinu::ui
