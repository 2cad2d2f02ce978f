// Menu items built from lists of panels, zoom percentages and presets; frame delay texts.
#include "actions/menu_lists.hpp"

#include "prefs/layout_rules.hpp"

namespace kinu::app::actions {
namespace {

// Both comparisons in push_zoom_items leave out this value itself, so a listed 100 lands in
// neither the lower nor the upper list.
constexpr std::uint16_t whole_size_percent = 100;

MenuCheck check_of(bool on) { return on ? MenuCheck::Checked : MenuCheck::Unchecked; }

void push_zoom_items(std::span<const std::uint16_t> percentages, bool above,
                     std::vector<MenuItem>& items) {
  for (const std::uint16_t p : percentages) {
    // The skip test includes equality on both sides. From 50, 100, 200 the lower list keeps 50 and
    // the upper one keeps 200, in the order given.
    if (above ? p <= whole_size_percent : p >= whole_size_percent) continue;
    items.push_back(MenuItem{std::to_string(p) + "%", std::nullopt, MenuCommand::zoom_percent(p),
                             MenuCheck::NotCheckable});
  }
}

}  // namespace

// Appends to `items` without clearing it, so a caller can add the panels after entries it has
// already pushed; menu_panels_collect starts from an empty list instead.
void menu_panel_entries(std::span<const prefs::PanelKind> panels, const prefs::Layout& layout,
                        std::optional<prefs::PanelKind> open_flyout, std::vector<MenuItem>& items) {
  for (const prefs::PanelKind p : panels) {
    items.push_back(MenuItem{std::string(prefs::panel_title(p)), std::nullopt,
                             MenuCommand::panel(p),
                             check_of(prefs::panel_showing_with_flyout(layout, open_flyout, p))});
  }
}

std::vector<MenuItem> menu_panels_collect(std::span<const prefs::PanelKind> panels,
                                          const prefs::Layout& layout,
                                          std::optional<prefs::PanelKind> open_flyout) {
  std::vector<MenuItem> items;
  menu_panel_entries(panels, layout, open_flyout, items);
  return items;
}

void push_zoom_items_below(std::span<const std::uint16_t> percentages,
                           std::vector<MenuItem>& items) {
  push_zoom_items(percentages, false, items);
}
void push_zoom_items_above(std::span<const std::uint16_t> percentages,
                           std::vector<MenuItem>& items) {
  push_zoom_items(percentages, true, items);
}

std::vector<MenuItem> workspace_preset_names(std::span<const prefs::WorkspaceKind> presets,
                                             prefs::WorkspaceKind current) {
  std::vector<MenuItem> items;
  for (const prefs::WorkspaceKind w : presets) {
    // One command supplies both the label and the action of the item, so the two cannot disagree.
    const MenuCommand c = MenuCommand::workspace(w);
    // The mark comes from comparing each preset with `current`, so nothing is checked when
    // `current` is not in the list.
    items.push_back(MenuItem{command_label(c), std::nullopt, c, check_of(w == current)});
  }
  return items;
}

// Values are written unscaled and without a unit: 10 becomes "10", not "0.1". Order and duplicates
// are kept, so text i belongs to delay i.
std::vector<std::string> gif_delay_texts(std::span<const std::uint16_t> delays_cs) {
  std::vector<std::string> out;
  out.reserve(delays_cs.size());
  for (const std::uint16_t d : delays_cs) out.push_back(std::to_string(d));
  return out;
}

}  // namespace kinu::app::actions
