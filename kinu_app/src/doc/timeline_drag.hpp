// The one drag of the timeline panels and the layout of the frame grid drawn last: two
// process-wide records, each behind its own mutex, copied whole in or out on every access.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "model.hpp"

namespace kinu::app::doc {

namespace drag {

// The pointer went down in a grid's frame ruler; the current frame follows it.
struct Scrub {
  bool operator==(const Scrub&) const = default;
};
// A rubber band of frames from this cell.
struct RangeSelect {
  std::uint32_t anchor_frame = 0;
  std::uint64_t anchor_row = 0;
  bool operator==(const RangeSelect&) const = default;
};
// The selected frames moved start → current, in frames and in rows.
struct FrameMove {
  std::uint32_t start_frame = 0;
  std::uint32_t current_frame = 0;
  std::uint64_t start_row = 0;
  std::uint64_t current_row = 0;
  bool operator==(const FrameMove&) const = default;
};
// One audio clip moved along its layer; positions in samples at 48 kHz.
struct ClipMove {
  core::LayerId layer;
  core::ClipId clip;
  std::int64_t press_sample = 0;
  std::uint64_t start_at_press = 0;
  std::uint64_t new_start = 0;
  bool operator==(const ClipMove&) const = default;
};
// A layer row dragged onto another row of a layer list.
struct LayerDrag {
  core::LayerId layer;
  std::uint64_t target_row = 0;
  bool operator==(const LayerDrag&) const = default;
};

}  // namespace drag

using TimelineDrag =
    std::variant<drag::Scrub, drag::RangeSelect, drag::FrameMove, drag::ClipMove, drag::LayerDrag>;

// The frame grid as it was drawn, in window points. Rows count the rows the panel shows.
struct TimelineGeometry {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // the whole grid, ruler included
  std::uint64_t first_row = 0;                       // the row drawn first below the ruler
  float ruler_height = 0;
  float row_height = 0;
  float frame_width = 1;
  float scroll_frames = 0;  // the frame at the left edge, fractional
  bool operator==(const TimelineGeometry&) const = default;
};

// None when no drag runs.
std::optional<TimelineDrag> timeline_drag_get();
void timeline_drag_set(std::optional<TimelineDrag> drag);
// None until a grid has been drawn once.
std::optional<TimelineGeometry> timeline_geometry_get();
void timeline_geometry_set(const TimelineGeometry& geometry);

// The frame scroll that puts `frame` in the middle of the grid drawn last (at the left edge while
// none was drawn), never below 0.
float centred_frame_scroll(const std::optional<TimelineGeometry>& geometry, std::uint32_t frame);

// The fractional frame position under x: (x − min x) / frame width + scroll.
double grid_frame_position(const TimelineGeometry& g, float x);
// The whole frame under x, 0 … 4 294 967 295 (saturating; not-a-number gives 0).
std::uint32_t grid_frame_at(const TimelineGeometry& g, float x);
// The row under y, none in the ruler (above the rows area).
std::optional<std::uint64_t> grid_row_at(const TimelineGeometry& g, float y);

}  // namespace kinu::app::doc
