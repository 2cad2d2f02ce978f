// The Classic panel chrome.
#include "classic/chrome.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "icons/pictures.hpp"
#include "notices/message_lines.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using ui::Color;
using widgets::by_theme;

constexpr float strip_name_size = 11.0f;
constexpr float strip_sense_x = 3.2f;
constexpr float strip_sense_y = 2.0f;
constexpr float strip_icon = 18.4f;
constexpr float strip_name_x = 34.0f;
constexpr float strip_line = 1.6f;
constexpr float tab_margin_classic = 13.0f;
constexpr float tab_margin_plain = 11.0f;
constexpr float panel_tab_size = 11.0f;
constexpr float panel_tab_min_height = 19.0f;
constexpr float strip_height = 17.0f;
constexpr float document_tab_size_classic = 12.486486f;
constexpr float document_tab_size_plain = 11.0f;
constexpr float close_width = 22.0f;
constexpr float new_tab_width = 24.0f;
// The least handle length, in the same unit as the track; a track shorter than this lowers the
// limit to its own length.
constexpr float rail_least_handle = 25.0f;
// Offsets that differ by no more than this count as unchanged.
constexpr float rail_change = 1.1920929e-7f;

Color bright(bool dark) { return by_theme(dark, 0xebebeb, 0x191919); }
Color quiet(bool dark) { return by_theme(dark, 0xcdcdcd, 0x505050); }
bool is_dark(ui::Context& ctx) { return ctx.style().visuals.dark_mode; }
// Limits a sensed area to what the painter may show, so that a part cut off by the clip rectangle
// takes no pointer.
ui::ScreenRect clipped(const ui::Painter& painter, ui::ScreenRect r) {
  return r.intersect(painter.clip_rect());
}

void ask_pointing_hand(ui::Context& ctx) {
  widgets::pointer_asked_set(ctx, widgets::PointerRequest::of(widgets::PointerKind::PointingHand));
}

// An arrowhead with its tip at (tip_x, cy), `width` deep and `height` tall; `right` points right.
void arrowhead(const ui::Painter& painter, float tip_x, float cy, float width, float height,
               bool right, Color color) {
  // The tip is fixed and the back lies behind it: with the tip at 10 and a width of 2.4, an arrow
  // to the right starts at 7.6 and one to the left at 12.4.
  const float back = right ? tip_x - width : tip_x + width;
  const ui::Vec2 points[] = {{back, cy - height / 2}, {tip_x, cy}, {back, cy + height / 2}};
  painter.line(points, ui::Stroke{1, color});
}

// A title in the Title family at `size`, printed twice with the plain fonts.
void paint_title(ui::Context& ctx, const ui::Painter& painter, float x, float cy,
                 std::string_view text, float size, Color color, float max_width, bool* cut) {
  const ui::FontId font = widgets::is_classic_fonts_on(ctx)
                              ? ui::FontId{size, ui::FontFamily::named("Title")}
                              : ui::FontId::proportional(size);
  const bool was_cut = widgets::paint_text_in_rect(painter, x, cy, text, font, color, max_width);
  // Without the Classic fonts there is no Title family, so a second print 0.4 to the right
  // thickens the strokes. `cut` reports the first print only and may be null.
  if (!widgets::is_classic_fonts_on(ctx))
    widgets::paint_text_in_rect(painter, x + 0.4f, cy, text, font, color, max_width);
  if (cut) *cut = was_cut;
}

}  // namespace

