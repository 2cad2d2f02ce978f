// Classic menu lists.
#include "app/classic/menu_lists.hpp"

#include <algorithm>
#include <vector>

#include "app/classic/menus.hpp"
#include "icons/tools_panel_icons.hpp"
#include "keymap/tool_titles.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Lays out the Classic lists that open from the tool flyout and from dropdown boxes. Both first
// measure their texts through the same width rule, then reserve the widest width and draw rows
// without vertical spacing. The flyout paints its rows itself, while the dropdown hands measured
// texts to a row function that picks the look from the chrome in use. A click is written to the
// caller's state and closes the popup, and the remaining rows are still drawn in that frame.
constexpr float label_before = 46.0f;
constexpr float label_after = 10.0f;
constexpr float shortcut_extra = 28.0f;
constexpr float tool_row_height = 24.0f;
constexpr float tool_icon_side = 16.0f;

// The rows of a dropdown take the style's control height.
float row_height_of(ui::Context& ctx) { return ctx.style().spacing.interact_size.y; }

}  // namespace

// A label 80 wide needs 80 + 46 + 10 = 136; with a shortcut text 30 wide it needs 136 + 30 + 28 =
// 194.
float classic_menu_row_width(float label_width, std::optional<float> shortcut_width) {
  float width = label_width + label_before + label_after;
  if (shortcut_width) width += *shortcut_width + shortcut_extra;
  return width;
}

void classic_tool_flyout_menu(ui::Context& ctx, std::span<const ToolKind> tools, const Keymap& keymap,
                              ToolKind current, std::optional<ToolKind>& choice) {
  // Titles and tools are paired by index below, so the rows must come back in the order of
  // `tools`, one for each.
  const std::vector<ToolTitleRow> rows = tool_title_rows(tools, keymap);
  float width = 0;
  for (const ToolTitleRow& row : rows) {
    // An empty shortcut counts as none, so it does not add the extra 28 either.
    const std::optional<float> keys =
        row.shortcut.empty() ? std::nullopt : std::optional<float>(widgets::text_width(ctx, row.shortcut));
    width = std::max(width, classic_menu_row_width(widgets::text_width(ctx, row.title), keys));
  }
  // The list is as wide as its widest row; the rows touch.
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  // The height is zero, so this claims the width without pushing the first row down.
  widgets::reserve_space({width, 0});
  const ui::Visuals& v = ctx.style().visuals;
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ToolKind tool = tools[i];
    const bool selected = tool == current;
    // A row grows to the space available when that is wider than the widest title. Its id comes
    // from the tool and not from its position, so a tool must not appear twice in the list.
    const ui::Response r = ui::allocate_exact_size(ctx, {std::max(width, widgets::available_size().x), tool_row_height},
                                                   ui::Sense::clicks(),
                                                   ui::make_id("classic_tool_flyout_row", static_cast<std::uint64_t>(tool)));
    widgets::widget_info_button_formatted(ctx, r, rows[i].title, selected);
    const ui::Painter painter = ui::Painter::current(ctx);
    if (selected || r.hovered) {
      // The current tool keeps its own fill while hovered.
      const ui::Color fill = selected ? widgets::by_theme(v.dark_mode, 0x555555, 0xcecece)
                                      : widgets::by_theme(v.dark_mode, 0x3e3e3e, 0xe2e2e2);
      painter.rect_filled(r.rect, ui::Rounding::from_points(2), fill);
    }
    const float c = r.rect.center().y;
    // The icon is centred in the space before the label: its middle is 23 from the row's left
    // edge, so it covers 15 to 31.
    const float icon_x = r.rect.min.x + label_before / 2;
    const float h = tool_icon_side / 2;
    icons::paint_tools_panel_icon(painter, ui::ScreenRect{{icon_x - h, c - h}, {icon_x + h, c + h}}, tool,
                                  v.text_color());
    painter.text({r.rect.min.x + label_before, c}, ui::Align2::left_center(), rows[i].title, font, v.text_color());
    if (!rows[i].shortcut.empty()) {
      painter.text({r.rect.max.x - label_after, c}, {ui::Align::Max, ui::Align::Center}, rows[i].shortcut, font,
                   v.weak_text_color());
    }
    if (!r.clicked) continue;
    choice = tool;
    widgets::close_current_popup();
  }
}

void classic_menu_text_row(ui::Context& ctx, float row_height, const MenuTextRows& rows, DropdownState& state) {
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  widgets::reserve_space({rows.width, 0});
  const bool classic = widgets::is_classic_chrome_on(ctx);
  for (std::size_t i = 0; i < rows.texts.size(); ++i) {
    // An empty `selected` equals no index, so no row is checked then.
    const bool chosen = state.selected == i;
    // Keyed by position, so two rows with the same text still have different scopes.
    const widgets::IdScope scope(ui::make_id("classic_menu_text_row", i));
    ui::Response r;
    if (classic) {
      r = menu_row(ctx, MenuRow{.leading = widgets::menu_check_mark(chosen), .label = rows.texts[i]});
      // The missing height is added below the row and is not part of its response: a row 20 high
      // with a `row_height` of 24 gets 4 of empty space, which does not react to clicks.
      if (r.rect.height() < row_height) widgets::add_vertical_space(row_height - r.rect.height());
    } else {
      r = widgets::labelled_row(ctx, true, chosen, rows.texts[i]);
    }
    widgets::widget_info_with_role(ctx, r, ui::Role::Button, rows.texts[i], chosen);
    if (i < rows.hovers.size() && !rows.hovers[i].empty()) widgets::hover_text(ctx, r, rows.hovers[i]);
    if (!r.clicked) continue;
    // Written on a click but not cleared here, so the caller has to start each frame with it empty
    // to tell a new click from an old one.
    state.clicked = i;
    widgets::close_current_popup();
  }
}

void classic_dropdown_menu(ui::Context& ctx, std::span<const std::string_view> texts, DropdownState& state,
                           std::span<const std::string_view> hovers) {
  // Stays 0 for an empty list, which then draws no rows.
  float width = 0;
  for (const std::string_view text : texts) {
    width = std::max(width, classic_menu_row_width(widgets::text_width(ctx, text), std::nullopt));
  }
  classic_menu_text_row(ctx, row_height_of(ctx), MenuTextRows{texts, width, hovers}, state);
}

}  // namespace kinu::app::classic
