// Default layouts and the layout rules: repair, docking, floating, showing and the reduced copies.
#include "prefs/layout_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kinu::app {
namespace {

using P = prefs::PanelKind;
using S = prefs::DockSide;
using St = prefs::DockStyle;

constexpr float inf_f = std::numeric_limits<float>::infinity();
// NaN compares unequal even to itself, so a layout holding it could not match its own copy. It
// appears in input layouts, and the expected layouts carry the finite size that replaces it.
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// The trailing false is icons_only. The one expected area that needs it true, in ReducedCopies, is
// written as a braced list instead.
prefs::DockArea dock_area(S side, float size, std::vector<P> panels, std::optional<P> active,
                          St style) {
  return {side, size, std::move(panels), active, style, false};
}

// Every invariant the rest of the program relies on after a repair.
void expect_repaired(const prefs::Layout& l, prefs::WorkspaceKind w) {
  // One counter per panel kind, indexed by the enum value. Docked and floating places add to the
  // same counter, so a panel that is both docked and floating reaches 2 and fails below.
  std::vector<int> count(prefs::panel_kind_count, 0);
  for (const prefs::DockArea& a : l.areas) {
    EXPECT_FALSE(a.panels.empty());
    EXPECT_TRUE(std::isfinite(a.size) && a.size >= prefs::area_size_min &&
                a.size <= prefs::area_size_max)
        << a.size;
    // An area may have no active panel, and repair may leave it that way; when one is set it must
    // be in the area's own list.
    if (a.active) {
      EXPECT_NE(std::find(a.panels.begin(), a.panels.end(), *a.active), a.panels.end());
    }
    for (P p : a.panels) ++count[static_cast<std::size_t>(p)];
  }
  for (const prefs::FloatingPanel& f : l.floating) {
    ++count[static_cast<std::size_t>(f.panel)];
    EXPECT_TRUE(std::isfinite(f.pos.x) && std::isfinite(f.pos.y));
    EXPECT_TRUE(f.size.x >= prefs::floating_width_min && f.size.y >= prefs::floating_height_min);
  }
  // Modern offers the first base_panel_count kinds and Classic offers all of them. The index
  // comparison below works because the base panels have the lowest enum values.
  const std::size_t offered =
      w == prefs::WorkspaceKind::Modern ? prefs::base_panel_count : prefs::panel_kind_count;
  // An offered panel must have exactly one place, so a lost panel fails just as a repeated one
  // does. Hidden panels count too: hiding is a mark beside the place and does not remove it.
  for (std::size_t i = 0; i < prefs::panel_kind_count; ++i)
    EXPECT_EQ(count[i], i < offered ? 1 : 0) << prefs::panel_kind_names[i];
  EXPECT_TRUE(std::is_sorted(l.hidden.begin(), l.hidden.end()));
  // adjacent_find sees equal neighbours only, so it proves there are no duplicates because the
  // list was checked to be sorted just before.
  EXPECT_EQ(std::adjacent_find(l.hidden.begin(), l.hidden.end()), l.hidden.end());
}

TEST(WorkspaceLayoutDefaults, BothWorkspaces) {
  const prefs::Layout modern = prefs::default_layout(prefs::WorkspaceKind::Modern);
  // The comparison is of vectors, so the order of the areas is part of the default. Later tests
  // rely on it when they address areas by index.
  EXPECT_EQ(modern.areas,
            (std::vector<prefs::DockArea>{
                dock_area(S::Bottom, 230, {P::Timeline}, P::Timeline, St::Stack),
                dock_area(S::Left, 60, {P::Tools}, P::Tools, St::Stack),
                dock_area(S::Right, 290, {P::Properties, P::Library}, P::Properties, St::Stack)}));
  EXPECT_TRUE(modern.status_bar);
  const prefs::Layout classic = prefs::default_layout(prefs::WorkspaceKind::Classic);
  EXPECT_EQ(classic.areas,
            (std::vector<prefs::DockArea>{
                dock_area(S::Left, 48, {P::Tools}, P::Tools, St::Tabs),
                dock_area(S::Right, 105.6f, {P::Align, P::Info, P::Transform}, P::Align, St::Strip),
                dock_area(S::Right, 306, {P::Properties, P::Library, P::Color, P::Swatches},
                          P::Properties, St::Tabs),
                dock_area(S::Bottom, 270, {P::Timeline}, P::Timeline, St::Tabs)}));
  EXPECT_FALSE(classic.status_bar);
  for (const prefs::Layout* l : {&modern, &classic}) {
    EXPECT_TRUE(l->floating.empty() && l->hidden.empty());
    EXPECT_EQ(l->generation, 0u);
  }
  // A default layout needs no repair.
  for (prefs::WorkspaceKind w : {prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic}) {
    prefs::Layout l = prefs::default_layout(w);
    prefs::repair(l, w);
    EXPECT_EQ(l, prefs::default_layout(w));
  }
}

TEST(WorkspaceLayoutRepair, EmptyClassicLayoutIsRebuiltPanelByPanel) {
  prefs::Layout l;
  // The Classic default has no status bar either. Setting this keeps the EXPECT_NE below from
  // passing on the status bar alone, so the difference has to come from the areas.
  l.status_bar = false;
  prefs::repair(l, prefs::WorkspaceKind::Classic);
  // With no area left to join, Tools and Timeline get new ones with the sizes 290 and 230 and the
  // stack style, not the 48, 270 and tabs of the Classic default. The strip does come back as a
  // strip at 105.6, and the bottom area now stands before the right ones.
  EXPECT_EQ(l.areas,
            (std::vector<prefs::DockArea>{
                dock_area(S::Left, 290, {P::Tools}, P::Tools, St::Stack),
                dock_area(S::Bottom, 230, {P::Timeline}, P::Timeline, St::Stack),
                dock_area(S::Right, 105.6f, {P::Align, P::Info, P::Transform}, P::Align, St::Strip),
                dock_area(S::Right, 290, {P::Properties, P::Library, P::Color, P::Swatches},
                          P::Properties, St::Stack)}));
  EXPECT_NE(l, prefs::default_layout(prefs::WorkspaceKind::Classic));
  expect_repaired(l, prefs::WorkspaceKind::Classic);
}

TEST(WorkspaceLayoutRepair, Table) {
  struct Row {
    const char* name;
    prefs::WorkspaceKind workspace;
    prefs::Layout in;
    prefs::Layout out;
  };
  const prefs::Layout modern = prefs::default_layout(prefs::WorkspaceKind::Modern);
  // Takes the layout by value and returns the changed copy, so the shared default stays untouched
  // and each row spells out only what differs from it.
  auto with = [](prefs::Layout l, auto change) {
    change(l);
    return l;
  };
  const Row rows[] = {
      {"sizes out of range at every side", prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              l.areas[0].size = 10;
              l.areas[1].size = inf_f;
              l.areas[2].size = 9000;
            }),
       with(modern,
            [](prefs::Layout& l) {
              // A size that is too small or infinite is replaced by the size for the side: 10 at
              // the bottom becomes 230, and infinity at the left becomes 290 rather than the 60 of
              // the Modern default. A finite size that is too large is capped instead, so 9000
              // becomes 4000.
              l.areas[0].size = 230;
              l.areas[1].size = 290;
              l.areas[2].size = 4000;
            })},
      {"a size that is not a number, at the top", prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              l.areas.insert(l.areas.begin(),
                             dock_area(S::Top, nan_f, {P::Library}, std::nullopt, St::Stack));
            }),
       with(modern,
            [](prefs::Layout& l) {
              l.areas.insert(l.areas.begin(),
                             dock_area(S::Top, 230, {P::Library}, std::nullopt, St::Stack));
              // The inserted top area moves the right area from index 2 to 3. Library is now
              // listed first at the top, so it stays there and the right area loses it. The top
              // area had no active panel and is not given one.
              l.areas[3].panels = {P::Properties};
            })},
      {"a docked panel also floating loses its window", prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              l.floating.push_back({P::Library, {10, 10}, {300, 300}});
            }),
       modern},
      {"small and infinite floating windows", prefs::WorkspaceKind::Classic,
       with(prefs::default_layout(prefs::WorkspaceKind::Classic),
            [](prefs::Layout& l) {
              // Color and Swatches leave their docked area first; otherwise the docked place would
              // win and their windows would be dropped, as in the row above.
              std::erase(l.areas[2].panels, P::Color);
              std::erase(l.areas[2].panels, P::Swatches);
              l.floating = {{P::Color, {5, 6}, {100, 60}}, {P::Swatches, {inf_f, 3}, {400, 500}}};
            }),
       with(prefs::default_layout(prefs::WorkspaceKind::Classic),
            [](prefs::Layout& l) {
              std::erase(l.areas[2].panels, P::Color);
              std::erase(l.areas[2].panels, P::Swatches);
              // A window of 100 by 60 is raised to 320 by 420. One infinite coordinate replaces
              // the whole position, so the finite y of 3 is lost as well and the window goes to
              // (200, 150), while its valid size stays.
              l.floating = {{P::Color, {5, 6}, {320, 420}}, {P::Swatches, {200, 150}, {400, 500}}};
            })},
      {"Classic panels leave a Modern layout, also from hidden", prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              l.areas[2].panels.push_back(P::Color);
              l.areas[2].active = P::Color;
              l.hidden = {P::Info, P::Library, P::Library};
              l.floating = {{P::Align, {1, 1}, {200, 200}}};
            }),
       with(modern,
            [](prefs::Layout& l) {
              // Color was active and is not offered in Modern, so the first remaining panel takes
              // over. In the hidden list Info goes for the same reason and the repeated Library
              // shrinks to one entry.
              l.areas[2].active = P::Properties;
              l.hidden = {P::Library};
            })},
      {"a missing panel joins the area of a panel of its default area, not active",
       prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              // Properties now has no place at all. Its default area is shared with Library, so it
              // is appended wherever Library is, and Library stays active.
              l.areas[2].panels = {P::Library};
              l.areas[2].active = P::Library;
            }),
       with(modern,
            [](prefs::Layout& l) {
              l.areas[2].panels = {P::Library, P::Properties};
              l.areas[2].active = P::Library;
            })},
      {"a panel put back is no longer hidden; hidden sorted", prefs::WorkspaceKind::Modern,
       with(modern,
            [](prefs::Layout& l) {
              // Timeline is alone in its default area, so no neighbour shows where to put it back.
              // It gets a new bottom area, which goes to the end of the list rather than to its
              // old first position.
              l.areas.erase(l.areas.begin());
              l.hidden = {P::Properties, P::Timeline, P::Tools};
            }),
       with(modern,
            [](prefs::Layout& l) {
              l.areas.erase(l.areas.begin());
              l.areas.push_back(dock_area(S::Bottom, 230, {P::Timeline}, P::Timeline, St::Stack));
              // Timeline lost its hidden mark when it was put back. The two marks that remain are
              // in enum order, which puts Tools before Properties.
              l.hidden = {P::Tools, P::Properties};
            })},
      {"an empty area goes; a dangling active panel becomes the first",
       prefs::WorkspaceKind::Classic,
       with(prefs::default_layout(prefs::WorkspaceKind::Classic),
            [](prefs::Layout& l) {
              // Both faults are undone completely: the empty top area disappears, and the strip's
              // active panel, Timeline, which it does not contain, becomes Align, its first. The
              // result equals the plain default.
              l.areas.push_back(dock_area(S::Top, 100, {}, P::Tools, St::Tabs));
              l.areas[1].active = P::Timeline;
            }),
       with(prefs::default_layout(prefs::WorkspaceKind::Classic), [](prefs::Layout&) {})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    prefs::Layout l = row.in;
    prefs::repair(l, row.workspace);
    EXPECT_EQ(l, row.out);
    expect_repaired(l, row.workspace);
  }
}

