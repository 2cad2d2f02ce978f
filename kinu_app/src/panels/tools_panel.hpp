// The Modern tools panel: one button per tool (a click runs the Tool action) and the stroke and
// fill colours of the tools, in a scroll area.
#pragma once

#include "feature/context.hpp"

namespace kinu::app::panels {

// The panel's body; with the Classic chrome on it is the Classic tool column's to draw.
void tools_panel(const FeatureContext& fc);

}  // namespace kinu::app::panels
