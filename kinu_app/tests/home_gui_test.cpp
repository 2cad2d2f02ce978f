// The start screen in a window, started as `--start-screen` starts it and driven through the
// raw-input hook: the workspace choice, a quick card, a document from a preset of the New
// Document dialog, the untouched start document replaced (and an edited one kept), the Home
// button, the keys that still run, and a missing recent file. With KINU_HOME_SHOTS set, the
// screens are also saved as pictures there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/launch.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::home_gui {
namespace {

using testing::FrameScript;

// One step: a click on the widget of that name once it shows (the last one in drawing order,
// so that a dialog's wins over the screen under it), keys, a check, or a picture.
struct Step {
  std::string click;
  std::vector<std::pair<ui::Key, ui::Modifiers>> keys;
  std::function<void()> check;
  std::string shot;
};
Step click(std::string name) { return Step{.click = std::move(name)}; }
Step check(std::function<void()> f) { return Step{.check = std::move(f)}; }
Step shot(std::string name) { return Step{.shot = std::move(name)}; }
Step press(ui::Key k, ui::Modifiers m = {}) { return Step{.keys = {{k, m}}}; }

ui::Modifiers ctrl() {
  ui::Modifiers m;
  m.ctrl = m.command = true;
  return m;
}

void last_named(const ui::AccessTree& tree, const ui::AccessNode& from, std::string_view name, const ui::AccessNode*& found) {
  for (const ui::Id child : from.children) {
    const ui::AccessNode* n = tree.node(child);
    if (n == nullptr) continue;
    if (n->name == name && n->clickable) found = n;
    last_named(tree, *n, name, found);
  }
}

struct HomeGui : testing::WindowTest {
  testing::TempConfigDir config{"home_gui"};
  std::filesystem::path data = std::filesystem::temp_directory_path() / ("kinu-home-data-" + std::to_string(::getpid()));
  testing::EnvVar data_env{"KINU_DATA_DIR", data.c_str()};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", "1"};
  std::unique_ptr<App> app;
  ui::Context* ctx = nullptr;  // of the frame being drawn

  void SetUp() override {
    testing::WindowTest::SetUp();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    prefs(R"({"workspace": "classic", "workspace_settled": true, "show_home": false})");
  }
  void TearDown() override {
    app.reset();
    std::filesystem::remove_all(data);
  }
  void prefs(const std::string& json) { std::ofstream(config.path() / "prefs.json") << json; }

  const core::Document& doc() const { return app->active_doc().history.document(); }

