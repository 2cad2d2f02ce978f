// The canvas's pointer handler and the presses, drags and releases of the tools.
//
// Sections: helpers (diagnostics, brushes, the shape press, commit follow-ups); reading the
// frame's pointer input; freehand strokes and the whole-object eraser; selection, free transform
// and subselection presses with the transformation point; the release and its commit; the
// per-frame handler: double-click, motion-path pick, guide grab and release, tool dispatch, drag
// updates, release and cursor.
#include "canvas/pointer.hpp"

#include "actions/menu_command.hpp"
#include "canvas/tool_presses.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "diag/recorder.hpp"
#include "doc/refusals.hpp"
#include "doc/stage_clip.hpp"
#include "doc/ui_command.hpp"
#include "connect.hpp"
#include "eval.hpp"
#include "feature/outbox.hpp"
#include "gestures/gesture_command.hpp"
#include "gestures/pen_tool.hpp"
#include "gestures/selection_box.hpp"
#include "gestures/selection_frame.hpp"
#include "gestures/shape_drag.hpp"
#include "json.hpp"
#include "path.hpp"
#include "prefs/prefs.hpp"
#include "prefs/value_tree.hpp"
#include "tools/canvas_geometry.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"

namespace kinu::app::canvas {

namespace {

using core::json::Value;

// A zoom factor closer to 1 than this counts as no pinch, which lets the scroll of the same frame
// pan the view instead.
constexpr float pinch_min = 0.0001f;
// Lower limit, in stage units, for the spacing of the eraser's test points, so a very small eraser
// does not ask for a huge number of them.
constexpr double erase_step_min = 0.5;
// Upper limit on the steps of one segment; on a longer segment the test points simply lie further
// apart.
constexpr std::size_t erase_steps_max = 256;
// Pivots closer than this count as equal, which absorbs the rounding of a trip through an inverse
// matrix.
constexpr double pivot_same_eps = 1e-9;
// A double-click with the Subselection tool adds a point within this many screen points of the
// path, found among each segment's points at t = 1/64 … 63/64.
constexpr double insert_node_reach_pt = 8.0;
constexpr int insert_node_samples = 64;
constexpr double guide_grab_reach_pt = 4.0;
constexpr double guide_position_max = 1'000'000.0;
// The toolkit's memory holds the ruler a press went down on.
constexpr const char* ruler_press_id = "kinu_canvas_ruler_press";

// Joins several lambdas into one visitor for std::visit. Overload resolution prefers a lambda that
// names the exact gesture type, so a closing `const auto&` lambda receives just the gestures not
// listed.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

double ms_since(tools::MonotonicInstant started) {
  const auto elapsed = std::chrono::steady_clock::now() - started;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

Value point_value(core::Pt p) { return diag::diag_point_json(p.x, p.y); }
Value ids_value(std::span<const core::ElementId> ids) {
  Value::Array out;
  for (const core::ElementId id : ids) out.emplace_back(id.value);
  return Value(std::move(out));
}

// The running transform's state into a running diagnostics recording.
void transform_diag_event(const CanvasScope& c, std::string_view event) {
  // Needs the gesture still in the tool state, so canvas_pointer_release calls this before it
  // takes the gesture out. The matrix is null in the recording when the gesture yields none.
  const auto* g = std::get_if<tools::gesture::Transform>(&c.tools.gesture);
  if (g == nullptr || !diag::diag_is_recording()) return;
  const core::Rect& r = g->frame.local;
  Value payload{Value::Object{}};
  payload.insert("handle", Value(tools::transform_handle_text(g->handle)));
  payload.insert("start", point_value(g->start));
  payload.insert("cur", point_value(g->current));
  payload.insert("box_local",
                 Value(Value::Array{prefs::field_value(r.x0), prefs::field_value(r.y0),
                                    prefs::field_value(r.x1), prefs::field_value(r.y1)}));
  payload.insert("box_matrix", diag::diag_affine_json(g->frame.to_stage));
  payload.insert("pivot", point_value(g->pivot));
  payload.insert("shift", Value(g->shift));
  payload.insert("alt", Value(g->alt));
  const auto m = gestures::gesture_live_matrix(c.tools, prefs_of(c));
  payload.insert("matrix", m ? diag::diag_affine_json(*m) : Value(nullptr));
  payload.insert("ids", ids_value(c.session().selection));
  diag::diag_record(event, std::move(payload));
}

// The brush a stroke on this layer takes with the tool.
tools::StrokeBrush stroke_brush_for(const core::Layer& layer, tools::ToolKind tool, bool eraser_end,
                                    const prefs::Prefs& p) {
  const bool eraser = tool == tools::ToolKind::Eraser || eraser_end;
  if (layer.kind == core::LayerKind::Raster) {
    // Starts from a copy of the user's raster brush, so settings that a tool does not override
    // below carry over while the preferences stay untouched.
    core::RasterBrush rb = p.raster_brush;
    if (eraser) {
      rb.size = p.eraser_size;
      rb.erase = true;
    } else if (tool == tools::ToolKind::Pencil) {
      // The Pencil on a raster layer is the raster brush with its own size, a hard edge, the
      // stroke colour and a width that ignores pressure.
      rb.size = p.pencil.size;
      rb.hardness = 1.0f;
      rb.color = p.stroke_color;
      rb.pressure_size = false;
    }
    return tools::stroke_brush::Raster{rb};
  }
  // Erasing on a Normal layer does not come through here from begin_freehand_stroke, which starts
  // an EraseStroke or EraseObjects gesture for it first.
  if (eraser) return tools::stroke_brush::NoBrush{};
  core::BrushSettings b = tool == tools::ToolKind::Pencil ? p.pencil : p.brush;
  // Only the brush can paint as a fill. The choice also picks the colour, so a stroke made as a
  // fill takes the fill colour and any other takes the stroke colour.
  const bool as_fill = tool != tools::ToolKind::Pencil && p.brush_as_fill;
  b.color = as_fill ? p.fill_color : p.stroke_color;
  b.as_fill = as_fill;
  b.merge = !p.object_drawing;
  return tools::stroke_brush::Vector{b};
}

core::EraseMode erase_mode_of(prefs::EraserMode mode) {
  switch (mode) {
    case prefs::EraserMode::Fills: return core::EraseMode::Fills;
    case prefs::EraserMode::Lines: return core::EraseMode::Lines;
    // WholeObjects also ends up here; begin_freehand_stroke normally turns that mode into an
    // EraseObjects gesture, which does not use an EraseMode.
    default: return core::EraseMode::Normal;
  }
}

bool same_pivot(core::Pt a, core::Pt b) { return tools::stage_distance(a, b) <= pivot_same_eps; }

// The shape tools' press.
void shape_press(CanvasScope& c, const PointerFrame& f, core::Pt at, bool shift, bool drag_now) {
  const doc::DocSession& s = c.session();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  if (layer->kind == core::LayerKind::Raster || layer->kind == core::LayerKind::Audio ||
      layer->kind == core::LayerKind::Camera) {
    c.fc.out.notice(notices::NoticeLevel::Warn,
                    "Shapes are vector objects; '" + layer->name + "' is not a drawing layer.");
    return;
  }
  // Asked after the kind test, so a raster, audio or camera layer gets the message about shapes
  // rather than this general refusal.
  if (auto refused = doc::layer_draw_refusal(s)) {
    c.fc.out.notice(notices::NoticeLevel::Warn, std::move(*refused));
    return;
  }
  const core::Pt start = snap_point_to_guides(c, at);
  // A drag that began in this frame already reaches the pointer (the release, when the button
  // also came up): that point on the stage, snapped; otherwise the drag is still at its start.
  std::optional<ui::Vec2> to;
  // The release point is preferred because the pointer may have moved on within the same frame
  // after the button came up.
  if (drag_now) to = f.release ? f.release : f.pointer;
  core::Pt current = tools::shape_drag_start(
      to, start, std::span<const doc::DocSession>(&c.session(), 1), 0, c.origin);
  if (to) current = snap_point_to_guides(c, current);
  c.tools.gesture = tools::gesture::ShapeDrag{start, current, shift};
}

// The start point of a gesture for the click distance; none where it has no stage start.
std::optional<core::Pt> gesture_start(const tools::Gesture& g) {
  // drag_update measures from this point to decide whether the press has become a drag. For
  // gestures that give none, such as Pan and EraseObjects, that test is skipped and `moved` stays
  // as the button-down left it.
  return std::visit(
      Overloaded{
          [](const tools::gesture::ShapeDrag& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::Marquee& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::ObjectPress& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::Transform& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::PivotDrag& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::NodeEdit& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::GuideDrag& x) { return x.grab; },
          [](const tools::gesture::PenPath& x) -> std::optional<core::Pt> { return x.start; },
          [](const tools::gesture::EraseStroke& x) -> std::optional<core::Pt> {
            if (x.points.empty()) return std::nullopt;
            return x.points.front();
          },
          [](const tools::gesture::Stroke& x) -> std::optional<core::Pt> {
            if (x.samples.empty()) return std::nullopt;
            return core::Pt{x.samples.front().x, x.samples.front().y};
          },
          [](const auto&) -> std::optional<core::Pt> { return std::nullopt; },
      },
      g);
}

// What a committed canvas command leaves for the canvas and the selection once it was applied.
feature::effect::AppliedFollowUp commit_follow_up(CanvasScope& c, const tools::Gesture& g,
                                                  const core::Command& command) {
  // A shape may need several commands, packed into a batch; a batch of three asks for the last
  // three created ids. The Modern workspace selects those new elements, while the other one clears
  // the selection. The values are captured by copy because the function runs after this scope has
  // ended.
  if (std::holds_alternative<tools::gesture::ShapeDrag>(g)) {
    const auto* batch = std::get_if<core::Command::Batch>(&command.kind);
    const std::size_t n = batch != nullptr ? batch->commands.size() : 1;
    const bool modern = c.fc.workspace == prefs::WorkspaceKind::Modern;
    return [n, modern](const doc::DocSession& s, const core::ApplyOutcome&, feature::Outbox& out) {
      out.select(modern ? doc::last_created_ids(s.history.document().next_id, n)
                        : std::vector<core::ElementId>{});
    };
  }
  // Of the remaining gestures only a transform leaves something to carry on; any other command
  // gets no follow-up.
  const auto* transform = std::get_if<core::Command::ElementTransform>(&command.kind);
  if (transform == nullptr) return nullptr;
  const doc::DocSession& s = c.session();
  // A transform re-expressed for a tweened element moves what is shown, not the stored frame.
  if (gestures::shown_differs_from_stored(s, prefs_of(c).auto_keyframe)) return nullptr;
  // Present only for a Transform gesture. A plain move by ObjectPress has no box to carry over, so
  // its follow-up resets the kept frame.
  std::optional<tools::SelectionFrame> box;
  if (const auto* t = std::get_if<tools::gesture::Transform>(&g)) box = t->frame;
  // Holds a pointer to the canvas state, which must therefore outlive the pending command. The
  // revision is taken now, before the command changes it, to recognise a stored pivot that was
  // current at the time of the commit.
  return [state = &c.state, box, ids = transform->ids, matrix = transform->matrix,
          before = s.history.revision()](const doc::DocSession& after, const core::ApplyOutcome&,
                                         feature::Outbox&) {
    if (gestures::StoredPivot* p = state->stored_pivot ? &*state->stored_pivot : nullptr;
        p != nullptr && p->ids == ids && p->revision == before) {
      // The pivot travels with its elements and takes the new revision. If it was stored at
      // revision 41 and the transform produces 42, leaving 41 in place would make the next
      // transform skip it.
      p->point = matrix.apply(p->point);
      p->revision = after.history.revision();
    }
    // The box is carried forward through the same matrix, so a rotated selection keeps its rotated
    // frame. It is kept only if the selection is still the transformed elements.
    if (box && after.selection == ids) {
      state->kept_frame = gestures::KeptFrame{
          after.edit_context, ids, after.history.revision(), after.current_frame,
          tools::SelectionFrame{box->local, core::affine_then(box->to_stage, matrix)}};
    } else {
      state->kept_frame.reset();
    }
  };
}

void commit(CanvasScope& c, const tools::Gesture& g, std::optional<core::Command> command) {
  // A gesture that produced no command, such as one that changed nothing, ends here without a
  // trace.
  if (!command) return;
  // Built in its own statement because it reads the command, which the next line moves away.
  feature::effect::AppliedFollowUp follow_up = commit_follow_up(c, g, *command);
  c.fc.out.apply(std::move(*command), std::move(follow_up));
}

}  // namespace

// Reading the frame

const prefs::Prefs& prefs_of(const CanvasScope& c) {
  // Static, so that the returned reference stays valid when there are no preferences.
  static const prefs::Prefs defaults;
  return c.fc.prefs != nullptr ? *c.fc.prefs : defaults;
}

double guide_position(core::GuideAxis axis, core::Pt at) {
  // A horizontal guide is placed by its y coordinate and a vertical one by its x.
  const double v = axis == core::GuideAxis::Horizontal ? at.y : at.x;
  // Handled before rounding and clamping, since a value that is not a number would pass through
  // both. Otherwise 12.6 becomes 13, and anything beyond a million either way stops at the limit.
  if (!std::isfinite(v)) return 0.0;
  return std::clamp(std::round(v), -guide_position_max, guide_position_max);
}

const prefs::StageView& stage_view_of(const feature::FeatureContext& fc) {
  static const prefs::StageView defaults;
  if (fc.prefs == nullptr) return defaults;
  return fc.prefs->stage_view.of(fc.workspace);
}

// Tells pen gestures from mouse ones for the three freehand kinds. canvas_pointer_press uses it to
// leave a pen gesture alone at a mouse release, and touch_down uses it to find a stroke whose lift
// never came.
bool pen_started(const tools::Gesture& g) {
  if (const auto* s = std::get_if<tools::gesture::Stroke>(&g)) return s->from_pen;
  if (const auto* e = std::get_if<tools::gesture::EraseStroke>(&g)) return e->from_pen;
  if (const auto* o = std::get_if<tools::gesture::EraseObjects>(&g)) return o->from_pen;
  return false;
}

// Condenses the events of a frame, in their order, into one press and one release. After the first
// release, further presses and moves of the frame are ignored, while scroll and zoom still
// accumulate.
PointerFrame read_pointer_frame(ui::Context& ctx, const ui::Response& stage, ui::ScreenRect area,
                                std::optional<RulerInput> rulers) {
  PointerFrame f;
  f.rulers = rulers;
  // The position the stage widget interacted at is preferred to the general pointer position,
  // which may be elsewhere or missing.
  f.pointer = stage.interact_pointer_pos ? stage.interact_pointer_pos : ctx.pointer_pos();
  f.hovered = stage.hovered;
  // Requires the primary button, so a drag with another button does not start a tool.
  f.drag_started = stage.drag_started && ctx.primary_down();
  f.clicked = stage.clicked;
  f.double_clicked = stage.double_clicked;
  f.press_origin = ctx.press_origin();
  f.primary_down = ctx.primary_down();
  f.keys = ctx.input().modifiers;
  f.click_distance = ctx.click_distance();
  f.time = ctx.time();
  f.area = area;
  for (const ui::Event& e : ctx.input().events) {
    if (const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
        b != nullptr && b->button == ui::PointerButton::Primary) {
      if (b->pressed && !f.release) {
        f.primary_went_down = true;
        // Kept for any press, even outside the stage area, because canvas_pointer_press uses it to
        // find out whether a ruler was hit. pending_press, in contrast, needs the press inside the
        // area.
        if (!f.went_down_at) f.went_down_at = b->pos;
        // Moves before the press belong to no drag.
        f.moves.clear();
        // Not through a window or pop-up that lies over the stage.
        const std::optional<ui::AreaLayer> over =
            area.contains(b->pos) ? ctx.areas().layer_at(b->pos) : std::nullopt;
        const bool open = !over || over->order == ui::Order::Background;
        if (!f.pending_press && area.contains(b->pos) && open) f.pending_press = b->pos;
      } else if (!b->pressed && !f.release) {
        f.release = b->pos;
      }
    } else if (const auto* m = std::get_if<ui::PointerMovedEvent>(&e)) {
      // Every position is kept, not just the last, so that a fast mouse stroke follows its real
      // path between two frames.
      if (!f.release) f.moves.push_back(m->pos);
    } else if (const auto* s = std::get_if<ui::ScrollEvent>(&e)) {
      f.scroll += s->delta;
    } else if (const auto* z = std::get_if<ui::ZoomEvent>(&e)) {
      // Zoom factors combine by multiplication: events of 1.1 and 1.2 in one frame change the
      // factor 1.32 times. Scroll distances are added.
      f.zoom *= z->factor;
    }
  }
  return f;
}

RulerInput ruler_widgets(ui::Context& ctx, ui::Id panel, ui::ScreenRect horizontal,
                         ui::ScreenRect vertical) {
  // The ids are derived from the panel's id, so each ruler is recognised again in the next frame
  // and its drag can continue.
  const ui::Response top =
      ui::interact(ctx, horizontal, panel.with("ruler_horizontal"), ui::Sense::drags());
  const ui::Response left =
      ui::interact(ctx, vertical, panel.with("ruler_vertical"), ui::Sense::drags());
  widgets::widget_info_horizontal_ruler(ctx, top);
  widgets::widget_info_vertical_ruler(ctx, left);
  RulerInput rulers{horizontal, vertical, std::nullopt};
  // A drag with another button is not reported, so it pulls no guide.
  if (ctx.primary_down()) {
    if (top.drag_started) rulers.drag_started = core::GuideAxis::Horizontal;
    if (left.drag_started) rulers.drag_started = core::GuideAxis::Vertical;
  }
  return rulers;
}

// True when `now` is less than pen_lockout_ms after the instant, in whole milliseconds. Without an
// instant there was no pen input and so no lockout.
bool within_pen_lockout(const std::optional<tools::MonotonicInstant>& instant,
                        tools::MonotonicInstant now) {
  if (!instant) return false;
  // An instant later than `now` counts as zero elapsed, so it reads as pen input that has just
  // happened.
  const auto elapsed = std::max(now - *instant, tools::MonotonicInstant::duration::zero());
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() <
         static_cast<long long>(pen_lockout_ms);
}

// Freehand strokes and the whole-object eraser

void begin_freehand_stroke(CanvasScope& c, core::Pt at, float pressure, float tilt_x, float tilt_y,
                           double pen_t, bool from_pen, bool eraser_end) {
  const doc::DocSession& s = c.session();
  // Each early return leaves the gesture as it was, so a refused press simply starts nothing.
  if (auto refused = doc::layer_draw_refusal(s)) {
    c.fc.out.notice(notices::NoticeLevel::Warn, std::move(*refused));
    return;
  }
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  const prefs::Prefs& prefs = prefs_of(c);
  // The chosen tool, not the one in effect under modifiers. touch_down relies on this when it puts
  // the Eraser here for the length of the call.
  const tools::ToolKind tool = c.tools.tool;
  if (layer->kind == core::LayerKind::Normal && (tool == tools::ToolKind::Eraser || eraser_end)) {
    if (prefs.eraser_mode != prefs::EraserMode::WholeObjects) {
      // Document, layer and frame are fixed at the start, so the erase lands where it began even
      // if the current frame changes before the release.
      c.tools.gesture = tools::gesture::EraseStroke{
          s.edit_context, {at}, c.fc.active_index, layer->id, s.current_frame, from_pen};
      return;
    }
    // The gesture must be in place before the next call, which works on it. With `last` equal to
    // the press point, that first call tests a segment of zero length, so a click already erases
    // what lies under it.
    c.tools.gesture = tools::gesture::EraseObjects{
        {}, at, from_pen, s.session_id, s.edit_context, layer->id, s.current_frame};
    erase_along_segment(c, at);
    return;
  }
  tools::gesture::Stroke stroke;
  stroke.tl = s.edit_context;
  stroke.brush = stroke_brush_for(*layer, tool, eraser_end, prefs);
  stroke.doc = c.fc.active_index;
  stroke.layer = layer->id;
  stroke.frame = s.current_frame;
  // Time zero for the stroke; later samples are counted from here.
  stroke.samples.push_back(core::PenSample{at.x, at.y, pressure, tilt_x, tilt_y, 0.0});
  // Two time bases are kept: mouse samples are timed from this clock reading, pen samples from
  // pen_t0 on the pen's own clock.
  stroke.started = std::chrono::steady_clock::now();
  stroke.pen_t0 = pen_t;
  stroke.from_pen = from_pen;
  stroke.eraser_end = eraser_end;
  c.tools.gesture = std::move(stroke);
}

// Adds to the gesture's hits each element of its layer that the eraser touches between the last
// point and `p`. Nothing is deleted here; canvas_pointer_release turns the collected ids into one
// command.
void erase_along_segment(CanvasScope& c, core::Pt p) {
  auto* g = std::get_if<tools::gesture::EraseObjects>(&c.tools.gesture);
  if (g == nullptr) return;
  const doc::DocSession& s = c.session();
  const core::Pt a = g->last;
  // Moved on before the returns below, so a stretch that cannot be tested is dropped rather than
  // joined to the next one.
  g->last = p;
  // Only the document the gesture started in is tested: its ids mean nothing in another one.
  if (s.session_id != g->session) return;
  const core::Document& doc = s.history.document();
  const auto layers = doc.timeline(g->tl);
  if (!layers) return;
  const core::Layer* layer = doc::layer_by_id(**layers, g->layer);
  if (layer == nullptr) return;
  core::EvalOptions options;
  // Only the gesture's layer is evaluated, since nothing on another layer may be hit.
  options.only_layers = std::vector<core::LayerId>{g->layer};
  const core::EvalScene scene = core::evaluate(doc, g->tl, g->frame, options);
  const double r = prefs_of(c).eraser_size * 0.5;
  // Test points lie at most one eraser radius apart until the cap applies. With an eraser size of
  // 10 the radius is 5, and a segment of 23 units needs ceil(4.6) = 5 steps.
  const double steps = std::ceil(tools::stage_distance(a, p) / std::max(r, erase_step_min));
  // Limited while still a double, because converting an overly large value to an integer is
  // undefined. A result that is not a number fails the comparison and gives 0.
  std::size_t n =
      steps >= 1.0 ? static_cast<std::size_t>(std::min(steps, static_cast<double>(erase_steps_max)))
                   : 0;
  // Keeps the division by n below valid when the pointer has not moved.
  if (n == 0) n = 1;
  const auto hit = [&](const core::EvalItem& item) {
    for (std::size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(n);
      if (core::hit_test_item(doc, item, a.x + (p.x - a.x) * t, a.y + (p.y - a.y) * t, r))
        return true;
    }
    // The loop stops short of t = 1 (with five steps it ends at 0.8), so the end point gets its
    // own test.
    return core::hit_test_item(doc, item, p.x, p.y, r);
  };
  const auto add = [&](const core::EvalItem& item) {
    if (!item.owner || item.owner->layer != g->layer) return;
    // Skips the costlier hit test for elements already caught and keeps the ids unique, so the
    // number in the final notice is a count of objects.
    if (std::find(g->hits.begin(), g->hits.end(), item.owner->element) != g->hits.end()) return;
    if (hit(item)) g->hits.push_back(item.owner->element);
  };
  for (const core::EvalItem& item : scene.items) add(item);
  // A mask layer's elements are also looked up among the scene's masks, so that they can be erased
  // like other ones.
  if (layer->role == core::LayerRole::Mask) {
    for (const core::EvalMask& mask : scene.masks) {
      if (mask.layer != g->layer) continue;
      for (const core::EvalItem& item : mask.items) add(item);
    }
  }
}

// Selection, free transform and subselection

namespace {

// The selection a Selection press leaves: its layer and ids.
struct PressSelection {
  std::optional<core::LayerId> layer;
  std::vector<core::ElementId> ids;
};

// Requests the new selection through the outbox and also returns it. free_transform_begin needs it
// at once to build the frame and must not rely on the session showing it yet.
PressSelection selection_press_with(CanvasScope& c, core::Pt at, bool shift) {
  const doc::DocSession& s = c.session();
  const core::Document& doc = s.history.document();
  const auto hit = core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y,
                                          gestures::pick_reach_pt / c.view.zoom);
  // The reach is a distance on the screen; dividing it by the zoom turns it into stage units, so
  // at zoom 2 it covers half as many. A miss starts a marquee, and Shift keeps the present
  // selection for the marquee to add to.
  if (!hit) {
    PressSelection out{s.active_layer_id, shift ? s.selection : std::vector<core::ElementId>{}};
    if (!shift) c.fc.out.select({});
    c.tools.gesture = tools::gesture::Marquee{at, at, shift};
    return out;
  }
  // A selection belongs to one layer, so a hit on another layer starts from an empty list even
  // with Shift held.
  std::vector<core::ElementId> list =
      s.active_layer_id == hit->layer ? s.selection : std::vector<core::ElementId>{};
  const auto found = std::find(list.begin(), list.end(), hit->element);
  bool reduce = false;
  if (shift) {
    if (found != list.end()) {
      list.erase(found);
    } else {
      list.push_back(hit->element);
    }
  } else if (found != list.end()) {
    // A plain press on one of several selected elements keeps them all, so that they can be
    // dragged together. With A, B and C selected, a press on B that does not move leaves just B at
    // the release.
    reduce = list.size() > 1;
  } else {
    list = {hit->element};
  }
  c.fc.out.select_on_layer(hit->layer, list);
  // When Shift has just removed the pressed element, there is nothing to drag and no gesture
  // starts.
  const bool kept = std::find(list.begin(), list.end(), hit->element) != list.end();
  if (kept) c.tools.gesture = tools::gesture::ObjectPress{reduce, hit->element, at, at};
  return PressSelection{hit->layer, std::move(list)};
}

// Start and current are equal, so the gesture is a no-op until the pointer moves. Without a
// transformation point the pivot is the centre of the frame.
tools::gesture::Transform transform_gesture(tools::TransformHandle handle, core::Pt at,
                                            const tools::SelectionFrame& frame,
                                            std::optional<core::Pt> pivot, bool shift) {
  tools::gesture::Transform t;
  t.handle = handle;
  t.start = at;
  t.current = at;
  t.frame = frame;
  t.bounds = gestures::frame_bounds(frame);
  t.pivot = pivot ? *pivot : gestures::frame_centre(frame);
  t.shift = shift;
  t.alt = false;
  return t;
}

}  // namespace

// The requests made to the outbox are enough for the Selection tool, so the returned selection is
// dropped.
void selection_press(CanvasScope& c, core::Pt at, bool shift) {
  (void)selection_press_with(c, at, shift);
}

// Tries the possible targets in order: the transformation point, then the handles of the box, then
// an element under the pointer. The order matters because the point usually lies over the elements
// and would otherwise be impossible to grab.
void free_transform_begin(CanvasScope& c, core::Pt at, bool shift) {
  const doc::DocSession& s = c.session();
  const gestures::SelectionQuery q = gestures::selection_query(s);
  const auto pivot =
      gestures::selection_transform_point(q, c.state.kept_frame, c.state.stored_pivot);
  if (pivot) {
    const ui::Vec2 a = doc::stage_to_screen(c.view, c.origin, *pivot);
    const ui::Vec2 b = doc::stage_to_screen(c.view, c.origin, at);
    // Measured on the screen, so the point is equally easy to grab at any zoom.
    if ((a - b).length() <= gestures::pivot_reach_pt) {
      c.tools.gesture = tools::gesture::PivotDrag{at, *pivot};
      return;
    }
  }
  // The kept frame is passed along so that a box rotated by an earlier transform is grabbed where
  // it was left.
  if (const auto frame = gestures::selection_frame(q, c.state.kept_frame)) {
    if (const auto handle = gestures::box_edge_hit(*frame, c.view, c.origin, at)) {
      c.tools.gesture = transform_gesture(*handle, at, *frame, pivot, shift);
      transform_diag_event(c, "transform_begin");
      return;
    }
  }
  const PressSelection now = selection_press_with(c, at, shift);
  // A marquee, or a Shift press that removed the element, stays as selection_press_with left it;
  // only an actual hold on an element becomes a transform.
  if (!std::holds_alternative<tools::gesture::ObjectPress>(c.tools.gesture)) return;
  // The query was made for the old selection, so its layer and ids are replaced with those the
  // press has just requested.
  gestures::SelectionQuery pressed = q;
  pressed.layer = now.layer;
  pressed.ids = now.ids;
  const auto frame = gestures::selection_frame(pressed, c.state.kept_frame);
  // Without a frame the ObjectPress remains in place, and the element can still be dragged by that
  // gesture.
  if (!frame) return;
  const auto moved_pivot =
      gestures::selection_transform_point(pressed, c.state.kept_frame, c.state.stored_pivot);
  // Replaces the ObjectPress with a move, including its reduce_on_click flag, so under this tool a
  // click does not narrow a multiple selection.
  c.tools.gesture = transform_gesture(tools::TransformHandle{tools::TransformHandle::Move{}}, at,
                                      *frame, moved_pivot, shift);
  transform_diag_event(c, "transform_begin");
}

void subselection_press(CanvasScope& c, core::Pt at) {
  const doc::DocSession& s = c.session();
  const core::Layer* active = s.active_layer();
  const ui::Vec2 pointer = doc::stage_to_screen(c.view, c.origin, at);
  // Compares on the screen rather than on the stage, so the reach does not change with the zoom.
  const auto near = [&](core::Pt p) {
    return (doc::stage_to_screen(c.view, c.origin, p) - pointer).length() <=
           tools::path_node_reach_pt;
  };
  if (active != nullptr && !s.selection.empty()) {
    // Only the first selected element offers its nodes, even when several are selected.
    const core::ElementId id = s.selection.front();
    const core::Element* e = active->element_at(s.current_frame, id);
    const auto* path = e != nullptr ? std::get_if<core::VectorPath>(&e->type) : nullptr;
    if (path != nullptr) {
      for (const core::Contour& contour : path->contours) {
        for (const core::PathNode& node : contour.nodes) {
          const bool selected = s.node_selection && s.node_selection->first == id &&
                                s.node_selection->second == node.id;
          // The point is tested first, so it wins where a handle lies close to it. Handles respond
          // only on the selected node, and a zero offset means there is no handle. Offsets are
          // relative to the node: a point at (100, 50) with hi (-20, 0) has its handle at (80,
          // 50).
          std::optional<tools::NodePart> part;
          if (near(node.p)) {
            part = tools::NodePart::Point;
          } else if (selected && node.hi != core::Pt{} &&
                     near({node.p.x + node.hi.x, node.p.y + node.hi.y})) {
            part = tools::NodePart::InHandle;
          } else if (selected && node.ho != core::Pt{} &&
                     near({node.p.x + node.ho.x, node.p.y + node.ho.y})) {
            part = tools::NodePart::OutHandle;
          }
          if (!part) continue;
          // Requested before the refusal is checked, so a node that may not be edited is still
          // selected and merely cannot be dragged.
          c.fc.out.select_node(std::pair{id, node.id});
          const prefs::Prefs& prefs = prefs_of(c);
          if (auto refused = doc::node_edit_refusal(s, id, prefs.auto_keyframe)) {
            c.fc.out.notice(notices::NoticeLevel::Warn, std::move(*refused));
            return;
          }
          c.tools.gesture = tools::gesture::NodeEdit{id, at, at, node.id, *part};
          // The first node in contour order that is within reach takes the press, and the element
          // pick below is skipped.
          return;
        }
      }
    }
  }
  const core::Document& doc = s.history.document();
  const auto hit = core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y,
                                          gestures::pick_reach_pt / c.view.zoom);
  // No node was hit, so the old node selection is cleared whether or not an element lies here.
  c.fc.out.select_node(std::nullopt);
  if (!hit) {
    c.fc.out.select({});
    return;
  }
  c.fc.out.select_on_layer(hit->layer, {hit->element});
  const core::Layer* layer = doc::layer_by_id(s.current_timeline(), hit->layer);
  const core::Element* e =
      layer != nullptr ? layer->element_at(s.current_frame, hit->element) : nullptr;
  // The element stays selected; the notice only explains why it shows no nodes to edit.
  if (e == nullptr || !std::holds_alternative<core::VectorPath>(e->type)) {
    c.fc.out.notice(notices::NoticeLevel::Info, shapes_only_text);
  }
}

