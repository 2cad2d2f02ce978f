// Classic combo boxes, option entries, icon option buttons, labels in rectangles and
// labelled number rows.
#include "classic/choices.hpp"

#include <algorithm>
#include <cmath>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using ui::Color;
using widgets::by_theme;

constexpr float list_row_height = 30.4f;
constexpr float popup_least = 80.0f;
constexpr float popup_most = 400.0f;
constexpr float popup_bottom_gap = 6.0f;
constexpr float option_entry_height = 24.0f;
constexpr ui::Vec2 icon_button{24, 20};
constexpr float icon_glyph = 13.6f;
constexpr float disabled_glyph_opacity = 0.35f;
constexpr float choice_row_height = 20.0f;

}  // namespace

// The room below the box less another box height and a 6 gap, kept within 80 to 400. With the top
// at 100 and a height of 20, a screen bottom of 300 gives 300 - 120 - 20 - 6 = 154, and 600 gives
// 454, cut to 400. A box close to the bottom still gets 80, more than the room under it.
float combo_popup_height(float top, float widget_height, float screen_bottom) {
  return std::clamp(screen_bottom - (top + widget_height) - widget_height - popup_bottom_gap,
                    popup_least, popup_most);
}

// Fills in the caller's look and draws nothing itself. The height limit is worked out from the
// cursor's present position, so the call belongs right before the box is shown, with no layout in
// between.
widgets::ComboLook classic_combo_box(ui::Context& ctx, widgets::ComboLook look, bool edit_bar) {
  if (!widgets::is_classic_chrome_on(ctx)) return look;
  const bool dark = ctx.style().visuals.dark_mode;
  // The look outlives this call, so this function and the popup style below capture their flags by
  // value; a reference would dangle when they run.
  look.icon = [edit_bar](const ui::Painter& painter, ui::ScreenRect r, Color color) {
    // A transparent colour means no chevron, so nothing is drawn.
    if (color.is_transparent()) return;
    const float x = r.max.x - (edit_bar ? 11.0f : 5.5f);
    const float cy = r.center().y;
    const float dx = edit_bar ? 4.4f : 5.0f;
    const float dy = edit_bar ? 2.2f : 2.6f;
    const ui::Vec2 points[] = {{x - dx, cy - dy}, {x, cy + dy}, {x + dx, cy - dy}};
    painter.line(points, ui::Stroke{1.6f, color});
  };
  look.hovered_fill = classic_colours(dark)[entry::combo_hovered_fill];
  // Changes the style handed in for the open list: taller rows with no space between them and
  // square row corners. The light theme keeps the window fill, menu rounding and window stroke it
  // already has.
  look.popup_style = [dark](ui::Style& s) {
    s.spacing.interact_size.y = list_row_height;
    s.spacing.item_spacing.y = 0;
    s.spacing.menu_margin = ui::Margin{0, 0, 1, 1};
    ui::WidgetsVisuals& w = s.visuals.widgets;
    for (ui::WidgetVisuals* v : {&w.inactive, &w.hovered, &w.active, &w.open}) v->rounding = 0;
    if (dark) {
      s.visuals.window_fill = Color::from_rgb(30, 30, 30);
      s.visuals.menu_rounding = 3;
      s.visuals.window_stroke = ui::Stroke{1, Color::from_rgb(54, 54, 54)};
    }
  };
  look.scroll = classic_scroll_look(dark);
  // The style's interaction height stands in for the height of the box, which has not been laid
  // out yet.
  const float h = ctx.style().spacing.interact_size.y;
  look.popup_max_height =
      combo_popup_height(widgets::cursor_screen_pos().y, h, ctx.screen_rect().max.y);
  return look;
}

// Allocates the whole available width, so a click beside the text counts too. The colours come
// from the style's active, hovered or inactive visuals, a press winning over hover, and selection
// then overrides the fill.
ui::Response classic_option_entry(ui::Context& ctx, bool selected, std::string_view text) {
  const bool chrome = widgets::is_classic_chrome_on(ctx);
  const float height = chrome ? option_entry_height : ctx.style().spacing.interact_size.y;
  const ui::Response r =
      ui::allocate_exact_size(ctx, {widgets::available_size().x, height}, ui::Sense::clicks());
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, selected);
  const ui::Visuals& v = ctx.style().visuals;
  const ui::WidgetVisuals& look = r.pointer_down_on ? v.widgets.active
                                  : r.hovered       ? v.widgets.hovered
                                                    : v.widgets.inactive;
  // With the chrome off, an idle unselected entry is transparent and gets its fill only under the
  // pointer or while pressed; with the chrome on it is filled in all states.
  Color fill = selected                                     ? v.selection.bg_fill
               : (r.hovered || r.pointer_down_on || chrome) ? look.weak_bg_fill
                                                            : Color::transparent;
  Color text_colour = look.fg_stroke.color;
  // The Classic selection replaces both colours together, so the text keeps the colour paired with
  // its fill.
  if (chrome && selected) {
    fill = classic_colours(ctx)[entry::selected_fill];
    text_colour = classic_colours(ctx)[entry::selected_text];
  }
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(r.rect, ui::Rounding::from_points(look.rounding), fill);
  painter.text({r.rect.min.x + ctx.style().spacing.button_padding.x, r.rect.center().y},
               ui::Align2::left_center(), text, ctx.style().text_style(ui::TextStyle::Button),
               text_colour);
  return r;
}

