// The application object: start-up, the keys loop, actions, notices, autosaves, the job slot,
// the window title and the repaint cadence.
#include "app/app.hpp"
#include "codec/manifest.hpp"
#include "env_var.hpp"
#include "widgets/ui_state.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kinu::app {
namespace {

using namespace std::chrono_literals;

std::filesystem::path fresh_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("kinu-app-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Start-up in folders of its own, without a window or audio device.
struct StartUp : ::testing::Test {
  std::filesystem::path dir = fresh_dir("start");
  ui::Context ctx;
  ui::CreationContext creation{nullptr, &ctx};
  void SetUp() override {
    setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
    setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
    setenv("KINU_NO_AUDIO", "", 1);
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override {
    unsetenv("KINU_CONFIG_DIR");
    unsetenv("KINU_DATA_DIR");
    unsetenv("KINU_NO_AUDIO");
    std::filesystem::remove_all(dir);
  }
  void store(const std::string& json) { std::ofstream(dir / "config" / "prefs.json") << json; }
};

TEST_F(StartUp, TheFreshDefaultIsClassicWithUntitledDash1) {
  LaunchOptions options;
  options.start_screen_wanted = true;
  App app(creation, options);
  ASSERT_EQ(app.docs.size(), 1u);
  const core::Document& doc = app.active_doc().history.document();
  EXPECT_EQ(doc.name, "Untitled-1");
  EXPECT_EQ(doc.root.layers.front()->name, "Layer_1");
  EXPECT_EQ(doc.stage.width, 1920u);
  EXPECT_EQ(doc.stage.height, 1080u);
  EXPECT_EQ(doc.stage.fps.num, 24u);
  EXPECT_EQ(app.tool_state.tool, ToolKind::Selection);
  EXPECT_EQ(app.keymap, classic_default_keymap());
  EXPECT_TRUE(app.home_visible);  // wanted, and show_home is on by default
  EXPECT_EQ(app.audio_status, "Audio output unavailable: disabled by KINU_NO_AUDIO (playback runs silently)");
  EXPECT_EQ(app.recovery_folder, dir / "data" / "recovery");
  EXPECT_TRUE(ctx.plugins().contains("pen_touches"));
  EXPECT_FALSE(app.dialog.has_value());
}

TEST_F(StartUp, StoredPreferencesChooseTheWorkspaceToolAndZoom) {
  struct Row {
    const char* name;
    std::string json;
    const char* doc_name;
    ToolKind tool;
    float zoom;
  };
  const Row rows[] = {
      {"Modern", R"({"workspace": "modern", "workspace_settled": true, "ui_zoom": 7.0})", "Untitled 1", ToolKind::Brush, 3.0f},
      {"Classic with a remembered tool", R"({"workspace": "classic", "workspace_settled": true, "last_tool": "Pen", "ui_zoom": 0.2})",
       "Untitled-1", ToolKind::Pen, 0.5f},
      {"Modern ignores the remembered tool", R"({"workspace": "modern", "workspace_settled": true, "last_tool": "Pen", "ui_zoom": 1.25})",
       "Untitled 1", ToolKind::Brush, 1.25f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    store(row.json);
    App app(creation, LaunchOptions{});
    EXPECT_EQ(app.active_doc().history.document().name, row.doc_name);
    EXPECT_EQ(app.tool_state.tool, row.tool);
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), row.zoom);
    EXPECT_FALSE(app.home_visible);  // not wanted by these options
  }
}

TEST_F(StartUp, TheClassicWorkspaceBringsItsChromeAndFontsAndLeavingItTakesThemAway) {
  // The program's own stand-ins for the two system faces.
  testing::EnvVar fonts("KINU_FONTS_DIR", nullptr);
  testing::EnvVar root("SystemRoot", nullptr);
  store(R"({"workspace": "classic", "workspace_settled": true})");
  App app(creation, LaunchOptions{});
  auto expect_classic = [&](bool classic) {
    EXPECT_EQ(widgets::is_classic_chrome_on(ctx), classic);
    EXPECT_EQ(widgets::is_classic_fonts_on(ctx), classic);
    EXPECT_EQ(ctx.fonts().definitions().font_data.contains("Segoe UI"), classic);
    for (bool dark : {true, false}) {
      SCOPED_TRACE(dark ? "dark style" : "light style");
      const ui::Style& style = *ctx.style_handle(dark);
      EXPECT_FLOAT_EQ(style.text_styles.at(ui::TextStyle::Small).size, classic ? 9 / 0.86f : 9);
      EXPECT_FLOAT_EQ(style.text_styles.at(ui::TextStyle::Heading).size, classic ? 12 / 0.86f : 18);
      EXPECT_EQ(style.spacing.button_padding, classic ? (ui::Vec2{12, 2}) : (ui::Vec2{8, 2}));
      EXPECT_EQ(style.tooltip_delay_secs, classic ? 1.0 : 0.5);
    }
  };
  {
    SCOPED_TRACE("at start-up");
    expect_classic(true);
  }
  struct Step {
    const char* name;
    WorkspaceKind workspace;
    bool dark;
    bool classic;  // chrome and fonts
  };
  const Step steps[] = {
      {"the light theme keeps them", WorkspaceKind::Classic, false, true},
      {"Modern", WorkspaceKind::Modern, false, false},
      {"Modern in the dark theme", WorkspaceKind::Modern, true, false},
      {"Classic again", WorkspaceKind::Classic, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    app.prefs.workspace = step.workspace;
    app.prefs.dark_theme = step.dark;
    ui::WindowFrame frame;
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    app.update_before_interface(ctx, frame);
    expect_classic(step.classic);
  }
}

TEST_F(StartUp, AProjectThatDoesNotOpenIsReportedAndTheFirstDocumentMade) {
  LaunchOptions options;
  options.project_paths = {dir / "missing.kinu"};
  options.start_screen_wanted = true;
  options.start_screen_forced = true;
  App app(creation, options);
  ASSERT_EQ(app.docs.size(), 1u);
  EXPECT_FALSE(app.home_visible);  // a named project wins over --start-screen
  ASSERT_FALSE(app.messages.empty());
  EXPECT_EQ(app.messages.front().level, NoticeLevel::Error);
  EXPECT_TRUE(app.messages.front().text.starts_with("Could not open '" + (dir / "missing.kinu").string() + "': "))
      << app.messages.front().text;
}

// --- the application without start-up

struct Shell : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;

  void SetUp() override {
    app.docs.emplace_back(core::fixture::scene(), std::nullopt);
    app.docs.front().history.set_saved_revision(app.docs.front().history.revision());
  }
  DocSession& session() { return app.active_doc_mut(); }
  // The events as one frame's input.
  void keys(std::vector<ui::Event> events) {
    ui::RawInput input;
    input.events = events;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    app.handle_keys(ctx, ctx.input().events);
  }
};

ui::Event key(ui::Key k, bool shift = false, bool ctrl = false, bool repeat = false) {
  ui::Modifiers m;
  m.shift = shift;
  m.ctrl = m.command = ctrl;
  return ui::KeyEvent{k, k, true, repeat, m};
}

TEST_F(Shell, ShiftRightNudgesTheSelectionByTenAsOneCommand) {
  const auto& layer = *session().history.document().root.layers.front();
  ASSERT_FALSE(layer.keys.empty());
  std::vector<core::ElementId> ids;
  for (const auto& e : layer.keys.begin()->second->elements) ids.push_back(e->id());
  ASSERT_GE(ids.size(), 2u);
  session().active_layer_id = layer.id;
  session().selection = {ids[0], ids[1]};
  const std::size_t steps = session().history.undo_steps().size();
  keys({key(ui::Key::Right, true)});
  EXPECT_EQ(session().history.undo_steps().size(), steps + 1);
  keys({key(ui::Key::Right, false, true)});  // Ctrl+Right is bound to nothing: no move
  EXPECT_EQ(session().history.undo_steps().size(), steps + 1);
  keys({key(ui::Key::Left, false, false, true), key(ui::Key::Left, false, false, true)});  // each repeat moves
  EXPECT_EQ(session().history.undo_steps().size(), steps + 3);
  keys({key(ui::Key::Escape)});
  EXPECT_TRUE(session().selection.empty());
}

TEST_F(Shell, KeysRunTheirActionsAndHeldKeysOnlyStepFrames) {
  app.tool_state.tool = ToolKind::Selection;
  keys({key(ui::Key::E)});
  EXPECT_EQ(app.tool_state.tool, ToolKind::Eraser);
  keys({key(ui::Key::V, false, false, true)});  // held: only Next and Previous Frame repeat
  EXPECT_EQ(app.tool_state.tool, ToolKind::Eraser);
  app.tool_state.gesture = gesture::Pan{};
  keys({key(ui::Key::H)});
  EXPECT_EQ(app.tool_state.tool, ToolKind::Hand);
  EXPECT_TRUE(gesture_idle(app.tool_state.gesture));  // choosing a tool drops the gesture
}

TEST_F(Shell, TheStartScreenRunsOnlyNewOpenAndQuit) {
  app.home_visible = true;
  app.tool_state.tool = ToolKind::Selection;
  keys({key(ui::Key::E)});
  EXPECT_EQ(app.tool_state.tool, ToolKind::Selection);
  EXPECT_TRUE(app.messages.empty());
  keys({key(ui::Key::N, false, true)});  // New runs: its dialog opens over the start screen
  EXPECT_TRUE(app.messages.empty());
  ASSERT_TRUE(app.dialog.has_value());
  EXPECT_TRUE(std::holds_alternative<dialog::NewDocument>(*app.dialog));
  EXPECT_TRUE(app.home_visible);  // New keeps the start screen
}

TEST_F(Shell, RunActionRefusesWhatIsNotBuiltAndClosesTheStartScreen) {
  app.home_visible = true;
  app.run_action(ActionId::ExportSvg);
  EXPECT_FALSE(app.home_visible);  // even a refused action closes it
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages.back().level, NoticeLevel::Warn);
  EXPECT_EQ(app.messages.back().text, "Export SVG Frame\u2026: this is not available in this version yet.");
  app.run_action(ActionId::ToggleOnion);
  EXPECT_TRUE(app.prefs.onion.enabled);
  EXPECT_TRUE(app.prefs_dirty);
  app.run_action(ActionId::ToggleCameraPreview);
  EXPECT_TRUE(app.camera_preview);
  EXPECT_EQ(app.messages.back().text,
            "There is no camera layer yet (Insert \u203a New Camera Layer); the preview shows the stage as is.");
}

TEST_F(Shell, TitleEveryThirtyFramesAndTheRepaintCadence) {
  struct Row {
    std::uint64_t frame;
    bool set;
  };
  for (const Row& row : {Row{1, true}, Row{2, false}, Row{30, false}, Row{31, true}, Row{61, true}}) {
    SCOPED_TRACE(row.frame);
    ui::WindowFrame f;
    app.frame_count = row.frame;
    app.set_title(f);
    // The title is one of the frame's window commands; the shell applies it.
    EXPECT_EQ(f.title().has_value(), row.set);
    if (row.set) {
      EXPECT_EQ(*f.title(), "Scene \u2014 Velmora Zizuvora");
    }
  }
  EXPECT_EQ(app.idle_repaint_delay(), 5000ms);
  app.job = jobs::spawn_job("Export Audio (WAV)", [](jobs::JobContext&) -> jobs::JobResult { return "written."; });
  EXPECT_EQ(app.idle_repaint_delay(), 100ms);
  for (int i = 0; i < 10000 && app.job; ++i) {
    app.poll_job();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(app.job.has_value());
  EXPECT_EQ(app.messages.back().text, "Export Audio (WAV): written.");
  EXPECT_EQ(app.idle_repaint_delay(), 5000ms);
}

TEST_F(Shell, AutosavesOncePerIntervalAndOnlyAfterChanges) {
  const auto dir = fresh_dir("autosave");
  app.recovery_folder = dir / "recovery";
  app.prefs.autosave_secs = 3;  // acts as 10
  app.docs.clear();
  app.docs.emplace_back(core::Document::create("Sketch", 64, 48, 24, 1), std::nullopt);
  DocSession& s = session();
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Sketch 2"}));  // unsaved now
  app.messages.clear();
  s.last_autosave = std::chrono::steady_clock::now() - 9s;
  app.schedule_autosaves();
  EXPECT_TRUE(app.pending_autosaves.empty());
  s.last_autosave = std::chrono::steady_clock::now() - 11s;
  app.schedule_autosaves();
  ASSERT_EQ(app.pending_autosaves.size(), 1u);
  for (int i = 0; i < 10000 && !app.pending_autosaves.empty(); ++i) {
    app.collect_autosaves();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(app.pending_autosaves.empty());
  EXPECT_TRUE(app.messages.empty());  // a success is silent
  EXPECT_TRUE(std::filesystem::exists(dir / "recovery" / (io::sanitize_session_id(s.session_id) + ".kinu")));
  // Unchanged since that attempt: no second autosave however long it waits.
  s.last_autosave = std::chrono::steady_clock::now() - 60s;
  app.schedule_autosaves();
  EXPECT_TRUE(app.pending_autosaves.empty());
  // The orderly end removes the recovery copy of every open document.
  app.prepare_exit();
  EXPECT_FALSE(std::filesystem::exists(dir / "recovery" / (io::sanitize_session_id(s.session_id) + ".kinu")));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
