// The Classic library in the studio's Classic workspace, with input through the toolkit's
// hook: its rows by folder, a symbol dragged from the list onto the stage placing an instance
// at the drop point (selected afterwards), a release outside the stage placing nothing, and
// the Up key over the list moving the selection. KINU_LIBRARY_SHOTS names a folder for the
// panel's screenshot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "library_fixture.hpp"
#include "panels_classic/props_rules.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

namespace fx = core::fixture;
using testing::FrameScript;

using testing::centre_of;

const core::SymbolInstance* instance_of(const core::Document& doc, core::SymbolId symbol) {
  for (const auto& e : doc.root.layers.front()->keys.at(0)->elements) {
    if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type); inst && inst->symbol == symbol) return inst;
  }
  return nullptr;
}

struct ClassicLibraryGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_library"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    core::Document doc = fx::scene();  // "Ball" (S30) and the bitmap "picture" (A40)
    testing::add_library_symbol(doc, 60, "Star", "Shapes", core::SymbolKind::Graphic, true);
    testing::add_library_symbol(doc, 61, "Wheel", "Shapes/Round", core::SymbolKind::Graphic, true);
    testing::add_library_symbol(doc, 62, "Walk", "", core::SymbolKind::MovieClip, true);
    doc.next_id = 10000;  // above the symbols' layer ids
    app.add_document(doc);
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  ui::Vec2 screen_of(core::Pt p) const { return stage_to_screen(app.active_doc().view, last_canvas_rect()->min, p); }

  // Opens the Library tab, then from `start` runs `step` each frame until it returns false.
  void with_library(const char* name, const std::function<bool(int frame, ui::Context&, ui::WindowFrame&)>& step,
                    std::function<void(int frame, ui::RawInput&)> input) {
    std::optional<ui::Vec2> tab;
    bool opened = false;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (tab) testing::click_in_frames(frame, in, *tab, 5);
      if (opened && input) input(frame, in);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (frame == 3) {
        const ui::AccessNode* n = ctx.access().find("Library");
        if (n == nullptr) {
          ADD_FAILURE() << "no Library tab";
          return false;
        }
        tab = centre_of(*n);
      }
      if (frame < 10) return true;
      opened = true;
      return frame < 200 && step(frame, ctx, wf);
    };
    run(name, script);
  }
};

TEST_F(ClassicLibraryGui, DraggingASymbolOntoTheStagePlacesAnInstanceAtTheDropPoint) {
  const core::Pt target{200, 150};
  std::optional<ui::Vec2> from, to;
  int pressed_at = 0;
  bool done = false;
  with_library(
      "library drag",
      [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
        if (!from) {
          const ui::AccessNode* star = ctx.access().find("Star", ui::Role::ListBoxOption);
          const ui::AccessNode* folder = ctx.access().find("Shapes (folder)", ui::Role::Button);
          EXPECT_NE(folder, nullptr) << "the folder row";
          if (star == nullptr) {
            ADD_FAILURE() << "no row for Star";
            return false;
          }
          from = centre_of(*star);
          to = screen_of(target);
          pressed_at = frame + 1;
          return true;
        }
        if (frame == pressed_at + 14) {
          const core::Document& doc = app.active_doc().history.document();
          const core::SymbolInstance* placed = instance_of(doc, core::SymbolId{60});
          if (placed == nullptr) {
            ADD_FAILURE() << "no instance of Star on the Ink layer";
            return false;
          }
          EXPECT_NEAR(placed->xform.x, target.x, 1.0);
          EXPECT_NEAR(placed->xform.y, target.y, 1.0);
          EXPECT_EQ(app.active_doc().selection, std::vector<core::ElementId>{placed->id}) << "the new instance is selected";
          EXPECT_EQ(app.library.selection, (library::LibraryItem{library::LibraryItemKind::Symbol, 60}))
              << "the dragged item became the library selection";
          EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u) << "one undo step";
          const auto props = ctx.memory().get<widgets::ClassicPropertiesMemory<panels_classic::PanelContextSnapshot>>(
              ui::make_id(widgets::key::classic_properties_panel));
          EXPECT_TRUE(props && props->tab == widgets::properties_tab_object) << "the properties show Object next";
          if (const char* shots = std::getenv("KINU_LIBRARY_SHOTS")) {
            wf.request_screenshot([path = std::filesystem::path(shots) / "classic_library.png"](ui::WindowImage image) {
              testing::write_png_file(path, image);
            });
          }
          done = true;
          return true;
        }
        return !done || frame < pressed_at + 18;
      },
      [&](int frame, ui::RawInput& in) {
        if (!from || pressed_at == 0) return;
        const int step = frame - pressed_at;
        if (step == 0) in.events.insert(in.events.end(), {testing::move_to(*from), testing::primary(*from, true)});
        // Over several frames, so that the drag starts in the list and the label follows.
        if (step >= 1 && step <= 8) in.events.push_back(testing::move_to(*from + (*to - *from) * (step / 8.0f)));
        if (step == 10) in.events.push_back(testing::primary(*to, false));
      });
  EXPECT_TRUE(done);
}

TEST_F(ClassicLibraryGui, AReleaseOutsideTheStagePlacesNothingAndUpMovesTheSelection) {
  std::optional<ui::Vec2> from, outside;
  int pressed_at = 0;
  std::size_t elements_before = 0;
  bool checked = false;
  with_library(
      "library drop outside",
      [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
        if (!from) {
          const ui::AccessNode* walk = ctx.access().find("Walk", ui::Role::ListBoxOption);
          if (walk == nullptr) {
            ADD_FAILURE() << "no row for Walk";
            return false;
          }
          from = centre_of(*walk);
          // The menu bar, above the stage.
          outside = ui::Vec2{from->x, 8};
          pressed_at = frame + 1;
          elements_before = app.active_doc().history.document().root.layers.front()->keys.at(0)->elements.size();
          return true;
        }
        if (frame == pressed_at + 14) {
          const core::Document& doc = app.active_doc().history.document();
          EXPECT_EQ(doc.root.layers.front()->keys.at(0)->elements.size(), elements_before);
          EXPECT_EQ(app.active_doc().history.undo_steps().size(), 0u);
          EXPECT_EQ(app.library.selection, (library::LibraryItem{library::LibraryItemKind::Symbol, 62}));
        }
        if (frame == pressed_at + 20) {
          // Up over the list: the row before Walk in name order ("picture").
          EXPECT_EQ(app.library.selection, (library::LibraryItem{library::LibraryItemKind::Asset, 40}));
          checked = true;
          return false;
        }
        return true;
      },
      [&](int frame, ui::RawInput& in) {
        if (!from || pressed_at == 0) return;
        const int step = frame - pressed_at;
        if (step == 0) in.events.insert(in.events.end(), {testing::move_to(*from), testing::primary(*from, true)});
        if (step >= 1 && step <= 6) in.events.push_back(testing::move_to(*from + (*outside - *from) * (step / 6.0f)));
        if (step == 8) in.events.push_back(testing::primary(*outside, false));
        if (step == 15) in.events.push_back(testing::move_to(*from));
        if (step == 17) in.events.push_back(testing::key(ui::Key::Up, true));
        if (step == 18) in.events.push_back(testing::key(ui::Key::Up, false));
      });
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace kinu::app
