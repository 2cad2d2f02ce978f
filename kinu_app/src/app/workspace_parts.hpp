// The parts of the workspace frame that the shell draws over the application in sources of their
// own (a panel's body is app/panel_draw.hpp's), and what the panels read of the application's
// dialog and pictures without their definitions.
#pragma once

namespace kinu::render {
struct RenderCache;
}
namespace kinu::ui {
class Context;
struct ScreenRect;
}  // namespace kinu::ui

namespace kinu::app {

class App;

// The active session's canvas in `rect`, with the pictures of the run; there must be a document
// (app/workspace_canvas.cpp).
void draw_canvas(App& app, ui::Context& ctx, ui::ScreenRect rect);
// After a frame that showed no canvas: its pen samples dropped, the canvas noted as hidden and the
// pictures rendered ahead given up.
void canvas_not_shown(App& app);
// The run's render cache, for the panels that show rendered pictures beside the canvas.
render::RenderCache& render_cache(App& app);

// The start screen with its state for the run (app/workspace_home.cpp).
void draw_start_screen(App& app, ui::Context& ctx);

// A dialog is open that takes the workspace's keys: any but the pen diagnostics
// (app/app_workspace.cpp).
bool dialog_takes_keys(const App& app);

}  // namespace kinu::app
