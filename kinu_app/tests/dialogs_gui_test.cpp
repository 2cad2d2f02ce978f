// The dialogs in the studio's own frames, driven through the raw-input hook: each is opened by
// its action, a field changed and confirmed, and what it changed checked in the document or the
// preferences; Escape and Cancel change nothing. Unsaved Changes acts on the session it was opened
// for, wherever its tab went. With KINU_DIALOG_SHOTS set, each dialog is also saved as a picture.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "../../kinu_io/tests/project_fixture.hpp"
#include "../../kinu_io/tests/wav_file.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "archive/fs.hpp"
#include "archive/open.hpp"
#include "archive/recovery.hpp"
#include "archive/save.hpp"
#include "classic/blend_modes.hpp"
#include "classic/look.hpp"
#include "library/items.hpp"
#include "tools/tool_state.hpp"
#include "widgets/ui_state.hpp"
#include "dialogs/symbols.hpp"
#include "env_var.hpp"
#include "export/process.hpp"
#include "export/tools.hpp"
#include "file_dialog/file_dialog.hpp"
#include "png_file.hpp"
#include "ui/displays.hpp"
#include "pointers/pen_queue.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

using testing::centre_of;

// The last widget of that name in drawing order that takes clicks or the focus (a field, not its
// label; the dialog's, drawn after the workspace's).
const ui::AccessNode* last_control(ui::Context& ctx, std::string_view name,
                                   std::optional<ui::Role> role = std::nullopt) {
  // Labels often carry the same name as their field, so the filter keeps nodes that can be focused
  // or clicked. With no role given any role passes; with one given the node has to match it too.
  return testing::last_named(ctx, name, [role](const ui::AccessNode& n) {
    return (n.focusable || n.clickable) && (!role || n.role == *role);
  });
}

// Both flags are set together, so a synthetic chord reads as the shortcut modifier whichever of
// the two the receiving code tests.
ui::Modifiers ctrl() {
  ui::Modifiers m;
  m.ctrl = m.command = true;
  return m;
}

// One step of a dialog run: an action run, a click on a named widget (once it shows), text
// typed into what has the focus (its old text selected first), keys, or a check.
struct DialogStep {
  // as_step looks at the fields in a fixed order: action, then check, then shot, then the input
  // fields. A step that sets an action and a click would run the action alone, so the four kinds
  // are kept in separate steps.
  std::optional<actions::MenuCommand> action;
  // Empty means no click: the text or keys then go to whatever already has the focus.
  std::string click;
  // Narrows the search for the clicked widget; nullopt accepts any role.
  std::optional<ui::Role> role;
  // When set, even to an empty string, the old text is selected and replaced. Setting it also
  // makes the lookup go through last_control, so that the click lands on the field and not on its
  // label.
  std::optional<std::string> type;
  // Pressed in this order, after the click and the typed text of the same step.
  std::vector<std::pair<ui::Key, ui::Modifiers>> keys;
  // Runs inside a frame, with the widgets of that moment reachable through the context. It may
  // also change the application, which several tests use to set up their next half.
  std::function<void(ui::Context&)> check;
  std::string shot;   // a picture of the window, named so
  bool last = false;  // the last widget of that name (the dialog's own, drawn after the workspace)
};

// The command runs directly through App::run_action, so no menu has to be opened and no shortcut
// has to be bound for it.
DialogStep action(actions::MenuCommand a) { return DialogStep{.action = a}; }
// The role defaults to Button, so text that merely reads like a button is not hit. Check boxes and
// other controls, such as "Dark theme", need std::nullopt here.
DialogStep click(std::string name, std::optional<ui::Role> role = ui::Role::Button) {
  return DialogStep{.click = std::move(name), .role = role};
}
// A click into the field, its text replaced by `text`, then Enter.
DialogStep type_into(std::string name, std::string text) {
  // The role is left open because a text field and a numeric field need not share one. Enter
  // commits the field; the tests then still click the dialog's own button, so the dialog is
  // expected to stay open after it.
  return DialogStep{.click = std::move(name),
                    .role = std::nullopt,
                    .type = std::move(text),
                    .keys = {{ui::Key::Enter, {}}}};
}
// Without a click in the step, the key goes to whatever holds the focus at that moment, or to the
// dialog itself, as Escape does.
DialogStep press(ui::Key k, ui::Modifiers m = {}) { return DialogStep{.keys = {{k, m}}}; }
DialogStep check(std::function<void(ui::Context&)> f) { return DialogStep{.check = std::move(f)}; }
DialogStep shot(std::string name) { return DialogStep{.shot = std::move(name)}; }

// The fixture owns one App for the whole test, while windows come and go with each play call.
// Members are built in declaration order, so the configuration folder and the data folder variable
// are in place before the App is made, and they are undone only after it has been destroyed. Keep
// `owned` below them.
struct DialogsGui : testing::WindowTest {
  testing::TempConfigDir config{"dialogs_gui"};
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kinu-dialogs-" + std::to_string(::getpid()));
  // Takes its value from `dir`, so it has to stay declared after it.
  testing::EnvVar data{"KINU_DATA_DIR", dir.c_str()};
  std::unique_ptr<App> owned = std::make_unique<App>(testing::modern_studio_prefs());
  // A plain view of `owned`. It dangles once a test resets `owned`, as the recovery test does, and
  // must not be used from there on.
  App* app = owned.get();
  // Read when play_steps builds its script, so a test that wants a lower window sets it before
  // playing.
  int window_height = 960;

  // The base class goes first. The folder is then emptied before it is made, because a process id
  // can come round again and leave files of an earlier run under the same name.
  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    app->add_document(scene());
    // The layer and the tool are fixed here so that tests can select elements 10 and 11 and
    // convert them without first clicking in the workspace.
    app->active_doc_mut().active_layer_id = core::LayerId{1};
    app->views().tool_state.tool = tools::ToolKind::Selection;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A document a project file can hold (the scene's asset has no real content).
  static core::Document plain(const char* name) {
    // 320 by 240 at 24/1 frames per second; the saved file test compares against these numbers
    // after its undo.
    return core::Document::create(name, 320, 240, 24, 1);
  }

  static core::Document scene() {
    core::Document doc = core::fixture::scene();
    // Removing index 1 moves the later layers down by one, while index 0 stays put. Tests that
    // look into root.layers[0] rely on that.
    doc.root.layers.erase(doc.root.layers.begin() +
                          1);  // no raster layer: its content cannot become a symbol
    return doc;
  }

  // One step of the run: an action waits six frames for the window it opens to settle, a check
  // four for a dialog it opened; input steps plan their events over the next frames.
  testing::Step as_step(DialogStep step) {
    // Turns the description into something the script runner can play. The command is copied into
    // the closure, since `step` ends with this call while the closure runs frames later.
    if (step.action) {
      return {"an action", [this, a = *step.action](ui::Context& ctx, ui::WindowFrame&) {
                app->run_action(a, &ctx);
                return std::optional(testing::StepPlan{.wait = 7});
              }};
    }
    // The check is moved out of the step, and the step is not used again on this path.
    if (step.check) return testing::check_step(std::move(step.check), 5);
    if (!step.shot.empty()) return testing::shot_step("KINU_DIALOG_SHOTS", step.shot, 2);
    // The label is built from step.click before the closure moves the step away. Elements of a
    // braced list are evaluated left to right, so this order is guaranteed; swapping the two would
    // read a moved-from string.
    return {step.click.empty() ? std::string("keys") : "a click on '" + step.click + "'",
            [step = std::move(step)](ui::Context& ctx,
                                     ui::WindowFrame&) -> std::optional<testing::StepPlan> {
              testing::StepPlan plan;
              if (!step.click.empty()) {
                // Typed steps and those marked `last` take the last matching control, which
                // belongs to the dialog because it is drawn after the workspace. A plain click
                // uses the ordinary search by name and role.
                const ui::AccessNode* node = step.type || step.last
                                                 ? last_control(ctx, step.click, step.role)
                                                 : ctx.access().find(step.click, step.role);
                // Returning nothing means the widget is not there yet, so the step is tried again
                // in a later frame and counts as stuck only when the script's patience runs out.
                if (node == nullptr) return std::nullopt;
                // The centre is taken from this frame's layout, which is why the action steps wait
                // for a new window to settle before the next step looks for anything.
                plan.click(centre_of(*node));
              }
              if (step.type) {
                // The field takes the keys from the frame after the click's release.
                plan.idle(1).key(ui::Key::A, ctrl()).then({testing::typed(*step.type)}).idle(1);
              }
              // The keys come after the text, so in type_into the Enter confirms what has just
              // been typed.
              for (const auto& [k, m] : step.keys) plan.key(k, m);
              // Three further frames let the dialog react and be laid out again before the next
              // step looks at it.
              return plan.after(3);
            }};
  }

  // Plays the steps, each once the one before has had its frames; false when a widget never showed.
  bool play(const char* name, std::vector<DialogStep> steps) {
    // The conversion keeps the order and consumes the descriptions; the closures own what they
    // need from then on.
    std::vector<testing::Step> script_steps;
    for (DialogStep& step : steps) script_steps.push_back(as_step(std::move(step)));
    return play_steps(name, std::move(script_steps));
  }
  // The same run for steps built by hand, such as wheel turns, key chords and pictures, which
  // DialogStep cannot describe. Tests mix both by passing their DialogSteps through as_step.
  bool play_steps(const char* name, std::vector<testing::Step> steps) {
    testing::StepScript script;
    script.steps = std::move(steps);
    // Latches once the application has asked to exit. The draw function then returns false, which
    // ends the window; this is how the Quit tests finish without a closing step of their own.
    bool closed = false;
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      closed = closed || app->services().exiting;
      return !closed;
    };
    // The limit on waiting for a widget that has not shown yet.
    script.patience = 300;
    script.height = window_height;
    const testing::StepsPlayed played = run_steps(name, script);
    // Reported apart from the return value, so that a step that never got its widget fails the
    // test even where the caller treats the result loosely.
    EXPECT_FALSE(played.stuck);
    return played.all(script);
  }

