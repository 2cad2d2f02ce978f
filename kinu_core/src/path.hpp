// Path geometry: bounds, transforms, node edits, hit tests, finiteness checks, stroke outlines
// (path_outline.cpp) and the ways of turning a path's cubic segments into polylines. Plain
// functions over the model's records; none keeps state, and none changes anything but the path it
// is handed to change.
//
// Conventions: the cubic of segment i of a contour runs from node i (P0 = p, P1 = p + ho) to
// node i + 1 (P2 = p + hi, P3 = p), the last segment of a closed contour back to node 0. A
// contour parameter is a segment index plus the cubic parameter within that segment.
#pragma once

#include "curve.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kinu::core {

// Segments and nibs

// Nodes when closed, one less when open; none below two nodes.
std::size_t segment_count(const Contour& contour);
// The cubic of segment i; i must be below the segment count.
Cubic segment_cubic(const Contour& contour, std::size_t i);
// Both inner handles add nothing to their points (compared exactly after the addition).
bool is_straight(const Cubic& c);

// The nib as its symmetric matrix (a, b, d); the identity without a nib.
Nib nib_matrix(const StrokeStyle& stroke);
// The nib's larger eigenvalue, 1 without a nib.
double nib_stretch(const StrokeStyle& stroke);
// The affine's linear part times the nib matrix, with the affine's translation: the map from
// nib space, where the pen tip is the unit circle, into the space the affine maps into.
Affine nib_space_map(const Affine& affine, const Nib& nib);

// The stroke as polygons in the space `affine` maps into: a round stamp per centre point and a
// tangent quadrilateral between neighbours, tolerance `tolerance` in that space. The stroke's
// caps, joins and miter limit are not consulted. The polygons overlap; fill them with the
// non-zero rule. Empty without a stroke, with a degenerate nib, a width that is not positive and
// finite, or a map that collapses the nib.
std::vector<Polyline> brush_outline(const VectorPath& path, const Affine& affine, double tolerance);

// The flattening tolerances of a path's outline where an edit cuts or merges what it covers: the
// contours of its fill, and a brush stroke's outline.
inline constexpr double outline_flatten_tolerance = 0.02;
inline constexpr double brush_outline_tolerance = 0.05;

// Bounds, transforms and conversion

// The exact box of the curves (extremes inside segments included, handle points not), widened
// by the stroke's half width along the nib's extents; none when no contour has a node.
std::optional<Rect> bounds(const VectorPath& path);

// Points by the whole matrix, handles by its linear part; the stroke's width and nib follow the
// linear part's stretch, both paints follow the map, and the pen samples move into a new list
// (the old shared list is left as it was).
void transform(VectorPath& path, const Affine& affine);

// Carries a paint along with its shape: every point of the plane keeps its gradient position.
void transform(Paint& paint, const Affine& affine);
// A gradient with a stop offset that is infinite or NaN; never a solid colour.
bool has_non_finite_stop(const Paint& paint);

// Move, line (straight segments), cubic and close elements of every contour with a node.
CubicPath to_cubic_path(const VectorPath& path, const Affine& affine);

// Node edits

struct NodeRef {
  std::size_t contour = 0;
  std::size_t node = 0;
  bool operator==(const NodeRef&) const = default;
};
// The first node with the id, contours and nodes in order.
std::optional<NodeRef> find_node(const VectorPath& path, std::uint32_t id);

struct InsertedNode {
  bool inserted = false;
  std::uint32_t id = 0;  // the id the new node has, or would have had
  bool operator==(const InsertedNode&) const = default;
};
// Splits segment `segment` of contour `contour` at t (0 ≤ t ≤ 1) by de Casteljau; the new node
// takes the largest node id plus one and the linearly interpolated width factor. Nothing
// changes for a bad contour, segment or parameter.
InsertedNode insert_node(VectorPath& path, std::size_t contour, std::size_t segment, double t);

// Removes the first node with the id: a contour left with two nodes becomes open, one left with
// one node or none is removed. False when no node has the id.
bool delete_node(VectorPath& path, std::uint32_t id);

