// Exact polygon operations: Clipper for the overlays, an integer planar graph for the slice.
//
// Sections: grid conversions · overlays through Clipper · the slice · operations · regions.
#include "exact.hpp"

#include "curve.hpp"
#include "path.hpp"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

namespace kinu::core {

namespace {

__extension__ typedef __int128 Wide;

constexpr double min_shape_area = 1e-4;          // stage units², a shape's outer ring
constexpr double min_ring_area = 0.001 * 0.001;  // stage units², any ring kept
constexpr double sliver_thickness = 0.5;         // stage units
constexpr double overlap_min_area = 0.001;       // stage units²
constexpr double overlap_min_thickness = 0.01;   // stage units
constexpr double shape_flatten_tolerance = 0.02;

double grid_to_stage(std::int32_t v) { return static_cast<double>(v) / grid_steps_per_unit; }

}  // namespace

// Grid conversions

std::int32_t to_grid(double v) {
  if (std::isnan(v)) return 0;  // callers skip such points; this keeps the conversion defined
  const double clamped = std::clamp(v, -grid_coordinate_limit, grid_coordinate_limit);
  return static_cast<std::int32_t>(
      std::round(clamped * grid_steps_per_unit));  // round: halves away from zero
}

namespace {

std::vector<GridPoint> grid_points(const Polyline& polyline) {
  std::vector<GridPoint> out;
  out.reserve(polyline.size());
  for (const Pt& p : polyline) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    const GridPoint g{to_grid(p.x), to_grid(p.y)};
    if (!out.empty() && out.back() == g) continue;
    out.push_back(g);
  }
  return out;
}

}  // namespace

std::optional<GridRing> to_fixed_points(const Polyline& polyline) {
  GridRing ring = grid_points(polyline);
  while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
  if (ring.size() < 3) return std::nullopt;
  return ring;
}

std::vector<GridRing> fixed_contours_of_shape(const std::vector<Polyline>& polylines) {
  std::vector<GridRing> out;
  for (const Polyline& p : polylines)
    if (auto ring = to_fixed_points(p)) out.push_back(std::move(*ring));
  return out;
}

std::vector<GridLine> fixed_lines_of(const std::vector<Polyline>& polylines) {
  std::vector<GridLine> out;
  for (const Polyline& p : polylines) {
    GridLine line = grid_points(p);
    if (line.size() >= 2) out.push_back(std::move(line));
  }
  return out;
}

std::vector<GridRing> overlay_contours_iter(const GridShapeSet& shapes) {
  std::vector<GridRing> out;
  for (const GridShape& shape : shapes)
    for (const GridRing& ring : shape) out.push_back(ring);
  return out;
}

double ring_area(const GridRing& ring) {
  double s = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const GridPoint& a = ring[i];
    const GridPoint& b = ring[(i + 1) % ring.size()];
    s += static_cast<double>(a.x) * static_cast<double>(b.y) -
         static_cast<double>(b.x) * static_cast<double>(a.y);
  }
  return s / 2.0 / (grid_steps_per_unit * grid_steps_per_unit);
}

double mean_thickness(const GridShape& shape) {
  double area = 0.0;
  double perimeter = 0.0;
  for (const GridRing& ring : shape) {
    area += ring_area(ring);
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const GridPoint& a = ring[i];
      const GridPoint& b = ring[(i + 1) % ring.size()];
      perimeter += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y) /
                   grid_steps_per_unit;
    }
  }
  if (perimeter == 0.0) return 0.0;
  return 2.0 * std::abs(area) / perimeter;
}

PolyRegion fixed_rings_to_polylines(const GridShape& shape) {
  PolyRegion region;
  for (const GridRing& ring : shape) {
    if (ring.size() < 3 || std::abs(ring_area(ring)) < min_ring_area) continue;
    Polyline poly;
    poly.reserve(ring.size());
    for (const GridPoint& g : ring) poly.push_back({grid_to_stage(g.x), grid_to_stage(g.y)});
    region.push_back(std::move(poly));
  }
  return region;
}

