// Runs the built program as a user would: its usage text, a window screenshot, and its window
// state across starts and quits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/launch.hpp"
#include "archive/open.hpp"
#include "ui/state_file.hpp"
#include "util/png.hpp"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun run_program(const std::string& args) {
  ProgramRun run;
  // The GL driver, loaded at run time, keeps allocations until exit that the leak checker
  // cannot attribute; leaks of our own code are caught by the unit tests.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string env = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_leaks=0' ";
  const std::string command = env + "'" + KINU_PROGRAM_PATH + "' " + args;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Program, HelpPrintsUsageAndSucceeds) {
  const ProgramRun run = run_program("project.kinu --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kinu::app::usage_text());
}

// The output of a shell command.
std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The value of one text property as xprop prints it in a UTF-8 locale (decoded from whatever
// encoding the property has), or empty when the output holds none.
std::string property_text(const std::string& props, const std::string& name) {
  std::istringstream lines(props);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(name + "(")) continue;
    const auto open = line.find(" = \"");
    if (open == std::string::npos || !line.ends_with("\"")) return {};
    return line.substr(open + 4, line.size() - open - 5);
  }
  return {};
}

TEST(Program, StartsWithOneUntitledDocumentAndEndsOnTheWindowsClose) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-start-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  // Stored preferences that the title shows were read: the Classic workspace names its first
  // document "Untitled-1"; the start screen is off.
  std::ofstream(dir / "config" / "prefs.json") << R"({"workspace": "classic", "show_home": false})";
  const auto shot = dir / "shot.png";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
    setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
    setenv("KINU_NO_AUDIO", "", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // No locale in the environment: the title must come out right all the same.
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"}) unsetenv(name);
    const std::string err = (dir / "stderr.txt").string();
    freopen(err.c_str(), "w", stderr);
    // The screenshot after 40 frames marks that the title was set twice (frames 1 and 31).
    execl(KINU_PROGRAM_PATH, KINU_PROGRAM_PATH, "--screenshot", shot.c_str(), "--frames", "40",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 400 && !std::filesystem::exists(shot); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(std::filesystem::exists(shot));
  // Both titles as the X server holds them. Other programs of a parallel test run may share the
  // display, so the window is the one with our child's pid.
  std::string props;
  const std::string pid_line = "_NET_WM_PID(CARDINAL) = " + std::to_string(pid);
  for (int i = 0; i < 100 && props.empty(); ++i) {
    std::istringstream tree(
        command_output("xwininfo -root -tree 2>/dev/null | grep -F 'Velmora Zizuvora'"));
    for (std::string line; std::getline(tree, line);) {
      const auto at = line.find("0x");
      if (at == std::string::npos) continue;
      const std::string id = line.substr(at, line.find(' ', at) - at);
      const std::string found = command_output("LC_ALL=C.UTF-8 xprop -id " + id +
                                               " _NET_WM_PID _NET_WM_NAME WM_NAME 2>/dev/null");
      if (found.find(pid_line + "\n") == std::string::npos) continue;
      props = found;
      break;
    }
    if (props.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(property_text(props, "_NET_WM_NAME"), "Untitled-1 \u2014 Velmora Zizuvora") << props;
  EXPECT_EQ(property_text(props, "WM_NAME"), "Untitled-1 \u2014 Velmora Zizuvora") << props;
  // The window's close arrives as the toolkit's quit request, the same path as its close button.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream log_in(dir / "stderr.txt");
  const std::string log_text((std::istreambuf_iterator<char>(log_in)), {});
  ASSERT_TRUE(WIFEXITED(status)) << log_text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log_text;
  // The loop ended normally: the toolkit wrote its window state into the settings folder.
  EXPECT_TRUE(std::filesystem::exists(dir / "config" / "window_state.ron"));
  std::filesystem::remove_all(dir);
}

// A screenshot run opens at the default size whatever window geometry an earlier run kept, and
// leaves that geometry as it found it.
TEST(Program, ScreenshotOfTheWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "config");
  const std::string kept = "[KinuWindow][Main]\nPos=100,80\nSize=1200,800\nMaximized=1\n";
  std::ofstream(dir / "config" / "window_state.ron") << kept;
  setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  const auto png = dir / "out.png";
  const auto log = dir / "stderr.txt";
  const ProgramRun run =
      run_program("--screenshot '" + png.string() + "' --frames 5 --exit 2>'" + log.string() + "'");
  std::ifstream log_in(log);
  const std::string log_text((std::istreambuf_iterator<char>(log_in)), {});
  EXPECT_EQ(run.status, 0) << log_text;
  ASSERT_TRUE(std::filesystem::exists(png));

  std::ifstream in(png, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  auto image = kinu::io::decode_png(bytes, 65535);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->width, 1600u);
  EXPECT_EQ(image->height, 960u);
  std::ifstream state(dir / "config" / "window_state.ron");
  const std::string state_text((std::istreambuf_iterator<char>(state)), {});
  EXPECT_NE(state_text.find(kept), std::string::npos) << state_text;
  std::filesystem::remove_all(dir);
}

// --demo draws its stroke, adds a blank keyframe on frame 2 with an ellipse, saves the project
// and, with --screenshot and --exit, takes the picture and ends.
TEST(Program, TheDemoDrawsSavesItsProjectAndTakesTheScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-demo-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  const auto project = dir / "demo.kinu";
  const auto png = dir / "demo.png";
  const auto log = dir / "stderr.txt";
  const ProgramRun run = run_program("--demo '" + project.string() + "' --screenshot '" +
                                     png.string() + "' --exit 2>'" + log.string() + "'");
  std::ifstream log_in(log);
  const std::string log_text((std::istreambuf_iterator<char>(log_in)), {});
  EXPECT_EQ(run.status, 0) << log_text;
  EXPECT_TRUE(std::filesystem::exists(png)) << log_text;
  const auto opened = kinu::io::open_project(project);
  ASSERT_TRUE(opened.has_value()) << log_text;
  const auto& layer = *opened->document.root.layers.front();
  ASSERT_EQ(layer.keys.size(), 2u) << "the first key and the blank one on frame 2";
  ASSERT_TRUE(layer.keys.contains(0));
  ASSERT_TRUE(layer.keys.contains(1));
  EXPECT_EQ(layer.keys.at(0)->elements.size(), 1u) << "the pressure stroke";
  EXPECT_EQ(layer.keys.at(1)->elements.size(), 1u) << "the ellipse";
  std::filesystem::remove_all(dir);
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The names in `folder` that start as the state file's temporaries do.
std::vector<std::string> state_temporaries(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().native();
    if (name.starts_with(".window_state.ron.tmp-")) out.push_back(name);
  }
  return out;
}

// A studio's window state at its start: the toolkit's reading of a heading's kind (a NUL ends it)
// bounds a full file of them, the state written back is one the next start reads, and the
// temporaries of writes killed midway are gone.
TEST(Program, AStartBoundsAFileOfNulEndedKindsAndClearsKilledWrites) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-state-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto config = dir / "config";
  std::filesystem::create_directories(config);
  const auto state_file = config / "window_state.ron";
  const std::string geometry = "[KinuWindow][Main]\nPos=100,80\nSize=1200,800\nMaximized=0\n";
  std::string text = geometry;
  for (std::size_t n = 0; text.size() < kinu::ui::state_file_max_bytes - 64; ++n) {
    const std::string number = std::to_string(n);
    text += "[Window" + std::string(1, '\0') + number + "][" + number + "]\n";
  }
  std::ofstream(state_file, std::ios::binary) << text;
  // Ten writes of a temporary under the state file's own naming, each killed midway by its
  // process's file size limit (the shell's process id names it, as the writer's does).
  for (int i = 0; i < 10; ++i) {
    const std::string command =
        "exec sh -c 'ulimit -f 4; exec head -c 100000 /dev/zero > "
        "\"$0/.window_state.ron.tmp-$$-" +
        std::to_string(i) + "-1\"' '" + config.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  }
  ASSERT_EQ(state_temporaries(config).size(), 10u);

  setenv("KINU_CONFIG_DIR", config.c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  const auto png = dir / "out.png";
  const auto log = dir / "stderr.txt";
  const ProgramRun run =
      run_program("--screenshot '" + png.string() + "' --frames 3 --exit 2>'" + log.string() + "'");
  EXPECT_EQ(run.status, 0) << file_text(log);
  EXPECT_TRUE(state_temporaries(config).empty());
  const std::string written = file_text(state_file);
  EXPECT_LE(written.size(), kinu::ui::state_file_max_bytes);
  EXPECT_EQ(kinu::ui::read_state_file(state_file).size(), written.size())
      << "the next start reads it";
  EXPECT_NE(written.find(geometry), std::string::npos) << written.substr(0, 400);
  std::filesystem::remove_all(dir);
}

// Starts the studio on the settings folder `config` with no arguments; its standard error goes
// to `log`.
pid_t start_studio(const std::filesystem::path& config, const std::filesystem::path& data,
                   const std::filesystem::path& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("KINU_CONFIG_DIR", config.c_str(), 1);
  setenv("KINU_DATA_DIR", data.c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  freopen(log.c_str(), "w", stderr);
  execl(KINU_PROGRAM_PATH, KINU_PROGRAM_PATH, static_cast<char*>(nullptr));
  _exit(127);
}

// Whether a window of the process `pid` came up on the display within about twenty seconds.
bool window_came_up(pid_t pid) {
  const std::string pid_line = "_NET_WM_PID(CARDINAL) = " + std::to_string(pid) + "\n";
  for (int i = 0; i < 400; ++i) {
    std::istringstream tree(
        command_output("xwininfo -root -tree 2>/dev/null | grep -F 'Velmora Zizuvora'"));
    for (std::string line; std::getline(tree, line);) {
      const auto at = line.find("0x");
      if (at == std::string::npos) continue;
      const std::string id = line.substr(at, line.find(' ', at) - at);
      if (command_output("xprop -id " + id + " _NET_WM_PID 2>/dev/null").find(pid_line) !=
          std::string::npos)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Quits the studio as its window's close does; whether it ended well.
bool quit_studio(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two studios on one settings folder, each opened at a geometry of its own, quit in turn: each
// quit leaves the quitting studio's geometry, though the other wrote the file since it read it.
TEST(Program, TwoStudiosOnOneFolderEachKeepTheirGeometryAtQuit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-two-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto config = dir / "config";
  std::filesystem::create_directories(config);
  std::ofstream(config / "prefs.json") << R"({"show_home": false})";
  const auto state_file = config / "window_state.ron";
  const std::string first = "Pos=100,80\nSize=1200,800\n", second = "Pos=300,200\nSize=1000,700\n";
  // The file as an earlier run left it, so that neither studio's state changes while it runs.
  setenv("KINU_CONFIG_DIR", config.c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  std::ofstream(state_file) << "[KinuWindow][Main]\n" + first + "Maximized=0\n";
  const ProgramRun earlier = run_program("--screenshot '" + (dir / "out.png").string() +
                                         "' --frames 3 --exit 2>/dev/null");
  ASSERT_EQ(earlier.status, 0);
  std::string start = file_text(state_file);
  ASSERT_NE(start.find(first), std::string::npos) << start;

  const pid_t a = start_studio(config, dir / "data", dir / "a.txt");
  ASSERT_TRUE(window_came_up(a)) << file_text(dir / "a.txt");
  start.replace(start.find(first), first.size(), second);
  std::ofstream(state_file) << start;
  const pid_t b = start_studio(config, dir / "data", dir / "b.txt");
  ASSERT_TRUE(window_came_up(b)) << file_text(dir / "b.txt");
  // Each takes its time to settle before it quits.
  std::this_thread::sleep_for(std::chrono::seconds(1));

  ASSERT_TRUE(quit_studio(a)) << file_text(dir / "a.txt");
  const std::string after_a = file_text(state_file);
  EXPECT_NE(after_a.find(first), std::string::npos) << after_a;
  ASSERT_TRUE(quit_studio(b)) << file_text(dir / "b.txt");
  const std::string after_b = file_text(state_file);
  EXPECT_NE(after_b.find(second), std::string::npos) << after_b;
  std::filesystem::remove_all(dir);
}

}  // namespace
