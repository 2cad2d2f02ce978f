// Exports: a 120-frame 1080p PNG sequence on one core and on all of them; one 1080p frame and a
// 24-frame sequence as PNG, of the gradient scene and of the heavy tween document (fills and
// lines); and a 60-frame GIF of 640 × 360 beside the encoder program making a GIF of the same
// frames (time and file size).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/gif.hpp"
#include "export/process.hpp"
#include "export/sequence.hpp"
#include "export/png.hpp"
#include "export/tools.hpp"
#include "kinu_core_bench_tweens.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kinu;

// Serves both as the length of the scene and as the number of frames exported, so the export never
// asks for a frame past the last keyframe. The two counts below are used the same way for the
// gradient scene.
constexpr std::uint32_t sequence_frames = 120;
constexpr std::uint32_t short_sequence_frames = 24;
constexpr std::uint32_t gif_frames = 60;

// Builds a closed four-node contour that is not quite a rectangle. Node 0's outgoing handle lies
// along the top edge, so that edge stays straight; node 3's incoming handle points up by h / 2, so
// the bottom edge bows upward, by 2/9 of h at most (about 48 for h = 216).
core::SharedElement shape(std::uint64_t id, double x, double y, double w, double h,
                          core::Paint fill) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  core::Contour c;
  c.closed = true;
  c.nodes = {core::PathNode{0, {x, y}, {}, {w * 0.5, 0}, 1},
             core::PathNode{1, {x + w, y}, {}, {}, 1}, core::PathNode{2, {x + w, y + h}, {}, {}, 1},
             core::PathNode{3, {x, y + h}, {0, -h * 0.5}, {}, 1}};
  p.contours = {c};
  p.fill = std::move(fill);
  return std::make_shared<core::Element>(core::Element{std::move(p)});
}

// The ramp is horizontal, and its ends are x positions in the same space as the shape, not
// fractions of its width. Callers therefore pass the left and right edges of the shape to be
// filled.
core::Paint gradient(double x0, double x1, core::Rgba8 a, core::Rgba8 b) {
  return core::Paint{core::Paint::Linear{{x0, 0}, {x1, 0}, {{0.0f, a}, {1.0f, b}}}};
}

// A gradient sky and three shapes tweened across it: many colours in every frame.
core::Document scene(std::uint32_t width, std::uint32_t height, std::uint32_t frames) {
  core::Document doc = core::Document::create("Bench", width, height, 24, 1);
  // Drops whatever layers the new document came with, so that it holds just the four made here.
  doc.root.layers.clear();
  const double w = width;
  const double h = height;
  auto sky = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{1}, "Sky", core::LayerKind::Normal, {}, frames));
  auto key = std::make_shared<core::Keyframe>();
  key->elements = {shape(10, 0, 0, w, h, gradient(0, w, {20, 40, 120, 255}, {250, 180, 90, 255}))};
  sky->keys[0] = key;
  doc.root.layers.push_back(sky);
  for (std::uint64_t i = 0; i < 3; ++i) {
    auto layer = std::make_shared<core::Layer>(
        core::Layer::create(core::LayerId{2 + i}, "Shape", core::LayerKind::Normal, {}, frames));
    // The tops lie at 0.2, 0.45 and 0.7 of the height and the side is 0.2, so the rows don't
    // overlap: at 1080 they cover 216–432, 486–702 and 756–972.
    const double y = h * (0.2 + 0.25 * static_cast<double>(i));
    const double side = h * 0.2;
    auto first = std::make_shared<core::Keyframe>();
    first->elements = {shape(20 + i, 0, y, side, side,
                             gradient(0, side, {255, 255, 255, 255}, {200, 30, 60, 200}))};
    // The tween is set on the keyframe that starts the span; the layer has no other key before the
    // last one.
    first->tween = core::Tween{core::TweenKind::Shape, {}, {}};
    auto last = std::make_shared<core::Keyframe>();
    last->elements = {shape(30 + i, w - side, y, side, side,
                            gradient(w - side, w, {60, 220, 90, 255}, {0, 0, 0, 255}))};
    layer->keys[0] = first;
    // Frames count from 0, so the last of 120 is 119. This needs at least two frames: with one,
    // this key would replace the first, and with zero the unsigned subtraction would wrap round.
    layer->keys[frames - 1] = last;
    // Inserting at the front keeps the sky last in the list; the layer ids end up in the order 4,
    // 3, 2, 1.
    doc.root.layers.insert(doc.root.layers.begin(), layer);
  }
  // Must stay above the ids given by hand: 1 to 4 for layers, and 10, 20 to 22 and 30 to 32 for
  // elements.
  doc.next_id = 100;
  return doc;
}

// A temporary folder that lives as long as the benchmark function. The process id keeps two
// running processes apart, but within one process the path is the same, so two of these must not
// be alive at once: the first destroyed would delete the other's files.
struct BenchFolder {
  fs::path path = fs::temp_directory_path() / ("kinu-bench-export-" + std::to_string(::getpid()));
  BenchFolder() { fs::create_directories(path); }
  ~BenchFolder() {
    std::error_code ec;
    // The overload with an error code reports failure without throwing; an exception leaving a
    // destructor would end the program.
    fs::remove_all(path, ec);
  }
};

