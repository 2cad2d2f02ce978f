/*
 * Builds the panel lists of both Window menus from the panel table and checks that table at
 * compile time. Each menu function passes a rule giving a row's place or none; the shared helper
 * keeps the rows with a place and sorts them. The checks guard what lookups by kind and the layout
 * rules assume.
 */
#include "prefs/panels.hpp"

namespace kinu::app::prefs {
namespace {

// The table is checked once here rather than in every file that includes it.
constexpr bool each_kind_once() {
  std::array<int, panel_kind_count> seen{};
  for (const PanelRow& r : panel_table) ++seen[static_cast<std::size_t>(r.kind)];
  return std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; });
}
// The layout rules take the base panels as the first kinds.
constexpr bool modern_panels_first() {
  for (const PanelRow& r : panel_table) {
    if (r.modern_menu_place.has_value() != (static_cast<std::size_t>(r.kind) < base_panel_count))
      return false;
  }
  return true;
}
static_assert(each_kind_once(), "every panel kind has exactly one row");
static_assert(modern_panels_first(), "the Modern workspace's panels are the first kinds");

template <typename Place>
std::vector<PanelKind> panels_by_place(Place place) {
  std::vector<const PanelRow*> rows;
  for (const PanelRow& r : panel_table) {
    if (place(r)) rows.push_back(&r);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const PanelRow* a, const PanelRow* b) { return *place(*a) < *place(*b); });
  std::vector<PanelKind> kinds;
  for (const PanelRow* r : rows) kinds.push_back(r->kind);
  return kinds;
}

}  // namespace

std::vector<PanelKind> classic_window_menu_panels(ClassicMenuGroup group) {
  return panels_by_place([group](const PanelRow& r) {
    // The Main group, for example, yields Timeline, Tools, Properties, Library from places 0 to 3.
    return r.classic_menu == group ? std::optional<std::uint8_t>(r.classic_menu_place)
                                   : std::nullopt;
  });
}

std::vector<PanelKind> modern_window_menu_panels() {
  return panels_by_place([](const PanelRow& r) { return r.modern_menu_place; });
}

}  // namespace kinu::app::prefs
