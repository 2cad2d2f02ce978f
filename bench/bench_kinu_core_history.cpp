// The undo history on a document of 10,000 elements: 500 edits (renames, or brush strokes),
// then undone and redone. The
// counters set the memory the snapshots hold beside the document's own size, so that sharing
// (not copying) shows. And 500 brush strokes on one key of all 10,000 elements, whose steps
// each keep a copy of its element list: the heap's growth beside the bound of 1.1 element
// references per element per step.
#include "history.hpp"
#include "kinu_core_bench_elements.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kinu::core {
namespace {

constexpr std::uint64_t history_elements = 10'000;
constexpr int edit_count = 500;
constexpr std::size_t history_layers = 20;
constexpr int pen_samples_per_stroke = 24;

Document big_document() {
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  std::uint64_t id = 1;
  for (std::size_t l = 0; l < history_layers; ++l) {
    auto layer = std::make_shared<Layer>(Layer::new_default(LayerId{id++}));
    auto key = std::make_shared<Keyframe>();
    for (std::uint64_t e = 0; e < history_elements / history_layers; ++e)
      key->elements.push_back(bench::stroke(id++));
    layer->keys[0] = key;
    doc.root.layers.push_back(layer);
  }
  doc.next_id = id;
  return doc;
}

long peak_rss_kib() {
#ifndef _WIN32
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
#else
  return 0;
#endif
}

// Built once: the benchmark body runs several times, and the peak grows only on the first.
struct Fixture {
  long rss_document = 0;
  long rss_history = 0;
  Document doc;
};
Fixture& fixture() {
  static Fixture f = [] {
    Fixture out;
    const long before = peak_rss_kib();
    out.doc = big_document();
    out.rss_document = peak_rss_kib() - before;
    return out;
  }();
  return f;
}

// A rename touches one layer; the other layers and all elements stay shared.
Command rename_edit(const Document& doc, int i) {
  const LayerId layer = doc.root.layers[static_cast<std::size_t>(i) % history_layers]->id;
  return Command::LayerRename{TimelineRef::root(), layer, "Layer " + std::to_string(i)};
}

// A short pen stroke, the `i`th, added on top of the layer's first frame.
Command stroke_on(LayerId layer, int i) {
  PenSamples samples;
  for (int s = 0; s < pen_samples_per_stroke; ++s) {
    samples.push_back(PenSample{10.0 + s * 2.0, 20.0 + i % 50 + s * 0.5, 0.6f, 0, 0, s * 8.0});
  }
  BrushSettings brush;
  brush.size = 4.0;
  return Command::BrushStroke{TimelineRef::root(), layer, 0, std::move(samples), brush};
}

// A stroke on one of the layers in turn: its key and element list are copied, the other
// elements are shared.
Command stroke_edit(const Document& doc, int i) {
  return stroke_on(doc.root.layers[static_cast<std::size_t>(i) % history_layers]->id, i);
}

void run_history(benchmark::State& state, Command (*edit)(const Document&, int)) {
  Fixture& f = fixture();
  const Document& doc = f.doc;
  long rss_history = 0;
  for (auto _ : state) {
    History history(doc);
    const long start = peak_rss_kib();
    for (int i = 0; i < edit_count; ++i) {
      auto r = history.apply(edit(doc, i));
      if (!r) {
        state.SkipWithError(r.error().text.c_str());
        return;
      }
    }
    while (history.undo()) {}
    while (history.redo()) {}
    rss_history = std::max(rss_history, peak_rss_kib() - start);
    benchmark::DoNotOptimize(history.document());
  }
  state.counters["document_peak_rss_kib"] = static_cast<double>(f.rss_document);
  state.counters["history_peak_rss_kib"] = static_cast<double>(rss_history);
}

void BM_HistoryRenames(benchmark::State& state) { run_history(state, rename_edit); }
BENCHMARK(BM_HistoryRenames)->Unit(benchmark::kMillisecond);

void BM_HistoryBrushStrokes(benchmark::State& state) { run_history(state, stroke_edit); }
BENCHMARK(BM_HistoryBrushStrokes)->Unit(benchmark::kMillisecond);

// One element reference (a shared pointer) per element per step, and the allowance above it.
constexpr double element_reference_bytes = 16;
constexpr double step_growth_allowance = 1.1;

Document one_key_document() {
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  std::uint64_t id = doc.next_id;
  auto key = std::make_shared<Keyframe>();
  key->elements.reserve(history_elements);
  for (std::uint64_t e = 0; e < history_elements; ++e) key->elements.push_back(bench::stroke(id++));
  shared_layer_mut(doc.root.layers.front()).keys[0] = std::move(key);
  doc.next_id = id;
  return doc;
}

// The bytes the allocator has handed out and not had back, in its arenas and its mapped blocks.
double heap_in_use_bytes() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
#else
  return 0;
#endif
}

void BM_HistoryDrawingStepsOnOneKeyframe(benchmark::State& state) {
  static const Document doc = one_key_document();
  const LayerId layer = doc.root.layers.front()->id;
  double growth = 0;
  for (auto _ : state) {
    History history(doc);
    const double before = heap_in_use_bytes();
    for (int i = 0; i < edit_count; ++i) {
      if (auto r = history.apply(stroke_on(layer, i)); !r) {
        state.SkipWithError(r.error().text.c_str());
        return;
      }
    }
    growth = std::max(growth, heap_in_use_bytes() - before);
    benchmark::DoNotOptimize(history.document());
  }
  const double bound = step_growth_allowance * edit_count * static_cast<double>(history_elements) *
                       element_reference_bytes;
  state.counters["heap_growth_mb"] = growth / 1e6;
  state.counters["bound_mb"] = bound / 1e6;
  state.counters["growth_per_step_kb"] = growth / edit_count / 1e3;
}
BENCHMARK(BM_HistoryDrawingStepsOnOneKeyframe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kinu::core
