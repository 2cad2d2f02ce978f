// Planar regions on a cell grid and the conversion of strokes into fills.
//
// Sections:
//   rasterising
//   outline tracing
//   outline fitting
//   planar regions
//   stroke as fill
#include "region.hpp"

#include "fit.hpp"
#include "path.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

namespace kinu::core {

namespace {

// A float as a signed row or column number; out-of-range values saturate.
std::int64_t saturate_index(double v) {
  constexpr double limit = 4.0e18;
  if (!(v > -limit)) return -static_cast<std::int64_t>(limit);
  if (!(v < limit)) return static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(v);
}

}  // namespace

// Rasterising

namespace {

struct ScanEdge {
  double ymin = 0.0;
  double ymax = 0.0;
  double x_at_ymin = 0.0;
  double dx_dy = 0.0;
  int direction = 1;           // +1 when y increases from the edge's first point to its second
  std::int64_t first_row = 0;  // the first row whose centre line the edge crosses
  std::int64_t end_row = 0;    // one past the last
};

// Where an edge crosses a row's centre line: the column of the first cell whose centre lies at
// or right of the crossing, within [0, width].
struct Crossing {
  std::int64_t column = 0;
  int direction = 0;
};

}  // namespace

// The edges are taken one at a time, each into the rows it crosses, and every row then walks its
// crossings by column. A cell is inside when the crossings at or left of its column add up to a
// winding the rule counts as inside, which is what a walk of the crossings in order of their
// positions gives for every cell, ties in any order.
void rasterize_polygons(const std::vector<Polyline>& polylines, FillRule rule, std::size_t width,
                        std::size_t height, const SpanVisitor& visit) {
  constexpr std::size_t least_points = 3;
  const auto rows = static_cast<std::int64_t>(
      std::min<std::size_t>(height, std::numeric_limits<std::int64_t>::max()));
  const auto cols = static_cast<std::int64_t>(
      std::min<std::size_t>(width, std::numeric_limits<std::int64_t>::max()));
  std::size_t points = 0;
  for (const Polyline& line : polylines) points += line.size();
  std::vector<ScanEdge> edges;
  edges.reserve(points);
  std::int64_t row_lo = rows;
  std::int64_t row_hi = 0;
  for (const Polyline& line : polylines) {
    if (line.size() < least_points) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Pt a = line[i];
      const Pt b = line[(i + 1) % line.size()];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
          !std::isfinite(b.y) || a.y == b.y) {
        continue;
      }
      const Pt lo = a.y < b.y ? a : b;
      const Pt hi = a.y < b.y ? b : a;
      ScanEdge e{lo.y, hi.y, lo.x, (hi.x - lo.x) / (hi.y - lo.y), b.y > a.y ? 1 : -1, 0, 0};
      const std::int64_t r0 = saturate_index(std::ceil(e.ymin - 0.5));
      const std::int64_t r1 = saturate_index(std::ceil(e.ymax - 0.5));
      if (!(r0 < r1 && r0 < rows && r1 > 0)) continue;
      // The rows whose centre y satisfies ymin <= y < ymax, tested as the centres themselves.
      // No centre below row r1 − 1 reaches ymax (else ymax − 0.5 would round to r1 − 1 or
      // less), so the search for the end starts there.
      std::int64_t r = std::max<std::int64_t>(r0, 0);
      while (r < rows && !(e.ymax <= static_cast<double>(r) + 0.5) &&
             !(e.ymin <= static_cast<double>(r) + 0.5))
        ++r;
      e.first_row = r;
      r = std::max(r, std::min(r1 - 1, rows));
      while (r < rows && !(e.ymax <= static_cast<double>(r) + 0.5)) ++r;
      e.end_row = r;
      if (e.first_row >= e.end_row) continue;
      row_lo = std::min(row_lo, e.first_row);
      row_hi = std::max(row_hi, e.end_row);
      edges.push_back(e);
    }
  }
  if (edges.empty()) return;

  // The crossings row by row: those of row r at [first[r − row_lo], first[r − row_lo + 1]).
  const auto row_count = static_cast<std::size_t>(row_hi - row_lo);
  std::vector<std::size_t> first(row_count + 1, 0);
  for (const ScanEdge& e : edges) {
    for (std::int64_t r = e.first_row; r < e.end_row; ++r)
      ++first[static_cast<std::size_t>(r - row_lo) + 1];
  }
  for (std::size_t k = 0; k < row_count; ++k) first[k + 1] += first[k];
  std::vector<Crossing> crossings(first[row_count]);
  std::vector<std::size_t> filled(first.begin(), first.end() - 1);
  for (const ScanEdge& e : edges) {
    for (std::int64_t r = e.first_row; r < e.end_row; ++r) {
      const double y = static_cast<double>(r) + 0.5;
      const double x = (y - e.ymin) * e.dx_dy + e.x_at_ymin;
      const std::int64_t column =
          std::clamp<std::int64_t>(saturate_index(std::ceil(x - 0.5)), 0, cols);
      crossings[filled[static_cast<std::size_t>(r - row_lo)]++] = {column, e.direction};
    }
  }

  for (std::size_t k = 0; k < row_count; ++k) {
    const auto begin = crossings.begin() + static_cast<std::ptrdiff_t>(first[k]);
    const auto end = crossings.begin() + static_cast<std::ptrdiff_t>(first[k + 1]);
    constexpr std::ptrdiff_t few_crossings = 24;  // sorted by insertion
    if (end - begin <= few_crossings) {
      for (auto it = begin + (begin != end ? 1 : 0); it < end; ++it) {
        const Crossing c = *it;
        auto hole = it;
        for (; hole != begin && (hole - 1)->column > c.column; --hole) *hole = *(hole - 1);
        *hole = c;
      }
    } else {
      std::sort(begin, end,
                [](const Crossing& a, const Crossing& b) { return a.column < b.column; });
    }
    const auto row = static_cast<std::size_t>(row_lo) + k;
    int winding = 0;
    bool inside = false;
    std::int64_t start = 0;
    for (auto it = begin; it != end;) {
      const std::int64_t column = it->column;
      for (; it != end && it->column == column; ++it) winding += it->direction;
      const bool now = rule == FillRule::EvenOdd ? (winding % 2) != 0 : winding != 0;
      if (now && !inside) start = column;
      if (!now && inside)
        visit(row, static_cast<std::size_t>(start), static_cast<std::size_t>(column));
      inside = now;
    }
  }
}

