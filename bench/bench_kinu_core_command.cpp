// Applying a layer rename and a frame insertion the way the history does (copy the document,
// apply to the copy): the cost follows the touched layer, not the number of elements elsewhere;
// and a rename or a lock whose cost does not follow the layer's number of keys either.
#include "command.hpp"
#include "kinu_core_bench_elements.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kinu::core;

constexpr std::size_t layer_count = 100;
constexpr std::uint32_t frames_per_key = 10;
constexpr std::size_t elements_per_touched_key = 10;
constexpr std::uint32_t other_keys = 10;

using bench::stroke;

SharedLayer layer_of(std::uint64_t& next, std::uint32_t keys, std::size_t per_key) {
  auto layer = std::make_shared<Layer>(Layer::create(LayerId{next++}, "Layer", LayerKind::Normal,
                                                     {0, 0, 0, 255}, keys * frames_per_key));
  for (std::uint32_t k = 0; k < keys; ++k) {
    auto key = std::make_shared<Keyframe>();
    for (std::size_t e = 0; e < per_key; ++e) key->elements.push_back(stroke(next++));
    layer->keys[k * frames_per_key] = key;
  }
  return layer;
}

// `total_elements` spread over 100 layers; the last layer, the one the commands touch, holds
// `touched_keys` keys of 10 elements whatever the total.
Document document_of(std::size_t total_elements, std::uint32_t touched_keys) {
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  std::uint64_t next = 1;
  const std::size_t touched = elements_per_touched_key * touched_keys;
  const std::size_t per_other_key = (total_elements - touched) / ((layer_count - 1) * other_keys);
  for (std::size_t l = 0; l + 1 < layer_count; ++l)
    doc.root.layers.push_back(layer_of(next, other_keys, per_other_key));
  doc.root.layers.push_back(layer_of(next, touched_keys, elements_per_touched_key));
  doc.next_id = next;
  return doc;
}

void run(benchmark::State& state, const Document& original, const Command& command) {
  for (auto _ : state) {
    Document copy = original.clone();
    auto outcome = copy.apply(command);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(copy);
  }
  state.counters["elements"] = static_cast<double>(state.range(0));
  state.counters["touched_keys"] = static_cast<double>(state.range(1));
}

void BM_RenameLayer(benchmark::State& state) {
  const Document doc = document_of(static_cast<std::size_t>(state.range(0)),
                                   static_cast<std::uint32_t>(state.range(1)));
  run(state, doc, Command::LayerRename{{}, doc.root.layers.back()->id, "Renamed"});
}

// Frames inserted after the first key move every later key of the touched layer.
void BM_InsertFrames(benchmark::State& state) {
  const Document doc = document_of(static_cast<std::size_t>(state.range(0)),
                                   static_cast<std::uint32_t>(state.range(1)));
  run(state, doc, Command::InsertFrames{{}, {doc.root.layers.back()->id}, 1, 5});
}

// One layer of `keys` keys holding one stroke each.
Document keyed_document(std::uint32_t keys) {
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  std::uint64_t next = 1;
  doc.root.layers.push_back(layer_of(next, keys, 1));
  doc.next_id = next;
  return doc;
}

// A layer-record edit as the history makes it: copy, apply, then the equality that tells
// whether the copy changed. Arguments: 0 renames, 1 locks; the number of keys on the layer.
void BM_LayerRecordEdit(benchmark::State& state) {
  const Document doc = keyed_document(static_cast<std::uint32_t>(state.range(1)));
  const LayerId id = doc.root.layers.front()->id;
  Command::LayerSetProps lock;
  lock.layer = id;
  lock.locked = true;
  const Command command =
      state.range(0) == 0 ? Command{Command::LayerRename{{}, id, "Renamed"}} : Command{lock};
  for (auto _ : state) {
    Document copy = doc.clone();
    auto outcome = copy.apply(command);
    const bool changed = !Document::eq(copy, doc);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(changed);
    benchmark::DoNotOptimize(copy);
  }
  state.SetLabel(state.range(0) == 0 ? "rename" : "lock");
}

// Two document sizes with the same touched layer, then a touched layer ten times larger.
void sizes(benchmark::internal::Benchmark* b) {
  b->Args({10'000, 10})->Args({100'000, 10})->Args({100'000, 100});
}

BENCHMARK(BM_RenameLayer)->Apply(sizes);
BENCHMARK(BM_InsertFrames)->Apply(sizes);
BENCHMARK(BM_LayerRecordEdit)
    ->ArgNames({"lock", "keys"})
    ->Args({0, 1})
    ->Args({0, 1000})
    ->Args({1, 1})
    ->Args({1, 1000});

}  // namespace
