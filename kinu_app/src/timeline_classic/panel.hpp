// The Classic timeline panel: the header with its toolbar, the strip of column heads, the layer
// list and the frame grid with their two scroll rails, and the Layer Properties window. In the
// Modern workspace it draws nothing.
#pragma once

#include "doc/timeline_state.hpp"
#include "feature/context.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::timeline_classic {

inline constexpr const char* single_layer_on_hover =
    "Single layer view: the timeline shows only the current layer's row. Click to show all layers again.";
inline constexpr const char* single_layer_off_hover =
    "Single layer view: show only the current layer's row in the timeline";
inline constexpr const char* highlight_hover =
    "Highlight layers is not available in Velmora Zizuvora yet.";

// Whether Single Layer View is on for the session (off until first switched).
bool single_layer_view(ui::Context& ctx, const std::string& session_id);

void classic_timeline(const feature::FeatureContext& fc, doc::TimelineState& state,
                      ui::ScreenRect region);

}  // namespace kinu::app::timeline_classic
