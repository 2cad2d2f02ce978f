// The Classic tools panel: twelve tool buttons in four sections (two groups hold several tools
// behind a flyout, opened by a secondary click or a press held for 0.45 s), the colour block
// (Black and White, Swap Colors and the fill and stroke chips that open the colour popup), and
// the option of the current tool (Object Drawing, or the Paint Bucket's gap size). Also the
// eraser mode and gap size menus, which the Classic Tool tab opens too.
#pragma once

#include "feature/context.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "prefs/prefs.hpp"
#include "ui/context.hpp"

namespace kinu::app::panels_classic {

// The panel: the scroll area `classic_tools` with the body laid out top to bottom, centred.
void classic_tools_panel(const feature::FeatureContext& fc);
// The body inside that area, with the groups' memory kept between frames; a colour popup opens
// 3 points right of `panel_right`.
void classic_tools_panel_body(const feature::FeatureContext& fc, ToolGroupMemory& memory,
                              float panel_right);

// Bodies of popup menus their caller opened: a clicked row writes its value and closes the
// menu; true when the value changed.
bool eraser_mode_menu(ui::Context& ctx, prefs::EraserMode& mode);
bool gap_size_menu(ui::Context& ctx, double& gap);

}  // namespace kinu::app::panels_classic
