// How a drag of the Line, Rectangle, Oval and Polygon tools becomes a shape, its style from the
// preferences, and the command that draws it.
#pragma once

#include <optional>

#include "command.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "shape.hpp"

namespace kinu::app::gestures {

// Shapes thinner, shorter or smaller than this (stage units) are not drawn.
inline constexpr double shape_min_extent = 0.5;
inline constexpr std::uint32_t polygon_sides_min = 3;
inline constexpr std::uint32_t polygon_sides_max = 64;

struct DrawnShape {
  core::ShapeKind shape;
  std::optional<core::StrokeStyle> stroke;
  std::optional<core::Paint> fill;
};

// The shape a drag from `start` to `current` makes with the tool (Shift as `constrain`), styled
// from the preferences; none for another tool, a drag too small, or a shape without stroke and
// fill.
std::optional<DrawnShape> shape_of_drag(tools::ToolKind tool, core::Pt start, core::Pt current,
                                        bool constrain, const prefs::Prefs& prefs);

// One "draw.shape", or with object drawing off and both stroke and fill, a batch "Draw Shape" of
// the merged fill and then the unmerged outline.
core::Command shape_command(core::TimelineRef tl, core::LayerId layer, std::uint32_t frame,
                            const DrawnShape& shape, bool object_drawing);

}  // namespace kinu::app::gestures
