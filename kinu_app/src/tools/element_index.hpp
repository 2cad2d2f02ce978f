// The elements of a keyframe by their ids: what the canvas compares a keyframe with after an edit,
// to tell the elements the edit added or replaced from those it left as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "model.hpp"

namespace kinu::app::tools {

struct ElementIdHash {
  std::size_t operator()(core::ElementId id) const noexcept {
    return std::hash<std::uint64_t>()(id.value);
  }
};
using ElementIndex = std::unordered_map<core::ElementId, core::SharedElement, ElementIdHash>;

}  // namespace kinu::app::tools
