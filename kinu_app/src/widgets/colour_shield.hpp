// The colour popup's click shield: the transparent layer under an open Classic colour
// popup that keeps clicks from the panels below, and the test whether a screen point
// may be picked (no floating interface but the shield and the popup lies over it).
#pragma once

#include <string_view>

#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// Ids of the shield's and the popup's areas (both in the foreground order).
inline constexpr std::string_view colour_shield_area = "velmora_colour_shield";
inline constexpr std::string_view colour_popup_area = "velmora_colour_popup";

// Walks the last frame's layers from the top, past the shield, the popup and everything
// above the foreground: the first visible layer holding the point decides (a panel: yes; a
// window, popup or menu: no); none holding it: yes.
bool colour_shield_check(ui::Context& ctx, ui::Vec2 point);

struct ShieldResponses {
  ui::Response claim;  // hovered or pressed: the shield is
  ui::Response area;
};
// Shows the caller's area claiming `rect` (the viewport) for clicks and drags.
ShieldResponses colour_shield_scope(ui::Context& ctx, const ui::AreaOptions& area,
                                    ui::ScreenRect rect);

}  // namespace kinu::app::widgets
