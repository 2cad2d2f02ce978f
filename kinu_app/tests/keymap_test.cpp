// Shortcut texts, both default keymaps, the user's overrides and the keymap queries.
#include "align.hpp"
#include "keymap/keymap.hpp"

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

// One expected binding. The keys are in the canonical form that shortcut_text writes, so
// "Shift+Ctrl+S" would not match here even though it parses.
struct Row {
  const char* keys;
  const char* action;  // command_id_text
};

// Compares a whole keymap, position by position. Order is part of what is tested: of two bindings
// on the same keys the first wins the lookup, and the first binding of a command is the one shown
// for it.
void expect_keymap(const keymap::Keymap& keymap, const std::vector<Row>& rows) {
  // Comes before the loop because the rows' index is also used on the keymap, which must not be
  // shorter. A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(keymap.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Counts from 1, so a failure names the row by its place in the table together with its keys.
    SCOPED_TRACE(std::to_string(i + 1) + " " + rows[i].keys);
    EXPECT_EQ(keymap::shortcut_text(keymap[i].shortcut), rows[i].keys);
    EXPECT_EQ(actions::command_id_text(keymap[i].action), rows[i].action);
  }
}

// Where a command has two rows, the upper one is its display text: Redo shows Ctrl+Y, Delete shows
// Delete and ZoomIn shows Ctrl+Equals. Moving such rows changes what the user sees, not only this
// table.
TEST(Keymap, ModernDefaults) {
  expect_keymap(keymap::modern_default_keymap(), {
                                                     {"Ctrl+N", "NewDocument"},
                                                     {"Ctrl+O", "Open"},
                                                     {"Ctrl+S", "Save"},
                                                     {"Ctrl+Shift+S", "SaveAs"},
                                                     {"Ctrl+W", "CloseTab"},
                                                     {"Ctrl+Q", "Quit"},
                                                     {"Ctrl+Z", "Undo"},
                                                     {"Ctrl+Y", "Redo"},
                                                     {"Ctrl+Shift+Z", "Redo"},
                                                     {"Delete", "Delete"},
                                                     {"Backspace", "Delete"},
                                                     {"Ctrl+A", "SelectAll"},
                                                     {"Ctrl+X", "StageCut"},
                                                     {"Ctrl+C", "StageCopy"},
                                                     {"Ctrl+V", "PasteInCenter"},
                                                     {"Ctrl+Shift+V", "PasteInPlace"},
                                                     {"Ctrl+Shift+A", "Deselect"},
                                                     {"Ctrl+D", "Duplicate"},
                                                     {"F5", "InsertFrame"},
                                                     {"Shift+F5", "RemoveFrame"},
                                                     {"F6", "InsertKeyframe"},
                                                     {"F7", "InsertBlankKeyframe"},
                                                     {"Shift+F6", "ClearKeyframe"},
                                                     {"Ctrl+Alt+C", "CopyFrames"},
                                                     {"Ctrl+Alt+X", "CutFrames"},
                                                     {"Ctrl+Alt+V", "PasteFrames"},
                                                     {"Enter", "PlayStop"},
                                                     {"Period", "NextFrame"},
                                                     {"Comma", "PrevFrame"},
                                                     {"Home", "FirstFrame"},
                                                     {"End", "LastFrame"},
                                                     {"Alt+Period", "NextKeyframe"},
                                                     {"Alt+Comma", "PrevKeyframe"},
                                                     {"Ctrl+Alt+O", "ToggleOnion"},
                                                     {"F8", "ConvertToSymbol"},
                                                     {"Ctrl+E", "EditSelectedSymbol"},
                                                     {"Ctrl+Shift+E", "ExitSymbol"},
                                                     {"Ctrl+Equals", "ZoomIn"},
                                                     {"Ctrl+Plus", "ZoomIn"},
                                                     {"Ctrl+Minus", "ZoomOut"},
                                                     {"Ctrl+1", "Zoom100"},
                                                     {"Ctrl+0", "ZoomFit"},
                                                     {"Ctrl+Shift+Up", "ArrangeFront"},
                                                     {"Ctrl+Up", "ArrangeForward"},
                                                     {"Ctrl+Down", "ArrangeBackward"},
                                                     {"Ctrl+Shift+Down", "ArrangeBack"},
                                                     {"Ctrl+R", "ImportToStage"},
                                                     {"Ctrl+Shift+R", "ImportToLibrary"},
                                                     {"Ctrl+J", "DocumentSettings"},
                                                     {"Ctrl+U", "Preferences"},
                                                     {"V", "Tool.Selection"},
                                                     {"A", "Tool.Subselection"},
                                                     {"Q", "Tool.FreeTransform"},
                                                     {"B", "Tool.Brush"},
                                                     {"Y", "Tool.Pencil"},
                                                     {"P", "Tool.Pen"},
                                                     {"N", "Tool.Line"},
                                                     {"R", "Tool.Rectangle"},
                                                     {"O", "Tool.Oval"},
                                                     {"K", "Tool.PaintBucket"},
                                                     {"I", "Tool.Eyedropper"},
                                                     {"E", "Tool.Eraser"},
                                                     {"H", "Tool.Hand"},
                                                     {"Z", "Tool.Zoom"},
                                                     {"Ctrl+Alt+A", "SelectAllFrames"},
                                                     {"Ctrl+F8", "NewSymbol"},
                                                     {"X", "SwapColors"},
                                                     {"D", "DefaultColors"},
                                                     {"CloseBracket", "BrushSizeUp"},
                                                     {"OpenBracket", "BrushSizeDown"},
                                                     {"Ctrl+Alt+T", "Panel.Timeline"},
                                                     {"Ctrl+F2", "Panel.Tools"},
                                                     {"Ctrl+F3", "Panel.Properties"},
                                                     {"Ctrl+L", "Panel.Library"},
                                                 });
}

