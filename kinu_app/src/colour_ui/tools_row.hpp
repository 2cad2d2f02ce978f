// The colour popup's top row: the chip of the edited colour, its hexadecimal text, the
// eyedropper toggle, the alpha percentage, the no-colour toggle and the picker toggle.
#pragma once

#include "colour_ui/popup.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {

// True when the colour, its alpha or its enabled flag changed; the toggles of the eyedropper
// and the picker flip the record's flags and are no change.
bool colour_tools_row(ui::Context& ctx, ui::Vec2 origin, ColourBinding& binding,
                      widgets::ColourPopupRecord& popup);

// A committed hexadecimal text into the binding: red, green and blue from a text that parses
// (alpha kept), turning the enabled flag on; true when that changed anything.
bool apply_hex_text(ColourBinding& binding, std::string_view text);

}  // namespace kinu::app::colour_ui
