// The blend row, the tint swatch and Close path in the Classic workspace, with input through the
// toolkit's raw-input hook: two instances of different blend modes show "Mixed" and take the
// mode chosen from the list in one undo step; a tint colour typed into the colour popup of the
// Object tab's Tint swatch becomes the instance's colour effect; the pen path's Close path button
// adds the closed shape. The document is checked after each; with KINU_PROPS_SHOT_DIR set the
// Object tab with the mixed selection and the open list are kept as pictures.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/view_states.hpp"
#include "colour_ui/popup.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

// "Ink" (L1) also holds the instances E13 (Multiply, tinted blue at 50 %) and E16 (Screen) of
// the graphic symbol "Ball" on its key at 0.
core::Document blend_gui_document() {
  core::Document doc = core::fixture::scene();
  core::Keyframe& key =
      core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
  core::SharedElement tinted = core::fixture::instance(13, 30);
  auto& inst = std::get<core::SymbolInstance>(core::shared_element_mut(tinted).type);
  inst.blend = core::BlendMode::Multiply;
  inst.color.mul = {0.5f, 0.5f, 0.5f, 1.0f};
  inst.color.add = {0.0f, 0.0f, 0.5f, 0.0f};
  key.elements.push_back(tinted);
  core::SharedElement screen = core::fixture::instance(16, 30);
  std::get<core::SymbolInstance>(core::shared_element_mut(screen).type).blend =
      core::BlendMode::Screen;
  key.elements.push_back(screen);
  return doc;
}

struct ClassicBlendGui : testing::WindowTest {
  testing::TempConfigDir config{"props_blend_gui"};
  App app{testing::classic_studio_prefs()};
  std::vector<testing::Step> steps;

  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(blend_gui_document());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }

  const core::Document& doc() const { return app.active_doc().history.document(); }
  const core::Element* element(std::uint64_t id) const {
    for (const auto& e : doc().root.layers[0]->keys.at(0)->elements) {
      if (e->id() == core::ElementId{id}) return e.get();
    }
    return nullptr;
  }
  const core::SymbolInstance& instance(std::uint64_t id) const {
    static const core::SymbolInstance none;
    const core::Element* e = element(id);
    if (e == nullptr) ADD_FAILURE() << "no instance " << id;
    return e != nullptr ? std::get<core::SymbolInstance>(e->type) : none;
  }
  std::size_t undo_steps() const { return app.active_doc().history.undo_steps().size(); }

  // A primary click at the point `where` gives once it gives one.
  void click_at(std::function<std::optional<ui::Vec2>(ui::Context&)> where) {
    steps.push_back({"a click",
                     [where = std::move(where)](
                         ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const std::optional<ui::Vec2> p = where(ctx);
                       if (!p) return std::nullopt;
                       return testing::StepPlan{}.click(*p).after(3);
                     }});
  }
  // A click on the widget of that exact name (and role) in the accessibility tree.
  void click(std::string name, std::optional<ui::Role> role) {
    steps.push_back(testing::click_step(
        name, [name, role](ui::Context& ctx) { return ctx.access().find(name, role); }, 3));
  }
  void press(ui::Key k) {
    steps.push_back({"a key", [k](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{}.key(k).after(3));
                     }});
  }
  // Replaces the text of the open popup's hex field with `hex` and commits it.
  void type_hex(const char* hex) {
    click("Hex", std::nullopt);
    steps.push_back(
        {std::string("typing ") + hex, [hex = std::string(hex)](ui::Context&, ui::WindowFrame&) {
           testing::StepPlan plan;
           plan.key(ui::Key::End);
           for (int i = 0; i < 8; ++i) plan.key(ui::Key::Backspace);
           return std::optional(plan.then({testing::typed(hex)}).key(ui::Key::Enter).after(3));
         }});
  }
  void check(std::function<void(ui::Context&)> look) {
    steps.push_back(testing::check_step(std::move(look), 1));
  }
  // The window's picture, kept under this name in KINU_PROPS_SHOT_DIR when it is set.
  void picture(std::string name) {
    steps.push_back(testing::shot_step("KINU_PROPS_SHOT_DIR", std::move(name), 2));
  }

  void play(const char* name) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.max_frames = 2000;
    EXPECT_TRUE(run_steps(name, script).all(script)) << "every step found what it waited for";
  }
};

