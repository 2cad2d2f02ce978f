// The preferences the tool options edit, apart from the rest of the record, so that a panel can
// edit a small copy every frame and hand back only these; and the size of a tool's ring.
#pragma once

#include <cstdint>
#include <optional>

#include "prefs/prefs.hpp"

namespace kinu::app::prefs {

struct ToolOptions {
  core::BrushSettings brush;
  core::BrushSettings pencil;
  core::RasterBrush raster_brush;
  double eraser_size = 0;
  EraserMode eraser_mode = EraserMode::Normal;
  double bucket_gap = 0;
  core::SampleScope bucket_sample = core::SampleScope::Layer;
  std::uint8_t bucket_tolerance = 0;
  double shape_stroke_width = 0;
  bool shape_use_stroke = false;
  bool shape_use_fill = false;
  bool object_drawing = false;
  bool brush_as_fill = false;
  std::uint32_t polygon_sides = 0;
  bool polygon_star = false;
  double star_ratio = 0;
  bool operator==(const ToolOptions&) const = default;
};

ToolOptions tool_options_of(const Prefs& prefs);
void set_tool_options(Prefs& prefs, const ToolOptions& options);

// The stage size of the ring a freehand tool shows under the pointer, from the preference its
// row's `size` names: the Brush's (the paint brush's on a paint layer), the Pencil's or the
// Eraser's; none for the other tools.
std::optional<double> tool_ring_size(tools::ToolKind tool, const Prefs& prefs, bool paint_layer);

}  // namespace kinu::app::prefs