  // Polls the background job for up to 4 s; true once it has ended.
  bool job_ended() {
    // 400 rounds of 10 ms make the 4 seconds. After play has returned no frame runs, so nothing
    // else would poll the job and it would stay set however long one waited.
    for (int i = 0; i < 400 && app->jobs().job; ++i) {
      app->poll_job();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !app->jobs().job.has_value();
  }

  // Looked up afresh at each call, because the active tab can change in the middle of a run. Do
  // not keep the reference across a step that opens or closes a document.
  const core::Document& doc() const { return app->active_doc().history.document(); }
  // False when no dialog is open: the title is asked for only after the optional is known to hold
  // one.
  bool showing(const char* title) const {
    return app->dialogs().dialog && dialogs::dialog_title(*app->dialogs().dialog) == title;
  }
};

// Two runs of the same dialog: the first corrects a rejected value and applies, the second is
// abandoned with Escape. The undo list tells them apart, as it must hold exactly one entry at the
// end.
TEST_F(DialogsGui, DocumentSettingsAppliesOneUndoStepAndEscapeChangesNothing) {
  ASSERT_TRUE(play(
      "docset",
      {
          action(actions::ActionId::DocumentSettings),
          check([&](ui::Context&) { EXPECT_TRUE(showing("Document Settings")); }),
          type_into("Stage width", "800"),
          type_into("Frame rate", "0"),
          check([&](ui::Context& ctx) {
            // The typed 0 is read as the fraction 0/1, hence both numbers in the message. The
            // message sits in the dialog, which stays open so that the next step can type a valid
            // rate.
            EXPECT_NE(ctx.access().find(
                          "invalid frame rate 0/1: numerator and denominator must be positive"),
                      nullptr);
          }),
          shot("document_settings_modern"),
          type_into("Frame rate", "30"),
          click("Apply"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            // 800 was typed before the bad frame rate, so this also shows that the rejected field
            // did not cost the other one its value.
            EXPECT_EQ(doc().stage.width, 800u);
            EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
            // Guards the back() on the next line. An ASSERT inside a lambda leaves that lambda
            // only; the run goes on to the later steps.
            ASSERT_FALSE(app->active_doc().history.undo_steps().empty());
            EXPECT_EQ(app->active_doc().history.undo_steps().back().label, "Document Settings");
          }),
          action(actions::ActionId::DocumentSettings),
          type_into("Stage height", "100"),
          press(ui::Key::Escape),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            // 480 is the height of the fixture's scene; the 100 typed before Escape must not have
            // reached it.
            EXPECT_EQ(doc().stage.height, 480u);
            // Still the single step from the first half, so the cancelled dialog recorded nothing,
            // not even an empty change.
            EXPECT_EQ(app->active_doc().history.undo_steps().size(), 1u);
          }),
      }));
}

// In the Classic frame, typed into its own fields: the new stage and frame rate reach the file
// that Save As writes, and undoing the one step gives the old stage back.
TEST_F(DialogsGui, ClassicDocumentSettingsReachTheSavedFile) {
  // The fixture's scene cannot be written to a project file, so it is replaced by a plain document
  // before anything is saved.
  app->documents().docs.clear();
  app->add_document(plain("Scene"));
  // The preference is written directly instead of through the Preferences dialog, so the keymap
  // has to be rebuilt by hand to follow the workspace.
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  const auto project = dir / "settings.kinu";
  // The hook stands in for the system's file chooser and answers with this path at once. It
  // captures a local by reference, so it has to be removed before the test function returns.
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        return std::vector<std::filesystem::path>{project};
      });
  // The result is kept and asserted after the hook has been removed. Asserting here would return
  // early on a failure and leave the hook in place, pointing at a local that is gone.
  const bool played =
      play("docset_saved", {
                               action(actions::ActionId::DocumentSettings),
                               type_into("Stage width", "800"),
                               type_into("Stage height", "600"),
                               type_into("Frame rate", "30000/1001"),
                               click("Apply"),
                               check([&](ui::Context& ctx) {
                                 // The dialog has to be closed and its one step recorded before
                                 // the save runs, since Save As writes the document as it stands
                                 // at this moment.
                                 EXPECT_FALSE(app->dialogs().dialog.has_value());
                                 EXPECT_EQ(app->active_doc().history.undo_steps().size(), 1u);
                                 app->run_action(actions::ActionId::SaveAs, &ctx);
                               }),
                           });
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(played);
  const auto saved = io::open_project(project);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->document.stage.width, 800u);
  EXPECT_EQ(saved->document.stage.height, 600u);
  // The rate is kept as the exact fraction that was typed, not as a rounded 29.97.
  EXPECT_EQ(saved->document.stage.fps, (core::Fps{30000, 1001}));
  // undo() returns the label of the step it took back. One call restores the width and the rate
  // together, which shows that they were stored as one change.
  EXPECT_EQ(app->active_doc_mut().history.undo(), std::optional<std::string>("Document Settings"));
  EXPECT_EQ(doc().stage.width, 320u);
  EXPECT_EQ(doc().stage.fps, (core::Fps{24, 1}));
}

// The Background button is the colour button of the chrome: in the Classic one it opens the
// Classic colour popup, whose colour a pick then sets.
TEST_F(DialogsGui, ClassicDocumentSettingsBackgroundOpensTheClassicColourPopup) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  ASSERT_TRUE(play("docset_classic_colour",
                   {
                       action(actions::ActionId::DocumentSettings),
                       DialogStep{.click = "Color", .role = ui::Role::ColorWell, .last = true},
                       check([&](ui::Context& ctx) {
                         // Both must hold at once: the popup opens on top of the dialog and does
                         // not replace it.
                         EXPECT_TRUE(showing("Document Settings"));
                         EXPECT_TRUE(widgets::colour_popup_open(ctx));
                       }),
                       shot("document_settings_classic_colour"),
                   }));
}

// The same colour button in the other dialog that has a Background. The workspace may hold colour
// wells named "Color" too, hence the step marked `last`.
TEST_F(DialogsGui, ClassicNewDocumentBackgroundOpensTheClassicColourPopup) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  ASSERT_TRUE(play("newdoc_classic_colour",
                   {
                       action(actions::ActionId::NewDocument),
                       DialogStep{.click = "Color", .role = ui::Role::ColorWell, .last = true},
                       check([&](ui::Context& ctx) {
                         EXPECT_TRUE(showing("New Document"));
                         EXPECT_TRUE(widgets::colour_popup_open(ctx));
                       }),
                       shot("new_document_classic_colour"),
                   }));
}

// At a height of 480 the rows of the dialog do not fit. The wheel has to bring the last one into
// view, and it must come to rest above the buttons and not behind them.
TEST_F(DialogsGui, ClassicNewDocumentDetailsScrollAboveTheButtonsOnALowScreen) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  window_height = 480;
  // Where the Swap W/H button shows, and whether that is all of it and clear of the buttons.
  const auto swap_clear = [](ui::Context& ctx) {
    // Returns false when either button is absent, so the scrolling loop carries on and the final
    // check fails instead of passing on nothing.
    const ui::AccessNode* swap = last_control(ctx, "Swap W/H", ui::Role::Button);
    const ui::AccessNode* cancel = last_control(ctx, "Cancel", ui::Role::Button);
    if (swap == nullptr || cancel == nullptr) return false;
    // `shown` is the part left after clipping; where there is none the node counts as wholly
    // visible. A button half cut off by the scroll area therefore has shown different from bounds
    // and is not clear.
    const ui::BoundsD shown = swap->shown.value_or(swap->bounds);
    return shown == swap->bounds && shown.bottom <= cancel->bounds.top;
  };
  std::vector<testing::Step> steps;
  steps.push_back(as_step(action(actions::ActionId::NewDocument)));
  steps.push_back(as_step(check([&](ui::Context& ctx) {
    ASSERT_TRUE(showing("New Document"));
    // Too low for every row: the last ones wait below, none of them under the buttons.
    EXPECT_FALSE(swap_clear(ctx));
  })));
  // The script is fixed before it runs, so twelve notches are planned as an upper limit. Those
  // that turn out not to be needed do nothing.
  for (int notch = 0; notch < 12; ++notch) {
    steps.push_back(
        {"the wheel over the details",
         [swap_clear](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           // The pointer is put over the Name field, because the wheel acts on what lies under it
           // and that field is among the scrolled details.
           const ui::AccessNode* name = last_control(ctx, "Name");
           if (name == nullptr) return std::nullopt;
           testing::StepPlan plan;
           // Already clear: an empty plan sends no input and lets the script go straight on.
           if (swap_clear(ctx)) return plan;
           // The pointer moves first and the wheel turns in the following event batch, by one
           // notch with a negative amount, which brings the rows below into view. Two more frames
           // let the scroll take effect.
           return plan.then({testing::move_to(centre_of(*name))})
               .then({ui::ScrollEvent{{0, -ui::scroll_points_per_notch}}})
               .after(2);
         }});
  }
  steps.push_back(as_step(check([&](ui::Context& ctx) { EXPECT_TRUE(swap_clear(ctx)); })));
  steps.push_back(as_step(DialogStep{.click = "Swap W/H", .role = ui::Role::Button, .last = true}));
  steps.push_back(as_step(shot("new_document_classic_low_screen")));
  steps.push_back(as_step(DialogStep{.click = "Create", .role = ui::Role::Button, .last = true}));
  steps.push_back(as_step(check([&](ui::Context&) {
    EXPECT_FALSE(app->dialogs().dialog.has_value());
    // The new document is 1080 wide and 1920 high, so the swap reached the values that Create uses
    // and not just the picture of the button.
    EXPECT_EQ(doc().stage.width, 1080u);
    EXPECT_EQ(doc().stage.height, 1920u);
  })));
  ASSERT_TRUE(play_steps("newdoc_classic_low_screen", std::move(steps)));
}

// The dialog works on the selection, so one element is selected first. The second half opens the
// dialog again on the instance that was just made and leaves it with Escape.
TEST_F(DialogsGui, ConvertToSymbolMakesTheSelectionAnInstance) {
  app->active_doc_mut().selection = {core::ElementId{10}};
  ASSERT_TRUE(play(
      "convert", {
                     action(actions::ActionId::ConvertToSymbol),
                     type_into("Name", "Wheel"),
                     click("Top left", std::nullopt),
                     shot("convert_to_symbol_modern"),
                     click("OK"),
                     check([&](ui::Context&) {
                       EXPECT_FALSE(app->dialogs().dialog.has_value());
                       // Looked up by the typed name, which shows that the name field was taken
                       // over and not the suggested name.
                       const core::SymbolDef* wheel = core::symbol_by_name(doc(), "Wheel");
                       ASSERT_NE(wheel, nullptr);
                       ASSERT_EQ(app->active_doc().selection.size(), 1u);
                       // The selection is followed to the element on frame 0 of the first layer:
                       // the conversion must leave the new instance selected in place of the shape
                       // it swallowed.
                       const core::Element* e =
                           doc().root.layers[0]->element_at(0, app->active_doc().selection.front());
                       ASSERT_NE(e, nullptr);
                       EXPECT_TRUE(std::holds_alternative<core::SymbolInstance>(e->type));
                       ASSERT_TRUE(app->views().library->selection.has_value());
                       // The library panel's selection follows as well, so the new symbol is the
                       // one highlighted there.
                       EXPECT_EQ(app->views().library->selection->id, wheel->id.value);
                     }),
                     action(actions::ActionId::ConvertToSymbol),
                     press(ui::Key::Escape),
                     check([&](ui::Context&) {
                       EXPECT_FALSE(app->dialogs().dialog.has_value());
                       EXPECT_EQ(app->active_doc().history.undo_steps().size(), 1u);
                     }),
                 }));
}

