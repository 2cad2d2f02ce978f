// How each dockable panel draws its body: the shell's column of the panel table.
#pragma once

#include "feature/context.hpp"
#include "prefs/panels.hpp"

namespace kinu::app {

class App;

// Draws `panel`'s body where the workspace frame placed the cursor, with `fc` reading the active
// session and posting to its outbox.
void draw_panel(App& app, ui::Context& ctx, const feature::FeatureContext& fc,
                prefs::PanelKind panel);

}  // namespace kinu::app
