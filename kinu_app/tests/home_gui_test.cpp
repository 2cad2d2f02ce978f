// The start screen in a window, started as `--start-screen` starts it and driven through the
// raw-input hook: the workspace choice, a quick card, a document from a preset of the New
// Document dialog, the untouched start document replaced (and an edited one kept), the Home
// button, the keys that still run, and a missing recent file. With KINU_HOME_SHOTS set, the
// screens are also saved as pictures there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/launch.hpp"
#include "app/settings.hpp"
#include "dialogs/slot.hpp"
#include "env_var.hpp"
#include "home/start_screen.hpp"
#include "ui_harness.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::home_gui {
namespace {

// One step: a click on the widget of that name once it shows (the last one in drawing order,
// so that a dialog's wins over the screen under it), keys, a check, or a picture; the next one
// follows when the step's input has had six frames more, for a window sized by its contents
// settles in its first frames.
constexpr int step_wait = 7;
// The name is copied into both the step and the search: arguments are evaluated in no fixed order,
// so moving it into one could leave the other empty. The `clickable` filter passes over plain text
// of the same name.
testing::Step click(std::string name) {
  return testing::click_step(
      name,
      [name](ui::Context& ctx) {
        return testing::last_named(ctx, name, [](const ui::AccessNode& n) { return n.clickable; });
      },
      step_wait);
}
// The check runs later, inside `play`, so whatever it captures must live until then. An `ASSERT_`
// in it leaves that check alone and does not by itself end the test function.
testing::Step check(std::function<void()> f) {
  return testing::check_step([f = std::move(f)](ui::Context&) { f(); }, step_wait);
}
testing::Step shot(std::string name) {
  return testing::shot_step("KINU_HOME_SHOTS", std::move(name), step_wait);
}
testing::Step press(ui::Key k, ui::Modifiers m = {}) {
  return {"a key", [k, m](ui::Context&, ui::WindowFrame&) {
            return std::optional(testing::StepPlan{}.key(k, m).after(step_wait));
          }};
}

ui::Modifiers ctrl() {
  ui::Modifiers m;
  m.ctrl = m.command = true;
  return m;
}

// Gives each test an emptied data directory and fresh preferences. Members are initialised in
// declaration order, so `data` must stay above `data_env`, which reads its text.
struct HomeGui : testing::WindowTest {
  testing::TempConfigDir config{"home_gui"};
  // The process id keeps test runs going on at the same time apart. Tests in one process share the
  // path, which is why `SetUp` empties it.
  std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("kinu-home-data-" + std::to_string(::getpid()));
  testing::EnvVar data_env{"KINU_DATA_DIR", data.c_str()};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", "1"};
  std::unique_ptr<App> app;
  ui::Context* ctx = nullptr;  // of the frame being drawn

  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    // With `show_home` false, the start screen these tests see has to come from the
    // `--start-screen` option and not from the preference.
    prefs(R"({"workspace": "classic", "workspace_settled": true, "show_home": false})");
  }
  void TearDown() override {
    // The application goes first, so that it no longer exists when its data directory is deleted.
    app.reset();
    std::filesystem::remove_all(data);
  }
  // Replaces the whole file; the temporary stream closes it at the end of the statement. Call this
  // before `play`, which creates the application.
  void prefs(const std::string& json) { std::ofstream(config.path() / "prefs.json") << json; }

  // Usable only once `play` has created the application. Call it again in each check, since a step
  // may replace the active document.
  const core::Document& doc() const { return app->active_doc().history.document(); }

  // Starts the program's application as `--start-screen` would, then plays the steps.
  void play(const char* name, std::vector<testing::Step> steps,
            std::function<void(App&)> before = nullptr) {
    testing::StepScript script;
    script.steps = std::move(steps);
    // The application cannot be built earlier, as it needs the context handed over here. Capturing
    // by reference works because `script` and the locals outlive the call to `run_steps`.
    script.created = [&](ui::CreationContext& c) {
      const std::vector<std::string> args{"--start-screen"};
      app = std::make_unique<App>(c, parse_command_line(args).options);
      if (before) before(*app);
    };
    script.draw = [&](int, ui::Context& c, ui::WindowFrame& wf) {
      // Kept for checks that look up widgets, as `check` does not pass its context on to them.
      ctx = &c;
      app->update(c, wf);
      return true;
    };
    script.first = 6;
    script.patience = 300;
    const testing::StepsPlayed played = run_steps(name, script);
    // Checks that never ran cannot fail, so a script that stopped halfway could pass without these
    // two lines.
    EXPECT_FALSE(played.stuck);
    EXPECT_EQ(played.done, script.steps.size()) << "steps left over";
  }
};

