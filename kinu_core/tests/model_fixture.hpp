// Small documents for the model tests, built the same way on every call so that two builds are
// equal field by field while sharing nothing.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kinu::core::fixture {

inline SharedElement path(std::uint64_t id, double x) {
  VectorPath p;
  p.id = ElementId{id};
  Contour c;
  c.nodes = {PathNode{0, {x, 0}, {}, {}, 1.0f}, PathNode{1, {x + 10, 0}, {}, {3, 4}, 1.0f}};
  p.contours.push_back(c);
  p.stroke = StrokeStyle{};
  p.stroke->paint.kind = Paint::Solid{{10, 20, 30, 255}};
  p.samples =
      std::make_shared<PenSamples>(PenSamples{{x, 0, 0.5f, 0, 0, 0}, {x + 10, 0, 0.7f, 0, 0, 16}});
  return std::make_shared<Element>(Element{std::move(p)});
}

inline SharedElement instance(std::uint64_t id, std::uint64_t symbol) {
  SymbolInstance inst;
  inst.id = ElementId{id};
  inst.symbol = SymbolId{symbol};
  inst.xform.x = 5;
  return std::make_shared<Element>(Element{inst});
}

inline SharedElement bitmap(std::uint64_t id, std::uint64_t asset) {
  BitmapElement bmp;
  bmp.id = ElementId{id};
  bmp.asset = AssetId{asset};
  return std::make_shared<Element>(Element{bmp});
}

inline SharedElement raster(std::uint64_t id) {
  Raw raw;
  raw.id = ElementId{id};
  auto tile = std::make_shared<Tile>();
  (*tile)[0] = 200;
  (*tile)[3] = 255;
  raw.tiles.emplace(TileKey{0, 0}, tile);
  return std::make_shared<Element>(Element{std::move(raw)});
}

inline SharedKeyframe key(ElementList elements, std::string label = {}) {
  auto k = std::make_shared<Keyframe>();
  k->elements = std::move(elements);
  k->label = std::move(label);
  return k;
}

inline SharedLayer layer(std::uint64_t id, std::string name, LayerKind kind = LayerKind::Normal,
                         std::uint32_t length = 10) {
  auto l = std::make_shared<Layer>(
      Layer::create(LayerId{id}, std::move(name), kind, {1, 2, 3, 255}, length));
  return l;
}

// Root: "Ink" (keys 0 and 5: paths E10, E11, E12), "Paint" (a raster E20), "Sound" (a clip).
// Library: symbol S30 "Ball" whose layer L31 places an instance of itself nowhere but holds a
// bitmap of asset A40; asset A40 with content bytes.
inline Document scene() {
  Document doc = Document::create("Scene", 640, 480, 24, 1);
  doc.root.layers.clear();

  auto ink = layer(1, "Ink");
  ink->keys[0] = key({path(10, 0), path(11, 50)});
  ink->keys[5] = key({path(12, 100)}, "middle");
  doc.root.layers.push_back(ink);

  auto paint = layer(2, "Paint", LayerKind::Raster);
  paint->keys[0] = key({raster(20)});
  doc.root.layers.push_back(paint);

  auto sound = layer(3, "Sound", LayerKind::Audio);
  sound->clips.push_back(AudioClip{ClipId{4}, AssetId{41}, 0, 0, 48000, 0.0f, 0, 0, false});
  doc.root.layers.push_back(sound);

  auto ball = std::make_shared<SymbolDef>();
  ball->id = SymbolId{30};
  ball->name = "Ball";
  auto inside = layer(31, "Layer 1");
  inside->keys[0] = key({bitmap(32, 40)});
  ball->timeline.layers.push_back(inside);
  doc.symbols.emplace(ball->id, ball);

  auto picture = std::make_shared<Asset>();
  picture->id = AssetId{40};
  picture->name = "picture";
  picture->kind.type = AssetKind::Bitmap{2, 2};
  picture->sha256 = std::string(64, 'a');
  picture->ext = "png";
  picture->content = std::make_shared<Bytes>(Bytes{1, 2, 3});
  doc.assets.emplace(picture->id, picture);

  doc.next_id = 100;
  return doc;
}

// A layer of the main timeline, to edit in place.
inline Layer& root_layer(Document& doc, std::uint64_t id) {
  return **find_layer_mut(doc.root.layers, LayerId{id});
}

inline VectorPath& as_path(Element& e) { return std::get<VectorPath>(e.type); }
inline const VectorPath& as_path(const Element& e) { return std::get<VectorPath>(e.type); }

}  // namespace kinu::core::fixture