void set_transformation_point(CanvasScope& c, std::optional<core::Pt> point) {
  const doc::DocSession& s = c.session();
  const gestures::SelectionQuery q = gestures::selection_query(s);
  // A single instance keeps its pivot in the document, so the change goes through a command. For
  // any other selection the point is held in the canvas state alone.
  if (const auto inst = gestures::selected_instance(q)) {
    const core::Affine m = core::xform_matrix_about_pivot(inst->xform, inst->pivot);
    const auto inv = m.inverse();
    // A matrix without an inverse, such as one with a zero scale, cannot map the stage point back
    // into the instance, so nothing changes.
    if (!inv) return;
    // The pivot is stored in the instance's own coordinates. No point means a reset, which puts it
    // at the instance's origin.
    const core::Pt pivot = point ? inv->apply(*point) : core::Pt{};
    // Avoids sending a command that would change nothing.
    if (same_pivot(pivot, inst->pivot)) return;
    core::Command::InstanceSet set{};
    set.tl = s.edit_context;
    set.layer = *s.active_layer_id;
    set.frame = s.current_frame;
    set.id = inst->id;
    set.pivot = pivot;
    c.fc.out.apply(std::move(set));
    return;
  }
  if (!point) {
    c.state.stored_pivot.reset();
    return;
  }
  // Ids and revision are stored with the point, so commit_follow_up can tell whether it still
  // belongs to the transformed selection.
  c.state.stored_pivot = gestures::StoredPivot{s.selection, *point, s.history.revision()};
}

