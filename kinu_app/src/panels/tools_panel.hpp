// The tools panel: in the Modern chrome one button per tool (a click runs the Tool action) and
// the stroke and fill colours of the tools; in the Classic chrome the tool column, whose groups
// of several tools show the one last used and open a flyout of the others. Both scroll.
#pragma once

#include "feature/context.hpp"

namespace kinu::app::panels {

// The panel's body.
void tools_panel(const FeatureContext& fc);

}  // namespace kinu::app::panels
