// The library lists' order and search filter, and the Classic library's key capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "panels_classic/library_keys.hpp"
#include "prefs/library_list.hpp"

namespace kinu::app {
namespace {

TEST(PrefsLibrary, LowerCasingIsFullUnicode) {
  EXPECT_EQ(prefs::lowercase_text("ÄRGER Straße ΣΟΦΟΣ"), "ärger straße σοφος");
  EXPECT_EQ(prefs::lowercase_text("İ"), "i\u0307");
}

TEST(PrefsLibrary, SearchFilter) {
  const prefs::LibraryEntry top{"", "Walk Cycle"};
  // The folder holds a capital and a non-ASCII letter, so the rows show that the entry's side is
  // lowered by the match itself, while the search text has to arrive already lowered.
  const prefs::LibraryEntry nested{"Props/Ärmel", "hat"};
  const std::string capitals =
      prefs::lowercase_text("CYCLE");  // the panel lowers what the user typed
  struct Row {
    const char* search;
    bool top, nested;
  };
  // The search is a plain substring test on the name or the folder. Spaces count as typed: "k c"
  // matches across the gap in "Walk Cycle", but " walk" and "hat " find nothing because the text
  // is not trimmed. An empty search matches both entries.
  const Row rows[] = {
      {"", true, true},       {"walk", true, false},   {capitals.c_str(), true, false},
      {"ärmel", false, true}, {"props/", false, true}, {" walk", false, false},
      {"k c", true, false},   {"hat ", false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.search);
    EXPECT_EQ(prefs::library_item_matches(r.search, top), r.top);
    EXPECT_EQ(prefs::library_item_matches(r.search, nested), r.nested);
  }
}

TEST(PrefsLibrary, ModernOrder) {
  std::vector<prefs::LibraryEntry> list = {
      {"b", "a"}, {"", "Zebra"}, {"A", "b"}, {"", "apple"}, {"a", "A"}};
  // Folders are compared first, without regard to case, then names. The empty folder is the
  // smallest string, so apple and Zebra come before the entries that sit in folders.
  std::stable_sort(list.begin(), list.end(), prefs::library_item_less);
  // "A"/"b" and "a"/"A" differ after lower-casing only in the name: a before b.
  EXPECT_EQ(list[0].name, "apple");
  EXPECT_EQ(list[1].name, "Zebra");
  EXPECT_EQ(list[2].folder, "a");
  EXPECT_EQ(list[3].folder, "A");
  EXPECT_EQ(list[4].folder, "b");
}

TEST(PrefsLibrary, ClassicOrder) {
  const std::vector<prefs::ClassicLibraryEntry> items = {{"beta", "Sound", 3},
                                                         {"Alpha", "Graphic", 0},
                                                         {"alpha", "Bitmap", 7},
                                                         {"Zed", "Movie Clip", 3},
                                                         {"gamma", "Graphic", 0}};
  // Sorts a fresh copy for each call, so the collected order that decides between equal entries is
  // the same for each row.
  auto order = [&](prefs::SortColumn column, bool descending) {
    std::vector<prefs::ClassicLibraryEntry> list = items;
    const prefs::ClassicLibrarySort sort{column, descending};
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
      return prefs::classic_library_item_less(sort, a, b);
    });
    std::string names;
    // Each name is followed by a space, the last one too, which is why the expected strings end in
    // one.
    for (const auto& e : list) names += e.name + " ";
    return names;
  };
  struct Row {
    prefs::SortColumn column;
    bool descending;
    const char* names;
  };
  // Equal counts or types fall back to the name, and descending turns that fallback round as well:
  // beta and Zed, both used 3 times, come out as "beta Zed" ascending and "Zed beta" descending.
  // The comparison must still call neither of two equal entries less, which merely negating its
  // result would break.
  const Row rows[] = {
      // Names equal but for case keep their collected order, in both directions.
      {prefs::SortColumn::Name, false, "Alpha alpha beta gamma Zed "},
      {prefs::SortColumn::Name, true, "Zed gamma beta Alpha alpha "},
      {prefs::SortColumn::UseCount, false, "Alpha gamma beta Zed alpha "},
      {prefs::SortColumn::UseCount, true, "alpha Zed beta gamma Alpha "},
      {prefs::SortColumn::Type, false, "alpha Alpha gamma Zed beta "},
      {prefs::SortColumn::Type, true, "beta Zed gamma Alpha alpha "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.names);
    EXPECT_EQ(order(r.column, r.descending), r.names);
  }
}

