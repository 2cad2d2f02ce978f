// Small documents for the stage picture's tests: filled squares, keys, and a square symbol whose
// instance is tweened across the stage.
#pragma once

#include <cstdint>
#include <memory>

#include "model.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::fixture {

// Preferences of the Modern workspace.
inline prefs::Prefs modern_stage_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Modern;
  return p;
}

inline core::SharedElement square(std::uint64_t id, double x, double y, double side,
                                  core::Rgba8 colour) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  p.contours.push_back(
      {{core::PathNode{0, {x, y}, {}, {}, 1.0f}, core::PathNode{1, {x + side, y}, {}, {}, 1.0f},
        core::PathNode{2, {x + side, y + side}, {}, {}, 1.0f},
        core::PathNode{3, {x, y + side}, {}, {}, 1.0f}},
       true});
  p.fill = core::Paint{core::Paint::Solid{colour}};
  return std::make_shared<core::Element>(core::Element{std::move(p)});
}

inline core::SharedKeyframe key_of(core::ElementList elements) {
  auto k = std::make_shared<core::Keyframe>();
  k->elements = std::move(elements);
  return k;
}

// An instance of the symbol placed at (x, y), paired with the next key's by link 1.
inline core::SharedElement instance_at(std::uint64_t id, core::SymbolId symbol, double x,
                                       double y) {
  core::SymbolInstance inst;
  inst.id = core::ElementId{id};
  inst.link = 1;
  inst.symbol = symbol;
  inst.xform.x = x;
  inst.xform.y = y;
  return std::make_shared<core::Element>(core::Element{inst});
}

struct TweenedBox {
  std::uint32_t width = 40, height = 30;  // the stage
  core::Rgba8 background{255, 255, 255, 255};
  double side = 10;
  core::Rgba8 colour{200, 30, 30, 255};
  core::Pt from{5, 5};  // at frame 0
  core::Pt to{25, 15};
  std::uint32_t to_frame = 4;
  std::uint32_t length = 6;
};

// Symbol 50 holds one square of `side`; layer 1 tweens an instance of it (ids 10 and 11) from
// `from` at frame 0 to `to` at `to_frame`.
inline core::Document tweened_box_document(const TweenedBox& b) {
  core::Document doc = core::Document::create("Tween", b.width, b.height, 24, 1);
  doc.stage.background = b.background;
  auto symbol = std::make_shared<core::SymbolDef>();
  symbol->id = core::SymbolId{50};
  symbol->name = "Box";
  auto inner = std::make_shared<core::Layer>(core::Layer::create(
      core::LayerId{51}, "Layer 1", core::LayerKind::Normal, {1, 2, 3, 255}, 1));
  inner->keys[0] = key_of({square(52, 0, 0, b.side, b.colour)});
  symbol->timeline.layers.push_back(inner);
  doc.symbols.emplace(symbol->id, symbol);

  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  layer.length = b.length;
  layer.keys.clear();
  auto first = key_of({instance_at(10, symbol->id, b.from.x, b.from.y)});
  first->tween = core::Tween{};
  layer.keys[0] = first;
  layer.keys[b.to_frame] = key_of({instance_at(11, symbol->id, b.to.x, b.to.y)});
  doc.next_id = 100;
  return doc;
}

}  // namespace kinu::app::fixture