std::vector<PolyRegion> fixed_segments_from_shapes(const GridShapeSet& shapes) {
  std::vector<PolyRegion> out;
  for (const GridShape& shape : shapes) {
    if (shape.empty() || shape.front().empty() ||
        std::abs(ring_area(shape.front())) < min_shape_area)
      continue;
    PolyRegion region = fixed_rings_to_polylines(shape);
    if (!region.empty()) out.push_back(std::move(region));
  }
  return out;
}

// Overlays through Clipper

namespace {

ClipperLib::Paths to_paths(const std::vector<GridRing>& rings) {
  ClipperLib::Paths paths;
  paths.reserve(rings.size());
  for (const GridRing& ring : rings) {
    ClipperLib::Path path;
    path.reserve(ring.size());
    for (const GridPoint& g : ring) path.emplace_back(g.x, g.y);
    paths.push_back(std::move(path));
  }
  return paths;
}

GridRing to_ring(const ClipperLib::Path& path) {
  GridRing ring;
  ring.reserve(path.size());
  // Clipper's results stay within the inputs' range, which is within 32 bits.
  for (const ClipperLib::IntPoint& p : path) {
    const GridPoint g{static_cast<std::int32_t>(p.X), static_cast<std::int32_t>(p.Y)};
    if (!ring.empty() && ring.back() == g) continue;
    ring.push_back(g);
  }
  while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
  return ring;
}

// An outer node with its holes is one shape; islands inside the holes follow it, depth first.
void collect_shapes(const ClipperLib::PolyNode& outer, GridShapeSet& out) {
  GridShape shape;
  GridRing ring = to_ring(outer.Contour);
  if (ring.size() < 3) return;
  shape.push_back(std::move(ring));
  for (const ClipperLib::PolyNode* hole : outer.Childs) {
    GridRing h = to_ring(hole->Contour);
    if (h.size() >= 3) shape.push_back(std::move(h));
  }
  out.push_back(std::move(shape));
  for (const ClipperLib::PolyNode* hole : outer.Childs)
    for (const ClipperLib::PolyNode* island : hole->Childs) collect_shapes(*island, out);
}

ClipperLib::ClipType clip_type(OverlayRule rule) {
  switch (rule) {
    case OverlayRule::SubjectOnly:
    case OverlayRule::Union: return ClipperLib::ctUnion;
    case OverlayRule::Intersection: return ClipperLib::ctIntersection;
    case OverlayRule::Difference: return ClipperLib::ctDifference;
  }
  return ClipperLib::ctUnion;
}

}  // namespace

GridShapeSet grid_overlay(const std::vector<GridRing>& subject, const std::vector<GridRing>& clip,
                          OverlayRule rule, FillRule fill) {
  GridShapeSet out;
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(to_paths(subject), ClipperLib::ptSubject, true);
    if (rule != OverlayRule::SubjectOnly)
      clipper.AddPaths(to_paths(clip), ClipperLib::ptClip, true);
    const ClipperLib::PolyFillType pft =
        fill == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
    ClipperLib::PolyTree tree;
    if (!clipper.Execute(clip_type(rule), tree, pft, pft)) return {};
    for (const ClipperLib::PolyNode* node : tree.Childs) collect_shapes(*node, out);
  } catch (const std::exception&) {
    return {};  // a range fault cannot arise from grid input; any other failure counts as no area
  }
  return out;
}

// The slice: ring edges and lines are noded into one planar graph in integer coordinates,
// dangling line ends are pruned, faces are traced, and those inside the area keep their holes.

namespace {

struct Seg {
  GridPoint a;
  GridPoint b;
  bool ring = false;
};

Wide cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  return static_cast<Wide>(ax) * by - static_cast<Wide>(ay) * bx;
}

// Rounded half away from zero.
std::int64_t div_round(Wide num, Wide den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide q = num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
  return static_cast<std::int64_t>(q);
}

bool boxes_meet(const Seg& s, const Seg& t) {
  return std::max(s.a.x, s.b.x) >= std::min(t.a.x, t.b.x) &&
         std::max(t.a.x, t.b.x) >= std::min(s.a.x, s.b.x) &&
         std::max(s.a.y, s.b.y) >= std::min(t.a.y, t.b.y) &&
         std::max(t.a.y, t.b.y) >= std::min(s.a.y, s.b.y);
}

