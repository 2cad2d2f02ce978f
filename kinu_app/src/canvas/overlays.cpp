// The canvas overlays: their order, the overlays of the stage as a whole, the shared marks, and
// the painting of the shape list.
#include "canvas/overlays.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "canvas/selection_overlay.hpp"
#include "eval.hpp"
#include "tools/canvas_geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::canvas {
namespace {

// The camera frame is left out when its matrix's determinant, which equals the zoom squared, is
// below this; a zoom smaller than 1e-6 in size therefore draws no frame.
constexpr double singular_det = 1e-12;
constexpr double deg_per_rad = 180.0 / std::numbers::pi;
constexpr double shift_rotate_step_deg = 15.0;
// Angles nearer zero than this are set to plain 0, since "%.1f" would turn −0.04 into "-0.0".
constexpr double readout_zero_deg = 0.05;
constexpr ui::Vec2 readout_offset{14, -14};
constexpr float readout_text_size = 12;
constexpr float camera_text_size = 11;
constexpr float render_note_size = 13;
constexpr float render_note_inset = 8;
constexpr float origin_arm = 8;
constexpr float camera_cross_arm = 6;
// Each dash uses up two points of the path, so this many dashes cover at most 96 points.
constexpr std::size_t motion_dashes = 48;

// The wrap of an angle into [−180, 180): the remainder keeps the dividend's sign.
double wrap_deg(double v) {
  // 190 gives fmod(370) = 10 and so −170. −190 gives −10, which the next line lifts to 350, and so
  // 170. Exactly 180 comes out as −180.
  double r = std::fmod(v + 180.0, 360.0);
  if (r < 0) r += 360.0;
  return r - 180.0;
}

// The stage area's top-left corner is the origin here, as in the panel's other mappings; another
// origin would shift the marks off the picture.
ui::Vec2 screen(const OverlayInput& in, core::Pt p) {
  return doc::stage_to_screen(in.view, in.area.min, p);
}

void segment(OverlayList& out, ui::Vec2 a, ui::Vec2 b, float width, ui::Color colour) {
  out.push_back(overlay::Segment{a, b, width, colour});
}

void cross(OverlayList& out, ui::Vec2 at, float arm, float width, ui::Color colour) {
  segment(out, {at.x - arm, at.y}, {at.x + arm, at.y}, width, colour);
  segment(out, {at.x, at.y - arm}, {at.x, at.y + arm}, width, colour);
}

void rotation_readout(const OverlayInput& in, OverlayList& out) {
  if (!in.classic) return;
  const auto* t = std::get_if<tools::gesture::Transform>(&in.tools.gesture);
  if (t == nullptr) return;
  const std::optional<std::string> text =
      rotation_readout_text(*t, gestures::rotate_snap_option(in.prefs));
  if (!text) return;
  // The offset is added after the mapping, in screen points, so the text keeps its distance from
  // the drag point at any zoom.
  out.push_back(overlay::Text{screen(in, t->current) + readout_offset, false, *text,
                              readout_text_size, ui::Color::white, overlay_colour(0x000000be)});
}

// Where the last paint bucket press found its fill leaking, while that document is unchanged.
void gap_markers(const OverlayInput& in, OverlayList& out) {
  // The markers hold stage positions that fit one state of one document, so they show only while
  // the session, the edited timeline and the history revision all still match. A mismatch only
  // hides them; nothing is cleared here.
  const std::optional<tools::GapMarkers>& gaps = in.tools.gap_markers;
  if (!gaps || gaps->session != in.session.session_id || gaps->tl != in.session.edit_context ||
      gaps->revision != in.session.history.revision()) {
    return;
  }
  for (const core::Pt& p : gaps->points) {
    const ui::Vec2 at = screen(in, p);
    out.push_back(overlay::Ring{at, 14, 3, overlay_colour(0xe62828ff)});
    out.push_back(overlay::Ring{at, 17, 1, overlay_colour(0xffffffff)});
  }
}

void symbol_origin(const OverlayInput& in, OverlayList& out) {
  // The root timeline is not a symbol, so it has no origin to mark.
  if (in.session.edit_context.is_root()) return;
  const ui::Vec2 o = screen(in, {0, 0});
  if (in.classic) {
    classic_cross_mark(out, o, false, in.ppp);
    return;
  }
  cross(out, o, origin_arm, 1.5f, overlay_colour(0x000000ff));
  out.push_back(overlay::Ring{o, 4, 1, overlay_colour(0xffffffff)});
}

void motion_path(const OverlayInput& in, OverlayList& out) {
  const core::Layer* layer = in.session.active_layer();
  if (layer == nullptr) return;
  const std::optional<core::KeyAt> at = layer->keyframe_at(in.session.current_frame);
  // The path belongs to the keyframe that holds at the current frame, which may start earlier, and
  // it is drawn only if that keyframe has both a tween and a motion path.
  if (!at || at->key == nullptr || !at->key->tween || !at->key->motion) return;
  const auto points = tools::motion_path_screen_points(*at->key->motion, in.view, in.area.min);
  if (!points || points->size() < 2) return;
  const core::Rgba8 c = layer->color;
  const ui::Color colour = ui::Color::from_rgba_unmultiplied(c.r, c.g, c.b, c.a);
  // Points 2i and 2i + 1 bound a dash, and the stretch up to point 2i + 2 is the gap. With 5
  // points this draws 0–1 and 2–3 and leaves out the unpaired last one.
  for (std::size_t i = 0; i < motion_dashes && 2 * i + 1 < points->size(); ++i) {
    segment(out, (*points)[2 * i], (*points)[2 * i + 1], 1.5f, colour);
  }
}

bool identity(const core::Affine& m) { return m == core::Affine{}; }

// Shows the part of the stage the camera sees, by taking the stage rectangle back through the
// camera's matrix. It is drawn only on the root timeline and while the view's content matrix is
// exactly the identity.
void camera_frame(const OverlayInput& in, OverlayList& out) {
  if (!in.session.edit_context.is_root() || !identity(in.view.affine)) return;
  const core::Document& doc = in.session.history.document();
  const std::optional<core::CameraState> cam = core::camera_at(doc, in.session.current_frame);
  if (!cam) return;
  const double w = doc.stage.width;
  const double h = doc.stage.height;
  const double turn = -cam->rot / deg_per_rad;
  const double z = cam->zoom;
  // M(p) = z · R(−rot) · (p − (x, y)) + (W / 2, H / 2).
  core::Affine m{
      z * std::cos(turn), z * std::sin(turn), -z * std::sin(turn), z * std::cos(turn), 0, 0};
  // This must run while tx and ty are still 0, so that it yields only the turned and scaled −(x,
  // y). At zoom 2 without rotation, a camera at (100, 50) on a 400 × 300 stage gives (−200, −100),
  // so tx = 0 and ty = 50.
  const core::Pt moved = m.apply({-cam->x, -cam->y});
  m.tx = moved.x + w / 2;
  m.ty = moved.y + h / 2;
  const double det = m.a * m.d - m.b * m.c;
  // The finite test is needed on its own, because a NaN determinant would pass the comparison with
  // singular_det.
  if (!std::isfinite(det) || std::abs(det) < singular_det) return;
  const std::optional<core::Affine> inv = m.inverse();
  if (!inv) return;
  const ui::Color orange = overlay_colour(0xff8c1aff);
  const std::array<core::Pt, 4> corners{core::Pt{0, 0}, core::Pt{w, 0}, core::Pt{w, h},
                                        core::Pt{0, h}};
  std::array<ui::Vec2, 4> q;
  // The matrix takes stage points to the camera's picture, so its inverse takes the picture's
  // corners back to the stage. In the example above they span (0, −25) to (200, 125), a box of
  // half the stage's size centred on the camera.
  for (std::size_t i = 0; i < 4; ++i) q[i] = screen(in, inv->apply(corners[i]));
  for (std::size_t i = 0; i < 4; ++i) segment(out, q[i], q[(i + 1) % 4], 1.5f, orange);
  cross(out, screen(in, {cam->x, cam->y}), camera_cross_arm, 1.0f, orange);
  // The label hangs on the mapped corner (0, 0), so it moves with the frame's corner when the
  // camera turns, while its text stays level.
  out.push_back(overlay::Text{q[0] + ui::Vec2{4, 2}, false, "Camera", camera_text_size, orange,
                              std::nullopt});
}

void render_note(const OverlayInput& in, OverlayList& out) {
  if (in.render_notes.empty()) return;
  out.push_back(
      overlay::Text{{in.area.min.x + render_note_inset, in.area.max.y - render_note_inset},
                    true,
                    "\u26a0 " + in.render_notes.front(),
                    render_note_size,
                    overlay_colour(0xf0aa28ff),
                    std::nullopt});
}

}  // namespace

