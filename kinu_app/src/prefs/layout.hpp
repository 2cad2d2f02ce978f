// The dock layout records of a workspace: docked areas, floating panel windows, hidden panels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "prefs/panels.hpp"

namespace kinu::app::prefs {

// The workspace preset; each keeps its own layout, shortcuts and stage view switches.
enum class WorkspaceKind : std::uint8_t { Modern, Classic };
inline constexpr std::array<std::string_view, 2> workspace_kind_names{"modern", "classic"};

// The window edge of an area: left and right areas are measured by width, top and bottom by height.
enum class DockSide : std::uint8_t { Left, Right, Top, Bottom };
inline constexpr std::array<std::string_view, 4> dock_side_names{"left", "right", "top", "bottom"};

// Stack: every panel shows its body. Tabs: one panel shows it (the shown tab). Strip: no body in
// the area itself; a panel of a strip opens in a flyout.
enum class DockStyle : std::uint8_t { Stack, Tabs, Strip };
inline constexpr std::array<std::string_view, 3> dock_style_names{"stack", "tabs", "strip"};

// Logical pixels.
struct LayoutVec {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const LayoutVec&) const = default;
};

struct DockArea {
  DockSide side = DockSide::Left;
  float size = 0.0f;  // width on the left and right, height on the top and bottom; logical pixels
  std::vector<PanelKind> panels;    // in display order
  std::optional<PanelKind> active;  // the chosen tab
  DockStyle style = DockStyle::Stack;
  bool icons_only = false;  // the narrow form of a strip
  bool operator==(const DockArea&) const = default;
};

struct FloatingPanel {
  PanelKind panel = PanelKind::Tools;
  LayoutVec pos;   // top-left corner
  LayoutVec size;  // width and height
  bool operator==(const FloatingPanel&) const = default;
};

// A hidden panel keeps its place in its area or among the floating panels; it is only not drawn.
struct Layout {
  std::vector<DockArea> areas;  // earlier areas lie further out in the window
  std::vector<FloatingPanel> floating;
  std::vector<PanelKind> hidden;
  bool status_bar = true;
  std::uint32_t generation = 0;  // raised by one at every reset to the default
  bool operator==(const Layout&) const = default;
};

}  // namespace kinu::app::prefs
