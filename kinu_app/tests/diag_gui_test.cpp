// A recording of the running studio under a display: the session line with its environment, the
// first frame's events, an edit's command event, a notice with its path hidden and "exit"; the
// Record Diagnostics toggle; and a bug report of the recording.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "archive/read.hpp"
#include "archive/zip.hpp"
#include "diag/folder.hpp"
#include "diag/recorder.hpp"
#include "documents_fixture.hpp"
#include "env_var.hpp"
#include "file_dialog/file_dialog.hpp"
#include "json.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {
namespace fs = std::filesystem;
namespace json = core::json;

// Points the studio's settings and recordings at a folder of the test's own through environment
// variables. The members depend on their order: dir is initialised first because config and data
// build their values from it.
struct RecordingStudio : testing::WindowTest {
  fs::path dir = testing::fresh_folder("diag");
  testing::EnvVar config{"KINU_CONFIG_DIR", (dir / "config").c_str()};
  testing::EnvVar data{"KINU_DATA_DIR", (dir / "data").c_str()};
  testing::EnvVar no_audio{"KINU_NO_AUDIO", ""};

  // The base fixture can skip the test, and then nothing is written here. The preferences must be
  // on disk before a test creates its App, because the recorded run expects its session line to
  // name the "modern" workspace given here.
  void SetUp() override {
    testing::WindowTest::SetUp();
    if (IsSkipped()) return;
    // An ofstream does not create missing folders, so the config folder has to exist before
    // prefs.json is opened.
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config" / "prefs.json")
        << R"({"workspace": "modern", "workspace_settled": true, "show_home": false})";
  }
  // The recorder belongs to the process rather than to an App, so a test that leaves early through
  // an ASSERT can leave it running. It is ended before its folder is deleted, and the next test
  // starts with no recording open.
  void TearDown() override {
    diag::diag_finish();
    fs::remove_all(dir);
  }
};

// Parses each line as a JSON value of its own. A line that does not parse fails the test and is
// left out of the result, so later events move down one index. When text is given, it receives
// every raw line, parsed or not, for searches that must not depend on the JSON structure.
std::vector<json::Value> events_of(const fs::path& file, std::string* text = nullptr) {
  std::ifstream in(file);
  std::vector<json::Value> out;
  for (std::string line; std::getline(in, line);) {
    if (text != nullptr) *text += line + "\n";
    auto v = json::parse(line);
    EXPECT_TRUE(v.has_value()) << line;
    if (v) out.push_back(std::move(*v));
  }
  return out;
}

// The event must hold an "ev" member, because the lookup result is used directly.
std::string ev(const json::Value& v) { return v.find("ev")->as_string(); }

TEST_F(RecordingStudio, ARecordedRunHoldsTheSessionTheFirstFrameAnEditAndExit) {
  // The App is declared outside the script because it needs the creation context that the callback
  // receives, yet must outlive run() for the checks that follow.
  std::unique_ptr<App> app;
  testing::FrameScript script;
  LaunchOptions options;
  options.record_diagnostics = true;
  script.created = [&](ui::CreationContext& c) { app = std::make_unique<App>(c, options); };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
    // The rename is made a few frames in and before that frame's update, so its command event
    // comes after the first frame's events.
    if (frame == 3) {
      EXPECT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Scene 2"}));
    }
    app->update(ctx, f);
    // The exit is prepared after the last update, so no later frame can add a line behind "exit".
    // The callback returns false in this same frame.
    if (frame == 5) app->prepare_exit();
    return frame < 5;
  };
  run("recorded run", script);
  ASSERT_TRUE(app);
  // The App still exists here, so its destructor cannot be what ended the recording.
  EXPECT_FALSE(diag::diag_is_recording());
  const auto files = diag::list_recordings(dir / "data" / "diagnostics");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // The studio runs inside the test process, so the process id in the file name is the test's own.
  // For process 4242 the name ends with "-4242.jsonl".
  EXPECT_TRUE(name.starts_with("session-") &&
              name.ends_with("-" + std::to_string(::getpid()) + ".jsonl"))
      << name;
  std::string text;
  const auto events = events_of(files[0], &text);
  ASSERT_GE(events.size(), 3u);
  // The whole key list is compared, in alphabetical order, so a field added to or dropped from the
  // session line has to be changed here too.
  std::vector<std::string> keys;
  for (const auto& m : events[0].as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "displays", "ev", "exe", "exe_bytes",
                                            "exe_modified_unix", "format", "os", "pixels_per_point",
                                            "seq", "settings", "started_utc", "t", "version",
                                            "workspace"}));
  EXPECT_EQ(ev(events[0]), "session");
  EXPECT_EQ(events[0].find("workspace")->as_string(), "Modern");
  // The first frame's events in their order, with notices possibly between them.
  const std::vector<std::string> first_frame{
      "doc", "active_doc", "tool", "workspace", "selection", "place", "view", "drag", "modifiers"};
  std::vector<std::string> seen;
  // Index 0 can stand for "not found" because the first line is the session line and never a
  // command or an exit.
  std::size_t command_at = 0, exit_at = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string e = ev(events[i]);
    // The sequence number equals the line's index, so a line lost, doubled or out of order fails
    // here.
    EXPECT_EQ(events[i].find("seq")->as_unsigned(), i);
    // Only the first nine matching events are collected. Later events of the same kinds, which the
    // rename may cause, are ignored once the list is full, and other kinds, such as notices, are
    // passed over.
    if (std::find(first_frame.begin(), first_frame.end(), e) != first_frame.end() &&
        seen.size() < first_frame.size()) {
      seen.push_back(e);
    }
    if (e == "command" || e == "cmd") command_at = i;
    if (e == "exit") exit_at = i;
  }
  EXPECT_EQ(seen, first_frame);
  ASSERT_NE(command_at, 0u) << text;
  // The expected label comes from an equal command built here, so a change of its wording does not
  // break the test.
  EXPECT_EQ(events[command_at].find("label")->as_string(),
            core::Command(core::Command::DocumentRename{"Scene 2"}).label());
  EXPECT_TRUE(events[command_at].find("ok")->as_bool());
  EXPECT_EQ(exit_at, events.size() - 1);
  // No absolute path of this machine: neither the data folder nor the executable's folder.
  EXPECT_EQ(text.find(dir.string()), std::string::npos) << text;
  EXPECT_EQ(text.find(fs::path(KINU_PROGRAM_PATH).parent_path().string()), std::string::npos);
  // This shows that the notice was recorded at all, which the searches for absent paths cannot. A
  // folder such as /a/data/diagnostics is written as ".../diagnostics".
  EXPECT_NE(text.find("Recording diagnostics in ..."), std::string::npos) << text;
}

