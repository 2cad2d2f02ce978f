// The Classic popups and the Classic properties tabs in the studio's own window, opened by clicks
// through the raw-input hook: in the dark and the light theme the eraser mode and gap size menus
// (of the Tool tab and of the tools panel), a tool flyout, the ease list and the blend list show
// their row text clearly apart from their fill, and the flyout marks its current tool with a
// check mark; every slider row of the Tool tab is the Classic row, for each tool. Pictures of them
// go to the folder KINU_POPUP_SHOTS names, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "tween_scene.hpp"
#include "ui_harness.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::popups_gui {
namespace {

constexpr int settle_frames = 6;

// A click on the widget of that name and role once it shows; a right-click when `secondary`.
struct Action {
  std::string name;
  std::optional<ui::Role> role = ui::Role::Button;
  bool secondary = false;
};

testing::Step act(const Action& a) {
  return {"a click on '" + a.name + "'",
          [a](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = ctx.access().find(a.name, a.role);
            if (n == nullptr) return std::nullopt;
            const ui::Vec2 at = testing::centre_of(*n);
            testing::StepPlan plan;
            if (a.secondary) {
              plan.then({testing::move_to(at), testing::secondary(at, true)})
                  .then({testing::secondary(at, false)});
            } else {
              plan.click(at);
            }
            return plan.after(4);
          }};
}

struct ClassicPopupsGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_popups_gui"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(testing::tween_scene());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // The actions in order, then `look` at the tree and the picture of the window, saved as
  // {shot}.png into KINU_POPUP_SHOTS when that is set; false when a widget never showed.
  bool play(const std::string& shot, const std::vector<Action>& actions,
            const std::function<void(ui::Context&)>& look,
            std::optional<ui::WindowImage>& picture) {
    // A new window's context holds no look yet: the theme and the Classic chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    for (const Action& a : actions) script.steps.push_back(act(a));
    script.steps.push_back(testing::check_step(look, 1));
    script.steps.push_back(testing::picture_step(
        shot, [&picture](ui::WindowImage image) { picture = std::move(image); }, 1));
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    const bool played = run_steps(shot.c_str(), script).all(script);
    if (const char* dir = std::getenv("KINU_POPUP_SHOTS"); dir != nullptr && picture) {
      EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / (shot + ".png"), *picture));
    }
    return played;
  }
};

// The largest grey difference between the row's text and its fill: the fill is read at the row's
// right end, the text anywhere in the first 150 points after its left edge.
int text_contrast(const testing::Pixels& px, const ui::AccessNode& row) {
  const float cy = static_cast<float>((row.bounds.top + row.bounds.bottom) / 2);
  const int fill = px.grey(static_cast<float>(row.bounds.right) - 3, cy);
  int most = 0;
  for (float x = static_cast<float>(row.bounds.left) + 18;
       x < static_cast<float>(row.bounds.left) + 150; x += 1) {
    for (float y = cy - 5; y <= cy + 5; y += 1)
      most = std::max(most, std::abs(px.grey(x, y) - fill));
  }
  return most;
}

