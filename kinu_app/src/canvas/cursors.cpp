// Cursor kinds, the canvas's choice, and the end-of-frame hand-over to the window's cursor hook.
#include "canvas/cursors.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "canvas/cursor_input.hpp"
#include "canvas/pointer.hpp"
#include "eval.hpp"
#include "gestures/selection_frame.hpp"
#include "prefs/prefs.hpp"
#include "prefs/tool_options.hpp"
#include "tools/canvas_geometry.hpp"
#include "ui/context.hpp"
#include "ui/cursor_hook.hpp"

namespace kinu::app::canvas {
namespace {

// cursor_text uses the kind's number as the index, so the names must keep the order of the enum.
constexpr std::array<std::string_view, cursor_kind_count> kind_names{
    "Arrow",     "Scrub",         "IBeam",    "PointingHand", "Select",  "SelectMove",
    "Subselect", "SubselectPath", "Scale",    "Rotate",       "Skew",    "TransformPoint",
    "Crosshair", "Pen",           "PenStart", "Ring",         "BigRing", "Bucket",
    "Dropper",   "DropperOver",   "Hand",     "HandClosed",   "ZoomIn",  "ZoomOut"};

// Decides in both packing and text whether the octant counts; for other kinds it is dropped.
bool has_octant(CursorKind k) { return k == CursorKind::Scale || k == CursorKind::Skew; }
bool has_eraser(CursorKind k) { return k == CursorKind::Ring || k == CursorKind::BigRing; }

ui::CursorIcon octant_resize(std::uint8_t octant) {
  // Eight steps of 22.5 degrees fold onto four system icons, two steps each. With y pointing down,
  // octant 2 (45 degrees) runs from upper left to lower right. The remainder keeps larger values
  // in range.
  switch (octant % 8) {
    case 0:
    case 7: return ui::CursorIcon::ResizeHorizontal;
    case 1:
    case 2: return ui::CursorIcon::ResizeNwSe;
    case 3:
    case 4: return ui::CursorIcon::ResizeVertical;
    default: return ui::CursorIcon::ResizeNeSw;
  }
}

ToolCursor handle_cursor(HandleKind handle, std::uint8_t octant) {
  switch (handle) {
    case HandleKind::Move: return ToolCursor::of(CursorKind::SelectMove);
    case HandleKind::Scale: return ToolCursor::scale(octant);
    case HandleKind::Rotate: return ToolCursor::of(CursorKind::Rotate);
    case HandleKind::Skew: return ToolCursor::skew(octant);
    case HandleKind::Pivot: return ToolCursor::of(CursorKind::TransformPoint);
  }
  return ToolCursor::of(CursorKind::Select);
}

ToolCursor ring_cursor(std::uint16_t ring_px, bool eraser) {
  // Above the limit the ring is no longer drawn to size: BigRing carries no diameter, just the
  // eraser flag. A size of 0, which ring_px_of gives when it has none, becomes 1.
  if (ring_px > ring_px_max) return ToolCursor::big_ring(eraser);
  return ToolCursor::ring(std::max<std::uint16_t>(ring_px, 1), eraser);
}

ToolCursor tool_rule(const CanvasCursorInput& in) {
  using H = CursorHover::Kind;
  // The choice goes by the tool's cursor rule, so tools that share a rule share a cursor. During a
  // drag the hover part is left at its default, and this yields the rule's basic cursor.
  switch (tools::tool_row(in.tool).cursor) {
    case tools::ToolCursorRule::Select:
      return ToolCursor::of(in.hover.kind == H::Object ? CursorKind::SelectMove
                                                       : CursorKind::Select);
    case tools::ToolCursorRule::Subselect:
      return ToolCursor::of(in.hover.kind == H::PathPart ? CursorKind::SubselectPath
                                                         : CursorKind::Subselect);
    case tools::ToolCursorRule::Transform:
      // Object and Handle cannot both be set, since the hover test reports a single kind and tries
      // the handles before the elements.
      if (in.hover.kind == H::Object) return ToolCursor::of(CursorKind::SelectMove);
      if (in.hover.kind == H::Handle) return handle_cursor(in.hover.handle, in.hover.octant);
      return ToolCursor::of(CursorKind::Select);
    case tools::ToolCursorRule::Ring: return ring_cursor(in.ring_px, false);
    case tools::ToolCursorRule::EraserRing: return ring_cursor(in.ring_px, true);
    case tools::ToolCursorRule::Pen:
      return ToolCursor::of(in.pen_path_here ? CursorKind::Pen : CursorKind::PenStart);
    case tools::ToolCursorRule::Crosshair: return ToolCursor::of(CursorKind::Crosshair);
    case tools::ToolCursorRule::Bucket: return ToolCursor::of(CursorKind::Bucket);
    case tools::ToolCursorRule::Dropper:
      return ToolCursor::of(in.hover.kind == H::Pickable ? CursorKind::DropperOver
                                                         : CursorKind::Dropper);
    case tools::ToolCursorRule::Hand: return ToolCursor::of(CursorKind::Hand);
    case tools::ToolCursorRule::Zoom:
      return ToolCursor::of(in.alt ? CursorKind::ZoomOut : CursorKind::ZoomIn);
  }
  return ToolCursor::of(CursorKind::Select);
}

// The toolkit's own choice as a kind: only its arrow, pointing hand and I-beam have images.
std::optional<ToolCursor> toolkit_kind(ui::CursorIcon icon) {
  // Any other icon of the toolkit gives none, so tool_cursor_update hands no image over and the
  // toolkit's own cursor remains.
  switch (icon) {
    case ui::CursorIcon::Default: return ToolCursor::of(CursorKind::Arrow);
    case ui::CursorIcon::PointingHand: return ToolCursor::of(CursorKind::PointingHand);
    case ui::CursorIcon::Text: return ToolCursor::of(CursorKind::IBeam);
    default: return std::nullopt;
  }
}

bool same_icon(const std::optional<ui::CustomCursor>& a, const std::optional<ui::CustomCursor>& b) {
  // Two empty cursors are equal and an empty one differs from a set one; the order of the tests
  // keeps an empty value from being dereferenced.
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The cached cursor of the key, made on a miss; none when no image or no cursor can be made.
std::optional<ui::CustomCursor> cached_icon(CursorUpdateState& st, const CursorKey& key) {
  // The tick counts lookups and serves as the clock for last_use, so it must advance before either
  // a hit or a new entry is stamped.
  ++st.cache_tick;
  if (auto it = st.cache.find(key); it != st.cache.end()) {
    it->second.last_use = st.cache_tick;
    return it->second.icon;
  }
  // The key holds the scale in hundredths, so 150 paints at 1.5. Using the rounded scale here
  // keeps the image a function of the key alone.
  const std::optional<CursorImage> image =
      tool_cursor_pixmap(key.cursor, static_cast<float>(key.scale100) / 100.0f);
  // A failure is not stored, so the same key is tried again at the next lookup.
  if (!image) return std::nullopt;
  std::optional<ui::CustomCursor> icon = ui::CustomCursor::from_rgba(
      image->width, image->height, image->rgba, image->hot_x, image->hot_y);
  if (!icon) return std::nullopt;
  ++st.cursors_made;
  // Room is made only when a new cursor is about to go in, so the cache does not grow past its
  // limit. The scan for the smallest tick is linear.
  if (st.cache.size() >= cursor_cache_max) {
    auto oldest = st.cache.begin();
    for (auto it = st.cache.begin(); it != st.cache.end(); ++it) {
      if (it->second.last_use < oldest->second.last_use) oldest = it;
    }
    // The cursor on screen was used this very tick, so it is never the one dropped; the window's
    // layer keeps its own reference to it anyway.
    st.cache.erase(oldest);
  }
  st.cache.emplace(key, CursorUpdateState::Entry{*icon, st.cache_tick});
  return icon;
}

std::uint8_t guide_octant(core::GuideAxis axis) {
  // The octant is the way the guide moves, not the way it lies: a horizontal guide is dragged up
  // and down, which is octant 4, or 90 degrees.
  return axis == core::GuideAxis::Horizontal ? 4 : 0;
}

std::pair<HandleKind, std::uint8_t> frame_handle(const tools::TransformHandle& h,
                                                 const tools::SelectionFrame& frame,
                                                 const CanvasScope& c) {
  return handle_octant(h, frame, c.view, c.origin);
}

// Reduces the running gesture to what the cursor choice needs. An idle gesture is sorted out
// first, and the others are then told apart by their type.
CursorDrag drag_of(const CanvasScope& c) {
  using K = CursorDrag::Kind;
  const tools::Gesture& g = c.tools.gesture;
  if (tools::gesture_idle(g)) return {K::Idle};
  if (std::holds_alternative<tools::gesture::Stroke>(g) ||
      std::holds_alternative<tools::gesture::ShapeDrag>(g) ||
      std::holds_alternative<tools::gesture::EraseStroke>(g) ||
      std::holds_alternative<tools::gesture::EraseObjects>(g) ||
      std::holds_alternative<tools::gesture::PenPath>(g)) {
    return {K::Drawing};
  }
  if (std::holds_alternative<tools::gesture::Marquee>(g)) return {K::Marquee};
  if (std::holds_alternative<tools::gesture::ObjectPress>(g)) return {K::MovingObjects};
  if (std::holds_alternative<tools::gesture::PivotDrag>(g)) return {K::Handle, HandleKind::Pivot};
  if (std::holds_alternative<tools::gesture::NodeEdit>(g)) return {K::NodeEdit};
  if (std::holds_alternative<tools::gesture::Pan>(g)) return {K::Panning};
  if (const auto* d = std::get_if<tools::gesture::GuideDrag>(&g))
    return {K::GuideDrag, HandleKind::Move, guide_octant(d->current.axis)};
  // What is left must be a Transform, because std::get throws for another alternative. A new
  // gesture type therefore needs its own branch above this line.
  const auto& t = std::get<tools::gesture::Transform>(g);
  const auto [kind, octant] = frame_handle(t.handle, t.frame, c);
  return {K::Handle, kind, octant};
}

bool path_element(const core::Document& doc, const doc::DocSession& s, core::ElementId id) {
  const auto layers = doc.timeline(s.edit_context);
  if (!layers) return false;
  // The first layer that holds the element in the current frame decides. Layer pointers are
  // tested, since a slot may be null.
  for (const core::SharedLayer& layer : **layers) {
    const core::Element* e = layer ? layer->element_at(s.current_frame, id) : nullptr;
    if (e != nullptr) return std::holds_alternative<core::VectorPath>(e->type);
  }
  return false;
}

CursorHover hover_of(const CanvasScope& c, tools::ToolKind tool, ui::Vec2 pointer) {
  using K = CursorHover::Kind;
  const doc::DocSession& s = c.session();
  const core::Document& doc = s.history.document();
  const core::Pt at = c.stage_point(pointer);
  // Guides come before everything else, so a guide wins over an element or a handle lying under
  // it.
  if (const auto guide = guide_at_pointer(c, tool, at))
    return {K::Guide, HandleKind::Move, guide_octant(guide->axis)};
  const auto element_here = [&] {
    // The reach is set in screen points, so it shrinks in stage units as the zoom grows.
    return core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y,
                                  gestures::pick_reach_pt / c.view.zoom);
  };
  // What the tool's cursor rule tells apart.
  switch (tools::tool_row(tool).cursor) {
    case tools::ToolCursorRule::Select:
      return element_here() ? CursorHover{K::Object} : CursorHover{};
    case tools::ToolCursorRule::Subselect: {
      // Nodes are looked for on the active layer only; without one each lookup gives null and the
      // loop finds nothing.
      const core::Layer* layer = s.active_layer();
      for (const core::ElementId id : s.selection) {
        const core::Element* e =
            layer != nullptr ? layer->element_at(s.current_frame, id) : nullptr;
        const auto* path = e != nullptr ? std::get_if<core::VectorPath>(&e->type) : nullptr;
        std::optional<tools::SelectedNode> node;
        // The node selection names one element, so it is passed on only while that same path is
        // tested.
        if (s.node_selection && s.node_selection->first == id)
          node = tools::SelectedNode{id, s.node_selection->second};
        if (path != nullptr &&
            tools::path_node_near_pointer(*path, id, c.view, c.origin, pointer, node))
          return {K::PathPart};
      }
      const auto owner = element_here();
      // Away from the nodes, a path under the pointer counts whether it is selected or not.
      return owner && path_element(doc, s, owner->element) ? CursorHover{K::PathPart}
                                                           : CursorHover{};
    }
    case tools::ToolCursorRule::Transform: {
      const gestures::SelectionQuery q = gestures::selection_query(s);
      // The pivot is tried before the box and wins where both are in reach. Its distance is
      // measured on screen, so the reach does not change with the zoom.
      if (const auto pivot =
              gestures::selection_transform_point(q, c.state.kept_frame, c.state.stored_pivot)) {
        if ((doc::stage_to_screen(c.view, c.origin, *pivot) - pointer).length() <=
            gestures::pivot_reach_pt) {
          return {K::Handle, HandleKind::Pivot};
        }
      }
      // Handles come before the elements, since the frame's edges usually lie on or close to the
      // selected objects.
      if (const auto frame = gestures::selection_frame(q, c.state.kept_frame)) {
        if (const auto h = gestures::box_edge_hit(*frame, c.view, c.origin, at)) {
          const auto [kind, octant] = frame_handle(*h, *frame, c);
          return {K::Handle, kind, octant};
        }
      }
      return element_here() ? CursorHover{K::Object} : CursorHover{};
    }
    case tools::ToolCursorRule::Dropper:
      return element_here() ? CursorHover{K::Pickable} : CursorHover{};
    case tools::ToolCursorRule::Ring:
    case tools::ToolCursorRule::EraserRing:
    case tools::ToolCursorRule::Pen:
    case tools::ToolCursorRule::Crosshair:
    case tools::ToolCursorRule::Bucket:
    case tools::ToolCursorRule::Hand:
    // The cursors of these rules do not depend on what lies beneath, so the hit test is skipped.
    case tools::ToolCursorRule::Zoom: return {};
  }
  return {};
}

// The effective tool's size on screen in physical pixels; 0 for tools without a ring.
std::uint16_t ring_px_of(const CanvasScope& c, tools::ToolKind tool) {
  const prefs::Prefs* p = c.fc.prefs;
  // Without preferences no size is known, and 0 stands for no ring.
  if (p == nullptr) return 0;
  const core::Layer* layer = c.session().active_layer();
  const bool paint_layer = layer != nullptr && layer->kind == core::LayerKind::Raster;
  const std::optional<double> size = prefs::tool_ring_size(tool, *p, paint_layer);
  if (!size) return 0;
  // Stage size times zoom gives screen points, and the pixel density turns these into pixels: 10
  // units at zoom 2 and density 1.5 make 30.
  const double px = *size * c.view.zoom * c.fc.ui.pixels_per_point();
  // A NaN would pass through the clamp below, and converting it to an integer is undefined.
  if (!std::isfinite(px)) return 0;
  return static_cast<std::uint16_t>(std::clamp(std::round(px), 0.0, 65535.0));
}

}  // namespace

std::optional<tools::MonotonicInstant> hover_cached_until(const HoverCache& cache,
                                                          tools::MonotonicInstant now) {
  // A quick test is never held back and runs again on each frame.
  if (!cache.started || cache.took < slow_hover) return std::nullopt;
  // The wait counts from the start of the test: one that took 5 ms stands until 20 ms after it
  // began, so hover tests use about a quarter of the time at most.
  const tools::MonotonicInstant until = *cache.started + cache.took * slow_hover_wait_factor;
  if (until <= now) return std::nullopt;
  return until;
}

namespace {

CursorHover throttled_hover(const CanvasScope& c, tools::ToolKind tool, ui::Vec2 pointer) {
  ui::Memory& memory = c.fc.ui.memory();
  const ui::Id id = ui::make_id(hover_cache_id);
  // One reading serves twice: as the present moment for the cache, and as the start of a new test.
  const tools::MonotonicInstant started = std::chrono::steady_clock::now();
  if (const std::optional<HoverCache> cache = memory.get<HoverCache>(id)) {
    if (const std::optional<tools::MonotonicInstant> until = hover_cached_until(*cache, started)) {
      // A resting pointer may cause no further frame, so one is asked for when the wait ends.
      // Rounding up keeps it from arriving a fraction early and finding the cache still in force.
      c.fc.ui.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(*until - started));
      return cache->hover;
    }
  }
  HoverCache fresh;
  // The cache keeps neither tool nor position, so until the wait is over its result also stands
  // for a pointer that has moved.
  fresh.hover = hover_of(c, tool, pointer);
  fresh.started = started;
  fresh.took = std::max(std::chrono::steady_clock::now() - started,
                        std::chrono::steady_clock::duration::zero());
  memory.insert(id, fresh);
  return fresh.hover;
}

}  // namespace

