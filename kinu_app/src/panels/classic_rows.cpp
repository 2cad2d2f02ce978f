// The fill and stroke section's Classic rules and its Miter field.
#include "panels/classic_rows.hpp"

#include <algorithm>

#include "classic/choices.hpp"
#include "ui/drag_value.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"

namespace kinu::app::panels {
namespace {

// The Miter field ends this far before the row's right edge.
constexpr float miter_right_margin = 80.0f;

}  // namespace

// Returns the first reason that applies, or nullopt when the rows can be edited. The missing
// stroke is checked first, so the style's fields are not consulted for a shape without one.
std::optional<std::string_view> stroke_style_reason(bool has_stroke,
                                                    const core::StrokeStyle& stroke) {
  if (!has_stroke) return no_stroke_reason;
  // A taper at either end counts as varying width, even when `variable` is off.
  if (stroke.variable || stroke.taper_start > 0 || stroke.taper_end > 0)
    return varying_stroke_reason;
  return std::nullopt;
}

std::optional<std::string_view> miter_reason(bool has_stroke, const core::StrokeStyle& stroke) {
  // The shared reason wins: a tapered stroke with a round join reports its varying width, not the
  // join.
  if (auto reason = stroke_style_reason(has_stroke, stroke)) return reason;
  if (stroke.join != core::LineJoin::Miter) return miter_only_reason;
  return std::nullopt;
}

double miter_limit_of(double value) { return std::clamp(value, 1.0, 100.0); }

ui::Response classic_miter_field(ui::Context& ctx, double& miter_limit,
                                 std::optional<std::string_view> reason) {
  // The field edits a copy, so an out-of-range entry does not reach the caller's value.
  double typed = miter_limit;
  const ui::Response r = classic::classic_labelled_number_row(
      ctx, "Miter", miter_right_margin, widgets::drag_value_suffixed(typed, 0.1, ""), !reason);
  widgets::set_accessible_label(ctx, r, "Miter");
  if (reason) {
    widgets::disabled_hover_text(ctx, r, *reason);
  } else if (r.changed) {
    // Typing 250 stores 100, and 0.2 stores 1.
    miter_limit = miter_limit_of(typed);
  }
  return r;
}

}  // namespace kinu::app::panels
