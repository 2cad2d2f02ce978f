// The pictures of the fifteen drawing tools shown outside the tools panel: Classic flyout
// rows, icon-and-text buttons, the properties header, the colour target, the layer list's
// paint-layer marker and the search field's magnifier. Strokes grow with the icon.
#pragma once

#include <vector>

#include "icons/icon_box.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::icons {

void paint_tool_picture(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolPicture picture,
                        ui::Color colour);
// The picture the tool's row names.
void paint_ui_icon(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolKind kind,
                   ui::Color colour);

// The base stroke width of a tool icon in a box of `side` points: max(0.075·side, 1).
float tool_icon_stroke(float side);
// The paint bucket's handle: 11 screen points of a half circle over the tilted bucket.
std::vector<ui::Vec2> bucket_handle_points(ui::ScreenRect rect);

}  // namespace kinu::app::icons
