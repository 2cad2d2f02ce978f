// The About dialog: the program's name and version beside its logo.
#pragma once

#include "ui/context.hpp"

namespace kinu::app::dialogs {

// The logo's side for a text block `text_height` points high: less the item spacing, rounded,
// kept within 24 to 48 points.
float about_logo_side(float text_height, float item_spacing);

void about_body(ui::Context& ctx);

}  // namespace kinu::app::dialogs
