// The Classic rows of the fill and stroke section: the slider row (a number field over a thin
// track with a ring knob, linear or logarithmic), the cap and join segmented control, the
// labelled Miter field, and the rules that decide what they show and store.
#pragma once

#include <optional>
#include <string_view>

#include "model.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels {

inline constexpr std::string_view no_stroke_reason = "This shape has no stroke.";
inline constexpr std::string_view varying_stroke_reason = "A stroke of varying width always has round ends and joins.";
inline constexpr std::string_view miter_only_reason = "Only mitered joins have a limit.";

// Why the caps, joins and Miter cannot be edited: no stroke, or a stroke of varying width.
std::optional<std::string_view> stroke_style_reason(bool has_stroke, const core::StrokeStyle& stroke);
// Why the Miter field cannot be edited: the style's reason, else a join that is not mitered.
std::optional<std::string_view> miter_reason(bool has_stroke, const core::StrokeStyle& stroke);
// The miter limit a typed or dragged value stores: 1 to 100.
double miter_limit_of(double value);

// Where a slider row's knob sits for a value: 0 at or below the minimum, 1 at or above the
// maximum; logarithmic rows measure from log10(minimum), or from −1 when the minimum is 0.
double slider_row_fraction(double value, double min, double max, bool logarithmic);
// The value at a knob position: the inverse of `slider_row_fraction`, clamped to the range.
double slider_row_value(double fraction, double min, double max, bool logarithmic);
// The number field's drag speed, so that a drag across the slider's length covers the range.
double slider_row_speed(double value, double min, double max, bool logarithmic, double length);

// Full width: the label and a 53-point number field at the right end, over the slider. The
// value is clamped to [min, max]. The field's response, `changed` when the field or the
// slider moved the value.
ui::Response classic_slider_row(ui::Context& ctx, std::string_view label, double& value, double min, double max,
                                std::string_view suffix, bool logarithmic);

// The caps and joins, three segments each; a click on a segment not selected selects it and
// sets `changed`. With a reason nothing reacts and every segment explains itself by it.
struct CapsAndJoins {
  core::LineCap& cap;
  core::LineJoin& join;
  std::optional<std::string_view> reason;
  bool changed = false;
};
void classic_segmented_control(ui::Context& ctx, CapsAndJoins& control);

// "Miter" and its number field, 80 points together; the field disabled with the reason.
ui::Response classic_miter_field(ui::Context& ctx, double& miter_limit, std::optional<std::string_view> reason);

}  // namespace kinu::app::panels