// The click finds the card by this whole text, so a change to the card's wording has to be made
// here as well.
const std::string vertical_card =
    "Vertical: 1080 \u00d7 1920 \u00b7 30 fps. 9:16 for TikTok, YouTube Shorts and Reels.";

TEST_F(HomeGui, AQuickCardReplacesTheUntouchedStartDocument) {
  play("quick card", {
                         check([&] {
                           EXPECT_TRUE(app->dialogs().home_visible);
                           ASSERT_EQ(app->documents().docs.size(), 1u);
                           EXPECT_EQ(doc().name, "Untitled-1");
                         }),
                         shot("start_screen_classic"),
                         click(vertical_card),
                         check([&] {
                           EXPECT_FALSE(app->dialogs().home_visible);
                           // The count tells replacement from addition. The name cannot, as
                           // `Untitled-1` is free again once the start document is gone; the size
                           // below shows that this is another document.
                           ASSERT_EQ(app->documents().docs.size(), 1u)
                               << "the start document gave its place";
                           EXPECT_EQ(doc().name, "Untitled-1");
                           EXPECT_EQ(doc().stage.width, 1080u);
                           EXPECT_EQ(doc().stage.height, 1920u);
                           // The rate is a fraction, here 30/1. The extra parentheses keep the
                           // comma in the braces from splitting the macro's arguments.
                           EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
                           EXPECT_EQ(doc().root.layers.front()->name, "Layer_1");
                           EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
                         }),
                     });
}