// The dialog has two ways out, an empty symbol that is opened for editing and a conversion of the
// current selection. Both are taken in one run, the second one with a folder.
TEST_F(DialogsGui, NewSymbolCreatesAndOpensItAndConvertsWithItsFolder) {
  ASSERT_TRUE(play(
      "new_symbol",
      {
          action(actions::ActionId::NewSymbol),
          type_into("Name", "Empty one"),
          shot("new_symbol_modern"),
          click("Create and edit"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            const core::SymbolDef* made = core::symbol_by_name(doc(), "Empty one");
            ASSERT_NE(made, nullptr);
            // Creating also moves the editor into the symbol's own timeline, which the next line
            // has to undo.
            EXPECT_EQ(app->active_doc().edit_context, core::TimelineRef::of(made->id));
            // Back on the main timeline, the layer and the selection are set again, because the
            // second half needs two selected elements for its conversion.
            app->leave_symbol();
            app->active_doc_mut().active_layer_id = core::LayerId{1};
            app->active_doc_mut().selection = {core::ElementId{10}, core::ElementId{11}};
          }),
          action(actions::ActionId::NewSymbol),
          check([&](ui::Context& ctx) {
            // The expected text comes from the dialog's own function for a count of two, matching
            // the two elements selected just before.
            EXPECT_NE(ctx.access().find(dialogs::selection_summary_text(2)), nullptr);
          }),
          type_into("Folder", "Characters/Heroes"),
          click("Convert selection"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            // No name was typed this time, so the symbol carries the suggested one, "Symbol 1".
            const core::SymbolDef* made = core::symbol_by_name(doc(), "Symbol 1");
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->folder, "Characters/Heroes");
            // The undo label is that of the ordinary conversion, although it was started from the
            // New Symbol dialog.
            EXPECT_EQ(app->active_doc().history.undo_steps().back().label, "Convert to Symbol");
          }),
      }));
}

TEST_F(DialogsGui, RenameAndMoveToFolderFromTheLibraryRowMenu) {
  ASSERT_TRUE(play("rename", {
                                 check([&](ui::Context& ctx) {
                                   // The outbox carries the request that a library row would send.
                                   // The first argument tells a symbol (true, id 30) from an asset
                                   // (false, id 40); the last one picks Move to Folder instead of
                                   // Rename.
                                   feature::Outbox out;
                                   out.name_library_item(true, 30, false);
                                   // Applying the effects by hand takes the place of the frame's
                                   // own round, so the dialog is already open when the next line
                                   // looks.
                                   apply_effects(*app, ctx, out.take());
                                   EXPECT_TRUE(showing("Rename"));
                                 }),
                                 type_into("Name", "Marble"),
                                 shot("rename_modern"),
                                 click("OK"),
                                 check([&](ui::Context& ctx) {
                                   EXPECT_EQ(doc().symbols.at(core::SymbolId{30})->name, "Marble");
                                   feature::Outbox out;
                                   out.name_library_item(false, 40, true);
                                   apply_effects(*app, ctx, out.take());
                                   EXPECT_TRUE(showing("Move to Folder"));
                                 }),
                                 type_into("Folder path", "Props/Small"),
                                 click("OK"),
                                 check([&](ui::Context&) {
                                   EXPECT_FALSE(app->dialogs().dialog.has_value());
                                   // A path with a slash is stored whole on the asset; the folders
                                   // need not exist beforehand.
                                   EXPECT_EQ(doc().assets.at(core::AssetId{40})->folder,
                                             "Props/Small");
                                 }),
                             }));
}

// All three answers are tried on real tabs: Cancel keeps the tab, Save writes the file and closes
// it, and Don't Save closes it and drops the change. The prompt is opened by
// request_close_document, as closing a tab would.
TEST_F(DialogsGui, UnsavedChangesButtonsOnClosingATab) {
  const auto project = dir / "kept.kinu";
  ASSERT_TRUE(io::save_project(plain("Scene"), project, false, std::nullopt));
  ASSERT_TRUE(app->apply_ui_command(
      core::Command::DocumentRename{"First"}));  // touched: it stays beside the opened file
  app->open_path(project);
  // The opened file is now the second tab and the active one, so the rename below lands on it and
  // index 1 is the one to close.
  ASSERT_EQ(app->documents().docs.size(), 2u);
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Edited"}));
  ASSERT_TRUE(play("unsaved_tab", {
                                      check([&](ui::Context&) { app->request_close_document(1); }),
                                      shot("unsaved_changes_modern"),
                                      click("Cancel"),
                                      check([&](ui::Context&) {
                                        EXPECT_FALSE(app->dialogs().dialog.has_value());
                                        EXPECT_EQ(app->documents().docs.size(), 2u);
                                        // Cancel left the tab and its change alone, so the same
                                        // request brings up the same prompt again.
                                        app->request_close_document(1);
                                      }),
                                      click("Save"),
                                      check([&](ui::Context&) {
                                        EXPECT_FALSE(app->dialogs().dialog.has_value());
                                        // The tab came from a file, so Save writes back to that
                                        // path with no file chooser, and the tab then closes by
                                        // itself.
                                        ASSERT_EQ(app->documents().docs.size(), 1u);
                                        const auto saved = io::open_project(project);
                                        ASSERT_TRUE(saved.has_value());
                                        EXPECT_EQ(saved->document.name, "Edited");
                                        // The one remaining tab is the renamed first document. It
                                        // is changed once more so that its closing has something
                                        // to throw away.
                                        EXPECT_TRUE(app->apply_ui_command(
                                            core::Command::DocumentRename{"Thrown away"}));
                                        app->request_close_document(0);
                                      }),
                                      click("Don't Save"),
                                      check([&](ui::Context&) {
                                        EXPECT_FALSE(app->dialogs().dialog.has_value());
                                        ASSERT_EQ(
                                            app->documents().docs.size(),
                                            1u);  // the last tab gives way to a fresh document
                                        // The count alone would not show that anything happened,
                                        // since it is 1 before and after; the name tells the fresh
                                        // document from the discarded one.
                                        EXPECT_NE(doc().name, "Thrown away");
                                      }),
                                  }));
}

// The prompt is for "Mine"; meanwhile a clean tab before it closes and "Other" moves up to its
// index. Don't Save closes "Mine" only; once "Mine" is gone, a button closes nothing.
TEST_F(DialogsGui, UnsavedChangesActsOnItsOwnSessionWhereverItsTabWent) {
  app->documents().docs.clear();
  app->add_document(core::Document::create("Clean", 64, 64, 24, 1));
  app->add_document(core::Document::create("Mine", 64, 64, 24, 1));
  app->add_document(core::Document::create("Other", 64, 64, 24, 1));
  // With no saved revision a document counts as unsaved without having been edited. "Clean" at
  // index 0 is left out, so it can close without a prompt.
  for (std::size_t i : {1u, 2u}) app->documents().docs[i].history.set_saved_revision(std::nullopt);
  // Copied before any tab closes, because indexes shift while the session id stays with its
  // document.
  const std::string other_id = app->documents().docs[2].session_id;
  ASSERT_TRUE(play(
      "unsaved_mend",
      {
          check([&](ui::Context&) {
            // The prompt opens for index 1, "Mine". Closing index 0 then leaves "Mine" at 0 and
            // "Other" at 1, so a prompt that remembered the index would now close "Other".
            app->request_close_document(1);
            app->close_document(0, true);
          }),
          check([&](ui::Context& ctx) {
            // The dot after the name is the mark of an unsaved document and is part of the title
            // shown in the prompt.
            EXPECT_NE(ctx.access().find("Save changes to 'Mine \u2022' before closing?"), nullptr);
          }),
          click("Don't Save"),
          check([&](ui::Context&) {
            ASSERT_EQ(app->documents().docs.size(), 1u);
            // The session id is compared as well as the name, which rules out a fresh document
            // having taken the place of the old one.
            EXPECT_EQ(app->documents().docs[0].session_id, other_id);
            EXPECT_EQ(app->documents().docs[0].history.document().name, "Other");
            // Opened for "Other", which then closes some other way: the prompt acts on nothing.
            app->add_document(core::Document::create("Third", 64, 64, 24, 1));
            app->documents().docs.back().history.set_saved_revision(std::nullopt);
            // The prompt is for "Other" at index 0. Closing that tab with `true` goes ahead
            // despite its unsaved work, and "Third", also unsaved, slides into index 0 under the
            // open prompt.
            app->request_close_document(0);
            app->close_document(0, true);
          }),
          click("Don't Save"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            ASSERT_EQ(app->documents().docs.size(), 1u);
            // "Third" is still there, so the button found no session to act on; the dialog itself
            // closed all the same.
            EXPECT_EQ(app->documents().docs[0].history.document().name, "Third");
          }),
      }));
}

TEST_F(DialogsGui, UnsavedChangesOnQuitCancelThenSaveAllAndExit) {
  const auto project = dir / "quit.kinu";
  ASSERT_TRUE(io::save_project(plain("Scene"), project, false, std::nullopt));
  // Only the document from the file is left, so the quit prompt lists exactly one entry and Save
  // All has no untitled document that would need a file chooser.
  app->documents().docs.clear();
  app->open_path(project);
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Saved at exit"}));
  ASSERT_TRUE(
      play("unsaved_quit", {
                               action(actions::ActionId::Quit),
                               check([&](ui::Context& ctx) {
                                 // Quitting opens its own kind of dialog, which covers all unsaved
                                 // documents, and not the prompt for a single tab.
                                 EXPECT_TRUE(std::holds_alternative<dialogs::dialog::UnsavedOnExit>(
                                     *app->dialogs().dialog));
                                 // The leading dot is the bullet of the list; the trailing one is
                                 // the unsaved mark, as in the title of a single tab.
                                 EXPECT_NE(ctx.access().find("\u2022 quit.kinu \u2022"), nullptr);
                               }),
                               shot("unsaved_on_exit_modern"),
                               click("Cancel"),
                               check([&](ui::Context&) {
                                 EXPECT_FALSE(app->dialogs().dialog.has_value());
                                 // Cancel has to take back the exit too. Had the flag been set
                                 // already, the draw function would have ended the window here.
                                 EXPECT_FALSE(app->services().exiting);
                               }),
                               action(actions::ActionId::Quit),
                               click("Save All and Exit"),
                           }));
  // The flag stops the run, so the outcome is checked after the window has gone.
  EXPECT_TRUE(app->services().exiting);
  const auto saved = io::open_project(project);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->document.name, "Saved at exit");
}

// The counterpart of the test above: the same changed document, but the file must keep the name it
// was saved with.
TEST_F(DialogsGui, UnsavedChangesOnQuitExitWithoutSavingLeavesTheFile) {
  const auto project = dir / "left.kinu";
  ASSERT_TRUE(io::save_project(plain("Scene"), project, false, std::nullopt));
  app->documents().docs.clear();
  app->open_path(project);
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Not saved"}));
  ASSERT_TRUE(play("unsaved_quit_discard",
                   {action(actions::ActionId::Quit), click("Exit Without Saving")}));
  EXPECT_TRUE(app->services().exiting);
  const auto kept = io::open_project(project);
  ASSERT_TRUE(kept.has_value());
  // The rename lived in memory only; the project on disk still says "Scene".
  EXPECT_EQ(kept->document.name, "Scene");
}

