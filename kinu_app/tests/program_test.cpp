// Runs the built program as a user would: its usage text and a window screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/launch.hpp"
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

TEST(Program, ScreenshotOfTheWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const auto dir = std::filesystem::temp_directory_path() / ("kinu-shot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto png = dir / "out.png";
  const auto log = dir / "stderr.txt";
  const ProgramRun run = run_program("--screenshot '" + png.string() + "' --frames 5 --exit 2>'" + log.string() + "'");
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
  std::filesystem::remove_all(dir);
}

}  // namespace
