// The Classic slider row, cap and join segments and Miter field of the fill and stroke section.
#include "panels/classic_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "app/classic/number_fields.hpp"
#include "icons/option_icons.hpp"
#include "ui/access.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::panels {
namespace {

constexpr float slider_row_nudge = 1.59375f;   // down before the row
constexpr float slider_row_lift = 3.59375f;    // the slider moves up under the field by this
constexpr float slider_row_margins = 4.8f + 4.0f;
constexpr float slider_least_length = 40.0f;
constexpr float slider_height = 24.0f;
constexpr float slider_inset_ratio = 2.5f;     // the track ends height / 2.5 inside the slider
constexpr float row_field_width = 53.0f;
constexpr float line_height = 20.0f;
constexpr double log_floor = 0.1;              // the smallest positive value a logarithmic row shows

constexpr float segment_side = 24.0f;
constexpr float segment_group_width = 3 * segment_side;
constexpr float caps_left = 52.0f;
constexpr float joins_right = 72.0f;
constexpr float segment_sense_grow = 3.0f;
constexpr float segment_glyph = 15.0f;
constexpr float segment_line = 0.8f;
constexpr std::uint8_t segment_rounding = 3;

constexpr float miter_width = 80.0f;

// The segments' greys, by the theme.
ui::Color theme(bool dark, std::uint8_t d, std::uint8_t l) { return ui::Color::gray(dark ? d : l); }

double log_base(double min) { return min > 0 ? std::log10(min) : -1.0; }

struct Segment {
  std::string_view text;
  icons::OptionIcon glyph;
};
constexpr std::array<Segment, 3> cap_segments{{{"Butt cap", icons::OptionIcon::ButtCap},
                                               {"Round cap", icons::OptionIcon::RoundCap},
                                               {"Square cap", icons::OptionIcon::SquareCap}}};
constexpr std::array<Segment, 3> join_segments{{{"Miter join", icons::OptionIcon::MiterJoin},
                                                {"Round join", icons::OptionIcon::RoundJoin},
                                                {"Bevel join", icons::OptionIcon::BevelJoin}}};

// One group of three at `left`; the value clicked, if any.
std::optional<std::uint8_t> segment_group(ui::Context& ctx, ui::Id id, float left, float top, std::uint8_t selected,
                                          const std::array<Segment, 3>& segments, std::optional<std::string_view> reason) {
  const bool dark = ctx.dark_theme();
  const bool enabled = !reason;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect group = ui::ScreenRect::from_min_size({left, top}, {segment_group_width, segment_side});
  if (enabled) painter.rect_filled(group, ui::Rounding::same(segment_rounding), theme(dark, 38, 246));
  std::optional<std::uint8_t> clicked;
  for (std::uint8_t i = 0; i < 3; ++i) {
    const ui::ScreenRect square = ui::ScreenRect::from_min_size({left + segment_side * i, top}, {segment_side, segment_side});
    const ui::ScreenRect sense{{square.min.x, square.min.y - segment_sense_grow}, {square.max.x, square.max.y + segment_sense_grow}};
    const ui::Response r = ui::interact(ctx, sense, id.with(i), enabled ? ui::Sense::clicks() : ui::Sense::hover());
    const bool current = i == selected;
    widgets::widget_info_segment_button(ctx, r, segments[i].text, enabled, current);
    ui::Rounding rounding;
    if (i == 0) rounding = ui::Rounding{segment_rounding, 0, segment_rounding, 0};  // nw, ne, sw, se
    if (i == 2) rounding = ui::Rounding{0, segment_rounding, 0, segment_rounding};
    if (enabled && current) {
      painter.rect_filled(square, rounding, theme(dark, 87, 206));
    } else if (enabled && r.hovered) {
      painter.rect_filled(square, rounding, theme(dark, 47, 238));
    }
    const ui::Color glyph = !enabled  ? theme(dark, 92, 170)
                            : current ? ctx.style().visuals.widgets.active.fg_stroke.color
                                      : ctx.style().visuals.text_color();
    icons::paint_option_icon(painter, ui::ScreenRect::from_center_size(square.center(), {segment_glyph, segment_glyph}),
                             segments[i].glyph, 0, glyph);
    if (i > 0) {
      painter.rect_filled(ui::ScreenRect{{square.min.x - segment_line / 2, square.min.y}, {square.min.x + segment_line / 2, square.max.y}},
                          {}, enabled ? theme(dark, 109, 170) : theme(dark, 88, 205));
    }
    if (reason) {
      widgets::hover_text(ctx, r, *reason);
    } else {
      widgets::hover_text(ctx, r, segments[i].text);
      if (r.clicked && !current) clicked = i;
    }
  }
  painter.rect_stroke(group, ui::Rounding::same(segment_rounding),
                      ui::Stroke{segment_line, enabled ? theme(dark, 118, 150) : theme(dark, 88, 205)}, ui::StrokeKind::Inside);
  return clicked;
}

}  // namespace

std::optional<std::string_view> stroke_style_reason(bool has_stroke, const core::StrokeStyle& stroke) {
  if (!has_stroke) return no_stroke_reason;
  if (stroke.variable || stroke.taper_start > 0 || stroke.taper_end > 0) return varying_stroke_reason;
  return std::nullopt;
}

std::optional<std::string_view> miter_reason(bool has_stroke, const core::StrokeStyle& stroke) {
  if (auto reason = stroke_style_reason(has_stroke, stroke)) return reason;
  if (stroke.join != core::LineJoin::Miter) return miter_only_reason;
  return std::nullopt;
}

double miter_limit_of(double value) { return std::clamp(value, 1.0, 100.0); }