TEST_F(DialogsGui, MessagesFiltersNewestFirstAndClears) {
  // The status bar repeats the latest notice; only the window's list is looked at here.
  app->current_layout().status_bar = false;
  // Posted oldest first. The filter "thing" is to match the first two whatever their case, and to
  // drop the third.
  app->notice(notices::NoticeLevel::Info, "First thing");
  app->notice(notices::NoticeLevel::Done, "Second THING went wrong");
  app->notice(notices::NoticeLevel::Done, "Unrelated");
  ASSERT_TRUE(play(
      "messages",
      {
          action(actions::ActionId::ShowMessages),
          type_into("Search", "thing"),
          check([&](ui::Context& ctx) {
            const ui::AccessNode* first = ctx.access().find("First thing");
            const ui::AccessNode* second = ctx.access().find("Second THING went wrong");
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            // A smaller top lies higher up, so the later of the two notices stands above the
            // earlier one.
            EXPECT_LT(second->bounds.top, first->bounds.top);  // newest first
            EXPECT_EQ(ctx.access().find("Unrelated"), nullptr);
            // The age depends on how fast the run goes, so any whole second from 0 to 9 is
            // accepted. The word after it is the level of the second notice.
            bool aged = false;
            for (int secs = 0; secs < 10; ++secs)
              aged |= ctx.access().find(std::to_string(secs) + " s ago \u00b7 done") != nullptr;
            EXPECT_TRUE(aged);
          }),
          shot("messages_modern"),
          click("Clear"),
          check([&](ui::Context&) {
            // Clear empties the whole history, including "Unrelated", which the filter was hiding.
            EXPECT_TRUE(app->settings().messages.empty());
            ASSERT_TRUE(showing("Messages"));
            // The dialog stays open and keeps its filter text, so notices that arrive later are
            // still filtered.
            EXPECT_EQ(std::get<dialogs::dialog::Messages>(*app->dialogs().dialog).filter, "thing");
          }),
      }));
}

TEST_F(DialogsGui, PreferencesApplyLiveAndRestoreKeepsRecentFiles) {
  // Both values are set away from their defaults, so that the restore has one to bring back and
  // one that it must leave alone.
  app->settings().prefs.recent_files = {"/tmp/a.kinu"};
  app->settings().prefs.autosave_secs = 300;
  ASSERT_TRUE(play("preferences",
                   {
                       action(actions::ActionId::Preferences),
                       shot("preferences_modern"),
                       click("Dark theme", std::nullopt),
                       check([&](ui::Context& ctx) {
                         // No Apply step comes in between: the click alone changes the stored
                         // preference, and the context's theme follows within the step's frames.
                         EXPECT_FALSE(app->settings().prefs.dark_theme);
                         EXPECT_FALSE(ctx.dark_theme());  // the theme changed with the click
                         // The flag marks the preferences as changed and still to be written out.
                         EXPECT_TRUE(app->settings().prefs_dirty);
                       }),
                       click("Restore default preferences"),
                       check([&](ui::Context& ctx) {
                         EXPECT_TRUE(app->settings().prefs.dark_theme);
                         EXPECT_TRUE(ctx.dark_theme());
                         // Back from the 300 set above to the default of 120 seconds.
                         EXPECT_EQ(app->settings().prefs.autosave_secs, 120u);
                         // The default workspace is Classic while the fixture starts in Modern, so
                         // the restore switches the frame around the open dialog. The next picture
                         // is named after that.
                         EXPECT_EQ(app->settings().prefs.workspace, prefs::WorkspaceKind::Classic);
                         // The list of recent files is the user's history and not a setting, so
                         // restoring the defaults passes over it.
                         EXPECT_EQ(app->settings().prefs.recent_files,
                                   std::vector<std::string>{"/tmp/a.kinu"});
                       }),
                       shot("preferences_classic"),
                   }));
}

// A preference stored as a float slides and reads as the decimal it was set to, not as the
// float's longer double value.
TEST_F(DialogsGui, PreferencesSlidersShowStoredFloatsAsTheirShortDecimals) {
  ASSERT_TRUE(play("preferences_floats",
                   {
                       action(actions::ActionId::Preferences),
                       check([&](ui::Context& ctx) {
                         const ui::AccessNode* opacity =
                             ctx.access().find("Onion skin opacity", ui::Role::Slider);
                         ASSERT_NE(opacity, nullptr);
                         // As a double, 0.45f is about 0.449999988. Printing the widened value
                         // would show those digits, so the slider has to format it as the short
                         // decimal.
                         EXPECT_EQ(opacity->value, std::optional<std::string>("0.45"));
                         // The stored value is compared as a float, where it is exactly equal;
                         // only its display is shortened.
                         EXPECT_EQ(app->settings().prefs.onion.opacity, 0.45f);
                       }),
                   }));
}

// Follows one binding through capture, storing, a cancelled second capture and the reset. The
// first row is used, because the plain search for "Change" finds its button first.
TEST_F(DialogsGui, KeyboardShortcutsCaptureBindsAndEscapeCancels) {
  const actions::MenuCommand first = actions::shortcut_dialog_commands(false).front();
  // The overrides are keyed by this text form of the command, not by the command value.
  const std::string id = actions::command_id_text(first);
  ASSERT_TRUE(play(
      "shortcuts",
      {
          action(actions::ActionId::KeyboardShortcuts),
          shot("keyboard_shortcuts_modern"),
          click("Change"),
          check([&](ui::Context&) {
            // The dialog holds the command it is waiting for, and that must be the one of the row
            // that was clicked.
            EXPECT_EQ(
                std::get<dialogs::dialog::KeyboardShortcuts>(*app->dialogs().dialog).capturing,
                first);
          }),
          press(ui::Key::K,
                [] {
                  // A lambda called on the spot, because Shift has to be added to the shared Ctrl
                  // set within one expression.
                  ui::Modifiers m = ctrl();
                  m.shift = true;
                  return m;
                }()),
          check([&](ui::Context&) {
            EXPECT_EQ(app->settings().prefs.keymap_overrides.at(id),
                      std::vector<std::string>{"Ctrl+Shift+K"});
            // The live keymap already finds the command, so the binding works at once and not only
            // after the preferences are loaded again.
            EXPECT_EQ(keymap::keymap_find(app->settings().keymap,
                                          keymap::Shortcut{true, true, false, ui::Key::K}),
                      first);
            // One combination ends the capture; later keys go to the dialog again.
            EXPECT_FALSE(std::get<dialogs::dialog::KeyboardShortcuts>(*app->dialogs().dialog)
                             .capturing.has_value());
          }),
          click("Change"),
          press(ui::Key::Escape, ctrl()),
          check([&](ui::Context&) {
            // Escape during a capture ends the capture and nothing more. It is sent with Ctrl
            // held, which must not turn it into a binding for Ctrl+Escape, and the dialog stays
            // open.
            ASSERT_TRUE(showing("Keyboard Shortcuts"));
            EXPECT_FALSE(std::get<dialogs::dialog::KeyboardShortcuts>(*app->dialogs().dialog)
                             .capturing.has_value());
            // The earlier binding is untouched, so a cancelled capture does not clear what was
            // there.
            EXPECT_EQ(app->settings().prefs.keymap_overrides.at(id),
                      std::vector<std::string>{"Ctrl+Shift+K"});
          }),
          click("Reset all shortcuts to defaults"),
          check([&](ui::Context&) { EXPECT_TRUE(app->settings().prefs.keymap_overrides.empty()); }),
      }));
}

// A combination as a keyboard sends it: each modifier goes down before the key, the key comes up
// first, then the modifiers in turn; every event carries the modifiers held after it.
testing::StepPlan keyboard_chord(ui::Key k) {
  // `held` is Ctrl alone and `both` adds Shift. For Ctrl+Shift+K the events are Ctrl down, Shift
  // down, K down, K up, Shift up, Ctrl up, and the last one carries no modifiers.
  ui::Modifiers held = ctrl();
  ui::Modifiers both = held;
  both.shift = true;
  return testing::StepPlan{}
      .then({testing::key(ui::Key::ControlLeft, true, held)})
      .then({testing::key(ui::Key::ShiftLeft, true, both)})
      .then({testing::key(k, true, both)})
      .then({testing::key(k, false, both)})
      .then({testing::key(ui::Key::ShiftLeft, false, held)})
      .then({testing::key(ui::Key::ControlLeft, false)})
      .after(3);
}

// The "Change" button of the grid's row for `action`: the grid lists the dialog's actions in
// order, each row with its button while nothing is captured.
const ui::AccessNode* change_button_of(ui::Context& ctx, actions::MenuCommand action) {
  // The position in the dialog's own command list gives the row number. A command that is not
  // listed yields rows.size(), which lies past the buttons and ends in a null result.
  const std::vector<actions::MenuCommand> rows = actions::shortcut_dialog_commands(false);
  const auto row =
      static_cast<std::size_t>(std::find(rows.begin(), rows.end(), action) - rows.begin());
  std::vector<const ui::AccessNode*> buttons;
  // The search is used here as a walk over all nodes: the predicate collects what it wants and
  // returns false, so no node ends up as the match.
  testing::last_matching(ctx, [&](const ui::AccessNode& n) {
    // The widget must take clicks, so other text reading "Change" does not shift the row count.
    if (n.clickable && n.name == std::optional<std::string>("Change")) buttons.push_back(&n);
    return false;
  });
  return row < buttons.size() ? buttons[row] : nullptr;
}

// With a real keyboard the capture sees the modifiers go down as keys of their own first. It must
// wait for K, bind the full chord, and keep that chord from running anything while it is being
// captured.
TEST_F(DialogsGui, KeyboardShortcutsCaptureTheKeyAfterTheModifiersOfARealKeyboard) {
  // Gives Undo something to take back, so that it shows whether the chord ran the command or not.
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Renamed"}));
  // Kept for the failure message further down, since the step has gone from the list by then.
  const std::string before = app->active_doc().history.undo_steps().back().label;
  ASSERT_TRUE(play_steps(
      "shortcuts_keyboard",
      {
          as_step(action(actions::ActionId::KeyboardShortcuts)),
          testing::click_step(
              "Change in the Undo row",
              [](ui::Context& ctx) {
                // The plain search would hit the first row, so the button is found through the row
                // of the Undo command.
                return change_button_of(ctx, actions::MenuCommand(actions::ActionId::Undo));
              },
              3),
          {"Ctrl+Shift+K while capturing",
           [](ui::Context&, ui::WindowFrame&) {
             return std::optional(keyboard_chord(ui::Key::K));
           }},
          as_step(check([&](ui::Context& ctx) {
            ASSERT_TRUE(showing("Keyboard Shortcuts"));
            EXPECT_FALSE(std::get<dialogs::dialog::KeyboardShortcuts>(*app->dialogs().dialog)
                             .capturing.has_value());
            // The key is "Undo", the text form of the command, with the modifiers written in the
            // fixed order Ctrl, Shift, key.
            EXPECT_EQ(app->settings().prefs.keymap_overrides.at("Undo"),
                      std::vector<std::string>{"Ctrl+Shift+K"});
            EXPECT_NE(ctx.access().find("Ctrl+Shift+K"), nullptr)
                << "the grid shows the new binding";
            // A leak of the chord into the keymap would have undone the rename, as the chord is
            // already bound to Undo when the later key events arrive.
            EXPECT_EQ(doc().name, "Renamed") << "the captured keys ran nothing";
          })),
          as_step(press(ui::Key::Escape)),
          {"Ctrl+Shift+K again",
           [](ui::Context&, ui::WindowFrame&) {
             return std::optional(keyboard_chord(ui::Key::K));
           }},
          as_step(check([&](ui::Context&) {
            // With no capture running, the single Escape closed the dialog, so the second chord
            // reaches the workspace.
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            EXPECT_NE(doc().name, "Renamed") << "the new shortcut undid " << before;
            // The rename was the one undo step, so the list is empty once the new shortcut has
            // run.
            EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
          })),
      }));
}