TEST_F(RecordingStudio, RecordDiagnosticsTogglesAndABugReportPacksTheRecording) {
  std::unique_ptr<App> app;
  testing::FrameScript script;
  script.created = [&](ui::CreationContext& c) { app = std::make_unique<App>(c, LaunchOptions{}); };
  const fs::path zip = dir / "report.zip";
  // The same action starts the recording in frame 2 and stops it in frame 5. The report is made in
  // between, so it has to pack a recording that is still being written.
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
    if (frame == 2) app->run_action(actions::MenuCommand(actions::ActionId::DiagRecord), &ctx);
    if (frame == 4) app->export_bug_report_to(zip, 1.0, true, true);
    if (frame == 5) app->run_action(actions::MenuCommand(actions::ActionId::DiagRecord), &ctx);
    app->update(ctx, f);
    return frame < 6;
  };
  run("record toggle", script);
  ASSERT_TRUE(app);
  EXPECT_FALSE(diag::diag_is_recording());
  // Stopping through the action also clears the stored preference, not only the running recorder.
  EXPECT_FALSE(app->settings().prefs.diagnostics_recording);
  std::vector<std::string> texts;
  for (const auto& n : app->settings().messages) texts.push_back(n.text);
  // The messages are compared from the end, so notices from the start of the studio may come
  // before them. Here the paths stand in full; only the recording shortens them.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_TRUE(texts[texts.size() - 3].starts_with("Recording diagnostics in "))
      << texts[texts.size() - 3];
  EXPECT_EQ(texts[texts.size() - 2],
            "Bug report saved: " + zip.string() + " (1 recording file(s)).");
  EXPECT_EQ(texts.back(), "Diagnostic recording stopped.");
  const auto files = diag::list_recordings(dir / "data" / "diagnostics");
  ASSERT_EQ(files.size(), 1u);
  // A recording stopped by the toggle ends with "stop", while one ended by leaving the studio ends
  // with "exit".
  EXPECT_EQ(ev(events_of(files[0]).back()), "stop");

  auto reader = io::ZipReader::open(io::UniqueFd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC)));
  ASSERT_TRUE(reader.has_value());
  std::vector<std::string> names;
  // The names are read in archive order, and that order is checked as well: open_entry(1) below
  // relies on environment.json being the second entry.
  for (std::uint64_t i = 0; i < reader->record_count(); ++i) names.push_back(*reader->name(i));
  EXPECT_EQ(names, (std::vector<std::string>{"README.txt", "environment.json",
                                             "recordings/" + files[0].filename().string(),
                                             "project.kinu", "frame1.png"}));
  auto entry = reader->open_entry(1);
  ASSERT_TRUE(entry.has_value());
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(io::read_to_end(entry->source(), bytes).has_value());
  auto env = json::parse(std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(env.has_value());
  // The environment lists the recordings by bare file name, without the folder they came from.
  EXPECT_EQ(json::write(*env->find("recordings")), "[\"" + files[0].filename().string() + "\"]");
  ASSERT_EQ(env->find("documents")->as_array().size(), 1u);
  // The document's session id is the link between its entry in the environment and the open
  // document.
  EXPECT_EQ(env->find("documents")->as_array()[0].find("doc")->as_string(),
            app->active_doc().session_id);
  // No hidden project file carrying this process id may be left behind in the recordings folder
  // once the report is packed.
  EXPECT_FALSE(fs::exists(dir / "data" / "diagnostics" /
                          (".bug-report-" + std::to_string(::getpid()) + ".kinu")));
}

