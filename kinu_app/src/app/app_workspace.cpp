// The workspace frame of each update: the host's parts (menu bar, canvas, panels, edit bar,
// tabs, status bar, toasts, start screen) over the application, then the dialog host. The
// canvas, the panels and the start screen draw in sources of their own.
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/edit_bar.hpp"
#include "app/menu_bars.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/workspace_parts.hpp"
#include "dialogs/slot.hpp"
#include "pointers/pen_queue.hpp"
#include "workspace/doc_tabs.hpp"
#include "workspace/frame.hpp"
#include "workspace/status_bar.hpp"
#include "workspace/toasts.hpp"

namespace kinu::app {

void App::draw_workspace(ui::Context& ctx) {
  workspace::WorkspaceHost host{.workspace = settings().prefs.workspace,
                                .layout = current_layout(),
                                .prefs_dirty = settings().prefs_dirty,
                                .home_visible = dialogs().home_visible,
                                .home_was_visible = dialogs().home_was_visible,
                                .workspace_shown_at = dialogs().workspace_shown_at,
                                .open_flyout = views().open_flyout,
                                .popup_open = views().popup_open,
                                .dialog_open = dialogs().dialog.has_value()};
  host.menu_bar = [this](ui::Context& c) { menu_bar_row(*this, c); };
  host.toasts = [this](ui::Context& c, ui::ScreenRect rect, bool status_bar) {
    workspace::toast_area(c, settings().messages, settings().prefs.toast_routine, rect, status_bar);
  };
  bool canvas_shown = false;
  host.canvas = [this, &canvas_shown](ui::Context& c, ui::ScreenRect rect) {
    if (documents().docs.empty()) return;
    canvas_shown = true;
    draw_canvas(*this, c, rect);
  };
  host.panel = [this](ui::Context& c, prefs::PanelKind panel) {
    if (!documents().docs.empty()) panel_host(*this, c, panel);
  };
  host.panel_menu_rows = [this](ui::Context& c, prefs::PanelKind panel) {
    if (!documents().docs.empty()) panel_menu_rows_host(*this, c, panel);
  };
  host.edit_bar = [this](ui::Context& c) { edit_bar(*this, c); };
  host.document_tabs = [this](ui::Context& c) {
    if (documents().docs.empty()) return;
    carry_out_tab_requests(
        settings().prefs.workspace == prefs::WorkspaceKind::Classic
            ? workspace::classic_document_tabs(c, documents().docs, active_index())
            : workspace::document_tabs(c, documents().docs, active_index(),
                                       settings().prefs.workspace));
  };
  host.status_bar = [this](ui::Context& c) {
    if (documents().docs.empty()) return;
    if (workspace::status_bar_contents(c, status_inputs()))
      dialogs().dialog = dialogs::dialog::Messages{};
  };
  host.start_screen = [this](ui::Context& c) { draw_start_screen(*this, c); };
  *views().workspace_geometry = workspace::workspace_frame(ctx, host);
  show_dialogs(ctx);
  // Pen samples made where no canvas shows (over the start screen, or while the workspace shows
  // no canvas) never reach one; the canvas notes when it comes back.
  if (!canvas_shown) {
    pointers::pen_queue_drain();
    views().canvas_hidden = true;
    drop_rendered_ahead(media());
  }
}

}  // namespace kinu::app