// Outline tracing
//
// Marching squares over doubled cell coordinates: the centre of cell (c, r) is (2c + 1, 2r + 1),
// so the midpoints between neighbouring centres, where border segments start and end, have
// even coordinates and everything stays in integers.

namespace {

struct IPt {
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto operator<=>(const IPt&) const = default;
};

struct Segment {
  IPt a;
  IPt b;
};

enum SquarePoint : std::uint8_t { Top, Bottom, Left, Right };

// The segments of each square code (tl × 8 + tr × 4 + br × 2 + bl), before orientation.
struct CodeSegments {
  std::uint8_t count = 0;
  SquarePoint from[2]{};
  SquarePoint to[2]{};
};

constexpr CodeSegments code_segments[16] = {
    {0, {}, {}},
    {1, {Left}, {Bottom}},
    {1, {Bottom}, {Right}},
    {1, {Left}, {Right}},
    {1, {Top}, {Right}},
    {2, {Top, Left}, {Right, Bottom}},  // tr and bl: each corner cut off on its own
    {1, {Top}, {Bottom}},
    {1, {Top}, {Left}},
    {1, {Top}, {Left}},
    {1, {Top}, {Bottom}},
    {2, {Top, Bottom}, {Left, Right}},  // tl and br
    {1, {Top}, {Right}},
    {1, {Left}, {Right}},
    {1, {Bottom}, {Right}},
    {1, {Left}, {Bottom}},
    {0, {}, {}},
};

struct Square {
  std::int64_t x0, xm, x1, y0, ym, y1;
  bool set[4];  // tl, tr, br, bl

  // The square between cells (p, r) and (p + 1, r + 1).
  static Square at(std::int64_t p, std::int64_t r, const bool (&corners)[4]) {
    return {2 * p + 1,
            2 * p + 2,
            2 * p + 3,
            2 * r + 1,
            2 * r + 2,
            2 * r + 3,
            {corners[0], corners[1], corners[2], corners[3]}};
  }

  IPt point(SquarePoint p) const {
    switch (p) {
      case Top: return {xm, y0};
      case Bottom: return {xm, y1};
      case Left: return {x0, ym};
      case Right: return {x1, ym};
    }
    return {};
  }

