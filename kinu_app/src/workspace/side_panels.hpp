// Panels along the sides of the window: each takes a strip of the space that is still free
// (top, bottom, left or right) and leaves the rest to later panels, so earlier panels lie
// further out; a resizable one is dragged by its inner edge and remembers its thickness.
#pragma once

#include <limits>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "prefs/layout.hpp"

namespace kinu::app::workspace {

// The grab band along a resizable panel's inner edge, points to either side of it.
inline constexpr float side_panel_grab_half_width = 3.0f;

struct SidePanelSpec {
  ui::Id id;  // the thickness is remembered under it
  prefs::DockSide side = prefs::DockSide::Left;
  float default_size = 0;  // used while nothing is remembered, and whenever `impose` is on
  float min_size = 0;
  float max_size = std::numeric_limits<float>::infinity();
  bool resizable = false;
  bool impose = false;
};

// Takes the panel's rectangle off the side of `free` and returns it. A resizable panel follows
// a drag of its inner edge from this frame on and remembers the new thickness.
ui::ScreenRect take_side_panel(ui::Context& ctx, ui::ScreenRect& free, const SidePanelSpec& spec);
// The thickness remembered under the panel's id; none before its first frame.
std::optional<float> remembered_panel_size(ui::Context& ctx, ui::Id id);

}  // namespace kinu::app::workspace
