// Small documents for the evaluation and picking tests: squares, instances, and symbols that
// show which of their frames is on view.
#pragma once

#include "eval.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kinu::core::eval_fixture {

// Frame f of a counter symbol shows a square whose element id is counter_base + f.
inline constexpr std::uint64_t counter_base = 1000;

inline Document empty_doc() {
  Document doc = Document::create("Eval", 200, 100, 24, 1);
  doc.root.layers.clear();
  return doc;
}

// A filled, stroke-less square of side 10 at (x, 0).
inline SharedElement square_el(std::uint64_t id, double x, double side = 10) {
  VectorPath p;
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  c.nodes = {PathNode{0, {x, 0}, {}, {}, 1}, PathNode{1, {x + side, 0}, {}, {}, 1},
             PathNode{2, {x + side, side}, {}, {}, 1}, PathNode{3, {x, side}, {}, {}, 1}};
  p.contours.push_back(c);
  p.fill = Paint{Paint::Solid{{255, 0, 0, 255}}};
  return std::make_shared<Element>(Element{std::move(p)});
}

inline SharedElement instance_el(std::uint64_t id, std::uint64_t symbol, LoopMode mode,
                                 std::uint32_t first_frame) {
  SymbolInstance inst;
  inst.id = ElementId{id};
  inst.symbol = SymbolId{symbol};
  inst.loop_mode = mode;
  inst.first_frame = first_frame;
  return std::make_shared<Element>(Element{inst});
}

inline SharedKeyframe key(ElementList elements) {
  auto k = std::make_shared<Keyframe>();
  k->elements = std::move(elements);
  return k;
}

inline SharedLayer add_layer(LayerList& layers, std::uint64_t id, std::string name,
                             std::uint32_t length, LayerKind kind = LayerKind::Normal) {
  auto l = std::make_shared<Layer>(
      Layer::create(LayerId{id}, std::move(name), kind, {1, 2, 3, 255}, length));
  layers.push_back(l);
  return l;
}

inline void add_counter_symbol(Document& doc, std::uint64_t id, SymbolKind kind,
                               std::uint32_t length) {
  auto sym = std::make_shared<SymbolDef>();
  sym->id = SymbolId{id};
  sym->name = "Counter";
  sym->kind = kind;
  auto layer = add_layer(sym->timeline.layers, id + 1, "Frames", length);
  for (std::uint32_t f = 0; f < length; ++f) layer->keys[f] = key({square_el(counter_base + f, 0)});
  doc.symbols[sym->id] = sym;
}

inline std::uint64_t shown_frame(const EvalItem& item) {
  return item.element->id().value - counter_base;
}

}  // namespace kinu::core::eval_fixture