  // Set cells end up on the side where the cross value is negative.
  Segment oriented(IPt a, IPt b) const {
    const IPt corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::size_t nearest = 0;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int64_t dx = 2 * corners[i].x - (a.x + b.x);
      const std::int64_t dy = 2 * corners[i].y - (a.y + b.y);
      const std::int64_t d = dx * dx + dy * dy;
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    const IPt c = corners[nearest];
    const std::int64_t cross = (c.y - a.y) * (b.x - a.x) + (a.x - c.x) * (b.y - a.y);
    if ((cross >= 0) != set[nearest]) return {a, b};
    return {b, a};
  }
};

double loop_area(const Polyline& ring) { return std::abs(signed_area(ring)); }

// The half-open column ranges covered by exactly one of two rows' spans, left to right.
std::vector<std::pair<std::int64_t, std::int64_t>> rows_differ(const std::vector<ColumnSpan>& a,
                                                               const std::vector<ColumnSpan>& b) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  std::vector<std::int64_t> edges;  // every span end toggles its row's coverage
  edges.reserve(2 * (a.size() + b.size()));
  for (const std::vector<ColumnSpan>* spans : {&a, &b}) {
    for (const ColumnSpan& s : *spans) {
      edges.push_back(static_cast<std::int64_t>(s.left));
      edges.push_back(static_cast<std::int64_t>(s.right));
    }
  }
  std::sort(edges.begin(), edges.end());
  // Coverage differs where an odd number of edges lie at or left of the column.
  bool differ = false;
  std::int64_t start = 0;
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i;
    while (j < edges.size() && edges[j] == edges[i]) ++j;
    if ((j - i) % 2 == 1) {
      if (!differ) start = edges[i];
      if (differ) out.push_back({start, edges[i]});
      differ = !differ;
    }
    i = j;
  }
  return out;
}

constexpr int smoothing_passes = 2;
constexpr std::size_t least_loop_points = 4;
constexpr double least_loop_cells = 2.0;

}  // namespace

