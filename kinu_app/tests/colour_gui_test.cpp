// The colour popup and the Classic tools panel in the studio's own frames, with input through
// the toolkit's raw-input hook in the Classic workspace: a colour typed as hexadecimal text in
// the popup of the Fill row fills the selected shape, Escape closes the popup and keeps the
// selection, "Add Swatch" keeps the colour; the Rectangle group's flyout opens after a hold of
// 0.45 s and its release chooses nothing. The document and the preferences are checked after
// each, and screenshots of the open popup with its picker and of the tools panel are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "colour_ui/popup.hpp"
#include "colour_ui/screen_pick.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "tools/tool_state.hpp"
#include "ui/painter.hpp"
#include "env_var.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

using testing::centre_of;

prefs::Prefs classic_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Classic;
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
  p.contours.front().nodes = {
      core::PathNode{0, {100, 100}, {}, {}, 1.0f}, core::PathNode{1, {200, 100}, {}, {}, 1.0f},
      core::PathNode{2, {200, 200}, {}, {}, 1.0f}, core::PathNode{3, {100, 200}, {}, {}, 1.0f}};
  p.contours.front().closed = true;
  p.fill = core::Paint{core::Paint::Solid{{0, 0, 255, 255}}};
  auto layer = core::fixture::layer(1, "Ink");
  layer->keys[0] = core::fixture::key({square});
  doc.root.layers.push_back(layer);
  doc.next_id = 100;
  return doc;
}

struct ColourGui : testing::WindowTest {
  testing::TempConfigDir config{"colour_gui"};
  App app{classic_prefs()};
  std::vector<testing::Step> steps;
  std::filesystem::path shots = std::filesystem::temp_directory_path() / "kinu_colour_gui";

  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::create_directories(shots);
    app.add_document(square_scene());
    doc::DocSession& s = app.active_doc_mut();
    s.active_layer_id = core::LayerId{1};
    s.selection = {core::ElementId{10}};
  }

  const core::VectorPath& square() {
    const core::Layer& layer =
        *doc::layer_by_id(app.active_doc().current_timeline(), core::LayerId{1});
    return core::fixture::as_path(*layer.keyframe_at(0)->key->elements.front());
  }

  static const ui::AccessNode* find(ui::Context& ctx, const std::string& name,
                                    std::optional<ui::Role> role) {
    return role ? ctx.access().find(name, *role) : ctx.access().find(name);
  }
  // Waits for the widget and clicks it.
  void click(std::string name, std::optional<ui::Role> role = std::nullopt) {
    steps.push_back(testing::click_step(
        name, [name, role](ui::Context& ctx) { return find(ctx, name, role); }, 3));
  }
  // Waits for the widget, moves over it, presses in the next frame and releases `hold` frames
  // later.
  void hold(std::string name, ui::Role role, int frames) {
    steps.push_back({"a hold on '" + name + "'",
                     [name, role, frames](ui::Context& ctx,
                                          ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const ui::AccessNode* n = find(ctx, name, role);
                       if (n == nullptr) return std::nullopt;
                       const ui::Vec2 at = centre_of(*n);
                       return testing::StepPlan{}
                           .then({testing::move_to(at)})
                           .then({testing::primary(at, true)})
                           .idle(frames - 1)
                           .then({testing::primary(at, false)})
                           .after(3);
                     }});
  }
  void press(ui::Key k) {
    steps.push_back({"a key", [k](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{}.key(k).after(3));
                     }});
  }
  // Replaces the text of the open popup's hex field with `hex` and commits it.
  void type_hex(std::string hex) {
    click("Hex");
    steps.push_back({"typing " + hex, [hex](ui::Context&, ui::WindowFrame&) {
                       testing::StepPlan plan;
                       plan.key(ui::Key::End);
                       for (int i = 0; i < 8; ++i) plan.key(ui::Key::Backspace);
                       return std::optional(
                           plan.then({testing::typed(hex)}).key(ui::Key::Enter).after(3));
                     }});
  }
  void check(std::function<void(ui::Context&)> f) {
    steps.push_back(testing::check_step(std::move(f), 1));
  }
  void screenshot(std::string file) {
    steps.push_back(testing::picture_step(
        file,
        [path = shots / file](ui::WindowImage image) {
          EXPECT_TRUE(testing::write_png_file(path, image));
        },
        2));
  }

  void play(const char* name) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.max_frames = 3000;
    EXPECT_TRUE(run_steps(name, script).all(script)) << "every step ran";
  }
};

