// Classic menu lists.
#include "classic/menu_lists.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "icons/tool_icons.hpp"
#include "keymap/tool_titles.hpp"
#include "ui/areas.hpp"
#include "ui/geometry.hpp"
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
#include "keymap/keymap.hpp"

namespace kinu::app::classic {
namespace {

// Opens the Classic option popups and fills them with rows. A caller begins a popup, draws one of
// the lists in it and ends it; a per-thread stack remembers for each open popup whether a style
// was pushed, so that the end undoes just what the beginning did. The tool flyout and the plain
// dropdown both measure their texts first, reserve the widest row, and draw rows with no vertical
// gap. A click is handed back through a variable of the caller, and the popup is closed.
constexpr float label_before = 46.0f;
constexpr float label_after = 10.0f;
constexpr float shortcut_extra = 28.0f;
constexpr float menu_row_height = 24.0f;
constexpr float compact_row_height = 22.0f;
// The columns of a row, from its left edge: the tick lies between 5.6 and 14.6, the icon between
// 21 and 36, and the name starts at 46.
constexpr float icon_x = 21.0f;
constexpr float icon_side = 15.0f;
constexpr float check_width = 1.6f;
constexpr float popup_outline = 0.8f;
constexpr float popup_rounding = 3.0f;
constexpr float flyout_margin_y = 3.0f;
constexpr float option_menu_margin_y = 1.0f;

// Whether each open option popup pushed its frame.
thread_local std::vector<bool> option_popup_styled;

// The frame on the theme's own style: fill, outline, rounding, the shadow and the margins above
// and below the rows (none at the sides).
void option_popup_frame(ui::Style& s, OptionPopup frame) {
  const bool dark = s.visuals.dark_mode;
  const bool flyout = frame == OptionPopup::ToolFlyout;
  // The light fill is one step darker than `classic_menu_fill`, so `in_classic_menu` answers false
  // while this style is in force.
  s.visuals.window_fill = flyout ? widgets::by_theme(dark, 0x1c1c1c, 0xf8f8f8)
                                 : widgets::by_theme(dark, 0x2f2f2f, 0xf8f8f8);
  s.visuals.window_stroke =
      ui::Stroke{popup_outline, flyout ? widgets::by_theme(dark, 0x545454, 0xbebebe)
                                       : widgets::by_theme(dark, 0x348ff4, 0x005fbe)};
  s.visuals.menu_rounding = popup_rounding;
  s.visuals.popup_shadow = ui::Shadow{{0, 3}, 12, 0, ui::Color::black_alpha(110)};
  const float margin_y = flyout ? flyout_margin_y : option_menu_margin_y;
  s.spacing.window_margin = ui::Margin{0, 0, margin_y, margin_y};
  s.spacing.menu_margin = s.spacing.window_margin;
}

}  // namespace

// A name 80 wide with keys 40 wide needs 80 + 46 + 10 + 40 + 28 = 204: the name ends at 126, the
// keys run from 154 to 194, and 28 points stay free between them. Pass no value for a row without
// keys, as even a width of 0 adds the 28.
float classic_menu_row_width(float label_width, std::optional<float> shortcut_width) {
  float width = label_width + label_before + label_after;
  if (shortcut_width) width += *shortcut_width + shortcut_extra;
  return width;
}

bool begin_option_popup(ui::Context& ctx, ui::Id id, OptionPopup frame, ui::ScreenRect anchor,
                        widgets::PopupSide side) {
  // Most of them are closed: no style is copied for those.
  if (!widgets::popup_is_open(id)) return false;
  // Asked once and remembered for the popup, so the matching end pops the style correctly even if
  // the Classic chrome is switched while the popup is being drawn.
  const bool styled = widgets::is_classic_chrome_on(ctx);
  if (styled) {
    ui::Style s = ctx.style();
    option_popup_frame(s, frame);
    ctx.push_style(std::move(s));
  }
  // The style is pushed before this call so that the popup opens with the new frame and margins.
  // On true the style stays pushed until `end_option_popup`, which the caller then has to call.
  if (widgets::begin_popup_beside(id, anchor, side)) {
    if (styled) ui::paint_popup_shadow(ctx);
    option_popup_styled.push_back(styled);
    return true;
  }
  // The popup did not open and the caller will not end it, so the style is taken back here to keep
  // the style stack balanced.
  if (styled) ctx.pop_style();
  return false;
}

// Call it only after a `begin_option_popup` that returned true. Nested popups end in reverse
// order, so the last flag belongs to the one being closed; the emptiness checks are there because
// `back` and `pop_back` are undefined on an empty vector.
void end_option_popup(ui::Context& ctx) {
  widgets::end_popup();
  if (!option_popup_styled.empty() && option_popup_styled.back()) ctx.pop_style();
  if (!option_popup_styled.empty()) option_popup_styled.pop_back();
}

// Positions are all taken from the row's left or right edge and its vertical centre, so the
// compact height of 22 needs no layout of its own: the 15-point icon has 3.5 points above and
// below instead of 4.5.
ui::Response classic_icon_text_button(ui::Context& ctx, ui::Id id, const IconTextRow& row,
                                      const widgets::ItemPainter& icon) {
  const ui::Response r =
      ui::allocate_exact_size(ctx, {row.width, row.compact ? compact_row_height : menu_row_height},
                              ui::Sense::clicks(), id);
  // A reader hears the keys with the name, as the row shows them.
  const std::string label = row.shortcut.empty()
                                ? std::string(row.name)
                                : std::string(row.name) + " " + std::string(row.shortcut);
  widgets::widget_info_button_formatted(ctx, r, label, row.checked);
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  if (r.hovered) painter.rect_filled(r.rect, {}, widgets::by_theme(dark, 0x35404d, 0xc8d4e2));
  const float x = r.rect.min.x, cy = r.rect.center().y;
  if (row.checked) {
    const ui::Vec2 tick[] = {{x + 5.6f, cy + 0.2f}, {x + 8.8f, cy + 3.4f}, {x + 14.6f, cy - 3.6f}};
    painter.line(tick, ui::Stroke{check_width, widgets::by_theme(dark, 0x5ca8ff, 0x005fbe)});
  }
  const ui::Color ink = ctx.style().visuals.text_color();
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  // An empty painter leaves the icon column blank; the name keeps its place, so rows with and
  // without icons line up.
  if (icon)
    icon(painter,
         ui::ScreenRect::from_min_size({x + icon_x, cy - icon_side / 2}, {icon_side, icon_side}),
         ink);
  painter.text({x + label_before, cy}, ui::Align2::left_center(), row.name, font, ink);
  if (!row.shortcut.empty()) {
    painter.text({r.rect.max.x - label_after, cy}, {ui::Align::Max, ui::Align::Center},
                 row.shortcut, font, ink);
  }
  return r;
}

void classic_tool_flyout_menu(ui::Context& ctx, std::span<const tools::ToolKind> tools,
                              const keymap::Keymap& keymap, tools::ToolKind current,
                              std::optional<tools::ToolKind>& choice) {
  // The rows are used by index together with `tools` below, so there has to be one row per tool,
  // in the same order.
  const std::vector<keymap::ToolTitleRow> rows = keymap::tool_title_rows(tools, keymap);
  float width = 0;
  for (const keymap::ToolTitleRow& row : rows) {
    const std::optional<float> keys =
        row.shortcut.empty() ? std::nullopt
                             : std::optional<float>(widgets::text_width(ctx, row.shortcut));
    width = std::max(width, classic_menu_row_width(widgets::text_width(ctx, row.title), keys));
  }
  // The list is as wide as its widest row; the rows touch.
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  widgets::reserve_space({width, 0});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const tools::ToolKind tool = tools[i];
    const IconTextRow row{.width = std::max(width, widgets::available_size().x),
                          .name = rows[i].title,
                          .shortcut = rows[i].shortcut,
                          .checked = tool == current};
    // The id comes from the tool, not from its place in the list, so a row keeps its identity when
    // the list is reordered. The same tool listed twice would share one id.
    const ui::Response r = classic_icon_text_button(
        ctx, ui::make_id("classic_tool_flyout_row", static_cast<std::uint64_t>(tool)), row,
        [tool](const ui::Painter& p, ui::ScreenRect square, ui::Color ink) {
          icons::paint_ui_icon(p, square, tool, ink);
        });
    // `choice` is written on a click only, so whatever the caller put there stays in the other
    // frames.
    if (!r.clicked) continue;
    choice = tool;
    widgets::close_current_popup();
  }
}