// Not a variation of the Modern table with a few keys changed: order and meaning differ too.
// Backspace comes before Delete here, F6 converts to keyframes instead of inserting one, and Y, B
// and Shift+B all pick the brush, which leaves the pencil without a key. An id with a dot carries
// a payload, as in "ZoomPercent.400" or "Align.Left".
TEST(Keymap, ClassicDefaults) {
  expect_keymap(keymap::classic_default_keymap(),
                {
                    {"Ctrl+N", "NewDocument"},
                    {"Ctrl+O", "Open"},
                    {"Ctrl+S", "Save"},
                    {"Ctrl+Shift+S", "SaveAs"},
                    {"Ctrl+W", "CloseTab"},
                    {"Ctrl+Q", "Quit"},
                    {"Ctrl+Z", "Undo"},
                    {"Ctrl+Y", "Redo"},
                    {"Backspace", "Delete"},
                    {"Delete", "Delete"},
                    {"Ctrl+A", "SelectAll"},
                    {"Ctrl+X", "StageCut"},
                    {"Ctrl+C", "StageCopy"},
                    {"Ctrl+V", "PasteInCenter"},
                    {"Ctrl+Shift+V", "PasteInPlace"},
                    {"Ctrl+Shift+A", "Deselect"},
                    {"Ctrl+D", "Duplicate"},
                    {"F5", "InsertFrame"},
                    {"Shift+F5", "RemoveFrame"},
                    {"Alt+K", "InsertKeyframe"},
                    {"Alt+J", "InsertBlankKeyframe"},
                    {"F6", "ConvertToKeyframes"},
                    {"F7", "ConvertToBlankKeyframes"},
                    {"Shift+F6", "ClearKeyframe"},
                    {"Alt+Backspace", "ClearFrames"},
                    {"Ctrl+Alt+X", "CutFrames"},
                    {"Ctrl+Alt+C", "CopyFrames"},
                    {"Ctrl+Alt+V", "PasteOverwriteFrames"},
                    {"Ctrl+Alt+A", "SelectAllFrames"},
                    {"Shift+T", "CreateClassicTween"},
                    {"Shift+Y", "CreateShapeTween"},
                    {"Enter", "PlayStop"},
                    {"Shift+Comma", "FirstFrame"},
                    {"Shift+Period", "LastFrame"},
                    {"Period", "NextFrame"},
                    {"Comma", "PrevFrame"},
                    {"Alt+Period", "NextKeyframe"},
                    {"Alt+Comma", "PrevKeyframe"},
                    {"Alt+Shift+O", "ToggleOnion"},
                    {"Ctrl+F8", "NewSymbol"},
                    {"F8", "ConvertToSymbol"},
                    {"Ctrl+E", "ToggleEditSymbols"},
                    {"Ctrl+Equals", "ZoomIn"},
                    {"Ctrl+Plus", "ZoomIn"},
                    {"Ctrl+Minus", "ZoomOut"},
                    {"Ctrl+1", "Zoom100"},
                    {"Ctrl+4", "ZoomPercent.400"},
                    {"Ctrl+8", "ZoomPercent.800"},
                    {"Ctrl+0", "CenterStage"},
                    {"Ctrl+Shift+Up", "ArrangeFront"},
                    {"Ctrl+Up", "ArrangeForward"},
                    {"Ctrl+Down", "ArrangeBackward"},
                    {"Ctrl+Shift+Down", "ArrangeBack"},
                    {"Ctrl+R", "ImportToStage"},
                    {"Ctrl+Alt+Shift+S", "ExportPngSequence"},
                    {"Ctrl+J", "DocumentSettings"},
                    {"Ctrl+U", "Preferences"},
                    {"Ctrl+Alt+T", "Panel.Timeline"},
                    {"Ctrl+F2", "Panel.Tools"},
                    {"Ctrl+F3", "Panel.Properties"},
                    {"Ctrl+L", "Panel.Library"},
                    {"Ctrl+Shift+F9", "Panel.Color"},
                    {"Ctrl+F9", "Panel.Swatches"},
                    {"Ctrl+K", "Panel.Align"},
                    {"Ctrl+I", "Panel.Info"},
                    {"Ctrl+T", "Panel.Transform"},
                    {"Ctrl+Alt+1", "Align.Left"},
                    {"Ctrl+Alt+2", "Align.HorizontalCenter"},
                    {"Ctrl+Alt+3", "Align.Right"},
                    {"Ctrl+Alt+4", "Align.Top"},
                    {"Ctrl+Alt+5", "Align.VerticalCenter"},
                    {"Ctrl+Alt+6", "Align.Bottom"},
                    {"Ctrl+Alt+7", "Align.DistributeHorizontalCenter"},
                    {"Ctrl+Alt+9", "Align.DistributeVerticalCenter"},
                    {"Ctrl+Alt+Shift+7", "Align.MatchWidth"},
                    {"Ctrl+Alt+Shift+9", "Align.MatchHeight"},
                    {"Ctrl+Alt+8", "ToggleAlignToStage"},
                    {"V", "Tool.Selection"},
                    {"A", "Tool.Subselection"},
                    {"Q", "Tool.FreeTransform"},
                    {"Y", "Tool.Brush"},
                    {"B", "Tool.Brush"},
                    {"Shift+B", "Tool.Brush"},
                    {"P", "Tool.Pen"},
                    {"N", "Tool.Line"},
                    {"R", "Tool.Rectangle"},
                    {"O", "Tool.Oval"},
                    {"K", "Tool.PaintBucket"},
                    {"I", "Tool.Eyedropper"},
                    {"E", "Tool.Eraser"},
                    {"H", "Tool.Hand"},
                    {"Z", "Tool.Zoom"},
                    {"X", "SwapColors"},
                    {"D", "DefaultColors"},
                    {"CloseBracket", "BrushSizeUp"},
                    {"OpenBracket", "BrushSizeDown"},
                    {"Ctrl+Alt+Shift+R", "ToggleRulers"},
                    {"Ctrl+Semicolon", "ToggleGuides"},
                    {"Ctrl+Alt+Semicolon", "LockGuides"},
                    {"Ctrl+Shift+Semicolon", "ToggleSnapToGuides"},
                    {"Alt+Shift+C", "CenterFrame"},
                });
}

