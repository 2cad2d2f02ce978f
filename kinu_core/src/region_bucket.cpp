// The paint bucket's cell grid: distance fields, cell counts, the sealing of gap pockets and the
// filling of enclosed holes, the flood, grow-back and gap search, and the region solver that lays
// the grid over the lines around a click. Floods, holes and pockets work on runs of cells.
//
// Sections:
//   cell windows
//   cell runs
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
#include <cstring>
#include <limits>
#include <numbers>

namespace kinu::core {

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

Window grown(const Window& w, std::size_t margin, std::size_t width, std::size_t height) {
  return {w.c0 > margin ? w.c0 - margin : 0, w.r0 > margin ? w.r0 - margin : 0,
          std::min(w.c1 + margin, width), std::min(w.r1 + margin, height)};
}

// A cell count from a float distance in cells, rounded up; saturates well inside the grid sizes.
std::size_t cells_reach(double cells) { return saturate_count(std::ceil(cells)); }

constexpr float no_source = 1e20f;  // squared distance of a cell with no source in its line

}  // namespace

// Cell runs
//
// A stage-wide area is a few long runs of equal cells per row. Floods, holes and pockets are
// worked out on the runs of each row (4-connected: two runs of neighbouring rows meet when their
// column ranges overlap), and only the cells near lines are looked at one by one.

namespace {

// Maximal runs of cells, row by row: those of row r are runs[first[r]] … runs[first[r + 1] − 1],
// left to right, neither overlapping nor touching.
struct RowRuns {
  std::vector<std::size_t> first{0};
  std::vector<ColumnSpan> runs;

  std::size_t rows() const { return first.size() - 1; }
  std::span<const ColumnSpan> row(std::size_t r) const {
    return std::span<const ColumnSpan>(runs).subspan(first[r], first[r + 1] - first[r]);
  }
  bool empty() const { return runs.empty(); }
  // Appends to the current row; spans come left to right, and one that meets the last is joined.
  void add(std::size_t left, std::size_t right) {
    if (left >= right) return;
    if (runs.size() > first.back() && runs.back().right >= left) {
      runs.back().right = std::max(runs.back().right, right);
      return;
    }
    runs.push_back({left, right});
  }
  void end_row() { first.push_back(runs.size()); }
};

// A run [c0, c1) of cells of one row.
struct CellRun {
  std::size_t row, c0, c1;
};

// The union of the spans as runs of `height` rows.
RowRuns runs_of_spans(std::vector<CellRun>& spans, std::size_t height) {
  std::sort(spans.begin(), spans.end(), [](const CellRun& a, const CellRun& b) {
    return a.row != b.row ? a.row < b.row : a.c0 < b.c0;
  });
  RowRuns out;
  std::size_t at = 0;
  for (std::size_t r = 0; r < height; ++r) {
    for (; at < spans.size() && spans[at].row == r; ++at) out.add(spans[at].c0, spans[at].c1);
    out.end_row();
  }
  return out;
}

// The first column at or after c whose byte is set (`set`) or clear, or `end`: through the long
// uniform stretches eight bytes at a time, or by the library's byte search.
std::size_t next_byte(const std::uint8_t* row, std::size_t c, std::size_t end, bool set) {
  if (!set) {
    const void* zero = c < end ? std::memchr(row + c, 0, end - c) : nullptr;
    return zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - row) : end;
  }
  for (; c + 8 <= end; c += 8) {
    std::uint64_t w;
    std::memcpy(&w, row + c, 8);
    if (w != 0) break;  // the bytes one by one find it within these eight
  }
  for (; c < end; ++c) {
    if (row[c] != 0) return c;
  }
  return end;
}

// The runs of set bytes of the mask.
RowRuns mask_runs(std::span<const std::uint8_t> mask, std::size_t width, std::size_t height) {
  RowRuns out;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint8_t* row = mask.data() + r * width;
    for (std::size_t c = next_byte(row, 0, width, true); c < width;) {
      const std::size_t end = next_byte(row, c, width, false);
      out.runs.push_back({c, end});
      c = next_byte(row, end, width, true);
    }
    out.end_row();
  }
  return out;
}

// The runs of labelled cells.
RowRuns label_runs(std::span<const std::uint32_t> labels, std::size_t width, std::size_t height) {
  RowRuns out;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint32_t* row = labels.data() + r * width;
    for (std::size_t c = 0; c < width;) {
      while (c < width && row[c] == 0) ++c;
      const std::size_t start = c;
      while (c < width && row[c] != 0) ++c;
      out.add(start, c);
    }
    out.end_row();
  }
  return out;
}

// The cells of columns [c0, c1) of rows [r0, r1) outside the runs (all other rows empty).
RowRuns complement(const RowRuns& set, const Window& win) {
  RowRuns out;
  for (std::size_t r = 0; r < set.rows(); ++r) {
    if (r >= win.r0 && r < win.r1) {
      std::size_t at = win.c0;
      for (const ColumnSpan& s : set.row(r)) {
        if (s.right <= at) continue;
        if (s.left >= win.c1) break;
        out.add(at, std::min(s.left, win.c1));
        at = std::max(at, s.right);
      }
      if (at < win.c1) out.add(at, win.c1);
    }
    out.end_row();
  }
  return out;
}

