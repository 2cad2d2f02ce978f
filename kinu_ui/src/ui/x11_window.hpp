// The X11 display and window behind an SDL window, for reading back what the window system shows.
#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace kinu::ui {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};
// None when `window` (the SDL window) is not on X11.
std::optional<X11Window> x11_window_of(void* window);

}  // namespace kinu::ui