// Builds the modifiers of a key press. The parameters run ctrl, shift, alt, while shortcut texts
// write Ctrl, Alt, Shift, so Alt alone is mods(false, false, true).
ui::Modifiers mods(bool ctrl, bool shift = false, bool alt = false) {
  ui::Modifiers m;
  // Both fields are set together, so the press looks the same to code that reads either of them.
  m.ctrl = m.command = ctrl;
  m.shift = shift;
  m.alt = alt;
  return m;
}

TEST(Keymap, LookupMatchesAllThreeModifiersExactly) {
  // One key press in one of the two keymaps. An empty action means that the lookup must find
  // nothing.
  struct L {
    const char* name;
    bool classic;
    ui::Key key;
    ui::Modifiers m;
    std::optional<std::string> action;
  };
  // Each modifier has to agree, whether pressed or not. Classic binds Ctrl+Z but not Ctrl+Shift+Z,
  // so the extra Shift finds nothing instead of falling back to Undo. In the same way Shift+Period
  // in Modern must not reach the NextFrame binding of plain Period.
  const L rows[] = {
      {"Ctrl+Shift+Z, Modern", false, ui::Key::Z, mods(true, true), "Redo"},
      {"Ctrl+Shift+Z, Classic", true, ui::Key::Z, mods(true, true), std::nullopt},
      {"Ctrl+Z", true, ui::Key::Z, mods(true), "Undo"},
      {"Z", true, ui::Key::Z, mods(false), "Tool.Zoom"},
      {"Y, Modern", false, ui::Key::Y, mods(false), "Tool.Pencil"},
      {"Y, Classic", true, ui::Key::Y, mods(false), "Tool.Brush"},
      {"Shift+Period, Classic", true, ui::Key::Period, mods(false, true), "LastFrame"},
      {"Shift+Period, Modern", false, ui::Key::Period, mods(false, true), std::nullopt},
      {"Alt+Period", false, ui::Key::Period, mods(false, false, true), "NextKeyframe"},
      {"Ctrl+Alt+Shift+S", true, ui::Key::S, mods(true, true, true), "ExportPngSequence"},
      {"Right has no binding", true, ui::Key::Right, mods(false), std::nullopt},
  };
  for (const L& row : rows) {
    SCOPED_TRACE(row.name);
    // With no overrides the result is the default keymap of the chosen preset.
    const keymap::Keymap keymap = keymap::resolve_keymap(row.classic, {});
    const auto found = keymap::keymap_lookup(keymap, row.key, row.m);
    // The command found is turned into its id text, so a failure prints a readable name, and a
    // lookup without result compares equal to an empty action.
    EXPECT_EQ(found ? std::optional(actions::command_id_text(*found)) : std::nullopt, row.action);
  }
}

