// Controls within reach in the studio's own window: at the smallest window (960 × 600) every
// control of either timeline's toolbar and layer buttons lies inside the timeline panel and
// takes its click, and the Modern layer list scrolls its last row wholly into view above the
// layer buttons.
// KINU_REACH_SHOTS names a folder for screenshots to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "panels2_fixture.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::reach_gui {
namespace {

constexpr int min_width = 960;
constexpr int min_height = 600;

testing::Step shot(std::string name) {
  return testing::shot_step("KINU_REACH_SHOTS", std::move(name), 2);
}
testing::Step check(std::function<void(ui::Context&)> f) {
  return testing::check_step(std::move(f), 1);
}
const ui::AccessNode* named(ui::Context& ctx, const std::string& name) {
  return testing::last_named(ctx, name, [](const ui::AccessNode&) { return true; });
}
ui::ScreenRect bounds_of(const ui::AccessNode& n) {
  return {{static_cast<float>(n.bounds.left), static_cast<float>(n.bounds.top)},
          {static_cast<float>(n.bounds.right), static_cast<float>(n.bounds.bottom)}};
}
bool inside(const ui::ScreenRect& outer, const ui::ScreenRect& r) {
  return r.min.x >= outer.min.x && r.min.y >= outer.min.y && r.max.x <= outer.max.x &&
         r.max.y <= outer.max.y;
}

core::LayerId extra_layer(std::size_t i) { return core::LayerId{900 + i}; }

struct ReachGui : testing::WindowTest {
  testing::TempConfigDir config{"reach_gui"};
  std::unique_ptr<App> app;

  // The studio in a window of that size on the fixture document with `layers` layers.
  bool play(const char* name, prefs::WorkspaceKind ws, int width, int height, std::size_t layers,
            std::vector<testing::Step> steps) {
    app = std::make_unique<App>(testing::studio_prefs(ws));
    // Looping, so that a playback a click started still runs at a later check, however long
    // the frames take: the fixture's ten frames end within half a second.
    app->settings().prefs.loop_playback = true;
    core::Document doc = testing::panels_document();
    for (std::size_t i = 1; i < layers; ++i) {
      doc.root.layers.push_back(std::make_shared<core::Layer>(
          core::Layer::create(extra_layer(i), "Layer " + std::to_string(i + 1),
                              core::LayerKind::Normal, {1, 2, 3, 255}, 10)));
    }
    app->add_document(std::move(doc));
    app->active_doc_mut().active_layer_id = testing::shapes_layer;
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      return true;
    };
    script.first = 8;
    script.width = width;
    script.height = height;
    script.max_frames = 2000;
    return run_steps(name, script).all(script);
  }
  // The timeline's dock area as the last frame laid it out.
  std::optional<ui::ScreenRect> timeline_area() const {
    const prefs::Layout& layout = app->current_layout();
    for (std::size_t i = 0;
         i < layout.areas.size() && i < app->views().workspace_geometry->areas.size(); ++i) {
      const auto& panels = layout.areas[i].panels;
      if (std::find(panels.begin(), panels.end(), prefs::PanelKind::Timeline) != panels.end()) {
        return app->views().workspace_geometry->areas[i];
      }
    }
    return std::nullopt;
  }
};

// In both workspaces every control of the timeline's toolbar or transport and of its layer
// buttons lies inside the timeline panel at 960 × 600, and Play there takes its click.
TEST_F(ReachGui, EveryTimelineControlIsInsideTheTimelineAtTheSmallestWindow) {
  const struct {
    prefs::WorkspaceKind workspace;
    const char* shot;
    std::vector<std::string> controls;
  } rows[] = {
      {prefs::WorkspaceKind::Classic,
       "classic_960x600",
       {"New Layer",
        "New Layer Options",
        "New Folder",
        "Delete Layer",
        "Add Camera",
        "24.00 FPS",
        "Previous Keyframe",
        "Insert Keyframe",
        "Next Keyframe",
        "Auto-Key",
        "Insert Keyframe Options",
        "Onion Skin",
        "Onion Skin Options",
        "Create Classic Tween",
        "Create Tween Options",
        "Loop Playback",
        "Step Backward One Frame",
        "Play",
        "Step Forward One Frame",
        "Center Frame",
        "Frame width"}},
      {prefs::WorkspaceKind::Modern,
       "modern_960x600",
       {"First frame", "Previous frame", "Play", "Next frame", "Last frame", "Loop",
        "Current frame", "Onion skin", "+ Frame", "+ Keyframe", "+ Blank", "Auto-Key",
        "Frame width", "+ Layer", "+ Paint", "+ Audio", "+ Folder", "Delete the selected layer"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shot);
    std::optional<ui::ScreenRect> timeline;
    std::vector<std::string> outside;
    ASSERT_TRUE(play(row.shot, row.workspace, min_width, min_height, 1,
                     {shot(row.shot), check([&](ui::Context& ctx) {
                        timeline = timeline_area();
                        if (!timeline) return;
                        for (const std::string& c : row.controls) {
                          const ui::AccessNode* n = named(ctx, c);
                          if (n == nullptr || !inside(*timeline, bounds_of(*n)))
                            outside.push_back(c);
                        }
                      }),
                      testing::click_step(
                          "Play", [](ui::Context& ctx) { return named(ctx, "Play"); }, 3)}));
    ASSERT_TRUE(timeline.has_value());
    EXPECT_TRUE(outside.empty()) << outside.size() << " lie outside the timeline, the first "
                                 << outside.front();
    EXPECT_TRUE(app->media().playback.has_value()) << "a click on Play starts playback";
  }
}

TEST_F(ReachGui, TheModernLayerListScrollsItsLastRowIntoViewAboveTheLayerButtons) {
  constexpr std::size_t layers = 8;
  const std::string last = "Layer 8";
  std::optional<ui::ScreenRect> before, after, buttons;
  std::optional<ui::Vec2> list_point;
  ASSERT_TRUE(play("modern eight layers", prefs::WorkspaceKind::Modern, 1600, 960, layers,
                   {check([&](ui::Context& ctx) {
                      const ui::AccessNode* row = named(ctx, last);
                      const ui::AccessNode* first = named(ctx, "Shapes");
                      const ui::AccessNode* plus = named(ctx, "+ Layer");
                      if (row == nullptr || first == nullptr || plus == nullptr) return;
                      before = bounds_of(*row);
                      buttons = bounds_of(*plus);
                      list_point = testing::centre_of(*first);
                    }),
                    {"a wheel over the layer list",
                     [&](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       if (!list_point) return std::nullopt;
                       return testing::StepPlan{}
                           .then({testing::move_to(*list_point)})
                           .then({ui::ScrollEvent{{0, -2000}}})
                           .after(3);
                     }},
                    shot("modern_eight_layers_scrolled"),
                    check([&](ui::Context& ctx) {
                      if (const ui::AccessNode* row = named(ctx, last)) after = bounds_of(*row);
                    }),
                    testing::click_step(
                        last, [&](ui::Context& ctx) { return named(ctx, last); }, 3)}));
  ASSERT_TRUE(before && buttons && after);
  EXPECT_GT(before->max.y, buttons->min.y) << "at first the last row runs under the layer buttons";
  EXPECT_LE(after->max.y, buttons->min.y) << "scrolled to the end, the last row shows above them";
  EXPECT_EQ(app->active_doc().active_layer_id, extra_layer(layers - 1))
      << "and a click on it selects it";
}

}  // namespace
}  // namespace kinu::app::reach_gui
