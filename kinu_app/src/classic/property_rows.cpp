// The labelled rows, number rows, slider rows and the caps and joins segments of the property
// sections.
#include "classic/property_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "icons/option_icons.hpp"
#include "icons/pictures.hpp"
#include "ui/access.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Draws the rows of the property panels in one pass per call: reserve space at the layout cursor,
// sense the pointer, write an edited value back through the caller's reference, then paint from
// the new value. Slider rows choose by the chrome setting between the toolkit's slider and
// classic_slider_row, where a number field and a slider edit one value and slider_row_fraction and
// slider_row_value turn it into a knob position and back. Labelled rows place a caption and hand
// the rest to a callback. The icon buttons share one frame that senses, describes and fills, and
// then put their glyph on top. No state is kept here between calls; widgets are told apart by
// their ids alone.
constexpr float slider_row_nudge = 1.59375f;  // down before the row
constexpr float slider_row_lift = 3.59375f;   // the slider moves up under the field by this
constexpr float slider_row_margins = 4.8f + 4.0f;
constexpr float slider_least_length = 40.0f;
constexpr float line_height = 20.0f;
constexpr double log_floor = 0.1;  // the smallest positive value a logarithmic row shows

constexpr float segment_side = 24.0f;
constexpr float segment_group_width = 3 * segment_side;
constexpr float caps_left = 52.0f;
// Equal to segment_group_width, so the joins end flush with the row's right edge. The caps cover
// 52 to 124 from the left, so the two groups stay apart only in a row at least 196 points wide.
constexpr float joins_right = 72.0f;
constexpr float segment_sense_grow = 3.0f;
constexpr float segment_glyph = 15.0f;
constexpr float segment_line = 0.8f;
constexpr std::uint8_t segment_rounding = 3;

// The segments' greys, by the theme.
ui::Color theme(bool dark, std::uint8_t d, std::uint8_t l) { return ui::Color::gray(dark ? d : l); }

// The exponent at the left end of a logarithmic track. The −1 is log10 of log_floor, so the two
// must change together: the knob position uses this exponent and the drag speed uses log_floor
// itself. A minimum of 100 gives 2.
double log_base(double min) { return min > 0 ? std::log10(min) : -1.0; }

struct Segment {
  std::string_view text;
  icons::OptionIcon glyph;
};
// A segment's position is its value: segment_group compares it with `selected` and returns it, and
// classic_segmented_control casts it to core::LineCap. The order must therefore follow that enum's
// values 0, 1 and 2.
constexpr std::array<Segment, 3> cap_segments{{{"Butt cap", icons::OptionIcon::ButtCap},
                                               {"Round cap", icons::OptionIcon::RoundCap},
                                               {"Square cap", icons::OptionIcon::SquareCap}}};
// Ordered by the values of core::LineJoin, for the same reason as the caps.
constexpr std::array<Segment, 3> join_segments{{{"Miter join", icons::OptionIcon::MiterJoin},
                                                {"Round join", icons::OptionIcon::RoundJoin},
                                                {"Bevel join", icons::OptionIcon::BevelJoin}}};