TEST(Keymap, AnOverrideRebindsAndAModernConflictStays) {
  // Ctrl+E is chosen because both presets already use it: for EditSelectedSymbol in Modern and for
  // ToggleEditSymbols in Classic. This test and the next show how differently the two treat the
  // clash.
  const prefs::KeymapOverrides overrides{{"SaveAs", {"Ctrl+E"}}};
  const keymap::Keymap modern = keymap::resolve_keymap(false, overrides);
  // An override replaces the command's default keys and does not add to them: Ctrl+Shift+S is gone
  // from the list.
  EXPECT_EQ(keymap::shortcut_texts_collect(modern, actions::ActionId::SaveAs),
            std::vector<std::string>{"Ctrl+E"});
  // The kept default comes first and wins the lookup.
  EXPECT_EQ(keymap::keymap_lookup(modern, ui::Key::E, mods(true)),
            actions::MenuCommand(actions::ActionId::EditSelectedSymbol));
  // One entry for each set of keys with more than one command. The line names the commands in
  // keymap order, the kept default first, and by their display names rather than their ids.
  const auto conflicts = keymap::shortcut_conflicts(modern);
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(keymap::conflict_line(conflicts[0]),
            "Conflict: Ctrl+E is bound to Edit Symbol, Save As\u2026");
  // The override's binding goes after the defaults.
  EXPECT_EQ(modern.back(),
            (keymap::KeyBinding{actions::ActionId::SaveAs, *keymap::parse_shortcut("Ctrl+E")}));
  // One binding less for the default Ctrl+Shift+S and one more for the new Ctrl+E, so the size
  // stays the same.
  EXPECT_EQ(modern.size(), keymap::modern_default_keymap().size());
}

