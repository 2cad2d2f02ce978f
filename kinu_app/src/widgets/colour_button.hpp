// The toolkit's colour button: a swatch that opens the toolkit's colour picker, with alpha.
#pragma once

#include "color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// Edits the colour in place; `changed` in the frames the picker changed it. A colour the user
// does not touch is never written back, so its bytes never move by rounding.
ui::Response toolkit_colour_button(ui::Context& ctx, ui::Id id, core::Rgba8& colour);

}  // namespace kinu::app::widgets
