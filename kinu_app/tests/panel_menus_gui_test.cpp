// The panel menu from a secondary click in the studio's own window, driven through the raw-input
// hook in both workspaces: on a stack area's section header, anywhere in a Tools-only area (under
// its buttons and on one of them), and not from a secondary press released off the header. Its
// choice reaches the layout. KINU_PANEL_MENU_SHOTS names a folder for screenshots to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/window_services.hpp"
#include "env_var.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "panels2_fixture.hpp"
#include "prefs/layout_rules.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::panel_menus_gui {
namespace {

constexpr int settle_frames = 6;

// A point of the window once it can be told, or none.
using Place = std::function<std::optional<ui::Vec2>(ui::Context&, App&)>;

std::optional<ui::Vec2> centre_if(const ui::AccessNode* n) {
  if (n == nullptr) return std::nullopt;
  return testing::centre_of(*n);
}

// The middle of the section header of that title.
Place header(std::string title) {
  return [title](ui::Context& ctx, App&) {
    return centre_if(testing::last_named(ctx, title, [](const ui::AccessNode& n) {
      return n.role == ui::Role::DisclosureTriangle;
    }));
  };
}

// The Tools-only area's rectangle as the frame laid it out.
std::optional<ui::ScreenRect> tools_area(App& app) {
  const prefs::Prefs& p = app.settings().prefs;
  const prefs::Layout& layout =
      p.workspace == prefs::WorkspaceKind::Classic ? p.classic_layout : p.modern_layout;
  const auto& drawn = app.views().workspace_geometry->areas;
  for (std::size_t i = 0; i < layout.areas.size() && i < drawn.size(); ++i) {
    if (layout.areas[i].panels == std::vector{prefs::PanelKind::Tools}) return drawn[i];
  }
  return std::nullopt;
}

// Under every button of the Tools area, near its bottom.
std::optional<ui::Vec2> below_the_tools(ui::Context&, App& app) {
  const auto area = tools_area(app);
  if (!area) return std::nullopt;
  return ui::Vec2{area->center().x, area->max.y - 12};
}

// On the last button drawn inside the Tools area (a colour or swap button).
std::optional<ui::Vec2> on_a_tools_area_button(ui::Context& ctx, App& app) {
  const auto area = tools_area(app);
  if (!area) return std::nullopt;
  return centre_if(testing::last_matching(ctx, [&](const ui::AccessNode& n) {
    return n.clickable && area->contains(testing::centre_of(n)) &&
           testing::centre_of(n).y > area->min.y + 40;
  }));
}

// A secondary press at the place, released at `release` (or there), over three frames.
testing::Step right_click(std::string what, Place place, App& app, Place release = {}) {
  return {"a right-click on " + what,
          [place, release, &app](ui::Context& ctx,
                                 ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const std::optional<ui::Vec2> at = place(ctx, app);
            const std::optional<ui::Vec2> up = release ? release(ctx, app) : at;
            if (!at || !up) return std::nullopt;
            return testing::StepPlan{}
                .then({testing::move_to(*at), testing::secondary(*at, true)})
                .then({testing::move_to(*up)})
                .then({testing::secondary(*up, false)})
                .after(3);
          }};
}
testing::Step check(std::function<void(ui::Context&)> f) {
  return testing::check_step(std::move(f), 1);
}
testing::Step press(ui::Key k) {
  return {"a key", [k](ui::Context&, ui::WindowFrame&) {
            return std::optional(testing::StepPlan{}.key(k).after(3));
          }};
}
testing::Step shot(std::string name) {
  return testing::shot_step("KINU_PANEL_MENU_SHOTS", std::move(name), 2);
}

struct PanelMenusGui : testing::WindowTest {
  bool play(App& app, const char* name, std::vector<testing::Step> steps) {
    app.add_document(testing::panels_document());
    app.services().applied_visuals.reset();
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [&app](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    script.patience = 200;
    script.max_frames = 2000;
    return run_steps(name, script).all(script);
  }
};

// Classic preferences whose right dock shows its panels as a stack of sections.
prefs::Prefs classic_stack_prefs() {
  prefs::Prefs p = testing::classic_studio_prefs();
  for (prefs::DockArea& area : p.classic_layout.areas) {
    if (std::ranges::find(area.panels, prefs::PanelKind::Properties) != area.panels.end())
      area.style = prefs::DockStyle::Stack;
  }
  return p;
}

TEST_F(PanelMenusGui, ASecondaryClickOnAHeaderOrAToolsAreaOpensThatPanelsMenu) {
  struct Row {
    const char* name;
    prefs::Prefs prefs;
    Place place;
    const char* close;  // the menu's last row, naming its panel
  };
  const Row rows[] = {
      {"modern section header", testing::modern_studio_prefs(), header("Library"), "Close Library"},
      {"modern tools area", testing::modern_studio_prefs(), below_the_tools, "Close Tools"},
      {"modern tools area button", testing::modern_studio_prefs(), on_a_tools_area_button,
       "Close Tools"},
      {"classic section header", classic_stack_prefs(), header("Library"), "Close Library"},
      {"classic tools area", testing::classic_studio_prefs(), below_the_tools, "Close Tools"},
      {"classic tools area button", testing::classic_studio_prefs(), on_a_tools_area_button,
       "Close Tools"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempConfigDir config{"panel_menus_gui"};
    App app{row.prefs};
    bool shown = false, others = true;
    ASSERT_TRUE(
        play(app, row.name,
             {right_click(row.name, row.place, app), shot(row.name), check([&](ui::Context& ctx) {
                shown = ctx.access().find(row.close, ui::Role::Button) != nullptr;
                others = ctx.access().find("Float in Window", ui::Role::Button) != nullptr;
              }),
              press(ui::Key::Escape)}));
    EXPECT_TRUE(shown) << "the menu of that panel opens";
    EXPECT_TRUE(others);
  }
}

TEST_F(PanelMenusGui, AHeadersMenuChoiceReachesTheLayoutAndAPressReleasedOffItOpensNothing) {
  testing::TempConfigDir config{"panel_menus_gui"};
  App app{testing::modern_studio_prefs()};
  bool opened_off = true;
  const Place stage = [](ui::Context&, App& a) -> std::optional<ui::Vec2> {
    return a.views().workspace_geometry->central.center();
  };
  ASSERT_TRUE(play(
      app, "header menu choice",
      {right_click("the Properties header, released over the stage", header("Properties"), app,
                   stage),
       check([&](ui::Context& ctx) {
         opened_off = ctx.access().find("Close Properties", ui::Role::Button) != nullptr;
       }),
       press(ui::Key::Escape), right_click("the Properties header", header("Properties"), app),
       testing::click_step(
           "Close Properties",
           [](ui::Context& ctx) { return ctx.access().find("Close Properties", ui::Role::Button); },
           4)}));
  EXPECT_FALSE(opened_off) << "a secondary press released off the header is no click on it";
  EXPECT_FALSE(
      prefs::is_panel_showing(app.settings().prefs.modern_layout, prefs::PanelKind::Properties));
}

}  // namespace
}  // namespace kinu::app::panel_menus_gui
