// Services over the document model that edits, the time rules and the camera share: the
// element transform, the stage view, the camera repair plan and the re-timing refusal.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kinu::core {

// The element transform whose matrix is `affine` applied after the element's own, with the
// same pivot; all skew ends up in `skx`.
Xform transform_xform(const Xform& xform, Pt pivot, const Affine& affine);

// The view of the whole stage: its centre, at zoom 1, not turned (computed from the integer sides).
CameraState stage_view(const Document& doc);

// Where "camera.repair_views" takes the view of a camera keyframe without one from.
enum class CameraRepairHow : std::uint8_t { HoldBefore, WholeStage };

// A view that "camera.repair_views" gives to a camera keyframe of the main timeline.
struct CameraRepairEntry {
  LayerId layer;
  std::uint32_t frame = 0;  // where the keyframe starts
  CameraState state;
  bool operator==(const CameraRepairEntry&) const = default;
};
// The views a repair would give to the camera keyframes without one: camera layers in list order,
// keyframes in frame order. Reads the document only, so the repair dialog can list them first.
std::vector<CameraRepairEntry> plan_camera_repair(const Document& doc, CameraRepairHow how);

// The refusal of a re-timing that would move a position past the last frame a timeline holds;
// frames are counted from 1.
CoreError retime_message(Fps new_rate, std::string_view subject, std::uint64_t from,
                         std::string_view layer_name, std::string_view timeline_label,
                         std::uint64_t to);

}  // namespace kinu::core
