// The context menus of the Modern timeline.
#include "timeline_ui/menus.hpp"

#include <array>

#include "classic/command_row.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "doc/refusals.hpp"
#include "doc/session.hpp"
#include "feature/outbox.hpp"
#include "prefs/prefs.hpp"
#include "ui/access.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::timeline_ui {
namespace {

// A plain entry, greyed with the reason as its hover text while refused; true when chosen (the
// menu is closed then).
bool plain_item(ui::Context& ctx, std::string_view label,
                const std::optional<std::string>& refusal) {
  ui::Response r;
  {
    // The scope closes right after the row, so the greyed state covers the row alone and not the
    // hover text added afterwards.
    const widgets::DisabledScope disabled(refusal.has_value());
    r = classic::menu_row(ctx, classic::MenuRow{{}, label, std::nullopt});
  }
  widgets::widget_info_menu_item(ctx, r, label, !refusal);
  // Returns before the click is looked at, so a refused entry is never chosen. The reason goes to
  // the accessibility data as well as to the hover text.
  if (refusal) {
    ctx.access().apply_hover_text(r.id, *refusal);
    widgets::disabled_hover_text(ctx, r, *refusal);
    return false;
  }
  // A click only: a press begun elsewhere (a drag onto the menu) chooses nothing.
  if (!r.clicked) return false;
  widgets::close_current_popup();
  return true;
}

// A check entry with its hover text; true when it was flipped.
bool check_item(ui::Context& ctx, bool checked, std::string_view label, std::string_view hover) {
  // The row works on a copy, and a difference afterwards means it was flipped. The caller only
  // learns of the flip and derives the new state from the one it passed in.
  bool value = checked;
  const ui::Response r = classic::checkable_menu_item(ctx, value, label);
  widgets::hover_text(ctx, r, hover);
  if (value == checked) return false;
  widgets::close_current_popup();
  return true;
}

}  // namespace

// Changes nothing itself: the choices are put in `out`, and the panel queues them with the
// commands of its rows.
void layer_row_context_menu(const feature::FeatureContext& fc, ui::Context& menu,
                            const LayerMenuRow& row, LayerMenuOut& out) {
  if (fc.session == nullptr) return;
  const core::TimelineRef tl = fc.session->edit_context;
  const core::LayerList& layers = fc.session->current_timeline();
  if (plain_item(menu, "Rename", std::nullopt)) out.rename = std::pair{row.id, row.name};
  const core::Layer* layer = doc::layer_by_id(layers, row.id);
  // False when the layer is not found in the current timeline, which leaves Duplicate enabled.
  const bool camera = layer != nullptr && layer->kind == core::LayerKind::Camera;
  if (plain_item(menu, "Duplicate Layer",
                 camera ? std::optional<std::string>(camera_exists_text) : std::nullopt)) {
    out.commands.emplace_back(core::Command::LayerDuplicate{tl, row.id});
  }
  // Only drawing and paint layers get the mask and guide entries; audio, camera and folder rows go
  // straight on to Delete.
  if (row.kind == core::LayerKind::Normal || row.kind == core::LayerKind::Raster) {
    classic::classic_separator(menu);
    const std::optional<core::LayerId> mask = core::mask_of(layers, row.id);
    const core::Layer* mask_layer = mask ? doc::layer_by_id(layers, *mask) : nullptr;
    // A layer under a mask is offered the way out of it instead of the two role checks.
    if (mask_layer != nullptr) {
      if (plain_item(menu, "Remove from Mask '" + mask_layer->name + "'", std::nullopt)) {
        // The layer moves to the mask's own parent, one level up: out of a mask that lies in a
        // folder it lands in that folder, not at the top level.
        out.commands.emplace_back(core::Command::LayerSetParent{tl, row.id, mask_layer->parent});
      }
    } else {
      // Both checks set the same role field, so choosing Guide on a mask replaces the mask role,
      // and unchecking the current one goes back to Normal.
      const bool is_mask = row.role == core::LayerRole::Mask;
      const bool is_guide = row.role == core::LayerRole::Guide;
      if (check_item(menu, is_mask, "Mask", mask_hover)) {
        out.commands.emplace_back(core::Command::LayerSetRole{
            tl, row.id, is_mask ? core::LayerRole::Normal : core::LayerRole::Mask});
      }
      if (check_item(menu, is_guide, "Guide", guide_hover)) {
        out.commands.emplace_back(core::Command::LayerSetRole{
            tl, row.id, is_guide ? core::LayerRole::Normal : core::LayerRole::Guide});
      }
    }
  }
  // The refusal is asked for a list of layers, here just this one; its text greys the entry and
  // explains why.
  if (plain_item(menu, "Delete Layer",
                 doc::layer_delete_refusal(layers, std::array<core::LayerId, 1>{row.id}))) {
    out.commands.emplace_back(core::Command::LayerDelete{tl, row.id});
  }
}

// Four groups of actions between separators. Each action entry gets its state and effect from the
// shared menu helper; only the paste check is handled here.
void modern_frames_menu(const feature::FeatureContext& fc, ui::Context& menu) {
  using classic::menu_item_with_reason;
  for (const actions::ActionId a :
       {actions::ActionId::InsertFrame, actions::ActionId::RemoveFrame,
        actions::ActionId::InsertKeyframe, actions::ActionId::InsertBlankKeyframe,
        actions::ActionId::ClearKeyframe}) {
    menu_item_with_reason(fc, menu, a);
  }
  classic::classic_separator(menu);
  for (const actions::ActionId a :
       {actions::ActionId::CreateClassicTween, actions::ActionId::CreateShapeTween,
        actions::ActionId::RemoveTween}) {
    menu_item_with_reason(fc, menu, a);
  }
  classic::classic_separator(menu);
  for (const actions::ActionId a :
       {actions::ActionId::CopyFrames, actions::ActionId::CutFrames, actions::ActionId::PasteFrames,
        actions::ActionId::PasteOverwriteFrames, actions::ActionId::ClearFrames}) {
    menu_item_with_reason(fc, menu, a);
  }
  // Without preferences the check shows as off.
  const bool holds = fc.prefs != nullptr && fc.prefs->paste_holds;
  if (check_item(menu, holds, paste_holds_label, paste_holds_hover)) {
    // Carries the wanted value rather than a flip, so the edit sets what the user saw and chose,
    // whatever the preference holds when it is carried out.
    fc.out.edit_prefs([on = !holds](prefs::Prefs& p) { p.paste_holds = on; });
  }
  classic::classic_separator(menu);
  for (const actions::ActionId a :
       {actions::ActionId::ConvertToKeyframes, actions::ActionId::ConvertToBlankKeyframes,
        actions::ActionId::ReverseFrames}) {
    menu_item_with_reason(fc, menu, a);
  }
}

}  // namespace kinu::app::timeline_ui
