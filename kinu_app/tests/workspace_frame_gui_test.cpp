// The workspace frame in a window: repaired layouts at their sizes, sizes imposed only when a
// new generation or a reset flag asks for it, the start screen's frames, bars as tall as their
// contents, the strip flyout's closing rule, a strip in a narrow window, a floating window
// closed and shown again, the toast card's layer, a panel moved through its panel menu, an
// area edge dragged, kept through a restart and given back by Reset Workspace, and the Info
// panel reading the stage only where nothing lies over it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "env_var.hpp"
#include "prefs/store.hpp"
#include "ui/areas.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"
#include "workspace/frame.hpp"
#include "prefs/layout_rules.hpp"
#include "workspace/toasts.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;
using WorkspaceFrameGui = testing::WindowTest;

// What has to last from one frame to the next. The host is built anew in every frame and refers to
// these fields, so what the frame writes, such as sizes read back, the dirty flag or a closed
// flyout, is found here afterwards.
struct HostState {
  prefs::Layout layout;
  bool prefs_dirty = false;
  bool home_was_visible = false;
  std::optional<double> shown_at;
  std::optional<prefs::PanelKind> flyout;
};

// The returned host refers into `s`, which must outlive it. It starts with the start screen
// hidden; tests set further fields, such as the bar contents or the popup and dialog flags, on the
// returned value before laying out the frame.
workspace::WorkspaceHost host_of(HostState& s, prefs::WorkspaceKind ws) {
  return workspace::WorkspaceHost{.workspace = ws,
                                  .layout = s.layout,
                                  .prefs_dirty = s.prefs_dirty,
                                  .home_visible = false,
                                  .home_was_visible = s.home_was_visible,
                                  .workspace_shown_at = s.shown_at,
                                  .open_flyout = s.flyout};
}

// Takes the position from the accessibility tree, so it finds a control by its name wherever the
// layout put it. It gives nothing in a frame where no control has that name, and callers then keep
// the last point they saw.
std::optional<ui::Vec2> centre_of(ui::Context& ctx, std::string_view name) {
  const ui::AccessNode* n = ctx.access().find(name);
  if (!n) return std::nullopt;
  return ui::Vec2{static_cast<float>((n->bounds.left + n->bounds.right) / 2),
                  static_cast<float>((n->bounds.top + n->bounds.bottom) / 2)};
}

// The index fits both `layout.areas` and the frame's geometry, which lists its areas in the same
// order. A panel in no area gives the number of areas, so a lookup with `at` throws instead of
// reading another panel's area.
std::size_t area_listing(const prefs::Layout& layout, prefs::PanelKind p) {
  for (std::size_t i = 0; i < layout.areas.size(); ++i) {
    const auto& ps = layout.areas[i].panels;
    if (std::find(ps.begin(), ps.end(), p) != ps.end()) return i;
  }
  return layout.areas.size();
}

// An empty layout is filled in by the repair, and the geometry of the last frame is then measured
// against it. The status bar is off, so the docked areas reach down to the window's lower edge at
// 960.
TEST_F(WorkspaceFrameGui, ARepairedClassicLayoutIsLaidOutAtTheSizesTheRepairGave) {
  HostState s;
  s.layout = prefs::Layout{};
  s.layout.status_bar = false;
  prefs::repair(s.layout, prefs::WorkspaceKind::Classic);
  // Copied before the first frame, because laying out may write sizes back into `s.layout`. The
  // comparison at the end needs the state just after the repair.
  const prefs::Layout repaired = s.layout;
  workspace::FrameGeometry g;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Classic);
    g = workspace::workspace_frame(ctx, host);
    // Frames are numbered from 1, and a false return ends the run, so this draws four frames. `g`
    // is overwritten each time and ends as the geometry of the fourth.
    return frame < 4;
  };
  run("repaired layout", script);
  ASSERT_EQ(g.areas.size(), repaired.areas.size());
  const auto rect_of = [&](prefs::PanelKind p) {
    // An area that was not drawn has an empty entry, and `value` then throws, which fails the test
    // at the panel concerned.
    return g.areas.at(area_listing(repaired, p)).value();
  };
  EXPECT_FLOAT_EQ(rect_of(prefs::PanelKind::Tools).width(), workspace::tools_only_width_classic);
  EXPECT_FLOAT_EQ(rect_of(prefs::PanelKind::Timeline).height(), 230.0f);
  EXPECT_NEAR(rect_of(prefs::PanelKind::Align).width(), workspace::strip_width_expanded, 1e-3);
  EXPECT_FLOAT_EQ(rect_of(prefs::PanelKind::Properties).width(), 290.0f);
  // The tool bar and the right areas span the height under the menu bar; the timeline lies between
  // them.
  EXPECT_EQ(rect_of(prefs::PanelKind::Tools).max.y, 960.0f);
  // Neighbouring areas are a gutter apart: the timeline starts one gutter to the right of the tool
  // bar, and the properties and the canvas each end one gutter above the timeline.
  EXPECT_EQ(rect_of(prefs::PanelKind::Timeline).min.x,
            rect_of(prefs::PanelKind::Tools).max.x + workspace::gutter_width);
  // The repair puts the timeline back before the right areas, so it runs to the window's right
  // edge.
  EXPECT_EQ(rect_of(prefs::PanelKind::Timeline).max.x, 1600.0f);
  EXPECT_EQ(rect_of(prefs::PanelKind::Properties).max.y + workspace::gutter_width,
            rect_of(prefs::PanelKind::Timeline).min.y);
  EXPECT_EQ(g.central.max.y + workspace::gutter_width, rect_of(prefs::PanelKind::Timeline).min.y);
  // The classic toasts stand 8 further in than the canvas's corner.
  EXPECT_EQ(g.toasts.max, (g.central.max - ui::Vec2{8, 8}));
  EXPECT_EQ(s.layout, repaired) << "laying out what the repair gave changes nothing";
  EXPECT_FALSE(s.prefs_dirty);
}

