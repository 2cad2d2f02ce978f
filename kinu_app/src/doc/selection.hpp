// Keeping a session's selection consistent with the document after every change.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "model.hpp"

namespace kinu::app::doc {

// Keeps the layer ids that name a layer of the timeline, in order; the list goes when
// nothing is left.
void session_list_retain(std::optional<std::vector<core::LayerId>>& layers,
                         const core::LayerList& timeline);
// Keeps the element ids in `present` (the elements of the active layer's key at the current
// frame; empty when there is no such key), in order.
void retain_selected_elements(std::vector<core::ElementId>& selected,
                              const std::set<core::ElementId>& present);
// The ids that pass the test, in order.
std::vector<core::ElementId> session_entries_collect(
    std::span<const core::ElementId> ids, const std::function<bool(core::ElementId)>& still_there);

}  // namespace kinu::app::doc
