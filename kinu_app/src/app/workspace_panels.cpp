// The workspace frame's panels: a panel's body and the Classic timeline's menu rows, each drawn
// with the active session's feature context and its outbox carried out.
#include "app/app.hpp"
#include "app/effects.hpp"
#include "app/panel_draw.hpp"
#include "app/view_states.hpp"
#include "app/workspace_parts.hpp"
#include "classic/look.hpp"
#include "timeline_classic/menus.hpp"
#include "timeline_ui/state.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {

void panel_host(App& app, ui::Context& ctx, prefs::PanelKind panel) {
  feature::Outbox out;
  const feature::FeatureContext fc = app.feature_context(ctx, out);
  draw_panel(app, ctx, fc, panel);
  apply_effects(app, ctx, out.take());
}

void panel_menu_rows_host(App& app, ui::Context& ctx, prefs::PanelKind panel) {
  if (panel != prefs::PanelKind::Timeline || !widgets::is_classic_chrome_on(ctx)) return;
  feature::Outbox out;
  const feature::FeatureContext fc = app.feature_context(ctx, out);
  timeline_classic::layer_height_rows(
      fc, ctx, [&app](prefs::LayerHeight from, prefs::LayerHeight to) {
        for (auto& [id, state] : app.views().timeline_states) {
          state.row_scroll = timeline_classic::rescaled_row_scroll(state.row_scroll, from, to);
        }
      });
  classic::classic_separator(ctx);
  apply_effects(app, ctx, out.take());
}

}  // namespace kinu::app