TEST_F(WorkspaceFrameGui, EveryDefaultLayoutNamesItsPanelsInTheAccessibilityTree) {
  struct Row {
    prefs::WorkspaceKind workspace;
    std::vector<std::string_view> names;  // tabs, sections and strip entries, by their titles
  };
  const Row rows[] = {
      {prefs::WorkspaceKind::Classic,
       {"Timeline", "Properties", "Library", "Color", "Swatches", "Align", "Info", "Transform"}},
      {prefs::WorkspaceKind::Modern, {"Properties", "Library"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.workspace == prefs::WorkspaceKind::Classic ? "classic" : "modern");
    HostState s;
    s.layout = prefs::default_layout(row.workspace);
    std::vector<std::string_view> missing;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      workspace::WorkspaceHost host = host_of(s, row.workspace);
      workspace::workspace_frame(ctx, host);
      // The list starts afresh in each frame, so only the last frame's tree is judged and names
      // that appear a frame late do no harm.
      missing.clear();
      for (std::string_view name : row.names) {
        if (ctx.access().find(name) == nullptr) missing.push_back(name);
      }
      return frame < 4;
    };
    run("default layout", script);
    EXPECT_TRUE(missing.empty()) << "first unnamed: " << (missing.empty() ? "" : missing.front());
  }
}

// The Modern default's right area laid out frame by frame, `change` made before each frame.
struct RightAreaWidths : WorkspaceFrameGui {
  HostState s;
  // Found once, before the first frame. It stays valid because the tests change only sizes and the
  // generation, never the order of the areas.
  std::size_t right = 0;
  std::map<int, float> widths;

  // The change comes before the layout in the same frame, so a size imposed by a change at frame n
  // already shows in `widths[n]`. The run includes the frame numbered `frames`, which makes
  // `widths[frames]` the last entry.
  void run_frames(const char* name, int frames,
                  const std::function<void(int, ui::Context&)>& change) {
    s.layout = prefs::default_layout(prefs::WorkspaceKind::Modern);
    right = area_listing(s.layout, prefs::PanelKind::Properties);
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      change(frame, ctx);
      workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Modern);
      widths[frame] = workspace::workspace_frame(ctx, host).areas.at(right)->width();
      return frame < frames;
    };
    run(name, script);
  }
};

TEST_F(RightAreaWidths, StoredSizesAreImposedOnlyForANewGeneration) {
  // At frame 3 the stored 400 meets a drawn width of 290. With the generation unchanged the drawn
  // width wins and is written back over the 400. At frame 6 the generation goes up along with the
  // 420, so the stored size wins, and frame 7 shows that it holds.
  run_frames("sizes by generation", 8, [&](int frame, ui::Context&) {
    if (frame == 3)
      s.layout.areas[right].size = 400;  // not a new generation: the toolkit's width stays
    if (frame == 6) {
      s.layout.areas[right].size = 420;
      ++s.layout.generation;
    }
  });
  EXPECT_FLOAT_EQ(widths[2], 290.0f);
  EXPECT_FLOAT_EQ(widths[3], 290.0f);
  EXPECT_FLOAT_EQ(widths[6], 420.0f);
  EXPECT_FLOAT_EQ(widths[7], 420.0f);
  EXPECT_FLOAT_EQ(s.layout.areas[right].size, 420.0f);
  EXPECT_TRUE(s.prefs_dirty) << "the width read back at frame 3 differed from the stored one";
}

