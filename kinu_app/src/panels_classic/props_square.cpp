// The Classic properties panel's square button.
#include "panels_classic/props_square.hpp"

#include <algorithm>

#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels_classic {
namespace {

// Places, draws and senses the square option buttons, and draws the bar that closes a row or a
// section. A caller reserves a row, asks for the square at an index and passes its x to
// classic_square_button, which widens the hit area and hands over to square_button_at. That senses
// the pointer, picks the colours, paints and, for a popup button, opens the popup under the
// button's own id. Popup buttons keep a small press record in the context's memory between frames.
// The hit width equals square_pitch, so neighbouring hit areas meet without overlapping.
constexpr ui::Vec2 hit_size{36, 40};
constexpr float icon_side = 16.0f;
constexpr float border_width = 0.8f;
constexpr std::uint8_t corner = 3;
constexpr float row_end_height = 2.0f;

// The colours for one frame; without a fill the square's inside is painted transparent.
struct SquareLook {
  std::optional<ui::Color> fill;
  ui::Color border;
  ui::Color icon;
};

// The order of the tests is the precedence: disabled beats everything, then an open popup or a
// selected toggle, then hover. A selected toggle therefore looks the same with the pointer over
// it.
SquareLook look_of(ui::Context& ctx, const SquareButton& b, const ui::Response& r) {
  const bool dark = ctx.dark_theme();
  const auto pick = [dark](std::uint32_t d, std::uint32_t l) {
    return widgets::by_theme(dark, d, l);
  };
  const ui::Color strong = ctx.style().visuals.widgets.active.fg_stroke.color;
  if (!b.enabled) return {std::nullopt, pick(0x585858, 0xcdcdcd), pick(0x5c5c5c, 0xaaaaaa)};
  if (b.kind == SquareKind::Popup && widgets::popup_is_open(r.id))
    return {pick(0x3f3f3f, 0xe2e2e2), pick(0x8c8c8c, 0x828282), strong};
  if (b.kind == SquareKind::Toggle && b.selected)
    return {pick(0x545454, 0xcecece), pick(0xb9b9b9, 0x6e6e6e), strong};
  if (r.hovered) return {pick(0x2f2f2f, 0xeeeeee), pick(0x767676, 0x969696), strong};
  return {pick(0x262626, 0xf6f6f6), pick(0x767676, 0x969696), ctx.style().visuals.text_color()};
}

// A press outside an open popup closes it before the button sees the press, so whether the
// popup was open is taken from the frame before the press: a second click then only closes it.
struct PopupPress {
  // open_last_frame is refreshed at the end of each toggle_popup call; open_at_press is frozen
  // when a press begins and holds until the release.
  bool open_last_frame = false;
  bool open_at_press = false;
  bool was_down = false;
};

void toggle_popup(ui::Context& ctx, const ui::Response& r, bool enabled) {
  const ui::Id key = r.id.with("popup_press");
  PopupPress p = ctx.memory().get<PopupPress>(key).value_or(PopupPress{});
  const bool pressed_now = r.pointer_down_on && !p.was_down;
  if (pressed_now) p.open_at_press = p.open_last_frame;
  // On the release frame pointer_down_on may already be false, so was_down keeps the press's
  // frozen value in use. A press and release within one frame leave both false, and then the
  // previous frame's state answers. Example: the popup is open, a press closes it, open_at_press
  // stays true, and the click does not reopen it.
  const bool was_open = p.was_down || r.pointer_down_on ? p.open_at_press : p.open_last_frame;
  if (enabled && r.clicked && !was_open) widgets::open_popup(r.id);
  p.was_down = r.pointer_down_on;
  // Read after the possible open_popup, so the next frame knows about a popup opened by this
  // click.
  p.open_last_frame = widgets::popup_is_open(r.id);
  ctx.memory().insert(key, p);
}

}  // namespace

// The id comes from the label alone, so two buttons with equal labels would share an id and with
// it their popup state.
ui::Id square_button_id(std::string_view label) { return ui::make_id("classic_square", label); }

ui::ScreenRect square_row(ui::Context& /*ctx*/) {
  return widgets::reserve_space({std::max(0.0f, widgets::available_size().x), square_row_height});
}

// Index 2 starts 21 + 2 × 36 = 93 points from the row's left edge; a 24-point square in the
// 40-point row has 8 points above and below.
ui::ScreenRect square_in_row(ui::ScreenRect row, int index) {
  const float left = row.min.x + square_first_left + square_pitch * static_cast<float>(index);
  return ui::ScreenRect::from_min_size({left, row.center().y - square_side / 2},
                                       {square_side, square_side});
}

ui::Response square_button_at(ui::Context& ctx, ui::ScreenRect square, ui::ScreenRect hit,
                              const SquareButton& b) {
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect clip = painter.clip_rect();
  // Only the sensed area is cut to the clip, so a button partly scrolled out takes no clicks
  // beyond the visible part; the square keeps its full geometry for painting.
  const ui::ScreenRect sensed{{std::max(hit.min.x, clip.min.x), std::max(hit.min.y, clip.min.y)},
                              {std::min(hit.max.x, clip.max.x), std::min(hit.max.y, clip.max.y)}};
  // A disabled button still senses hover, so its hover text can show.
  const ui::Response r = ui::interact(ctx, sensed, square_button_id(b.label),
                                      b.enabled ? ui::Sense::clicks() : ui::Sense::hover());
  widgets::SquareButtonKind kind = widgets::square::Plain{};
  if (b.kind == SquareKind::Toggle) kind = widgets::square::Toggle{b.selected};
  if (b.kind == SquareKind::Popup) kind = widgets::square::DropDown{b.value_text};
  widgets::widget_info_square_button(ctx, r, b.label, b.enabled, kind);
  const SquareLook look = look_of(ctx, b, r);
  painter.rect(square, ui::Rounding::same(corner), look.fill.value_or(ui::Color::transparent),
               ui::Stroke{border_width, look.border}, ui::StrokeKind::Inside);
  icons::paint_option_icon(
      painter, ui::ScreenRect::from_center_size(square.center(), {icon_side, icon_side}), b.icon,
      b.sub_index, look.icon);
  widgets::hover_text(ctx, r, b.hover.value_or(b.label));
  // Comes after the painting, so a popup opened by this click changes the button's look from the
  // next frame.
  if (b.kind == SquareKind::Popup) toggle_popup(ctx, r, b.enabled);
  return r;
}

// For x = 21 the square spans 21 to 45 and the hit area 15 to 51, measured from the same origin.
ui::Response classic_square_button(ui::Context& ctx, ui::ScreenRect row, const SquareButton& b,
                                   float x) {
  const ui::ScreenRect square = ui::ScreenRect::from_min_size({x, row.center().y - square_side / 2},
                                                              {square_side, square_side});
  return square_button_at(ctx, square, ui::ScreenRect::from_center_size(square.center(), hit_size),
                          b);
}

void square_row_end(ui::Context& ctx) {
  const ui::Response bar = ui::allocate_exact_size(
      ctx, {std::max(0.0f, widgets::available_size().x), row_end_height}, ui::Sense::hover());
  ui::Painter::current(ctx).rect_filled(bar.rect, {},
                                        widgets::by_theme(ctx.dark_theme(), 0x1e1e1e, 0xcdcdcd));
}

}  // namespace kinu::app::panels_classic