// One group of three at `left`; the value clicked, if any.
std::optional<std::uint8_t> segment_group(ui::Context& ctx, ui::Id id, float left, float top,
                                          std::uint8_t selected,
                                          const std::array<Segment, 3>& segments,
                                          std::optional<std::string_view> reason) {
  const bool dark = ctx.dark_theme();
  const bool enabled = !reason;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect group =
      ui::ScreenRect::from_min_size({left, top}, {segment_group_width, segment_side});
  // The background goes down first so that the selected and hovered fills cover it. A disabled
  // group gets no fill and shows the panel behind its outline.
  if (enabled)
    painter.rect_filled(group, ui::Rounding::same(segment_rounding), theme(dark, 38, 246));
  std::optional<std::uint8_t> clicked;
  for (std::uint8_t i = 0; i < 3; ++i) {
    const ui::ScreenRect square =
        ui::ScreenRect::from_min_size({left + segment_side * i, top}, {segment_side, segment_side});
    // The pointer area is taller than the painted square, 30 points against 24, but no wider, so
    // neighbouring segments don't compete for a click.
    const ui::ScreenRect sense{{square.min.x, square.min.y - segment_sense_grow},
                               {square.max.x, square.max.y + segment_sense_grow}};
    // A disabled segment still senses hovering, because the reason is shown as its hover text;
    // without a click sense it can't report a selection.
    const ui::Response r =
        ui::interact(ctx, sense, id.with(i), enabled ? ui::Sense::clicks() : ui::Sense::hover());
    const bool current = i == selected;
    widgets::widget_info_segment_button(ctx, r, segments[i].text, enabled, current);
    // Only the group's outer corners are rounded. The middle segment keeps the default rounding,
    // so its fill meets its neighbours without gaps.
    ui::Rounding rounding;
    if (i == 0)
      rounding = ui::Rounding{segment_rounding, 0, segment_rounding, 0};  // nw, ne, sw, se
    if (i == 2) rounding = ui::Rounding{0, segment_rounding, 0, segment_rounding};
    if (enabled && current) {
      painter.rect_filled(square, rounding, theme(dark, 87, 206));
    } else if (enabled && r.hovered) {
      painter.rect_filled(square, rounding, theme(dark, 47, 238));
    }
    const ui::Color glyph = !enabled  ? theme(dark, 92, 170)
                            : current ? ctx.style().visuals.widgets.active.fg_stroke.color
                                      : ctx.style().visuals.text_color();
    icons::paint_option_icon(
        painter, ui::ScreenRect::from_center_size(square.center(), {segment_glyph, segment_glyph}),
        segments[i].glyph, 0, glyph);
    // The divider straddles the shared edge, 0.4 points to either side. It is painted after the
    // fills of both segments it separates, so neither covers it; the first segment has none
    // because the outline closes that side.
    if (i > 0) {
      painter.rect_filled(ui::ScreenRect{{square.min.x - segment_line / 2, square.min.y},
                                         {square.min.x + segment_line / 2, square.max.y}},
                          {}, enabled ? theme(dark, 109, 170) : theme(dark, 88, 205));
    }
    if (reason) {
      widgets::hover_text(ctx, r, *reason);
    } else {
      widgets::hover_text(ctx, r, segments[i].text);
      // Clicking the selected segment returns nothing, so the caller doesn't report a change that
      // changed nothing.
      if (r.clicked && !current) clicked = i;
    }
  }
  // The outline comes last, over the fills and divider ends that reach the group's edge.
  painter.rect_stroke(
      group, ui::Rounding::same(segment_rounding),
      ui::Stroke{segment_line, enabled ? theme(dark, 118, 150) : theme(dark, 88, 205)},
      ui::StrokeKind::Inside);
  return clicked;
}

// A label in a cell of its own width × `height` at the cursor.
ui::Response text_cell(ui::Context& ctx, std::string_view text, float height) {
  const ui::ScreenRect cell = widgets::reserve_space({widgets::text_width(ctx, text), height});
  return label_in_rect(ctx, text, cell);
}

// The toolkit's slider with the label after it, named by the label, on a line of its own.
template <class T>
ui::Response plain_slider_row(ui::Context& ctx, std::string_view label, T& value, T min, T max,
                              bool logarithmic) {
  widgets::IdScope scope(ui::make_id("slider_row", label));
  widgets::begin_slider_row();
  ui::Response r = widgets::slider_body(ctx, value, min, max, logarithmic);
  widgets::set_accessible_label(ctx, r, label);
  widgets::same_line();
  // The label's cell takes its height from the slider's response, so the slider has to be placed
  // first.
  text_cell(ctx, label, r.rect.height());
  return r;
}