void classic_menu_text_row(ui::Context& ctx, const MenuTextRows& rows, DropdownState& state) {
  const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
  widgets::reserve_space({rows.width, 0});
  for (std::size_t i = 0; i < rows.texts.size(); ++i) {
    const bool chosen = state.selected == i;
    // The index in the id keeps rows with equal texts apart.
    const widgets::IdScope scope(ui::make_id("classic_menu_text_row", i));
    const ui::Response r = widgets::labelled_row(ctx, true, chosen, rows.texts[i]);
    widgets::widget_info_with_role(ctx, r, ui::Role::Button, rows.texts[i], chosen);
    // `hovers` may be shorter than the texts, or empty; rows past its end, and those with an empty
    // entry, get no hover text.
    if (i < rows.hovers.size() && !rows.hovers[i].empty())
      widgets::hover_text(ctx, r, rows.hovers[i]);
    if (!r.clicked) continue;
    state.clicked = i;
    widgets::close_current_popup();
  }
}

// Uses the same width rule as the rows with icons, without keys: a widest text of 80 gives a list
// 136 wide. With no texts the width is 0 and no row is drawn.
void classic_dropdown_menu(ui::Context& ctx, std::span<const std::string_view> texts,
                           DropdownState& state, std::span<const std::string_view> hovers) {
  float width = 0;
  for (const std::string_view text : texts) {
    width = std::max(width, classic_menu_row_width(widgets::text_width(ctx, text), std::nullopt));
  }
  classic_menu_text_row(ctx, MenuTextRows{texts, width, hovers}, state);
}

}  // namespace kinu::app::classic
