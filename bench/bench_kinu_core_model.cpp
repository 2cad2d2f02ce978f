// Copying a document, editing one element of the copy and comparing it with the original:
// the cost follows the records the edit copied, not the number of untouched elements.
#include "model.hpp"
#include "kinu_core_bench_elements.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace kinu::core;

constexpr std::size_t model_layer_count = 100;
constexpr std::uint32_t model_keys_per_layer = 10;
// The edited layer, the last one, is the same at every size; the layers above it carry the rest,
// so every comparison must pass all of them before it reaches the change.
constexpr std::size_t elements_per_edited_key = 10;

using bench::stroke;

Document document_of(std::size_t total_elements) {
  Document doc = Document::create("Bench", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  std::uint64_t next = 1;
  const std::size_t edited = elements_per_edited_key * model_keys_per_layer;
  const std::size_t per_other_key =
      (total_elements - edited) / ((model_layer_count - 1) * model_keys_per_layer);
  for (std::size_t l = 0; l < model_layer_count; ++l) {
    auto layer = std::make_shared<Layer>(Layer::create(LayerId{next++}, "Layer", LayerKind::Normal,
                                                       {0, 0, 0, 255}, model_keys_per_layer * 10));
    const std::size_t per_key =
        l == model_layer_count - 1 ? elements_per_edited_key : per_other_key;
    for (std::uint32_t k = 0; k < model_keys_per_layer; ++k) {
      auto key = std::make_shared<Keyframe>();
      for (std::size_t e = 0; e < per_key; ++e) key->elements.push_back(stroke(next++));
      layer->keys[k * 10] = key;
    }
    doc.root.layers.push_back(layer);
  }
  doc.next_id = next;
  return doc;
}

void nudge_one_element(Document& doc) {
  Layer& layer = shared_layer_mut(doc.root.layers.back());
  Keyframe& key = shared_keyframe_mut(layer.keys.mut().at(0));
  std::get<VectorPath>(shared_element_mut(key.elements[3]).type).contours[0].nodes[2].p.x += 1;
}

using Equality = bool (*)(const Document&, const Document&);

void BM_CopyEditCompare(benchmark::State& state, Equality equal) {
  const Document original = document_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Document copy = original.clone();
    nudge_one_element(copy);
    const bool same = equal(original, copy);
    benchmark::DoNotOptimize(same);
  }
  state.counters["elements"] = static_cast<double>(state.range(0));
}
BENCHMARK_CAPTURE(BM_CopyEditCompare, eq, &Document::eq)->Arg(10'000)->Arg(100'000);
// The saved-file comparison reads every untouched layer, for contrast: it grows with the drawing.
BENCHMARK_CAPTURE(BM_CopyEditCompare, eq_saved, &Document::eq_saved)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
