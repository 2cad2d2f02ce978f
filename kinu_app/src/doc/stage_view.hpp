// A document's view of its stage on the canvas (zoom, pan, rotation and the content matrix), the
// mappings between stage coordinates and screen points, the zoom and fit operations, and the
// process-wide slot holding the canvas's last stage area.
#pragma once

#include <optional>

#include "model.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::doc {

// The zoom every operation keeps to, screen points per stage unit.
inline constexpr double view_zoom_min = 0.02;
inline constexpr double view_zoom_max = 64.0;
// The smallest room a fit assumes on each axis, points.
inline constexpr float view_fit_room_min = 10.0f;
// A full matrix whose determinant is smaller than this maps screen points to themselves.
inline constexpr double view_singular_det = 1e-12;

struct DocView {
  // Content matrix: from the coordinates of what is edited to stage coordinates. The canvas sets
  // it every frame; it is never a user setting.
  core::Affine affine;
  double zoom = 1.0;      // screen points per stage unit
  ui::Vec2 pan{40, 40};   // points from the mapping's origin to the stage origin
  double rotation = 0.0;  // degrees; positive turns the picture clockwise on screen
  bool operator==(const DocView&) const = default;
};

double clamp_view_zoom(double zoom);

// Scale, then rotation, then pan, without the origin and the content matrix.
core::Affine view_matrix(const DocView& view);
// translate(origin) · view matrix · affine: what maps edited coordinates to the screen.
core::Affine full_view_matrix(const DocView& view, ui::Vec2 origin);

// `origin` is the stage area's top-left corner in every mapping (screen points).
ui::Vec2 stage_to_screen(const DocView& view, ui::Vec2 origin, core::Pt p);
// The stage point under `q`; a singular or non-finite full matrix gives `q` itself.
core::Pt screen_to_stage(const DocView& view, ui::Vec2 origin, ui::Vec2 q);

// Zooms by `factor`, keeping the stage point under `q` where it is.
void zoom_about_point(DocView& view, ui::Vec2 origin, ui::Vec2 q, double factor);
// Sets the zoom to `zoom`, keeping the stage point under the centre of `area` (the stage area,
// whose top-left corner is the origin).
void zoom_about_centre(DocView& view, ui::ScreenRect area, double zoom);
// Fits `r` (stage units) into `area` turned by the view's rotation, `margin_pt` left free on every
// side, centred. Uses the view matrix alone: the content matrix is ignored.
void fit_rect_in_view(DocView& view, ui::ScreenRect area, core::Rect r, float margin_pt);
// Moves the pan so that the stage point `p` lands on the centre of `area`.
void centre_stage_point(DocView& view, ui::ScreenRect area, core::Pt p);

// The stage area of the last frame that laid out the canvas; none before the first layout. Read
// and written under the slot's own mutex, never while another lock is held.
std::optional<ui::ScreenRect> last_canvas_rect();
void store_last_canvas_rect(ui::ScreenRect area);
// Forgets the stored area, for tests of the process-wide slot.
void reset_last_canvas_rect();

}  // namespace kinu::app::doc
