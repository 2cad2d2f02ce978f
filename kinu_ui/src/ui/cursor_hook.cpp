// The cursor hook of the main window over SDL, and the shown cursor read back from X11.
#include "ui/cursor_hook.hpp"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <utility>

#include "ui/x11_window.hpp"

namespace kinu::ui {
namespace {

// Only the GUI thread touches it: the interface sets it during a frame, the shell reads it at
// the frame's end.
struct Hook {
  SDL_Window* window = nullptr;
  std::optional<CustomCursor> active;
  bool posted = false;
  std::uint64_t handovers = 0;
};
Hook& hook() {
  static Hook h;
  return h;
}

// A window that holds the pointer (a drag out of it) takes the cursor wherever the pointer is;
// otherwise the pointer must lie over the client area.
bool pointer_reaches(SDL_Window* window) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_CAPTURE) != 0) return true;
  if (SDL_GetMouseFocus() != window) return false;
  int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(window, &wx, &wy);
  SDL_GetWindowSize(window, &ww, &wh);
  const int x = gx - wx;
  const int y = gy - wy;
  return x >= 0 && x < ww && y >= 0 && y < wh;
}

}  // namespace

std::expected<void, UiError> install_cursor_hook(void* window) {
  auto* w = static_cast<SDL_Window*>(window);
  if (w == nullptr || SDL_GetWindowID(w) == 0) {
    return std::unexpected(
        UiError::system(std::string("The cursor hook found no window: ") + SDL_GetError()));
  }
  hook().window = w;
  return {};
}

void set_active_cursor(std::optional<CustomCursor> cursor) { hook().active = std::move(cursor); }

const std::optional<CustomCursor>& active_cursor() { return hook().active; }

void post_apply_cursor() { hook().posted = true; }

std::uint64_t cursor_handovers() { return hook().handovers; }

HookStep cursor_hook_step() {
  Hook& h = hook();
  HookStep step;
  step.custom_shown = h.window != nullptr && h.active.has_value();
  if (!std::exchange(h.posted, false) || h.window == nullptr || !pointer_reaches(h.window))
    return step;
  if (h.active) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetCursor(static_cast<SDL_Cursor*>(h.active->native()));
  }
  ++h.handovers;
  step.reached = true;
  return step;
}

std::optional<CursorPixels> window_system_cursor(void* window) {
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return std::nullopt;
  Display* display = x11->display;
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) return std::nullopt;
  XSync(display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return std::nullopt;
  std::optional<CursorPixels> shown;
  constexpr unsigned max_side = 4096;
  if (image->width > 0 && image->height > 0 && image->width <= max_side &&
      image->height <= max_side) {
    CursorPixels c;
    c.width = image->width;
    c.height = image->height;
    c.hot_x = image->xhot;
    c.hot_y = image->yhot;
    const std::size_t count = std::size_t{image->width} * image->height;
    c.rgba.reserve(count * 4);
    // Premultiplied ARGB, one pixel per long; the colour channels go back to straight alpha.
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned long argb = image->pixels[i];
      const auto a = static_cast<unsigned>(argb >> 24 & 0xff);
      const auto straight = [a](unsigned long v) -> std::uint8_t {
        if (a == 0) return 0;
        return static_cast<std::uint8_t>(std::min<unsigned long>(255, (v * 255 + a / 2) / a));
      };
      c.rgba.push_back(straight(argb >> 16 & 0xff));
      c.rgba.push_back(straight(argb >> 8 & 0xff));
      c.rgba.push_back(straight(argb & 0xff));
      c.rgba.push_back(static_cast<std::uint8_t>(a));
    }
    shown = std::move(c);
  }
  XFree(image);
  return shown;
}

void move_system_pointer(void* window, int x, int y) {
  if (window != nullptr) SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window), x, y);
}

}  // namespace kinu::ui