// Draws one panel's entry in the strip and reports the click; opening or closing the panel is left
// to the caller. The frame shows while the panel is open or the pointer is over the entry.
ui::Response classic_panel_title_toggle(ui::Context& ctx, ui::ScreenRect rect, ui::Id id,
                                        std::string_view name, bool open, bool icons_only,
                                        prefs::PanelKind panel) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  // The sensed area reaches 3.2 past each side and 2 past the top and bottom of the painted frame,
  // so a near miss still counts.
  const ui::ScreenRect sense =
      clipped(painter, ui::ScreenRect{rect.min - ui::Vec2{strip_sense_x, strip_sense_y},
                                      rect.max + ui::Vec2{strip_sense_x, strip_sense_y}});
  const ui::Response r = ui::interact(ctx, sense, id, ui::Sense::clicks());
  widgets::widget_info_toggle_button(ctx, r, name, open);
  const Color fg = bright(dark);
  if (open || r.hovered) {
    painter.rect(rect, ui::Rounding::same(3), by_theme(dark, 0x3a3a3a, 0xececec),
                 ui::Stroke{1, by_theme(dark, 0x545454, 0xbebebe)}, ui::StrokeKind::Inside);
  }
  const float cy = rect.center().y;
  // Both forms give the picture the same 18.4 square: centred when alone, otherwise from 6.8 to
  // 25.2, which leaves room before the name at 34.
  const ui::ScreenRect icon =
      icons_only ? ui::ScreenRect::from_center_size(rect.center(), {strip_icon, strip_icon})
                 : ui::ScreenRect{{rect.min.x + 6.8f, cy - 9.2f}, {rect.min.x + 25.2f, cy + 9.2f}};
  icons::paint_panel_picture(painter, icon, panel, fg);
  bool cut = false;
  if (!icons_only) {
    const float x = rect.min.x + strip_name_x;
    // The name ends 3 before the right edge, so an entry 120 wide leaves it 120 - 3 - 34 = 83.
    paint_title(ctx, painter, x, cy, name, strip_name_size, fg, rect.max.x - 3 - x, &cut);
  }
  // The hover text repeats the name only where it can't be read in full on the entry.
  if (icons_only || cut) widgets::hover_text(ctx, r, name);
  return r;
}

void classic_panel_header_background(ui::Context& ctx, ui::ScreenRect rect) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const float cx = rect.center().x;
  const Color grip = by_theme(dark, 0x525252, 0xb0b0b0);
  // Ten marks 0.8 wide at steps of 1.92: the first starts at cx - 9.04 and the last ends at cx -
  // 9.04 + 17.28 + 0.8 = cx + 9.04, so the grip is centred. Another count or step needs a new
  // start offset.
  for (int i = 0; i < 10; ++i) {
    const float x = cx - 9.04f + 1.92f * static_cast<float>(i);
    painter.rect_filled(ui::ScreenRect{{x, rect.min.y + 4.8f}, {x + 0.8f, rect.min.y + 6.4f}}, {},
                        grip);
  }
  // This line lies just below `rect`, not inside it, so the caller must leave 1.6 there or it is
  // painted over what follows.
  painter.rect_filled(
      ui::ScreenRect{{rect.min.x, rect.max.y}, {rect.max.x, rect.max.y + strip_line}}, {},
      by_theme(dark, 0x292929, 0xd6d6d6));
}

// Paints the whole header's background and then the button at its right end. `blocked` changes the
// colour, hover text and accessibility state, but the button still senses clicks and the response
// is returned as it is, so the caller decides what a click does then.
ui::Response classic_strip_collapse_button(ui::Context& ctx, ui::ScreenRect header, ui::Id id,
                                           bool expanded, bool blocked) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(header, {}, by_theme(dark, 0x393939, 0xe2e2e2));
  const ui::ScreenRect button{{header.max.x - 26.8f, header.min.y},
                              {header.max.x - 0.8f, header.min.y + 16}};
  const ui::Response r = ui::interact(ctx, clipped(painter, button), id, ui::Sense::clicks());
  const std::string_view label = expanded ? "Collapse to Icons" : "Expand Panels";
  widgets::widget_info_expand_collapse_panels(ctx, r, label, !blocked);
  widgets::hover_text(ctx, r, blocked ? blocked_collapse_hover : label);
  const Color color = blocked     ? by_theme(dark, 0x6e6e6e, 0x969696)
                      : r.hovered ? bright(dark)
                                  : quiet(dark);
  const float cy = header.center().y;
  // Two arrowheads side by side. Each tip is set off by 1.2, half the arrowhead's width of 2.4, so
  // the pair covers the same place whichever way it points.
  for (float dx : {-2.2f, 2.2f}) {
    const float centre = header.max.x - 12.8f + dx;
    // Pointing left while the names show, right otherwise.
    arrowhead(painter, expanded ? centre - 1.2f : centre + 1.2f, cy, 2.4f, 5.6f, !expanded, color);
  }
  if (r.hovered) ask_pointing_hand(ctx);
  return r;
}

ui::Color tab_strip_fill(bool dark, bool active) {
  return active ? by_theme(dark, 0x2f2f2f, 0xececec) : by_theme(dark, 0x2c2c2c, 0xe8e8e8);
}