ui::Color overlay_colour(std::uint32_t rrggbbaa) {
  const std::uint32_t a = rrggbbaa & 0xff;
  const auto channel = [a](std::uint32_t c) {
    return static_cast<std::uint8_t>(std::lround(static_cast<double>(c) * a / 255.0));
  };
  // Shifts bind tighter than &, so each argument is one byte of the colour. 0xffffffaa has alpha
  // 170 and becomes (170, 170, 170, 170).
  return ui::Color::from_premultiplied(channel(rrggbbaa >> 24 & 0xff),
                                       channel(rrggbbaa >> 16 & 0xff),
                                       channel(rrggbbaa >> 8 & 0xff), static_cast<std::uint8_t>(a));
}

void classic_cross_mark(OverlayList& out, ui::Vec2 at, bool small, float ppp) {
  // The scale is used as a divisor below, so zero, negative, infinite and NaN values fall back to
  // 1.
  const float k = ppp > 0 && std::isfinite(ppp) ? ppp : 1.0f;
  // The centre on the middle of a device pixel, so the one-pixel lines stay sharp.
  const ui::Vec2 c{(std::floor(at.x * k) + 0.5f) / k, (std::floor(at.y * k) + 0.5f) / k};
  // One device pixel in points. Line widths are given in it, while the dark arms of 2.4 or 4.8 are
  // in points and keep their size on denser screens.
  const float d = 1.0f / k;
  float arm = 2.4f;
  if (!small) {
    // The pale cross goes in first so that the dark one lies on top of it with a light edge on
    // either side.
    cross(out, c, 3.5f * d, 3 * d, overlay_colour(0xffffffaa));
    arm = 4.8f;
  }
  cross(out, c, arm, d, overlay_colour(0x1e1e1eff));
}

