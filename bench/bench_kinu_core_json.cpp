// Throughput of the JSON layer and the document's JSON form on a document of about 100 MB of
// compact text, beside a plain byte copy of the same text as the limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "json.hpp"
#include "model.hpp"
#include "model_json.hpp"

namespace {

using namespace kinu::core;

constexpr std::size_t target_bytes = 100u << 20;
constexpr std::size_t nodes_per_path = 40;
constexpr std::size_t paths_per_key = 20;
constexpr std::size_t keys_per_layer = 50;

// A brush-stroke path: a closed contour of curved nodes, a fill and the pen samples it was
// drawn from, the element that makes up most of a large document.json.
SharedElement stroke_path(std::uint64_t id, std::uint32_t& seed) {
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  auto element = std::make_shared<Element>(Element{VectorPath{}});
  VectorPath& path = std::get<VectorPath>(element->type);
  path.id = ElementId{id};
  Contour contour;
  contour.closed = true;
  auto samples = std::make_shared<PenSamples>();
  for (std::size_t n = 0; n < nodes_per_path; ++n) {
    const Pt p{next() * 1920.0, next() * 1080.0};
    contour.nodes.push_back(PathNode{static_cast<std::uint32_t>(n),
                                     p,
                                     {next() * 20 - 10, next() * 20 - 10},
                                     {next() * 20 - 10, next() * 20 - 10},
                                     static_cast<float>(0.5 + next())});
    samples->push_back(PenSample{p.x, p.y, static_cast<float>(next()), 0.0f, 0.0f,
                                 static_cast<double>(n) * 16.6667});
  }
  path.contours.push_back(std::move(contour));
  path.fill.emplace().kind = Paint::Solid{Rgba8{255, 128, 0, 128}};
  path.samples = std::move(samples);
  return element;
}

Document make_document(std::size_t paths) {
  Document doc;
  doc.name = "Benchmark";
  doc.stage.width = 1920;
  doc.stage.height = 1080;
  doc.stage.background = Rgba8{255, 255, 255, 255};
  std::uint64_t id = 1;
  std::uint32_t seed = 12345;
  for (std::size_t made = 0; made < paths;) {
    auto layer = std::make_shared<Layer>();
    layer->id = LayerId{id++};
    layer->name = "Layer";
    layer->color = Rgba8{79, 128, 255, 255};
    for (std::size_t k = 0; k < keys_per_layer && made < paths; ++k) {
      auto key = std::make_shared<Keyframe>();
      for (std::size_t p = 0; p < paths_per_key && made < paths; ++p, ++made)
        key->elements.push_back(stroke_path(id++, seed));
      layer->keys.emplace(static_cast<std::uint32_t>(k * 3), key);
    }
    layer->length = keys_per_layer * 3;
    doc.root.layers.push_back(layer);
  }
  doc.next_id = id;
  return doc;
}

struct Fixture {
  Document doc;
  std::string text;
  json::Value tree;

  Fixture() {
    std::string probe;
    write_compact_json(probe, make_document(100));
    doc = make_document(100 * target_bytes / probe.size());
    write_compact_json(text, doc);
    tree = *json::parse(text);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void set_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
}

void BM_ByteCopy(benchmark::State& state) {
  const std::string& text = fixture().text;
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, text.size());
}

// The document reader: the pull reader in text order straight into the records, no tree.
void BM_ReadDocument(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    json::Reader reader(text);
    auto doc = read_json<Document>(reader);
    benchmark::DoNotOptimize(doc);
  }
  set_bytes(state, text.size());
}

// Only checking the syntax, as a skipped value is.
void BM_SkipDocument(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    json::Reader reader(text);
    auto ok = reader.skip_value();
    benchmark::DoNotOptimize(ok);
  }
  set_bytes(state, text.size());
}

// A whole value tree, as payloads are read (keys sorted, last repeated key kept).
void BM_ParseTree(benchmark::State& state) {
  const std::string& text = fixture().text;
  for (auto _ : state) {
    auto tree = json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  set_bytes(state, text.size());
}

// The compact writer from the records, as document.json and the fingerprint are written.
void BM_WriteDocument(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out;
  out.reserve(f.text.size());
  for (auto _ : state) {
    out.clear();
    write_compact_json(out, f.doc);
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, out.size());
}

void BM_WriteTree(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out;
  out.reserve(f.text.size());
  for (auto _ : state) {
    out.clear();
    json::Writer w(out);
    w.value(f.tree);
    benchmark::DoNotOptimize(out.data());
  }
  set_bytes(state, out.size());
}

void BM_Fingerprint(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.doc.fingerprint());
  set_bytes(state, f.text.size());
}

BENCHMARK(BM_ByteCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

}  // namespace
