// The Classic chrome in the studio's own window, driven through the raw-input hook: every widget
// on a tab strip (flyout and docked tabs, the panel menu buttons, the flyout's collapse button,
// the document tabs with their crosses and "+") takes the pointer over the strip under it, shows
// its hover text once the pointer rests on it, and a right-click on a docked or a flyout tab
// opens its panel menu. Tooltips stay inside the window at every edge, in the studio (the
// panel menu button at its right edge, the Classic library's toolbar along its bottom) and for
// widgets placed at each edge and corner.
// KINU_CHROME_SHOTS names a folder for screenshots to look at.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "env_var.hpp"
#include "panels2_fixture.hpp"
#include "prefs/layout_rules.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/tooltips.hpp"
#include "ui_harness.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/ui_state.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::chrome_gui {
namespace {

constexpr int settle_frames = 6;
// Frames of a sixtieth of a second the pointer rests on a widget: past the Classic delay of 1 s.
constexpr int rest_frames = 75;

using Finder = std::function<const ui::AccessNode*(ui::Context&)>;

const ui::AreaLayer tooltip_layer{ui::Order::Tooltip, ui::make_id("kinu_tooltip")};

// The widget named `name` (and of `role`) whose centre `where` accepts, the last one drawn.
Finder named(std::string name, std::optional<ui::Role> role = std::nullopt,
             std::function<bool(ui::Vec2)> where = {}) {
  return [name, role, where](ui::Context& ctx) {
    return testing::last_named(ctx, name, [&](const ui::AccessNode& n) {
      return (!role || n.role == *role) && (!where || where(testing::centre_of(n)));
    });
  };
}

// What a rest on a widget showed: the widget, whether its tooltip was the one shown, and where.
struct Rest {
  std::optional<ui::AccessNode> widget;
  bool tooltip = false;
  std::optional<ui::ScreenRect> tooltip_rect;
  ui::ScreenRect screen;
};

// The pointer moves onto the widget and rests there; the next step reads what shows.
testing::Step rest_on(std::string what, Finder find) {
  return {"a rest on " + what,
          [find](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = find(ctx);
            if (n == nullptr) return std::nullopt;
            return testing::StepPlan{}
                .then({testing::move_to(testing::centre_of(*n))})
                .idle(rest_frames)
                .after(1);
          }};
}
testing::Step read_rest(Finder find, Rest& into) {
  return testing::check_step(
      [find, &into](ui::Context& ctx) {
        const ui::AccessNode* n = find(ctx);
        if (n != nullptr) into.widget = *n;
        into.tooltip = n != nullptr && ctx.interaction().tooltip_for == n->id.imgui_id();
        into.tooltip_rect = ctx.areas().rect(tooltip_layer);
        into.screen = ctx.screen_rect();
      },
      1);
}
testing::Step right_click(std::string what, Finder find) {
  return {"a right-click on " + what,
          [find](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = find(ctx);
            if (n == nullptr) return std::nullopt;
            const ui::Vec2 at = testing::centre_of(*n);
            return testing::StepPlan{}
                .then({testing::move_to(at), testing::secondary(at, true)})
                .then({testing::secondary(at, false)})
                .after(3);
          }};
}
testing::Step click(std::string what, Finder find) {
  return {"a click on " + what,
          [find](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = find(ctx);
            if (n == nullptr) return std::nullopt;
            return testing::StepPlan{}.click(testing::centre_of(*n)).after(3);
          }};
}
testing::Step press(ui::Key k) {
  return {"a key", [k](ui::Context&, ui::WindowFrame&) {
            return std::optional(testing::StepPlan{}.key(k).after(3));
          }};
}
testing::Step check(std::function<void(ui::Context&)> f) {
  return testing::check_step(std::move(f), 1);
}
testing::Step shot(std::string name) {
  return testing::shot_step("KINU_CHROME_SHOTS", std::move(name), 2);
}

bool inside(const ui::ScreenRect& outer, const ui::ScreenRect& r) {
  return r.min.x >= outer.min.x && r.min.y >= outer.min.y && r.max.x <= outer.max.x &&
         r.max.y <= outer.max.y;
}

// The rest showed the widget's tooltip with that hover text, wholly inside the window.
void expect_hover_text(const Rest& rest, const std::string& text) {
  ASSERT_TRUE(rest.widget.has_value());
  EXPECT_TRUE(rest.tooltip) << "its tooltip shows";
  EXPECT_EQ(rest.widget->description, text);
  ASSERT_TRUE(rest.tooltip_rect.has_value());
  EXPECT_TRUE(inside(rest.screen, *rest.tooltip_rect))
      << "tooltip " << rest.tooltip_rect->min.x << "," << rest.tooltip_rect->min.y << " to "
      << rest.tooltip_rect->max.x << "," << rest.tooltip_rect->max.y;
}

struct ClassicChromeGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_chrome_gui"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(testing::panels_document());
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }
  bool play(const char* name, std::vector<testing::Step> steps) {
    // A new window's context holds no look yet: the theme and the workspace's chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    script.patience = 200;
    script.max_frames = 3000;
    return run_steps(name, script).all(script);
  }
};

