// Exact-grid edits on a busy frame: merging a new stroke into 200 shapes and erasing across 200
// shapes. The counter "grid_points" is the number of ring points of the frame's shapes on the
// grid, the work every cut has to look at. And a long pencil scribble, drawn with the view zoomed
// far out, merged into one large filled oval: its "line_points" are what the cut looks at.
#include "erase.hpp"
#include "exact.hpp"
#include "path.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace kinu::core;

constexpr int frame_columns = 20;
constexpr int frame_rows = 10;  // 200 shapes
constexpr double cell = 12.0;   // stage units between shapes
constexpr int circle_nodes = 16;

// Alternating filled discs (polygons of 16 nodes) and plain lines in a 20 × 10 grid.
ElementList busy_frame() {
  ElementList out;
  std::uint64_t id = 1;
  for (int r = 0; r < frame_rows; ++r)
    for (int c = 0; c < frame_columns; ++c) {
      VectorPath p;
      p.id = ElementId{id++};
      const double cx = c * cell, cy = r * cell;
      Contour k;
      if ((r + c) % 2 == 0) {
        k.closed = true;
        for (int i = 0; i < circle_nodes; ++i) {
          const double a = 6.283185307179586 * i / circle_nodes;
          k.nodes.push_back(PathNode{static_cast<std::uint32_t>(i),
                                     {cx + 5 * std::cos(a), cy + 5 * std::sin(a)},
                                     {},
                                     {},
                                     1.0f});
        }
        p.fill = Paint{Paint::Solid{{200, 10, 10, 255}}};
      } else {
        k.nodes.push_back(PathNode{0, {cx - 5, cy - 4}, {}, {}, 1.0f});
        k.nodes.push_back(PathNode{1, {cx + 5, cy + 4}, {}, {}, 1.0f});
        p.stroke = StrokeStyle{};
      }
      p.contours.push_back(std::move(k));
      out.push_back(std::make_shared<Element>(Element{std::move(p)}));
    }
  return out;
}

double grid_points(const ElementList& frame) {
  std::size_t n = 0;
  for (const SharedElement& e : frame)
    for (const GridRing& ring : exact_shape_of(std::get<VectorPath>(e->type)).rings)
      n += ring.size();
  return static_cast<double>(n);
}

// A zig-zag across every row of the frame.
std::vector<Pt> sweep() {
  std::vector<Pt> pts;
  for (int r = 0; r < frame_rows; ++r) {
    const double y = r * cell + 1.0;
    pts.push_back({r % 2 == 0 ? -10.0 : frame_columns * cell, y});
    pts.push_back({r % 2 == 0 ? frame_columns * cell : -10.0, y});
  }
  return pts;
}

void BM_MergeStrokeInto200Shapes(benchmark::State& state) {
  const ElementList frame = busy_frame();
  VectorPath stroke;
  stroke.id = ElementId{1000};
  stroke.stroke = StrokeStyle{};
  Contour c;
  std::uint32_t id = 0;
  for (const Pt& p : sweep()) c.nodes.push_back(PathNode{id++, p, {}, {}, 1.0f});
  stroke.contours.push_back(std::move(c));
  for (auto _ : state) {
    IdCounter ids{2000};
    benchmark::DoNotOptimize(merge_stroke_into_frame(frame, stroke, ids));
  }
  state.counters["grid_points"] = grid_points(frame);
}
BENCHMARK(BM_MergeStrokeInto200Shapes)->Unit(benchmark::kMillisecond);

void BM_EraseAcross200Shapes(benchmark::State& state) {
  const ElementList frame = busy_frame();
  const EraserStamp stamp = eraser_stamp(sweep(), 1.5);
  for (auto _ : state) {
    IdCounter ids{2000};
    benchmark::DoNotOptimize(erase_elements(frame, stamp, EraseMode::Normal, ids));
  }
  state.counters["grid_points"] = grid_points(frame);
}
BENCHMARK(BM_EraseAcross200Shapes)->Unit(benchmark::kMillisecond);

// The oval of four cubic arcs (handles at 0.5523 of the radius) that the ellipse tool draws.
VectorPath filled_oval(double rx, double ry) {
  constexpr double k = 0.5523;
  VectorPath p;
  p.id = ElementId{1};
  p.fill = Paint{Paint::Solid{{240, 160, 100, 255}}};
  Contour c;
  c.closed = true;
  const Pt quadrants[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  std::uint32_t id = 0;
  for (const Pt& d : quadrants) {
    const Pt tangent{-d.y * k * rx, d.x * k * ry};
    c.nodes.push_back(
        PathNode{id++, {d.x * rx, d.y * ry}, {-tangent.x, -tangent.y}, tangent, 1.0f});
  }
  p.contours.push_back(std::move(c));
  return p;
}

// Passes right and left across the oval and beyond it, `passes` of them from top to bottom.
VectorPath scribble(double rx, double ry, int passes) {
  VectorPath p;
  p.id = ElementId{2};
  p.stroke = StrokeStyle{};
  Contour c;
  std::uint32_t id = 0;
  for (int i = 0; i < passes; ++i) {
    const double y = -0.8 * ry + 1.6 * ry * i / (passes - 1);
    const double from = i % 2 == 0 ? -1.1 * rx : 1.1 * rx;
    c.nodes.push_back(PathNode{id++, {from, y}, {}, {}, 1.0f});
    c.nodes.push_back(PathNode{id++, {-from, y + 0.05 * ry}, {}, {}, 1.0f});
  }
  p.contours.push_back(std::move(c));
  return p;
}

void BM_MergeScribbleIntoLargeOval(benchmark::State& state) {
  constexpr double rx = 3000, ry = 1500;  // stage units: a 150 × 75 px drag at the 2% floor
  const ElementList frame{std::make_shared<Element>(Element{filled_oval(rx, ry)})};
  const VectorPath stroke = scribble(rx, ry, 5);
  std::size_t pieces = 0;
  for (auto _ : state) {
    IdCounter ids{100};
    const ElementList after = merge_stroke_into_frame(frame, stroke, ids);
    pieces = after.size();
    benchmark::DoNotOptimize(after);
  }
  std::size_t line_points = 0;
  for (const auto& line : contours_to_polylines(stroke.contours)) line_points += line.size();
  state.counters["line_points"] = static_cast<double>(line_points);
  state.counters["elements_after"] = static_cast<double>(pieces);
}
BENCHMARK(BM_MergeScribbleIntoLargeOval)->Unit(benchmark::kMillisecond);

}  // namespace
