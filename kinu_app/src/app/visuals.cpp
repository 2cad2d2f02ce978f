// Theme, palette and zoom from the preferences.
#include "app/visuals.hpp"

namespace kinu::app {

ui::Visuals visuals_for(const Prefs& prefs) {
  if (!prefs.dark_theme) return ui::light_visuals();
  return prefs.workspace == WorkspaceKind::Classic ? ui::classic_dark_visuals() : ui::dark_visuals();
}

void apply_visuals(ui::Context& ctx, const Prefs& prefs) {
  ctx.set_dark_theme(prefs.dark_theme);
  ctx.style_make_mut(prefs.dark_theme).visuals = visuals_for(prefs);
  // The Classic style values and the Classic font set come with the Classic chrome; until then
  // the Classic workspace differs from the Modern one only by its palette.
  ctx.set_zoom_factor(clamped_ui_zoom(prefs.ui_zoom));
}

}  // namespace kinu::app
