// Playback through the canvas's stage pass: frame after frame of the two tween documents (100
// layers of tweened instances over 240 frames, ten instances a layer and one) at a canvas's
// pixel size, each render's words handed to the texture as they are, with the canvas state
// keeping their memory as the studio does (or, for comparison, taking fresh memory every frame).
// Beside it, from the same run, the library's render of the same frames into a kept picture with a
// warm cache (`library_ms`), and the page faults of a studio frame (`faults/frame`, from the
// process's minor faults). Successive frames lie `frame_stride` apart, so that a run of any length
// samples the whole timeline: its late frames, where the instances have grown, cost twice its
// first. `outline_builds_per_item` is the outlines and paths built in a studio frame over the items
// it drew (1 when each is built once, whatever the bands), `band_draws_per_item` the bands that
// drew each item, and `band_spread` the longest band's time over the mean band's (1 when the bands
// take alike, which the frame waits for).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "kinu_app_bench_playback.hpp"
#include "page_faults.hpp"

namespace {

using namespace kinu;
using Clock = std::chrono::steady_clock;
using app::bench::frame_stride;
using app::bench::library_frame_seconds;
using app::bench::reference_frames;

struct Playback : app::bench::PlaybackScene {
  app::tools::ToolState tools;
  app::canvas::CanvasState state;
  render::RenderCache cache = render::new_render_cache();
  render::FrameCounts counts;  // summed over the studio frames

  using PlaybackScene::PlaybackScene;
  app::canvas::StageSources sources() const { return {session, 0, prefs, tools, true}; }

  void next_frame() {
    session.current_frame = (session.current_frame + frame_stride) % core::bench::tween_frames;
  }
  // One frame as the canvas panel makes it, but for the upload to the GPU. Without `kept`
  // everything the cache keeps for frames is given up after it: every frame in fresh memory.
  void studio_frame(bool kept) {
    auto done = app::canvas::refresh_stage_render(sources(), cache, state, size);
    if (!done) return;
    counts.items += cache.frame_counts.items;
    counts.geometry_builds += cache.frame_counts.geometry_builds;
    counts.band_draws += cache.frame_counts.band_draws;
    counts.longest_band_seconds += cache.frame_counts.longest_band_seconds;
    counts.mean_band_seconds += cache.frame_counts.mean_band_seconds;
    if (!state.stage_texture) state.stage_texture = ui::TextureHandle{};
    benchmark::DoNotOptimize(done->picture.pixmap.words());
    cache.frame_memory.keep(std::move(done->picture.pixmap));
    if (!kept) cache.release_frame_memory();
  }
};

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
  const auto iterations =
      static_cast<double>(std::max<benchmark::IterationCount>(bench.iterations(), 1));
  const double studio = std::chrono::duration<double>(Clock::now() - start).count() / iterations;
  bench.counters["faults/frame"] = (kinu::bench::minor_faults() - faults) / iterations;
  const double library = std::min(library_before, library_frame_seconds(p, 0, reference_frames));
  bench.counters["studio_ms"] = studio * 1e3;
  bench.counters["library_ms"] = library * 1e3;
  bench.counters["fps"] = 1.0 / studio;
  const double items = static_cast<double>(std::max<std::uint64_t>(p.counts.items, 1));
  bench.counters["outline_builds_per_item"] = static_cast<double>(p.counts.geometry_builds) / items;
  bench.counters["band_draws_per_item"] = static_cast<double>(p.counts.band_draws) / items;
  if (p.counts.mean_band_seconds > 0.0) {
    bench.counters["band_spread"] = p.counts.longest_band_seconds / p.counts.mean_band_seconds;
  }
}

// Content ×10 at the canvas of the default window, ×1 at the canvas of a large one; each with
// the memory kept as the canvas keeps it, and fresh.
BENCHMARK(BM_PlaybackFrames)
    ->ArgNames({"content", "width", "height", "kept"})
    ->Args({10, app::bench::default_canvas_width, app::bench::default_canvas_height, 1})
    ->Args({10, app::bench::default_canvas_width, app::bench::default_canvas_height, 0})
    ->Args({1, 1600, 900, 1})
    ->Args({1, 1600, 900, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
