// Selection upkeep of the document session.
#include "doc/selection.hpp"

#include <algorithm>

namespace kinu::app::doc {

// Drops ids from a session's selection lists once what they name is gone, keeping the rest in
// order. DocSession::fix_context uses the first two functions to trim lists in place, while
// session_entries_collect leaves its input alone and builds a new list.
void session_list_retain(std::optional<std::vector<core::LayerId>>& layers,
                         const core::LayerList& timeline) {
  if (!layers) return;
  std::erase_if(*layers, [&](core::LayerId id) {
    return std::none_of(timeline.begin(), timeline.end(),
                        [&](const auto& l) { return l->id == id; });
  });
  // An empty list becomes no list, which fix_context reads as the sign to drop the whole frame
  // selection.
  if (layers->empty()) layers.reset();
}

void retain_selected_elements(std::vector<core::ElementId>& selected,
                              const std::set<core::ElementId>& present) {
  std::erase_if(selected, [&](core::ElementId id) { return !present.contains(id); });
}

std::vector<core::ElementId> session_entries_collect(
    std::span<const core::ElementId> ids, const std::function<bool(core::ElementId)>& still_there) {
  std::vector<core::ElementId> out;
  for (core::ElementId id : ids) {
    if (still_there(id)) out.push_back(id);
  }
  return out;
}

}  // namespace kinu::app::doc
