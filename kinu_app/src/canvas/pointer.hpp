// The canvas's pointer handler: wheel zoom and scrolling, the press of every tool, the drag
// updates of the gesture in progress, and its end at the release, where most gestures become
// the one command `gesture_to_command` builds. The pen's input loop starts and ends its strokes
// through the same operations.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "canvas/state.hpp"
#include "doc/stage_view.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/input.hpp"

namespace kinu::ui {
class Context;
struct Response;
}  // namespace kinu::ui

namespace kinu::app::canvas {

// Mouse presses of the freehand tools are ignored this long after pen input.
inline constexpr double pen_lockout_ms = 400.0;
// The pen starts nothing this long after the canvas was shown again (the toolkit names no such
// interval of its own).
inline constexpr double canvas_back_guard_secs = 0.25;
// A marquee whose screen diagonal is shorter than this counts as a click.
inline constexpr double marquee_click_pt = 3.0;
// A mouse stroke without move events in a frame grows only past this distance, stage units.
inline constexpr double stroke_sample_min_move = 0.01;
inline constexpr double zoom_tool_factor = 2.0;

inline constexpr const char* stroke_tab_changed_text =
    "The stroke was not added: the document tab changed while drawing.";
inline constexpr const char* guide_context_changed_text =
    "The guide was not changed: the document or the timeline changed during the drag.";
inline constexpr const char* guide_gone_text =
    "The guide was not changed: it was moved or removed while it was being dragged.";
inline constexpr const char* shapes_only_text =
    "Points can be edited on shapes only. Double-click a symbol with the "
    "Selection tool to edit inside it.";

// The rulers of a frame: their rectangles, and the axis of the guide a ruler pulls whose
// response reports a drag started while the primary button is down.
struct RulerInput {
  ui::ScreenRect horizontal, vertical;
  std::optional<core::GuideAxis> drag_started;
};

// What the pointer did over the canvas in one frame, read from the toolkit once.
struct PointerFrame {
  std::optional<ui::Vec2> pointer;  // the pointer position, screen points
  bool hovered = false;
  bool primary_went_down = false;         // a primary press event in this frame
  std::optional<ui::Vec2> went_down_at;   // of the first such event
  std::optional<ui::Vec2> pending_press;  // of such an event inside the stage area
  bool drag_started = false;
  bool clicked = false;
  bool double_clicked = false;
  std::optional<ui::Vec2> press_origin;
  bool primary_down = false;        // held at the end of the frame's events
  std::optional<ui::Vec2> release;  // of this frame's primary release event
  std::vector<ui::Vec2> moves;      // pointer-move events up to the release, in order
  ui::Modifiers keys;
  ui::Vec2 scroll;    // points
  float zoom = 1.0f;  // pinch or Ctrl-wheel factor
  float click_distance = 6.0f;
  double time = 0.0;                 // the input time, seconds
  ui::ScreenRect area;               // the stage area, where a guide is released inside
  std::optional<RulerInput> rulers;  // while the rulers are shown
};
PointerFrame read_pointer_frame(ui::Context& ctx, const ui::Response& stage, ui::ScreenRect area,
                                std::optional<RulerInput> rulers = std::nullopt);
// The two ruler widgets under the panel's id, named in the accessibility tree, and what they
// report.
RulerInput ruler_widgets(ui::Context& ctx, ui::Id panel, ui::ScreenRect horizontal,
                         ui::ScreenRect vertical);

// What the pointer operations work on: the feature context (session, preferences, outbox), the
// application's tool state, the canvas's own state of the session, the view the frame draws with
// (the wheel, the Hand and the Zoom tool change it) and the stage area's top-left corner.
struct CanvasScope {
  const feature::FeatureContext& fc;
  tools::ToolState& tools;
  CanvasState& state;
  doc::DocView& view;
  ui::Vec2 origin;

  const doc::DocSession& session() const { return *fc.session; }
  core::Pt stage_point(ui::Vec2 screen) const { return doc::screen_to_stage(view, origin, screen); }
};

// Once per frame, after the pen samples: wheel and pinch, press dispatch, drag updates, release.
void canvas_pointer_press(CanvasScope& c, const PointerFrame& f);

// Starts the Brush, Pencil or Eraser gesture of the current tool at the stage point, or warns
// why the active layer cannot be drawn on. `pen_t`: the pen's clock at the sample, seconds.
void begin_freehand_stroke(CanvasScope& c, core::Pt at, float pressure, float tilt_x, float tilt_y,
                           double pen_t, bool from_pen, bool eraser_end);
// The whole-object eraser's hit test from the gesture's last point to `p`, adding new hits.
void erase_along_segment(CanvasScope& c, core::Pt p);
// Ends the gesture in progress (leaving it idle) as its kind ends: a command, a selection, a
// stored transformation point, an erase, or nothing. `double_click`: the release is the second
// click of a double-click, which the Pen takes as its finish rather than as a click.
void canvas_pointer_release(CanvasScope& c, bool double_click = false);

// The presses of the Selection, Free Transform and Subselection tools at a stage point.
void selection_press(CanvasScope& c, core::Pt at, bool shift);
void free_transform_begin(CanvasScope& c, core::Pt at, bool shift);
void subselection_press(CanvasScope& c, core::Pt at);
// Stores the transformation point of the selection (an instance's pivot, else the canvas's stored
// point); none resets it.
void set_transformation_point(CanvasScope& c, std::optional<core::Pt> point);

// The preferences the tools read; the defaults without them.
const prefs::Prefs& prefs_of(const CanvasScope& c);
// A guide's position under the pointer along its axis: whole stage units within ±1,000,000; not a
// number gives 0.
double guide_position(core::GuideAxis axis, core::Pt at);
// The stage switches (rulers, guides, snapping) of the current workspace; the defaults without
// preferences.
const prefs::StageView& stage_view_of(const feature::FeatureContext& fc);
// A stroke or eraser gesture the pen started: only the pen's lift ends it.
bool pen_started(const tools::Gesture& g);
// Whether less than 400 ms have passed since the instant.
bool within_pen_lockout(const std::optional<tools::MonotonicInstant>& instant,
                        tools::MonotonicInstant now);

// Step 8 of the press: an unlocked, shown guide within 4 screen points of the point on the main
// timeline, unless an element (or, with Free Transform, a handle) lies under the point.
std::optional<core::Guide> guide_at_pointer(const CanvasScope& c, tools::ToolKind tool,
                                            core::Pt at);

}  // namespace kinu::app::canvas