bool on_segment(const Seg& s, GridPoint p) {
  if (cross(s.b.x - s.a.x, s.b.y - s.a.y, p.x - s.a.x, p.y - s.a.y) != 0) return false;
  return p.x >= std::min(s.a.x, s.b.x) && p.x <= std::max(s.a.x, s.b.x) &&
         p.y >= std::min(s.a.y, s.b.y) && p.y <= std::max(s.a.y, s.b.y);
}

// Adds the crossing (or the shared stretch's ends) of s and t to both split lists.
void node_pair(const Seg& s, const Seg& t, std::vector<GridPoint>& split_s,
               std::vector<GridPoint>& split_t) {
  if (!boxes_meet(s, t)) return;
  const std::int64_t rx = std::int64_t{s.b.x} - s.a.x, ry = std::int64_t{s.b.y} - s.a.y;
  const std::int64_t qx = std::int64_t{t.b.x} - t.a.x, qy = std::int64_t{t.b.y} - t.a.y;
  const std::int64_t wx = std::int64_t{t.a.x} - s.a.x, wy = std::int64_t{t.a.y} - s.a.y;
  const Wide d = cross(rx, ry, qx, qy);
  if (d == 0) {
    if (cross(rx, ry, wx, wy) != 0) return;  // parallel apart
    for (GridPoint p : {t.a, t.b})
      if (on_segment(s, p)) split_s.push_back(p);
    for (GridPoint p : {s.a, s.b})
      if (on_segment(t, p)) split_t.push_back(p);
    return;
  }
  Wide u = cross(wx, wy, qx, qy);  // along s, times d
  Wide v = cross(wx, wy, rx, ry);  // along t, times d
  Wide dd = d;
  if (dd < 0) {
    dd = -dd;
    u = -u;
    v = -v;
  }
  if (u < 0 || u > dd || v < 0 || v > dd) return;
  const GridPoint p{static_cast<std::int32_t>(s.a.x + div_round(static_cast<Wide>(rx) * u, dd)),
                    static_cast<std::int32_t>(s.a.y + div_round(static_cast<Wide>(ry) * u, dd))};
  split_s.push_back(p);
  split_t.push_back(p);
}

struct PointLess {
  bool operator()(GridPoint a, GridPoint b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
};

// Half-plane, then cross product: a total angular order without floating point.
bool angle_less(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
  const bool upper_a = ay > 0 || (ay == 0 && ax > 0);
  const bool upper_b = by > 0 || (by == 0 && bx > 0);
  if (upper_a != upper_b) return upper_a;
  return cross(ax, ay, bx, by) > 0;
}

struct Graph {
  std::vector<GridPoint> points;
  std::map<GridPoint, std::size_t, PointLess> index;
  // Undirected edge (lo, hi) → +1 ring edge lo→hi, −1 ring edge hi→lo, 0 line edge.
  std::map<std::pair<std::size_t, std::size_t>, int> edges;

  std::size_t vertex(GridPoint p) {
    auto [it, fresh] = index.emplace(p, points.size());
    if (fresh) points.push_back(p);
    return it->second;
  }
  void add(GridPoint a, GridPoint b, bool ring) {
    if (a == b) return;
    const std::size_t i = vertex(a), j = vertex(b);
    const auto key = std::minmax(i, j);
    const int dir = ring ? (i < j ? 1 : -1) : 0;
    auto [it, fresh] = edges.emplace(std::pair{key.first, key.second}, dir);
    if (!fresh && it->second == 0) it->second = dir;  // a ring edge wins over a line along it
  }
};

std::vector<GridPoint> sorted_split(const Seg& s, std::vector<GridPoint> pts) {
  pts.push_back(s.a);
  pts.push_back(s.b);
  const std::int64_t dx = std::int64_t{s.b.x} - s.a.x, dy = std::int64_t{s.b.y} - s.a.y;
  auto along = [&](GridPoint p) {
    return static_cast<Wide>(dx) * (p.x - s.a.x) + static_cast<Wide>(dy) * (p.y - s.a.y);
  };
  std::sort(pts.begin(), pts.end(), [&](GridPoint a, GridPoint b) { return along(a) < along(b); });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  return pts;
}

Polyline stage_ring(const GridRing& ring) {
  Polyline out;
  out.reserve(ring.size());
  for (const GridPoint& g : ring)
    out.push_back({static_cast<double>(g.x), static_cast<double>(g.y)});
  return out;
}

bool ring_contains(const GridRing& ring, double x, double y) {
  return point_in_rings({stage_ring(ring)}, FillRule::EvenOdd, x, y);
}

struct GridBox {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
};

GridBox box_of(const Seg& s) {
  return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x),
          std::max(s.a.y, s.b.y)};
}

