// The built studio with --record-diagnostics under a display: an orderly run ends its recording
// with "exit", and a deliberate crash in the child process writes the "panic" event before the
// report on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "diag/folder.hpp"
#include "diag/panic.hpp"
#include "json.hpp"

namespace {
namespace fs = std::filesystem;
namespace json = kinu::core::json;

// At most one of exit_code and signal is set by the end of the child. The recording text holds the
// raw lines followed by "dir:" and the run's folder, which is gone by the time the caller looks.
struct RecordedRun {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string err;
  std::vector<json::Value> events;
  std::string recording;
};

// Runs the studio with a screenshot and --exit in fresh folders, with `crash` as the test-only
// crash trigger (none when null).
RecordedRun run_recorded(const std::string& tag, const char* crash) {
  // The tag and the process id keep the folders of different runs apart. A leftover with the same
  // name is deleted first, so that exactly one recording can be expected.
  const auto dir =
      fs::temp_directory_path() / ("kinu-diag-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "prefs.json")
      << R"({"workspace": "modern", "workspace_settled": true})";
  const pid_t pid = fork();
  // The variables are set after the fork, so the test process keeps its own environment and one
  // crash trigger cannot reach the next run.
  if (pid == 0) {
    setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
    setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
    setenv("KINU_NO_AUDIO", "", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (crash != nullptr) setenv(kinu::app::diag::crash_for_test_env, crash, 1);
    freopen((dir / "stderr.txt").c_str(), "w", stderr);
    const std::string shot = (dir / "shot.png").string();
    execl(KINU_PROGRAM_PATH, KINU_PROGRAM_PATH, "--record-diagnostics", "--screenshot",
          shot.c_str(), "--frames", "3", "--exit", static_cast<char*>(nullptr));
    // Reached only when execl fails, so a studio that could not be started shows up as exit code
    // 127.
    _exit(127);
  }
  RecordedRun run;
  int status = 0;
  // The files are read only after the child has ended, when nothing writes to them any more.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  std::ifstream err(dir / "stderr.txt");
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  const auto files = kinu::app::diag::list_recordings(dir / "data" / "diagnostics");
  // With no recording, or with several, the events stay empty and the callers' checks on them
  // fail.
  if (files.size() == 1) {
    std::ifstream in(files[0]);
    for (std::string line; std::getline(in, line);) {
      run.recording += line + "\n";
      // A line that does not parse, such as one cut off by a crash, is missing from the events but
      // stays in the text for the failure message.
      if (auto v = json::parse(line)) run.events.push_back(std::move(*v));
    }
  }
  run.recording += "dir:" + dir.string();
  fs::remove_all(dir);
  return run;
}

// An empty run gives an empty name, which differs from every expected event, instead of reading
// the back of an empty vector.
std::string last_event(const RecordedRun& run) {
  return run.events.empty() ? "" : run.events.back().find("ev")->as_string();
}

TEST(DiagProgram, AnOrderlyRecordedRunEndsWithExitAndHoldsNoPathOfTheMachine) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const RecordedRun run = run_recorded("orderly", nullptr);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_FALSE(run.events.empty()) << run.err;
  EXPECT_EQ(run.events.front().find("ev")->as_string(), "session");
  EXPECT_EQ(run.events.front().find("exe")->as_string(),
            fs::path(KINU_PROGRAM_PATH).filename().string());
  EXPECT_EQ(last_event(run), "exit");
  // The last "dir:" is the one added by run_recorded, so the same text within a recorded line does
  // no harm. The 4 is its length: "...dir:/tmp/a" gives "/tmp/a".
  const std::string dir = run.recording.substr(run.recording.rfind("dir:") + 4);
  const std::string lines = run.recording.substr(0, run.recording.rfind("dir:"));
  EXPECT_EQ(lines.find(dir), std::string::npos) << lines;
  EXPECT_EQ(lines.find(fs::path(KINU_PROGRAM_PATH).parent_path().string()), std::string::npos)
      << lines;
}

TEST(DiagProgram, ACrashWritesThePanicEventAndTheReport) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const struct {
    const char* trigger;
    const char* message;
    const char* report;
  } rows[] = {
      {"exception", "deliberate crash for testing",
       "terminate called after throwing an instance of 'std::runtime_error'"},
      {"signal", "fatal signal SIGSEGV (invalid memory access)",
       "Velmora Zizuvora: fatal signal SIGSEGV (invalid memory access)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.trigger);
    const RecordedRun run = run_recorded(std::string("crash-") + row.trigger, row.trigger);
    EXPECT_NE(run.signal, 0) << "the process still ends by its signal";
    ASSERT_EQ(last_event(run), "panic") << run.recording << run.err;
    EXPECT_EQ(run.events.back().find("message")->as_string(), row.message);
    EXPECT_NE(run.err.find(row.report), std::string::npos) << run.err;
    // An uncaught exception ends in std::terminate, which aborts the process. That SIGABRT must
    // not be reported as a second fault.
    EXPECT_EQ(run.err.find("fatal signal SIGABRT"), std::string::npos) << "one fault, one report";
  }
}

}  // namespace
