// The dialogs' labels, text blocks and buttons.
#include "dialogs/rows.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "ui/text_edit.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/ui_state.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::dialogs {
namespace {

// Lower text still takes this height, so an empty line in a text block keeps its place.
constexpr float line_min_height = 18.0f;
constexpr double whole_number_speed = 0.25;
constexpr float button_min_width = 54.0f;
constexpr float label_gap_min = 6.0f;
constexpr float button_room = 10.0f;  // the row's spacing and end, per button

const ui::FontId& body(ui::Context& ctx) { return ctx.style().text_style(ui::TextStyle::Body); }

// The lines of one paragraph, broken at blanks before `width`.
void break_paragraph(ui::Context& ctx, std::string_view text, float width,
                     std::vector<std::string>& lines) {
  const ui::Painter p = ui::Painter::current(ctx);
  std::string line;
  std::size_t at = 0;
  // `<=` lets an empty paragraph run once and so yield one empty line. It also handles the empty
  // word after a trailing blank; `substr` at exactly the text's size is allowed.
  while (at <= text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // While the line is empty the word starts it without a blank, so blanks at the start of a line
    // are dropped. Doubled blanks inside a line survive, as the empty word between them adds one.
    std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
    // The line is measured with the next word already added. If "one two" is 60 wide and "one two
    // three" 110, a width of 100 ends the line after "two" and "three" starts the next. A single
    // word wider than `width` is not cut: it gets a line of its own and sticks out.
    if (!line.empty() && p.text_size(longer, body(ctx)).x > width) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = std::move(longer);
    }
    at = end + 1;
  }
  // The last line has no following word to push it, so it is added here; each paragraph gives at
  // least one line.
  lines.push_back(std::move(line));
}

}  // namespace

ui::Response text_line(ui::Context& ctx, std::string_view text, std::optional<ui::Color> colour) {
  // The text is measured first because the space must be claimed before there is a rectangle to
  // paint in. Text 14 high gets a row of 18 and is centred in it, with 2 above and below.
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, body(ctx));
  const ui::Response r =
      ui::allocate_exact_size(ctx, {size.x, std::max(size.y, line_min_height)}, ui::Sense::hover());
  ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(), text,
                                 body(ctx), colour.value_or(ctx.style().visuals.text_color()));
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

ui::Response weak_text_line(ui::Context& ctx, std::string_view text) {
  return text_line(ctx, text, ctx.style().visuals.weak_text_color());
}

void text_block(ui::Context& ctx, std::string_view text, float width,
                std::optional<ui::Color> colour) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Each piece between line feeds is wrapped on its own, so "a\n\nb" gives three lines with an
  // empty one in the middle. The last piece has no line feed after it and ends the loop. Widths
  // below 40 are treated as 40.
  while (true) {
    const std::size_t end = text.find('\n', at);
    break_paragraph(
        ctx, text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at),
        std::max(width, 40.0f), lines);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  const ui::Color c = colour.value_or(ctx.style().visuals.text_color());
  // The group gathers the rectangles of the separate lines into one. The lines themselves are not
  // named in the accessibility tree; the single label below covers them all and carries the
  // unwrapped text.
  widgets::begin_group();
  for (const std::string& line : lines) {
    const ui::Vec2 size = ui::Painter::current(ctx).text_size(line, body(ctx));
    const ui::Response r = ui::allocate_exact_size(ctx, {size.x, std::max(size.y, line_min_height)},
                                                   ui::Sense::hover());
    ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(),
                                   line, body(ctx), c);
  }
  const ui::ScreenRect all = widgets::end_group();
  // The id comes from the text, so the same block shown twice under one parent would get the same
  // id.
  const ui::Response whole =
      ui::interact(ctx, all, ui::make_id("dialog_text", text), ui::Sense::hover());
  widgets::widget_info_text_label(ctx, whole, text);
}

