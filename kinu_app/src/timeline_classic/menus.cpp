// The Classic timeline's frames and layer menus.
#include "timeline_classic/menus.hpp"

#include <algorithm>

#include "classic/command_row.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "doc/refusals.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/outbox.hpp"
#include "timeline_classic/metrics.hpp"
#include "ui/access.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::timeline_classic {

// Copies what the menu needs to know about a row out of the layer list, so the entries can be
// worked out from this value alone. The two mask fields are filled together, and only when mask_of
// names a layer that can also be found in the list. Test mask_name to learn whether the row is
// masked: mask_parent is passed on to LayerSetParent as it stands, even when empty.
LayerMenuRow layer_menu_row(const core::LayerList& layers, const core::Layer& layer) {
  LayerMenuRow row{layer.id,     layer.name,   layer.kind,  layer.role,
                   layer.locked, std::nullopt, std::nullopt};
  if (const std::optional<core::LayerId> mask = core::mask_of(layers, layer.id)) {
    if (const core::Layer* m = doc::layer_by_id(layers, *mask)) {
      row.mask_name = m->name;
      row.mask_parent = m->parent;
    }
  }
  return row;
}

// Works out what depends on the selection or on the whole list. Only Delete Layers and Duplicate
// Layers use the targets; the other entries act on the clicked row or on the whole timeline.
LayerMenuContext layer_menu_context(const core::LayerList& layers, core::TimelineRef tl,
                                    core::LayerId row, const std::vector<core::LayerId>& selected) {
  LayerMenuContext c;
  c.tl = tl;
  const bool row_selected = std::find(selected.begin(), selected.end(), row) != selected.end();
  // With A and B selected, a click on B targets both, while a click on C targets C alone and
  // leaves A and B out. The refusals below are judged on this list, so it has to be settled first.
  c.targets = row_selected && selected.size() > 1 ? selected : std::vector<core::LayerId>{row};
  c.delete_refusal = doc::layer_delete_refusal(layers, c.targets);
  // One camera among the targets refuses the whole duplication, not just the camera's share. Ids
  // that are no longer in the list are passed over.
  for (const core::LayerId id : c.targets) {
    const core::Layer* l = doc::layer_by_id(layers, id);
    if (l != nullptr && l->kind == core::LayerKind::Camera)
      c.duplicate_refusal = camera_duplicate_refusal;
  }
  // Looks at the whole list rather than the targets, since it governs the entries that fold every
  // folder.
  c.has_folder = !doc::folder_layer_ids(layers).empty();
  return c;
}

