// The Arrange submenu of the stage's context menu: the four stacking-order actions of the
// selection.
#pragma once

#include <string>

#include "feature/context.hpp"
#include "ui/context.hpp"

namespace kinu::app::classic {

// The four arrange rows, front first: each with its label and shortcut, greyed with its reason
// while it cannot run, running its action when clicked.
void arrange_popup_items(const feature::FeatureContext& fc, ui::Context& ctx);

// A row titled `title` in the open menu `ctx` that opens the arrange rows as a submenu.
void arrange_popup_menu(const feature::FeatureContext& fc, ui::Context& ctx,
                        const std::string& title);

}  // namespace kinu::app::classic
