// The layer operations the timeline panels and their menus share: revealing a layer inside
// collapsed folders, the rename a name field commits, and the command that moves a dropped layer
// (why layers may not be deleted is in doc/refusals).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "model.hpp"

namespace kinu::app {

// Expands every folder that holds the layer (its parent chain, at most 64 steps, itself
// excluded). Nothing for a layer the list does not hold.
void reveal_layer(const core::LayerList& layers, std::set<core::LayerId>& collapsed_folders, core::LayerId layer);

// "layer.rename" with the text as typed; none when the layer is gone, the text is only white
// space, or it equals the name byte for byte.
std::optional<core::Command> layer_rename_command(const core::LayerList& layers, core::TimelineRef tl,
                                                  core::LayerId layer, const std::string& text);
// The notice of a rename committed because its name field left the view.
std::string rename_out_of_view_notice(const std::string& old_name, const std::string& new_name);

// The dragged layer dropped on a target row: into a folder or mask; otherwise a "Move Layer"
// batch of "layer.reorder" (below the target when dragged down, above it when dragged up) and
// "layer.set_parent" (the target's parent). None onto itself or into its own inside.
struct LayerDropTarget {
  core::LayerId id;
  core::LayerKind kind = core::LayerKind::Normal;
  core::LayerRole role = core::LayerRole::Normal;
};
std::optional<core::Command> move_layer_command(const core::LayerList& layers, core::TimelineRef tl,
                                                core::LayerId dragged, const LayerDropTarget& target);

}  // namespace kinu::app