TEST_F(RightAreaWidths, ResettingTheSavedSizesFlagImposesTheStoredSizesAgain) {
  // The generation stays the same throughout, so the flag alone makes the 400 take effect. Without
  // the reset, frame 4 would keep 290 and write it back, as in the test before this one.
  run_frames("reset flag", 6, [&](int frame, ui::Context& ctx) {
    if (frame != 4) return;
    s.layout.areas[right].size = 400;
    workspace::reset_saved_sizes_flag(ctx);
  });
  EXPECT_FLOAT_EQ(widths[3], 290.0f);
  EXPECT_FLOAT_EQ(widths[4], 400.0f);
  EXPECT_FLOAT_EQ(widths[6], 400.0f);
  EXPECT_FLOAT_EQ(s.layout.areas[right].size, 400.0f);
}

TEST_F(WorkspaceFrameGui, LayoutRequestsAreCarriedOutInTheirOrder) {
  prefs::Layout layout = prefs::default_layout(prefs::WorkspaceKind::Classic);
  // The order shows in the result: Library is floated first and docked left last, so it ends in
  // the tool bar's area and nothing floats. Docking adds the panel after Tools and makes it the
  // active one, and closing Info puts it on the hidden list.
  workspace::apply_layout_requests(
      layout, {{prefs::PanelKind::Library, workspace::LayoutRequestKind::Float},
               {prefs::PanelKind::Info, workspace::LayoutRequestKind::Close},
               {prefs::PanelKind::Library, workspace::LayoutRequestKind::DockLeft}});
  EXPECT_TRUE(layout.floating.empty());
  EXPECT_EQ(layout.hidden, std::vector<prefs::PanelKind>{prefs::PanelKind::Info});
  EXPECT_EQ(layout.areas.front().panels,
            (std::vector<prefs::PanelKind>{prefs::PanelKind::Tools, prefs::PanelKind::Library}));
  EXPECT_EQ(layout.areas.front().active, prefs::PanelKind::Library);
}

TEST_F(WorkspaceFrameGui, AToastCardStandsAboveTheBottomCentreOnlyWhereItFits) {
  struct Row {
    const char* name;
    ui::ScreenRect rect;
    bool card;
  };
  // The rectangles are given by their corners: the second runs from x 100 to 184 and the third
  // from y 100 to 124, each too small in one direction only. In the roomy one the card is centred
  // at x 500 and ends the bottom gap above y 700.
  const Row rows[] = {
      {"roomy", {{100, 100}, {900, 700}}, true},
      {"84 wide", {{100, 100}, {184, 700}}, false},
      {"24 high", {{100, 100}, {900, 124}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<notices::Notice> messages{{"Could not read the file.",
                                                 std::chrono::steady_clock::now(),
                                                 notices::NoticeLevel::Error}};
    std::optional<ui::ScreenRect> card;
    bool named = false;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      // Routine messages are off and the status bar is on here, and an error still gets a card.
      workspace::toast_area(ctx, messages, false, row.rect, true);
      card =
          ctx.areas().rect(ui::AreaLayer{ui::Order::Foreground, ui::make_id("kinu_message_toast")});
      named = ctx.access().find("Dismiss message") != nullptr;
      return frame < 5;
    };
    run(row.name, script);
    EXPECT_EQ(card.has_value(), row.card);
    EXPECT_EQ(named, row.card);
    // The rows without a card stop here, as there is no rectangle to measure.
    if (!card) continue;
    EXPECT_NEAR(card->center().x, row.rect.center().x, 1.0);
    EXPECT_NEAR(card->max.y, row.rect.max.y - workspace::toast_bottom_gap, 1.0);
  }
}

TEST_F(WorkspaceFrameGui, AToastIsAStatusMessageOrAnAlertByItsLevel) {
  struct Row {
    const char* name;
    notices::NoticeLevel level;
    ui::Role role;
    ui::Live live;
  };
  const Row rows[] = {
      {"done", notices::NoticeLevel::Done, ui::Role::Status, ui::Live::Polite},
      {"info", notices::NoticeLevel::Info, ui::Role::Status, ui::Live::Polite},
      {"warn", notices::NoticeLevel::Warn, ui::Role::Alert, ui::Live::Assertive},
      {"error", notices::NoticeLevel::Error, ui::Role::Alert, ui::Live::Assertive},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<notices::Notice> messages{
        {"Saved.", std::chrono::steady_clock::now(), row.level}};
    // Both start empty and are set only from a toast node that was found. A toast that never
    // appeared therefore fails the comparison instead of matching some default role.
    std::optional<ui::Role> role;
    std::optional<ui::Live> live;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      // Without the status bar and with routine messages on, every level pops up.
      workspace::toast_area(ctx, messages, true, {{100, 100}, {900, 700}}, false);
      if (const ui::AccessNode* n = ctx.access().node(ui::make_id("kinu_message_toast"))) {
        role = n->role;
        live = n->live;
      }
      return frame < 5;
    };
    run(row.name, script);
    EXPECT_EQ(role, row.role);
    EXPECT_EQ(live, row.live);
  }
}

