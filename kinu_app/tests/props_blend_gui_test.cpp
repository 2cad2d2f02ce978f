// The blend row, the tint swatch and Close path in the Classic workspace, with input through the
// toolkit's raw-input hook: two instances of different blend modes show "Mixed" and take the
// mode chosen from the list in one undo step; a tint colour typed into the colour popup of the
// Object tab's Tint swatch becomes the instance's colour effect; the pen path's Close path button
// adds the closed shape. The document is checked after each; with KINU_PROPS_SHOT_DIR set the
// Object tab with the mixed selection and the open list are kept as pictures.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "colour_ui/popup.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::centre_of;

// One frame's work: the events to send next, or none while what it waits for has not shown.
using BlendGuiStep = std::function<std::optional<std::vector<ui::Event>>(ui::Context&, ui::WindowFrame&)>;

// "Ink" (L1) also holds the instances E13 (Multiply, tinted blue at 50 %) and E16 (Screen) of
// the graphic symbol "Ball" on its key at 0.
core::Document blend_gui_document() {
  core::Document doc = core::fixture::scene();
  core::Keyframe& key = core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
  core::SharedElement tinted = core::fixture::instance(13, 30);
  auto& inst = std::get<core::SymbolInstance>(core::shared_element_mut(tinted).type);
  inst.blend = core::BlendMode::Multiply;
  inst.color.mul = {0.5f, 0.5f, 0.5f, 1.0f};
  inst.color.add = {0.0f, 0.0f, 0.5f, 0.0f};
  key.elements.push_back(tinted);
  core::SharedElement screen = core::fixture::instance(16, 30);
  std::get<core::SymbolInstance>(core::shared_element_mut(screen).type).blend = core::BlendMode::Screen;
  key.elements.push_back(screen);
  return doc;
}

struct ClassicBlendGui : testing::WindowTest {
  testing::TempConfigDir config{"props_blend_gui"};
  App app{testing::classic_studio_prefs()};
  std::vector<BlendGuiStep> steps;
  std::size_t done = 0;

  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(blend_gui_document());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    app.tool_state.tool = ToolKind::Selection;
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

  void quiet(int frames) {
    for (int i = 0; i < frames; ++i) steps.push_back([](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{}; });
  }
  // A primary click at the point `where` gives once it gives one.
  void click_at(std::function<std::optional<ui::Vec2>(ui::Context&)> where) {
    auto at = std::make_shared<ui::Vec2>();
    steps.push_back([where = std::move(where), at](ui::Context& ctx, ui::WindowFrame&) -> std::optional<std::vector<ui::Event>> {
      const std::optional<ui::Vec2> p = where(ctx);
      if (!p) return std::nullopt;
      *at = *p;
      return std::vector<ui::Event>{testing::move_to(*p), testing::primary(*p, true)};
    });
    steps.push_back([at](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{testing::primary(*at, false)}; });
    quiet(3);
  }
  // A click on the widget of that exact name (and role) in the accessibility tree.
  void click(std::string name, std::optional<ui::Role> role) {
    click_at([name = std::move(name), role](ui::Context& ctx) -> std::optional<ui::Vec2> {
      const ui::AccessNode* n = ctx.access().find(name, role);
      if (n == nullptr) return std::nullopt;
      return centre_of(*n);
    });
  }
  void send(std::vector<ui::Event> events) {
    for (ui::Event& e : events) steps.push_back([e](ui::Context&, ui::WindowFrame&) { return std::vector<ui::Event>{e}; });
    quiet(3);
  }
  // Replaces the text of the open popup's hex field with `hex` and commits it.
  void type_hex(const char* hex) {
    click("Hex", std::nullopt);
    std::vector<ui::Event> typing{testing::key(ui::Key::End, true), testing::key(ui::Key::End, false)};
    for (int i = 0; i < 8; ++i) {
      typing.push_back(testing::key(ui::Key::Backspace, true));
      typing.push_back(testing::key(ui::Key::Backspace, false));
    }
    typing.insert(typing.end(), {testing::typed(hex), testing::key(ui::Key::Enter, true), testing::key(ui::Key::Enter, false)});
    send(std::move(typing));
  }
  void check(std::function<void(ui::Context&)> look) {
    steps.push_back([look = std::move(look)](ui::Context& ctx, ui::WindowFrame&) {
      look(ctx);
      return std::vector<ui::Event>{};
    });
  }
  // The window's picture, kept under this name in KINU_PROPS_SHOT_DIR when it is set.
  void picture(std::string file) {
    steps.push_back([file](ui::Context&, ui::WindowFrame& wf) {
      wf.request_screenshot([file](ui::WindowImage image) {
        const char* dir = std::getenv("KINU_PROPS_SHOT_DIR");
        if (dir != nullptr) {
          EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / file, image));
        }
      });
      return std::vector<ui::Event>{};
    });
    quiet(2);
  }

  void play(const char* name) {
    testing::FrameScript script;
    std::vector<ui::Event> next;
    int waited = 0;
    script.input = [&](int, ui::RawInput& in) {
      in.events.insert(in.events.end(), next.begin(), next.end());
      next.clear();
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (frame < 4) return true;  // the layout settles
      if (done == steps.size()) return false;
      if (auto events = steps[done](ctx, wf)) {
        next = std::move(*events);
        ++done;
        waited = 0;
      } else if (++waited > 120) {
        return false;
      }
      return true;
    };
    script.max_frames = 2000;
    run(name, script);
    EXPECT_EQ(done, steps.size()) << "step " << done << " never found what it waited for";
  }
};

