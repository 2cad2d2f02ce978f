// The motion-path pick as a value, for what posts or holds one without the tool state.
#pragma once

#include <cstdint>

#include "model.hpp"

namespace kinu::app::tools {

// Armed by the tween properties, taken by the next canvas press, cancelled by Escape.
struct MotionPathPick {
  core::TimelineRef tl;
  core::LayerId layer;      // the tweened layer
  std::uint32_t frame = 0;  // the tweened keyframe's
};

}  // namespace kinu::app::tools