// Whether a point lies in the rectangle, once it is known.
std::function<bool(ui::Vec2)> in_rect(std::optional<ui::ScreenRect>& rect) {
  return [&rect](ui::Vec2 p) { return rect && rect->contains(p); };
}

TEST_F(ClassicChromeGui, EveryWidgetOnAFlyoutsTabStripTakesThePointer) {
  // The flyout's strip: 210 points wide, ending where its panel menu button (the strip's last 26
  // points) ends. The strip of panel buttons has a "Collapse to Icons" of its own.
  std::optional<ui::ScreenRect> flyout;
  const auto find_flyout = check([&](ui::Context& ctx) {
    if (const ui::AccessNode* n = ctx.access().node(ui::make_id("classic_flyout_menu"))) {
      const auto right = static_cast<float>(n->bounds.right);
      flyout = ui::ScreenRect{{right - 210, static_cast<float>(n->bounds.top)},
                              {right, static_cast<float>(n->bounds.bottom)}};
    }
  });
  const Finder menu_button = named("\u2630", ui::Role::Button, in_rect(flyout));
  const Finder collapse_button = named("Collapse to Icons", ui::Role::Button, in_rect(flyout));
  const Finder tab = named("Align", ui::Role::Button, in_rect(flyout));
  Rest menu, collapse;
  bool panel_menu = false;
  ASSERT_TRUE(play(
      "flyout strip",
      {click("the Align strip button", named("Align", ui::Role::Button)), find_flyout,
       rest_on("the flyout's panel menu button", menu_button), read_rest(menu_button, menu),
       rest_on("the flyout's collapse button", collapse_button),
       read_rest(collapse_button, collapse), shot("flyout_collapse_hovered"),
       right_click("the flyout's tab", tab), shot("flyout_tab_menu"), check([&](ui::Context& ctx) {
         panel_menu = ctx.access().find("Close Align", ui::Role::Button) != nullptr;
       }),
       press(ui::Key::Escape)}));
  ASSERT_TRUE(flyout.has_value()) << "the flyout opened";
  expect_hover_text(menu, "Panel menu: dock, float or close this panel");
  expect_hover_text(collapse, "Collapse to Icons");
  EXPECT_TRUE(panel_menu) << "a right-click on a flyout tab opens its panel menu";
}

