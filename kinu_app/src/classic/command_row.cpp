// The command row of the menus drawn directly.
#include "classic/command_row.hpp"

#include <string>

#include "classic/menus.hpp"
#include "feature/outbox.hpp"
#include "ui/access.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::classic {

bool menu_item_with_reason(const feature::FeatureContext& fc, ui::Context& ctx,
                           actions::MenuCommand action, std::optional<std::string_view> label) {
  const std::optional<std::string> refusal =
      fc.action_refusal ? fc.action_refusal(action) : std::nullopt;
  const std::string own_label = label ? std::string() : actions::command_label(action);
  const std::string_view text = label ? *label : std::string_view(own_label);
  const std::optional<std::string> shortcut =
      fc.keymap != nullptr ? keymap::command_shortcut_text(*fc.keymap, action) : std::nullopt;
  ui::Response r;
  {
    const widgets::DisabledScope disabled(refusal.has_value());
    r = menu_row(
        ctx,
        MenuRow{{}, text, shortcut ? std::optional<std::string_view>(*shortcut) : std::nullopt});
  }
  widgets::widget_info_menu_item(ctx, r, text, !refusal);
  if (refusal) {
    // The reason is the row's description too, so it can be read without hovering.
    ctx.access().apply_hover_text(r.id, *refusal);
    widgets::disabled_hover_text(ctx, r, *refusal);
    return false;
  }
  // A click only: a press begun elsewhere (a drag onto the menu) runs nothing.
  if (!r.clicked) return false;
  widgets::close_current_popup();
  fc.out.run_action(action);
  return true;
}

}  // namespace kinu::app::classic
