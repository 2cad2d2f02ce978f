// The property rows every properties section is built of, in the Classic and the Modern panels
// and the Preferences dialog: a label in a fixed column followed by one control, the number row
// with a unit, the slider row (a number field over a thin track with a ring knob, linear or
// logarithmic) and the caps and joins segmented control. With the Classic chrome off each row
// is the toolkit's own, with the same result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "command.hpp"
#include "model.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::classic {

// Labelled rows.

// Draws the row's control into the space after the label and returns its response.
using RowContent = std::function<ui::Response(ui::Context&)>;

// The label column and Classic height of the labelled rows of the property sections.
inline constexpr float row_label_column = 58.0f;
inline constexpr float row_height = 24.0f;
inline constexpr float number_row_label_column = 51.0f;
inline constexpr float number_row_height = 20.0f;
inline constexpr float number_row_field_width = 53.0f;

// How far the control starts after a label of `label_width`: the column, or right after a wider
// label, on a multiple of 1/32 point.
float row_content_offset(float label_width, float column);

// Classic: the full width × `height`, the label, then the content from `column` after the row's
// start. Plain: the label followed by the content on one line.
ui::Response labelled_row(ui::Context& ctx, std::string_view label, float column, float height,
                          const RowContent& content);

// A number field with a unit after its label: 53 points wide in the Classic look, named by the
// label. Its response (`changed` when the value moved).
struct NumberRow {
  std::string_view suffix;
  double& value;
  double speed = 1.0;
  std::optional<double> min{};
  std::optional<double> max{};
  std::optional<int> decimals{};
  bool enabled = true;
};
ui::Response properties_row_pair(ui::Context& ctx, std::string_view label, float column,
                                 float height, const NumberRow& row);

// Slider rows.

// Where a slider row's knob sits for a value: 0 at or below the minimum, 1 at or above the
// maximum; logarithmic rows measure from log10(minimum), or from −1 when the minimum is 0.
double slider_row_fraction(double value, double min, double max, bool logarithmic);
// The value at a knob position: the inverse of `slider_row_fraction`, clamped to the range.
double slider_row_value(double fraction, double min, double max, bool logarithmic);
// The number field's drag speed, so that a drag across the slider's length covers the range.
double slider_row_speed(double value, double min, double max, bool logarithmic, double length);

// The Classic row: full width, the label and a 53-point number field at the right end, over the
// slider. The value is clamped to [min, max] (and rounded for `whole`). The field's response,
// `changed` when the field or the slider moved the value.
ui::Response classic_slider_row(ui::Context& ctx, std::string_view label, double& value, double min,
                                double max, std::string_view suffix, bool logarithmic,
                                bool whole = false);

// The slider rows by the type of their value: the Classic row while the Classic chrome is on,
// else the toolkit's slider with the label as its text. The minimum must not exceed the maximum.
ui::Response slider_log_row(ui::Context& ctx, std::string_view label, double& value, double min,
                            double max, std::string_view suffix, bool logarithmic);
ui::Response slider_log_row_b(ui::Context& ctx, std::string_view label, float& value, float min,
                              float max, bool logarithmic);
ui::Response tool_option_slider_a(ui::Context& ctx, std::string_view label, std::uint8_t& value,
                                  std::uint8_t min, std::uint8_t max);
ui::Response tool_option_slider_b(ui::Context& ctx, std::string_view label, std::uint32_t& value,
                                  std::uint32_t min, std::uint32_t max);

// The caps and joins segmented control.

// Three segments each; a click on a segment not selected selects it and sets `changed`. With a
// reason nothing reacts and every segment explains itself by it. It has no plain look: the
// stroke section shows it with the Classic chrome on only.
struct CapsAndJoins {
  core::LineCap& cap;
  core::LineJoin& join;
  std::optional<std::string_view> reason;
  bool changed = false;
};
void classic_segmented_control(ui::Context& ctx, CapsAndJoins& control);

// The icon buttons and link toggle of the Align and Transform panels.

// Paints a glyph into its square in a colour.
using GlyphPainter = std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)>;

// A button over `rect` with a glyph of `glyph_size` centred in it: clickable only without a
// disabled reason, a hover fill while enabled, the glyph at 30 % when disabled; hover text the
// text, or "{text}: {reason}".
struct IconButton {
  ui::Id id;
  std::string_view label;  // the accessible name
  std::string_view hover;
  std::optional<std::string_view> disabled_reason;
  float glyph_size = 16.8f;
};
ui::Response align_icon_button(ui::Context& ctx, ui::ScreenRect rect, const IconButton& button,
                               core::AlignOp op);
// The Transform panel's button; its glyph is the panel's own.
ui::Response transform_icon_button(ui::Context& ctx, ui::ScreenRect rect, const IconButton& button,
                                   const GlyphPainter& glyph);
// The link toggle: two link outlines, overlapping while linked; filled while locked. The caller
// toggles the lock on a click.
ui::Response transform_lock_checkbox(ui::Context& ctx, ui::ScreenRect rect,
                                     const IconButton& button, bool locked, bool linked);

// The glyph colour of an icon button: the theme's, or the same grey at 30 % when disabled.
ui::Color icon_button_glyph_colour(bool dark, bool enabled);

}  // namespace kinu::app::classic