// The cells of a that are not in b.
RowRuns difference(const RowRuns& a, const RowRuns& b) {
  RowRuns out;
  for (std::size_t r = 0; r < a.rows(); ++r) {
    const std::span<const ColumnSpan> cut = b.row(r);
    std::size_t j = 0;
    for (const ColumnSpan& s : a.row(r)) {
      std::size_t at = s.left;
      while (j < cut.size() && cut[j].right <= at) ++j;
      for (std::size_t k = j; k < cut.size() && cut[k].left < s.right; ++k) {
        out.add(at, std::max(at, cut[k].left));
        at = std::max(at, cut[k].right);
      }
      out.add(at, s.right);
    }
    out.end_row();
  }
  return out;
}

// The cells of a or b.
RowRuns run_union(const RowRuns& a, const RowRuns& b) {
  RowRuns out;
  for (std::size_t r = 0; r < a.rows(); ++r) {
    const std::span<const ColumnSpan> x = a.row(r);
    const std::span<const ColumnSpan> y = b.row(r);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x.size() || j < y.size()) {
      const bool from_x = j == y.size() || (i < x.size() && x[i].left <= y[j].left);
      const ColumnSpan& s = from_x ? x[i++] : y[j++];
      out.add(s.left, s.right);
    }
    out.end_row();
  }
  return out;
}

// The cells within `reach` cells of a cell of the set (squared distance between centres at most
// reach²): for a row step dy, the columns up to the most that dy² leaves.
RowRuns dilated(const RowRuns& set, double reach, std::size_t width) {
  RowRuns out;
  if (!(reach >= 0.0)) {
    for (std::size_t r = 0; r < set.rows(); ++r) out.end_row();
    return out;
  }
  const double reach_sq = reach * reach;
  const auto steps = cells_reach(std::floor(reach));
  std::vector<std::size_t> most_cols(steps + 1, 0);
  for (std::size_t dy = 0; dy <= steps; ++dy) {
    const double across = static_cast<double>(dy * dy);
    std::size_t n = 0;
    while (across + static_cast<double>(n + 1) * static_cast<double>(n + 1) <= reach_sq) ++n;
    most_cols[dy] = n;
  }
  // Each row's runs, grown by the same count, stay in order: the rows in reach merge pairwise.
  std::vector<ColumnSpan> near;
  std::vector<ColumnSpan> merged;
  const std::size_t rows = set.rows();
  for (std::size_t r = 0; r < rows; ++r) {
    near.clear();
    const std::size_t from = r > steps ? r - steps : 0;
    const std::size_t to = std::min(rows, r + steps + 1);
    for (std::size_t rr = from; rr < to; ++rr) {
      const std::size_t grow = most_cols[rr > r ? rr - r : r - rr];
      const std::span<const ColumnSpan> row = set.row(rr);
      if (row.empty()) continue;
      merged.clear();
      std::size_t i = 0;
      std::size_t j = 0;
      while (i < near.size() || j < row.size()) {
        ColumnSpan s;
        if (j == row.size() ||
            (i < near.size() && near[i].left <= (row[j].left > grow ? row[j].left - grow : 0))) {
          s = near[i++];
        } else {
          s = {row[j].left > grow ? row[j].left - grow : 0, std::min(row[j].right + grow, width)};
          ++j;
        }
        if (!merged.empty() && merged.back().right >= s.left) {
          merged.back().right = std::max(merged.back().right, s.right);
        } else {
          merged.push_back(s);
        }
      }
      std::swap(near, merged);
    }
    for (const ColumnSpan& s : near) out.add(s.left, s.right);
    out.end_row();
  }
  return out;
}

// For every pair of runs of neighbouring rows that overlap, calls meet(i, j), run i above run j.
template <typename Meet>
void for_each_meeting(const RowRuns& runs, Meet&& meet) {
  for (std::size_t r = 1; r < runs.rows(); ++r) {
    const std::size_t upper_end = runs.first[r];
    std::size_t i = runs.first[r - 1];
    std::size_t j = runs.first[r];
    while (i < upper_end && j < runs.first[r + 1]) {
      const ColumnSpan& a = runs.runs[i];
      const ColumnSpan& b = runs.runs[j];
      if (a.left < b.right && b.left < a.right) meet(i, j);
      if (a.right <= b.right) {
        ++i;
      } else {
        ++j;
      }
    }
  }
}

