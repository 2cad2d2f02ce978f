// The rows of a tool flyout: each tool's title with the texts of its keys.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keymap/keymap.hpp"
#include "tools/tool_kind.hpp"

namespace kinu::app::keymap {

struct ToolTitleRow {
  std::string title;     // "Brush Tool"
  std::string shortcut;  // empty when the tool has no key
  bool operator==(const ToolTitleRow&) const = default;
};

// The name a tool flyout calls a tool by, its Classic title ("PolyStar" for the polygon tool).
std::string_view tool_title_name(tools::ToolKind tool);
// Every key of the action that picks the tool, in keymap order, each text once, joined by ", ".
std::string tool_shortcut_text(const Keymap& keymap, tools::ToolKind tool);
// One row per tool, in the given order: "{name} Tool" and its keys.
std::vector<ToolTitleRow> tool_title_rows(std::span<const tools::ToolKind> tools,
                                          const Keymap& keymap);

}  // namespace kinu::app::keymap
