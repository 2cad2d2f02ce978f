// The frame and layer selection of a timeline as a value, and a change of it that a feature posts
// or a frame drag answers with, apart from the session that applies them.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model.hpp"

namespace kinu::app::doc {

struct FrameSelection {
  std::vector<core::LayerId> layers;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
};

// Changes of the session's frame and layer selection, made in field order except that the
// frame selection comes before the current frame: the frame selection held at `hold_at` (as
// DocSession::hold_frame_selection_at), the active layer, the frame selection, the current frame
// (as DocSession::set_frame, which then finds the frame inside the new selection and so leaves
// the selection and its anchor alone), the anchor, the clearing.
struct FramePick {
  std::optional<std::uint32_t> hold_at;
  std::optional<core::LayerId> active_layer;
  std::optional<std::uint32_t> frame;
  std::optional<FrameSelection> selection;
  std::optional<std::pair<core::LayerId, std::uint32_t>> anchor;
  bool clear_selection = false;  // last: the frame selection becomes absent
};

}  // namespace kinu::app::doc