TEST(PrefsLibrary, ClassicKeyTable) {
  using K = ui::Key;
  const ui::Modifiers none{};
  const ui::Modifiers shift{.shift = true};
  // Ctrl and command are separate flags. Here both are set, whereas shift_ctrl_only leaves command
  // off, and the Tab rows below give different answers for the two.
  const ui::Modifiers ctrl{.ctrl = true, .command = true};
  const ui::Modifiers shift_ctrl_only{.ctrl = true, .shift = true};
  const ui::Modifiers mac{.mac_cmd = true};
  const ui::Modifiers shift_alt{.alt = true, .shift = true};
  struct Row {
    const char* name;
    K key;
    ui::Modifiers mods;
    // No value means the library makes no claim to the key. That differs from Ignored, which
    // claims the key without acting on it.
    std::optional<widgets::LibraryKeyCode> code;
  };
  // Arrow keys are claimed even with shift or the Mac command key, but then only as Ignored.
  // Backspace and Enter are given up in the rows where a modifier is held, so such shortcuts can
  // still reach other handlers.
  const Row rows[] = {
      {"up", K::Up, none, widgets::LibraryKeyCode::Previous},
      {"down", K::Down, none, widgets::LibraryKeyCode::Next},
      {"left", K::Left, none, widgets::LibraryKeyCode::Ignored},
      {"shift down", K::Down, shift, widgets::LibraryKeyCode::Ignored},
      {"mac command up", K::Up, mac, widgets::LibraryKeyCode::Ignored},
      {"tab", K::Tab, none, widgets::LibraryKeyCode::Next},
      {"shift tab", K::Tab, shift, widgets::LibraryKeyCode::Previous},
      {"shift tab with ctrl alone", K::Tab, shift_ctrl_only, widgets::LibraryKeyCode::Previous},
      {"shift alt tab", K::Tab, shift_alt, std::nullopt},
      {"ctrl tab", K::Tab, ctrl, std::nullopt},
      {"backspace", K::Backspace, none, widgets::LibraryKeyCode::Delete},
      {"delete", K::Delete, none, widgets::LibraryKeyCode::Delete},
      {"shift backspace", K::Backspace, shift, std::nullopt},
      {"enter", K::Enter, none, widgets::LibraryKeyCode::Enter},
      {"ctrl enter", K::Enter, ctrl, std::nullopt},
      {"escape", K::Escape, none, std::nullopt},
      {"space", K::Space, none, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(panels_classic::library_key_of(r.key, r.mods), r.code);
  }
}

TEST(PrefsLibrary, ClassicKeyCaptureUnderThePointer) {
  const ui::AreaLayer library{ui::Order::Background, ui::make_id("classic_library")};
  const ui::AreaLayer popup{ui::Order::Foreground, ui::make_id("popup")};
  // Areas are recorded between begin_pass and finish_pass. The popup covers 60..90 within the
  // library's 0..100 and has the higher order, so it owns the pointer there.
  ui::AreaRegistry areas;
  areas.begin_pass();
  areas.record(library, {{0, 0}, {100, 100}}, 0);
  areas.record(popup, {{60, 60}, {90, 90}}, 0);
  areas.finish_pass();
  const widgets::ClassicLibraryArea area{library, 0, {{0, 0}, {100, 100}}, true};

  panels_classic::PointerTracker tracker;
  std::vector<widgets::LibraryKey> keys;
  auto key = [](ui::Key k, bool pressed = true, bool repeat = false, ui::Modifiers m = {}) {
    return ui::Event(ui::KeyEvent{k, std::nullopt, pressed, repeat, m});
  };
  // A result of true lets the event go on to the rest of the program, and false means it was
  // swallowed. The tracker and the key list live across the calls, so the order of the events
  // below matters.
  auto run = [&](const ui::Event& e) {
    return panels_classic::classic_library_key_filter(tracker, area, areas, keys, e);
  };

  EXPECT_TRUE(run(key(ui::Key::Down)));                            // no pointer position yet
  EXPECT_TRUE(run(ui::Event(ui::PointerMovedEvent{{100, 100}})));  // the corner still counts
  // This is the first key captured, now that a pointer position is known. Its repeat flag is
  // carried into the recorded key as the true in the first expected entry.
  EXPECT_FALSE(run(key(ui::Key::Down, true, true)));
  EXPECT_TRUE(run(key(ui::Key::Down, false)));                              // releases stay
  // A claimed key without an action is swallowed and also recorded, as the Ignored entry in the
  // list at the end.
  EXPECT_FALSE(run(key(ui::Key::Down, true, false, {.shift = true})));      // swallowed
  EXPECT_TRUE(run(key(ui::Key::Backspace, true, false, {.shift = true})));  // reaches the others
  EXPECT_TRUE(run(ui::Event(ui::TextEvent{"x"})));
  // A button event carries a position too and moves the tracked pointer to (70, 70), onto the
  // popup. Without that the pointer would still be at (100, 100) and the next Enter would be
  // captured.
  EXPECT_TRUE(
      run(ui::Event(ui::PointerButtonEvent{{70, 70}, ui::PointerButton::Primary, true, {}})));
  EXPECT_TRUE(run(key(ui::Key::Enter)));  // the popup lies over the library there
  EXPECT_TRUE(run(ui::Event(ui::PointerMovedEvent{{10, 10}})));
  EXPECT_FALSE(run(key(ui::Key::Enter)));
  // Losing the pointer has to clear the stored position. Otherwise the next key would still be
  // taken as pressed over the library at (10, 10).
  EXPECT_TRUE(run(ui::Event(ui::PointerGoneEvent{})));
  EXPECT_TRUE(run(key(ui::Key::Up)));
  EXPECT_TRUE(run(ui::Event(ui::PointerMovedEvent{{100.5f, 10}})));  // outside
  EXPECT_TRUE(run(key(ui::Key::Up)));
  // Three keys were swallowed, and exactly those three are recorded, in the order they came.
  EXPECT_EQ(keys, (std::vector<widgets::LibraryKey>{{widgets::LibraryKeyCode::Next, true},
                                                    {widgets::LibraryKeyCode::Ignored, false},
                                                    {widgets::LibraryKeyCode::Enter, false}}));
}

TEST(PrefsLibrary, FolderPathParts) {
  const struct {
    const char* name;
    const char* path;
    // Each part is trimmed and empty parts are dropped: " a // b /" splits into " a ", "", " b "
    // and "", which leaves "a" and "b".
    std::vector<std::string> parts;
  } rows[] = {
      {"only slashes", "///", {}},      {"only spaces", "   ", {}},
      {"plain", "a/b", {"a", "b"}},     {"spaces and doubled slashes", " a // b /", {"a", "b"}},
      {"no slash", "Props", {"Props"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(prefs::folder_path_parts(row.path), row.parts);
  }
}

TEST(PrefsLibrary, SubfoldersAreTheDirectChildren) {
  // "ab" begins with the same letter as "a" but is not inside it, so a bare prefix test would
  // wrongly list it. "a/b/c" lies one level too deep for "a", and the empty name stands for the
  // root.
  const std::set<std::string> folders{"a", "a/b", "a/b/c", "ab"};
  EXPECT_EQ(prefs::library_subfolders(folders, "a"), std::vector<std::string>{"a/b"});
  EXPECT_EQ(prefs::library_subfolders(folders, ""), (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(prefs::library_subfolders(folders, "a/b"), std::vector<std::string>{"a/b/c"});
  EXPECT_TRUE(prefs::library_subfolders(folders, "ab").empty());
}

}  // namespace
}  // namespace kinu::app
