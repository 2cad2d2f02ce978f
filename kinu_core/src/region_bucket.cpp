// The paint bucket's cell grid: distance fields, cell counts, the sealing of gap pockets and the
// filling of enclosed holes, the flood, grow-back and gap search, and the region solver that lays
// the grid over the lines around a click.
//
// Sections:
//   cell windows
//   distance fields
//   grid operations
//   flood and grow-back
//   gap search
//   region solver
#include "region.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

namespace kinu::core {

// ---------------------------------------------------------------------------------------------
// Cell windows
//
// Most of a bucket grid lies far from the region. Operations whose answer depends only on cells
// near the region work on the region's box, grown by what they can reach, instead of the grid.

namespace {

// The half-open block of cells [c0, c1) × [r0, r1).
struct Window {
  std::size_t c0 = 0;
  std::size_t r0 = 0;
  std::size_t c1 = 0;
  std::size_t r1 = 0;

  std::size_t cols() const { return c1 - c0; }
  std::size_t rows() const { return r1 - r0; }
  bool holds(std::size_t c, std::size_t r) const { return c >= c0 && c < c1 && r >= r0 && r < r1; }
};

// The box of the set cells; none when no cell is set.
std::optional<Window> set_cells_box(std::span<const std::uint8_t> mask, std::size_t width, std::size_t height) {
  std::optional<Window> box;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* row = mask.data() + r * width;
    const std::uint8_t* first = std::find_if(row, row + width, [](std::uint8_t v) { return v != 0; });
    if (first == row + width) continue;
    const std::uint8_t* last = std::find_if(std::make_reverse_iterator(row + width), std::make_reverse_iterator(first),
                                            [](std::uint8_t v) { return v != 0; })
                                   .base();
    const auto c0 = static_cast<std::size_t>(first - row);
    const auto c1 = static_cast<std::size_t>(last - row);
    if (!box) {
      box = Window{c0, r, c1, r + 1};
      continue;
    }
    box->c0 = std::min(box->c0, c0);
    box->c1 = std::max(box->c1, c1);
    box->r1 = r + 1;
  }
  return box;
}

Window grown(const Window& w, std::size_t margin, std::size_t width, std::size_t height) {
  return {w.c0 > margin ? w.c0 - margin : 0, w.r0 > margin ? w.r0 - margin : 0, std::min(w.c1 + margin, width),
          std::min(w.r1 + margin, height)};
}

// A cell count from a float distance in cells, rounded up; saturates well inside the grid sizes.
std::size_t cells_reach(double cells) { return saturate_count(std::ceil(cells)); }

constexpr float no_source = 1e20f;  // squared distance of a cell with no source in its line

}  // namespace

// ---------------------------------------------------------------------------------------------
// Distance fields

void distance_transform_1d(std::span<const double> f, std::span<double> out, std::span<std::size_t> positions,
                           std::span<double> bounds) {
  const std::size_t n = f.size();
  if (n == 0) return;
  assert(out.size() >= n && positions.size() >= n && bounds.size() > n && "scratch lines sized for the input");
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::size_t* v = positions.data();
  double* z = bounds.data();
  std::size_t k = 0;
  v[0] = 0;
  z[0] = -inf;
  z[1] = inf;
  for (std::size_t q = 1; q < n; ++q) {
    const auto qd = static_cast<double>(q);
    const double fq = f[q] + qd * qd;
    for (;;) {
      const auto vk = static_cast<double>(v[k]);
      const double s = (fq - (f[v[k]] + vk * vk)) / (2.0 * qd - 2.0 * vk);
      if (!(z[k] >= s)) {
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
        break;
      }
      if (k == 0) {
        v[0] = q;
        z[0] = -inf;
        z[1] = inf;
        break;
      }
      --k;
    }
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    const auto qd = static_cast<double>(q);
    while (z[k + 1] < qd) ++k;
    const double d = qd - static_cast<double>(v[k]);
    out[q] = d * d + f[v[k]];
  }
}

namespace {

constexpr std::uint32_t far_rows = std::uint32_t{1} << 30;  // a column without a set cell; exact as a float

// The lower envelope of the parabolas (q − x[i])² + f[i], i < m, x ascending, at q = 0 … n − 1,
// in integers: the breakpoints are kept as fractions and compared by cross-multiplication, so no
// rounding enters (all products stay far inside 64 bits for grid-sized lines).
struct IntEnvelope {
  std::vector<std::int64_t> x;
  std::vector<std::int64_t> f;
  std::vector<std::size_t> v;
  std::vector<std::int64_t> num;  // breakpoint k is num[k] / den[k], den > 0
  std::vector<std::int64_t> den;

  explicit IntEnvelope(std::size_t n) : x(n), f(n), v(n), num(n + 1), den(n + 1) {}

