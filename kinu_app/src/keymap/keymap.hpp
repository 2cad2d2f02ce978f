// Keyboard shortcuts: the shortcut value and its two text forms, both workspaces' default
// keymaps, the user's overrides from the preferences, and the queries on the resolved keymap.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/menu_command.hpp"
#include "keymap/keymap_fwd.hpp"
#include "prefs/prefs.hpp"
#include "ui/input.hpp"

namespace kinu::app::keymap {

// Ctrl is the toolkit's command modifier.
struct Shortcut {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  ui::Key key = ui::Key::A;
  bool operator==(const Shortcut&) const = default;
};

struct KeyBinding {
  actions::MenuCommand action;
  Shortcut shortcut;
  bool operator==(const KeyBinding&) const = default;
};

// "Ctrl+", "Alt+", "Shift+" as set, then the key's name: "Ctrl+Alt+Shift+S", "Alt+Period".
std::string shortcut_text(const Shortcut& s);
// The Classic menus' form: twelve punctuation keys as their character ("Ctrl+=", "Alt+Shift+.").
std::string menu_shortcut_text(const Shortcut& s);
// Tokens split at "+", trimmed; "ctrl", "control", "cmd", "alt", "shift" in any case are modifiers,
// anything else is looked up as a key name and replaces the key found so far. None when the last
// looked-up token names no key, or none was looked up.
std::optional<Shortcut> parse_shortcut(std::string_view text);

// One row of a default keymap as written.
struct DefaultBinding {
  actions::MenuCommand action;
  std::string_view keys;
};
const std::vector<DefaultBinding>& modern_default_bindings();
const std::vector<DefaultBinding>& classic_default_bindings();
Keymap modern_default_keymap();
Keymap classic_default_keymap();

// The kept defaults, then the overrides in catalogue order. An action named in the overrides loses
// all its defaults; in the Classic workspace a default whose keys an override uses goes too.
// Texts that do not parse, and names of no action, are skipped without a word.
Keymap resolve_keymap(bool classic, const prefs::KeymapOverrides& overrides);
// The keymap of the preferences' current workspace with that workspace's overrides.
Keymap resolve_keymap_for(const prefs::Prefs& prefs);

// The first binding whose key and all three modifiers match the event's (the command modifier
// standing for Ctrl).
std::optional<actions::MenuCommand> keymap_lookup(const Keymap& keymap, ui::Key key,
                                                  const ui::Modifiers& modifiers);
// The first binding whose shortcut equals `s` exactly.
std::optional<actions::MenuCommand> keymap_find(const Keymap& keymap, const Shortcut& s);
// shortcut_text of the action's first binding.
std::optional<std::string> command_shortcut_text(const Keymap& keymap, actions::MenuCommand action);
// shortcut_text of every binding of the action, in keymap order, repeats kept.
std::vector<std::string> shortcut_texts_collect(const Keymap& keymap, actions::MenuCommand action);

struct ShortcutConflict {
  Shortcut shortcut;
  std::vector<actions::MenuCommand> actions;  // two or more, in first-bound order
  bool operator==(const ShortcutConflict&) const = default;
};
// Every shortcut bound to two or more different actions, by ascending shortcut text.
std::vector<ShortcutConflict> shortcut_conflicts(const Keymap& keymap);
// "Conflict: {shortcut} is bound to {labels joined by ", "}"
std::string conflict_line(const ShortcutConflict& conflict);

}  // namespace kinu::app::keymap
