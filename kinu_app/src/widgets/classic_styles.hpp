// How Classic containers look: the style modifiers of the Classic popup menus, the menu
// bar's buttons and the Classic tooltip; the two marks painted in menu entries; and the
// width of a text in the body font.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"

namespace kinu::app::widgets {

// Light whatever the theme; with a font, that font for body and button text.
ui::StyleModifier classic_menu_style(std::optional<ui::FontId> font);
// Follows the theme; `classic_fonts` is read when the bar is built.
ui::StyleModifier menu_bar_button_style(bool classic_fonts);
// Light whatever the theme; with a font, that font for body text.
ui::StyleModifier classic_tooltip_style(std::optional<ui::FontId> font);

// A painter a menu entry calls with its item's rectangle and colour.
using ItemPainter = std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)>;
// The arrow right of entries that open a submenu.
void submenu_arrow(const ui::Painter& painter, ui::ScreenRect item, ui::Color color);
// The check mark left of checked entries; nothing when `checked` is false.
ItemPainter menu_check_mark(bool checked);

// The width of a text on one line in the body font.
float text_width(ui::Context& ctx, std::string_view text);

// The font of Classic tooltips and menus: 12 / 0.86 points while the Classic fonts are on.
std::optional<ui::FontId> classic_text_font(ui::Context& ctx);

}  // namespace kinu::app::widgets
