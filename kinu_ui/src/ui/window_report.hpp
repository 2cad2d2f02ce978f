// What the window reports for tests that drive it from outside (KINU_WINDOW_REPORT_DIR).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kinu::ui {

// With KINU_WINDOW_REPORT_DIR set, the window keeps the accessibility tree of its last frame in
// access.json there (rewritten when it changes) and appends a line per frame to frames.log: the
// seconds since start and whether the frame ran for an event ("woken") or for a deadline or to
// settle the last one.
//
// loop.log tells a test when everything it sent has been drawn, on CLOCK_MONOTONIC seconds:
// "sleep T UNTIL" as the loop begins to wait with no event queued and its drawing done at the X
// server, until UNTIL unless an event comes; "mark N T" when the client message a test sent after
// its input (`report_mark_word`, N) arrives, with " asleep UNTIL" when it found the loop waiting
// with no event queued. X delivers a client's events in order, so everything sent before the
// mark has been read by then; a sleep after it, or the mark found asleep, means it is drawn.
// Off, nothing of this runs, and the window handles its events as it always does.
class WindowReport {
 public:
  using Clock = std::chrono::steady_clock;
  // The first word of a mark's client message, which no window manager's message carries.
  static constexpr long report_mark_word = 0x4b494e55;

  WindowReport();
  WindowReport(const WindowReport&) = delete;
  WindowReport& operator=(const WindowReport&) = delete;
  bool on() const { return !dir_.empty(); }

  // Begins reading the marks sent to `window` (the SDL window); the report keeps its address
  // until SDL quits.
  void attach(void* window);
  void frame_drawn(double secs, bool woken, const std::string& tree);
  // Around the loop's wait for an event or `until`.
  void going_to_sleep(Clock::time_point until);
  void woke();

 private:
  static int filter(void* self, void* event);
  void line(const std::string& text);

  std::filesystem::path dir_;
  std::string tree_;
  void* display_ = nullptr;
  bool waiting_ = false;
  Clock::time_point until_{};
};

}  // namespace kinu::ui