// The start screen covers frames 1 to 3 and the workspace returns at frame 4. What the host holds
// is noted after every frame, so the checks can tell which frame changed it.
TEST_F(WorkspaceFrameGui, TheStartScreenLeavesTheLayoutAloneAndTheWorkspaceNotesItsReturn) {
  HostState s;
  s.layout = prefs::default_layout(prefs::WorkspaceKind::Modern);
  const std::size_t right = area_listing(s.layout, prefs::PanelKind::Properties);
  s.layout.areas[right].size = 100;  // under the smallest width: laid out, it reads back wider
  int start_screens = 0;
  std::map<int, workspace::FrameGeometry> g;
  std::map<int, std::optional<double>> shown_at;
  std::map<int, bool> was_visible;
  std::map<int, bool> dirty;
  double clock_at_return = -1;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Modern);
    host.home_visible = frame <= 3;
    host.start_screen = [&](ui::Context&) { ++start_screens; };
    // Read in the same frame as the return, so the time the workspace notes must equal it exactly.
    if (frame == 4) clock_at_return = ctx.time();
    g[frame] = workspace::workspace_frame(ctx, host);
    shown_at[frame] = s.shown_at;
    was_visible[frame] = s.home_was_visible;
    dirty[frame] = s.prefs_dirty;
    return frame < 6;
  };
  run("start screen", script);
  EXPECT_EQ(start_screens, 3);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(was_visible[frame]);
    EXPECT_EQ(shown_at[frame], std::nullopt);
    EXPECT_TRUE(g[frame].areas.empty()) << "no docked area under the start screen";
    EXPECT_FALSE(dirty[frame]);
  }
  EXPECT_FALSE(was_visible[4]);
  ASSERT_TRUE(shown_at[4].has_value());
  EXPECT_DOUBLE_EQ(*shown_at[4], clock_at_return);
  EXPECT_EQ(shown_at[6], shown_at[4]) << "set once per return, then kept";
  // The size of 100 is the probe. It stays untouched and the preferences stay clean while the
  // start screen is up. The first real layout then widens the area to the smallest side width,
  // writes that back and marks the preferences dirty.
  EXPECT_TRUE(dirty[4]);
  EXPECT_FLOAT_EQ(s.layout.areas[right].size, workspace::side_area_min);
}

TEST_F(WorkspaceFrameGui, AModernBarIsAsTallAsItsContents) {
  struct Row {
    const char* name;
    float content;
  };
  const Row rows[] = {{"an empty tab bar", 0}, {"a tab bar 40 high", 40}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostState s;
    s.layout = prefs::default_layout(prefs::WorkspaceKind::Modern);
    workspace::FrameGeometry g;
    float padding = 0;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Modern);
      host.document_tabs = [&](ui::Context&) {
        if (row.content > 0) widgets::reserve_space({100, row.content});
      };
      g = workspace::workspace_frame(ctx, host);
      // The panel's margin counts once above and once below the contents, so the bar 40 high takes
      // 40 plus twice the top margin. An empty bar does not shrink to its margins but keeps a
      // height of 20.
      padding = 2 * ui::FrameStyle::panel(ctx.style()).inner_margin.top;
      return frame < 4;
    };
    run(row.name, script);
    // The tab bar lies between the menu bar and the canvas, so its height is the gap between those
    // two.
    const float thickness = g.central.min.y - g.menu_bar.max.y;
    EXPECT_FLOAT_EQ(thickness, row.content > 0 ? row.content + padding : 20.0f);
  }
}

