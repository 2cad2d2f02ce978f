// The native window shell: one SDL2 window with an OpenGL context, the toolkit's
// frame loop, repaint scheduling, window requests and window screenshots.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinu::ui {

struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha
};

struct WindowDesc {
  std::string title;
  std::string app_id;
  int inner_width = 1600;  // logical points
  int inner_height = 960;
  int min_width = 960;
  int min_height = 600;
  bool activate = true;
  bool accepts_drops = true;
  std::optional<IconImage> icon;
};

// A captured window image: straight RGBA, rows top to bottom.
struct WindowImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

using ScreenshotCallback = std::function<void(WindowImage)>;

// What the application may ask of the shell during one frame.
class Frame {
 public:
  void request_repaint() { repaint_after_ = std::chrono::milliseconds(0); }
  void request_repaint_after(std::chrono::milliseconds delay) {
    if (!repaint_after_ || delay < *repaint_after_) repaint_after_ = delay;
  }
  void set_title(std::string title) { title_ = std::move(title); }
  void close() { close_ = true; }
  void cancel_close() { cancel_close_ = true; }
  void request_screenshot(ScreenshotCallback callback) { screenshot_ = std::move(callback); }

  bool close_requested() const { return close_requested_; }
  const std::vector<std::filesystem::path>& dropped_files() const { return dropped_; }

 private:
  friend class Shell;
  std::optional<std::chrono::milliseconds> repaint_after_;
  std::optional<std::string> title_;
  bool close_ = false;
  bool cancel_close_ = false;
  bool close_requested_ = false;
  std::vector<std::filesystem::path> dropped_;
  ScreenshotCallback screenshot_;
};

class AppInterface {
 public:
  virtual ~AppInterface() = default;
  virtual void update(Frame& frame) = 0;
  // Runs once when the loop ends, before the window goes away.
  virtual void on_exit() {}
};

struct CreationContext {
  void* window = nullptr;  // the SDL window, for code that must place or query it
};

using AppCreator = std::function<std::expected<std::unique_ptr<AppInterface>, std::string>(CreationContext&)>;

// Opens the window and runs frames until it closes. Errors describe why the window could not run.
std::expected<void, std::string> run_native(const WindowDesc& desc, const std::filesystem::path& state_file,
                                            const AppCreator& create);

}  // namespace kinu::ui
