// The dot pattern that marks selected single-paint shapes: dots on a grid of rows inside each
// fill, and dots every step of arc length along each stroke, within the visible part of the stage.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "model.hpp"

namespace kinu::app::gestures {

// The pattern never holds more dots than this.
inline constexpr std::size_t selection_pattern_max = 60000;

// `step` in stage units (none for a step that is not above 0 or not finite); `stagger` shifts
// every odd row by half a step.
std::vector<core::Pt> selection_pattern_points(std::span<const core::VectorPath* const> paths,
                                               double step, const core::Rect& visible,
                                               bool stagger);

}  // namespace kinu::app::gestures
