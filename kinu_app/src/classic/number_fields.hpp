// The Classic value widgets: the number field (coloured digits without a box, dragged to
// change, clicked to type, applied once when typing ends and never on Escape) and the slider
// rows' number field body built on it, the boxed number field of the dialogs, the Classic
// slider (a thin track and a ring knob) and the fixed-width label cell in front of fields.
#pragma once

#include <optional>
#include <string_view>

#include "ui/context.hpp"
#include "ui/drag_value.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::app::classic {

// The Classic number field, at least `width` × 20. With the Classic chrome off the toolkit's
// plain drag field (disabled when `enabled` is false; `width` unused).
ui::Response classic_drag_value(ui::Context& ctx, ui::DragValue field, bool enabled, float width);

// The number field of the slider rows, whatever the chrome: the Classic number field 53 × 20
// over the capture's value, limited to its range, always in the accent colour, with 1.5 points
// of padding on either side (7 while typing).
struct NumberFieldCapture {
  double& value;
  double speed = 1.0;
  double min = 0;
  double max = 0;
  std::optional<std::string_view> label;  // the accessible name
  std::optional<ui::Id> label_widget;     // the row's label, which names the field
  std::string_view suffix;                // the unit, shown as field_text_format gives it
};
ui::Response number_field_body(ui::Context& ctx, const NumberFieldCapture& field);
// The same, dragging in whole numbers.
ui::Response whole_number_field_body(ui::Context& ctx, const NumberFieldCapture& field);

// The boxed number field of the dialogs (entry 85 fill, entry 86 border), whatever the chrome.
ui::Response dialog_number_box(ui::Context& ctx, ui::DragValue field, float width, float height);

struct SliderRange {
  float min = 0;
  float max = 1;
};
// A Classic slider's height; its track ends height / slider_inset_ratio inside either end.
inline constexpr float slider_height = 24.0f;
inline constexpr float slider_inset_ratio = 2.5f;
// How a Classic slider is painted.
struct SliderStyle {
  float knob_radius = 6.4f;  // outer radius of the knob area
  float ring_width = 2.0f;
  float gap = 4.0f;  // between the knob area and the track on each side
  float track_thickness = 1.5f;
  bool fill_left = true;  // the track is drawn left of the knob too
};
// `width` × 24; a press or drag puts the knob under the pointer. Changed when the value moved.
ui::Response classic_slider(ui::Context& ctx, float& value, SliderRange range, float width);
// The track ends height / 2.5 inside the rectangle; the knob at `fraction` between them.
void classic_slider_paint(const ui::Painter& painter, ui::ScreenRect rect, float fraction,
                          const SliderStyle& style);
// Where the knob sits for a value: 0 at min (and for an empty range), 1 at max, clamped.
float slider_knob_fraction(float value, SliderRange range);

// A label in a cell of exactly `width` × 20 points.
ui::Response field_label_cell(ui::Context& ctx, std::string_view text, float width);

}  // namespace kinu::app::classic
