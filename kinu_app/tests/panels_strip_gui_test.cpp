// The Info, Align and Transform panels, the document tabs and the status bar in the studio's own
// frame, driven by input through the raw-input hook: in the Classic workspace two shapes are
// aligned left from the Align flyout, an instance's rotation is typed into the Transform flyout,
// the Info flyout reads the shape under the pointer and a document tab is switched; in the Modern
// workspace the tab strip and the status bar's notice. Every Align button of the panel is clicked
// on its own fresh document. KINU_PANEL_SHOTS names a folder for screenshots to look at.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "dialogs/slot.hpp"
#include "doc/stage_view.hpp"
#include "keymap/keymap.hpp"
#include "panels/align.hpp"
#include "panels/info.hpp"
#include "panels/transform.hpp"
#include "panels2_fixture.hpp"
#include "studio_prefs.hpp"
#include "env_var.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::strip_gui {
namespace {

constexpr int settle_frames = 6;

// One step: click a widget once it shows, type, press a key, take a screenshot, or look at the
// application (a move over a stage point is the fixture's).
testing::Step click(std::string name, std::optional<ui::Role> role = std::nullopt) {
  return testing::click_step(
      name, [name, role](ui::Context& ctx) { return ctx.access().find(name, role); }, 3);
}
testing::Step type(std::string text) {
  return {"typing " + text, [text](ui::Context&, ui::WindowFrame&) {
            return std::optional(testing::StepPlan{}.then({testing::typed(text)}).after(2));
          }};
}
testing::Step press(ui::Key k) {
  return {"a key", [k](ui::Context&, ui::WindowFrame&) {
            return std::optional(testing::StepPlan{}.key(k).after(2));
          }};
}
testing::Step shot(std::string name) {
  return testing::shot_step("KINU_PANEL_SHOTS", std::move(name), 2);
}
testing::Step check(std::function<void(ui::Context&)> f) {
  return testing::check_step(std::move(f), 1);
}

template <prefs::WorkspaceKind Workspace>
struct StripPanelsGui : testing::WindowTest {
  testing::TempConfigDir config{"panels_strip_gui"};
  App app{prefs()};

  static prefs::Prefs prefs() { return testing::studio_prefs(Workspace); }
  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(testing::panels_document());
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }
  // Moves the pointer over a stage point, once the canvas shows.
  testing::Step hover_stage(core::Pt p) {
    return {"a move over the stage",
            [this, p](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
              const auto canvas = doc::last_canvas_rect();
              if (!canvas) return std::nullopt;
              // Where the stage point shows on the canvas, through the active session's view.
              const ui::Vec2 at = doc::stage_to_screen(app.active_doc().view, canvas->min, p);
              return testing::StepPlan{}.then({testing::move_to(at)}).after(3);
            }};
  }
  // Plays steps, each once the previous one settled; false when a widget never showed.
  bool play_steps(const char* name, std::vector<testing::Step> steps,
                  const std::function<void(ui::Context&, ui::WindowFrame&)>& draw) {
    // A new window's context holds no look yet: the theme and the workspace's chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame& wf) {
      draw(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    return this->run_steps(name, script).all(script);
  }
  bool play(const char* name, std::vector<testing::Step> steps) {
    return play_steps(name, std::move(steps),
                      [this](ui::Context& ctx, ui::WindowFrame& wf) { app.update(ctx, wf); });
  }
  const core::Document& doc() const { return app.active_doc().history.document(); }
  std::string align_name(core::AlignOp op) const {
    return panels::align_button_label(
        op, keymap::command_shortcut_text(app.settings().keymap, actions::MenuCommand::align(op)));
  }
  const core::SymbolInstance& instance() const {
    for (const auto& e : doc().root.layers[0]->keys.at(0)->elements) {
      if (e->id() == testing::box_instance) return std::get<core::SymbolInstance>(e->type);
    }
    static const core::SymbolInstance none;
    ADD_FAILURE() << "no instance";
    return none;
  }
};

using ClassicStripGui = StripPanelsGui<prefs::WorkspaceKind::Classic>;
using ModernBarsGui = StripPanelsGui<prefs::WorkspaceKind::Modern>;

TEST_F(ClassicStripGui, AlignLeftTransformRotationInfoAndTabs) {
  app.active_doc_mut().selection = {testing::shape_a, testing::shape_b};
  ASSERT_TRUE(play("align left",
                   {click("Align"), shot("align_panel"), click(align_name(core::AlignOp::Left))}));
  EXPECT_EQ(testing::element_box(doc(), testing::shape_b)->x0, 0.0) << "B moved to A's left edge";
  EXPECT_EQ(testing::element_box(doc(), testing::shape_a)->x0, 0.0);
  EXPECT_EQ(testing::element_box(doc(), testing::shape_c)->x0, 60.0) << "C was not selected";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);

