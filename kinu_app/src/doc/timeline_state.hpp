// What the timeline panels, Modern and Classic, keep of one document between frames: the
// collapsed folders and the scroll positions (the layer being renamed is the session's). The
// application keeps one per session id, so switching workspaces keeps them.
#pragma once

#include <set>

#include "model.hpp"

namespace kinu::app::doc {

struct TimelineState {
  std::set<core::LayerId> collapsed_folders;
  float frame_scroll = 0.0f;  // frames, fractional: the frame at the grid's left edge
  float row_scroll = 0.0f;    // points, shared by the layer list and the grid
};

}  // namespace kinu::app::doc
