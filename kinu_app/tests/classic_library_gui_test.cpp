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
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/view_states.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "library/items.hpp"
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

// Searches the front layer's keyframe 0 and gives the first instance of the symbol, or null. The
// pointer leads into the document passed in, so it must not be kept past an edit.
const core::SymbolInstance* instance_of(const core::Document& doc, core::SymbolId symbol) {
  for (const auto& e : doc.root.layers.front()->keys.at(0)->elements) {
    if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type);
        inst && inst->symbol == symbol)
      return inst;
  }
  return nullptr;
}

struct ClassicLibraryGui : testing::WindowTest {
  // Declared before `app`: members are built in order, so the temporary config directory exists
  // before the App does and is removed after it.
  testing::TempConfigDir config{"classic_library"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    core::Document doc = fx::scene();  // "Ball" (S30) and the bitmap "picture" (A40)
    // Ids 60 to 62 are what the tests look for later. "Shapes" and "Shapes/Round" give a folder
    // inside a folder, while Walk sits at the top level beside the bitmap.
    testing::add_library_symbol(doc, 60, "Star", "Shapes", core::SymbolKind::Graphic, true);
    testing::add_library_symbol(doc, 61, "Wheel", "Shapes/Round", core::SymbolKind::Graphic, true);
    testing::add_library_symbol(doc, 62, "Walk", "", core::SymbolKind::MovieClip, true);
    doc.next_id = 10000;  // above the symbols' layer ids
    app.add_document(doc);
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // Needs the stage to have been drawn at least once, since the canvas rectangle is dereferenced
  // without a check. Steps run by with_library start at frame 10, late enough for that.
  ui::Vec2 screen_of(core::Pt p) const {
    return doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, p);
  }

