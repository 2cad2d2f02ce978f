// Geometry speed: fitting a pen gesture into a brush path (a pen at 240 Hz must never wait, so
// the goal is well under 1 ms for 1,000 samples), outlining that path, and hit-testing many paths.
#include "brush.hpp"
#include "path.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace kinu::core;

constexpr int gesture_samples = 1000;
constexpr int hit_paths = 10000;

// A looping, pressure-varying gesture at a pen's sample spacing, with a little hand tremor.
std::vector<PenSample> gesture() {
  std::vector<PenSample> s;
  for (int i = 0; i < gesture_samples; ++i) {
    const double t = i / 240.0;
    const double x = 300 * t + 40 * std::sin(6 * t) + 0.3 * std::sin(97.0 * i);
    const double y = 60 * std::sin(3 * t) + 30 * std::cos(11 * t) + 0.3 * std::cos(89.0 * i);
    s.push_back({x, y, static_cast<float>(0.5 + 0.45 * std::sin(t * 5)), 0.0f, 0.0f, t * 1000.0});
  }
  return s;
}

BrushSettings brush() {
  BrushSettings b;
  b.size = 12.0;
  b.smoothing = 0.3f;
  b.min_width = 0.15f;
  b.use_pressure = true;
  b.taper_start = 0.1f;
  b.taper_end = 0.1f;
  b.fit_tolerance = 0.6;
  return b;
}

void BM_BrushStrokePath1000Samples(benchmark::State& state) {
  const std::vector<PenSample> samples = gesture();
  const BrushSettings b = brush();
  for (auto _ : state) {
    auto path = brush_stroke_path(ElementId{1}, samples, b);
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_BrushStrokePath1000Samples)->Unit(benchmark::kMicrosecond);

void BM_BrushOutlineOfThatPath(benchmark::State& state) {
  const std::vector<PenSample> samples = gesture();
  const VectorPath path = *brush_stroke_path(ElementId{1}, samples, brush());
  for (auto _ : state) {
    auto outline = brush_outline(path, Affine{}, 0.2);
    benchmark::DoNotOptimize(outline);
  }
}
BENCHMARK(BM_BrushOutlineOfThatPath)->Unit(benchmark::kMicrosecond);

// 10,000 fitted strokes and filled shapes on a 100 × 100 grid, one click tested against all.
void BM_HitTest10000Paths(benchmark::State& state) {
  std::vector<VectorPath> paths;
  paths.reserve(hit_paths);
  const std::vector<PenSample> base = gesture();
  std::vector<PenSample> small(base.begin(), base.begin() + 60);
  for (int i = 0; i < hit_paths; ++i) {
    const double ox = (i % 100) * 40.0;
    const double oy = (i / 100) * 40.0;
    std::vector<PenSample> s = small;
    for (PenSample& p : s) {
      p.x = ox + p.x * 0.3;
      p.y = oy + p.y * 0.3;
    }
    VectorPath path = *brush_stroke_path(ElementId{static_cast<std::uint64_t>(i + 1)}, s, brush());
    if (i % 2) path.fill = Paint{Paint::Solid{{0, 0, 0, 255}}};
    paths.push_back(std::move(path));
  }
  double x = 0;
  for (auto _ : state) {
    int hits = 0;
    for (const VectorPath& p : paths) hits += hit_test(p, 2000.0 + x, 2005.0, 2.0) ? 1 : 0;
    x = x > 30.0 ? 0.0 : x + 0.7;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_HitTest10000Paths)->Unit(benchmark::kMicrosecond);

}  // namespace
