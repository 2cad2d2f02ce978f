// The playback documents of the studio's benchmarks: 100 layers (or as many as asked) whose
// instances of one graphic symbol tween classically over 240 frames (or as many), moving, turning
// and growing across the whole stage, so that every frame differs everywhere. `content`
// instances stand on each layer's keys: 1 for the lighter document, 10 for the heavy one.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "model.hpp"

namespace kinu::core::bench {

inline constexpr std::uint32_t tween_layers = 100;
inline constexpr std::uint32_t tween_frames = 240;
inline constexpr std::uint32_t tween_petals = 3;  // filled and outlined ellipses in the symbol

// A filled, outlined ellipse of four cubic quarters about (cx, cy).
inline SharedElement petal(std::uint64_t id, double cx, double cy, double rx, double ry,
                           Rgba8 fill) {
  constexpr double kappa = 0.5522847498;
  auto element = std::make_shared<Element>(Element{VectorPath{}});
  auto& p = std::get<VectorPath>(element->type);
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  c.nodes = {PathNode{0, {cx + rx, cy}, {0, -ry * kappa}, {0, ry * kappa}, 1.0f},
             PathNode{1, {cx, cy + ry}, {rx * kappa, 0}, {-rx * kappa, 0}, 1.0f},
             PathNode{2, {cx - rx, cy}, {0, ry * kappa}, {0, -ry * kappa}, 1.0f},
             PathNode{3, {cx, cy - ry}, {-rx * kappa, 0}, {rx * kappa, 0}, 1.0f}};
  p.contours.push_back(c);
  p.fill = Paint{Paint::Solid{fill}};
  StrokeStyle line;
  line.paint = Paint{Paint::Solid{{20, 20, 40, 255}}};
  line.width = 1.5;
  p.stroke = line;
  return element;
}

inline Document tween_document(std::uint32_t content, std::uint32_t layers = tween_layers,
                               std::uint32_t frames = tween_frames) {
  Document doc = Document::create("Tweens", 1920, 1080, 24, 1);
  doc.root.layers.clear();
  std::uint64_t next = 1;
  auto symbol = std::make_shared<SymbolDef>();
  symbol->id = SymbolId{next++};
  symbol->name = "Flower";
  auto inner = std::make_shared<Layer>(
      Layer::create(LayerId{next++}, "Petals", LayerKind::Normal, {0, 0, 0, 255}, 1));
  for (std::uint32_t k = 0; k < tween_petals; ++k) {
    const double a = 6.283185307 * k / tween_petals;
    const auto shade = static_cast<std::uint8_t>(60 + 60 * k);
    inner->keys[0]->elements.push_back(
        petal(next++, 24 * std::cos(a), 24 * std::sin(a), 22, 10,
              {shade, 120, static_cast<std::uint8_t>(255 - shade), 220}));
  }
  symbol->timeline.layers.push_back(inner);
  doc.symbols[symbol->id] = symbol;

  for (std::uint32_t l = 0; l < layers; ++l) {
    auto layer =
        std::make_shared<Layer>(Layer::create(LayerId{next++}, "Layer " + std::to_string(l + 1),
                                              LayerKind::Normal, {0, 0, 0, 255}, frames));
    auto start = std::make_shared<Keyframe>();
    auto end = std::make_shared<Keyframe>();
    start->tween = Tween{};
    for (std::uint32_t i = 0; i < content; ++i) {
      // Spread over the stage by a low-discrepancy walk, each crossing to another place.
      const std::uint32_t n = l * content + i;
      const double x0 = std::fmod(n * 197.0, 1920.0), y0 = std::fmod(n * 113.0 + l * 7.0, 1080.0);
      const double x1 = std::fmod(x0 + 700.0 + n * 31.0, 1920.0),
                   y1 = std::fmod(y0 + 400.0 + n * 17.0, 1080.0);
      SymbolInstance from;
      from.id = ElementId{next++};
      from.link = i + 1;
      from.symbol = symbol->id;
      from.xform.x = x0;
      from.xform.y = y0;
      SymbolInstance to = from;
      to.id = ElementId{next++};
      to.xform = {x1, y1, 1.8, 1.4, 270.0, 0.0, 0.0};
      start->elements.push_back(std::make_shared<Element>(Element{from}));
      end->elements.push_back(std::make_shared<Element>(Element{to}));
    }
    layer->keys[0] = start;
    layer->keys[frames - 1] = end;
    doc.root.layers.push_back(layer);
  }
  doc.next_id = next;
  return doc;
}

}  // namespace kinu::core::bench