std::optional<CanvasCursorInput> canvas_cursor_input(const CanvasScope& c, const PointerFrame& f) {
  // None here means that the canvas makes no request of its own.
  if (c.fc.workspace != prefs::WorkspaceKind::Classic) return std::nullopt;
  const tools::ToolState& t = c.tools;
  CanvasCursorInput in;
  in.drag = drag_of(c);
  const bool idle = in.drag.kind == CursorDrag::Kind::Idle;
  // A running drag keeps its cursor even when the pointer leaves the canvas; an idle pointer must
  // be over it.
  if (!f.pointer || (idle && !f.hovered)) return std::nullopt;
  in.tool = t.tool;
  // An erasing gesture shows the eraser whichever tool is set. The modifier keys can swap the tool
  // only while idle, so pressing one in mid-drag does not change the cursor.
  if (std::holds_alternative<tools::gesture::EraseStroke>(t.gesture) ||
      std::holds_alternative<tools::gesture::EraseObjects>(t.gesture)) {
    in.tool = tools::ToolKind::Eraser;
  } else if (idle) {
    in.tool = tools::effective_tool(t, f.keys.ctrl || f.keys.command, f.keys.alt);
  } else if (const auto* s = std::get_if<tools::gesture::Stroke>(&t.gesture);
             s != nullptr && s->eraser_end) {
    in.tool = tools::ToolKind::Eraser;
  }
  // Skipped during drags, whose cursor follows from the gesture, and during playback, where the
  // hover stays empty and the tool shows its basic cursor.
  if (idle && !c.fc.playing) in.hover = throttled_hover(c, in.tool, *f.pointer);
  in.ring_px = ring_px_of(c, in.tool);
  in.alt = f.keys.alt;
  const doc::DocSession& s = c.session();
  // The path continues only in the session, timeline, layer and frame it was begun in; anywhere
  // else the next click would not join it, and the start cursor shows.
  in.pen_path_here = t.pen_path && t.pen_path->session == s.session_id &&
                     t.pen_path->tl == s.edit_context && s.active_layer_id == t.pen_path->layer &&
                     t.pen_path->frame == s.current_frame;
  in.motion_pick = t.motion_path_pick.has_value();
  return in;
}

