// What the Selection and Free Transform tools know of the selection on the stage: its frame, the
// frame's handles under the pointer, the transformation point, the frame a committed transform
// leaves behind, and the snapping of a moved box to the ruler guides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "model.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::gestures {

// Screen distances in points, all inclusive (the scale handles' 7 is box_handle_reach_pt).
inline constexpr float rotate_zone_reach_pt = 22.0f;
inline constexpr float frame_edge_reach_pt = 3.5f;
inline constexpr float pivot_reach_pt = 7.0f;
// A frame with exactly one screen side shorter than this offers only its side handles.
inline constexpr float thin_frame_side_pt = 14.0f;
// Object picking, screen points (divided by the zoom for stage units).
inline constexpr double pick_reach_pt = 4.0;
// A moved box snaps to guides within this many screen points.
inline constexpr double guide_snap_reach_pt = 6.0;

// The frame left by the last committed transform: a rotated or skewed box survives the commit
// while the context, frame, ids (same order) and revision still match.
struct KeptFrame {
  core::TimelineRef tl;
  std::vector<core::ElementId> ids;
  std::uint64_t revision = 0;
  std::uint32_t frame = 0;
  tools::SelectionFrame box;
};

// The transformation point a pivot drag stored, valid for these ids (same order) at this revision.
struct StoredPivot {
  std::vector<core::ElementId> ids;
  core::Pt point;
  std::uint64_t revision = 0;
};

// The selection a frame is computed for: usually the session's, or the one a press just made.
struct SelectionQuery {
  const core::Document& doc;
  core::TimelineRef tl;
  std::uint32_t frame = 0;
  std::optional<core::LayerId> layer;  // the selection layer: the session's active layer
  std::span<const core::ElementId> ids;
  std::uint64_t revision = 0;
};
SelectionQuery selection_query(const doc::DocSession& session);

// The frame around the selected objects as stored: one transformed object keeps its own slanted
// box; else a still valid kept frame; else the stage-aligned box around them all.
std::optional<tools::SelectionFrame> selection_frame(const SelectionQuery& q,
                                                     const std::optional<KeptFrame>& kept);
// A copy of the one selected symbol instance on the selection layer at the frame.
std::optional<core::SymbolInstance> selected_instance(const SelectionQuery& q);
// The instance's position; else a stored point still valid; else the frame's centre.
std::optional<core::Pt> selection_transform_point(const SelectionQuery& q,
                                                  const std::optional<KeptFrame>& kept,
                                                  const std::optional<StoredPivot>& stored);

// The four corners of the frame on the stage: top-left, top-right, bottom-right, bottom-left.
std::array<core::Pt, 4> frame_corners(const tools::SelectionFrame& frame);
// The stage-aligned box of the four mapped corners.
core::Rect frame_bounds(const tools::SelectionFrame& frame);
core::Pt frame_centre(const tools::SelectionFrame& frame);

// Which part of the frame lies under the stage point: a scale handle (nearest of the eight, the
// corners left out of a thin frame), the rotation zone just outside a corner, an edge for skewing,
// or the inside for moving; none elsewhere.
std::optional<tools::TransformHandle> box_edge_hit(const tools::SelectionFrame& frame,
                                                   const doc::DocView& view, ui::Vec2 origin,
                                                   core::Pt at);

// The view's scale: the square root of the absolute determinant of the full view matrix.
double view_scale(const doc::DocView& view, ui::Vec2 origin);

// The delta of a moved box adjusted so that its nearest edge or middle (per axis) lands on a
// guide within 6 screen points; unchanged when no guide is that near.
core::Pt snap_box_to_guides(core::Rect box, core::Pt delta, std::span<const core::Guide> guides,
                            double scale);

}  // namespace kinu::app::gestures
