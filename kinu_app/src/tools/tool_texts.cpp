// The bucket's gap labels and the free-transform handle text.
#include "tools/tool_texts.hpp"

#include <cmath>

#include "text.hpp"

namespace kinu::app {
namespace {

constexpr double gap_match_tolerance = 1e-9;

// Shortest round-trip digits with a decimal point ("1.0"); exponent form outside 1e-5 … 1e16.
void append_debug_number(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    core::append_float(out, value, core::value_tree_layout);
  }
}

std::string anchored(const char* name, double ax, double ay) {
  std::string text = name;
  text += " { ax: ";
  append_debug_number(text, ax);
  text += ", ay: ";
  append_debug_number(text, ay);
  text += " }";
  return text;
}

}  // namespace

std::string gap_size_label(double gap_px) {
  const auto near = [&](double named) { return std::abs(gap_px - named) <= gap_match_tolerance; };
  if (near(gap_none_px)) return "Don't close gaps";
  if (near(gap_small_px)) return "Close small gaps";
  if (near(gap_medium_px)) return "Close medium gaps";
  if (near(gap_large_px)) return "Close large gaps";
  return core::format_number(gap_px) + " px";
}

std::string transform_handle_text(const TransformHandle& handle) {
  if (std::holds_alternative<TransformHandle::Move>(handle.kind)) return "Move";
  if (std::holds_alternative<TransformHandle::Rotate>(handle.kind)) return "Rotate";
  if (const auto* scale = std::get_if<TransformHandle::Scale>(&handle.kind)) return anchored("Scale", scale->ax, scale->ay);
  const auto& skew = std::get<TransformHandle::Skew>(handle.kind);
  return anchored("Skew", skew.ax, skew.ay);
}

std::string_view tool_description_text(ToolKind tool) {
  switch (tool) {
    case ToolKind::Selection:
      return "Click to select, Shift+click to add, drag to move, drag on empty space for a marquee. Double-click a symbol "
             "to edit it.";
    case ToolKind::Subselection:
      return "Click a shape to show its points. Drag points or handles; double-click a curve to add a point; Delete "
             "removes the selected point.";
    case ToolKind::FreeTransform:
      return "Drag inside to move, corners to scale (Shift keeps proportions), just outside corners to rotate.";
    case ToolKind::Brush: return "Pressure-sensitive brush. On paint layers it paints pixels.";
    case ToolKind::Pencil: return "Constant-width freehand line (pressure ignored).";
    case ToolKind::Pen:
      return "Click to add corner points; press and drag to pull out curve handles (Shift snaps to 45\u00b0). Click the "
             "first point to close the shape. Enter or double-click finishes an open path, Backspace removes the last "
             "point, Esc cancels.";
    case ToolKind::Line: return "Drag to draw a straight line. Shift snaps to 45\u00b0.";
    case ToolKind::Rectangle: return "Drag to draw a rectangle. Shift draws a square.";
    case ToolKind::Oval: return "Drag to draw an oval. Shift draws a circle.";
    case ToolKind::Polygon: return "Drag from the center to draw a polygon or star (settings in Properties).";
    case ToolKind::PaintBucket:
      return "Click inside an area enclosed by lines to fill it with the fill color (small gaps are closed).";
    case ToolKind::Eyedropper: return "Click a shape to pick its stroke and fill colors.";
    case ToolKind::Eraser:
      return "Drag over a drawing to erase the part you pass over (drawing layers: lines and fills; paint layers: "
             "pixels). Mode and size are in the tool options.";
    case ToolKind::Hand: return "Drag to pan the view (or hold Space with any tool).";
    case ToolKind::Zoom: return "Click to zoom in, Alt+click to zoom out. Ctrl+wheel zooms under the cursor anywhere.";
  }
  return {};
}

}  // namespace kinu::app
