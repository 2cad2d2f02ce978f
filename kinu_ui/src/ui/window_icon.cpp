// The window's icon at run time: set from RGBA pixels (on X11 straight into _NET_WM_ICON, so
// that the window carries every size), counted per window, and read back from the window system;
// the window's DPI; the X11 window behind an SDL window.
#include "ui/window_icon.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/x11_window.hpp"

namespace kinu::ui {
namespace {

constexpr float base_dpi = 96.0f;
// The largest side set or read back: a bigger icon is no icon a window system shows.
constexpr std::uint32_t max_icon_side = 1024;
constexpr std::uint32_t max_read_side = 4096;
// The window's data slot holding its icon count.
constexpr const char* icon_count_key = "kinu-icon-count";

std::string image_error(const IconImage& image) {
  if (image.width == 0 || image.height == 0 || image.width > max_icon_side ||
      image.height > max_icon_side) {
    return "an icon must be 1 to " + std::to_string(max_icon_side) + " pixels wide and high, not " +
           std::to_string(image.width) + " \u00d7 " + std::to_string(image.height);
  }
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return "the icon's pixels do not fill " + std::to_string(image.width) + " \u00d7 " +
           std::to_string(image.height);
  }
  return {};
}

// 32-bit items of a property travel as longs: width, height, then one ARGB pixel each.
bool write_x11_icons(const X11Window& x11, const std::vector<const IconImage*>& images) {
  const Atom icon_atom = XInternAtom(x11.display, "_NET_WM_ICON", False);
  if (icon_atom == None) return false;
  std::vector<unsigned long> items;
  for (const IconImage* image : images) {
    items.push_back(image->width);
    items.push_back(image->height);
    const std::uint8_t* p = image->rgba.data();
    for (std::size_t i = 0; i < std::size_t{image->width} * image->height; ++i, p += 4) {
      items.push_back(static_cast<unsigned long>(p[3]) << 24 |
                      static_cast<unsigned long>(p[0]) << 16 |
                      static_cast<unsigned long>(p[1]) << 8 | p[2]);
    }
  }
  XChangeProperty(x11.display, x11.window, icon_atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
  XFlush(x11.display);
  return true;
}

bool set_sdl_icon(SDL_Window* window, const IconImage& image) {
  // The surface borrows the pixels, and wants them writable; SDL copies them into the icon.
  std::vector<std::uint8_t> pixels = image.rgba;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width * 4), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return false;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace

std::optional<X11Window> x11_window_of(void* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return X11Window{info.info.x11.display, info.info.x11.window};
}

std::uint32_t window_dpi(void* window) {
  if (window == nullptr) return 0;
  auto* sdl = static_cast<SDL_Window*>(window);
  float dpi = base_dpi;
  const int display = SDL_GetWindowDisplayIndex(sdl);
  float hdpi = 0;
  if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) == 0 &&
      std::isfinite(hdpi) && hdpi > 0) {
    dpi = hdpi;
  }
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  SDL_GL_GetDrawableSize(sdl, &dw, &dh);
  if (w > 0 && dw > w) dpi *= static_cast<float>(dw) / static_cast<float>(w);
  // A display's DPI lies far inside the range; the limits only keep the conversion defined.
  return static_cast<std::uint32_t>(std::clamp(std::round(dpi), 1.0f, 100000.0f));
}

std::expected<std::uint64_t, UiError> set_window_icons(void* window,
                                                       std::span<const IconImage> images) {
  if (window == nullptr) return std::unexpected(UiError::invalid("no window"));
  if (images.empty()) return std::unexpected(UiError::invalid("no icon image"));
  std::vector<const IconImage*> largest_first;
  for (const IconImage& image : images) {
    if (std::string error = image_error(image); !error.empty())
      return std::unexpected(UiError::invalid(std::move(error)));
    largest_first.push_back(&image);
  }
  std::stable_sort(
      largest_first.begin(), largest_first.end(), [](const IconImage* a, const IconImage* b) {
        return std::uint64_t{a->width} * a->height > std::uint64_t{b->width} * b->height;
      });
  auto* sdl = static_cast<SDL_Window*>(window);
  const std::optional<X11Window> x11 = x11_window_of(window);
  const bool set =
      x11 ? write_x11_icons(*x11, largest_first) : set_sdl_icon(sdl, *largest_first.front());
  if (!set) return std::unexpected(UiError::system("the window system took no icon"));
  const std::uint64_t count = window_icon_count(window) + 1;
  SDL_SetWindowData(sdl, icon_count_key,
                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(count)));
  return count;
}

std::uint64_t window_icon_count(void* window) {
  if (window == nullptr) return 0;
  return reinterpret_cast<std::uintptr_t>(
      SDL_GetWindowData(static_cast<SDL_Window*>(window), icon_count_key));
}

std::vector<IconImage> window_system_icons(void* window) {
  std::vector<IconImage> icons;
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return icons;
  Display* display = x11->display;
  const Atom icon_atom = XInternAtom(display, "_NET_WM_ICON", True);
  if (icon_atom == None) return icons;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The whole property: its length is given in 32-bit units.
  const int status = XGetWindowProperty(display, x11->window, icon_atom, 0, 1L << 24, False,
                                        XA_CARDINAL, &type, &format, &count, &remaining, &data);
  // 32-bit items arrive as longs: width, height, then one ARGB pixel each, image after image.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  if (status == Success && data && type == XA_CARDINAL && format == 32) {
    unsigned long at = 0;
    while (count - at >= 2) {
      const unsigned long width = items[at];
      const unsigned long height = items[at + 1];
      if (width == 0 || height == 0 || width > max_read_side || height > max_read_side ||
          count - at - 2 < width * height) {
        break;
      }
      IconImage image;
      image.width = static_cast<std::uint32_t>(width);
      image.height = static_cast<std::uint32_t>(height);
      image.rgba.reserve(width * height * 4);
      for (unsigned long i = 0; i < width * height; ++i) {
        const unsigned long argb = items[at + 2 + i];
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 16 & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 8 & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb & 0xff));
        image.rgba.push_back(static_cast<std::uint8_t>(argb >> 24 & 0xff));
      }
      icons.push_back(std::move(image));
      at += 2 + width * height;
    }
  }
  if (data) XFree(data);
  return icons;
}

std::optional<IconImage> window_system_icon(void* window) {
  std::vector<IconImage> icons = window_system_icons(window);
  if (icons.empty()) return std::nullopt;
  return std::move(icons.front());
}

}  // namespace kinu::ui
