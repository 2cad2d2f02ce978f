// The drag-value field: a number shown as text that a horizontal drag changes and a
// click opens for typing. Enter or a click elsewhere applies the typed text, Escape
// drops it and gives back the value the field had when typing began. The display and
// parse rules can be replaced.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "ui/id.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"

namespace kinu::ui {

class Context;

struct DragValue {
  double* value = nullptr;  // read and written
  double speed = 1.0;       // change of the value per point of horizontal drag
  // The inclusive range of values the field produces.
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool clamp_existing = true;        // a value outside the range is clamped when shown
  bool update_while_editing = true;  // every edit of the typed text applies it at once
  RichText prefix;
  RichText suffix;
  // Decimals shown by the default display rule; a drag rounds to `max_decimals`.
  std::optional<int> min_decimals;
  std::optional<int> max_decimals;
  std::function<std::string(double)> formatter;                   // none: the decimals rule
  std::function<std::optional<double>(std::string_view)> parser;  // none: a decimal number
  // Told where the shown text begins and where its last part ends, as the field lays it out.
  std::function<void(float x)> on_text_begin;
  std::function<void(float x)> on_text_end;
  std::optional<Id> id;  // none: the next automatic id

  explicit DragValue(double& v) : value(&v) {}
  DragValue& range(double lo, double hi) {
    min = lo;
    max = hi;
    return *this;
  }
};

// Shows the field. `changed` is set in every frame in which a drag moved the value and in
// the frame an applied text changed it (with `update_while_editing`, in every frame the
// typed text changed it). While it is typed in, the response has focus; it loses focus
// in the frame typing ends.
Response add_drag_value(Context& ctx, DragValue field);

// Whether the field of this id is being typed in.
bool drag_value_editing(Context& ctx, Id id);

// The default display rule: `max_decimals` decimals with trailing zeros removed down to
// `min_decimals`, or the shortest text that reads back when neither is set.
std::string format_with_decimals(double value, std::optional<int> min_decimals,
                                 std::optional<int> max_decimals);

}  // namespace kinu::ui
