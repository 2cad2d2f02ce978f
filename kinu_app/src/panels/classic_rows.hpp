// The rules of the fill and stroke section's Classic rows (what the caps, joins and Miter may
// do, and what the Miter field stores) and its labelled Miter field. The rows themselves are
// the Classic kit's property rows (classic/property_rows.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "model.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels {

inline constexpr std::string_view no_stroke_reason = "This shape has no stroke.";
inline constexpr std::string_view varying_stroke_reason =
    "A stroke of varying width always has round ends and joins.";
inline constexpr std::string_view miter_only_reason = "Only mitered joins have a limit.";

// Why the caps, joins and Miter cannot be edited: no stroke, or a stroke of varying width.
std::optional<std::string_view> stroke_style_reason(bool has_stroke,
                                                    const core::StrokeStyle& stroke);
// Why the Miter field cannot be edited: the style's reason, else a join that is not mitered.
std::optional<std::string_view> miter_reason(bool has_stroke, const core::StrokeStyle& stroke);
// The miter limit a typed or dragged value stores: 1 to 100.
double miter_limit_of(double value);

// The "Miter" row of the Classic number field; the field disabled with the reason.
ui::Response classic_miter_field(ui::Context& ctx, double& miter_limit,
                                 std::optional<std::string_view> reason);

}  // namespace kinu::app::panels
