// The Modern tools panel: one button per tool (a click runs the Tool action) and the stroke and
// fill colours of the tools, in a scroll area. The Classic chrome shows the Classic tools panel.
#pragma once

#include "feature/context.hpp"

namespace kinu::app::panels {

// The panel's body.
void tools_panel(const FeatureContext& fc);

}  // namespace kinu::app::panels
