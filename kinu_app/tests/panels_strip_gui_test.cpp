// The Info, Align and Transform panels, the document tabs and the status bar in the studio's own
// frame, driven by input through the raw-input hook: in the Classic workspace two shapes are
// aligned left from the Align flyout, an instance's rotation is typed into the Transform flyout,
// the Info flyout reads the shape under the pointer and a document tab is switched; in the Modern
// workspace the tab strip and the status bar's notice. Every Align button of the panel is clicked
// on its own fresh document. KINU_PANEL_SHOTS names a folder for screenshots to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "doc/stage_view.hpp"
#include "keymap/keymap.hpp"
#include "panels/align.hpp"
#include "panels/transform.hpp"
#include "panels2_fixture.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "env_var.hpp"
#include "ui_harness.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::strip_gui {
namespace {

using testing::FrameScript;

using testing::centre_of;

// One step: click a widget once it shows, type, press a key, move the pointer over a stage
// point, take a screenshot, or look at the application.
struct Step {
  enum Kind { Click, Type, Press, HoverStage, Shot, Check } kind = Click;
  std::string text;  // the widget's name, the typed text or the screenshot's name
  std::optional<ui::Role> role{};
  ui::Key key = ui::Key::Enter;
  core::Pt stage{};
  std::function<void(ui::Context&)> check{};
};

Step click(std::string name, std::optional<ui::Role> role = std::nullopt) { return {Step::Click, std::move(name), role}; }
Step type(std::string text) { return {Step::Type, std::move(text)}; }
Step press(ui::Key k) { return {Step::Press, "", std::nullopt, k}; }
Step hover_stage(core::Pt p) { return {Step::HoverStage, "", std::nullopt, ui::Key::Enter, p}; }
Step shot(std::string name) { return {Step::Shot, std::move(name)}; }
Step check(std::function<void(ui::Context&)> f) { return {Step::Check, "", std::nullopt, ui::Key::Enter, {}, std::move(f)}; }

constexpr int settle_frames = 6;

template <WorkspaceKind Workspace>
struct StripPanelsGui : testing::WindowTest {
  testing::TempConfigDir config{"panels_strip_gui"};
  App app{prefs()};

  static Prefs prefs() {
    Prefs p = testing::modern_studio_prefs();
    p.workspace = Workspace;
    return p;
  }
  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(testing::panels_document());
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.tool_state.tool = ToolKind::Selection;
  }
  // Plays steps, each once the previous one settled; false when a widget never showed.
  bool play_steps(const char* name, const std::vector<Step>& steps,
                  const std::function<void(ui::Context&, ui::WindowFrame&)>& draw) {
    std::map<int, std::vector<ui::Event>> planned;
    std::size_t next = 0;
    int ready_at = settle_frames;
    int waited = 0;
    bool missing = false;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (const auto it = planned.find(frame); it != planned.end()) in.events.insert(in.events.end(), it->second.begin(), it->second.end());
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      draw(ctx, wf);
      if (frame < ready_at) return true;
      if (next == steps.size()) return frame < ready_at + 2;
      const Step& step = steps[next];
      const int f = frame + 1;
      switch (step.kind) {
        case Step::Click: {
          const ui::AccessNode* node = ctx.access().find(step.text, step.role);
          if (node == nullptr) {
            missing = ++waited > 120;
            if (missing) ADD_FAILURE() << "no widget named '" << step.text << "'";
            return !missing;
          }
          waited = 0;
          const ui::Vec2 at = centre_of(*node);
          planned[f] = {testing::move_to(at), testing::primary(at, true)};
          planned[f + 1] = {testing::primary(at, false)};
          ready_at = f + 4;
          break;
        }
        case Step::Type: planned[f] = {testing::typed(step.text)}; ready_at = f + 2; break;
        case Step::Press:
          planned[f] = {testing::key(step.key, true)};
          planned[f + 1] = {testing::key(step.key, false)};
          ready_at = f + 3;
          break;
        case Step::HoverStage: {
          const auto canvas = last_canvas_rect();
          if (!canvas) return true;
          // Where the stage point shows on the canvas, through the active session's view.
          const ui::Vec2 at = stage_to_screen(app.active_doc().view, canvas->min, step.stage);
          planned[f] = {testing::move_to(at)};
          ready_at = f + 3;
          break;
        }
        case Step::Shot:
          if (const char* folder = std::getenv("KINU_PANEL_SHOTS")) {
            wf.request_screenshot([path = std::filesystem::path(folder) / (step.text + ".png")](ui::WindowImage image) {
              testing::write_png_file(path, image);
            });
          }
          ready_at = f + 1;
          break;
        case Step::Check: step.check(ctx); ready_at = f; break;
      }
      ++next;
      return true;
    };
    this->run(name, script);
    return !missing && next == steps.size();
  }
  bool play(const char* name, const std::vector<Step>& steps) {
    return play_steps(name, steps, [this](ui::Context& ctx, ui::WindowFrame& wf) { app.update(ctx, wf); });
  }
  const core::Document& doc() const { return app.active_doc().history.document(); }
  std::string align_name(core::AlignOp op) const {
    return panels::align_button_label(op, command_shortcut_text(app.keymap, MenuCommand::align(op)));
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

using ClassicStripGui = StripPanelsGui<WorkspaceKind::Classic>;
using ModernBarsGui = StripPanelsGui<WorkspaceKind::Modern>;

TEST_F(ClassicStripGui, AlignLeftTransformRotationInfoAndTabs) {
  app.active_doc_mut().selection = {testing::shape_a, testing::shape_b};
  ASSERT_TRUE(play("align left", {click("Align"), shot("align_panel"), click(align_name(core::AlignOp::Left))}));
  EXPECT_EQ(testing::element_box(doc(), testing::shape_b)->x0, 0.0) << "B moved to A's left edge";
  EXPECT_EQ(testing::element_box(doc(), testing::shape_a)->x0, 0.0);
  EXPECT_EQ(testing::element_box(doc(), testing::shape_c)->x0, 60.0) << "C was not selected";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);

  app.active_doc_mut().selection = {testing::box_instance};
  ASSERT_TRUE(play("rotate", {click("Transform"), click("Rotate", ui::Role::SpinButton), type("30"), press(ui::Key::Enter),
                              shot("transform_panel")}));
  EXPECT_DOUBLE_EQ(instance().xform.rot, 30.0);
  EXPECT_EQ(instance().xform.sx, 0.5) << "the scale stays";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 2u);

  app.active_doc_mut().selection.clear();
  ASSERT_TRUE(play("info", {click("Info"), hover_stage({5, 5}), shot("info_panel"), check([this](ui::Context&) {
                              ASSERT_TRUE(app.info.probe.has_value());
                              EXPECT_EQ(app.info.probe->second.rgba, (core::Rgba8{200, 40, 40, 255}));
                              ASSERT_TRUE(app.info.pointer.has_value());
                              EXPECT_NEAR(app.info.pointer->x, 5, 1.0);
                            })}));

  core::Document second = testing::panels_document();
  second.name = "Second";
  app.add_document(std::move(second));
  ASSERT_EQ(app.active_index(), 1u);
  ASSERT_TRUE(play("tabs", {shot("classic_tabs"), click("Panels*"), shot("classic_tabs_switched")}));
  EXPECT_EQ(app.active_index(), 0u);
  EXPECT_DOUBLE_EQ(instance().xform.rot, 30.0) << "the first document is shown again as it was";
}

