// Drag fields, the Classic number field and the slider bodies.
#include "widgets/drag_field.hpp"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "text.hpp"
#include "ui/painter.hpp"
#include "ui/slider.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::widgets {
namespace {

using ui::Color;

// The Classic number field's underline and focus ring.
constexpr float underline_top = 6.4f;  // below the field's vertical middle
// The difference makes the underline 0.8 points thick.
constexpr float underline_bottom = 7.2f;
constexpr float focus_ring_width = 1.6f;
constexpr float focus_ring_rounding = 3.0f;

constexpr float slider_gap = 4.8125f;
constexpr double slider_smallest_positive = 0.1;

// Combined with a field's id, this keys the number of the pass in which Escape ended its editing.
constexpr std::string_view escape_mark = "escape_mark";

// The body joins the line of the item before it, so the caller must have placed one;
// begin_slider_row supplies an empty one where there is none.
ui::Response slider_over(ui::Context& ctx, double& value, double min, double max, bool logarithmic,
                         bool whole) {
  ImGui::SameLine(0.0f, slider_gap);
  ui::Slider s(value, min, max);
  s.logarithmic = logarithmic;
  s.smallest_positive = slider_smallest_positive;
  if (whole) {
    s.step = 1;
    s.max_decimals = 0;
  }
  return ui::add_slider(ctx, s);
}

// The slider works on a double, which holds whole numbers exactly only up to 2^53. Writing back
// only on a change keeps a larger 64-bit value intact while the user leaves it alone.
template <class Unsigned>
ui::Response unsigned_slider(ui::Context& ctx, Unsigned& value, Unsigned min, Unsigned max,
                             bool logarithmic) {
  double v = static_cast<double>(value);
  ui::Response r =
      slider_over(ctx, v, static_cast<double>(min), static_cast<double>(max), logarithmic, true);
  if (r.changed) value = slider_unsigned_value<Unsigned>(v);
  return r;
}

}  // namespace

ui::DragValue drag_value_suffixed(double& value, double speed, std::string_view suffix) {
  return drag_value_styled_suffix(value, speed, ui::RichText(std::string(suffix)));
}

// The description is bound to `value`, which must stay alive until the field has been added. The
// parser instead keeps its own copy of the number.
ui::DragValue drag_value_styled_suffix(double& value, double speed, ui::RichText suffix) {
  ui::DragValue field(value);
  field.clamp_existing =
      false;  // unbounded until the caller sets a range, and never clamped when shown
  field.speed = speed;
  field.suffix = std::move(suffix);
  field.formatter = [](double v) { return prefs::format_decimal_trimmed(v); };
  // Read against the value as it was when the description was built.
  field.parser = [start = value](std::string_view text) {
    return prefs::decimal_text_equals(start, text);
  };
  return field;
}

ui::Response drag_field(ui::Context& ctx, ui::DragValue field) {
  const ui::Response r = ui::add_drag_value(ctx, std::move(field));
  // The scrub pointer is asked for only while a drag would change the number; once the field has
  // focus it is being edited as text.
  if ((r.hovered || r.dragged) && r.enabled && !r.has_focus)
    pointer_asked_set(ctx, PointerRequest::of(PointerKind::Scrub));
  return r;
}

// `field_at` is measured from the caption's left edge, so fields line up under labels of different
// lengths. With the caption at 20 and `field_at` 80, the field starts at 100 whether the label is
// 30 or 60 wide.
bool labelled_drag_field(ui::Context& ctx, std::string_view label, double& value,
                         std::string_view suffix, std::optional<float> field_at) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(label, font);
  const ui::Response caption = ui::allocate_exact_size(
      ctx, {size.x, std::max(size.y, ctx.style().spacing.interact_size.y)}, ui::Sense::hover());
  ui::Painter::current(ctx).text({caption.rect.min.x, caption.rect.center().y},
                                 ui::Align2::left_center(), label, font,
                                 ctx.style().visuals.text_color());
  widget_info_text_label(ctx, caption, label);
  same_line();
  // Must follow same_line, which would otherwise put the field right after the caption again.
  if (field_at) set_cursor_screen_pos({caption.rect.min.x + *field_at, caption.rect.min.y});
  const ui::Response field = drag_field(ctx, drag_value_suffixed(value, 1.0, suffix));
  set_accessible_label(ctx, field, label);
  set_labelled_by(ctx, field, caption.id);
  return caption.changed || field.changed;
}

// Records where the number is drawn, for the hover underline. Set the suffix first, because its
// width is measured here. The callbacks share ownership of the span, so it outlives the caller's
// pointer if need be.
ui::DragValue classic_number_field(ui::Context& ctx, std::shared_ptr<ValueSpan> span,
                                   ui::DragValue field) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Button);
  const float suffix_width =
      field.suffix.empty() ? 0.0f : ui::rich_text_size(ctx, field.suffix, font).x;
  field.on_text_begin = [span](float x) { span->left = x; };
  // The reported end includes the suffix: an end at 140 with a suffix 12 wide stores 128, so the
  // underline stops at the number.
  field.on_text_end = [span, suffix_width](float x) { span->right = x - suffix_width; };
  return field;
}