// A whole-numbered value through the Classic row, stored back clamped to its type's range.
template <class Unsigned>
ui::Response whole_slider_row(ui::Context& ctx, std::string_view label, Unsigned& value,
                              Unsigned min, Unsigned max) {
  if (!widgets::is_classic_chrome_on(ctx))
    return plain_slider_row(ctx, label, value, min, max, false);
  double v = static_cast<double>(value);
  const ui::Response r = classic_slider_row(ctx, label, v, static_cast<double>(min),
                                            static_cast<double>(max), "", false, true);
  // Writing back only on a change leaves a stored value that lies outside the range alone until
  // the user edits it. The clamp must come before the cast, since converting a double that the
  // unsigned type can't hold is undefined.
  if (r.changed)
    value =
        static_cast<Unsigned>(std::clamp(v, static_cast<double>(min), static_cast<double>(max)));
  return r;
}

}  // namespace

double slider_row_fraction(double value, double min, double max, bool logarithmic) {
  // The two end tests also protect the divisions below: past them min < value < max holds, so an
  // empty range never divides by zero. Written negated, the first test sends NaN to 0 as well.
  if (!(value > min)) return 0.0;
  if (!(value < max)) return 1.0;
  if (!logarithmic) return (value - min) / (max - min);
  const double b = log_base(min);
  // With a range of 0 to 100 the base is −1, so a value of 1 sits at (0 + 1) / (2 + 1), a third of
  // the way. A value between 0 and 0.1 would come out negative, and the clamp holds it at 0.
  return std::clamp((std::log10(value) - b) / (std::log10(max) - b), 0.0, 1.0);
}

double slider_row_value(double fraction, double min, double max, bool logarithmic) {
  const double t = std::clamp(fraction, 0.0, 1.0);
  // The ends are returned exactly instead of through pow, which could miss them by rounding and
  // can't produce 0 at all. A logarithmic row starting at 0 therefore steps from 0 to just above
  // 0.1 as the knob leaves the left end.
  if (t <= 0.0) return min;
  if (t >= 1.0) return max;
  if (!logarithmic) return min + t * (max - min);
  const double b = log_base(min);
  // Undoes the logarithmic fraction: a third of the way along 0 to 100 gives 10^(−1 + 1) = 1. The
  // clamp needs min ≤ max.
  return std::clamp(std::pow(10.0, b + t * (std::log10(max) - b)), min, max);
}

double slider_row_speed(double value, double min, double max, bool logarithmic, double length) {
  // Value per point of pointer travel: 0 to 100 over 200 points gives 0.5. The length must not be
  // 0; classic_slider_row passes at least 40.
  if (!logarithmic) return (max - min) / length;
  const double m = min > 0 ? min : log_floor;
  // The slope of the logarithmic curve at the current value, so the speed grows with the value: 1
  // to 100 over 200 points moves about 0.23 per point at 10 and about 2.3 at 100. Taking at least
  // `m` keeps the field draggable when the value is 0.
  return std::log(max / m) * std::max(value, m) / length;
}

