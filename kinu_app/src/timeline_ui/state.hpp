// What the timeline panels keep of one document between frames: the layer being renamed, the
// collapsed folders and the scroll positions. The application keeps one per session id.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "model.hpp"

namespace kinu::app::timeline_ui {

struct TimelineState {
  std::optional<std::pair<core::LayerId, std::string>> layer_rename;
  std::set<core::LayerId> collapsed_folders;
  float frame_scroll = 0.0f;
  float row_scroll = 0.0f;
};

}  // namespace kinu::app::timeline_ui
