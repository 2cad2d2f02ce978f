// The command line of the program and where the toolkit keeps its window state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app {

inline constexpr std::uint32_t default_screenshot_frames = 20;

struct Screenshot {
  std::filesystem::path path;
  std::uint32_t frames = default_screenshot_frames;
  bool operator==(const Screenshot&) const = default;
};

struct LaunchOptions {
  std::vector<std::filesystem::path> project_paths;
  std::optional<Screenshot> screenshot;
  std::optional<std::filesystem::path> demo_path;
  std::optional<std::filesystem::path> pen_selftest_path;
  std::optional<std::string> display;
  std::optional<std::filesystem::path> gui_script_path;
  bool exit_after_screenshot = false;
  bool start_screen_wanted = false;
  bool start_screen_forced = false;
  bool record_diagnostics = false;

  bool operator==(const LaunchOptions&) const = default;
};

// What the parse asks of `main`: run with these options, or print the usage and stop.
struct ParsedCommandLine {
  LaunchOptions options;
  bool no_activate = false;
  bool help = false;
};

// `args` excludes the program's own name. Options match whole arguments exactly; anything else is a
// path.
ParsedCommandLine parse_command_line(std::span<const std::string> args);

// A run the program drives itself: a screenshot, the demo, the pen self test or a GUI script.
bool automated_run(const LaunchOptions& options);

// The 13 lines of the usage text, each followed by a line break.
std::string usage_text();

// Where the toolkit keeps its window-state file. `config_dir` is KINU_CONFIG_DIR when set (even
// empty); `data_home` is the per-user data folder. Without a config folder the state of the earlier
// application id is copied over once when only that one exists; any failure there is ignored.
std::filesystem::path window_state_location(const std::optional<std::string>& config_dir,
                                            const std::filesystem::path& data_home);

// The program's exit status once its window has closed: 0 unless a run asked for another (the
// pen self test when its report could not be written).
int requested_exit_status();
void request_exit_status(int status);

// The per-user data folder of this platform: XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path user_data_home();

inline constexpr std::string_view app_title = "Velmora Zizuvora";
inline constexpr std::string_view app_id = "larkmoor";
inline constexpr std::string_view earlier_app_id = "kinu-studio";

}  // namespace kinu::app
