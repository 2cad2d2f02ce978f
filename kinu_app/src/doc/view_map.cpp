// The view's stage-to-screen mapping: origin, pan, zoom and rotation over the content matrix.
#include "doc/view_map.hpp"

#include <cmath>
#include <numbers>

namespace kinu::app {

core::Pt screen_to_stage(const DocView& view, core::Pt origin, core::Pt q) {
  const double theta = view.rotation_deg * std::numbers::pi / 180.0;
  const double z = view.zoom;
  core::Affine v;
  v.a = z * std::cos(theta);
  v.b = z * std::sin(theta);
  v.c = -z * std::sin(theta);
  v.d = z * std::cos(theta);
  v.tx = origin.x + view.pan_x;
  v.ty = origin.y + view.pan_y;
  // The content matrix applies first, then the view.
  const core::Affine full = core::affine_then(view.matrix, v);
  const auto inverse = full.inverse();
  return inverse ? inverse->apply(q) : q;
}

}  // namespace kinu::app