GridBox united(const GridBox& a, const GridBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Boxes of runs of consecutive segments, level by level. Neighbours along a ring or a line lie
// next to each other, so a run's box stays close around its segments, and a search skips every
// run whose box it misses instead of looking at each segment in it.
class SegmentRuns {
 public:
  explicit SegmentRuns(const std::vector<Seg>& segs) {
    std::vector<GridBox> level;
    level.reserve(segs.size());
    for (const Seg& s : segs) level.push_back(box_of(s));
    levels_.push_back(std::move(level));
    while (levels_.back().size() > 1) {
      const std::vector<GridBox>& below = levels_.back();
      std::vector<GridBox> up;
      up.reserve((below.size() + run_length - 1) / run_length);
      for (std::size_t i = 0; i < below.size(); i += run_length) {
        GridBox b = below[i];
        for (std::size_t k = i + 1; k < std::min(i + run_length, below.size()); ++k)
          b = united(b, below[k]);
        up.push_back(b);
      }
      levels_.push_back(std::move(up));
    }
  }

  // Calls visit(j) in ascending order for each j in [lo, hi) whose segment's box `meets` says
  // may matter; `meets` must hold for every box around one that it holds for.
  template <class Meets, class Visit>
  void search(std::size_t lo, std::size_t hi, const Meets& meets, const Visit& visit) const {
    if (lo >= hi || levels_.front().empty()) return;
    descend(levels_.size() - 1, 0, lo, hi, meets, visit);
  }

 private:
  static constexpr std::size_t run_length = 8;

  template <class Meets, class Visit>
  void descend(std::size_t level, std::size_t first, std::size_t lo, std::size_t hi,
               const Meets& meets, const Visit& visit) const {
    std::size_t span = 1;  // segments under one box of this level
    for (std::size_t l = 0; l < level; ++l) span *= run_length;
    const std::vector<GridBox>& boxes = levels_[level];
    const std::size_t last =
        level + 1 == levels_.size() ? boxes.size() : std::min(first + run_length, boxes.size());
    for (std::size_t m = std::max(first, lo / span); m < last && m * span < hi; ++m) {
      if (!meets(boxes[m])) continue;
      if (level == 0)
        visit(m);
      else
        descend(level - 1, m * run_length, lo, hi, meets, visit);
    }
  }

  std::vector<std::vector<GridBox>> levels_;
};

// The crossings of every line segment with the ring edges and the later line segments, each
// pair in the order of the plain double loop so that every split list comes out the same.
std::vector<std::vector<GridPoint>> node_segments(const std::vector<Seg>& segs,
                                                  std::size_t ring_segs, const SegmentRuns* runs) {
  std::vector<std::vector<GridPoint>> splits(segs.size());
  for (std::size_t i = ring_segs; i < segs.size(); ++i) {
    auto pair_with = [&](std::size_t j) { node_pair(segs[i], segs[j], splits[i], splits[j]); };
    if (!runs) {
      for (std::size_t j = 0; j < segs.size(); ++j)
        if (j < ring_segs || j > i) pair_with(j);
      continue;
    }
    // node_pair finds nothing where the boxes miss, so those pairs may be left out.
    const GridBox b = box_of(segs[i]);
    auto meets = [&](const GridBox& o) {
      return o.x1 >= b.x0 && b.x1 >= o.x0 && o.y1 >= b.y0 && b.y1 >= o.y0;
    };
    runs->search(0, ring_segs, meets, pair_with);
    runs->search(i + 1, segs.size(), meets, pair_with);
  }
  return splits;
}

// Whether (x, y) lies inside the ring edges segs[0, ring_segs) under the non-zero rule, as
// point_in_rings counts it. An edge whose y range misses y, or that lies wholly left of x,
// adds nothing to the winding (x is a half grid step, so such an edge is at least half a step
// away, far beyond the rounding of winding_of_line), and its run can be skipped.
bool inside_ring_edges(const std::vector<Seg>& segs, std::size_t ring_segs, const SegmentRuns* runs,
                       double x, double y) {
  const Pt p{x, y};
  int winding = 0;
  auto add = [&](std::size_t j) {
    const Seg& s = segs[j];
    winding += winding_of_line({static_cast<double>(s.a.x), static_cast<double>(s.a.y)},
                               {static_cast<double>(s.b.x), static_cast<double>(s.b.y)}, p);
  };
  if (!runs) {
    for (std::size_t j = 0; j < ring_segs; ++j) add(j);
  } else {
    runs->search(
        0, ring_segs, [&](const GridBox& o) { return o.x1 >= x && o.y0 <= y && o.y1 >= y; }, add);
  }
  return winding != 0;
}

}  // namespace

