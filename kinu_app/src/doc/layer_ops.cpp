// Revealing, renaming and moving layers of a timeline panel.
#include "doc/layer_ops.hpp"

#include <algorithm>

#include "doc/session.hpp"
#include "doc/timeline_rows.hpp"
#include "text.hpp"

namespace kinu::app::doc {
namespace {

// Turns what a user does to a layer in a timeline panel into commands, and opens the folders that
// hide a layer. Only reveal_layer changes something directly, the caller's set of collapsed
// folders; the others read the layers and return commands or text. An empty result means there is
// nothing to do or the move is not allowed.
std::optional<std::size_t> index_in(const core::LayerList& layers, core::LayerId id) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i]->id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

void reveal_layer(const core::LayerList& layers, std::set<core::LayerId>& collapsed_folders,
                  core::LayerId layer) {
  // Erasing an id that is not in the set does nothing, so folders that are already open need no
  // check.
  for (const core::LayerId folder : layer_ancestors_collect(layers, layer))
    collapsed_folders.erase(folder);
}

std::optional<core::Command> layer_rename_command(const core::LayerList& layers,
                                                  core::TimelineRef tl, core::LayerId layer,
                                                  const std::string& text) {
  const core::Layer* l = layer_by_id(layers, layer);
  if (l == nullptr) return std::nullopt;
  // Trimming serves only the emptiness test; a change in outer spaces alone still counts as a
  // rename.
  if (core::trim_white_space(text).empty() || text == l->name) return std::nullopt;
  return core::Command{core::Command::LayerRename{tl, layer, text}};
}

std::string rename_out_of_view_notice(const std::string& old_name, const std::string& new_name) {
  return "Layer '" + old_name + "' renamed to '" + new_name +
         "': its name field went out of view, which ends the rename (Undo puts the old name back).";
}

std::optional<core::Command> move_layer_command(const core::LayerList& layers, core::TimelineRef tl,
                                                core::LayerId dragged,
                                                const LayerDropTarget& target) {
  if (dragged == target.id) return std::nullopt;
  // Without this a layer could become a child of its own descendant, which would close the parent
  // chain into a loop.
  if (core::is_inside(layers, target.id, dragged)) return std::nullopt;
  if (target.kind == core::LayerKind::Folder || target.role == core::LayerRole::Mask) {
    return core::Command{core::Command::LayerSetParent{tl, dragged, target.id}};
  }
  const std::size_t i = index_in(layers, target.id).value_or(0);
  const std::size_t j = index_in(layers, dragged).value_or(0);
  // The dragged layer and everything nested in it move as one block of k layers. With the block at
  // indices 1 to 3 and the target at 5, k is 3 and the new index is 5 + 1 - 3 = 3, just below the
  // target once the block is taken out. The std::min keeps the unsigned subtraction from wrapping.
  const auto k = static_cast<std::size_t>(
      std::count_if(layers.begin(), layers.end(), [&](const core::SharedLayer& l) {
        return l->id == dragged || core::is_inside(layers, l->id, dragged);
      }));
  // Dragged downwards the block lands just below the target; the indices past it close up by k.
  const std::uint64_t to_index = j < i ? i + 1 - std::min(k, i + 1) : i;
  std::optional<core::LayerId> parent;
  // A target without a parent leaves `parent` empty, and the dragged layer is ruled out as its own
  // parent.
  if (const core::Layer* t = layer_by_id(layers, target.id);
      t != nullptr && t->parent && *t->parent != dragged) {
    parent = t->parent;
  }
  std::vector<core::Command> steps;
  // Both steps travel in one batch, so the caller has a single command to apply.
  steps.emplace_back(core::Command::LayerReorder{tl, dragged, to_index});
  steps.emplace_back(core::Command::LayerSetParent{tl, dragged, parent});
  return core::Command{core::Command::Batch{"Move Layer", std::move(steps)}};
}

std::vector<core::Command> mask_and_lock_commands(const core::Document& doc, core::TimelineRef tl,
                                                  core::LayerId layer) {
  std::vector<core::Command> out;
  out.emplace_back(core::Command::LayerSetRole{tl, layer, core::LayerRole::Mask});
  std::vector<core::LayerId> masked;
  {
    core::Document copy = doc;
    if (copy.apply(out.front())) {
      // Ids are collected rather than layer pointers, so they stay usable after the copy is
      // destroyed.
      if (const auto layers = copy.timeline(tl)) masked = folder_child_ids(**layers, layer);
    }
  }
  // Lock states come from the unchanged document, not from the copy. If it has no such timeline,
  // only the role command is returned.
  const auto layers = doc.timeline(tl);
  if (!layers) return out;
  const auto lock = [&](core::LayerId id) {
    const core::Layer* l = layer_by_id(**layers, id);
    if (l != nullptr && !l->locked)
      out.emplace_back(core::Command::LayerSetProps{tl, id, {}, true, {}, {}, {}, {}});
  };
  lock(layer);
  for (const core::LayerId id : masked) lock(id);
  return out;
}

}  // namespace kinu::app::doc
