// The Classic look, colour set and text and painting primitives.
#include "classic/look.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ui/rich_text.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Supplies the colours, headings, separators, small icons and fields of the Classic look. Two
// tables of packed RGB values become colour sets on first use, and the style's dark mode picks
// between them. Functions that take a context mostly claim a rectangle from the layout, then paint
// into it and register its text; those that take a painter only draw where they are told. Two
// things outlive a frame, both in the context's memory under keys made from a widget id: whether a
// press began over a widget, and the pass in which an inline field was last shown.
constexpr float wrapped_row_height = 18.0f;

using ui::Color;
using widgets::hex;

// The position in the table is the entry number, and the number at the end of a row is that of its
// first entry. Entry 18, `disabled_fill`, is thus the third value of the row marked 16: 0x3f3f3f
// here, 0xe2e2e2 in the light table. A value inserted or removed shifts all later entries away
// from their names in `entry`, and a table that is too short still compiles, with zeros at its
// end.
constexpr std::array<std::uint32_t, classic_colour_count> dark_rgb{
    0x2f2f2f, 0x2c2c2c, 0x292929, 0x262626, 0x1e1e1e, 0x252525, 0x555555, 0xffffff,  // 0
    0x7d7d7d, 0x383838, 0xebebeb, 0x646464, 0x6e6e6e, 0x5ca8ff, 0xcdcdcd, 0x787878,  // 8
    0x0078d4, 0xf0f0f0, 0x3f3f3f, 0x717171, 0x1e1e1e, 0xb2b2b2, 0xe8e8e8, 0x262626,  // 16
    0xdddddd, 0x262626, 0xcdcdcd, 0x35404d, 0x2f2f2f, 0x515151, 0xbebebe, 0x464646,  // 24
    0xc3c3c3, 0x545454, 0x787878, 0x262626, 0x767676, 0x2f2f2f, 0x545454, 0xb9b9b9,  // 32
    0x3f3f3f, 0x8c8c8c, 0x585858, 0x5c5c5c, 0x3e3e3e, 0x2b2b2b, 0x969696, 0x3e3e3e,  // 40
    0xcdcdcd, 0x545454, 0xd1d1d1, 0xebebeb, 0x3c3c3c, 0x434343, 0x1c1c1c, 0x545454,  // 48
    0x2f2f2f, 0x348ff4, 0xc4c4c4, 0x2a2a2a, 0x575757, 0x6d6d6d, 0x3a3a3a, 0x545454,  // 56
    0xcdcdcd, 0x444444, 0xf0f0f0, 0x1e1e1e, 0x464646, 0x545454, 0x0367e0, 0x1476eb,  // 64
    0x545454, 0x3e3e3e, 0x54a3f6, 0x1e1e1e, 0x262626, 0x363636, 0x2d2d2d, 0x313131,  // 72
    0xbebebe, 0xb9b9b9, 0x969696, 0x555555, 0x1c1c1c, 0x1d1d1d, 0x3a3a3a, 0x404040,  // 80
    0x323232, 0x2f2f2f, 0x525252, 0x161616, 0x1c1c1c, 0x393939, 0x525252, 0x222222,  // 88
};
constexpr std::array<std::uint32_t, classic_colour_count> light_rgb{
    0xececec, 0xe8e8e8, 0xd6d6d6, 0xdadada, 0xcdcdcd, 0xc8c8c8, 0xcecece, 0x0f0f0f,  // 0
    0x7d7d7d, 0xf2f2f2, 0x191919, 0xaaaaaa, 0x969696, 0x005fbe, 0x464646, 0x969696,  // 8
    0x0078d4, 0xffffff, 0xe2e2e2, 0x969696, 0xdadada, 0x6e6e6e, 0x323232, 0xf6f6f6,  // 16
    0x3c3c3c, 0xf6f6f6, 0x505050, 0xc8d4e2, 0xf4f4f4, 0xbebebe, 0x464646, 0xc8c8c8,  // 24
    0x505050, 0xc8c8c8, 0x969696, 0xf6f6f6, 0x969696, 0xeeeeee, 0xcecece, 0x6e6e6e,  // 32
    0xe2e2e2, 0x828282, 0xcdcdcd, 0xaaaaaa, 0xe2e2e2, 0xcdcdcd, 0x6e6e6e, 0xbebebe,  // 40
    0x505050, 0xd6d6d6, 0x969696, 0x1e1e1e, 0xbebebe, 0xc8c8c8, 0xf8f8f8, 0xbebebe,  // 48
    0xf8f8f8, 0x005fbe, 0xaaaaaa, 0xe2e2e2, 0xcecece, 0xaaaaaa, 0xececec, 0xbebebe,  // 56
    0x505050, 0xcdcdcd, 0xe8e8e8, 0x1e1e1e, 0xcdcdcd, 0xcdcdcd, 0x0367e0, 0x1476eb,  // 64
    0x969696, 0xececec, 0x005fbe, 0xf2f2f2, 0xfafafa, 0xe4e4e4, 0xe4e4e4, 0xdadada,  // 72
    0x505050, 0x505050, 0x505050, 0x919191, 0xe2e2e2, 0xfcfcfc, 0xbebebe, 0xeeeeee,  // 80
    0xc8c8c8, 0xf4f4f4, 0xbebebe, 0x969696, 0x3c3c3c, 0xe2e2e2, 0xb0b0b0, 0xbebebe,  // 88
};

