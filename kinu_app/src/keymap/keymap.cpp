// Shortcut texts, the default keymaps and their resolution with the user's overrides.
#include "keymap/keymap.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include "align.hpp"
#include "text.hpp"

namespace kinu::app::keymap {
namespace {

using A = actions::ActionId;

// Turns key texts into bindings, merges a workspace's defaults with the user's overrides, and
// answers lookups from keys to command and back. The default rows join literal lists with the key
// columns of the panel and tool tables; parse_defaults makes a Keymap of them, and resolve_keymap
// filters that against the overrides and appends the overriding bindings. A Keymap is an ordered
// list and its order matters, because keymap_find and command_shortcut_text both take the first
// match. shortcut_conflicts lists the keys that a resolved map gives to several commands.
std::string modifier_prefix(const Shortcut& s) {
  std::string out;
  if (s.ctrl) out += "Ctrl+";
  if (s.alt) out += "Alt+";
  if (s.shift) out += "Shift+";
  return out;
}

// The Classic menus write these keys as their character.
std::optional<std::string_view> menu_character(ui::Key key) {
  switch (key) {
    case ui::Key::Comma: return ",";
    case ui::Key::Backslash: return "\\";
    case ui::Key::Slash: return "/";
    case ui::Key::OpenBracket: return "[";
    case ui::Key::CloseBracket: return "]";
    case ui::Key::Backtick: return "`";
    case ui::Key::Minus: return "-";
    case ui::Key::Period: return ".";
    case ui::Key::Plus: return "+";
    case ui::Key::Equals: return "=";
    case ui::Key::Semicolon: return ";";
    case ui::Key::Quote: return "'";
    // Without a character here, menu_shortcut_text falls back to the key's name.
    default: return std::nullopt;
  }
}

// A row whose text does not parse is skipped silently. The others keep their order, which later
// decides which binding is found first.
Keymap parse_defaults(const std::vector<DefaultBinding>& rows) {
  Keymap keymap;
  keymap.reserve(rows.size());
  for (const auto& row : rows) {
    if (auto s = parse_shortcut(row.keys)) keymap.push_back({row.action, *s});
  }
  return keymap;
}

}  // namespace

// The modifiers come out in one fixed order, however they were typed: "shift+ctrl+s" is written
// with "Ctrl+Shift+" in front. shortcut_conflicts relies on this when it groups bindings by their
// text.
std::string shortcut_text(const Shortcut& s) {
  return modifier_prefix(s) + std::string(ui::key_name(s.key));
}

// Differs from shortcut_text only for the keys menu_character knows: the Comma key with Ctrl reads
// "Ctrl+,".
std::string menu_shortcut_text(const Shortcut& s) {
  const auto c = menu_character(s.key);
  return modifier_prefix(s) + std::string(c ? *c : ui::key_name(s.key));
}

// Reads the text token by token between plus signs; modifiers may stand in any order and any ASCII
// case. Since '+' is only a separator here, the plus key has to be given by name, as in
// "Ctrl+Plus".
std::optional<Shortcut> parse_shortcut(std::string_view text) {
  Shortcut s;
  std::optional<ui::Key> key;
  std::size_t start = 0;
  while (true) {
    // For "Ctrl+Shift+S" the plus signs are at 4 and 10, so the tokens start at 0, 5 and 11; the
    // last search finds none and the token runs to the end of the text.
    const std::size_t plus = text.find('+', start);
    const std::string_view token = core::trim_white_space(
        text.substr(start, plus == std::string_view::npos ? text.size() - start : plus - start));
    const std::string lower = core::ascii_lower(token);
    if (lower == "ctrl" || lower == "control" || lower == "cmd") {
      s.ctrl = true;
    } else if (lower == "alt") {
      s.alt = true;
    } else if (lower == "shift") {
      s.shift = true;
    } else {
      // The lookup gets the token as typed, not its lower-case form. Each token that is no
      // modifier overwrites the key found before it, so the last one decides.
      key = ui::key_from_name(token);
    }
    // The test stands after the token is handled, because the last token has no plus sign behind
    // it and would otherwise be lost.
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Modifiers alone, such as "Ctrl+Shift", make no shortcut.
  if (!key) return std::nullopt;
  s.key = *key;
  return s;
}

namespace {

// One column of default keys: the panels' of the panel table or the tools' of the tool table.
using KeyColumn =
    std::variant<std::string_view prefs::PanelRow::*, tools::ToolKeyTexts tools::ToolRow::*>;

// The keys of the column, in its table's order.
void append_column(std::vector<DefaultBinding>& rows, KeyColumn column) {
  // The column is a pointer to a member, so one function can read either workspace's keys. get_if
  // yields a pointer to that member pointer, hence the two stars in `panel.**panel_keys`: one to
  // reach it, one to apply it to the row.
  if (const auto* panel_keys = std::get_if<std::string_view prefs::PanelRow::*>(&column)) {
    for (const prefs::PanelRow& panel : prefs::panel_table) {
      // An empty text means the panel has no default key in this column, and it gets no row.
      if (!(panel.**panel_keys).empty())
        rows.push_back({actions::MenuCommand::panel(panel.kind), panel.**panel_keys});
    }
    // This return is needed: std::get below throws when the variant holds the panel column.
    return;
  }
  for (const tools::ToolRow& tool : tools::tool_table) {
    // A tool may have several keys, and each non-empty one becomes a row of its own for the same
    // command, the first being the one command_shortcut_text reports.
    for (const std::string_view keys :
         tool.*std::get<tools::ToolKeyTexts tools::ToolRow::*>(column)) {
      if (!keys.empty()) rows.push_back({actions::MenuCommand::tool(tool.kind), keys});
    }
  }
}

// The bindings `first`, the keys of column `a`, `second`, the keys of column `b`, then `third`.
std::vector<DefaultBinding> with_table_keys(std::initializer_list<DefaultBinding> first,
                                            KeyColumn a,
                                            std::initializer_list<DefaultBinding> second,
                                            KeyColumn b,
                                            std::initializer_list<DefaultBinding> third = {}) {
  // The parts are joined strictly in argument order, so moving one changes which binding wins when
  // two rows share a key.
  std::vector<DefaultBinding> rows(first);
  append_column(rows, a);
  rows.insert(rows.end(), second);
  append_column(rows, b);
  rows.insert(rows.end(), third);
  return rows;
}

}  // namespace

// The rows are built at the first call and shared by reference afterwards. Where a command has
// several rows, the first gives the text shown for it: Redo shows its Ctrl+Y binding, while
// Ctrl+Shift+Z works as well.
const std::vector<DefaultBinding>& modern_default_bindings() {
  static const std::vector<DefaultBinding> rows = with_table_keys(
      {
          {A::NewDocument, "Ctrl+N"},
          {A::Open, "Ctrl+O"},
          {A::Save, "Ctrl+S"},
          {A::SaveAs, "Ctrl+Shift+S"},
          {A::CloseTab, "Ctrl+W"},
          {A::Quit, "Ctrl+Q"},
          {A::Undo, "Ctrl+Z"},
          {A::Redo, "Ctrl+Y"},
          {A::Redo, "Ctrl+Shift+Z"},
          {A::Delete, "Delete"},
          {A::Delete, "Backspace"},
          {A::SelectAll, "Ctrl+A"},
          {A::StageCut, "Ctrl+X"},
          {A::StageCopy, "Ctrl+C"},
          {A::PasteInCenter, "Ctrl+V"},
          {A::PasteInPlace, "Ctrl+Shift+V"},
          {A::Deselect, "Ctrl+Shift+A"},
          {A::Duplicate, "Ctrl+D"},
          {A::InsertFrame, "F5"},
          {A::RemoveFrame, "Shift+F5"},
          {A::InsertKeyframe, "F6"},
          {A::InsertBlankKeyframe, "F7"},
          {A::ClearKeyframe, "Shift+F6"},
          {A::CopyFrames, "Ctrl+Alt+C"},
          {A::CutFrames, "Ctrl+Alt+X"},
          {A::PasteFrames, "Ctrl+Alt+V"},
          {A::PlayStop, "Enter"},
          {A::NextFrame, "Period"},
          {A::PrevFrame, "Comma"},
          {A::FirstFrame, "Home"},
          {A::LastFrame, "End"},
          {A::NextKeyframe, "Alt+Period"},
          {A::PrevKeyframe, "Alt+Comma"},
          {A::ToggleOnion, "Ctrl+Alt+O"},
          {A::ConvertToSymbol, "F8"},
          {A::EditSelectedSymbol, "Ctrl+E"},
          {A::ExitSymbol, "Ctrl+Shift+E"},
          {A::ZoomIn, "Ctrl+Equals"},
          {A::ZoomIn, "Ctrl+Plus"},
          {A::ZoomOut, "Ctrl+Minus"},
          {A::Zoom100, "Ctrl+1"},
          {A::ZoomFit, "Ctrl+0"},
          {A::ArrangeFront, "Ctrl+Shift+Up"},
          {A::ArrangeForward, "Ctrl+Up"},
          {A::ArrangeBackward, "Ctrl+Down"},
          {A::ArrangeBack, "Ctrl+Shift+Down"},
          {A::ImportToStage, "Ctrl+R"},
          {A::ImportToLibrary, "Ctrl+Shift+R"},
          {A::DocumentSettings, "Ctrl+J"},
          {A::Preferences, "Ctrl+U"},
      },
      &tools::ToolRow::modern_keys,
      {
          {A::SelectAllFrames, "Ctrl+Alt+A"},
          {A::NewSymbol, "Ctrl+F8"},
          {A::SwapColors, "X"},
          {A::DefaultColors, "D"},
          {A::BrushSizeUp, "CloseBracket"},
          {A::BrushSizeDown, "OpenBracket"},
      },
      &prefs::PanelRow::modern_shortcut);
  return rows;
}

// Order differs from the Modern list in places that show. Delete has Backspace before the Delete
// key here, so command_shortcut_text reports Backspace, and the panel keys are joined before the
// tool keys instead of after them.
const std::vector<DefaultBinding>& classic_default_bindings() {
  static const std::vector<DefaultBinding> rows = with_table_keys(
      {
          {A::NewDocument, "Ctrl+N"},
          {A::Open, "Ctrl+O"},
          {A::Save, "Ctrl+S"},
          {A::SaveAs, "Ctrl+Shift+S"},
          {A::CloseTab, "Ctrl+W"},
          {A::Quit, "Ctrl+Q"},
          {A::Undo, "Ctrl+Z"},
          {A::Redo, "Ctrl+Y"},
          {A::Delete, "Backspace"},
          {A::Delete, "Delete"},
          {A::SelectAll, "Ctrl+A"},
          {A::StageCut, "Ctrl+X"},
          {A::StageCopy, "Ctrl+C"},
          {A::PasteInCenter, "Ctrl+V"},
          {A::PasteInPlace, "Ctrl+Shift+V"},
          {A::Deselect, "Ctrl+Shift+A"},
          {A::Duplicate, "Ctrl+D"},
          {A::InsertFrame, "F5"},
          {A::RemoveFrame, "Shift+F5"},
          {A::InsertKeyframe, "Alt+K"},
          {A::InsertBlankKeyframe, "Alt+J"},
          {A::ConvertToKeyframes, "F6"},
          {A::ConvertToBlankKeyframes, "F7"},
          {A::ClearKeyframe, "Shift+F6"},
          {A::ClearFrames, "Alt+Backspace"},
          {A::CutFrames, "Ctrl+Alt+X"},
          {A::CopyFrames, "Ctrl+Alt+C"},
          {A::PasteOverwriteFrames, "Ctrl+Alt+V"},
          {A::SelectAllFrames, "Ctrl+Alt+A"},
          {A::CreateClassicTween, "Shift+T"},
          {A::CreateShapeTween, "Shift+Y"},
          {A::PlayStop, "Enter"},
          {A::FirstFrame, "Shift+Comma"},
          {A::LastFrame, "Shift+Period"},
          {A::NextFrame, "Period"},
          {A::PrevFrame, "Comma"},
          {A::NextKeyframe, "Alt+Period"},
          {A::PrevKeyframe, "Alt+Comma"},
          {A::ToggleOnion, "Alt+Shift+O"},
          {A::NewSymbol, "Ctrl+F8"},
          {A::ConvertToSymbol, "F8"},
          {A::ToggleEditSymbols, "Ctrl+E"},
          {A::ZoomIn, "Ctrl+Equals"},
          {A::ZoomIn, "Ctrl+Plus"},
          {A::ZoomOut, "Ctrl+Minus"},
          {A::Zoom100, "Ctrl+1"},
          {actions::MenuCommand::zoom_percent(400), "Ctrl+4"},
          {actions::MenuCommand::zoom_percent(800), "Ctrl+8"},
          {A::CenterStage, "Ctrl+0"},
          {A::ArrangeFront, "Ctrl+Shift+Up"},
          {A::ArrangeForward, "Ctrl+Up"},
          {A::ArrangeBackward, "Ctrl+Down"},
          {A::ArrangeBack, "Ctrl+Shift+Down"},
          {A::ImportToStage, "Ctrl+R"},
          {A::ExportPngSequence, "Ctrl+Alt+Shift+S"},
          {A::DocumentSettings, "Ctrl+J"},
          {A::Preferences, "Ctrl+U"},
      },
      &prefs::PanelRow::classic_shortcut,
      {
          {actions::MenuCommand::align(core::AlignOp::Left), "Ctrl+Alt+1"},
          {actions::MenuCommand::align(core::AlignOp::HorizontalCenter), "Ctrl+Alt+2"},
          {actions::MenuCommand::align(core::AlignOp::Right), "Ctrl+Alt+3"},
          {actions::MenuCommand::align(core::AlignOp::Top), "Ctrl+Alt+4"},
          {actions::MenuCommand::align(core::AlignOp::VerticalCenter), "Ctrl+Alt+5"},
          {actions::MenuCommand::align(core::AlignOp::Bottom), "Ctrl+Alt+6"},
          {actions::MenuCommand::align(core::AlignOp::DistributeHorizontalCenter), "Ctrl+Alt+7"},
          {actions::MenuCommand::align(core::AlignOp::DistributeVerticalCenter), "Ctrl+Alt+9"},
          {actions::MenuCommand::align(core::AlignOp::MatchWidth), "Ctrl+Alt+Shift+7"},
          {actions::MenuCommand::align(core::AlignOp::MatchHeight), "Ctrl+Alt+Shift+9"},
          {A::ToggleAlignToStage, "Ctrl+Alt+8"},
      },
      &tools::ToolRow::classic_keys,
      {
          {A::SwapColors, "X"},
          {A::DefaultColors, "D"},
          {A::BrushSizeUp, "CloseBracket"},
          {A::BrushSizeDown, "OpenBracket"},
          {A::ToggleRulers, "Ctrl+Alt+Shift+R"},
          {A::ToggleGuides, "Ctrl+Semicolon"},
          {A::LockGuides, "Ctrl+Alt+Semicolon"},
          {A::ToggleSnapToGuides, "Ctrl+Shift+Semicolon"},
          {A::CenterFrame, "Alt+Shift+C"},
      });
  return rows;
}

// Only the rows are kept between calls; the keymap is parsed anew each time, so the caller owns
// its copy.
Keymap modern_default_keymap() { return parse_defaults(modern_default_bindings()); }
Keymap classic_default_keymap() { return parse_defaults(classic_default_bindings()); }

// An entry in the overrides replaces all default keys of its command, so an empty list leaves the
// command without a key. Suppose Save is overridden with "Ctrl+D": its Ctrl+S goes in both
// workspaces. In Classic, Duplicate also loses its default Ctrl+D. In Modern, Duplicate keeps it,
// shortcut_conflicts lists the pair, and keymap_find answers Duplicate, whose default stands
// earlier.
Keymap resolve_keymap(bool classic, const prefs::KeymapOverrides& overrides) {
  Keymap from_overrides;
  // Walking the catalogue instead of the overrides puts the bindings in catalogue order and passes
  // over ids that belong to no command.
  for (const actions::MenuCommand& action : actions::command_catalogue()) {
    const auto it = overrides.find(actions::command_id_text(action));
    if (it == overrides.end()) continue;
    for (const std::string& text : it->second) {
      // A text that does not parse adds no binding, but its entry still suppresses the command's
      // defaults below.
      if (auto s = parse_shortcut(text)) from_overrides.push_back({action, *s});
    }
  }
  Keymap keymap;
  for (const KeyBinding& b : classic ? classic_default_keymap() : modern_default_keymap()) {
    // The presence of the entry is what counts, not whether it produced a binding.
    if (overrides.contains(actions::command_id_text(b.action))) continue;
    const bool keys_taken =
        std::any_of(from_overrides.begin(), from_overrides.end(),
                    [&](const KeyBinding& o) { return o.shortcut == b.shortcut; });
    // Only Classic gives up a default whose keys an override has taken; the Modern map keeps both
    // bindings.
    if (classic && keys_taken) continue;
    keymap.push_back(b);
  }
  // Overrides go behind the remaining defaults, so a default that shares their keys is found
  // first.
  keymap.insert(keymap.end(), from_overrides.begin(), from_overrides.end());
  return keymap;
}

// The workspace chooses the defaults and the set of overrides together, so changes made for one
// workspace do not reach the other.
Keymap resolve_keymap_for(const prefs::Prefs& prefs) {
  const bool classic = prefs.workspace == prefs::WorkspaceKind::Classic;
  return resolve_keymap(classic, classic ? prefs.classic_keymap_overrides : prefs.keymap_overrides);
}

std::optional<actions::MenuCommand> keymap_lookup(const Keymap& keymap, ui::Key key,
                                                  const ui::Modifiers& modifiers) {
  // The braces fill Shortcut by position, so this order has to follow the struct's declaration;
  // two swapped flags would still compile. The platform's command modifier is what fills ctrl.
  return keymap_find(keymap, Shortcut{modifiers.command, modifiers.shift, modifiers.alt, key});
}

// The search runs from the front and stops at the first equal shortcut, so the order set by
// resolve_keymap settles any keys bound twice.
std::optional<actions::MenuCommand> keymap_find(const Keymap& keymap, const Shortcut& s) {
  for (const KeyBinding& b : keymap) {
    if (b.shortcut == s) return b.action;
  }
  return std::nullopt;
}

// Gives the command's first binding alone, or nothing when it has none.
std::optional<std::string> command_shortcut_text(const Keymap& keymap,
                                                 actions::MenuCommand action) {
  for (const KeyBinding& b : keymap) {
    if (b.action == action) return shortcut_text(b.shortcut);
  }
  return std::nullopt;
}

// Keeps keymap order, so the first text equals the answer of command_shortcut_text; a command
// without keys gives an empty list.
std::vector<std::string> shortcut_texts_collect(const Keymap& keymap, actions::MenuCommand action) {
  std::vector<std::string> out;
  for (const KeyBinding& b : keymap) {
    if (b.action == action) out.push_back(shortcut_text(b.shortcut));
  }
  return out;
}

std::vector<ShortcutConflict> shortcut_conflicts(const Keymap& keymap) {
  std::map<std::string, ShortcutConflict> by_text;  // byte order of the text
  for (const KeyBinding& b : keymap) {
    // try_emplace leaves an existing group untouched, so later bindings with the same text join
    // the actions already gathered there.
    auto [it, fresh] =
        by_text.try_emplace(shortcut_text(b.shortcut), ShortcutConflict{b.shortcut, {}});
    auto& actions = it->second.actions;
    // A command bound twice to the same keys is counted once, so that repetition alone is no
    // conflict.
    if (std::find(actions.begin(), actions.end(), b.action) == actions.end())
      actions.push_back(b.action);
  }
  std::vector<ShortcutConflict> out;
  // The map is walked in text order, so the result is sorted by shortcut text and not by keymap
  // order. Groups are moved out because the map is dropped afterwards.
  for (auto& [text, conflict] : by_text) {
    if (conflict.actions.size() >= 2) out.push_back(std::move(conflict));
  }
  return out;
}

// Labels follow the order in which the commands were gathered, with a comma before each but the
// first: two commands read "… is bound to {first}, {second}".
std::string conflict_line(const ShortcutConflict& conflict) {
  std::string line = "Conflict: " + shortcut_text(conflict.shortcut) + " is bound to ";
  for (std::size_t i = 0; i < conflict.actions.size(); ++i) {
    if (i > 0) line += ", ";
    line += actions::command_label(conflict.actions[i]);
  }
  return line;
}

}  // namespace kinu::app::keymap
