// The main window's icon at run time: setting it from RGBA pixels, the window's DPI it is made
// for, whether the icon this layer set is still the window's, and reading it back from the X
// server. `window` is always the SDL window of `CreationContext`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/error.hpp"

namespace kinu::ui {

struct IconImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha
};

// The DPI an icon of the window is made for: the horizontal DPI of the display the window is
// on, rounded, times the window's pixels per point (above 1 where the window system scales
// the window); 96 on a display that reports none. 0 without a window.
std::uint32_t window_dpi(void* window);

// Sets every image as one of the window's icons, to be picked by size (on X11 all of them in
// the window's _NET_WM_ICON, largest first; elsewhere the largest alone); the window's new icon
// count. Fails without a window, for an image whose pixels do not match its size, or for none.
std::expected<std::uint64_t, UiError> set_window_icons(void* window,
                                                       std::span<const IconImage> images);

// How many times icons were set on the window through this layer, its start-up icon included.
// The window system cannot say whose icon a window shows; an icon set since a count was taken
// means the window no longer carries the icon set then.
std::uint64_t window_icon_count(void* window);

// The icons the window system holds for a window, as straight RGBA read back from it (on X11
// the images of the window's _NET_WM_ICON property in their order); empty when the window has
// none or the window system is another.
std::vector<IconImage> window_system_icons(void* window);
// The first of them: the one the window's description set at start-up.
std::optional<IconImage> window_system_icon(void* window);

}  // namespace kinu::ui
