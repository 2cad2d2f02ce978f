// The fill and stroke section's Classic rules and its Miter field.
#include "panels/classic_rows.hpp"

#include <algorithm>

#include "classic/number_fields.hpp"
#include "ui/drag_value.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::panels {
namespace {

constexpr float miter_width = 80.0f;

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
