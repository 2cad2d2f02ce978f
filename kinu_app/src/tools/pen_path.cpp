// Building the Pen tool's vector path.
#include "tools/pen_path.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::app::tools {

core::StrokeStyle shape_stroke_style(core::Rgba8 colour, double width) {
  core::StrokeStyle stroke;
  stroke.paint = core::Paint{core::Paint::Solid{colour}};
  // max() would keep a NaN in the first place; the comparison sends it to the minimum.
  stroke.width = width > pen_stroke_width_min ? width : pen_stroke_width_min;
  stroke.cap = core::LineCap::Round;
  stroke.join = core::LineJoin::Round;
  stroke.miter_limit = 4.0;
  stroke.variable = false;
  stroke.taper_start = 0.0f;
  stroke.taper_end = 0.0f;
  stroke.nib.reset();
  return stroke;
}

std::optional<core::VectorPath> pen_path_to_vector_path(std::span<const core::PathNode> nodes,
                                                        bool closed,
                                                        const PenShapeSettings& settings) {
  if (nodes.size() < 2) return std::nullopt;
  core::Contour contour;
  contour.closed = closed;
  // The nodes are copied, so the renumbering and handle clearing below leave the caller's points
  // as they were.
  contour.nodes.assign(nodes.begin(), nodes.end());
  for (std::size_t i = 0; i < contour.nodes.size(); ++i)
    contour.nodes[i].id = static_cast<std::uint32_t>(i);
  if (!closed) {
    // These handles lie outside the first and last segments of an open path. Zeroed, they also
    // stop counting as handles in path_node_near_pointer. The size check above guarantees that
    // front() and back() exist.
    contour.nodes.front().hi = {};
    contour.nodes.back().ho = {};
  }

  core::VectorPath path;
  path.contours.push_back(std::move(contour));
  path.fill_rule = core::FillRule::NonZero;
  // Decided once, because the stroke depends on it too: a closed path with both switches off is
  // not filled and so gets a stroke, as it would otherwise have no paint at all.
  const bool filled = closed && settings.use_fill;
  if (filled) path.fill = core::Paint{core::Paint::Solid{settings.fill_colour}};
  if (!filled || settings.use_stroke) {
    path.stroke = shape_stroke_style(settings.stroke_colour, settings.stroke_width);
  }
  return path;
}

}  // namespace kinu::app::tools
