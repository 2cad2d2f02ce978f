// The first fit and the content matrix of the canvas's view.
#include "canvas/view_sync.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "canvas/layout.hpp"
#include "doc/view_fit.hpp"
#include "eval.hpp"

namespace kinu::app::canvas {

void first_fit(doc::DocView& view, const doc::DocSession& session, ui::ScreenRect area,
               float rail) {
  view.rotation = 0;
  if (session.edit_context.is_root()) {
    const core::Stage& stage = session.history.document().stage;
    const double w = stage.width == 0 ? 1.0 : stage.width;
    const double h = stage.height == 0 ? 1.0 : stage.height;
    // S: from the ruler inset to the canvas's right and bottom edges.
    const double sx = area.width() + rail;
    const double sy = area.height() + rail;
    const double zx = std::max<double>(sx - first_fit_room, doc::view_fit_room_min) / w;
    const double zy = std::max<double>(sy - first_fit_room, doc::view_fit_room_min) / h;
    view.zoom = doc::clamp_view_zoom(std::isnan(zy) ? zx : std::min(zx, zy));
    view.pan = {static_cast<float>((sx - view.zoom * w) / 2 - rail / 2),
                static_cast<float>((sy - view.zoom * h) / 2 - rail / 2)};
    return;
  }
  view.zoom = 1;
  doc::centre_stage_point(view, area, {0, 0});
  std::optional<core::Rect> content = doc::frame_content_bounds(session);
  if (!content) return;
  // The symbol's origin stays in view.
  content = core::Rect{std::min(content->x0, 0.0), std::min(content->y0, 0.0),
                       std::max(content->x1, 0.0), std::max(content->y1, 0.0)};
  doc::fit_rect_in_view(view, area, *content, symbol_fit_margin);
  // A small symbol is shown at its own size, not enlarged.
  if (view.zoom > 1) doc::zoom_about_point(view, area.min, area.center(), 1 / view.zoom);
}

core::Affine content_matrix(const doc::DocSession& session, bool camera_preview) {
  if (const std::optional<doc::EditTransform> edit = session.edit_transform())
    return edit->to_stage;
  if (!camera_preview || !session.edit_context.is_root()) return {};
  const core::Document& doc = session.history.document();
  const std::optional<core::CameraState> camera = core::camera_at(doc, session.current_frame);
  if (!camera) return {};
  // p ↦ k·R(−r)·(p − (cx, cy)) + (w/2, h/2): what the camera sees fills the stage.
  const double r = -camera->rot * std::numbers::pi / 180.0;
  const double k = camera->zoom;
  const double c = std::cos(r);
  const double s = std::sin(r);
  core::Affine m;
  m.a = k * c;
  m.b = k * s;
  m.c = -k * s;
  m.d = k * c;
  m.tx = doc.stage.width / 2.0 - (m.a * camera->x + m.c * camera->y);
  m.ty = doc.stage.height / 2.0 - (m.b * camera->x + m.d * camera->y);
  return m;
}

}  // namespace kinu::app::canvas