ui::Response dialog_whole_number(ui::Context& ctx, std::string_view name, std::uint32_t& value,
                                 std::uint32_t min, std::uint32_t max, std::string_view suffix,
                                 ui::Vec2 size) {
  // The field edits a double copy, and the caller's number is written once at the end, after
  // rounding and clamping.
  double v = value;
  ui::DragValue field = widgets::drag_value_suffixed(v, whole_number_speed, suffix);
  field.range(min, max);
  field.max_decimals = 0;
  field.id = ui::make_id("dialog_number", name);
  ui::Response r = widgets::is_classic_chrome_on(ctx)
                       ? classic::dialog_number_box(ctx, std::move(field), size.x, size.y)
                       : widgets::drag_field(ctx, std::move(field));
  widgets::set_accessible_label(ctx, r, name);
  // Rounded, then held in the range, so the cast always gets a value between `min` and `max`: 12.6
  // becomes 13.
  const double kept = std::clamp(std::round(v), static_cast<double>(min), static_cast<double>(max));
  const auto next = static_cast<std::uint32_t>(kept);
  // This replaces the field's own flag and must come before `value` is overwritten. Moving from 12
  // to 12.25 rounds back to 12 and reports nothing, while a value that arrives below `min` is
  // raised to it and reported as changed without any input.
  r.changed = next != value;
  value = next;
  return r;
}

ui::Response dialog_text_field(ui::Context& ctx, std::string_view name, std::string& text,
                               ui::Id id, ui::Vec2 size, float modern_width) {
  ui::Response r;
  if (widgets::is_classic_chrome_on(ctx)) {
    r = classic::text_field_frame(ctx, text, size.x, size.y, id);
  } else {
    ui::TextEdit edit(text, id);
    edit.margin = ui::Margin::symmetric(4, 2);
    // The edit's width is that of the text alone, so the margins are taken off: 168 with 4 on each
    // side leaves 160.
    edit.desired_width = modern_width - edit.margin.left - edit.margin.right;
    edit.fill = ctx.style().visuals.extreme_bg_color;
    edit.stroke = ctx.style().visuals.widgets.inactive.bg_stroke;
    r = ui::add_text_edit(ctx, edit);
  }
  widgets::set_accessible_label(ctx, r, name);
  return r;
}

std::optional<std::size_t> dialog_buttons(ui::Context& ctx,
                                          std::span<const classic::DialogButton> buttons) {
  if (widgets::is_classic_chrome_on(ctx)) {
    // The row fills the window's width, so the window is first made as wide as the buttons.
    float total = 0;
    // The sum adds `button_room` for each button: two buttons of 54 reserve 54 + 54 + 2 * 10 =
    // 128. The reservation has no height and must come before the row, which is laid out in the
    // width it finds.
    for (const classic::DialogButton& b : buttons)
      total += widgets::classic_dialog_button_width(ctx, b.label, button_min_width);
    widgets::reserve_space({total + button_room * static_cast<float>(buttons.size()), 0});
    return classic::dialog_button_row(ctx, buttons);
  }
  std::optional<std::size_t> clicked;
  // The loop does not stop at a click, so the remaining buttons are still drawn in that frame. The
  // index passed in is the position in `buttons`, the same numbering callers use to tell the
  // buttons apart.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) widgets::same_line();
    widgets::strip_button(clicked, ctx, i, buttons[i]);
  }
  return clicked;
}

void grid_label(ui::Context& ctx, std::string_view text, float column) {
  // The blank cell fills the column and leaves no gap, so the control starts exactly at `column`.
  if (text.empty()) {
    widgets::reserve_space({column, 1});
    widgets::same_line(0);
    return;
  }
  const ui::Response r = text_line(ctx, text);
  // The gap is whatever the label leaves of the column. For a column of 120, a label of 80 gets a
  // gap of 40; a label of 118 gets the minimum of 6, so its control starts at 124 instead of
  // touching the text.
  widgets::same_line(std::max(label_gap_min, column - r.rect.width()));
}

ui::Response push_button(ui::Context& ctx, std::string_view text, bool enabled) {
  return widgets::classic_dialog_button(ctx, text, 1, enabled, 0);
}

}  // namespace kinu::app::dialogs
