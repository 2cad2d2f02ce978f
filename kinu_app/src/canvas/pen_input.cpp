// The pen samples of one canvas pass.
#include "canvas/pen_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/pointer.hpp"
#include "diag/recorder.hpp"
#include "feature/outbox.hpp"
#include "json.hpp"
#include "notices/notices.hpp"
#include "prefs/prefs.hpp"
#include "prefs/value_tree.hpp"
#include "tools/canvas_geometry.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"

namespace kinu::app::canvas {
namespace {

namespace phase = pointers::pen_phase;
using core::json::Value;

// Rounds each coordinate to three decimals so that the recording stays compact: 12.34567 is scaled
// to 12345.67, rounded to 12346 and written as 12.346.
Value rounded_point(core::Pt p) {
  const auto r = [](double v) { return prefs::field_value(std::round(v * 1000.0) / 1000.0); };
  return Value(Value::Array{r(p.x), r(p.y)});
}

// Returns before building anything unless a recording runs, so a normal pass pays one test per
// sample. Pressure, tilt and rotation that the pen did not report are written as null, which keeps
// them apart from a reported zero.
void record_sample(const pointers::RawPenSample& s, core::Pt at) {
  if (!diag::diag_is_recording()) return;
  Value payload{Value::Object{}};
  payload.insert("phase", Value(pen_phase_name(s.phase)));
  payload.insert("at", rounded_point(at));
  payload.insert("pressure", s.pressure ? prefs::field_value(*s.pressure) : Value(nullptr));
  payload.insert("tilt", s.tilt ? Value(Value::Array{prefs::field_value(s.tilt->first),
                                                     prefs::field_value(s.tilt->second)})
                                : Value(nullptr));
  payload.insert("rotation", s.rotation ? prefs::field_value(*s.rotation) : Value(nullptr));
  payload.insert("eraser", Value(s.eraser));
  payload.insert("barrel", Value(s.barrel));
  payload.insert("inverted", Value(s.inverted));
  payload.insert("pen_t", prefs::field_value(s.time));
  diag::diag_record("pen", std::move(payload));
}

// A touch-down: ends a pen gesture whose lift was missed, then passes the gates a contact must
// pass before it starts a stroke. Claims the press for a contact of the eraser end with a tool
// that does not draw, so that the system's press of the same contact does not act as a mouse press.
void touch_down(CanvasScope& c, const pointers::RawPenSample& s, ui::Vec2 window_point, core::Pt at,
                ui::ScreenRect area) {
  const feature::FeatureContext& fc = c.fc;
  tools::ToolState& tools = c.tools;
  // Committed before the gates below, so even a barrel-button contact, which starts nothing
  // itself, closes the stroke left over from the previous contact.
  if (pen_started(tools.gesture)) canvas_pointer_release(c);
  tools.pen_claims_press = false;
  if (s.barrel) return;
  const bool eraser_end = s.eraser || s.inverted;
  const ui::Modifiers& keys = fc.ui.input().modifiers;
  const tools::ToolKind eff = tools::effective_tool(tools, keys.ctrl || keys.command, keys.alt);
  // The eraser end draws with whatever tool is chosen, but only while no modifier swaps that tool:
  // with Selection and no keys, eff equals tools.tool and the contact erases. If a held key
  // changes eff, eff itself must be a freehand tool.
  const bool draws = tools::is_freehand_tool(eff) || (eraser_end && eff == tools.tool);
  if (!draws) return;
  if (!area.contains(window_point)) return;
  const std::optional<ui::AreaLayer> over = fc.ui.areas().layer_at(window_point);
  if (over && over->order != ui::Order::Background) return;
  if (fc.popup_open) ui::close_all_popups();
  // Set before the last gates, so a contact refused by them still keeps its system press from
  // acting. canvas_pointer_press reads the flag at the button-down and turns it into pen_pressing.
  if (!tools::is_freehand_tool(tools.tool)) tools.pen_claims_press = true;
  const bool just_back =
      fc.canvas_back_at && fc.ui.time() <= *fc.canvas_back_at + canvas_back_guard_secs;
  if (!tools::gesture_idle(tools.gesture) || fc.popup_open || just_back) return;
  const float pressure = s.pressure.value_or(1.0f);
  const float tilt_x = s.tilt ? s.tilt->first : 0.0f;
  const float tilt_y = s.tilt ? s.tilt->second : 0.0f;
  // The eraser end erases for this stroke while the tool panel keeps its tool.
  const tools::ToolKind kept = tools.tool;
  // begin_freehand_stroke reads the tool from the tool state rather than from a parameter, so the
  // swap has to surround the call. The line after the call restores the kept tool even when the
  // stroke was refused.
  if (eraser_end) tools.tool = tools::ToolKind::Eraser;
  begin_freehand_stroke(c, at, pressure, tilt_x, tilt_y, s.time, true, eraser_end);
  tools.tool = kept;
}

// Feeds a move or a lift to whichever freehand gesture is running; any other gesture ignores it.
// On a lift the last point goes in first and the release follows, because the release commits what
// the gesture holds at that moment.
void extend(CanvasScope& c, const pointers::RawPenSample& s, core::Pt at) {
  tools::ToolState& tools = c.tools;
  const bool lift = s.phase == phase::lift;
  if (auto* stroke = std::get_if<tools::gesture::Stroke>(&tools.gesture)) {
    if (!stroke->from_pen) return;
    if (lift && !stroke->samples.empty()) {
      const core::PenSample& last = stroke->samples.back();
      // A lift almost on top of the last sample ends the stroke without adding a point: from (10,
      // 10) to (10.005, 10) is 0.005, within the 0.01 limit. The return is needed because the
      // release has already replaced the gesture that `stroke` points into.
      if (tools::stage_distance({last.x, last.y}, at) <= pen_sample_min_move) {
        canvas_pointer_release(c);
        return;
      }
    }
    stroke->samples.push_back(stroke_sample(s, at, *stroke));
    if (lift) canvas_pointer_release(c);
  } else if (auto* erase = std::get_if<tools::gesture::EraseStroke>(&tools.gesture)) {
    if (erase->points.empty() ||
        tools::stage_distance(erase->points.back(), at) > pen_sample_min_move)
      erase->points.push_back(at);
    if (lift) canvas_pointer_release(c);
  } else if (std::holds_alternative<tools::gesture::EraseObjects>(tools.gesture)) {
    // No minimum distance is needed here: the call tests the stretch from the previous point and
    // moves that point on by itself.
    erase_along_segment(c, at);
    if (lift) canvas_pointer_release(c);
  }
}

void capture_lost(const feature::FeatureContext& fc, tools::ToolState& tools, bool touched_down) {
  // Nothing of the gesture is committed.
  tools.pending_press.reset();
  // Stops the press steps of canvas_pointer_press until the next button-down computes the flag
  // anew.
  tools.pen_pressing = true;
  // When the touch-down came in this same batch, its button-down may still be handled afterwards
  // and would recompute pen_pressing. The claim is part of that computation, so the press stays
  // blocked.
  if (touched_down) tools.pen_claims_press = true;
  // The text depends on the kind of gesture, so it is fetched before the gesture is set to Idle
  // below.
  if (const std::optional<std::string_view> text = capture_loss_notice(tools.gesture)) {
    fc.out.notice(notices::NoticeLevel::Warn, std::string(*text));
  }
  // Dropping a PenPath gesture ends only the handle drag: the placed node and the path stay.
  tools.gesture = tools::gesture::Idle{};
}

}  // namespace

std::string_view pen_phase_name(std::uint8_t p) {
  // Indexed by the numeric phase, so the order of the names must follow the values in pen_phase.
  static constexpr std::array<std::string_view, 7> names{"Hover",  "Down",       "Move",    "Up",
                                                         "Cancel", "ButtonDown", "ButtonUp"};
  return p < names.size() ? names[p] : names[0];
}

ui::Vec2 pen_window_point(const pointers::RawPenSample& sample, float pixels_per_point) {
  // The floor keeps a zero or tiny scale from causing a division by zero. With 1.5 pixels per
  // point, a sample at pixel 300 lands at point 200.
  const double ppp = std::max(static_cast<double>(pixels_per_point), 0.01);
  return {static_cast<float>(sample.x / ppp), static_cast<float>(sample.y / ppp)};
}

core::PenSample stroke_sample(const pointers::RawPenSample& sample, core::Pt at,
                              const tools::gesture::Stroke& stroke) {
  core::PenSample out;
  out.x = at.x;
  out.y = at.y;
  out.pressure = sample.pressure.value_or(1.0f);
  // Covers a lift that reports zero pressure, which would otherwise taper the stroke's end to
  // nothing. Written as a negated comparison, it also catches a value that is not a number.
  if (sample.phase == phase::lift && !(out.pressure > 0) && !stroke.samples.empty()) {
    out.pressure = stroke.samples.back().pressure;
  }
  if (sample.tilt) {
    out.tilt_x = sample.tilt->first;
    out.tilt_y = sample.tilt->second;
  }
  // Converts seconds to milliseconds: a sample at 2.35 in a stroke whose first sample came at 2.10
  // gets 250.
  out.t_ms = (sample.time - stroke.pen_t0) * 1000.0;
  return out;
}

std::optional<std::string_view> capture_loss_notice(const tools::Gesture& g) {
  if (tools::gesture_idle(g)) return std::nullopt;
  if (const auto* stroke = std::get_if<tools::gesture::Stroke>(&g);
      stroke != nullptr && stroke->from_pen) {
    const auto* raster = std::get_if<tools::stroke_brush::Raster>(&stroke->brush);
    // A stroke erases either because it began with the eraser end or because its raster brush has
    // the erase flag, as with the Eraser tool on a raster layer. The notice must name the right
    // one of the two outcomes.
    const bool erasing = stroke->eraser_end || (raster != nullptr && raster->brush.erase);
    if (!erasing) return "Stroke cancelled by the system (pen capture lost); nothing was drawn.";
    return "Eraser stroke cancelled by the system (pen capture lost); nothing was erased.";
  }
  const auto* erase = std::get_if<tools::gesture::EraseStroke>(&g);
  const auto* objects = std::get_if<tools::gesture::EraseObjects>(&g);
  if ((erase != nullptr && erase->from_pen) || (objects != nullptr && objects->from_pen)) {
    return "Eraser stroke cancelled by the system (pen capture lost); nothing was erased.";
  }
  if (std::holds_alternative<tools::gesture::PenPath>(g)) {
    return "Pen point cut short by the system (pen capture lost). The point stays: Backspace removes it.";
  }
  return "Drag cancelled by the system (pen capture lost); nothing changed.";
}

void pen_input(CanvasScope& c, ui::ScreenRect area) {
  // The queue is emptied before anything else, so samples do not pile up for a later pass.
  const std::vector<pointers::RawPenSample> samples = pointers::pen_queue_drain();
  if (samples.empty()) return;
  // Stamped for any sample, hovering included; dispatch_press compares it with the pen lockout to
  // refuse a mouse stroke close to pen input.
  c.tools.last_pen_input = std::chrono::steady_clock::now();
  const float ppp = c.fc.ui.pixels_per_point();
  // Lives for the whole batch, so a cancel can tell whether the contact it ends began in this
  // pass.
  bool touched_down = false;
  for (const pointers::RawPenSample& s : samples) {
    const ui::Vec2 window_point = pen_window_point(s, ppp);
    // Against the view of this frame: the document active now.
    const core::Pt at = c.stage_point(window_point);
    record_sample(s, at);
    switch (s.phase) {
      case phase::down:
        touched_down = true;
        touch_down(c, s, window_point, at, area);
        break;
      case phase::move:
      case phase::lift: extend(c, s, at); break;
      case phase::cancel: capture_lost(c.fc, c.tools, touched_down); break;
      // Hover and the button phases are recorded above but do not change a gesture.
      default: break;
    }
  }
  // Pen input keeps frames coming while the pen moves.
  c.fc.ui.request_repaint();
}

}  // namespace kinu::app::canvas