// The point at t on the cubic from node `segment` to the next node (wrapping); the indices must
// name a node of the path.
Pt point_at(const VectorPath& path, std::size_t contour, std::size_t segment, double t);

// Hit tests

// Inside the fill (by its fill rule, open contours not closed), or within the stroke's reach
// (half width, nib stretch and width factors) plus `tolerance` of the centre line.
bool hit_test(const VectorPath& path, double x, double y, double tolerance);

// Inside the path's contours by its fill rule (open contours not closed), fill or no fill.
bool contains_by_rule(const VectorPath& path, Pt p);

// Whether the path, mapped by `affine`, meets the rectangle: its flattened outline widened by the
// stroke, or, for a fill, the rectangle's centre inside the fill.
bool intersects_rect(const VectorPath& path, const Affine& affine, const Rect& rect);

// Finiteness checks: the name of the first value that fails, for the callers' messages.

std::optional<std::string_view> first_non_finite(const StrokeStyle& stroke);
std::optional<std::string_view> first_non_finite(const VectorPath& path);
// Finite, a > 0, d > 0 and a unit determinant within 1e-6.
bool is_valid(const Nib& nib);
bool is_finite(const Affine& affine);
bool is_finite(const Xform& xform);

// Flattening

struct CurvePoint {
  Pt p;
  double t = 0.0;  // cubic parameter
  bool operator==(const CurvePoint&) const = default;
};
// Appends the points at t = j / n, j = 1 … n, n by `flatten_piece_count`; the start point is the
// caller's.
void flatten_cubic(const Cubic& c, double tolerance, std::vector<CurvePoint>& out);

// A contour with a node as its first node's point followed by the `flatten_cubic` points of each
// segment at `tolerance`: a closed contour's polyline ends with its first point again, a one-node
// contour gives one point. `scratch` holds one segment's points between calls.
Polyline contour_polyline(const Contour& contour, double tolerance,
                          std::vector<CurvePoint>& scratch);

// One polyline per contour with a node, `contour_polyline` at tolerance 0.25.
std::vector<Polyline> flatten_path(const VectorPath& path);

struct ContourPoint {
  double param = 0.0;  // contour parameter
  Pt p;
  bool operator==(const ContourPoint&) const = default;
};
// Uniform parameter steps, ceil(control polygon length / step) per segment (1 … 4000), then the
// contour's end point labelled with the segment count.
std::vector<ContourPoint> flatten(const Contour& contour, double step);

// The contour parameter `distance` along the curve from `start`, going forward (+1) or back
// (−1), limited to [0, upper]; accurate to a linear interpolation within 1/256 of a segment.
// A parameter up to one turn past the segment count wraps to the start.
double advance_by_length(const Contour& contour, std::size_t segment_count, double distance,
                         double upper, double start, int direction);

// One polyline per contour of at least two nodes, each point mapped by `affine`; polylines of
// two points or fewer are dropped. A closed contour ends with its first point again.
std::vector<Polyline> flatten_contours(const std::vector<Contour>& contours, const Affine& affine,
                                       double tolerance);

// `flatten` at step 1 for each contour, in order.
std::vector<std::vector<ContourPoint>> contours_to_polylines(const std::vector<Contour>& contours);
// Each labelled polyline reduced to its points, one polyline per input, in order.
std::vector<Polyline> collect_triples(const std::vector<std::vector<ContourPoint>>& polylines);

// The winding number of (x, y) over every polyline, each closed back to its first point, read
// with the fill rule; false for an empty list.
bool point_in_rings(const std::vector<Polyline>& rings, FillRule rule, double x, double y);

struct WidthPoint {
  double x = 0.0;
  double y = 0.0;
  float w = 1.0f;  // the stroke's width factor there; 1 unless the stroke is variable
  bool operator==(const WidthPoint&) const = default;
};
// One polyline per contour with a node, at tolerance 0.25, carrying the width factors.
std::vector<std::vector<WidthPoint>> flatten_path_widths(const VectorPath& path);

}  // namespace kinu::core