  void evaluate(std::size_t m, std::size_t n, std::uint64_t* out) {
    if (m == 0) return;
    // The first breakpoint lies at minus infinity, so the first parabola is never hidden.
    std::size_t k = 0;
    v[0] = 0;
    for (std::size_t i = 1; i < m; ++i) {
      const std::int64_t gi = f[i] + x[i] * x[i];
      for (;;) {
        const std::size_t j = v[k];
        const std::int64_t sn = gi - (f[j] + x[j] * x[j]);
        const std::int64_t sd = 2 * (x[i] - x[j]);
        // The parabola at v[k] is hidden when its breakpoint lies at or right of the new one.
        if (k == 0 || num[k] * sd < sn * den[k]) {
          ++k;
          v[k] = i;
          num[k] = sn;
          den[k] = sd;
          break;
        }
        --k;
      }
    }
    const std::size_t last = k;
    k = 0;
    for (std::size_t q = 0; q < n; ++q) {
      const auto qi = static_cast<std::int64_t>(q);
      while (k < last && num[k + 1] < qi * den[k + 1]) ++k;
      const std::int64_t d = qi - x[v[k]];
      out[q] = static_cast<std::uint64_t>(d * d + f[v[k]]);
    }
  }
};

// The squared distance field over the window, row by row within it. Exact for every cell of the
// window when every set cell lies inside it. A scan down keeps each column's distance to the
// nearest set cell above in the field itself; the scan up then takes the nearer of the two and
// lays the lower envelope of the parabolas over the row, of the columns that have a set cell (a
// column without one is 1e20 or more away and never lies on the envelope of a row that has one).
template <typename IsSet>
std::vector<float> window_distance_field(std::size_t width, const Window& win, IsSet&& is_set) {
  const std::size_t cols = win.cols();
  const std::size_t rows = win.rows();
  std::vector<float> field(cols * rows, no_source);
  if (cols == 0 || rows == 0) return field;
  std::vector<std::uint32_t> run(cols, far_rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t base = (win.r0 + r) * width + win.c0;
    float* out = field.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      run[c] = is_set(base + c) ? 0 : std::min(run[c] + 1, far_rows);
      out[c] = static_cast<float>(run[c]);
    }
  }

  // Inside a run of set cells only its two ends can be nearest to a cell outside it, so the run's
  // inner columns join the envelope only as zeros written afterwards.
  std::fill(run.begin(), run.end(), far_rows);
  IntEnvelope envelope(cols);
  std::vector<std::uint64_t> result(cols);
  std::vector<std::uint8_t> on_line(cols);
  for (std::size_t r = rows; r-- > 0;) {
    const std::size_t base = (win.r0 + r) * width + win.c0;
    float* out = field.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      on_line[c] = is_set(base + c) ? 1 : 0;
      run[c] = on_line[c] ? 0 : std::min(run[c] + 1, far_rows);
    }
    std::size_t m = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      const std::uint32_t rows_off = std::min(run[c], static_cast<std::uint32_t>(out[c]));
      if (rows_off >= far_rows) continue;
      if (on_line[c] && c > 0 && c + 1 < cols && on_line[c - 1] && on_line[c + 1]) continue;
      envelope.x[m] = static_cast<std::int64_t>(c);
      envelope.f[m] = static_cast<std::int64_t>(rows_off) * static_cast<std::int64_t>(rows_off);
      ++m;
    }
    if (m == 0) {
      std::fill(out, out + cols, no_source);
      continue;
    }
    envelope.evaluate(m, cols, result.data());
    for (std::size_t c = 0; c < cols; ++c) out[c] = on_line[c] ? 0.0f : static_cast<float>(result[c]);
  }
  return field;
}

std::vector<float> window_distance_field(std::span<const std::uint8_t> mask, std::size_t width, const Window& win) {
  return window_distance_field(width, win, [&](std::size_t i) { return mask[i] != 0; });
}

// Per cell of the window, whether a set cell lies within `reach` cells (squared distance between
// centres at most reach²). Exact like the distance field, and cheap for a short reach: a cell is
// near when, for some column step dx within the reach, the column dx away has a set cell within
// the rows that dx² leaves. Cells of the window's columns only are looked at.
constexpr std::size_t longest_near_reach = 24;  // cells; beyond, the full field is cheaper

std::vector<std::uint8_t> near_cells(std::span<const std::uint8_t> mask, std::size_t width, const Window& win,
                                     double reach) {
  const std::size_t cols = win.cols();
  const std::size_t rows = win.rows();
  std::vector<std::uint8_t> near(cols * rows, 0);
  if (!(reach >= 0.0) || cols == 0 || rows == 0) return near;
  const double reach_sq = reach * reach;
  if (cells_reach(reach) > longest_near_reach) {
    const std::vector<float> field = window_distance_field(mask, width, win);
    for (std::size_t k = 0; k < field.size(); ++k) near[k] = static_cast<double>(field[k]) <= reach_sq;
    return near;
  }

  // The most rows off a set cell dx columns away may lie, for dx = 0 … ⌊reach⌋.
  const auto steps = static_cast<std::size_t>(std::floor(reach));
  std::vector<std::uint8_t> most_rows(steps + 1, 0);
  for (std::size_t dx = 0; dx <= steps; ++dx) {
    const double across = static_cast<double>(dx * dx);
    std::uint8_t n = 0;
    while (across + static_cast<double>(n + 1) * static_cast<double>(n + 1) <= reach_sq) ++n;
    most_rows[dx] = n;
  }

  // Rows to the nearest set cell of the column, capped: downwards kept in `near` itself, then
  // upwards row by row, where the row's own answer replaces them.
  constexpr std::uint8_t cap = 255;
  auto step = [](std::uint8_t v) { return v == cap ? cap : static_cast<std::uint8_t>(v + 1); };
  std::vector<std::uint8_t> run(cols, cap);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* m = mask.data() + (win.r0 + r) * width + win.c0;
    std::uint8_t* out = near.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      run[c] = m[c] ? 0 : step(run[c]);
      out[c] = run[c];
    }
  }
  std::fill(run.begin(), run.end(), cap);
  std::vector<std::uint8_t> line(cols);
  for (std::size_t r = rows; r-- > 0;) {
    const std::uint8_t* m = mask.data() + (win.r0 + r) * width + win.c0;
    std::uint8_t* out = near.data() + r * cols;
    for (std::size_t c = 0; c < cols; ++c) {
      run[c] = m[c] ? 0 : step(run[c]);
      line[c] = std::min(run[c], out[c]);
      out[c] = line[c] <= most_rows[0];
    }
    for (std::size_t dx = 1; dx <= steps && dx < cols; ++dx) {
      const std::uint8_t most = most_rows[dx];
      for (std::size_t c = 0; c + dx < cols; ++c) out[c] |= static_cast<std::uint8_t>(line[c + dx] <= most);
      for (std::size_t c = dx; c < cols; ++c) out[c] |= static_cast<std::uint8_t>(line[c - dx] <= most);
    }
  }
  return near;
}

}  // namespace

