// Window commands of one frame (close, title, repaint, focus, level, screenshot),
// the facts the window reports for it, and the wake-up other threads use.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinu::ui {

// A captured window image: RGBA, rows top to bottom. The window is opaque, so
// the pixels are at once premultiplied and straight.
struct WindowImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

using ScreenshotCallback = std::function<void(WindowImage)>;

// Asks the window for a new frame from any thread; does nothing once the window is gone.
class Waker {
 public:
  Waker() = default;
  void wake() const;

 private:
  friend class Shell;
  struct State;
  std::shared_ptr<State> state_;
};

class WindowFrame {
 public:
  void request_repaint() { repaint_after_ = std::chrono::milliseconds(0); }
  // As request_repaint, for a next frame that brings input of the application's own (a script's
  // pointer and keys): it comes at once, as a frame for the window system's input does, never held
  // to the display's pace.
  void request_input_frame() {
    request_repaint();
    input_frame_ = true;
  }
  void request_repaint_after(std::chrono::milliseconds delay) {
    if (!repaint_after_ || delay < *repaint_after_) repaint_after_ = delay;
  }
  void set_title(std::string title) { title_ = std::move(title); }
  void close() { close_ = true; }
  // Asks for the window to close as the user's close button does: the next frame sees the
  // request and may cancel it.
  void request_close() { request_close_ = true; }
  // Keeps the window open after the user asked to close it.
  void cancel_close() { cancel_close_ = true; }
  // The image is read back after this frame is rendered; the callback runs on the GUI thread.
  void request_screenshot(ScreenshotCallback callback) { screenshot_ = std::move(callback); }
  // Raises the window and gives it keyboard focus.
  void focus() { focus_ = true; }
  void set_always_on_top(bool on) { always_on_top_ = on; }

  bool close_requested() const { return close_requested_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::vector<std::filesystem::path>& dropped_files() const { return dropped_; }

 private:
  friend class Shell;
  std::optional<std::chrono::milliseconds> repaint_after_;
  bool input_frame_ = false;
  std::optional<std::string> title_;
  bool close_ = false;
  bool request_close_ = false;
  bool cancel_close_ = false;
  bool close_requested_ = false;
  bool focus_ = false;
  std::optional<bool> always_on_top_;
  std::vector<std::filesystem::path> dropped_;
  ScreenshotCallback screenshot_;
};

}  // namespace kinu::ui