std::vector<Polyline> trace_span_outlines(const RegionGrid& grid,
                                          std::span<const std::uint8_t> mask, std::size_t first_row,
                                          std::span<const std::vector<ColumnSpan>> rows) {
  assert(mask.size() >= grid.width * grid.height && "the mask holds one byte per cell of the grid");
  assert(first_row + rows.size() <= grid.height && "the spans describe rows of the grid");
  const auto w = static_cast<std::int64_t>(grid.width);
  const auto h = static_cast<std::int64_t>(grid.height);
  const auto r_first = static_cast<std::int64_t>(first_row);
  const auto n = static_cast<std::int64_t>(rows.size());
  auto is_set = [&](std::int64_t c, std::int64_t r) {
    return c >= 0 && r >= 0 && c < w && r < h && mask[static_cast<std::size_t>(r * w + c)] != 0;
  };

  std::vector<Segment> segments;
  std::vector<std::pair<std::int64_t, std::int64_t>> columns;
  const std::int64_t r_last = std::min(h - 1, r_first + n - 1);
  static const std::vector<ColumnSpan> no_spans;
  auto spans_of_row = [&](std::int64_t row) -> const std::vector<ColumnSpan>& {
    if (row < r_first || row >= r_first + n) return no_spans;
    return rows[static_cast<std::size_t>(row - r_first)];
  };
  for (std::int64_t r = r_first - 1; r <= r_last; ++r) {
    // Only squares whose corners differ give segments: those at the ends of a span of either
    // row, and those over columns where the two rows differ.
    columns.clear();
    const std::vector<ColumnSpan>& upper = spans_of_row(r);
    const std::vector<ColumnSpan>& lower = spans_of_row(r + 1);
    for (const std::vector<ColumnSpan>* spans : {&upper, &lower}) {
      for (const ColumnSpan& s : *spans) {
        const auto left = static_cast<std::int64_t>(s.left);
        const auto right = static_cast<std::int64_t>(s.right);
        columns.push_back({left - 1, left - 1});
        columns.push_back({right - 1, right - 1});
      }
    }
    for (const auto& [from, to] : rows_differ(upper, lower)) columns.push_back({from - 1, to - 1});
    std::sort(columns.begin(), columns.end());
    std::int64_t done = std::numeric_limits<std::int64_t>::min();  // squares up to here visited
    for (const auto& [lo, hi] : columns) {
      for (std::int64_t p = std::max(lo, done + 1); p <= hi; ++p) {
        const bool corners[4] = {is_set(p, r), is_set(p + 1, r), is_set(p + 1, r + 1),
                                 is_set(p, r + 1)};
        const Square sq = Square::at(p, r, corners);
        const int code =
            (sq.set[0] ? 8 : 0) + (sq.set[1] ? 4 : 0) + (sq.set[2] ? 2 : 0) + (sq.set[3] ? 1 : 0);
        const CodeSegments& cs = code_segments[code];
        for (std::uint8_t i = 0; i < cs.count; ++i) {
          segments.push_back(sq.oriented(sq.point(cs.from[i]), sq.point(cs.to[i])));
        }
      }
      done = std::max(done, hi);
    }
  }

  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.a < b.a; });
  segments.erase(std::unique(segments.begin(), segments.end(),
                             [](const Segment& a, const Segment& b) { return a.a == b.a; }),
                 segments.end());

  std::vector<Polyline> out;
  std::vector<bool> used(segments.size(), false);
  std::set<IPt> dead_ends;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (used[i]) continue;
    Polyline loop;
    IPt current = segments[i].a;
    for (;;) {
      const auto it = std::lower_bound(segments.begin(), segments.end(), current,
                                       [](const Segment& s, const IPt& p) { return s.a < p; });
      const Pt here{static_cast<double>(current.x) * 0.5, static_cast<double>(current.y) * 0.5};
      if (it == segments.end() || it->a != current) {
        if (dead_ends.insert(current).second) loop.push_back(here);
        break;
      }
      const auto j = static_cast<std::size_t>(it - segments.begin());
      if (used[j]) break;  // back at the start: the loop is closed
      used[j] = true;
      loop.push_back(here);
      current = it->b;
    }
    if (loop.size() < least_loop_points) continue;
    if (loop_area(loop) < std::max(grid.scale * grid.scale, least_loop_cells)) continue;
    for (int pass = 0; pass < smoothing_passes; ++pass) {
      const Polyline prev = loop;
      const std::size_t m = prev.size();
      for (std::size_t k = 0; k < m; ++k) {
        loop[k] = (prev[(k + m - 1) % m] + prev[k] * 2.0 + prev[(k + 1) % m]) * 0.25;
      }
    }
    for (Pt& p : loop) p = p * (1.0 / grid.scale) + grid.origin;
    out.push_back(std::move(loop));
  }
  return out;
}

// Outline fitting

std::optional<Contour> fit_outline_contour(std::span<const Pt> outline, double tolerance,
                                           std::uint32_t first_id) {
  constexpr std::size_t least_points = 3;
  constexpr double least_tolerance = 0.001;
  constexpr float width_tolerance = 1.0f;
  const std::size_t n = outline.size();
  if (n < least_points) return std::nullopt;

  // Start at the sharpest corner, so the seam of the closed fit sits where a corner is anyway.
  std::size_t start = 0;
  double sharpest = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const Pt in = outline[i] - outline[(i + n - 1) % n];
    const Pt out = outline[(i + 1) % n] - outline[i];
    const double lin = length(in);
    const double lout = length(out);
    if (!(lin > 0.0 && lout > 0.0)) continue;
    const double sharpness = 1.0 - dot(in, out) / (lin * lout);
    if (sharpness > sharpest) {
      sharpest = sharpness;
      start = i;
    }
  }
  std::vector<Pt> points;
  points.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) points.push_back(outline[(start + i) % n]);
  points.push_back(outline[start]);

  const std::vector<FitSegment> segments =
      fit_with_widths(points, std::nullopt, std::max(tolerance, least_tolerance), width_tolerance);
  if (segments.size() < 2) return std::nullopt;
  Contour contour;
  contour.closed = true;
  contour.nodes.reserve(segments.size());
  for (std::size_t j = 0; j < segments.size(); ++j) {
    const Cubic& seg = segments[j].curve;
    const Cubic& prev = segments[(j + segments.size() - 1) % segments.size()].curve;
    PathNode node;
    node.id = first_id + static_cast<std::uint32_t>(j);
    node.p = seg.p0;
    node.ho = seg.p1 - seg.p0;
    node.hi = prev.p2 - prev.p3;
    contour.nodes.push_back(node);
  }
  return contour;
}