ClassicColours make_set(const std::array<std::uint32_t, classic_colour_count>& rgb) {
  ClassicColours set;
  for (std::size_t i = 0; i < classic_colour_count; ++i) set.entries[i] = hex(rgb[i]);
  return set;
}

// Title sizes under the plain fonts and the Classic fonts.
constexpr float heading_classic_size = 12.5f;
constexpr float dialog_heading_plain = 11.0f;
constexpr float dialog_heading_classic = 11.459459f;
constexpr float caption_plain = 13.0f;
constexpr float caption_classic = 12.972973f;
constexpr float caption_extra = 34.0f;
constexpr float double_print_offset = 0.4f;

constexpr float readonly_height = 24.0f;
// With the inset taken off both sides, a 3.6-point cell holds a dark square of 3.6 - 2 × 0.3 = 3
// points.
constexpr float checker_cell = 3.6f;
constexpr float checker_inset = 0.3f;

// Used twice by the inline field, as the style's button padding and as the text edit's left and
// right margin, so both change together.
constexpr ui::Vec2 inline_padding{7, 0};
constexpr ui::Vec2 inline_interact{38.4f, 20};
constexpr float focus_ring_width = 1.6f;
constexpr std::uint8_t focus_ring_rounding = 3;

// The "Title" family is asked for only while the Classic fonts are on; otherwise the same size is
// taken from the proportional family.
ui::FontId title_font(ui::Context& ctx, float size) {
  return widgets::is_classic_fonts_on(ctx) ? ui::FontId{size, ui::FontFamily::named("Title")}
                                           : ui::FontId::proportional(size);
}

// A label of one row in `font` and `color`, allocated at its size.
ui::Response plain_label(ui::Context& ctx, std::string_view text, const ui::FontId& font,
                         Color color) {
  const ui::Vec2 size = ui::rich_text_size(ctx, ui::RichText(std::string(text)), font);
  const ui::Response r = ui::allocate_exact_size(ctx, size, ui::Sense::hover());
  ui::Painter::current(ctx).text(r.rect.min, ui::Align2::left_top(), text, font, color);
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

// Solves target = x * alpha + under * (1 - alpha) for x. The clamp keeps the cast to 8 bits in
// range when no such x exists: target 20 over 100 at alpha 0.5 gives -60, becomes 0, and shows as
// 50 once dimmed. `alpha` must be above 0, which `undimmed_colour` checks first.
std::uint8_t channel(float target, float under, float alpha) {
  return static_cast<std::uint8_t>(
      std::lround(std::clamp((target - under * (1 - alpha)) / alpha, 0.0f, 255.0f)));
}

}  // namespace

// Both sets are built once, on the first call that reaches them, and live as long as the program,
// so callers may hold the returned reference across style changes. It does not follow a switch of
// theme; ask again for that.
const ClassicColours& classic_colours(bool dark) {
  static const ClassicColours dark_set = make_set(dark_rgb);
  static const ClassicColours light_set = make_set(light_rgb);
  return dark ? dark_set : light_set;
}

const ClassicColours& classic_colours(ui::Context& ctx) {
  return classic_colours(ctx.style().visuals.dark_mode);
}