// The 4-connected pieces of the runs: per run, the number of its piece, pieces numbered in the
// order of their first runs.
std::vector<std::uint32_t> run_pieces(const RowRuns& runs, std::uint32_t& count) {
  std::vector<std::uint32_t> parent(runs.runs.size());
  for (std::size_t k = 0; k < parent.size(); ++k) parent[k] = static_cast<std::uint32_t>(k);
  auto root = [&](std::uint32_t k) {
    while (parent[k] != k) {
      parent[k] = parent[parent[k]];
      k = parent[k];
    }
    return k;
  };
  for_each_meeting(runs, [&](std::size_t i, std::size_t j) {
    const std::uint32_t a = root(static_cast<std::uint32_t>(i));
    const std::uint32_t b = root(static_cast<std::uint32_t>(j));
    if (a != b) parent[std::max(a, b)] = std::min(a, b);  // the earlier run stays the root
  });
  count = 0;
  std::vector<std::uint32_t> piece(parent.size());
  for (std::size_t k = 0; k < parent.size(); ++k) {
    const std::uint32_t p = root(static_cast<std::uint32_t>(k));
    piece[k] = p == k ? count++ : piece[p];
  }
  return piece;
}

// The row of each run.
std::vector<std::size_t> run_rows(const RowRuns& runs) {
  std::vector<std::size_t> rows(runs.runs.size());
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    std::fill(rows.begin() + static_cast<std::ptrdiff_t>(runs.first[r]),
              rows.begin() + static_cast<std::ptrdiff_t>(runs.first[r + 1]), r);
  }
  return rows;
}

// The runs that `keep` holds, by run number.
template <typename Keep>
RowRuns runs_where(const RowRuns& runs, Keep&& keep) {
  RowRuns out;
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    for (std::size_t k = runs.first[r]; k < runs.first[r + 1]; ++k) {
      if (keep(k)) out.runs.push_back(runs.runs[k]);
    }
    out.end_row();
  }
  return out;
}

// Whether a run lies on the border of the window: in its first or last row, or at its first or
// last column.
bool on_window_edge(const ColumnSpan& s, std::size_t row, const Window& win) {
  return row == win.r0 || row + 1 == win.r1 || s.left == win.c0 || s.right == win.c1;
}

struct RunFlood {
  RowRuns runs;
  bool leaked = false;  // a run reaches a border cell of the grid
};

// The runs 4-connected to the run that holds the seed cell; none when no run holds it.
RunFlood flood_from_run(const RowRuns& free, std::size_t width, std::size_t seed_col,
                        std::size_t seed_row) {
  RunFlood out;
  const std::span<const ColumnSpan> seed_runs = free.row(seed_row);
  const auto hit = std::upper_bound(seed_runs.begin(), seed_runs.end(), seed_col,
                                    [](std::size_t c, const ColumnSpan& s) { return c < s.right; });
  if (hit == seed_runs.end() || hit->left > seed_col) {
    for (std::size_t r = 0; r < free.rows(); ++r) out.runs.end_row();
    return out;
  }
  const std::size_t rows = free.rows();
  std::vector<std::uint8_t> reached(free.runs.size(), 0);
  std::vector<std::pair<std::size_t, std::size_t>> stack;  // run number, row
  const std::size_t seed = free.first[seed_row] + static_cast<std::size_t>(hit - seed_runs.begin());
  reached[seed] = 1;
  stack.push_back({seed, seed_row});
  const Window grid{0, 0, width, rows};
  while (!stack.empty()) {
    const auto [k, r] = stack.back();
    stack.pop_back();
    const ColumnSpan s = free.runs[k];
    if (on_window_edge(s, r, grid)) out.leaked = true;
    for (const bool up : {true, false}) {
      if (up ? r == 0 : r + 1 >= rows) continue;
      const std::size_t nr = up ? r - 1 : r + 1;
      const std::span<const ColumnSpan> next = free.row(nr);
      auto it = std::upper_bound(next.begin(), next.end(), s.left,
                                 [](std::size_t c, const ColumnSpan& n) { return c < n.right; });
      for (; it != next.end() && it->left < s.right; ++it) {
        const std::size_t nk = free.first[nr] + static_cast<std::size_t>(it - next.begin());
        if (reached[nk]) continue;
        reached[nk] = 1;
        stack.push_back({nk, nr});
      }
    }
  }
  out.runs = runs_where(free, [&](std::size_t k) { return reached[k] != 0; });
  return out;
}

// The free runs of a flood: cells outside the walls and, with radius > 0, farther than the
// radius from every labelled cell.
RowRuns free_runs(const RowRuns& walls, std::size_t width, double radius,
                  std::span<const float> dist2) {
  RowRuns open = complement(walls, Window{0, 0, width, walls.rows()});
  if (!(radius > 0.0)) return open;
  const double radius_sq = radius * radius;
  RowRuns out;
  for (std::size_t r = 0; r < open.rows(); ++r) {
    const float* d = dist2.data() + r * width;
    for (const ColumnSpan& s : open.row(r)) {
      for (std::size_t c = s.left; c < s.right;) {
        while (c < s.right && static_cast<double>(d[c]) <= radius_sq) ++c;
        const std::size_t start = c;
        while (c<s.right&& static_cast<double>(d[c])> radius_sq) ++c;
        out.add(start, c);
      }
    }
    out.end_row();
  }
  return out;
}

