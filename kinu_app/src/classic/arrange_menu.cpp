// The Arrange submenu of the stage's context menu.
#include "classic/arrange_menu.hpp"

#include "classic/command_row.hpp"
#include "classic/menus.hpp"
#include "ui/id.hpp"

namespace kinu::app::classic {

// Draws the stacking-order actions as menu rows, in the order of the list below, and can wrap them
// in a submenu row for another menu to show.
void arrange_popup_items(const feature::FeatureContext& fc, ui::Context& ctx) {
  for (const actions::ActionId action :
       {actions::ActionId::ArrangeFront, actions::ActionId::ArrangeForward,
        actions::ActionId::ArrangeBackward, actions::ActionId::ArrangeBack}) {
    menu_item_with_reason(fc, ctx, action);
  }
}

void arrange_popup_menu(const feature::FeatureContext& fc, ui::Context& ctx,
                        const std::string& title) {
  // A closed submenu draws no rows and must not reach the end call.
  if (!begin_submenu_row(ctx, ui::make_id("arrange_popup_menu", title), title)) return;
  arrange_popup_items(fc, ctx);
  end_submenu_row();
}

}  // namespace kinu::app::classic
