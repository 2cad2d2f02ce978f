// The edit bar's zoom control: a button reading the active view's zoom that opens the zoom
// presets menu; a chosen row runs its view action.
#pragma once

#include "feature/context.hpp"

namespace kinu::app::canvas {

inline constexpr float zoom_button_height = 24.0f;

// Draws the control at the layout's cursor and posts the chosen entry's action.
void zoom_percent_button(const feature::FeatureContext& fc);

}  // namespace kinu::app::canvas