widgets::PointerRequest pack_cursor(const ToolCursor& c) {
  // The kind takes bits 0 to 7, the octant or eraser flag starts at bit 8 and the ring size at bit
  // 16. A 20 pixel eraser ring is its kind plus 0x100 plus 0x140000. Fields that a kind does not
  // use are left out, so equal cursors pack equally.
  std::uint32_t v = static_cast<std::uint32_t>(c.kind);
  if (has_octant(c.kind)) v |= static_cast<std::uint32_t>(c.octant) << 8;
  if (has_eraser(c.kind) && c.eraser) v |= 1u << 8;
  if (c.kind == CursorKind::Ring) v |= static_cast<std::uint32_t>(c.px) << 16;
  return widgets::PointerRequest{v};
}

std::optional<ToolCursor> unpack_cursor(widgets::PointerRequest packed) {
  const std::uint8_t code = packed.kind();
  // The range is checked before the cast, as the number later serves as an index into kind_names.
  if (code >= cursor_kind_count) return std::nullopt;
  const auto kind = static_cast<CursorKind>(code);
  switch (kind) {
    case CursorKind::Scale: return ToolCursor::scale(packed.variant());
    case CursorKind::Skew: return ToolCursor::skew(packed.variant());
    case CursorKind::Ring: return ToolCursor::ring(packed.size(), (packed.variant() & 1) != 0);
    case CursorKind::BigRing: return ToolCursor::big_ring((packed.variant() & 1) != 0);
    default: return ToolCursor::of(kind);
  }
}