GridShapeSet grid_slice(const std::vector<GridRing>& rings, const std::vector<GridLine>& lines,
                        SliceSearch search) {
  // The area as clean, oriented shapes: outer rings counter-clockwise by the shoelace sign.
  GridShapeSet area = grid_overlay(rings, {}, OverlayRule::SubjectOnly, FillRule::NonZero);
  std::vector<Seg> segs;
  for (GridShape& shape : area) {
    for (std::size_t r = 0; r < shape.size(); ++r) {
      GridRing& ring = shape[r];
      const bool positive = ring_area(ring) > 0;
      if (positive != (r == 0)) std::reverse(ring.begin(), ring.end());
      for (std::size_t i = 0; i < ring.size(); ++i)
        segs.push_back({ring[i], ring[(i + 1) % ring.size()], true});
    }
  }
  const std::size_t ring_segs = segs.size();
  if (ring_segs == 0) return {};
  // Only line segments that reach the area's box can cut it; the others are never looked at.
  Seg area_box{segs[0].a, segs[0].a, false};
  for (const Seg& s : segs) {
    area_box.a = {std::min(area_box.a.x, s.a.x), std::min(area_box.a.y, s.a.y)};
    area_box.b = {std::max(area_box.b.x, s.a.x), std::max(area_box.b.y, s.a.y)};
  }
  for (const GridLine& line : lines)
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      const Seg s{line[i], line[i + 1], false};
      if (boxes_meet(s, area_box)) segs.push_back(s);
    }

  std::optional<SegmentRuns> runs;
  if (search == SliceSearch::Runs) runs.emplace(segs);
  const SegmentRuns* by_runs = runs ? &*runs : nullptr;
  std::vector<std::vector<GridPoint>> splits = node_segments(segs, ring_segs, by_runs);

  Graph g;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const std::vector<GridPoint> pts = sorted_split(segs[i], std::move(splits[i]));
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
      if (!segs[i].ring) {
        // Line pieces outside the area cut nothing.
        const double mx = (static_cast<double>(pts[k].x) + pts[k + 1].x) / 2;
        const double my = (static_cast<double>(pts[k].y) + pts[k + 1].y) / 2;
        if (!inside_ring_edges(segs, ring_segs, by_runs, mx, my)) continue;
      }
      g.add(pts[k], pts[k + 1], segs[i].ring);
    }
  }

  // Adjacency, pruning line edges that end at a vertex of degree one.
  const std::size_t n = g.points.size();
  std::vector<std::vector<std::size_t>> adj(n);
  for (const auto& [key, dir] : g.edges) {
    adj[key.first].push_back(key.second);
    adj[key.second].push_back(key.first);
  }
  std::vector<std::size_t> stack;
  for (std::size_t v = 0; v < n; ++v)
    if (adj[v].size() == 1) stack.push_back(v);
  while (!stack.empty()) {
    const std::size_t v = stack.back();
    stack.pop_back();
    if (adj[v].size() != 1) continue;
    const std::size_t w = adj[v].front();
    adj[v].clear();
    std::erase(adj[w], v);
    g.edges.erase(std::minmax(v, w));
    if (adj[w].size() == 1) stack.push_back(w);
  }
  for (std::size_t v = 0; v < n; ++v) {
    const GridPoint o = g.points[v];
    std::sort(adj[v].begin(), adj[v].end(), [&](std::size_t a, std::size_t b) {
      return angle_less(std::int64_t{g.points[a].x} - o.x, std::int64_t{g.points[a].y} - o.y,
                        std::int64_t{g.points[b].x} - o.x, std::int64_t{g.points[b].y} - o.y);
    });
  }
  auto position = [&](std::size_t v, std::size_t w) {
    return static_cast<std::size_t>(std::find(adj[v].begin(), adj[v].end(), w) - adj[v].begin());
  };

  // Faces lie on the left of their half-edges: after u→v take the edge just clockwise of v→u.
  std::map<std::pair<std::size_t, std::size_t>, bool> used;
  struct Face {
    GridRing ring;
    double area = 0.0;
    bool inside = true;
  };
  std::vector<Face> faces;
  for (const auto& [key, dir] : g.edges) {
    for (const auto& start : {std::pair{key.first, key.second}, std::pair{key.second, key.first}}) {
      if (used[start]) continue;
      Face face;
      std::pair<std::size_t, std::size_t> e = start;
      for (;;) {
        used[e] = true;
        face.ring.push_back(g.points[e.first]);
        const auto k = std::minmax(e.first, e.second);
        const int d = g.edges.at({k.first, k.second});
        if (d != 0) {
          const bool forward = (d > 0) == (e.first < e.second);
          if (!forward) face.inside = false;
        }
        const std::size_t v = e.second;
        const std::size_t i = position(v, e.first);
        const std::size_t next = adj[v][(i + adj[v].size() - 1) % adj[v].size()];
        e = {v, next};
        if (e == start) break;
      }
      face.area = ring_area(face.ring);
      faces.push_back(std::move(face));
    }
  }

  // Bounded faces inside the area become pieces; every clockwise cycle is the outside of a
  // component and becomes a hole of the smallest piece around it, if any.
  GridShapeSet out;
  std::vector<double> piece_area;
  // The y range of each piece's ring: a point outside it meets no edge of the ring in
  // winding_of_line, so the ring cannot hold it and need not be looked at.
  std::vector<std::pair<std::int32_t, std::int32_t>> piece_rows;
  for (Face& f : faces)
    if (f.area > 0 && f.inside) {
      const auto [low, high] = std::minmax_element(
          f.ring.begin(), f.ring.end(), [](GridPoint p, GridPoint q) { return p.y < q.y; });
      piece_rows.emplace_back(low->y, high->y);
      out.push_back({std::move(f.ring)});
      piece_area.push_back(f.area);
    }
  for (Face& f : faces) {
    if (f.area >= 0) continue;
    std::optional<std::size_t> best;
    // A vertex of the cycle may lie on the piece's border; test a point just beside an edge.
    const GridPoint a = f.ring[0], b = f.ring[1 % f.ring.size()];
    const double len = std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    if (len == 0) continue;
    constexpr double probe_offset =
        0.25;  // grid steps, to the left: inside the face around the cycle
    const double px = (static_cast<double>(a.x) + b.x) / 2 -
                      (static_cast<double>(b.y) - a.y) / len * probe_offset;
    const double py = (static_cast<double>(a.y) + b.y) / 2 +
                      (static_cast<double>(b.x) - a.x) / len * probe_offset;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (search == SliceSearch::Runs && (py < piece_rows[i].first || py >= piece_rows[i].second))
        continue;
      if (ring_contains(out[i].front(), px, py) && (!best || piece_area[i] < piece_area[*best]))
        best = i;
    }
    if (best) out[*best].push_back(std::move(f.ring));
  }
  return out;
}

