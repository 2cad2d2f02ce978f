// Mouse pointers: the standard cursors the interface names, custom RGBA cursors
// with a hot spot, the per-frame choice handed to the window, and the window's
// cursor hook: the one custom cursor the window shows over its client area,
// handed over when asked. While a custom cursor is set the library's own cursor
// changes are switched off.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kinu::ui {

enum class CursorIcon : std::uint8_t {
  Default,  // the standard arrow
  PointingHand,
  Text,  // the I-beam
  Crosshair,
  Move,  // four-way arrows
  Grab,
  Grabbing,
  ResizeHorizontal,
  ResizeVertical,
  ResizeNwSe,  // top-left to bottom-right
  ResizeNeSw,  // top-right to bottom-left
  ZoomIn,
  ZoomOut,
  NotAllowed,
  Wait,
  None,  // no pointer drawn
};

// A cursor image owned by the window system; copies share it.
class CustomCursor {
 public:
  // Straight RGBA, rows top to bottom; none when the sizes are 0, the pixel
  // buffer does not match them, or the window system refuses the image.
  static std::optional<CustomCursor> from_rgba(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint8_t> rgba, std::uint32_t hot_x,
                                               std::uint32_t hot_y);
  void* native() const { return cursor_.get(); }
  std::uint32_t hot_x() const { return hot_x_; }
  std::uint32_t hot_y() const { return hot_y_; }
  bool operator==(const CustomCursor& o) const { return cursor_ == o.cursor_; }

 private:
  std::shared_ptr<void> cursor_;
  std::uint32_t hot_x_ = 0;
  std::uint32_t hot_y_ = 0;
};

// The cursor image the window system shows now, read back from it (on X11 through the XFIXES
// extension): straight RGBA, rows top to bottom, with its hot spot.
struct ShownCursor {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;
  std::vector<std::uint8_t> rgba;
};
// None when the window system is another or cannot tell. `window` is the SDL window.
std::optional<ShownCursor> window_system_cursor(void* window);
// Moves the system pointer to (x, y) points of the window's client area, outside it for
// coordinates beyond its edges, as the user would; automated runs and tests move it this way.
void move_system_pointer(void* window, int x, int y);

class Cursors {
 public:
  Cursors();
  ~Cursors();
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;

  // This frame's standard cursor, in place of the library's own choice.
  void set_icon(CursorIcon icon) { requested_ = icon; }
  // Kept until changed; none gives the standard cursors back.
  void set_custom(std::optional<CustomCursor> cursor) { custom_ = std::move(cursor); }
  const std::optional<CustomCursor>& custom() const { return custom_; }
  // The library's own cursor choice in this frame.
  CursorIcon toolkit_choice() const;

  // The cursor hook of the main window (`window` the SDL window); no removal. Fails when
  // there is no window to hook.
  std::expected<void, std::string> install_hook(void* window);
  bool hook_installed() const { return window_ != nullptr; }
  // The custom cursor the window shows over its client area (none: the toolkit's own); read
  // only when a hand-over is applied.
  void set_active(std::optional<CustomCursor> cursor) { active_ = std::move(cursor); }
  const std::optional<CustomCursor>& active() const { return active_; }
  // Asks for the active cursor to be applied at once; done at the end of the frame, and only
  // while the window holds the pointer or the pointer lies over its client area (left and top
  // inclusive, right and bottom exclusive).
  void post_apply() { apply_posted_ = true; }
  // How many posted hand-overs reached the window.
  std::uint64_t handovers() const { return handovers_; }

  // End of frame (the shell): hands the window the cursor of this frame.
  void apply();

 private:
  // A posted hand-over: true when it reached the window.
  bool apply_hand_over();

  std::optional<CursorIcon> requested_;
  std::optional<CustomCursor> custom_;
  void* system_[static_cast<int>(CursorIcon::None) + 1] = {};
  void* shown_ = nullptr;
  std::optional<CustomCursor> shown_custom_;  // keeps the cursor on screen alive
  bool hidden_ = false;
  void* window_ = nullptr;  // the hooked window
  std::optional<CustomCursor> active_;
  bool apply_posted_ = false;
  std::uint64_t handovers_ = 0;
};

}  // namespace kinu::ui