std::string cursor_text(const ToolCursor& c) {
  // Gives texts such as "Scale(4)", "Ring { px: 20, eraser: true }" and, for kinds without extras,
  // the bare name.
  std::string text(kind_names[static_cast<std::size_t>(c.kind)]);
  const char* eraser = c.eraser ? "true" : "false";
  if (has_octant(c.kind)) text += "(" + std::to_string(c.octant) + ")";
  if (c.kind == CursorKind::Ring)
    text += " { px: " + std::to_string(c.px) + ", eraser: " + eraser + " }";
  if (c.kind == CursorKind::BigRing) text += std::string(" { eraser: ") + eraser + " }";
  return text;
}

ui::CursorIcon standard_cursor(const ToolCursor& c) {
  switch (c.kind) {
    case CursorKind::Arrow:
    case CursorKind::Select:
    case CursorKind::Subselect:
    case CursorKind::SubselectPath:
    case CursorKind::Rotate:
    case CursorKind::TransformPoint: return ui::CursorIcon::Default;
    case CursorKind::Scrub: return ui::CursorIcon::ResizeHorizontal;
    case CursorKind::IBeam: return ui::CursorIcon::Text;
    case CursorKind::PointingHand: return ui::CursorIcon::PointingHand;
    case CursorKind::SelectMove: return ui::CursorIcon::Move;
    case CursorKind::Scale:
    case CursorKind::Skew: return octant_resize(c.octant);
    case CursorKind::Hand: return ui::CursorIcon::Grab;
    case CursorKind::HandClosed: return ui::CursorIcon::Grabbing;
    case CursorKind::ZoomIn: return ui::CursorIcon::ZoomIn;
    case CursorKind::ZoomOut: return ui::CursorIcon::ZoomOut;
    default: return ui::CursorIcon::Crosshair;
  }
}

