// The row rule of the timeline panels.
#include "doc/timeline_rows.hpp"

#include <cassert>

namespace kinu::app {
namespace {

// The first layer of the list with the id; null for an id that names none.
const core::Layer* layer_of(const core::LayerList& layers, core::LayerId id) {
  const auto found = core::find_layer(layers, id);
  return found ? *found : nullptr;
}

}  // namespace

bool timeline_row_visible(const core::LayerList& layers, const std::set<core::LayerId>& collapsed_folders,
                          std::size_t index) {
  assert(index < layers.size() && "callers pass rows of the list");
  if (collapsed_folders.empty()) return true;
  const core::Layer* layer = layer_of(layers, layers[index]->id);
  if (layer == nullptr || !layer->parent) return true;
  const core::Layer* ancestor = layer_of(layers, *layer->parent);
  // A chain that loops or runs longer ends after the limit, with the row shown.
  for (int k = 1; ancestor != nullptr; ++k) {
    if (collapsed_folders.contains(ancestor->id)) return false;
    if (k == core::parent_chain_limit || !ancestor->parent) return true;
    ancestor = layer_of(layers, *ancestor->parent);
  }
  return true;
}

}  // namespace kinu::app
