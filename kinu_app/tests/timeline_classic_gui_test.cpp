// The Classic timeline in the studio's own frames, with input through the toolkit's raw-input
// hook: a layer renamed by a double click and typing, locked and hidden by its toggles, made a
// mask from its menu (with the layer below locked), and given another type in Layer Properties;
// the document is checked after each. And the Classic workspace's screenshot shows the grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <array>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "archive/save.hpp"
#include "doc/timeline_drag.hpp"
#include "env_var.hpp"
#include "program_shot.hpp"
#include "prefs/store.hpp"
#include "sha256.hpp"
#include "timeline_classic/layer_props.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app {
namespace {

using testing::centre_of;

prefs::Prefs classic_grid_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Classic;
  p.workspace_settled = true;
  p.show_home = false;
  return p;
}

// Ink (keys 0 and 5 with a classic tween on 0 and the label "middle" on 5), Paint, Sound.
core::Document classic_scene() {
  core::Document doc = core::fixture::scene();
  core::Layer& ink = core::shared_layer_mut(doc.root.layers[0]);
  ink.length = 30;
  core::shared_mut(ink.keys.mut().at(0)).tween = core::Tween{};
  return doc;
}

using testing::secondary;

struct ClassicTimelineGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_timeline_gui"};
  App app{classic_grid_prefs()};
  std::vector<testing::Step> steps;
  std::vector<std::string> missing;
  std::function<void(ui::WindowFrame&)> on_frame;  // run once, after the next frame's update

  void SetUp() override {
    testing::WindowTest::SetUp();
    doc::timeline_drag_set(std::nullopt);
    app.add_document(classic_scene());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  const core::Layer& layer(std::uint64_t id) {
    return *doc::layer_by_id(app.active_doc().current_timeline(), core::LayerId{id});
  }

  void wait(int frames) {
    steps.push_back({"a wait", [frames](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{.wait = frames});
                     }});
  }
  // Waits for the widget named `name`, moves there, then presses and releases on it in the
  // frames after (twice for a double click).
  void click(std::string name, bool twice = false, bool right = false,
             std::optional<ui::Vec2> offset = std::nullopt) {
    steps.push_back({"a click on '" + name + "'",
                     [name, twice, right, offset](
                         ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const ui::AccessNode* n = ctx.access().find(name);
                       if (n == nullptr) return std::nullopt;
                       ui::Vec2 at = centre_of(*n);
                       if (offset)
                         at = {static_cast<float>(n->bounds.left) + offset->x, at.y + offset->y};
                       testing::StepPlan plan;
                       plan.then({testing::move_to(at)});
                       for (int k = 0; k < (twice ? 2 : 1); ++k) {
                         plan.then({right ? secondary(at, true) : testing::primary(at, true)});
                         plan.then({right ? secondary(at, false) : testing::primary(at, false)});
                       }
                       return plan.after(3);
                     }});
  }
  // One event a frame.
  void keys(std::vector<ui::Event> events) {
    steps.push_back({"keys", [events](ui::Context&, ui::WindowFrame&) {
                       testing::StepPlan plan;
                       for (const ui::Event& e : events) plan.then({e});
                       return std::optional(plan.after(2));
                     }});
  }
  void check(std::function<void()> f) {
    steps.push_back(testing::check_step([f = std::move(f)](ui::Context&) { f(); }, 1));
  }
  void check_ctx(std::function<void(ui::Context&)> f) {
    steps.push_back(testing::check_step(std::move(f), 1));
  }

  void play(const char* name) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (on_frame) std::exchange(on_frame, nullptr)(wf);
      return true;
    };
    script.first = 3;
    script.patience = 60;
    script.tail = 0;
    script.max_frames = 2000;
    const testing::StepsPlayed played = run_steps(name, script);
    if (played.stuck) missing.push_back("step " + std::to_string(played.done + 1));
    EXPECT_EQ(played.done, script.steps.size()) << "every step ran";
  }
};

