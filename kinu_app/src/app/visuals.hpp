// The look chosen in the preferences put into the toolkit: dark or light theme, the Classic
// workspace's dark chrome palette, and the interface zoom.
#pragma once

#include "prefs/prefs.hpp"
#include "ui/context.hpp"

namespace kinu::app {

// The visuals of the preferences: the toolkit's dark or light ones, with the Classic palette in
// the dark Classic workspace (the light theme has none).
ui::Visuals visuals_for(const Prefs& prefs);

// Writes the theme, the visuals of both themes' styles, the Classic chrome and font set (on
// exactly in the Classic workspace) and the zoom into the context.
void apply_visuals(ui::Context& ctx, const Prefs& prefs);

}  // namespace kinu::app
