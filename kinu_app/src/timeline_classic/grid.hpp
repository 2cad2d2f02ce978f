// The Classic timeline's frame grid: the ruler with frame numbers, seconds, onion range and
// playhead; one row of cells per shown layer with spans, keyframe marks, tweens, labels, audio
// clips and the frame selection; and the grid's own input (zoom, wheel, following the playhead,
// the onion markers), with cell presses handed to the shared frame drag and the frames menu.
#pragma once

#include <vector>

#include "doc/timeline_state.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "timeline_classic/metrics.hpp"
#include "timeline_classic/palette.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::timeline_classic {

inline constexpr float playhead_line_width = 1.6f;
inline constexpr float onion_marker_half_width = 5;

// Draws and handles the grid in `rect` (ruler included, `ruler_height` high) for the rows given.
void classic_timeline_grid(const feature::FeatureContext& fc, doc::TimelineState& state,
                           ui::ScreenRect rect, float ruler_height, const ClassicTimelineRows& rows,
                           const ClassicTimelinePalette& palette);

}  // namespace kinu::app::timeline_classic
