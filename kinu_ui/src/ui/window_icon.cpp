// Reading a window's icon back from the window system, for checking what the window shows, and
// the X11 window behind an SDL window.
#include "ui/shell.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ui/x11_window.hpp"

namespace kinu::ui {

std::optional<X11Window> x11_window_of(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

std::optional<IconImage> window_system_icon(void* window) {
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return std::nullopt;
  Display* display = x11->display;
  const Atom icon_atom = XInternAtom(display, "_NET_WM_ICON", True);
  if (icon_atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The whole property: its length is given in 32-bit units.
  const int status = XGetWindowProperty(display, x11->window, icon_atom, 0, 1L << 24, False, XA_CARDINAL,
                                        &type, &format, &count, &remaining, &data);
  std::optional<IconImage> icon;
  // 32-bit items arrive as longs: width, height, then one ARGB pixel each.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  if (status == Success && data && type == XA_CARDINAL && format == 32 && count >= 2) {
    const unsigned long width = items[0];
    const unsigned long height = items[1];
    if (width > 0 && height > 0 && width <= 4096 && height <= 4096 && count - 2 >= width * height) {
      IconImage image;
      image.width = static_cast<std::uint32_t>(width);
      image.height = static_cast<std::uint32_t>(height);
      image.rgba.reserve(width * height * 4);
      for (unsigned long i = 0; i < width * height; ++i) {
        const unsigned long argb = items[2 + i];
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 16 & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 8 & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 24 & 0xff));
      }
      icon = std::move(image);
    }
  }
  if (data) XFree(data);
  return icon;
}

}  // namespace kinu::ui
