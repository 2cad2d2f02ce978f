// The parts of the workspace frame that the shell draws over the application in sources of their
// own, and what the panels' bodies (app/panel_draw.hpp) read of the application's dialog and
// pictures without their definitions.
#pragma once

#include <cstdint>

namespace kinu::render {
struct RenderCache;
}
namespace kinu::ui {
class Context;
struct ScreenRect;
}  // namespace kinu::ui

namespace kinu::app {

class App;
namespace prefs {
enum class PanelKind : std::uint8_t;
}

// The active session's canvas in `rect`, with the pictures of the run; there must be a document
// (app/workspace_canvas.cpp).
void draw_canvas(App& app, ui::Context& ctx, ui::ScreenRect rect);
// The run's render cache, for the panels that show rendered pictures beside the canvas.
render::RenderCache& render_cache(App& app);

// The panel's body where the workspace frame placed the cursor, and the panel's own rows of its
// menu (the Classic timeline's layer heights, in the Classic look); there must be a document
// (app/workspace_panels.cpp).
void panel_host(App& app, ui::Context& ctx, prefs::PanelKind panel);
void panel_menu_rows_host(App& app, ui::Context& ctx, prefs::PanelKind panel);

// The start screen with its state for the run (app/workspace_home.cpp).
void draw_start_screen(App& app, ui::Context& ctx);

// A dialog is open that takes the workspace's keys: any but the pen diagnostics
// (app/app_keys.cpp).
bool dialog_takes_keys(const App& app);

}  // namespace kinu::app
