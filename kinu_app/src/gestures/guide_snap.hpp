// Snapping a single stage point to the ruler guides.
#pragma once

#include <span>

#include "model.hpp"

namespace kinu::app::gestures {

// Each coordinate moved onto the nearest guide of its axis within `reach` stage units: the
// first guide in list order within reach, replaced only by a later one strictly closer. x goes
// to vertical guides, y to horizontal ones, independently.
core::Pt snap_point_to_guide_list(core::Pt at, std::span<const core::Guide> guides, double reach);

}  // namespace kinu::app::gestures