// Each row opens the Info flyout from the start, picks a point from the geometry of frame 3 and
// clicks there from frame 4 on. The popup and dialog flags are only told to the host and nothing
// is drawn for them, so the two canvas rows that set them differ from the first by the flag alone.
TEST_F(WorkspaceFrameGui, TheStripFlyoutClosesOnAPressOutsideOnly) {
  enum class Where { Canvas, Flyout, Strip, MenuBar };
  struct Row {
    const char* name;
    Where where;
    bool popup_open;
    bool dialog_open;
    bool stays_open;
  };
  const Row rows[] = {
      {"a press on the canvas closes it", Where::Canvas, false, false, false},
      {"a press inside it keeps it", Where::Flyout, false, false, true},
      {"a press on the strip keeps it", Where::Strip, false, false, true},
      {"a press on the menu bar keeps it", Where::MenuBar, false, false, true},
      {"a press on the canvas with a popup open keeps it", Where::Canvas, true, false, true},
      {"a press on the canvas with a dialog open keeps it", Where::Canvas, false, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostState s;
    s.layout = prefs::default_layout(prefs::WorkspaceKind::Classic);
    s.flyout = prefs::PanelKind::Info;
    const std::size_t strip = area_listing(s.layout, prefs::PanelKind::Info);
    // Filled in while frame 3 is drawn and read by the input of the click that starts at frame 4.
    // The click must not start earlier, as the point would not be known yet.
    ui::Vec2 at;
    bool flyout_drawn = false;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) { testing::click_in_frames(frame, in, at, 4); };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Classic);
      host.popup_open = row.popup_open;
      host.dialog_open = row.dialog_open;
      const workspace::FrameGeometry g = workspace::workspace_frame(ctx, host);
      if (frame == 3 && g.flyout && g.areas.at(strip)) {
        flyout_drawn = true;
        const ui::ScreenRect strip_rect = *g.areas.at(strip);
        switch (row.where) {
          case Where::Canvas: at = {g.central.min.x + 40, g.central.max.y - 40}; break;
          case Where::Flyout: at = g.flyout->center(); break;
          case Where::Strip: at = {strip_rect.center().x, strip_rect.max.y - 40}; break;
          case Where::MenuBar: at = {g.menu_bar.max.x - 40, g.menu_bar.center().y}; break;
        }
      }
      return frame < 7;
    };
    run(row.name, script);
    // Checked before the result, because a flyout that was never drawn would leave the point
    // unset, and the row would say nothing about the press.
    ASSERT_TRUE(flyout_drawn);
    EXPECT_EQ(s.flyout.has_value(), row.stays_open);
  }
}

TEST_F(WorkspaceFrameGui, ANarrowWindowForcesTheStripToIconsThenLeavesItOut) {
  struct Row {
    const char* name;
    int width;
    std::optional<float> strip_width;
    bool chevron_collapses;
  };
  const Row rows[] = {
      {"1600 wide: expanded, the chevron collapses it", 1600, workspace::strip_width_expanded,
       true},
      {"700 wide: icons only, the chevron does nothing", 700, workspace::strip_width_icons, false},
      {"520 wide: not drawn", 520, std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostState s;
    s.layout = prefs::default_layout(prefs::WorkspaceKind::Classic);
    // The index is into the layout, which keeps the strip even where the window is too narrow to
    // draw it. The geometry's entry at that index is then empty.
    const std::size_t strip = area_listing(s.layout, prefs::PanelKind::Info);
    std::optional<ui::ScreenRect> strip_rect;
    std::optional<ui::Vec2> chevron;
    std::optional<ui::ScreenRect> flyout;
    ui::ScreenRect menu_bar;
    FrameScript script;
    script.width = row.width;
    script.input = [&](int frame, ui::RawInput& in) {
      // No chevron exists before frame 3, nor in any frame of the 520 row, so that row gets no
      // click.
      if (!chevron) return;
      testing::click_in_frames(frame, in, *chevron, 4);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      // The flyout opens only after the chevron's click is over, so that the press cannot close it
      // again.
      if (frame == 7)
        s.flyout = prefs::PanelKind::Info;  // as the Window menu's toggle would open it
      workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Classic);
      const workspace::FrameGeometry g = workspace::workspace_frame(ctx, host);
      if (frame == 3) {
        strip_rect = g.areas.at(strip);
        // The button is named after what it offers: "Collapse to Icons" on an expanded strip and
        // "Expand Panels" on one showing only icons. Finding it by the expected name therefore
        // checks the strip's state as well.
        chevron = centre_of(ctx, row.chevron_collapses ? "Collapse to Icons" : "Expand Panels");
      }
      flyout = g.flyout;
      menu_bar = g.menu_bar;
      return frame < 9;
    };
    run(row.name, script);
    EXPECT_EQ(strip_rect.has_value(), row.strip_width.has_value());
    EXPECT_EQ(chevron.has_value(), row.strip_width.has_value());
    if (strip_rect) {
      EXPECT_NEAR(strip_rect->width(), *row.strip_width, 1e-3);
    }
    // Only the click in the wide window changes the stored flag. At 700 the icons are forced by
    // the lack of room and not stored, so the strip can come back expanded in a wider window.
    EXPECT_EQ(s.layout.areas.at(strip).icons_only, row.chevron_collapses);
    ASSERT_TRUE(flyout.has_value()) << "the flyout opens with the strip drawn or not";
    if (!row.strip_width) {
      // Anchored 3 right of the space still free when the strip was left out: the window's right
      // edge.
      EXPECT_NEAR(
          flyout->min.x,
          static_cast<float>(row.width) + workspace::gutter_width - workspace::flyout_left_gap,
          1e-3);
      EXPECT_NEAR(flyout->min.y, menu_bar.max.y + workspace::flyout_top_offset, 1e-3);
    }
  }
}

