// The Classic timeline's context menus: the frames menu of the grid and the layer menu of the
// layer list, whose entries (order, enabled state, refusal text, check state and request) are
// worked out as data first; and the three layer-height rows of the Timeline panel's menu.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/menu_command.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "timeline_classic/layer_actions.hpp"
#include "ui/context.hpp"

namespace kinu::app::timeline_classic {

inline constexpr const char* role_kind_refusal =
    "Only drawing and paint layers can be guides or masks.";
inline constexpr const char* show_masking_refusal =
    "Only for mask layers: locks the mask and its layers so the masking shows.";
inline constexpr const char* folder_row_refusal = "Right-click a folder to expand or collapse it.";
inline constexpr const char* no_folders_refusal = "This timeline has no folders.";
inline constexpr const char* camera_duplicate_refusal = "This document already has a camera layer.";
inline constexpr const char* paste_holds_label = "Pasted frames hold until the next keyframe";
inline constexpr const char* paste_holds_hover =
    "On: the last pasted frame holds until the keyframe that was already next. Off: right after the pasted frames, "
    "the pose that was there before comes back.";

// The right-clicked row.
struct LayerMenuRow {
  core::LayerId id;
  std::string name;
  core::LayerKind kind = core::LayerKind::Normal;
  core::LayerRole role = core::LayerRole::Normal;
  bool locked = false;
  std::optional<std::string> mask_name;      // when the layer lies inside a mask
  std::optional<core::LayerId> mask_parent;  // the mask's own parent
};
LayerMenuRow layer_menu_row(const core::LayerList& layers, const core::Layer& layer);

struct LayerMenuContext {
  core::TimelineRef tl;
  std::vector<core::LayerId> targets;
  std::optional<std::string> delete_refusal;
  std::optional<std::string> duplicate_refusal;
  bool has_folder = false;
};
// The targets are every selected layer when the row is one of two or more selected, else the row.
LayerMenuContext layer_menu_context(const core::LayerList& layers, core::TimelineRef tl,
                                    core::LayerId row, const std::vector<core::LayerId>& selected);

struct LayerMenuItem {
  std::string label;  // empty: a separator
  bool check = false;
  bool checked = false;
  std::optional<std::string> refusal;  // disabled with this hover text
  std::optional<LayerListAction> request;
};
std::vector<LayerMenuItem> layer_menu_items(const LayerMenuRow& row,
                                            const LayerMenuContext& context);

// Draws the layer menu into the open popup; a chosen entry's request is appended.
void layer_context_menu(ui::Context& menu, const LayerMenuRow& row, const LayerMenuContext& context,
                        std::vector<LayerListAction>& requests);

// The two tween entries by the tween shown at the current frame on the selection's layer:
// "Remove Classic Tween" then Create Shape Tween on a classic tween, Create Classic Tween then
// "Remove Shape Tween" on a shape tween, else both creations.
std::vector<std::pair<actions::MenuCommand, std::optional<std::string>>> frames_menu_tween_items(
    const doc::DocSession& session);
void frames_context_menu(const feature::FeatureContext& fc, ui::Context& menu);

// The vertical scroll kept on the same rows when the row height changes.
float rescaled_row_scroll(float scroll, prefs::LayerHeight from, prefs::LayerHeight to);
// "Short", "Medium", "Tall" as radio rows; a choice rescales the scroll of every open document
// (through `rescale`, with rescaled_row_scroll) and stores the height.
void layer_height_rows(
    const feature::FeatureContext& fc, ui::Context& menu,
    const std::function<void(prefs::LayerHeight from, prefs::LayerHeight to)>& rescale);

}  // namespace kinu::app::timeline_classic
