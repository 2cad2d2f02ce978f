// Planar regions on a cell grid: rasterising polygons, tracing a cell mask's borders back into
// smooth outlines and fitted contours, and the conversion of a stroke into the filled shape that
// covers the same ink.
//
// Grid conventions: cells are stored row by row, cell (c, r) at index r × width + c. A stage
// point p has cell coordinates (p − origin) × scale; cell (c, r) spans [c, c + 1) × [r, r + 1)
// and belongs to a polygon when its centre (c + 0.5, r + 0.5) lies inside it.
#pragma once

#include "curve.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kinu::core {

// A cell grid's placement on the stage.
struct RegionGrid {
  Pt origin;           // stage coordinates of the outer corner of cell (0, 0)
  double scale = 1.0;  // cells per stage unit
  std::size_t width = 0;
  std::size_t height = 0;
};

// A half-open run [left, right) of columns in one row.
struct ColumnSpan {
  std::size_t left = 0;
  std::size_t right = 0;
  bool operator==(const ColumnSpan&) const = default;
};

// Called with a row and a half-open column span [c0, c1), rows in increasing order.
using SpanVisitor = std::function<void(std::size_t row, std::size_t c0, std::size_t c1)>;

// For every row, the spans of cells whose centres lie inside the polylines (cell coordinates,
// each closed back to its first point) under the fill rule. Polylines of fewer than three
// points, horizontal edges and edges with a coordinate that is not finite add nothing.
void rasterize_polygons(const std::vector<Polyline>& polylines, FillRule rule, std::size_t width, std::size_t height,
                        const SpanVisitor& visit);

// The border loops (outer borders and holes, in opposite senses) of the set cells of `mask`, by
// marching squares, as smoothed closed polylines in stage coordinates. `rows` holds the maximal
// spans of set cells of rows first_row … first_row + rows.size() − 1; the mask has no set cell
// outside them. Loops smaller than max(scale², 2) cells are dropped.
std::vector<Polyline> trace_span_outlines(const RegionGrid& grid, std::span<const std::uint8_t> mask,
                                          std::size_t first_row, std::span<const std::vector<ColumnSpan>> rows);

// A closed outline as a closed contour of cubic segments starting at its sharpest corner, node
// ids counted from `first_id`, width factors 1. None below three points or two segments.
std::optional<Contour> fit_outline_contour(std::span<const Pt> outline, double tolerance, std::uint32_t first_id);

// Polygons (closed rings in stage units) read with one fill rule.
struct PolygonSet {
  std::vector<Polyline> polygons;
  bool even_odd = false;  // false: non-zero
};

// The closed contours bordering one piece of area: its outer border first, then its holes.
using Region = std::vector<Contour>;

// The union of the sets, split into 4-connected pieces on a grid of at most 16,000,000 cells and
// 4 cells per stage unit, each piece traced and fitted back into contours. Pieces of fewer than 4
// cells vanish; at most 256 regions, in the order their first cells are met row by row.
std::vector<Region> planar_regions(const std::vector<PolygonSet>& sets);

// The outline of the path's stroke, every point in the space of `affine`: through
// `brush_outline` (tolerance 0.1) for round caps with round joins, a variable width, a taper or a
// nib, otherwise through the stroker with the stroke's own caps, joins and miter limit
// (tolerance 0.05). Empty without a stroke.
std::vector<Polyline> stroke_outline_polygons(const VectorPath& path, const Affine& affine);

// The stroke's ink as a filled shape: the same id and shared pen samples, no stroke, the stroke's
// paint as the fill, the even-odd rule, and the contours of the outline's regions with node ids
// numbered 0, 1, 2, … across them. None without a stroke or when no region results.
std::optional<VectorPath> stroke_as_fill(const VectorPath& path);

}  // namespace kinu::core
