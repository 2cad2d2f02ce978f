// Theme, palette and zoom from the preferences.
#include "app/visuals.hpp"

#include "classic/look.hpp"
#include "classic_fonts/classic_fonts.hpp"
#include "prefs/prefs.hpp"
#include "ui/context.hpp"

namespace kinu::app {

ui::Visuals visuals_for(const prefs::Prefs& prefs) {
  // The theme is tested first, so a light Classic workspace gets the ordinary light visuals.
  if (!prefs.dark_theme) return ui::light_visuals();
  return prefs.workspace == prefs::WorkspaceKind::Classic ? ui::classic_dark_visuals()
                                                          : ui::dark_visuals();
}

void apply_visuals(ui::Context& ctx, const prefs::Prefs& prefs) {
  ctx.set_dark_theme(prefs.dark_theme);
  // The same flag picks the style and, through visuals_for, its contents, so a style is not given
  // the visuals of the other theme.
  ctx.style_make_mut(prefs.dark_theme).visuals = visuals_for(prefs);
  const bool classic = prefs.workspace == prefs::WorkspaceKind::Classic;
  // Called in both workspaces, since passing false is what takes the Classic chrome and fonts off
  // again after a switch.
  classic::apply_classic_style(ctx, classic);
  classic_fonts::apply_classic_fonts(ctx, classic);
  // Clamped here, so a preference outside the permitted range does not reach the context as it
  // stands.
  ctx.set_zoom_factor(prefs::clamped_ui_zoom(prefs.ui_zoom));
}

namespace {

// Sizes in points, each a whole number of quarter pixels at one pixel per point, as the faces
// are keyed.
ui::FontId interface_face(float size) { return ui::FontId::proportional(size); }
ui::FontId code_face(float size) { return {size, ui::FontFamily::monospace()}; }
ui::FontId title_face(float size) { return {size, ui::FontFamily::named("Title")}; }

// Kept at namespace scope because first_frame_faces returns a span onto it, which must outlive the
// call. A new size has to fit the quarter steps: 11.75 is 47 quarters, while 11.8 falls between
// two.
const ui::FontId classic_workspace_faces[] = {
    interface_face(10.5f), interface_face(11.75f), interface_face(12.0f), interface_face(12.25f),
    interface_face(13.0f), interface_face(13.75f), interface_face(14.0f), code_face(13.0f),
    title_face(9.5f),      title_face(11.0f),      title_face(12.5f),
};
const ui::FontId classic_start_screen_faces[] = {
    interface_face(10.5f),  interface_face(12.25f), interface_face(13.0f),  interface_face(13.75f),
    interface_face(14.0f),  interface_face(15.0f),  interface_face(18.25f), interface_face(19.5f),
    interface_face(28.75f), code_face(13.0f),       title_face(12.0f),      title_face(12.5f),
};

}  // namespace

// The start screen flag counts only in the Classic workspace; elsewhere the span is empty whatever
// it says.
std::span<const ui::FontId> first_frame_faces(const prefs::Prefs& prefs, bool start_screen) {
  if (prefs.workspace != prefs::WorkspaceKind::Classic) return {};
  if (start_screen) return classic_start_screen_faces;
  return classic_workspace_faces;
}

}  // namespace kinu::app