std::vector<float> squared_distance_field(std::span<const std::uint8_t> mask, std::size_t width, std::size_t height) {
  assert(mask.size() >= width * height && "the mask holds one byte per cell");
  return window_distance_field(mask, width, Window{0, 0, width, height});
}

// ---------------------------------------------------------------------------------------------
// Grid operations

namespace {

std::vector<Polyline> to_cell_coordinates(const RegionGrid& grid, const std::vector<Polyline>& polylines) {
  std::vector<Polyline> out;
  out.reserve(polylines.size());
  for (const Polyline& line : polylines) {
    Polyline mapped;
    mapped.reserve(line.size());
    for (Pt p : line) mapped.push_back((p - grid.origin) * grid.scale);
    out.push_back(std::move(mapped));
  }
  return out;
}

// Calls visit(i) once for every border cell.
template <typename Visit>
void for_each_border_cell(std::size_t width, std::size_t height, Visit&& visit) {
  for (std::size_t c = 0; c < width; ++c) visit(c);
  for (std::size_t r = 1; r + 1 < height; ++r) {
    visit(r * width);
    if (width > 1) visit(r * width + width - 1);
  }
  if (height > 1) {
    for (std::size_t c = 0; c < width; ++c) visit((height - 1) * width + c);
  }
}

// A run [c0, c1) of cells of one row.
struct CellRun {
  std::size_t row, c0, c1;
};

// Scanline flood inside the window from the seeds (grid indices) through the cells that `pass`
// admits and `mark` (window-local, one byte per window cell) does not hold yet. Each reached run
// [c0, c1) of a row is marked `value` and handed to on_run(row, c0, c1), grid columns and rows.
// Reaches the 4-connected set; a seed already marked or not admitted adds nothing.
template <typename Pass, typename OnRun>
void flood_runs(std::vector<std::size_t> stack, std::size_t width, const Window& win, std::uint8_t* mark,
                std::uint8_t value, Pass&& pass, OnRun&& on_run) {
  const std::size_t cols = win.cols();
  auto free_at = [&](std::size_t local, std::size_t i) { return mark[local] == 0 && pass(i); };
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    const std::size_t r = i / width;
    const std::size_t base = r * width;
    // Local index = lbase + column; lbase wraps below zero when the window starts right of
    // column 0, which unsigned arithmetic undoes as soon as a column is added.
    const std::size_t lbase = (r - win.r0) * cols - win.c0;
    std::size_t left = i - base;
    if (!free_at(lbase + left, i)) continue;
    std::size_t right = left + 1;
    while (left > win.c0 && free_at(lbase + left - 1, base + left - 1)) --left;
    while (right < win.c1 && free_at(lbase + right, base + right)) ++right;
    std::fill(mark + (lbase + left), mark + (lbase + right), value);
    on_run(r, left, right);
    for (const bool up : {true, false}) {
      if (up ? r == win.r0 : r + 1 >= win.r1) continue;
      const std::size_t nb = up ? base - width : base + width;
      const std::size_t nl = up ? lbase - cols : lbase + cols;
      bool in_run = false;
      for (std::size_t c = left; c < right; ++c) {
        const bool ok = free_at(nl + c, nb + c);
        if (ok && !in_run) stack.push_back(nb + c);
        in_run = ok;
      }
    }
  }
}

// The distances to the labelled cells over the window: exact for every cell of the window whose
// nearest labelled cell lies in it.
std::vector<float> labels_distance_field(const BucketGrid& grid, const Window& win) {
  return window_distance_field(grid.width, win, [&](std::size_t i) { return grid.labels[i] != 0; });
}

}  // namespace

CellCount count_polygon_cells(const BucketGrid& grid, const std::vector<Polyline>& polylines, FillRule rule) {
  CellCount count;
  const std::size_t width = grid.width;
  rasterize_polygons(to_cell_coordinates(grid.geometry(), polylines), rule, width, grid.height,
                     [&](std::size_t row, std::size_t c0, std::size_t c1) {
                       count.total += c1 - c0;
                       const std::uint8_t* cells = grid.region.data() + row * width;
                       count.in_region += static_cast<std::size_t>(
                           std::count_if(cells + c0, cells + c1, [](std::uint8_t v) { return v != 0; }));
                     });
  return count;
}

