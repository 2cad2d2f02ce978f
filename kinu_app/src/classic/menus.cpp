// Classic menus, context menus, dialog button rows and the Classic scroll look.
#include "classic/menus.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include "classic/look.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/submenu.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/menu.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::classic {
namespace {

using ui::Color;
using widgets::by_theme;

// A floor, not a fixed height: a style whose interact height is 24 gives rows of 24, one of 18
// gives rows of 22.
constexpr float menu_row_least_height = 22.0f;
constexpr float menu_left_margin = 30.0f;  // the check-mark column
constexpr float menu_right_margin = 18.0f;
// The least distance between label and shortcut. The shortcut is right-aligned, so a row wider
// than its content shows a larger gap.
constexpr float shortcut_gap = 34.0f;
// The chevron is painted 6 to 9.6 points after its marker, which stands this far before the
// right margin.
constexpr float trailing_room = 10.0f;
constexpr float trailing_half_height = 4.5f;
constexpr float title_size_classic = 13.72093f;
constexpr float title_size_plain = 13.0f;
// Twice title_text_x, so the text has 9.6 points on either side.
constexpr float title_extra_width = 19.2f;
constexpr float title_text_x = 9.6f;
constexpr float dimmed_factor = 0.42f;
constexpr float label_row_factor = 0.345f;
constexpr float button_row_space = 8.0f;
constexpr float button_row_height = 32.8f;
constexpr float button_row_spacing = 10.0f;
// Left free between the last button and the right edge of the row.
constexpr float button_row_end = 3.59375f;
constexpr float dialog_button_min_width = 54.0f;
constexpr float dialog_button_height = 25.6f;

// Whether each open Classic menu pushed the menu style.
thread_local std::vector<bool> menu_styled;

// Adds one entry to menu_styled per call, false included, so nested menus keep one entry each and
// pop_menu_style can undo this push even if the chrome setting changes while the menu is being
// drawn.
void push_menu_style(ui::Context& ctx) {
  const bool on = widgets::is_classic_chrome_on(ctx);
  if (on) {
    ui::Style s = ctx.style();
    widgets::classic_menu_style(widgets::classic_text_font(ctx))(s);
    ctx.push_style(std::move(s));
  }
  menu_styled.push_back(on);
}

// Goes by the entry of the innermost menu and not by the current chrome setting: popping a style
// that was not pushed would take away one that belongs to the surrounding code.
void pop_menu_style(ui::Context& ctx) {
  if (!menu_styled.empty() && menu_styled.back()) ctx.pop_style();
  if (!menu_styled.empty()) menu_styled.pop_back();
}

}  // namespace

// The style goes on before the popup begins, so that the popup itself is opened with it. When the
// popup is not open the push is undone at once, so a false result leaves nothing to end.
bool begin_classic_menu(ui::Context& ctx, ui::Id id) {
  push_menu_style(ctx);
  if (widgets::begin_popup(id)) {
    // The entry read here is the one pushed a moment ago, so the shadow goes with the Classic
    // style.
    if (menu_styled.back()) ui::paint_popup_shadow(ctx);
    return true;
  }
  pop_menu_style(ctx);
  return false;
}

// Undoes begin_classic_menu in reverse order: first the popup, then the style around it.
void end_classic_menu(ui::Context& ctx) {
  widgets::end_popup();
  pop_menu_style(ctx);
}