void write_runs(const RowRuns& runs, std::size_t width, std::span<std::uint8_t> mask) {
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    for (const ColumnSpan& s : runs.row(r)) {
      std::fill(mask.begin() + static_cast<std::ptrdiff_t>(r * width + s.left),
                mask.begin() + static_cast<std::ptrdiff_t>(r * width + s.right), std::uint8_t{1});
    }
  }
}

std::vector<std::uint8_t> mask_of_runs(const RowRuns& runs, std::size_t width) {
  std::vector<std::uint8_t> mask(width * runs.rows(), 0);
  write_runs(runs, width, mask);
  return mask;
}

// The box of the runs; none without a run.
std::optional<Window> runs_box(const RowRuns& runs) {
  std::optional<Window> box;
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    const std::span<const ColumnSpan> row = runs.row(r);
    if (row.empty()) continue;
    if (!box) box = Window{row.front().left, r, row.back().right, r + 1};
    box->c0 = std::min(box->c0, row.front().left);
    box->c1 = std::max(box->c1, row.back().right);
    box->r1 = r + 1;
  }
  return box;
}

}  // namespace

// Distance fields

void distance_transform_1d(std::span<const double> f, std::span<double> out,
                           std::span<std::size_t> positions, std::span<double> bounds) {
  const std::size_t n = f.size();
  if (n == 0) return;
  assert(out.size() >= n && positions.size() >= n && bounds.size() > n &&
         "scratch lines sized for the input");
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

constexpr std::uint32_t far_rows = std::uint32_t{1}
                                   << 30;  // a column without a set cell; exact as a float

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
    for (std::size_t c = 0; c < cols; ++c)
      out[c] = on_line[c] ? 0.0f : static_cast<float>(result[c]);
  }
  return field;
}

std::vector<float> window_distance_field(std::span<const std::uint8_t> mask, std::size_t width,
                                         const Window& win) {
  return window_distance_field(width, win, [&](std::size_t i) { return mask[i] != 0; });
}

// Reaches up to this many cells are worked out from runs; beyond, the full field is cheaper.
constexpr std::size_t longest_near_reach = 24;

}  // namespace

std::vector<float> squared_distance_field(std::span<const std::uint8_t> mask, std::size_t width,
                                          std::size_t height) {
  assert(mask.size() >= width * height && "the mask holds one byte per cell");
  return window_distance_field(mask, width, Window{0, 0, width, height});
}

// Grid operations

namespace {

std::vector<Polyline> to_cell_coordinates(const RegionGrid& grid,
                                          const std::vector<Polyline>& polylines) {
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

// The distances to the labelled cells over the window: exact for every cell of the window whose
// nearest labelled cell lies in it.
std::vector<float> labels_distance_field(const BucketGrid& grid, const Window& win) {
  return window_distance_field(grid.width, win, [&](std::size_t i) { return grid.labels[i] != 0; });
}

}  // namespace

CellCount count_polygon_cells(const BucketGrid& grid, const std::vector<Polyline>& polylines,
                              FillRule rule) {
  CellCount count;
  const std::size_t width = grid.width;
  rasterize_polygons(to_cell_coordinates(grid.geometry(), polylines), rule, width, grid.height,
                     [&](std::size_t row, std::size_t c0, std::size_t c1) {
                       count.total += c1 - c0;
                       const std::uint8_t* cells = grid.region.data() + row * width;
                       count.in_region += static_cast<std::size_t>(std::count_if(
                           cells + c0, cells + c1, [](std::uint8_t v) { return v != 0; }));
                     });
  return count;
}

namespace {

// Whether a run of row r has a 4-neighbour among the cells of `region` (its mask and its runs).
bool run_touches(const BucketGrid& grid, const RowRuns& region, std::size_t r,
                 const ColumnSpan& s) {
  const std::size_t base = r * grid.width;
  if ((s.left > 0 && grid.region[base + s.left - 1]) ||
      (s.right < grid.width && grid.region[base + s.right])) {
    return true;
  }
  for (const bool up : {true, false}) {
    if (up ? r == 0 : r + 1 >= region.rows()) continue;
    const std::span<const ColumnSpan> next = region.row(up ? r - 1 : r + 1);
    const auto it =
        std::upper_bound(next.begin(), next.end(), s.left,
                         [](std::size_t c, const ColumnSpan& n) { return c < n.right; });
    if (it != next.end() && it->left < s.right) return true;
  }
  return false;
}

void add_runs_to_region(BucketGrid& grid, std::span<const CellRun> runs) {
  for (const CellRun& run : runs) {
    std::fill(grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * grid.width + run.c0),
              grid.region.begin() + static_cast<std::ptrdiff_t>(run.row * grid.width + run.c1),
              std::uint8_t{1});
  }
}

// The pieces of the runs as lists of runs, in the order of their first runs.
std::vector<std::vector<CellRun>> pieces_of(const RowRuns& runs) {
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> piece = run_pieces(runs, count);
  std::vector<std::vector<CellRun>> out(count);
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    for (std::size_t k = runs.first[r]; k < runs.first[r + 1]; ++k) {
      out[piece[k]].push_back({r, runs.runs[k].left, runs.runs[k].right});
    }
  }
  return out;
}

