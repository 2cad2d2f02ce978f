// Theme, palette and zoom from the preferences.
#include "app/visuals.hpp"

#include "classic/look.hpp"
#include "classic_fonts/classic_fonts.hpp"

namespace kinu::app {

ui::Visuals visuals_for(const Prefs& prefs) {
  if (!prefs.dark_theme) return ui::light_visuals();
  return prefs.workspace == WorkspaceKind::Classic ? ui::classic_dark_visuals() : ui::dark_visuals();
}

void apply_visuals(ui::Context& ctx, const Prefs& prefs) {
  ctx.set_dark_theme(prefs.dark_theme);
  ctx.style_make_mut(prefs.dark_theme).visuals = visuals_for(prefs);
  const bool classic = prefs.workspace == WorkspaceKind::Classic;
  classic::apply_classic_style(ctx, classic);
  classic_fonts::apply_classic_fonts(ctx, classic);
  ctx.set_zoom_factor(clamped_ui_zoom(prefs.ui_zoom));
}

}  // namespace kinu::app
