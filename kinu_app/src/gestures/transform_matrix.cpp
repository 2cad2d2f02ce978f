// Free-transform matrices.
#include "gestures/transform_matrix.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "path.hpp"

namespace kinu::app::gestures {

namespace {

// Shortest distance, in the frame's local units, that the scale and skew below will divide by.
constexpr double edge_eps = 1e-6;
// A pivot within this fraction of the frame's size of the dragged edge counts as on it.
constexpr double on_edge_fraction = 0.02;
constexpr double scale_factor_min = 0.001;
constexpr double shift_rotation_step = 15.0;
constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

// B · L · B⁻¹: a matrix of the frame's local space carried onto the stage.
std::optional<core::Affine> conjugate(const core::Affine& b, const core::Affine& local) {
  const auto inv = b.inverse();
  if (!inv) return std::nullopt;
  // Applied in reading order: stage to local, the local change, back to the stage. A nearly
  // singular frame can overflow here, hence the finite check.
  const core::Affine out = core::affine_then(core::affine_then(*inv, local), b);
  if (!core::is_finite(out)) return std::nullopt;
  return out;
}

// A frame 100 wide gives 2; the floor keeps the limit above 0 for a flat frame.
double far_enough(double extent) { return std::max(on_edge_fraction * std::abs(extent), edge_eps); }

// The angle brought into [−180, 180).
double wrap_degrees(double a) {
  // fmod keeps the sign of its dividend, so a negative remainder is moved up a turn: −350 gives
  // −170, then 190, then 10.
  double m = std::fmod(a + 180.0, 360.0);
  if (m < 0.0) m += 360.0;
  return m - 180.0;
}

}  // namespace

std::optional<RotateSnap> rotate_snap_option(const prefs::Prefs& prefs) {
  if (prefs.workspace != prefs::WorkspaceKind::Classic || !prefs.rotate_snap) return std::nullopt;
  // Negated comparisons refuse NaN too; rotate_matrix divides by the step.
  if (!(prefs.rotate_snap_step > 0.0) || !(prefs.rotate_snap_reach > 0.0)) return std::nullopt;
  return RotateSnap{prefs.rotate_snap_step, prefs.rotate_snap_reach};
}

core::Affine move_matrix(core::Pt press, core::Pt current) {
  return {1.0, 0.0, 0.0, 1.0, current.x - press.x, current.y - press.y};
}

// Works in the frame's local space, where the handle moves an edge away from a fixed anchor. With
// x from 0 to 100, the pivot at 50 and the right edge dragged by 25, sx is (100 + 25 − 50) / 50 =
// 1.5; with alt the anchor is 0 and sx is 1.25.
std::optional<core::Affine> scale_matrix(double ax, double ay, core::Pt press, core::Pt current,
                                         const FrameAtPress& frame, core::Pt pivot, bool shift,
                                         bool alt) {
  const auto inv = frame.matrix.inverse();
  if (!inv) return std::nullopt;
  const core::Rect& r = frame.rect;
  const double mid_x = (r.x0 + r.x1) / 2.0;
  const double mid_y = (r.y0 + r.y1) / 2.0;
  const double gx = ax > 0 ? r.x1 : (ax < 0 ? r.x0 : mid_x);
  double anchor_x = ax > 0 ? r.x0 : (ax < 0 ? r.x1 : mid_x);
  const double gy = ay > 0 ? r.y1 : (ay < 0 ? r.y0 : mid_y);
  double anchor_y = ay > 0 ? r.y0 : (ay < 0 ? r.y1 : mid_y);
  if (!alt) {
    const core::Pt q = inv->apply(pivot);
    // A pivot on the dragged edge would leave almost nothing to divide by, so the opposite edge
    // stays the anchor.
    if (std::abs(gx - q.x) > far_enough(r.x1 - r.x0)) anchor_x = q.x;
    if (std::abs(gy - q.y) > far_enough(r.y1 - r.y0)) anchor_y = q.y;
  }
  const core::Pt lp = inv->apply(press);
  const core::Pt lq = inv->apply(current);
  const double dx = lq.x - lp.x;
  const double dy = lq.y - lp.y;
  double sx =
      ax != 0 && std::abs(gx - anchor_x) > edge_eps ? (gx + dx - anchor_x) / (gx - anchor_x) : 1.0;
  double sy =
      ay != 0 && std::abs(gy - anchor_y) > edge_eps ? (gy + dy - anchor_y) / (gy - anchor_y) : 1.0;
  if (shift) {
    if (ax != 0 && ay != 0) {
      // The smaller magnitude wins and each axis keeps its own flip: −2 and 1.5 become −1.5 and
      // 1.5.
      const double k = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(k, sx);
      sy = std::copysign(k, sy);
    } else if (ax == 0 && ay != 0) {
      // Only the magnitude is copied, so dragging past the anchor mirrors the dragged axis alone.
      sx = std::abs(sy);
    } else if (ax != 0 && ay == 0) {
      sy = std::abs(sx);
    }
  }
  if (!(std::abs(sx) >= scale_factor_min) || !(std::abs(sy) >= scale_factor_min))
    return std::nullopt;
  // The translation holds the anchor still: with anchor 50 and sx 1.5 it is −25, so 50 stays at 50
  // and 100 goes to 125.
  const core::Affine local{sx, 0.0, 0.0, sy, anchor_x - sx * anchor_x, anchor_y - sy * anchor_y};
  return conjugate(frame.matrix, local);
}

std::optional<core::Affine> rotate_matrix(core::Pt press, core::Pt current,
                                          const FrameAtPress& frame, core::Pt pivot, bool shift,
                                          bool alt, std::optional<RotateSnap> snap) {
  core::Pt centre = pivot;
  if (alt) {
    const core::Rect& r = frame.rect;
    const std::array<core::Pt, 4> corners{
        frame.matrix.apply({r.x0, r.y0}), frame.matrix.apply({r.x1, r.y0}),
        frame.matrix.apply({r.x1, r.y1}), frame.matrix.apply({r.x0, r.y1})};
    std::size_t nearest = 0;
    double best = std::hypot(corners[0].x - press.x, corners[0].y - press.y);
    for (std::size_t i = 1; i < 4; ++i) {
      const double d = std::hypot(corners[i].x - press.x, corners[i].y - press.y);
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    // The corners are listed in order around the rectangle, so two further on is the opposite one.
    centre = corners[(nearest + 2) % 4];
  }
  // The difference of two atan2 results can pass half a turn: from 170 to −170 it is −340, which
  // wraps to 20.
  double alpha = (std::atan2(current.y - centre.y, current.x - centre.x) -
                  std::atan2(press.y - centre.y, press.x - centre.x)) *
                 degrees_per_radian;
  alpha = wrap_degrees(alpha);
  // Shift rounds the turn itself and takes precedence over the snap, which looks at the frame's
  // absolute angle.
  if (shift) {
    alpha = std::round(alpha / shift_rotation_step) * shift_rotation_step;
  } else if (snap) {
    if (std::abs(alpha) <= snap->reach) {
      alpha = 0.0;
    } else {
      // The frame's own angle on the stage. At 10 with a turn of 33 the sum is 43; step 45 and
      // reach 3 make the turn 35.
      const double rho = std::atan2(frame.matrix.b, frame.matrix.a) * degrees_per_radian;
      const double n = std::round((alpha + rho) / snap->step);
      if (std::abs(alpha + rho - n * snap->step) <= snap->reach) alpha = n * snap->step - rho;
    }
  }
  const double rad = alpha / degrees_per_radian;
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  const core::Affine out{
      c, s, -s, c, centre.x - c * centre.x + s * centre.y, centre.y - s * centre.x - c * centre.y};
  if (!core::is_finite(out)) return std::nullopt;
  return out;
}

// Only movement along the dragged edge counts. With the edge at 100, the anchor at 50 and a move
// of 20, k is 0.4: the edge shifts by 20 and the anchor by 0.
std::optional<core::Affine> skew_matrix(double ax, double ay, core::Pt press, core::Pt current,
                                        const FrameAtPress& frame, core::Pt pivot, bool alt) {
  const auto inv = frame.matrix.inverse();
  if (!inv) return std::nullopt;
  const core::Rect& r = frame.rect;
  const core::Pt q = inv->apply(pivot);
  const core::Pt lp = inv->apply(press);
  const core::Pt lq = inv->apply(current);
  core::Affine local;
  if (ay != 0) {
    const double edge = ay < 0 ? r.y0 : r.y1;
    double anchor = ay < 0 ? r.y1 : r.y0;
    if (!alt && std::abs(q.y - edge) > far_enough(r.y1 - r.y0)) anchor = q.y;
    if (std::abs(edge - anchor) < edge_eps) return std::nullopt;
    const double k = (lq.x - lp.x) / (edge - anchor);
    local = {1.0, 0.0, k, 1.0, -k * anchor, 0.0};
  } else {
    const double edge = ax < 0 ? r.x0 : r.x1;
    double anchor = ax < 0 ? r.x1 : r.x0;
    if (!alt && std::abs(q.x - edge) > far_enough(r.x1 - r.x0)) anchor = q.x;
    if (std::abs(edge - anchor) < edge_eps) return std::nullopt;
    const double k = (lq.y - lp.y) / (edge - anchor);
    local = {1.0, k, 0.0, 1.0, 0.0, -k * anchor};
  }
  return conjugate(frame.matrix, local);
}

}  // namespace kinu::app::gestures