// Planar regions

namespace {

constexpr double grid_margin = 2.0;          // stage units around the polygons' box
constexpr double grid_cell_budget = 16.0e6;  // cells at most, about
constexpr std::size_t least_piece_cells = 4;
constexpr std::size_t max_regions = 256;

struct CellSpan {
  std::size_t row = 0;
  std::size_t left = 0;
  std::size_t right = 0;
  auto operator<=>(const CellSpan&) const = default;
};

// One 4-connected piece of the fill mask, cleared from it, as runs of cells.
std::vector<CellSpan> flood_piece(std::vector<std::uint8_t>& fill, std::size_t width,
                                  std::size_t height, std::size_t seed) {
  std::vector<CellSpan> spans;
  std::vector<std::size_t> stack{seed};
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (!fill[i]) continue;
    const std::size_t row = i / width;
    const std::size_t base = row * width;
    std::size_t left = i - base;
    std::size_t right = left + 1;
    while (left > 0 && fill[base + left - 1]) --left;
    while (right < width && fill[base + right]) ++right;
    std::fill(fill.begin() + static_cast<std::ptrdiff_t>(base + left),
              fill.begin() + static_cast<std::ptrdiff_t>(base + right), std::uint8_t{0});
    spans.push_back({row, left, right});
    for (const bool up : {true, false}) {
      if (up ? row == 0 : row + 1 >= height) continue;
      const std::size_t nb = (up ? row - 1 : row + 1) * width;
      for (std::size_t c = left; c < right; ++c) {
        if (fill[nb + c] && (c == left || !fill[nb + c - 1])) stack.push_back(nb + c);
      }
    }
  }
  return spans;
}

}  // namespace

double outline_fit_tolerance(double scale) {
  constexpr double fit_cells = 0.6;             // cells …
  constexpr double least_fit_tolerance = 0.05;  // … but never finer than this in stage units
  return std::max(fit_cells / scale, least_fit_tolerance);
}

std::size_t saturate_count(double v) {
  if (!(v > 0.0)) return 0;
  constexpr auto largest = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
  return v >= largest ? static_cast<std::size_t>(largest) : static_cast<std::size_t>(v);
}

RegionGrid grid_over_box(const Rect& box, double margin, double cell_budget) {
  constexpr double max_scale = 4.0;  // cells per stage unit
  RegionGrid grid;
  grid.origin = {box.x0 - margin, box.y0 - margin};
  const double w = std::max(box.x1 - box.x0 + 2.0 * margin, 1.0);
  const double h = std::max(box.y1 - box.y0 + 2.0 * margin, 1.0);
  grid.scale = std::min(std::sqrt(cell_budget / (w * h)), max_scale);
  grid.width = std::max<std::size_t>(saturate_count(std::ceil(w * grid.scale)), 1) + 1;
  grid.height = std::max<std::size_t>(saturate_count(std::ceil(h * grid.scale)), 1) + 1;
  return grid;
}

