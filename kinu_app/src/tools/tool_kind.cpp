// The effective-tool rule and the tools that offer object drawing.
#include "tools/tool_kind.hpp"

namespace kinu::app {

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

}  // namespace kinu::app
