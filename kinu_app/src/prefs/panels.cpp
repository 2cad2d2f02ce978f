#include "prefs/panels.hpp"

namespace kinu::app {
namespace {

template <typename Place>
std::vector<PanelKind> panels_by_place(Place place) {
  std::vector<const PanelRow*> rows;
  for (const PanelRow& r : panel_table) {
    if (place(r)) rows.push_back(&r);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const PanelRow* a, const PanelRow* b) { return *place(*a) < *place(*b); });
  std::vector<PanelKind> kinds;
  for (const PanelRow* r : rows) kinds.push_back(r->kind);
  return kinds;
}

}  // namespace

std::vector<PanelKind> classic_window_menu_panels(ClassicMenuGroup group) {
  return panels_by_place([group](const PanelRow& r) {
    return r.classic_menu == group ? std::optional<std::uint8_t>(r.classic_menu_place) : std::nullopt;
  });
}

std::vector<PanelKind> modern_window_menu_panels() {
  return panels_by_place([](const PanelRow& r) { return r.modern_menu_place; });
}

}  // namespace kinu::app
