// Planar regions on a cell grid: rasterising polygons, tracing a cell mask's borders back into
// smooth outlines and fitted contours, the conversion of a stroke into the filled shape that
// covers the same ink, and the paint bucket (region_bucket.cpp for its grid operations and
// region solver, region_fill.cpp for the bucket itself).
//
// Grid conventions: cells are stored row by row, cell (c, r) at index r × width + c. A stage
// point p has cell coordinates (p − origin) × scale; cell (c, r) spans [c, c + 1) × [r, r + 1)
// and belongs to a polygon when its centre (c + 0.5, r + 0.5) lies inside it.
#pragma once

#include "curve.hpp"
#include "region_scope.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kinu::core {

// A cell grid's placement on the stage.
struct RegionGrid {
  Pt origin;           // stage coordinates of the outer corner of cell (0, 0)
  double scale = 1.0;  // cells per stage unit
  std::size_t width = 0;
  std::size_t height = 0;
};

// The grid over a box of stage points grown by `margin` on every side: about `cell_budget` cells
// at most and never more than 4 cells per stage unit.
RegionGrid grid_over_box(const Rect& box, double margin, double cell_budget);
// A float as a cell count: negative and NaN give 0, values past 2^32 − 1 saturate there.
std::size_t saturate_count(double v);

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
void rasterize_polygons(const std::vector<Polyline>& polylines, FillRule rule, std::size_t width,
                        std::size_t height, const SpanVisitor& visit);

// The border loops (outer borders and holes, in opposite senses) of the set cells of `mask`, by
// marching squares, as smoothed closed polylines in stage coordinates. `rows` holds the maximal
// spans of set cells of rows first_row … first_row + rows.size() − 1; the mask has no set cell
// outside them. Loops smaller than max(scale², 2) cells are dropped.
std::vector<Polyline> trace_span_outlines(const RegionGrid& grid,
                                          std::span<const std::uint8_t> mask, std::size_t first_row,
                                          std::span<const std::vector<ColumnSpan>> rows);

// The tolerance, in stage units, at which traced outlines of a grid of `scale` cells per unit are
// fitted: 0.6 cells, but never finer than 0.05.
double outline_fit_tolerance(double scale);
// A closed outline as a closed contour of cubic segments starting at its sharpest corner, node
// ids counted from `first_id`, width factors 1. None below three points or two segments.
std::optional<Contour> fit_outline_contour(std::span<const Pt> outline, double tolerance,
                                           std::uint32_t first_id);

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

// The paint bucket's grid (region_bucket.cpp)
//
// Distances on the grid are squared and in cells; cells without a source read 1e20 or more.

// One line that walls the flood: the inside of `outline` under `fill_rule` (stage coordinates).
struct BucketBoundary {
  std::vector<Polyline> outline;
  std::vector<Pt> ends;     // open ends of the line, where gaps are looked for
  double half_width = 0.5;  // stage units, at least 0.5
  FillRule fill_rule = FillRule::NonZero;
};

struct BucketGrid {
  std::vector<std::uint8_t> region;   // 1 for the cells to fill
  std::vector<std::uint32_t> labels;  // 0 free, k + 1 inside boundary k (the later one wins)
  // To the nearest labelled cell. Empty when the region was found without a gap radius or a leak
  // search, which are the only floods that need it; the operations below then work out the
  // distances they need themselves.
  std::vector<float> dist2;
  std::vector<Polyline> outlines;     // the traced border of `region`, stage coordinates
  std::vector<std::size_t> touching;  // boundaries with a cell beside the region, ascending
  Pt origin;
  double scale = 1.0;  // cells per stage unit
  std::size_t width = 0;
  std::size_t height = 0;
  double gap = 0.0;  // stage units; the gap radius the region was flooded with

  RegionGrid geometry() const { return {origin, scale, width, height}; }
};

// The squared distance transform of one line f into `out`, by the lower envelope of parabolas;
// `positions` holds at least n entries and `bounds` n + 1.
void distance_transform_1d(std::span<const double> f, std::span<double> out,
                           std::span<std::size_t> positions, std::span<double> bounds);
// Per cell, the squared distance from its centre to the nearest centre of a set cell, capped at
// the largest finite float.
std::vector<float> squared_distance_field(std::span<const std::uint8_t> mask, std::size_t width,
                                          std::size_t height);

