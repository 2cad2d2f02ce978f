// Raster painting speed: one stroke of 1,000 dabs of a 64 px brush, onto empty tiles and over
// painted tiles that an undo snapshot still shares (so each touched tile is copied first).
#include "raster.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kinu::core;

constexpr int dab_count = 1000;
constexpr double brush_px = 64.0;
constexpr float spacing = 0.125f;  // a step of 8 px at this size
constexpr double step_px = brush_px * spacing;
constexpr double pen_step_px = 4.0;  // a pen sample every 4 px

PenSamples stroke_samples() {
  PenSamples samples;
  const double length = step_px * (dab_count - 1);
  for (double x = 0; x <= length; x += pen_step_px)
    samples.push_back({100.0 + x, 500.0, 1.0f, 0.0f, 0.0f, 0.0});
  return samples;
}

RasterBrush raster_brush() {
  RasterBrush b;
  b.size = brush_px;
  b.hardness = 0.8f;
  b.flow = 0.7f;
  b.opacity = 0.9f;
  b.color = {20, 40, 200, 255};
  b.spacing = spacing;
  b.pressure_size = false;
  return b;
}

void BM_RasterStroke1000Dabs(benchmark::State& state, bool over_shared_paint) {
  const PenSamples samples = stroke_samples();
  const RasterBrush b = raster_brush();
  if (place_dabs(samples, b).size() != dab_count) {
    state.SkipWithError("the stroke does not place 1,000 dabs");
    return;
  }
  TileMap snapshot;
  if (over_shared_paint) {
    RasterBrush under = b;
    under.color = {200, 40, 20, 255};
    (void)raster_stroke(snapshot, samples, under);
  }
  for (auto _ : state) {
    TileMap tiles = snapshot;
    auto changed = raster_stroke(tiles, samples, b);
    benchmark::DoNotOptimize(changed);
  }
  state.counters["dabs"] = dab_count;
}
BENCHMARK_CAPTURE(BM_RasterStroke1000Dabs, onto_empty_tiles, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RasterStroke1000Dabs, over_shared_paint, true)->Unit(benchmark::kMillisecond);

}  // namespace
