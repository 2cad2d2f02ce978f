// Numeric fields: the drag field builders with the program's display and parse rules, the
// building blocks of the Classic number field (coloured digits without a box, an underline
// under the digits on hover, a small edit box while typed in; classic/number_fields.hpp puts
// them together), and the slider bodies of the dialogs' slider rows for five value types.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "ui/context.hpp"
#include "ui/drag_value.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "prefs/number_text.hpp"

namespace kinu::app::widgets {

// A drag field over `value`: unbounded, `speed` per point of drag, the suffix after the
// number (empty: none), shown by `format_decimal_trimmed` and read back by
// `decimal_text_equals` against the value it has now. Set `max_decimals` on the result to
// drag in whole steps.
ui::DragValue drag_value_suffixed(double& value, double speed, std::string_view suffix);
// The same with a suffix that is already styled (`field_text_format`).
ui::DragValue drag_value_styled_suffix(double& value, double speed, ui::RichText suffix);
// Shows a drag field, asking for the scrub pointer while it is hovered or dragged.
ui::Response drag_field(ui::Context& ctx, ui::DragValue field);
// A label, then on the same line a drag field over `value` (1 per point of drag, the suffix
// after the number) that the label names; whether the value changed. With `field_at`, the field
// begins that many points right of the label's left edge (a grid's next column) instead of
// right after the label.
bool labelled_drag_field(ui::Context& ctx, std::string_view label, double& value,
                         std::string_view suffix, std::optional<float> field_at = std::nullopt);

// The Classic number field's building blocks, used in this order.

// Where the digits of a field lie, filled while the field is laid out.
struct ValueSpan {
  float left = 0;
  float right = 0;
};
// The description with two markers: the span's left end where the text begins, its right
// end where the digits end (before the suffix).
ui::DragValue classic_number_field(ui::Context& ctx, std::shared_ptr<ValueSpan> span,
                                   ui::DragValue field);
// Shows the field with the editing rules: typed text applies once, when typing ends; a value
// outside the range is shown unchanged until edited; an edit ended with Escape reports no
// change, in that frame or the next.
ui::Response number_field_state(ui::Context& ctx, ui::DragValue field);
// The focus ring while the field is typed in, else the underline under the digits on hover.
void number_field_focus_frame(ui::Context& ctx, const ui::Response& field, const ValueSpan& span,
                              ui::Color color);
// A field's unit suffix: with the Classic chrome on, " px" shows nothing and any other suffix
// is grey; with it off, the suffix as it is.
ui::RichText field_text_format(ui::Context& ctx, std::string_view suffix);

// Slider bodies, after the row's label on the same line. Unsigned values move in whole
// steps and are stored clamped to their type with the fraction dropped.
ui::Response slider_body(ui::Context& ctx, double& value, double min, double max, bool logarithmic);
ui::Response slider_body(ui::Context& ctx, float& value, float min, float max, bool logarithmic);
ui::Response slider_body(ui::Context& ctx, std::uint8_t& value, std::uint8_t min, std::uint8_t max,
                         bool logarithmic);
ui::Response slider_body(ui::Context& ctx, std::uint32_t& value, std::uint32_t min,
                         std::uint32_t max, bool logarithmic);
ui::Response slider_body(ui::Context& ctx, std::uint64_t& value, std::uint64_t min,
                         std::uint64_t max, bool logarithmic);
// Starts a line for a slider body that leads its row instead of following a label: the body
// then starts at the line's left edge.
void begin_slider_row();

// The value a slider over an unsigned type stores for a position's value: clamped to the
// type's range, fraction dropped.
template <class Unsigned>
Unsigned slider_unsigned_value(double v);

}  // namespace kinu::app::widgets