void seal_gap_pockets(BucketGrid& grid) {
  if (!(grid.gap > 0.0)) return;
  const std::size_t width = grid.width;
  const std::size_t height = grid.height;
  const std::optional<Window> box = set_cells_box(grid.region, width, height);
  if (!box) return;  // no component can touch an empty region
  const Window all{0, 0, width, height};
  auto open = [&](std::size_t i) { return grid.region[i] == 0 && grid.labels[i] == 0; };
  if (grid.dist2.empty()) grid.dist2 = labels_distance_field(grid, all);

  // Distances to the region matter only up to 2 cells; outside the box grown by 2, every cell is
  // at least 3 cells away. Open cells that near are held back from the outside flood.
  constexpr double pocket_reach = 2.0;  // cells
  constexpr std::size_t pocket_margin = 2;
  constexpr std::uint8_t outside = 1;
  constexpr std::uint8_t in_component = 2;
  constexpr std::uint8_t held_back = 3;
  const Window win = grown(*box, pocket_margin, width, height);
  std::vector<std::uint8_t> state(width * height, 0);
  {
    const std::vector<std::uint8_t> near_region = near_cells(grid.region, width, win, pocket_reach);
    for (std::size_t r = win.r0; r < win.r1; ++r) {
      for (std::size_t c = win.c0; c < win.c1; ++c) {
        const std::size_t i = r * width + c;
        if (near_region[(r - win.r0) * win.cols() + (c - win.c0)] && open(i)) state[i] = held_back;
      }
    }
  }
  std::vector<std::size_t> seeds;
  for_each_border_cell(width, height, [&](std::size_t i) { seeds.push_back(i); });
  flood_runs(std::move(seeds), width, all, state.data(), outside, open, [](std::size_t, std::size_t, std::size_t) {});
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    for (std::size_t c = win.c0; c < win.c1; ++c) {
      if (state[r * width + c] == held_back) state[r * width + c] = 0;
    }
  }

  // Only components with a cell beside the region can join it, and such a cell lies in the
  // window; the component itself may reach beyond.
  const double reach = grid.gap * grid.scale + 2.0;
  const auto limit = static_cast<float>(reach * reach);
  std::vector<CellRun> runs;
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    for (std::size_t c = win.c0; c < win.c1; ++c) {
      const std::size_t i = r * width + c;
      if (state[i] != 0 || !open(i)) continue;
      runs.clear();
      bool touches = false;
      bool near_lines = true;
      flood_runs({i}, width, all, state.data(), in_component, open, [&](std::size_t row, std::size_t c0, std::size_t c1) {
        runs.push_back({row, c0, c1});
        const std::size_t base = row * width;
        touches = touches || (c0 > 0 && grid.region[base + c0 - 1]) || (c1 < width && grid.region[base + c1]);
        for (std::size_t k = c0; k < c1; ++k) {
          touches = touches || (row > 0 && grid.region[base - width + k]) ||
                    (row + 1 < height && grid.region[base + width + k]);
          near_lines = near_lines && grid.dist2[base + k] <= limit;
        }
      });
      if (!touches || !near_lines) continue;
      for (const CellRun& run : runs) {
        std::fill(grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * width + run.c0),
                  grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * width + run.c1), std::uint8_t{1});
      }
    }
  }
}

namespace {

// Whether every free cell of the hole lies within sqrt(limit) cells of a labelled cell. Without
// the grid's field, the distances come from a field over the hole's box grown by that reach,
// which holds every labelled cell near enough to matter.
bool hole_within_reach(const BucketGrid& grid, const std::vector<CellRun>& hole, float limit) {
  const std::size_t width = grid.width;
  auto each_free_cell = [&](auto&& test) {
    for (const CellRun& run : hole) {
      for (std::size_t c = run.c0; c < run.c1; ++c) {
        if (grid.labels[run.row * width + c] == 0 && !test(run.row, c)) return false;
      }
    }
    return true;
  };
  if (!grid.dist2.empty()) {
    return each_free_cell([&](std::size_t r, std::size_t c) { return grid.dist2[r * width + c] <= limit; });
  }
  if (each_free_cell([](std::size_t, std::size_t) { return false; })) return true;  // labelled cells only
  Window box{width, grid.height, 0, 0};
  for (const CellRun& run : hole) {
    box = {std::min(box.c0, run.c0), std::min(box.r0, run.row), std::max(box.c1, run.c1), std::max(box.r1, run.row + 1)};
  }
  const Window win = grown(box, cells_reach(std::sqrt(static_cast<double>(limit))) + 1, width, grid.height);
  const std::vector<float> field = labels_distance_field(grid, win);
  return each_free_cell(
      [&](std::size_t r, std::size_t c) { return field[(r - win.r0) * win.cols() + (c - win.c0)] <= limit; });
}

}  // namespace