// The camera layer has a key that holds no camera state. The dialog previews the state it would
// fill in, and only Repair writes it.
TEST_F(DialogsGui, RepairCameraKeyframesIsOneUndoStepAndCancelChangesNothing) {
  core::Document d = scene();
  auto camera = core::fixture::layer(60, "Camera", core::LayerKind::Camera);
  // Key 0 carries a camera state and key 4 carries none. Key 4 is the one to repair, and the state
  // expected for it is the one held from key 0.
  camera->keys[0] = core::fixture::key({});
  camera->keys[0]->camera = core::CameraState{100, 80, 2, 0};
  camera->keys[4] = core::fixture::key({});
  // Inserted at the front, so the checks can reach the camera as layers[0].
  d.root.layers.insert(d.root.layers.begin(), camera);
  app->documents().docs.clear();
  app->add_document(d);
  ASSERT_TRUE(play(
      "repair", {
                    action(actions::ActionId::RepairCameraKeys),
                    check([&](ui::Context& ctx) {
                      // Frames are shown counting from 1, so key 4 reads as "Frame 5"; a zoom
                      // factor of 2 reads as 200%.
                      EXPECT_NE(
                          ctx.access().find("Frame 5: centre 100, 80, zoom 200%, rotation 0\u00b0"),
                          nullptr);
                    }),
                    shot("repair_camera_modern"),
                    click("Cancel"),
                    check([&](ui::Context&) {
                      EXPECT_FALSE(app->dialogs().dialog.has_value());
                      // After Cancel the key is still without a camera state, although the preview
                      // had already worked one out.
                      EXPECT_FALSE(doc().root.layers[0]->keys.at(4)->camera.has_value());
                    }),
                    action(actions::ActionId::RepairCameraKeys),
                    click("Repair"),
                    check([&](ui::Context&) {
                      EXPECT_FALSE(app->dialogs().dialog.has_value());
                      ASSERT_TRUE(doc().root.layers[0]->keys.at(4)->camera.has_value());
                      // All four numbers are copied from the earlier key, the same ones the
                      // preview showed.
                      EXPECT_EQ(*doc().root.layers[0]->keys.at(4)->camera,
                                (core::CameraState{100, 80, 2, 0}));
                      EXPECT_EQ(app->active_doc().history.undo_steps().back().label,
                                "Repair Camera Keyframes");
                    }),
                }));
}

// A dialog without anything to apply, so Escape just has to close it.
TEST_F(DialogsGui, AboutShowsTheVersionAndEscapeClosesIt) {
  ASSERT_TRUE(play(
      "about", {
                   action(actions::ActionId::About),
                   check([&](ui::Context& ctx) {
                     EXPECT_NE(ctx.access().find("2D Animation Studio, version 0.12.0"), nullptr);
                   }),
                   shot("about_modern"),
                   press(ui::Key::Escape),
                   check([&](ui::Context&) { EXPECT_FALSE(app->dialogs().dialog.has_value()); }),
               }));
}

// The Classic Unsaved Changes heading: at the right end of its 26-point row, in the box 18 wide
// and 16 high about the row's middle, the amber warning triangle with its dark exclamation mark.
TEST_F(DialogsGui, ClassicUnsavedChangesHeadingShowsTheWarningIcon) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  // Marked unsaved directly, since otherwise the request to close the tab would bring up no
  // prompt.
  app->documents().docs.front().history.set_saved_revision(std::nullopt);
  // Node and picture are copied out of the run, because the pixels are examined after the window
  // has closed.
  std::optional<ui::AccessNode> heading;
  std::optional<ui::WindowImage> picture;
  ASSERT_TRUE(play_steps(
      "unsaved_heading",
      {
          as_step(check([&](ui::Context&) { app->request_close_document(0); })),
          as_step(check([&](ui::Context& ctx) {
            ASSERT_TRUE(showing("Unsaved Changes"));
            // The same words may also stand in the dialog's title bar. The height of 26 points,
            // with a small allowance for rounding, picks out the heading row.
            const ui::AccessNode* row = testing::last_matching(ctx, [](const ui::AccessNode& n) {
              return n.role == ui::Role::Label &&
                     n.value == std::optional<std::string>("Unsaved Changes") &&
                     std::abs(n.bounds.bottom - n.bounds.top - 26) < 1e-3;
            });
            ASSERT_NE(row, nullptr);
            // A copy is taken, since the node belongs to the frame's own tree.
            heading = *row;
          })),
          testing::picture_step(
              "unsaved heading", [&](ui::WindowImage image) { picture = std::move(image); }, 2),
          as_step(shot("unsaved_changes_classic_heading")),
      }));
  ASSERT_TRUE(heading.has_value());
  ASSERT_TRUE(picture.has_value());
  const testing::Pixels px{*picture};
  // The icon's box is worked out from the row: its right edge less 18 gives the left side, the
  // row's middle less 8 gives the top. For a row from 100 to 126 the middle is 113 and the box
  // starts at 105.
  const float left = static_cast<float>(heading->bounds.right) - 18;
  const float top = static_cast<float>((heading->bounds.top + heading->bounds.bottom) / 2) - 8;
  // Coordinates count from the icon's box. Each channel may be off by 6, which leaves room for
  // blending but not for another colour.
  const auto amber = [&](float x, float y) {
    const auto c = px.at(left + x, top + y);
    return std::abs(c[0] - 244) <= 6 && std::abs(c[1] - 151) <= 6 && std::abs(c[2] - 28) <= 6;
  };
  // Two points low in the triangle, 4 points to either side of its centre line at x = 9, with the
  // mark between them.
  EXPECT_TRUE(amber(5, 13)) << "the triangle left of the mark";
  EXPECT_TRUE(amber(13, 13)) << "and right of it";
  // The two upper corners lie outside the slanting sides, so a plain amber square would fail here.
  EXPECT_FALSE(amber(1, 1)) << "beside the apex";
  EXPECT_FALSE(amber(17, 1));
  // The amber has a red value of about 244, so a value below 120 at the centre can only be the
  // dark mark.
  EXPECT_LT(px.at(left + 9, top + 8)[0], 120) << "the mark's bar";
}

// The Classic workspace draws every dialog in its own frame; its close button closes it with
// nothing applied.
TEST_F(DialogsGui, ClassicFramesCloseWithTheirButtonAndApplyNothing) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  // The conversion dialog needs a selection to work on, so one element is selected for the whole
  // run.
  app->active_doc_mut().selection = {core::ElementId{10}};
  std::vector<DialogStep> steps;
  const std::pair<actions::MenuCommand, const char*> dialogs[] = {
      {actions::ActionId::DocumentSettings, "document_settings_classic"},
      {actions::ActionId::ConvertToSymbol, "convert_to_symbol_classic"},
      {actions::ActionId::NewSymbol, "new_symbol_classic"},
      {actions::ActionId::ShowMessages, "messages_classic"},
      {actions::ActionId::Preferences, "preferences_classic_light"},
      {actions::ActionId::KeyboardShortcuts, "keyboard_shortcuts_classic"},
      {actions::ActionId::About, "about_classic"},
  };
  // Adds four steps for each dialog: open, picture, close, check. The insertion further down
  // counts on this number.
  for (const auto& entry : dialogs) {
    // Captured by value below, because the step runs long after this round of the loop has ended.
    const char* name = entry.second;
    steps.push_back(action(entry.first));
    steps.push_back(shot(name));
    // The workspace may have close buttons of the same name, so the last one drawn is taken, which
    // is the dialog's.
    steps.push_back(DialogStep{.click = "Close window", .role = ui::Role::Button, .last = true});
    steps.push_back(check(
        [&, name](ui::Context&) { EXPECT_FALSE(app->dialogs().dialog.has_value()) << name; }));
  }
  // Three dialogs of four steps each make 12, so this goes in just before Messages is opened. The
  // first three pictures are dark and the rest light; a changed number of steps per dialog, or of
  // dialogs before Messages, has to change this offset too.
  steps.insert(steps.begin() + 12, check([&](ui::Context& ctx) {
                 app->settings().prefs.dark_theme = false;
                 // The preference was written directly, so a round with no effects of its own
                 // follows it and the open window can take up the new theme.
                 apply_effects(*app, ctx, {});
               }));
  steps.push_back(check([&](ui::Context& ctx) {
    app->request_close_document(0);
    (void)ctx;
  }));
  steps.push_back(shot("unsaved_changes_classic"));
  steps.push_back(DialogStep{.click = "Close window", .role = ui::Role::Button, .last = true});
  steps.push_back(check([&](ui::Context&) {
    EXPECT_FALSE(app->dialogs().dialog.has_value());
    // On this prompt the close button counts as Cancel: the dialog goes and the unsaved tab stays.
    EXPECT_EQ(app->documents().docs.size(), 1u);
    // Holds for the whole run: none of the dialogs closed above left an undo step behind.
    EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
  }));
  // Runs before play although it stands after the steps. Without it the request near the end would
  // close the tab without asking.
  app->documents().docs.front().history.set_saved_revision(std::nullopt);
  ASSERT_TRUE(play("classic_frames", std::move(steps)));
}