// The release

void canvas_pointer_release(CanvasScope& c, bool double_click) {
  tools::ToolState& t = c.tools;
  const doc::DocSession& s = c.session();
  const prefs::Prefs& prefs = prefs_of(c);
  // Recorded first, while the gesture is still in the tool state and its final matrix can be
  // computed.
  if (std::holds_alternative<tools::gesture::Transform>(t.gesture))
    transform_diag_event(c, "transform_end");
  // Strokes and erasers carry their own document; the selection's gestures end with nothing.
  const bool carries_document = std::holds_alternative<tools::gesture::Stroke>(t.gesture) ||
                                std::holds_alternative<tools::gesture::EraseStroke>(t.gesture) ||
                                std::holds_alternative<tools::gesture::EraseObjects>(t.gesture);
  // dispatch_press noted the document of the press. If another one is active now, the ids and
  // points of the gesture mean nothing in it, so the gesture is dropped.
  if (!carries_document && t.press_session != s.session_id) {
    t.gesture = tools::gesture::Idle{};
    return;
  }
  // These gestures are turned into a command by gesture_to_command; the others are handled in the
  // visitor below.
  const bool command_path = std::holds_alternative<tools::gesture::Stroke>(t.gesture) ||
                            std::holds_alternative<tools::gesture::ShapeDrag>(t.gesture) ||
                            std::holds_alternative<tools::gesture::ObjectPress>(t.gesture) ||
                            std::holds_alternative<tools::gesture::Transform>(t.gesture) ||
                            std::holds_alternative<tools::gesture::NodeEdit>(t.gesture);
  std::optional<core::Command> command;
  if (command_path)
    command = gestures::gesture_to_command(
        gestures::GestureCommandInput{t, prefs, &s, c.fc.active_index});
  // The command above is derived from the tool state, so it has to be built before this line. From
  // here the handlers work on the local copy while the state is already Idle, so one that changes
  // the tool state does not disturb the gesture being visited.
  const tools::Gesture g = std::exchange(t.gesture, tools::gesture::Idle{});
  std::visit(
      Overloaded{
          [&](const tools::gesture::Stroke& x) {
            // The document's index no longer matches, so the command is discarded and the user is
            // told that the stroke was lost.
            if (x.doc != c.fc.active_index && !x.samples.empty()) {
              c.fc.out.notice(notices::NoticeLevel::Warn, stroke_tab_changed_text);
              return;
            }
            commit(c, g, std::move(command));
          },
          [&](const tools::gesture::ObjectPress& x) {
            // An exact comparison is enough, because drag_update leaves `current` untouched until
            // the press has moved past the click distance.
            if (x.reduce_on_click && x.current == x.start) {
              if (s.active_layer_id) c.fc.out.select_on_layer(*s.active_layer_id, {x.element});
              return;
            }
            commit(c, g, std::move(command));
          },
          [&](const tools::gesture::ShapeDrag&) { commit(c, g, std::move(command)); },
          [&](const tools::gesture::Transform&) { commit(c, g, std::move(command)); },
          [&](const tools::gesture::NodeEdit&) { commit(c, g, std::move(command)); },
          [&](const tools::gesture::Marquee& x) {
            const double size =
                tools::stage_distance(x.start, x.current) * gestures::view_scale(c.view, c.origin);
            // A stage distance times the view's scale is a distance on the screen: 3 units at
            // scale 2 make 6 points. Below the limit the press was a click, and
            // selection_press_with has already dealt with the selection.
            if (size < marquee_click_pt) return;
            c.fc.out.marquee_select(x.start, x.current, x.additive);
          },
          [&](const tools::gesture::PivotDrag& x) {
            const auto now = gestures::selection_transform_point(
                gestures::selection_query(s), c.state.kept_frame, c.state.stored_pivot);
            // Dropping the point back where it was sends no command and records nothing.
            if (now && *now == x.pivot) return;
            if (diag::diag_is_recording()) {
              Value payload{Value::Object{}};
              payload.insert("to", point_value(x.pivot));
              payload.insert("ids", ids_value(s.selection));
              diag::diag_record("transformation_point", std::move(payload));
            }
            set_transformation_point(c, x.pivot);
          },
          [&](const tools::gesture::EraseStroke& x) {
            // The erase belongs to a document that is no longer the active one, so it is given up.
            if (x.doc != c.fc.active_index) return;
            c.fc.out.apply(core::Command::Erase{x.tl, x.layer, x.frame, x.points, prefs.eraser_size,
                                                erase_mode_of(prefs.eraser_mode)});
          },
          [&](const tools::gesture::EraseObjects& x) {
            if (x.hits.empty()) return;
            const std::size_t n = x.hits.size();
            // Addressed by session id, so the deletion reaches the document the erasing began in
            // even if another one is active by now.
            c.fc.out.apply_to(
                x.session, core::Command::ElementDelete{x.tl, x.layer, x.frame, x.hits},
                [n](const doc::DocSession&, const core::ApplyOutcome&, feature::Outbox& out) {
                  out.notice(notices::NoticeLevel::Done,
                             "Erased " + std::to_string(n) + " object(s)");
                });
          },
          [&](const tools::gesture::PenPath& x) {
            // While the path stays open its nodes live on in the tool state, and this release only
            // ends the handle drag. A path marked for closing is committed as a whole instead.
            if (!x.close_on_release) {
              // Only a real drag shapes the last node's handles; a press on it is a click.
              if (!t.moved)
                post_pen_outcome(c.fc.out, gestures::pen_last_node_click(t, x, double_click));
              return;
            }
            const gestures::SessionOpen here = [&](std::string_view id) {
              return id == s.session_id;
            };
            post_pen_outcome(c.fc.out, gestures::pen_path_commit(t, gestures::PenCommitMode::Closed,
                                                                 prefs, std::nullopt, here));
          },
          // A guide drag and a pan end in their own ways or not at all.
          [](const auto&) {},
      },
      g);
}