// The flyout comes to the front every frame; the menu a right-click on one of its tabs opens is
// painted over it all the same. Where the menu lies over the flyout, the picture shows the
// menu's own light fill down its left margin, row by row, where the flyout showed its dark body.
TEST_F(ClassicChromeGui, AFlyoutTabsMenuIsPaintedOverTheFlyout) {
  std::optional<ui::ScreenRect> flyout;
  const auto find_flyout = check([&](ui::Context& ctx) {
    if (const ui::AccessNode* n = ctx.access().node(ui::make_id("classic_flyout_menu"))) {
      const auto right = static_cast<float>(n->bounds.right);
      const auto top = static_cast<float>(n->bounds.top);
      flyout = ui::ScreenRect{{right - 210, top}, {right, top + 230}};
    }
  });
  const char* rows[] = {"Dock Left",   "Dock Right",      "Dock Top",
                        "Dock Bottom", "Float in Window", "Close Align"};
  std::vector<ui::Vec2> margin;  // a point of each row's left margin, left of its text
  std::optional<ui::WindowImage> before, after;
  ASSERT_TRUE(play(
      "flyout tab menu",
      {click("the Align strip button", named("Align", ui::Role::Button)), find_flyout,
       testing::picture_step(
           "the flyout", [&](ui::WindowImage img) { before = std::move(img); }, 2),
       right_click("the flyout's tab", named("Align", ui::Role::Button, in_rect(flyout))),
       check([&](ui::Context& ctx) {
         for (const char* row : rows) {
           if (const ui::AccessNode* n = ctx.access().find(row, ui::Role::Button)) {
             margin.push_back({static_cast<float>(n->bounds.left) + 10, testing::centre_of(*n).y});
           }
         }
       }),
       testing::picture_step(
           "the menu", [&](ui::WindowImage img) { after = std::move(img); }, 2),
       shot("flyout_tab_menu_over_flyout"), press(ui::Key::Escape)}));
  ASSERT_TRUE(flyout.has_value());
  ASSERT_TRUE(before.has_value() && after.has_value());
  ASSERT_EQ(margin.size(), std::size(rows)) << "the menu shows every row";
  const testing::Pixels shown_before{*before}, shown_after{*after};
  for (std::size_t i = 0; i < margin.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const ui::Vec2 p = margin[i];
    ASSERT_TRUE(flyout->contains(p)) << "the row lies over the flyout at " << p.x << "," << p.y;
    // The Classic menu's fill, rgb(249,249,249), over the flyout's dark body.
    const auto menu = shown_after.at(p.x, p.y);
    EXPECT_EQ(menu, (std::array<int, 3>{249, 249, 249}));
    EXPECT_LT(shown_before.grey(p.x, p.y), 120) << "the flyout was dark there";
  }
}

TEST_F(ClassicChromeGui, DockedTabsTheirMenuButtonAndTheDocumentTabsTakeThePointer) {
  core::Document second = testing::panels_document();
  second.name = "Second";
  app.add_document(std::move(second));
  Rest dock_menu, tab, cross, plus, new_symbol;
  bool panel_menu = false;
  // The right-hand dock's menu button: the last one drawn right of the middle of the window.
  const Finder dock_menu_button =
      named("\u2630", ui::Role::Button, [](ui::Vec2 p) { return p.x > 800; });
  // The first document's tab, named by its title; the cross is the "×" within it.
  const Finder first_tab = [](ui::Context& ctx) -> const ui::AccessNode* {
    const ui::AccessNode* n = named("Panels", ui::Role::Button)(ctx);
    return n != nullptr ? n : named("Panels*", ui::Role::Button)(ctx);
  };
  const Finder first_cross = [first_tab](ui::Context& ctx) -> const ui::AccessNode* {
    const ui::AccessNode* tab = first_tab(ctx);
    if (tab == nullptr) return nullptr;
    return testing::last_named(ctx, "\u00d7", [&](const ui::AccessNode& n) {
      return n.bounds.left >= tab->bounds.left && n.bounds.right <= tab->bounds.right + 0.5;
    });
  };
  const Finder new_tab = named("+", ui::Role::Button);
  ASSERT_TRUE(
      play("docked strips",
           {rest_on("a docked panel menu button", dock_menu_button),
            read_rest(dock_menu_button, dock_menu), rest_on("a document tab", first_tab),
            read_rest(first_tab, tab), rest_on("its close cross", first_cross),
            read_rest(first_cross, cross), shot("document_cross_hovered"),
            rest_on("the new document button", new_tab), read_rest(new_tab, plus),
            right_click("the Properties tab", named("Properties", ui::Role::Button)),
            shot("docked_tab_menu"), check([&](ui::Context& ctx) {
              panel_menu = ctx.access().find("Close Properties", ui::Role::Button) != nullptr;
            }),
            press(ui::Key::Escape), click("the Library tab", named("Library", ui::Role::Button)),
            rest_on("the library's New Symbol button", named("New Symbol", ui::Role::Button)),
            read_rest(named("New Symbol", ui::Role::Button), new_symbol),
            shot("library_toolbar_tooltip")}));
  expect_hover_text(dock_menu, "Panel menu: dock, float or close this panel");
  ASSERT_TRUE(tab.widget.has_value() && tab.widget->name.has_value());
  expect_hover_text(tab, *tab.widget->name);
  expect_hover_text(cross, "Close document");
  expect_hover_text(plus, "New document");
  EXPECT_TRUE(panel_menu) << "a right-click on a docked tab opens its panel menu";
  ASSERT_TRUE(new_symbol.widget.has_value() && new_symbol.widget->description.has_value());
  // The toolbar lies along the window's bottom: its tooltip goes above the pointer.
  expect_hover_text(new_symbol, *new_symbol.widget->description);
  EXPECT_EQ(app.documents().docs.size(), 2u) << "resting on the cross and the plus changed nothing";
}

