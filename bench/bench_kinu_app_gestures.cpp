// A 200-sample brush stroke through the canvas, one pen sample a frame as a 60 Hz pointer
// delivers it: the pen queue drained into the stroke gesture, the live preview rendered after
// every sample, and the commit at the lift as one "Brush Stroke" step; on a document of 1,000
// shapes and on an empty one. Beside it, from the same run, the library's own render of each
// sample's scratch document (the stroke applied to a copy) into memory kept between samples,
// whole and over the scene kept from the sample before. Each prints the time and the page faults
// per sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/app.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/pen_input.hpp"
#include "canvas/pointer.hpp"
#include "canvas/stage_image.hpp"
#include "eval.hpp"
#include "gestures/gesture_command.hpp"
#include "pointers/pen_queue.hpp"
#include "ui/context.hpp"
#include "ui/window.hpp"
#include "kinu_app_bench_shapes.hpp"
#include "page_faults.hpp"

namespace {

using namespace kinu;

constexpr std::size_t stroke_samples = 200;
constexpr std::uint32_t stage_width = 1600;
constexpr std::uint32_t stage_height = 960;

app::pointers::RawPenSample sample(std::size_t i) {
  app::pointers::RawPenSample s;
  const double t = static_cast<double>(i) / stroke_samples;
  s.x = 100 + 1400 * t;
  s.y = 480 + 200 * std::sin(t * 12.0);
  s.time = 1.0 + static_cast<double>(i) / 60.0;
  s.pressure = static_cast<float>(0.3 + 0.6 * std::abs(std::sin(t * 7.0)));
  s.phase = i == 0 ? app::pointers::pen_phase::down
                   : (i + 1 == stroke_samples ? app::pointers::pen_phase::lift
                                              : app::pointers::pen_phase::move);
  return s;
}

struct PerSample {
  double ms = 0.0;
  double faults = 0.0;
};

// The stroke through the studio; each sample's preview command is kept in `previews`.
PerSample studio_stroke(const core::Document& doc, std::vector<core::Command>& previews,
                        bool& one_step) {
  app::prefs::Prefs prefs;
  prefs.workspace = app::prefs::WorkspaceKind::Modern;
  prefs.object_drawing = true;
  ui::WindowFrame window;
  ui::Context ctx;
  ctx.set_frame(window);
  const app::canvas::StagePixelSize size{stage_width, stage_height, 1.0f};
  app::App a(prefs);
  a.add_document(doc);
  a.views().tool_state.tool = app::tools::ToolKind::Brush;
  app::canvas::CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  app::doc::DocView view;
  view.zoom = 1.0;
  view.pan = {0, 0};
  app::pointers::pen_state_reset();
  const auto sources = [&] {
    return app::canvas::StageSources{
        a.active_doc(), a.active_index(), a.settings().prefs, a.views().tool_state, false, &view};
  };
  app::canvas::refresh_stage_render(sources(), cache, state, size);  // the stage before the stroke

  const double faults = kinu::bench::minor_faults();
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < stroke_samples; ++i) {
    app::pointers::pen_queue_push(sample(i));
    app::feature::Outbox out;
    const app::feature::FeatureContext fc = a.feature_context(ctx, out);
    app::canvas::CanvasScope scope{fc, a.views().tool_state, state, view, {0, 0}};
    app::canvas::pen_input(scope, ui::ScreenRect{{0, 0}, {1600, 960}});
    apply_effects(a, ctx, out.take());
    if (auto preview = app::gestures::gesture_to_command(
            {a.views().tool_state, a.settings().prefs, &a.active_doc(), a.active_index()})) {
      previews.push_back(std::move(*preview));
    }
    benchmark::DoNotOptimize(app::canvas::refresh_stage_render(sources(), cache, state, size));
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  one_step = a.active_doc().history.undo_steps().size() == 1;
  return {elapsed.count() / stroke_samples,
          (kinu::bench::minor_faults() - faults) / stroke_samples};
}

// Each preview's scratch document rendered by the library, pixmap and cache kept: whole, or over
// the picture kept of the last sample's frame (`kept`).
PerSample library_stroke(const core::Document& doc, const std::vector<core::Command>& previews,
                         render::KeptScene* kept) {
  render::RenderCache cache = render::new_render_cache();
  render::Pixmap target = *render::Pixmap::create(stage_width, stage_height);
  render::RenderOptions background;
  background.stage_width = stage_width;
  background.stage_height = stage_height;
  background.width = stage_width;
  background.height = stage_height;
  background.clear = core::Rgba8{0xc8, 0xc8, 0xcc, 255};
  background.fill_stage = true;
  background.stage_color = doc.stage.background;
  core::EvalScene scene;
  const double faults = kinu::bench::minor_faults();
  const auto start = std::chrono::steady_clock::now();
  for (core::Command command : previews) {
    // The preview's cheap form of a stroke, as the canvas applies it.
    if (auto* stroke = std::get_if<core::Command::BrushStroke>(&command.kind)) {
      stroke->brush.as_fill = false;
      stroke->brush.merge = false;
    }
    core::Document scratch = doc.clone();
    if (!scratch.apply(command)) continue;
    core::evaluate_into(scene, scratch, core::TimelineRef::root(), 0, {});
    render::paint_background(cache, background, target);
    if (kept != nullptr) {
      render::render_frame_kept(cache, scratch, scene, {}, target, *kept, 1);
    } else {
      render::render_frame(cache, scratch, scene, {}, target, {});
    }
    benchmark::DoNotOptimize(target.words());
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  const double n = previews.empty() ? 1.0 : static_cast<double>(previews.size());
  return {elapsed.count() / n, (kinu::bench::minor_faults() - faults) / n};
}

void BM_PenStrokeThroughGesturePreviewAndCommit(benchmark::State& bench) {
  const auto shapes = static_cast<std::size_t>(bench.range(0));
  const core::Document doc = app::bench::shapes_document(shapes, stage_width, stage_height);
  PerSample studio, library, partial;
  for (auto _ : bench) {
    std::vector<core::Command> previews;
    bool one_step = false;
    studio = studio_stroke(doc, previews, one_step);
    if (!one_step) bench.SkipWithError("the stroke made no single step");
    library = library_stroke(doc, previews, nullptr);
    render::KeptScene kept;
    partial = library_stroke(doc, previews, &kept);
  }
  bench.counters["ms_per_sample"] = studio.ms;
  bench.counters["faults_per_sample"] = studio.faults;
  bench.counters["library_ms_per_sample"] = library.ms;
  bench.counters["library_faults_per_sample"] = library.faults;
  bench.counters["kept_scene_ms_per_sample"] = partial.ms;
  std::printf(
      "brush stroke, %zu samples, %zu shapes, %u x %u: studio %.2f ms/sample (%.0f faults); library render "
      "of the same scratch documents, memory kept: %.2f ms (%.0f faults), over the kept scene: %.2f ms (%.0f "
      "faults)\n",
      stroke_samples, shapes, stage_width, stage_height, studio.ms, studio.faults, library.ms,
      library.faults, partial.ms, partial.faults);
}
BENCHMARK(BM_PenStrokeThroughGesturePreviewAndCommit)
    ->ArgName("shapes")
    ->Arg(1000)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