// A rename is enough to make the start document count as edited. It then keeps index 0, while the
// new document goes in after it at index 1 and becomes the active one.
TEST_F(HomeGui, AnEditedStartDocumentStaysBesideTheNewOne) {
  play("edited start",
       {
           check(
               [&] { EXPECT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Drawn"})); }),
           click(vertical_card),
           check([&] {
             ASSERT_EQ(app->documents().docs.size(), 2u);
             EXPECT_EQ(app->documents().docs[0].history.document().name, "Drawn");
             EXPECT_EQ(doc().name, "Untitled-1") << "no open document is named so any more";
             EXPECT_EQ(app->active_index(), 1u);
           }),
       });
}

TEST_F(HomeGui, TheWorkspaceChoiceSwitchesAndTheDialogMakesADocumentFromAPreset) {
  play("workspace and preset",
       {
           click("Velmora Zizuvora Modern"),
           check([&] {
             EXPECT_EQ(app->settings().prefs.workspace, prefs::WorkspaceKind::Modern);
             EXPECT_TRUE(app->dialogs().home_visible) << "the start screen stays";
           }),
           shot("start_screen_modern"),
           click("New file"),
           check([&] {
             // `dialog` is tested first so that an absent one is not dereferenced. On failure the
             // check ends here, before `std::get` could throw on another kind of dialog.
             ASSERT_TRUE(
                 app->dialogs().dialog &&
                 std::holds_alternative<dialogs::dialog::NewDocument>(*app->dialogs().dialog));
             EXPECT_EQ(std::get<dialogs::dialog::NewDocument>(*app->dialogs().dialog).form.name,
                       "Untitled");
             EXPECT_TRUE(app->dialogs().home_visible);
           }),
           click("Social"),
           click("Vertical  \u00b7  1080 \u00d7 1920 px  \u00b7  30 fps"),
           shot("new_document_modern"),
           click("Swap W/H"),
           check([&] {
             const dialogs::NewDocumentForm& form =
                 std::get<dialogs::dialog::NewDocument>(*app->dialogs().dialog).form;
             // The preset's 1080 by 1920 has become 1920 by 1080, while the frame rate, held as
             // text in the form, is untouched.
             EXPECT_EQ(form.width, 1920u);
             EXPECT_EQ(form.height, 1080u);
             EXPECT_EQ(form.fps_text, "30");
           }),
           click("Create"),
           check([&] {
             EXPECT_FALSE(app->dialogs().dialog.has_value());
             EXPECT_FALSE(app->dialogs().home_visible);
             ASSERT_EQ(app->documents().docs.size(), 1u);
             EXPECT_EQ(doc().name, "Untitled");
             EXPECT_EQ(doc().stage.width, 1920u);
             EXPECT_EQ(doc().stage.height, 1080u);
             EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
           }),
           click("Home"),
           check([&] { EXPECT_TRUE(app->dialogs().home_visible) << "the top bar's Home button"; }),
           press(ui::Key::Z, ctrl()),
           // Preferences keeps the start screen from its menu row, but no key of the start screen
           // runs it: only New, Open and Quit do.
           press(ui::Key::U, ctrl()),
           check([&] {
             // Covers both keys pressed before it: neither Ctrl+Z nor Ctrl+U closes the start
             // screen or leaves a dialog open.
             EXPECT_TRUE(app->dialogs().home_visible);
             EXPECT_FALSE(app->dialogs().dialog.has_value()) << "Ctrl+U opens nothing here";
           }),
           press(ui::Key::N, ctrl()),
           check([&] {
             EXPECT_TRUE(app->dialogs().home_visible);
             EXPECT_TRUE(
                 app->dialogs().dialog &&
                 std::holds_alternative<dialogs::dialog::NewDocument>(*app->dialogs().dialog))
                 << "New runs";
           }),
           click("Cancel"),
           check([&] {
             EXPECT_FALSE(app->dialogs().dialog.has_value());
             EXPECT_EQ(app->documents().docs.size(), 1u);
           }),
       });
}

TEST_F(HomeGui, TheClassicDialogMakesADocumentFromAnAdvancedPreset) {
  play("classic preset",
       {
           click("More Presets"),
           check([&] {
             ASSERT_TRUE(
                 app->dialogs().dialog &&
                 std::holds_alternative<dialogs::dialog::NewDocument>(*app->dialogs().dialog));
             // The classic workspace proposes a numbered name where the modern one proposes plain
             // `Untitled`. The start document bears the same name, but gives up its place on
             // Create.
             EXPECT_EQ(std::get<dialogs::dialog::NewDocument>(*app->dialogs().dialog).form.name,
                       "Untitled-1");
           }),
           click("Advanced"),
           click("NTSC video  \u00b7  1920 \u00d7 1080 px  \u00b7  29.97 fps"),
           shot("new_document_classic"),
           click("Create"),
           check([&] {
             EXPECT_FALSE(app->dialogs().dialog.has_value());
             ASSERT_EQ(app->documents().docs.size(), 1u);
             EXPECT_EQ(doc().name, "Untitled-1");
             // The label's 29.97 stands for the exact fraction 30000/1001, about 29.97003, so a
             // rate rounded to 2997/100 would not match.
             EXPECT_EQ(doc().stage.fps, (core::Fps{30000, 1001}));
             EXPECT_EQ(doc().stage.background, (core::Rgba8{255, 255, 255, 255}));
           }),
       });
}

TEST_F(HomeGui, AMissingRecentFileIsGreyedAndNotOfferedToContinue) {
  // This file is never created, and `SetUp` has emptied the directory, so the path is sure to be
  // missing.
  const std::string gone = (data / "gone.kinu").string();
  // Overwrites the preferences from `SetUp`. The path is pasted into the JSON unescaped, so it
  // must hold no quote or backslash.
  prefs(R"({"workspace": "classic", "workspace_settled": true, "recent_files": [")" + gone +
        R"("]})");
  play("missing recent",
       {
           shot("start_screen_recent"),
           check([&] {
             const auto details = home::home_loader_poll(*app->dialogs().home->loads.details, gone);
             ASSERT_TRUE(details) << "loaded by now";
             EXPECT_FALSE(details->exists);
             const ui::AccessNode* row = ctx->access().find("gone.kinu (missing)");
             ASSERT_NE(row, nullptr);
             EXPECT_TRUE(row->disabled);
             // `Continue` must be absent while `Open` is present, which shows that the screen was
             // drawn and just this button left out.
             EXPECT_EQ(ctx->access().find("Continue"), nullptr)
                 << "the most recent file cannot be read";
             EXPECT_NE(ctx->access().find("Open"), nullptr);
           }),
       });
}

}  // namespace
}  // namespace kinu::app::home_gui