// Reserving the space moves the layout cursor below the strip, so content that follows starts
// under it. The dividing line takes the strip's lowest 1.6, and tabs are painted over it later.
ui::ScreenRect classic_tab_background(ui::Context& ctx, float height, ui::Color fill) {
  // Space only, sensing nothing: the tabs and buttons drawn over the strip take the pointer.
  const ui::ScreenRect strip = widgets::reserve_space({widgets::available_size().x, height});
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(strip, {}, fill);
  painter.rect_filled(ui::ScreenRect{{strip.min.x, strip.max.y - strip_line}, strip.max}, {},
                      by_theme(is_dark(ctx), 0x292929, 0xd6d6d6));
  return strip;
}

// Draws one tab from `x` and moves `x` to its right edge, so calling this in turn lays tabs side
// by side. `extra_width` is kept free at the right for something the caller draws, such as the
// cross on a document tab.
ui::Response classic_tab_button(ui::Context& ctx, float top, float bottom, float& x, ui::Id id,
                                std::string_view title, float text_size, bool selected,
                                float extra_width, float min_height, bool hover_fill) {
  const bool dark = is_dark(ctx);
  const TitleGalley galley = title_galley(ctx, title, text_size, bright(dark));
  const float m = widgets::is_classic_fonts_on(ctx) ? tab_margin_classic : tab_margin_plain;
  const float left = x;
  // A text 40 wide with the Classic fonts gives 2 * 13 + 40 = 66, and 88 with the 22 of a close
  // button.
  const float right = x + 2 * m + galley.size.x + extra_width;
  x = right;
  // A tab in a strip 17 high with a least height of 19 is 19 high here. That height only moves the
  // text's centre from 8.5 to 9.5 below the top; the fills and the sensed area stop at the strip's
  // bottom.
  const float tab_bottom = top + std::max(bottom - top, min_height);
  const ui::ScreenRect rect{{left, top}, {right, tab_bottom}};
  const ui::Painter painter = ui::Painter::current(ctx);
  // Sensed on the strip only: a tab taller than its strip is drawn on it alone, and below it the
  // panel's own controls begin.
  const ui::ScreenRect sensed{{left, top}, {right, std::min(tab_bottom, bottom)}};
  const ui::Response r = ui::interact(ctx, clipped(painter, sensed), id, ui::Sense::clicks());
  widgets::widget_info_toggle_button(ctx, r, title, selected);
  Color text = Color::from_rgb(125, 125, 125);
  // The selected fill runs to the strip's bottom and covers the dividing line, joining the tab to
  // the panel below. The hover fill of the other tabs stops above the line, so it stays visible.
  if (selected) {
    painter.rect_filled(ui::ScreenRect{{left, top}, {right, bottom}}, {},
                        ctx.style().visuals.panel_fill);
    text = bright(dark);
  } else {
    if (hover_fill && r.hovered) {
      painter.rect_filled(ui::ScreenRect{{left, top}, {right, bottom - strip_line}}, {},
                          by_theme(dark, 0x383838, 0xf2f2f2));
    }
    painter.segment({right - 0.5f, top + 2}, {right - 0.5f, bottom - 2},
                    ui::Stroke{1, by_theme(dark, 0x262626, 0xdadada)});
  }
  paint_galley(painter, {left + m, rect.center().y - galley.size.y / 2}, galley, text);
  return r;
}

// The button is at least 20 high, so with a strip 17 high it also senses up to 3 below the strip,
// while the bars stay centred on the strip itself.
ui::Response classic_panel_menu_button(ui::Context& ctx, ui::ScreenRect strip, ui::Id id) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect rect{{strip.max.x - 26, strip.min.y},
                            {strip.max.x, strip.min.y + std::max(strip.height(), 20.0f)}};
  const ui::Response r = ui::interact(ctx, clipped(painter, rect), id, ui::Sense::clicks());
  widgets::widget_info_panel_menu_glyph(ctx, r);
  const Color color = r.hovered ? bright(dark) : quiet(dark);
  const float cy = strip.center().y;
  // Bars 0.8 thick start at -3.6, -1.2, 1.2 and 3.6 from the strip's centre line.
  for (int i = 0; i < 4; ++i) {
    const float y = cy - 3.6f + 2.4f * static_cast<float>(i);
    painter.rect_filled(ui::ScreenRect{{strip.max.x - 16.5f, y}, {strip.max.x - 6, y + 0.8f}}, {},
                        color);
  }
  return r;
}

