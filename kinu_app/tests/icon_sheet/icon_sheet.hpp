// The icon sheet: every vector icon of the interface, family by family, at a few sizes in
// the dark and the light visuals side by side, for screenshots and for looking at.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::icon_sheet {

// One icon: its family, its name and how it is painted into a rectangle in a colour.
struct SheetIcon {
  std::string family;
  std::string name;
  std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)> paint;
};

// Every icon, family by family, each kind in its enumeration's order.
const std::vector<SheetIcon>& all_icons();

struct SheetOptions {
  std::vector<float> sizes{16, 24, 32};  // points
  std::vector<bool> dark{true, false};   // one column per visuals, left to right
};

// Paints the sheet over the whole window: a column per visuals with its panel fill, a
// label per family, and each icon at every size in the visuals' text colour.
void draw_icon_sheet(ui::Context& ctx, const SheetOptions& options);

}  // namespace kinu::app::icon_sheet