// Operations

GridShapeSet shapes_to_overlay(const std::vector<Polyline>& polylines, FillRule rule) {
  const std::vector<GridRing> rings = fixed_contours_of_shape(polylines);
  if (rings.empty()) return {};
  return grid_overlay(rings, {}, OverlayRule::SubjectOnly, rule);
}

std::optional<std::vector<PolyRegion>> exact_clip(const std::vector<Polyline>& a, FillRule rule_a,
                                                  const std::vector<Polyline>& b, FillRule rule_b) {
  const std::vector<GridRing> ra = overlay_contours_iter(shapes_to_overlay(a, rule_a));
  const std::vector<GridRing> rb = overlay_contours_iter(shapes_to_overlay(b, rule_b));
  if (ra.empty() || rb.empty()) return std::nullopt;
  const GridShapeSet common = grid_overlay(ra, rb, OverlayRule::Intersection, FillRule::NonZero);
  const bool shared = std::any_of(common.begin(), common.end(), [](const GridShape& s) {
    return !s.empty() && ring_area(s.front()) != 0.0;
  });
  if (!shared) return std::nullopt;
  return fixed_segments_from_shapes(
      grid_overlay(ra, rb, OverlayRule::Difference, FillRule::NonZero));
}

GridShapeSet drop_tiny_shapes(GridShapeSet shapes) {
  std::erase_if(shapes, [](const GridShape& s) {
    return s.empty() || s.front().empty() || std::abs(ring_area(s.front())) < min_shape_area;
  });
  return shapes;
}