// The drop-down of the blend row, by its name and role.
const ui::AccessNode* blend_drop_down(ui::Context& ctx) { return ctx.access().find("Blending", ui::Role::ComboBox); }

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
  picture("classic-blend-mixed.png");
  click("Blending", ui::Role::ComboBox);
  check([&](ui::Context& ctx) {
    if (const ui::AccessNode* layer = ctx.access().find("Layer", ui::Role::Button)) layer_enabled = !layer->disabled;
    any_marked = false;
    for (const auto& name : {"Normal", "Multiply", "Screen", "Darken", "Add (Linear Dodge)"}) {
      const ui::AccessNode* n = ctx.access().find(name, ui::Role::Button);
      if (n == nullptr) ADD_FAILURE() << name << " is not in the open list";
      if (n != nullptr && n->toggled == ui::Toggled::True) any_marked = true;
    }
  });
  picture("classic-blend-list.png");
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
  send({testing::key(ui::Key::Escape, true), testing::key(ui::Key::Escape, false)});
  bool closed = false;
  check([&](ui::Context& ctx) { closed = !colour_ui::colour_popup_is_open(ctx); });
  play("tint popup");

  EXPECT_TRUE(open) << "the Tint swatch opened the colour popup";
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->mul, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f})) << "the amount and the alpha kept";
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
  send({testing::key(ui::Key::Escape, true), testing::key(ui::Key::Escape, false)});
  play("stage popup");

  EXPECT_TRUE(open) << "the Stage swatch opened the colour popup";
  EXPECT_EQ(doc().stage.background, (core::Rgba8{0x33, 0x66, 0x99, 0xFF}));
  EXPECT_EQ(steps_after, 1u) << "one undo step";
}

TEST_F(ClassicBlendGui, ThePenPathsClosePathButtonAddsTheClosedShape) {
  app.tool_state.tool = ToolKind::Pen;
  const std::size_t before = doc().root.layers[0]->keys.at(0)->elements.size();
  click("Tool", ui::Role::Button);
  for (const core::Pt p : {core::Pt{100, 100}, core::Pt{300, 100}, core::Pt{300, 250}}) {
    click_at([this, p](ui::Context&) -> std::optional<ui::Vec2> {
      const std::optional<ui::ScreenRect> canvas = last_canvas_rect();
      if (!canvas) return std::nullopt;
      return stage_to_screen(app.active_doc().view, canvas->min, p);
    });
  }
  bool path_line = false, close_enabled = false;
  check([&](ui::Context& ctx) {
    path_line = ctx.access().find("Drawing a path: 3 points.", ui::Role::Label) != nullptr;
    if (const ui::AccessNode* n = ctx.access().find("Close path", ui::Role::Button)) close_enabled = !n->disabled;
  });
  click("Close path", ui::Role::Button);
  play("close path");

  EXPECT_TRUE(path_line) << "three points drawn";
  EXPECT_TRUE(close_enabled);
  EXPECT_FALSE(app.tool_state.pen_path.has_value()) << "the path is done";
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
