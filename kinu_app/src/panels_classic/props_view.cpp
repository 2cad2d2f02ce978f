// The Doc tab's view row.
#include "panels_classic/props_view.hpp"

#include "feature/outbox.hpp"
#include "panels_classic/props_square.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::panels_classic {

// Pairs three menu commands with their current switches and draws the pairs as a row of square
// buttons. The drawing only reads the switches: a click posts the command to the outbox, and the
// button changes once the pairs are built again from the updated view.
std::array<std::optional<ViewToggle>, 3> doc_view_toggles(const prefs::StageView& view) {
  return {ViewToggle{actions::MenuCommand(actions::ActionId::ToggleSnapToGuides),
                     view.snap_to_guides, icons::OptionIcon::SnapToGuides},
          ViewToggle{actions::MenuCommand(actions::ActionId::ToggleRulers), view.rulers,
                     icons::OptionIcon::Rulers},
          ViewToggle{actions::MenuCommand(actions::ActionId::LockGuides), view.lock_guides,
                     icons::OptionIcon::GuideLock}};
}

std::string view_toggle_label(const keymap::Keymap* keymap, actions::MenuCommand command) {
  std::string label = actions::command_label(command);
  // Without a keymap the label stands alone, just as it does for an unbound command.
  if (keymap == nullptr) return label;
  if (const std::optional<std::string> keys = keymap::command_shortcut_text(*keymap, command))
    label += " (" + *keys + ")";
  return label;
}

void view_toggle_buttons(const feature::FeatureContext& fc,
                         std::span<const std::optional<ViewToggle>> items) {
  const ui::ScreenRect row = square_row(fc.ui);
  int slot = 0;
  for (const std::optional<ViewToggle>& item : items) {
    // The loop stops here and doesn't skip, so a caller has to put the present items first.
    if (!item) break;
    const std::string label = view_toggle_label(fc.keymap, item->command);
    const SquareButton button{.kind = SquareKind::Toggle,
                              .selected = item->selected,
                              .label = label,
                              .hover = label,
                              .icon = item->icon};
    const ui::Response r =
        classic_square_button(fc.ui, row, button, square_in_row(row, slot).min.x);
    if (r.clicked) fc.out.run_action(item->command);
    ++slot;
  }
  // Closes the row that square_row opened, even when no item was drawn.
  square_row_end(fc.ui);
}

}  // namespace kinu::app::panels_classic
