// The main window's cursor hook: the one custom cursor the window shows over its client area,
// set by the interface and handed over only when asked (the window system then keeps showing it
// while the pointer is over the window); and, for automated runs and tests, the shown cursor
// read back from the window system and the system pointer moved as the user would.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "ui/error.hpp"
#include "ui/cursors.hpp"

namespace kinu::ui {

// Hooks `window` (the SDL window); no removal. Fails when there is no window to hook.
std::expected<void, UiError> install_cursor_hook(void* window);
// The process-wide active cursor: none gives the toolkit's own cursors back at the next hand-over.
void set_active_cursor(std::optional<CustomCursor> cursor);
const std::optional<CustomCursor>& active_cursor();
// Asks for the active cursor to be applied at once. The shell does it at the end of the frame,
// and only while the window holds the pointer or the pointer lies over its client area (left and
// top inclusive, right and bottom exclusive), so another window's cursor never changes.
void post_apply_cursor();
// How many posted hand-overs reached the window.
std::uint64_t cursor_handovers();

// A cursor image: straight RGBA, rows top to bottom, with its hot spot in pixels.
struct CursorPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t hot_x = 0;
  std::uint32_t hot_y = 0;
  std::vector<std::uint8_t> rgba;
};
// The cursor the window system shows now; none when the window system is another or cannot tell
// (on X11 read through XFIXES).
std::optional<CursorPixels> window_system_cursor(void* window);
// Moves the system pointer to (x, y) points of the window's client area, outside it for
// coordinates beyond its edges.
void move_system_pointer(void* window, int x, int y);

// For the shell's cursor step (`Cursors::apply`): applies a posted hand-over when it may reach
// the window; true while an active cursor is set, so the toolkit's own cursor stays off.
struct HookStep {
  bool custom_shown = false;  // the active cursor is set
  bool reached = false;       // a hand-over reached the window in this step
};
HookStep cursor_hook_step();

}  // namespace kinu::ui
