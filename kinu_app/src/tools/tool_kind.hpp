// The fifteen canvas tools, their stored names, and the tool that pointer input acts with while
// Space or Ctrl is held.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kinu::app {

// A tool's number is its place here; the names are the stored form of the preference last_tool.
enum class ToolKind : std::uint8_t {
  Selection, Subselection, FreeTransform, Brush, Pencil, Pen, Line, Rectangle, Oval, Polygon,
  PaintBucket, Eyedropper, Eraser, Hand, Zoom,
};
inline constexpr std::array<std::string_view, 15> tool_kind_names{
    "Selection", "Subselection", "FreeTransform", "Brush",      "Pencil",     "Pen",    "Line", "Rectangle",
    "Oval",      "Polygon",      "PaintBucket",   "Eyedropper", "Eraser",     "Hand",   "Zoom"};

// The keys that change the effective tool, as held at the moment asked about.
struct ToolKeys {
  bool space_held = false;
  bool ctrl_or_command = false;  // Ctrl, or the platform's command key
  bool alt = false;
};

// Space gives the Hand; Ctrl or Command without Alt turns the Pen into Subselection and every
// other drawing tool (Brush to Eraser) into Selection; otherwise the current tool.
ToolKind effective_tool(ToolKind current, ToolKeys keys);

// The tools whose press draws a freehand stroke: Brush, Pencil and Eraser.
bool is_freehand_tool(ToolKind tool);

}  // namespace kinu::app