std::optional<DesignPoint> design_hot_spot(CursorKind kind) {
  // These are points of the drawings in design_shape, in the same 32 unit grid: the arrow's tip,
  // the dropper's tip, the middle of the lens. Moving a drawing without its entry here shifts
  // where the click seems to land.
  switch (kind) {
    case CursorKind::Scrub: return DesignPoint{16, 2.4};
    case CursorKind::IBeam:
    case CursorKind::Scale:
    case CursorKind::Skew:
    case CursorKind::HandClosed: return DesignPoint{16, 16};
    case CursorKind::PointingHand: return DesignPoint{12.5, 2.4};
    case CursorKind::Select:
    case CursorKind::SelectMove:
    case CursorKind::Subselect:
    case CursorKind::SubselectPath:
    case CursorKind::Rotate:
    case CursorKind::TransformPoint:
    case CursorKind::Pen:
    case CursorKind::PenStart:
    case CursorKind::Bucket: return DesignPoint{3, 3};
    case CursorKind::Dropper:
    case CursorKind::DropperOver: return DesignPoint{4, 27};
    case CursorKind::Hand: return DesignPoint{15, 14};
    case CursorKind::ZoomIn:
    case CursorKind::ZoomOut: return DesignPoint{13, 13};
    default: return std::nullopt;  // Arrow, and the centred Crosshair, Ring, BigRing
  }
}

