// The canvas's stage pass for a 1,000-element frame at 1600 × 960 pixels: the key of an
// unchanged frame (nothing rendered), and a frame whose view moved (one full render).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "canvas/stage_image.hpp"
#include "kinu_core_bench_elements.hpp"

namespace {

using namespace kinu;

// Strokes spread over the whole stage, each eight times the bench stroke's size, so that the
// picture is drawn everywhere rather than in one corner.
core::Document spread_document(std::size_t elements) {
  core::Document doc = core::Document::create("Scene", 1920, 1080, 24, 1);
  core::Layer& layer = core::shared_layer_mut(doc.root.layers.front());
  core::Keyframe& key = core::shared_mut(layer.keys.mut().begin()->second);
  for (std::size_t i = 0; i < elements; ++i) {
    core::SharedElement e = core::bench::stroke(doc.next_id++);
    auto& path = std::get<core::VectorPath>(e->type);
    const double x = static_cast<double>((i * 37) % 1800);
    const double y = static_cast<double>((i * 53) % 1000);
    for (core::PathNode& n : path.contours.front().nodes) n.p = {x + n.p.x * 8, y + n.p.y * 8};
    path.stroke->width = 3.0;
    key.elements.push_back(std::move(e));
  }
  return doc;
}

struct Stage {
  app::doc::DocSession session{spread_document(1000), std::nullopt};
  app::prefs::Prefs prefs;
  app::tools::ToolState tools;
  app::canvas::CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  const app::canvas::StagePixelSize size{1600, 960, 1.0f};

  Stage() {
    session.view.zoom = 0.8;
    prefs.onion.enabled = true;  // with nothing around the frame to show, as in a one-key scene
    // The first picture, and the texture it went into.
    app::canvas::refresh_stage_render(sources(), cache, state, size);
    state.stage_texture = ui::TextureHandle{};
  }
  app::canvas::StageSources sources() const { return {session, 0, prefs, tools, false}; }
};

void run(benchmark::State& bench, bool change) {
  Stage stage;
  std::vector<double> pass_us;
  std::size_t renders = 0;
  for (auto _ : bench) {
    if (change) stage.session.view.pan.x = stage.session.view.pan.x == 40.0f ? 41.0f : 40.0f;
    const auto start = std::chrono::steady_clock::now();
    const auto done =
        app::canvas::refresh_stage_render(stage.sources(), stage.cache, stage.state, stage.size);
    pass_us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    renders += done ? 1 : 0;
    benchmark::DoNotOptimize(done);
  }
  std::nth_element(pass_us.begin(), pass_us.begin() + pass_us.size() / 2, pass_us.end());
  bench.counters["median_pass_us"] = pass_us.empty() ? 0.0 : pass_us[pass_us.size() / 2];
  bench.counters["renders"] = static_cast<double>(renders);
}

void BM_CanvasPassUnchanged(benchmark::State& state) { run(state, false); }
void BM_CanvasPassChanged(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_CanvasPassUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasPassChanged)->Unit(benchmark::kMillisecond);

}  // namespace
