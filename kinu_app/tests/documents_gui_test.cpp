// Documents in the running studio under a display: a project named on the command line opens,
// an edit is saved with Ctrl+S, files dropped on the window are imported where they belong, and
// an autosave survives the process being killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "archive/open.hpp"
#include "archive/save.hpp"
#include "dialogs/slot.hpp"
#include "documents_fixture.hpp"
#include "env_var.hpp"
#include "file_dialog/file_dialog.hpp"
#include "ui/shell.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using namespace std::chrono_literals;

// Temporary settings and data folders, no audio device, and a project file to name.
struct DocumentsInTheStudio : testing::WindowTest {
  std::filesystem::path dir = testing::fresh_folder("studio");
  testing::EnvVar config{"KINU_CONFIG_DIR", (dir / "config").c_str()};
  testing::EnvVar data{"KINU_DATA_DIR", (dir / "data").c_str()};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", ""};
  std::filesystem::path project = dir / "scene.kinu";

  void SetUp() override {
    testing::WindowTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(dir / "config");
    std::ofstream(dir / "config" / "prefs.json")
        << R"({"workspace": "modern", "workspace_settled": true, "autosave_secs": 10})";
    ASSERT_TRUE(io::save_project(core::Document::create("Scene", 320, 240, 24, 1), project, false,
                                 std::nullopt));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  LaunchOptions named_project() const {
    LaunchOptions options;
    options.project_paths = {project};
    return options;
  }
};

TEST_F(DocumentsInTheStudio, ANamedProjectOpensSavesWithCtrlSAndTakesDroppedFiles) {
  const auto png = testing::write_png(dir / "dot.png");
  const auto wav = testing::write_wav(dir / "beep.wav");
  const auto svg = testing::write_svg(dir / "Shapes.svg");
  std::unique_ptr<App> app;
  bool opened = false;
  testing::FrameScript script;
  script.created = [&](ui::CreationContext& c) { app = std::make_unique<App>(c, named_project()); };
  script.input = [&](int frame, ui::RawInput& in) {
    ui::Modifiers ctrl;
    ctrl.ctrl = ctrl.command = true;
    if (frame == 4) in.events.push_back(testing::key(ui::Key::S, true, ctrl));
    if (frame == 5) in.events.push_back(testing::key(ui::Key::S, false, ctrl));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
    if (frame == 2) {
      opened = app->documents().docs.size() == 1 && app->active_doc().file_path == project;
      EXPECT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Scene 2"}));
    }
    if (frame == 8) {
      doc::DocSession& s = app->active_doc_mut();
      s.active_layer_id = s.history.document().root.layers.front()->id;
      s.current_frame = 0;
      ui::post_file_drop(png);
      ui::post_file_drop(wav);
      ui::post_file_drop(svg);
    }
    app->update(ctx, f);
    return frame < 14;
  };
  run("studio_documents", script);
  ASSERT_TRUE(app);
  EXPECT_TRUE(opened) << "the named project opened in place of the untitled document";

  // Saved: the file reopens equal to what was saved, the previous file is the backup, and the
  // recent files list it.
  const auto reopened = io::open_project(project);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->document.name, "Scene 2");
  const auto backup = io::open_project(dir / "scene.backup.kinu");
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->document.name, "Scene");
  ASSERT_FALSE(app->settings().prefs.recent_files.empty());
  EXPECT_EQ(app->settings().prefs.recent_files.front(), project.string());

  // Dropped: the image on the active layer, the sound on a new audio layer, the drawing on a
  // layer of its own, each with its notice.
  const core::Document& doc = app->active_doc().history.document();
  EXPECT_EQ(doc.assets.size(), 2u);
  std::size_t bitmaps = 0, clips = 0, svg_shapes = 0;
  for (const auto& layer : doc.root.layers) {
    clips += layer->clips.size();
    for (const auto& [at, key] : layer->keys) {
      for (const auto& e : key->elements) {
        if (std::holds_alternative<core::BitmapElement>(e->type)) ++bitmaps;
        if (layer->name == "Shapes" && std::holds_alternative<core::VectorPath>(e->type))
          ++svg_shapes;
      }
    }
  }
  EXPECT_EQ(bitmaps, 1u);
  EXPECT_EQ(clips, 1u);
  EXPECT_EQ(svg_shapes, 2u);
  std::vector<std::string> texts;
  for (const auto& m : app->settings().messages) texts.push_back(m.text);
  const auto said = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  EXPECT_TRUE(said("Imported " + png.string()));
  EXPECT_TRUE(said("Imported " + wav.string()));
  EXPECT_TRUE(said("Imported 2 shape(s) from 'Shapes.svg'."));
  app.reset();
}

