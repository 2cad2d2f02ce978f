// Throughput of document.json writing and reading on a document of about 100 MB, beside the
// JSON layer's raw speed on the same text: a syntax pass, a value tree, and writing that tree;
// and the reading beside an independent fast JSON reader that builds its own document of the same
// text in the same run (`x_reference`: the reader's processor time over the reference's with its
// memory kept, the goal at most 2; `x_fresh_reference` the same against a reference that starts
// each read with new memory, as the document reader does; `x_kept_reference` the reader's later
// reads, whose memory the allocator kept from the read before, against the kept reference). On
// this machine the first touch of a fresh page costs tens of microseconds, so a first read, which
// touches the whole model's memory fresh, is mostly page faults.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "codec/document.hpp"
#include "json.hpp"
#include "page_faults.hpp"

namespace {

using namespace kinu::core;

constexpr std::size_t target_bytes = 100u << 20;
constexpr std::size_t paths_per_key = 20;
constexpr std::size_t keys_per_layer = 50;
constexpr std::uint32_t nodes_per_path = 24;
constexpr std::size_t samples_per_path = 64;

// A brush stroke as drawing leaves it: a closed outline of curved nodes, a solid fill, the
// pen samples it was fitted from.
SharedElement brush_stroke(std::uint64_t id, double seed) {
  auto element = std::make_shared<Element>();
  VectorPath& p = element->type.emplace<VectorPath>();
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  for (std::uint32_t i = 0; i < nodes_per_path; ++i) {
    const double t = seed + i * 0.37;
    c.nodes.push_back(
        PathNode{i, {t * 13.1, t * 7.3}, {-t * 0.11, 0.25}, {t * 0.13, -0.5}, 1.0f + i * 0.01f});
  }
  p.contours.push_back(std::move(c));
  p.fill.emplace().kind = Paint::Solid{Rgba8{20, 40, 60, 255}};
  auto samples = std::make_shared<PenSamples>();
  for (std::size_t i = 0; i < samples_per_path; ++i) {
    const double t = seed + static_cast<double>(i) * 0.05;
    samples->push_back(
        PenSample{t * 3.3, t * 1.7, 0.5f + static_cast<float>(i) * 0.001f, 0.1f, -0.2f, t * 16.0});
  }
  p.samples = std::move(samples);
  return element;
}

const Document& large_document() {
  static const Document doc = [] {
    Document d = Document::create("Benchmark \"document\"", 1920, 1080, 24, 1);
    d.root.layers.clear();
    std::uint64_t id = 1;
    Layer first =
        Layer::create(LayerId{id++}, "Strokes", LayerKind::Normal, Rgba8{79, 143, 255, 255},
                      static_cast<std::uint32_t>(keys_per_layer));
    for (std::size_t k = 0; k < keys_per_layer; ++k) {
      Keyframe key;
      for (std::size_t e = 0; e < paths_per_key; ++e) {
        key.elements.push_back(brush_stroke(id, static_cast<double>(id)));
        ++id;
      }
      first.keys[static_cast<std::uint32_t>(k)] = std::make_shared<Keyframe>(std::move(key));
    }
    d.root.layers.push_back(std::make_shared<Layer>(std::move(first)));
    std::string one_layer;
    kinu::io::write_document_json(d, one_layer);
    // Further layers share the first one's keyframes in memory; the text spells each out.
    for (std::size_t n = 1; n < target_bytes / one_layer.size(); ++n) {
      Layer copy = *d.root.layers[0];
      copy.id = LayerId{id++};
      d.root.layers.push_back(std::make_shared<Layer>(std::move(copy)));
    }
    d.next_id = id;
    return d;
  }();
  return doc;
}

const std::string& large_text() {
  static const std::string text = [] {
    std::string out;
    kinu::io::write_document_json(large_document(), out);
    return out;
  }();
  return text;
}

void BM_CodecWrite(benchmark::State& state) {
  const Document& doc = large_document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    kinu::io::write_document_json(doc, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// This thread's processor time in seconds, the time of page faults included: on a loaded
// machine a read and its reference are compared by the work each does, not by when the system
// let them run.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of one read of the text by the independent reader into its document, the
// best of a few: with `kept`, its parser (and so its memory) is kept from read to read; otherwise
// each read starts with a new one, as the document reader starts with fresh memory.
double reference_read_seconds(bool kept) {
  constexpr int reads = 3;
  static const simdjson::padded_string padded(large_text());
  static simdjson::dom::parser kept_parser;
  double best = 1e9;
  for (int k = 0; k < reads; ++k) {
    const double start = thread_seconds();
    simdjson::dom::parser fresh;
    simdjson::dom::element root;
    if ((kept ? kept_parser : fresh).parse(padded).get(root) != simdjson::SUCCESS) return 0.0;
    benchmark::DoNotOptimize(root);
    best = std::min(best, thread_seconds() - start);
  }
  return best;
}

void BM_CodecRead(benchmark::State& state) {
  const std::string& text = large_text();
  const double kept_before = reference_read_seconds(true),
               fresh_before = reference_read_seconds(false);
  const double faults = kinu::bench::minor_faults();
  const double start = thread_seconds();
  for (auto _ : state) {
    auto doc = kinu::io::parse_document_json(text);
    if (!doc) state.SkipWithError(doc.error().text().c_str());
    benchmark::DoNotOptimize(doc);
  }
  const double reads =
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double read = (thread_seconds() - start) / reads;
  const double read_faults = (kinu::bench::minor_faults() - faults) / reads;
  // Later reads in the same process, each after the one before has given its memory back.
  double later = 1e9;
  for (int k = 0; k < 2; ++k) {
    const double t = thread_seconds();
    {
      auto doc = kinu::io::parse_document_json(text);
      benchmark::DoNotOptimize(doc);
    }
    later = std::min(later, thread_seconds() - t);
  }
  const double kept = std::min(kept_before, reference_read_seconds(true));
  const double fresh = std::min(fresh_before, reference_read_seconds(false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["cpu_MB/s"] = static_cast<double>(text.size()) / read / 1e6;
  state.counters["faults/read"] = read_faults;
  state.counters["x_reference"] = read / kept;
  state.counters["x_fresh_reference"] = read / fresh;
  state.counters["x_kept_reference"] = later / kept;
  state.counters["reference_MB/s"] = static_cast<double>(text.size()) / kept / 1e6;
}

// The independent reader alone, for its own figure.
void BM_ReferenceRead(benchmark::State& state) {
  const simdjson::padded_string padded(large_text());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * padded.size()));
}

void BM_RawSyntaxPass(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    json::Reader r(text);
    if (!r.skip_value()) state.SkipWithError("not JSON");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_RawValueTree(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    if (!v) state.SkipWithError(v.error().text().c_str());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

const json::Value& large_tree() {
  static const json::Value tree = [] {
    json::Reader r(large_text());
    return *r.read_value(json::KeyOrder::text);
  }();
  return tree;
}

void BM_RawTreeWrite(benchmark::State& state) {
  const json::Value& tree = large_tree();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = json::write(tree);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

BENCHMARK(BM_CodecWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawSyntaxPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawValueTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTreeWrite)->Unit(benchmark::kMillisecond);
