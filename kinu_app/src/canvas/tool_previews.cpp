// The previews of the tool gestures over the stage.
#include "canvas/tool_previews.hpp"

#include <algorithm>
#include <cmath>

#include "eval.hpp"
#include "gestures/pen_tool.hpp"
#include "path.hpp"
#include "prefs/tool_options.hpp"
#include "tools/canvas_geometry.hpp"
#include "tools/pen_path.hpp"
#include "ui/painter.hpp"

namespace kinu::app::canvas {

namespace {

// Colours are straight rrggbbaa here, converted for the premultiplying painter.
ui::Color rgba(std::uint32_t v) {
  // The highest byte is red and the lowest is alpha, so 0x2f8fff1e becomes red 47, green 143, blue
  // 255 at alpha 30. Each cast keeps only the low eight bits of its shift.
  return ui::Color::from_rgba_unmultiplied(
      static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
      static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
}

constexpr std::uint32_t marquee_fill = 0x2f8fff1e;
constexpr std::uint32_t accent = 0x2f8fffff;
constexpr std::uint32_t rubber_band_colour = 0x2f8fff99;
constexpr std::uint32_t hit_box_colour = 0xff0000ff;
constexpr std::uint32_t ring_dark = 0x000000a0;
constexpr std::uint32_t ring_light = 0xffffffa0;
constexpr std::uint32_t hint_back = 0x000000a0;
// Stands in for a zoom of zero or below, so that dividing the flattening tolerance by the zoom
// stays finite.
constexpr float zoom_floor = 1e-6f;
constexpr float eraser_radius_min = 0.5f;
constexpr float close_ring_radius = 7.0f;
constexpr float handle_disc_radius = 3.0f;
constexpr float node_half = 3.5f;
constexpr float hint_size = 12.0f;
constexpr float hint_margin = 10.0f;
constexpr float hint_pad = 4.0f;
constexpr float ring_radius_min = 1.0f;

// Carries the view and the origin through the drawing helpers. It holds the view by reference, so
// a Mapper must not outlive the inputs it was built from.
struct Mapper {
  const doc::DocView& view;
  ui::Vec2 origin;
  ui::Vec2 operator()(core::Pt p) const { return doc::stage_to_screen(view, origin, p); }
  std::vector<ui::Vec2> all(std::span<const core::Pt> points) const {
    return tools::stage_points_to_screen(points, view, origin);
  }
};

core::Pt plus(core::Pt a, core::Pt b) { return {a.x + b.x, a.y + b.y}; }

// If one argument is NaN the other is returned, whichever side it is on; plain std::min and
// std::max would let the argument order decide. Two NaNs still give NaN.
float lower(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }
float upper(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

void marquee(const ui::Painter& p, const Mapper& m, const tools::gesture::Marquee& g) {
  // The corners run round the outline, and each is mapped on its own, so the shape does not rely
  // on the stage's axes staying parallel to the screen's. A drag up or to the left needs no
  // sorting.
  const std::vector<ui::Vec2> corners{m(g.start), m({g.current.x, g.start.y}), m(g.current),
                                      m({g.start.x, g.current.y})};
  p.polygon(corners, rgba(marquee_fill), {1.0f, rgba(accent)});
}

void eraser_stroke(const ui::Painter& p, const Mapper& m, const tools::gesture::EraseStroke& g,
                   const PreviewInputs& in) {
  // Measures the radius as the screen distance between two mapped stage points, so the origin and
  // pan cancel out. A size of 20 maps (10, 0) and (0, 0); where the view doubles lengths the
  // radius is 20. The minimum keeps a tiny eraser visible.
  const float r =
      std::max((m({in.prefs.eraser_size / 2.0, 0.0}) - m({0.0, 0.0})).length(), eraser_radius_min);
  // Painting in the stage's background colour makes the swept area look erased while the document
  // itself stays unchanged.
  core::Rgba8 bg = in.session.history.document().stage.background;
  const ui::Color colour = ui::Color::from_rgb(bg.r, bg.g, bg.b);
  for (std::size_t i = 1; i < g.points.size(); ++i)
    p.line_segment(m(g.points[i - 1]), m(g.points[i]), {2 * r, colour});
  // The discs fill the joints between segments and round the ends. A stroke of one point has no
  // segment, so its disc is all that shows.
  for (const core::Pt& q : g.points) p.circle_filled(m(q), r, colour);
}

void eraser_hits(const ui::Painter& p, const Mapper& m, const tools::gesture::EraseObjects& g,
                 const PreviewInputs& in) {
  const doc::DocSession& s = in.session;
  if (!s.active_layer_id || g.hits.empty()) return;
  core::EvalOptions options;
  // Evaluating the active layer alone keeps the objects of other layers out of the bounds searched
  // below.
  options.only_layers = std::vector<core::LayerId>{*s.active_layer_id};
  const core::Document& doc = s.history.document();
  const core::EvalScene scene = core::evaluate(doc, s.edit_context, s.current_frame, options);
  for (const core::OwnerBounds& b : core::selection_bounds(doc, scene)) {
    if (std::find(g.hits.begin(), g.hits.end(), b.owner.element) == g.hits.end()) continue;
    const ui::Vec2 a = m({b.rect.x0, b.rect.y0});
    const ui::Vec2 c = m({b.rect.x1, b.rect.y1});
    // Mapping can swap which corner is left or upper, so the box is rebuilt from the smaller and
    // larger coordinates of each axis.
    const ui::ScreenRect box{{lower(a.x, c.x), lower(a.y, c.y)},
                             {upper(a.x, c.x), upper(a.y, c.y)}};
    p.rect(box, {}, ui::Color::transparent, {2.0f, rgba(hit_box_colour)}, ui::StrokeKind::Middle);
  }
}

// A draft belongs to one session, timeline, layer and frame; drawn anywhere else, its points would
// lie over unrelated content. The check for an active layer must come before it is dereferenced.
bool pen_path_here(const tools::PenPathDraft& path, const doc::DocSession& s) {
  return path.session == s.session_id && path.tl == s.edit_context && s.active_layer_id &&
         *s.active_layer_id == path.layer && s.current_frame == path.frame;
}

void pen_path(const ui::Painter& p, const Mapper& m, const tools::PenPathDraft& path,
              const PreviewInputs& in) {
  const double z = std::max(in.view.zoom, static_cast<double>(zoom_floor));
  // Turns the screen tolerance into stage units, so curves look equally smooth at each zoom: at
  // zoom 2 it is 0.3 / 2 = 0.15.
  const double tol = preview_flatten_pt / z;
  // Null unless the running gesture is a pen drag, so the path is previewed closed only during a
  // drag that will close it on release.
  const auto* drag = std::get_if<tools::gesture::PenPath>(&in.tools.gesture);
  const bool closed = drag != nullptr && drag->close_on_release;
  // 1. The path so far.
  if (const auto vector_path = tools::pen_path_to_vector_path(
          path.nodes, closed, gestures::pen_shape_settings(in.prefs))) {
    for (const core::Polyline& line : tools::contours_to_polylines(vector_path->contours, tol)) {
      if (line.size() >= 2) p.line(m.all(line), {1.5f, rgba(accent)});
    }
  }
  // 2. The rubber band to the pointer.
  if (!path.nodes.empty() && in.hovered && in.pointer && tools::gesture_idle(in.tools.gesture)) {
    // Uses the same view and origin as the Mapper, so a band that neither snaps nor closes ends
    // right under the pointer.
    const core::Pt at = doc::screen_to_stage(in.view, in.area.min, *in.pointer);
    if (const auto band = pen_rubber_band(path, at, in.keys.shift, in.view.zoom)) {
      if (band->closing)
        p.circle_stroke(m(path.nodes.front().p), close_ring_radius, {1.5f, rgba(accent)});
      p.line(m.all(band->points), {1.0f, rgba(rubber_band_colour)});
    }
  }
  // 3. Handles, then 4. nodes on top.
  for (const core::PathNode& node : path.nodes) {
    for (const core::Pt handle : {node.hi, node.ho}) {
      // Handles are stored as offsets from their node, so a zero offset means there is no handle
      // to draw on that side.
      if (handle == core::Pt{}) continue;
      const ui::Vec2 h = m(plus(node.p, handle));
      p.line_segment(m(node.p), h, {1.0f, rgba(accent)});
      p.circle_filled(h, handle_disc_radius, rgba(accent));
    }
  }
  for (std::size_t i = 0; i < path.nodes.size(); ++i) {
    const ui::Vec2 n = m(path.nodes[i].p);
    const ui::ScreenRect square{{n.x - node_half, n.y - node_half},
                                {n.x + node_half, n.y + node_half}};
    // The last node is filled with the accent colour, which marks where the next segment starts;
    // the others are white.
    p.rect_filled(square, {}, i + 1 == path.nodes.size() ? rgba(accent) : rgba(0xffffffff));
    p.rect(square, {}, ui::Color::transparent, {1.0f, rgba(accent)}, ui::StrokeKind::Middle);
  }
  // 5. The hint.
  const std::string text = pen_hint_text(path.nodes.size());
  const ui::FontId font{hint_size, ui::FontFamily::proportional()};
  const ui::Vec2 at = in.area.min + ui::Vec2{hint_margin, hint_margin};
  const ui::Vec2 size = p.text_size(text, font);
  // The backing goes down before the text, which would otherwise be covered. It is the measured
  // text box grown by the padding on each side.
  p.rect_filled(ui::ScreenRect::from_min_size(at, size).expand(hint_pad), ui::Rounding::same(3),
                rgba(hint_back));
  if (size.x > 0 && size.y > 0) p.text(at, ui::Align2::left_top(), text, font, rgba(0xffffffff));
}

void brush_ring(const ui::Painter& p, const PreviewInputs& in) {
  const auto size = brush_ring_size(in);
  if (!size) return;
  // The size is a diameter in stage units: 10 at zoom 3 gives a radius of 10 * 3 * 0.5 = 15 screen
  // points.
  const float r = std::max(static_cast<float>(*size * in.view.zoom * 0.5), ring_radius_min);
  // Dereferencing the pointer relies on brush_ring_size returning nothing when there is none. The
  // light ring sits one point further out, so one of the two stands out on dark and on light
  // artwork.
  p.circle_stroke(*in.pointer, r, {1.0f, rgba(ring_dark)});
  p.circle_stroke(*in.pointer, r + 1.0f, {1.0f, rgba(ring_light)});
}

}  // namespace

std::string pen_hint_text(std::size_t nodes) {
  if (nodes <= 1)
    return "Pen: 1 point · click to add the next point (drag for a curve) · Esc cancels";
  return "Pen: " + std::to_string(nodes) +
         " points · click the first point to close · Enter or double-click finishes · Backspace removes the last "
         "point · Esc cancels";
}

std::optional<RubberBand> pen_rubber_band(const tools::PenPathDraft& path, core::Pt pointer,
                                          bool shift, double zoom) {
  if (path.nodes.empty()) return std::nullopt;
  const double z = std::max(zoom, static_cast<double>(zoom_floor));
  const double tol = preview_flatten_pt / z;
  const core::PathNode& last = path.nodes.back();
  const core::PathNode& first = path.nodes.front();
  // The curve leaves the last node along its outgoing handle; with a zero handle this control
  // point falls on the node itself.
  const core::Pt c1 = plus(last.p, last.ho);
  RubberBand band;
  core::Pt c2 = pointer;
  core::Pt end = pointer;
  // Closing needs a second node, or the band would snap back to the only one. The distance is
  // compared in screen points: 2 stage units at zoom 4 count as 8. Closing also takes precedence
  // over the Shift snap.
  if (path.nodes.size() > 1 &&
      z * std::hypot(first.p.x - pointer.x, first.p.y - pointer.y) <= gestures::pen_near_pt) {
    band.closing = true;
    // The closing segment arrives along the first node's incoming handle, so the band has the
    // shape the closed path will have there.
    c2 = plus(first.p, first.hi);
    end = first.p;
  } else if (shift) {
    // The snap works on the offset from the last node, not on the pointer's position, so the angle
    // is measured from that node.
    const core::Pt v = gestures::snap_to_45({pointer.x - last.p.x, pointer.y - last.p.y});
    end = c2 = plus(last.p, v);
  }
  band.points.push_back(last.p);
  std::vector<core::CurvePoint> flat;
  core::flatten_cubic(core::Cubic{last.p, c1, c2, end}, tol, flat);
  for (const core::CurvePoint& q : flat) band.points.push_back(q.p);
  return band;
}

std::optional<double> brush_ring_size(const PreviewInputs& in) {
  if (!in.hovered || !in.pointer || in.tools.space_held) return std::nullopt;
  if ((in.keys.ctrl || in.keys.command) && !in.keys.alt) return std::nullopt;
  if (in.custom_cursor_shown && in.canvas_cursor == CursorKind::Ring) return std::nullopt;
  // There may be no active layer; it then counts as not being a raster layer.
  const core::Layer* layer = in.session.active_layer();
  return prefs::tool_ring_size(in.tools.tool, in.prefs,
                               layer != nullptr && layer->kind == core::LayerKind::Raster);
}

void paint_tool_previews(const ui::Painter& painter, const PreviewInputs& in) {
  const Mapper m{in.view, in.area.min};
  const tools::Gesture& g = in.tools.gesture;
  // A gesture holds one alternative at a time, so at most one of these three previews is drawn.
  // The pen path is kept apart from the gesture and therefore shows between drags too.
  if (const auto* x = std::get_if<tools::gesture::Marquee>(&g)) marquee(painter, m, *x);
  if (const auto* x = std::get_if<tools::gesture::EraseStroke>(&g))
    eraser_stroke(painter, m, *x, in);
  if (const auto* x = std::get_if<tools::gesture::EraseObjects>(&g))
    eraser_hits(painter, m, *x, in);
  if (in.tools.pen_path && pen_path_here(*in.tools.pen_path, in.session))
    pen_path(painter, m, *in.tools.pen_path, in);
  brush_ring(painter, in);
}

}  // namespace kinu::app::canvas