ui::Response classic_slider_row(ui::Context& ctx, std::string_view label, double& value, double min,
                                double max, std::string_view suffix, bool logarithmic, bool whole) {
  const auto stored = [&](double v) {
    // Both edits pass through here before they reach `value`. Rounding follows the clamp, so a
    // whole row needs whole bounds: a maximum of 2.6 would store 3.
    return whole ? std::round(std::clamp(v, min, max)) : std::clamp(v, min, max);
  };
  widgets::add_vertical_space(slider_row_nudge);
  const float avail = widgets::available_size().x;
  // 200 available points give a slider of 191.2. In a very narrow panel it stays 40 long, even if
  // that is wider than the panel.
  const float length = std::max(avail - slider_row_margins, slider_least_length);
  // First line: the label, and the number field at the right end.
  const ui::ScreenRect line = widgets::reserve_space({avail, line_height});
  // The full line is reserved first and the position below it remembered; the cursor then goes
  // back so that the label and the field can be placed inside the line.
  const ui::Vec2 after = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos(line.min);
  const ui::Response caption_cell =
      field_label_cell(ctx, label, std::max(0.0f, line.width() - number_row_field_width));
  widgets::set_cursor_screen_pos({line.max.x - number_row_field_width, line.min.y});
  // The field edits a copy, so an unclamped or unrounded number never reaches the caller's value.
  double typed = value;
  const NumberFieldCapture field{typed, slider_row_speed(value, min, max, logarithmic, length),
                                 min,   max,
                                 label, caption_cell.id,
                                 suffix};
  ui::Response r = whole ? whole_number_field_body(ctx, field) : number_field_body(ctx, field);
  bool changed = false;
  if (r.changed) {
    value = stored(typed);
    changed = true;
  }
  // Second line: the slider, lifted under the field.
  widgets::set_cursor_screen_pos({line.min.x, after.y - slider_row_lift});
  // Deriving the id from the field's keeps the slider a separate widget for pointer handling while
  // still tying it to its row.
  const ui::Response s = ui::allocate_exact_size(ctx, {length, slider_height},
                                                 ui::Sense::click_and_drag(), r.id.with("slider"));
  // 24 / 2.5 = 9.6 points. This has to match the track ends that classic_slider_paint uses, or the
  // knob would not sit under the pointer.
  const float inset = s.rect.height() / slider_inset_ratio;
  const float left = s.rect.min.x + inset;
  const float right = s.rect.max.x - inset;
  // Accepting a press as well as a drag makes the knob jump to the pointer at once. The last test
  // keeps the division below from a track without length.
  if (s.enabled && (s.pointer_down_on || s.dragged) && s.interact_pointer_pos && right > left) {
    const double t = std::clamp((s.interact_pointer_pos->x - left) / (right - left), 0.0f, 1.0f);
    const double next = stored(slider_row_value(t, min, max, logarithmic));
    // Only a real move counts, so holding the pointer still doesn't report a change on each frame.
    if (next != value) {
      value = next;
      changed = true;
    }
  }
  // Described after both edits, so assistive tools get the value as it now stands.
  ui::describe(ctx.access(), s, [&] {
    return ui::WidgetInfo{ui::Role::Slider, s.enabled, std::string(label) + " slider",
                          ui::format_with_decimals(value, std::nullopt, 2), std::nullopt};
  });
  SliderStyle style;
  style.knob_radius = 7.2f;
  style.ring_width = 2.2f;
  style.gap = 3.6f;
  style.track_thickness = 2.4f;
  style.fill_left = false;
  // Painted from the updated value, so the knob follows the pointer within the same frame. The
  // number field has already been drawn by now and shows a slider drag on the next one.
  classic_slider_paint(ui::Painter::current(ctx), s.rect,
                       static_cast<float>(slider_row_fraction(value, min, max, logarithmic)),
                       style);
  // The slider's change is folded into the field's response, so callers need to look at one
  // response only.
  if (changed) r.mark_changed();
  return r;
}

float row_content_offset(float label_width, float column) {
  // Only the gap is rounded, not the sum. A 40-point label in a 58-point column gets a gap of 18;
  // an 80-point label gets none, and the control starts right at its end.
  return label_width + round_to_32nd(std::max(0.0f, column - label_width));
}

ui::Response labelled_row(ui::Context& ctx, std::string_view label, float column, float height,
                          const RowContent& content) {
  if (!widgets::is_classic_chrome_on(ctx)) {
    const ui::Response caption = text_cell(ctx, label, ctx.style().spacing.interact_size.y);
    widgets::same_line();
    const ui::Response r = content(ctx);
    widgets::set_labelled_by(ctx, r, caption.id);
    return r;
  }
  const float avail = widgets::available_size().x;
  const ui::Vec2 start = widgets::cursor_screen_pos();
  const float label_width = widgets::text_width(ctx, label);
  const ui::Response caption =
      label_in_rect(ctx, label, ui::ScreenRect::from_min_size(start, {label_width, height}));
  widgets::set_cursor_screen_pos({start.x + row_content_offset(label_width, column), start.y});
  const ui::Response r = content(ctx);
  // The caption is drawn before the control exists, so the two can be linked only once the content
  // has returned its response.
  widgets::set_labelled_by(ctx, r, caption.id);
  // The row keeps its height whatever the control took.
  widgets::set_cursor_screen_pos(start);
  widgets::reserve_space({avail, height});
  return r;
}