TEST(Keymap, AClassicOverrideTakesTheKeysFromTheDefault) {
  // The same override as in the test before, now on the Classic preset, where the default binding
  // on those keys gives way.
  const keymap::Keymap classic = keymap::resolve_keymap(true, {{"SaveAs", {"Ctrl+E"}}});
  EXPECT_EQ(keymap::keymap_lookup(classic, ui::Key::E, mods(true)),
            actions::MenuCommand(actions::ActionId::SaveAs));
  // Ctrl+E was the only Classic key of this command, so losing it leaves the command with no
  // shortcut at all.
  EXPECT_EQ(keymap::command_shortcut_text(classic, actions::ActionId::ToggleEditSymbols),
            std::nullopt);
  // Since the default was removed, Ctrl+E has one owner and there is nothing to report, unlike in
  // Modern.
  EXPECT_TRUE(keymap::shortcut_conflicts(classic).empty());
}

TEST(Keymap, OverridesThatUnbindSkipOrNameNothing) {
  // Four kinds of override at once: an empty list that takes all keys away, a list with one text
  // that does not parse, an id that names no command, and a tool without a default key whose text
  // is in lower case with spaces.
  const keymap::Keymap keymap =
      keymap::resolve_keymap(false, {{"Undo", {}},
                                     {"Redo", {"Ctrl+Shift+Z", "Ctrl+Nothing"}},
                                     {"ZoomPercent.100", {"Ctrl+9"}},
                                     {"Tool.Polygon", {"shift + g"}}});
  EXPECT_EQ(keymap::command_shortcut_text(keymap, actions::ActionId::Undo), std::nullopt);
  // Removing Undo's binding frees the keys themselves; no other command picks up Ctrl+Z.
  EXPECT_EQ(keymap::keymap_lookup(keymap, ui::Key::Z, mods(true)), std::nullopt);
  // The text that does not parse is left out while the good one beside it still counts. The
  // default Ctrl+Y is gone as well, because the list replaces the defaults.
  EXPECT_EQ(keymap::shortcut_texts_collect(keymap, actions::ActionId::Redo),
            std::vector<std::string>{"Ctrl+Shift+Z"});
  // "ZoomPercent.100" is not accepted as a command, although "ZoomPercent.400" is one in the
  // Classic defaults. Its entry is dropped without spoiling the others.
  EXPECT_EQ(keymap::keymap_lookup(keymap, ui::Key::Num9, mods(true)), std::nullopt);
  // "shift + g" comes back as "Shift+G": case and spaces in the stored text do not matter, and the
  // display uses the canonical form.
  EXPECT_EQ(
      keymap::command_shortcut_text(keymap, actions::MenuCommand::tool(tools::ToolKind::Polygon)),
      "Shift+G");
}