ToolCursor canvas_cursor_choice(const CanvasCursorInput& in) {
  using D = CursorDrag::Kind;
  // A drag other than drawing fixes the cursor by itself. While idle, a pending motion path pick
  // comes before a guide, and a guide before the tool's rule. Drawing goes straight to that rule,
  // so a brush keeps its ring during the stroke.
  switch (in.drag.kind) {
    case D::Panning: return ToolCursor::of(CursorKind::HandClosed);
    case D::MovingObjects: return ToolCursor::of(CursorKind::SelectMove);
    case D::Marquee: return ToolCursor::of(CursorKind::Select);
    case D::NodeEdit: return ToolCursor::of(CursorKind::SubselectPath);
    case D::GuideDrag: return ToolCursor::scale(in.drag.octant);
    case D::Handle: return handle_cursor(in.drag.handle, in.drag.octant);
    case D::Idle:
      if (in.motion_pick) return ToolCursor::of(CursorKind::Crosshair);
      if (in.hover.kind == CursorHover::Kind::Guide) return ToolCursor::scale(in.hover.octant);
      return tool_rule(in);
    case D::Drawing: return tool_rule(in);
  }
  return tool_rule(in);
}

std::uint8_t handle_octant(double dx, double dy) {
  // atan2 gives no usable angle for such input; octant 0 is the fallback. A zero vector also ends
  // at 0, since its angle is 0.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  double deg = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
  // Opposite directions share a double arrow, so the angle is folded into half a turn: (0, −1)
  // gives −90, then 90, and octant 4.
  deg = std::fmod(deg, 180.0);
  if (deg < 0) deg += 180.0;
  // Rounds to the nearest 22.5 degrees. The remainder catches the top end: 170 degrees is 7.56
  // steps, rounds to 8 and becomes 0.
  return static_cast<std::uint8_t>(static_cast<int>(std::round(deg * 8.0 / 180.0)) % 8);
}