TEST_F(WorkspaceFrameGui, ClosingAFloatingWindowHidesItsPanelAndKeepsItsPlace) {
  HostState s;
  s.layout = prefs::default_layout(prefs::WorkspaceKind::Classic);
  prefs::float_panel(s.layout, prefs::PanelKind::Library);
  const prefs::FloatingPanel placed = s.layout.floating.at(0);
  // The close button at the right end of the title bar.
  const ui::Vec2 close{placed.pos.x + placed.size.x - 12, placed.pos.y + 10};
  prefs::Layout after_close;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    testing::click_in_frames(frame, in, close, 4);
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    // The layout is copied after the click has taken effect and before the panel is shown again,
    // so the closed state and the reopened one can be checked apart. The frames up to 11 lay the
    // window out again, which would show any shift in its place.
    if (frame == 8) {
      after_close = s.layout;
      prefs::set_panel_shown(s.layout, prefs::PanelKind::Library, true);
    }
    workspace::WorkspaceHost host = host_of(s, prefs::WorkspaceKind::Classic);
    workspace::workspace_frame(ctx, host);
    return frame < 11;
  };
  run("floating close", script);
  EXPECT_EQ(after_close.hidden, std::vector<prefs::PanelKind>{prefs::PanelKind::Library});
  EXPECT_EQ(after_close.floating, std::vector<prefs::FloatingPanel>{placed})
      << "the closed window keeps its entry";
  EXPECT_TRUE(s.layout.hidden.empty());
  EXPECT_EQ(s.layout.floating, std::vector<prefs::FloatingPanel>{placed})
      << "shown again where it was";
}

TEST_F(WorkspaceFrameGui, AToastIsRaisedWhenItAppearsAndLaterLayersGoAboveIt) {
  const std::vector<notices::Notice> messages{
      {"Could not read the file.", std::chrono::steady_clock::now(), notices::NoticeLevel::Error}};
  const ui::ScreenRect rect{{100, 100}, {900, 700}};
  const ui::AreaLayer toast{ui::Order::Foreground, ui::make_id("kinu_message_toast")};
  const ui::AreaLayer later{ui::Order::Foreground, ui::make_id("later_layer")};
  std::optional<ui::ScreenRect> card;
  std::map<int, std::optional<ui::AreaLayer>> on_top;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    // Read before anything is drawn in this frame, so it tells the stacking that the earlier
    // frames left behind.
    if (card) on_top[frame] = ctx.areas().layer_at(card->center());
    // The second layer takes exactly the card's rectangle from frame 6 on and is drawn before the
    // toast. If the toast were raised in every frame and not only when it appears, it would come
    // back on top here.
    if (frame >= 6 && card) {
      // Opened before the toast in every frame, as a menu opened over it would be.
      ui::AreaOptions o;
      o.id = "later_layer";
      o.order = ui::Order::Foreground;
      o.fixed_pos = card->min;
      o.fixed_size = card->size();
      ui::begin_area(ctx, o);
      ui::end_area(ctx);
    }
    workspace::toast_area(ctx, messages, false, rect, true);
    // The card's rectangle is kept as it was by frame 5, so the covering layer and the point
    // looked up stay in place afterwards.
    if (frame <= 5) {
      if (const auto r = ctx.areas().rect(toast)) card = r;
    }
    return frame < 10;
  };
  run("toast layer", script);
  ASSERT_TRUE(card.has_value());
  // Frame 5 shows the toast alone on top. Frame 10 shows the order after the second layer has been
  // open for four frames.
  EXPECT_EQ(on_top[5], toast);
  EXPECT_EQ(on_top[10], later);
}

// The studio's own frames, with a configuration folder of the test's.
struct StudioRun : WorkspaceFrameGui {
  // Made before the test body runs, so every `App` in it, and the storing and loading of
  // preferences, work within this folder.
  testing::TempConfigDir config{"workspace"};
};