TEST_F(ClassicTimelineGui, RenameLockHideMaskAndLayerProperties) {
  // Rename Ink by a double click on its name and typing.
  click("Ink", true);
  wait(2);
  keys({testing::key(ui::Key::Backspace, true), testing::key(ui::Key::Backspace, false),
        testing::key(ui::Key::Backspace, true), testing::key(ui::Key::Backspace, false),
        testing::key(ui::Key::Backspace, true), testing::key(ui::Key::Backspace, false),
        testing::typed("Sky"), testing::key(ui::Key::Enter, true),
        testing::key(ui::Key::Enter, false)});
  std::string renamed;
  std::size_t undo_after_rename = 0;
  check([&] {
    renamed = layer(1).name;
    undo_after_rename = app.active_doc().history.undo_steps().size();
  });
  // Lock it, then hide it.
  click("Lock Sky");
  bool locked = false;
  check([&] { locked = layer(1).locked; });
  click("Show Sky");
  bool hidden = false;
  check([&] { hidden = !layer(1).visible; });
  // Unlock it again and make it a mask from its menu: the layer below becomes masked and locked.
  click("Lock Sky");
  click("Sky", false, true);
  click("Mask");
  core::LayerRole role{};
  bool mask_locked = false, below_masked = false, below_locked = false;
  std::string mask_label;
  check([&] {
    role = layer(1).role;
    mask_locked = layer(1).locked;
    below_masked = layer(2).parent == core::LayerId{1};
    below_locked = layer(2).locked;
    mask_label = app.active_doc().history.undo_steps().back().label;
  });
  // Open Layer Properties on the mask from its menu and make it a guide.
  click("Sky", false, true);
  click("Properties\u2026");
  bool window_open = false;
  check_ctx(
      [&](ui::Context& ctx) { window_open = timeline_classic::layer_properties_showing(ctx); });
  click("Guide");
  click("OK");
  core::LayerRole after_props{};
  std::string props_label;
  bool window_closed = false;
  check_ctx([&](ui::Context& ctx) {
    after_props = layer(1).role;
    props_label = app.active_doc().history.undo_steps().back().label;
    window_closed = !timeline_classic::layer_properties_showing(ctx);
  });

  play("classic timeline layer flow");
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
  EXPECT_EQ(renamed, "Sky");
  EXPECT_EQ(undo_after_rename, 1u) << "one undo step";
  EXPECT_TRUE(locked);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(role, core::LayerRole::Mask);
  EXPECT_TRUE(mask_locked);
  EXPECT_TRUE(below_masked);
  EXPECT_TRUE(below_locked);
  EXPECT_EQ(mask_label, "Mask Layer");
  EXPECT_TRUE(window_open);
  EXPECT_EQ(after_props, core::LayerRole::Guide);
  EXPECT_EQ(props_label, "Layer Properties");
  EXPECT_TRUE(window_closed);
  EXPECT_FALSE(layer(2).parent) << "a guide masks nothing";
}

TEST_F(ClassicTimelineGui, OnionSettingsAndLayerPropertiesOverTheTimeline) {
  // The onion popup of the header: a past-frames swatch and Outlines.
  click("Onion Skin Options");
  click("Past frames colour #d05040");
  std::optional<prefs::OnionColours> classic_onion;
  core::Rgba8 modern_before{};
  check([&] {
    classic_onion = app.settings().prefs.classic_onion;
    modern_before = app.settings().prefs.onion.before_color;
  });
  click("Outlines");
  bool outlines = false;
  check([&] { outlines = app.settings().prefs.onion.outline; });
  // A click on the header's empty stretch left of Center Frame closes the popup.
  click("Center Frame", false, false, ui::Vec2{-60, 0});
  // Layer Properties of Ink: Mask ticks Lock; the window is shot over the timeline, then OK.
  click("Ink", false, true);
  click("Properties\u2026");
  click("Mask");
  std::optional<ui::WindowImage> shot;
  ui::Color panel_fill;
  std::optional<ui::AccessNode> lock;
  check_ctx([&](ui::Context& ctx) {
    panel_fill = ctx.style().visuals.panel_fill;
    if (const ui::AccessNode* n = ctx.access().find("Lock")) lock = *n;
    on_frame = [&](ui::WindowFrame& wf) {
      wf.request_screenshot([&](ui::WindowImage image) { shot = std::move(image); });
    };
  });
  wait(3);
  click("OK");
  core::LayerRole role{};
  bool ink_locked = false, below_locked = false, below_masked = false;
  std::string label;
  check([&] {
    role = layer(1).role;
    ink_locked = layer(1).locked;
    below_locked = layer(2).locked;
    below_masked = layer(2).parent == core::LayerId{1};
    label = app.active_doc().history.undo_steps().back().label;
  });

  play("classic timeline onion and properties");
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
  ASSERT_TRUE(classic_onion) << "the Classic onion colours are made by the popup";
  EXPECT_EQ(classic_onion->before_color, (core::Rgba8{0xd0, 0x50, 0x40, 255}));
  EXPECT_EQ(classic_onion->after_color, (core::Rgba8{0x6e, 0x96, 0xe6, 255}));
  EXPECT_EQ(modern_before, (core::Rgba8{0x3a, 0x6c, 0xff, 255})) << "the Modern colours stay";
  EXPECT_TRUE(outlines);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->toggled, std::optional<ui::Toggled>(ui::Toggled::True)) << "Mask ticked Lock";
  EXPECT_EQ(role, core::LayerRole::Mask);
  EXPECT_TRUE(ink_locked);
  EXPECT_TRUE(below_masked);
  EXPECT_TRUE(below_locked);
  EXPECT_EQ(label, "Layer Properties");
  ASSERT_TRUE(shot);
  const testing::Pixels px{*shot};
  // The window: 340 × 280 centred on the 1600 × 960 window, in the panel fill below its rows.
  const auto fill = px.at(800 - 160, 480 + 132);
  EXPECT_EQ(fill, (std::array<int, 3>{panel_fill.r, panel_fill.g, panel_fill.b}));
  testing::write_png_file(
      std::filesystem::temp_directory_path() / "kinu-classic-layer-properties.png", *shot);
}

