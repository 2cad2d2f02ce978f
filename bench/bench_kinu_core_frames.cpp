// Frame edits on a long layer and the load checks of a large document.
#include "frames.hpp"
#include "validate.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace kinu::core {
namespace {

constexpr std::uint32_t key_count = 10'000;
constexpr std::uint32_t key_spacing = 3;
constexpr std::size_t element_count = 10'000;
constexpr std::size_t elements_per_key = 10;

SharedElement path_element(std::uint64_t id) {
  auto element = std::make_shared<Element>(Element{VectorPath{}});
  auto& path = std::get<VectorPath>(element->type);
  path.id = ElementId{id};
  auto& contour = path.contours.emplace_back();
  for (std::uint32_t n = 0; n < 8; ++n)
    contour.nodes.push_back(PathNode{n, {n * 1.0, n * 2.0}, {}, {1, 1}, 1.0f});
  contour.closed = true;
  path.stroke.emplace();
  return element;
}

// 10,000 keys, one every three frames, each holding one path.
Layer long_layer() {
  Layer layer;
  layer.id = LayerId{1};
  layer.name = "Long";
  layer.length = key_count * key_spacing;
  for (std::uint32_t k = 0; k < key_count; ++k) {
    auto key = std::make_shared<Keyframe>();
    key->elements.push_back(path_element(10 + k));
    layer.keys.emplace(k * key_spacing, std::move(key));
  }
  return layer;
}

// Each edit shifts the keys of the layer's second half; the layer grows by two frames a run.
void InsertFrames(benchmark::State& state) {
  Layer layer = long_layer();
  for (auto _ : state) {
    frames::insert_frames(layer, layer.length / 2, 2);
    benchmark::DoNotOptimize(layer.keys.size());
  }
}
BENCHMARK(InsertFrames)->Unit(benchmark::kMicrosecond);

// Removal goes through the per-frame table; the frames are put back outside the timing.
void RemoveFrames(benchmark::State& state) {
  Layer layer = long_layer();
  for (auto _ : state) {
    state.PauseTiming();
    frames::insert_frames(layer, layer.length / 2, 2);
    state.ResumeTiming();
    frames::remove_frames(layer, layer.length / 2, 2);
    benchmark::DoNotOptimize(layer.keys.size());
  }
}
BENCHMARK(RemoveFrames)->Unit(benchmark::kMicrosecond);

// 10,000 path elements, ten to a key, spread over ten layers.
Document large_document() {
  Document doc;
  doc.name = "Large";
  doc.stage.width = 1920;
  doc.stage.height = 1080;
  std::uint64_t next = 1;
  const std::size_t layers = 10;
  const std::size_t keys_per_layer = element_count / elements_per_key / layers;
  for (std::size_t l = 0; l < layers; ++l) {
    auto layer = std::make_shared<Layer>();
    layer->id = LayerId{next++};
    layer->name = "Layer " + std::to_string(l + 1);
    layer->length = static_cast<std::uint32_t>(keys_per_layer);
    for (std::size_t k = 0; k < keys_per_layer; ++k) {
      auto key = std::make_shared<Keyframe>();
      for (std::size_t e = 0; e < elements_per_key; ++e)
        key->elements.push_back(path_element(next++));
      layer->keys.emplace(static_cast<std::uint32_t>(k), std::move(key));
    }
    doc.root.layers.push_back(std::move(layer));
  }
  doc.next_id = next;
  return doc;
}

void ValidateDocument(benchmark::State& state) {
  const Document doc = large_document();
  for (auto _ : state) {
    auto problems = validate_document(doc);
    benchmark::DoNotOptimize(problems.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(element_count));
}
BENCHMARK(ValidateDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinu::core
