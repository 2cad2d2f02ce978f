// The toolkit's menu bar and menus, for the shell's top bar and the menus built on it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"

namespace kinu::app::widgets {

// Along the top of the window; end_main_menu_bar only after a begin that returned true.
bool begin_main_menu_bar();
void end_main_menu_bar();
// The rectangle of the menu bar being drawn (between begin and end).
ui::ScreenRect main_menu_bar_rect();
// A menu of the bar; end_menu only after a begin that returned true.
bool begin_menu(const std::string& label, bool enabled = true);
void end_menu();
// A menu of the bar whose content `content` draws, with the style's popup shadow; while it is
// shown or the button is hovered, `backdrop` paints behind the button's text with the button's
// rectangle. Whether the menu was shown.
bool framed_bar_menu(ui::Context& ctx, ui::Id id, const std::string& label,
                     const std::function<void()>& content,
                     const std::function<void(const ui::Painter&, ui::ScreenRect)>& backdrop);
// A menu inside an open menu, its row described to the accessibility tree as a button named by
// `label`; end_menu only after true.
bool begin_submenu(ui::Context& ctx, ui::Id id, const std::string& label);
// The toolkit's menu item: the label, the shortcut right-aligned, a check mark while `checked`
// holds true. A click closes the menu, or with `closes` false leaves it open. Described as a
// button (a check-box menu item when `checked` is given) named by the label, the shortcut its
// value.
ui::Response menu_item(ui::Context& ctx, ui::Id id, const std::string& label,
                       const std::optional<std::string>& shortcut, std::optional<bool> checked,
                       bool enabled, bool closes = true);
// A popup or menu of the toolkit is open.
bool any_popup_open();

}  // namespace kinu::app::widgets