TEST_F(ModernBarsGui, TabsSwitchAndTheNoticeOpensMessages) {
  core::Document second = testing::panels_document();
  second.name = "Second";
  app.add_document(std::move(second));
  app.notice(NoticeLevel::Warn, "Look here");
  ASSERT_TRUE(play("modern tabs", {shot("modern_bars"), click("Panels", ui::Role::Button)}));
  EXPECT_EQ(app.active_index(), 0u);
  ASSERT_TRUE(play("notice", {click("Look here", ui::Role::Button)}));
  ASSERT_TRUE(app.dialog.has_value());
  EXPECT_TRUE(std::holds_alternative<dialog::Messages>(*app.dialog));
  app.dialog.reset();
  app.enter_symbol(testing::box_symbol);
  ASSERT_TRUE(play("breadcrumb", {shot("modern_breadcrumb"), click("\u2b05 Back", ui::Role::Button)}));
  EXPECT_TRUE(app.active_doc().edit_context.is_root());
}

// Every button of the Align panel on its own fresh document, drawn with the application's
// context in a plain panel.
TEST_F(ModernBarsGui, EveryAlignButtonOfThePanel) {
  for (const testing::AlignCase& c : testing::align_cases()) {
    SCOPED_TRACE(std::string(align_op_label(c.op)));
    app.docs.front() = DocSession(testing::panels_document(), std::nullopt);
    app.active = 0;
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
    app.active_doc_mut().selection = {testing::shape_a, testing::shape_b, testing::shape_c};
    const bool done = play_steps("align button", {click(align_name(c.op))}, [this](ui::Context& ctx, ui::WindowFrame&) {
      testing::begin_test_panel(ctx, "align_test", ui::ScreenRect{{20, 20}, {260, 220}});
      Outbox out;
      panels::align_panel(app.feature_context(ctx, out));
      testing::end_test_panel(ctx);
      app.apply_effects(ctx, out.take());
    });
    ASSERT_TRUE(done);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto box = testing::element_box(doc(), std::array{testing::shape_a, testing::shape_b, testing::shape_c}[i]);
      ASSERT_TRUE(box.has_value());
      EXPECT_NEAR(box->x0, c.boxes[i].x0, 1e-6) << i;
      EXPECT_NEAR(box->y1, c.boxes[i].y1, 1e-6) << i;
    }
    EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
  }
}

}  // namespace
}  // namespace kinu::app::strip_gui
