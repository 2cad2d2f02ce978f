// A 2,000-sample pen stroke through the canvas: the pen queue drained in frames of 20 samples
// into the stroke gesture, the live preview rendered after every frame, and the commit at the
// lift as one "Brush Stroke" step; the time per sample is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "app/app.hpp"
#include "canvas/pen_input.hpp"
#include "canvas/pointer.hpp"
#include "canvas/stage_image.hpp"
#include "pointers/pen_queue.hpp"
#include "ui/context.hpp"
#include "ui/window.hpp"

namespace {

using namespace kinu;

constexpr std::size_t stroke_samples = 2000;
constexpr std::size_t samples_per_frame = 20;

app::pointers::RawPenSample sample(std::size_t i, std::uint8_t phase) {
  app::pointers::RawPenSample s;
  const double t = static_cast<double>(i) / stroke_samples;
  s.x = 100 + 1400 * t;
  s.y = 480 + 200 * std::sin(t * 12.0);
  s.time = 1.0 + static_cast<double>(i) / 240.0;
  s.pressure = static_cast<float>(0.3 + 0.6 * std::abs(std::sin(t * 7.0)));
  s.phase = phase;
  return s;
}

void BM_PenStrokeThroughGesturePreviewAndCommit(benchmark::State& bench) {
  app::Prefs prefs;
  prefs.workspace = app::WorkspaceKind::Modern;
  prefs.object_drawing = true;
  ui::WindowFrame window;
  ui::Context ctx;
  ctx.set_frame(window);
  const app::canvas::StagePixelSize size{800, 480, 1.0f};
  double total_us = 0.0;
  std::size_t total_samples = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    app::App a(prefs);
    a.add_document(core::Document::create("Stroke", 1600, 960, 24, 1));
    a.tool_state.tool = app::ToolKind::Brush;
    app::canvas::CanvasState state;
    render::RenderCache cache = render::new_render_cache();
    app::DocView view;
    view.zoom = 1.0;
    view.pan = {0, 0};
    app::pointers::pen_state_reset();
    bench.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < stroke_samples; i += samples_per_frame) {
      for (std::size_t k = i; k < i + samples_per_frame; ++k) {
        const std::uint8_t phase = k == 0 ? app::pointers::pen_phase::down
                                          : (k + 1 == stroke_samples ? app::pointers::pen_phase::lift : app::pointers::pen_phase::move);
        app::pointers::pen_queue_push(sample(k, phase));
      }
      app::Outbox out;
      const app::FeatureContext fc = a.feature_context(ctx, out);
      app::canvas::CanvasScope scope{fc, a.tool_state, state, view, {0, 0}};
      app::canvas::pen_input(scope, ui::ScreenRect{{0, 0}, {1600, 960}});
      a.apply_effects(ctx, out.take());
      const app::canvas::StageSources sources{a.active_doc(), a.active_index(), a.prefs, a.tool_state, false, &view};
      benchmark::DoNotOptimize(app::canvas::refresh_stage_render(sources, cache, state, size));
    }
    total_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    total_samples += stroke_samples;
    if (a.active_doc().history.undo_steps().size() != 1) bench.SkipWithError("the stroke made no single step");
  }
  bench.counters["us_per_sample"] = total_samples == 0 ? 0.0 : total_us / static_cast<double>(total_samples);
}
BENCHMARK(BM_PenStrokeThroughGesturePreviewAndCommit)->Unit(benchmark::kMillisecond);

}  // namespace
