/*
 * Checks how command line arguments become launch options, and which window state file a start
 * uses. The command line tests pass argument lists through parse() and compare the result with
 * expected options or text. The window state tests work on real files in a temporary folder that
 * is cleared before and after each of them. They call window_state_location() and then look at
 * both the path it returns and what the call left on disk.
 */
#include "app/launch.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kinu::app {
namespace {

ParsedCommandLine parse(std::vector<std::string> args) { return parse_command_line(args); }

TEST(CommandLine, ParsesByExactMatches) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    LaunchOptions expected;
  };
  // Starts from default LaunchOptions, so a case names only the fields that change. The comparison
  // covers the whole struct, so an option that sets an extra field fails too.
  auto with = [](auto edit) {
    LaunchOptions o;
    edit(o);
    return o;
  };
  const Case cases[] = {
      {"no arguments wants the start screen", {}, with([](LaunchOptions& o) {
         o.start_screen_wanted = true;
       })},
      {"paths in order, unknown options and empty text are paths",
       {"a.kinu", "-x", "", "--Exit", "--frames=3"},
       with([](LaunchOptions& o) {
         // Only an exact, case-sensitive match is an option, so "--Exit" and "--frames=3" stay in
         // the list as paths. Having paths does not turn the start screen off.
         o.project_paths = {"a.kinu", "-x", "", "--Exit", "--frames=3"};
         o.start_screen_wanted = true;
       })},
      {"a value option takes the next argument whatever it is",
       {"--demo", "--exit"},
       with([](LaunchOptions& o) { o.demo_path = "--exit"; })},
      {"a value option at the end is absent", {"--demo"}, with([](LaunchOptions& o) {
         o.start_screen_wanted = true;
       })},
      {"a later value option at the end clears the earlier value",
       {"--demo", "d.kinu", "--demo"},
       with([](LaunchOptions& o) { o.start_screen_wanted = true; })},
      {"screenshot with demo never counts down",
       {"--screenshot", "s.png", "--frames", "5", "--demo", "d.kinu"},
       with([](LaunchOptions& o) {
         // The "5" given for the frames is overridden because a demo is present: the count becomes
         // the largest 32-bit value.
         o.screenshot = Screenshot{"s.png", 4294967295u};
         o.demo_path = "d.kinu";
       })},
      {"gui script does not want the start screen",
       {"--gui-script", "g.json"},
       with([](LaunchOptions& o) { o.gui_script_path = "g.json"; })},
      {"forced start screen",
       {"--gui-script", "g.json", "--start-screen"},
       with([](LaunchOptions& o) {
         o.gui_script_path = "g.json";
         // The script alone turns the start screen off, as the case before shows; the flag sets
         // both fields.
         o.start_screen_forced = o.start_screen_wanted = true;
       })},
      {"flags and the rest",
       {"--pen-selftest", "r.json", "--display", "primary", "--record-diagnostics", "--exit",
        "--no-activate"},
       with([](LaunchOptions& o) {
         o.pen_selftest_path = "r.json";
         o.display = "primary";
         o.record_diagnostics = true;
         o.exit_after_screenshot = true;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.args).options, c.expected);
  }
  // no_activate sits beside the options and not inside them, so the table's comparison cannot see
  // it.
  EXPECT_TRUE(parse({"--no-activate"}).no_activate);
}

TEST(CommandLine, FramesValues) {
  struct Case {
    // What follows "--frames"; an empty tail leaves the option last, without a value.
    std::vector<std::string> tail;
    std::uint32_t frames;
  };
  // The whole text must be a number that fits 32 bits, or the count falls back to 20: "12a" fails
  // on its tail and 4294967296 is one too large. A leading plus is accepted, and 0 is a real
  // value, not a missing one.
  const Case cases[] = {
      {{}, 20},
      {{"-5"}, 20},
      {{"12a"}, 20},
      {{"99999999999"}, 20},
      {{"4294967296"}, 20},
      {{"+7"}, 7},
      {{"0"}, 0},
      {{""}, 20},
      {{"+"}, 20},
      {{"4294967295"}, 4294967295u},
  };
  for (const auto& c : cases) {
    // The frame count is stored inside the optional screenshot, so a screenshot must be asked for
    // to see it.
    std::vector<std::string> args = {"--screenshot", "s.png", "--frames"};
    args.insert(args.end(), c.tail.begin(), c.tail.end());
    SCOPED_TRACE(c.tail.empty() ? "(missing)" : c.tail[0]);
    auto parsed = parse(args);
    ASSERT_TRUE(parsed.options.screenshot.has_value());
    EXPECT_EQ(parsed.options.screenshot->frames, c.frames);
  }
  // A bad later value resets an earlier good one.
  EXPECT_EQ(
      parse({"--screenshot", "s.png", "--frames", "7", "--frames", "x"}).options.screenshot->frames,
      20u);
}

