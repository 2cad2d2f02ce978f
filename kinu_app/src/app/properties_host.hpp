// What the shell hands the Classic properties panel: the section bodies of the Modern
// properties panel that both panels show (features never call each other).
#pragma once

#include "panels_classic/props_panel.hpp"

namespace kinu::app {

const panels_classic::SharedSections& classic_shared_sections();

}  // namespace kinu::app
