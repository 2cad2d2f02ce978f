// The colour popup and the Classic tools panel in the studio's own frames, with input through
// the toolkit's raw-input hook in the Classic workspace: a colour typed as hexadecimal text in
// the popup of the Fill row fills the selected shape, Escape closes the popup and keeps the
// selection, "Add Swatch" keeps the colour; the Rectangle group's flyout opens after a hold of
// 0.45 s and its release chooses nothing. The document and the preferences are checked after
// each, and screenshots of the open popup with its picker and of the tools panel are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "colour_ui/popup.hpp"
#include "colour_ui/screen_pick.hpp"
#include "doc/stage_view.hpp"
#include "ui/painter.hpp"
#include "env_var.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

using testing::centre_of;

Prefs classic_prefs() {
  Prefs p;
  p.workspace = WorkspaceKind::Classic;
  p.workspace_settled = true;
  p.show_home = false;
  return p;
}

// One closed square E10 with a blue fill on layer 1 at frame 0.
core::Document square_scene() {
  core::Document doc = core::Document::create("Colours", 640, 480, 24, 1);
  doc.root.layers.clear();
  core::SharedElement square = core::fixture::path(10, 100);
  core::VectorPath& p = core::fixture::as_path(*square);
  p.contours.front().nodes = {core::PathNode{0, {100, 100}, {}, {}, 1.0f}, core::PathNode{1, {200, 100}, {}, {}, 1.0f},
                              core::PathNode{2, {200, 200}, {}, {}, 1.0f}, core::PathNode{3, {100, 200}, {}, {}, 1.0f}};
  p.contours.front().closed = true;
  p.fill = core::Paint{core::Paint::Solid{{0, 0, 255, 255}}};
  auto layer = core::fixture::layer(1, "Ink");
  layer->keys[0] = core::fixture::key({square});
  doc.root.layers.push_back(layer);
  doc.next_id = 100;
  return doc;
}

using Step = std::function<std::optional<std::vector<ui::Event>>(ui::Context&, ui::WindowFrame&)>;

struct ColourGui : testing::WindowTest {
  testing::TempConfigDir config{"colour_gui"};
  App app{classic_prefs()};
  std::vector<Step> steps;
  std::vector<std::string> missing;
  std::filesystem::path shots = std::filesystem::temp_directory_path() / "kinu_colour_gui";

  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::create_directories(shots);
    app.add_document(square_scene());
    DocSession& s = app.active_doc_mut();
    s.active_layer_id = core::LayerId{1};
    s.selection = {core::ElementId{10}};
  }

  const core::VectorPath& square() {
    const core::Layer& layer = *layer_by_id(app.active_doc().current_timeline(), core::LayerId{1});
    return core::fixture::as_path(*layer.keyframe_at(0)->key->elements.front());
  }

  void wait(int frames) {
    for (int i = 0; i < frames; ++i) steps.push_back([](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{}; });
  }
  // Waits for the widget, then presses on it and releases `hold` frames later.
  void click(std::string name, std::optional<ui::Role> role = std::nullopt, int hold = 1) {
    auto at = std::make_shared<ui::Vec2>();
    steps.push_back([name, role, at](ui::Context& ctx, ui::WindowFrame&) -> std::optional<std::vector<ui::Event>> {
      const ui::AccessNode* n = role ? ctx.access().find(name, *role) : ctx.access().find(name);
      if (n == nullptr) return std::nullopt;
      *at = centre_of(*n);
      return std::vector<ui::Event>{testing::move_to(*at)};
    });
    steps.push_back([at](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{testing::primary(*at, true)}; });
    wait(hold - 1);
    steps.push_back([at](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{testing::primary(*at, false)}; });
    wait(3);
  }
  void events(std::vector<ui::Event> list) {
    for (ui::Event& e : list) steps.push_back([e](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{e}; });
    wait(3);
  }
  void check(std::function<void(ui::Context&)> f) {
    steps.push_back([f = std::move(f)](ui::Context& ctx, ui::WindowFrame&) {
      f(ctx);
      return std::vector<ui::Event>{};
    });
  }
  void screenshot(std::string file) {
    steps.push_back([this, file](ui::Context&, ui::WindowFrame& wf) {
      wf.request_screenshot([path = shots / file](ui::WindowImage image) { EXPECT_TRUE(testing::write_png_file(path, image)); });
      return std::vector<ui::Event>{};
    });
    wait(2);
  }

  void play(const char* name) {
    testing::FrameScript script;
    std::vector<ui::Event> next;
    std::size_t at = 0;
    int tries = 0;
    script.input = [&](int, ui::RawInput& in) {
      in.events.insert(in.events.end(), next.begin(), next.end());
      next.clear();
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (frame < 3) return true;
      if (at >= steps.size()) return false;
      if (auto found = steps[at](ctx, wf)) {
        next = std::move(*found);
        ++at;
        tries = 0;
      } else if (++tries > 60) {
        missing.push_back("step " + std::to_string(at));
        return false;
      }
      return true;
    };
    script.max_frames = 3000;
    run(name, script);
    EXPECT_EQ(at, steps.size()) << "every step ran";
  }
};