// The autosave clock moved on by the test: an edit is autosaved, Save deletes the copy, closing
// a document that is saved again deletes it, and a copy still being written when its document
// closes deletes itself.
TEST_F(DocumentsInTheStudio, RecoveryCopiesComeWithEditsAndGoWithSavesAndCloses) {
  std::unique_ptr<App> app;
  auto offset = std::chrono::steady_clock::duration{};
  const auto recovery = dir / "data" / "recovery";
  auto copy_of = [&](const std::string& id) {
    return std::filesystem::exists(io::recovery_paths(recovery, id).project);
  };
  enum class Step {
    Edit,
    Autosaved,
    Saved,
    AutosavedAgain,
    Undone,
    Closed,
    LateEdit,
    LateClosed,
    Done
  };
  Step step = Step::Edit;
  std::string id;
  std::optional<std::pair<int, ui::Key>> press;  // the frame and key of the next Ctrl+key
  bool saved_deleted = false, close_deleted = false, late_deleted = false;
  testing::FrameScript script;
  script.max_frames = 1200;
  script.created = [&](ui::CreationContext& c) {
    app = std::make_unique<App>(c, named_project());
    app->jobs().clock = [&] { return std::chrono::steady_clock::now() + offset; };
  };
  script.input = [&](int frame, ui::RawInput& in) {
    if (!press || press->first > frame) return;
    ui::Modifiers ctrl;
    ctrl.ctrl = ctrl.command = true;
    in.events.push_back(testing::key(press->second, press->first == frame, ctrl));
    if (press->first < frame) press.reset();  // pressed in one frame, released in the next
  };
  // An edit of the active document with the clock moved past the autosave interval.
  auto edit = [&](const char* name, Step next) {
    app->apply_ui_command(core::Command::DocumentRename{name});
    offset += std::chrono::seconds(10);
    step = next;
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
    app->update(ctx, f);
    const bool idle = app->jobs().pending_autosaves.empty() && !press;
    switch (step) {
      case Step::Edit:
        if (frame < 2) break;
        id = app->active_doc().session_id;
        edit("Scene 2", Step::Autosaved);
        break;
      case Step::Autosaved:
        if (!idle || !copy_of(id)) break;
        press = std::pair{frame + 1, ui::Key::S};
        step = Step::Saved;
        break;
      case Step::Saved:
        if (!idle) break;
        saved_deleted = app->active_doc().history.is_saved() && !copy_of(id);
        edit("Scene 3", Step::AutosavedAgain);
        break;
      case Step::AutosavedAgain:
        if (!idle || !copy_of(id)) break;
        press = std::pair{frame + 1, ui::Key::Z};  // back to what was saved, the copy still there
        step = Step::Undone;
        break;
      case Step::Undone:
        if (!idle || !app->active_doc().history.is_saved()) break;
        press = std::pair{frame + 1, ui::Key::W};
        step = Step::Closed;
        break;
      case Step::Closed:
        if (!idle) break;
        close_deleted = app->active_doc().session_id != id && !copy_of(id);
        id = app->active_doc().session_id;
        edit("Discarded", Step::LateEdit);
        break;
      case Step::LateEdit:
        // The autosave started in this frame's update: the document goes while it writes.
        if (app->jobs().pending_autosaves.empty()) break;
        app->close_document(app->active_index(), true);
        step = Step::LateClosed;
        break;
      case Step::LateClosed:
        if (!app->jobs().pending_autosaves.empty()) break;
        late_deleted = !copy_of(id);
        step = Step::Done;
        break;
      case Step::Done: break;
    }
    return step != Step::Done;
  };
  run("studio_recovery", script);
  EXPECT_EQ(step, Step::Done);
  EXPECT_TRUE(saved_deleted) << "Save deletes the recovery copy";
  EXPECT_TRUE(close_deleted) << "closing a saved document deletes its copy";
  EXPECT_TRUE(late_deleted) << "a late autosave of a closed document deletes its own copy";
  for (const auto& e : std::filesystem::directory_iterator(recovery)) {
    EXPECT_NE(e.path().extension(), ".kinu") << e.path();
  }
  app.reset();
}