// The drop-down of the blend row, by its name and role.
const ui::AccessNode* blend_drop_down(ui::Context& ctx) {
  return ctx.access().find("Blending", ui::Role::ComboBox);
}

TEST_F(ClassicBlendGui, TwoInstancesOfDifferentModesShowMixedAndTakeTheChosenMode) {
  app.active_doc_mut().selection = {core::ElementId{13}, core::ElementId{16}};
  std::optional<std::string> shown_before, shown_after;
  bool blend_label = false, drop_down_enabled = false, layer_enabled = false, any_marked = true;
  check([&](ui::Context& ctx) {
    if (const ui::AccessNode* n = blend_drop_down(ctx)) {
      shown_before = n->value;
      drop_down_enabled = !n->disabled;
    }
    blend_label = ctx.access().find("Blend", ui::Role::Label) != nullptr;
  });
  picture("classic-blend-mixed");
  click("Blending", ui::Role::ComboBox);
  check([&](ui::Context& ctx) {
    if (const ui::AccessNode* layer = ctx.access().find("Layer", ui::Role::Button))
      layer_enabled = !layer->disabled;
    any_marked = false;
    for (const auto& name : {"Normal", "Multiply", "Screen", "Darken", "Add (Linear Dodge)"}) {
      const ui::AccessNode* n = ctx.access().find(name, ui::Role::Button);
      if (n == nullptr) ADD_FAILURE() << name << " is not in the open list";
      if (n != nullptr && n->toggled == ui::Toggled::True) any_marked = true;
    }
  });
  picture("classic-blend-list");
  click("Screen", ui::Role::Button);
  std::size_t steps_after = 0;
  bool list_closed = false;
  check([&](ui::Context& ctx) {
    steps_after = undo_steps();
    if (const ui::AccessNode* n = blend_drop_down(ctx)) shown_after = n->value;
    list_closed = ctx.access().find("Luminosity", ui::Role::Button) == nullptr;
  });
  play("blend mixed");

  EXPECT_EQ(shown_before, "Mixed");
  EXPECT_TRUE(drop_down_enabled);
  EXPECT_TRUE(blend_label) << "the Classic row is labelled \"Blend\"";
  EXPECT_TRUE(layer_enabled) << "Layer is offered when every target is an instance";
  EXPECT_FALSE(any_marked) << "a mixed selection marks no entry";
  EXPECT_EQ(instance(13).blend, core::BlendMode::Screen);
  EXPECT_EQ(instance(16).blend, core::BlendMode::Screen);
  EXPECT_EQ(steps_after, 1u) << "one undo step for both";
  EXPECT_EQ(shown_after, "Screen");
  EXPECT_TRUE(list_closed) << "a choice closes the list";
  EXPECT_EQ(instance(13).color.add[2], 0.5f) << "the rest of the instance as it was";
  app.active_doc_mut().undo();
  EXPECT_EQ(instance(13).blend, core::BlendMode::Multiply);
  EXPECT_EQ(instance(16).blend, core::BlendMode::Screen);
}

