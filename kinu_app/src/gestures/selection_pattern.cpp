// The selection's dot pattern over fills and strokes.
#include "gestures/selection_pattern.hpp"

#include <algorithm>
#include <cmath>

#include "path.hpp"
#include "tools/canvas_geometry.hpp"

namespace kinu::app::gestures {
namespace {

// Places dots over the visible parts of paths, walking rows across fills and arc length along
// strokes. A fill is flattened to outlines, each row is cut at its signed crossings, and the
// running sum of directions tells which stretches lie inside. A stroke is followed along its
// flattened centre lines. Everything is appended to one list, so earlier paths use up the shared
// limit first and each loop stops once it is full.
struct Crossing {
  double x = 0;
  int direction = 0;
};

bool full(const std::vector<core::Pt>& out) { return out.size() >= selection_pattern_max; }

// Rows y = k·step inside the fill's bounds and the visible rect; on each, the inside stretches
// between the crossings of the outline take dots every step.
void fill_dots(const core::VectorPath& path, const std::vector<core::Polyline>& lines, double step,
               const core::Rect& v, bool stagger, std::vector<core::Pt>& out) {
  // Without any outline points the inverted bounds survive, and the range check below returns.
  double y0 = INFINITY, y1 = -INFINITY;
  for (const core::Polyline& line : lines) {
    for (const core::Pt p : line) {
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  const double lo = std::max(y0, v.y0);
  const double hi = std::min(y1, v.y1);
  if (!(lo <= hi)) return;
  std::vector<Crossing> crossings;
  // Rows are multiples of step from the stage origin, not from the shape, so neighbouring shapes
  // share one grid. With step 4 and lo 5, k starts at 2 and the first row is y = 8.
  for (double k = std::ceil(lo / step); k * step <= hi && !full(out); k += 1) {
    const double y = k * step;
    crossings.clear();
    for (const core::Polyline& line : lines) {
      const std::size_t n = line.size();
      for (std::size_t i = 0; i < n; ++i) {
        const core::Pt a = line[i];
        const core::Pt b = line[(i + 1) % n];
        // The half-open test counts a vertex lying on the row once where the outline passes
        // through it. It also skips horizontal edges, which would divide by zero in the next step.
        if ((y >= a.y) == (y >= b.y)) continue;
        crossings.push_back({a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), a.y < b.y ? 1 : -1});
      }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    // Comparing with 0 rather than 1 matters for negative rows: -3 % 2 is -1.
    const bool odd_row = static_cast<long long>(k) % 2 != 0;
    const double o = stagger && odd_row ? step / 2 : 0.0;
    int sum = 0;
    for (std::size_t i = 0; i + 1 < crossings.size() && !full(out); ++i) {
      sum += crossings[i].direction;
      // Inside two nested outlines of the same direction the sum is 2: filled under the non-zero
      // rule, a hole under even-odd.
      const bool inside = path.fill_rule == core::FillRule::EvenOdd ? sum % 2 != 0 : sum != 0;
      if (!inside) continue;
      const double xs = std::max(crossings[i].x, v.x0);
      const double xe = std::min(crossings[i + 1].x, v.x1);
      // Starts at the first grid position not left of the stretch: with step 4, offset 2 and xs 5,
      // j is 1 and the dot lands at x = 6.
      for (double j = std::ceil((xs - o) / step); o + j * step <= xe && !full(out); j += 1)
        out.push_back({o + j * step, y});
    }
  }
}

// Every step of arc length along each centre line within the widened rect, the distance carried
// from one segment to the next.
void stroke_dots(const core::VectorPath& path,
                 const std::vector<std::vector<core::WidthPoint>>& lines, double step,
                 const core::Rect& v, std::vector<core::Pt>& out) {
  float widest = 1.0f;
  for (const core::Contour& c : path.contours) {
    for (const core::PathNode& n : c.nodes) widest = std::max(widest, n.w);
  }
  const double grow = path.stroke->width / 2 * (path.stroke->variable ? widest : 1.0f);
  // Widened by half the stroke's greatest width, so a centre line just out of view keeps its dots
  // while its painted edge may still show.
  const core::Rect w{v.x0 - grow, v.y0 - grow, v.x1 + grow, v.y1 + grow};
  const auto within = [](const core::Rect& r, core::Pt p) {
    return p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1;
  };
  for (const std::vector<core::WidthPoint>& line : lines) {
    if (line.size() == 1) {
      const core::Pt only{line[0].x, line[0].y};
      if (within(v, only) && !full(out)) out.push_back(only);
      continue;
    }
    // The remainder carries over corners. With step 5 and segments of 7 and 8, dots fall at 0 and
    // 5, then next becomes 10 - 7 = 3 and the second segment takes dots at 3 and 8.
    double next = 0;  // distance along the current segment to the next dot
    for (std::size_t i = 0; i + 1 < line.size() && !full(out); ++i) {
      const core::Pt a{line[i].x, line[i].y};
      const core::Pt b{line[i + 1].x, line[i + 1].y};
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      for (; next <= len && !full(out); next += step) {
        // A segment of zero length can still take a dot, placed at its start without dividing.
        const double t = len > 0 ? next / len : 0.0;
        const core::Pt p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (within(w, p)) out.push_back(p);
      }
      next -= len;
    }
  }
}

}  // namespace

std::vector<core::Pt> selection_pattern_points(std::span<const core::VectorPath* const> paths,
                                               double step, const core::Rect& visible,
                                               bool stagger) {
  std::vector<core::Pt> out;
  // A step of zero would keep the loops from advancing; the negated test also refuses NaN.
  if (!std::isfinite(step) || !(step > 0)) return out;
  for (const core::VectorPath* path : paths) {
    if (path == nullptr || full(out)) continue;
    if (path->fill) {
      const std::vector<core::Polyline> lines = core::flatten_path(*path);
      // Remembered to tell whether this path's fill added any dots, since the list already holds
      // those of earlier paths.
      const std::size_t before = out.size();
      fill_dots(*path, lines, step, visible, stagger, out);
      // A shape too small for the grid still gets one dot where its outline is in view.
      if (out.size() == before && !full(out)) {
        if (const auto p = tools::rect_crossing_point(lines, visible)) out.push_back(*p);
      }
    }
    if (path->stroke && !full(out))
      stroke_dots(*path, core::flatten_path_widths(*path), step, visible, out);
  }
  return out;
}

}  // namespace kinu::app::gestures
