// Mouse pointers: the standard cursors the interface names, custom RGBA cursors
// with a hot spot, and the per-frame choice handed to the window. While a custom
// cursor is set the library's own cursor changes are switched off.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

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
                                               std::span<const std::uint8_t> rgba,
                                               std::uint32_t hot_x, std::uint32_t hot_y);
  void* native() const { return cursor_.get(); }
  bool operator==(const CustomCursor& o) const { return cursor_ == o.cursor_; }

 private:
  std::shared_ptr<void> cursor_;
};

class Cursors {
 public:
  Cursors();
  ~Cursors();
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;

  // This frame's standard cursor, in place of the library's own choice.
  void set_icon(CursorIcon icon) { requested_ = icon; }
  // The library's own cursor choice in this frame.
  CursorIcon toolkit_choice() const;

  // End of frame (the shell): hands the window the cursor of this frame.
  void apply();

 private:
  std::optional<CursorIcon> requested_;
  void* system_[static_cast<int>(CursorIcon::None) + 1] = {};
  void* shown_ = nullptr;
  std::optional<CustomCursor> shown_custom_;  // keeps the cursor on screen alive
  bool hidden_ = false;
};

}  // namespace kinu::ui
