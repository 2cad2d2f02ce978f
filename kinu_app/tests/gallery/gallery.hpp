// The widget gallery: every widget of the shared interface glue on one screen, in the
// dark, light or Classic visuals, for screenshots and for looking at by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/context.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::gallery {

// ClassicLight: the light look with the Classic chrome (the Classic kit page's second look).
enum class Visuals : std::uint8_t { Dark, Light, Classic, ClassicLight };
std::string_view visuals_name(Visuals v);

// What the widgets edit, kept between frames.
struct GalleryState {
  std::string frame_rate = "25";
  std::uint8_t symbol_kind = 1;
  std::uint8_t fill_scope = 0;
  bool snap_to_pixels = true;
  bool show_grid = false;
  bool align_to_stage = false;
  double width_px = 120;
  double opacity = 75;
  double field_width = 12.5;
  double frames = 24;
  double locked = 3;
  double zoom = 10;
  float softness = 0.25f;
  std::uint8_t alpha = 128;
  std::uint32_t samples = 40;
  std::uint64_t budget = 5000;
};

// Where a few marks landed in the last frame, for pixel checks.
struct GalleryMarks {
  ui::ScreenRect checked_box;  // the box of the checked check box (Classic only)
  ui::ScreenRect unchecked_box;
  ui::ScreenRect checked_item;    // the label of the checked menu entry
  ui::ScreenRect submenu_item;    // the label of the entry with the submenu arrow
  ui::ScreenRect tooltip_widget;  // the widget the open tooltip belongs to
};

// Sets the context's theme, style and Classic flag for the visuals (call before the frame's
// widgets, every frame).
void apply_visuals(ui::Context& ctx, Visuals v);
// Draws the gallery filling the window.
GalleryMarks draw_gallery(ui::Context& ctx, GalleryState& state, Visuals v);

}  // namespace kinu::app::gallery