TEST(Keymap, ShortcutTextsMatchTheCommandWithItsPayload) {
  // Makes one binding from a command and its key text. The parsed result is used without a check,
  // so the text has to be a valid shortcut.
  const auto bind = [](actions::MenuCommand c, const char* keys) {
    return keymap::KeyBinding{c, *keymap::parse_shortcut(keys)};
  };
  // Two commands of a kind without payload must count as equal even when their unused argument
  // differs.
  actions::MenuCommand save_with_stray_arg(actions::ActionId::Save);
  save_with_stray_arg.arg = 7;  // a kind without payload ignores it
  // Each kind with a payload appears with at least two different payloads. A comparison by kind
  // alone would then return too many texts, for example "Y" along with the brush's "B" and
  // "Shift+B".
  const keymap::Keymap keymap{
      bind(actions::MenuCommand::tool(tools::ToolKind::Brush), "B"),
      bind(actions::MenuCommand::tool(tools::ToolKind::Pencil), "Y"),
      bind(actions::MenuCommand::tool(tools::ToolKind::Brush), "Shift+B"),
      bind(actions::MenuCommand::workspace(prefs::WorkspaceKind::Modern), "Alt+1"),
      bind(actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic), "Alt+2"),
      bind(actions::MenuCommand::panel(prefs::PanelKind::Color), "Ctrl+F9"),
      bind(actions::MenuCommand::panel(prefs::PanelKind::Info), "Ctrl+I"),
      bind(actions::MenuCommand::align(core::AlignOp::Left), "Ctrl+Alt+1"),
      bind(actions::MenuCommand::align(core::AlignOp::Right), "Ctrl+Alt+3"),
      bind(actions::MenuCommand::zoom_percent(200), "Ctrl+2"),
      bind(actions::MenuCommand::zoom_percent(400), "Ctrl+4"),
      bind(actions::ActionId::Save, "Ctrl+S"),
  };
  // A command to look up and the texts expected for it, in keymap order.
  struct Row {
    const char* name;
    actions::MenuCommand command;
    std::vector<std::string> texts;
  };
  // The brush's two bindings stand on either side of the pencil's, so the search has to go on past
  // a binding that does not match. The hand tool has none and gives an empty list.
  const Row rows[] = {
      {"the brush, not the pencil",
       actions::MenuCommand::tool(tools::ToolKind::Brush),
       {"B", "Shift+B"}},
      {"a tool without bindings", actions::MenuCommand::tool(tools::ToolKind::Hand), {}},
      {"the Classic preset",
       actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic),
       {"Alt+2"}},
      {"the Info panel", actions::MenuCommand::panel(prefs::PanelKind::Info), {"Ctrl+I"}},
      {"align right", actions::MenuCommand::align(core::AlignOp::Right), {"Ctrl+Alt+3"}},
      {"400 percent", actions::MenuCommand::zoom_percent(400), {"Ctrl+4"}},
      {"Save whatever its unused payload", save_with_stray_arg, {"Ctrl+S"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keymap::shortcut_texts_collect(keymap, row.command), row.texts);
  }
}

TEST(Keymap, ActionsKeepTheirFirstBindingForDisplay) {
  const keymap::Keymap modern = keymap::resolve_keymap(false, {});
  const keymap::Keymap classic = keymap::resolve_keymap(true, {});
  // Ctrl+Equals stands before Ctrl+Plus in the defaults, so it is the single text shown, while the
  // collected list has both in the same order.
  EXPECT_EQ(keymap::command_shortcut_text(modern, actions::ActionId::ZoomIn), "Ctrl+Equals");
  EXPECT_EQ(keymap::shortcut_texts_collect(modern, actions::ActionId::ZoomIn),
            (std::vector<std::string>{"Ctrl+Equals", "Ctrl+Plus"}));
  // The payload decides here too: Classic binds 400 percent to Ctrl+4 but has nothing for 200
  // percent, and the second must not borrow the key of the first.
  EXPECT_EQ(keymap::command_shortcut_text(classic, actions::MenuCommand::zoom_percent(400)),
            "Ctrl+4");
  EXPECT_EQ(keymap::command_shortcut_text(classic, actions::MenuCommand::zoom_percent(200)),
            std::nullopt);
  // Modern also has Ctrl+Shift+Z for Redo; Classic has the one binding.
  EXPECT_EQ(keymap::shortcut_texts_collect(classic, actions::ActionId::Redo),
            std::vector<std::string>{"Ctrl+Y"});
  // Y belongs to the brush in Classic, so the pencil has no text to show.
  EXPECT_EQ(
      keymap::command_shortcut_text(classic, actions::MenuCommand::tool(tools::ToolKind::Pencil)),
      std::nullopt);
  // Several keys for one command, such as Y, B and Shift+B for the Classic brush, are no conflict.
  // Only one set of keys with different commands is, and neither preset has that by default.
  EXPECT_TRUE(keymap::shortcut_conflicts(modern).empty());
  EXPECT_TRUE(keymap::shortcut_conflicts(classic).empty());
}