TEST_F(ClassicBlendGui, ATintColourPickedInThePopupBecomesTheColourEffect) {
  app.active_doc_mut().selection = {core::ElementId{13}};
  click("Tint color", ui::Role::ColorWell);
  bool open = false;
  check([&](ui::Context& ctx) { open = colour_ui::colour_popup_is_open(ctx); });
  type_hex("#FF0000");
  std::optional<core::ColorFx> picked;
  std::size_t steps_after = 0;
  check([&](ui::Context&) {
    picked = instance(13).color;
    steps_after = undo_steps();
  });
  press(ui::Key::Escape);
  bool closed = false;
  check([&](ui::Context& ctx) { closed = !colour_ui::colour_popup_is_open(ctx); });
  play("tint popup");

  EXPECT_TRUE(open) << "the Tint swatch opened the colour popup";
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->mul, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}))
      << "the amount and the alpha kept";
  EXPECT_EQ(picked->add, (std::array<float, 4>{0.5f, 0.0f, 0.0f, 0.0f})) << "red at 50 %";
  EXPECT_EQ(steps_after, 1u) << "one undo step";
  EXPECT_TRUE(closed);
  EXPECT_EQ(instance(13).blend, core::BlendMode::Multiply) << "the rest of the instance as it was";
  EXPECT_EQ(app.active_doc().selection, (std::vector<core::ElementId>{core::ElementId{13}}));
}

// The Doc tab's Stage swatch opens the same colour popup, and a colour typed there becomes the
// stage's background as one step.
TEST_F(ClassicBlendGui, TheDocTabsStageSwatchSetsTheBackgroundThroughThePopup) {
  app.active_doc_mut().selection.clear();
  click("Doc", ui::Role::Button);
  click("Stage color", ui::Role::ColorWell);
  bool open = false;
  check([&](ui::Context& ctx) { open = colour_ui::colour_popup_is_open(ctx); });
  type_hex("#336699");
  std::size_t steps_after = 0;
  check([&](ui::Context&) { steps_after = undo_steps(); });
  press(ui::Key::Escape);
  play("stage popup");

  EXPECT_TRUE(open) << "the Stage swatch opened the colour popup";
  EXPECT_EQ(doc().stage.background, (core::Rgba8{0x33, 0x66, 0x99, 0xFF}));
  EXPECT_EQ(steps_after, 1u) << "one undo step";
}

TEST_F(ClassicBlendGui, ThePenPathsClosePathButtonAddsTheClosedShape) {
  app.views().tool_state.tool = tools::ToolKind::Pen;
  const std::size_t before = doc().root.layers[0]->keys.at(0)->elements.size();
  click("Tool", ui::Role::Button);
  for (const core::Pt p : {core::Pt{100, 100}, core::Pt{300, 100}, core::Pt{300, 250}}) {
    click_at([this, p](ui::Context&) -> std::optional<ui::Vec2> {
      const std::optional<ui::ScreenRect> canvas = doc::last_canvas_rect();
      if (!canvas) return std::nullopt;
      return doc::stage_to_screen(app.active_doc().view, canvas->min, p);
    });
  }
  bool path_line = false, close_enabled = false;
  check([&](ui::Context& ctx) {
    path_line = ctx.access().find("Drawing a path: 3 points.", ui::Role::Label) != nullptr;
    if (const ui::AccessNode* n = ctx.access().find("Close path", ui::Role::Button))
      close_enabled = !n->disabled;
  });
  click("Close path", ui::Role::Button);
  play("close path");

  EXPECT_TRUE(path_line) << "three points drawn";
  EXPECT_TRUE(close_enabled);
  EXPECT_FALSE(app.views().tool_state.pen_path.has_value()) << "the path is done";
  EXPECT_EQ(undo_steps(), 1u);
  const core::ElementList& elements = doc().root.layers[0]->keys.at(0)->elements;
  ASSERT_GT(elements.size(), before);
  bool closed_shape = false;
  for (std::size_t i = before; i < elements.size(); ++i) {
    if (const auto* shape = std::get_if<core::VectorPath>(&elements[i]->type)) {
      closed_shape = closed_shape || (shape->contours.size() == 1 && shape->contours[0].closed &&
                                      shape->contours[0].nodes.size() == 3);
    }
  }
  EXPECT_TRUE(closed_shape) << "a closed shape of the three points";
}

}  // namespace
}  // namespace kinu::app
