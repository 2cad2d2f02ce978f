// The pointer logic of a timeline frame grid, shared by the Modern and the Classic grid: scrubbing
// in the frame ruler, selecting frames (click, Shift-click, rubber band), moving the selected
// frames to other frames and layers, and moving an audio clip along its layer. It reads the drag
// state and the session and answers with steps that the caller hands to the shell, in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "command.hpp"
#include "doc/frame_pick.hpp"
#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "model.hpp"

namespace kinu::app::doc {

namespace frame_step {
struct StopPlayback {};
// Two frames of sound at the scrubbed frame.
struct ScrubPreview {
  std::uint32_t frame = 0;
};
// One undo step; when it applied, `then` follows.
struct Apply {
  core::Command command;
  std::optional<FramePick> then;
};
struct Warn {
  std::string text;
};
}  // namespace frame_step
using FrameDragStep = std::variant<frame_step::StopPlayback, frame_step::ScrubPreview, FramePick,
                                   frame_step::Apply, frame_step::Warn>;

inline constexpr const char* frames_not_shown_text =
    "Some selected frames are on layers that are not shown (in a collapsed folder or outside the single layer view). "
    "Show those layers to move the frames.";
inline constexpr const char* frames_outside_text = "Frames cannot be moved outside the timeline.";

struct GridPoint {
  float x = 0;
  float y = 0;
};

// What the grid's widget reported in this frame.
struct FrameDragInput {
  TimelineGeometry geometry;
  // One entry per shown row, top first.
  std::vector<core::LayerId> row_layers;
  std::vector<core::LayerKind> row_kinds;
  core::Fps fps;
  // The press point (the latest pointer position, else the widget's interaction position) when the
  // widget reports a drag start or a click and the point lies in the grid with nothing over it.
  std::optional<GridPoint> press_at;
  bool drag_started = false;
  bool secondary = false;  // a secondary click or a long touch
  // The widget's interaction position while it reports dragging.
  std::optional<GridPoint> drag_at;
  // The widget's drag stopped, or the frame's input holds a primary-button release.
  bool released = false;
  bool shift = false;
  bool alt = false;
};

// 48 000 × den / num.
double samples_per_frame(core::Fps fps);
// The first sample of the frame that holds `sample`.
std::uint64_t snap_to_frame_start(std::uint64_t sample, core::Fps fps);

// One frame of the grid's pointer work: press, drag and release, in that order. `session` is the
// active one (null: none). Reads and writes the process-wide drag state.
std::vector<FrameDragStep> frame_drag_move(const FrameDragInput& in, const DocSession* session);

// Makes the pick's changes in `s`, in the order FramePick gives.
void apply_frame_pick(DocSession& s, const FramePick& pick);

}  // namespace kinu::app::doc
