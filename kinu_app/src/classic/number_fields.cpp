// Classic number fields, the boxed dialog field, the slider and the label cell.
#include "classic/number_fields.hpp"

#include <algorithm>
#include <memory>

#include "classic/look.hpp"
#include "classic/property_rows.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using ui::Color;
using widgets::by_theme;

// Shared by the number fields and field_label_cell, so a label and its field have the same height
// in a row.
constexpr float field_height = 20.0f;
constexpr float display_padding_x = 7.0f;
// The slider rows' field keeps its digits inside its 53 points up to about 50 points of text.
constexpr float slider_row_padding_x = 1.5f;
// Replaces the caller's width in the style while the field is typed in.
constexpr float editing_min_width = 38.4f;
constexpr float editing_indent = 8.59375f;
constexpr float dialog_padding_x = 10.0f;

// The Classic number field's look around the field: digits in `text` with `padding_x` on either
// side, the editing look (always 7 on either side) while `live` and typed in.
ui::Response classic_field(ui::Context& ctx, ui::DragValue field, float width, Color text,
                           bool live, float padding_x) {
  const ClassicColours& c = classic_colours(ctx);
  // The editing state is looked up by id before the field is drawn, so the id must be settled
  // here. One set by the caller is kept.
  if (!field.id) field.id = ui::take_auto_id(ctx);
  const bool editing = live && ui::drag_value_editing(ctx, *field.id);
  // Moves the field to the right for as long as it is being typed in.
  if (editing) widgets::add_horizontal_space(editing_indent);
  ui::StyleScope scope(ctx, [&](ui::Style& s) {
    s.spacing.button_padding = {padding_x, 0};
    s.spacing.interact_size = {width, field_height};
    bare_widget_states(s, text);
    // Has to follow the assignments above, since it replaces some of them: a field of the slider
    // rows goes from a padding of 1.5 to 7, and its width to 38.4.
    if (editing) {
      s.spacing.button_padding.x = display_padding_x;
      s.spacing.interact_size.x = editing_min_width;
      s.visuals.text_edit_bg_color = c[entry::text_box_fill];
      s.visuals.widgets.inactive.fg_stroke.color = c[entry::inline_text];
      s.visuals.selection.bg_fill = c[entry::selection_fill];
      s.visuals.selection.stroke = ui::Stroke{0, c[entry::selection_text]};
    }
  });
  // Filled in through the number field and read by the focus frame, so the frame has to be drawn
  // after the field.
  auto span = std::make_shared<widgets::ValueSpan>();
  const ui::Response r =
      widgets::number_field_state(ctx, widgets::classic_number_field(ctx, span, std::move(field)));
  widgets::number_field_focus_frame(ctx, r, *span, text);
  return r;
}

// The common part of both number bodies; `whole` differs only in allowing no decimals. The names
// for assistive tools are attached last because they need the field's response.
ui::Response number_body(ui::Context& ctx, const NumberFieldCapture& c, bool whole) {
  ui::DragValue field = widgets::drag_value_styled_suffix(
      c.value, c.speed, widgets::field_text_format(ctx, c.suffix));
  field.range(c.min, c.max);
  if (whole) field.max_decimals = 0;
  // The accent even inside a disabled scope, which dims it with everything else there.
  const ui::Response r =
      classic_field(ctx, std::move(field), number_row_field_width,
                    classic_colours(ctx)[entry::accent], ui::scope_enabled(), slider_row_padding_x);
  if (c.label) widgets::set_accessible_label(ctx, r, *c.label);
  if (c.label_widget) widgets::set_labelled_by(ctx, r, *c.label_widget);
  return r;
}

}  // namespace

// The disabled scope is opened before the chrome is checked, so it covers the toolkit's field as
// well. That field does not use `width`.
ui::Response classic_drag_value(ui::Context& ctx, ui::DragValue field, bool enabled, float width) {
  widgets::DisabledScope disabled(!enabled);
  if (!widgets::is_classic_chrome_on(ctx)) return widgets::drag_field(ctx, std::move(field));
  // A field passed as enabled still counts as not live inside a disabled scope, and then gets
  // neither the accent nor the editing look.
  const bool live = enabled && ui::scope_enabled();
  const ui::Visuals& v = ctx.style().visuals;
  // A disabled scope dims everything to its opacity over the panel: the digits are given the
  // colour that shows as the disabled grey once dimmed.
  const ClassicColours& c = classic_colours(ctx);
  // Per channel, with an opacity of 0.5 over a panel of 50, a wanted grey of 100 needs digits of
  // 150, as 0.5 × 150 + 0.5 × 50 = 100.
  const Color text =
      live ? c[entry::accent]
           : undimmed_colour(c[entry::disabled_value], v.panel_fill, v.disabled_alpha);
  return classic_field(ctx, std::move(field), width, text, live, display_padding_x);
}

ui::Response number_field_body(ui::Context& ctx, const NumberFieldCapture& field) {
  return number_body(ctx, field, false);
}
ui::Response whole_number_field_body(ui::Context& ctx, const NumberFieldCapture& field) {
  return number_body(ctx, field, true);
}

