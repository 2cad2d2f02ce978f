// Which layers have a row in a timeline panel: a layer is hidden while a folder above it is collapsed.
#pragma once

#include <cstddef>
#include <set>

#include "model.hpp"

namespace kinu::app {

// Whether the layer at `index` (inside `layers`) has a row: false when one of its first 64
// ancestors is in `collapsed_folders`. A parent that names no layer of the list ends the chain;
// a collapsed folder's own row stays.
bool timeline_row_visible(const core::LayerList& layers, const std::set<core::LayerId>& collapsed_folders,
                          std::size_t index);

}  // namespace kinu::app
