// Menu items from lists: panel toggles with their check marks, zoom percentages and presets.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "actions/menu_lists.hpp"
#include "doc/presets.hpp"
#include "prefs/layout_rules.hpp"

namespace kinu::app {
namespace {

// The three rows separate the two conditions behind a strip panel's check. With Info in the
// layout, its open flyout turns the check from U to C; with Info hidden, the same flyout leaves it
// at U. The marks of the other three panels stay the same throughout.
TEST(MenuLists, PanelChecksFollowTheLayoutAndTheOpenFlyout) {
  using P = prefs::PanelKind;
  prefs::Layout classic = prefs::default_layout(prefs::WorkspaceKind::Classic);
  const std::array<P, 4> panels{P::Info, P::Properties, P::Library, P::Tools};
  struct Row {
    const char* name;
    std::optional<P> flyout;
    bool hide_info;
    std::array<actions::MenuCheck, 4> checks;
  };
  constexpr auto C = actions::MenuCheck::Checked;
  constexpr auto U = actions::MenuCheck::Unchecked;
  const Row rows[] = {
      {"flyout closed", std::nullopt, false, {U, C, U, C}},
      {"Info's flyout open", P::Info, false, {C, C, U, C}},
      {"Info hidden, its flyout open", P::Info, true, {U, C, U, C}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row works on its own copy, since hiding Info would otherwise carry over to later rows
    // and to the append check after the loop, which reads classic.
    prefs::Layout layout = classic;
    if (row.hide_info) prefs::set_panel_shown(layout, P::Info, false);
    const std::vector<actions::MenuItem> items =
        actions::menu_panels_collect(panels, layout, row.flyout);
    ASSERT_EQ(items.size(), panels.size());
    for (std::size_t i = 0; i < panels.size(); ++i) {
      EXPECT_EQ(items[i].label, prefs::panel_title(panels[i]));
      EXPECT_EQ(items[i].command, actions::MenuCommand::panel(panels[i]));
      EXPECT_EQ(items[i].check, row.checks[i]) << items[i].label;
      EXPECT_FALSE(items[i].shortcut.has_value());
    }
  }
  // The vector starts with an unrelated item to show that menu_panel_entries appends: the size
  // goes from 1 to 2 and Color lands at index 1, behind the item already there.
  std::vector<actions::MenuItem> appended{
      actions::MenuItem{"first", std::nullopt, actions::MenuCommand(actions::ActionId::About),
                        actions::MenuCheck::NotCheckable}};
  actions::menu_panel_entries(std::array<P, 1>{P::Color}, classic, std::nullopt, appended);
  ASSERT_EQ(appended.size(), 2u);
  EXPECT_EQ(appended[1].label, "Color");
}

// The panel check rule over both default layouts: Classic checks the shown tab of each tabs area
// (Tools, Timeline, Properties) and a strip panel only while its flyout is open; Modern, which
// offers only the first four panels, checks them all, stacked as they are, flyout or none.
TEST(MenuLists, PanelChecksOfBothDefaultLayouts) {
  using P = prefs::PanelKind;
  constexpr auto C = actions::MenuCheck::Checked;
  constexpr auto U = actions::MenuCheck::Unchecked;
  // The Window menu's first list, then its second.
  const std::array<P, 4> main{P::Timeline, P::Tools, P::Properties, P::Library};
  const std::array<P, 5> more{P::Align, P::Color, P::Info, P::Swatches, P::Transform};
  const struct {
    const char* name;
    prefs::WorkspaceKind workspace;
    std::optional<P> flyout;
    std::vector<actions::MenuCheck> checks;  // main, then more (Classic only)
  } rows[] = {
      {"Classic, no flyout",
       prefs::WorkspaceKind::Classic,
       std::nullopt,
       {C, C, C, U, U, U, U, U, U}},
      {"Classic, the Align flyout",
       prefs::WorkspaceKind::Classic,
       P::Align,
       {C, C, C, U, C, U, U, U, U}},
      {"Classic, the Transform flyout",
       prefs::WorkspaceKind::Classic,
       P::Transform,
       {C, C, C, U, U, U, U, U, C}},
      {"Modern, no flyout", prefs::WorkspaceKind::Modern, std::nullopt, {C, C, C, C}},
      {"Modern, a flyout left open", prefs::WorkspaceKind::Modern, P::Tools, {C, C, C, C}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const prefs::Layout layout = prefs::default_layout(row.workspace);
    std::vector<actions::MenuItem> items = actions::menu_panels_collect(main, layout, row.flyout);
    // A Modern row lists four checks and a Classic row nine, 4 from main plus 5 from more, so the
    // second list joins only for Classic and the index of a check is also the index of its item.
    if (row.workspace == prefs::WorkspaceKind::Classic)
      actions::menu_panel_entries(more, layout, row.flyout, items);
    ASSERT_EQ(items.size(), row.checks.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i].check, row.checks[i]) << items[i].label;
  }
}

// Of the six percentages the first call takes 25 and 50, the second 200, 400 and 800, and both
// leave 100 out: 2 + 3 = 5 items. The Classic Magnification menu has its own 100% row between the
// halves, with the command Zoom100.
TEST(MenuLists, ZoomItemsBelowAndAboveAHundred) {
  const std::array<std::uint16_t, 6> percentages{25, 50, 100, 200, 400, 800};
  std::vector<actions::MenuItem> items;
  actions::push_zoom_items_below(percentages, items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "25%");
  EXPECT_EQ(items[1].label, "50%");
  EXPECT_EQ(items[1].command, actions::MenuCommand::zoom_percent(50));
  EXPECT_EQ(items[1].check, actions::MenuCheck::NotCheckable);
  actions::push_zoom_items_above(percentages, items);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2].label, "200%");
  EXPECT_EQ(items[4].label, "800%");
}

// Classic is the second of the two presets, so a check that followed the position in the list and
// not the kind in use would land on the wrong row.
TEST(MenuLists, PresetNamesCheckTheOneInUse) {
  const std::array<prefs::WorkspaceKind, 2> presets{prefs::WorkspaceKind::Modern,
                                                    prefs::WorkspaceKind::Classic};
  const std::vector<actions::MenuItem> items =
      actions::workspace_preset_names(presets, prefs::WorkspaceKind::Classic);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Velmora Zizuvora Modern");
  EXPECT_EQ(items[0].check, actions::MenuCheck::Unchecked);
  EXPECT_EQ(items[1].label, "Studio Classic");
  EXPECT_EQ(items[1].check, actions::MenuCheck::Checked);
  EXPECT_EQ(items[1].command, actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic));
}

