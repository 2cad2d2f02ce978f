// The Modern timeline's two context menus: the layer row menu (rename, duplicate, mask and guide
// roles, delete), which collects commands for its panel, and the frame grid's menu of frame,
// tween and clipboard actions with the paste preference.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "ui/context.hpp"

namespace kinu::app::timeline_ui {

// The layer of the row the menu was opened on.
struct LayerMenuRow {
  core::LayerId id;
  std::string name;
  core::LayerKind kind = core::LayerKind::Normal;
  core::LayerRole role = core::LayerRole::Normal;
};

// What the layer row menu hands back to its panel: the commands to apply after the panel's
// frame, in order, and a rename to start.
struct LayerMenuOut {
  std::vector<core::Command> commands;
  std::optional<std::pair<core::LayerId, std::string>> rename;
};

inline constexpr const char* camera_exists_text = "This document already has a camera layer.";
inline constexpr const char* mask_hover =
    "A mask layer is not drawn: the layers under it show only where its shapes are. Lock it to preview the result "
    "without the tint.";
inline constexpr const char* guide_hover =
    "A guide layer is shown while you edit this timeline but is never exported (reference art, motion paths).";
inline constexpr const char* paste_holds_label = "Pasted frames hold until the next keyframe";
inline constexpr const char* paste_holds_hover =
    "On: the last pasted frame holds until the next keyframe that was already there. Off: right after the pasted "
    "frames, the pose that was there before the paste comes back.";

void layer_row_context_menu(const feature::FeatureContext& fc, ui::Context& menu,
                            const LayerMenuRow& row, LayerMenuOut& out);
void modern_frames_menu(const feature::FeatureContext& fc, ui::Context& menu);

}  // namespace kinu::app::timeline_ui
