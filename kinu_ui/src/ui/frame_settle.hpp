// When the window draws its next frame. An immediate-mode frame shows the result of its input
// only in a later frame (a popup opened now is measured hidden and drawn next, a click handled
// after its widget was drawn shows next), so after a frame in which anything could have
// changed the window draws again until the frame's output stops changing; then it sleeps until
// the earliest deadline it was given.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

struct ImDrawData;

namespace kinu::ui {

class FrameSettler {
 public:
  // After the library rendered a frame. `woken`: the frame ran for window input or a wake-up
  // (a frame drawn for a deadline or to settle the one before is followed by another only when
  // its output changed). `textures_changed`: pixels were uploaded to a
  // texture in this frame (the draw lists may be the same). True when the next frame must follow
  // at once.
  bool after_frame(const ImDrawData& drawn, bool woken, bool textures_changed);

  // The library's own next change without input: the blink of a text field's caret.
  static std::optional<std::chrono::milliseconds> library_deadline();

 private:
  std::vector<unsigned char> last_;
  std::vector<unsigned char> now_;
  bool have_last_ = false;
};

// How long a window with nothing to do waits before it draws again: 5 s. The environment variable
// KINU_IDLE_REPAINT_MS sets another wait, for tests that must see every frame that is needed
// drawn without it.
std::chrono::milliseconds idle_repaint_delay();

}  // namespace kinu::ui