// The per-frame handler

namespace {

// Starts the chosen tool's action at the press point. It is called with the gesture idle, once a
// guide and a motion-path pick have been ruled out. `drag_now` tells the shape tools and the Pen
// that the button went down or a drag began in this frame.
void dispatch_press(CanvasScope& c, const PointerFrame& f, ui::Vec2 press_at, bool drag_now) {
  tools::ToolState& t = c.tools;
  const bool ctrl = f.keys.ctrl || f.keys.command;
  // Tool and modifiers come from the moment of the button-down, so letting go of a key before the
  // press is dispatched does not change what it does.
  const tools::ToolKind tool = t.press ? t.press->tool : tools::effective_tool(t, ctrl, f.keys.alt);
  const bool shift = t.press ? t.press->shift : f.keys.shift;
  const bool alt = t.press ? t.press->alt : f.keys.alt;
  const core::Pt p = c.stage_point(press_at);
  // Remembered for canvas_pointer_release, which drops the gesture if another document is active
  // by then.
  t.press_session = c.session().session_id;
  switch (tool) {
    case tools::ToolKind::Selection: selection_press(c, p, shift); break;
    case tools::ToolKind::Subselection: subselection_press(c, p); break;
    case tools::ToolKind::FreeTransform: free_transform_begin(c, p, shift); break;
    case tools::ToolKind::Brush:
    case tools::ToolKind::Pencil:
    case tools::ToolKind::Eraser:
      // The system may report a pen contact as a mouse press too; the lockout keeps that from
      // drawing a second stroke next to the pen's own.
      if (!tools::gesture_idle(t.gesture) ||
          within_pen_lockout(t.last_pen_input, std::chrono::steady_clock::now()))
        break;
      // The mouse has neither pressure nor tilt, so the stroke gets full pressure, no tilt and no
      // pen time.
      begin_freehand_stroke(c, p, 1.0f, 0.0f, 0.0f, 0.0, false, false);
      break;
    case tools::ToolKind::Line:
    case tools::ToolKind::Rectangle:
    case tools::ToolKind::Oval:
    case tools::ToolKind::Polygon: shape_press(c, f, p, shift, drag_now); break;
    case tools::ToolKind::Pen:
      // A press that can still become a drag places the node now, so its handles can be pulled out
      // at once. Otherwise the node is placed with the click, which also knows whether it is a
      // double one.
      if (drag_now) {
        pen_press(c, p, shift, true, false);
      } else if (f.clicked) {
        pen_press(c, p, shift, false, f.double_clicked);
      }
      break;
    case tools::ToolKind::PaintBucket: paint_bucket_press(c, p); break;
    case tools::ToolKind::Eyedropper: eyedropper_pick(c, p); break;
    // Pan keeps a window point instead of a stage point, because panning itself moves the mapping
    // between the two.
    case tools::ToolKind::Hand: t.gesture = tools::gesture::Pan{press_at}; break;
    case tools::ToolKind::Zoom:
      // Alt uses the inverse factor, so a click with it undoes the zoom of a click without it at
      // the same spot.
      doc::zoom_about_point(c.view, c.origin, press_at,
                            alt ? 1.0 / zoom_tool_factor : zoom_tool_factor);
      break;
  }
}

// Step 7 of the press: a pending motion-path pick takes the press, whatever the tool.
void motion_path_pick_press(CanvasScope& c, const tools::MotionPathPick& pick, core::Pt at) {
  const doc::DocSession& s = c.session();
  // The caller has already cleared the pick, so each return here also ends it and the user has to
  // start it again.
  if (pick.tl != s.edit_context) {
    c.fc.out.notice(notices::NoticeLevel::Warn,
                    "The motion-path pick was cancelled: the timeline changed.");
    return;
  }
  const core::Document& doc = s.history.document();
  const auto hit = core::element_at_point(doc, pick.tl, s.current_frame, at.x, at.y,
                                          gestures::pick_reach_pt / c.view.zoom);
  if (!hit) {
    c.fc.out.notice(notices::NoticeLevel::Info,
                    "Nothing was picked there, so no motion path was set.");
    return;
  }
  // The path has to come from a different layer than the one that holds the tween.
  if (hit->layer == pick.layer) {
    c.fc.out.notice(
        notices::NoticeLevel::Warn,
        "Pick a line or shape on another layer (for example a guide layer), not the tweened layer itself.");
    return;
  }
  const auto layers = doc.timeline(pick.tl);
  const core::Layer* source = layers ? doc::layer_by_id(**layers, hit->layer) : nullptr;
  // A shape on a guide layer is kept after its path has been taken over, and the notice leaves out
  // the tip about guide layers in that case.
  const bool keep_shape = source != nullptr && source->role == core::LayerRole::Guide;
  c.fc.out.apply_direct(
      core::Command::TweenMotionPathFromShape{pick.tl, pick.layer, pick.frame, hit->layer,
                                              hit->element, false, keep_shape},
      [keep_shape](const doc::DocSession&, const core::ApplyOutcome& outcome,
                   feature::Outbox& out) {
        std::string text = "The tween now follows the picked path.";
        if (outcome.message) text += " " + *outcome.message;
        if (!keep_shape)
          text += " Tip: draw paths on a guide layer to keep them visible while editing.";
        out.notice(notices::NoticeLevel::Info, std::move(text));
      });
}

// The Subselection tool's double-click: a point added on the first selected path's segment
// nearest the press, within 8 screen points. False when the selection holds no such path.
bool insert_node_at(CanvasScope& c, core::Pt at) {
  const doc::DocSession& s = c.session();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr || s.selection.empty()) return false;
  const core::ElementId id = s.selection.front();
  const core::Element* e = layer->element_at(s.current_frame, id);
  const auto* path = e != nullptr ? std::get_if<core::VectorPath>(&e->type) : nullptr;
  if (path == nullptr) return false;
  struct Best {
    std::size_t contour = 0, segment = 0;
    double t = 0, distance = 0;
  };
  std::optional<Best> best;
  for (std::size_t ci = 0; ci < path->contours.size(); ++ci) {
    const core::Contour& contour = path->contours[ci];
    const std::size_t n = contour.nodes.size();
    // A contour with fewer than two nodes has no segment to put a point on.
    if (n < 2) continue;
    // A closed contour also runs from its last node back to the first: four nodes give four
    // segments when closed and three when open.
    const std::size_t segments = contour.closed ? n : n - 1;
    for (std::size_t si = 0; si < segments; ++si) {
      // Leaves out both ends of the segment, so the new point does not land at the parameter of an
      // existing node.
      for (int k = 1; k < insert_node_samples; ++k) {
        const double t = static_cast<double>(k) / insert_node_samples;
        const double d = tools::stage_distance(core::point_at(*path, ci, si, t), at);
        if (!best || d < best->distance) best = Best{ci, si, t, d};
      }
    }
  }
  // Eight screen points in stage units: at zoom 2 the path must be within 4 units of the press.
  if (best && best->distance <= insert_node_reach_pt / c.view.zoom) {
    c.fc.out.apply(core::Command::PathInsertNode{s.edit_context, layer->id, s.current_frame, id,
                                                 best->contour, best->segment, best->t});
  }
  // Also true when the path was too far away, so a double-click with a path selected is used up
  // here and not dispatched as a further press.
  return true;
}

