// Exact polygon operations on a fixed-point grid (256 steps per stage unit), so that pieces cut
// from one shape share their edges exactly; and the conversions between polylines, grid rings
// and regions around them.
#pragma once

#include "curve.hpp"
#include "model.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kinu::core {

inline constexpr double grid_steps_per_unit = 256.0;
inline constexpr double grid_coordinate_limit = 4'000'000.0;  // stage units, before scaling

struct GridPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const GridPoint&) const = default;
};
// Closed implicitly: at least 3 points, no repeated neighbours, last not equal to first.
using GridRing = std::vector<GridPoint>;
// Open: at least 2 points, no repeated neighbours.
using GridLine = std::vector<GridPoint>;
// Outer ring first, then its holes wound the other way.
using GridShape = std::vector<GridRing>;
using GridShapeSet = std::vector<GridShape>;
// One shape back in stage units: outer boundary first, then holes, each closed implicitly.
using PolyRegion = std::vector<Polyline>;

struct ExactShape {
  std::vector<GridRing> rings;
  bool has_bounds = false;
  std::int32_t min_x = 0;
  std::int32_t min_y = 0;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;
};

// Boxes meet when each minimum is at most the other's maximum on both axes (touching counts).
bool rects_meet(const Rect& a, const Rect& b);
Rect widened(const Rect& r, double margin);

// Stage value to grid: clamped to ±4,000,000, times 256, rounded half away from zero; NaN gives 0.
std::int32_t to_grid(double v);
std::optional<GridRing> to_fixed_points(const Polyline& polyline);
// `to_fixed_points` of each polyline, those that give none left out.
std::vector<GridRing> fixed_contours_of_shape(const std::vector<Polyline>& polylines);
// Each polyline like `to_fixed_points` but open: the closing point kept, at least 2 points.
std::vector<GridLine> fixed_lines_of(const std::vector<Polyline>& polylines);
// All rings, shape after shape, each shape's in order.
std::vector<GridRing> overlay_contours_iter(const GridShapeSet& shapes);
// The shape's rings of at least 3 points and an area of at least 0.001², in stage units.
PolyRegion fixed_rings_to_polylines(const GridShape& shape);
// Shape by shape: those whose outer ring has an area of at least 1e-4 and that keep a ring.
std::vector<PolyRegion> fixed_segments_from_shapes(const GridShapeSet& shapes);

// The box of every finite point, starting from `start` when given; none without such a point.
std::optional<Rect> bounds_fold(const std::vector<Polyline>& polylines,
                                std::optional<Rect> start = std::nullopt);
// The shapes whose outer ring has an area of at least 1e-4.
GridShapeSet drop_tiny_shapes(GridShapeSet shapes);
// (mean thickness below 0.5, the others), each in input order.
std::pair<GridShapeSet, GridShapeSet> split_thin_shapes(GridShapeSet shapes);

// Signed shoelace area in stage units squared.
double ring_area(const GridRing& ring);
// 2 × |signed area| ÷ perimeter; 0 without perimeter.
double mean_thickness(const GridShape& shape);

// The area the polylines enclose under the rule, as clean shapes with holes.
GridShapeSet shapes_to_overlay(const std::vector<Polyline>& polylines, FillRule rule);

// A minus B; none when they share no area.
std::optional<std::vector<PolyRegion>> exact_clip(const std::vector<Polyline>& a, FillRule rule_a,
                                                  const std::vector<Polyline>& b, FillRule rule_b);
// A's area divided along the open lines; none unless that makes more pieces than A had.
std::optional<std::vector<PolyRegion>> exact_cut(const std::vector<Polyline>& a, FillRule rule_a,
                                                 const std::vector<Polyline>& lines);
std::vector<PolyRegion> exact_fill_shape(const std::vector<Polyline>& polylines, FillRule rule);
// The regions of `exact_fill_shape` as closed straight contours, node ids counted through all.
std::vector<Contour> exact_cut_beneath(const std::vector<Polyline>& polylines, FillRule rule);
ExactShape exact_shape_of(const VectorPath& path);
bool exact_overlaps(const ExactShape& a, const ExactShape& b);

// The areas of the grid's own overlay and slice, for callers that stay on the grid.
enum class OverlayRule : std::uint8_t { SubjectOnly, Intersection, Union, Difference };
GridShapeSet grid_overlay(const std::vector<GridRing>& subject, const std::vector<GridRing>& clip,
                          OverlayRule rule, FillRule fill);
// How the slice finds the segments near a segment or a point and the pieces around a hole:
// through boxes (of runs of segments, of the pieces' rows), or by looking at every one (the
// plain form the fast one is checked against).
enum class SliceSearch : std::uint8_t { Runs, EveryPair };
// The rings' area (non-zero) divided along the lines; pieces share the vertices of every cut.
// Either search gives the same shapes.
GridShapeSet grid_slice(const std::vector<GridRing>& rings, const std::vector<GridLine>& lines,
                        SliceSearch search = SliceSearch::Runs);

// Region services around the exact operations. A region here is closed straight contours:
// node p = ring point, zero handles, width factor 1, node ids from 0 within the region.
std::vector<Contour> region_contours(const PolyRegion& region);
// Per region its closed contours (rings of at least 3 points); regions left without one dropped.
std::vector<std::vector<Contour>> collect_polygon_groups(const std::vector<PolyRegion>& regions);
// A (rule A) minus shape B; none when A has no point, the boxes miss, or no area is shared.
std::optional<std::vector<std::vector<Contour>>> region_from_paths(const std::vector<Polyline>& a,
                                                                   FillRule rule_a,
                                                                   const std::vector<Polyline>& b,
                                                                   FillRule rule_b,
                                                                   const Rect& bounds_b);
// The fill divided along the cutting polylines (those of at least two points).
std::optional<std::vector<std::vector<Contour>>> exact_region_op(const std::vector<Polyline>& rings,
                                                                 FillRule rule,
                                                                 const std::vector<Polyline>& cuts);

}  // namespace kinu::core