// Builds the entries in the order they are shown. A refused entry still carries its request;
// layer_context_menu is what keeps it from being sent.
std::vector<LayerMenuItem> layer_menu_items(const LayerMenuRow& row, const LayerMenuContext& c) {
  using namespace layer_action;
  using core::LayerRole;
  std::vector<LayerMenuItem> items;
  const auto item = [&](std::string label, std::optional<std::string> refusal,
                        LayerListAction request) {
    items.push_back(
        LayerMenuItem{std::move(label), false, false, std::move(refusal), std::move(request)});
  };
  const auto check = [&](std::string label, bool on, std::optional<std::string> refusal,
                         LayerListAction request) {
    items.push_back(
        LayerMenuItem{std::move(label), true, on, std::move(refusal), std::move(request)});
  };
  // A default item has an empty label, which is how layer_context_menu recognises a separator, so
  // a real entry must never have an empty label.
  const auto separator = [&] { items.push_back(LayerMenuItem{}); };
  item("Show And Unlock All", std::nullopt, SetOthers{row.id, OthersMode::ShowAndUnlockAll});
  item("Lock Others", std::nullopt, SetOthers{row.id, OthersMode::LockOthers});
  item("Hide Others", std::nullopt, SetOthers{row.id, OthersMode::HideOthers});
  separator();
  item("Insert Layer", std::nullopt, InsertLayer{row.id, core::LayerKind::Normal});
  item("Delete Layers", c.delete_refusal, DeleteLayers{c.targets});
  separator();
  item("Duplicate Layers", c.duplicate_refusal, DuplicateLayers{c.targets});
  separator();
  // Guide and Mask share this refusal. The kind is tested first, so a folder inside a mask is told
  // about its kind, not about the mask.
  std::optional<std::string> role_refusal;
  if (row.kind != core::LayerKind::Normal && row.kind != core::LayerKind::Raster) {
    role_refusal = role_kind_refusal;
  } else if (row.mask_name) {
    role_refusal =
        "'" + row.name + "' is masked by '" + *row.mask_name + "'; remove it from the mask first.";
  }
  const bool guide = row.role == LayerRole::Guide;
  const bool mask = row.role == LayerRole::Mask;
  // The request is the opposite of the present state: a guide goes back to Normal, and any other
  // role, Mask included, becomes Guide.
  check("Guide", guide, role_refusal,
        Apply{core::Command::LayerSetRole{c.tl, row.id,
                                          guide ? LayerRole::Normal : LayerRole::Guide}});
  // Unticking is a plain role change, but ticking goes through MakeMask, a request of its own.
  if (mask) {
    check("Mask", true, role_refusal,
          Apply{core::Command::LayerSetRole{c.tl, row.id, LayerRole::Normal}});
  } else {
    check("Mask", false, role_refusal, MakeMask{row.id});
  }
  // The tick needs both the mask role and the lock, so a locked ordinary layer shows it off. On an
  // unlocked mask the request locks; on a locked one it unlocks.
  check("Show Masking", mask && row.locked,
        mask ? std::nullopt : std::optional<std::string>(show_masking_refusal),
        SetMaskLocked{row.id, !row.locked});
  if (row.mask_name) {
    // Giving the layer the mask's own parent lifts it out of the mask to the mask's level. This is
    // the step the role refusal above asks for.
    item("Remove from Mask '" + *row.mask_name + "'", std::nullopt,
         Apply{core::Command::LayerSetParent{c.tl, row.id, row.mask_parent}});
  }
  separator();
  // Refuses on the clicked row's kind, even if the timeline has folders elsewhere; the two All
  // entries below depend on has_folder instead.
  const std::optional<std::string> folder_refusal =
      row.kind == core::LayerKind::Folder ? std::nullopt
                                          : std::optional<std::string>(folder_row_refusal);
  item("Insert Folder", std::nullopt, InsertLayer{row.id, core::LayerKind::Folder});
  item("Expand Folders", folder_refusal, SetFoldsCollapsed{{row.id}, false});
  item("Collapse Folders", folder_refusal, SetFoldsCollapsed{{row.id}, true});
  separator();
  const std::optional<std::string> all_refusal =
      c.has_folder ? std::nullopt : std::optional<std::string>(no_folders_refusal);
  item("Expand All Folders", all_refusal, SetAllFoldsCollapsed{false});
  item("Collapse All Folders", all_refusal, SetAllFoldsCollapsed{true});
  separator();
  item("Rename", std::nullopt, BeginRename{row.id, row.name});
  item("Properties\u2026", std::nullopt, OpenLayerProperties{row.id});
  return items;
}

// Only queues the choice in requests and changes no layer itself, so the caller can go on drawing
// from the same list. The entries are rebuilt on each call.
void layer_context_menu(ui::Context& menu, const LayerMenuRow& row, const LayerMenuContext& context,
                        std::vector<LayerListAction>& requests) {
  for (LayerMenuItem& it : layer_menu_items(row, context)) {
    if (it.label.empty()) {
      classic::classic_separator(menu);
      continue;
    }
    ui::Response r;
    {
      // The inner block ends the disabled state right after the row is drawn, so it can't spread
      // to later rows; the response is declared outside to outlive it.
      const widgets::DisabledScope disabled(it.refusal.has_value());
      r = it.check ? classic::classic_radio_menu_row(menu, it.checked, it.label)
                   : classic::menu_row(menu, classic::MenuRow{{}, it.label, std::nullopt});
    }
    widgets::widget_info_menu_item(menu, r, it.label, !it.refusal);
    // The reason goes to the accessibility data as well as the hover text. Leaving here means a
    // refused entry never reaches the push below.
    if (it.refusal) {
      menu.access().apply_hover_text(r.id, *it.refusal);
      widgets::disabled_hover_text(menu, r, *it.refusal);
      continue;
    }
    // A click only: a press begun elsewhere (a drag onto the menu) chooses nothing.
    if (!r.clicked) continue;
    widgets::close_current_popup();
    if (it.request) requests.push_back(std::move(*it.request));
  }
}

