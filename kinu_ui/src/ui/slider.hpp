// The slider: a rail with a knob that a click or drag moves, over a number in an
// inclusive range, linear or logarithmic, with the value shown beside it.
#pragma once

#include <optional>

#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::ui {

class Context;

struct Slider {
  double* value = nullptr;  // read and written
  double min = 0;
  double max = 1;
  bool logarithmic = false;
  // The value of the logarithmic scale nearest zero: a range from 0 runs through it.
  double smallest_positive = 1e-6;
  std::optional<double> step;       // values move in whole steps from `min`
  std::optional<int> max_decimals;  // decimals shown; none: the shortest text
  std::optional<Id> id;             // none: the next automatic id

  Slider(double& v, double lo, double hi) : value(&v), min(lo), max(hi) {}
};

// Shows the slider; `changed` is set when the value moved. A value outside the range is
// shown where it would be clamped to, and kept until the slider is used.
Response add_slider(Context& ctx, Slider slider);

// The knob's place along the rail (0 to 1) for a value, and the value at a place.
// A logarithmic slider whose range is not positive past `smallest_positive` is linear.
double slider_fraction(const Slider& slider, double value);
double slider_value_at(const Slider& slider, double fraction);

}  // namespace kinu::ui
