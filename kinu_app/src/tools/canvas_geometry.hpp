// Small geometric routines of the canvas: handle and node picking, boxes of a selection, points
// of paths and motion paths on the screen, and what an edit created or replaced.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "command.hpp"
#include "curve.hpp"
#include "eval.hpp"
#include "model.hpp"

namespace kinu::app {

// A box in element space and the matrix that places it on the stage.
struct PlacedBox {
  core::Rect box;
  core::Affine matrix;
};

// The smallest axis-aligned box holding `start` and every placed box's four mapped corners; a
// NaN coordinate never replaces a number.
core::Rect union_of_transformed_boxes(const std::vector<PlacedBox>& boxes, core::Rect start);

// One point of the closed polylines inside the rectangle (the middle of the first edge's part
// inside it), or none when no edge crosses it. Edges include each polyline's closing edge.
std::optional<core::Pt> rect_crossing_point(const std::vector<core::Polyline>& polylines, core::Rect rect);

// Whether any item of the scene, or a mask layer's own item, is hit (tolerance in stage units).
bool scene_hit_at(const core::Document& doc, const core::EvalScene& scene, core::Pt at, double tolerance);

// The element ids among an outcome's created ids, in order.
std::vector<core::ElementId> created_element_ids(const std::vector<core::AnyId>& created);

// The ids of the keyframe's elements that an edit added or replaced, in keyframe order: not
// excluded, and not the very same shared element that `before` holds under that id. An empty
// map reports every element not excluded.
std::vector<core::ElementId> changed_element_ids(const core::ElementList& elements,
                                                 const std::vector<core::ElementId>& excluded,
                                                 const std::map<core::ElementId, core::SharedElement>& before);

// One polyline per contour that has nodes: the first node's point, then each segment's cubic
// flattened at `tolerance` (a closed contour's last segment returns to the first node).
std::vector<core::Polyline> contours_to_polylines(const std::vector<core::Contour>& contours, double tolerance);

}  // namespace kinu::app