  // Opens the Library tab, then from `start` runs `step` each frame until it returns false.
  void with_library(const char* name,
                    const std::function<bool(int frame, ui::Context&, ui::WindowFrame&)>& step,
                    std::function<void(int frame, ui::RawInput&)> input) {
    std::optional<ui::Vec2> tab;
    bool opened = false;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (tab) testing::click_in_frames(frame, in, *tab, 5);
      // Held back until the tab has had time to open, so the test's own input cannot mix with the
      // click on the tab. An empty `input` is allowed.
      if (opened && input) input(frame, in);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      // By frame 3 the tab can be found by name; its centre is kept for the click that the input
      // hook makes from frame 5.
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
      // The limit of 200 frames ends a run whose step never finishes. The test then fails on its
      // own `done` or `checked` flag.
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
        // The first call finds the row and fixes both ends of the drag. The input hook does
        // nothing until then, and counts its steps from `pressed_at`.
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
          // The press comes in the next frame. With the row found in frame 10 it falls in frame
          // 11, the moves in 12 to 19, the release in 21 and the checks in 25.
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
          // The drop point went from stage to screen and back again, so it is compared within one
          // unit and not exactly.
          EXPECT_NEAR(placed->xform.x, target.x, 1.0);
          EXPECT_NEAR(placed->xform.y, target.y, 1.0);
          EXPECT_EQ(app.active_doc().selection, std::vector<core::ElementId>{placed->id})
              << "the new instance is selected";
          EXPECT_EQ(app.views().library->selection,
                    (library::LibraryItem{library::LibraryItemKind::Symbol, 60}))
              << "the dragged item became the library selection";
          EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u) << "one undo step";
          // The properties panel's tab is read from the context's memory under the panel's key,
          // with the type the panel stores it as. A missing entry counts as a failure.
          const auto props =
              ctx.memory()
                  .get<widgets::ClassicPropertiesMemory<panels_classic::PanelContextSnapshot>>(
                      ui::make_id(widgets::key::classic_properties_panel));
          EXPECT_TRUE(props && props->tab == widgets::properties_tab_object)
              << "the properties show Object next";
          if (const char* shots = std::getenv("KINU_LIBRARY_SHOTS")) {
            // The path is captured by value because the callback is run with the finished image,
            // after this block has been left.
            wf.request_screenshot([path = std::filesystem::path(shots) /
                                          "classic_library.png"](ui::WindowImage image) {
              testing::write_png_file(path, image);
            });
          }
          done = true;
          return true;
        }
        // After the checks the window is drawn for a few more frames, up to `pressed_at` + 18, so
        // that a requested screenshot can still be taken.
        return !done || frame < pressed_at + 18;
      },
      [&](int frame, ui::RawInput& in) {
        if (!from || pressed_at == 0) return;
        const int step = frame - pressed_at;
        if (step == 0)
          in.events.insert(in.events.end(),
                           {testing::move_to(*from), testing::primary(*from, true)});
        // Over several frames, so that the drag starts in the list and the label follows.
        if (step >= 1 && step <= 8)
          in.events.push_back(testing::move_to(*from + (*to - *from) * (step / 8.0f)));
        // Two frames after the last move, so the pointer has been resting on the target when the
        // button comes up.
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
          // The count is compared instead of looking for Walk, so an element of any kind added by
          // the drop would be noticed.
          elements_before =
              app.active_doc().history.document().root.layers.front()->keys.at(0)->elements.size();
          return true;
        }
        // Six frames after the release. Pressing the row has selected Walk even though nothing was
        // placed, and that selection is where the Up key starts from.
        if (frame == pressed_at + 14) {
          const core::Document& doc = app.active_doc().history.document();
          EXPECT_EQ(doc.root.layers.front()->keys.at(0)->elements.size(), elements_before);
          EXPECT_EQ(app.active_doc().history.undo_steps().size(), 0u);
          EXPECT_EQ(app.views().library->selection,
                    (library::LibraryItem{library::LibraryItemKind::Symbol, 62}));
        }
        // Three frames after Up is pressed and two after it is released, to let the list act on
        // it.
        if (frame == pressed_at + 20) {
          // Up over the list: the row before Walk in name order ("picture").
          EXPECT_EQ(app.views().library->selection,
                    (library::LibraryItem{library::LibraryItemKind::Asset, 40}));
          checked = true;
          return false;
        }
        return true;
      },
      [&](int frame, ui::RawInput& in) {
        if (!from || pressed_at == 0) return;
        const int step = frame - pressed_at;
        if (step == 0)
          in.events.insert(in.events.end(),
                           {testing::move_to(*from), testing::primary(*from, true)});
        if (step >= 1 && step <= 6)
          in.events.push_back(testing::move_to(*from + (*outside - *from) * (step / 6.0f)));
        if (step == 8) in.events.push_back(testing::primary(*outside, false));
        // The drag left the pointer over the menu bar. It has to be back over the list before the
        // key, and this comes after the checks of the drop in step 14, which it must not disturb.
        if (step == 15) in.events.push_back(testing::move_to(*from));
        if (step == 17) in.events.push_back(testing::key(ui::Key::Up, true));
        if (step == 18) in.events.push_back(testing::key(ui::Key::Up, false));
      });
  EXPECT_TRUE(checked);
}

// The item menus of both library panels, opened by a secondary click on a row: their entries
// top to bottom, separators, hover texts and what a click on one does.
template <prefs::WorkspaceKind Workspace>
struct LibraryMenusGui : testing::WindowTest {
  testing::TempConfigDir config{"library_menus"};
  // Comes after `config` for the directory to be there first. prefs() is static and depends just
  // on the template argument, so it can be called while the object is still being built.
  App app{prefs()};
  // The helpers below only queue steps here; nothing is clicked or checked until play() runs them
  // in the order they were added.
  std::vector<testing::Step> steps;

