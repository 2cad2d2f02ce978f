// The vector path that the Pen tool's points describe, for its preview and its command.
#pragma once

#include <optional>
#include <span>

#include "model.hpp"

namespace kinu::app::tools {

// The shape settings of the preferences that a pen path is drawn with.
struct PenShapeSettings {
  double stroke_width = 2.0;
  core::Rgba8 stroke_colour{0, 0, 0, 255};
  core::Rgba8 fill_colour{0, 0, 0, 255};
  bool use_stroke = true;
  bool use_fill = true;
};

// The thinnest stroke a pen path gets; a width that is not a number gets it too.
inline constexpr double pen_stroke_width_min = 0.1;

// The stroke of drawn shapes and pen paths: solid, round caps and joins, miter limit 4, no taper
// or nib, at least `pen_stroke_width_min` wide.
core::StrokeStyle shape_stroke_style(core::Rgba8 colour, double width);

// One contour of the nodes (ids renumbered 0, 1, 2 …) with id 0, for the command that adds it to
// assign the real one. An open path loses the first node's in-handle and the last node's
// out-handle and has no fill; a closed one is filled when the fill switch is on. Only a closed,
// filled path with the stroke switch off goes without a stroke. None with fewer than two nodes.
std::optional<core::VectorPath> pen_path_to_vector_path(std::span<const core::PathNode> nodes,
                                                        bool closed,
                                                        const PenShapeSettings& settings);

}  // namespace kinu::app::tools