TEST_F(ColourGui, AHexColourFromTheFillRowsPopupFillsTheShapeAndBecomesASwatch) {
  const prefs::Prefs prefs_before = app.settings().prefs;
  // The Fill row of the Classic properties panel opens the popup.
  click("Fill", ui::Role::ColorWell);
  bool open = false;
  check([&](ui::Context& ctx) { open = colour_ui::colour_popup_is_open(ctx); });
  // Type the colour into the popup's hexadecimal field; Enter commits it.
  type_hex("#33CC66");
  std::optional<core::Paint> fill;
  std::size_t steps_after_hex = 0;
  bool prefs_unchanged = false;
  check([&](ui::Context&) {
    fill = square().fill;
    steps_after_hex = app.active_doc().history.undo_steps().size();
    prefs_unchanged = app.settings().prefs.fill_color == prefs_before.fill_color &&
                      app.settings().prefs.own_swatches.empty();
  });
  // The picker shown, for the screenshot.
  click("Color Picker", ui::Role::CheckBox);
  bool picker_drawn = false;
  check([&](ui::Context& ctx) {
    picker_drawn =
        ctx.access().find("Color field") != nullptr && ctx.access().find("Hue") != nullptr;
  });
  screenshot("colour_popup.png");
  // Escape closes the popup and leaves the selection alone.
  press(ui::Key::Escape);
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
  check([&](ui::Context&) { own = app.settings().prefs.own_swatches; });
  screenshot("swatches_panel.png");
  // The Color panel shows the fill of the selected shape.
  click("Color");
  bool mixer_shown = false;
  check([&](ui::Context& ctx) { mixer_shown = ctx.access().find("Add To Swatches") != nullptr; });
  screenshot("color_panel.png");

  play("colour popup flow");
  EXPECT_TRUE(open) << "the Fill row's swatch opened the popup";
  ASSERT_TRUE(fill.has_value());
  EXPECT_EQ(*fill, (core::Paint{core::Paint::Solid{{0x33, 0xcc, 0x66, 255}}}));
  EXPECT_EQ(steps_after_hex, 1u) << "one undo step";
  EXPECT_TRUE(prefs_unchanged) << "a targeted shape takes the colour, not the tool colours";
  EXPECT_TRUE(picker_drawn);
  EXPECT_TRUE(closed);
  EXPECT_EQ(selection, std::vector<core::ElementId>{core::ElementId{10}})
      << "Escape went to the popup";
  EXPECT_EQ(own, (std::vector<core::Rgba8>{{0x33, 0xcc, 0x66, 255}}));
  EXPECT_TRUE(mixer_shown);
  EXPECT_TRUE(std::filesystem::exists(shots / "colour_popup.png"));
}

