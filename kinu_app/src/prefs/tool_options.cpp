// Taking the tool options out of the preferences and putting them back, and the rings' sizes.
#include "prefs/tool_options.hpp"

namespace kinu::app::prefs {

// Copies the tool options out of a preferences record and back, and picks the ring size of a tool.
// The two copying functions mirror each other, so a new option must be added to both. The list
// here is matched by position, so it must follow the order in which ToolOptions declares its
// fields.
ToolOptions tool_options_of(const Prefs& p) {
  return ToolOptions{p.brush,
                     p.pencil,
                     p.raster_brush,
                     p.eraser_size,
                     p.eraser_mode,
                     p.bucket_gap,
                     p.bucket_sample,
                     p.bucket_tolerance,
                     p.shape_stroke_width,
                     p.shape_use_stroke,
                     p.shape_use_fill,
                     p.object_drawing,
                     p.brush_as_fill,
                     p.polygon_sides,
                     p.polygon_star,
                     p.star_ratio};
}

// Fields of `p` outside ToolOptions keep their values. An option missing here would lose the
// panel's edit without any error.
void set_tool_options(Prefs& p, const ToolOptions& o) {
  p.brush = o.brush;
  p.pencil = o.pencil;
  p.raster_brush = o.raster_brush;
  p.eraser_size = o.eraser_size;
  p.eraser_mode = o.eraser_mode;
  p.bucket_gap = o.bucket_gap;
  p.bucket_sample = o.bucket_sample;
  p.bucket_tolerance = o.bucket_tolerance;
  p.shape_stroke_width = o.shape_stroke_width;
  p.shape_use_stroke = o.shape_use_stroke;
  p.shape_use_fill = o.shape_use_fill;
  p.object_drawing = o.object_drawing;
  p.brush_as_fill = o.brush_as_fill;
  p.polygon_sides = o.polygon_sides;
  p.polygon_star = o.polygon_star;
  p.star_ratio = o.star_ratio;
}

std::optional<double> tool_ring_size(tools::ToolKind tool, const Prefs& prefs, bool paint_layer) {
  switch (tools::tool_row(tool).size) {
    // The layer matters for this row alone; the Pencil and the Eraser have one size for both kinds
    // of layer.
    case tools::ToolSize::Brush: return paint_layer ? prefs.raster_brush.size : prefs.brush.size;
    case tools::ToolSize::Pencil: return prefs.pencil.size;
    case tools::ToolSize::Eraser: return prefs.eraser_size;
    case tools::ToolSize::StrokeWidth:
    case tools::ToolSize::None: return std::nullopt;
  }
  // Reached only by a value that is no enumerator. With no default label, a compiler can warn when
  // a new size is not handled.
  return std::nullopt;
}

}  // namespace kinu::app::prefs