// The runs of the pieces that hold a run on the edge of the window.
RowRuns pieces_on_edge(const RowRuns& runs, const Window& win) {
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> piece = run_pieces(runs, count);
  const std::vector<std::size_t> rows = run_rows(runs);
  std::vector<std::uint8_t> on_edge(count, 0);
  for (std::size_t k = 0; k < runs.runs.size(); ++k) {
    if (on_window_edge(runs.runs[k], rows[k], win)) on_edge[piece[k]] = 1;
  }
  return runs_where(runs, [&](std::size_t k) { return on_edge[piece[k]] != 0; });
}

}  // namespace

void seal_gap_pockets(BucketGrid& grid) {
  if (!(grid.gap > 0.0)) return;
  const std::size_t width = grid.width;
  const std::size_t height = grid.height;
  const RowRuns region = mask_runs(grid.region, width, height);
  if (region.empty()) return;  // no component can touch an empty region
  const Window all{0, 0, width, height};
  if (grid.dist2.empty()) grid.dist2 = labels_distance_field(grid, all);

  // Open cells are neither in the region nor labelled. The outside floods in from the border
  // through open cells more than 2 cells from the region; what is left of the open cells falls
  // into components.
  constexpr double pocket_reach = 2.0;  // cells
  const RowRuns open = complement(run_union(region, label_runs(grid.labels, width, height)), all);
  const RowRuns rest =
      difference(open, pieces_on_edge(difference(open, dilated(region, pocket_reach, width)), all));

  // A component joins when it has a cell beside the region and all its cells lie near the lines.
  const double reach = grid.gap * grid.scale + 2.0;
  const auto limit = static_cast<float>(reach * reach);
  std::uint32_t count = 0;
  const std::vector<std::uint32_t> piece = run_pieces(rest, count);
  const std::vector<std::size_t> rows = run_rows(rest);
  std::vector<std::uint8_t> touches(count, 0);
  for (std::size_t k = 0; k < rest.runs.size(); ++k) {
    if (!touches[piece[k]] && run_touches(grid, region, rows[k], rest.runs[k]))
      touches[piece[k]] = 1;
  }
  std::vector<std::uint8_t> near_lines(count, 1);
  for (std::size_t k = 0; k < rest.runs.size(); ++k) {
    if (!touches[piece[k]] || !near_lines[piece[k]]) continue;
    const float* d = grid.dist2.data() + rows[k] * width;
    for (std::size_t c = rest.runs[k].left; c < rest.runs[k].right; ++c) {
      if (!(d[c] <= limit)) {
        near_lines[piece[k]] = 0;
        break;
      }
    }
  }
  for (std::size_t k = 0; k < rest.runs.size(); ++k) {
    if (!touches[piece[k]] || !near_lines[piece[k]]) continue;
    std::fill(
        grid.region.begin() + static_cast<std::ptrdiff_t>(rows[k] * width + rest.runs[k].left),
        grid.region.begin() + static_cast<std::ptrdiff_t>(rows[k] * width + rest.runs[k].right),
        std::uint8_t{1});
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
    return each_free_cell(
        [&](std::size_t r, std::size_t c) { return grid.dist2[r * width + c] <= limit; });
  }
  if (each_free_cell([](std::size_t, std::size_t) { return false; }))
    return true;  // labelled cells only
  Window box{width, grid.height, 0, 0};
  for (const CellRun& run : hole) {
    box = {std::min(box.c0, run.c0), std::min(box.r0, run.row), std::max(box.c1, run.c1),
           std::max(box.r1, run.row + 1)};
  }
  const Window win =
      grown(box, cells_reach(std::sqrt(static_cast<double>(limit))) + 1, width, grid.height);
  const std::vector<float> field = labels_distance_field(grid, win);
  return each_free_cell([&](std::size_t r, std::size_t c) {
    return field[(r - win.r0) * win.cols() + (c - win.c0)] <= limit;
  });
}

}  // namespace

void fill_enclosed_holes(BucketGrid& grid, double half_width) {
  const RowRuns region = mask_runs(grid.region, grid.width, grid.height);
  const std::optional<Window> box = runs_box(region);
  if (!box) return;
  // Every cell outside the region's box reaches the grid border without crossing the region, and
  // so does every cell of the box's edge that is not in the region: the holes are the pieces of
  // the rest of the box that hold no such cell.
  const RowRuns free = complement(region, *box);
  const RowRuns outside = pieces_on_edge(free, *box);
  const double reach = (half_width + grid.gap) * grid.scale + 2.0;
  const auto limit = static_cast<float>(reach * reach);
  for (const std::vector<CellRun>& hole : pieces_of(difference(free, outside))) {
    if (hole_within_reach(grid, hole, limit)) add_runs_to_region(grid, hole);
  }
}