// Goes by where the pointer is in this frame, not by the position stored in the release event, and
// looks at no earlier press. A drag that ends over the widget therefore counts, unlike in
// `primary_click_on`.
bool primary_released_over(ui::Context& ctx, const ui::Response& r) {
  if (!r.enabled || !r.contains_pointer) return false;
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
        b && b->button == ui::PointerButton::Primary && !b->pressed) {
      return true;
    }
  }
  return false;
}

// Replays this frame's primary button events in order, starting from a flag kept since the last
// call. It has to be called in each frame the widget is shown, as a press and its release usually
// arrive in different frames and the events of a skipped frame are not seen later.
bool primary_click_on(ui::Context& ctx, const ui::Response& r) {
  if (r.clicked) return true;
  if (!r.enabled) return false;
  const ui::Id began_over = r.id.with("primary_press_began_over");
  // No stored value means that no press is pending over this widget.
  bool pressed_over = ctx.memory().get<bool>(began_over).value_or(false);
  bool clicked = false;
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b == nullptr || b->button != ui::PointerButton::Primary) continue;
    // The event's own position is tested as well, so a press and a release within one frame are
    // each judged where they happened: pressed inside and released outside is no click.
    const bool over = r.contains_pointer && r.rect.contains(b->pos);
    if (b->pressed) {
      pressed_over = over;
    } else {
      // An earlier click in the same frame is kept when more events follow. The pending press is
      // then used up, so a second release without a new press cannot count.
      clicked = clicked || (pressed_over && over);
      pressed_over = false;
    }
  }
  // Carries an unfinished press over to the next call. Removing the entry instead of storing false
  // leaves memory only for widgets with a press pending.
  if (pressed_over) {
    ctx.memory().insert(began_over, true);
  } else {
    ctx.memory().remove<bool>(began_over);
  }
  return clicked;
}

// For example 10.02 * 32 = 320.64, which rounds to 321 and gives 10.03125. Halves round away from
// zero, also for negative values.
float round_to_32nd(float v) { return std::round(v * 32) / 32; }

// Overwrites the text colour of all four states, so a colour meant for one state has to be set
// after this call, as `classic_inline_text_field` does for the inactive one.
void bare_widget_states(ui::Style& style, ui::Color fg) {
  ui::WidgetsVisuals& w = style.visuals.widgets;
  for (ui::WidgetVisuals* look : {&w.inactive, &w.hovered, &w.active, &w.open}) {
    look->weak_bg_fill = Color::transparent;
    look->bg_stroke = ui::Stroke{};
    look->expansion = 0;
    look->fg_stroke.color = fg;
  }
}

void paint_focus_ring(ui::Context& ctx, const ui::Response& field) {
  if (!field.has_focus) return;
  ui::Painter::current(ctx).rect_stroke(
      field.rect, ui::Rounding::same(focus_ring_rounding),
      ui::Stroke{focus_ring_width, classic_colours(ctx)[entry::focus_ring]},
      ui::StrokeKind::Outside);
}

// The match is exact, so a menu whose fill differs by one step is not recognised. The light option
// popups, filled with 0xf8f8f8 (248 per channel, not 249), do not count as Classic menus.
bool in_classic_menu(ui::Context& ctx) {
  return ctx.style().visuals.window_fill == classic_menu_fill;
}

void apply_classic_style(ui::Context& ctx, bool on) {
  widgets::set_classic_chrome_on(ctx, on);
  const double delay = on ? classic_tooltip_delay_secs : plain_tooltip_delay_secs;
  // Both styles get the delay, so it holds after a switch between dark and light. Comparing first
  // means a repeated call with the same `on` asks for no writable style.
  for (bool dark : {true, false}) {
    // Copied first when an open scope still holds the old style.
    if (ctx.style_handle(dark)->tooltip_delay_secs != delay)
      ctx.style_make_mut(dark).tooltip_delay_secs = delay;
  }
}

// An alpha of 0 or less would mean a division by zero or a reversed blend, so the target comes
// back as it is.
ui::Color undimmed_colour(ui::Color target, ui::Color under, float alpha) {
  if (alpha <= 0) return target;
  return Color::from_rgb(channel(target.r, under.r, alpha), channel(target.g, under.g, alpha),
                         channel(target.b, under.b, alpha));
}

// The galley owns a copy of the text, so the caller's view need not outlive it. The size is
// measured in the same font that `paint_galley` draws with, which lets a caller place the title
// before painting it.
TitleGalley title_galley(ui::Context& ctx, std::string_view text, float size, ui::Color color) {
  TitleGalley g{std::string(text), title_font(ctx, size), color, {}};
  g.size = ui::rich_text_size(ctx, ui::RichText(g.text), g.font);
  return g;
}

