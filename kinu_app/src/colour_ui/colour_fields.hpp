// The value fields of the colour panels: the picker's channel rows (the radio that chooses the
// bar's channel and the channel's number field), its alpha label and field and its hexadecimal
// field; the colour popup's alpha and hexadecimal fields; the Swatches panel's icon buttons.
// Each edits only the value it is handed; the callers turn a change into a colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "colour/picker_channels.hpp"
#include "icons/option_icons.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::colour_ui {

// One channel row: its short text, its name, the unit after its value, the field's range
// 0 … `max` and the scale that turns the field's number into the picker's 0 … 1.
struct ChannelField {
  colour::PickerChannel channel;
  std::string_view short_text;
  std::string_view name;
  std::string_view unit;
  double max = 0;
  double scale = 1;
};
inline constexpr std::array<ChannelField, 6> channel_fields{{
    {colour::PickerChannel::Hue, "H", "Hue", "\u00b0", 360, 360},
    {colour::PickerChannel::Saturation, "S", "Saturation", " %", 100, 100},
    {colour::PickerChannel::Value, "B", "Brightness", " %", 100, 100},
    {colour::PickerChannel::Red, "R", "Red", "", 255, 255},
    {colour::PickerChannel::Green, "G", "Green", "", 255, 255},
    {colour::PickerChannel::Blue, "B", "Blue", "", 255, 255},
}};
const ChannelField& channel_field(colour::PickerChannel channel);

// "H:": the radio's text.
std::string channel_radio_text(colour::PickerChannel channel);
// "Hue bar": the radio's accessible name, for the choice sets what the picker's bar edits.
std::string channel_bar_name(colour::PickerChannel channel);
// The whole number the channel's field shows: hue in degrees, saturation and brightness in
// percent, red, green and blue as bytes.
double channel_shown_value(const colour::PickerColour& colour, colour::PickerChannel channel);
// A value of the field handed back: the channel set to value / its scale.
void channel_value_store(colour::PickerColour& colour, colour::PickerChannel channel, double value);

// The choice of the bar's channel in a box of `size` at the cursor: a click on this row while
// another is chosen writes its channel into `selected` and marks the response changed.
ui::Response channel_radio(ui::Context& ctx, colour::PickerChannel& selected,
                           colour::PickerChannel channel, ui::Vec2 size);
// The channel's number field at the cursor, whole numbers within its range, named by the
// channel's name.
ui::Response channel_value_field(ui::Context& ctx, ui::Id id, colour::PickerChannel channel,
                                 double& value);

// The label "A:" in `rect`.
ui::Response alpha_label(ui::Context& ctx, ui::ScreenRect rect);
// The picker's alpha in percent at the cursor, 0 … 100 with " %", named "Alpha".
ui::Response alpha_percent_field(ui::Context& ctx, ui::Id id, double& percent);
// The popup's alpha in percent at the cursor, 0 … 100 without a unit, named "Alpha".
ui::Response popup_alpha_field(ui::Context& ctx, ui::Id id, double& percent);
// The picker's alpha in percent: round(alpha / 255 × 100); a typed percent stores
// round(percent / 100 × 255) in 0 … 255, halves away from zero.
int percent_of_alpha(std::uint8_t alpha);
std::uint8_t alpha_of_percent(double percent);

// The picker's "Hex" field boxed exactly in `rect`, and the popup's plain one 80 wide at the
// cursor (its id made from the popup's owner). Each returns the typed text once, when typing ends.
std::optional<std::string> picker_hex_field(ui::Context& ctx, ui::Id id, std::string_view current,
                                            ui::ScreenRect rect);
std::optional<std::string> popup_hex_field(ui::Context& ctx, ui::Id owner,
                                           std::string_view current);

// A small icon button of the Swatches panel at the cursor; with a reason it ignores clicks and
// its hover text ends with the reason.
struct SwatchIconButton {
  icons::OptionIcon glyph;
  std::uint8_t variant = 0;
  std::string_view label;
  std::string_view hover;
  std::optional<std::string_view> disabled_reason;
};
ui::Response swatch_icon_button(ui::Context& ctx, const SwatchIconButton& button);

}  // namespace kinu::app::colour_ui