std::vector<std::pair<actions::MenuCommand, std::optional<std::string>>> frames_menu_tween_items(
    const doc::DocSession& s) {
  const auto plain = std::vector<std::pair<actions::MenuCommand, std::optional<std::string>>>{
      {actions::ActionId::CreateClassicTween, std::nullopt},
      {actions::ActionId::CreateShapeTween, std::nullopt}};
  // Only the first selected layer decides the entries, and it is read at the current frame, not at
  // the selected frames. Without a selection, layer, keyframe or tween, both creations are
  // offered.
  if (!s.frame_selection || s.frame_selection->layers.empty()) return plain;
  const core::Layer* l = doc::layer_by_id(s.current_timeline(), s.frame_selection->layers.front());
  if (l == nullptr) return plain;
  const std::optional<core::KeyAt> at = l->keyframe_at(s.current_frame);
  if (!at || !at->key || !at->key->tween) return plain;
  // Shape is the only kind tested for, so every other tween is treated as classic. The removal
  // takes the place of its own creation entry, keeping the order steady.
  if (at->key->tween->kind == core::TweenKind::Shape) {
    return {{actions::ActionId::CreateClassicTween, std::nullopt},
            {actions::ActionId::RemoveTween, "Remove Shape Tween"}};
  }
  return {{actions::ActionId::RemoveTween, "Remove Classic Tween"},
          {actions::ActionId::CreateShapeTween, std::nullopt}};
}

void frames_context_menu(const feature::FeatureContext& fc, ui::Context& menu) {
  if (fc.session == nullptr) return;
  using classic::menu_item_with_reason;
  // The loop keeps the returned vector alive, so the string view made from each label stays valid
  // through the call.
  for (const auto& [action, label] : frames_menu_tween_items(*fc.session)) {
    menu_item_with_reason(fc, menu, action,
                          label ? std::optional<std::string_view>(*label) : std::nullopt);
  }
  classic::classic_separator(menu);
  for (const actions::ActionId a : {actions::ActionId::InsertFrame, actions::ActionId::RemoveFrame})
    menu_item_with_reason(fc, menu, a);
  classic::classic_separator(menu);
  for (const actions::ActionId a :
       {actions::ActionId::InsertKeyframe, actions::ActionId::InsertBlankKeyframe,
        actions::ActionId::ClearKeyframe, actions::ActionId::ConvertToKeyframes,
        actions::ActionId::ConvertToBlankKeyframes}) {
    menu_item_with_reason(fc, menu, a);
  }
  classic::classic_separator(menu);
  for (const actions::ActionId a :
       {actions::ActionId::CutFrames, actions::ActionId::CopyFrames, actions::ActionId::PasteFrames,
        actions::ActionId::PasteOverwriteFrames, actions::ActionId::ClearFrames,
        actions::ActionId::SelectAllFrames}) {
    menu_item_with_reason(fc, menu, a);
  }
  // The row edits this local copy, and comparing it with the earlier value detects the click.
  // Without prefs it starts off.
  bool holds = fc.prefs != nullptr && fc.prefs->paste_holds;
  const bool was = holds;
  const ui::Response r = classic::checkable_menu_item(menu, holds, paste_holds_label);
  widgets::hover_text(menu, r, paste_holds_hover);
  if (holds != was) {
    widgets::close_current_popup();
    // Captured by value, so the edit doesn't depend on this function's locals if it runs later.
    fc.out.edit_prefs([holds](prefs::Prefs& p) { p.paste_holds = holds; });
  }
  classic::classic_separator(menu);
  menu_item_with_reason(fc, menu, actions::ActionId::ReverseFrames);
}

// Scales by the ratio of the row heights. If rows went from 20 to 30 high, a scroll of 100, five
// rows down, would become 150, still five rows down. The old height must not be zero.
float rescaled_row_scroll(float scroll, prefs::LayerHeight from, prefs::LayerHeight to) {
  return scroll * (classic_row_height(to) / classic_row_height(from));
}

void layer_height_rows(
    const feature::FeatureContext& fc, ui::Context& menu,
    const std::function<void(prefs::LayerHeight from, prefs::LayerHeight to)>& rescale) {
  if (fc.prefs == nullptr) return;
  static constexpr std::pair<prefs::LayerHeight, const char*> heights[] = {
      {prefs::LayerHeight::Short, "Short"},
      {prefs::LayerHeight::Medium, "Medium"},
      {prefs::LayerHeight::Tall, "Tall"}};
  // Read once before the loop, so the marked row and the rescale both go by the height in force
  // when drawing began.
  const prefs::LayerHeight now = fc.prefs->classic_layer_height;
  for (const auto& [height, label] : heights) {
    const ui::Response r = classic::classic_radio_menu_row(menu, height == now, label);
    if (!r.clicked) continue;
    widgets::close_current_popup();
    // Rescaling needs the old height as well as the new, so it comes before the edit. It is
    // skipped when the current height is chosen again or no callback was given; the popup still
    // closes and the height is still stored.
    if (height != now && rescale) rescale(now, height);
    fc.out.edit_prefs([h = height](prefs::Prefs& p) { p.classic_layer_height = h; });
  }
}

}  // namespace kinu::app::timeline_classic
