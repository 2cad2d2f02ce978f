// The Doc tab's view row: three square toggles for snapping to guides, the rulers and the guide
// lock of the current workspace, each running its action when clicked.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "actions/menu_command.hpp"
#include "feature/context.hpp"
#include "icons/option_icons.hpp"
#include "keymap/keymap.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::panels_classic {

struct ViewToggle {
  actions::MenuCommand command;
  bool selected = false;
  icons::OptionIcon icon = icons::OptionIcon::SnapToGuides;
};
// Snap to Guides, Rulers and Lock Guides with the workspace's switches.
std::array<std::optional<ViewToggle>, 3> doc_view_toggles(const prefs::StageView& view);
// The command's label, with " ({shortcut})" when the keymap binds it; also its hover text.
std::string view_toggle_label(const keymap::Keymap* keymap, actions::MenuCommand command);

// One toggle per item up to the first absent one; a click runs the item's action, whose switch
// shows flipped in the next frame.
void view_toggle_buttons(const feature::FeatureContext& fc,
                         std::span<const std::optional<ViewToggle>> items);

}  // namespace kinu::app::panels_classic
