// Opening the window on the display named by --display: choosing the monitor ("primary", an
// output name or an EDID id), the window's size for it, and its place centred in the work area.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/displays.hpp"

namespace kinu::app {

struct LogicalSize {
  float width = 0;
  float height = 0;
  bool operator==(const LogicalSize&) const = default;
};
inline constexpr LogicalSize default_window_size{1600, 960};

// Trimmed and lower-cased: "primary" picks the first primary monitor, else an exact device name,
// else the one monitor whose EDID id contains the text (none when two share it).
const ui::MonitorInfo* find_display(const std::vector<ui::MonitorInfo>& monitors,
                                    std::string_view text);

// The numbers of the window on a monitor: a margin of 24 points, the default size unless the
// work area is smaller, at least 320 × 240, centred in the work area.
struct DisplayPlacement {
  std::int32_t margin = 0;  // physical pixels
  std::int32_t width = 0;   // w and h before the 320 × 240 floor
  std::int32_t height = 0;
  LogicalSize logical;  // the inner size to ask for, less room for the frame and title bar
  std::int32_t x = 0;   // the window's top-left corner
  std::int32_t y = 0;
};
DisplayPlacement placement_on(const ui::MonitorInfo& monitor, LogicalSize default_size);

// The inner size on the chosen monitor; none when no monitor is chosen (the default stands).
std::optional<LogicalSize> initial_window_size(const std::vector<ui::MonitorInfo>& monitors,
                                               std::string_view text, LogicalSize default_size);

// Each monitor as "{device name} ({monitor id})", in the given order.
std::vector<std::string> display_names_collect(const std::vector<ui::MonitorInfo>& monitors);
// "no single display matches '{text}'; connected: {name (id), ...}"
std::string no_display_message(std::string_view text, const std::vector<ui::MonitorInfo>& monitors);

// Moves the window onto the chosen monitor; the monitor's device name, or the message.
std::expected<std::string, std::string> place_on_display(
    void* window, const std::vector<ui::MonitorInfo>& monitors, std::string_view text,
    LogicalSize default_size);

}  // namespace kinu::app
