// What the canvas's cursor request rests on besides the choice table: the kind and octant of a
// free-transform handle on screen, and the throttle of the hover test.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "canvas/cursors.hpp"
#include "doc/stage_view.hpp"
#include "gestures/selection_frame.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

// The kind of a free-transform handle and the octant of its direction on screen: with ux and uy
// the frame's local x and y axes on screen (from the mapped middle of one side to that of the
// opposite side, each of unit length), a scale handle {ax, ay} points along ax·ux + ay·uy, a skew
// handle along ux on the top and bottom sides (ax 0), else along uy; `origin` is the stage area's
// top-left corner.
std::pair<HandleKind, std::uint8_t> handle_octant(const tools::TransformHandle& handle,
                                                  const tools::SelectionFrame& frame,
                                                  const doc::DocView& view, ui::Vec2 origin);

// The hover part of the last Classic cursor request (what lay under the resting pointer), with
// the instant its computation started and how long it took. It lives in the toolkit's memory
// under `hover_cache_id`.
struct HoverCache {
  CursorHover hover;
  std::optional<tools::MonotonicInstant> started;
  std::chrono::nanoseconds took{0};
};
inline constexpr const char* hover_cache_id = "kinu_canvas_hover_cache";
// A hover test that took this long or more runs again only after this many times its duration
// since it started; meanwhile its result stands.
inline constexpr std::chrono::milliseconds slow_hover{2};
inline constexpr int slow_hover_wait_factor = 4;
// The instant until which the cached hover stands in for a new test, when it is later than `now`.
std::optional<tools::MonotonicInstant> hover_cached_until(const HoverCache& cache,
                                                          tools::MonotonicInstant now);

}  // namespace kinu::app::canvas