TEST_F(ColourGui, TheRectangleGroupsFlyoutOpensAfterAHoldAndItsReleaseChoosesNothing) {
  app.views().tool_state.tool = tools::ToolKind::Selection;
  const std::string rectangle =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Rectangle);
  // Held for 31 frames at the harness's sixtieth of a second apart: 0.5 s.
  hold(rectangle, ui::Role::Button, 32);
  bool flyout = false;
  tools::ToolKind after_hold = tools::ToolKind::Hand;
  check([&](ui::Context& ctx) {
    flyout = ctx.access().find("Oval Tool O", ui::Role::Button) != nullptr;
    after_hold = app.views().tool_state.tool;
  });
  screenshot("tools_panel_flyout.png");
  click("Oval Tool O", ui::Role::Button);
  std::optional<panels_classic::ToolGroupMemory> memory;
  check([&](ui::Context& ctx) {
    memory = ctx.memory().get<panels_classic::ToolGroupMemory>(
        ui::make_id(widgets::key::classic_tools_panel));
  });
  // A short click on the other hand chooses the group's shown tool.
  const std::string selection =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Selection);
  click(selection, ui::Role::Button);
  tools::ToolKind after_click = tools::ToolKind::Hand;
  check([&](ui::Context&) { after_click = app.views().tool_state.tool; });
  screenshot("tools_panel.png");

  play("tool flyout hold");
  EXPECT_TRUE(flyout) << "the hold opened the flyout";
  EXPECT_EQ(after_hold, tools::ToolKind::Selection)
      << "the release that ended the hold chose nothing";
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->slots[4], static_cast<std::uint8_t>(tools::ToolKind::Oval));
  EXPECT_FALSE(memory->latched) << "cleared on release";
  EXPECT_EQ(after_click, tools::ToolKind::Selection);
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
    const ui::Response a =
        ui::interact(ctx, first_button, ui::make_id("first_button"), ui::Sense::clicks());
    if (colour_ui::colour_shield(ctx, a, colour_ui::place::BelowButton{},
                                 colour_ui::ColourBinding{first, nullptr, "", true})) {
      log.emplace_back(frame, "first changed");
    }
    const ui::Response b =
        ui::interact(ctx, second_button, ui::make_id("second_button"), ui::Sense::clicks());
    if (colour_ui::colour_shield(ctx, b, colour_ui::place::BelowButton{},
                                 colour_ui::ColourBinding{second, nullptr, "", true})) {
      log.emplace_back(frame, "second changed");
    }
    testing::end_test_panel(ctx);
    colour_ui::screen_colour_pick(ctx, nullptr);
  }
};

TEST_F(ColourPopupWindow, ASecondButtonOnlyClosesThePopupAndTheEyedropperTakesTheWindowsColour) {
  doc::reset_last_canvas_rect();
  std::optional<ui::Vec2> dropper;
  bool opened = false, first_owned = false, closed_by_second = true, owned_again = false,
       closed_by_pick = false;
  const auto click_at = [](ui::Vec2 at, int wait) {
    return testing::Step{"a click", [at, wait](ui::Context&, ui::WindowFrame&) {
                           return std::optional(testing::StepPlan{}.click(at).after(wait));
                         }};
  };
  testing::StepScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    draw(ctx, frame);
    if (const ui::AccessNode* n = ctx.access().find("Eyedropper", ui::Role::CheckBox);
        n && !dropper)
      dropper = centre_of(*n);
    return true;
  };
  script.steps = {
      click_at(first_button.center(), 2),
      testing::check_step(
          [&](ui::Context& ctx) {
            opened = colour_ui::colour_popup_is_open(ctx);
            first_owned = colour_ui::colour_popup_owned_by(ctx, ui::make_id("first_button"));
          },
          3),
      click_at(second_button.center(), 2),  // lands on the shield
      testing::check_step(
          [&](ui::Context& ctx) { closed_by_second = !colour_ui::colour_popup_is_open(ctx); }, 4),
      click_at(first_button.center(), 4),
      testing::check_step(
          [&](ui::Context& ctx) {
            owned_again = colour_ui::colour_popup_owned_by(ctx, ui::make_id("first_button"));
          },
          4),
      // The armed eyedropper takes its colour from a picture of the window, a few frames later.
      testing::click_step(
          "Eyedropper",
          [](ui::Context& ctx) { return ctx.access().find("Eyedropper", ui::Role::CheckBox); }, 8),
      click_at(red_area.center(), 17),
      testing::check_step(
          [&](ui::Context& ctx) { closed_by_pick = !colour_ui::colour_popup_is_open(ctx); }, 1),
  };
  EXPECT_TRUE(run_steps("colour popup window", script).all(script));
  EXPECT_TRUE(opened) << "the first button's click opened its popup";
  EXPECT_TRUE(first_owned);
  EXPECT_TRUE(closed_by_second) << "the second button's click closed it";
  EXPECT_EQ(second, (core::Rgba8{40, 50, 60, 255})) << "and opened none of its own";
  EXPECT_TRUE(owned_again) << "opened again";
  ASSERT_TRUE(dropper.has_value());
  EXPECT_TRUE(closed_by_pick) << "the pick closed the popup";
  EXPECT_EQ(first, (core::Rgba8{220, 0, 0, 255})) << "the window's red under the click";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.front().second, "first changed");
}

}  // namespace
}  // namespace kinu::app