TEST_F(ColourGui, AHexColourFromTheFillRowsPopupFillsTheShapeAndBecomesASwatch) {
  const Prefs prefs_before = app.prefs;
  // The Fill row of the Classic properties panel opens the popup.
  click("Fill", ui::Role::ColorWell);
  bool open = false;
  check([&](ui::Context& ctx) { open = colour_ui::colour_popup_is_open(ctx); });
  // Type the colour into the popup's hexadecimal field; Enter commits it.
  click("Hex");
  std::vector<ui::Event> typing{testing::key(ui::Key::End, true), testing::key(ui::Key::End, false)};
  for (int i = 0; i < 8; ++i) {
    typing.push_back(testing::key(ui::Key::Backspace, true));
    typing.push_back(testing::key(ui::Key::Backspace, false));
  }
  typing.insert(typing.end(), {testing::typed("#33CC66"), testing::key(ui::Key::Enter, true), testing::key(ui::Key::Enter, false)});
  events(std::move(typing));
  std::optional<core::Paint> fill;
  std::size_t steps_after_hex = 0;
  bool prefs_unchanged = false;
  check([&](ui::Context&) {
    fill = square().fill;
    steps_after_hex = app.active_doc().history.undo_steps().size();
    prefs_unchanged = app.prefs.fill_color == prefs_before.fill_color && app.prefs.own_swatches.empty();
  });
  // The picker shown, for the screenshot.
  click("Color Picker", ui::Role::CheckBox);
  bool picker_drawn = false;
  check([&](ui::Context& ctx) { picker_drawn = ctx.access().find("Color field") != nullptr && ctx.access().find("Hue") != nullptr; });
  screenshot("colour_popup.png");
  // Escape closes the popup and leaves the selection alone.
  events({testing::key(ui::Key::Escape, true), testing::key(ui::Key::Escape, false)});
  bool closed = false;
  std::vector<core::ElementId> selection;
  check([&](ui::Context& ctx) {
    closed = !colour_ui::colour_popup_is_open(ctx);
    selection = app.active_doc().selection;
  });
  // The Swatches panel keeps the fill as an own swatch.
  click("Swatches");
  click("Add Swatch");
  std::vector<core::Rgba8> own;
  check([&](ui::Context&) { own = app.prefs.own_swatches; });
  screenshot("swatches_panel.png");
  // The Color panel shows the fill of the selected shape.
  click("Color");
  bool mixer_shown = false;
  check([&](ui::Context& ctx) { mixer_shown = ctx.access().find("Add To Swatches") != nullptr; });
  screenshot("color_panel.png");

  play("colour popup flow");
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
  EXPECT_TRUE(open) << "the Fill row's swatch opened the popup";
  ASSERT_TRUE(fill.has_value());
  EXPECT_EQ(*fill, (core::Paint{core::Paint::Solid{{0x33, 0xcc, 0x66, 255}}}));
  EXPECT_EQ(steps_after_hex, 1u) << "one undo step";
  EXPECT_TRUE(prefs_unchanged) << "a targeted shape takes the colour, not the tool colours";
  EXPECT_TRUE(picker_drawn);
  EXPECT_TRUE(closed);
  EXPECT_EQ(selection, std::vector<core::ElementId>{core::ElementId{10}}) << "Escape went to the popup";
  EXPECT_EQ(own, (std::vector<core::Rgba8>{{0x33, 0xcc, 0x66, 255}}));
  EXPECT_TRUE(mixer_shown);
  EXPECT_TRUE(std::filesystem::exists(shots / "colour_popup.png"));
}

