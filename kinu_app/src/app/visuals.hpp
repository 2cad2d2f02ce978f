// The look chosen in the preferences put into the toolkit: dark or light theme, the Classic
// workspace's dark chrome palette, and the interface zoom; the faces a first frame draws with.
#pragma once

#include <span>

namespace kinu::ui {
class Context;
struct FontId;
struct Visuals;
}  // namespace kinu::ui

namespace kinu::app {

namespace prefs {
struct Prefs;
}

// The visuals of the preferences: the toolkit's dark or light ones, with the Classic palette in
// the dark Classic workspace (the light theme has none).
ui::Visuals visuals_for(const prefs::Prefs& prefs);

// Writes the theme, the visuals of both themes' styles, the Classic chrome and font set (on
// exactly in the Classic workspace) and the zoom into the context.
void apply_visuals(ui::Context& ctx, const prefs::Prefs& prefs);

// The faces the first frame of the Classic workspace draws with, of the start screen or of the
// workspace with its new document: for a start whose window state holds none of a last run, so
// that its atlas is baked once, before that frame, as a repeat start's is. None in the other
// workspace, whose first frames bake their faces as they go.
std::span<const ui::FontId> first_frame_faces(const prefs::Prefs& prefs, bool start_screen);

}  // namespace kinu::app
