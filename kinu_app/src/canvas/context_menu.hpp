// The canvas's context click and the stage's context menu: a secondary click or a long touch
// selects the element under the pointer unless it is selected already, then opens the menu of the
// symbol, clipboard, arrange and selection actions.
#pragma once

#include "doc/stage_view.hpp"
#include "feature/context.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::canvas {

// Once per frame, after the pointer handler: the selection of the context click (not while a Pen
// path is being drawn), then the stage's context menu attached to `stage_widget`, the stage
// area's response. `stage` is the stage area, `view` the view the frame draws with.
void canvas_context_click(const feature::FeatureContext& fc, const tools::ToolState& tools,
                          const doc::DocView& view, ui::ScreenRect stage,
                          const ui::Response& stage_widget);

// The body of the stage's context menu, drawn into the open menu `ctx`.
void stage_context_menu(const feature::FeatureContext& fc, ui::Context& ctx);

}  // namespace kinu::app::canvas