// The double-click of the press (step 6 of the press): true when it ended the press.
bool double_click(CanvasScope& c, tools::ToolKind tool, core::Pt at) {
  const doc::DocSession& s = c.session();
  if (tool == tools::ToolKind::Subselection) return insert_node_at(c, at);
  // Other tools take no action here; the Pen's double-click is handled near the end of
  // canvas_pointer_press.
  if (tool != tools::ToolKind::Selection && tool != tools::ToolKind::FreeTransform) return false;
  const gestures::SelectionQuery q = gestures::selection_query(s);
  if (tool == tools::ToolKind::FreeTransform) {
    const auto pivot =
        gestures::selection_transform_point(q, c.state.kept_frame, c.state.stored_pivot);
    // A double-click on the transformation point resets it. Tested first because the point may lie
    // over an element that would otherwise be opened or selected.
    if (pivot && (doc::stage_to_screen(c.view, c.origin, *pivot) -
                  doc::stage_to_screen(c.view, c.origin, at))
                         .length() <= gestures::pivot_reach_pt) {
      set_transformation_point(c, std::nullopt);
      return true;
    }
  }
  const core::Document& doc = s.history.document();
  const double reach = gestures::pick_reach_pt / c.view.zoom;
  const auto hit = core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y, reach);
  if (hit) {
    const core::Layer* layer = doc::layer_by_id(s.current_timeline(), hit->layer);
    const core::Element* e =
        layer != nullptr ? layer->element_at(s.current_frame, hit->element) : nullptr;
    // An instance is opened for both tools; the step after this one, selecting a connected figure,
    // belongs to the Selection tool alone.
    if (e != nullptr && std::holds_alternative<core::SymbolInstance>(e->type)) {
      // Entered where it stands, as Edit in Place does: the view stays and leaving keeps it.
      c.fc.out.select_on_layer(hit->layer, {hit->element});
      c.fc.out.edit_in_place(hit->layer, hit->element);
      return true;
    }
    if (tool != tools::ToolKind::Selection || layer == nullptr) return false;
    const auto key = layer->keyframe_at(s.current_frame);
    if (!key) return false;
    std::vector<core::ElementId> figure =
        core::connected_elements(key->key->elements, hit->element);
    // Second attempt when no connected group was found; if this is empty too, the double-click is
    // left to the press that was already made.
    if (figure.empty()) figure = core::pick_connected(key->key->elements, hit->element);
    if (figure.empty()) return false;
    c.fc.out.select_on_layer(hit->layer, std::move(figure));
    c.tools.gesture = tools::gesture::Idle{};
    return true;
  }
  // The press hit no element. At the root there is no symbol to leave, so nothing more can happen.
  if (s.edit_context.is_root()) return false;
  // The whole timeline is evaluated, because something may be visible at this point although the
  // element pick found nothing. Leaving the symbol needs a spot that is really empty.
  const core::EvalScene scene =
      core::evaluate(doc, s.edit_context, s.current_frame, core::EvalOptions{});
  if (tools::scene_hit_at(doc, scene, at, reach)) return false;
  if (tool == tools::ToolKind::FreeTransform) {
    if (const auto frame = gestures::selection_frame(q, c.state.kept_frame);
        frame && gestures::box_edge_hit(*frame, c.view, c.origin, at)) {
      return false;
    }
  }
  c.fc.out.run_action(actions::MenuCommand{actions::ActionId::ExitSymbol});
  return true;
}

}  // namespace