namespace {

// Looks for a primary press or release among the events of the frame. The pointer's position plays
// no part, so a caller that needs the event on a widget has to test that too.
bool primary_button_event(ui::Context& ctx, bool pressed) {
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
        b && b->button == ui::PointerButton::Primary && b->pressed == pressed) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Two flags kept in memory under ids made from `popup` carry state between frames. With the menu
// open, a press on the button finds was_open true and sets closed_by_press; the click at the
// release then finds that flag and leaves the menu closed. With the menu closed the press sets
// nothing, and the click opens it. Call it in each frame, since it also draws the open menu.
void classic_menu_button(ui::Context& ctx, const ui::Response& button, ui::Id popup,
                         const std::function<void(ui::Context&)>& content) {
  const ui::Id was_open = popup.with("was_open");
  const ui::Id closed_by_press = popup.with("closed_by_press");
  // The toolkit closes an open popup at a press outside it, the button's included; while the
  // popup is open the button underneath takes no press, so the press is read from the input.
  if (button.contains_pointer && primary_button_event(ctx, true) &&
      ctx.memory().get<bool>(was_open).value_or(false)) {
    ctx.memory().insert(closed_by_press, true);
  }
  if (primary_click_on(ctx, button)) {
    // Taken rather than read, so that one press holds back one click at most.
    const bool closed_now = ctx.memory().take<bool>(closed_by_press).value_or(false);
    if (!closed_now && !widgets::popup_is_open(popup)) widgets::open_popup(popup);
  }
  // A press that closed the menu and was released elsewhere must not swallow the next click.
  if (primary_button_event(ctx, false)) ctx.memory().remove<bool>(closed_by_press);
  // Comes after the click handling, so a popup opened or closed above is already in its new state
  // here.
  if (begin_classic_menu(ctx, popup)) {
    if (content) content(ctx);
    end_classic_menu(ctx);
  }
  // Stored last, because an entry chosen in `content` may have closed the popup. The next call
  // compares its press with this state, not with the one the toolkit has already changed.
  ctx.memory().insert(was_open, widgets::popup_is_open(popup));
}

// The popup's id is made from the widget's own, so widgets with different ids have separate menus.
// Opening happens before the begin, and the call has to be repeated while the menu is open for its
// entries to be drawn.
void classic_context_menu(ui::Context& ctx, const ui::Response& widget,
                          const std::function<void(ui::Context&)>& content) {
  const ui::Id id = widget.id.with("context_menu");
  if (widget.secondary_or_long()) widgets::open_popup(id);
  if (!begin_classic_menu(ctx, id)) return;
  if (content) content(ctx);
  end_classic_menu(ctx);
}

// The size of the text follows the Classic fonts setting, not the chrome. A text 40 points wide
// makes a title of 59.2, starting 9.6 from its left edge.
ui::Response classic_menu_title(ui::Context& ctx, std::string_view text, bool inert, bool dimmed) {
  const ui::FontId font{widgets::is_classic_fonts_on(ctx) ? title_size_classic : title_size_plain,
                        ui::FontFamily::proportional()};
  const float width = ui::text_width(ctx, text, font) + title_extra_width;
  const ui::Response r = ui::allocate_exact_size(ctx, {width, ctx.style().spacing.interact_size.y},
                                                 inert ? ui::Sense::hover() : ui::Sense::clicks());
  widgets::widget_info_label_or_button(ctx, r, text, inert);
  const Color base = ctx.style().visuals.text_color();
  const Color color = dimmed ? base.multiplied(dimmed_factor) : base;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.text({r.rect.min.x + title_text_x, r.rect.center().y}, ui::Align2::left_center(), text,
               font, color);
  if (inert) {
    // The bottom of the bar's own row as far as it is shown: the window's content region would
    // put the line through the text.
    const float b = std::min(r.rect.max.y, painter.clip_rect().max.y);
    painter.rect_filled(ui::ScreenRect{{r.rect.min.x, b - 2.0f}, {r.rect.max.x, b - 0.4f}}, {},
                        by_theme(ctx.style().visuals.dark_mode, 0xcdcdcd, 0x505050));
  }
  return r;
}

// Measures the parts, allocates the row, then paints background, label, leading item, shortcut and
// trailing marker in that order. The background has to come first or it would cover the rest.
// Acting on a click is left to the caller.
ui::Response menu_row(ui::Context& ctx, const MenuRow& row) {
  const ui::Style& style = ctx.style();
  const bool menu = in_classic_menu(ctx);
  const bool chrome = widgets::is_classic_chrome_on(ctx);
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  const float label_w = ui::text_width(ctx, row.label, font);
  const float shortcut_w = row.shortcut ? ui::text_width(ctx, *row.shortcut, font) : 0.0f;
  // The wide gap also applies with the chrome off when the row has a leading item. Without a
  // shortcut there is no gap to count.
  const float gap =
      row.shortcut ? ((chrome || row.leading) ? shortcut_gap : style.spacing.item_spacing.x) : 0.0f;
  const float left = menu ? menu_left_margin : style.spacing.button_padding.x;
  const float right = menu ? menu_right_margin : style.spacing.button_padding.x;
  const float height = menu ? std::max(menu_row_least_height, style.spacing.interact_size.y)
                            : style.spacing.interact_size.y;
  const float trailing_w = row.trailing ? trailing_room : 0.0f;
  // In a Classic menu a label of 60 and a shortcut of 40 need 30 + 60 + 34 + 40 + 18 = 182 points.
  // If 200 are available the row takes 200 and the extra 18 fall between label and shortcut; if
  // 150 are available it still takes 182, so the texts do not run into each other.
  const float width =
      std::max(widgets::available_size().x, left + label_w + gap + shortcut_w + trailing_w + right);
  const ui::Response r = ui::allocate_exact_size(ctx, {width, height}, ui::Sense::clicks());
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  // A press wins over hovering. A highlighted row shares the hovered look, so the row of an open
  // submenu stays marked while the pointer is inside that submenu.
  const ui::WidgetVisuals& look = r.pointer_down_on                ? w.active
                                  : (r.hovered || row.highlighted) ? w.hovered
                                                                   : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(r.rect.expand(look.expansion), ui::Rounding::from_points(look.rounding),
               look.weak_bg_fill, look.bg_stroke);
  const Color text = look.fg_stroke.color;
  const float cy = r.rect.center().y;
  // The rectangle of the painted label is handed to the leading painter, which can place its mark
  // relative to the text without the row reserving width for it.
  const ui::ScreenRect label =
      painter.text({r.rect.min.x + left, cy}, ui::Align2::left_center(), row.label, font, text);
  if (row.leading) row.leading(painter, label, text);
  if (row.shortcut) {
    painter.text({r.rect.max.x - right, cy}, {ui::Align::Max, ui::Align::Center}, *row.shortcut,
                 font, style.visuals.weak_text_color());
  }
  if (row.trailing) {
    // With the row ending at 200 and a right margin of 18 the marker stands at 172. The chevron
    // then spans 178 to 181.6, just inside the margin that starts at 182.
    const float x = r.rect.max.x - right - trailing_room;
    row.trailing(painter,
                 ui::ScreenRect{{x, cy - trailing_half_height}, {x, cy + trailing_half_height}},
                 text);
  }
  return r;
}

bool begin_submenu_row(ui::Context& ctx, ui::Id id, std::string_view title) {
  if (!widgets::is_classic_chrome_on(ctx))
    return widgets::begin_submenu(ctx, id, std::string(title));
  ui::Response r;
  {
    // The scope ends before the submenu begins: its window keeps an id stack of its own.
    const widgets::IdScope scope(id);
    // The row takes the scope's first automatic id, which names its submenu.
    const ui::Id row_id = ui::peek_auto_id(ctx);
    // Whether the submenu is open is asked before the row exists, through the id peeked above.
    // Taking another automatic id between the two would give the row a different id, and it would
    // light up for the wrong submenu.
    r = menu_row(
        ctx,
        MenuRow{{}, title, std::nullopt, widgets::submenu_arrow, ui::row_submenu_open(row_id)});
    widgets::widget_info_button_text(ctx, r, title);
  }
  // The submenu hangs on the row's response, so the row has to be drawn first, also while the
  // submenu is closed.
  const bool open = ui::begin_row_submenu(ctx, r);
  if (open) ui::paint_popup_shadow(ctx);
  return open;
}

// Serves both kinds of submenu begun above. No style is popped, as begin_submenu_row pushes none.
void end_submenu_row() { widgets::end_menu(); }

ui::Response checkable_menu_item(ui::Context& ctx, bool& checked, std::string_view label) {
  if (!widgets::is_classic_chrome_on(ctx)) {
    bool value = checked;
    ui::Response r = widgets::classic_checkbox(ctx, value, label);
    checked = value;
    return r;
  }
  // The mark is painted with the value from before the click; the description below already gets
  // the flipped one.
  ui::Response r = menu_row(ctx, MenuRow{widgets::menu_check_mark(checked), label, std::nullopt});
  // Both conditions sit in one test, so a frame in which both hold flips the flag once, not twice.
  if (r.clicked || primary_released_over(ctx, r)) {
    checked = !checked;
    r.mark_changed();
    widgets::close_current_popup();
  }
  widgets::widget_info_classic_toggle(ctx, r, label, checked);
  return r;
}

// Drawn as a menu row with the chrome on or off, unlike checkable_menu_item. It neither changes
// the selection nor closes the popup.
ui::Response classic_radio_menu_row(ui::Context& ctx, bool selected, std::string_view label) {
  const ui::Response r =
      menu_row(ctx, MenuRow{widgets::menu_check_mark(selected), label, std::nullopt});
  widgets::widget_info_classic_radio(ctx, r, label, selected);
  return r;
}

void menu_label_row(ui::Context& ctx, std::string_view text) {
  const ui::Style& style = ctx.style();
  const Color color = style.visuals.text_color().multiplied(label_row_factor);
  const ui::FontId font = style.text_style(ui::TextStyle::Body);
  const bool menu = in_classic_menu(ctx);
  // The same left margin as in menu_row, which is what lines the text up with the labels of the
  // entries. Outside a Classic menu the text starts at the row's edge.
  const float left = menu ? menu_left_margin : 0.0f;
  const float right = menu ? menu_right_margin : style.spacing.item_spacing.x;
  // At least as wide as its text, as every other row is: a menu sizes itself to its rows, so a
  // menu of labels alone would otherwise stay as narrow as it opened.
  const float width =
      std::max(widgets::available_size().x, left + ui::text_width(ctx, text, font) + right);
  const ui::Response r =
      ui::allocate_exact_size(ctx, {width, style.spacing.interact_size.y}, ui::Sense::hover());
  ui::Painter::current(ctx).text({r.rect.min.x + left, r.rect.center().y},
                                 ui::Align2::left_center(), text, font, color);
  widgets::widget_info_text_label(ctx, r, text);
}

std::optional<std::size_t> dialog_button_row(ui::Context& ctx,
                                             std::span<const DialogButton> buttons) {
  std::optional<std::size_t> clicked;
  // Taken before the two layouts part, so the child has its id from the same place in both.
  const ui::Id id = ui::take_auto_id(ctx);
  if (!widgets::is_classic_chrome_on(ctx)) {
    const ui::Vec2 size{widgets::available_size().x, ctx.style().spacing.interact_size.y};
    if (widgets::begin_child(id, size)) {
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0) widgets::same_line();
        widgets::strip_button(clicked, ctx, i, buttons[i]);
      }
    }
    // Ended whatever begin_child returned, unlike the menus above, which are ended only after
    // true.
    widgets::end_child();
    return clicked;
  }
  widgets::add_vertical_space(button_row_space);
  const ui::Vec2 size{widgets::available_size().x, button_row_height};
  if (widgets::begin_child(id, size)) {
    // The widths are summed before anything is drawn, to find where the first button starts.
    // Buttons of 60 and 80 give 60 + 80 + 10 = 150, so in a row 400 wide the first one starts at
    // 400 - 3.59375 - 150 = 246.40625.
    float total = 0;
    for (const DialogButton& b : buttons)
      total += widgets::classic_dialog_button_width(ctx, b.label, dialog_button_min_width);
    // The test for an empty list matters: size() is unsigned, and 0 - 1 would wrap round to a huge
    // count.
    if (!buttons.empty()) total += button_row_spacing * static_cast<float>(buttons.size() - 1);
    // The start of the child's content. The buttons are moved down from it by (32.8 - 25.6) / 2 =
    // 3.6 points, which centres them in the row.
    const ui::Vec2 origin = widgets::cursor_screen_pos();
    // Read in list order from the left, ending at the row's right edge.
    widgets::set_cursor_screen_pos({origin.x + size.x - button_row_end - total,
                                    origin.y + (button_row_height - dialog_button_height) / 2});
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // Has to be the spacing counted in `total`, or the last button would miss the right edge.
      if (i > 0) widgets::same_line(button_row_spacing);
      widgets::strip_button(clicked, ctx, i, buttons[i]);
    }
  }
  widgets::end_child();
  return clicked;
}