ui::Response properties_row_pair(ui::Context& ctx, std::string_view label, float column,
                                 float height, const NumberRow& row) {
  return labelled_row(ctx, label, column, height, [&](ui::Context& c) {
    double typed = row.value;
    ui::DragValue field = widgets::drag_value_styled_suffix(
        typed, row.speed, widgets::field_text_format(c, row.suffix));
    // A single bound is enough: the open side becomes infinite. With neither bound the field's
    // range is left untouched.
    if (row.min || row.max) {
      field.range(row.min.value_or(-std::numeric_limits<double>::infinity()),
                  row.max.value_or(std::numeric_limits<double>::infinity()));
    }
    field.max_decimals = row.decimals;
    const ui::Response r =
        classic_drag_value(c, std::move(field), row.enabled, number_row_field_width);
    widgets::set_accessible_label(c, r, label);
    // `row` is const, but its value is a reference, so this writes to the caller's number, and
    // only after an edit.
    if (r.changed) row.value = typed;
    return r;
  });
}

ui::Response slider_log_row(ui::Context& ctx, std::string_view label, double& value, double min,
                            double max, std::string_view suffix, bool logarithmic) {
  if (!widgets::is_classic_chrome_on(ctx))
    return plain_slider_row(ctx, label, value, min, max, logarithmic);
  return classic_slider_row(ctx, label, value, min, max, suffix, logarithmic);
}

ui::Response slider_log_row_b(ui::Context& ctx, std::string_view label, float& value, float min,
                              float max, bool logarithmic) {
  if (!widgets::is_classic_chrome_on(ctx))
    return plain_slider_row(ctx, label, value, min, max, logarithmic);
  double v = value;
  const ui::Response r = classic_slider_row(ctx, label, v, min, max, "", logarithmic);
  // Narrowed back to float only after a change, so merely drawing the row never rewrites the
  // value.
  if (r.changed) value = static_cast<float>(v);
  return r;
}

ui::Response tool_option_slider_a(ui::Context& ctx, std::string_view label, std::uint8_t& value,
                                  std::uint8_t min, std::uint8_t max) {
  return whole_slider_row(ctx, label, value, min, max);
}

ui::Response tool_option_slider_b(ui::Context& ctx, std::string_view label, std::uint32_t& value,
                                  std::uint32_t min, std::uint32_t max) {
  return whole_slider_row(ctx, label, value, min, max);
}

void classic_segmented_control(ui::Context& ctx, CapsAndJoins& control) {
  const ui::ScreenRect row = widgets::reserve_space({widgets::available_size().x, segment_side});
  // The id is the same on every call; "caps" and "joins" keep equally numbered segments of the two
  // groups apart.
  const ui::Id id = ui::make_id("classic_segment");
  if (const auto cap =
          segment_group(ctx, id.with("caps"), row.min.x + caps_left, row.min.y,
                        static_cast<std::uint8_t>(control.cap), cap_segments, control.reason)) {
    control.cap = static_cast<core::LineCap>(*cap);
    // `changed` is set here but never cleared, so the caller has to pass it in as false to learn
    // about this call.
    control.changed = true;
  }
  if (const auto join =
          segment_group(ctx, id.with("joins"), row.max.x - joins_right, row.min.y,
                        static_cast<std::uint8_t>(control.join), join_segments, control.reason)) {
    control.join = static_cast<core::LineJoin>(*join);
    control.changed = true;
  }
}

ui::Color icon_button_glyph_colour(bool dark, bool enabled) {
  if (enabled) return dark ? ui::Color::gray(235) : ui::Color::gray(25);
  // The same grey at 30 %: each channel × 0.3 + 0.5, alpha 77 (premultiplied).
  const int grey = dark ? 235 : 25;
  // Done in whole numbers: 235 gives 710 / 10 = 71 and 25 gives 80 / 10 = 8. Both stay below the
  // alpha of 77, as premultiplied channels must.
  const auto dim = static_cast<std::uint8_t>((grey * 3 + 5) / 10);  // grey × 0.3, rounded
  return ui::Color::from_premultiplied(dim, dim, dim, 77);
}

