// The effective-tool rule and the tools that offer object drawing.
#include "tools/tool_kind.hpp"

namespace kinu::app::tools {
namespace {

// The table is checked once here rather than in every file that includes it.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < tool_kind_count; ++i) {
    if (static_cast<std::size_t>(tool_table[i].kind) != i) return false;
  }
  return true;
}
// Every button of the column has a tool, and the places in each are 0, 1, … once each.
constexpr bool classic_groups_whole() {
  for (std::size_t g = 0; g < classic_tool_group_count; ++g) {
    std::size_t size = 0;
    for (const ToolRow& r : tool_table) size += r.classic_group == g ? 1 : 0;
    if (size == 0) return false;
    for (std::size_t place = 0; place < size; ++place) {
      const auto here = [&](const ToolRow& r) {
        return r.classic_group == g && r.classic_place == place;
      };
      if (std::count_if(tool_table.begin(), tool_table.end(), here) != 1) return false;
    }
  }
  return std::all_of(classic_lines_after_groups.begin(), classic_lines_after_groups.end(),
                     [](std::uint8_t g) { return g < classic_tool_group_count; });
}
// A tool's keys come first in its list, with no gap before one.
constexpr bool keys_packed(const ToolKeyTexts& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (keys[i - 1].empty() && !keys[i].empty()) return false;
  }
  return true;
}
constexpr bool rows_well_formed() {
  return std::all_of(tool_table.begin(), tool_table.end(), [](const ToolRow& r) {
    // The tool that Ctrl gives is one that Ctrl leaves as it is.
    const bool ctrl_once =
        !r.with_ctrl || !tool_table[static_cast<std::size_t>(*r.with_ctrl)].with_ctrl;
    return !r.stored_name.empty() && !r.title.empty() && !r.classic_title.empty() &&
           keys_packed(r.modern_keys) && keys_packed(r.classic_keys) && ctrl_once;
  });
}
static_assert(rows_in_kind_order(), "every tool has its row, in ToolKind order");
static_assert(
    classic_groups_whole(),
    "each button of the Classic column holds tools at places 0, 1, …, and lines follow buttons");
static_assert(
    rows_well_formed(),
    "every row has its names, its keys first in their lists and a Ctrl tool that Ctrl leaves");

}  // namespace

ToolKind effective_tool(ToolKind current, ToolKeys keys) {
  if (keys.space_held) return ToolKind::Hand;
  if (!keys.ctrl_or_command || keys.alt) return current;
  return tool_row(current).with_ctrl.value_or(current);
}

bool object_drawing_applies(ToolKind tool, bool paint_layer, bool brush_as_fill) {
  switch (tool_row(tool).paint) {
    case ToolPaint::Shape: return true;
    case ToolPaint::StrokeOrFill: return brush_as_fill && !paint_layer;
    case ToolPaint::None:
    case ToolPaint::Stroke:
    case ToolPaint::Fill:
    case ToolPaint::Outline: return false;
  }
  return false;
}

}  // namespace kinu::app::tools
