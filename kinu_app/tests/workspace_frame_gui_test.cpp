// The workspace frame in a window: repaired layouts at their sizes, sizes imposed only when a
// new generation asks for it, a panel moved through its panel menu, and an area edge dragged,
// kept through a restart and given back by Reset Workspace.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "app/app.hpp"
#include "env_var.hpp"
#include "prefs/store.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"
#include "workspace/layout_rules.hpp"
#include "workspace/toasts.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;
using WorkspaceFrameGui = testing::WindowTest;

struct HostState {
  Layout layout;
  bool prefs_dirty = false;
  bool home_was_visible = false;
  std::optional<double> shown_at;
  std::optional<PanelKind> flyout;
};

WorkspaceHost host_of(HostState& s, WorkspaceKind ws) {
  return WorkspaceHost{ws, s.layout, s.prefs_dirty, false, s.home_was_visible, s.shown_at, s.flyout};
}

std::optional<ui::Vec2> centre_of(ui::Context& ctx, std::string_view name) {
  const ui::AccessNode* n = ctx.access().find(name);
  if (!n) return std::nullopt;
  return ui::Vec2{static_cast<float>((n->bounds.left + n->bounds.right) / 2),
                  static_cast<float>((n->bounds.top + n->bounds.bottom) / 2)};
}

std::size_t area_listing(const Layout& layout, PanelKind p) {
  for (std::size_t i = 0; i < layout.areas.size(); ++i) {
    const auto& ps = layout.areas[i].panels;
    if (std::find(ps.begin(), ps.end(), p) != ps.end()) return i;
  }
  return layout.areas.size();
}

TEST_F(WorkspaceFrameGui, ARepairedClassicLayoutIsLaidOutAtTheSizesTheRepairGave) {
  HostState s;
  s.layout = Layout{};
  s.layout.status_bar = false;
  repair(s.layout, WorkspaceKind::Classic);
  const Layout repaired = s.layout;
  FrameGeometry g;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    WorkspaceHost host = host_of(s, WorkspaceKind::Classic);
    g = workspace_frame(ctx, host);
    return frame < 4;
  };
  run("repaired layout", script);
  ASSERT_EQ(g.areas.size(), repaired.areas.size());
  const auto rect_of = [&](PanelKind p) { return g.areas.at(area_listing(repaired, p)).value(); };
  EXPECT_FLOAT_EQ(rect_of(PanelKind::Tools).width(), tools_only_width_classic);
  EXPECT_FLOAT_EQ(rect_of(PanelKind::Timeline).height(), 230.0f);
  EXPECT_NEAR(rect_of(PanelKind::Align).width(), strip_width_expanded, 1e-3);
  EXPECT_FLOAT_EQ(rect_of(PanelKind::Properties).width(), 290.0f);
  // The tool bar and the right areas span the height under the menu bar; the timeline lies between them.
  EXPECT_EQ(rect_of(PanelKind::Tools).max.y, 960.0f);
  EXPECT_EQ(rect_of(PanelKind::Timeline).min.x, rect_of(PanelKind::Tools).max.x + gutter_width);
  // The repair puts the timeline back before the right areas, so it runs to the window's right edge.
  EXPECT_EQ(rect_of(PanelKind::Timeline).max.x, 1600.0f);
  EXPECT_EQ(rect_of(PanelKind::Properties).max.y + gutter_width, rect_of(PanelKind::Timeline).min.y);
  EXPECT_EQ(g.central.max.y + gutter_width, rect_of(PanelKind::Timeline).min.y);
  // The classic toasts stand 8 further in than the canvas's corner.
  EXPECT_EQ(g.toasts.max, (g.central.max - ui::Vec2{8, 8}));
  EXPECT_EQ(s.layout, repaired) << "laying out what the repair gave changes nothing";
  EXPECT_FALSE(s.prefs_dirty);
}

TEST_F(WorkspaceFrameGui, StoredSizesAreImposedOnlyForANewGeneration) {
  HostState s;
  s.layout = default_layout(WorkspaceKind::Modern);
  const std::size_t right = area_listing(s.layout, PanelKind::Properties);
  std::map<int, float> widths;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    if (frame == 3) s.layout.areas[right].size = 400;  // not a new generation: the toolkit's width stays
    if (frame == 6) {
      s.layout.areas[right].size = 420;
      ++s.layout.generation;
    }
    WorkspaceHost host = host_of(s, WorkspaceKind::Modern);
    widths[frame] = workspace_frame(ctx, host).areas.at(right)->width();
    return frame < 8;
  };
  run("sizes by generation", script);
  EXPECT_FLOAT_EQ(widths[2], 290.0f);
  EXPECT_FLOAT_EQ(widths[3], 290.0f);
  EXPECT_FLOAT_EQ(widths[6], 420.0f);
  EXPECT_FLOAT_EQ(widths[7], 420.0f);
  EXPECT_FLOAT_EQ(s.layout.areas[right].size, 420.0f);
  EXPECT_TRUE(s.prefs_dirty) << "the width read back at frame 3 differed from the stored one";
}

TEST_F(WorkspaceFrameGui, LayoutRequestsAreCarriedOutInTheirOrder) {
  Layout layout = default_layout(WorkspaceKind::Classic);
  apply_layout_requests(layout, {{PanelKind::Library, LayoutRequestKind::Float},
                                 {PanelKind::Info, LayoutRequestKind::Close},
                                 {PanelKind::Library, LayoutRequestKind::DockLeft}});
  EXPECT_TRUE(layout.floating.empty());
  EXPECT_EQ(layout.hidden, std::vector<PanelKind>{PanelKind::Info});
  EXPECT_EQ(layout.areas.front().panels, (std::vector<PanelKind>{PanelKind::Tools, PanelKind::Library}));
  EXPECT_EQ(layout.areas.front().active, PanelKind::Library);
}