// Runs the calling thread, and so the workers it starts, on its first allowed CPU only.
class OneCpu {
 public:
  OneCpu() {
    // Pid 0 means the calling thread. The saved mask is used twice: to choose a CPU this thread
    // may really run on, and to restore the thread afterwards.
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    // New threads inherit the mask of the thread that creates them, so this must come before the
    // export starts its workers; threads already running keep their own.
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCpu() { sched_setaffinity(0, sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};

void BM_PngSequence1080p(benchmark::State& state) {
  const bool one_core = state.range(0) == 1;
  const core::Document doc = scene(1920, 1080, sequence_frames);
  const BenchFolder folder;
  // Optional, so that the thread is pinned only for the one-core run; the destructor lifts the pin
  // when the function returns, before the next benchmark.
  std::optional<OneCpu> pinned;
  if (one_core) pinned.emplace();
  for (auto _ : state) {
    io::ExportProgress progress;
    const auto r = io::export_png_sequence(
        doc, io::PngSequenceOptions{folder.path, "frame_", 1.0, 4, 0, sequence_frames, 1, false},
        progress);
    if (!r) state.SkipWithError(io::io_error_text(r.error()).c_str());
  }
  state.counters["frames"] = sequence_frames;
  // The library multiplies the value by the iterations and divides by the time: 120 frames in one
  // iteration of 2 s give 60 per second.
  state.counters["frames_per_s"] =
      benchmark::Counter(sequence_frames, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(one_core ? "1 core" : "all cores");
}
// Arg 1 is the pinned run, Arg 0 the one on all cores. Real time is needed because the main
// thread's processor time would leave out work done on other threads.
BENCHMARK(BM_PngSequence1080p)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The gradient scene, or the heavy tween document (1,000 tweened instances of filled, outlined
// petals on a 1920 × 1080 stage).
core::Document short_export_doc(bool tweens) {
  return tweens ? core::bench::tween_document(10) : scene(1920, 1080, short_sequence_frames);
}

// One frame exported as PNG, frame after frame seven apart.
void BM_PngFrame1080p(benchmark::State& state) {
  const bool tweens = state.range(0) != 0;
  const core::Document doc = short_export_doc(tweens);
  const BenchFolder folder;
  const fs::path path = folder.path / "frame.png";
  std::uint32_t frame = 0;
  for (auto _ : state) {
    const auto r = io::export_png(doc, frame % short_sequence_frames, path, false, 1.0);
    if (!r) state.SkipWithError(io::io_error_text(r.error()).c_str());
    // 7 and 24 share no factor, so the remainders 0, 7, 14, 21, 4, 11 and so on reach all 24
    // frames before one repeats, and successive frames are never neighbours.
    frame += 7;
  }
  state.SetLabel(tweens ? "tween document" : "gradient scene");
}
BENCHMARK(BM_PngFrame1080p)
    ->ArgName("tweens")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first 24 frames exported as a PNG sequence on all cores.
void BM_PngSequence24Frames1080p(benchmark::State& state) {
  const bool tweens = state.range(0) != 0;
  const core::Document doc = short_export_doc(tweens);
  const BenchFolder folder;
  for (auto _ : state) {
    io::ExportProgress progress;
    const auto r = io::export_png_sequence(
        doc,
        io::PngSequenceOptions{folder.path, "frame_", 1.0, 4, 0, short_sequence_frames, 1, false},
        progress);
    if (!r) state.SkipWithError(io::io_error_text(r.error()).c_str());
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(short_sequence_frames, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(tweens ? "tween document" : "gradient scene");
}
BENCHMARK(BM_PngSequence24Frames1080p)
    ->ArgName("tweens")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Gif640x360(benchmark::State& state) {
  const core::Document doc = scene(640, 360, gif_frames);
  const BenchFolder folder;
  const fs::path path = folder.path / "ours.gif";
  for (auto _ : state) {
    io::ExportProgress progress;
    const auto r =
        io::export_gif(doc, io::GifOptions{path, 1.0, 0, gif_frames, false, true}, progress);
    if (!r) state.SkipWithError(io::io_error_text(r.error()).c_str());
  }
  // Read after the loop, so it is the size of the last iteration's file; the folder still exists
  // until the function returns.
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  state.SetLabel("render, NeuQuant palettes, encode and decoding check");
}
BENCHMARK(BM_Gif640x360)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same frames rendered and fed to the encoder program, which makes the GIF by its defaults.
void BM_Gif640x360ByEncoderProgram(benchmark::State& state) {
  const auto encoder = io::find_on_path(io::encoder_program);
  if (!encoder) {
    state.SkipWithError("ffmpeg is not on the search path");
    return;
  }
  const core::Document doc = scene(640, 360, gif_frames);
  const BenchFolder folder;
  const fs::path path = folder.path / "encoder.gif";
  for (auto _ : state) {
    // Raw video has no header, so the pixel format, size and rate given here must agree with the
    // scene and the bytes written below: 640 × 360 × 4 = 921,600 a frame.
    auto child = io::ChildProcess::start(
        *encoder,
        {"-y", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
         "640x360", "-framerate", "24/1", "-i", "-", path.native()},
        io::ChildStream::Pipe, io::ChildStream::Null, io::ChildStream::Collect);
    if (!child) {
      state.SkipWithError(child.error().message.c_str());
      return;
    }
    // Made anew in each iteration but shared by its 60 frames, so no iteration starts with what an
    // earlier one cached.
    render::RenderCache cache = render::new_render_cache();
    for (std::uint32_t f = 0; f < gif_frames; ++f) {
      auto frame = io::render_export_frame(doc, cache, f, false, 1.0);
      if (!frame || !child->write_input(frame->rgba)) break;
    }
    // The end of input tells the encoder that no more frames follow. It must come before the wait,
    // or the encoder would go on waiting for input while this thread waits for it to exit.
    child->close_input();
    if (child->wait() != 0) state.SkipWithError(child->errors().c_str());
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
  state.SetLabel("render, then the encoder program's GIF");
}
// Real time counts the encoder's work too, which runs in another process; the three iterations
// match the other GIF benchmark.
BENCHMARK(BM_Gif640x360ByEncoderProgram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
