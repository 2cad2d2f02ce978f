// Workspace presets: switching with its keymap, immediate save and notice; the layout reset
// with its generation; and which panels count as showing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "env_var.hpp"
#include "prefs/store.hpp"
#include "prefs/layout_rules.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

struct Presets : ::testing::Test {
  testing::TempConfigDir config{"presets"};
  // A reference into config, so config must be declared before it: members are initialised in
  // order of declaration.
  const std::filesystem::path& dir = config.path();
  static prefs::Prefs modern() {
    prefs::Prefs p;
    p.workspace = prefs::WorkspaceKind::Modern;
    // Starts unsettled so that a test can see the choice being settled.
    p.workspace_settled = false;
    return p;
  }
};

TEST_F(Presets, ChoosingThePresetInUseOnlySettlesTheChoice) {
  App app(modern());
  // A copy taken before the call; a reference would follow any change and the comparison below
  // would prove nothing.
  const keymap::Keymap before = app.settings().keymap;
  app.set_workspace(prefs::WorkspaceKind::Modern);
  EXPECT_TRUE(app.settings().prefs.workspace_settled);
  // The dirty flag together with the missing file below shows that settling the choice is left for
  // a later save, unlike a real switch, which writes at once.
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_TRUE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().keymap, before);
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json")) << "nothing is written at once";
}

TEST_F(Presets, SwitchingGivesTheClassicKeymapWritesAtOnceAndSaysSo) {
  App app(modern());
  app.run_action(actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic));
  EXPECT_EQ(app.settings().prefs.workspace, prefs::WorkspaceKind::Classic);
  EXPECT_EQ(app.settings().keymap, keymap::classic_default_keymap());
  EXPECT_FALSE(app.settings().prefs_dirty) << "written at once";
  // Loads the preferences again from storage, so the check does not rest on the cleared dirty flag
  // alone.
  EXPECT_EQ(prefs::prefs_load().prefs.workspace, prefs::WorkspaceKind::Classic);
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().text,
            "Workspace: Studio Classic. Documents are unchanged.");
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Info);
}

TEST_F(Presets, ResetTwiceRaisesTheGenerationByTwo) {
  prefs::Prefs p = modern();
  // Moves Library away from its default place, so that the first reset has something to undo.
  prefs::dock_panel(p.modern_layout, prefs::PanelKind::Library, prefs::DockSide::Left);
  App app(p);
  app.run_action(actions::ActionId::ResetWorkspace);
  app.run_action(actions::ActionId::ResetWorkspace);
  prefs::Layout expected = prefs::default_layout(prefs::WorkspaceKind::Modern);
  // The second reset finds the default arrangement already in place and still raises the
  // generation. A reset must therefore carry the old count forward, since a fresh default layout
  // starts at 0.
  expected.generation = 2;
  EXPECT_EQ(app.settings().prefs.modern_layout, expected);
  EXPECT_EQ(app.settings().prefs.classic_layout,
            prefs::default_layout(prefs::WorkspaceKind::Classic))
      << "the other preset keeps its layout";
  // Unlike a switch of workspace, a reset leaves the preferences marked as unsaved.
  EXPECT_TRUE(app.settings().prefs_dirty);
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(
      app.settings().messages.back().text,
      "Velmora Zizuvora Modern layout reset. Documents, shortcuts and other preferences were not changed.");
}

TEST_F(Presets, AStripPanelShowsOnlyWhileItsFlyoutIsOpenAndHiddenPanelsNever) {
  prefs::Prefs p;
  // The Classic default has a strip and the Modern one does not, so the flyout rows need this
  // workspace.
  p.workspace = prefs::WorkspaceKind::Classic;
  App app(p);
  struct Row {
    const char* name;
    prefs::PanelKind panel;
    std::optional<prefs::PanelKind> flyout;
    bool hidden;
    bool showing;
  };
  const Row rows[] = {
      {"strip panel, flyout closed", prefs::PanelKind::Info, std::nullopt, false, false},
      {"strip panel, its flyout open", prefs::PanelKind::Info, prefs::PanelKind::Info, false, true},
      {"strip panel, another flyout open", prefs::PanelKind::Info, prefs::PanelKind::Align, false,
       false},
      {"hidden strip panel, its flyout open", prefs::PanelKind::Info, prefs::PanelKind::Info, true,
       false},
      {"active tab", prefs::PanelKind::Properties, std::nullopt, false, true},
      {"other tab", prefs::PanelKind::Library, std::nullopt, false, false},
      {"hidden tool bar", prefs::PanelKind::Tools, std::nullopt, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one App, so the layout is rebuilt for each. Otherwise Info, hidden in the
    // fifth row at the latest, could carry its mark into later rows.
    app.settings().prefs.classic_layout = prefs::default_layout(prefs::WorkspaceKind::Classic);
    if (row.hidden) prefs::set_panel_shown(app.settings().prefs.classic_layout, row.panel, false);
    // Assigned for every row, also when empty, which closes the flyout left open by the row
    // before.
    app.views().open_flyout = row.flyout;
    // The layout alone never reports a strip panel as showing, so the open flyout has to be
    // consulted as well: Info counts with its own flyout open, but not with Align's, and not while
    // it is hidden.
    EXPECT_EQ(app.panel_showing(row.panel), row.showing);
  }
}

}  // namespace
}  // namespace kinu::app