struct CellCount {
  std::size_t in_region = 0;
  std::size_t total = 0;
  bool operator==(const CellCount&) const = default;
};
// The cells whose centres lie inside the polylines (stage coordinates), and those among them in
// the region.
CellCount count_polygon_cells(const BucketGrid& grid, const std::vector<Polyline>& polylines,
                              FillRule rule);
// Adds to the region the pockets that a flood with a gap radius leaves between it and the lines;
// nothing without a gap.
void seal_gap_pockets(BucketGrid& grid);
// Adds to the region the holes that lie within reach of the lines: every free cell of the hole
// within ((half_width + gap) × scale + 2) cells of a labelled cell.
void fill_enclosed_holes(BucketGrid& grid, double half_width);
// Adds to the region the cells under the lines drawn in front of it (boundaries k with
// in_front[k]) that lie within `reach` cells of the region.
void extend_under_lines(BucketGrid& grid, const std::vector<bool>& in_front, double reach);
// The traced border loops of every set cell of the mask (trace_span_outlines over all rows).
std::vector<Polyline> outline_mask(const RegionGrid& grid, std::span<const std::uint8_t> mask);

// Flood, grow-back and gap search (region_bucket.cpp)

struct CellFlood {
  std::vector<std::uint8_t> mask;
  bool leaked = false;  // it reached a border cell of the grid
};
// The free cells 4-connected to the seed; with radius > 0 (cells) also only those farther than
// the radius from every labelled cell. Empty when the seed itself is not such a cell.
CellFlood flood_from_cell(std::size_t width, std::size_t height, std::size_t seed,
                          std::span<const std::uint32_t> labels, double radius,
                          std::span<const float> dist2);
// Grows the region by `radius` cells (10/14 chamfer distance) through free cells.
void grow_region(std::size_t width, std::size_t height, std::vector<std::uint8_t>& region,
                 std::span<const std::uint32_t> labels, double radius);
// Up to 8 stage points where the lines come closest around a leak: candidate gaps of up to twice
// `gap` (stage units) whose midpoints the leaking flood reaches and the closing flood does not.
std::vector<Pt> find_gap_points(const std::vector<BucketBoundary>& boundaries,
                                const RegionGrid& grid, std::span<const std::uint32_t> labels,
                                std::span<const std::uint8_t> leaking,
                                std::span<const std::uint8_t> closing, double gap);

// Why no region was found.
struct RegionMiss {
  enum class Kind : std::uint8_t { NothingEncloses, Leak, OnLine };
  Kind kind = Kind::NothingEncloses;
  double suggested_gap = 0.0;  // whole stage units, for a leak
  std::vector<Pt> marks;       // stage points, for a leak
};

// The area a click at `click` (stage coordinates) fills, walled by the boundaries, with a gap
// radius of `gap` stage units (clamped to 0 … 96) keeping the flood out of narrow openings.
std::expected<BucketGrid, RegionMiss> find_bucket_region(
    const std::vector<BucketBoundary>& boundaries, Pt click, double gap);

// The paint bucket (region_fill.cpp)

// A new fill for the layer: `path` (id 0, even-odd, no stroke) goes into the key's element list
// at `index`; the fills in `reshaped` take the listed contours.
struct BucketFill {
  VectorPath path;
  std::vector<std::pair<ElementId, std::vector<Contour>>> reshaped;
  std::size_t index = 0;
  double gap = 0.0;  // the gap radius the area was found with, stage units
};
// An existing fill of the layer takes the paint.
struct BucketRecolour {
  ElementId element;
  double gap = 0.0;
};
using BucketOutcome = std::variant<BucketFill, BucketRecolour>;

struct BucketError {
  enum class Kind : std::uint8_t { Message, Leak };
  Kind kind = Kind::Message;
  std::string text;
  double suggested_gap = 0.0;  // whole stage units, for a leak
  std::vector<Pt> marks;       // at most 8 stage points, for a leak
};

// The paint bucket of drawing layers: the area the lines around `at` enclose on the layer's key
// at `frame` (only the layer's own lines, or those of every visible layer), or the fill there
// to recolour. Reads the document only.
std::expected<BucketOutcome, BucketError> fill_bucket(const Document& doc, TimelineRef tl,
                                                      LayerId layer, std::uint32_t frame, Pt at,
                                                      double gap, SampleScope scope,
                                                      const Paint& paint);

// The chord from the first to the last pen sample, mapped by the affine; none without samples.
std::optional<Polyline> sample_chord(const VectorPath& path, const Affine& affine);

}  // namespace kinu::core
