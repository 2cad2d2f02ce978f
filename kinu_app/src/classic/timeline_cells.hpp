// What the timeline panels draw with: the Classic header's current-frame and frame-rate fields,
// and the bevelled cell of highlighted frames and layer rows.
#pragma once

#include <cstdint>
#include <string>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::app::classic {

// The text size of both header fields: 12, or its Classic size while the Classic fonts are on.
float timeline_field_text_size(ui::Context& ctx);
// The largest frame the field accepts beyond the timeline's length.
inline constexpr std::uint32_t frame_field_headroom = 9999;
inline constexpr double frame_field_max(std::uint32_t length) {
  return static_cast<double>(length > 1 ? length : 1) + frame_field_headroom;
}
// The current frame counted from 1, dragged (0.2 per point) or typed in whole numbers from 1
// to max(length, 1) + 9999; `frame` is edited in place.
ui::Response classic_frame_field(ui::Context& ctx, std::uint32_t& frame, std::uint32_t length);
// The frame-rate text being typed, 52 wide; with `focus_first_show` it takes the focus with its
// whole text selected when it appears.
ui::Response classic_fps_field(ui::Context& ctx, ui::Id id, std::string& text,
                               bool focus_first_show = false);

// A cell with a one-pixel lighter line on top and a darker one at the bottom, ending one
// physical pixel short of top + height. Points; `pixels_per_point` sets the pixel.
struct BevelCell {
  ui::ScreenRect cell;
  ui::Color cell_colour;
  ui::ScreenRect top_line;
  ui::Color top_colour;
  ui::ScreenRect bottom_line;
  ui::Color bottom_colour;
};
BevelCell bevel_cell(float left, float right, float top, float height, float pixels_per_point,
                     ui::Color colour);
void paint_bevel_cell(const ui::Painter& painter, float left, float right, float top, float height,
                      float pixels_per_point, ui::Color colour);

}  // namespace kinu::app::classic