void fill_enclosed_holes(BucketGrid& grid, double half_width) {
  const std::size_t width = grid.width;
  const std::optional<Window> box = set_cells_box(grid.region, width, grid.height);
  if (!box) return;
  // Every cell outside the region's box reaches the grid border without crossing the region, and
  // so does every cell of the box's edge that is not in the region.
  const Window win = *box;
  const std::size_t cols = win.cols();
  std::vector<std::uint8_t> state(cols * win.rows(), 0);
  constexpr std::uint8_t outside = 1;
  constexpr std::uint8_t in_hole = 2;
  auto free_of_region = [&](std::size_t i) { return grid.region[i] == 0; };
  auto no_run = [](std::size_t, std::size_t, std::size_t) {};

  std::vector<std::size_t> seeds;
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    const bool edge_row = r == win.r0 || r + 1 == win.r1;
    for (std::size_t c = win.c0; c < win.c1; c += edge_row || c + 1 == win.c1 ? 1 : win.c1 - 1 - c) {
      seeds.push_back(r * width + c);
    }
  }
  flood_runs(std::move(seeds), width, win, state.data(), outside, free_of_region, no_run);

  const double reach = (half_width + grid.gap) * grid.scale + 2.0;
  const auto limit = static_cast<float>(reach * reach);
  std::vector<CellRun> hole;
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    for (std::size_t c = win.c0; c < win.c1; ++c) {
      const std::size_t i = r * width + c;
      if (state[(r - win.r0) * cols + (c - win.c0)] != 0 || !free_of_region(i)) continue;
      hole.clear();
      flood_runs({i}, width, win, state.data(), in_hole, free_of_region,
                 [&](std::size_t row, std::size_t c0, std::size_t c1) { hole.push_back({row, c0, c1}); });
      if (!hole_within_reach(grid, hole, limit)) continue;
      for (const CellRun& run : hole) {
        std::fill(grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * width + run.c0),
                  grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * width + run.c1), std::uint8_t{1});
      }
    }
  }
}

void extend_under_lines(BucketGrid& grid, const std::vector<bool>& in_front, double reach) {
  const std::size_t width = grid.width;
  const std::optional<Window> box = set_cells_box(grid.region, width, grid.height);
  if (!box || !(reach >= 0.0)) return;
  // Outside the box grown by ⌈reach⌉ + 1 every cell lies farther than `reach` from the region.
  const Window win = grown(*box, cells_reach(reach) + 1, width, grid.height);
  const std::vector<std::uint8_t> near_region = near_cells(grid.region, width, win, reach);
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    const std::uint8_t* near = near_region.data() + (r - win.r0) * win.cols();
    for (std::size_t c = win.c0; c < win.c1; ++c) {
      const std::size_t i = r * width + c;
      if (!near[c - win.c0] || grid.region[i]) continue;
      const std::uint32_t label = grid.labels[i];
      if (label != 0 && label - 1 < in_front.size() && in_front[label - 1]) grid.region[i] = 1;
    }
  }
}

std::vector<Polyline> outline_mask(const RegionGrid& grid, std::span<const std::uint8_t> mask) {
  assert(mask.size() >= grid.width * grid.height && "the mask holds one byte per cell");
  // Rows without a set cell add no segment, so the spans start at the first row that has one.
  std::vector<std::vector<ColumnSpan>> rows;
  std::size_t first_row = 0;
  for (std::size_t r = 0; r < grid.height; ++r) {
    const std::uint8_t* row = mask.data() + r * grid.width;
    std::vector<ColumnSpan> spans;
    for (std::size_t c = 0; c < grid.width;) {
      const std::uint8_t* start = std::find_if(row + c, row + grid.width, [](std::uint8_t v) { return v != 0; });
      if (start == row + grid.width) break;
      const std::uint8_t* end = std::find(start, row + grid.width, std::uint8_t{0});
      spans.push_back({static_cast<std::size_t>(start - row), static_cast<std::size_t>(end - row)});
      c = static_cast<std::size_t>(end - row);
    }
    if (rows.empty() && spans.empty()) {
      first_row = r + 1;
      continue;
    }
    rows.push_back(std::move(spans));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (rows.empty()) return {};
  return trace_span_outlines(grid, mask, first_row, rows);
}

// ---------------------------------------------------------------------------------------------
// Flood and grow-back

namespace {

// flood_from_cell over the walls as one byte per cell (non-zero: a wall), taken over as the
// flood's own marks: cells too near the walls for the radius become walls too, the flood marks
// what it reaches, and the marks then become the mask. One byte array to stream instead of three.
CellFlood flood_walled(std::size_t width, std::size_t height, std::size_t seed, std::vector<std::uint8_t> marks,
                       double radius, std::span<const float> dist2) {
  constexpr std::uint8_t wall = 1;
  constexpr std::uint8_t reached = 2;
  if (radius > 0.0) {
    const double radius_sq = radius * radius;
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (static_cast<double>(dist2[i]) <= radius_sq) marks[i] = wall;
    }
  }
  CellFlood out;
  flood_runs({seed}, width, Window{0, 0, width, height}, marks.data(), reached, [](std::size_t) { return true; },
             [&](std::size_t row, std::size_t c0, std::size_t c1) {
               if (c0 == 0 || c1 == width || row == 0 || row + 1 == height) out.leaked = true;
             });
  for (std::uint8_t& m : marks) m = m == reached ? 1 : 0;
  out.mask = std::move(marks);
  return out;
}

}  // namespace

