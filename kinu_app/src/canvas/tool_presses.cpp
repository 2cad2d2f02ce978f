// The press tools of the canvas: Pen, paint bucket, eyedropper and new guides.
#include "canvas/tool_presses.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "doc/stage_clip.hpp"
#include "eval.hpp"
#include "feature/outbox.hpp"
#include "gestures/guide_snap.hpp"
#include "gestures/selection_frame.hpp"
#include "prefs/prefs.hpp"
#include "region.hpp"

namespace kinu::app::canvas {

namespace {

// The colour a paint shows the eyedropper: a solid colour, a gradient's first stop, or opaque
// black for a gradient without stops.
core::Rgba8 paint_colour(const core::Paint& paint) {
  constexpr core::Rgba8 black{0, 0, 0, 255};
  return std::visit(
      [&](const auto& p) -> core::Rgba8 {
        using P = std::remove_cvref_t<decltype(p)>;
        // Every alternative other than a solid colour must have a list of stops, so a new paint
        // kind without one fails to compile here. The colour comes back with its own alpha.
        if constexpr (std::is_same_v<P, core::Paint::Solid>) {
          return p.color;
        } else {
          return p.stops.empty() ? black : p.stops.front().color;
        }
      },
      paint.kind);
}

// A stage coordinate as a pixel index: rounded down, not a number as 0, saturated to the range.
std::int32_t pixel_index(double v) {
  // NaN has to go first: it fails both range comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return 0;
  // Rounding down rather than towards zero keeps points left of or above the origin out of pixel
  // 0: −0.5 becomes −1, while 0.5 becomes 0.
  const double f = std::floor(v);
  // The range is tested while the value is still a double, because casting one that does not fit
  // in 32 bits is undefined.
  if (f <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (f >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(f);
}

// Both kinds of bucket fill attach this, so a fill that succeeds removes the error notices left by
// earlier refused ones. It finds them by the code that the fills set as their refusal code.
feature::effect::AppliedFollowUp clear_bucket_errors() {
  return [](const doc::DocSession&, const core::ApplyOutcome&, feature::Outbox& out) {
    out.drop_notices(notices::NoticeLevel::Error, notices::NoticeCode::PaintBucketRefusal);
  };
}

}  // namespace

void post_pen_outcome(feature::Outbox& out, gestures::PenOutcome outcome) {
  // Notices go out even when the outcome carries no path to add.
  for (gestures::PenNotice& n : outcome.notices) out.notice(n.level, std::move(n.text));
  if (!outcome.add) return;
  gestures::PenPathAdd add = std::move(*outcome.add);
  feature::effect::Apply posted{std::move(add.command)};
  posted.session_id = add.session;
  posted.refusal_prefix = gestures::pen_failed_prefix;
  // The values are captured by copy or move because the callback runs after this function's locals
  // are gone.
  posted.on_applied = [tl = add.tl, layer = add.layer, frame = add.frame, elements = add.elements,
                       nodes = add.nodes, reason = std::move(add.reason)](const doc::DocSession& s,
                                                                          const core::ApplyOutcome&,
                                                                          feature::Outbox& more) {
    // The selection changes only if the session still shows the timeline, layer and frame the path
    // was added to; otherwise the path is added but not selected.
    if (s.edit_context == tl && s.active_layer_id == layer && s.current_frame == frame) {
      // The ids are worked out from the document's next id and the number of elements, so this
      // relies on the path being the newest thing created.
      more.select_in(s.session_id, doc::last_created_ids(s.history.document().next_id, elements));
    }
    if (reason) more.notice(notices::NoticeLevel::Info, gestures::pen_reason_text(nodes, *reason));
  };
  out.apply_with(std::move(posted));
}

void pen_press(CanvasScope& c, core::Pt at, bool shift, bool drag, bool double_click) {
  // The node is placed at the snapped point, while the raw point is kept for the gesture's start
  // below.
  const gestures::PenPress press{snap_point_to_guides(c, at), shift, drag, double_click};
  post_pen_outcome(c.fc.out,
                   gestures::pen_add_node(c.tools, c.session(), press, c.view.zoom, prefs_of(c)));
  // A click is told from a drag by where the button went down, not by the snapped point.
  if (auto* g = std::get_if<tools::gesture::PenPath>(&c.tools.gesture)) g->start = at;
}

void paint_bucket_press(CanvasScope& c, core::Pt at) {
  const doc::DocSession& s = c.session();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  const prefs::Prefs& prefs = prefs_of(c);
  if (layer->kind == core::LayerKind::Raster) {
    feature::effect::Apply posted{core::Command::RasterFill{
        s.edit_context, layer->id, s.current_frame, at, prefs.fill_color, prefs.bucket_tolerance}};
    posted.on_applied = clear_bucket_errors();
    posted.refusal_code = notices::NoticeCode::PaintBucketRefusal;
    c.fc.out.apply_with(std::move(posted));
    return;
  }
  // Markers of an earlier leak go before the new attempt, so they stay away unless this fill leaks
  // too.
  c.tools.gap_markers.reset();
  // Kept as a named value because it is used twice: as the command, and by the refusal callback to
  // repeat the search with the same arguments.
  core::Command::FillRegion fill{s.edit_context,
                                 layer->id,
                                 s.current_frame,
                                 at,
                                 core::Paint{core::Paint::Solid{prefs.fill_color}},
                                 prefs.bucket_gap,
                                 prefs.bucket_sample};
  feature::effect::Apply posted{fill};
  posted.on_applied = clear_bucket_errors();
  posted.refusal_code = notices::NoticeCode::PaintBucketRefusal;
  // The command's refusal names the leak; the search once more says where the gaps are.
  posted.on_refused = [tools = &c.tools, fill](const doc::DocSession& after, feature::Outbox&) {
    const auto found = core::fill_bucket(after.history.document(), fill.tl, fill.layer, fill.frame,
                                         fill.at, fill.gap, fill.sample, fill.paint);
    if (found || found.error().kind != core::BucketError::Kind::Leak || found.error().marks.empty())
      return;
    // The markers carry the session, timeline and revision of the document that was searched.
    tools->gap_markers = tools::GapMarkers{after.session_id, after.edit_context,
                                           after.history.revision(), found.error().marks};
  };
  c.fc.out.apply_with(std::move(posted));
}

void eyedropper_pick(CanvasScope& c, core::Pt at) {
  const doc::DocSession& s = c.session();
  const core::Layer* active = s.active_layer();
  if (active != nullptr && active->kind == core::LayerKind::Raster) {
    if (const auto key = active->keyframe_at(s.current_frame)) {
      const std::int32_t x = pixel_index(at.x);
      const std::int32_t y = pixel_index(at.y);
      for (const core::SharedElement& e : key->key->elements) {
        const auto* raster = std::get_if<core::Raw>(&e->type);
        if (raster == nullptr) continue;
        const core::Rgba8 px = core::raster_pixel(*raster, x, y);
        // A fully transparent pixel lets the next raster element answer. If none has a visible
        // pixel, the pick goes on to the element search below.
        if (px.a == 0) continue;
        // The pick is always opaque: a pixel of 200, 40, 10 with alpha 128 gives 200, 40, 10 with
        // alpha 255.
        const core::Rgba8 picked{px.r, px.g, px.b, 255};
        c.fc.out.edit_prefs([picked](prefs::Prefs& p) {
          p.raster_brush.color = picked;
          p.stroke_color = picked;
        });
        return;
      }
    }
  }
  const core::Document& doc = s.history.document();
  // Dividing by the zoom keeps the reach constant on screen: 4 points are 2 stage units at zoom 2
  // and 8 at zoom 0.5.
  const auto hit = core::element_at_point(doc, s.edit_context, s.current_frame, at.x, at.y,
                                          eyedropper_reach_pt / c.view.zoom);
  if (!hit) {
    c.fc.out.notice(notices::NoticeLevel::Info, eyedropper_nothing_text);
    return;
  }
  const core::Layer* layer = doc::layer_by_id(s.current_timeline(), hit->layer);
  const core::Element* element =
      layer != nullptr ? layer->element_at(s.current_frame, hit->element) : nullptr;
  if (element == nullptr) return;
  const auto* path = std::get_if<core::VectorPath>(&element->type);
  if (path == nullptr) {
    c.fc.out.notice(notices::NoticeLevel::Info, eyedropper_shapes_only_text);
    return;
  }
  std::optional<core::Rgba8> stroke, fill;
  if (path->stroke) stroke = paint_colour(path->stroke->paint);
  if (path->fill) fill = paint_colour(*path->fill);
  if (!stroke && !fill) return;
  // A path with only a stroke leaves the fill preference as it was, and the reverse.
  c.fc.out.edit_prefs([stroke, fill](prefs::Prefs& p) {
    if (stroke) p.stroke_color = *stroke;
    if (fill) p.fill_color = *fill;
  });
}

core::Pt snap_point_to_guides(const CanvasScope& c, core::Pt at) {
  const prefs::StageView& v = stage_view_of(c.fc);
  const doc::DocSession& s = c.session();
  if (!v.snap_to_guides || !v.show_guides || !s.edit_context.is_root()) return at;
  // The reach shrinks in stage units as the view grows; the lower bound keeps a scale of zero from
  // dividing.
  const double reach =
      gestures::guide_snap_reach_pt / std::max(gestures::view_scale(c.view, c.origin), 1e-9);
  return gestures::snap_point_to_guide_list(at, s.history.document().stage.guides, reach);
}

void new_guide_press(CanvasScope& c, core::GuideAxis axis, std::optional<ui::Vec2> pointer) {
  // A gesture already under way is not replaced.
  if (!tools::gesture_idle(c.tools.gesture)) return;
  const doc::DocSession& s = c.session();
  if (!s.edit_context.is_root()) {
    c.fc.out.notice(notices::NoticeLevel::Info, guides_main_timeline_text);
    return;
  }
  if (!stage_view_of(c.fc).show_guides) {
    // Only the switch of the workspace in use is turned on, since each workspace has its own.
    c.fc.out.edit_prefs([workspace = c.fc.workspace](prefs::Prefs& p) {
      (workspace == prefs::WorkspaceKind::Modern ? p.stage_view.modern : p.stage_view.classic)
          .show_guides = true;
    });
    c.fc.out.notice(notices::NoticeLevel::Info, guides_shown_again_text);
  }
  // Without a pointer position no drag starts, though hidden guides have been shown again by now.
  if (!pointer) return;
  const double position = guide_position(axis, c.stage_point(*pointer));
  c.tools.gesture = tools::gesture::GuideDrag{std::nullopt, s.session_id, std::nullopt,
                                              tools::GuidePlace{position, axis}};
}

}  // namespace kinu::app::canvas