std::optional<core::Guide> guide_at_pointer(const CanvasScope& c, tools::ToolKind tool,
                                            core::Pt at) {
  const prefs::StageView& v = stage_view_of(c.fc);
  const doc::DocSession& s = c.session();
  // Guides can be grabbed with two tools only, and must be visible, unlocked and on the root
  // timeline. A waiting motion-path pick takes priority, since its press may be aimed at something
  // under a guide.
  if ((tool != tools::ToolKind::Selection && tool != tools::ToolKind::FreeTransform) ||
      v.lock_guides || !v.show_guides || c.tools.motion_path_pick || !s.edit_context.is_root()) {
    return std::nullopt;
  }
  const core::Document& doc = s.history.document();
  const std::vector<core::Guide>& guides = doc.stage.guides;
  const double scale = gestures::view_scale(c.view, c.origin);
  std::optional<core::Guide> found;
  // Searched from the back, so the guide added last wins where several are within reach.
  for (auto it = guides.rbegin(); it != guides.rend(); ++it) {
    const double along = it->axis == core::GuideAxis::Horizontal ? at.y : at.x;
    // The distance is scaled to screen points: 1.5 units at scale 2 make 3 points, within the
    // reach of 4.
    if (std::abs(along - it->pos) * scale <= guide_grab_reach_pt) {
      found = *it;
      break;
    }
  }
  if (!found) return std::nullopt;
  // An element under the pointer goes first; otherwise a guide running across it would make it
  // hard to pick there.
  if (core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y,
                             gestures::pick_reach_pt / c.view.zoom)) {
    return std::nullopt;
  }
  if (tool == tools::ToolKind::FreeTransform) {
    const auto frame = gestures::selection_frame(gestures::selection_query(s), c.state.kept_frame);
    if (frame && gestures::box_edge_hit(*frame, c.view, c.origin, at)) return std::nullopt;
  }
  return found;
}