// Typed text reaches the value only when editing ends, and a value outside the range is not
// clamped merely by being shown.
ui::Response number_field_state(ui::Context& ctx, ui::DragValue field) {
  field.update_while_editing = false;
  field.clamp_existing = false;
  ui::Response r = ui::add_drag_value(ctx, std::move(field));
  const ui::Id mark = r.id.with(escape_mark);
  const bool escape = ImGui::IsKeyPressed(static_cast<int>(ui::Key::Escape), false);
  // Escape ends the editing in this pass, but a change may be reported in the next one. Escape in
  // pass 41 stores 41; pass 42 finds 41 + 1 and drops the report; from pass 43 on the old mark has
  // no effect.
  if (r.lost_focus && escape) {
    ctx.memory().insert(mark, ctx.pass());
  } else if (const auto at = ctx.memory().get<std::uint64_t>(mark); at && *at + 1 == ctx.pass()) {
    r.changed = false;
  }
  if ((r.hovered || r.dragged) && r.enabled && !r.has_focus)
    pointer_asked_set(ctx, PointerRequest::of(PointerKind::Scrub));
  return r;
}

// Call it after the field has been added in the same frame, since the span is filled while the
// field draws its text. Focus wins over hover, so the ring and the underline never show together.
void number_field_focus_frame(ui::Context& ctx, const ui::Response& field, const ValueSpan& span,
                              ui::Color color) {
  const ui::Painter painter = ui::Painter::current(ctx);
  if (field.has_focus) {
    const Color ring = by_theme(ctx.style().visuals.dark_mode, 0x54a3f6, 0x005fbe);
    painter.rect_stroke(field.rect, ui::Rounding::from_points(focus_ring_rounding),
                        ui::Stroke{focus_ring_width, ring}, ui::StrokeKind::Outside);
  } else if (field.hovered && ui::scope_enabled()) {
    // For a field centred at y 50 the line runs from 56.4 to 57.2.
    const float cy = field.rect.center().y;
    painter.rect_filled(
        ui::ScreenRect{{span.left, cy + underline_top}, {span.right, cy + underline_bottom}}, {},
        color);
  }
}

ui::RichText field_text_format(ui::Context& ctx, std::string_view suffix) {
  if (!is_classic_chrome_on(ctx)) return ui::RichText(std::string(suffix));
  // The comparison ignores surrounding white space, so " px" disappears too. Other suffixes are
  // appended untrimmed and keep their spacing.
  if (core::trim_white_space(suffix) == "px") return {};
  ui::RichText out;
  out.append(std::string(suffix), by_theme(ctx.style().visuals.dark_mode, 0xcdcdcd, 0x464646));
  return out;
}

// Drops the fraction and saturates at both ends. For 8 bits the limit is 256: 255.9 gives 255, 300
// gives 255 and -3 gives 0. For 64 bits the maximum rounds up to 2^64 as a double and adding 1
// leaves it there, so the test below still stops each value that would not fit.
template <class Unsigned>
Unsigned slider_unsigned_value(double v) {
  // Compared as doubles before converting: a double beyond the type's range does not convert.
  constexpr double past_max = static_cast<double>(std::numeric_limits<Unsigned>::max()) + 1.0;
  // Written as a negation so that NaN, which fails every comparison, gives 0 as well.
  if (!(v > 0)) return 0;
  if (v >= past_max) return std::numeric_limits<Unsigned>::max();
  return static_cast<Unsigned>(v);
}
// The template's body is in this source file, so other files can use only the types instantiated
// here; a new type needs its own line.
template std::uint8_t slider_unsigned_value<std::uint8_t>(double);
template std::uint32_t slider_unsigned_value<std::uint32_t>(double);
template std::uint64_t slider_unsigned_value<std::uint64_t>(double);

ui::Response slider_body(ui::Context& ctx, double& value, double min, double max,
                         bool logarithmic) {
  return slider_over(ctx, value, min, max, logarithmic, false);
}

ui::Response slider_body(ui::Context& ctx, float& value, float min, float max, bool logarithmic) {
  // A stored float slides and shows as the short decimal it reads as (0.45, not 0.44999998807…).
  char text[32];
  // The shortest text that reads back as the same float is parsed again as a double: the float
  // nearest 0.45 is written "0.45" and becomes the double 0.45. An untouched value is not written
  // back.
  const auto written = std::to_chars(text, text + sizeof text, value);
  double v = value;
  std::from_chars(text, written.ptr, v);
  ui::Response r = slider_over(ctx, v, min, max, logarithmic, false);
  // The slider keeps the value inside the float range, so the conversion rounds to the nearest
  // float.
  if (r.changed) value = static_cast<float>(v);
  return r;
}

// Call it right before a slider body that has no item to its left. From a cursor at 100 the empty
// item lands at 95.1875, and the body's gap of 4.8125 brings it back to 100.
void begin_slider_row() {
  // An empty item one gap to the left, for the body to join on the same line.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() - slider_gap);
  ImGui::Dummy(ImVec2(0, 0));
}

ui::Response slider_body(ui::Context& ctx, std::uint8_t& value, std::uint8_t min, std::uint8_t max,
                         bool logarithmic) {
  return unsigned_slider(ctx, value, min, max, logarithmic);
}
ui::Response slider_body(ui::Context& ctx, std::uint32_t& value, std::uint32_t min,
                         std::uint32_t max, bool logarithmic) {
  return unsigned_slider(ctx, value, min, max, logarithmic);
}
ui::Response slider_body(ui::Context& ctx, std::uint64_t& value, std::uint64_t min,
                         std::uint64_t max, bool logarithmic) {
  return unsigned_slider(ctx, value, min, max, logarithmic);
}

}  // namespace kinu::app::widgets
