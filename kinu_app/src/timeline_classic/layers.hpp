// The Classic layer list: one row per shown layer with its kind icon, name (or the rename field),
// fold triangle and the outline, show and lock toggles; selection, row dragging and the layer
// menu. Every click becomes a LayerListAction, carried out after the last row.
#pragma once

#include "doc/timeline_state.hpp"
#include "feature/context.hpp"
#include "timeline_classic/metrics.hpp"
#include "timeline_classic/palette.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::timeline_classic {

// x offsets from the list's right edge X.
inline constexpr float name_area_end = 117;  // the name area runs to X − 117
inline constexpr float outline_column = 91;  // X − 91 … X − 65
inline constexpr float eye_column = 65;      // X − 65 … X − 39
inline constexpr float lock_column = 39;     // X − 39 … X − 13
inline constexpr float column_width = 26;
inline constexpr float name_text_end = 119;
inline constexpr float depth_step = 14;
inline constexpr float icon_centre_x = 34.5f;  // from the left edge, before the depth step
inline constexpr float name_start_x = 52;
inline constexpr float icon_double_click_reach = 10;

void classic_timeline_layers(const feature::FeatureContext& fc, doc::TimelineState& state,
                             ui::ScreenRect rect, const ClassicTimelineRows& rows,
                             const ClassicTimelinePalette& palette);

}  // namespace kinu::app::timeline_classic
