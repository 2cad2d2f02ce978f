// The gallery's Classic kit page: the Classic look's primitives, menus, panel strips, tabs, a
// flyout, document tabs, scroll rails, value, text and colour fields and choice widgets, with
// the Classic chrome on in the dark or the light look.
#pragma once

#include <cstdint>
#include <string>

#include "color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::gallery {

struct KitState {
  bool snap = true;
  bool outlines = false;
  bool checked_item = true;
  std::uint8_t open_flyout = 3;  // the Library panel
  bool collapse_request = false;
  double x = 120;
  double opacity = 75;
  double locked = 4;
  double box = 30;
  double miter = 4;
  float slider_low = 0.1f;
  float slider_mid = 0.5f;
  float slider_high = 2.0f;  // past the range's end
  std::string name = "Walk cycle";
  std::string search;
  std::string hex = "4f8fff";
  core::Rgba8 fill{79, 143, 255, 255};
  core::Rgba8 half{200, 60, 40, 128};
  core::Rgba8 stroke{0, 0, 0, 255};
  bool stroke_set = false;
  float rail_v = 120;
  float rail_h = 0;
};

// Where the checked marks landed in the last frame (screen points).
struct KitMarks {
  ui::ScreenRect panel_strip;  // the strip header with the grip
  ui::ScreenRect open_strip_button;
  ui::ScreenRect tab_strip;  // the docked group's tab strip
  ui::ScreenRect selected_tab;
  ui::ScreenRect document_strip;
  ui::ScreenRect flyout_strip;
  ui::ScreenRect rail_vertical;
  ui::ScreenRect rail_horizontal;
  ui::ScreenRect readonly_field;
  ui::ScreenRect separator;
  ui::ScreenRect primary_button;
  ui::ScreenRect text_box;
  ui::ScreenRect slider;
  ui::ScreenRect unchecked_box;
  ui::ScreenRect no_colour_swatch;
  ui::ScreenRect menu;
};

// The page filling the window; the look is the context's (call after the visuals are set).
KitMarks draw_classic_kit(ui::Context& ctx, KitState& state);

}  // namespace kinu::app::gallery