TEST_F(ClassicChromeGui, APanelMenuButtonOpensItsMenuAndASecondClickClosesIt) {
  struct Case {
    const char* name;
    std::vector<testing::Step> before;
    Finder button;
  };
  const Case cases[] = {
      {"docked tabs", {}, named("\u2630", ui::Role::Button, [](ui::Vec2 p) { return p.x > 800; })},
      {"strip flyout",
       {click("the Align strip button", named("Align", ui::Role::Button))},
       [](ui::Context& ctx) { return ctx.access().node(ui::make_id("classic_flyout_menu")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto menu_open = [](bool& into) {
      return check([&into](ui::Context& ctx) {
        into = ctx.access().find("Float in Window", ui::Role::Button) != nullptr;
      });
    };
    bool after_first = false, after_second = false, after_third = false;
    std::vector<testing::Step> steps = c.before;
    for (testing::Step step : {click("the panel menu button", c.button), menu_open(after_first),
                               click("the same button again", c.button), menu_open(after_second),
                               click("the button a third time", c.button), menu_open(after_third),
                               press(ui::Key::Escape)}) {
      steps.push_back(std::move(step));
    }
    ASSERT_TRUE(play(c.name, std::move(steps)));
    EXPECT_TRUE(after_first) << "a click opens the panel menu";
    EXPECT_FALSE(after_second) << "a click on the button of the open menu closes it";
    EXPECT_TRUE(after_third) << "the next click opens it again";
  }
}

// A press on the stage dragged onto a widget of the dock and released there.
testing::Step drag_from_stage_onto(std::string what, Finder find) {
  return {"a drag from the stage onto " + what,
          [find](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = find(ctx);
            if (n == nullptr) return std::nullopt;
            const ui::Vec2 to = testing::centre_of(*n);
            const ui::Vec2 from{500, 500};
            testing::StepPlan plan;
            plan.then({testing::move_to(from), testing::primary(from, true)});
            constexpr int moves = 10;
            for (int i = 1; i <= moves; ++i) {
              const float t = static_cast<float>(i) / moves;
              plan.then(
                  {testing::move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t})});
            }
            plan.then({testing::primary(to, false)});
            return plan.after(3);
          }};
}

TEST_F(ClassicChromeGui, ADragThatEndsOnATabOrAStripItemIsNoClickOnIt) {
  struct Case {
    const char* name;
    const char* widget;
    std::function<bool(ui::Context&)> opened;
  };
  const Case cases[] = {
      {"the Library tab", "Library",
       [](ui::Context& ctx) {
         return ctx.access().find("New Symbol", ui::Role::Button) != nullptr;
       }},
      {"the Align strip item", "Align",
       [](ui::Context& ctx) {
         return ctx.access().node(ui::make_id("classic_flyout_menu")) != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool before = true, after_drag = true, after_click = false;
    const Finder widget = named(c.widget, ui::Role::Button);
    const auto read = [&c](bool& into) {
      return check([&c, &into](ui::Context& ctx) { into = c.opened(ctx); });
    };
    ASSERT_TRUE(play(c.name, {read(before), drag_from_stage_onto(c.name, widget), read(after_drag),
                              click(c.name, widget), read(after_click)}));
    EXPECT_FALSE(before);
    EXPECT_FALSE(after_drag) << "the drag that ended on it changed nothing";
    EXPECT_TRUE(after_click) << "a click on it does";
  }
}

// A floating Library window in each workspace: its panel menu button ("\u2630" in its header row)
// shows the panel menu's hover text, opens the menu on a click and closes it on the next.
struct FloatingPanelGui : testing::WindowTest {
  testing::TempConfigDir config{"floating_panel_gui"};
};

TEST_F(FloatingPanelGui, TheMenuButtonOfAFloatingWindowShowsItsHoverTextAndToggles) {
  for (const prefs::WorkspaceKind workspace :
       {prefs::WorkspaceKind::Modern, prefs::WorkspaceKind::Classic}) {
    SCOPED_TRACE(workspace == prefs::WorkspaceKind::Modern ? "Modern" : "Classic");
    prefs::Prefs p = testing::studio_prefs(workspace);
    prefs::float_panel(
        workspace == prefs::WorkspaceKind::Modern ? p.modern_layout : p.classic_layout,
        prefs::PanelKind::Library);
    App app{p};
    app.add_document(testing::panels_document());
    app.services().applied_visuals.reset();
    // The floating window opens at (220, 140), 320 wide.
    const Finder button = named("\u2630", ui::Role::Button, [](ui::Vec2 at) {
      return at.x > 220 && at.x < 540 && at.y > 140 && at.y < 200;
    });
    const auto menu_open = [](bool& into) {
      return check([&into](ui::Context& ctx) {
        into = ctx.access().find("Close Library", ui::Role::Button) != nullptr;
      });
    };
    Rest rest;
    bool after_first = false, after_second = true;
    testing::StepScript script;
    script.steps = {rest_on("the floating window's panel menu button", button),
                    read_rest(button, rest),
                    click("the button", button),
                    menu_open(after_first),
                    click("the button again", button),
                    menu_open(after_second)};
    script.draw = [&app](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    script.patience = 200;
    script.max_frames = 3000;
    ASSERT_TRUE(run_steps("floating panel menu", script).all(script));
    expect_hover_text(rest, "Panel menu: dock, float or close this panel");
    EXPECT_TRUE(after_first) << "a click opens the panel menu";
    EXPECT_FALSE(after_second) << "the next click closes it";
  }
}

// Widgets at the window's edges and corners, each with a long hover text, in the plain and the
// Classic tooltip: every tooltip shown lies wholly inside the window.
struct TooltipEdgesGui : testing::WindowTest {};

TEST_F(TooltipEdgesGui, ATooltipAtEachEdgeOfTheWindowLiesInsideIt) {
  constexpr ui::Vec2 side{48, 24};
  const std::string text =
      "A hover text long enough to run past the edge of the window it is shown in";
  for (const bool classic : {false, true}) {
    SCOPED_TRACE(classic ? "Classic" : "plain");
    std::vector<std::string> names;
    std::vector<testing::Step> steps;
    std::vector<Rest> rests(8);
    const char* where[] = {"top left",     "top",    "top right",   "right",
                           "bottom right", "bottom", "bottom left", "left"};
    for (std::size_t i = 0; i < 8; ++i) {
      names.push_back(where[i]);
      steps.push_back(rest_on(where[i], named(where[i])));
      steps.push_back(read_rest(named(where[i]), rests[i]));
    }
    testing::StepScript script;
    script.steps = std::move(steps);
    script.max_frames = 3000;
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
      widgets::set_classic_chrome_on(ctx, classic);
      const ui::ScreenRect screen = ctx.screen_rect();
      const float w = screen.width() - side.x, h = screen.height() - side.y;
      const ui::Vec2 at[] = {{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2},
                             {w, h}, {w / 2, h}, {0, h}, {0, h / 2}};
      testing::begin_test_panel(ctx, "edges", screen);
      for (std::size_t i = 0; i < 8; ++i) {
        const ui::Response r = ui::interact(ctx, ui::ScreenRect::from_min_size(at[i], side),
                                            ui::make_id("edge", i), ui::Sense::clicks());
        widgets::widget_info_button_text(ctx, r, names[i]);
        widgets::hover_text(ctx, r, text);
      }
      testing::end_test_panel(ctx);
      return true;
    };
    ASSERT_TRUE(run_steps("tooltip edges", script).all(script));
    for (std::size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(where[i]);
      expect_hover_text(rests[i], text);
    }
  }
}

}  // namespace
}  // namespace kinu::app::chrome_gui