// Sits to the left of the panel menu button, with a divider 22.4 from the strip's right edge
// between the two glyphs.
ui::Response classic_flyout_collapse_button(ui::Context& ctx, ui::ScreenRect strip, ui::Id id) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Vec2 centre{strip.max.x - 35.2f, strip.min.y + 9.5f};
  const ui::Response r =
      ui::interact(ctx, clipped(painter, ui::ScreenRect::from_center_size(centre, {20, 19})), id,
                   ui::Sense::clicks());
  widgets::widget_info_collapse_to_icons(ctx, r);
  widgets::hover_text(ctx, r, "Collapse to Icons");
  const Color color = r.hovered ? bright(dark) : quiet(dark);
  // Each arrowhead reaches 2.4 back from its tip, so the pair spans centre - 3.4 to centre + 3.4.
  for (float tip : {centre.x - 1.0f, centre.x + 3.4f})
    arrowhead(painter, tip, centre.y, 2.4f, 5.6f, true, color);
  const float divider = strip.max.x - 22.4f;
  painter.segment({divider, strip.min.y + 3.2f}, {divider, strip.max.y - 4},
                  ui::Stroke{1, quiet(dark)});
  if (r.hovered) ask_pointing_hand(ctx);
  return r;
}

// Draws the tab strip, its menu and collapse buttons, then the open panel. Choices are written
// into `flyout`: a tab sets `open_flyout`, and the collapse button only raises `collapse_request`,
// leaving the closing to the caller.
void classic_flyout_body(ui::Context& ctx, FlyoutContext& flyout) {
  const ui::Vec2 at = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos({round_to_32nd(at.x), round_to_32nd(at.y)});
  if (widgets::begin_child(ui::make_id("classic_flyout_body"), flyout_size)) {
    // No vertical spacing, so the panel starts directly under the strip.
    const widgets::SpacingScope spacing({ctx.style().spacing.item_spacing.x, 0});
    const ui::ScreenRect strip = classic_tab_background(ctx, strip_height, flyout.fill);
    float x = strip.min.x;
    for (const FlyoutPanel& p : flyout.panels) {
      // Read before this tab's click is handled, so a newly chosen tab is painted as selected from
      // the next frame on, while its panel already shows in this one.
      const bool selected = flyout.open_flyout == static_cast<std::uint8_t>(p.kind);
      const ui::Response tab =
          classic_tab_button(ctx, strip.min.y, strip.max.y, x,
                             ui::make_id("classic_flyout_tab", static_cast<std::uint64_t>(p.kind)),
                             p.name, panel_tab_size, selected, 0, panel_tab_min_height, true);
      // Releasing the primary button over a tab chooses it as well as a click does.
      if (tab.clicked || primary_released_over(ctx, tab))
        flyout.open_flyout = static_cast<std::uint8_t>(p.kind);
      // This menu is for the tab under the pointer, which need not be the open panel; the menu
      // button below serves the open one.
      classic_context_menu(ctx, tab, [&](ui::Context& c) {
        if (flyout.panel_menu) flyout.panel_menu(c, p.kind);
      });
    }
    const ui::Response menu =
        classic_panel_menu_button(ctx, strip, ui::make_id("classic_flyout_menu"));
    widgets::hover_text(ctx, menu, panel_menu_hover);
    classic_menu_button(ctx, menu, ui::make_id("classic_flyout_menu").with("menu"),
                        [&](ui::Context& c) {
                          if (flyout.panel_menu && flyout.open_flyout != no_flyout)
                            flyout.panel_menu(c, static_cast<prefs::PanelKind>(flyout.open_flyout));
                        });
    const ui::Response collapse =
        classic_flyout_collapse_button(ctx, strip, ui::make_id("classic_flyout_collapse"));
    if (collapse.clicked || primary_released_over(ctx, collapse)) flyout.collapse_request = true;
    // Runs after the tabs so that it uses a choice made in this frame. With no flyout open, the
    // space under the strip stays empty.
    if (flyout.show_panel && flyout.open_flyout != no_flyout)
      flyout.show_panel(ctx, static_cast<prefs::PanelKind>(flyout.open_flyout));
  }
  // Called whether or not the child began, to keep the begin and end calls paired.
  widgets::end_child();
}

