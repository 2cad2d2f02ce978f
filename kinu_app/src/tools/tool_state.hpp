// The canvas's tool state: the one pointer gesture in progress with its variants, the Pen tool's
// path in progress, a pending motion-path pick, the tool and keys captured at the last press, and
// the pen fields of the input loop. The application keeps one; only the GUI thread touches it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brush_settings.hpp"
#include "model.hpp"
#include "raster.hpp"
#include "tools/motion_path_pick.hpp"
#include "tools/tool_kind.hpp"
#include "tools/tool_texts.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::tools {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// The brush a stroke carries: the Brush or Pencil settings, a raster brush, or none (the stroke
// then commits nothing).
namespace stroke_brush {
struct Vector {
  core::BrushSettings settings;
};
struct Raster {
  core::RasterBrush brush;
};
struct NoBrush {};
}  // namespace stroke_brush
using StrokeBrush = std::variant<stroke_brush::Vector, stroke_brush::Raster, stroke_brush::NoBrush>;

enum class NodePart : std::uint8_t { Point, InHandle, OutHandle };

// The selection frame: a local rectangle and the matrix that maps it to the stage.
struct SelectionFrame {
  core::Rect local;
  core::Affine to_stage;
};

// A guide's place: its position along the axis it lies across, stage units.
struct GuidePlace {
  double position = 0.0;
  core::GuideAxis axis = core::GuideAxis::Horizontal;
};

// The variants of the gesture; every field is what the press, the drags and the release share.
namespace gesture {
struct Idle {};
struct Stroke {
  core::TimelineRef tl;
  StrokeBrush brush = stroke_brush::NoBrush{};
  std::size_t doc = 0;  // index of the session active at the press
  core::LayerId layer;
  std::uint32_t frame = 0;
  std::vector<core::PenSample> samples;  // the first with time 0
  MonotonicInstant started;
  double pen_t0 = 0.0;  // seconds, the pen time of the first pen sample
  bool from_pen = false;
  bool eraser_end = false;  // drawn with the pen's eraser end
};
struct ShapeDrag {
  core::Pt start, current;  // after guide snapping
  bool constrain = false;   // Shift
};
struct Marquee {
  core::Pt start, current;
  bool additive = false;  // Shift at the press
};
struct ObjectPress {
  bool reduce_on_click = false;
  core::ElementId element;
  core::Pt start, current;
};
struct Transform {
  TransformHandle handle;
  core::Pt start, current;
  SelectionFrame frame;  // at the press
  core::Rect bounds;     // stage-aligned box of the frame's four mapped corners
  core::Pt pivot;
  bool shift = false, alt = false;  // updated while dragging
};
struct PivotDrag {
  core::Pt start;
  core::Pt pivot;
};
struct NodeEdit {
  core::ElementId element;
  core::Pt start, current;
  std::uint32_t node = 0;
  NodePart part = NodePart::Point;
};
struct Pan {
  ui::Vec2 last;  // pointer position, screen points
};
struct EraseStroke {
  core::TimelineRef tl;
  std::vector<core::Pt> points;
  std::size_t doc = 0;
  core::LayerId layer;
  std::uint32_t frame = 0;
  bool from_pen = false;
};
// Hit-tests and deletes in the document, timeline, layer and frame where it started: element ids
// are per document, so a tab change must not send them to another one.
struct EraseObjects {
  std::vector<core::ElementId> hits;  // each once
  core::Pt last;
  bool from_pen = false;
  std::string session{};  // id of the session active at the press
  core::TimelineRef tl{};
  core::LayerId layer{};
  std::uint32_t frame = 0;
};
struct PenNodeHandles {
  core::Pt hi, ho;
};
struct PenPath {
  std::size_t node = 0;  // index into the pen path's nodes whose handles this drag shapes
  bool close_on_release = false;
  core::Pt start{};  // where the button went down, stage: a click is told from a drag by it
  // A press on the last node: its handles before the press, which a click puts back.
  std::optional<PenNodeHandles> last_node_before{};
};
struct GuideDrag {
  std::optional<core::Pt>
      grab;             // where an existing guide was grabbed; none for one pulled from a ruler
  std::string session;  // id of the session the drag belongs to
  std::optional<GuidePlace> initial;  // the grabbed guide as it was; none for a new guide
  GuidePlace current;
};
}  // namespace gesture

using Gesture = std::variant<gesture::Idle, gesture::Stroke, gesture::ShapeDrag, gesture::Marquee,
                             gesture::ObjectPress, gesture::Transform, gesture::PivotDrag,
                             gesture::NodeEdit, gesture::Pan, gesture::EraseStroke,
                             gesture::EraseObjects, gesture::PenPath, gesture::GuideDrag>;

// The name the diagnostics recording writes as the current "drag": "none", "stroke", "shape", …
std::string_view gesture_diag_name(const Gesture& g);
inline bool gesture_idle(const Gesture& g) { return std::holds_alternative<gesture::Idle>(g); }

// The Pen tool's path from its first click until it is committed or cancelled.
struct PenPathDraft {
  core::TimelineRef tl;
  std::string session;
  core::LayerId layer;
  std::uint32_t frame = 0;
  std::vector<core::PathNode> nodes;  // new nodes: zero handles, width factor 1, their index as id
};

// Where a region fill that leaked found its gaps (stage points), for the session, edit context and
// history revision of that fill: shown only while they still hold.
struct GapMarkers {
  std::string session;
  core::TimelineRef tl;
  std::uint64_t revision = 0;
  std::vector<core::Pt> points;
};

// The effective tool and the modifier keys in the frame the primary button went down.
struct PressContext {
  ToolKind tool = ToolKind::Selection;
  bool alt = false, ctrl = false, shift = false, mac_cmd = false, command = false;
};

struct ToolState {
  ToolKind tool = ToolKind::Brush;
  Gesture gesture = gesture::Idle{};
  std::optional<PenPathDraft> pen_path;
  std::optional<MotionPathPick> motion_path_pick;
  // The paint bucket's last leak; dropped at the next region fill.
  std::optional<GapMarkers> gap_markers;
  std::optional<PressContext> press;
  bool space_held = false;
  // When the canvas last drained pen samples; none before the first.
  std::optional<MonotonicInstant> last_pen_input;
  // A primary press found in this frame's raw input inside the canvas: the exact press origin.
  std::optional<ui::Vec2> pending_press;
  bool pen_pressing = false;      // the current press must not act as a mouse press
  bool pen_claims_press = false;  // the pen has claimed this frame's primary press
  bool moved = false;             // the pointer left the click distance since the press
  bool press_taken = false;       // this button-down's press was dispatched already
  // The session the last dispatched press acted on: a drag whose document tab changed commits
  // nothing, since its ids and geometry belong to the other document.
  std::string press_session;
};

// A pen path is being drawn from its first point until it is finished or cancelled: Undo and
// Redo refuse for it, and a start document with one in it is not untouched.
inline bool pen_path_being_drawn(const ToolState& state) { return state.pen_path.has_value(); }

// The tool that pointer input acts with now, from the state's Space flag and the keys given.
inline ToolKind effective_tool(const ToolState& state, bool ctrl_or_command, bool alt) {
  return effective_tool(state.tool, ToolKeys{state.space_held, ctrl_or_command, alt});
}

}  // namespace kinu::app::tools
