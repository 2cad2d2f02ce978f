// The canvas tools that act at a press: the Pen's nodes, the paint bucket with its gap markers,
// the eyedropper, and the guides pulled from the rulers with the snapping of points to guides.
#pragma once

#include <optional>

#include "canvas/pointer.hpp"
#include "feature/context.hpp"
#include "gestures/pen_tool.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

inline constexpr const char* eyedropper_nothing_text = "Eyedropper: nothing under the cursor.";
inline constexpr const char* eyedropper_shapes_only_text =
    "Eyedropper picks colors from shapes; double-click into a symbol to pick from its shapes.";
inline constexpr const char* guides_main_timeline_text =
    "Guides belong to the main timeline: return to Scene 1 to add one.";
inline constexpr const char* guides_shown_again_text =
    "Guides are shown again (View › Guides › Show Guides).";
// The eyedropper finds an object within this many screen points.
inline constexpr double eyedropper_reach_pt = 4.0;

// Posts a pen operation's notices, then its path to the path's own document; once added, the new
// elements are selected when that document is still active at the path's place, and a reason
// becomes the information notice of the path added.
void post_pen_outcome(feature::Outbox& out, gestures::PenOutcome outcome);

// The Pen tool's press at the stage point (snapped to guides here).
void pen_press(CanvasScope& c, core::Pt at, bool shift, bool drag, bool double_click);

// The paint bucket at the stage point: a pixel flood on a paint layer, a region fill elsewhere;
// a region fill that leaks leaves the gaps as markers.
void paint_bucket_press(CanvasScope& c, core::Pt at);

// The eyedropper at the stage point: a paint layer's pixel, else the colours of the path under it.
void eyedropper_pick(CanvasScope& c, core::Pt at);

// The point with each coordinate on the nearest guide within 6 screen points, while guides are
// shown and snapped to on the main timeline.
core::Pt snap_point_to_guides(const CanvasScope& c, core::Pt at);

// Starts a new guide across the axis at the pointer (pulled from a ruler).
void new_guide_press(CanvasScope& c, core::GuideAxis axis, std::optional<ui::Vec2> pointer);

}  // namespace kinu::app::canvas
