// The items of the frame's one-line bars in the toolkit's look.
#include "workspace/bar_row.hpp"

#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::workspace {
namespace {

// Draws the pieces of a one-line bar. Each item measures its text first, reserves a rectangle of
// that width and the shared row height, then paints inside the returned rectangle and registers
// its text for accessibility; the separator has no text and only draws its line. BarRow keeps the
// items on one line, and its next() has to run before each item, the first included.
constexpr float text_padding_x = 6.0f;
constexpr float separator_gap = 4.0f;
constexpr float separator_inset = 2.0f;

// Measuring and painting both take the font from here, so the reserved width fits the painted
// text.
const ui::FontId& body_font(ui::Context& ctx) {
  return ctx.style().text_style(ui::TextStyle::Body);
}
float row_height(ui::Context& ctx) { return ctx.style().spacing.interact_size.y; }

}  // namespace

// The first call only clears the flag, so a row starts where the layout cursor already stands.
void BarRow::next() {
  if (!first) widgets::same_line();
  first = false;
}

ui::Response bar_selectable(ui::Context& ctx, ui::Id id, std::string_view text, bool selected) {
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, body_font(ctx));
  // Text 40 wide reserves 40 + 2 * 6 = 52, and the text then starts 6 in from the left edge.
  const ui::Response r = ui::allocate_exact_size(
      ctx, {size.x + 2 * text_padding_x, row_height(ctx)}, ui::Sense::clicks(), id);
  const ui::Painter painter = ui::Painter::current(ctx);
  // The backdrop goes down before the text, and it also yields the text colour that suits the
  // state.
  const ui::Color colour = widgets::paint_selectable_backdrop(ctx, r, selected);
  painter.text({r.rect.min.x + text_padding_x, r.rect.center().y}, ui::Align2::left_center(), text,
               body_font(ctx), colour);
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, selected);
  return r;
}

ui::Response bar_small_button(ui::Context& ctx, ui::Id id, std::string_view text) {
  const ui::Style& style = ctx.style();
  const ui::FontId& font = style.text_style(ui::TextStyle::Button);
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, font);
  const ui::Response r = ui::allocate_exact_size(ctx, {size.x + 2 * separator_gap, row_height(ctx)},
                                                 ui::Sense::clicks(), id);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  // Pressed wins over hovered, since a button held down is usually hovered as well.
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(r.rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  painter.text(r.rect.center(), ui::Align2::center_center(), text, font, look.fg_stroke.color);
  widgets::widget_info_button_text(ctx, r, text);
  return r;
}

void bar_separator(ui::Context& ctx) {
  // The width is 4 + 1 + 4 = 9, which leaves 4 free on either side of the line.
  const ui::Response r =
      ui::allocate_exact_size(ctx, {2 * separator_gap + 1, row_height(ctx)}, ui::Sense::hover());
  const float x = r.rect.center().x;
  ui::Painter::current(ctx).line_segment(
      {x, r.rect.min.y + separator_inset}, {x, r.rect.max.y - separator_inset},
      ui::Stroke{1, ctx.style().visuals.widgets.noninteractive.bg_stroke.color});
}

ui::Response bar_label(ui::Context& ctx, std::string_view text, ui::Color colour, ui::Sense sense,
                       ui::Id id) {
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, body_font(ctx));
  const ui::Vec2 room{size.x, row_height(ctx)};
  // An id of value 0 is the default argument and means the caller gave none.
  const ui::Response r = id.value == 0 ? ui::allocate_exact_size(ctx, room, sense)
                                       : ui::allocate_exact_size(ctx, room, sense, id);
  ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(), text,
                                 body_font(ctx), colour);
  // A clickable label is announced as a button, a plain one as text.
  if (sense.click) {
    widgets::widget_info_button_text(ctx, r, text);
  } else {
    widgets::widget_info_text_label(ctx, r, text);
  }
  return r;
}

}  // namespace kinu::app::workspace