std::pair<HandleKind, std::uint8_t> handle_octant(const tools::TransformHandle& handle,
                                                  const tools::SelectionFrame& frame,
                                                  const doc::DocView& view, ui::Vec2 origin) {
  const core::Rect& r = frame.local;
  const double mx = (r.x0 + r.x1) / 2;
  const double my = (r.y0 + r.y1) / 2;
  // A local axis on screen: from the mapped middle of one side to that of the opposite side.
  const auto axis = [&](core::Pt from, core::Pt to) {
    // Taking the difference of two mapped points leaves a pure direction, with the frame's own
    // rotation in it.
    const ui::Vec2 d = doc::stage_to_screen(view, origin, frame.to_stage.apply(to)) -
                       doc::stage_to_screen(view, origin, frame.to_stage.apply(from));
    const double x = d.x, y = d.y;
    const double length = std::hypot(x, y);
    // Unit length keeps the corners of a long frame diagonal: for 200 × 50 the sum is (1, 1),
    // octant 2, where raw lengths would give 14 degrees and octant 1. A side of zero length is
    // returned as it is to avoid dividing by zero.
    return length > 0 ? core::Pt{x / length, y / length} : core::Pt{x, y};
  };
  if (const auto* s = std::get_if<tools::TransformHandle::Scale>(&handle.kind)) {
    const core::Pt ux = axis({r.x0, my}, {r.x1, my});
    const core::Pt uy = axis({mx, r.y0}, {mx, r.y1});
    return {HandleKind::Scale,
            handle_octant(s->ax * ux.x + s->ay * uy.x, s->ax * ux.y + s->ay * uy.y)};
  }
  if (const auto* s = std::get_if<tools::TransformHandle::Skew>(&handle.kind)) {
    // A skew pulls a side along itself, so the top and bottom sides take the x axis and the left
    // and right ones the y axis.
    const core::Pt u = s->ax == 0 ? axis({r.x0, my}, {r.x1, my}) : axis({mx, r.y0}, {mx, r.y1});
    return {HandleKind::Skew, handle_octant(u.x, u.y)};
  }
  if (std::holds_alternative<tools::TransformHandle::Rotate>(handle.kind))
    return {HandleKind::Rotate, 0};
  return {HandleKind::Move, 0};
}

std::size_t CursorKeyHash::operator()(const CursorKey& k) const {
  // The shift leaves the low 16 bits free for the scale, which tool_cursor_update limits to 65535,
  // and the 64-bit type keeps the packed cursor whole. Keys that differ in cursor or scale thus
  // give different numbers to the hash.
  const std::uint64_t v =
      static_cast<std::uint64_t>(pack_cursor(k.cursor).packed) << 16 | k.scale100;
  return std::hash<std::uint64_t>{}(v);
}

