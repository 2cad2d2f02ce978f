// The user's settings and the run's messages: the preferences (and whether they wait to be
// saved), the keymap resolved from them, and the notices. Actions, dialogs and features' posted
// edits change the preferences; any routine may add a notice.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "keymap/keymap_fwd.hpp"
#include "notices/notices.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app {

// Made and ended in settings.cpp, where the keymap's bindings are complete: this header names them
// only.
struct Settings {
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  prefs::Prefs prefs;
  bool prefs_dirty = false;
  // When a frame first found `prefs_dirty` set since the last save.
  std::optional<std::chrono::steady_clock::time_point> prefs_dirty_seen;
  keymap::Keymap keymap;
  // Oldest first, at most `message_list_max`.
  std::vector<notices::Notice> messages;
};

// Adds the notice to the messages (and to a running diagnostics recording).
void notice(Settings& settings, notices::NoticeLevel level, std::string text,
            notices::NoticeCode code = notices::NoticeCode::None);

// The keymap of the current workspace from the defaults and the user's overrides.
void rebuild_keymap(Settings& settings);
// Switches the preset: its keymap, the preferences written at once, and a notice. Choosing
// any preset settles the choice, even the one in use.
void set_workspace(Settings& settings, prefs::WorkspaceKind workspace);
// The workspace's layout back to its default, one generation on, so that the frame forgets
// the sizes the toolkit remembers for it.
void reset_workspace_layout(Settings& settings, prefs::WorkspaceKind workspace);

}  // namespace kinu::app