std::pair<GridShapeSet, GridShapeSet> split_thin_shapes(GridShapeSet shapes) {
  std::pair<GridShapeSet, GridShapeSet> out;
  for (GridShape& s : shapes)
    (mean_thickness(s) < sliver_thickness ? out.first : out.second).push_back(std::move(s));
  return out;
}

std::optional<std::vector<PolyRegion>> exact_cut(const std::vector<Polyline>& a, FillRule rule_a,
                                                 const std::vector<Polyline>& lines) {
  const GridShapeSet simplified = shapes_to_overlay(a, rule_a);
  const std::vector<GridRing> rings = overlay_contours_iter(simplified);
  if (rings.empty()) return std::nullopt;
  const std::vector<GridLine> grid_lines = fixed_lines_of(lines);
  if (grid_lines.empty()) return std::nullopt;
  std::size_t before = static_cast<std::size_t>(
      std::count_if(simplified.begin(), simplified.end(), [](const GridShape& s) {
        return !s.empty() && std::abs(ring_area(s.front())) >= min_shape_area;
      }));
  if (before == 0) before = 1;

  auto [slivers, main_pieces] = split_thin_shapes(drop_tiny_shapes(grid_slice(rings, grid_lines)));
  if (main_pieces.empty()) {
    main_pieces = std::move(slivers);
  } else {
    for (GridShape& sliver : slivers) {
      bool merged = false;
      for (GridShape& piece : main_pieces) {
        GridShapeSet u = grid_overlay(piece, sliver, OverlayRule::Union, FillRule::NonZero);
        if (u.size() == 1) {
          piece = std::move(u.front());
          merged = true;
          break;
        }
      }
      if (!merged) main_pieces.push_back(std::move(sliver));
    }
  }
  std::vector<PolyRegion> out = fixed_segments_from_shapes(main_pieces);
  if (out.size() > before) return out;
  return std::nullopt;
}

std::vector<PolyRegion> exact_fill_shape(const std::vector<Polyline>& polylines, FillRule rule) {
  return fixed_segments_from_shapes(shapes_to_overlay(polylines, rule));
}

std::vector<Contour> exact_cut_beneath(const std::vector<Polyline>& polylines, FillRule rule) {
  std::vector<Contour> out;
  std::uint32_t id = 0;
  for (const PolyRegion& region : exact_fill_shape(polylines, rule)) {
    std::vector<Contour> rings = rings_to_contours(region, id);
    out.insert(out.end(), std::make_move_iterator(rings.begin()),
               std::make_move_iterator(rings.end()));
  }
  return out;
}

