// Small geometric routines of the canvas: handle and node picking, boxes of a selection, points
// of paths and motion paths on the screen, and what an edit created or replaced.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "command.hpp"
#include "curve.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "eval.hpp"
#include "model.hpp"
#include "tools/element_index.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::tools {

// Either coordinate of a unit vector at 45°.
inline constexpr double half_root2 = std::numbers::sqrt2 / 2.0;

// The distance of two stage points.
inline double stage_distance(core::Pt a, core::Pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A pointer reaches a box handle within this many screen points, a path node or handle within 6.
inline constexpr float box_handle_reach_pt = 7.0f;
inline constexpr float path_node_reach_pt = 6.0f;
// Points of the motion-path preview: fractions 0, 1/96, …, 1.
inline constexpr std::size_t motion_path_preview_points = 97;

// The eight handles of a box in order top-left, top-right, bottom-right, bottom-left, top, right,
// bottom, left: place as fractions (u, v) of its size, drag direction (dx, dy).
struct HandleRow {
  double u, v, dx, dy;
};
inline constexpr std::array<HandleRow, 8> box_handles{{{0, 0, -1, -1},
                                                       {1, 0, 1, -1},
                                                       {1, 1, 1, 1},
                                                       {0, 1, -1, 1},
                                                       {0.5, 0, 0, -1},
                                                       {1, 0.5, 1, 0},
                                                       {0.5, 1, 0, 1},
                                                       {0, 0.5, -1, 0}}};

// Each screen point mapped to the stage through the view, then through `m`.
std::array<core::Pt, 4> screen_quad_to_local(const std::array<ui::Vec2, 4>& quad,
                                             const doc::DocView& view, ui::Vec2 origin,
                                             const core::Affine& m);

// A selection-box handle within reach: its drag direction and screen distance.
struct BoxHandleHit {
  double dx = 0.0;
  double dy = 0.0;
  float distance = 0.0f;
};
// The nearest of the eight handles of the element-space box (corners first, then edge middles;
// on equal distances the earlier), or with `edges_only` of the four edge middles.
std::optional<BoxHandleHit> nearest_box_handle(core::Rect box, const core::Affine& element,
                                               const doc::DocView& view, ui::Vec2 origin,
                                               ui::Vec2 pointer, bool edges_only);

// The motion path at 97 evenly spread fractions of its length, on the screen; none for a path of
// fewer than two nodes.
std::optional<std::vector<ui::Vec2>> motion_path_screen_points(const core::MotionPath& path,
                                                               const doc::DocView& view,
                                                               ui::Vec2 origin);
std::vector<ui::Vec2> stage_points_to_screen(std::span<const core::Pt> points,
                                             const doc::DocView& view, ui::Vec2 origin);

// The node of a path currently selected for editing: path id and node id.
struct SelectedNode {
  core::ElementId path;
  std::uint32_t node = 0;
};
// Whether a node of the path, or a handle of its selected node, lies within 6 points of the
// pointer.
bool path_node_near_pointer(const core::VectorPath& path, core::ElementId id,
                            const doc::DocView& view, ui::Vec2 origin, ui::Vec2 pointer,
                            std::optional<SelectedNode> selected);

// Where a shape drag starts: the exact press point mapped through the active session's view when
// there is one, else the stage point. `active` is clamped to the last session.
core::Pt shape_drag_start(std::optional<ui::Vec2> press, core::Pt stage_point,
                          std::span<const doc::DocSession> sessions, std::size_t active,
                          ui::Vec2 origin);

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
std::optional<core::Pt> rect_crossing_point(const std::vector<core::Polyline>& polylines,
                                            core::Rect rect);

// Whether any item of the scene, or a mask layer's own item, is hit (tolerance in stage units).
bool scene_hit_at(const core::Document& doc, const core::EvalScene& scene, core::Pt at,
                  double tolerance);

// The element ids among an outcome's created ids, in order.
std::vector<core::ElementId> created_element_ids(const std::vector<core::AnyId>& created);

// The ids of the keyframe's elements that an edit added or replaced, in keyframe order: not
// excluded, and not the very same shared element that `before` holds under that id. An empty
// index reports every element not excluded.
std::vector<core::ElementId> changed_element_ids(const core::ElementList& elements,
                                                 const std::vector<core::ElementId>& excluded,
                                                 const ElementIndex& before);

// One polyline per contour that has nodes: the first node's point, then each segment's cubic
// flattened at `tolerance` (a closed contour's last segment returns to the first node).
std::vector<core::Polyline> contours_to_polylines(const std::vector<core::Contour>& contours,
                                                  double tolerance);

}  // namespace kinu::app::tools
