/*
 * Ties one optional WindowGeometry to a section of the window-state file through ImGui's settings
 * callbacks, and works out from it where a window can open and what to keep at closing. The
 * callbacks share that optional through the handler's UserData: opening the section fills it with
 * zeros, the lines set its numbers, and the apply step empties it if the section proved unusable.
 * A negative width is the damage mark that carries a bad line from one callback to the next.
 * Placement on the displays is a plain calculation, while the tracker holds state between frames
 * and needs times that do not run backwards.
 */
#include "ui/window_geometry.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/state_file.hpp"

namespace kinu::ui {
namespace {

constexpr const char* geometry_section = "KinuWindow";
constexpr const char* geometry_entry = "Main";

// "a,b" as two whole numbers, nothing else.
bool read_pair(std::string_view text, int& a, int& b) {
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign but no leading space or plus, so "-8,31" reads as -8 and 31
  // while "8, 31" fails; a number too large for int fails as well.
  auto [comma, ec] = std::from_chars(text.data(), end, a);
  if (ec != std::errc() || comma == end || *comma != ',') return false;
  auto [last, ec2] = std::from_chars(comma + 1, end, b);
  // Checking the end refuses a tail such as "8,31px". By then both outputs may be written, so a
  // caller must drop them on false.
  return ec2 == std::errc() && last == end;
}

void* geometry_open(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
  // A null entry makes ImGui skip the lines of a section with another name.
  if (std::strcmp(name, geometry_entry) != 0) return nullptr;
  auto& geometry = *static_cast<std::optional<WindowGeometry>*>(handler->UserData);
  geometry = WindowGeometry{};  // no size until its line is read
  return &geometry;
}

void geometry_line(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* text) {
  WindowGeometry& g = **static_cast<std::optional<WindowGeometry>*>(entry);
  // A size line with a negative width has the same effect as the mark, so the section is dropped
  // either way.
  if (g.width < 0) return;  // damaged already: no later line mends it
  const std::string_view line(text);
  bool read = true;
  if (line.starts_with("Pos=")) {
    read = read_pair(line.substr(4), g.x, g.y);
  } else if (line.starts_with("Size=")) {
    read = read_pair(line.substr(5), g.width, g.height);
  } else if (line == "Maximized=1" || line == "Maximized=0") {
    g.maximised = line.back() == '1';
  } else if (!line.empty()) {
    // An unknown key counts as damage, so a key added to geometry_write must be matched here too,
    // or the program would refuse its own section.
    read = false;
  }
  if (!read) g.width = -1;  // damaged: the whole section reads as none
}

void geometry_apply(ImGuiContext*, ImGuiSettingsHandler* handler) {
  auto& geometry = *static_cast<std::optional<WindowGeometry>*>(handler->UserData);
  // A width of 0 means no size line came, -1 a damaged line; both leave the optional empty, as if
  // nothing had been kept.
  if (geometry && (geometry->width <= 0 || geometry->height <= 0)) geometry.reset();
}

void geometry_write(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
  const auto& geometry = *static_cast<const std::optional<WindowGeometry>*>(handler->UserData);
  if (!geometry) return;
  out->appendf("[%s][%s]\nPos=%d,%d\nSize=%d,%d\nMaximized=%d\n\n", geometry_section,
               geometry_entry, geometry->x, geometry->y, geometry->width, geometry->height,
               geometry->maximised ? 1 : 0);
}

// How much of the row `y` from `left` to `right` the displays cover, each point counted once
// (mirrored displays share their bounds).
std::int64_t covered_width(std::int64_t left, std::int64_t right, std::int64_t y,
                           std::span<const PixelRect> displays) {
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  for (const PixelRect& d : displays) {
    const std::int64_t from = std::max<std::int64_t>(left, d.left);
    const std::int64_t to = std::min<std::int64_t>(right, d.right);
    // The bottom edge is exclusive, and a display beside the row gives from >= to and adds no
    // span.
    if (y >= d.top && y < d.bottom && from < to) spans.emplace_back(from, to);
  }
  // Sorting by left edge lets one sweep count overlaps once. For the row 0 to 1000 with spans
  // 0-600, 0-600 and 400-1000, the first adds 600, the second is skipped and the third adds 1000 -
  // 600 = 400.
  std::sort(spans.begin(), spans.end());
  std::int64_t covered = 0, reached = left;
  for (const auto& [from, to] : spans) {
    if (to <= reached) continue;
    covered += to - std::max(from, reached);
    reached = to;
  }
  return covered;
}

// The display that holds the most of the row `y` from `left` to `right`; the first of equals.
// Called where some display holds part of it.
const PixelRect* most_under(std::int64_t left, std::int64_t right, std::int64_t y,
                            std::span<const PixelRect> displays) {
  const PixelRect* most = &displays.front();
  std::int64_t most_width = -1;
  for (const PixelRect& d : displays) {
    const std::int64_t width = y >= d.top && y < d.bottom ? std::min<std::int64_t>(right, d.right) -
                                                                std::max<std::int64_t>(left, d.left)
                                                          : -1;
    // Strictly greater keeps the first of equals.
    if (width > most_width) {
      most = &d;
      most_width = width;
    }
  }
  return most;
}

}  // namespace

void install_geometry_settings(std::optional<WindowGeometry>& geometry) {
  ImGuiSettingsHandler handler;
  handler.TypeName = geometry_section;
  handler.ReadOpenFn = geometry_open;
  handler.ReadLineFn = geometry_line;
  handler.ApplyAllFn = geometry_apply;
  handler.WriteAllFn = geometry_write;
  // The callbacks write through this address, so the caller's optional must outlive every load and
  // save of the state.
  handler.UserData = &geometry;
  add_state_entry_kind(handler);
}

std::optional<WindowGeometry> fitted_geometry(const WindowGeometry& kept,
                                              std::span<const PixelRect> displays, int least_width,
                                              int least_height) {
  if (displays.empty()) return std::nullopt;
  WindowGeometry g = kept;
  g.width = std::max(g.width, least_width);
  g.height = std::max(g.height, least_height);
  // In 64 bits: a damaged file may hold numbers near the ends of the range.
  const std::int64_t left = g.x, right = left + g.width;
  // The title bar runs along the inner area's top edge: a person must be able to take hold of it.
  if (2 * covered_width(left, right, g.y, displays) > right - left) {
    // The size is compared with the whole display, not with the room right of x. On a 1920 wide
    // display, a 1000 wide window at x = 1200 shows 720, more than half, and stays there partly
    // off the edge.
    if (const PixelRect* under = most_under(left, right, g.y, displays);
        g.width <= std::int64_t{under->right} - under->left &&
        g.height <= std::int64_t{under->bottom} - under->top)
      return g;
  }
  const PixelRect& primary = displays.front();
  const std::int64_t room_x = std::int64_t{primary.right} - primary.left;
  const std::int64_t room_y = std::int64_t{primary.bottom} - primary.top;
  // The least size is applied last and so wins over the room the display has.
  const std::int64_t width =
      std::max<std::int64_t>(least_width, std::min<std::int64_t>(g.width, room_x));
  const std::int64_t height =
      std::max<std::int64_t>(least_height, std::min<std::int64_t>(g.height, room_y));
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  // With 1920 of room, a width of 1000 gives x = 460; a least width of 2000 gives -40, the
  // overhang split between both sides.
  g.x = static_cast<int>(primary.left + (room_x - width) / 2);
  g.y = static_cast<int>(primary.top + (room_y - height) / 2);
  return g;
}

GeometryTracker::GeometryTracker(const WindowGeometry& start, Clock::time_point now)
    : own_(start), latest_(start), latest_since_(now) {
  own_.maximised = false;
}

void GeometryTracker::frame(const WindowGeometry& shown, bool maximised, Clock::time_point now) {
  WindowGeometry g = shown;
  g.maximised = maximised;
  if (g == latest_) return;
  // The outgoing geometry is judged when it is replaced. Say 800 by 600 held for two seconds, then
  // the maximised size arrives with the state still unset: 800 by 600 becomes own_. When the state
  // follows 16 ms later, the large size has not held for settle and is passed over.
  if (!latest_.maximised && now - latest_since_ >= settle) own_ = latest_;
  latest_ = g;
  latest_since_ = now;
}

WindowGeometry GeometryTracker::kept() const {
  // An unmaximised window keeps its newest geometry even if it has not settled yet.
  if (!latest_.maximised) return latest_;
  WindowGeometry g = own_;
  g.maximised = true;
  return g;
}

}  // namespace kinu::ui