void extend_under_lines(BucketGrid& grid, const std::vector<bool>& in_front, double reach) {
  const std::size_t width = grid.width;
  if (!(reach >= 0.0)) return;
  const RowRuns region = mask_runs(grid.region, width, grid.height);
  const std::optional<Window> box = runs_box(region);
  if (!box) return;
  std::vector<std::uint8_t> front(in_front.size() + 1, 0);  // by label: 0 for free cells
  for (std::size_t k = 0; k < in_front.size(); ++k) front[k + 1] = in_front[k] ? 1 : 0;
  auto join_if_in_front = [&](std::size_t i) {
    const std::uint32_t label = grid.labels[i];
    if (label < front.size() && front[label]) grid.region[i] = 1;
  };
  if (cells_reach(reach) > longest_near_reach) {
    // Outside the box grown by ⌈reach⌉ + 1 every cell lies farther than `reach` from the region.
    const Window win = grown(*box, cells_reach(reach) + 1, width, grid.height);
    const std::vector<float> field = window_distance_field(grid.region, width, win);
    const double reach_sq = reach * reach;
    for (std::size_t r = win.r0; r < win.r1; ++r) {
      const float* near = field.data() + (r - win.r0) * win.cols();
      for (std::size_t c = win.c0; c < win.c1; ++c) {
        const std::size_t i = r * width + c;
        if (static_cast<double>(near[c - win.c0]) <= reach_sq && !grid.region[i])
          join_if_in_front(i);
      }
    }
    return;
  }
  const RowRuns band = difference(dilated(region, reach, width), region);
  for (std::size_t r = 0; r < band.rows(); ++r) {
    for (const ColumnSpan& s : band.row(r)) {
      for (std::size_t c = s.left; c < s.right; ++c) join_if_in_front(r * width + c);
    }
  }
}

std::vector<Polyline> outline_mask(const RegionGrid& grid, std::span<const std::uint8_t> mask) {
  assert(mask.size() >= grid.width * grid.height && "the mask holds one byte per cell");
  // Rows without a set cell add no segment, so the spans start at the first row that has one.
  const RowRuns runs = mask_runs(mask, grid.width, grid.height);
  const std::optional<Window> box = runs_box(runs);
  if (!box) return {};
  std::vector<std::vector<ColumnSpan>> rows;
  rows.reserve(box->rows());
  for (std::size_t r = box->r0; r < box->r1; ++r)
    rows.emplace_back(runs.row(r).begin(), runs.row(r).end());
  return trace_span_outlines(grid, mask, box->r0, rows);
}

// Flood and grow-back

CellFlood flood_from_cell(std::size_t width, std::size_t height, std::size_t seed,
                          std::span<const std::uint32_t> labels, double radius,
                          std::span<const float> dist2) {
  assert(seed < width * height && labels.size() >= width * height &&
         "the seed and labels cover the grid");
  const RunFlood flood =
      flood_from_run(free_runs(label_runs(labels, width, height), width, radius, dist2), width,
                     seed % width, seed / width);
  return CellFlood{mask_of_runs(flood.runs, width), flood.leaked};
}