  // The member has the same name as the namespace. That works because the lookup of a name in
  // front of :: ignores functions.
  static prefs::Prefs prefs() { return testing::studio_prefs(Workspace); }
  void SetUp() override {
    testing::WindowTest::SetUp();
    core::Document doc =
        fx::scene();  // "Ball" (S30), the bitmap "picture" (A40, used once) and a clip of A41
    testing::add_library_symbol(doc, 62, "Walk", "", core::SymbolKind::MovieClip, true);
    // The bitmap's asset is copied into a new object before it is changed, so "picture" keeps its
    // own id, name and kind.
    auto beep = std::make_shared<core::Asset>(*doc.assets.at(core::AssetId{40}));
    beep->id = core::AssetId{41};
    beep->name = "beep";
    beep->ext = "wav";
    beep->kind.type = core::AssetKind::Audio{48000, 1, 48000};
    // The map key has to agree with the asset's own id, because the scene's clip refers to the
    // sound as A41.
    doc.assets.emplace(beep->id, beep);
    doc.next_id = 10000;
    app.add_document(doc);
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // A library row: the Classic list's option, or the Modern row whose text begins with the name.
  static const ui::AccessNode* row(ui::Context& ctx, const std::string& name) {
    if (Workspace == prefs::WorkspaceKind::Classic)
      return ctx.access().find(name, ui::Role::ListBoxOption);
    // The three spaces belong to the match: they end the name, so a row for a longer name with the
    // same beginning is not taken for this one.
    const std::string prefix = name + "   ";
    return testing::last_matching(
        ctx, [&](const ui::AccessNode& n) { return n.name && n.name->starts_with(prefix); });
  }
  void click(std::string name) {
    steps.push_back(testing::click_step(
        name, [name](ui::Context& ctx) { return ctx.access().find(name); }, 3));
  }
  // Queues a step that yields no plan until the row shows. Press and release go into separate
  // frames, and three more pass so that the menu is up before the next step looks for its entries.
  void open_menu(std::string name) {
    steps.push_back(
        {"a secondary click on " + name,
         [name](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* n = row(ctx, name);
           if (n == nullptr) return std::nullopt;
           const ui::Vec2 at = centre_of(*n);
           return testing::StepPlan{}
               .then({testing::move_to(at), testing::secondary(at, true)})
               .then({testing::secondary(at, false)})
               .after(3);
         }});
  }
  // Needed between two menus: the open one has to go before the next row is clicked, or its
  // entries could be found in place of the new ones.
  void escape() {
    steps.push_back({"Escape", [](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{}.key(ui::Key::Escape).after(3));
                     }});
  }
  // The entries shown from top to bottom; a gap of more than a row between two is a separator.
  void expect_entries(std::vector<std::string> names) {
    steps.push_back(testing::check_step(
        [names](ui::Context& ctx) {
          constexpr double separator_least = 6;
          std::vector<std::string> shown;
          // Still 0 for the first entry, so its gap is just its distance from the top of the
          // window. The separator test therefore skips it while `shown` is empty.
          double last_bottom = 0;
          double row_height = 0;
          for (const std::string& name : names) {
            // Taken on trust here and tested against the gap before the next entry, so a "-" has
            // to stand between two names.
            if (name == "-") {
              shown.push_back("-");
              continue;
            }
            const ui::AccessNode* n = testing::last_named(
                ctx, name, [](const ui::AccessNode& a) { return a.role == ui::Role::Button; });
            if (n == nullptr) {
              ADD_FAILURE() << "no entry " << name;
              return;
            }
            // Rows follow each other within a few points; a separator line takes more.
            const double gap = n->bounds.top - last_bottom;
            // With the last row ending at 100, a next row at 103 leaves a gap of 3 and passes,
            // while one at 109 leaves 9, more than 6, and adds a "-" here. An unlisted entry
            // between two rows leaves a wide gap as well.
            if (!shown.empty() && shown.back() != "-" && row_height > 0 && gap > separator_least)
              shown.push_back("-");
            // The opposite case: a separator was listed, but the two rows are as close as ordinary
            // neighbours.
            if (!shown.empty() && shown.back() == "-" && gap <= separator_least)
              ADD_FAILURE() << "no separator before " << name;
            // Half a point of overlap is allowed for rounding; an entry higher up than the one
            // before it gives a clearly negative gap.
            EXPECT_GE(gap, -0.5) << name << " comes after the entry before it";
            row_height = n->bounds.bottom - n->bounds.top;
            last_bottom = n->bounds.bottom;
            shown.push_back(name);
          }
          // A missing entry has already returned above, so the two lists can differ only by a "-"
          // added for a gap that the caller did not list.
          EXPECT_EQ(shown, names);
        },
        1));
  }
  void check(std::function<void(ui::Context&)> f) {
    steps.push_back(testing::check_step(std::move(f), 1));
  }
  // Takes the queued steps with it, so it is called once, after the last one has been added. True
  // means that the whole script was played.
  bool play(const char* name) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    // Several menus are opened in one run, each with waits between its steps; the bound still ends
    // a run in which a widget never appears.
    script.max_frames = 1200;
    return run_steps(name, script).all(script);
  }
  // Looked up anew on each call, so after play() it shows the document with the menu's edits in
  // it.
  const core::Document& doc() const { return app.active_doc().history.document(); }
};

