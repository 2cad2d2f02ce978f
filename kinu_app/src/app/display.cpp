// The choice of monitor and the window's size and place on it.
#include "app/display.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text.hpp"

namespace kinu::app {
namespace {

// Space the window's frame and title bar take, points.
constexpr float frame_width_pts = 16;
constexpr float frame_height_pts = 40;
// Kept free on each side of the work area, in points; at a scale of 1.5 it is 36 pixels.
constexpr float margin_pts = 24;
// Least window size in pixels. The same numbers also serve as the least logical size, in points.
constexpr std::int32_t min_width_px = 320;
constexpr std::int32_t min_height_px = 240;

// Rounds halves away from zero; NaN gives 0, the ends of the range saturate.
std::int32_t round_saturating(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The range is tested before the cast, because converting a double that does not fit into the
  // integer type is undefined.
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Tries the word "primary", then a whole device name, then a part of a device id, ignoring case
// and outer white space. The result points into `monitors`, so it is valid only while that vector
// lives unchanged.
const ui::MonitorInfo* find_display(const std::vector<ui::MonitorInfo>& monitors,
                                    std::string_view text) {
  const std::string wanted = core::ascii_lower(core::trim_white_space(text));
  // An empty text is contained in every id, so without this test it would select the monitor
  // whenever just one is connected.
  if (wanted.empty()) return nullptr;
  if (wanted == "primary") {
    for (const auto& m : monitors) {
      if (m.primary) return &m;
    }
    // Ends the search here, so "primary" is not looked for among the names and ids.
    return nullptr;
  }
  for (const auto& m : monitors) {
    if (core::ascii_lower(m.device_name) == wanted) return &m;
  }
  const ui::MonitorInfo* found = nullptr;
  for (const auto& m : monitors) {
    if (core::ascii_lower(m.device_id).find(wanted) == std::string::npos) continue;
    if (found != nullptr) return nullptr;  // an id two identical monitors share selects neither
    found = &m;
  }
  return found;
}

// With a work area of 3840 by 2080 at scale 2 and a default of 1280 by 800, the margin is 48 and
// the size 2560 by 1600 pixels. The logical size is 2560 / 2 - 16 = 1264 by 1600 / 2 - 40 = 760,
// and the window starts 640 and 240 pixels into the work area.
DisplayPlacement placement_on(const ui::MonitorInfo& m, LogicalSize default_size) {
  DisplayPlacement p;
  const double scale = m.scale;
  p.margin = round_saturating(margin_pts * scale);
  // Subtracted in 64 bits, so that edges far apart cannot overflow.
  const std::int64_t work_w = std::int64_t{m.work_rect.right} - m.work_rect.left;
  const std::int64_t work_h = std::int64_t{m.work_rect.bottom} - m.work_rect.top;
  p.width = saturate(std::min<std::int64_t>(work_w - 2 * std::int64_t{p.margin},
                                            round_saturating(default_size.width * scale)));
  p.height = saturate(std::min<std::int64_t>(work_h - 2 * std::int64_t{p.margin},
                                             round_saturating(default_size.height * scale)));
  // `p.width` and `p.height` keep the size before the minimum is applied; the logical size and the
  // position use the raised one. A work area 300 wide at scale 1 gives a `p.width` of 252 but a
  // `w` of 320, and x lands 10 pixels left of the area.
  const std::int32_t w = std::max(p.width, min_width_px);
  const std::int32_t h = std::max(p.height, min_height_px);
  // The minimum is applied again after the frame is taken off: 320 pixels at scale 1 would leave
  // 304 points and is raised to 320.
  p.logical.width =
      std::max(static_cast<float>(w) / m.scale - frame_width_pts, static_cast<float>(min_width_px));
  p.logical.height = std::max(static_cast<float>(h) / m.scale - frame_height_pts,
                              static_cast<float>(min_height_px));
  // Integer division truncating toward zero, so a work area too small starts the window outside it.
  p.x = saturate(m.work_rect.left + (work_w - w) / 2);
  p.y = saturate(m.work_rect.top + (work_h - h) / 2);
  return p;
}

// Uses the same placement as `place_on_display`, so for equal arguments the size and the position
// belong together. Empty when the text selects no single monitor.
std::optional<LogicalSize> initial_window_size(const std::vector<ui::MonitorInfo>& monitors,
                                               std::string_view text, LogicalSize default_size) {
  const ui::MonitorInfo* m = find_display(monitors, text);
  if (m == nullptr) return std::nullopt;
  return placement_on(*m, default_size).logical;
}

std::vector<std::string> display_names_collect(const std::vector<ui::MonitorInfo>& monitors) {
  std::vector<std::string> names;
  names.reserve(monitors.size());
  for (const auto& m : monitors) names.push_back(m.device_name + " (" + m.device_id + ")");
  return names;
}

// With no monitors the message ends right after "connected: ".
std::string no_display_message(std::string_view text,
                               const std::vector<ui::MonitorInfo>& monitors) {
  std::string list;
  for (const std::string& name : display_names_collect(monitors)) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return "no single display matches '" + std::string(text) + "'; connected: " + list;
}

std::expected<std::string, std::string> place_on_display(
    void* window, const std::vector<ui::MonitorInfo>& monitors, std::string_view text,
    LogicalSize default_size) {
  const ui::MonitorInfo* m = find_display(monitors, text);
  if (m == nullptr) return std::unexpected(no_display_message(text, monitors));
  const DisplayPlacement p = placement_on(*m, default_size);
  // Only the position is passed on, so the window is centred only if it already has the size
  // `initial_window_size` gives for the same arguments.
  if (!ui::move_window(window, p.x, p.y))
    return std::unexpected(std::string("moving the window failed"));
  return m->device_name;
}

}  // namespace kinu::app