// The second list names the hidden panels, and its order does not matter: Align, Info, Transform
// less Transform and Align leaves Info. With nothing hidden the strip comes back as it was.
TEST(MenuLists, VisiblePanelsOfAStripKeepTheirOrder) {
  using P = prefs::PanelKind;
  EXPECT_EQ(
      prefs::strip_visible_panels({P::Align, P::Info, P::Transform}, {P::Transform, P::Align}),
      std::vector<P>{P::Info});
  EXPECT_EQ(prefs::strip_visible_panels({P::Align, P::Info}, {}),
            (std::vector<P>{P::Align, P::Info}));
}

// Game stands between the two Social presets in the table, so the Social row shows both the filter
// and the kept order. Web has no preset here and must give an empty list.
TEST(MenuLists, PresetsOfACategoryInTableOrder) {
  using C = doc::PresetCategory;
  const std::array<doc::DocPreset, 3> table{
      {{C::Social, "Square"}, {C::Game, "Sprite"}, {C::Social, "Vertical"}}};
  struct Row {
    C category;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {C::Social, {"Square", "Vertical"}},
      {C::Game, {"Sprite"}},
      {C::Web, {}},
  };
  for (const Row& row : rows) {
    // The category's numeric value is the index into preset_categories, so the order of the
    // enumerators has to match that table.
    SCOPED_TRACE(doc::preset_categories[static_cast<std::size_t>(row.category)]);
    std::vector<std::string> names;
    for (const doc::DocPreset* p : doc::presets_of_category(table, row.category))
      names.emplace_back(p->name);
    EXPECT_EQ(names, row.names);
  }
}

// 0 and 65535 are the ends of the 16-bit range; they come out as bare digits, with no unit,
// padding or grouping, and an empty list gives an empty result.
TEST(MenuLists, FrameDelaysAsPlainNumbers) {
  const std::array<std::uint16_t, 5> delays{0, 2, 10, 100, 65535};
  EXPECT_EQ(actions::gif_delay_texts(delays),
            (std::vector<std::string>{"0", "2", "10", "100", "65535"}));
  EXPECT_TRUE(actions::gif_delay_texts({}).empty());
}

}  // namespace
}  // namespace kinu::app