TEST(CommandLine, HelpStopsAtOnceAnywhere) {
  for (auto args : {std::vector<std::string>{"-h"}, {"a.kinu", "--help"}, {"--help", "b.kinu"}}) {
    auto parsed = parse(args);
    EXPECT_TRUE(parsed.help);
  }
  // "b.kinu" comes after the help option and must not be collected; the bound leaves open whether
  // "a.kinu" is kept.
  EXPECT_TRUE(parse({"a.kinu", "--help", "b.kinu"}).options.project_paths.size() <= 1);
}

TEST(CommandLine, UsageTextHasThirteenLines) {
  const std::string text = usage_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  EXPECT_TRUE(text.starts_with("Velmora Zizuvora \u2014 2D Animation Studio\n"));
  EXPECT_NE(text.find("\n--exit        quit after the screenshot\n"), std::string::npos);
  // With the C++ escapes undone, the text shows \\.\DISPLAY3, the Windows form of a display device
  // name.
  EXPECT_NE(text.find("a device name (\\\\.\\DISPLAY3) or an\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "--record-diagnostics  record a local diagnostic log for this run (Help \u203a Diagnostics)\n"));
}

// Gives each test its own folder, named after the test, to stand for the data folder that is
// passed to window_state_location().
class WindowState : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("kinu-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left, since a leftover state file
    // would change the outcome.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  std::filesystem::path root;
};

TEST_F(WindowState, ConfigFolderWinsEvenWhenEmpty) {
  // An empty string still counts as a given folder, unlike nullopt, so the result is the bare
  // relative file name and root is not used.
  EXPECT_EQ(window_state_location(std::string(""), root),
            std::filesystem::path("window_state.ron"));
  EXPECT_EQ(window_state_location(std::string("/cfg"), root),
            std::filesystem::path("/cfg/window_state.ron"));
}

TEST_F(WindowState, MigratesFromEarlierIdOnce) {
  const auto earlier = root / "kinu-studio" / "data" / "app.ron";
  std::filesystem::create_directories(earlier.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it.
  std::ofstream(earlier) << "old";
  const auto location = window_state_location(std::nullopt, root);
  EXPECT_EQ(location, root / "larkmoor" / "data" / "app.ron");
  ASSERT_TRUE(std::filesystem::exists(location));

  // A second start leaves the new file alone.
  std::ofstream(location) << "new";
  // The earlier file changes as well, so a second copy would show up as "changed" in the new one.
  std::ofstream(earlier) << "changed";
  window_state_location(std::nullopt, root);
  std::ifstream in(location);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
  // The state is copied, not moved: the earlier file is still there.
  EXPECT_TRUE(std::filesystem::exists(earlier));
}

TEST_F(WindowState, AnEarlierStateTheToolkitWouldNotReadIsNotCopied) {
  const auto earlier = root / "kinu-studio" / "data" / "app.ron";
  std::filesystem::create_directories(earlier.parent_path());
  for (const char* what : {"100 MB", "a link to a device"}) {
    SCOPED_TRACE(what);
    // Removes the file of the round before, or a link itself and not its target. Both rounds share
    // root, so the first must copy nothing for the second to start clean.
    std::filesystem::remove(earlier);
    if (std::string(what) == "100 MB") {
      { std::ofstream(earlier) << "x"; }
      std::filesystem::resize_file(earlier, 100'000'000);  // takes no disk
    } else {
      // Reading this device never reaches an end, so a copy that followed the link would not
      // finish.
      std::filesystem::create_symlink("/dev/zero", earlier);
    }
    EXPECT_FALSE(std::filesystem::exists(window_state_location(std::nullopt, root)));
  }
}

TEST_F(WindowState, NoEarlierStateCopiesNothing) {
  const auto location = window_state_location(std::nullopt, root);
  // A path comes back even when there is no file at it yet.
  EXPECT_FALSE(std::filesystem::exists(location));
}

}  // namespace
}  // namespace kinu::app
