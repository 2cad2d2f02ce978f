// The effective-tool rules.
#include "tools/tool_kind.hpp"

namespace kinu::app {

ToolKind effective_tool(ToolKind current, ToolKeys keys) {
  if (keys.space_held) return ToolKind::Hand;
  if (!keys.ctrl_or_command || keys.alt) return current;
  const auto n = static_cast<std::uint8_t>(current);
  // Brush (3) to Eraser (12) are the drawing tools; the others are never replaced.
  if (n < static_cast<std::uint8_t>(ToolKind::Brush) || n > static_cast<std::uint8_t>(ToolKind::Eraser)) return current;
  return current == ToolKind::Pen ? ToolKind::Subselection : ToolKind::Selection;
}

bool is_freehand_tool(ToolKind tool) {
  return tool == ToolKind::Brush || tool == ToolKind::Pencil || tool == ToolKind::Eraser;
}

}  // namespace kinu::app
