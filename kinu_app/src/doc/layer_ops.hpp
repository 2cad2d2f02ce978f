// The layer operations the timeline panels and their menus share: revealing a layer inside
// collapsed folders, the rename a name field commits, and the command that moves a dropped layer
// and the commands that make a layer a mask with its masked layers locked (why layers may not be
// deleted is in doc/refusals).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// Expands every folder that holds the layer (its parent chain, at most 64 steps, itself
// excluded). Nothing for a layer the list does not hold.
void reveal_layer(const core::LayerList& layers, std::set<core::LayerId>& collapsed_folders,
                  core::LayerId layer);

// "layer.rename" with the text as typed; none when the layer is gone, the text is only white
// space, or it equals the name byte for byte.
std::optional<core::Command> layer_rename_command(const core::LayerList& layers,
                                                  core::TimelineRef tl, core::LayerId layer,
                                                  const std::string& text);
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
                                                core::LayerId dragged,
                                                const LayerDropTarget& target);

// "layer.set_role" to mask, then "layer.set_props" with only `locked` for the layer and for each
// layer the change puts under it (in timeline order), each only while unlocked in `doc`. Which
// layers end up masked is read from a throw-away copy with the role change applied, so the
// document's own masking rules decide; a refused change locks only the layer itself.
std::vector<core::Command> mask_and_lock_commands(const core::Document& doc, core::TimelineRef tl,
                                                  core::LayerId layer);

}  // namespace kinu::app::doc