DocumentTabResponse classic_document_tab(ui::Context& ctx, ui::ScreenRect strip, float& x,
                                         std::uint64_t document_key, std::string_view title,
                                         std::string_view hover, bool selected) {
  const bool dark = is_dark(ctx);
  const float size =
      widgets::is_classic_fonts_on(ctx) ? document_tab_size_classic : document_tab_size_plain;
  const ui::Painter painter = ui::Painter::current(ctx);
  // The cross is sensed first, so that it takes the pointer from the tab under it.
  const float m = widgets::is_classic_fonts_on(ctx) ? tab_margin_classic : tab_margin_plain;
  // Works out the tab's right edge before the tab is drawn, because the cross must be sensed
  // first. The sum has to match the one in classic_tab_button, with the same margin, text size and
  // extra width, or the cross drifts off its tab.
  const float tab_right =
      x + 2 * m + title_galley(ctx, title, size, bright(dark)).size.x + close_width;
  const ui::ScreenRect close_rect{{tab_right - close_width, strip.min.y}, {tab_right, strip.max.y}};
  DocumentTabResponse out;
  out.close =
      ui::interact(ctx, clipped(painter, close_rect),
                   ui::make_id("classic_document_close", document_key), ui::Sense::clicks());
  out.tab = classic_tab_button(ctx, strip.min.y, strip.max.y, x,
                               ui::make_id("classic_document_tab", document_key), title, size,
                               selected, close_width, strip.height(), false);
  widgets::hover_text(ctx, out.tab, hover);
  widgets::widget_info_close_glyph(ctx, out.close);
  widgets::hover_text(ctx, out.close, "Close document");
  const ui::Vec2 c = close_rect.center() - ui::Vec2{3, 0};
  const ui::Stroke cross{1, out.close.hovered ? bright(dark) : quiet(dark)};
  painter.segment(c - ui::Vec2{2.8f, 2.8f}, c + ui::Vec2{2.8f, 2.8f}, cross);
  painter.segment(c + ui::Vec2{-2.8f, 2.8f}, c + ui::Vec2{2.8f, -2.8f}, cross);
  return out;
}

