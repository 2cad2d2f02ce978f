// Evaluating frames: a busy document of tweened layers with nested symbols, and instances deep in
// long movie-clip timelines, where the appearance clock must stay cheap to scrub.
#include "eval.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace kinu::core {
namespace {

constexpr std::uint32_t layer_count = 20;
constexpr std::uint32_t elements_per_layer = 50;  // half instances, half paths
constexpr std::uint32_t tween_end_frame = 24;
constexpr std::uint64_t nested_symbol_id = 1;

// Built in place: a path record moved into the element variant trips a false uninitialised warning.
SharedElement square(std::uint64_t id, double x, double side) {
  auto element = std::make_shared<Element>(Element{VectorPath{}});
  auto& p = std::get<VectorPath>(element->type);
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  c.nodes = {PathNode{0, {x, 0}, {}, {}, 1}, PathNode{1, {x + side, 0}, {}, {}, 1},
             PathNode{2, {x + side, side}, {}, {}, 1}, PathNode{3, {x, side}, {}, {}, 1}};
  p.contours.push_back(c);
  p.fill = Paint{Paint::Solid{{255, 0, 0, 255}}};
  return element;
}

SharedElement instance(std::uint64_t id, std::uint64_t link, std::uint64_t symbol, double x,
                       LoopMode mode) {
  SymbolInstance inst;
  inst.id = ElementId{id};
  inst.link = link;
  inst.symbol = SymbolId{symbol};
  inst.xform.x = x;
  inst.loop_mode = mode;
  return std::make_shared<Element>(Element{inst});
}

SharedLayer make_layer(std::uint64_t id, std::uint32_t length) {
  return std::make_shared<Layer>(Layer::create(LayerId{id}, "Layer " + std::to_string(id),
                                               LayerKind::Normal, {0, 0, 0, 255}, length));
}

// 20 layers of 50 elements, every instance placing a two-square graphic symbol. Tweened, even
// layers tween their 25 instances classically and odd layers morph their 25 paths; still, the
// same elements stand on keys without tweens.
Document busy_document(bool tweened = true) {
  Document doc = Document::create("Busy", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  auto sym = std::make_shared<SymbolDef>();
  sym->id = SymbolId{nested_symbol_id};
  sym->name = "Pair";
  auto inner = make_layer(2, 1);
  inner->keys[0]->elements = {square(3, 0, 5), square(4, 10, 5)};
  sym->timeline.layers.push_back(inner);
  doc.symbols[sym->id] = sym;
  std::uint64_t next = 100;
  for (std::uint32_t l = 0; l < layer_count; ++l) {
    auto layer = make_layer(next++, tween_end_frame + 1);
    auto start = std::make_shared<Keyframe>();
    auto end = std::make_shared<Keyframe>();
    if (tweened)
      start->tween =
          Tween{l % 2 == 0 ? TweenKind::Classic : TweenKind::Shape, Ease{Ease::QuadInOut{}}, {}};
    for (std::uint32_t e = 0; e < elements_per_layer / 2; ++e) {
      start->elements.push_back(instance(next, e + 1, nested_symbol_id, e * 10.0, LoopMode::Loop));
      end->elements.push_back(
          instance(next + 1, e + 1, nested_symbol_id, e * 10.0 + 300, LoopMode::Loop));
      start->elements.push_back(square(next + 2, e * 10.0, 8));
      end->elements.push_back(square(next + 3, e * 10.0, 16));
      next += 4;
    }
    layer->keys[0] = start;
    layer->keys[tween_end_frame] = end;
    doc.root.layers.push_back(layer);
  }
  doc.next_id = next;
  return doc;
}

void EvaluateBusyFrame(benchmark::State& state) {
  const Document doc = busy_document();
  for (auto _ : state) {
    EvalScene scene = evaluate(doc, TimelineRef::root(), tween_end_frame / 2, {});
    benchmark::DoNotOptimize(scene.items.data());
  }
}
BENCHMARK(EvaluateBusyFrame)->Unit(benchmark::kMicrosecond);

// The frame loop's form: one scene whose storage every frame reuses (the goal: under 0.1 ms).
void EvaluateBusyFrameReused(benchmark::State& state) {
  const Document doc = busy_document();
  EvalScene scene;
  for (auto _ : state) {
    evaluate_into(scene, doc, TimelineRef::root(), tween_end_frame / 2, {});
    benchmark::DoNotOptimize(scene.items.data());
  }
}
BENCHMARK(EvaluateBusyFrameReused)->Unit(benchmark::kMicrosecond);

// The same 1,000 elements with nothing tweened: what remains is the walk and the scene's items,
// fresh per frame beside reused (the goal: under 0.1 ms reused).
void EvaluateStillFrame(benchmark::State& state) {
  const Document doc = busy_document(false);
  const bool reused = state.range(0) != 0;
  EvalScene scene;
  for (auto _ : state) {
    if (reused) {
      evaluate_into(scene, doc, TimelineRef::root(), tween_end_frame / 2, {});
    } else {
      scene = evaluate(doc, TimelineRef::root(), tween_end_frame / 2, {});
    }
    benchmark::DoNotOptimize(scene.items.data());
  }
  state.counters["items"] = static_cast<double>(scene.items.size());
}
BENCHMARK(EvaluateStillFrame)->ArgName("reused")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t long_clip_frames = 100'000;
constexpr std::uint32_t inner_key_spacing = 10;

// The main timeline places a movie clip of 100,000 frames; its layer places a short movie clip
// on a key every ten frames. With `graphic_wrapper` the short clip sits inside a play-once
// graphic symbol, whose appearance is found by the backward search.
Document long_clip_document(bool graphic_wrapper) {
  Document doc = Document::create("Long", 640, 480, 24, 1);
  doc.root.layers.clear();
  auto shortclip = std::make_shared<SymbolDef>();
  shortclip->id = SymbolId{1};
  shortclip->name = "Blink";
  shortclip->kind = SymbolKind::MovieClip;
  auto blink = make_layer(2, 4);
  for (std::uint32_t f = 0; f < 4; ++f) {
    blink->keys[f] = std::make_shared<Keyframe>();
    blink->keys[f]->elements = {square(10 + f, f, 5)};
  }
  shortclip->timeline.layers.push_back(blink);
  doc.symbols[shortclip->id] = shortclip;

  auto wrapper = std::make_shared<SymbolDef>();
  wrapper->id = SymbolId{3};
  wrapper->name = "Wrapper";
  auto wrap_layer = make_layer(4, 8);
  wrap_layer->keys[0]->elements = {instance(5, 0, 1, 0, LoopMode::Loop)};
  wrapper->timeline.layers.push_back(wrap_layer);
  doc.symbols[wrapper->id] = wrapper;

  auto longclip = std::make_shared<SymbolDef>();
  longclip->id = SymbolId{6};
  longclip->name = "Long";
  longclip->kind = SymbolKind::MovieClip;
  auto track = make_layer(7, long_clip_frames);
  std::uint64_t next = 100;
  for (std::uint32_t f = 0; f < long_clip_frames; f += inner_key_spacing) {
    auto key = std::make_shared<Keyframe>();
    key->elements = {graphic_wrapper ? instance(next++, 0, 3, 0, LoopMode::PlayOnce)
                                     : instance(next++, 0, 1, 0, LoopMode::Loop)};
    track->keys[f] = key;
  }
  longclip->timeline.layers.push_back(track);
  doc.symbols[longclip->id] = longclip;

  auto main = make_layer(8, long_clip_frames);
  main->keys[0]->elements = {instance(9, 0, 6, 0, LoopMode::Loop)};
  doc.root.layers.push_back(main);
  doc.next_id = next;
  return doc;
}

void EvaluateDeepInLongClip(benchmark::State& state) {
  const Document doc = long_clip_document(state.range(0) != 0);
  const auto frame = static_cast<std::uint32_t>(long_clip_frames - 7);
  for (auto _ : state) {
    EvalScene scene = evaluate(doc, TimelineRef::root(), frame, {});
    benchmark::DoNotOptimize(scene.items.data());
  }
}
BENCHMARK(EvaluateDeepInLongClip)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kinu::core