// The first run clicks the tool bar's menu at frame 4 and Dock Right at frame 8, measures the
// moved area at frame 12 and drags its edge from frame 14 to 20. The preferences are then stored,
// a second `App` loads them, and its layout is reset at frame 4.
TEST_F(StudioRun, APanelMovedByItsMenuAndADraggedEdgeLastThroughARestartUntilReset) {
  prefs::Prefs prefs;
  prefs.workspace = prefs::WorkspaceKind::Classic;
  prefs.workspace_settled = true;
  prefs.show_home = false;
  App app(prefs);
  // The drawing fills in the positions and the input reads them. A name not seen yet gives a
  // default point, which does no harm as long as the name has been seen by the time its click
  // starts.
  std::map<std::string, ui::Vec2> seen;
  float edge_x = 0;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    const auto click = [&](const std::string& name, int at) {
      testing::click_in_frames(frame, in, seen[name], at);
    };
    click("☰", 4);
    click("Dock Right", 8);
    // The Properties area's inner edge, dragged 50 to the left over a few frames.
    if (frame == 14)
      in.events.insert(in.events.end(),
                       {testing::move_to({edge_x, 400}), testing::primary({edge_x, 400}, true)});
    // Frames 15 to 19 each move the pointer 10 further left, so it is 50 from the start by frame
    // 19. The release at frame 20 is at that same place and adds nothing to the drag.
    for (int step = 1; step <= 5; ++step) {
      if (frame == 14 + step)
        in.events.push_back(testing::move_to({edge_x - 10.0f * static_cast<float>(step), 400}));
    }
    if (frame == 20) in.events.push_back(testing::primary({edge_x - 50, 400}, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The first panel menu button before anything moved, then the menu's entry.
    if (auto c = centre_of(ctx, "☰"); c && frame < 4) seen["☰"] = *c;
    if (auto c = centre_of(ctx, "Dock Right")) seen["Dock Right"] = *c;
    // Measured four frames after the docking click started and two before the drag. The area is
    // looked up in the current layout, because docking Tools elsewhere can shift the indices.
    if (frame == 12)
      edge_x =
          app.views()
              .workspace_geometry->areas
              .at(area_listing(app.settings().prefs.classic_layout, prefs::PanelKind::Properties))
              ->min.x;
    return frame < 24;
  };
  run("studio frames", script);
  EXPECT_LT(seen["☰"].x, workspace::tools_only_width_classic)
      << "the first panel menu button is the tool bar's";
  const prefs::Layout& moved = app.settings().prefs.classic_layout;
  // Two panels that were both missing would also give equal indices, but the lookup with `at`
  // below would then throw.
  ASSERT_EQ(area_listing(moved, prefs::PanelKind::Tools),
            area_listing(moved, prefs::PanelKind::Properties))
      << "Dock Right on the tool bar puts Tools into the properties group";
  const prefs::DockArea& group = moved.areas.at(area_listing(moved, prefs::PanelKind::Tools));
  // A docked panel goes to the end of the group and becomes its active tab.
  EXPECT_EQ(group.panels.back(), prefs::PanelKind::Tools);
  EXPECT_EQ(group.active, prefs::PanelKind::Tools);
  EXPECT_FLOAT_EQ(group.size, 356.0f) << "306 stored, widened by 50";
  EXPECT_TRUE(app.settings().prefs_dirty);
  // This must come before the second `App` is made, because that one knows the layout only from
  // what is stored.
  ASSERT_TRUE(prefs::prefs_store(app.settings().prefs).has_value());

  // A new run reads the stored layout and imposes its width on its first frame.
  App again(prefs::prefs_load().prefs);
  float width = 0;
  float reset_width = 0;
  FrameScript second;
  second.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    // The reset is done before the frame is laid out, with the widths taken at frame 3 before it
    // and at frame 6 after it.
    if (frame == 4) again.run_action(actions::MenuCommand{actions::ActionId::ResetWorkspace}, &ctx);
    again.update(ctx, wf);
    const prefs::Layout& l = again.settings().prefs.classic_layout;
    // Looked up again in every frame: the reset gives the tool bar its own area on the left, which
    // moves the properties to another index.
    const auto rect =
        again.views().workspace_geometry->areas.at(area_listing(l, prefs::PanelKind::Properties));
    if (frame == 3) width = rect->width();
    if (frame == 6) reset_width = rect->width();
    return frame < 7;
  };
  run("after a restart", second);
  EXPECT_FLOAT_EQ(width, 356.0f);
  EXPECT_FLOAT_EQ(reset_width, 306.0f);
  // The reset raises the generation, and that is what lets the stored 306 replace the 356 on
  // screen.
  EXPECT_EQ(again.settings().prefs.classic_layout.generation, 1u);
  EXPECT_EQ(area_listing(again.settings().prefs.classic_layout, prefs::PanelKind::Tools), 0u)
      << "the tool bar is back on the left";
  ASSERT_FALSE(again.settings().messages.empty());
  EXPECT_EQ(
      again.settings().messages.back().text,
      "Studio Classic layout reset. Documents, shortcuts and other preferences were not changed.");
}

