// The canvas's stage pass for a 1,000-element frame at 1600 × 960 pixels: the key of an
// unchanged frame (nothing rendered), and a frame whose view moved (one full render); and one
// preview sample late in a long stroke on a paint layer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "canvas/stage_image.hpp"
#include "canvas/stage_render.hpp"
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
// A stroke of the far-paint window case: a 100-pixel brush across the view at its 2 % floor in 41
// samples, over a paint layer with strokes near the stage's corner, in a 1600 × 960 picture. The
// time is that of a preview sample among the stroke's last five: with Arg 0 the stroke so far is
// applied whole to the scratch copy for each sample (as every preview was before), with Arg 1 the
// sample paints onto what the last one kept. The window must answer within `goal_ms`.
void BM_CanvasLateStrokeSample(benchmark::State& bench) {
  constexpr std::size_t samples = 41, timed = 5;
  constexpr std::uint32_t width = 1600, height = 960;
  core::Document doc = core::Document::create("Paint", 1920, 1080, 24, 1);
  auto paint = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "Paint", core::LayerKind::Raster, {0, 0, 255, 255}, 1));
  core::Raw raw{core::ElementId{3}, {}};
  core::RasterBrush brush;
  brush.size = 100.0;
  brush.spacing = 0.25f;
  brush.color = {16, 32, 208, 255};
  for (int k = 0; k < 3; ++k) {
    (void)core::raster_stroke(
        raw.tiles, {{100.0, 100.0 + 60 * k, 1.0f, 0, 0, 0}, {900.0, 130.0 + 60 * k, 1.0f, 0, 0, 0}},
        brush);
  }
  core::Keyframe key;
  key.elements.push_back(std::make_shared<core::Element>(core::Element{raw}));
  paint->keys[0] = std::make_shared<core::Keyframe>(std::move(key));
  doc.root.layers = {paint};
  doc.next_id = 10;
  app::doc::DocSession session(doc, std::nullopt);
  session.view.zoom = 0.02;
  session.view.pan = {250.0f, 150.0f};
  const app::prefs::Prefs prefs;
  core::PenSamples pen;
  for (std::size_t k = 0; k < samples; ++k) {
    const double t = static_cast<double>(k) / (samples - 1);
    pen.push_back({-12'000 + 40'000 * t, 15'000 - 22'000 * t, 1.0f, 0, 0, 8.0 * k});
  }
  const bool kept_between = bench.range(0) != 0;
  double late_ms = 0.0;
  for (auto _ : bench) {
    render::RenderCache cache = render::new_render_cache();
    app::canvas::KeptStroke kept;
    late_ms = 0.0;
    // Without the kept stroke a sample costs the same whatever came before: only the late ones run.
    for (std::size_t n = kept_between ? 1 : samples - timed + 1; n <= samples; ++n) {
      const core::Command stroke = core::Command::RasterStroke{
          core::TimelineRef::root(), core::LayerId{2}, 0,
          core::PenSamples(pen.begin(), pen.begin() + static_cast<std::ptrdiff_t>(n)), brush};
      const auto start = std::chrono::steady_clock::now();
      auto picture = app::canvas::render_stage(
          {session, prefs, false, nullptr, nullptr, kept_between ? &kept : nullptr}, cache, stroke,
          width, height, 1.0f);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      if (n > samples - timed) late_ms += took.count() / timed;
      if (picture) cache.frame_memory.keep(std::move(picture->pixmap));
    }
    bench.SetIterationTime(late_ms / 1000.0);
  }
  bench.counters["late_sample_ms"] = late_ms;
  bench.counters["goal_ms"] = 500;
}

BENCHMARK(BM_CanvasPassUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanvasPassChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasLateStrokeSample)
    ->ArgName("kept")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