// Looks the same whether the Classic chrome is on or off, as it does not ask for it. The style
// scope lasts until the return, so it covers the field.
ui::Response dialog_number_box(ui::Context& ctx, ui::DragValue field, float width, float height) {
  const ClassicColours& c = classic_colours(ctx);
  ui::StyleScope scope(ctx, [&](ui::Style& s) {
    ui::WidgetsVisuals& w = s.visuals.widgets;
    // All three states get the same fill, border and zero expansion, so the box neither grows nor
    // changes colour under the pointer or a press.
    for (ui::WidgetVisuals* look : {&w.inactive, &w.hovered, &w.active}) {
      look->weak_bg_fill = c[entry::text_box_fill];
      look->bg_stroke = ui::Stroke{1, c[entry::text_box_border]};
      look->expansion = 0;
    }
    s.spacing.button_padding.x = dialog_padding_x;
    s.spacing.interact_size = {width, height};
  });
  return widgets::number_field_state(ctx, std::move(field));
}

// The negated test also catches NaN bounds, besides empty and reversed ranges; these give 0, the
// left end, instead of a division by zero. In a range of 10 to 50 a value of 30 gives 0.5, and 60
// is held at 1.
float slider_knob_fraction(float value, SliderRange range) {
  if (!(range.min < range.max)) return 0;
  return std::clamp((value - range.min) / (range.max - range.min), 0.0f, 1.0f);
}

// The pointer's position sets the value directly, so a press on the track moves the knob there
// without a drag. Input is handled before painting, so the knob is drawn at the new value in the
// same call. A value outside the range is left alone until the pointer acts; only its knob is held
// at the end.
ui::Response classic_slider(ui::Context& ctx, float& value, SliderRange range, float width) {
  ui::Response r =
      ui::allocate_exact_size(ctx, {width, slider_height}, ui::Sense::click_and_drag());
  // The same inset as in classic_slider_paint. If the two differed, the knob would not stand under
  // the pointer that moves it.
  const float inset = r.rect.height() / slider_inset_ratio;
  const float left = r.rect.min.x + inset;
  const float right = r.rect.max.x - inset;
  // `right > left` keeps the division below from a zero or negative length when the slider is very
  // narrow.
  if (r.enabled && (r.pointer_down_on || r.dragged) && r.interact_pointer_pos &&
      range.min < range.max && right > left) {
    // With the track from 8 to 108 a pointer at 33 gives 0.25, which in a range of 0 to 200 is 50.
    // A pointer dragged past an end stays at that end's value.
    const float t = std::clamp((r.interact_pointer_pos->x - left) / (right - left), 0.0f, 1.0f);
    const float next = range.min + t * (range.max - range.min);
    // A pointer held still reports no change, so callers do not see an edit in each frame of a
    // press.
    if (next != value) {
      value = next;
      r.mark_changed();
    }
  }
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{ui::Role::Slider,
                          r.enabled,
                          {},
                          ui::format_with_decimals(value, std::nullopt, 2),
                          std::nullopt};
  });
  classic_slider_paint(ui::Painter::current(ctx), r.rect, slider_knob_fraction(value, range),
                       SliderStyle{});
  return r;
}

// Expects `fraction` within 0 to 1, as slider_knob_fraction returns it for ordinary values; it is
// not clamped here, and a larger one would put the knob beyond the track.
void classic_slider_paint(const ui::Painter& painter, ui::ScreenRect rect, float fraction,
                          const SliderStyle& style) {
  const bool dark = painter.context().style().visuals.dark_mode;
  const Color track = by_theme(dark, 0x3c3c3c, 0xbebebe);
  const Color right_track = by_theme(dark, 0x3e3e3e, 0xbebebe);
  const Color ring = by_theme(dark, 0xcdcdcd, 0x505050);
  const float inset = rect.height() / slider_inset_ratio;
  const float left = rect.min.x + inset;
  const float end = rect.max.x - inset;
  const float mid = (rect.min.y + rect.max.y) / 2;
  // The reverse of the pointer calculation in classic_slider: 0.25 between 8 and 108 gives 0.25 ×
  // 108 + 0.75 × 8 = 33.
  const float centre = fraction * end + (1 - fraction) * left;
  const float half = style.track_thickness / 2;
  // The track stops short of the knob by the gap. Near an end no length remains, and the test
  // leaves that piece out rather than painting a reversed rectangle.
  const float right_start = centre + style.knob_radius + style.gap;
  if (right_start < end) {
    painter.rect_filled(ui::ScreenRect{{right_start, mid - half}, {end, mid + half}}, {},
                        style.fill_left ? track : right_track);
  }
  const float left_end = centre - style.knob_radius - style.gap;
  if (style.fill_left && left_end > left) {
    painter.rect_filled(ui::ScreenRect{{left, mid - half}, {left_end, mid + half}}, {}, track);
  }
  // The radius is reduced by the ring's width, so the stroke stays within the knob_radius from
  // which the gaps were measured.
  painter.circle_stroke({centre, mid}, style.knob_radius - style.ring_width,
                        ui::Stroke{style.ring_width, ring});
}

// The cell keeps the width it is given: a longer text is cut off at its edge instead of running
// into the field beside it, while the description still carries the whole text.
ui::Response field_label_cell(ui::Context& ctx, std::string_view text, float width) {
  const ui::Response r = ui::allocate_exact_size(ctx, {width, field_height}, ui::Sense::hover());
  ui::Painter::current(ctx).with_clip_rect(r.rect).text(
      {r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(), text,
      ctx.style().text_style(ui::TextStyle::Body), ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, r, text);
  return r;
}

}  // namespace kinu::app::classic
