// The pictures on the tool buttons of the tools panel (both workspaces) and on the colour
// popup's eyedropper button: a set of its own, apart from the tool pictures of
// tool_icons.hpp. Every shape is in the given colour; strokes grow with the icon between
// two limits.
#pragma once

#include <vector>

#include "icons/icon_box.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::icons {

void paint_tools_panel_picture(const ui::Painter& painter, ui::ScreenRect rect,
                               tools::ToolPicture picture, ui::Color colour);
// The picture the tool's row names.
void paint_tools_panel_icon(const ui::Painter& painter, ui::ScreenRect rect, tools::ToolKind kind,
                            ui::Color colour);

// The base stroke width in a box of `side` points: 0.085·side limited to 1.25..2.6.
float tools_panel_stroke(float side);
// The paint bucket's handle, indices `first` to `last` (the painter draws 0 … 10): a half
// circle of radius 0.17 about the midpoint of the bucket's rim, on the side away from it.
std::vector<ui::Vec2> tools_bucket_handle_points(ui::ScreenRect rect, int first, int last);

}  // namespace kinu::app::icons
