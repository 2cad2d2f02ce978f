// The window's size, place and maximised state, kept in the window-state file between runs: how
// they are written there, which kept geometry still fits the displays, and which size is the
// window's own while it is maximised.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "ui/displays.hpp"

namespace kinu::ui {

struct WindowGeometry {
  int x = 0, y = 0;           // the inner area's top-left corner, desktop pixels
  int width = 0, height = 0;  // the inner size, the window system's units
  bool maximised = false;     // x to height are then the size it comes back to
  bool operator==(const WindowGeometry&) const = default;
};

// Reads and writes `geometry` as the window-state file's "[KinuWindow][Main]" section (read when
// the file is loaded, written when it is saved; none is written while it is empty). A section
// without a positive size, or with a line that is not a number where one belongs, reads as none.
void install_geometry_settings(std::optional<WindowGeometry>& geometry);

// Where the window opens from `kept`, grown to the least size: there when the displays (desktop
// pixels) hold its title bar for more than half its width and the display under most of it is
// large enough for it; else at that size, as far as the primary display (the first) holds it, in
// the middle of the primary display. None without a display.
std::optional<WindowGeometry> fitted_geometry(const WindowGeometry& kept,
                                              std::span<const PixelRect> displays, int least_width,
                                              int least_height);

// Follows the window's geometry frame by frame, for the one to keep when the window closes.
// While the window is maximised its own size is the last one it had before; the window system
// may tell of the maximised size a moment before it tells of the state, so a size counts as the
// window's own only once it has held for `settle`.
class GeometryTracker {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds settle{500};

  explicit GeometryTracker(const WindowGeometry& start, Clock::time_point now);
  // `shown`: the place and size now, `maximised` their state.
  void frame(const WindowGeometry& shown, bool maximised, Clock::time_point now);
  // What to keep when the window closes now.
  WindowGeometry kept() const;

 private:
  WindowGeometry own_;     // the last size that held while not maximised
  WindowGeometry latest_;  // the size and place now, `maximised` the state
  Clock::time_point latest_since_;
};

}  // namespace kinu::ui