using ClassicLibraryMenus = LibraryMenusGui<prefs::WorkspaceKind::Classic>;
using ModernLibraryMenus = LibraryMenusGui<prefs::WorkspaceKind::Modern>;

TEST_F(ClassicLibraryMenus, EntriesOfEachKindInTheClassicWording) {
  click("Library");
  open_menu("picture");
  expect_entries({"Place on Stage", "Relink\u2026", "-", "Rename\u2026", "Move to Folder\u2026",
                  "-", "Delete"});
  check([](ui::Context& ctx) {
    const ui::AccessNode* del = testing::last_named(
        ctx, "Delete", [](const ui::AccessNode& a) { return a.role == ui::Role::Button; });
    // An ASSERT inside a lambda leaves the lambda alone. It protects the lines below from a null
    // pointer, while the script goes on with its next step.
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(del->disabled) << "the bitmap is used once";
    EXPECT_EQ(del->description,
              std::optional<std::string>("Used 1 time(s); delete or swap those uses first."));
  });
  escape();
  open_menu("beep");
  expect_entries({"Place on Audio Layer", "Relink\u2026", "-", "Rename\u2026"});
  escape();
  open_menu("Walk");
  expect_entries({"Edit", "Place on Stage", "Duplicate", "Change Type to Graphic", "-",
                  "Rename\u2026", "Move to Folder\u2026", "-", "Delete"});
  check([](ui::Context& ctx) {
    const ui::AccessNode* del = testing::last_named(
        ctx, "Delete", [](const ui::AccessNode& a) { return a.role == ui::Role::Button; });
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->disabled) << "the symbol is not used";
    // A symbol has no source file to relink. The search covers the whole access tree, which works
    // because the bitmap's and the sound's menus were closed with Escape.
    EXPECT_EQ(ctx.access().find("Relink\u2026"), nullptr);
    const ui::AccessNode* kind = ctx.access().find("Change Type to Graphic");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->description,
              std::optional<std::string>("Changes the symbol for every instance"));
  });
  // Walk's menu is still open, as no Escape was queued after the check.
  click("Change Type to Graphic");
  ASSERT_TRUE(play("classic library menus"));
  // Walk was added as a movie clip, so Graphic here proves that the click reached the document.
  EXPECT_EQ(doc().symbols.at(core::SymbolId{62})->kind, core::SymbolKind::Graphic);
}

TEST_F(ModernLibraryMenus, EveryEntryEnabledInTheModernWording) {
  open_menu("picture");
  // With no "-" in the list, a gap of more than 6 points between any two entries fails the test,
  // so this also checks that the Modern menu has no separators.
  expect_entries({"Place on stage / audio layer", "Relink\u2026", "Rename\u2026",
                  "Move to folder\u2026", "Delete"});
  check([](ui::Context& ctx) {
    const ui::AccessNode* del = testing::last_named(
        ctx, "Delete", [](const ui::AccessNode& a) { return a.role == ui::Role::Button; });
    ASSERT_NE(del, nullptr);
    // The same bitmap, used once, has its Delete disabled in the Classic menu.
    EXPECT_FALSE(del->disabled) << "whatever the use count";
  });
  escape();
  open_menu("Walk");
  expect_entries({"Place on stage", "Edit", "Duplicate", "Toggle Graphic / Movie clip",
                  "Rename\u2026", "Move to folder\u2026", "Delete"});
  // The wording names both kinds and the entry switches to the other one; from a movie clip that
  // is Graphic, the same result as in the Classic test.
  click("Toggle Graphic / Movie clip");
  ASSERT_TRUE(play("modern library menus"));
  EXPECT_EQ(doc().symbols.at(core::SymbolId{62})->kind, core::SymbolKind::Graphic);
}

}  // namespace
}  // namespace kinu::app