// A recovery copy written by a run that was killed: the next start offers it, Recover opens it as
// a new unsaved document that keeps the copy's files until it is closed without saving.
TEST_F(DialogsGui, RecoveryAtStartUpOfACopyLeftByAKilledRun) {
  const auto folder = dir / "recovery";
  std::filesystem::create_directories(folder);
  // A real process is killed, so that no destructor or exit handler can tidy up the recovery
  // files, just as in a crash.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto written = io::write_recovery_meta(
        folder, "sess-killed", core::Document::create("Lost work", 320, 200, 24, 1), std::nullopt);
    // Leaves at once without running the exit handlers inherited from the test process. The parent
    // then sees an ordinary exit instead of a signal, and the test fails there.
    if (!written) std::_Exit(3);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  // Waits for the child to end, so the files are complete before they are looked at.
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(std::filesystem::exists(folder / "sess-killed.kinu"));
  // The temporary stream is closed at the end of the statement, so the settings are on disk before
  // the next App reads them. They pick the Modern frame and keep Home from showing at start-up.
  std::ofstream(config.path() / "prefs.json")
      << R"({"workspace": "modern", "workspace_settled": true, "show_home": false})";
  // The fixture's App goes before the next one starts, as the earlier run has ended in the
  // situation being tested. From here on `app` must not be used, and that rules out play and
  // play_steps.
  owned.reset();
  testing::EnvVar no_audio{"KINU_NO_AUDIO", ""};
  std::unique_ptr<App> started;
  bool recovered = false;
  int frame_now = 0;
  testing::StepScript script;
  // Built from the window's creation context with default launch options, the way the program
  // starts, instead of from ready-made preferences. That is what makes it read the settings file
  // and look for recovery copies.
  script.created = [&](ui::CreationContext& c) {
    started = std::make_unique<App>(c, LaunchOptions{});
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    // Kept for the last step, which needs to know how many frames have gone by.
    frame_now = frame;
    started->update(ctx, wf);
    return true;
  };
  script.steps = {
      {"Recover",
       [&](ui::Context& ctx, ui::WindowFrame& wf) -> std::optional<testing::StepPlan> {
         EXPECT_TRUE(started->dialogs().dialog &&
                     std::holds_alternative<dialogs::dialog::RecoverUnsavedWork>(
                         *started->dialogs().dialog));
         // Requested by hand, since this step also has to look at the dialog and click in the same
         // frame.
         if (const char* shots = std::getenv("KINU_DIALOG_SHOTS")) {
           wf.request_screenshot(
               [path = std::filesystem::path(shots) / "recover_modern.png"](ui::WindowImage image) {
                 testing::write_png_file(path, image);
               });
         }
         const ui::AccessNode* n = last_control(ctx, "Recover");
         // Not laid out yet, so the step is tried again in the next frame.
         if (n == nullptr) return std::nullopt;
         return testing::StepPlan{}.click(centre_of(*n)).after(3);
       }},
      {"the recovered document",
       [&](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
         // Waits until the recovery dialog has closed; the recovered document is looked at only
         // then.
         if (started->dialogs().dialog) return std::nullopt;
         recovered = started->active_doc().history.document().name == "Lost work";
         // It must count as unsaved, although its content equals the copy, so that closing it asks
         // first.
         EXPECT_FALSE(started->active_doc().history.is_saved());
         // The document takes over the killed run's session id, which ties it to the same recovery
         // files instead of starting a second set.
         EXPECT_EQ(started->active_doc().session_id, "sess-killed");
         EXPECT_TRUE(
             std::filesystem::exists(folder / "sess-killed.kinu"));  // kept until saved or closed
         started->request_close_document(started->active_index());
         // The prompt's window settles in its first frames.
         return testing::StepPlan{.wait = 5};
       }},
      testing::click_step(
          "Don't Save", [](ui::Context& ctx) { return last_control(ctx, "Don't Save"); }, 1),
      {"the prompt gone",
       [&](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
         // Passes only after frame 20 and once the prompt has gone.
         if (frame_now <= 20 || started->dialogs().dialog) return std::nullopt;
         return testing::StepPlan{};
       }},
  };
  script.patience = 200;
  script.tail = 0;
  script.max_frames = 200;
  const testing::StepsPlayed played = run_steps("recovery_start", script);
  EXPECT_TRUE(recovered);
  // Counts the first three steps as the least that must have been played; the fourth only gives
  // the window time.
  EXPECT_GE(played.done, 3u) << "Recover, the recovered document and Don't Save";
  // Don't Save drops the recovered work for good, so the project copy and its description both go.
  // Otherwise the next start would offer it again.
  EXPECT_FALSE(std::filesystem::exists(folder / "sess-killed.kinu"));
  EXPECT_FALSE(std::filesystem::exists(folder / "sess-killed.json"));
  started.reset();
}

TEST_F(DialogsGui, DiagnosticsDialogsExportTheReportWhereAskedAndDeleteRecordings) {
  // The pen state is process-wide: a pen test run before this one in the same process leaves
  // its samples there.
  pointers::pen_state_reset();
  // Lies under the folder that KINU_DATA_DIR names, so the recordings found and deleted are the
  // two written here.
  const auto recordings = dir / "diagnostics";
  std::filesystem::create_directories(recordings);
  for (const char* name :
       {"session-20260101T000000Z-11.jsonl", "session-20260102T000000Z-12.jsonl"}) {
    std::ofstream(recordings / name) << "{\"kind\":\"session\"}\n";
  }
  const auto zip = dir / "report.zip";
  // Answers the request for a place to save the report with the path above.
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        return std::vector<std::filesystem::path>{zip};
      });
  // The application holds one dialog at a time, so each action below may open its dialog while the
  // one before is still showing. The result is checked after the hook has been removed.
  const bool played = play(
      "diagnostics",
      {
          action(actions::ActionId::PenDiagnostics),
          check([&](ui::Context& ctx) {
            EXPECT_NE(ctx.access().find("(no pen input seen yet \u2014 touch the tablet)"),
                      nullptr);
            // With no pen seen, the table of the last sample is left out altogether instead of
            // being shown with zeros.
            EXPECT_EQ(ctx.access().find("Last sample"), nullptr);
          }),
          shot("pen_diagnostics_modern"),
          action(actions::ActionId::DiagExport),
          check([&](ui::Context& ctx) {
            // The count of 2 comes from the files in the folder, which shows that the dialog looks
            // where the recordings were put.
            EXPECT_NE(
                ctx.access().find(
                    "Saves a zip with the diagnostic recordings (2 file(s)) and the build and display details."),
                nullptr);
          }),
          click("Include a copy of the open project", std::nullopt),
          shot("export_bug_report_modern"),
          click("Export\u2026"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            EXPECT_TRUE(std::filesystem::exists(zip));
            // find returning 0 means that the text begins with these words; the path that follows
            // them is not compared.
            EXPECT_EQ(app->settings().messages.back().text.find("Bug report saved: "), 0u)
                << app->settings().messages.back().text;
          }),
          action(actions::ActionId::DiagDelete),
          shot("delete_recordings_modern"),
          click("Cancel"),
          check([&](ui::Context&) {
            // Cancel has to leave the files alone, and the Delete below then finds the same two.
            EXPECT_TRUE(std::filesystem::exists(recordings / "session-20260101T000000Z-11.jsonl"));
          }),
          action(actions::ActionId::DiagDelete),
          click("Delete"),
          check([&](ui::Context&) {
            // The message gives the number removed, which matches the two files created at the
            // start.
            EXPECT_EQ(app->settings().messages.back().text, "Deleted 2 diagnostic recording(s).");
            EXPECT_FALSE(std::filesystem::exists(recordings / "session-20260101T000000Z-11.jsonl"));
          }),
      });
  file_dialog::set_file_dialog_hook(nullptr);
  EXPECT_TRUE(played);
}

TEST_F(DialogsGui, PenDiagnosticsShowsTheClientOriginOfTheWindowOnTheScreen) {
  // Two runs of the same dialog: with the window handle known the position is shown, and without
  // it the field reads "None".
  const struct {
    const char* name;
    bool known;
    const char* shown;
  } rows[] = {{"a window at (100, 50)", true, "Some((100, 50))"},
              {"no window known", false, "None"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The App is shared by both rounds, so the dialog left open by the first has to go before the
    // second opens its own.
    app->dialogs().dialog.reset();
    testing::StepScript script;
    script.created = [&](ui::CreationContext& c) {
      // The handle is set when the window is created, since it does not exist before. The second
      // round passes null on purpose.
      app->services().window = row.known ? c.window : nullptr;
      // Moved in both rounds, so the second one would show the same numbers if the position came
      // from anywhere but the stored handle.
      ASSERT_TRUE(ui::move_window(c.window, 100, 50));
    };
    script.steps.push_back(as_step(action(actions::ActionId::PenDiagnostics)));
    script.steps.push_back(as_step(check([&](ui::Context& ctx) {
      EXPECT_NE(ctx.access().find(row.shown), nullptr)
          << "the value beside \"Client origin (screen px)\"";
    })));
    script.steps.push_back(
        as_step(shot(row.known ? "pen_diagnostics_origin" : "pen_diagnostics_no_window")));
    // A script of its own instead of play_steps, because it needs the `created` callback to reach
    // the window.
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      return true;
    };
    EXPECT_TRUE(run_steps("pen_diagnostics_origin", script).all(script));
  }
  // The window has gone with its run, so the handle must not stay behind in the services.
  app->services().window = nullptr;
}

TEST_F(DialogsGui, ExportImageChoosesItsFileRunsTheJobAndAudioShowsOnlyItsRows) {
  // Chosen without an extension; the dialog is expected to add ".png" to it.
  const auto chosen = dir / "still";
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& request) -> file_dialog::FileDialogAnswer {
        EXPECT_EQ(request.title, "Choose file");
        // The suggestion is made of the document's name and the extension of the export format.
        EXPECT_EQ(request.suggested_name, "Scene.png");
        return std::vector<std::filesystem::path>{chosen};
      });
  const bool played = play(
      "export",
      {
          action(actions::ActionId::ExportImage),
          check([&](ui::Context& ctx) {
            EXPECT_TRUE(showing("Export Image (PNG)"));
            EXPECT_NE(ctx.access().find("Export preview, frame 1"), nullptr);
            // At full scale the output is the stage size; once 50 has been typed, 640 by 480
            // becomes 320 by 240.
            EXPECT_NE(ctx.access().find("Output: 640 \u00d7 480 px"), nullptr);
            EXPECT_NE(ctx.access().find("(no file chosen)"), nullptr);
          }),
          type_into("Scale", "50"),
          click("Choose file\u2026"),
          check([&](ui::Context& ctx) {
            EXPECT_NE(ctx.access().find("Output: 320 \u00d7 240 px"), nullptr);
            EXPECT_NE(ctx.access().find(io::display_text(dir / "still.png")), nullptr);
          }),
          shot("export_image_modern"),
          click("Export"),
          check([&](ui::Context&) {
            // The dialog closes as soon as the job has started, and the export goes on in the
            // background.
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            // A picture this small may be written before the next frame polls the job.
            EXPECT_TRUE(app->jobs().job.has_value() || std::filesystem::exists(dir / "still.png"));
          }),
          shot("working_window_modern"),
          action(actions::ActionId::ExportAudio),
          check([&](ui::Context& ctx) {
            // Audio has a frame range but no picture, so the scale and the preview must be absent
            // while the range fields remain.
            EXPECT_NE(ctx.access().find("From frame"), nullptr);
            EXPECT_EQ(ctx.access().find("Scale"), nullptr);
            EXPECT_EQ(ctx.access().find("Export preview, frame 1"), nullptr);
          }),
          press(ui::Key::Escape),
      });
  file_dialog::set_file_dialog_hook(nullptr);
  EXPECT_TRUE(played);
  // The job may outlive the window, so it is polled to its end here before the file is looked for.
  EXPECT_TRUE(job_ended());
  EXPECT_TRUE(std::filesystem::exists(dir / "still.png"));
}