// The studio in a child process: an edit, then the autosave clock moved on by ten seconds; it
// runs until it is killed.
[[noreturn]] void run_studio_until_killed(const LaunchOptions& options) {
  struct Forward : ui::AppInterface {
    std::unique_ptr<App> app;
    int frame = 0;
    void update(ui::Context& ctx, ui::WindowFrame& f) override {
      if (++frame == 2) {
        app->apply_ui_command(core::Command::DocumentRename{"Unsaved work"});
        app->jobs().clock = [] {
          return std::chrono::steady_clock::now() + std::chrono::seconds(10);
        };
      }
      app->update(ctx, f);
      f.request_repaint_after(std::chrono::milliseconds(20));
    }
  };
  ui::WindowDesc desc;
  desc.title = "studio_killed";
  desc.activate = false;
  const auto state =
      std::filesystem::temp_directory_path() / ("kinu-killed-" + std::to_string(::getpid()));
  auto result = ui::run_native(
      desc, state / "window_state.ini",
      [&](ui::CreationContext& c) -> std::expected<std::unique_ptr<ui::AppInterface>, ui::UiError> {
        auto forward = std::make_unique<Forward>();
        forward->app = std::make_unique<App>(c, options);
        return forward;
      });
  std::_Exit(result ? 0 : 3);
}

// The copies the recovery folder holds.
std::size_t recovery_files(const std::filesystem::path& folder, const char* ext) {
  std::size_t n = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    n += it->path().extension() == ext;
  }
  return n;
}

TEST_F(DocumentsInTheStudio, AnAutosaveSurvivesTheProcessBeingKilledAndIsFoundAtTheNextStart) {
  const auto recovery = dir / "data" / "recovery";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) run_studio_until_killed(named_project());
  for (int i = 0; i < 600 && (recovery_files(recovery, ".kinu") == 0 ||
                              recovery_files(recovery, ".json") == 0);
       ++i) {
    std::this_thread::sleep_for(50ms);
  }
  // Let a copy that appeared in the middle of its rename settle, then end the process hard.
  std::this_thread::sleep_for(100ms);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(recovery_files(recovery, ".kinu"), 1u);
  EXPECT_EQ(recovery_files(recovery, ".json"), 1u);

  // Starting again finds the copy and offers it.
  ui::Context ctx;
  ui::CreationContext creation{nullptr, &ctx};
  App again(creation, LaunchOptions{});
  ASSERT_EQ(again.documents().recovered_copies.size(), 1u);
  EXPECT_EQ(again.documents().recovered_copies.front().meta.original_path, project.string());
  ASSERT_TRUE(again.dialogs().dialog.has_value());
  EXPECT_TRUE(std::holds_alternative<dialogs::dialog::RecoverUnsavedWork>(*again.dialogs().dialog));
  const auto copy = io::open_project(again.documents().recovered_copies.front().project_path);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->document.name, "Unsaved work");
}

}  // namespace
}  // namespace kinu::app