void grow_region(std::size_t width, std::size_t height, std::vector<std::uint8_t>& region,
                 std::span<const std::uint32_t> labels, double radius) {
  constexpr std::uint32_t straight_step = 10;  // chamfer costs in tenths of a cell
  constexpr std::uint32_t diagonal_step = 14;
  constexpr double most_tenths = 1e6;  // far beyond any grid the solver lays
  const double tenths = std::ceil(radius * straight_step);
  const auto limit = tenths > 0.0 ? static_cast<std::uint32_t>(std::min(tenths, most_tenths)) : 0u;
  if (limit < straight_step) return;  // not even one step fits
  const RowRuns runs = mask_runs(region, width, height);
  const std::optional<Window> box = runs_box(runs);
  if (!box) return;

  // Costs stay below `limit`, so nothing outside the box grown by limit / 10 cells is reached.
  // Region cells are never entered, so only the other cells need a cost.
  const Window win = grown(*box, limit / straight_step + 1, width, height);
  const std::size_t cols = win.cols();
  constexpr std::uint32_t unreached = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> cost(cols * win.rows(), unreached);
  std::vector<std::vector<std::size_t>> buckets(std::size_t{limit} + diagonal_step + 1);
  auto local = [&](std::size_t c, std::size_t r) { return (r - win.r0) * cols + (c - win.c0); };
  auto grows_into = [&](std::size_t i) { return !region[i] && labels[i] == 0; };

  // The frontier: region cells with a 4-neighbour that is neither in the region nor labelled,
  // found at the ends of the runs and where the rows above and below leave the region.
  for (std::size_t r = 0; r < runs.rows(); ++r) {
    for (const ColumnSpan& s : runs.row(r)) {
      const std::size_t base = r * width;
      if (s.left > 0 && grows_into(base + s.left - 1)) buckets[0].push_back(local(s.left, r));
      if (s.right < width && grows_into(base + s.right))
        buckets[0].push_back(local(s.right - 1, r));
      for (const bool up : {true, false}) {
        if (up ? r == 0 : r + 1 >= height) continue;
        const std::size_t nr = up ? r - 1 : r + 1;
        const std::span<const ColumnSpan> next = runs.row(nr);
        auto it = std::upper_bound(next.begin(), next.end(), s.left,
                                   [](std::size_t c, const ColumnSpan& n) { return c < n.right; });
        // The columns of the run outside the neighbouring row's runs.
        std::size_t at = s.left;
        for (;; ++it) {
          const std::size_t gap_end = it != next.end() ? std::min(it->left, s.right) : s.right;
          for (std::size_t c = at; c < gap_end; ++c) {
            if (labels[nr * width + c] == 0) buckets[0].push_back(local(c, r));
          }
          if (it == next.end() || it->left >= s.right) break;
          at = std::max(at, it->right);
        }
      }
    }
  }

  struct Step {
    int dc;
    int dr;
    std::uint32_t cost;
  };
  constexpr Step steps[] = {{-1, 0, straight_step}, {1, 0, straight_step},   {0, -1, straight_step},
                            {0, 1, straight_step},  {-1, -1, diagonal_step}, {1, -1, diagonal_step},
                            {-1, 1, diagonal_step}, {1, 1, diagonal_step}};
  std::vector<std::size_t> reached;
  for (std::size_t k : buckets[0]) cost[k] = 0;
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
        const std::size_t i =
            (win.r0 + static_cast<std::size_t>(nr)) * width + win.c0 + static_cast<std::size_t>(nc);
        if (labels[i] != 0 || region[i]) continue;
        const std::uint32_t next = b + s.cost;
        if (next > limit || next >= cost[nk]) continue;
        if (cost[nk] == unreached) reached.push_back(i);
        cost[nk] = next;
        buckets[next].push_back(nk);
      }
    }
    buckets[b] = {};
  }
  for (std::size_t i : reached) region[i] = 1;
}

// Gap search

