// Tooltips anchored to a widget: shown once the pointer has rested on it for the
// style's hover delay, in the tooltip layer, framed like menus; with a style hook
// so a caller can give a tooltip a look of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "ui/style.hpp"

namespace kinu::ui {

class Context;

enum class TooltipFor : std::uint8_t { Enabled, Disabled };

// The toolkit's rule: the widget is hovered (for `Disabled`: the pointer is over a disabled
// widget), no button is held, and the pointer has rested for the style's delay, or the tooltip
// was already shown in the last frame: `Shown`. While the pointer rests towards the delay the
// tooltip is laid out out of sight (`Measuring`), so that when the delay runs out the frame then
// draws it at once, already measured, instead of spending that frame on measuring it; a repaint
// is asked for when the delay runs out.
enum class TooltipPhase : std::uint8_t { Hidden, Measuring, Shown };
TooltipPhase tooltip_phase(Context& ctx, const Response& response,
                           TooltipFor which = TooltipFor::Enabled);

// Where the top-left corner of a tooltip of `size` goes for the pointer at `pointer`: below
// and right of it, on the other side of the pointer along an axis where it would leave
// `screen`, and always inside `screen` (from its top-left corner when it is larger).
Vec2 tooltip_position(Vec2 pointer, Vec2 size, ScreenRect screen);

// Opens the tooltip area of a widget beside the pointer, placed by `tooltip_position` inside
// the window, or out of sight while it is being measured; content follows until `end_tooltip`
// (call both only when `tooltip_phase` said `Measuring` or `Shown`).
void begin_tooltip(Context& ctx, const Response& response, const FrameStyle& frame);
void end_tooltip(Context& ctx);

// The toolkit's hover text: the standard tooltip with the text, and the text
// handed to the accessibility tree as the widget's description (and its name when
// it has none). The disabled form shows only on disabled widgets and gives the tree
// the text apart from the description (`AccessNode::disabled_hover_text`).
const Response& show_hover_text(Context& ctx, const Response& response, std::string_view text);
const Response& show_disabled_hover_text(Context& ctx, const Response& response,
                                         std::string_view text);
// `show_hover_text` with styled text; the tree receives its plain text.
const Response& show_rich_hover_text(Context& ctx, const Response& response, const RichText& text);

}  // namespace kinu::ui