  // Starts the program's application as `--start-screen` would, then plays the steps.
  void play(const char* name, std::vector<Step> steps, std::function<void(App&)> before = nullptr) {
    std::map<int, std::vector<ui::Event>> planned;
    std::size_t next = 0;
    int ready_at = 6;
    bool missing = false;
    FrameScript script;
    script.created = [&](ui::CreationContext& c) {
      const std::vector<std::string> args{"--start-screen"};
      app = std::make_unique<App>(c, parse_command_line(args).options);
      if (before) before(*app);
    };
    script.input = [&](int frame, ui::RawInput& in) {
      const auto it = planned.find(frame);
      if (it != planned.end()) in.events.insert(in.events.end(), it->second.begin(), it->second.end());
    };
    script.draw = [&](int frame, ui::Context& c, ui::WindowFrame& wf) {
      ctx = &c;
      app->update(c, wf);
      if (frame < ready_at) return true;
      if (next == steps.size()) return frame < ready_at + 2;
      Step& step = steps[next];
      int f = frame + 1;
      if (step.check) {
        step.check();
      } else if (!step.shot.empty()) {
        if (const char* folder = std::getenv("KINU_HOME_SHOTS")) {
          wf.request_screenshot([path = std::filesystem::path(folder) / (step.shot + ".png")](ui::WindowImage image) {
            testing::write_png_file(path, image);
          });
        }
      } else if (!step.click.empty()) {
        const ui::AccessNode* node = nullptr;
        last_named(c.access(), c.access().root(), step.click, node);
        if (node == nullptr) {
          missing = frame > 300;
          if (missing) ADD_FAILURE() << "no widget named '" << step.click << "'";
          return !missing;
        }
        const ui::Vec2 at{static_cast<float>((node->bounds.left + node->bounds.right) / 2),
                          static_cast<float>((node->bounds.top + node->bounds.bottom) / 2)};
        planned[f] = {testing::move_to(at), testing::primary(at, true)};
        planned[f + 1] = {testing::primary(at, false)};
        f += 2;
      }
      for (const auto& [k, m] : step.keys) {
        planned[f] = {testing::key(k, true, m)};
        planned[f + 1] = {testing::key(k, false, m)};
        f += 2;
      }
      // A window sized by its contents settles in its first frames.
      ready_at = f + 6;
      ++next;
      return true;
    };
    run(name, script);
    EXPECT_FALSE(missing);
    EXPECT_EQ(next, steps.size()) << "steps left over";
  }
};

const std::string vertical_card =
    "Vertical: 1080 \u00d7 1920 \u00b7 30 fps. 9:16 for TikTok, YouTube Shorts and Reels.";

TEST_F(HomeGui, AQuickCardReplacesTheUntouchedStartDocument) {
  play("quick card", {
      check([&] {
        EXPECT_TRUE(app->home_visible);
        ASSERT_EQ(app->docs.size(), 1u);
        EXPECT_EQ(doc().name, "Untitled-1");
      }),
      shot("start_screen_classic"),
      click(vertical_card),
      check([&] {
        EXPECT_FALSE(app->home_visible);
        ASSERT_EQ(app->docs.size(), 1u) << "the start document gave its place";
        EXPECT_EQ(doc().name, "Untitled-1");
        EXPECT_EQ(doc().stage.width, 1080u);
        EXPECT_EQ(doc().stage.height, 1920u);
        EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
        EXPECT_EQ(doc().root.layers.front()->name, "Layer_1");
        EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
      }),
  });
}

TEST_F(HomeGui, AnEditedStartDocumentStaysBesideTheNewOne) {
  play("edited start", {
      check([&] { EXPECT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Drawn"})); }),
      click(vertical_card),
      check([&] {
        ASSERT_EQ(app->docs.size(), 2u);
        EXPECT_EQ(app->docs[0].history.document().name, "Drawn");
        EXPECT_EQ(doc().name, "Untitled-1") << "no open document is named so any more";
        EXPECT_EQ(app->active_index(), 1u);
      }),
  });
}

TEST_F(HomeGui, TheWorkspaceChoiceSwitchesAndTheDialogMakesADocumentFromAPreset) {
  play("workspace and preset", {
      click("Velmora Zizuvora Modern"),
      check([&] {
        EXPECT_EQ(app->prefs.workspace, WorkspaceKind::Modern);
        EXPECT_TRUE(app->home_visible) << "the start screen stays";
      }),
      shot("start_screen_modern"),
      click("New file"),
      check([&] {
        ASSERT_TRUE(app->dialog && std::holds_alternative<dialog::NewDocument>(*app->dialog));
        EXPECT_EQ(std::get<dialog::NewDocument>(*app->dialog).form.name, "Untitled");
        EXPECT_TRUE(app->home_visible);
      }),
      click("Social"),
      click("Vertical  \u00b7  1080 \u00d7 1920 px  \u00b7  30 fps"),
      shot("new_document_modern"),
      click("Swap W/H"),
      check([&] {
        const NewDocumentForm& form = std::get<dialog::NewDocument>(*app->dialog).form;
        EXPECT_EQ(form.width, 1920u);
        EXPECT_EQ(form.height, 1080u);
        EXPECT_EQ(form.fps_text, "30");
      }),
      click("Create"),
      check([&] {
        EXPECT_FALSE(app->dialog.has_value());
        EXPECT_FALSE(app->home_visible);
        ASSERT_EQ(app->docs.size(), 1u);
        EXPECT_EQ(doc().name, "Untitled");
        EXPECT_EQ(doc().stage.width, 1920u);
        EXPECT_EQ(doc().stage.height, 1080u);
        EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
      }),
      click("Home"),
      check([&] { EXPECT_TRUE(app->home_visible) << "the top bar's Home button"; }),
      press(ui::Key::Z, ctrl()),
      press(ui::Key::N, ctrl()),
      check([&] {
        EXPECT_TRUE(app->home_visible);
        EXPECT_TRUE(app->dialog && std::holds_alternative<dialog::NewDocument>(*app->dialog)) << "New runs";
      }),
      click("Cancel"),
      check([&] {
        EXPECT_FALSE(app->dialog.has_value());
        EXPECT_EQ(app->docs.size(), 1u);
      }),
  });
}

TEST_F(HomeGui, TheClassicDialogMakesADocumentFromAnAdvancedPreset) {
  play("classic preset", {
      click("More Presets"),
      check([&] {
        ASSERT_TRUE(app->dialog && std::holds_alternative<dialog::NewDocument>(*app->dialog));
        EXPECT_EQ(std::get<dialog::NewDocument>(*app->dialog).form.name, "Untitled-1");
      }),
      click("Advanced"),
      click("NTSC video  \u00b7  1920 \u00d7 1080 px  \u00b7  29.97 fps"),
      shot("new_document_classic"),
      click("Create"),
      check([&] {
        EXPECT_FALSE(app->dialog.has_value());
        ASSERT_EQ(app->docs.size(), 1u);
        EXPECT_EQ(doc().name, "Untitled-1");
        EXPECT_EQ(doc().stage.fps, (core::Fps{30000, 1001}));
        EXPECT_EQ(doc().stage.background, (core::Rgba8{255, 255, 255, 255}));
      }),
  });
}

TEST_F(HomeGui, AMissingRecentFileIsGreyedAndNotOfferedToContinue) {
  const std::string gone = (data / "gone.kinu").string();
  prefs(R"({"workspace": "classic", "workspace_settled": true, "recent_files": [")" + gone + R"("]})");
  play("missing recent", {
      shot("start_screen_recent"),
      check([&] {
        const auto details = home::home_loader_poll(*app->home.loads.details, gone);
        ASSERT_TRUE(details) << "loaded by now";
        EXPECT_FALSE(details->exists);
        const ui::AccessNode* row = ctx->access().find("gone.kinu (missing)");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->disabled);
        EXPECT_EQ(ctx->access().find("Continue"), nullptr) << "the most recent file cannot be read";
        EXPECT_NE(ctx->access().find("Open"), nullptr);
      }),
  });
}

}  // namespace
}  // namespace kinu::app::home_gui