namespace {

// The cell of a stage point; none outside the grid.
std::optional<std::size_t> cell_of(const RegionGrid& grid, Pt p) {
  const double cx = std::floor((p.x - grid.origin.x) * grid.scale);
  const double cy = std::floor((p.y - grid.origin.y) * grid.scale);
  if (!(cx >= 0.0 && cy >= 0.0 && cx < static_cast<double>(grid.width) &&
        cy < static_cast<double>(grid.height))) {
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
std::optional<GapCandidate> nearest_by_rays(const RegionGrid& grid,
                                            std::span<const std::uint32_t> labels, std::size_t k,
                                            Pt u, double half_width, double gap) {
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

std::vector<Pt> find_gap_points(const std::vector<BucketBoundary>& boundaries,
                                const RegionGrid& grid, std::span<const std::uint32_t> labels,
                                std::span<const std::uint8_t> leaking,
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
      if (auto hit = nearest_by_rays(grid, labels, k, u, own.half_width, gap))
        candidates.push_back(*hit);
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
    if (std::all_of(marks.begin(), marks.end(),
                    [&](Pt m) { return distance(m, c.mid) > spacing; })) {
      marks.push_back(c.mid);
    }
  }
  return marks;
}

// Region solver

namespace {

constexpr double max_gap = 96.0;              // stage units, for the user's gap and the leak search
constexpr double bucket_cell_budget = 4.0e6;  // cells, about
constexpr double bucket_least_margin = 1.0;   // stage units of the gap counted into the margin …
constexpr double bucket_extra_margin = 4.0;   // … plus these
constexpr double most_bucket_cells = 16.0e6;  // four times the budget
constexpr double leak_radius_growth = 1.5;

RegionMiss miss(RegionMiss::Kind kind) { return RegionMiss{kind, 0.0, {}}; }

// The cell of the click, each coordinate saturated to the grid's non-negative range.
std::optional<std::size_t> click_cell(const RegionGrid& grid, Pt click) {
  const std::size_t c = saturate_count(std::floor((click.x - grid.origin.x) * grid.scale));
  const std::size_t r = saturate_count(std::floor((click.y - grid.origin.y) * grid.scale));
  if (c >= grid.width || r >= grid.height) return std::nullopt;
  return r * grid.width + c;
}

// The boundaries of the labelled cells beside the region: those left and right of its runs, and
// those of the wall runs of the rows above and below that overlap them.
std::vector<std::size_t> touching_boundaries(const BucketGrid& grid, const RowRuns& region,
                                             const RowRuns& walls, std::size_t boundary_count) {
  const std::size_t width = grid.width;
  std::vector<std::uint8_t> seen(boundary_count, 0);
  auto see = [&](std::size_t i) {
    if (grid.labels[i] != 0) seen[grid.labels[i] - 1] = 1;
  };
  for (std::size_t r = 0; r < region.rows(); ++r) {
    for (const ColumnSpan& s : region.row(r)) {
      if (s.left > 0) see(r * width + s.left - 1);
      if (s.right < width) see(r * width + s.right);
      for (const bool up : {true, false}) {
        if (up ? r == 0 : r + 1 >= region.rows()) continue;
        const std::size_t nr = up ? r - 1 : r + 1;
        const std::span<const ColumnSpan> next = walls.row(nr);
        auto it = std::upper_bound(next.begin(), next.end(), s.left,
                                   [](std::size_t c, const ColumnSpan& n) { return c < n.right; });
        for (; it != next.end() && it->left < s.right; ++it) {
          // A wall run is mostly one line: a label is looked up again only where it changes.
          const std::uint32_t* row = grid.labels.data() + nr * width;
          std::uint32_t last = 0;
          for (std::size_t c = std::max(it->left, s.left); c < std::min(it->right, s.right); ++c) {
            if (row[c] != last) see(nr * width + c);
            last = row[c];
          }
        }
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

std::expected<BucketGrid, RegionMiss> find_bucket_region(
    const std::vector<BucketBoundary>& boundaries, Pt click, double gap) {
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
  if (!(std::isfinite(click.x) && std::isfinite(click.y) && extent.x0 < click.x &&
        click.x < extent.x1 && extent.y0 < click.y && click.y < extent.y1)) {
    return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  }

  BucketGrid grid;
  const RegionGrid geometry = grid_over_box(
      extent.rect(), std::max(g, bucket_least_margin) + bucket_extra_margin, bucket_cell_budget);
  // Lines spread over a box too large for a number of cells per unit, or so thin that the grid
  // would pass its budget many times over, enclose nothing the bucket can fill.
  if (!(geometry.scale > 0.0 && std::isfinite(geometry.scale)) ||
      static_cast<double>(geometry.width) * static_cast<double>(geometry.height) >
          most_bucket_cells) {
    return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  }
  grid.origin = geometry.origin;
  grid.scale = geometry.scale;
  grid.width = geometry.width;
  grid.height = geometry.height;
  const std::size_t width = grid.width;
  const std::size_t cells = width * grid.height;

  grid.labels.assign(cells, 0);
  std::vector<CellRun> wall_spans;
  for (std::size_t k = 0; k < boundaries.size(); ++k) {
    const auto label = static_cast<std::uint32_t>(k + 1);
    rasterize_polygons(
        to_cell_coordinates(geometry, boundaries[k].outline), boundaries[k].fill_rule, width,
        grid.height, [&](std::size_t row, std::size_t c0, std::size_t c1) {
          std::fill(grid.labels.begin() + static_cast<std::ptrdiff_t>(row * width + c0),
                    grid.labels.begin() + static_cast<std::ptrdiff_t>(row * width + c1), label);
          wall_spans.push_back({row, c0, c1});
        });
  }
  const RowRuns walls = runs_of_spans(wall_spans, grid.height);  // the labelled cells

  const std::optional<std::size_t> seed = click_cell(geometry, click);
  if (!seed) return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
  if (grid.labels[*seed] != 0) return std::unexpected(miss(RegionMiss::Kind::OnLine));
  auto flood = [&](double r) {
    return flood_from_run(free_runs(walls, width, r, grid.dist2), width, *seed % width,
                          *seed / width);
  };

  // Floods without a gap radius need no distances; the field is made only for those with one.
  auto seed_dist2 = [&] {
    if (grid.dist2.empty())
      grid.dist2 = labels_distance_field(grid, Window{0, 0, width, grid.height});
    return static_cast<double>(grid.dist2[*seed]);
  };

  double radius = g * grid.scale;
  std::optional<RunFlood> region;
  if (radius > 0.0) {
    RunFlood trial = flood(0.0);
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
        const RunFlood closing = flood(s);
        if (closing.leaked) continue;
        RegionMiss leak = miss(RegionMiss::Kind::Leak);
        leak.suggested_gap = std::ceil(s / grid.scale);
        leak.marks =
            find_gap_points(boundaries, geometry, grid.labels, mask_of_runs(region->runs, width),
                            mask_of_runs(closing.runs, width), s / grid.scale);
        return std::unexpected(std::move(leak));
      }
      return std::unexpected(miss(RegionMiss::Kind::NothingEncloses));
    }
  }

  grid.region = mask_of_runs(region->runs, width);
  if (radius > 0.0) {
    grow_region(width, grid.height, grid.region, grid.labels, radius);
    region->runs = mask_runs(grid.region, width, grid.height);
  }
  grid.touching = touching_boundaries(grid, region->runs, walls, boundaries.size());
  grid.gap = radius / grid.scale;
  return grid;
}

}  // namespace kinu::core