// The presence of a disabled reason is what disables the button; there is no separate flag. Such a
// button still senses hover, which its explanation needs.
ui::Response classic_option_icon_button(ui::Context& ctx, icons::OptionIcon glyph,
                                        std::uint8_t variant, std::string_view label,
                                        std::string_view hover,
                                        std::optional<std::string_view> disabled_reason) {
  const bool dark = ctx.style().visuals.dark_mode;
  const bool enabled = !disabled_reason;
  ui::Response r =
      ui::allocate_exact_size(ctx, icon_button, enabled ? ui::Sense::clicks() : ui::Sense::hover());
  // The painted box is snapped to 1/32 steps, while the pointer is sensed on the unsnapped
  // rectangle.
  const ui::ScreenRect box{
      {round_to_32nd(r.rect.min.x), round_to_32nd(r.rect.min.y)},
      {round_to_32nd(r.rect.min.x) + icon_button.x, round_to_32nd(r.rect.min.y) + icon_button.y}};
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{ui::Role::Button, enabled && r.enabled, std::string(label), std::nullopt,
                          std::nullopt};
  });
  const ui::Painter painter = ui::Painter::current(ctx);
  if (enabled && r.hovered)
    painter.rect_filled(box, ui::Rounding::same(3), by_theme(dark, 0x3e3e3e, 0xffffff));
  const Color grey = by_theme(dark, 0xcdcdcd, 0x505050);
  const Color color = enabled ? grey : grey.multiplied(disabled_glyph_opacity);
  icons::paint_option_icon(painter,
                           ui::ScreenRect::from_center_size(box.center(), {icon_glyph, icon_glyph}),
                           glyph, variant, color);
  if (enabled) {
    widgets::hover_text(ctx, r, hover);
  } else {
    // Shown over a widget that senses no clicks: the pointer resting on it is enough.
    widgets::hover_text_owned(ctx, r, std::string(hover) + ": " + std::string(*disabled_reason));
    // Cleared so that callers can act on `clicked` without testing the disabled reason again.
    r.clicked = false;
  }
  return r;
}

// Text wider than the rectangle is clipped at its edge, with no ellipsis. The response senses
// hover only; its id lets a caller name another widget by this label.
ui::Response label_in_rect(ui::Context& ctx, std::string_view text, ui::ScreenRect rect) {
  const ui::Response r = ui::interact(ctx, rect, ui::take_auto_id(ctx), ui::Sense::hover());
  ui::Painter::current(ctx).with_clip_rect(rect).text(
      {rect.min.x, rect.center().y}, ui::Align2::left_center(), text,
      ctx.style().text_style(ui::TextStyle::Body), ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

// Reserves the whole row first, then places the label and the field inside it by hand, so the
// layout advances by one row whatever the field does to the cursor.
ui::Response classic_labelled_number_row(ui::Context& ctx, std::string_view label,
                                         float right_margin, ui::DragValue field, bool enabled) {
  struct {
    ui::ScreenRect rect;
  } const row{widgets::reserve_space({widgets::available_size().x, choice_row_height})};
  // Must be read after the row is reserved and before the cursor moves to the field; it is where
  // the next widget goes.
  const ui::Vec2 after = widgets::cursor_screen_pos();
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const float label_w = ui::text_width(ctx, label, font);
  const ui::Response caption = label_in_rect(
      ctx, label, ui::ScreenRect{row.rect.min, {row.rect.min.x + label_w, row.rect.max.y}});
  const float x = row.rect.min.x + label_w + ctx.style().spacing.item_spacing.x;
  // In a row 200 wide starting at 0, a label of 60, a spacing of 8 and a right margin of 10 leave
  // 200 - 10 - 68 = 122. A label too long for the row gives 0 instead of a negative width.
  const float width = std::max(0.0f, row.rect.max.x - right_margin - x);
  widgets::set_cursor_screen_pos({x, row.rect.min.y});
  const ui::Response r = classic_drag_value(ctx, std::move(field), enabled, width);
  // Ties the field to its caption for accessibility, since the two are separate widgets.
  widgets::set_labelled_by(ctx, r, caption.id);
  widgets::set_cursor_screen_pos(after);
  return r;
}

}  // namespace kinu::app::classic