void classic_pivot_mark(OverlayList& out, ui::Vec2 at) {
  out.push_back(overlay::Disc{at, 3.7f, overlay_colour(0xffffffff)});
  out.push_back(overlay::Ring{at, 3.7f, 1.2f, overlay_colour(0x282828ff)});
}

void box_outline(OverlayList& out, const doc::DocView& view, ui::Vec2 origin, const core::Rect& r,
                 const core::Affine& m, ui::Color colour) {
  const std::array<core::Pt, 4> corners{core::Pt{r.x0, r.y0}, core::Pt{r.x1, r.y0},
                                        core::Pt{r.x1, r.y1}, core::Pt{r.x0, r.y1}};
  std::array<ui::Vec2, 4> q;
  for (std::size_t i = 0; i < 4; ++i)
    q[i] = doc::stage_to_screen(view, origin, m.apply(corners[i]));
  for (std::size_t i = 0; i < 4; ++i) segment(out, q[i], q[(i + 1) % 4], 1.0f, colour);
}

std::array<ui::Vec2, 4> offset_quad(const std::array<ui::Vec2, 4>& p, float e) {
  // Twice the quad's signed area. The sign depends on the winding, which a mirrored box reverses,
  // so only the size is compared.
  double shoelace = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const ui::Vec2 a = p[i];
    const ui::Vec2 b = p[(i + 1) % 4];
    shoelace += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (std::abs(shoelace) / 2 < 1) return p;
  const ui::Vec2 c = (p[0] + p[1] + p[2] + p[3]) / 4;
  // The unit normal of the edge a→b, turned away from the centre; a zero edge keeps its vector.
  const auto normal = [c](ui::Vec2 a, ui::Vec2 b) {
    const ui::Vec2 edge = b - a;
    ui::Vec2 n{-edge.y, edge.x};
    const float len = n.length();
    if (len > 0) n = n / len;
    const ui::Vec2 mid = (a + b) / 2;
    // The perpendicular may point inwards, depending on the winding; comparing it with the
    // direction from the centre to the edge's middle makes it point outwards for both.
    if (ui::dot(n, mid - c) < 0) n = n * -1.0f;
    return n;
  };
  std::array<ui::Vec2, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    // Adding 3 modulo 4 steps back one corner without going below zero in unsigned arithmetic.
    const ui::Vec2 prev = p[(i + 3) % 4];
    const ui::Vec2 next = p[(i + 1) % 4];
    const ui::Vec2 n_in = normal(prev, p[i]);
    const ui::Vec2 n_out = normal(p[i], next);
    const float s = 1 + ui::dot(n_in, n_out);
    // Moving by (n_in + n_out) · e / s shifts the corner by exactly e along both normals, which
    // keeps the edges parallel. At a square corner s is 1, so e = 3 moves it 3 along each. At a
    // very sharp corner s nears 0 and the shift would shoot far out, so the corner moves by e
    // along one normal instead.
    out[i] = s < 0.1f ? p[i] + n_out * e : p[i] + (n_in + n_out) * (e / s);
  }
  return out;
}