TEST_F(RecordingStudio, WithoutADataFolderRecordingAndTheReportSayWhy) {
  testing::EnvVar no_data{"KINU_DATA_DIR", nullptr};
  testing::EnvVar no_home{"HOME", nullptr};
  testing::EnvVar no_xdg{"XDG_DATA_HOME", nullptr};
  // The test needs data_dir() to find nothing. Where the system still names a folder, the expected
  // messages could not appear, so the test is skipped.
  if (diag::data_dir()) GTEST_SKIP() << "the system names a data folder without HOME";
  App app(prefs::Prefs{});
  // This App has no window and no creation context, so the document is put in by hand.
  app.documents().docs.emplace_back(core::Document::create("A", 10, 10, 24, 1), std::nullopt);
  app.toggle_recording(1.0);
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().text,
            "Diagnostics: this PC has no folder for application data.");
  EXPECT_FALSE(diag::diag_is_recording());
  // The list is emptied so that the count of one below belongs to the report alone.
  app.settings().messages.clear();
  app.export_bug_report(1.0, false, false);
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_EQ(app.settings().messages.back().text,
            "Diagnostics: this PC has no folder for application data.");
  EXPECT_FALSE(fs::exists(dir / "r.zip"));
}

TEST_F(RecordingStudio, ExportBugReportAsksWhereAndWithNoRecordingsPacksTheReadmeAndEnvironment) {
  const fs::path picked = dir / "picked.zip";
  // The request is copied out of the hook because the reference is only good during the call.
  std::optional<file_dialog::FileDialogRequest> asked;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& r) -> file_dialog::FileDialogAnswer {
        asked = r;
        return std::vector<fs::path>{picked};
      });
  App app(prefs::Prefs{});
  app.documents().docs.emplace_back(core::Document::create("A", 10, 10, 24, 1), std::nullopt);
  app.export_bug_report(1.0, false, false);
  // The hook captures locals of this test by reference and would outlive them, so it is removed
  // before anything can return early.
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kind, file_dialog::FileDialogKind::Save);
  ASSERT_TRUE(asked->filter.has_value());
  EXPECT_EQ(asked->filter->name, "Zip archive");
  EXPECT_TRUE(asked->suggested_name.starts_with("Velmora Zizuvora bug report "))
      << asked->suggested_name;
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().text,
            "Bug report saved: " + picked.string() + " (0 recording file(s)).");
  auto reader = io::ZipReader::open(io::UniqueFd(::open(picked.c_str(), O_RDONLY | O_CLOEXEC)));
  ASSERT_TRUE(reader.has_value());
  // With no recordings and both flags false, only the two fixed entries remain of the five in the
  // toggle test.
  EXPECT_EQ(reader->record_count(), 2u);
}

// The scripted-run flag is set once for the process, so this runs in a child of its own.
void scripted_folder_and_report(const fs::path& data) {
  // The exit status carries the result to the parent: 0 when all went well, 1 for a wrong message
  // or a missing folder, 2 when the file dialog was asked for.
  bool asked = false;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        asked = true;
        return std::vector<fs::path>{};
      });
  set_scripted_run();
  App app(prefs::Prefs{});
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  app.run_action(actions::ActionId::DiagOpenFolder);
  // The last message is fetched anew after the export, which adds one of its own.
  const auto& folder = app.settings().messages.back();
  if (folder.level != notices::NoticeLevel::Info ||
      folder.text != "Diagnostics folder: " + (data / "diagnostics").string() ||
      !fs::is_directory(data / "diagnostics")) {
    std::fprintf(stderr, "said: %s\n", folder.text.c_str());
    std::_Exit(1);
  }
  app.export_bug_report(1.0, false, false);
  const auto& report = app.settings().messages.back();
  if (report.level != notices::NoticeLevel::Warn ||
      report.text != "Export Bug Report: a scripted run opens no file dialog.") {
    std::fprintf(stderr, "said: %s\n", report.text.c_str());
    std::_Exit(1);
  }
  // _Exit ends the child at once, without destructors or exit handlers, so nothing can change the
  // status on the way out.
  std::_Exit(asked ? 2 : 0);
}

TEST_F(RecordingStudio, AScriptedRunNamesTheFolderAndOpensNoDialogForTheReport) {
  // When the child fails, gtest prints its standard error, which is where the "said:" lines go.
  EXPECT_EXIT(scripted_folder_and_report(dir / "data"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kinu::app
