// Classic menus, context menus and dialog button rows: popups in the Classic menu style,
// the top bar's title, menu rows with right-aligned shortcuts, check and radio rows with a
// drawn check mark, dimmed label rows, the right-aligned button row of dialogs, an action's
// label with its shortcut, and the Classic scroll look of menu lists.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "actions/menu_command.hpp"
#include "keymap/keymap_fwd.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::classic {

// A popup menu, in the Classic menu style while the Classic chrome is on; end only after true.
bool begin_classic_menu(ui::Context& ctx, ui::Id id);
void end_classic_menu(ui::Context& ctx);
// Turns `button` into a menu button: a click on it opens the popup `popup` below it, a click on it
// while the popup is open closes it (the press that closes it does not open it again on its
// release), a drag that ends on it does neither, and `content` draws the entries while it is open.
void classic_menu_button(ui::Context& ctx, const ui::Response& button, ui::Id popup,
                         const std::function<void(ui::Context&)>& content);
// A widget's context menu (opened by a secondary click on it), styled the same way; the
// content draws the entries.
void classic_context_menu(ui::Context& ctx, const ui::Response& widget,
                          const std::function<void(ui::Context&)>& content);

// The title at the start of the top bar; an inert one senses hover only and is underlined.
ui::Response classic_menu_title(ui::Context& ctx, std::string_view text, bool inert, bool dimmed);

// A menu entry: an optional item painted left of the label (taking no width), the label, and
// a shortcut text at the right end at least 34 points after the label. `trailing` is painted on
// a marker of no width at the row's end (a submenu's chevron); `highlighted` shows the row as
// hovered (while its submenu is open).
struct MenuRow {
  widgets::ItemPainter leading;
  std::string_view label;
  std::optional<std::string_view> shortcut;
  widgets::ItemPainter trailing = {};
  bool highlighted = false;
};
// Adds the entry across the menu's width; inside a Classic menu it is at least 22 high with a
// 30-point check-mark column on its left and an 18-point margin on its right.
ui::Response menu_row(ui::Context& ctx, const MenuRow& row);
// A row titled `title` that opens a submenu of the open menu: with the Classic chrome on, a menu
// row with a chevron at its end, opened by hovering it; otherwise the toolkit's submenu. The
// row is described as a button named by the title. End with end_submenu_row only after true.
bool begin_submenu_row(ui::Context& ctx, ui::Id id, std::string_view title);
void end_submenu_row();
// A check-box entry; a click (or a press begun elsewhere released over it) flips the flag.
// With the Classic chrome off the toolkit's check box.
ui::Response checkable_menu_item(ui::Context& ctx, bool& checked, std::string_view label);
// A radio entry with the check mark while selected; the caller acts on a click.
ui::Response classic_radio_menu_row(ui::Context& ctx, bool selected, std::string_view label);
// A dimmed row that cannot be clicked, lined up with the labels of a Classic menu; like the
// other rows it takes the menu's width or, when wider, its own.
void menu_label_row(ui::Context& ctx, std::string_view text);

// The buttons right-aligned in list order (Classic) or from the left (plain); the index of the
// button clicked in this frame.
using DialogButton = widgets::StripButton;
std::optional<std::size_t> dialog_button_row(ui::Context& ctx,
                                             std::span<const DialogButton> buttons);

// The action's label, then its first shortcut in round brackets when it has one.
std::string command_label_with_shortcut(const keymap::Keymap& keymap, actions::MenuCommand action);

// The Classic scroll colours and metrics of menu lists, the Classic scroll rail and combo lists.
widgets::ScrollLook classic_scroll_look(bool dark);
// A vertical scroll area in the Classic scroll style: that look with the bar floating over the
// content, 3.2 wide while the pointer is away from it, the content giving up 6 points for it.
// End it with end_classic_scroll_area.
bool begin_classic_scroll_style(ui::Context& ctx, ui::Id id, ui::Vec2 size);
// A vertical scroll area in the Classic scroll style while the Classic chrome is on, otherwise in
// the toolkit's plain one.
bool begin_classic_scroll_area(ui::Context& ctx, ui::Id id, ui::Vec2 size);
void end_classic_scroll_area();

}  // namespace kinu::app::classic
