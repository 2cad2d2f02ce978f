// A small document for the Info, Align and Transform panel tests: three filled rectangles and an
// instance on one layer, and the boxes each align operation leaves the rectangles with.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "align.hpp"
#include "model.hpp"

namespace kinu::app::testing {

// A closed rectangle with a fill and no stroke, so that its box is its corners.
inline core::SharedElement filled_rect(std::uint64_t id, core::Rect r,
                                       core::Rgba8 colour = {200, 40, 40, 255}) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  core::Contour c;
  c.closed = true;
  c.nodes = {
      core::PathNode{0, {r.x0, r.y0}, {}, {}, 1.0f}, core::PathNode{1, {r.x1, r.y0}, {}, {}, 1.0f},
      core::PathNode{2, {r.x1, r.y1}, {}, {}, 1.0f}, core::PathNode{3, {r.x0, r.y1}, {}, {}, 1.0f}};
  p.contours.push_back(c);
  core::Paint fill;
  fill.kind = core::Paint::Solid{colour};
  p.fill = fill;
  return std::make_shared<core::Element>(core::Element{std::move(p)});
}

inline constexpr core::Rect rect_a{0, 0, 10, 10};
inline constexpr core::Rect rect_b{20, 5, 45, 15};
inline constexpr core::Rect rect_c{60, 30, 70, 60};
inline constexpr core::LayerId shapes_layer{1};
inline constexpr core::ElementId shape_a{10}, shape_b{11}, shape_c{12}, box_instance{13};
inline constexpr core::SymbolId box_symbol{30};

// "Shapes" (L1) holds the rectangles E10, E11 and E12 and E13, an instance of "Box" (S30, a
// 20 × 10 rectangle from its origin) at (100, 50) scaled 0.5 × 2, on its key at 0.
inline core::Document panels_document() {
  core::Document doc = core::Document::create("Panels", 640, 480, 24, 1);
  doc.root.layers.clear();
  auto layer = std::make_shared<core::Layer>(
      core::Layer::create(shapes_layer, "Shapes", core::LayerKind::Normal, {1, 2, 3, 255}, 10));
  auto key = std::make_shared<core::Keyframe>();
  core::SymbolInstance inst;
  inst.id = box_instance;
  inst.symbol = box_symbol;
  inst.xform.x = 100;
  inst.xform.y = 50;
  inst.xform.sx = 0.5;
  inst.xform.sy = 2;
  key->elements = {filled_rect(shape_a.value, rect_a), filled_rect(shape_b.value, rect_b),
                   filled_rect(shape_c.value, rect_c),
                   std::make_shared<core::Element>(core::Element{inst})};
  layer->keys[0] = key;
  doc.root.layers.push_back(layer);

  auto box = std::make_shared<core::SymbolDef>();
  box->id = box_symbol;
  box->name = "Box";
  auto inside = std::make_shared<core::Layer>(core::Layer::create(
      core::LayerId{31}, "Layer 1", core::LayerKind::Normal, {1, 2, 3, 255}, 1));
  auto inside_key = std::make_shared<core::Keyframe>();
  inside_key->elements = {filled_rect(32, {0, 0, 20, 10})};
  inside->keys[0] = inside_key;
  box->timeline.layers.push_back(inside);
  doc.symbols.emplace(box->id, box);
  doc.next_id = 100;
  return doc;
}

// Each operation on A, B and C with Align to Stage off, and the boxes it leaves them with.
struct AlignCase {
  core::AlignOp op;
  std::array<core::Rect, 3> boxes;
};
inline const std::array<AlignCase, 17>& align_cases() {
  using O = core::AlignOp;
  static const std::array<AlignCase, 17> cases{{
      {O::Left, {{{0, 0, 10, 10}, {0, 5, 25, 15}, {0, 30, 10, 60}}}},
      {O::HorizontalCenter, {{{30, 0, 40, 10}, {22.5, 5, 47.5, 15}, {30, 30, 40, 60}}}},
      {O::Right, {{{60, 0, 70, 10}, {45, 5, 70, 15}, {60, 30, 70, 60}}}},
      {O::Top, {{{0, 0, 10, 10}, {20, 0, 45, 10}, {60, 0, 70, 30}}}},
      {O::VerticalCenter, {{{0, 25, 10, 35}, {20, 25, 45, 35}, {60, 15, 70, 45}}}},
      {O::Bottom, {{{0, 50, 10, 60}, {20, 50, 45, 60}, {60, 30, 70, 60}}}},
      {O::DistributeLeft, {{rect_a, {30, 5, 55, 15}, rect_c}}},
      {O::DistributeHorizontalCenter, {{rect_a, {22.5, 5, 47.5, 15}, rect_c}}},
      {O::DistributeRight, {{rect_a, {15, 5, 40, 15}, rect_c}}},
      {O::DistributeTop, {{rect_a, {20, 15, 45, 25}, rect_c}}},
      {O::DistributeVerticalCenter, {{rect_a, {20, 20, 45, 30}, rect_c}}},
      {O::DistributeBottom, {{rect_a, {20, 25, 45, 35}, rect_c}}},
      {O::MatchWidth, {{{0, 0, 25, 10}, rect_b, {60, 30, 85, 60}}}},
      {O::MatchHeight, {{{0, 0, 10, 30}, {20, 5, 45, 35}, rect_c}}},
      {O::MatchSize, {{{0, 0, 25, 30}, {20, 5, 45, 35}, {60, 30, 85, 60}}}},
      {O::SpaceHorizontally, {{rect_a, {22.5, 5, 47.5, 15}, rect_c}}},
      {O::SpaceVertically, {{rect_a, {20, 15, 45, 25}, rect_c}}},
  }};
  return cases;
}

// The stage box of an element of the layer at frame 0, as align measures it.
inline std::optional<core::Rect> element_box(const core::Document& doc, core::ElementId id) {
  for (const core::ElementBox& item :
       core::align_items(doc, core::TimelineRef::root(), shapes_layer, 0)) {
    if (item.first == id) return item.second;
  }
  return std::nullopt;
}

}  // namespace kinu::app::testing
