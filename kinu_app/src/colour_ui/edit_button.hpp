// The colour button of panels and dialogs: the Classic swatch with the Classic colour popup while
// the Classic chrome is on, else the toolkit's colour button with its picker.
#pragma once

#include "color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"

namespace kinu::app::colour_ui {

// Edits `colour` in place; whether it changed it in this frame.
bool colour_edit_button(ui::Context& ctx, ui::Id id, core::Rgba8& colour);

}  // namespace kinu::app::colour_ui
