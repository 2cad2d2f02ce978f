// The 1,000-shape document of the studio benchmarks: filled and outlined diamonds of varied sizes
// and colours over the whole stage, on one layer, the same for every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model.hpp"

namespace kinu::app::bench {

// Builds a one-layer document by appending the diamonds to its first keyframe, each with a fresh
// id from the document's counter. Positions, sizes and colours are drawn in turn from one
// fixed-seed sequence, so adding, removing or reordering a draw changes every later shape.
inline core::Document shapes_document(std::size_t shapes, std::uint32_t stage_width,
                                      std::uint32_t stage_height) {
  core::Document doc = core::Document::create("Stroke", stage_width, stage_height, 24, 1);
  core::Layer& layer = core::shared_layer_mut(doc.root.layers.front());
  core::Keyframe& key = core::shared_mut(layer.keys.mut().begin()->second);
  std::uint32_t seed = 99;
  const auto next = [&seed](double range) {
    // Unsigned arithmetic wraps at 32 bits; the top 24 bits then scale to [0, range). The first
    // draw gives 4604266 / 16777216, about 0.274, so x is about 526.9 on a 1920-wide stage.
    seed = seed * 1664525u + 1013904223u;
    return range * (seed >> 8) / 16777216.0;
  };
  for (std::size_t i = 0; i < shapes; ++i) {
    // Radii lie in [8, 58), so diamonds centred near an edge reach past the stage.
    const double cx = next(stage_width), cy = next(stage_height), r = 8 + next(50);
    core::VectorPath p;
    p.id = core::ElementId{doc.next_id++};
    core::Contour c;
    c.closed = true;
    c.nodes = {{0, {cx, cy - r}, {}, {}, 1.0f},
               {1, {cx + r, cy}, {}, {}, 1.0f},
               {2, {cx, cy + r}, {}, {}, 1.0f},
               {3, {cx - r, cy}, {}, {}, 1.0f}};
    p.contours.push_back(c);
    // The draw stays below 256, so the cast always fits.
    const auto byte = [&] { return static_cast<std::uint8_t>(next(256)); };
    p.fill = core::Paint{core::Paint::Solid{{byte(), byte(), byte(), 200}}};
    core::StrokeStyle line;
    line.paint = core::Paint{core::Paint::Solid{{byte(), byte(), byte(), 255}}};
    line.width = 2.0;
    p.stroke = line;
    key.elements.push_back(std::make_shared<core::Element>(core::Element{std::move(p)}));
  }
  return doc;
}

}  // namespace kinu::app::bench
