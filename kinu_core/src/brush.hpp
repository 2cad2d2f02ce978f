// Brush strokes: pen samples become a fitted variable-width vector path (the outline of any
// stroke as area, `brush_outline`, is in path.hpp, below the region code that needs it).
#pragma once

#include "brush_settings.hpp"
#include "curve.hpp"
#include "model.hpp"

#include <optional>
#include <span>
#include <vector>

namespace kinu::core {

// The cleaned and smoothed centre line of a gesture: one width factor per point, where 1 is
// the brush's full size.
struct CentreLine {
  std::vector<Pt> points;
  std::vector<float> widths;
};

// Samples without a finite position are skipped, samples within 0.2 of the last kept point
// merged into it (keeping the larger width), the last point moved to where the pen left, and
// positions and widths smoothed by the brush's smoothing.
CentreLine brush_centre_line(std::span<const PenSample> samples, const BrushSettings& brush);

// The path of one brush gesture: one open contour fitted to the centre line with node width
// factors, the brush's round stroke, and a new shared list holding all the samples. With
// `as_fill` the stroke's outline as a filled shape instead. None when the brush size is not a
// positive finite number or no sample has a finite position.
std::optional<VectorPath> brush_stroke_path(ElementId id, std::span<const PenSample> samples,
                                            const BrushSettings& brush);

}  // namespace kinu::core
