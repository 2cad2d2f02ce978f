// The pieces of the Classic widget kit that the shared rows and fields stand on: text
// cut to a width, the label allocation of check boxes and radio rows, the option row,
// the rounded dialog button and the Classic check box. With the Classic chrome off each
// widget is the toolkit's own, with the same result for the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// Paints one row of text with its left edge at `x` and its vertical centre at `center_y`,
// cut with "…" to `max_width` (1 at least); true when it had to be cut.
bool paint_text_in_rect(const ui::Painter& painter, float x, float center_y, std::string_view text,
                        const ui::FontId& font, ui::Color color, float max_width);

// A labelled control's space: the label's width (× 1.22 with the Classic fonts) plus 21.5 for
// the box or circle, at least 18 high and at least `least`; it senses clicks and keyboard focus.
struct LabelGalley {
  ui::Response response;
  std::string text;
  ui::ScreenRect text_rect;  // where the label goes, by the layout: left, vertically centred
};
LabelGalley label_galley(ui::Context& ctx, std::string_view text, ui::Vec2 least = {});

// A selectable option row, the tick on its right while selected: across the space left, or at
// least `width` when one is given (choices side by side on one line).
ui::Response labelled_row(ui::Context& ctx, bool enabled, bool selected, std::string_view text,
                          float width = 0);

// The toolkit's plain button, whatever the chrome.
ui::Response toolkit_button(ui::Context& ctx, std::string_view text);
// The rounded dialog button, at least `min_width` × 25.6; `kind` 0 is the main (blue) button,
// 1 outlined, 3 the selected look with the focus ring, anything else 2.
ui::Response classic_dialog_button(ui::Context& ctx, std::string_view text, std::uint8_t kind,
                                   bool enabled, float min_width);
// The width that button takes (with the Classic chrome on).
float classic_dialog_button_width(ui::Context& ctx, std::string_view text, float min_width);

// A check box bound to `value`: a click or an activation toggles it and reports a change.
ui::Response classic_checkbox(ui::Context& ctx, bool& value, std::string_view label);

// The toolkit's colours of the widget state a Classic row is drawn in.
ui::Color state_text_color(ui::Context& ctx, const ui::Response& r);

}  // namespace kinu::app::widgets
