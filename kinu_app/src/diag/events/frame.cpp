// The per-frame diagnostics events, in their fixed order within a frame.
#include "diag/events/frame.hpp"

#include <cmath>
#include <limits>
#include <variant>

#include "diag/recorder.hpp"
#include "doc/stage_view.hpp"
#include "prefs/value_tree.hpp"
#include "text.hpp"

namespace kinu::app::diag::events {
namespace json = core::json;

namespace {

// Turns a frame's state into diagnostics records by comparing it with what the last records said.
// diag_frame announces new documents first, so that an id is introduced before other events refer
// to it, then writes the changed values, then the frame's input, and last flushes on a timer.
// DiagFrameState carries the written values from frame to frame; a branch that writes a value must
// also store it, or the same record would come again on every frame. Pointer records hold both the
// screen point and its place on the active document's stage.
json::Value object() { return json::Value{json::Value::Object{}}; }

// All four edges count as inside, so on a canvas from 0 to 100 the point x = 100 is still on it.
// Without a canvas no point is.
bool on_canvas(const std::optional<ui::ScreenRect>& rect, ui::Vec2 p) {
  return rect && rect->min.x <= p.x && p.x <= rect->max.x && rect->min.y <= p.y &&
         p.y <= rect->max.y;
}

// A point of 32-bit coordinates, each widened as it is.
json::Value vec_json(ui::Vec2 p) {
  return json::Value(json::Value::Array{prefs::field_value(p.x), prefs::field_value(p.y)});
}

// The canvas's top left corner anchors the conversion. The result is null while there is no
// canvas, which can happen for a release that ends a press after the canvas is gone.
json::Value stage_json(const FrameFacts& f, ui::Vec2 p) {
  if (!f.canvas_rect) return json::Value(nullptr);
  const doc::DocSession& s = (*f.docs)[f.active];
  const core::Pt at = doc::screen_to_stage(s.view, f.canvas_rect->min, p);
  return diag_point_json(at.x, at.y);
}

std::string_view button_name(ui::PointerButton b) {
  switch (b) {
    case ui::PointerButton::Primary: return "Primary";
    case ui::PointerButton::Secondary: return "Secondary";
    case ui::PointerButton::Middle: return "Middle";
    case ui::PointerButton::Extra1: return "Extra1";
    case ui::PointerButton::Extra2: return "Extra2";
  }
  // Reached only by a value outside the enumerators.
  return "Primary";
}

// Called once per session id, so the fingerprint, size and rate are those of the moment the
// document was first seen, not of later edits.
void announce_doc(const doc::DocSession& s) {
  const core::Document& doc = s.history.document();
  json::Value p = object();
  p.insert("doc", s.session_id);
  p.insert("name", doc.name);
  json::Value file(nullptr);
  if (s.file_path && s.file_path->has_filename())
    file = core::lossy_utf8(s.file_path->filename().native());
  p.insert("file", std::move(file));
  // Both stacks must be empty: a document that was edited and then fully undone still has redo
  // steps and is not pristine.
  p.insert("pristine_new",
           !s.file_path && s.history.undo_steps().empty() && s.history.redo_steps().empty());
  p.insert("stage", json::Value(json::Value::Array{json::Value(doc.stage.width),
                                                   json::Value(doc.stage.height)}));
  p.insert("fps", json::Value(json::Value::Array{json::Value(doc.stage.fps.num),
                                                 json::Value(doc.stage.fps.den)}));
  p.insert("fp", doc.fingerprint());
  diag_record("doc", std::move(p));
}

void input_events(const FrameFacts& f, DiagFrameState& state) {
  for (const ui::Event& event : f.input->events) {
    // Clipboard commands come as event kinds of their own. They are written in the form of key
    // presses, with no matching release and no modifiers.
    if (std::holds_alternative<ui::CopyEvent>(event) ||
        std::holds_alternative<ui::CutEvent>(event) ||
        std::holds_alternative<ui::PasteEvent>(event)) {
      // While a text field has the focus, neither these nor the plain keys below are recorded,
      // which keeps typed text out of the recording.
      if (f.text_focus) continue;
      json::Value p = object();
      p.insert("key", std::holds_alternative<ui::CopyEvent>(event)  ? "Copy"
                      : std::holds_alternative<ui::CutEvent>(event) ? "Cut"
                                                                    : "Paste");
      p.insert("down", true);
      diag_record("key", std::move(p));
    } else if (const auto* key = std::get_if<ui::KeyEvent>(&event)) {
      if (f.text_focus) continue;
      json::Value p = object();
      p.insert("key", ui::key_name(key->key));
      p.insert("down", key->pressed);
      p.insert("repeat", key->repeat);
      p.insert("mods", modifiers_text(key->modifiers));
      diag_record("key", std::move(p));
    } else if (const auto* moved = std::get_if<ui::PointerMovedEvent>(&event)) {
      const char* phase = nullptr;
      // During a press every move is written, even off the canvas and without a rate limit, so
      // that the whole gesture can be followed. Otherwise only moves over the canvas count, and
      // they are thinned: after a hover written at 0 ms, one at 150 ms is dropped and one at 200
      // ms is written.
      if (state.pointer_down) {
        phase = "move";
      } else if (on_canvas(f.canvas_rect, moved->pos) &&
                 (!state.last_hover_at || (f.now >= *state.last_hover_at &&
                                           f.now - *state.last_hover_at >= hover_interval))) {
        state.last_hover_at = f.now;
        phase = "hover";
      }
      if (phase == nullptr) continue;
      json::Value p = object();
      p.insert("phase", phase);
      p.insert("screen", vec_json(moved->pos));
      p.insert("at", stage_json(f, moved->pos));
      diag_record("pointer", std::move(p));
    } else if (const auto* button = std::get_if<ui::PointerButtonEvent>(&event)) {
      // On the canvas both presses and releases count. Off it only a release that ends a tracked
      // press does, so a drag let go outside still gets its "up", while clicks on panels are left
      // out.
      if (on_canvas(f.canvas_rect, button->pos)) {
        state.pointer_down = button->pressed;
      } else if (state.pointer_down && !button->pressed) {
        state.pointer_down = false;
      } else {
        continue;
      }
      json::Value p = object();
      p.insert("phase", button->pressed ? "down" : "up");
      p.insert("button", button_name(button->button));
      p.insert("screen", vec_json(button->pos));
      p.insert("at", stage_json(f, button->pos));
      p.insert("mods", modifiers_text(button->modifiers));
      diag_record("pointer", std::move(p));
    }
  }
}

}  // namespace

std::int64_t zoom_milli(double zoom) {
  const double scaled = std::round(zoom * 1000.0);
  // NaN fails both comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(scaled)) return 0;
  // The limit lies just under 2^63, about 9.223e18. Casting a double beyond the integer's range is
  // undefined, so large values and the infinities stop here. An ordinary zoom of 0.0625 gives 62.5
  // and rounds to 63.
  if (scaled >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (scaled <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(scaled);
}

// `active` must be a valid index into the documents; it is used unchecked.
void diag_frame(const FrameFacts& f, DiagFrameState& state) {
  const std::vector<doc::DocSession>& docs = *f.docs;
  for (const doc::DocSession& s : docs) {
    // The insertion reports true only for an id not yet in the set, which makes this the once-only
    // test.
    if (state.announced_docs.insert(s.session_id).second) announce_doc(s);
  }
  const doc::DocSession& active = docs[f.active];
  // An empty optional differs from every value, so a fresh state writes this event, and those
  // below, on its first frame.
  if (state.last_active_doc != active.session_id) {
    state.last_active_doc = active.session_id;
    json::Value p = object();
    p.insert("doc", active.session_id);
    diag_record("active_doc", std::move(p));
  }
  if (state.last_tool != f.tool) {
    json::Value p = object();
    p.insert("tool", f.tool);
    // The record needs the previous tool, so last_tool is replaced only after it is written; the
    // first event has null here.
    p.insert("from", state.last_tool ? json::Value(*state.last_tool) : json::Value(nullptr));
    diag_record("tool", std::move(p));
    // The facts hold only a view of the name, so an owned copy is kept for the next frame.
    state.last_tool = std::string(f.tool);
  }
  if (state.last_workspace != f.workspace) {
    json::Value p = object();
    p.insert("workspace", f.workspace);
    diag_record("workspace", std::move(p));
    state.last_workspace = std::string(f.workspace);
  }
  // The document id is part of the key, so switching between two documents with equal selections
  // still writes the event.
  SelectionKey selection{active.session_id, active.selection};
  if (state.last_selection != selection) {
    json::Value p = object();
    p.insert("doc", active.session_id);
    json::Value::Array ids;
    for (const core::ElementId id : active.selection) ids.push_back(json::Value(id.value));
    p.insert("ids", json::Value(std::move(ids)));
    json::Value node(nullptr);
    if (active.node_selection) {
      node = json::Value(json::Value::Array{json::Value(active.node_selection->first.value),
                                            json::Value(active.node_selection->second)});
    }
    p.insert("node", std::move(node));
    diag_record("selection", std::move(p));
    state.last_selection = std::move(selection);
  }
  PlaceKey place{active.session_id, doc::timeline_debug_text(active.edit_context),
                 active.current_frame, active.active_layer_id};
  if (state.last_place != place) {
    json::Value p = object();
    p.insert("doc", active.session_id);
    p.insert("tl", place.tl);
    // Written counting from 1, so frame 0 becomes 1. Widening before the addition keeps the
    // largest 32-bit frame from wrapping to 0.
    p.insert("frame", static_cast<std::uint64_t>(place.frame) + 1);
    p.insert("layer", place.layer ? json::Value(place.layer->value) : json::Value(nullptr));
    diag_record("place", std::move(p));
    state.last_place = std::move(place);
  }
  // Compared in thousandths, so a drift from 1.0 to 1.0001 stays at 1000 and writes nothing. Pan
  // and rotation are only carried along; changing them alone does not cause an event.
  const std::int64_t zoom = zoom_milli(active.view.zoom);
  if (state.last_zoom_milli != zoom) {
    state.last_zoom_milli = zoom;
    json::Value p = object();
    p.insert("zoom", prefs::field_value(active.view.zoom));
    p.insert("pan", vec_json(active.view.pan));
    p.insert("rotation", prefs::field_value(active.view.rotation));
    diag_record("view", std::move(p));
  }
  if (state.last_drag != f.drag) {
    json::Value p = object();
    p.insert("drag", f.drag);
    diag_record("drag", std::move(p));
    state.last_drag = std::string(f.drag);
  }
  const std::string mods = modifiers_text(f.input->modifiers);
  if (state.last_modifiers != mods) {
    json::Value p = object();
    p.insert("mods", mods);
    diag_record("modifiers", std::move(p));
    state.last_modifiers = mods;
  }
  input_events(f, state);
  // The first frame flushes at once, and later ones when a full interval has passed, however many
  // events were written in between.
  if (!state.last_flush_at ||
      (f.now >= *state.last_flush_at && f.now - *state.last_flush_at >= flush_interval)) {
    state.last_flush_at = f.now;
    diag_flush();
  }
}

}  // namespace kinu::app::diag::events
