// The dockable panels, one row each: every fact about a panel that the layouts, the workspace
// frame, both menu bars, the icons and the keymaps read. How each panel draws its body is the
// shell's (`app/panel_draw.cpp`), one entry per row of this table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kinu::app::prefs {

// The nine dockable panels. The first four (the base panels) are all that the Modern workspace
// offers; the Classic workspace offers all nine. The order is the order of repair and of `hidden`.
enum class PanelKind : std::uint8_t {
  Tools,
  Timeline,
  Properties,
  Library,
  Color,
  Swatches,
  Align,
  Info,
  Transform
};
inline constexpr std::size_t panel_kind_count = 9;

// Where a panel's body sits in its place: as it is; inside margins of 8, 8, 2 and 2 points;
// in a scroll area; as it is, raised by the item spacing into the tab row's gap.
enum class PanelPlacement : std::uint8_t { Plain, Margined, Scrolled, Raised };
// A panel's picture on a Classic panel strip: the generic frame or one of its own.
enum class PanelPicture : std::uint8_t { Frame, Align, Info, Transform };
// The Classic Window menu lists the four main panels, then the others.
enum class ClassicMenuGroup : std::uint8_t { Main, More };

struct PanelRow {
  PanelKind kind;
  std::string_view stored_name;  // in the layouts of prefs.json
  std::string_view title;        // tab labels, section and window titles, menu entries
  // In a tab area and in a floating window; in the Classic chrome and elsewhere.
  PanelPlacement classic_tab, tab, classic_floating, floating;
  PanelPicture picture;
  ClassicMenuGroup classic_menu;
  std::uint8_t classic_menu_place;  // its place in its group of the Classic Window menu
  std::optional<std::uint8_t>
      modern_menu_place;  // in the Modern Window menu; none: Modern lacks it
  std::string_view modern_shortcut, classic_shortcut;  // default keys; empty: none
};

// In the order the default keymaps list their panels' keys.
inline constexpr std::array<PanelRow, panel_kind_count> panel_table{{
    {PanelKind::Timeline, "timeline", "Timeline", PanelPlacement::Raised, PanelPlacement::Margined,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Frame, ClassicMenuGroup::Main, 0,
     1, "Ctrl+Alt+T", "Ctrl+Alt+T"},
    {PanelKind::Tools, "tools", "Tools", PanelPlacement::Margined, PanelPlacement::Margined,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Frame, ClassicMenuGroup::Main, 1,
     0, "Ctrl+F2", "Ctrl+F2"},
    {PanelKind::Properties, "properties", "Properties", PanelPlacement::Scrolled,
     PanelPlacement::Scrolled, PanelPlacement::Scrolled, PanelPlacement::Scrolled,
     PanelPicture::Frame, ClassicMenuGroup::Main, 2, 2, "Ctrl+F3", "Ctrl+F3"},
    {PanelKind::Library, "library", "Library", PanelPlacement::Plain, PanelPlacement::Margined,
     PanelPlacement::Plain, PanelPlacement::Scrolled, PanelPicture::Frame, ClassicMenuGroup::Main,
     3, 3, "Ctrl+L", "Ctrl+L"},
    {PanelKind::Color, "color", "Color", PanelPlacement::Plain, PanelPlacement::Plain,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Frame, ClassicMenuGroup::More, 1,
     std::nullopt, "", "Ctrl+Shift+F9"},
    {PanelKind::Swatches, "swatches", "Swatches", PanelPlacement::Plain, PanelPlacement::Plain,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Frame, ClassicMenuGroup::More, 3,
     std::nullopt, "", "Ctrl+F9"},
    {PanelKind::Align, "align", "Align", PanelPlacement::Margined, PanelPlacement::Margined,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Align, ClassicMenuGroup::More, 0,
     std::nullopt, "", "Ctrl+K"},
    {PanelKind::Info, "info", "Info", PanelPlacement::Margined, PanelPlacement::Margined,
     PanelPlacement::Plain, PanelPlacement::Plain, PanelPicture::Info, ClassicMenuGroup::More, 2,
     std::nullopt, "", "Ctrl+I"},
    {PanelKind::Transform, "transform", "Transform", PanelPlacement::Margined,
     PanelPlacement::Margined, PanelPlacement::Plain, PanelPlacement::Plain,
     PanelPicture::Transform, ClassicMenuGroup::More, 4, std::nullopt, "", "Ctrl+T"},
}};

constexpr const PanelRow& panel_row(PanelKind kind) {
  return *std::find_if(panel_table.begin(), panel_table.end(),
                       [&](const PanelRow& r) { return r.kind == kind; });
}

namespace panel_table_detail {
constexpr std::array<std::string_view, panel_kind_count> in_kind_order(
    std::string_view PanelRow::*field) {
  std::array<std::string_view, panel_kind_count> texts{};
  for (const PanelRow& r : panel_table) texts[static_cast<std::size_t>(r.kind)] = r.*field;
  return texts;
}
}  // namespace panel_table_detail

// By kind, for the codecs and lookups that index by it.
inline constexpr std::array<std::string_view, panel_kind_count> panel_kind_names =
    panel_table_detail::in_kind_order(&PanelRow::stored_name);
inline constexpr std::array<std::string_view, panel_kind_count> panel_titles =
    panel_table_detail::in_kind_order(&PanelRow::title);
inline constexpr std::size_t base_panel_count = 4;

inline std::string_view panel_title(PanelKind panel) { return panel_row(panel).title; }
constexpr bool is_base_panel(PanelKind panel) {
  return panel_row(panel).modern_menu_place.has_value();
}

// The panels of a group of the Classic Window menu, and of the Modern one, in their order.
std::vector<PanelKind> classic_window_menu_panels(ClassicMenuGroup group);
std::vector<PanelKind> modern_window_menu_panels();

}  // namespace kinu::app::prefs
