// Choosing the workspace and resetting its layout, with the keymap that follows the choice and
// the layout in use.
#include <cstdint>

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "keymap/keymap.hpp"
#include "prefs/layout_rules.hpp"
#include "prefs/store.hpp"

namespace kinu::app {

// Keeps the workspace choice, the two stored layouts and the resolved keymap in step. The free
// functions work on the settings alone, and the App members of the same names pass them the
// application's own. The keymap is resolved from the preferences, so it is rebuilt after the
// workspace field has changed. Both a switch and a reset mark the preferences dirty, but only the
// switch also tries to write them at once.
void rebuild_keymap(Settings& settings) {
  settings.keymap = keymap::resolve_keymap_for(settings.prefs);
}

void App::rebuild_keymap() { app::rebuild_keymap(settings()); }

// The reference points into the preferences, so a write through it changes the stored layout. One
// held across a workspace switch still names the layout of the workspace left behind.
prefs::Layout& App::current_layout() {
  return settings().prefs.workspace == prefs::WorkspaceKind::Classic
             ? settings().prefs.classic_layout
             : settings().prefs.modern_layout;
}
const prefs::Layout& App::current_layout() const {
  return settings().prefs.workspace == prefs::WorkspaceKind::Classic
             ? settings().prefs.classic_layout
             : settings().prefs.modern_layout;
}

void set_workspace(Settings& settings, prefs::WorkspaceKind workspace) {
  // The first call settles the choice even when it names the workspace already in use, so this has
  // to come before the early return.
  if (!settings.prefs.workspace_settled) {
    settings.prefs.workspace_settled = true;
    settings.prefs_dirty = true;
  }
  if (workspace == settings.prefs.workspace) return;
  settings.prefs.workspace = workspace;
  rebuild_keymap(settings);
  settings.prefs_dirty = true;
  // A failed write stays marked, for the periodic save to try again; it is not reported.
  if (prefs::prefs_store(settings.prefs)) settings.prefs_dirty = false;
  notice(settings, notices::NoticeLevel::Info,
         "Workspace: " + actions::command_label(actions::MenuCommand::workspace(workspace)) +
             ". Documents are unchanged.");
}

void App::set_workspace(prefs::WorkspaceKind workspace) {
  app::set_workspace(settings(), workspace);
}

bool App::panel_showing(prefs::PanelKind panel) const {
  return prefs::panel_showing_with_flyout(current_layout(), views().open_flyout, panel);
}

void reset_workspace_layout(Settings& settings, prefs::WorkspaceKind workspace) {
  prefs::Layout& layout = workspace == prefs::WorkspaceKind::Classic ? settings.prefs.classic_layout
                                                                     : settings.prefs.modern_layout;
  // The default layout overwrites the whole struct, so the counter is read first and put back one
  // higher: a layout at generation 4 comes back as the default at generation 5.
  const std::uint32_t generation = layout.generation + 1;
  layout = prefs::default_layout(workspace);
  layout.generation = generation;
  settings.prefs_dirty = true;
  notice(settings, notices::NoticeLevel::Info,
         actions::command_label(actions::MenuCommand::workspace(workspace)) +
             " layout reset. Documents, shortcuts and other preferences were not changed.");
}

void App::reset_workspace_layout(prefs::WorkspaceKind workspace) {
  app::reset_workspace_layout(settings(), workspace);
}

}  // namespace kinu::app
