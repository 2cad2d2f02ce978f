// Paint bucket speed on a full stage: a click must fill at once, so the goal is under 40 ms for a
// 1920 × 1080 stage holding 500 pressure strokes.
#include "brush.hpp"
#include "command.hpp"
#include "region.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace kinu::core;

constexpr double stage_w = 1920;
constexpr double stage_h = 1080;
constexpr int stroke_count = 500;
constexpr int grid_lines_x = 24;  // vertical lines of the cell grid
constexpr int grid_lines_y = 14;
constexpr int scribble_samples = 40;

BrushSettings brush(double size) {
  BrushSettings b;
  b.size = size;
  b.use_pressure = true;
  b.min_width = 0.3f;
  return b;
}

// A pen stroke from a to b with a little wobble and varying pressure.
SharedElement stroke(std::uint64_t id, Pt a, Pt b, double size, int samples) {
  std::vector<PenSample> s;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / (samples - 1);
    const double wobble = 3.0 * std::sin(t * 9.0 + static_cast<double>(id));
    const Pt d{b.x - a.x, b.y - a.y};
    const double len = std::max(std::hypot(d.x, d.y), 1e-9);
    s.push_back({a.x + d.x * t - d.y / len * wobble, a.y + d.y * t + d.x / len * wobble,
                 static_cast<float>(0.6 + 0.4 * std::sin(t * 3.0)), 0.0f, 0.0f, t * 500.0});
  }
  return std::make_shared<Element>(Element{*brush_stroke_path(ElementId{id}, s, brush(size))});
}

enum class Walls { Frame, OpenFrame, Grid };

// A frame around the stage (with an opening of 6 units in its top side for OpenFrame), or a
// stage-wide grid of long lines, so every cell is closed, with short scribbles strewn over it up
// to 500 strokes in all; the lines run past the stage's edges so the grid's cells close.
Document stage_document(Walls walls) {
  const bool with_grid = walls == Walls::Grid;
  Document doc = Document::create("Bench", static_cast<std::uint32_t>(stage_w),
                                  static_cast<std::uint32_t>(stage_h), 24, 1);
  ElementList elements;
  std::uint64_t id = 10;
  if (with_grid) {
    for (int i = 0; i < grid_lines_x; ++i) {
      const double x = (i + 0.5) * stage_w / grid_lines_x;
      elements.push_back(stroke(id++, {x, -20}, {x, stage_h + 20}, 4.0, 200));
    }
    for (int i = 0; i < grid_lines_y; ++i) {
      const double y = (i + 0.5) * stage_h / grid_lines_y;
      elements.push_back(stroke(id++, {-20, y}, {stage_w + 20, y}, 4.0, 200));
    }
  } else {
    if (walls == Walls::OpenFrame) {
      // The round caps of width 6 leave 6 of the 12 units between the two halves open.
      elements.push_back(stroke(id++, {-10, -10}, {stage_w / 2 - 6, -10}, 6.0, 100));
      elements.push_back(stroke(id++, {stage_w / 2 + 6, -10}, {stage_w + 10, -10}, 6.0, 100));
    } else {
      elements.push_back(stroke(id++, {-10, -10}, {stage_w + 10, -10}, 6.0, 200));
    }
    elements.push_back(stroke(id++, {stage_w + 10, -10}, {stage_w + 10, stage_h + 10}, 6.0, 200));
    elements.push_back(stroke(id++, {stage_w + 10, stage_h + 10}, {-10, stage_h + 10}, 6.0, 200));
    elements.push_back(stroke(id++, {-10, stage_h + 10}, {-10, -10}, 6.0, 200));
  }
  for (int i = 0; elements.size() < static_cast<std::size_t>(stroke_count); ++i) {
    const double x = std::fmod(i * 397.0, stage_w - 80) + 40;
    const double y = std::fmod(i * 211.0, stage_h - 80) + 40;
    elements.push_back(
        stroke(id++, {x, y}, {x + 25 + i % 20, y + 10 - i % 15}, 2.0 + i % 5, scribble_samples));
  }
  auto key = std::make_shared<Keyframe>();
  key->elements = std::move(elements);
  Layer& layer = *doc.root.layers.front();
  layer.keys[0] = key;
  doc.next_id = id;
  return doc;
}

const Paint fill_paint{Paint::Solid{{255, 200, 0, 255}}};

void run_bucket(benchmark::State& state, const Document& doc, Pt at, double gap = 0.0) {
  const LayerId layer = doc.root.layers.front()->id;
  for (auto _ : state) {
    auto result =
        fill_bucket(doc, TimelineRef::root(), layer, 0, at, gap, SampleScope::Layer, fill_paint);
    if (!result || !std::holds_alternative<BucketFill>(*result)) {
      state.SkipWithError(result ? "recoloured instead of filling" : result.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

// The whole stage inside one frame, the scribbles lying in the area.
void BM_BucketWholeStage500Strokes(benchmark::State& state) {
  static const Document doc = stage_document(Walls::Frame);
  run_bucket(state, doc, {7, 7});
}
BENCHMARK(BM_BucketWholeStage500Strokes)->Unit(benchmark::kMillisecond);

// One cell of a stage-wide grid of lines.
void BM_BucketGridCell500Strokes(benchmark::State& state) {
  static const Document doc = stage_document(Walls::Grid);
  run_bucket(state, doc, {stage_w / 2, stage_h / 2});
}
BENCHMARK(BM_BucketGridCell500Strokes)->Unit(benchmark::kMillisecond);

// The whole stage through an opening that a gap of 5 closes: the trial flood leaks, then the
// distance field, the flood with the gap radius, the grow-back and the pockets.
void BM_BucketOpenStageGap500Strokes(benchmark::State& state) {
  static const Document doc = stage_document(Walls::OpenFrame);
  run_bucket(state, doc, {7, 7}, 5.0);
}
BENCHMARK(BM_BucketOpenStageGap500Strokes)->Unit(benchmark::kMillisecond);

// The same through the command, as the bucket tool applies it to a copy of the document.
void BM_FillRegionCommand500Strokes(benchmark::State& state) {
  static const Document doc = stage_document(Walls::Frame);
  const Command command = Command::FillRegion{
      {}, doc.root.layers.front()->id, 0, {7, 7}, fill_paint, 0.0, SampleScope::Layer};
  for (auto _ : state) {
    Document copy = doc.clone();
    auto outcome = copy.apply(command);
    if (!outcome) {
      state.SkipWithError(outcome.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_FillRegionCommand500Strokes)->Unit(benchmark::kMillisecond);

}  // namespace
