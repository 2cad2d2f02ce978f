// The stage matrix a free-transform drag produces for each kind of handle, with its modifier
// keys and the rotation snap, relative to the objects as they were at the press.
#pragma once

#include <optional>

#include "model.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::gestures {

// The Classic rotation snap in degrees: the frame's absolute angle lands on a multiple of
// `step` within `reach`, and a turn within `reach` of the start goes back to it.
struct RotateSnap {
  double step = 45.0;
  double reach = 3.0;
};
// Present only in the Classic workspace with the snap on and both values above 0.
std::optional<RotateSnap> rotate_snap_option(const prefs::Prefs& prefs);

// The selection frame at the press: a local rectangle and the matrix that places it.
struct FrameAtPress {
  core::Rect rect;
  core::Affine matrix;
};

// Each returns none for a degenerate drag (a singular frame, a factor below 0.001 in magnitude,
// a skew edge on its anchor, a non-finite result).
core::Affine move_matrix(core::Pt press, core::Pt current);
// (ax, ay): the handle's drag direction, each −1, 0 or 1.
std::optional<core::Affine> scale_matrix(double ax, double ay, core::Pt press, core::Pt current,
                                         const FrameAtPress& frame, core::Pt pivot, bool shift,
                                         bool alt);
std::optional<core::Affine> rotate_matrix(core::Pt press, core::Pt current,
                                          const FrameAtPress& frame, core::Pt pivot, bool shift,
                                          bool alt, std::optional<RotateSnap> snap);
std::optional<core::Affine> skew_matrix(double ax, double ay, core::Pt press, core::Pt current,
                                        const FrameAtPress& frame, core::Pt pivot, bool alt);

}  // namespace kinu::app::gestures