namespace {

// The rectangle senses clicks only while enabled; the fill and the hover text by the state.
ui::Response icon_button_frame(ui::Context& ctx, ui::ScreenRect rect, const IconButton& b,
                               std::optional<bool> toggle_on) {
  const bool enabled = !b.disabled_reason;
  const ui::Response r =
      ui::interact(ctx, rect, b.id, enabled ? ui::Sense::clicks() : ui::Sense::hover());
  // Tests whether a toggle state was given, not whether it is on: a toggle that is off is still
  // described as a check box, while the plain buttons pass no state.
  if (toggle_on) {
    widgets::widget_info_with_role(ctx, r, ui::Role::CheckBox, b.label, *toggle_on);
  } else {
    widgets::widget_info_enabled_button(ctx, r, b.label, b.disabled_reason);
  }
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  constexpr std::uint8_t corner = 3;
  // The fill for "on" wins over the hover fill, so a toggle that is on looks the same under the
  // pointer.
  if (enabled && toggle_on.value_or(false)) {
    painter.rect_filled(rect, ui::Rounding::same(corner), theme(dark, 85, 206));
  } else if (enabled && r.hovered) {
    painter.rect_filled(rect, ui::Rounding::same(corner), theme(dark, 62, 226));
  }
  if (enabled) {
    widgets::hover_text(ctx, r, b.hover);
  } else {
    // A refused button is still an enabled widget that only senses hovering: its text shows as
    // an enabled widget's does.
    widgets::hover_text_owned(ctx, r,
                              std::string(b.hover) + ": " + std::string(*b.disabled_reason));
  }
  return r;
}

ui::ScreenRect glyph_square(ui::ScreenRect rect, float size) {
  return ui::ScreenRect::from_center_size(rect.center(), {size, size});
}

}  // namespace

ui::Response align_icon_button(ui::Context& ctx, ui::ScreenRect rect, const IconButton& b,
                               core::AlignOp op) {
  const ui::Response r = icon_button_frame(ctx, rect, b, std::nullopt);
  // The frame has already painted its fill, so the glyph lands on top of it.
  icons::paint_align_picture(ui::Painter::current(ctx), glyph_square(rect, b.glyph_size), op,
                             icon_button_glyph_colour(ctx.dark_theme(), !b.disabled_reason));
  return r;
}

ui::Response transform_icon_button(ui::Context& ctx, ui::ScreenRect rect, const IconButton& b,
                                   const GlyphPainter& glyph) {
  const ui::Response r = icon_button_frame(ctx, rect, b, std::nullopt);
  // Calling an empty std::function throws, so a button without a glyph painter is left as a bare
  // frame that still responds.
  if (glyph) {
    glyph(ui::Painter::current(ctx), glyph_square(rect, b.glyph_size),
          icon_button_glyph_colour(ctx.dark_theme(), !b.disabled_reason));
  }
  return r;
}

ui::Response transform_lock_checkbox(ui::Context& ctx, ui::ScreenRect rect, const IconButton& b,
                                     bool locked, bool linked) {
  // `locked` drives the fill and the check box state, while `linked` only moves the second outline
  // below; the two may differ.
  const ui::Response r = icon_button_frame(ctx, rect, b, locked);
  const float s = b.glyph_size;
  const ui::ScreenRect square = glyph_square(rect, s);
  const ui::Color colour = icon_button_glyph_colour(ctx.dark_theme(), !b.disabled_reason);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Rounding rounding = ui::Rounding::from_points(std::round(0.2f * s));
  const ui::Vec2 link{0.55f * s, 0.4f * s};
  const ui::Vec2 first{square.min.x, square.min.y + 0.3f * s};
  // At a glyph size of 16.8 an outline is 9.24 wide. Linked, the second starts at 7.56 and
  // overlaps the first by 1.68; unlinked, it starts at 9.16, so the two barely touch and the
  // second extends 1.6 points past the square.
  const ui::Vec2 second{square.min.x + 0.45f * s + (linked ? 0.0f : 1.6f), first.y};
  for (const ui::Vec2 at : {first, second}) {
    painter.rect_stroke(ui::ScreenRect::from_min_size(at, link), rounding, ui::Stroke{1.2f, colour},
                        ui::StrokeKind::Middle);
  }
  return r;
}

}  // namespace kinu::app::classic
