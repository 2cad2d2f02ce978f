// The connected monitors as the window shell sees them (position, work area, scale, which is
// primary, the output's name and its EDID id), and moving the window in desktop pixels.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "ui/error.hpp"

namespace kinu::ui {

// Desktop pixels, right and bottom exclusive.
struct PixelRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

struct MonitorInfo {
  std::string device_name;  // the output's name ("DP-1", "HDMI-0")
  std::string
      device_id;  // the EDID's maker code and product number ("ABC1234"); empty when unknown
  PixelRect monitor_rect;
  PixelRect work_rect;  // less the panels and task bars
  float scale = 1.0f;   // horizontal DPI ÷ 96
  bool primary = false;
  bool operator==(const MonitorInfo&) const = default;
};

// In the system's order; empty when no display can be queried.
std::vector<MonitorInfo> enumerate_monitors();

// The EDID id of an EDID block: the maker's three letters and the product number in four
// upper-case hexadecimal digits; empty for a block too short or without the EDID header.
std::string edid_id(const std::vector<std::uint8_t>& edid);

// Moves the window (the creation context's handle) so that its top-left corner is at (x, y).
std::expected<void, UiError> move_window(void* window, std::int32_t x, std::int32_t y);

// Puts the inner area of a window just shown, which was asked for at (x, y), at (x, y): a window
// manager places a new window's frame where the window was asked for, not its inner area, and the
// frame's extents are not known before. False when the window could not be moved.
bool place_inner_area(void* window, std::int32_t x, std::int32_t y);

}  // namespace kinu::ui
