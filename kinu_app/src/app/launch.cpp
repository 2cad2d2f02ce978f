/*
 * Turns the argument list into launch options and finds the per-user data folder and the
 * window-state file. The arguments are read once from left to right; what depends on several of
 * them, the screenshot's frame count and the wish for a start screen, is settled after the loop,
 * so their order does not matter there. Looking up the window-state file can also write to disk,
 * when it carries over the state of the earlier application id. The requested exit status is the
 * one value kept between calls.
 */
#include "app/launch.hpp"

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "archive/fs.hpp"
#include "ui/state_file.hpp"

namespace kinu::app {
namespace {

// An optional "+", then decimal digits only, within 32 bits; anything else is the default.
std::uint32_t parse_frames(const std::optional<std::string>& text) {
  if (!text) return default_screenshot_frames;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return default_screenshot_frames;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return default_screenshot_frames;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after every digit keeps the 64-bit sum from wrapping, however long the text is.
    // "4294967296" is one too large and gives the default of 20, where the cast below would have
    // made it 0; "+12" gives 12.
    if (value > 0xFFFF'FFFFull) return default_screenshot_frames;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

ParsedCommandLine parse_command_line(std::span<const std::string> args) {
  ParsedCommandLine parsed;
  LaunchOptions& o = parsed.options;
  std::optional<std::filesystem::path> screenshot_path;
  std::uint32_t frames = default_screenshot_frames;

  // A value-taking option consumes the next argument whatever it looks like; at the end it is
  // absent.
  std::size_t i = 0;
  auto take_value = [&]() -> std::optional<std::string> {
    if (i + 1 < args.size()) return args[++i];
    return std::nullopt;
  };

  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      parsed.help = true;
      // Help ends the parse at once: later arguments are not read, and the screenshot and
      // start-screen options are not settled, so the caller must look at `help` before using the
      // options.
      return parsed;
    } else if (a == "--screenshot") {
      // In "--screenshot --exit" the path is "--exit" and the exit flag stays false. A second
      // "--screenshot" at the very end clears the path given before.
      screenshot_path = take_value();
    } else if (a == "--frames") {
      frames = parse_frames(take_value());
    } else if (a == "--exit") {
      o.exit_after_screenshot = true;
    } else if (a == "--demo") {
      o.demo_path = take_value();
    } else if (a == "--pen-selftest") {
      o.pen_selftest_path = take_value();
    } else if (a == "--display") {
      o.display = take_value();
    } else if (a == "--no-activate") {
      parsed.no_activate = true;
    } else if (a == "--gui-script") {
      o.gui_script_path = take_value();
    } else if (a == "--start-screen") {
      o.start_screen_forced = true;
    } else if (a == "--record-diagnostics") {
      o.record_diagnostics = true;
    } else {
      o.project_paths.emplace_back(a);
    }
  }

  if (screenshot_path) {
    // With the demo running, the demo takes the screenshot itself; the count must never trigger.
    o.screenshot = Screenshot{*screenshot_path, o.demo_path ? 0xFFFF'FFFFu : frames};
  }
  // This must come after the screenshot is stored, because automated_run looks at it. A plain
  // start wants the start screen, a run with only --gui-script does not, and adding --start-screen
  // brings it back.
  o.start_screen_wanted = o.start_screen_forced || !automated_run(o);
  return parsed;
}

bool automated_run(const LaunchOptions& o) {
  return o.demo_path || o.pen_selftest_path || o.gui_script_path || o.screenshot;
}

std::string usage_text() {
  return "Velmora Zizuvora \u2014 2D Animation Studio\n"
         "usage: VelmoraZizuvora [project.kinu ...] [--screenshot out.png [--frames N] [--exit]] [--demo out.kinu]\n"
         "--screenshot  save a PNG of the window after N rendered frames (default 20)\n"
         "--exit        quit after the screenshot\n"
         "--demo        scripted check: draw a pressure stroke, insert a blank keyframe,\n"
         "draw on frame 2 with onion skin, save to the given path\n"
         "--display S   open on the display S: primary, a device name (\\\\.\\DISPLAY3) or an\n"
         "EDID id (such as ABC1234); test runs use the display set aside for them\n"
         "--no-activate open without taking keyboard focus from the current window\n"
         "--gui-script F press keys and click/drag inside the window as listed in the JSON file F\n"
         "(in-app events only: the system mouse and keyboard are not used)\n"
         "--start-screen show the start screen even with --gui-script or --screenshot\n"
         "--record-diagnostics  record a local diagnostic log for this run (Help \u203a Diagnostics)\n";
}

std::filesystem::path user_data_home() {
  // A variable that is set but empty counts as unset; with neither XDG_DATA_HOME nor HOME the
  // folder lies under the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share";
  return std::filesystem::current_path() / ".local" / "share";
}

std::filesystem::path window_state_location(const std::optional<std::string>& config_dir,
                                            const std::filesystem::path& data_home) {
  // A given folder skips the copying below. An empty one yields the relative path
  // "window_state.ron", which is in the working directory.
  if (config_dir) return std::filesystem::path(*config_dir) / "window_state.ron";

  const auto state_file = data_home / std::string(app_id) / "data" / "app.ron";
  const auto earlier_file = data_home / std::string(earlier_app_id) / "data" / "app.ron";
  std::error_code ec;
  // `exists` returns false for a missing file and for a failed check alike. Testing the error code
  // as well keeps a state file that merely could not be checked from being taken for missing and
  // replaced by the earlier one.
  if (!std::filesystem::exists(state_file, ec) && !ec &&
      std::filesystem::exists(earlier_file, ec) && !ec) {
    std::filesystem::create_directories(state_file.parent_path(), ec);
    // Copied whole under a temporary name, then moved into place; every failure is ignored. Only
    // what the toolkit reads is copied: of a larger file, or one that is no plain file, it would
    // read nothing.
    if (!ec) {
      // When nothing could be read, nothing is written; the state file is then still missing and
      // the next start tries again.
      const std::string text = ui::read_state_file(earlier_file);
      if (!text.empty())
        (void)io::write_file_atomically(state_file,
                                        std::vector<std::uint8_t>(text.begin(), text.end()));
    }
  }
  return state_file;
}

namespace {
// Atomic, so a request may come from any thread; the last one stored wins.
std::atomic<int> exit_status{0};
}  // namespace

int requested_exit_status() { return exit_status.load(); }
void request_exit_status(int status) { exit_status.store(status); }

}  // namespace kinu::app
