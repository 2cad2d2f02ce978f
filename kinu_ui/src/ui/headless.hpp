// Frames without a window, for tests of interface code: the library's context and the window
// loop's own frame (the raw-input hook, the plugins, the sequencer, fonts, the library's frame and
// the areas) over the events a test hands over as the window's, without a GPU, the system cursor
// or the clipboard. One at a time: the library's context is process-wide.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/input.hpp"
#include "ui/shell.hpp"

namespace kinu::ui {

class HeadlessFrames {
 public:
  explicit HeadlessFrames(Vec2 size = {1600, 960});
  ~HeadlessFrames();
  HeadlessFrames(const HeadlessFrames&) = delete;
  HeadlessFrames& operator=(const HeadlessFrames&) = delete;

  Context& context();
  // One frame, `secs` after the one before: the window's `events`, with `held` the modifier keys
  // held at their end, as the hook and the plugins see them.
  void frame(AppInterface& app, std::vector<Event> events, Modifiers held, double secs = 1.0 / 60);
  // How long the window would sleep after the last frame before it draws the next unasked.
  std::chrono::milliseconds next_frame_in() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kinu::ui
