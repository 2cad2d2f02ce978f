// Elements for the document-core benchmarks: a stroke of eight nodes with its pen samples.
#pragma once

#include "model.hpp"

#include <memory>

namespace kinu::core::bench {

inline SharedElement stroke(std::uint64_t id) {
  auto element = std::make_shared<Element>(Element{VectorPath{}});
  VectorPath& path = std::get<VectorPath>(element->type);
  path.id = ElementId{id};
  Contour& contour = path.contours.emplace_back();
  for (std::uint32_t n = 0; n < 8; ++n)
    contour.nodes.push_back(PathNode{n, {n * 3.0, n * 1.5}, {}, {1, 1}, 1.0f});
  path.stroke.emplace();
  path.samples = std::make_shared<PenSamples>(16, PenSample{1, 2, 0.5f, 0, 0, 0});
  return element;
}

}  // namespace kinu::core::bench
