// The canvas's context click and the stage's context menu.
#include "canvas/context_menu.hpp"

#include <algorithm>
#include <optional>

#include "classic/arrange_menu.hpp"
#include "classic/command_row.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "doc/frame_actions.hpp"
#include "eval.hpp"
#include "feature/outbox.hpp"

namespace kinu::app::canvas {
namespace {

// Screen points around the pointer that still hit an element.
constexpr double hit_tolerance_points = 4.0;

// The element under the pointer becomes the selection, alone, unless it is selected on its layer
// already: a context click on one element of a multiple selection acts on all of them.
void select_under_pointer(const feature::FeatureContext& fc, const doc::DocView& view,
                          ui::ScreenRect stage, ui::Vec2 pointer) {
  const doc::DocSession& session = *fc.session;
  // The pointer comes in screen points while elements live on the stage, so the view and corner
  // passed in must be the ones the frame was drawn with, or the hit lands beside the picture.
  const core::Pt at = doc::screen_to_stage(view, stage.min, pointer);
  // Dividing the tolerance by the zoom keeps it constant on screen: 4 points are 2 stage units at
  // zoom 2 and 8 at zoom 0.5.
  const std::optional<core::ItemOwner> hit =
      core::element_at_point(session.history.document(), session.edit_context,
                             session.current_frame, at.x, at.y, hit_tolerance_points / view.zoom);
  // A click on empty stage leaves the selection alone, and the menu then acts on what was selected
  // before.
  if (!hit) return;
  // Both the layer and the element must match; a hit on another layer replaces the selection and
  // its layer.
  const bool selected =
      session.active_layer_id == hit->layer &&
      std::ranges::find(session.selection, hit->element) != session.selection.end();
  if (selected) return;
  fc.out.select_on_layer(hit->layer, {hit->element});
}

}  // namespace

void canvas_context_click(const feature::FeatureContext& fc, const tools::ToolState& tools,
                          const doc::DocView& view, ui::ScreenRect stage,
                          const ui::Response& stage_widget) {
  // The null test must come first, since select_under_pointer dereferences the session. During a
  // pen path neither the selection nor the menu is touched.
  if (fc.session == nullptr || tools.pen_path) return;
  const bool context_click = stage_widget.long_touched || stage_widget.secondary_clicked;
  if (context_click && stage_widget.interact_pointer_pos) {
    select_under_pointer(fc, view, stage, *stage_widget.interact_pointer_pos);
  }
  // This runs each frame, not just on the click, and after the selection step.
  classic::classic_context_menu(fc.ui, stage_widget,
                                [&fc](ui::Context& ctx) { stage_context_menu(fc, ctx); });
}

void stage_context_menu(const feature::FeatureContext& fc, ui::Context& ctx) {
  using classic::menu_item_with_reason;
  menu_item_with_reason(fc, ctx, actions::ActionId::ConvertToSymbol);
  // The two editing rows need an instance in the selection; the null test guards the dereference
  // because this body does not rely on its caller's check.
  if (fc.session != nullptr && doc::selected_instance(*fc.session)) {
    menu_item_with_reason(fc, ctx, actions::ActionId::EditInPlace);
    menu_item_with_reason(fc, ctx, actions::ActionId::EditSelectedSymbol);
  }
  // At the root timeline there is no parent to go back to, so the row is left out.
  if (fc.session != nullptr && !fc.session->edit_context.is_root()) {
    menu_item_with_reason(fc, ctx, actions::ActionId::ExitSymbol, "Back to the Parent Timeline");
  }
  classic::classic_separator(ctx);
  for (const actions::ActionId action : {actions::ActionId::StageCut, actions::ActionId::StageCopy,
                                         actions::ActionId::PasteInCenter}) {
    menu_item_with_reason(fc, ctx, action);
  }
  classic::classic_separator(ctx);
  menu_item_with_reason(fc, ctx, actions::ActionId::Duplicate);
  menu_item_with_reason(fc, ctx, actions::ActionId::Delete);
  classic::arrange_popup_menu(fc, ctx, "Arrange");
  classic::classic_separator(ctx);
  for (const actions::ActionId action : {actions::ActionId::SelectAll, actions::ActionId::Deselect,
                                         actions::ActionId::InvertSelection}) {
    menu_item_with_reason(fc, ctx, action);
  }
  classic::classic_separator(ctx);
  menu_item_with_reason(fc, ctx, actions::ActionId::NewSymbol);
}

}  // namespace kinu::app::canvas