std::optional<std::string> rotation_readout_text(const tools::gesture::Transform& t,
                                                 std::optional<gestures::RotateSnap> snap) {
  if (!std::holds_alternative<tools::TransformHandle::Rotate>(t.handle.kind) || t.alt)
    return std::nullopt;
  if (t.current.x == t.start.x && t.current.y == t.start.y) return std::nullopt;
  const core::Pt p = t.pivot;
  const double a0 = std::atan2(t.start.y - p.y, t.start.x - p.x);
  const double a1 = std::atan2(t.current.y - p.y, t.current.x - p.x);
  // Wrapping gives the short way round where atan2 jumps: from 170 to −170 is −340, which becomes
  // a turn of 20.
  double turn = wrap_deg((a1 - a0) * deg_per_rad);
  const core::Affine& f = t.frame.to_stage;
  // The angle of the frame's x axis on the stage before the drag. The readout shows the resulting
  // angle, this plus the turn, not the turn alone.
  const double base = std::atan2(f.b, f.a) * deg_per_rad;
  if (t.shift) {
    // Shift rounds the turn itself, not the resulting angle: with a base of 10, a turn of 37
    // becomes 30 and the readout shows 40. It also takes precedence over the snap option.
    turn = std::round(turn / shift_rotate_step_deg) * shift_rotate_step_deg;
  } else if (snap && snap->step > 0 && snap->reach > 0) {
    // Near its starting angle the object snaps back to no turn at all, even when that angle is not
    // a multiple of the step.
    if (std::abs(turn) <= snap->reach) {
      turn = 0;
    } else {
      // Here the resulting angle snaps. With base 10, turn 33, step 45 and reach 5, u is 43 and m
      // is 45, so the turn becomes 35; outside the reach it stays as dragged.
      const double u = turn + base;
      const double m = std::round(u / snap->step) * snap->step;
      if (std::abs(u - m) <= snap->reach) turn = m - base;
    }
  }
  double v = wrap_deg(base + turn);
  if (std::abs(v) < readout_zero_deg) v = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%.1f\u00b0", v);
  return std::string(text);
}

// Later shapes cover earlier ones, so the order of these calls is the stacking order, with the
// selection's marks on top.
OverlayList canvas_overlays(const OverlayInput& in) {
  OverlayList out;
  rotation_readout(in, out);
  gap_markers(in, out);
  symbol_origin(in, out);
  motion_path(in, out);
  camera_frame(in, out);
  // The selection's marks.
  selection_overlays(in, out);
  return out;
}

OverlayList canvas_overlays_over_previews(const OverlayInput& in) {
  OverlayList out;
  render_note(in, out);
  return out;
}

void paint_overlays(const ui::Painter& p, const OverlayList& shapes) {
  for (const OverlayShape& shape : shapes) {
    if (const auto* s = std::get_if<overlay::Segment>(&shape)) {
      p.line_segment(s->a, s->b, {s->width, s->colour});
    } else if (const auto* r = std::get_if<overlay::Ring>(&shape)) {
      p.circle_stroke(r->centre, r->radius, {r->width, r->colour});
    } else if (const auto* d = std::get_if<overlay::Disc>(&shape)) {
      p.circle_filled(d->centre, d->radius, d->colour);
    } else if (const auto* b = std::get_if<overlay::Box>(&shape)) {
      p.rect(b->rect, {}, b->fill, {b->outline_width, b->outline},
             b->outline_outside ? ui::StrokeKind::Outside : ui::StrokeKind::Middle);
    } else if (const auto* t = std::get_if<overlay::Text>(&shape)) {
      // Without this skip, an empty text with a backing would still paint its rectangle.
      if (t->text.empty()) continue;
      const ui::FontId f = ui::FontId::proportional(t->size);
      const ui::Vec2 extent = p.text_size(t->text, f);
      const ui::Vec2 top_left =
          t->anchor_left_bottom ? ui::Vec2{t->at.x, t->at.y - extent.y} : t->at;
      if (t->backing) {
        p.rect_filled({top_left - ui::Vec2{4, 2}, top_left + extent + ui::Vec2{4, 2}},
                      ui::Rounding::from_points(3), *t->backing);
      }
      p.text(top_left, ui::Align2::left_top(), t->text, f, t->colour);
    } else if (const auto* q = std::get_if<overlay::Quads>(&shape)) {
      ui::Mesh mesh;
      mesh.vertices.reserve(q->quads.size() * 4);
      mesh.indices.reserve(q->quads.size() * 6);
      for (const overlay::Quads::Quad& quad : q->quads) {
        // Indices count from the start of the shared mesh, so each quad adds the number of
        // vertices before it: the second quad's triangles are 4, 5, 6 and 4, 6, 7. It must be read
        // before the quad's own corners are added.
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const ui::ScreenRect& r = quad.rect;
        for (const ui::Vec2 v :
             {r.min, ui::Vec2{r.max.x, r.min.y}, r.max, ui::Vec2{r.min.x, r.max.y}}) {
          mesh.vertices.push_back({v, {}, quad.colour});
        }
        for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
      }
      p.mesh(mesh);
    }
  }
}

}  // namespace kinu::app::canvas