std::vector<Region> planar_regions(const std::vector<PolygonSet>& sets) {
  std::vector<Region> regions;
  PointBox box;
  for (const PolygonSet& set : sets) {
    for (const Polyline& line : set.polygons) {
      for (Pt p : line) box.add(p);
    }
  }
  if (std::isnan(box.x0) || std::isnan(box.y0)) return regions;

  const RegionGrid grid = grid_over_box(box.rect(), grid_margin, grid_cell_budget);
  const std::size_t width = grid.width;
  const std::size_t height = grid.height;

  std::vector<std::uint8_t> fill(width * height, 0);
  constexpr std::size_t empty_left = std::numeric_limits<std::size_t>::max();
  std::vector<std::pair<std::size_t, std::size_t>> extent(height, {empty_left, 0});
  std::vector<Polyline> cells;
  for (const PolygonSet& set : sets) {
    cells.clear();
    for (const Polyline& line : set.polygons) {
      Polyline mapped;
      mapped.reserve(line.size());
      for (Pt p : line) mapped.push_back((p - grid.origin) * grid.scale);
      cells.push_back(std::move(mapped));
    }
    rasterize_polygons(cells, set.even_odd ? FillRule::EvenOdd : FillRule::NonZero, width, height,
                       [&](std::size_t row, std::size_t c0, std::size_t c1) {
                         std::fill(fill.begin() + static_cast<std::ptrdiff_t>(row * width + c0),
                                   fill.begin() + static_cast<std::ptrdiff_t>(row * width + c1),
                                   std::uint8_t{1});
                         extent[row].first = std::min(extent[row].first, c0);
                         extent[row].second = std::max(extent[row].second, c1);
                       });
  }

  const double tolerance = outline_fit_tolerance(grid.scale);
  std::vector<std::uint8_t> piece_mask(width * height, 0);
  std::vector<std::vector<ColumnSpan>> rows;
  for (std::size_t row = 0; row < height && regions.size() < max_regions; ++row) {
    for (std::size_t c = extent[row].first; c < extent[row].second && regions.size() < max_regions;
         ++c) {
      if (!fill[row * width + c]) continue;
      std::vector<CellSpan> spans = flood_piece(fill, width, height, row * width + c);
      std::size_t count = 0;
      for (const CellSpan& s : spans) count += s.right - s.left;
      if (count < least_piece_cells) continue;

      std::sort(spans.begin(), spans.end());
      const std::size_t first_row = spans.front().row;
      rows.assign(spans.back().row - first_row + 1, {});
      for (const CellSpan& s : spans) {
        rows[s.row - first_row].push_back({s.left, s.right});
        std::fill(piece_mask.begin() + static_cast<std::ptrdiff_t>(s.row * width + s.left),
                  piece_mask.begin() + static_cast<std::ptrdiff_t>(s.row * width + s.right),
                  std::uint8_t{1});
      }
      Region region;
      std::uint32_t next_id = 0;
      for (const Polyline& loop : trace_span_outlines(grid, piece_mask, first_row, rows)) {
        std::optional<Contour> contour = fit_outline_contour(loop, tolerance, next_id);
        if (!contour) continue;
        next_id += static_cast<std::uint32_t>(contour->nodes.size());
        region.push_back(std::move(*contour));
      }
      for (const CellSpan& s : spans) {
        std::fill(piece_mask.begin() + static_cast<std::ptrdiff_t>(s.row * width + s.left),
                  piece_mask.begin() + static_cast<std::ptrdiff_t>(s.row * width + s.right),
                  std::uint8_t{0});
      }
      if (!region.empty()) regions.push_back(std::move(region));
    }
  }
  return regions;
}

// Stroke as fill

namespace {

constexpr double brush_route_tolerance = 0.1;
constexpr double stroker_route_tolerance = 0.05;

}  // namespace

std::vector<Polyline> stroke_outline_polygons(const VectorPath& path, const Affine& affine) {
  if (!path.stroke) return {};
  const StrokeStyle& s = *path.stroke;
  const bool brush_route = (s.cap == LineCap::Round && s.join == LineJoin::Round) || s.variable ||
                           s.taper_start > 0.0f || s.taper_end > 0.0f || s.nib.has_value();
  if (brush_route) return brush_outline(path, affine, brush_route_tolerance);

  std::vector<Polyline> outline =
      stroke_outline(to_cubic_path(path, Affine{}),
                     StrokeShape{s.width, s.cap, s.join, s.miter_limit}, stroker_route_tolerance);
  std::erase_if(outline, [](const Polyline& p) { return p.size() < 3; });
  for (Polyline& poly : outline) {
    for (Pt& p : poly) p = affine.apply(p);
  }
  return outline;
}

std::optional<VectorPath> stroke_as_fill(const VectorPath& path) {
  if (!path.stroke) return std::nullopt;
  std::vector<PolygonSet> sets{{stroke_outline_polygons(path, Affine{}), false}};
  std::vector<Contour> contours;
  for (Region& region : planar_regions(sets)) {
    for (Contour& c : region) contours.push_back(std::move(c));
  }
  if (contours.empty()) return std::nullopt;
  std::uint32_t id = 0;
  for (Contour& c : contours) {
    for (PathNode& node : c.nodes) node.id = id++;
  }
  VectorPath out;
  out.id = path.id;
  out.contours = std::move(contours);
  out.fill = path.stroke->paint;
  out.fill_rule = FillRule::EvenOdd;
  out.samples = path.samples;
  return out;
}

}  // namespace kinu::core