// Paints in the `color` argument, not in the colour stored in the galley, so one measured title
// can be drawn in several colours.
void paint_galley(const ui::Painter& painter, ui::Vec2 pos, const TitleGalley& galley,
                  ui::Color color) {
  if (galley.text.empty()) return;
  painter.text(pos, ui::Align2::left_top(), galley.text, galley.font, color);
  // The second print reaches 0.4 points past the measured `size`, which covers a single print.
  if (!widgets::is_classic_fonts_on(painter.context())) {
    painter.text(pos + ui::Vec2{double_print_offset, 0}, ui::Align2::left_top(), galley.text,
                 galley.font, color);
  }
}

void classic_wrapped_label(ui::Context& ctx, std::string_view text, ui::Color colour) {
  // The floor of 40 keeps the wrapping width positive when the row has little or no room left.
  const float width = std::max(40.0f, widgets::available_size().x);
  // The group has to be closed by `end_group` below, which returns the rectangle round all lines
  // that the single label is then registered on.
  widgets::begin_group();
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  for (const std::string& line : ui::wrap_words(ctx, text, font, width)) {
    const ui::Vec2 size = ui::Painter::current(ctx).text_size(line, font);
    // A line lower than 18 points still gets a row of 18 and is centred in it: one 14 points high
    // has 2 points free above and below. Taller lines keep their own height.
    const ui::Response r = ui::allocate_exact_size(
        ctx, {size.x, std::max(size.y, wrapped_row_height)}, ui::Sense::hover());
    ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(),
                                   line, font, colour);
  }
  const ui::ScreenRect all = widgets::end_group();
  // The whole text is one label in the tree, whatever the lines it was cut into.
  ui::Response whole =
      ui::interact(ctx, all, ui::make_id("wrapped_label", text), ui::Sense::hover());
  widgets::widget_info_text_label(ctx, whole, text);
}

// The strong colour is read from the active widget state, so a heading drawn under a style changed
// by `bare_widget_states` takes that function's `fg`.
ui::Response section_heading(ui::Context& ctx, std::string_view text) {
  const ui::FontId font = widgets::is_classic_fonts_on(ctx)
                              ? title_font(ctx, heading_classic_size)
                              : ctx.style().text_style(ui::TextStyle::Body);
  return plain_label(ctx, text, font, ctx.style().visuals.widgets.active.fg_stroke.color);
}

ui::Response classic_dialog_heading(ui::Context& ctx, std::string_view text) {
  const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
  const ui::FontId font = classic_fonts ? title_font(ctx, dialog_heading_classic)
                                        : ui::FontId::proportional(dialog_heading_plain);
  return plain_label(ctx, text, font, ctx.style().visuals.weak_text_color());
}

// Measures with the sizes 12.972973 or 13, depending on the fonts, so the result fits a caption
// painted at that same size. A text 60 points wide gives 94.
float title_caption_width(ui::Context& ctx, std::string_view text) {
  const float size = widgets::is_classic_fonts_on(ctx) ? caption_classic : caption_plain;
  return ui::text_width(ctx, text, title_font(ctx, size)) + caption_extra;
}

// Senses hovering only, so the returned response reports no clicks although the field looks like a
// drop-down.
ui::Response classic_readonly_field(ui::Context& ctx, std::string_view value_text,
                                    std::string_view hover) {
  const ClassicColours& c = classic_colours(ctx);
  const ui::Response r = ui::allocate_exact_size(
      ctx, {widgets::available_size().x, readonly_height}, ui::Sense::hover());
  widgets::widget_info_text_label(ctx, r, value_text);
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(r.rect, ui::Rounding::same(3), c[entry::disabled_fill]);
  const float cy = r.rect.center().y;
  painter.text({r.rect.min.x + 8, cy}, ui::Align2::left_center(), value_text,
               ctx.style().text_style(ui::TextStyle::Button), c[entry::disabled_text]);
  const float right = r.rect.max.x;
  // Three points of an open arrow that points down, 10 wide and 5.2 high, centred on the field's
  // height and ending 6 points before its right edge.
  const ui::Vec2 arrow[] = {
      {right - 16, cy - 2.6f}, {right - 11, cy + 2.6f}, {right - 6, cy - 2.6f}};
  painter.line(arrow, ui::Stroke{1.6f, ctx.style().visuals.text_color()});
  widgets::hover_text(ctx, r, hover);
  return r;
}

