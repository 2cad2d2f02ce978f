// Connected shapes: which lines of a keyframe form one figure through touching strokes, and
// which lines touch a fill shape's edge. A line is a path with a stroke and no fill; a fill
// shape is a path with a fill and no stroke. Nothing here changes the document.
#pragma once

#include "curve.hpp"
#include "model.hpp"

#include <vector>

namespace kinu::core {

// Half the stroke width times the nib's larger stretch; 0 without a stroke.
double connect_half_width(const VectorPath& path);

// The start line first, then every line joined to it through a chain of lines whose centre
// lines come within their two half widths plus 0.5, in the order found; empty when the start
// element is not a line.
std::vector<ElementId> connected_elements(const ElementList& elements, ElementId start);

// The start fill shape, then, in element order, the lines whose centre lines come within their
// half width plus 1.5 of its edge; empty when the start element is not a fill shape.
std::vector<ElementId> pick_connected(const ElementList& elements, ElementId start);

// Whether some polyline of `a` comes within `distance` of some polyline of `b` (segments, or a
// one-point polyline's point).
bool polylines_touch(const std::vector<Polyline>& a, const std::vector<Polyline>& b,
                     double distance);

}  // namespace kinu::core