// A new layer over the camera layer made a mask from its menu masks nothing, and the notice says
// why. With KINU_TIMELINE_SHOTS set to a folder, the window with the notice is saved there.
TEST_F(ClassicTimelineGui, AMaskOverTheCameraLayerSaysItMasksNothing) {
  app.close_document(0, true);  // the untitled Classic document with its Layer_1 takes its place
  const std::string notice =
      "Layer 'Layer_2' is now a mask, but nothing is masked: 'Camera' is the camera layer. Move a drawing or paint "
      "layer directly below it.";
  check_ctx([&](ui::Context& ctx) { app.run_action(actions::ActionId::NewCameraLayer, &ctx); });
  click("Camera", false, true);
  click("Insert Layer");
  click("Layer_2", false, true);
  click("Mask");
  std::vector<std::string> names;
  std::optional<core::Layer> mask, camera;
  bool shown = false;
  check_ctx([&](ui::Context& ctx) {
    const core::LayerList& layers = app.active_doc().current_timeline();
    for (const auto& l : layers) names.push_back(l->name);
    mask = *layers.at(0);
    camera = *layers.at(1);
    shown = testing::last_matching(ctx, [&](const ui::AccessNode& n) {
              return n.name == notice || n.description == notice || n.value == notice;
            }) != nullptr;
  });
  steps.push_back(testing::shot_step("KINU_TIMELINE_SHOTS", "mask_over_camera", 2));
  play("classic mask over the camera");
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
  EXPECT_EQ(names, (std::vector<std::string>{"Layer_2", "Camera", "Layer_1"}));
  ASSERT_TRUE(mask && camera);
  EXPECT_EQ(mask->role, core::LayerRole::Mask);
  EXPECT_TRUE(mask->locked);
  EXPECT_EQ(camera->parent, std::nullopt) << "the camera is not masked";
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().text, notice);
  EXPECT_TRUE(shown) << "the notice is on the screen";
}

TEST(ClassicTimelineScreenshot, TheClassicWorkspaceShowsItsGrid) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir = testing::program_shot_folder("classic-shot");
  prefs::Prefs prefs = classic_grid_prefs();
  prefs.onion.enabled = true;
  core::Document doc = classic_scene();
  core::Asset& picture = core::shared_mut(doc.assets.at(core::AssetId{40}));
  picture.sha256 = core::sha256_hex(*picture.content);
  core::shared_layer_mut(doc.root.layers[2]).clips.clear();
  const auto image = testing::program_shot(dir, prefs, doc);
  ASSERT_TRUE(image) << image.error();
  const auto count = [&](std::uint32_t rgb) {
    return testing::count_rgb(*image, static_cast<std::uint8_t>(rgb >> 16),
                              static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
  };
  EXPECT_GT(count(0x7d5da1), 100u) << "the classic tween's span";
  EXPECT_GT(count(0x8f8f8f), 100u) << "a span with content";
  EXPECT_GT(count(0x3679c1), 20u) << "the playhead's head";
  EXPECT_GT(count(0x4a4a4a), 20u) << "the onion band";
  EXPECT_GT(count(0x3b3b3b), 100u) << "every fifth column";
  // Kept beside the temporary folders, for a person to look at.
  std::filesystem::copy_file(dir / "out.png",
                             std::filesystem::temp_directory_path() / "kinu-classic-timeline.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
