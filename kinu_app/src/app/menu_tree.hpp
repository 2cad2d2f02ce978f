// The Classic menus as data: the entries of a menu, what a click on one of them asks for, and
// the whole Classic menu tree and Workspaces list, built fresh every frame from the current state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "actions/menu_command.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app {

class App;

// The check byte of an item.
inline constexpr std::uint8_t check_off = 0;
inline constexpr std::uint8_t check_on = 1;
inline constexpr std::uint8_t check_none = 2;  // a plain item without a check mark

struct MenuEntry;

namespace entry {
struct Item {
  std::string label;
  std::optional<std::string> hover;
  actions::MenuCommand command;
  std::uint8_t check = check_none;
  bool operator==(const Item&) const = default;
};
struct Submenu {
  std::string_view title;
  std::vector<MenuEntry> entries;
  bool operator==(const Submenu&) const;
};
struct Separator {
  bool operator==(const Separator&) const = default;
};
// The submenu "Open Recent" with the recent documents.
struct OpenRecent {
  bool operator==(const OpenRecent&) const = default;
};
// The row "Layer Folder".
struct LayerFolder {
  bool operator==(const LayerFolder&) const = default;
};
// The check row "Dark Theme".
struct DarkTheme {
  bool operator==(const DarkTheme&) const = default;
};
// One check row per open document.
struct OpenDocuments {
  bool operator==(const OpenDocuments&) const = default;
};
}  // namespace entry

struct MenuEntry {
  std::variant<entry::Item, entry::Submenu, entry::Separator, entry::OpenRecent, entry::LayerFolder,
               entry::DarkTheme, entry::OpenDocuments>
      kind;
  bool operator==(const MenuEntry&) const = default;
};

// What a menu described as data reports as chosen in one frame.
namespace pick {
struct Run {
  actions::MenuCommand command;
};
struct OpenRecent {
  std::string path;
};
struct SwitchDocument {
  std::size_t index = 0;
};
struct AddLayerFolder {};
struct SetDarkTheme {
  bool on = false;
};
struct LeaveHome {};
}  // namespace pick
using MenuPick = std::variant<pick::Run, pick::OpenRecent, pick::SwitchDocument,
                              pick::AddLayerFolder, pick::SetDarkTheme, pick::LeaveHome>;

struct TopMenu {
  std::string_view title;
  std::vector<MenuEntry> entries;
};

// The nine menus of the Classic bar, File to Help, as the application stands now.
std::vector<TopMenu> classic_menu_tree(const App& app);
// The two presets as check items, a separator and the reset row of the current preset.
std::vector<MenuEntry> workspace_entries(prefs::WorkspaceKind current);

}  // namespace kinu::app
