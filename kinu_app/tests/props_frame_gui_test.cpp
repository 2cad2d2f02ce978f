// The Classic Frame tab in the studio's own window, driven by pointer and key input through the
// raw-input hook: a tween's ease picked from its list, "Orient to path" ticked and the frame
// label typed, each one undo step, with the document read back after each; a Classic ease and a
// clockwise turn show their amount and turns and merge into one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "tween_scene.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

// A click on the widget of that name once it shows; with `typed`, then the text and Enter. Each
// run is a window of its own, whose panel starts on its default tab.
struct FrameTabAction {
  std::string name;
  std::optional<ui::Role> role;
  std::optional<std::string> typed{};
};

struct ClassicFrameTabGui : testing::WindowTest {
  testing::TempConfigDir config{"props_frame_gui"};
  App app{testing::classic_studio_prefs()};
  std::optional<ui::WindowImage> picture;  // taken after the last action when asked for
  std::vector<std::string> seen;  // the names asked for that the tree held after the last action
  std::vector<std::string> look_for;

  static core::Document document() { return testing::tween_scene(); }

  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(document());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }

  const core::Document& doc() const { return app.active_doc().history.document(); }
  const core::Keyframe& first_key() const { return *doc().root.layers[0]->keys.at(0); }
  std::size_t steps() const { return app.active_doc().history.undo_steps().size(); }

  // Carries out the actions in order, then looks for the names and takes the picture asked for;
  // false when a widget never showed.
  bool act(const char* name, const std::vector<FrameTabAction>& actions,
           bool take_picture = false) {
    seen.clear();
    // A new window's context holds no look yet: the theme and the Classic chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    for (const FrameTabAction& action : actions) {
      script.steps.push_back(
          {"a click on '" + action.name + "'",
           [action](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
             const ui::AccessNode* node = ctx.access().find(action.name, action.role);
             if (node == nullptr) return std::nullopt;
             testing::StepPlan plan;
             plan.click(testing::centre_of(*node));
             // The field takes the keys from the frame after the click's release.
             if (action.typed)
               plan.idle(1).then({testing::typed(*action.typed)}).key(ui::Key::Enter);
             return plan.after(2);
           }});
    }
    script.steps.push_back(testing::check_step(
        [this](ui::Context& ctx) {
          for (const std::string& n : look_for) {
            if (ctx.access().find(n) != nullptr) seen.push_back(n);
          }
        },
        1));
    if (take_picture) {
      script.steps.push_back(testing::picture_step(
          "of the Frame tab", [this](ui::WindowImage image) { picture = std::move(image); }, 1));
    }
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    return run_steps(name, script).all(script);
  }
};

TEST_F(ClassicFrameTabGui, TheEaseThePathsOrientationAndTheLabelAreOneStepEach) {
  look_for = {"Classic Tween", "Tweening", "Label", "Remove Tween", "Orient to path", "Rotate"};
  ASSERT_TRUE(act(
      "ease",
      {{"Frame", ui::Role::Button}, {"Ease", ui::Role::ComboBox}, {"Quad In", ui::Role::Button}},
      true));
  ASSERT_TRUE(first_key().tween.has_value());
  EXPECT_TRUE(std::holds_alternative<core::Ease::QuadIn>(first_key().tween->ease.type));
  EXPECT_EQ(first_key().tween->kind, core::TweenKind::Classic);
  EXPECT_EQ(first_key().tween->rotate, core::RotateMode{}) << "the rest of the tween as it was";
  EXPECT_EQ(steps(), 1u);
  for (const std::string& n : look_for) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end())
        << n << " shows for a classic tween with a path";
  }
  ASSERT_TRUE(picture.has_value()) << "no picture of the Frame tab";
  if (const char* dir = std::getenv("KINU_PROPS_SHOT_DIR")) {
    EXPECT_TRUE(testing::write_png_file(
        std::filesystem::path(dir) / "classic-properties-frame-tab.png", *picture));
  }

  const core::Contour outline = first_key().motion->contour;
  ASSERT_TRUE(act("orient", {{"Frame", ui::Role::Button}, {"Orient to path", std::nullopt}}));
  ASSERT_NE(first_key().motion, nullptr);
  EXPECT_TRUE(first_key().motion->orient);
  EXPECT_EQ(first_key().motion->contour, outline) << "the path's nodes kept exactly";
  EXPECT_TRUE(std::holds_alternative<core::Ease::QuadIn>(first_key().tween->ease.type));
  EXPECT_EQ(steps(), 2u);

  ASSERT_TRUE(act("label", {{"Frame", ui::Role::Button}, {"Name", ui::Role::TextInput, "walk"}}));
  EXPECT_EQ(first_key().label, "walk");
  EXPECT_TRUE(first_key().motion->orient);
  EXPECT_EQ(steps(), 3u);

  app.active_doc_mut().undo();
  EXPECT_EQ(first_key().label, "");
  EXPECT_TRUE(first_key().motion->orient) << "one undo takes back the label alone";
}

TEST_F(ClassicFrameTabGui, AClassicEaseAndClockwiseShowTheirAmountAndTurnsAndMergeIntoOneStep) {
  look_for = {"in .. out", "in .. out slider", "Turns"};
  ASSERT_TRUE(act("classic ease",
                  {{"Frame", ui::Role::Button},
                   {"Ease", ui::Role::ComboBox},
                   {"Classic +100", ui::Role::Button},
                   {"CW", ui::Role::Button}},
                  true));
  ASSERT_TRUE(first_key().tween.has_value());
  EXPECT_EQ(first_key().tween->ease, (core::Ease{core::Ease::Classic{1.0f}}));
  EXPECT_EQ(first_key().tween->rotate, (core::RotateMode{core::RotateMode::Cw{0}}))
      << "the turns start at 0";
  EXPECT_EQ(steps(), 1u) << "two quick edits of one span's tween";
  for (const std::string& n : look_for) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), n), seen.end()) << n;
  }
  ASSERT_TRUE(picture.has_value());
  if (const char* dir = std::getenv("KINU_PROPS_SHOT_DIR")) {
    EXPECT_TRUE(testing::write_png_file(
        std::filesystem::path(dir) / "classic-properties-frame-turns.png", *picture));
  }
}

}  // namespace
}  // namespace kinu::app