CellFlood flood_from_cell(std::size_t width, std::size_t height, std::size_t seed, std::span<const std::uint32_t> labels,
                          double radius, std::span<const float> dist2) {
  assert(seed < width * height && labels.size() >= width * height && "the seed and labels cover the grid");
  std::vector<std::uint8_t> walls(width * height);
  std::transform(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(walls.size()), walls.begin(),
                 [](std::uint32_t l) { return static_cast<std::uint8_t>(l != 0); });
  return flood_walled(width, height, seed, std::move(walls), radius, dist2);
}

void grow_region(std::size_t width, std::size_t height, std::vector<std::uint8_t>& region,
                 std::span<const std::uint32_t> labels, double radius) {
  constexpr std::uint32_t straight_step = 10;  // chamfer costs in tenths of a cell
  constexpr std::uint32_t diagonal_step = 14;
  constexpr double most_tenths = 1e6;  // far beyond any grid the solver lays
  const double tenths = std::ceil(radius * straight_step);
  const auto limit = tenths > 0.0 ? static_cast<std::uint32_t>(std::min(tenths, most_tenths)) : 0u;
  if (limit < straight_step) return;  // not even one step fits
  const std::optional<Window> box = set_cells_box(region, width, height);
  if (!box) return;

  // Costs stay below `limit`, so nothing outside the box grown by limit / 10 cells is reached.
  const Window win = grown(*box, limit / straight_step + 1, width, height);
  const std::size_t cols = win.cols();
  constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> cost(cols * win.rows(), unreached);
  std::vector<std::vector<std::size_t>> buckets(std::size_t{limit} + diagonal_step + 1);
  auto grid_index = [&](std::size_t k) { return (win.r0 + k / cols) * width + win.c0 + k % cols; };
  for (std::size_t r = win.r0; r < win.r1; ++r) {
    for (std::size_t c = win.c0; c < win.c1; ++c) {
      const std::size_t i = r * width + c;
      if (!region[i]) continue;
      const std::size_t k = (r - win.r0) * cols + (c - win.c0);
      cost[k] = 0;
      auto grows_into = [&](std::size_t n) { return !region[n] && labels[n] == 0; };
      const bool frontier = (c > 0 && grows_into(i - 1)) || (c + 1 < width && grows_into(i + 1)) ||
                            (r > 0 && grows_into(i - width)) || (r + 1 < height && grows_into(i + width));
      if (frontier) buckets[0].push_back(k);
    }
  }

  struct Step {
    int dc;
    int dr;
    std::uint32_t cost;
  };
  constexpr Step steps[] = {{-1, 0, straight_step},  {1, 0, straight_step},  {0, -1, straight_step},
                            {0, 1, straight_step},   {-1, -1, diagonal_step}, {1, -1, diagonal_step},
                            {-1, 1, diagonal_step},  {1, 1, diagonal_step}};
  for (std::uint32_t b = 0; b <= limit; ++b) {
    for (std::size_t at = 0; at < buckets[b].size(); ++at) {
      const std::size_t k = buckets[b][at];
      if (cost[k] != b) continue;
      const std::size_t c = k % cols;
      const std::size_t r = k / cols;
      for (const Step& s : steps) {
        // The window never cuts the grown area short, so its edge stands for the grid's.
        const auto nc = static_cast<std::ptrdiff_t>(c) + s.dc;
        const auto nr = static_cast<std::ptrdiff_t>(r) + s.dr;
        if (nc < 0 || nr < 0 || nc >= static_cast<std::ptrdiff_t>(cols) ||
            nr >= static_cast<std::ptrdiff_t>(win.rows())) {
          continue;
        }
        const std::size_t nk = static_cast<std::size_t>(nr) * cols + static_cast<std::size_t>(nc);
        if (labels[grid_index(nk)] != 0) continue;
        const std::uint32_t next = b + s.cost;
        if (next > limit || next >= cost[nk]) continue;
        cost[nk] = next;
        buckets[next].push_back(nk);
      }
    }
    buckets[b] = {};
  }
  for (std::size_t k = 0; k < cost.size(); ++k) {
    if (cost[k] != unreached) region[grid_index(k)] = 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Gap search

namespace {

// The cell of a stage point; none outside the grid.
std::optional<std::size_t> cell_of(const RegionGrid& grid, Pt p) {
  const double cx = std::floor((p.x - grid.origin.x) * grid.scale);
  const double cy = std::floor((p.y - grid.origin.y) * grid.scale);
  if (!(cx >= 0.0 && cy >= 0.0 && cx < static_cast<double>(grid.width) && cy < static_cast<double>(grid.height))) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(cy) * grid.width + static_cast<std::size_t>(cx);
}

struct GapCandidate {
  double gap = 0.0;  // stage units
  Pt mid;
};

constexpr int gap_rays = 32;
constexpr std::size_t most_marks = 8;
constexpr double least_mark_spacing = 4.0;  // stage units

// The nearest line other than boundary k along 32 rays from u, within 2 × gap beyond its own
// half width.
std::optional<GapCandidate> nearest_by_rays(const RegionGrid& grid, std::span<const std::uint32_t> labels,
                                            std::size_t k, Pt u, double half_width, double gap) {
  const double step = 1.0 / grid.scale;
  const double reach = 2.0 * gap + half_width;
  // Also bounded by count, so a radius too large to move by one step cannot loop.
  const std::size_t most_samples = cells_reach(2.0 * gap * grid.scale) + 1;
  std::optional<GapCandidate> best;
  for (int j = 0; j < gap_rays; ++j) {
    const double angle = static_cast<double>(j) / gap_rays * 2.0 * std::numbers::pi;
    const Pt dir{std::cos(angle), std::sin(angle)};
    for (std::size_t n = 1; n <= most_samples; ++n) {
      const double r = half_width + static_cast<double>(n) * step;
      if (!(r <= reach)) break;
      const Pt sample = u + dir * r;
      const std::optional<std::size_t> cell = cell_of(grid, sample);
      if (!cell) break;
      const std::uint32_t label = labels[*cell];
      if (label == 0 || label == k + 1) continue;
      const double d = r - half_width;
      if (!best || d < best->gap) best = GapCandidate{d, (u + sample) * 0.5};
      break;
    }
  }
  return best;
}

}  // namespace

std::vector<Pt> find_gap_points(const std::vector<BucketBoundary>& boundaries, const RegionGrid& grid,
                                std::span<const std::uint32_t> labels, std::span<const std::uint8_t> leaking,
                                std::span<const std::uint8_t> closing, double gap) {
  std::vector<GapCandidate> candidates;
  for (std::size_t k = 0; k < boundaries.size(); ++k) {
    const BucketBoundary& own = boundaries[k];
    for (std::size_t a = 0; a < own.ends.size(); ++a) {
      const Pt u = own.ends[a];
      for (std::size_t j = k; j < boundaries.size(); ++j) {
        const BucketBoundary& other = boundaries[j];
        for (std::size_t b = j == k ? a + 1 : 0; b < other.ends.size(); ++b) {
          const Pt q = other.ends[b];
          const double d = distance(u, q) - own.half_width - other.half_width;
          if (d > 0.0 && d <= 2.0 * gap) candidates.push_back({d, (u + q) * 0.5});
        }
      }
      if (auto hit = nearest_by_rays(grid, labels, k, u, own.half_width, gap)) candidates.push_back(*hit);
    }
  }

  std::erase_if(candidates, [&](const GapCandidate& c) {
    const std::optional<std::size_t> cell = cell_of(grid, c.mid);
    return !cell || leaking[*cell] == 0 || closing[*cell] != 0;
  });
  std::sort(candidates.begin(), candidates.end(), [](const GapCandidate& a, const GapCandidate& b) {
    if (const auto o = std::strong_order(a.gap, b.gap); o != 0) return o < 0;
    if (const auto o = std::strong_order(a.mid.x, b.mid.x); o != 0) return o < 0;
    return std::strong_order(a.mid.y, b.mid.y) < 0;
  });

  const double spacing = std::max(gap, least_mark_spacing);
  std::vector<Pt> marks;
  for (const GapCandidate& c : candidates) {
    if (marks.size() == most_marks) break;
    if (std::all_of(marks.begin(), marks.end(), [&](Pt m) { return distance(m, c.mid) > spacing; })) {
      marks.push_back(c.mid);
    }
  }
  return marks;
}

// ---------------------------------------------------------------------------------------------
// Region solver

namespace {

constexpr double max_gap = 96.0;               // stage units, for the user's gap and the leak search
constexpr double bucket_cell_budget = 4.0e6;   // cells, about
constexpr double bucket_least_margin = 1.0;    // stage units of the gap counted into the margin …
constexpr double bucket_extra_margin = 4.0;    // … plus these
constexpr double most_bucket_cells = 16.0e6;   // four times the budget
constexpr double leak_radius_growth = 1.5;

RegionMiss miss(RegionMiss::Kind kind) { return RegionMiss{kind, 0.0, {}}; }

// The cell of the click, each coordinate saturated to the grid's non-negative range.
std::optional<std::size_t> click_cell(const RegionGrid& grid, Pt click) {
  const std::size_t c = saturate_count(std::floor((click.x - grid.origin.x) * grid.scale));
  const std::size_t r = saturate_count(std::floor((click.y - grid.origin.y) * grid.scale));
  if (c >= grid.width || r >= grid.height) return std::nullopt;
  return r * grid.width + c;
}

// Row by row over the region's box grown by one: the walls beside a region cell, found with byte
// operations, and only their labels read.
std::vector<std::size_t> touching_boundaries(const BucketGrid& grid, std::span<const std::uint8_t> walls,
                                             std::size_t boundary_count) {
  const std::size_t width = grid.width;
  const std::size_t height = grid.height;
  std::vector<bool> seen(boundary_count, false);
  if (const std::optional<Window> box = set_cells_box(grid.region, width, height)) {
    const Window win = grown(*box, 1, width, height);
    std::vector<std::uint8_t> beside(width);
    for (std::size_t r = win.r0; r < win.r1; ++r) {
      const std::uint8_t* region = grid.region.data() + r * width;
      const std::uint8_t* above = r > 0 ? region - width : nullptr;
      const std::uint8_t* below = r + 1 < height ? region + width : nullptr;
      const std::uint8_t* wall = walls.data() + r * width;
      for (std::size_t c = win.c0; c < win.c1; ++c) {
        const std::uint8_t left = c > 0 ? region[c - 1] : 0;
        const std::uint8_t right = c + 1 < width ? region[c + 1] : 0;
        const std::uint8_t up = above ? above[c] : 0;
        const std::uint8_t down = below ? below[c] : 0;
        beside[c] = static_cast<std::uint8_t>((left | right | up | down) & wall[c]);
      }
      for (std::size_t c = win.c0; c < win.c1; ++c) {
        if (beside[c]) seen[grid.labels[r * width + c] - 1] = true;
      }
    }
  }
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < boundary_count; ++k) {
    if (seen[k]) out.push_back(k);
  }
  return out;
}

}  // namespace

std::expected<BucketGrid, RegionMiss> find_bucket_region(const std::vector<BucketBoundary>& boundaries, Pt click,
                                                         double gap) {
  const double g = std::isfinite(gap) ? std::clamp(gap, 0.0, max_gap) : 0.0;

  PointBox extent;
  for (const BucketBoundary& b : boundaries) {
    for (const Polyline& line : b.outline) {
      for (Pt p : line) {
        if (std::isfinite(p.x) && std::isfinite(p.y)) extent.add(p);
      }
    }
  }
  if (std::isnan(extent.x0)) return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  if (!(std::isfinite(click.x) && std::isfinite(click.y) && extent.x0 < click.x && click.x < extent.x1 &&
        extent.y0 < click.y && click.y < extent.y1)) {
    return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  }

  BucketGrid grid;
  const RegionGrid geometry =
      grid_over_box(extent.rect(), std::max(g, bucket_least_margin) + bucket_extra_margin, bucket_cell_budget);
  // Lines spread over a box too large for a number of cells per unit, or so thin that the grid
  // would pass its budget many times over, enclose nothing the bucket can fill.
  if (!(geometry.scale > 0.0 && std::isfinite(geometry.scale)) ||
      static_cast<double>(geometry.width) * static_cast<double>(geometry.height) > most_bucket_cells) {
    return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  }
  grid.origin = geometry.origin;
  grid.scale = geometry.scale;
  grid.width = geometry.width;
  grid.height = geometry.height;
  const std::size_t width = grid.width;
  const std::size_t cells = width * grid.height;

  grid.labels.assign(cells, 0);
  std::vector<std::uint8_t> walls(cells, 0);  // labelled or not
  for (std::size_t k = 0; k < boundaries.size(); ++k) {
    const auto label = static_cast<std::uint32_t>(k + 1);
    rasterize_polygons(to_cell_coordinates(geometry, boundaries[k].outline), boundaries[k].fill_rule, width,
                       grid.height, [&](std::size_t row, std::size_t c0, std::size_t c1) {
                         std::fill(grid.labels.begin() + static_cast<std::ptrdiff_t>(row * width + c0),
                                   grid.labels.begin() + static_cast<std::ptrdiff_t>(row * width + c1), label);
                         std::fill(walls.begin() + static_cast<std::ptrdiff_t>(row * width + c0),
                                   walls.begin() + static_cast<std::ptrdiff_t>(row * width + c1), std::uint8_t{1});
                       });
  }

  const std::optional<std::size_t> seed = click_cell(geometry, click);
  if (!seed) return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  if (grid.labels[*seed] != 0) return std::unexpected(miss(RegionMiss::Kind::OnLine));
  auto flood = [&](double r) { return flood_walled(width, grid.height, *seed, walls, r, grid.dist2); };

  // Floods without a gap radius need no distances; the field is made only for those with one.
  auto seed_dist2 = [&] {
    if (grid.dist2.empty()) grid.dist2 = labels_distance_field(grid, Window{0, 0, width, grid.height});
    return static_cast<double>(grid.dist2[*seed]);
  };

  double radius = g * grid.scale;
  std::optional<CellFlood> region;
  if (radius > 0.0) {
    CellFlood trial = flood(0.0);
    if (!trial.leaked) {
      region = std::move(trial);
      radius = 0.0;
    }
  }
  if (!region) {
    while (radius > 0.0 && seed_dist2() <= radius * radius) {
      radius *= 0.5;
      if (radius < 1.0) radius = 0.0;
    }
    region = flood(radius);
    if (region->leaked) {
      double s = radius > 0.0 ? leak_radius_growth * radius : grid.scale;
      const double limit = max_gap * grid.scale;
      for (; s <= limit; s *= leak_radius_growth) {
        if (!(seed_dist2() > s * s)) continue;
        const CellFlood closing = flood(s);
        if (closing.leaked) continue;
        RegionMiss leak = miss(RegionMiss::Kind::Leak);
        leak.suggested_gap = std::ceil(s / grid.scale);
        leak.marks = find_gap_points(boundaries, geometry, grid.labels, region->mask, closing.mask, s / grid.scale);
        return std::unexpected(std::move(leak));
      }
      return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
    }
    if (radius > 0.0) grow_region(width, grid.height, region->mask, grid.labels, radius);
  }

  grid.region = std::move(region->mask);
  grid.touching = touching_boundaries(grid, walls, boundaries.size());
  grid.gap = radius / grid.scale;
  return grid;
}

}  // namespace kinu::core
