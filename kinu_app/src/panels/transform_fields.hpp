// The transform fields of a selected bitmap or symbol instance: X and Y, W % and H %, Rot and
// Skew over its transform, three rows of a four-column grid.
#pragma once

#include "ui/context.hpp"

namespace kinu::app::panels {

// The W % and H % fields edit the scale as a percentage; it is written back only when the field
// changed it, so that the percentage's rounding never moves a scale nobody edited.
inline constexpr double scale_percent = 100.0;

// Adds the six fields at the cursor, each a label and an unbounded drag field of one unit per
// point of drag (the commands refuse what is out of range); sets `changed` when any value
// changed in this frame. Rotation and skew are degrees.
void transform_fields_grid(ui::Context& ctx, bool& changed, double& x, double& y, double& scale_x,
                           double& scale_y, double& rotation, double& skew);

}  // namespace kinu::app::panels