  app.active_doc_mut().selection = {testing::box_instance};
  ASSERT_TRUE(play("rotate", {click("Transform"), click("Rotate", ui::Role::SpinButton), type("30"),
                              press(ui::Key::Enter), shot("transform_panel")}));
  EXPECT_DOUBLE_EQ(instance().xform.rot, 30.0);
  EXPECT_EQ(instance().xform.sx, 0.5) << "the scale stays";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 2u);

  app.active_doc_mut().selection.clear();
  ASSERT_TRUE(play(
      "info", {click("Info"), hover_stage({5, 5}), shot("info_panel"), check([this](ui::Context&) {
                 ASSERT_TRUE(app.views().info->probe.has_value());
                 EXPECT_EQ(app.views().info->probe->second.rgba, (core::Rgba8{200, 40, 40, 255}));
                 ASSERT_TRUE(app.views().info->pointer.has_value());
                 EXPECT_NEAR(app.views().info->pointer->x, 5, 1.0);
               })}));

  core::Document second = testing::panels_document();
  second.name = "Second";
  app.add_document(std::move(second));
  ASSERT_EQ(app.active_index(), 1u);
  ASSERT_TRUE(
      play("tabs", {shot("classic_tabs"), click("Panels*"), shot("classic_tabs_switched")}));
  EXPECT_EQ(app.active_index(), 0u);
  EXPECT_DOUBLE_EQ(instance().xform.rot, 30.0) << "the first document is shown again as it was";
}

// The height field's area reaches under Constrain: a press at the switch's centre still reaches
// the switch, and the width typed afterwards takes the height along.
TEST_F(ClassicStripGui, ConstrainPressedAtItsCentreThenHalfTheWidthHalvesBoth) {
  app.active_doc_mut().selection = {testing::box_instance};
  ASSERT_TRUE(play("constrain",
                   {click("Transform"), click("Reset scale"), check([this](ui::Context&) {
                      EXPECT_EQ(instance().xform.sx, 1.0);
                      EXPECT_EQ(instance().xform.sy, 1.0);
                    }),
                    click("Constrain", ui::Role::CheckBox), check([](ui::Context& ctx) {
                      const ui::AccessNode* on = ctx.access().find("Constrain", ui::Role::CheckBox);
                      ASSERT_NE(on, nullptr);
                      EXPECT_EQ(on->toggled, ui::Toggled::True);
                    }),
                    click("W %", ui::Role::SpinButton), type("50"), press(ui::Key::Enter),
                    shot("transform_constrained")}));
  EXPECT_EQ(instance().xform.sx, 0.5);
  EXPECT_EQ(instance().xform.sy, 0.5);
  EXPECT_EQ(instance().xform.x, 100.0) << "the rest of the transform stays";
}