namespace {

// Starts moving an existing guide. Both places begin equal: `initial` stays as it is and lets
// guide_release find the guide again, while `current` follows the pointer.
bool guide_press(CanvasScope& c, tools::ToolKind tool, core::Pt at) {
  if (!tools::gesture_idle(c.tools.gesture)) return false;
  const auto guide = guide_at_pointer(c, tool, at);
  if (!guide) return false;
  const tools::GuidePlace place{guide->pos, guide->axis};
  c.tools.gesture = tools::gesture::GuideDrag{at, c.session().session_id, place, place};
  return true;
}

// Ends a guide drag as a move, an addition or a removal, depending on whether the guide existed
// before and whether the button came up inside the stage area. The caller must have checked that
// the gesture is a GuideDrag, since std::get throws for any other.
void guide_release(CanvasScope& c, const PointerFrame& f) {
  const tools::gesture::GuideDrag g =
      std::get<tools::gesture::GuideDrag>(std::exchange(c.tools.gesture, tools::gesture::Idle{}));
  const doc::DocSession& s = c.session();
  const std::optional<ui::Vec2> at = f.release ? f.release : f.pointer;
  // A missing position counts as outside.
  const bool inside = at && f.area.contains(*at);
  if (s.session_id != g.session || !s.edit_context.is_root()) {
    // Warns only if the release would have changed something: an existing guide moved or removed,
    // or a new one placed.
    if (g.initial || inside)
      c.fc.out.notice(notices::NoticeLevel::Warn, guide_context_changed_text);
    return;
  }
  std::vector<core::Guide> guides = s.history.document().stage.guides;
  bool removed = false;
  if (g.initial) {
    // Guides are looked up by axis and exact position. If the document changed during the drag and
    // none matches, nothing is touched and the user is told.
    const auto it = std::find_if(guides.begin(), guides.end(), [&](const core::Guide& x) {
      return x.pos == g.initial->position && x.axis == g.initial->axis;
    });
    if (it == guides.end()) {
      c.fc.out.notice(notices::NoticeLevel::Warn, guide_gone_text);
      return;
    }
    if (inside) {
      it->pos = g.current.position;
    } else {
      guides.erase(it);
      removed = true;
    }
  } else {
    // A new guide let go outside the stage was never in the document, so it just disappears.
    if (!inside) return;
    guides.push_back(core::Guide{g.current.axis, g.current.position});
  }
  feature::effect::AppliedFollowUp follow_up = nullptr;
  if (removed) {
    follow_up = [](const doc::DocSession&, const core::ApplyOutcome&, feature::Outbox& out) {
      out.notice(notices::NoticeLevel::Done, "Guide removed (Undo brings it back).");
    };
  }
  // The command replaces the whole list, so moving, adding and removing take the same path, each
  // as a single command.
  c.fc.out.apply(core::Command::StageSetGuides{std::move(guides)}, std::move(follow_up));
}

// Moves snap only to guides the user can see: snapping and display must both be on, and guides
// exist on the root timeline alone.
bool box_snap_on(const CanvasScope& c) {
  const prefs::StageView& v = stage_view_of(c.fc);
  return v.snap_to_guides && v.show_guides && c.session().edit_context.is_root() &&
         !c.session().history.document().stage.guides.empty();
}

// Snaps the dragged box rather than the pointer and returns the pointer position that would give
// the corrected shift. From start (10, 10) with the pointer at (30, 10) the shift is (20, 0); if
// snapping makes it (22, 0), the result is (32, 10).
core::Pt snapped_move(const CanvasScope& c, core::Pt start, core::Pt pointer,
                      const core::Rect& box) {
  if (!box_snap_on(c)) return pointer;
  const core::Pt d = gestures::snap_box_to_guides(box, {pointer.x - start.x, pointer.y - start.y},
                                                  c.session().history.document().stage.guides,
                                                  gestures::view_scale(c.view, c.origin));
  return {start.x + d.x, start.y + d.y};
}

// The nine candidates of the frame (corners, side middles, centre) within 7 points, nearest first.
core::Pt snapped_pivot(const CanvasScope& c, core::Pt pointer) {
  const auto frame =
      gestures::selection_frame(gestures::selection_query(c.session()), c.state.kept_frame);
  if (!frame) return pointer;
  const core::Rect& r = frame->local;
  const double mx = r.x0 + (r.x1 - r.x0) / 2.0;
  const double my = r.y0 + (r.y1 - r.y0) / 2.0;
  const ui::Vec2 at = doc::stage_to_screen(c.view, c.origin, pointer);
  std::optional<core::Pt> best;
  float best_d = 0.0f;
  for (const double y : {r.y0, my, r.y1}) {
    for (const double x : {r.x0, mx, r.x1}) {
      // Candidates are computed in the frame's own coordinates and then mapped, so on a rotated
      // box they lie on its real corners and sides.
      const core::Pt q = frame->to_stage.apply({x, y});
      const float d = (doc::stage_to_screen(c.view, c.origin, q) - at).length();
      // On equal distances the earlier candidate stays, because only a smaller distance replaces
      // it.
      if (d <= gestures::pivot_reach_pt && (!best || d < best_d)) {
        best = q;
        best_d = d;
      }
    }
  }
  return best.value_or(pointer);
}

// Moves the running gesture to the pointer without touching the document; the change is made at
// the release. In a frame that dispatched the press it runs right after it, so a quick press and
// release still gets its end point.
void drag_update(CanvasScope& c, const PointerFrame& f, core::Pt pt, bool pressed_now) {
  tools::ToolState& t = c.tools;
  // The handle drag works on the path held in the tool state. Once that path is gone, there is
  // nothing left to drag.
  if (std::holds_alternative<tools::gesture::PenPath>(t.gesture) && !t.pen_path) {
    t.gesture = tools::gesture::Idle{};
    return;
  }
  // Once set, the flag lasts until the next button-down, so dragging back to the start still
  // counts as a drag and not as a click.
  if (f.pointer && !t.moved) {
    if (const auto start = gesture_start(t.gesture)) {
      t.moved =
          (*f.pointer - doc::stage_to_screen(c.view, c.origin, *start)).length() > f.click_distance;
    }
  }
  // In the frame of the press the modifiers are those of the button-down; later frames follow the
  // keys as they are held.
  const bool shift = pressed_now && t.press ? t.press->shift : f.keys.shift;
  const bool alt = pressed_now && t.press ? t.press->alt : f.keys.alt;
  std::visit(
      Overloaded{
          [&](tools::gesture::Stroke& s) {
            // Pen strokes get their samples from pen_input; the mouse moves the system makes from
            // the pen would double them.
            if (s.from_pen) return;
            const double ms = ms_since(s.started);
            for (const ui::Vec2 m : f.moves) {
              const core::Pt q = c.stage_point(m);
              s.samples.push_back(core::PenSample{q.x, q.y, 1.0f, 0.0f, 0.0f, ms});
            }
            // Without move events the pointer position is added only if it is far enough from the
            // last sample, so holding still does not pile up points.
            if (f.moves.empty() && (s.samples.empty() ||
                                    tools::stage_distance({s.samples.back().x, s.samples.back().y},
                                                          pt) > stroke_sample_min_move)) {
              s.samples.push_back(core::PenSample{pt.x, pt.y, 1.0f, 0.0f, 0.0f, ms});
            }
          },
          [&](tools::gesture::ShapeDrag& s) {
            s.current = snap_point_to_guides(c, pt);
            s.constrain = shift;
          },
          [&](tools::gesture::PenPath&) { gestures::pen_handle_drag(t, pt, shift, c.view.zoom); },
          [&](tools::gesture::Marquee& m) { m.current = pt; },
          [&](tools::gesture::ObjectPress& o) {
            // Ignores the small jitter of a click. Once `current` has left the start it goes on
            // following the pointer.
            if (!t.moved && o.current == o.start) return;
            const auto frame = gestures::selection_frame(gestures::selection_query(c.session()),
                                                         c.state.kept_frame);
            o.current = frame ? snapped_move(c, o.start, pt, gestures::frame_bounds(*frame)) : pt;
          },
          [&](tools::gesture::Transform& x) {
            if (!t.moved && x.current == x.start) return;
            const bool move = std::holds_alternative<tools::TransformHandle::Move>(x.handle.kind);
            // Only a move snaps to guides; scaling and rotating handles follow the pointer
            // exactly.
            x.current = move ? snapped_move(c, x.start, pt, x.bounds) : pt;
            x.shift = shift;
            x.alt = alt;
          },
          [&](tools::gesture::PivotDrag& p) {
            // A click on the point must not shift it to a nearby candidate, so until a real drag
            // begins an unchanged pivot stays put.
            if (!t.moved) {
              const auto at = gestures::selection_transform_point(
                  gestures::selection_query(c.session()), c.state.kept_frame, c.state.stored_pivot);
              if (at && *at == p.pivot) return;
            }
            p.pivot = snapped_pivot(c, pt);
          },
          [&](tools::gesture::NodeEdit& n) {
            if (!t.moved && n.current == n.start) return;
            n.current = pt;
          },
          [&](tools::gesture::Pan& p) {
            if (!f.pointer) return;
            // The pan is a screen distance, so the pointer's travel is added as it is, at any
            // zoom.
            c.view.pan += *f.pointer - p.last;
            p.last = *f.pointer;
          },
          [&](tools::gesture::EraseStroke& e) {
            if (e.from_pen) return;
            if (e.points.empty() ||
                tools::stage_distance(e.points.back(), pt) > stroke_sample_min_move)
              e.points.push_back(pt);
          },
          [&](tools::gesture::EraseObjects& e) {
            if (!e.from_pen) erase_along_segment(c, pt);
          },
          [&](tools::gesture::GuideDrag& d) {
            // The wait applies only to an existing guide, which should not shift on a click. One
            // pulled from a ruler follows the pointer at once.
            if (!t.moved && d.initial && d.current.position == d.initial->position) return;
            d.current.position = guide_position(d.current.axis, pt);
          },
          [](auto&) {},
      },
      t.gesture);
}

// The toolkit's cursor by the tool's cursor rule (the Classic workspace puts its own images over
// it).
ui::CursorIcon tool_cursor(tools::ToolKind tool, const tools::Gesture& g) {
  switch (tools::tool_row(tool).cursor) {
    case tools::ToolCursorRule::Select:
    case tools::ToolCursorRule::Subselect:
    case tools::ToolCursorRule::Transform: return ui::CursorIcon::Default;
    case tools::ToolCursorRule::Hand:
      return std::holds_alternative<tools::gesture::Pan>(g) ? ui::CursorIcon::Grabbing
                                                            : ui::CursorIcon::Grab;
    case tools::ToolCursorRule::Zoom: return ui::CursorIcon::ZoomIn;
    case tools::ToolCursorRule::Ring:
    case tools::ToolCursorRule::EraserRing:
    case tools::ToolCursorRule::Pen:
    case tools::ToolCursorRule::Crosshair:
    case tools::ToolCursorRule::Bucket:
    case tools::ToolCursorRule::Dropper: return ui::CursorIcon::Crosshair;
  }
  return ui::CursorIcon::Crosshair;
}

}  // namespace

