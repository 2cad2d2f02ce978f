// The Modern tools panel, the transform fields and the picker's fields in the studio's own
// frames, with input through the toolkit's raw-input hook: in the Modern workspace the fifteen
// tool buttons stand in tool order and a click chooses a tool, "swap" exchanges the tool colours,
// and a rotation typed into the transform fields of a selected instance is one undo step while a
// drag of W % by 10 points stores the scale plus 0.1; in the Classic workspace, where the picker
// lives, a hexadecimal colour, a hue above 360, a red of 300 and an alpha of 50 typed into the
// Color panel's picker set the fill colour, and the two "B:" rows choose two channels. The
// document and the preferences are checked after each, and screenshots of the tools panel, the
// properties panel and the Color panel are written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "panels/tools_panel.hpp"
#include "panels2_fixture.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

constexpr core::Rgba8 body_black{0, 0, 0, 255};
constexpr core::Rgba8 body_blue{0x4f, 0x8f, 0xff, 255};

template <prefs::WorkspaceKind Workspace>
struct ToolsBodyStudio : testing::WindowTest {
  testing::TempConfigDir config{"tools_body_gui"};
  App app{Workspace == prefs::WorkspaceKind::Modern ? testing::modern_studio_prefs()
                                                    : testing::classic_studio_prefs()};
  std::vector<testing::Step> steps;
  std::filesystem::path shots = std::filesystem::temp_directory_path() / "kinu_tools_body_gui";

  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::create_directories(shots);
    core::Document doc = testing::panels_document();
    core::Keyframe& key =
        core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0]);
    std::get<core::SymbolInstance>(core::shared_element_mut(key.elements.back()).type).xform.sx =
        1.5;
    app.add_document(std::move(doc));
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }

  const core::SymbolInstance& instance() const {
    const auto& elements = app.active_doc().history.document().root.layers[0]->keys.at(0)->elements;
    return std::get<core::SymbolInstance>(elements.back()->type);
  }
  std::size_t undo_steps() const { return app.active_doc().history.undo_steps().size(); }

  // Waits for the widget and clicks it; `after_release` looks in the frame the release was
  // handled in, before the periodic save can clear the preferences' changed flag.
  void click(std::string name, std::optional<ui::Role> role,
             std::function<void(ui::Context&)> after_release = nullptr) {
    steps.push_back(testing::click_step(
        name, [name, role](ui::Context& ctx) { return ctx.access().find(name, role); },
        after_release ? 0 : 3));
    if (after_release) check(std::move(after_release), 3);
  }
  // Clicks the field, types the text over its own and presses Enter.
  void type_into(std::string name, std::optional<ui::Role> role, std::string text) {
    click(std::move(name), role);
    steps.push_back({"typing " + text, [text](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{}
                                                .then({testing::typed(text)})
                                                .idle(3)
                                                .key(ui::Key::Enter)
                                                .after(3));
                     }});
  }
  // Presses on the widget and drags the pointer `dx` points to the right in steps of 2.
  void drag_right(std::string name, std::optional<ui::Role> role, float dx) {
    steps.push_back(
        {"a drag on '" + name + "'",
         [name, role, dx](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* n = ctx.access().find(name, role);
           if (n == nullptr) return std::nullopt;
           const ui::Vec2 at = testing::centre_of(*n);
           testing::StepPlan plan;
           plan.then({testing::move_to(at), testing::primary(at, true)});
           for (float moved = 2; moved <= dx; moved += 2)
             plan.then({testing::move_to({at.x + moved, at.y})});
           return plan.then({testing::primary({at.x + dx, at.y}, false)}).after(3);
         }});
  }
  // Sends the events, one a frame.
  void events(std::vector<ui::Event> list) {
    steps.push_back({"events", [list = std::move(list)](ui::Context&, ui::WindowFrame&) {
                       testing::StepPlan plan;
                       for (const ui::Event& e : list) plan.then({e});
                       return std::optional(plan.after(3));
                     }});
  }
  void check(std::function<void(ui::Context&)> f, int wait = 1) {
    steps.push_back(testing::check_step(std::move(f), wait));
  }
  // Writes the window's picture to the shots folder, and keeps it in `kept` when given.
  void screenshot(std::string file, std::optional<ui::WindowImage>* kept = nullptr) {
    steps.push_back(testing::picture_step(
        file,
        [path = shots / file, kept](ui::WindowImage image) {
          EXPECT_TRUE(testing::write_png_file(path, image));
          if (kept != nullptr) *kept = std::move(image);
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

// The picker lives in the Classic workspace's Color panel and colour popup.
using ToolsBodyGui = ToolsBodyStudio<prefs::WorkspaceKind::Modern>;
using ToolsBodyClassicGui = ToolsBodyStudio<prefs::WorkspaceKind::Classic>;

TEST_F(ToolsBodyGui, TheToolButtonsChooseATool) {
  std::vector<std::optional<ui::AccessNode>> buttons;
  check([&](ui::Context& ctx) {
    for (std::size_t i = 0; i < tools::tool_kind_names.size(); ++i) {
      const ui::AccessNode* n = ctx.access().find(
          panels::tool_button_hover(&app.settings().keymap, static_cast<tools::ToolKind>(i)),
          ui::Role::Button);
      buttons.push_back(n ? std::optional(*n) : std::nullopt);
    }
  });
  std::optional<ui::WindowImage> selection_shown, rectangle_shown;
  screenshot("tools_panel.png", &selection_shown);
  const std::string rectangle =
      panels::tool_button_hover(&app.settings().keymap, tools::ToolKind::Rectangle);
  tools::ToolKind chosen = tools::ToolKind::Hand;
  std::optional<ui::Toggled> shown_selected;
  click(rectangle, ui::Role::Button);
  check([&](ui::Context& ctx) {
    chosen = app.views().tool_state.tool;
    if (const ui::AccessNode* n = ctx.access().find(rectangle, ui::Role::Button))
      shown_selected = n->toggled;
  });
  // The current tool's button runs the same action again.
  tools::ToolKind again = tools::ToolKind::Hand;
  click(rectangle, ui::Role::Button);
  check([&](ui::Context&) { again = app.views().tool_state.tool; });
  screenshot("tools_panel_rectangle.png", &rectangle_shown);

  play("tool buttons");
  ASSERT_EQ(buttons.size(), tools::tool_kind_names.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(tools::tool_kind_names[i]);
    ASSERT_TRUE(buttons[i].has_value()) << "each button is named by its hover text";
    EXPECT_EQ(buttons[i]->toggled, i == 0 ? ui::Toggled::True : ui::Toggled::False)
        << "Selection is the current tool";
    EXPECT_NEAR(buttons[i]->bounds.right - buttons[i]->bounds.left, 40, 0.5);
    EXPECT_NEAR(buttons[i]->bounds.bottom - buttons[i]->bounds.top, 32, 0.5);
    if (i > 0 && buttons[i - 1]) {
      EXPECT_GT(buttons[i]->bounds.top, buttons[i - 1]->bounds.top) << "in tool order";
    }
  }
  // The current tool's button is filled (left of its icon), the others are not.
  ASSERT_TRUE(selection_shown && rectangle_shown && buttons[0] && buttons[7]);
  const auto beside_icon = [](const std::optional<ui::WindowImage>& image,
                              const ui::AccessNode& n) {
    return testing::Pixels{*image}.at(static_cast<float>(n.bounds.left) + 2.5f,
                                      static_cast<float>(n.bounds.top + n.bounds.bottom) / 2);
  };
  const auto filled = beside_icon(selection_shown, *buttons[0]);
  const auto bare = beside_icon(selection_shown, *buttons[7]);
  EXPECT_NE(filled, bare);
  EXPECT_EQ(beside_icon(rectangle_shown, *buttons[7]), filled)
      << "the chosen Rectangle takes the fill";
  EXPECT_EQ(beside_icon(rectangle_shown, *buttons[0]), bare);
  EXPECT_EQ(chosen, tools::ToolKind::Rectangle);
  EXPECT_EQ(shown_selected, ui::Toggled::True);
  EXPECT_EQ(again, tools::ToolKind::Rectangle);
  EXPECT_EQ(undo_steps(), 0u) << "choosing a tool edits no document";
}

TEST_F(ToolsBodyGui, SwapExchangesTheToolColoursAndRaisesTheChangedFlag) {
  struct Seen {
    core::Rgba8 stroke, fill;
    bool dirty = false;
  };
  Seen first, second;
  check([&](ui::Context&) { app.settings().prefs_dirty = false; });
  click(std::string(panels::swap_label), ui::Role::Button, [&](ui::Context&) {
    first = {app.settings().prefs.stroke_color, app.settings().prefs.fill_color,
             app.settings().prefs_dirty};
  });
  check([&](ui::Context&) { app.settings().prefs_dirty = false; });
  click(std::string(panels::swap_label), ui::Role::Button, [&](ui::Context&) {
    second = {app.settings().prefs.stroke_color, app.settings().prefs.fill_color,
              app.settings().prefs_dirty};
  });

  play("swap");
  EXPECT_EQ(first.stroke, body_blue);
  EXPECT_EQ(first.fill, body_black);
  EXPECT_TRUE(first.dirty);
  EXPECT_EQ(second.stroke, body_black) << "a second click restores them";
  EXPECT_EQ(second.fill, body_blue);
  EXPECT_TRUE(second.dirty);
  EXPECT_EQ(undo_steps(), 0u) << "no document changes";
}

TEST_F(ToolsBodyClassicGui, ThePickersFieldsSetTheFillColour) {
  click("Color", ui::Role::Button);
  screenshot("color_panel_opened.png");
  // The hexadecimal field keeps its text on a click: it is emptied first.
  click("Hex", std::nullopt);
  std::vector<ui::Event> emptied{testing::key(ui::Key::End, true),
                                 testing::key(ui::Key::End, false)};
  for (int i = 0; i < 8; ++i) {
    emptied.push_back(testing::key(ui::Key::Backspace, true));
    emptied.push_back(testing::key(ui::Key::Backspace, false));
  }
  events(std::move(emptied));
  events({testing::typed("33CC66"), testing::key(ui::Key::Enter, true),
          testing::key(ui::Key::Enter, false)});
  core::Rgba8 after_hex{};
  check([&](ui::Context&) { after_hex = app.settings().prefs.fill_color; });
  // The two "B:" rows are two channels.
  std::optional<std::uint8_t> blue_channel, brightness_channel;
  const auto channel = [](ui::Context& ctx) {
    return ctx.memory().get<std::uint8_t>(ui::make_id("classic_colour_bar"));
  };
  click("Blue bar", ui::Role::RadioButton);
  check([&](ui::Context& ctx) { blue_channel = channel(ctx); });
  click("Brightness bar", ui::Role::RadioButton);
  check([&](ui::Context& ctx) { brightness_channel = channel(ctx); });
  // Typed past their ranges, the hue and the red stop at their tops.
  type_into("Hue", ui::Role::SpinButton, "400");
  core::Rgba8 after_hue{};
  check([&](ui::Context&) { after_hue = app.settings().prefs.fill_color; });
  type_into("Red", ui::Role::SpinButton, "300");
  core::Rgba8 after_red{};
  check([&](ui::Context&) { after_red = app.settings().prefs.fill_color; });
  type_into("Alpha", ui::Role::SpinButton, "50");
  core::Rgba8 after_alpha{};
  check([&](ui::Context&) { after_alpha = app.settings().prefs.fill_color; });
  screenshot("color_panel.png");

  play("picker fields");
  EXPECT_EQ(after_hex, (core::Rgba8{0x33, 0xcc, 0x66, 255}));
  EXPECT_EQ(blue_channel, std::optional<std::uint8_t>{5});
  EXPECT_EQ(brightness_channel, std::optional<std::uint8_t>{2});
  EXPECT_EQ(after_hue, (core::Rgba8{0xcc, 0x33, 0x33, 255}))
      << "hue 360, a full turn: red with the same saturation and brightness";
  EXPECT_EQ(after_red, (core::Rgba8{0xff, 0x33, 0x33, 255}));
  EXPECT_EQ(after_alpha, (core::Rgba8{0xff, 0x33, 0x33, 128})) << "127.5 rounds up";
  EXPECT_EQ(app.settings().prefs.stroke_color, body_black);
  EXPECT_EQ(undo_steps(), 0u) << "with nothing selected the tool colour takes it";
}

TEST_F(ToolsBodyGui, ARotationTypedIntoTheTransformFieldsIsOneUndoStep) {
  app.active_doc_mut().selection = {testing::box_instance};
  const core::Xform before = instance().xform;
  std::optional<double> shown_w;
  check([&](ui::Context& ctx) {
    if (const ui::AccessNode* n = ctx.access().find("W %", ui::Role::SpinButton)) {
      if (n->value) shown_w = std::stod(*n->value);
    }
  });
  type_into("Rot", ui::Role::SpinButton, "45");
  core::Xform turned{};
  std::size_t steps_after_rot = 0;
  check([&](ui::Context&) {
    turned = instance().xform;
    steps_after_rot = undo_steps();
  });
  screenshot("properties_instance.png");
  drag_right("W %", ui::Role::SpinButton, 10);
  core::Xform widened{};
  check([&](ui::Context&) { widened = instance().xform; });

  play("transform fields");
  EXPECT_EQ(shown_w, std::optional<double>{150}) << "a scale of 1.5 shows 150";
  EXPECT_EQ(turned.rot, 45.0);
  core::Xform expected = before;
  expected.rot = 45;
  EXPECT_EQ(turned, expected) << "only the rotation moved";
  EXPECT_EQ(steps_after_rot, 1u) << "the typing is one undo step";
  EXPECT_EQ(widened.sx, 1.6) << "10 points of drag: 150 to 160";
  EXPECT_EQ(widened.sy, before.sy);
  while (undo_steps() > 0) static_cast<void>(app.active_doc_mut().undo());
  EXPECT_EQ(instance().xform, before) << "undo gives the transform back";
}

}  // namespace
}  // namespace kinu::app
