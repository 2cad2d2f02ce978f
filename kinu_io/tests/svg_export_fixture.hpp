// Small documents for the SVG writer and export tests: paths from point lists, layers, symbols
// and placed items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eval.hpp"
#include "model.hpp"
#include "project_fixture.hpp"

namespace kinu::io::testing {

inline core::PathNode at(double x, double y, core::Pt hi = {}, core::Pt ho = {}) {
  core::PathNode n;
  n.p = {x, y};
  n.hi = hi;
  n.ho = ho;
  return n;
}

inline core::Contour contour(std::vector<core::PathNode> nodes, bool closed) {
  return core::Contour{std::move(nodes), closed};
}

inline core::Paint solid(core::Rgba8 c) { return core::Paint{core::Paint::Solid{c}}; }

inline core::StrokeStyle plain_stroke(double width, core::Rgba8 c = {0, 0, 255, 255}) {
  core::StrokeStyle s;
  s.paint = solid(c);
  s.width = width;
  return s;
}

inline core::VectorPath path_of(std::uint64_t id, std::vector<core::Contour> contours,
                                std::optional<core::Paint> fill = solid({255, 0, 0, 255}),
                                std::optional<core::StrokeStyle> stroke = std::nullopt) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  p.contours = std::move(contours);
  p.fill = std::move(fill);
  p.stroke = std::move(stroke);
  return p;
}

inline core::Contour box(double x, double y, double w, double h) {
  return contour({at(x, y), at(x + w, y), at(x + w, y + h), at(x, y + h)}, true);
}

inline core::SharedElement element(core::VectorPath p) {
  return shared(core::Element{std::move(p)});
}

inline core::SharedLayer layer_of(std::uint64_t id, core::ElementList elements,
                                  std::uint32_t length = 1) {
  auto layer = std::make_shared<core::Layer>(core::Layer::create(
      core::LayerId{id}, "Layer " + std::to_string(id), core::LayerKind::Normal, {}, length));
  layer->keys[0] = keyframe(std::move(elements));
  return layer;
}

// A document of the given stage with these layers (the first on top) and no other.
inline core::Document doc_of(std::vector<core::SharedLayer> layers, std::uint32_t w = 100,
                             std::uint32_t h = 80, core::Rgba8 background = {51, 102, 153, 255}) {
  core::Document doc = core::Document::create("Frame", w, h, 24, 1);
  doc.root.layers = std::move(layers);
  doc.stage.background = background;
  doc.next_id = 10'000;
  return doc;
}

inline core::SharedSymbol symbol_of(std::uint64_t id, std::vector<core::SharedLayer> layers) {
  auto s = std::make_shared<core::SymbolDef>();
  s->id = core::SymbolId{id};
  s->name = "Symbol " + std::to_string(id);
  s->timeline.layers = std::move(layers);
  return s;
}

inline core::SharedElement instance_of(std::uint64_t id, std::uint64_t symbol,
                                       core::Xform xform = {},
                                       core::BlendMode blend = core::BlendMode::Normal) {
  core::SymbolInstance inst;
  inst.id = core::ElementId{id};
  inst.symbol = core::SymbolId{symbol};
  inst.xform = xform;
  inst.blend = blend;
  return shared(core::Element{inst});
}

inline core::SharedElement bitmap_of(std::uint64_t id, std::uint64_t asset,
                                     core::Xform xform = {}) {
  core::BitmapElement b;
  b.id = core::ElementId{id};
  b.asset = core::AssetId{asset};
  b.xform = xform;
  b.smooth = true;
  return shared(core::Element{b});
}

// A placed item of a path drawn straight on a layer, as the evaluation hands it over.
inline core::EvalItem item_of(core::SharedElement e, core::Affine xform = {},
                              std::uint64_t layer = 1) {
  core::EvalItem item;
  item.owner = core::ItemOwner{core::LayerId{layer}, e->id()};
  item.element = std::move(e);
  item.xform = xform;
  return item;
}

}  // namespace kinu::io::testing