TEST(WorkspaceLayoutRules, RetainKeepsTheFirstAllowedPlaceOfEachPanel) {
  // Each window gets the same position and size, so comparing the floating lists comes down to
  // comparing which panels are left and in what order.
  const auto fl = [](P p) { return prefs::FloatingPanel{p, {10, 10}, {200, 200}}; };
  struct Row {
    const char* name;
    bool classic;
    std::vector<std::vector<P>> areas;
    std::vector<P> floating;
    std::vector<std::vector<P>> areas_after;
    std::vector<P> floating_after;
  };
  const Row rows[] = {
      {"Modern: a repeat and a Classic panel go from the right area",
       false,
       {{P::Properties, P::Color, P::Properties}},
       {},
       {{P::Properties}},
       {}},
      {"Classic: a panel listed in two areas stays in the first",
       true,
       {{P::Tools, P::Color}, {P::Color, P::Library}},
       {},
       {{P::Tools, P::Color}, {P::Library}},
       {}},
      {"a floating copy of a docked panel goes; floating repeats too",
       true,
       {{P::Timeline}},
       {P::Timeline, P::Info, P::Info},
       {{P::Timeline}},
       {P::Info}},
      {"Modern: a floating Classic panel goes, a base one stays",
       false,
       {{P::Tools}},
       {P::Align, P::Library},
       {{P::Tools}},
       {P::Library}},
      {"an area may be left empty; the caller drops it",
       true,
       {{P::Swatches}, {P::Swatches}},
       {},
       {{P::Swatches}, {}},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One set is carried through all the areas and then the windows. That order decides which copy
    // survives: an earlier area beats a later one, and a docked place beats a floating one. A
    // fresh set per call would let repeats across areas through.
    prefs::PanelSet seen;
    std::vector<std::vector<P>> areas = row.areas;
    for (std::vector<P>& panels : areas) prefs::retain_area_panels(panels, row.classic, seen);
    std::vector<prefs::FloatingPanel> floating;
    for (P p : row.floating) floating.push_back(fl(p));
    // With Timeline already seen in an area, the windows {Timeline, Info, Info} shrink to {Info}:
    // the first is a repeat of the docked panel, and the third is a repeat of the second.
    prefs::retain_floating_panels(floating, row.classic, seen);
    EXPECT_EQ(areas, row.areas_after);
    std::vector<prefs::FloatingPanel> expected;
    for (P p : row.floating_after) expected.push_back(fl(p));
    EXPECT_EQ(floating, expected);
    for (const auto& panels : row.areas_after) {
      for (P p : panels)
        EXPECT_TRUE(seen.test(static_cast<std::size_t>(p)))
            << prefs::panel_kind_names[static_cast<std::size_t>(p)];
    }
  }
}

TEST(WorkspaceLayoutRules, DockingAndFloating) {
  // Docked on the right in the Classic default: the first right area that is not the strip.
  prefs::Layout l = prefs::default_layout(prefs::WorkspaceKind::Classic);
  prefs::dock_panel(l, P::Timeline, S::Right);
  EXPECT_EQ(l.areas.size(), 3u);  // the bottom area went with its only panel
  EXPECT_EQ(l.areas[2].panels,
            (std::vector<P>{P::Properties, P::Library, P::Color, P::Swatches, P::Timeline}));
  // A docked panel is appended to the area it joins and also becomes its active one, so it comes
  // to the front in an area of tabs.
  EXPECT_EQ(l.areas[2].active, P::Timeline);
  // A side without an area gets a new one: tabs, since the layout already uses tabs.
  l.hidden = {P::Info};
  prefs::dock_panel(l, P::Info, S::Top);
  // The new area goes to the end of the list, which is why back() finds it. Docking also clears
  // the panel's hidden mark.
  EXPECT_EQ(l.areas.back(), dock_area(S::Top, 230, {P::Info}, P::Info, St::Tabs));
  EXPECT_TRUE(l.hidden.empty());
  EXPECT_EQ(l.areas[1].panels, (std::vector<P>{P::Align, P::Transform}));
  // A layout of stacks gets a stack; the area losing its active panel activates its first.
  prefs::Layout m = prefs::default_layout(prefs::WorkspaceKind::Modern);
  prefs::dock_panel(m, P::Properties, S::Left);
  EXPECT_EQ(m.areas[2].active, P::Library);
  EXPECT_EQ(m.areas[1].panels, (std::vector<P>{P::Tools, P::Properties}));
  prefs::dock_panel(m, P::Library, S::Top);
  EXPECT_EQ(m.areas.back(), dock_area(S::Top, 230, {P::Library}, P::Library, St::Stack));

  // Floating windows cascade by the count before each; the third opens at (280, 200).
  prefs::Layout f = prefs::default_layout(prefs::WorkspaceKind::Classic);
  prefs::float_panel(f, P::Info);
  prefs::float_panel(f, P::Color);
  prefs::float_panel(f, P::Library);
  // Stops the test here if a window is missing, since the lines below index into the list.
  ASSERT_EQ(f.floating.size(), 3u);
  // Each window opens 30 further right and down for every window already there: (220, 140) with
  // none, (250, 170) with one and (280, 200) with two.
  EXPECT_EQ(f.floating[0].pos, (prefs::LayoutVec{220, 140}));
  EXPECT_EQ(f.floating[1].pos, (prefs::LayoutVec{250, 170}));
  EXPECT_EQ(f.floating[2], (prefs::FloatingPanel{P::Library, {280, 200}, {320, 420}}));
  // Floating it again moves its window to the end of the cascade.
  prefs::float_panel(f, P::Info);
  // Info's old window is removed before the count is taken, so two windows remain and it opens at
  // (280, 200), exactly where Library already is. Counting the old one would give (310, 230).
  EXPECT_EQ(f.floating.back(), (prefs::FloatingPanel{P::Info, {280, 200}, {320, 420}}));
  prefs::dock_panel(f, P::Info, S::Right);
  EXPECT_EQ(f.floating.size(), 2u);
  // Info came from the strip at index 1 but does not return there: docking on the right passes
  // over the strip and uses the area of tabs.
  EXPECT_EQ(f.areas[2].active, P::Info);
}

TEST(WorkspaceLayoutRules, ShowingHidingAndToggling) {
  const prefs::Layout modern = prefs::default_layout(prefs::WorkspaceKind::Modern);
  // Library shows here although Properties is the active panel of their area, because a stack
  // shows all its panels that are not hidden.
  for (std::size_t i = 0; i < prefs::base_panel_count; ++i)
    EXPECT_TRUE(prefs::is_panel_showing(modern, static_cast<P>(i)));
  const prefs::Layout classic = prefs::default_layout(prefs::WorkspaceKind::Classic);
  struct Row {
    P panel;
    bool showing;
    bool in_strip;
  };
  // In an area of tabs the active panel alone shows, so Library, Color and Swatches do not. Align
  // is the active panel of the strip and still does not show, because being active does not open a
  // strip panel.
  const Row rows[] = {
      {P::Tools, true, false},    {P::Timeline, true, false}, {P::Properties, true, false},
      {P::Library, false, false}, {P::Color, false, false},   {P::Swatches, false, false},
      {P::Align, false, true},    {P::Info, false, true},     {P::Transform, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(prefs::panel_kind_names[static_cast<std::size_t>(r.panel)]);
    EXPECT_EQ(prefs::is_panel_showing(classic, r.panel), r.showing);
    EXPECT_EQ(prefs::panel_in_strip(classic, r.panel), r.in_strip);
  }

  // A hidden active tab passes the shown tab to the first panel that is not hidden.
  prefs::Layout l = classic;
  prefs::set_panel_shown(l, P::Properties, false);
  EXPECT_FALSE(prefs::is_panel_showing(l, P::Properties));
  EXPECT_TRUE(prefs::is_panel_showing(l, P::Library));
  prefs::set_panel_shown(l, P::Properties, true);
  EXPECT_TRUE(l.hidden.empty());

  // Toggling a hidden Library shows it as the active tab; toggling again hides it.
  l.hidden = {P::Library};
  // Removing the hidden mark would not be enough, since Library would still sit behind Properties.
  // The toggle therefore makes it active too, and the second toggle then finds it showing and
  // hides it.
  prefs::toggle_panel(l, P::Library);
  EXPECT_TRUE(l.hidden.empty());
  EXPECT_EQ(l.areas[2].active, P::Library);
  EXPECT_TRUE(prefs::is_panel_showing(l, P::Library));
  prefs::toggle_panel(l, P::Library);
  EXPECT_EQ(l.hidden, std::vector<P>{P::Library});
  // A panel in a strip only loses its hidden mark.
  l.hidden = {P::Info};
  prefs::toggle_panel(l, P::Info);
  EXPECT_TRUE(l.hidden.empty());
  EXPECT_EQ(l.areas[1].active, P::Align);
  // A panel in no area shows when it is not hidden.
  prefs::Layout floating;
  prefs::float_panel(floating, P::Color);
  EXPECT_TRUE(prefs::is_panel_showing(floating, P::Color));
}

TEST(WorkspaceLayoutRules, ReducedCopies) {
  prefs::Layout classic = prefs::default_layout(prefs::WorkspaceKind::Classic);
  classic.generation = 3;
  classic.hidden = {P::Library, P::Color};
  classic.floating = {{P::Swatches, {1, 2}, {300, 300}}};
  // A base panel in a strip: the workspace's copy keeps the strip, the file's copy makes it tabs.
  classic.areas[1].panels.push_back(P::Tools);
  classic.areas[1].icons_only = true;
  // The left area now holds nothing but a Classic panel, so it is empty after the reduction and is
  // dropped. That makes the strip the first area of the copy.
  classic.areas[0].panels = {P::Info};
  classic.areas[0].active = P::Info;

  const prefs::Layout base = prefs::layout_base_panels(classic);
  EXPECT_EQ(base.areas,
            (std::vector<prefs::DockArea>{
                {S::Right, 105.6f, {P::Tools}, P::Tools, St::Strip, true},
                dock_area(S::Right, 306, {P::Properties, P::Library}, P::Properties, St::Tabs),
                dock_area(S::Bottom, 270, {P::Timeline}, P::Timeline, St::Tabs)}));
  EXPECT_EQ(base.hidden, std::vector<P>{P::Library});
  EXPECT_TRUE(base.floating.empty());
  EXPECT_EQ(base.generation, 3u);
  EXPECT_FALSE(base.status_bar);

  // Starting from the workspace's copy shows that the two reductions differ only in the strip,
  // which becomes tabs and loses icons_only; hidden marks, generation and status bar are the same.
  prefs::Layout file = base;
  file.areas[0].style = St::Tabs;
  file.areas[0].icons_only = false;
  EXPECT_EQ(prefs::clone_layout(classic), file);
  // The default Modern layout holds base panels only and is its own reduced copy.
  EXPECT_EQ(prefs::clone_layout(prefs::default_layout(prefs::WorkspaceKind::Modern)),
            prefs::default_layout(prefs::WorkspaceKind::Modern));
}

}  // namespace
}  // namespace kinu::app
