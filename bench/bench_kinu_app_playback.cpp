// Playback through the canvas's stage pass: frame after frame of the two tween documents (100
// layers of tweened instances over 240 frames, ten instances a layer and one) at a canvas's
// pixel size, each render's words handed to the texture as they are, with the canvas state
// keeping their memory as the studio does (or, for comparison, taking fresh memory every frame). Beside
// it, from the same run, the library's render of the same frames into a kept picture with a warm
// cache (`library_ms`), and the page faults of a studio frame (`faults/frame`, from the process's
// minor faults). Successive frames lie `frame_stride` apart, so that a run of any length samples
// the whole timeline: its late frames, where the instances have grown, cost twice its first.
// `outline_builds_per_item` is the outlines and paths built in a studio frame over the items it
// drew (1 when each is built once, whatever the bands), `band_draws_per_item` the bands that drew
// each item.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "canvas/stage_image.hpp"
#include "canvas/view_sync.hpp"
#include "eval.hpp"
#include "kinu_core_bench_tweens.hpp"
#include "page_faults.hpp"

namespace {

using namespace kinu;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t frame_stride = 37;  // prime to the 240 frames: every frame comes in turn

struct Playback {
  app::DocSession session;
  app::Prefs prefs;
  app::ToolState tools;
  app::canvas::CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  app::canvas::StagePixelSize size;
  render::FrameCounts counts;  // summed over the studio frames

  Playback(std::uint32_t content, std::uint32_t width, std::uint32_t height)
      : session(core::bench::tween_document(content), std::nullopt), size{width, height, 1.0f} {
    prefs.workspace = app::WorkspaceKind::Modern;
    // The view the canvas gives a document when it first shows it.
    app::canvas::first_fit(session.view, session,
                           ui::ScreenRect{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}}, 0.0f);
  }
  app::canvas::StageSources sources() const { return {session, 0, prefs, tools, true}; }

  void next_frame() { session.current_frame = (session.current_frame + frame_stride) % core::bench::tween_frames; }
  // One frame as the canvas panel makes it, but for the upload to the GPU. Without `kept`
  // everything the cache keeps for frames is given up after it: every frame in fresh memory.
  void studio_frame(bool kept) {
    auto done = app::canvas::refresh_stage_render(sources(), cache, state, size);
    if (!done) return;
    counts.items += cache.frame_counts.items;
    counts.geometry_builds += cache.frame_counts.geometry_builds;
    counts.band_draws += cache.frame_counts.band_draws;
    if (!state.stage_texture) state.stage_texture = ui::TextureHandle{};
    benchmark::DoNotOptimize(done->picture.pixmap.words());
    cache.frame_memory.keep(std::move(done->picture.pixmap));
    if (!kept) cache.release_frame_memory();
  }
};

// Seconds of the library's render of `frames` frames from `first` on, `frame_stride` apart, into
// one kept picture with its own warm cache, a frame at a time.
double library_frame_seconds(const Playback& p, std::uint32_t first, std::uint32_t frames) {
  const core::Document& doc = p.session.history.document();
  const app::canvas::StageTransforms t = app::canvas::stage_transforms(p.session.view, p.size.scale);
  render::RenderCache cache = render::new_render_cache();
  render::Pixmap target = *render::Pixmap::create(p.size.width, p.size.height);
  render::RenderOptions background;
  background.transform = t.view;
  background.width = p.size.width;
  background.height = p.size.height;
  background.stage_width = doc.stage.width;
  background.stage_height = doc.stage.height;
  background.clear = app::canvas::pasteboard_colour(p.prefs);
  background.fill_stage = true;
  background.stage_color = doc.stage.background;
  core::EvalScene scene;
  const auto frame = [&](std::uint32_t f) {
    core::evaluate_into(scene, doc, core::TimelineRef::root(), f % core::bench::tween_frames, {});
    render::paint_background(cache, background, target);
    render::render_frame(cache, doc, scene, t.full, target, {});
  };
  frame(first);
  const auto start = Clock::now();
  for (std::uint32_t k = 0; k < frames; ++k) frame(first + k * frame_stride);
  return std::chrono::duration<double>(Clock::now() - start).count() / frames;
}

constexpr std::uint32_t reference_frames = 24;

void BM_PlaybackFrames(benchmark::State& bench) {
  Playback p(static_cast<std::uint32_t>(bench.range(0)), static_cast<std::uint32_t>(bench.range(1)),
             static_cast<std::uint32_t>(bench.range(2)));
  const bool kept = bench.range(3) != 0;
  p.studio_frame(kept);
  const double library_before = library_frame_seconds(p, 0, reference_frames);
  const double faults = kinu::bench::minor_faults();
  p.counts = {};
  const auto start = Clock::now();
  for (auto _ : bench) {
    p.next_frame();
    p.studio_frame(kept);
  }
  const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(bench.iterations(), 1));
  const double studio = std::chrono::duration<double>(Clock::now() - start).count() / iterations;
  bench.counters["faults/frame"] = (kinu::bench::minor_faults() - faults) / iterations;
  const double library = std::min(library_before, library_frame_seconds(p, 0, reference_frames));
  bench.counters["studio_ms"] = studio * 1e3;
  bench.counters["library_ms"] = library * 1e3;
  bench.counters["fps"] = 1.0 / studio;
  const double items = static_cast<double>(std::max<std::uint64_t>(p.counts.items, 1));
  bench.counters["outline_builds_per_item"] = static_cast<double>(p.counts.geometry_builds) / items;
  bench.counters["band_draws_per_item"] = static_cast<double>(p.counts.band_draws) / items;
}

// Content ×10 at the canvas of the default window, ×1 at the canvas of a large one; each with
// the memory kept as the canvas keeps it, and fresh.
BENCHMARK(BM_PlaybackFrames)
    ->ArgNames({"content", "width", "height", "kept"})
    ->Args({10, 1130, 610, 1})
    ->Args({10, 1130, 610, 0})
    ->Args({1, 1600, 900, 1})
    ->Args({1, 1600, 900, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