// The PNG sequence through the Classic frame, as far as a scripted run cannot go (it never opens
// the file chooser): a range of two frames at a quarter size, started from Export, writes
// exactly those two numbered files.
TEST_F(DialogsGui, ClassicPngSequenceOfTwoFramesStartsItsJobAndWritesThem) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& request) -> file_dialog::FileDialogAnswer {
        // The suggestion is a single plain name; the frame numbers are added to the chosen name
        // when the files are written.
        EXPECT_EQ(request.suggested_name, "Scene.png");
        return std::vector<std::filesystem::path>{dir / "run"};
      });
  const bool played = play(
      "export_sequence",
      {
          action(actions::ActionId::ExportPngSequence),
          check([&](ui::Context&) { EXPECT_TRUE(showing("Export PNG Sequence")); }),
          type_into("From frame", "2"),
          type_into("To frame", "3"),
          type_into("Scale", "25"),
          click("Choose file\u2026"),
          check([&](ui::Context& ctx) {
            // A quarter of 640 by 480 is 160 by 120. Frames 2 and 3 count as two, and 2 / 24 is
            // 0.083 seconds, shown as 0.08.
            EXPECT_NE(ctx.access().find(
                          "Output: 160 \u00d7 120 px \u00b7 2 frame(s) \u00b7 0.08 s at 24 fps"),
                      nullptr);
            EXPECT_NE(ctx.access().find(io::display_text(dir / "run.png")), nullptr);
          }),
          click("Export"),
          check([&](ui::Context&) {
            EXPECT_FALSE(app->dialogs().dialog.has_value());
            // The job may already have ended by this frame. The last file of the range is asked
            // for, as it is written after the first one.
            EXPECT_TRUE(app->jobs().job.has_value() ||
                        std::filesystem::exists(dir / "run0003.png"));
          }),
      });
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(played);
  EXPECT_TRUE(job_ended());
  EXPECT_TRUE(std::filesystem::exists(dir / "run0002.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "run0003.png"));
  // The neighbours on both sides must be absent, which catches a range that is off by one at
  // either end.
  EXPECT_FALSE(std::filesystem::exists(dir / "run0001.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "run0004.png"));
}

// The dialog's widget of that name: the last drawn, a control (the label's field) when asked.
const ui::AccessNode* dialog_node(ui::Context& ctx, std::string_view name, bool control = false) {
  // Unlike last_control this also finds plain labels, unless `control` asks for something that
  // takes focus or clicks.
  return testing::last_named(ctx, name, [control](const ui::AccessNode& n) {
    return !control || n.focusable || n.clickable;
  });
}

// Preferences: each row of its table on a line of its own, top to bottom, in both workspaces.
TEST_F(DialogsGui, PreferencesRowsTakeALineEach) {
  // Listed from top to bottom as the dialog shows them; the check below depends on this order.
  const std::vector<std::string> rows = {
      "Dark theme",
      "UI scale (on top of Windows display scaling)",
      "Autosave interval (s)",
      "Pen input via WM_POINTER (pressure, tilt, full sample history) \u2014 restart to apply",
      "Show routine messages (Undo, Saved, Opened\u2026) as pop-ups",
      "Show Home at startup",
      "Onion skin opacity",
      "Restore default preferences"};
  // Makes the same check for either workspace, with the name going into the failure messages.
  // `rows` is held by reference, which is fine as the run ends within this test.
  auto lines = [&](const char* workspace) {
    return check([&rows, workspace](ui::Context& ctx) {
      // Starts above the window, so the first row passes wherever it stands.
      double bottom = -1;
      for (const std::string& row : rows) {
        const ui::AccessNode* n = dialog_node(ctx, row, true);
        ASSERT_NE(n, nullptr) << workspace << ": " << row;
        // Half a point is allowed for rounding. Two rows sharing a line would have nearly equal
        // tops, and the second would then start well above the first one's bottom.
        EXPECT_GE(n->bounds.top, bottom - 0.5)
            << workspace << ": " << row << " starts below the row before it";
        bottom = n->bounds.bottom;
      }
    });
  };
  ASSERT_TRUE(play("preferences_rows", {
                                           action(actions::ActionId::Preferences),
                                           lines("Modern"),
                                           shot("preferences_modern_dark"),
                                           check([&](ui::Context& ctx) {
                                             app->settings().prefs.dark_theme = false;
                                             apply_effects(*app, ctx, {});
                                           }),
                                           shot("preferences_modern_light"),
                                           check([&](ui::Context& ctx) {
                                             // The workspace is switched while the dialog stays
                                             // open, so the second check sees the same dialog
                                             // drawn in the Classic frame.
                                             app->settings().prefs.workspace =
                                                 prefs::WorkspaceKind::Classic;
                                             apply_effects(*app, ctx, {});
                                           }),
                                           lines("Classic"),
                                       }));
}

// Classic New Document: the category tabs as wide as their captions and 12 apart, the names
// apart from each other with the selected one underlined across its whole tab, and the Cancel and
// Create buttons whole at the column's foot.
// Modern New Document: its frame-rate field 70 points wide.
TEST_F(DialogsGui, NewDocumentLayoutsFitTheirParts) {
  std::optional<ui::WindowImage> picture;
  // Gathered during the run and compared afterwards, together with the picture that was taken of
  // the same layout.
  std::vector<ui::ScreenRect> tabs;
  std::vector<float> captions;
  ui::ScreenRect create{};
  const auto rect_of = [](const ui::AccessNode& n) {
    return ui::ScreenRect{{float(n.bounds.left), float(n.bounds.top)},
                          {float(n.bounds.right), float(n.bounds.bottom)}};
  };
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  ASSERT_TRUE(play_steps(
      "new_document_classic",
      {
          as_step(action(actions::ActionId::NewDocument)),
          as_step(check([&](ui::Context& ctx) {
            // In the order in which they stand from left to right, since the gaps are measured
            // between neighbours.
            for (const char* name : {"Character Animation", "Social", "Game", "Web", "Advanced"}) {
              const ui::AccessNode* n = dialog_node(ctx, name, true);
              ASSERT_NE(n, nullptr) << name;
              tabs.push_back(rect_of(*n));
              // Measured with the window's own text layout, so it has to be done in here while the
              // context is alive.
              captions.push_back(classic::title_caption_width(ctx, name));
            }
            const ui::AccessNode* c = dialog_node(ctx, "Create", true);
            ASSERT_NE(c, nullptr);
            create = rect_of(*c);
          })),
          testing::picture_step(
              "new document", [&](ui::WindowImage image) { picture = std::move(image); }, 2),
      }));
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(tabs.size(), 5u);
  // Each tab as wide as its name's caption, 12 apart.
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(tabs[i].width(), captions[i], 0.01f);
    // The last tab has no neighbour to its right, so five tabs give four gaps.
    if (i + 1 < tabs.size()) {
      EXPECT_NEAR(tabs[i + 1].min.x - tabs[i].max.x, 12.0f, 0.01f);
    }
  }
  const testing::Pixels px{*picture};
  // The header band's dark fill shows in every gap between two tabs, across the names' line.
  for (std::size_t i = 0; i + 1 < tabs.size(); ++i) {
    // Starts and ends one point inside the gap, so the soft edges of the letters on either side do
    // not count.
    for (float x = tabs[i].max.x + 1; x < tabs[i + 1].min.x - 1; x += 1) {
      // These rows, 70 to 87 points below the tab's top, are where the names stand. A name running
      // over its tab would show there as light pixels.
      for (float y = tabs[i].min.y + 70; y < tabs[i].min.y + 88; y += 1) {
        ASSERT_LT(px.grey(x, y), 60)
            << "a name reaches between tabs " << i << " and " << i + 1 << " at " << x << ", " << y;
      }
    }
  }
  // The selected tab's underline, 106.4 to 108 below the band's top (2 above the tab's), end to
  // end.
  const float underline = tabs[0].min.y - 2 + 107;
  // The first tab is the selected one when the dialog opens. Both ends are sampled one point
  // inside the tab, so a line as wide as only part of it would fail.
  EXPECT_GT(px.grey(tabs[0].min.x + 1, underline), 200);
  EXPECT_GT(px.grey(tabs[0].max.x - 1, underline), 200);
  // Create's blue under its centre and just above its bottom edge.
  for (const float y : {create.center().y, create.max.y - 3}) {
    const auto c = px.at(create.center().x, y);
    EXPECT_LT(c[0], 60) << y;
    EXPECT_GT(c[2], 180) << y;
  }

  // The same App goes on in a second window, now with the Modern frame.
  app->settings().prefs.workspace = prefs::WorkspaceKind::Modern;
  app->rebuild_keymap();
  ASSERT_TRUE(play("new_document_modern",
                   {
                       action(actions::ActionId::NewDocument),
                       check([&](ui::Context& ctx) {
                         // A combo box of the same name may stand beside the field, so that role
                         // is left out of the search.
                         const ui::AccessNode* fps =
                             testing::last_named(ctx, "Frame rate", [](const ui::AccessNode& n) {
                               return n.focusable && n.role != ui::Role::ComboBox;
                             });
                         ASSERT_NE(fps, nullptr);
                         EXPECT_NEAR(fps->bounds.right - fps->bounds.left, 70.0, 1.0);
                       }),
                       shot("new_document_modern_fps"),
                   }));
}

// 64 × 48 at 24 fps: a square over six frames and a quarter second of a tone on an audio layer.
core::Document sounding_square() {
  // Built small on purpose, so that the encoder has little to do. Picture and sound are equally
  // long: 6 frames at 24 fps and 12,000 sound frames at 48,000 per second both make a quarter of a
  // second.
  core::Document doc = core::Document::create("Clip", 64, 48, 24, 1);
  // The layers that a new document brings along are dropped; the two made below take their place.
  doc.root.layers.clear();
  constexpr std::uint64_t sound_frames = 12'000;
  std::vector<std::int16_t> tone;
  for (std::uint64_t i = 0; i < sound_frames; ++i) {
    // A sine of 440 Hz, which goes through 110 full waves in the quarter second. The peak of 9000
    // stays well inside the range of a 16-bit sample.
    const auto v = static_cast<std::int16_t>(
        std::lround(9000.0 * std::sin(2 * 3.14159265358979 * 440.0 * double(i) / 48000.0)));
    // The same value twice, for the left and the right channel, which makes `tone` twice as long
    // as sound_frames.
    tone.insert(tone.end(), {v, v});
  }
  auto asset = io::testing::media(4, "tone", "wav", io::testing::wav_file(48000, 2, tone));
  // Repeats the rate, channels and length of the WAV data above, so the three have to be changed
  // together.
  asset->kind.type = core::AssetKind::Audio{48000, 2, sound_frames};
  doc.assets[asset->id] = asset;
  auto shapes = core::fixture::layer(1, "Shapes", core::LayerKind::Normal, 6);
  shapes->keys[0] = core::fixture::key({core::fixture::path(10, 20)});
  auto sound = core::fixture::layer(2, "Sound", core::LayerKind::Audio);
  core::AudioClip clip;
  clip.id = core::ClipId{13};
  clip.asset = asset->id;
  // Counted in sound frames, not in frames of the animation, so the clip covers the whole tone.
  clip.length = sound_frames;
  sound->clips.push_back(clip);
  doc.root.layers = {shapes, sound};
  // Above the ids given by hand here, such as 4 for the asset and 13 for the clip, so that new ids
  // cannot clash with them.
  doc.next_id = 20;
  return doc;
}

// The codec names of a video's streams, in the probe's order.
std::vector<std::string> stream_codecs(const std::filesystem::path& video) {
  // An empty result stands for a probe that was not found, did not start or failed. The caller
  // compares with two names, so each of these shows up as a failed comparison.
  const auto probe = io::find_on_path(io::probe_program);
  if (!probe) return {};
  // The arguments ask the probe for nothing but the codec name of each stream, one to a line and
  // without a section prefix, so the output can be read line by line.
  auto child = io::ChildProcess::start(
      *probe,
      {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", video.native()},
      io::ChildStream::Null, io::ChildStream::Collect, io::ChildStream::Collect);
  std::vector<std::string> codecs;
  if (!child || child->wait() != 0) return codecs;
  std::istringstream lines(child->output());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) codecs.push_back(line);
  }
  return codecs;
}

// Export Video with WebM chosen by a click, its file given through the file chooser's hook: the
// job writes a WebM file of VP9 video and Opus sound.
void export_webm(DialogsGui& t, const char* name) {
  // Skipping returns from this helper and not from the test that called it, so the callers must
  // have nothing left to do after the call.
  if (!io::find_on_path(io::encoder_program) || !io::find_on_path(io::probe_program))
    GTEST_SKIP() << "no ffmpeg and ffprobe";
  App& app = *t.app;
  app.documents().docs.clear();
  app.add_document(sounding_square());
  // The request is copied here and examined after the run, once it is certain that the chooser was
  // asked at all.
  std::optional<file_dialog::FileDialogRequest> asked;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& request) -> file_dialog::FileDialogAnswer {
        asked = request;
        return std::vector<std::filesystem::path>{t.dir / "clip"};
      });
  const bool played = t.play(
      name,
      {
          action(actions::ActionId::ExportVideo),
          shot(std::string(name) + "_open"),
          click("WebM (VP9 + Opus)"),
          check([&](ui::Context& ctx) {
            const ui::AccessNode* webm = ctx.access().find("WebM (VP9 + Opus)", ui::Role::Button);
            const ui::AccessNode* mp4 = ctx.access().find("MP4 (H.264 + AAC)", ui::Role::Button);
            ASSERT_NE(webm, nullptr);
            ASSERT_NE(mp4, nullptr);
            // The two formats behave as one choice: picking WebM must also release MP4.
            EXPECT_EQ(webm->toggled, ui::Toggled::True);
            EXPECT_EQ(mp4->toggled, ui::Toggled::False);
            EXPECT_LE(mp4->bounds.right, webm->bounds.left) << "the choices lie side by side";
            // Three quarters of 1600 is 1200; a dialog stretched across the window would push the
            // second choice beyond that.
            EXPECT_LT(webm->bounds.right, 1600 * 0.75) << "the dialog keeps to its content";
          }),
          click("Choose file\u2026"),
          shot(name),
          click("Export"),
          check([&](ui::Context&) { EXPECT_FALSE(app.dialogs().dialog.has_value()); }),
      });
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(played);
  // Up to 3000 rounds of 10 ms, so 30 seconds. Encoding a video can take longer than the 4 seconds
  // that job_ended allows.
  for (int i = 0; i < 3000 && app.jobs().job; ++i) {
    app.poll_job();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(app.jobs().job.has_value()) << "the export ended";
  ASSERT_TRUE(asked.has_value());
  // The suggested extension follows the format that was clicked, not the one the dialog started
  // with.
  EXPECT_EQ(asked->suggested_name, "Clip.webm");
  const auto written = t.dir / "clip.webm";
  // The last notice is printed on a failure, as that is where the export reports what went wrong.
  ASSERT_TRUE(std::filesystem::exists(written)) << app.settings().messages.back().text;
  // Compared in order: the video stream comes first in the file, then the sound.
  EXPECT_EQ(stream_codecs(written), (std::vector<std::string>{"vp9", "opus"}));
}

