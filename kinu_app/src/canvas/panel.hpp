// The canvas panel: the central area of the workspace. One pass per frame lays out the stage area
// and the rulers, keeps the active view in step, takes the pen input, and paints the stage
// picture, the ruler guides, the held-frame hint, the rulers and the Classic scroll rails; a
// secondary click or long touch opens the stage's context menu.
#pragma once

#include "canvas/state.hpp"
#include "feature/context.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

// The whole pass over `canvas`, the area the workspace frame gives the panel. Changes to the
// views go to the outbox; the tool state is the application's, changed in place.
// `custom_cursor_shown`: the window shows a custom cursor (the one handed over last).
void canvas_show(const feature::FeatureContext& fc, CanvasState& state, tools::ToolState& tools,
                 bool custom_cursor_shown, ui::ScreenRect canvas);

}  // namespace kinu::app::canvas
