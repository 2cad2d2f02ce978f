// Lists built from lists for menus and dialogs: the panel toggles of the Window menu with their
// check marks, the zoom percentages of the View menu, the workspace presets and the texts of
// frame delays.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "prefs/layout.hpp"

namespace kinu::app::actions {

enum class MenuCheck : std::uint8_t { Unchecked, Checked, NotCheckable };

struct MenuItem {
  std::string label;
  std::optional<std::string> shortcut;
  MenuCommand command;
  MenuCheck check = MenuCheck::NotCheckable;
  bool operator==(const MenuItem&) const = default;
};

// One TogglePanel item per panel, checked while the panel shows in `layout` (a strip's panel
// while its flyout is open and it is not hidden).
std::vector<MenuItem> menu_panels_collect(std::span<const prefs::PanelKind> panels,
                                          const prefs::Layout& layout,
                                          std::optional<prefs::PanelKind> open_flyout);
void menu_panel_entries(std::span<const prefs::PanelKind> panels, const prefs::Layout& layout,
                        std::optional<prefs::PanelKind> open_flyout, std::vector<MenuItem>& items);
// "{n}%" ZoomPercent items for the percentages under 100 (below) or over 100 (above), in list
// order.
void push_zoom_items_below(std::span<const std::uint16_t> percentages,
                           std::vector<MenuItem>& items);
void push_zoom_items_above(std::span<const std::uint16_t> percentages,
                           std::vector<MenuItem>& items);
// One Workspace item per preset, checked for the one in use.
std::vector<MenuItem> workspace_preset_names(std::span<const prefs::WorkspaceKind> presets,
                                             prefs::WorkspaceKind current);

// Each delay (hundredths of a second) as plain decimal text.
std::vector<std::string> gif_delay_texts(std::span<const std::uint16_t> delays_cs);

}  // namespace kinu::app::actions