double slider_row_fraction(double value, double min, double max, bool logarithmic) {
  if (!(value > min)) return 0.0;
  if (!(value < max)) return 1.0;
  if (!logarithmic) return (value - min) / (max - min);
  const double b = log_base(min);
  return std::clamp((std::log10(value) - b) / (std::log10(max) - b), 0.0, 1.0);
}

double slider_row_value(double fraction, double min, double max, bool logarithmic) {
  const double t = std::clamp(fraction, 0.0, 1.0);
  if (t <= 0.0) return min;
  if (t >= 1.0) return max;
  if (!logarithmic) return min + t * (max - min);
  const double b = log_base(min);
  return std::clamp(std::pow(10.0, b + t * (std::log10(max) - b)), min, max);
}

double slider_row_speed(double value, double min, double max, bool logarithmic, double length) {
  if (!logarithmic) return (max - min) / length;
  const double m = min > 0 ? min : log_floor;
  return std::log(max / m) * std::max(value, m) / length;
}

ui::Response classic_slider_row(ui::Context& ctx, std::string_view label, double& value, double min, double max,
                                std::string_view suffix, bool logarithmic) {
  widgets::add_vertical_space(slider_row_nudge);
  const float avail = widgets::available_size().x;
  const float length = std::max(avail - slider_row_margins, slider_least_length);
  // First line: the label, and the number field at the right end.
  const ui::ScreenRect line = widgets::reserve_space({avail, line_height});
  const ui::Vec2 after = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos(line.min);
  const ui::Response caption_cell =
      classic::field_label_cell(ctx, label, std::max(0.0f, line.width() - row_field_width));
  widgets::set_cursor_screen_pos({line.max.x - row_field_width, line.min.y});
  double typed = value;
  ui::DragValue field = widgets::drag_value_styled_suffix(
      typed, slider_row_speed(value, min, max, logarithmic, length), widgets::field_text_format(ctx, suffix));
  field.range(min, max);
  ui::Response r = classic::classic_drag_value(ctx, std::move(field), true, row_field_width);
  widgets::set_accessible_label(ctx, r, label);
  widgets::set_labelled_by(ctx, r, caption_cell.id);
  bool changed = false;
  if (r.changed) {
    value = std::clamp(typed, min, max);
    changed = true;
  }
  // Second line: the slider, lifted under the field.
  widgets::set_cursor_screen_pos({line.min.x, after.y - slider_row_lift});
  const ui::Response s = ui::allocate_exact_size(ctx, {length, slider_height}, ui::Sense::click_and_drag(), r.id.with("slider"));
  const float inset = s.rect.height() / slider_inset_ratio;
  const float left = s.rect.min.x + inset;
  const float right = s.rect.max.x - inset;
  if (s.enabled && (s.pointer_down_on || s.dragged) && s.interact_pointer_pos && right > left) {
    const double t = std::clamp((s.interact_pointer_pos->x - left) / (right - left), 0.0f, 1.0f);
    const double next = slider_row_value(t, min, max, logarithmic);
    if (next != value) {
      value = next;
      changed = true;
    }
  }
  ui::describe(ctx.access(), s, [&] {
    return ui::WidgetInfo{ui::Role::Slider, s.enabled, std::string(label) + " slider",
                          ui::format_with_decimals(value, std::nullopt, 2), std::nullopt};
  });
  classic::SliderStyle style;
  style.knob_radius = 7.2f;
  style.ring_width = 2.2f;
  style.gap = 3.6f;
  style.track_thickness = 2.4f;
  style.fill_left = false;
  classic::classic_slider_paint(ui::Painter::current(ctx), s.rect,
                                static_cast<float>(slider_row_fraction(value, min, max, logarithmic)), style);
  if (changed) r.mark_changed();
  return r;
}

void classic_segmented_control(ui::Context& ctx, CapsAndJoins& control) {
  const ui::ScreenRect row = widgets::reserve_space({widgets::available_size().x, segment_side});
  const ui::Id id = ui::make_id("classic_segment");
  if (const auto cap = segment_group(ctx, id.with("caps"), row.min.x + caps_left, row.min.y,
                                     static_cast<std::uint8_t>(control.cap), cap_segments, control.reason)) {
    control.cap = static_cast<core::LineCap>(*cap);
    control.changed = true;
  }
  if (const auto join = segment_group(ctx, id.with("joins"), row.max.x - joins_right, row.min.y,
                                      static_cast<std::uint8_t>(control.join), join_segments, control.reason)) {
    control.join = static_cast<core::LineJoin>(*join);
    control.changed = true;
  }
}

ui::Response classic_miter_field(ui::Context& ctx, double& miter_limit, std::optional<std::string_view> reason) {
  const float label_width = ui::text_width(ctx, "Miter", ctx.style().text_style(ui::TextStyle::Body)) +
                            ctx.style().spacing.item_spacing.x;
  const ui::Response caption = classic::field_label_cell(ctx, "Miter", label_width);
  widgets::same_line(0);
  double typed = miter_limit;
  ui::DragValue field = widgets::drag_value_suffixed(typed, 0.1, "");
  const ui::Response r = classic::classic_drag_value(ctx, std::move(field), !reason, std::max(1.0f, miter_width - label_width));
  widgets::set_accessible_label(ctx, r, "Miter");
  widgets::set_labelled_by(ctx, r, caption.id);
  if (reason) {
    widgets::disabled_hover_text(ctx, r, *reason);
  } else if (r.changed) {
    miter_limit = miter_limit_of(typed);
  }
  return r;
}

}  // namespace kinu::app::panels
