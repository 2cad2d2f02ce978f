// The window and what serves it for the run: the native window, its icons and title, the visuals
// last applied, this run's command line and its automated runs (GUI script, pen self-test,
// screenshot, demo), the diagnostics events' state and the frame count. Only the update and the
// start-up change it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/launch.hpp"
#include "app/window_icon.hpp"
#include "prefs/layout.hpp"

// Behind a pointer: only the sources that play the automated runs or write the diagnostics
// events include their headers.
namespace kinu::app::diag::events {
struct DiagFrameState;
}
namespace kinu::app::gui_script {
struct GuiScriptRun;
}
namespace kinu::app::selftest {
struct PenSelfTest;
}

namespace kinu::app {

struct WindowServices {
  // No automated run, the diagnostics events' state fresh (app/window_services.cpp).
  WindowServices();
  ~WindowServices();
  WindowServices(const WindowServices&) = delete;
  WindowServices& operator=(const WindowServices&) = delete;

  void* window = nullptr;
  // The main window's icons, set at the window's DPI every frame that needs it.
  WindowIcons window_icons;
  // The window title as last set; a frame whose title differs sets it at once.
  std::string window_title;
  // The (dark theme, workspace) the visuals were last applied for; none: apply on the next frame.
  std::optional<std::pair<bool, prefs::WorkspaceKind>> applied_visuals;
  // What the per-frame diagnostics events last wrote; fresh at every recording's start.
  std::unique_ptr<diag::events::DiagFrameState> diag_state;

  // This run's command line and automated runs.
  LaunchOptions launch;
  // None when the run has none (or it has ended).
  std::unique_ptr<gui_script::GuiScriptRun> gui_script;
  std::unique_ptr<selftest::PenSelfTest> pen_test;
  std::optional<std::filesystem::path> screenshot_path;
  std::uint32_t screenshot_frames_left = default_screenshot_frames;
  bool screenshot_requested = false;
  std::shared_ptr<std::atomic<bool>> screenshot_done = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t frame_count = 0;
  std::uint64_t demo_step = 0;
  bool exiting = false;
};

}  // namespace kinu::app
