// The process-wide drag state and grid geometry of the timeline panels.
#include "doc/timeline_drag.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace kinu::app::doc {
namespace {

// Each record has its own lock, taken for one copy in or out and never while another is held.
struct DragSlot {
  std::mutex mutex;
  std::optional<TimelineDrag> value;
};
struct GeometrySlot {
  std::mutex mutex;
  std::optional<TimelineGeometry> value;
};

// The static is built on the first call, and its initialization is thread-safe, so panels on
// different threads share one slot without a setup step.
DragSlot& drag_slot() {
  static DragSlot slot;
  return slot;
}
GeometrySlot& geometry_slot() {
  static GeometrySlot slot;
  return slot;
}

// Not-a-number gives 0; values past the ends give the ends.
template <class T>
T saturate(double v) {
  // Not-a-number has to be caught here: it fails both comparisons and would reach the cast, which
  // is undefined for it.
  if (std::isnan(v) || v <= 0) return 0;
  // The test is >= because the largest 64-bit value rounds up to 2^64 as a double, and casting
  // 2^64 itself would already overflow.
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace

std::optional<TimelineDrag> timeline_drag_get() {
  DragSlot& s = drag_slot();
  const std::lock_guard lock(s.mutex);
  return s.value;
}

void timeline_drag_set(std::optional<TimelineDrag> drag) {
  DragSlot& s = drag_slot();
  const std::lock_guard lock(s.mutex);
  s.value = std::move(drag);
}

std::optional<TimelineGeometry> timeline_geometry_get() {
  GeometrySlot& s = geometry_slot();
  const std::lock_guard lock(s.mutex);
  return s.value;
}

void timeline_geometry_set(const TimelineGeometry& geometry) {
  GeometrySlot& s = geometry_slot();
  const std::lock_guard lock(s.mutex);
  s.value = geometry;
}

// With min_x 100, frame_width 10 and scroll_frames 2.5, x = 135 gives 3.5 + 2.5 = 6. Nothing is
// clamped here, so a point left of an unscrolled grid gives a negative position.
double grid_frame_position(const TimelineGeometry& g, float x) {
  return (static_cast<double>(x) - g.min_x) / g.frame_width + g.scroll_frames;
}

std::uint32_t grid_frame_at(const TimelineGeometry& g, float x) {
  return saturate<std::uint32_t>(std::floor(grid_frame_position(g, x)));
}

// With min_y 50, ruler_height 20, row_height 24 and first_row 3, y = 100 lies 30 points below the
// ruler: floor(1.25) = 1, so row 4. The grid's lower edge is not consulted, so the result can lie
// past the last row.
std::optional<std::uint64_t> grid_row_at(const TimelineGeometry& g, float y) {
  if (y < g.min_y + g.ruler_height) return std::nullopt;
  return g.first_row + saturate<std::uint64_t>(std::floor(
                           (static_cast<double>(y) - g.min_y - g.ruler_height) / g.row_height));
}

float centred_frame_scroll(const std::optional<TimelineGeometry>& geometry, std::uint32_t frame) {
  double half = 0.5;
  if (geometry) {
    // A grid 300 points wide with 10-point frames shows 30 frames, so half is 15: frame 40 scrolls
    // to 25.5 and frame 3 stops at 0.
    const double frames =
        (geometry->max_x - geometry->min_x) / std::max(geometry->frame_width, 1.0f);
    half = 0.5 * std::max(frames, 1.0);
  }
  return static_cast<float>(std::max(static_cast<double>(frame) + 0.5 - half, 0.0));
}

}  // namespace kinu::app::doc
