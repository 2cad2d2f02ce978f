// The workspace frame of each update: the host's parts (menu bar, canvas, panels, edit bar,
// tabs, status bar, toasts, start screen) over the application, then the dialog host.
#include <chrono>
#include <cstdint>
#include <optional>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/edit_bar.hpp"
#include "app/effects.hpp"
#include "app/media.hpp"
#include "app/menu_bars.hpp"
#include "app/panel_draw.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/cursors.hpp"
#include "canvas/panel.hpp"
#include "canvas/stage_ahead.hpp"
#include "canvas/state.hpp"
#include "classic/look.hpp"
#include "home/start_screen.hpp"
#include "pointers/pen_queue.hpp"
#include "timeline_classic/menus.hpp"
#include "widgets/ui_state.hpp"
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
    if (views().canvas_hidden) {
      views().canvas_hidden = false;
      views().canvas_back_at = c.time();
    }
    feature::Outbox out;
    feature::FeatureContext fc = feature_context(c, out);
    fc.render_cache = &media().render_cache;
    fc.last_stage_render_ms = &media().last_stage_render_ms;
    fc.stage_ahead = media().stage_ahead.get();
    if (const std::optional<PlaybackClock> clock =
            playback_clock(documents(), media(), settings())) {
      // A value the render ahead reads on its own thread too.
      fc.playback_frame_at = [clock = *clock](std::chrono::steady_clock::time_point at) {
        const std::optional<PlaybackAt> shown = clock.at(at);
        return shown ? std::optional<std::uint32_t>(shown->frame) : std::nullopt;
      };
    }
    canvas::canvas_show(fc, (*views().canvas_states)[active_doc().session_id], views().tool_state,
                        views().cursor_state->current_icon.has_value(), rect);
    apply_effects(*this, c, out.take());
  };
  host.panel = [this](ui::Context& c, prefs::PanelKind panel) {
    if (documents().docs.empty()) return;
    feature::Outbox out;
    const feature::FeatureContext fc = feature_context(c, out);
    draw_panel(*this, c, fc, panel);
    apply_effects(*this, c, out.take());
  };
  host.panel_menu_rows = [this](ui::Context& c, prefs::PanelKind panel) {
    if (panel != prefs::PanelKind::Timeline || documents().docs.empty() ||
        !widgets::is_classic_chrome_on(c))
      return;
    feature::Outbox out;
    const feature::FeatureContext fc = feature_context(c, out);
    timeline_classic::layer_height_rows(
        fc, c, [this](prefs::LayerHeight from, prefs::LayerHeight to) {
          for (auto& [id, state] : views().timeline_states) {
            state.row_scroll = timeline_classic::rescaled_row_scroll(state.row_scroll, from, to);
          }
        });
    classic::classic_separator(c);
    apply_effects(*this, c, out.take());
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
  host.start_screen = [this](ui::Context& c) {
    home::HomeView
        view;  // filled member by member: g++ 12 takes a designated one for an uninitialised string
    view.toast_reserve = workspace::toast_reserved_height(c);
    for (const doc::DocSession& s : documents().docs) {
      if (!s.file_path && s.history.undo_steps().empty()) continue;
      ++view.documents.count;
      view.documents.only_name = s.history.document().name;
    }
    feature::Outbox out;
    home::start_screen(feature_context(c, out), *dialogs().home, view);
    apply_effects(*this, c, out.take());
  };
  *views().workspace_geometry = workspace::workspace_frame(ctx, host);
  show_dialogs(ctx);
  // Pen samples made where no canvas shows (over the start screen, or while the workspace shows
  // no canvas) never reach one; the canvas notes when it comes back.
  if (!canvas_shown) {
    pointers::pen_queue_drain();
    views().canvas_hidden = true;
    // Pictures rendered ahead wait for a canvas to take them: without one, playback goes on at
    // the clock's frames.
    if (media().stage_ahead) media().stage_ahead->drop();
  }
}

}  // namespace kinu::app
