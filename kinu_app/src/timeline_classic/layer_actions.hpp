// What the Classic layer list and its context menu ask for while the rows are drawn, carried out
// in one pass after the last row; and the batches some of them make, built without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command.hpp"
#include "doc/layer_ops.hpp"
#include "model.hpp"

namespace kinu::app::timeline_classic {

enum class OthersMode : std::uint8_t { HideOthers, LockOthers, ShowAndUnlockAll };

namespace layer_action {
struct Select {
  core::LayerId layer;
};
// Only the active layer changes: a right-click on one of several selected layers keeps them.
struct MakeActive {
  core::LayerId layer;
};
struct BeginRename {
  core::LayerId layer;
  std::string text;
};
struct KeepRenameText {
  core::LayerId layer;
  std::string text;
};
struct EndRename {};
struct Apply {
  core::Command command;
};
struct ToggleFold {
  core::LayerId folder;
};
struct SetFoldsCollapsed {
  std::vector<core::LayerId> folders;
  bool collapsed = false;
};
struct SetAllFoldsCollapsed {
  bool collapsed = false;
};
struct SetOthers {
  core::LayerId layer;
  OthersMode mode = OthersMode::HideOthers;
};
struct MakeMask {
  core::LayerId layer;
};
struct SetMaskLocked {
  core::LayerId mask;
  bool locked = false;
};
struct DeleteLayers {
  std::vector<core::LayerId> layers;
};
struct DuplicateLayers {
  std::vector<core::LayerId> layers;
};
struct InsertLayer {
  core::LayerId anchor;
  core::LayerKind kind = core::LayerKind::Normal;
};
struct MoveLayer {
  core::LayerId dragged;
  doc::LayerDropTarget target;
};
struct OpenLayerProperties {
  core::LayerId layer;
};
}  // namespace layer_action

using LayerListAction =
    std::variant<layer_action::Select, layer_action::MakeActive, layer_action::BeginRename,
                 layer_action::KeepRenameText, layer_action::EndRename, layer_action::Apply,
                 layer_action::ToggleFold, layer_action::SetFoldsCollapsed,
                 layer_action::SetAllFoldsCollapsed, layer_action::SetOthers,
                 layer_action::MakeMask, layer_action::SetMaskLocked, layer_action::DeleteLayers,
                 layer_action::DuplicateLayers, layer_action::InsertLayer, layer_action::MoveLayer,
                 layer_action::OpenLayerProperties>;

// "Hide Others", "Lock Others", "Show And Unlock All": one "layer.set_props" per non-audio layer
// whose visibility or lock changes, in timeline order; none when nothing changes. The layer and
// the folders and masks around it stay shown and unlocked, the layers inside it are left alone.
std::optional<core::Command> set_others_batch(const core::LayerList& layers, core::TimelineRef tl,
                                              core::LayerId layer, OthersMode mode);
// "Show Masking" (lock) or "Unlock Mask": the mask and the layers it masks directly.
core::Command mask_locked_batch(const core::LayerList& layers, core::TimelineRef tl,
                                core::LayerId mask, bool locked);
// "Delete Layer" / "Delete Layers" and "Duplicate Layer" / "Duplicate Layers", by the count.
core::Command delete_layers_batch(const std::vector<core::LayerId>& ids, core::TimelineRef tl);
core::Command duplicate_layers_batch(const std::vector<core::LayerId>& ids, core::TimelineRef tl);
// "Mask Layer": the commands that make it a mask and lock what it masks.
core::Command mask_layer_batch(const core::Document& doc, core::TimelineRef tl,
                               core::LayerId layer);

}  // namespace kinu::app::timeline_classic