TEST(Shortcut, ParseAndText) {
  // A text as a user might write it, and the form it must come back in. An empty optional means
  // that the text is refused.
  struct P {
    const char* text;
    std::optional<std::string> parsed;  // its canonical text
  };
  // The last part has to be a key and the parts before it are modifiers. An unknown part is
  // skipped in front, so "Ctrl+Foo+K" gives Ctrl+K, but refused at the end, as in "Ctrl+K+Foo".
  // Modifiers alone are refused too. "Control" and "CMD" both read as Ctrl, and the order of
  // writing is lost: the result has Ctrl, then Alt, then Shift. The plus key has to be spelled
  // "Plus", since "Ctrl++" has no key name after its last plus sign.
  const P rows[] = {
      {"ctrl + shift + s", "Ctrl+Shift+S"},
      {"Shift+Ctrl+Z", "Ctrl+Shift+Z"},
      {"Control+Alt+Shift+R", "Ctrl+Alt+Shift+R"},
      {"CMD+a", "Ctrl+A"},
      {"Ctrl+Foo+K", "Ctrl+K"},
      {"F35", "F35"},
      {"Alt+Period", "Alt+Period"},
      {"Ctrl+K+Foo", std::nullopt},
      {"Ctrl+Shift", std::nullopt},
      {"", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Ctrl++", std::nullopt},
  };
  for (const P& row : rows) {
    SCOPED_TRACE(row.text);
    // Refused texts are part of the table, so the result is tested before it is opened.
    const auto s = keymap::parse_shortcut(row.text);
    EXPECT_EQ(s ? std::optional(keymap::shortcut_text(*s)) : std::nullopt, row.parsed);
    if (s) {  // the text form reads back
      // Parsing the canonical text must give the very same shortcut, so nothing is lost when a
      // shortcut is written as text and read again.
      EXPECT_EQ(keymap::parse_shortcut(keymap::shortcut_text(*s)), s);
    }
  }
}

TEST(Shortcut, MenuTextWritesPunctuationAsCharacters) {
  // The shortcut as it is parsed, and the text a menu shows for it.
  struct M {
    const char* text;
    const char* menu;
  };
  // Keys such as Period, Equals and Quote become their character, while Colon and OpenCurlyBracket
  // keep their names. The result is for display only: "Ctrl+Plus" turns into "Ctrl++", which
  // parse_shortcut refuses, so a menu text must not be stored in place of the text from
  // shortcut_text.
  const M rows[] = {
      {"Alt+Shift+Period", "Alt+Shift+."},
      {"Ctrl+Colon", "Ctrl+Colon"},
      {"Ctrl+Equals", "Ctrl+="},
      {"Ctrl+Plus", "Ctrl++"},
      {"Backslash", "\\"},
      {"Quote", "'"},
      {"Ctrl+OpenCurlyBracket", "Ctrl+OpenCurlyBracket"},
      {"Ctrl+Semicolon", "Ctrl+;"},
  };
  for (const M& row : rows) {
    SCOPED_TRACE(row.text);
    // The parsed value is opened without a check, so a new row needs a text that parse_shortcut
    // accepts.
    EXPECT_EQ(keymap::menu_shortcut_text(*keymap::parse_shortcut(row.text)), row.menu);
  }
}

}  // namespace
}  // namespace kinu::app