void paint_warning_icon(const ui::Painter& painter, ui::ScreenRect rect) {
  const Color amber = Color::from_rgb(244, 151, 28);
  const Color mark = Color::from_rgb(38, 38, 38);
  const float cx = rect.center().x;
  const ui::Vec2 triangle[] = {
      {cx, rect.min.y}, {rect.max.x, rect.max.y}, {rect.min.x, rect.max.y}};
  painter.polygon(triangle, amber, ui::Stroke{1, amber});
  // The bar is placed from the top edge and the dot from the bottom edge. At a height of 16 the
  // bar ends at 11 and the dot spans 12.5 to 14.7, which leaves a gap of 1.5; below a height of
  // 14.5 the two would touch.
  painter.rect_filled(ui::ScreenRect{{cx - 0.9f, rect.min.y + 5}, {cx + 0.9f, rect.min.y + 11}},
                      ui::Rounding::same(1), mark);
  painter.circle_filled({cx, rect.max.y - 2.4f}, 1.1f, mark);
}

void paint_info_icon(const ui::Painter& painter, ui::ScreenRect rect) {
  paint_warning_icon(painter, rect);
}

void paint_checkerboard(const ui::Painter& painter, ui::ScreenRect rect, ui::Color light,
                        ui::Color dark) {
  // Leaves before the loops, which would otherwise issue one rectangle for every second cell with
  // nothing to show for it.
  if (!painter.is_visible()) return;
  painter.rect_filled(rect, {}, light);
  // Counts round to the nearest whole cell: a width of 100 is 27.8 cells and gives 28 columns. A
  // width of 1.5 gives 0, and then only the light fill is drawn.
  const long columns = std::lround(rect.width() / checker_cell);
  const long rows = std::lround(rect.height() / checker_cell);
  if (columns <= 0 || rows <= 0) return;
  for (long r = 0; r < rows; ++r) {
    // Even rows begin at column 1 and odd rows at column 0; steps of two then keep row + column
    // odd throughout.
    for (long c = (r % 2 == 0) ? 1 : 0; c < columns; c += 2) {
      const ui::Vec2 at{rect.min.x + checker_cell * static_cast<float>(c),
                        rect.min.y + checker_cell * static_cast<float>(r)};
      painter.rect_filled(
          ui::ScreenRect{at + ui::Vec2{checker_inset, checker_inset},
                         at + ui::Vec2{checker_cell - checker_inset, checker_cell - checker_inset}},
          {}, dark);
    }
  }
}

// Turns one fixed arrowhead, (-5, -2.8), (0, 2.8), (5, -2.8), about `centre`. Openness 1 gives
// angle 0 and leaves the tip at (0, 2.8), pointing down; openness 0 gives minus a quarter turn and
// moves the tip to (2.8, 0), pointing right. Values between give the frames of an opening
// animation.
void section_arrow(const ui::Painter& painter, ui::Vec2 centre, float openness, ui::Color color) {
  const float theta = -(1 - openness) * std::numbers::pi_v<float> / 2;
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  const float x = centre.x;
  const float y = centre.y;
  const ui::Vec2 points[] = {{x - 5 * c + 2.8f * s, y - 2.8f * c - 5 * s},
                             {x - 2.8f * s, y + 2.8f * c},
                             {x + 5 * c + 2.8f * s, y - 2.8f * c + 5 * s}};
  painter.line(points, ui::Stroke{color.is_transparent() ? 0.0f : 1.8f, color});
}

void classic_separator_line(ui::Context& ctx) {
  const ui::Response r =
      ui::allocate_exact_size(ctx, {widgets::available_size().x, 2}, ui::Sense::hover());
  ui::Painter::current(ctx).rect_filled(r.rect, {}, classic_colours(ctx)[entry::separator_line]);
}

// Takes the full interact height from the layout but paints a line of fixed size, 0.8 wide and 16
// high, in the middle of it.
void toolbar_separator(ui::Context& ctx) {
  const ui::Response r =
      ui::allocate_exact_size(ctx, {1, ctx.style().spacing.interact_size.y}, ui::Sense::hover());
  const ui::Vec2 c = r.rect.center();
  ui::Painter::current(ctx).rect_filled(
      ui::ScreenRect{{c.x - 0.4f, c.y - 8}, {c.x + 0.4f, c.y + 8}}, {},
      classic_colours(ctx)[entry::toolbar_separator]);
}