// Starts at `x`, where the last document tab ended, and moves `x` on by 24, so it is called after
// the tabs.
ui::Response classic_new_document_tab_button(ui::Context& ctx, ui::ScreenRect strip, float& x) {
  const bool dark = is_dark(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect rect{{x, strip.min.y}, {x + new_tab_width, strip.max.y}};
  x += new_tab_width;
  const ui::Response r = ui::interact(ctx, clipped(painter, rect),
                                      ui::make_id("classic_document_new"), ui::Sense::clicks());
  widgets::widget_info_plus_button(ctx, r);
  widgets::hover_text(ctx, r, "New document");
  const ui::Stroke plus{1.2f, r.hovered ? bright(dark) : Color::from_rgb(125, 125, 125)};
  const ui::Vec2 c = rect.center();
  painter.segment({c.x - 4, c.y}, {c.x + 4, c.y}, plus);
  painter.segment({c.x, c.y - 4}, {c.x, c.y + 4}, plus);
  return r;
}

// The handle's share of the track is the viewport's share of the content. A track of 200, a
// viewport of 100, a content of 400 and an offset of 150 give a length of 50 and a start of 150 /
// 300 * 150 = 75. Content that fits gives a handle filling the track at 0.
RailHandle rail_handle(float track, float offset, float viewport, float content) {
  // Content below 1 counts as 1, which avoids dividing by zero. The lower limit is capped at the
  // track because std::clamp needs its lower bound not to exceed the upper one.
  const float length = std::clamp(viewport / std::max(content, 1.0f) * track,
                                  std::min(rail_least_handle, track), track);
  const float range = std::max(content - viewport, 0.0f);
  const float free = track - length;
  const float start = range > 0 ? std::clamp(offset / range, 0.0f, 1.0f) * free : 0.0f;
  return {start, length};
}

// Paints the rail from the offset passed in, then turns a held pointer into a new offset. Nothing
// is scrolled here: the caller applies `offset` when `changed` is set, and the handle follows once
// the new value is passed in.
RailResult classic_scroll_rail(ui::Context& ctx, ui::ScreenRect rail, std::string_view name,
                               bool vertical, float offset, float viewport, float content) {
  const bool dark = is_dark(ctx);
  const ui::Id id = ui::make_id("classic_scroll_rail", name);
  const ui::Response r = ui::interact(ctx, rail, id, ui::Sense::click_and_drag());
  widgets::widget_info_scroll_rail(ctx, r, name);
  const float track = vertical ? rail.height() : rail.width();
  const RailHandle h = rail_handle(track, offset, viewport, content);
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(rail, {}, by_theme(dark, 0x545454, 0xd6d6d6));
  const ui::ScreenRect handle = vertical
                                    ? ui::ScreenRect{{rail.min.x, rail.min.y + h.start},
                                                     {rail.max.x, rail.min.y + h.start + h.length}}
                                    : ui::ScreenRect{{rail.min.x + h.start, rail.min.y},
                                                     {rail.min.x + h.start + h.length, rail.max.y}};
  painter.rect_filled(handle, {}, by_theme(dark, 0xd1d1d1, 0x969696));

  RailResult out{false, offset};
  const ui::Id grab_key = id.with("grab");
  const auto pointer = ctx.pointer_pos();
  // The grab point lasts for one press only; dropping it here lets the next press choose its own.
  if (!r.pointer_down_on || !pointer) {
    ctx.memory().remove<float>(grab_key);
    return out;
  }
  const float p = vertical ? pointer->y - rail.min.y : pointer->x - rail.min.x;
  float grab = 0;
  // Later frames of the same press reuse the stored grab point. Working it out again each frame
  // would lose the place where the handle was taken.
  if (const auto kept = ctx.memory().get<float>(grab_key)) {
    grab = *kept;
  } else {
    // On the handle the grab point stays under the pointer; on the track the handle's centre jumps
    // there.
    grab = (h.start <= p && p <= h.start + h.length) ? p - h.start : h.length / 2;
    ctx.memory().insert(grab_key, grab);
  }
  const float range = std::max(content - viewport, 0.0f);
  const float free = track - h.length;
  // The reverse of rail_handle: with 150 free and a range of 300, a handle start of 75 gives 0.5 *
  // 300 = 150. A handle that fills the track has nowhere to go, so the offset is 0.
  const float next = free > 0 ? std::clamp((p - grab) / free, 0.0f, 1.0f) * range : 0.0f;
  out.changed = std::abs(next - offset) > rail_change;
  out.offset = next;
  return out;
}

// Lays out the icon, the message on one line and the dismiss control from left to right. Both
// callbacks in `parts` are optional.
void toast_message_row(ui::Context& ctx, std::string_view message, notices::NoticeLevel level,
                       ui::Color icon_colour, float available_width, bool& dismissed,
                       const ToastRowParts& parts) {
  const ui::Response icon = ui::allocate_exact_size(ctx, {14, 14}, ui::Sense::hover());
  if (parts.paint_icon) parts.paint_icon(ui::Painter::current(ctx), icon.rect, level, icon_colour);
  widgets::same_line();
  std::string line;
  for (const std::string& part : notices::message_single_line(message))
    line += (line.empty() ? "" : " ") + part;
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  // Takes off the 14 of the icon, two item spacings and fixed amounts of 16 and 18: 300 available
  // with a spacing of 8 leaves 300 - 48 - 16 = 236. A narrow toast still gives the text 40.
  const float width =
      std::max(available_width - 16 - 14 - 18 - 2 * ctx.style().spacing.item_spacing.x, 40.0f);
  const ui::ElidedText shown = ui::elide_to_width(ctx, line, font, width);
  // Measured from the shortened text, so the dismiss control follows the words directly instead of
  // the end of the allowed width.
  const ui::Vec2 size = ui::rich_text_size(ctx, ui::RichText(shown.text), font);
  const ui::Response text = ui::allocate_exact_size(ctx, size, ui::Sense::hover());
  ui::Painter::current(ctx).text(text.rect.min, ui::Align2::left_top(), shown.text, font,
                                 ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, text, shown.text);
  // The hover text is the message as passed in, before its lines were joined and shortened.
  if (shown.cut) widgets::hover_text(ctx, text, message);
  if (parts.dismiss_control) {
    widgets::same_line();
    // Overwrites the caller's flag with this frame's result, false included; without a dismiss
    // control the flag is left as it was.
    dismissed = parts.dismiss_control(ctx);
  }
}

}  // namespace kinu::app::classic
