// The Classic tool column's groups (a flyout holds the tools of a group of several) as the
// tool table places them, the record of the tool last used from each group with the
// press-and-hold latch of the flyouts, and the names the column gives its tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keymap/keymap.hpp"
#include "tools/tool_kind.hpp"

namespace kinu::app::panels_classic {

inline constexpr std::size_t tool_group_count = tools::classic_tool_group_count;
// A slot no tool of its group has been used from yet.
inline constexpr std::uint8_t no_tool_yet = 255;

// One byte per group: the tool last chosen through its button or flyout, or `no_tool_yet`; and
// the latch a press-and-hold sets on its group until the button is released. Kept in the
// toolkit's interface memory between frames (never saved).
struct ToolGroupMemory {
  std::array<std::uint8_t, tool_group_count> slots;
  bool latched = false;
  std::uint8_t latched_group = 0;
  ToolGroupMemory() { slots.fill(no_tool_yet); }
  bool operator==(const ToolGroupMemory&) const = default;
};

// How long a press on a group of several tools is held before its flyout opens, seconds.
inline constexpr double flyout_hold_secs = 0.45;

// One frame of a group button's hold: whether the flyout opens now, and, while the hold is
// shorter, how long until it would (a hair later, so that the repaint finds it due).
struct FlyoutHold {
  bool open = false;
  std::optional<double> wake_after_secs;
};
// `held_secs`: how long the button has been held (none: not held). A release clears the latch of
// this group after `chooses` was asked in the same frame.
FlyoutHold flyout_hold_step(ToolGroupMemory& memory, std::size_t group,
                            std::optional<double> held_secs);
// Whether a click of the button chooses its shown tool: not the release that ends a hold.
bool click_chooses(const ToolGroupMemory& memory, std::size_t group);
void flyout_release(ToolGroupMemory& memory, std::size_t group);

// The tools of a group, in column order.
std::span<const tools::ToolKind> tool_group_tools(std::size_t group);
std::size_t tool_group_of(tools::ToolKind tool);
// Whether a thin line follows the group in the column.
bool tool_group_separator_after(std::size_t group);
// The current tool goes into its group's slot.
void remember_tool(ToolGroupMemory& memory, tools::ToolKind tool);
// The group's slot when it holds one of the group's tools, else the group's first tool.
tools::ToolKind tool_group_shown(const ToolGroupMemory& memory, std::size_t group);

// The column's name of a tool, its Classic title ("PolyStar" for the polygon tool).
std::string_view classic_tool_name(tools::ToolKind tool);
// Every distinct shortcut bound to the Tool action with this tool, in keymap order, joined
// with ", "; empty when there is none.
std::string tool_shortcut_list(const keymap::Keymap& keymap, tools::ToolKind tool);
// "{name} Tool", then " ({shortcuts})" when it has any.
std::string tool_label_with_shortcuts(const keymap::Keymap& keymap, tools::ToolKind tool);
// "{name} Tool (…)" with one shortcut: the one equal to the name's first letter when bound,
// else the first; "{name} Tool" without one.
std::string tool_hover_text(const keymap::Keymap& keymap, tools::ToolKind tool);

}  // namespace kinu::app::panels_classic