TEST_F(ClassicPopupsGui, EveryPopupsRowsReadAgainstItsFillInBothThemes) {
  const std::string rectangle =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Rectangle);
  const struct {
    const char* name;
    tools::ToolKind tool;
    std::vector<core::ElementId> selection;
    std::vector<Action> actions;
    const char* row;  // a row that is not the current choice
  } rows[] = {
      {"eraser_mode",
       tools::ToolKind::Eraser,
       {},
       {{"Tool"}, {"Eraser mode", ui::Role::ComboBox}},
       "Erase fills"},
      {"gap_size",
       tools::ToolKind::PaintBucket,
       {},
       {{"Tool"}, {"Gap size", ui::Role::ComboBox}},
       "Close small gaps (6 px)"},
      {"tools_gap_size",
       tools::ToolKind::PaintBucket,
       {},
       {{"Gap Size", ui::Role::ComboBox}},
       "Close small gaps (6 px)"},
      {"tool_flyout",
       tools::ToolKind::Rectangle,
       {},
       {{rectangle, ui::Role::Button, true}},
       "Oval Tool O"},
      {"ease_list",
       tools::ToolKind::Selection,
       {},
       {{"Frame"}, {"Ease", ui::Role::ComboBox}},
       "Quad In"},
      {"blend_list",
       tools::ToolKind::Selection,
       {core::ElementId{13}},
       {{"Object"}, {"Blending", ui::Role::ComboBox}},
       "Multiply"},
  };
  for (const bool dark : {true, false}) {
    for (const auto& row : rows) {
      const std::string name = std::string(row.name) + (dark ? "_dark" : "_light");
      SCOPED_TRACE(name);
      app.settings().prefs.dark_theme = dark;
      app.views().tool_state.tool = row.tool;
      app.active_doc_mut().selection = row.selection;
      std::optional<ui::AccessNode> other, current;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          name, row.actions,
          [&](ui::Context& ctx) {
            if (const ui::AccessNode* n = ctx.access().find(row.row)) other = *n;
            if (const ui::AccessNode* n = ctx.access().find("Rectangle Tool R", ui::Role::Button))
              current = *n;
          },
          picture));
      ASSERT_TRUE(other.has_value()) << "the popup shows its rows";
      ASSERT_TRUE(picture.has_value());
      const testing::Pixels px{*picture};
      EXPECT_GE(text_contrast(px, *other), 100) << "the row's text stands out from its fill";
      if (std::string_view(row.name) != "tool_flyout") continue;
      ASSERT_TRUE(current.has_value());
      EXPECT_EQ(current->toggled, ui::Toggled::True) << "the current tool is marked";
      const float x = static_cast<float>(current->bounds.left);
      const float cy = static_cast<float>((current->bounds.top + current->bounds.bottom) / 2);
      // The check mark in the accent blue; the row itself keeps the popup's fill.
      int bluest = -255;
      for (float dx = 5; dx <= 15; dx += 1) {
        for (float dy = -4; dy <= 4; dy += 1) {
          const auto rgb = px.at(x + dx, cy + dy);
          bluest = std::max(bluest, rgb[2] - rgb[0]);
        }
      }
      EXPECT_GT(bluest, 100) << "a blue check mark left of the icon";
      EXPECT_EQ(px.grey(static_cast<float>(current->bounds.right) - 3, cy),
                px.grey(static_cast<float>(other->bounds.right) - 3,
                        static_cast<float>((other->bounds.top + other->bounds.bottom) / 2)))
          << "the current tool's row is not filled";
    }
  }
}

TEST_F(ClassicPopupsGui, EverySliderRowOfTheToolTabIsTheClassicRow) {
  const struct {
    const char* name;
    tools::ToolKind tool;
    std::uint64_t layer;
    std::vector<std::string> sliders;
  } rows[] = {
      {"tool_brush",
       tools::ToolKind::Brush,
       1,
       {"Size", "Smoothing", "Min width", "Pressure curve", "Taper start", "Taper end"}},
      {"tool_brush_paint", tools::ToolKind::Brush, 2, {"Size", "Hardness", "Flow", "Opacity"}},
      {"tool_pencil", tools::ToolKind::Pencil, 1, {"Width", "Smoothing"}},
      {"tool_eraser", tools::ToolKind::Eraser, 1, {"Size"}},
      {"tool_bucket_paint", tools::ToolKind::PaintBucket, 2, {"Tolerance"}},
      {"tool_polygon", tools::ToolKind::Polygon, 1, {"Stroke width", "Sides"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    app.views().tool_state.tool = row.tool;
    app.active_doc_mut().active_layer_id = core::LayerId{row.layer};
    std::vector<std::string> classic, plain;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(
        row.name, {{"Tool"}},
        [&](ui::Context& ctx) {
          for (const std::string& s : row.sliders) {
            if (ctx.access().find(s + " slider", ui::Role::Slider) != nullptr) classic.push_back(s);
            if (ctx.access().find(s, ui::Role::Slider) != nullptr) plain.push_back(s);
          }
        },
        picture));
    EXPECT_EQ(classic, row.sliders) << "each setting is a Classic slider row";
    EXPECT_TRUE(plain.empty()) << "and none the toolkit's slider";
  }
}

// Pictures of the other tabs to look at: the Object tab of a shape (its Stroke size row), the
// Frame tab of the tween and the Doc tab.
TEST_F(ClassicPopupsGui, PicturesOfTheObjectFrameAndDocTabs) {
  const struct {
    const char* name;
    std::vector<core::ElementId> selection;
    const char* tab;
    const char* expected;
  } rows[] = {
      {"tab_object", {core::ElementId{10}}, "Object", "Stroke size slider"},
      {"tab_frame", {}, "Frame", "Remove Tween"},
      {"tab_doc", {}, "Doc", "Document Settings\u2026"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    app.views().tool_state.tool = tools::ToolKind::Selection;
    app.active_doc_mut().selection = row.selection;
    std::optional<ui::AccessNode> shown;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(
        row.name, {{row.tab}},
        [&](ui::Context& ctx) {
          if (const ui::AccessNode* n = ctx.access().find(row.expected)) shown = *n;
        },
        picture));
    ASSERT_TRUE(shown.has_value());
    if (std::string_view(row.tab) == "Doc") {
      EXPECT_NEAR(shown->bounds.bottom - shown->bounds.top, 24, 0.5)
          << "Document Settings… is 24 points high";
    }
  }
}

}  // namespace
}  // namespace kinu::app::popups_gui