// Handles one frame of pointer input from the wheel to the cursor. Each step that uses the press
// clears press_at or makes the gesture non-idle, and the later steps test both, so one press has
// one effect; the order of the steps is therefore their priority.
void canvas_pointer_press(CanvasScope& c, const PointerFrame& f) {
  tools::ToolState& t = c.tools;
  // 1. Wheel and pinch.
  if (f.hovered && f.pointer) {
    // A pinch wins over a scroll in the same frame. It zooms about the pointer, so the place under
    // it stays put.
    if (std::abs(f.zoom - 1.0f) > pinch_min) {
      doc::zoom_about_point(c.view, c.origin, *f.pointer, f.zoom);
    } else if (f.scroll.x != 0.0f || f.scroll.y != 0.0f) {
      c.view.pan += f.scroll;
    }
  }
  // 2-3. The press context and what blocks the press.
  const bool ctrl = f.keys.ctrl || f.keys.command;
  // The tool under the keys held right now. It serves the cursor and fills in when there is no
  // press context; an ongoing press uses the tool stored with it.
  const tools::ToolKind live_tool = tools::effective_tool(t, ctrl, f.keys.alt);
  if (f.primary_went_down) {
    t.press = tools::PressContext{live_tool,    f.keys.alt,     f.keys.ctrl,
                                  f.keys.shift, f.keys.mac_cmd, f.keys.command};
    const bool just_back =
        c.fc.canvas_back_at && f.time - *c.fc.canvas_back_at <= canvas_back_guard_secs;
    // Decided once per button-down and kept for the whole press, so a press that closes a pop-up
    // or belongs to the pen stays without effect until the button goes down again.
    t.pen_pressing = c.fc.popup_open || just_back || t.pen_claims_press;
    t.moved = false;
    t.press_taken = false;
  }
  // 4. One press per button-down: the press event, else the drag start or the click.
  t.pending_press = f.pending_press;
  std::optional<ui::Vec2> press_at;
  // press_taken stops a second dispatch when the drag start or the click of the same press is
  // reported in a later frame.
  if (!t.press_taken && (f.pending_press || f.drag_started || f.clicked)) {
    press_at = t.pending_press ? t.pending_press : (f.press_origin ? f.press_origin : f.pointer);
    t.pending_press.reset();
    t.press_taken = true;
  }
  // 5. A press on a ruler pulls a guide instead: at the ruler's drag start, or, failing that, at a
  // release inside the stage area. The ruler is remembered from the button-down to the release.
  const ui::Id ruler_id = ui::make_id(ruler_press_id);
  // The memory's answer is an optional around an optional; a missing entry and an empty one both
  // come out as no ruler.
  std::optional<core::GuideAxis> ruler_press =
      c.fc.ui.memory().get<std::optional<core::GuideAxis>>(ruler_id).value_or(std::nullopt);
  if (f.primary_went_down) {
    ruler_press.reset();
    const std::optional<ui::Vec2> at = f.went_down_at ? f.went_down_at : f.pointer;
    if (f.rulers && at) {
      if (f.rulers->horizontal.contains(*at)) ruler_press = core::GuideAxis::Horizontal;
      if (f.rulers->vertical.contains(*at)) ruler_press = core::GuideAxis::Vertical;
    }
  }
  // A gesture already running, such as a pen stroke, keeps a ruler press from pulling a guide.
  if (ruler_press && !tools::gesture_idle(t.gesture)) ruler_press.reset();
  if (ruler_press && !t.pen_pressing) {
    // After a drag start the guide begins at the pointer; with a release alone it begins where the
    // button came up.
    const bool dragged = f.rulers && f.rulers->drag_started;
    const bool released_inside = !dragged && f.release && f.area.contains(*f.release);
    if (dragged || released_inside) {
      new_guide_press(c, *ruler_press, dragged ? c.fc.ui.pointer_pos() : f.release);
      ruler_press.reset();
    }
  }
  // Cleared only after the step above, which may still need the remembered ruler in the frame of
  // the release.
  if (f.release || !f.primary_down) ruler_press.reset();
  c.fc.ui.memory().insert(ruler_id, ruler_press);
  // 6. The double-click. The toolkit reports it with the click of the second release, after the
  // press of that button-down was dispatched: the click is the double-click's press, and an
  // action taken ends the gesture the button-down started.
  if (f.clicked && f.double_clicked && !t.pen_pressing) {
    // The press may have been dispatched in an earlier frame, so press_at can be empty here; the
    // release point is then the best position for the click.
    const std::optional<ui::Vec2> at = press_at ? press_at : (f.release ? f.release : f.pointer);
    const tools::ToolKind tool = t.press ? t.press->tool : live_tool;
    if (at && double_click(c, tool, c.stage_point(*at))) {
      // Clearing the press keeps the steps below from handling the same click again.
      press_at.reset();
      t.gesture = tools::gesture::Idle{};
    }
  }
  // 7. A pending motion-path pick takes a dispatched press.
  if (press_at && t.motion_path_pick && tools::gesture_idle(t.gesture) && !t.pen_pressing) {
    // Copied before the pick is cleared, since the call still needs it. Clearing first makes the
    // pick last for one press, whatever comes of it.
    const tools::MotionPathPick pick = *t.motion_path_pick;
    t.motion_path_pick.reset();
    motion_path_pick_press(c, pick, c.stage_point(*press_at));
    press_at.reset();
  }
  // 8. A guide under the press, else 9. the tool.
  if (press_at && tools::gesture_idle(t.gesture) && !t.pen_pressing) {
    const tools::ToolKind tool = t.press ? t.press->tool : live_tool;
    if (!guide_press(c, tool, c.stage_point(*press_at))) {
      dispatch_press(c, f, *press_at, f.drag_started || f.pending_press.has_value());
    }
  }
  // Drag updates while the button is held, in the press's frame and in the release's.
  const bool pressed_now = press_at.has_value();
  // A button that is up without a release event also ends the gesture, as when the event was
  // missed. A press dispatched in this very frame is exempt, because its click may be reported
  // with the button already up.
  const bool releases = f.release.has_value() || (!f.primary_down && !pressed_now);
  if (!tools::gesture_idle(t.gesture) && (pressed_now || f.primary_down || f.release)) {
    // When press and release fall into one frame, the gesture ends where the button came up and
    // not where the pointer went afterwards.
    const std::optional<ui::Vec2> at = pressed_now && f.release ? f.release : f.pointer;
    if (at) drag_update(c, f, c.stage_point(*at), pressed_now);
  }
  // The release.
  if (releases && !tools::gesture_idle(t.gesture) && !pen_started(t.gesture)) {
    // Pan has already changed the view while dragging, so it has nothing to commit.
    if (std::holds_alternative<tools::gesture::Pan>(t.gesture)) {
      t.gesture = tools::gesture::Idle{};
    } else if (std::holds_alternative<tools::gesture::GuideDrag>(t.gesture)) {
      guide_release(c, f);
    } else {
      canvas_pointer_release(c, f.clicked && f.double_clicked);
    }
  }
  // The Pen's double-click arrives with the release click of its second press.
  if (f.clicked && f.double_clicked && !t.pen_pressing && t.press &&
      t.press->tool == tools::ToolKind::Pen && tools::gesture_idle(t.gesture)) {
    const std::optional<ui::Vec2> at = f.press_origin ? f.press_origin : f.pointer;
    if (at) pen_press(c, c.stage_point(*at), t.press->shift, false, true);
  }
  // 10. The cursor: across a guide being dragged or under the pointer, else the tool's.
  if (!f.hovered && tools::gesture_idle(t.gesture)) return;
  std::optional<core::GuideAxis> across;
  if (const auto* g = std::get_if<tools::gesture::GuideDrag>(&t.gesture)) {
    across = g->current.axis;
  } else if (f.hovered && f.pointer && tools::gesture_idle(t.gesture)) {
    // Uses the same test as guide_press, so the resize cursor appears where a press would take
    // hold of the guide.
    if (const auto guide = guide_at_pointer(c, live_tool, c.stage_point(*f.pointer)))
      across = guide->axis;
  }
  if (across) {
    // The arrows show the direction of travel: a vertical guide moves sideways, a horizontal one
    // up and down.
    c.fc.ui.cursors().set_icon(*across == core::GuideAxis::Vertical
                                   ? ui::CursorIcon::ResizeHorizontal
                                   : ui::CursorIcon::ResizeVertical);
  } else {
    c.fc.ui.cursors().set_icon(tool_cursor(live_tool, t.gesture));
  }
}

}  // namespace kinu::app::canvas
