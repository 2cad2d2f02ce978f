// Point snapping to guides.
#include "gestures/guide_snap.hpp"

#include <cmath>
#include <optional>

namespace kinu::app::gestures {

namespace {

double snap_axis(double v, std::span<const core::Guide> guides, core::GuideAxis axis,
                 double reach) {
  std::optional<double> best;
  double best_distance = 0.0;
  for (const core::Guide& g : guides) {
    if (g.axis != axis) continue;
    const double d = std::abs(g.pos - v);
    // Written as a negation so that a NaN distance is skipped too; a guide exactly at `reach`
    // still counts.
    if (!(d <= reach)) continue;
    // Equal distances keep the earlier guide: with v = 10 and guides at 8 and then 12, the result
    // is 8.
    if (!best || d < best_distance) {
      best = g.pos;
      best_distance = d;
    }
  }
  // With no guide in reach the coordinate stays as it was.
  return best.value_or(v);
}

}  // namespace

core::Pt snap_point_to_guide_list(core::Pt at, std::span<const core::Guide> guides, double reach) {
  return {snap_axis(at.x, guides, core::GuideAxis::Vertical, reach),
          snap_axis(at.y, guides, core::GuideAxis::Horizontal, reach)};
}

}  // namespace kinu::app::gestures
