// The Modern timeline's frame grid over 100 layers of 10,000 frames (a keyframe every 4 frames,
// a classic tween on every other one, a label every 40): one frame's drawing of the visible
// window, scrolled to the middle, into a canvas that only counts what it is given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "timeline_ui/grid.hpp"

namespace {

using namespace kinu;

// Each drawing call adds one to `shapes` and drops its arguments, so the timing covers the grid's
// own work and no rasterising.
struct CountingCanvas final : app::timeline_ui::GridCanvas {
  std::size_t shapes = 0;
  void fill(ui::ScreenRect, float, ui::Color) override { ++shapes; }
  void outline(ui::ScreenRect, float, ui::Color) override { ++shapes; }
  void line(ui::Vec2, ui::Vec2, float, ui::Color) override { ++shapes; }
  void circle(ui::Vec2, float, float, ui::Color) override { ++shapes; }
  void text(ui::Vec2, ui::Align2, std::string_view, float, ui::Color) override { ++shapes; }
};

// With 10,000 frames and a step of 4, each layer gets 2,500 keyframes: 1,250 carry a tween and 250
// a label. Every labelled frame is also tweened, since 40 is a multiple of 8.
core::LayerList big_timeline() {
  core::LayerList layers;
  for (std::uint64_t id = 1; id <= 100; ++id) {
    auto l = std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{id}, "L", core::LayerKind::Normal, {}, 10'000));
    for (std::uint32_t f = 0; f < 10'000; f += 4) {
      auto k = std::make_shared<core::Keyframe>();
      if (f % 8 == 0) k->tween = core::Tween{};
      if (f % 40 == 0) k->label = "mark";
      l->keys[f] = k;
    }
    layers.push_back(l);
  }
  return layers;
}

void BM_FrameGridVisibleWindow(benchmark::State& state) {
  // Owns the layers for the whole run; `v.rows` holds raw pointers into them, so this list must
  // outlive the view.
  const core::LayerList layers = big_timeline();
  app::timeline_ui::FrameGridView v;
  v.rect = ui::ScreenRect{{232, 300}, {1600, 900}};
  v.frame_width = 12;
  v.frame_scroll = 5000;
  v.layer_scroll = 50 * app::timeline_ui::grid_row_height;
  for (const auto& l : layers) v.rows.push_back(l.get());
  v.end_frame = 10'000;
  v.current_frame = 5010;
  v.text = ui::Color::white;
  v.weak_text = ui::Color::gray(128);
  std::vector<double> frame_us;
  std::size_t shapes = 0;
  for (auto _ : state) {
    // A fresh canvas per iteration keeps `shapes` the count of a single frame rather than a
    // running total.
    CountingCanvas canvas;
    const auto start = std::chrono::steady_clock::now();
    app::timeline_ui::paint_frame_grid(v, canvas);
    // The clock is read before `push_back` runs, so growing the vector never lands in a sample.
    frame_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    shapes = canvas.shapes;
    benchmark::DoNotOptimize(canvas.shapes);
  }
  std::sort(frame_us.begin(), frame_us.end());
  // Takes the upper middle for an even count: four samples give index 2, the third smallest. No
  // samples give 0.
  const double median = frame_us.empty() ? 0.0 : frame_us[frame_us.size() / 2];
  state.counters["median_frame_us"] = median;
  state.counters["shapes"] = static_cast<double>(shapes);
  std::printf(
      "frame grid, 100 layers x 10,000 frames, visible window: median %.1f us, %zu shapes\n",
      median, shapes);
}
BENCHMARK(BM_FrameGridVisibleWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
