// The Classic timeline header's fields and the bevelled cell.
#include "classic/timeline_cells.hpp"

#include <algorithm>
#include <cmath>

#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "classic/text_fields.hpp"
#include "ui/drag_value.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// Provides the timeline header's frame and rate fields and the bevelled cell. Both fields set the
// same font for their own scope, sized by the Classic fonts flag, and then hand over to the shared
// number or text field. The cell's geometry and colours are worked out by a function that paints
// nothing, and the paint function draws its result.
constexpr float field_base_size = 12.0f;
constexpr float fps_field_width = 52.0f;
constexpr float fps_field_height = 20.0f;
constexpr double frame_drag_speed = 0.2;
// Both factors are below 1, so both lines are darker than the cell, the bottom one much more: a
// component of 200 gives 186 on top and 126 below.
constexpr float bevel_top_factor = 0.93f;
constexpr float bevel_bottom_factor = 0.63f;

// The header's text in the proportional family at the field size, for this scope only.
ui::StyleModifier field_font(float size) {
  // The size is captured by value because the modifier is run after this function has returned.
  return [size](ui::Style& style) {
    for (const ui::TextStyle s : {ui::TextStyle::Body, ui::TextStyle::Button}) {
      style.text_styles[s] = ui::FontId::proportional(size);
    }
  };
}

std::uint8_t scaled(std::uint8_t component, float factor) {
  // Single precision, halves away from zero, kept within a byte.
  const float v = std::round(static_cast<float>(component) * factor);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

float timeline_field_text_size(ui::Context& ctx) {
  return widgets::is_classic_fonts_on(ctx) ? widgets::classic_text_size(field_base_size)
                                           : field_base_size;
}

ui::Response classic_frame_field(ui::Context& ctx, std::uint32_t& frame, std::uint32_t length) {
  const ui::StyleScope font(ctx, field_font(timeline_field_text_size(ctx)));
  // The drag field edits a double, so the frame goes through this copy and is written back below.
  double value = frame;
  ui::DragValue field(value);
  field.speed = frame_drag_speed;
  field.min = 1;
  // A length of 0 counts as 1 and gives 10000; a length of 24 gives 10023.
  field.max = frame_field_max(length);
  field.min_decimals = 0;
  field.max_decimals = 0;
  // The field is passed without a move because its limits are read again below.
  const ui::Response r = classic_drag_value(ctx, field, true, number_row_field_width);
  // A NaN or infinite value leaves the frame as it was. Otherwise the write happens even without
  // an edit, so a frame of 0 becomes 1 and one above the maximum is brought down to it.
  if (std::isfinite(value))
    frame = static_cast<std::uint32_t>(std::clamp(std::round(value), field.min, field.max));
  return r;
}

ui::Response classic_fps_field(ui::Context& ctx, ui::Id id, std::string& text,
                               bool focus_first_show) {
  const ui::StyleScope font(ctx, field_font(timeline_field_text_size(ctx)));
  return text_field_frame(ctx, text, fps_field_width, fps_field_height, id, focus_first_show);
}

BevelCell bevel_cell(float left, float right, float top, float height, float pixels_per_point,
                     ui::Color colour) {
  // One physical pixel in points, so the scale must not be zero. With top 0, height 20 and 2
  // pixels per point it is 0.5: the cell ends at 19.5 and the bottom line covers 19 to 19.5.
  const float d = 1.0f / pixels_per_point;
  const float b = top + height - d;
  BevelCell cell;
  cell.cell = ui::ScreenRect{{left, top}, {right, b}};
  cell.cell_colour = colour;
  cell.top_line = ui::ScreenRect{{left, top}, {right, top + d}};
  cell.top_colour =
      ui::Color::from_rgb(scaled(colour.r, bevel_top_factor), scaled(colour.g, bevel_top_factor),
                          scaled(colour.b, bevel_top_factor));
  cell.bottom_line = ui::ScreenRect{{left, b - d}, {right, b}};
  cell.bottom_colour = ui::Color::from_rgb(scaled(colour.r, bevel_bottom_factor),
                                           scaled(colour.g, bevel_bottom_factor),
                                           scaled(colour.b, bevel_bottom_factor));
  return cell;
}

void paint_bevel_cell(const ui::Painter& painter, float left, float right, float top, float height,
                      float pixels_per_point, ui::Color colour) {
  const BevelCell c = bevel_cell(left, right, top, height, pixels_per_point, colour);
  // The cell goes first, since both lines lie inside its rectangle and would be covered by it.
  painter.rect_filled(c.cell, {}, c.cell_colour);
  painter.rect_filled(c.top_line, {}, c.top_colour);
  painter.rect_filled(c.bottom_line, {}, c.bottom_colour);
}

}  // namespace kinu::app::classic