ExactShape exact_shape_of(const VectorPath& path) {
  ExactShape shape;
  shape.rings = overlay_contours_iter(shapes_to_overlay(
      flatten_contours(path.contours, Affine{}, shape_flatten_tolerance), path.fill_rule));
  for (const GridRing& ring : shape.rings)
    for (const GridPoint& p : ring) {
      if (!shape.has_bounds) {
        shape.min_x = shape.max_x = p.x;
        shape.min_y = shape.max_y = p.y;
        shape.has_bounds = true;
        continue;
      }
      shape.min_x = std::min(shape.min_x, p.x);
      shape.max_x = std::max(shape.max_x, p.x);
      shape.min_y = std::min(shape.min_y, p.y);
      shape.max_y = std::max(shape.max_y, p.y);
    }
  return shape;
}

bool exact_overlaps(const ExactShape& a, const ExactShape& b) {
  if (!a.has_bounds || !b.has_bounds) return false;
  if (!(a.max_x > b.min_x && b.max_x > a.min_x && a.max_y > b.min_y && b.max_y > a.min_y))
    return false;
  const GridShapeSet common =
      grid_overlay(a.rings, b.rings, OverlayRule::Intersection, FillRule::NonZero);
  return std::any_of(common.begin(), common.end(), [](const GridShape& s) {
    return !s.empty() && std::abs(ring_area(s.front())) >= overlap_min_area &&
           mean_thickness(s) > overlap_min_thickness;
  });
}

// Regions

std::vector<Contour> region_contours(const PolyRegion& region) {
  std::uint32_t id = 0;
  return rings_to_contours(region, id);
}

namespace {}  // namespace

std::vector<std::vector<Contour>> collect_polygon_groups(const std::vector<PolyRegion>& regions) {
  std::vector<std::vector<Contour>> out;
  for (const PolyRegion& r : regions) {
    std::vector<Contour> c = region_contours(r);
    if (!c.empty()) out.push_back(std::move(c));
  }
  return out;
}

std::optional<Rect> bounds_fold(const std::vector<Polyline>& polylines, std::optional<Rect> start) {
  PointBox b;
  if (start) {
    b.add({start->x0, start->y0});
    b.add({start->x1, start->y1});
  }
  for (const Polyline& p : polylines)
    for (const Pt& q : p)
      if (std::isfinite(q.x) && std::isfinite(q.y)) b.add(q);
  if (std::isnan(b.x0) || std::isnan(b.y0)) return std::nullopt;
  return b.rect();
}

bool rects_meet(const Rect& a, const Rect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Rect widened(const Rect& r, double margin) {
  return {r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin};
}

std::optional<std::vector<std::vector<Contour>>> region_from_paths(const std::vector<Polyline>& a,
                                                                   FillRule rule_a,
                                                                   const std::vector<Polyline>& b,
                                                                   FillRule rule_b,
                                                                   const Rect& bounds_b) {
  const std::optional<Rect> box = bounds_fold(a);
  if (!box || !rects_meet(*box, bounds_b)) return std::nullopt;
  auto clipped = exact_clip(a, rule_a, b, rule_b);
  if (!clipped) return std::nullopt;
  return collect_polygon_groups(*clipped);
}

std::optional<std::vector<std::vector<Contour>>> exact_region_op(
    const std::vector<Polyline>& rings, FillRule rule, const std::vector<Polyline>& cuts) {
  const std::optional<Rect> box = bounds_fold(rings);
  if (!box) return std::nullopt;
  std::vector<Polyline> lines;
  for (const Polyline& c : cuts)
    if (c.size() >= 2) lines.push_back(c);
  const std::optional<Rect> lbox = bounds_fold(lines);
  if (!lbox || !rects_meet(*box, *lbox)) return std::nullopt;
  auto cut = exact_cut(rings, rule, lines);
  if (!cut) return std::nullopt;
  return collect_polygon_groups(*cut);
}

}  // namespace kinu::core
