// Preferences of a window test that opens straight into the Modern or the Classic workspace.
#pragma once

#include "prefs/prefs.hpp"

namespace kinu::app::testing {

// Modern, its choice settled, no start screen.
inline prefs::Prefs modern_studio_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Modern;
  p.workspace_settled = true;
  p.show_home = false;
  return p;
}

// The given workspace, its choice settled, no start screen.
inline prefs::Prefs studio_prefs(prefs::WorkspaceKind workspace) {
  prefs::Prefs p = modern_studio_prefs();
  p.workspace = workspace;
  return p;
}

// Classic, its choice settled, no start screen.
inline prefs::Prefs classic_studio_prefs() { return studio_prefs(prefs::WorkspaceKind::Classic); }

}  // namespace kinu::app::testing