void classic_separator(ui::Context& ctx) {
  const bool menu = in_classic_menu(ctx);
  const float spacing = menu ? 9.2f : 6.0f;
  const ui::Stroke line = menu ? ui::Stroke{1, Color::from_rgb(218, 218, 218)}
                               : ctx.style().visuals.widgets.noninteractive.bg_stroke;
  const ui::Response r =
      ui::allocate_exact_size(ctx, {widgets::available_size().x, spacing}, ui::Sense::hover());
  // The line's edges on pixel edges, so that a 1-point line is one crisp row of pixels; the
  // painter's segments run half a point below the points they are given.
  const float ppp = ctx.pixels_per_point();
  // With the centre at 100.3, a width of 1 and 2 pixels per point, the upper edge 99.8 is pixel
  // 199.6, which rounds to 200 and gives 100. The segment is then handed over at y = 100 and
  // covers 100 to 101.
  const float top = std::round((r.rect.center().y - line.width / 2) * ppp) / ppp;
  const float y = top + line.width / 2 - 0.5f;
  ui::Painter::current(ctx).line_segment({r.rect.min.x, y}, {r.rect.max.x, y}, line);
}

void button_visuals(ui::Context& ctx, ui::Style& style) {
  if (!widgets::is_classic_chrome_on(ctx) || ui::scope_enabled()) return;
  const ClassicColours& c = classic_colours(style.visuals.dark_mode);
  const float alpha = style.visuals.disabled_alpha;
  const Color under = style.visuals.panel_fill;
  // The correction assumes that the button lies on the panel fill. A fill of 63 over a panel of 38
  // at alpha 0.5 is set to 88, since 88 * 0.5 + 38 * 0.5 = 63; over another background the dimmed
  // result would differ.
  const Color text = undimmed_colour(c[entry::disabled_text], under, alpha);
  const Color fill = undimmed_colour(c[entry::disabled_fill], under, alpha);
  ui::WidgetsVisuals& w = style.visuals.widgets;
  for (ui::WidgetVisuals* look : {&w.inactive, &w.hovered, &w.active, &w.open}) {
    look->fg_stroke.color = text;
    look->weak_bg_fill = fill;
    look->bg_stroke = ui::Stroke{};
    look->expansion = 0;
  }
}

ui::Response classic_inline_text_field(ui::Context& ctx, std::string& text, ui::Id id,
                                       float width) {
  const ClassicColours& c = classic_colours(ctx);
  // The changed style lasts until `scope` is destroyed at the end of the function, so it has to
  // stay a named local that covers the adding of the edit.
  ui::StyleScope scope(ctx, [&](ui::Style& s) {
    s.spacing.button_padding = inline_padding;
    s.spacing.interact_size = inline_interact;
    bare_widget_states(s, c[entry::accent]);
    s.visuals.widgets.inactive.fg_stroke.color = c[entry::inline_text];
    s.visuals.text_edit_bg_color = c[entry::text_box_fill];
    s.visuals.selection.bg_fill = c[entry::selection_fill];
    s.visuals.selection.stroke = ui::Stroke{0, c[entry::selection_text]};
  });
  // A field not drawn in the frame before has just appeared: its text is selected whole.
  const ui::Id shown_key = id.with("inline_shown");
  const auto last = ctx.memory().get<std::uint64_t>(shown_key);
  // Last shown in pass 41 and now in pass 42, the field was there all along; last shown in 40, it
  // missed a pass and counts as new. The current pass is stored only after this test, since
  // storing it first would hide every gap.
  const bool appeared = !last || *last + 1 < ctx.pass();
  ctx.memory().insert(shown_key, ctx.pass());

  const ui::Style& s = ctx.style();
  ui::TextEdit edit(text, id);
  edit.desired_width = width;
  edit.min_size = s.spacing.interact_size;
  edit.margin = ui::Margin{inline_padding.x, inline_padding.x, 0, 0};
  // The background colour is optional in the style; it can be read without a check because the
  // scope above has just set it.
  edit.fill = *s.visuals.text_edit_bg_color;
  edit.text_color = c[entry::inline_text];
  edit.select_all = appeared;
  const ui::Response r = ui::add_text_edit(ctx, edit);
  paint_focus_ring(ctx, r);
  return r;
}

}  // namespace kinu::app::classic
