// The Classic choice widgets beyond the check box, option row and dialog button of the
// widget glue: the combo box look, full-width option entries, 24 × 20 icon option buttons,
// a label placed in a rectangle, and the labelled number row of the stroke options.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "icons/option_icons.hpp"
#include "ui/context.hpp"
#include "ui/drag_value.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::classic {

// The Classic look added to a combo box about to be shown at the cursor (chevron, list rows
// 30.4 high, the Classic scroll bar, the list at most down to the screen's bottom but 80 to
// 400 high); unchanged with the Classic chrome off. `edit_bar` takes the edit bar's smaller
// chevron.
widgets::ComboLook classic_combo_box(ui::Context& ctx, widgets::ComboLook look,
                                     bool edit_bar = false);
// The height the list may take below a combo box whose top is at `top`.
float combo_popup_height(float top, float widget_height, float screen_bottom);

// A selectable entry the full available width × 24 whose frame shows while inactive too.
ui::Response classic_option_entry(ui::Context& ctx, bool selected, std::string_view text);

// A 24 × 20 button with an option glyph; with a disabled reason it ignores clicks and its
// hover text ends with ": " and the reason.
ui::Response classic_option_icon_button(ui::Context& ctx, icons::OptionIcon glyph,
                                        std::uint8_t variant, std::string_view label,
                                        std::string_view hover,
                                        std::optional<std::string_view> disabled_reason);

// A plain label inside `rect`.
ui::Response label_in_rect(ui::Context& ctx, std::string_view text, ui::ScreenRect rect);

// Full width × 20: the label, then a Classic number field ending `right_margin` before the row's
// end.
ui::Response classic_labelled_number_row(ui::Context& ctx, std::string_view label,
                                         float right_margin, ui::DragValue field, bool enabled);

}  // namespace kinu::app::classic
