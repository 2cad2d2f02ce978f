// The command row of the menus drawn directly: an action's label (or the caller's), its first
// shortcut, greyed with the reason as hover text while the action cannot run, and the action run
// through the outbox when clicked.
#pragma once

#include <optional>
#include <string_view>

#include "actions/menu_command.hpp"
#include "feature/context.hpp"
#include "ui/context.hpp"

namespace kinu::app::classic {

// Adds the row to the open menu `ctx`; a click closes the menu, then posts the action. A caller's
// label changes only the text: the row runs, shortcuts and refuses as the action does. True when
// the action was posted.
bool menu_item_with_reason(const feature::FeatureContext& fc, ui::Context& ctx,
                           actions::MenuCommand action,
                           std::optional<std::string_view> label = std::nullopt);

}  // namespace kinu::app::classic