// Turns the frame's request into a kind, the kind and display scale into a cached image, and hands
// this to the window's hook. Each way out in the Classic look goes through finish, so the state
// that the next frame compares with stays current.
void tool_cursor_update(ui::Context& ctx, CursorUpdateState& st, bool classic, void* window) {
  // 1. Both requests go every frame, so a cursor nobody asks for again disappears.
  const std::optional<widgets::PointerRequest> taken = widgets::take_pointer_request(ctx);
  ui::Cursors& cursors = ctx.cursors();
  // 2. Modern: hand "none" over once; the cache stays.
  if (!classic) {
    // current_icon is cleared just below, so the next Modern frames find nothing to take back and
    // post nothing.
    if (st.current_icon && window != nullptr) {
      ui::set_active_cursor(std::nullopt);
      ui::post_apply_cursor();
    }
    st.current_icon.reset();
    st.current_key.reset();
    return;
  }
  // 3-5. The kind: the request, else the last one while the pointer is away, else the toolkit's.
  const bool pointer_in = ctx.pointer_pos().has_value();
  // A request with an unknown kind counts as no request.
  const std::optional<ToolCursor> request = taken ? unpack_cursor(*taken) : std::nullopt;
  std::optional<ToolCursor> kind = request;
  // Holding the last kind while the pointer is away keeps the cursor from changing before it
  // returns.
  if (!kind) kind = pointer_in ? toolkit_kind(cursors.toolkit_choice()) : st.current_key;
  // 6. The display scale in hundredths.
  const float scale = ctx.native_pixels_per_point();
  // A scale of 1.25 becomes 125. Rounding lets nearly equal scales share a cache entry, and a
  // zero, negative or non-finite scale counts as 100.
  const std::uint16_t scale100 =
      std::isfinite(scale) && scale > 0
          ? static_cast<std::uint16_t>(std::clamp(std::round(scale * 100.0f), 0.0f, 65535.0f))
          : std::uint16_t{100};
  const auto fallback = [&] {
    // Without a request the toolkit's choice is left as it is.
    if (request) cursors.set_icon(standard_cursor(*request));
  };
  const auto finish = [&](std::optional<ui::CustomCursor> icon, bool hand_over) {
    if (hand_over) {
      // Has to be compared before current_icon is overwritten below. An unchanged cursor is not
      // posted again, except when the pointer has just come back in.
      const bool changed = !same_icon(icon, st.current_icon);
      ui::set_active_cursor(icon);
      if (changed || (pointer_in && !st.pointer_was_in)) ui::post_apply_cursor();
    }
    st.current_key = kind;
    // The icon is moved away only here, after its last use above.
    st.current_icon = std::move(icon);
    st.current_scale100 = scale100;
    st.pointer_was_in = pointer_in;
  };
  // 7. Without the window nothing is handed over.
  if (window == nullptr) {
    fallback();
    finish(std::nullopt, false);
    return;
  }
  // 8. The hook once; a failure is kept and never retried.
  if (!st.hook_installed && !st.hook_failed) {
    if (ui::install_cursor_hook(window)) {
      st.hook_installed = true;
    } else {
      st.hook_failed = true;
    }
  }
  // 9-10.
  if (!st.hook_installed) {
    fallback();
    finish(std::nullopt, false);
    return;
  }
  // The plain arrow has no image, so an empty cursor is handed over, which also takes an earlier
  // image off the window.
  if (!kind || kind->kind == CursorKind::Arrow) {
    fallback();
    finish(std::nullopt, true);
    return;
  }
  std::optional<ui::CustomCursor> icon = cached_icon(st, CursorKey{*kind, scale100});
  // An image that cannot be made ends the same way, so the previous tool's picture does not
  // linger.
  if (!icon) {
    fallback();
    finish(std::nullopt, true);
    return;
  }
  // With an image in place the toolkit's icon goes back to the default, so no system icon from a
  // fallback is left beside it.
  cursors.set_icon(ui::CursorIcon::Default);
  finish(std::move(icon), true);
}

}  // namespace kinu::app::canvas
