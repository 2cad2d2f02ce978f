// Default layouts and the layout rules.
#include "prefs/layout_rules.hpp"

#include <algorithm>
#include <cmath>

namespace kinu::app::prefs {

namespace {

// Builds the default dock layouts and edits a Layout in place so that a panel sits in one area or
// one floating window. Docking and floating first take the panel out of its old place, drop areas
// left empty, then insert it and clear its hidden mark. Hiding is separate: it only edits
// `hidden`, and the showing queries combine that list with the area's style and chosen tab. repair
// brings an arbitrary layout back to these rules, using the default layout as the guide for
// missing panels.
constexpr float classic_strip_size = 105.6f;

bool lists(const std::vector<PanelKind>& panels, PanelKind panel) {
  return std::find(panels.begin(), panels.end(), panel) != panels.end();
}

void erase_all(std::vector<PanelKind>& panels, PanelKind panel) { std::erase(panels, panel); }

// Takes the panel out of every area; an area whose active panel it was falls back to its first
// panel.
void remove_from_areas(Layout& layout, PanelKind panel) {
  for (DockArea& area : layout.areas) {
    // Must come before the fallback below, or front() could pick the very panel being removed.
    erase_all(area.panels, panel);
    if (area.active == panel)
      area.active = area.panels.empty() ? std::nullopt : std::optional(area.panels.front());
  }
  // Erasing areas invalidates iterators into the list, so callers look for their target area only
  // after this.
  std::erase_if(layout.areas, [](const DockArea& area) { return area.panels.empty(); });
}

void remove_floating(Layout& layout, PanelKind panel) {
  std::erase_if(layout.floating, [&](const FloatingPanel& f) { return f.panel == panel; });
}

// Ignores `hidden` on purpose: a hidden panel still has its place and must not be put back a
// second time.
bool placed(const Layout& layout, PanelKind panel) {
  return std::any_of(layout.areas.begin(), layout.areas.end(),
                     [&](const DockArea& a) { return lists(a.panels, panel); }) ||
         std::any_of(layout.floating.begin(), layout.floating.end(),
                     [&](const FloatingPanel& f) { return f.panel == panel; });
}

// Keeps the panels for which `keep` holds, in the areas, the floating windows and `hidden`.
template <class Keep>
void keep_panels(Layout& layout, Keep keep) {
  for (DockArea& area : layout.areas) {
    std::erase_if(area.panels, [&](PanelKind p) { return !keep(p); });
    // Tested against `keep`, not against the list, after the list has been filtered, so the
    // replacement is a kept panel.
    if (area.active && !keep(*area.active)) {
      area.active = area.panels.empty() ? std::nullopt : std::optional(area.panels.front());
    }
  }
  std::erase_if(layout.areas, [](const DockArea& area) { return area.panels.empty(); });
  std::erase_if(layout.floating, [&](const FloatingPanel& f) { return !keep(f.panel); });
  std::erase_if(layout.hidden, [&](PanelKind p) { return !keep(p); });
}

// Puts a panel that is nowhere back near its place in the workspace's default layout.
void put_back(Layout& layout, PanelKind panel, const Layout& defaults) {
  // The area that holds this panel in the default layout; its side, style and neighbours guide the
  // choice below.
  const auto home = std::find_if(defaults.areas.begin(), defaults.areas.end(),
                                 [&](const DockArea& a) { return lists(a.panels, panel); });
  if (home == defaults.areas.end()) {
    // dock_panel also clears the hidden mark, so returning early skips nothing.
    dock_panel(layout, panel, DockSide::Right);
    return;
  }
  // Beside a panel it shares its default area with, when one is docked somewhere.
  const auto near = std::find_if(layout.areas.begin(), layout.areas.end(), [&](const DockArea& a) {
    // Takes the first area holding any default neighbour, wherever the user moved it. In Classic,
    // if Color is missing and Properties is docked on the left, Color joins it there.
    return std::any_of(home->panels.begin(), home->panels.end(),
                       [&](PanelKind p) { return lists(a.panels, p); });
  });
  if (near != layout.areas.end()) {
    // The area's active panel is left alone, so a returning panel does not take over the shown
    // tab.
    near->panels.push_back(panel);
  } else if (home->style != DockStyle::Strip) {
    dock_panel(layout, panel, home->side);
  } else {
    // A strip goes before the areas of its side, as in the default layout.
    DockArea strip{home->side, home->size, {panel}, panel, DockStyle::Strip, false};
    const auto first_on_side =
        std::find_if(layout.areas.begin(), layout.areas.end(),
                     [&](const DockArea& a) { return a.side == home->side; });
    // Being earlier in the list puts the strip further out than the other areas of its side. With
    // no area on that side the search ends at end() and the strip is appended.
    layout.areas.insert(first_on_side, std::move(strip));
  }
  erase_all(layout.hidden, panel);
}

}  // namespace

float new_area_size(DockSide side) {
  return side == DockSide::Left || side == DockSide::Right ? new_side_area_size
                                                           : new_edge_area_size;
}

Layout default_layout(WorkspaceKind workspace) {
  using P = PanelKind;
  // Nothing is hidden or floating and the generation is 0, so a caller that counts resets has to
  // carry the old number over itself.
  Layout layout;
  if (workspace == WorkspaceKind::Modern) {
    // The order matters, since earlier areas lie further out: the timeline comes first and so lies
    // outside the tools and the right-hand panels.
    layout.areas = {
        {DockSide::Bottom, 230.0f, {P::Timeline}, P::Timeline, DockStyle::Stack, false},
        {DockSide::Left, 60.0f, {P::Tools}, P::Tools, DockStyle::Stack, false},
        {DockSide::Right,
         290.0f,
         {P::Properties, P::Library},
         P::Properties,
         DockStyle::Stack,
         false},
    };
    layout.status_bar = true;
  } else {
    // Here the timeline comes last and lies inside the side areas, and the strip lies outside the
    // tabs on the right.
    layout.areas = {
        {DockSide::Left, 48.0f, {P::Tools}, P::Tools, DockStyle::Tabs, false},
        {DockSide::Right,
         classic_strip_size,
         {P::Align, P::Info, P::Transform},
         P::Align,
         DockStyle::Strip,
         false},
        {DockSide::Right,
         306.0f,
         {P::Properties, P::Library, P::Color, P::Swatches},
         P::Properties,
         DockStyle::Tabs,
         false},
        {DockSide::Bottom, 270.0f, {P::Timeline}, P::Timeline, DockStyle::Tabs, false},
    };
    layout.status_bar = false;
  }
  return layout;
}

bool is_panel_showing(const Layout& layout, PanelKind panel) {
  const auto hidden = [&](PanelKind p) { return lists(layout.hidden, p); };
  if (hidden(panel)) return false;
  const auto area = std::find_if(layout.areas.begin(), layout.areas.end(),
                                 [&](const DockArea& a) { return lists(a.panels, panel); });
  // A panel in no area is taken to be floating, without a look at `floating`, so the answer
  // presumes a panel that has a place.
  if (area == layout.areas.end()) return true;
  switch (area->style) {
    // The strip itself draws no body; panel_showing_with_flyout covers the flyout case.
    case DockStyle::Strip: return false;
    case DockStyle::Stack: return true;
    case DockStyle::Tabs: break;
  }
  // The chosen tab counts only while it is listed and not hidden. Otherwise the first tab that is
  // not hidden stands in: with Properties chosen but hidden in {Properties, Library, Color},
  // Library is the one showing.
  if (area->active && lists(area->panels, *area->active) && !hidden(*area->active))
    return *area->active == panel;
  const auto shown = std::find_if(area->panels.begin(), area->panels.end(),
                                  [&](PanelKind p) { return !hidden(p); });
  return shown != area->panels.end() && *shown == panel;
}

std::vector<PanelKind> strip_visible_panels(const std::vector<PanelKind>& panels,
                                            const std::vector<PanelKind>& hidden) {
  std::vector<PanelKind> out;
  for (PanelKind p : panels) {
    if (std::find(hidden.begin(), hidden.end(), p) == hidden.end()) out.push_back(p);
  }
  return out;
}

bool panel_showing_with_flyout(const Layout& layout, std::optional<PanelKind> open_flyout,
                               PanelKind panel) {
  // is_panel_showing answers false for every strip panel, so strip panels are judged by the open
  // flyout instead.
  if (!panel_in_strip(layout, panel)) return is_panel_showing(layout, panel);
  const bool hidden =
      std::find(layout.hidden.begin(), layout.hidden.end(), panel) != layout.hidden.end();
  // An empty `open_flyout` equals no panel, so with no flyout open the answer is false.
  return !hidden && open_flyout == panel;
}

bool panel_in_strip(const Layout& layout, PanelKind panel) {
  return std::any_of(layout.areas.begin(), layout.areas.end(), [&](const DockArea& a) {
    return a.style == DockStyle::Strip && lists(a.panels, panel);
  });
}

void set_panel_shown(Layout& layout, PanelKind panel, bool shown) {
  // Erasing first keeps the panel from being listed twice when it is hidden again. The area's
  // active tab is not touched, so a chosen tab is chosen again once it is shown.
  erase_all(layout.hidden, panel);
  if (!shown) layout.hidden.push_back(panel);
}

void toggle_panel(Layout& layout, PanelKind panel) {
  // A panel behind another tab does not count as showing, so the first toggle brings it to the
  // front and the next one hides it. For a panel in a strip the call only clears the hidden mark.
  if (is_panel_showing(layout, panel)) {
    set_panel_shown(layout, panel, false);
    return;
  }
  erase_all(layout.hidden, panel);
  for (DockArea& area : layout.areas) {
    if (area.style == DockStyle::Tabs && lists(area.panels, panel)) {
      area.active = panel;
      break;
    }
  }
}

void dock_panel(Layout& layout, PanelKind panel, DockSide side) {
  // Removal comes before the search. If the panel was alone in its area, that area is gone by
  // then, and docking on the same side builds a new one with the starting size at the end of the
  // list, innermost.
  remove_from_areas(layout, panel);
  remove_floating(layout, panel);
  const auto target = std::find_if(
      layout.areas.begin(), layout.areas.end(),
      [&](const DockArea& a) { return a.side == side && a.style != DockStyle::Strip; });
  if (target != layout.areas.end()) {
    target->panels.push_back(panel);
    // Unlike a panel restored beside a neighbour in put_back, a docked panel becomes the chosen
    // tab.
    target->active = panel;
  } else {
    // A layout that already uses tabs or strips gets a tabs area; a plain stacked one stays
    // stacked.
    const bool styled = std::any_of(layout.areas.begin(), layout.areas.end(),
                                    [](const DockArea& a) { return a.style != DockStyle::Stack; });
    layout.areas.push_back({side,
                            new_area_size(side),
                            {panel},
                            panel,
                            styled ? DockStyle::Tabs : DockStyle::Stack,
                            false});
  }
  erase_all(layout.hidden, panel);
}

void float_panel(Layout& layout, PanelKind panel) {
  remove_from_areas(layout, panel);
  remove_floating(layout, panel);
  // Counted after the removal, so a panel that was already floating does not count itself. With
  // two others floating, the new window is placed two steps right of and below the origin.
  const float step = floating_cascade_step * static_cast<float>(layout.floating.size());
  layout.floating.push_back(
      {panel, {floating_origin.x + step, floating_origin.y + step}, floating_default_size});
  erase_all(layout.hidden, panel);
}

namespace {

// Whether the panel is allowed and met for the first time; it counts as met from now on.
bool first_time(PanelKind panel, bool classic, PanelSet& seen) {
  const std::size_t i = static_cast<std::size_t>(panel);
  const bool keep = !seen.test(i) && (classic || is_base_panel(panel));
  // Marked even when the panel is refused, and only after `keep` has been worked out from the old
  // bit.
  seen.set(i);
  return keep;
}

}  // namespace

void retain_area_panels(std::vector<PanelKind>& panels, bool classic, PanelSet& seen) {
  // The predicate changes `seen`, so it has to run once per panel; a second call for the same
  // entry would drop it. In Classic {Tools, Info, Tools} becomes {Tools, Info}.
  std::erase_if(panels, [&](PanelKind p) { return !first_time(p, classic, seen); });
}

void retain_floating_panels(std::vector<FloatingPanel>& floating, bool classic, PanelSet& seen) {
  std::erase_if(floating,
                [&](const FloatingPanel& f) { return !first_time(f.panel, classic, seen); });
}

// The order of the steps matters: duplicates and panels the workspace does not offer go first,
// then missing panels are added, and sizes and active tabs are checked last so that the added
// areas are covered too.
void repair(Layout& layout, WorkspaceKind workspace) {
  const bool modern = workspace == WorkspaceKind::Modern;
  const auto offered = [&](PanelKind p) { return !modern || is_base_panel(p); };

  // 1. Each panel once, its first place winning (a docked panel loses its floating window).
  PanelSet seen;
  // One `seen` runs through all areas in order and then the floating windows, which is what makes
  // the first place win.
  for (DockArea& area : layout.areas) retain_area_panels(area.panels, !modern, seen);
  retain_floating_panels(layout.floating, !modern, seen);
  // 2. and 3.
  std::erase_if(layout.hidden, [&](PanelKind p) { return !offered(p); });
  std::erase_if(layout.areas, [](const DockArea& area) { return area.panels.empty(); });

  // 4. Missing panels, in kind order.
  const Layout defaults = default_layout(workspace);
  // The loop counts enum values, so Modern relies on the base panels being the first values of
  // PanelKind.
  const std::size_t required = modern ? base_panel_count : panel_kind_count;
  for (std::size_t i = 0; i < required; ++i) {
    const auto panel = static_cast<PanelKind>(i);
    // Panels return one at a time, so an earlier one can be the neighbour of a later one. In a
    // Classic layout with no areas, the first of Align, Info and Transform creates the strip and
    // the other two join it.
    if (!placed(layout, panel)) put_back(layout, panel, defaults);
  }

  // 5.
  std::sort(layout.hidden.begin(), layout.hidden.end());
  // unique removes only adjacent repeats and so needs the sort. The fixed order also lets two
  // layouts with the same hidden panels compare equal.
  layout.hidden.erase(std::unique(layout.hidden.begin(), layout.hidden.end()), layout.hidden.end());

  // 6. and 7.
  for (DockArea& area : layout.areas) {
    // NaN is not less than the minimum, so it needs its own test. Sizes too small or not finite,
    // infinity included, get the starting size, while finite ones that are too large are cut to
    // the maximum.
    if (!std::isfinite(area.size) || area.size < area_size_min)
      area.size = new_area_size(area.side);
    area.size = std::min(area.size, area_size_max);
    // Step 1 filters only the panel lists, so `active` may still name a panel that has left the
    // area. An unset `active` stays unset.
    if (area.active && !lists(area.panels, *area.active)) {
      area.active = area.panels.empty() ? std::nullopt : std::optional(area.panels.front());
    }
  }
  for (FloatingPanel& f : layout.floating) {
    // One bad coordinate replaces the whole position, and one bad or too small dimension below
    // replaces the whole size.
    if (!std::isfinite(f.pos.x) || !std::isfinite(f.pos.y)) f.pos = floating_repair_pos;
    if (!std::isfinite(f.size.x) || !std::isfinite(f.size.y) || f.size.x < floating_width_min ||
        f.size.y < floating_height_min) {
      f.size = floating_default_size;
    }
  }
}

Layout layout_base_panels(const Layout& layout) {
  Layout copy = layout;
  // Only removes panels; base panels missing from the source are not added, and the sizes, status
  // bar and generation are copied as they are.
  keep_panels(copy, is_base_panel);
  return copy;
}

Layout clone_layout(const Layout& layout) {
  Layout copy = layout_base_panels(layout);
  for (DockArea& area : copy.areas) {
    // Only strips are converted. Their panels become tabs, and icons_only is cleared because it
    // describes the narrow form of a strip.
    if (area.style != DockStyle::Strip) continue;
    area.style = DockStyle::Tabs;
    area.icons_only = false;
  }
  return copy;
}

}  // namespace kinu::app::prefs