TEST_F(WorkspaceFrameGui, AToastCardStandsAboveTheBottomCentreOnlyWhereItFits) {
  struct Row {
    const char* name;
    ui::ScreenRect rect;
    bool card;
  };
  const Row rows[] = {
      {"roomy", {{100, 100}, {900, 700}}, true},
      {"84 wide", {{100, 100}, {184, 700}}, false},
      {"24 high", {{100, 100}, {900, 124}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Notice> messages{{"Could not read the file.", std::chrono::steady_clock::now(), NoticeLevel::Error}};
    std::optional<ui::ScreenRect> card;
    bool named = false;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      toast_area(ctx, messages, false, row.rect, true);
      card = ctx.areas().rect(ui::AreaLayer{ui::Order::Foreground, ui::make_id("kinu_message_toast")});
      named = ctx.access().find("Dismiss message") != nullptr;
      return frame < 5;
    };
    run(row.name, script);
    EXPECT_EQ(card.has_value(), row.card);
    EXPECT_EQ(named, row.card);
    if (!card) continue;
    EXPECT_NEAR(card->center().x, row.rect.center().x, 1.0);
    EXPECT_NEAR(card->max.y, row.rect.max.y - toast_bottom_gap, 1.0);
  }
}

// The studio's own frames, with a configuration folder of the test's.
struct StudioRun : WorkspaceFrameGui {
  testing::TempConfigDir config{"workspace"};
};

TEST_F(StudioRun, APanelMovedByItsMenuAndADraggedEdgeLastThroughARestartUntilReset) {
  Prefs prefs;
  prefs.workspace = WorkspaceKind::Classic;
  prefs.workspace_settled = true;
  prefs.show_home = false;
  App app(prefs);
  std::map<std::string, ui::Vec2> seen;
  float edge_x = 0;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    const auto click = [&](const std::string& name, int at) {
      if (frame == at) in.events.insert(in.events.end(), {testing::move_to(seen[name]), testing::primary(seen[name], true)});
      if (frame == at + 1) in.events.push_back(testing::primary(seen[name], false));
    };
    click("☰", 4);
    click("Dock Right", 8);
    // The Properties area's inner edge, dragged 50 to the left over a few frames.
    if (frame == 14) in.events.insert(in.events.end(), {testing::move_to({edge_x, 400}), testing::primary({edge_x, 400}, true)});
    for (int step = 1; step <= 5; ++step) {
      if (frame == 14 + step) in.events.push_back(testing::move_to({edge_x - 10.0f * static_cast<float>(step), 400}));
    }
    if (frame == 20) in.events.push_back(testing::primary({edge_x - 50, 400}, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The first panel menu button before anything moved, then the menu's entry.
    if (auto c = centre_of(ctx, "☰"); c && frame < 4) seen["☰"] = *c;
    if (auto c = centre_of(ctx, "Dock Right")) seen["Dock Right"] = *c;
    if (frame == 12) edge_x = app.workspace_geometry.areas.at(area_listing(app.prefs.classic_layout, PanelKind::Properties))->min.x;
    return frame < 24;
  };
  run("studio frames", script);
  EXPECT_LT(seen["☰"].x, tools_only_width_classic) << "the first panel menu button is the tool bar's";
  const Layout& moved = app.prefs.classic_layout;
  ASSERT_EQ(area_listing(moved, PanelKind::Tools), area_listing(moved, PanelKind::Properties))
      << "Dock Right on the tool bar puts Tools into the properties group";
  const DockArea& group = moved.areas.at(area_listing(moved, PanelKind::Tools));
  EXPECT_EQ(group.panels.back(), PanelKind::Tools);
  EXPECT_EQ(group.active, PanelKind::Tools);
  EXPECT_FLOAT_EQ(group.size, 356.0f) << "306 stored, widened by 50";
  EXPECT_TRUE(app.prefs_dirty);
  ASSERT_TRUE(prefs_store(app.prefs).has_value());

  // A new run reads the stored layout and imposes its width on its first frame.
  App again(prefs_load().prefs);
  float width = 0;
  float reset_width = 0;
  FrameScript second;
  second.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    if (frame == 4) again.run_action(MenuCommand{ActionId::ResetWorkspace}, &ctx);
    again.update(ctx, wf);
    const Layout& l = again.prefs.classic_layout;
    const auto rect = again.workspace_geometry.areas.at(area_listing(l, PanelKind::Properties));
    if (frame == 3) width = rect->width();
    if (frame == 6) reset_width = rect->width();
    return frame < 7;
  };
  run("after a restart", second);
  EXPECT_FLOAT_EQ(width, 356.0f);
  EXPECT_FLOAT_EQ(reset_width, 306.0f);
  EXPECT_EQ(again.prefs.classic_layout.generation, 1u);
  EXPECT_EQ(area_listing(again.prefs.classic_layout, PanelKind::Tools), 0u) << "the tool bar is back on the left";
  ASSERT_FALSE(again.messages.empty());
  EXPECT_EQ(again.messages.back().text,
            "Studio Classic layout reset. Documents, shortcuts and other preferences were not changed.");
}

}  // namespace
}  // namespace kinu::app