// Constrain off, on, and disabled in either state: the locked fill only while on and enabled, the
// switch's own hover text before the reason while disabled. KINU_PANEL_SHOTS keeps each picture.
TEST_F(ClassicStripGui, ConstrainShowsItsStateAndWhyItIsDisabled) {
  struct Seen {
    std::optional<ui::AccessNode> node;
    std::optional<ui::WindowImage> image;
  };
  std::array<Seen, 4> seen;
  bool dark = true;
  const auto look = [&](std::size_t i, const char* name) {
    return std::vector<testing::Step>{
        check([&, i](ui::Context& ctx) {
          dark = ctx.dark_theme();
          if (const ui::AccessNode* n = ctx.access().find("Constrain", ui::Role::CheckBox))
            seen[i].node = *n;
        }),
        testing::picture_step(
            name, [&, i](ui::WindowImage image) { seen[i].image = std::move(image); }, 2),
        shot(name)};
  };
  const auto select = [&](std::vector<core::ElementId> ids) {
    return check([this, ids](ui::Context&) { app.active_doc_mut().selection = ids; });
  };
  std::vector<testing::Step> steps{click("Transform")};
  const auto add = [&](std::vector<testing::Step> more) {
    steps.insert(steps.end(), more.begin(), more.end());
  };
  add(look(0, "constrain_disabled_off"));
  add({select({testing::box_instance})});
  add(look(1, "constrain_off"));
  add({click("Constrain", ui::Role::CheckBox)});
  add(look(2, "constrain_on"));
  add({select({})});
  add(look(3, "constrain_disabled_on"));
  ASSERT_TRUE(play("constrain states", std::move(steps)));

  const std::string reason = ": Select a symbol instance or a bitmap first.";
  const struct {
    bool on;
    bool enabled;
    std::string hover;
  } want[] = {{false, false, "Keep width and height in proportion" + reason},
              {false, true, "Keep width and height in proportion"},
              {true, true, "Width and height change together"},
              {true, false, "Width and height change together" + reason}};
  const ui::Color locked = dark ? ui::Color::gray(85) : ui::Color::gray(206);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(want[i].hover);
    ASSERT_TRUE(seen[i].node.has_value());
    ASSERT_TRUE(seen[i].image.has_value());
    const ui::AccessNode& n = *seen[i].node;
    EXPECT_EQ(n.toggled, want[i].on ? ui::Toggled::True : ui::Toggled::False);
    EXPECT_EQ(n.description, std::optional<std::string>(want[i].hover));
    EXPECT_NEAR(n.bounds.right - n.bounds.left, 24, 1e-3);
    // Beside the glyph, inside the 24-point square.
    const auto px = testing::Pixels{*seen[i].image}.at(
        static_cast<float>(n.bounds.left) + 2.5f,
        static_cast<float>((n.bounds.top + n.bounds.bottom) / 2));
    const bool filled = px == std::array<int, 3>{locked.r, locked.g, locked.b};
    EXPECT_EQ(filled, want[i].on && want[i].enabled) << px[0] << ", " << px[1] << ", " << px[2];
  }
}

TEST_F(ModernBarsGui, TabsSwitchAndTheNoticeOpensMessages) {
  core::Document second = testing::panels_document();
  second.name = "Second";
  app.add_document(std::move(second));
  app.notice(notices::NoticeLevel::Warn, "Look here");
  ASSERT_TRUE(play("modern tabs", {shot("modern_bars"), click("Panels", ui::Role::Button)}));
  EXPECT_EQ(app.active_index(), 0u);
  ASSERT_TRUE(play("notice", {click("Look here", ui::Role::Button)}));
  ASSERT_TRUE(app.dialogs().dialog.has_value());
  EXPECT_TRUE(std::holds_alternative<dialogs::dialog::Messages>(*app.dialogs().dialog));
  app.dialogs().dialog.reset();
  app.enter_symbol(testing::box_symbol);
  ASSERT_TRUE(
      play("breadcrumb", {shot("modern_breadcrumb"), click("\u2b05 Back", ui::Role::Button)}));
  EXPECT_TRUE(app.active_doc().edit_context.is_root());
}

// Every button of the Align panel on its own fresh document, drawn with the application's
// context in a plain panel.
TEST_F(ModernBarsGui, EveryAlignButtonOfThePanel) {
  for (const testing::AlignCase& c : testing::align_cases()) {
    SCOPED_TRACE(std::string(actions::align_op_label(c.op)));
    app.documents().docs.front() = doc::DocSession(testing::panels_document(), std::nullopt);
    app.documents().active = 0;
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.active_doc_mut().selection = {testing::shape_a, testing::shape_b, testing::shape_c};
    const bool done = play_steps(
        "align button", {click(align_name(c.op))}, [this](ui::Context& ctx, ui::WindowFrame&) {
          testing::begin_test_panel(ctx, "align_test", ui::ScreenRect{{20, 20}, {260, 220}});
          feature::Outbox out;
          panels::align_panel(app.feature_context(ctx, out));
          testing::end_test_panel(ctx);
          apply_effects(app, ctx, out.take());
        });
    ASSERT_TRUE(done);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto box = testing::element_box(
          doc(), std::array{testing::shape_a, testing::shape_b, testing::shape_c}[i]);
      ASSERT_TRUE(box.has_value());
      EXPECT_NEAR(box->x0, c.boxes[i].x0, 1e-6) << i;
      EXPECT_NEAR(box->y1, c.boxes[i].y1, 1e-6) << i;
    }
    EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
  }
}

}  // namespace
}  // namespace kinu::app::strip_gui
