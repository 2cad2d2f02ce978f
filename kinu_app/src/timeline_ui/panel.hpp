// The Modern Timeline panel: the transport bar on top; below it the layer list with its header
// and the strip of layer buttons on the left, and the frame grid on the right. In the Classic
// workspace it draws nothing of its own.
#pragma once

#include "feature/context.hpp"
#include "timeline_ui/state.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::timeline_ui {

inline constexpr float layer_list_width = 230;
inline constexpr float layer_strip_height = 24;
inline constexpr float grid_left_gap = 2;  // between the layer list and the grid

// Draws the panel into `region`, the panel's area in window points.
void timeline_panel(const feature::FeatureContext& fc, doc::TimelineState& state,
                    ui::ScreenRect region);

}  // namespace kinu::app::timeline_ui