// The Info panel reads the stage under the pointer only where nothing lies over the stage: not
// through a menu open over it, nor along a floating window's edge, where the library resizes the
// window. Elsewhere it keeps the stage point it read last.
TEST_F(StudioRun, TheInfoPanelReadsTheStageNotThroughAMenuOrAFloatingWindowsEdge) {
  prefs::Prefs prefs;
  prefs.workspace = prefs::WorkspaceKind::Modern;
  prefs.workspace_settled = true;
  prefs.show_home = false;
  App app(prefs);
  app.add_document(core::Document::create("Stage", 640, 480, 24, 1));
  prefs::Layout l;
  l.areas = {{prefs::DockSide::Right,
              300,
              {prefs::PanelKind::Info},
              std::nullopt,
              prefs::DockStyle::Stack}};
  const prefs::FloatingPanel swatches{prefs::PanelKind::Swatches, {700, 300}, {300, 270}};
  l.floating = {swatches};
  // A new generation makes the frame impose the sizes of this layout instead of keeping those it
  // has already drawn.
  l.generation = app.current_layout().generation + 1;
  app.current_layout() = l;

  std::optional<ui::ScreenRect> canvas;
  std::optional<ui::ScreenRect> menu;
  // The Info panel's stage point, by where the pointer is.
  std::map<std::string, std::string> read;
  ui::Vec2 file{};
  // The point is filled in during drawing, once it can be worked out. The pointer goes there four
  // frames before `frame`, which gives the panel time to show a new reading.
  struct Probe {
    std::string where;
    int frame;
    std::optional<ui::Vec2> at;
  };
  // The pointer moves at frames 6, 14 and 30. The File menu is clicked from frame 22 and its
  // rectangle taken in frames 25 to 29, so it is known when the last move is due.
  std::vector<Probe> probes{{"on the stage", 10, {}},
                            {"along a floating window's edge", 18, {}},
                            {"over a menu over the stage", 34, {}}};
  // A probe whose point was never found would send no move, and the panel would still show the
  // first reading, just what the last two checks expect. This set tells such a case from a real
  // one.
  std::set<std::string> moved;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    testing::click_in_frames(frame, in, file, 22);
    for (const Probe& p : probes) {
      if (p.at && frame == p.frame - 4) {
        in.events.push_back(testing::move_to(*p.at));
        moved.insert(p.where);
      }
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    if (const ui::AccessNode* n = ctx.access().find("Stage canvas"))
      canvas = ui::ScreenRect{
          {static_cast<float>(n->bounds.left), static_cast<float>(n->bounds.top)},
          {static_cast<float>(n->bounds.right), static_cast<float>(n->bounds.bottom)}};
    if (auto c = centre_of(ctx, "File")) file = *c;
    for (const ui::AreaInfo& a : ctx.areas().layers()) {
      if (a.layer.order == ui::Order::Foreground && frame > 24 && frame < 30) menu = a.rect;
    }
    if (canvas) {
      probes[0].at = canvas->center();
      // Two to the left of the window's left edge and 100 below its top, so at (698, 400): outside
      // the window's own rectangle but close enough to resize it.
      probes[1].at = ui::Vec2{swatches.pos.x - 2, swatches.pos.y + 100};
      // Near the lower end of the menu, where it hangs over the stage. That the point really lies
      // within the canvas is checked after the run.
      if (menu) probes[2].at = ui::Vec2{menu->min.x + 20, menu->max.y - 12};
    }
    for (const Probe& p : probes) {
      if (frame != p.frame) continue;
      const ui::AccessNode* info = testing::last_matching(ctx, [](const ui::AccessNode& n) {
        return n.role == ui::Role::Group && n.name && n.name->starts_with("W ");
      });
      if (info == nullptr) continue;
      const std::size_t at = info->name->find("; pointer ");
      // The marker is ten characters long, so the reading starts right after it. Without the
      // marker nothing is stored, and the comparison at the end meets an empty text.
      if (at != std::string::npos) read[p.where] = info->name->substr(at + 10);
    }
    return frame < 36;
  };
  run("info sampling", script);
  ASSERT_TRUE(canvas.has_value());
  ASSERT_TRUE(menu.has_value()) << "the File menu opened";
  EXPECT_EQ(moved.size(), probes.size()) << "the pointer went to every point";
  EXPECT_TRUE(canvas->contains(*probes[2].at));
  // The canvas's middle shows the middle of a 640 by 480 stage. The other two points lie
  // elsewhere, so a fresh reading there would give other numbers, and equal texts mean that this
  // one was kept.
  EXPECT_EQ(read["on the stage"], "X 320.0, Y 240.0") << "the stage's middle";
  EXPECT_EQ(read["over a menu over the stage"], read["on the stage"]);
  EXPECT_EQ(read["along a floating window's edge"], read["on the stage"]);
}

}  // namespace
}  // namespace kinu::app