TEST_F(ColourGui, TheRectangleGroupsFlyoutOpensAfterAHoldAndItsReleaseChoosesNothing) {
  app.tool_state.tool = ToolKind::Selection;
  const std::string rectangle = panels_classic::tool_label_with_shortcuts(app.keymap, ToolKind::Rectangle);
  // Held for 31 frames at the harness's sixtieth of a second apart: 0.5 s.
  click(rectangle, ui::Role::Button, 32);
  bool flyout = false;
  ToolKind after_hold = ToolKind::Hand;
  check([&](ui::Context& ctx) {
    flyout = ctx.access().find("Oval Tool", ui::Role::Button) != nullptr;
    after_hold = app.tool_state.tool;
  });
  screenshot("tools_panel_flyout.png");
  click("Oval Tool", ui::Role::Button);
  std::optional<panels_classic::ToolGroupMemory> memory;
  check([&](ui::Context& ctx) {
    memory = ctx.memory().get<panels_classic::ToolGroupMemory>(ui::make_id(widgets::key::classic_tools_panel));
  });
  // A short click on the other hand chooses the group's shown tool.
  const std::string selection = panels_classic::tool_label_with_shortcuts(app.keymap, ToolKind::Selection);
  click(selection, ui::Role::Button);
  ToolKind after_click = ToolKind::Hand;
  check([&](ui::Context&) { after_click = app.tool_state.tool; });
  screenshot("tools_panel.png");

  play("tool flyout hold");
  EXPECT_TRUE(missing.empty()) << (missing.empty() ? "" : missing.front());
  EXPECT_TRUE(flyout) << "the hold opened the flyout";
  EXPECT_EQ(after_hold, ToolKind::Selection) << "the release that ended the hold chose nothing";
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->slots[4], static_cast<std::uint8_t>(ToolKind::Oval));
  EXPECT_FALSE(memory->latched) << "cleared on release";
  EXPECT_EQ(after_click, ToolKind::Selection);
}

// Two colour buttons over a red panel, drawn bare: the second button's click while the first one's
// popup is open only closes it; the armed eyedropper then takes the red of the window's own
// picture under a click, and the popup closes.
struct ColourPopupWindow : testing::WindowTest {
  core::Rgba8 first{10, 20, 30, 255};
  core::Rgba8 second{40, 50, 60, 255};
  std::vector<std::pair<int, std::string>> log;

  static constexpr ui::ScreenRect red_area{{900, 600}, {1100, 800}};
  static constexpr ui::ScreenRect first_button{{100, 100}, {140, 120}};
  static constexpr ui::ScreenRect second_button{{100, 400}, {140, 420}};

  void draw(ui::Context& ctx, int frame) {
    widgets::set_classic_chrome_on(ctx, true);
    colour_ui::colour_popup_frame(ctx, false, {});
    testing::begin_test_panel(ctx, "colour_buttons", ctx.screen_rect());
    ui::Painter::current(ctx).rect_filled(red_area, {}, ui::Color::from_rgb(220, 0, 0));
    const ui::Response a = ui::interact(ctx, first_button, ui::make_id("first_button"), ui::Sense::clicks());
    if (colour_ui::colour_shield(ctx, a, colour_ui::place::BelowButton{}, colour_ui::ColourBinding{first, nullptr, "", true})) {
      log.emplace_back(frame, "first changed");
    }
    const ui::Response b = ui::interact(ctx, second_button, ui::make_id("second_button"), ui::Sense::clicks());
    if (colour_ui::colour_shield(ctx, b, colour_ui::place::BelowButton{}, colour_ui::ColourBinding{second, nullptr, "", true})) {
      log.emplace_back(frame, "second changed");
    }
    testing::end_test_panel(ctx);
    colour_ui::screen_colour_pick(ctx, nullptr);
  }
};

TEST_F(ColourPopupWindow, ASecondButtonOnlyClosesThePopupAndTheEyedropperTakesTheWindowsColour) {
  reset_last_canvas_rect();
  std::optional<ui::Vec2> dropper;
  std::map<int, bool> open, first_owns;
  testing::FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    testing::click_in_frames(frame, in, first_button.center(), 5);
    testing::click_in_frames(frame, in, second_button.center(), 12);  // lands on the shield
    testing::click_in_frames(frame, in, first_button.center(), 20);
    if (dropper) testing::click_in_frames(frame, in, *dropper, 30);
    testing::click_in_frames(frame, in, red_area.center(), 40);
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    draw(ctx, frame);
    open[frame] = colour_ui::colour_popup_is_open(ctx);
    first_owns[frame] = colour_ui::colour_popup_owned_by(ctx, ui::make_id("first_button"));
    if (const ui::AccessNode* n = ctx.access().find("Eyedropper", ui::Role::CheckBox); n && !dropper) dropper = centre_of(*n);
    return frame < 60;
  };
  run("colour popup window", script);
  EXPECT_TRUE(open[8]) << "the first button's click opened its popup";
  EXPECT_TRUE(first_owns[8]);
  EXPECT_FALSE(open[15]) << "the second button's click closed it";
  EXPECT_EQ(second, (core::Rgba8{40, 50, 60, 255})) << "and opened none of its own";
  EXPECT_TRUE(first_owns[25]) << "opened again";
  ASSERT_TRUE(dropper.has_value());
  EXPECT_FALSE(open[59]) << "the pick closed the popup";
  EXPECT_EQ(first, (core::Rgba8{220, 0, 0, 255})) << "the window's red under the click";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.front().second, "first changed");
}

}  // namespace
}  // namespace kinu::app