// A label "Save" with the shortcut text "Ctrl+S" gives "Save (Ctrl+S)"; without a shortcut the
// label comes back unchanged.
std::string command_label_with_shortcut(const keymap::Keymap& keymap, actions::MenuCommand action) {
  const std::string label = actions::command_label(action);
  const auto shortcut = keymap::command_shortcut_text(keymap, action);
  if (!shortcut) return label;
  return label + " (" + *shortcut + ")";
}

widgets::ScrollLook classic_scroll_look(bool dark) {
  widgets::ScrollLook look;
  look.bar_width = 10;
  look.min_handle = 12;
  look.track = by_theme(dark, 0x545454, 0xd6d6d6);
  look.handle = by_theme(dark, 0xd1d1d1, 0x969696);
  // Hovering leaves the handle as it is; the feedback comes with a drag, which multiplies handle
  // and track by 0.6.
  look.handle_hovered = look.handle;
  look.handle_dragged = look.handle.multiplied(0.6f);
  look.track_dragged = look.track.multiplied(0.6f);
  look.rounding = 0;
  return look;
}

// The floating settings go onto this function's own copy, so other users of classic_scroll_look do
// not get them.
bool begin_classic_scroll_style(ui::Context& ctx, ui::Id id, ui::Vec2 size) {
  widgets::ScrollLook look = classic_scroll_look(ctx.style().visuals.dark_mode);
  look.floating = true;
  look.floating_width = 3.2f;
  look.floating_room = 6.0f;
  look.outer_margin = 0;
  return widgets::begin_scroll_area(ctx, id, size, look);
}

bool begin_classic_scroll_area(ui::Context& ctx, ui::Id id, ui::Vec2 size) {
  if (widgets::is_classic_chrome_on(ctx)) return begin_classic_scroll_style(ctx, id, size);
  const ui::Visuals& v = ctx.style().visuals;
  // The values are given by position, so their order has to follow the fields of ScrollLook.
  const widgets::ScrollLook plain{ctx.style().spacing.scroll_bar_width,
                                  12,
                                  v.extreme_bg_color,
                                  v.widgets.inactive.bg_fill,
                                  v.widgets.hovered.bg_fill,
                                  v.widgets.active.bg_fill,
                                  2};
  return widgets::begin_scroll_area(id, size, plain);
}

// Ends the area of either begin function above, whichever look it was given.
void end_classic_scroll_area() { widgets::end_scroll_area(); }

}  // namespace kinu::app::classic
