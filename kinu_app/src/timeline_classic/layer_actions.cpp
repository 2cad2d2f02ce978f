// The batches of the Classic layer list's actions.
#include "timeline_classic/layer_actions.hpp"

#include "doc/timeline_rows.hpp"

namespace kinu::app::timeline_classic {

// Turns a layer-list request into one labelled batch of commands and returns it without applying
// it. The first function compares the requested state with each layer's present one and records
// only the differences, so it can come back empty-handed. The other four take their command lists
// from `doc` helpers and add a label.
std::optional<core::Command> set_others_batch(const core::LayerList& layers, core::TimelineRef tl,
                                              core::LayerId layer, OthersMode mode) {
  static constexpr const char* labels[] = {"Hide Others", "Lock Others", "Show And Unlock All"};
  core::Command::Batch batch{labels[static_cast<std::size_t>(mode)], {}};
  for (const auto& o : layers) {
    if (o->kind == core::LayerKind::Audio) continue;
    // The empty slots are properties this command leaves unchanged.
    core::Command::LayerSetProps c{tl, o->id, {}, {}, {}, {}, {}, {}};
    if (mode == OthersMode::ShowAndUnlockAll) {
      if (!o->visible) c.visible = true;
      if (o->locked) c.locked = false;
    } else {
      if (o->id != layer && core::is_inside(layers, o->id, layer))
        continue;  // inside the chosen layer
      // With folder F holding A and B and A chosen, F and A are kept while B is hidden or locked.
      const bool kept = o->id == layer || core::is_inside(layers, layer, o->id);
      if (mode == OthersMode::HideOthers && o->visible != kept) c.visible = kept;
      // Equality means the lock is wrong: a kept layer that is locked gets unlocked, another that
      // is unlocked gets locked.
      if (mode == OthersMode::LockOthers && o->locked == kept) c.locked = !kept;
    }
    // This tests whether a value is present, so a stored `false` still counts as a change.
    if (c.visible || c.locked) batch.commands.emplace_back(std::move(c));
  }
  if (batch.commands.empty()) return std::nullopt;
  return core::Command{std::move(batch)};
}

core::Command mask_locked_batch(const core::LayerList& layers, core::TimelineRef tl,
                                core::LayerId mask, bool locked) {
  return core::Command::Batch{locked ? "Show Masking" : "Unlock Mask",
                              doc::mask_lock_commands(layers, tl, mask, locked)};
}

core::Command delete_layers_batch(const std::vector<core::LayerId>& ids, core::TimelineRef tl) {
  return core::Command::Batch{ids.size() < 2 ? "Delete Layer" : "Delete Layers",
                              doc::layer_delete_commands(ids, tl)};
}

core::Command duplicate_layers_batch(const std::vector<core::LayerId>& ids, core::TimelineRef tl) {
  return core::Command::Batch{ids.size() < 2 ? "Duplicate Layer" : "Duplicate Layers",
                              doc::layer_duplicate_commands(ids, tl)};
}

core::Command mask_layer_batch(const core::Document& doc, core::TimelineRef tl,
                               core::LayerId layer) {
  return core::Command::Batch{"Mask Layer", doc::mask_and_lock_commands(doc, tl, layer)};
}

}  // namespace kinu::app::timeline_classic
