// The stage view's mappings and operations, and the last stage area slot.
#include "doc/stage_view.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kinu::app::doc {
namespace {

core::Affine translation(double x, double y) {
  core::Affine t;
  t.tx = x;
  t.ty = y;
  return t;
}

// The pan moved by the screen distance from where `p` is now mapped to `target`.
void shift_pan_to(DocView& view, ui::Vec2 origin, core::Pt p, ui::Vec2 target) {
  // Pan is added after zoom, rotation and the content matrix, so changing it by a screen distance
  // moves every mapped point by that same distance.
  const ui::Vec2 now = stage_to_screen(view, origin, p);
  view.pan = view.pan + (target - now);
}

}  // namespace

double clamp_view_zoom(double zoom) {
  // A zoom that is not a number would poison every later mapping: it counts as the smallest.
  if (std::isnan(zoom)) return view_zoom_min;
  // Infinities end at the limits, and zero or a negative zoom becomes the minimum, so the result
  // is positive.
  return std::clamp(zoom, view_zoom_min, view_zoom_max);
}

core::Affine view_matrix(const DocView& view) {
  const double theta = view.rotation * std::numbers::pi / 180.0;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double z = view.zoom;
  core::Affine v;
  // At zoom 2 and rotation 90 this gives about a=0, b=2, c=-2, d=0, so (1,0) lands 2 points below
  // the pan position.
  v.a = z * c;
  v.b = z * s;
  v.c = -z * s;
  v.d = z * c;
  v.tx = view.pan.x;
  v.ty = view.pan.y;
  return v;
}

core::Affine full_view_matrix(const DocView& view, ui::Vec2 origin) {
  // The content matrix applies first, then the view, then the origin.
  const core::Affine placed = core::affine_then(view_matrix(view), translation(origin.x, origin.y));
  return core::affine_then(view.affine, placed);
}

ui::Vec2 stage_to_screen(const DocView& view, ui::Vec2 origin, core::Pt p) {
  const core::Pt q = full_view_matrix(view, origin).apply(p);
  return {static_cast<float>(q.x), static_cast<float>(q.y)};
}

core::Pt screen_to_stage(const DocView& view, ui::Vec2 origin, ui::Vec2 q) {
  const core::Pt screen{q.x, q.y};
  const auto inverse = full_view_matrix(view, origin).inverse();
  return inverse ? inverse->apply(screen) : screen;
}

void zoom_about_point(DocView& view, ui::Vec2 origin, ui::Vec2 q, double factor) {
  // Must be read before the zoom changes. With origin 0, pan.x 40, zoom 1 and no other transform,
  // q.x 140 is stage x 100; factor 2 maps that to 240, so pan.x drops to -60 and it is back at
  // 140.
  const core::Pt p = screen_to_stage(view, origin, q);
  view.zoom = clamp_view_zoom(view.zoom * factor);
  shift_pan_to(view, origin, p, q);
}

void zoom_about_centre(DocView& view, ui::ScreenRect area, double zoom) {
  const double target = clamp_view_zoom(zoom);
  // Clamping before the division makes the factor land on the limit itself; the current zoom must
  // not be zero.
  zoom_about_point(view, area.min, area.center(), target / view.zoom);
}

void fit_rect_in_view(DocView& view, ui::ScreenRect area, core::Rect r, float margin_pt) {
  // The floor keeps a flat or inverted rectangle from causing a division by zero or a negative
  // zoom.
  const double w = std::max(r.x1 - r.x0, 0.001);
  const double h = std::max(r.y1 - r.y0, 0.001);
  const double theta = view.rotation * std::numbers::pi / 180.0;
  const double c = std::abs(std::cos(theta));
  const double s = std::abs(std::sin(theta));
  // Size of the upright box around the turned rectangle: 200 by 100 at 90 degrees needs about 100
  // by 200.
  const double size_x = w * c + h * s;
  const double size_y = w * s + h * c;
  // Margins wider than the area would leave negative room, hence the minimum.
  const double room_x = std::max<double>(area.width() - 2 * margin_pt, view_fit_room_min);
  const double room_y = std::max<double>(area.height() - 2 * margin_pt, view_fit_room_min);
  const double zx = room_x / size_x;
  const double zy = room_y / size_y;
  // The tighter axis decides: ratios 2 and 1.5 give zoom 1.5, so both sides fit.
  view.zoom = clamp_view_zoom(std::isnan(zy) ? zx : std::min(zx, zy));
  // Centre through the view matrix alone, relative to the area's top-left corner.
  const core::Pt centre{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
  // Needs the new zoom already stored. The mapped centre includes the old pan, so adding the
  // difference below replaces that pan rather than piling onto it.
  const core::Pt mapped = view_matrix(view).apply(centre);
  const ui::Vec2 half = area.size() / 2;
  view.pan.x += static_cast<float>(half.x - mapped.x);
  view.pan.y += static_cast<float>(half.y - mapped.y);
}

void centre_stage_point(DocView& view, ui::ScreenRect area, core::Pt p) {
  // Unlike the fit, this goes through the full matrix, content matrix included, and leaves the
  // zoom alone.
  shift_pan_to(view, area.min, p, area.center());
}

namespace {

struct CanvasRectSlot {
  std::mutex lock;
  std::optional<ui::ScreenRect> area;
};

CanvasRectSlot& canvas_rect_slot() {
  // Built on the first call, with initialization that is thread-safe by the language rules; later
  // calls share the same slot.
  static CanvasRectSlot slot;
  return slot;
}

}  // namespace

std::optional<ui::ScreenRect> last_canvas_rect() {
  CanvasRectSlot& slot = canvas_rect_slot();
  const std::lock_guard<std::mutex> held(slot.lock);
  // The copy is made before the guard releases the mutex, so callers never hold a reference into
  // the slot.
  return slot.area;
}

void store_last_canvas_rect(ui::ScreenRect area) {
  CanvasRectSlot& slot = canvas_rect_slot();
  const std::lock_guard<std::mutex> held(slot.lock);
  slot.area = area;
}

void reset_last_canvas_rect() {
  CanvasRectSlot& slot = canvas_rect_slot();
  const std::lock_guard<std::mutex> held(slot.lock);
  slot.area.reset();
}

}  // namespace kinu::app::doc
