// The colour button of panels and dialogs in either chrome.
#include "colour_ui/edit_button.hpp"

#include "classic/text_fields.hpp"
#include "colour_ui/popup.hpp"
#include "widgets/colour_button.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {

// Only the toolkit's button uses `id`; the Classic swatch takes its size from the style and opens
// its popup below itself. Either way `colour` is edited in place and true means it changed.
bool colour_edit_button(ui::Context& ctx, ui::Id id, core::Rgba8& colour) {
  if (widgets::is_classic_chrome_on(ctx)) {
    const ui::Vec2 size = ctx.style().spacing.interact_size;
    return classic::colour_swatch_button(ctx, colour, size.x, size.y,
                                         classic_colour_popup(place::BelowButton{}));
  }
  return widgets::toolkit_colour_button(ctx, id, colour).changed;
}

}  // namespace kinu::app::colour_ui