// In the Modern workspace that the fixture starts with.
TEST_F(DialogsGui, ExportVideoWritesTheWebmChosenByAClick) {
  export_webm(*this, "export_webm_modern");
}

TEST_F(DialogsGui, ClassicExportVideoWritesTheWebmChosenByAClick) {
  app->settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  app->rebuild_keymap();
  export_webm(*this, "export_webm_classic");
}

// The Classic blend mode list: Layer greyed for a bitmap, no mark for mixed modes, a click
// writes the mode's index.
TEST_F(DialogsGui, ClassicBlendModeListGreysLayerAndWritesTheChosenIndex) {
  // The list is drawn in a bare test panel without the App, and a click reports its mode through
  // this variable.
  std::optional<std::uint8_t> chosen;
  // Both flags start with the value that would fail, so a check that never ran cannot pass for a
  // good result.
  bool layer_enabled = true;
  bool any_marked = true;
  testing::StepScript script;
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
    // Set within each frame, before the panel is drawn, so that the list is laid out in the
    // Classic look.
    widgets::set_classic_chrome_on(ctx, true);
    testing::begin_test_panel(ctx, "blend_list",
                              ui::ScreenRect::from_min_size({20, 20}, {220, 600}));
    classic::classic_blend_mode_list(ctx, false, true, 3, chosen);
    testing::end_test_panel(ctx);
    return true;
  };
  script.steps = {
      testing::check_step(
          [&](ui::Context& ctx) {
            const ui::AccessNode* layer = ctx.access().find("Layer");
            const ui::AccessNode* darken = ctx.access().find("Darken");
            const ui::AccessNode* normal = ctx.access().find("Normal");
            if (layer != nullptr) layer_enabled = !layer->disabled;
            // Cleared here and raised again by a single marked entry. The loop goes through the
            // list's own table, so modes added to it later are covered as well.
            any_marked = false;
            for (const auto& e : classic::blend_mode_list_order) {
              if (const ui::AccessNode* n = ctx.access().find(e.label);
                  n != nullptr && n->toggled == ui::Toggled::True)
                any_marked = true;
            }
            // A separator stands between Layer and Darken: the gap is more than one row.
            if (layer && darken && normal) {
              // Normal and Layer are direct neighbours, so their distance is one row. The distance
              // from Layer to Darken has to be larger by the separator.
              EXPECT_GT(darken->bounds.top - layer->bounds.top,
                        layer->bounds.top - normal->bounds.top);
            }
          },
          1),
      testing::click_step(
          "Screen", [](ui::Context& ctx) { return ctx.access().find("Screen"); }, 1),
  };
  EXPECT_TRUE(run_steps("blend_list", script).all(script));
  EXPECT_FALSE(layer_enabled);
  EXPECT_FALSE(any_marked);
  // The click on Screen writes its mode index, 3.
  EXPECT_EQ(chosen, std::uint8_t{3});
}

// The window's close with unsaved work, on a window that asks for no frame of its own: the
// Unsaved Changes dialog opened by the close request shows without waiting for the idle repaint.
using IdleStudio = testing::WindowTest;

TEST_F(IdleStudio, ACloseRequestWithUnsavedWorkShowsUnsavedChangesAtOnce) {
  testing::TempConfigDir config{"idle_close"};
  using Clock = std::chrono::steady_clock;
  // What the frames saw; the window's application is gone once the window is.
  struct Seen {
    // Set in the frame that opened the dialog; unset means that the request never led to one.
    std::optional<Clock::time_point> opened_at;
    // The time from that frame to the next one, which is the waiting time under test.
    std::optional<Clock::duration> shown_after;
    bool buttons_shown = false;
    std::optional<ui::WindowImage> picture;
  } seen;
  struct Forward : ui::AppInterface {
    // Points at the test's local, which outlives the window and the application that fills it in.
    Seen* seen = nullptr;
    std::unique_ptr<App> app;
    int frame = 0;
    void update(ui::Context& ctx, ui::WindowFrame& f) override {
      ++frame;
      // By the third frame the first layout is done. The rename makes the document unsaved, so the
      // close request has to ask.
      if (frame == 3) {
        EXPECT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Unsaved work"}));
        f.request_close();  // as the window's close button: the next frame sees the request
      }
      // Taken before the update, so that the frame in which the dialog opens can be told from the
      // one after it.
      const bool was_open = app->dialogs().dialog.has_value();
      app->update(ctx, f);
      if (frame < 3)
        f.request_repaint();  // the layout's first frames; then only what the studio asks for
      const bool open =
          app->dialogs().dialog &&
          std::holds_alternative<dialogs::dialog::UnsavedOnExit>(*app->dialogs().dialog);
      if (open && !was_open) {
        seen->opened_at = Clock::now();
      } else if (open && seen->opened_at && !seen->shown_after) {
        // Measured in the first frame after the opening one. Nothing in this class asks for that
        // frame, so its coming early is the studio's own doing.
        seen->shown_after = Clock::now() - *seen->opened_at;
        seen->buttons_shown = ctx.access().find("Save All and Exit") != nullptr &&
                              ctx.access().find("Exit Without Saving") != nullptr;
        // The pointer to the results is copied into the callback instead of `this`, so the
        // callback does not depend on the application object. The repaint asked for next comes
        // after the measurement and cannot shorten it.
        f.request_screenshot([s = seen](ui::WindowImage image) { s->picture = std::move(image); });
        f.request_repaint();
      } else if (seen->shown_after || frame > 20) {
        // Ends the run once the dialog has been measured, or after 20 frames when it never opened.
        f.close();
      }
    }
  };
  ui::WindowDesc desc;
  desc.title = "idle_close";
  // The window opens without taking the focus from whatever else is in use.
  desc.activate = false;
  // Run directly and not through the script runner, whose own requests for frames would hide the
  // wait that is being measured.
  auto result = ui::run_native(
      desc, config.path() / "window_state.ini",
      [&](ui::CreationContext& c) -> std::expected<std::unique_ptr<ui::AppInterface>, ui::UiError> {
        // The search for the two buttons goes through the accessibility tree, so it is switched on
        // before the first frame.
        c.ctx->set_accessibility(true);
        auto forward = std::make_unique<Forward>();
        forward->seen = &seen;
        forward->app = std::make_unique<App>(testing::modern_studio_prefs());
        forward->app->add_document(core::Document::create("Sketch", 320, 240, 24, 1));
        return forward;
      });
  ASSERT_TRUE(result.has_value()) << result.error().text;
  ASSERT_TRUE(seen.opened_at.has_value()) << "the close request opened the dialog";
  ASSERT_TRUE(seen.shown_after.has_value());
  // Half a second is the dividing line: a frame that came only with the idle repaint would take
  // longer than that.
  EXPECT_LT(seen.shown_after->count(),
            std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(500)).count())
      << "the next frame came without waiting for the idle repaint";
  EXPECT_TRUE(seen.buttons_shown);
  // Shows that the dialog was really drawn, and guards the use of the picture when it is written
  // out below.
  ASSERT_TRUE(seen.picture.has_value());
  if (const char* shots = std::getenv("KINU_DIALOG_SHOTS")) {
    EXPECT_TRUE(testing::write_png_file(std::filesystem::path(shots) / "unsaved_on_close.png",
                                        *seen.picture));
  }
}

}  // namespace
}  // namespace kinu::app
