// The colour panels' value fields.
#include "colour_ui/colour_fields.hpp"

#include <algorithm>
#include <cmath>

#include "classic/choices.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "colour_ui/picker.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::colour_ui {
namespace {

// Builds the number, radio, hexadecimal and icon controls of the colour panels on top of the
// shared widgets. What differs between channels comes from the channel_fields table, looked up
// through channel_field. A channel's number travels from channel_shown_value into the field and
// back through channel_value_store, which hands it to colour_channel_set so that both colour
// models stay in step. Number fields share whole_field, and both hexadecimal fields end in
// hex_colour_field.
constexpr float field_width = 53;
constexpr float popup_hex_width = 80;
constexpr double most_percent = 100;
// The ring of a channel's Classic radio while another channel is chosen.
constexpr float channel_ring_width = 0.8f;

// A Classic number field over whole numbers in 0 … max, `unit` after the number.
ui::Response whole_field(ui::Context& ctx, ui::Id id, double& value, double max,
                         std::string_view unit) {
  ui::DragValue field =
      widgets::drag_value_styled_suffix(value, 1.0, widgets::field_text_format(ctx, unit));
  field.range(0, max);
  // Both decimal limits are zero so that the field shows whole numbers.
  field.min_decimals = 0;
  field.max_decimals = 0;
  field.id = id;
  return classic::classic_drag_value(ctx, std::move(field), true, field_width);
}

}  // namespace

const ChannelField& channel_field(colour::PickerChannel channel) {
  // The channel's number is used as the table index, so the rows must stay in the order of the
  // enum's values. A number beyond the table falls back to the last row.
  return channel_fields[std::min<std::size_t>(static_cast<std::size_t>(channel),
                                              channel_fields.size() - 1)];
}

std::string channel_radio_text(colour::PickerChannel channel) {
  return std::string(channel_field(channel).short_text) + ":";
}

std::string channel_bar_name(colour::PickerChannel channel) {
  return std::string(channel_field(channel).name) + " bar";
}

double channel_shown_value(const colour::PickerColour& colour, colour::PickerChannel channel) {
  switch (channel) {
    // Only the shown number is rounded, not the colour. Storing it back without an edit would lose
    // the fraction: a saturation of 0.504 shows 50 and would return as 0.5.
    case colour::PickerChannel::Hue: return std::round(colour.hue);
    case colour::PickerChannel::Saturation: return std::round(colour.saturation * 100.0);
    case colour::PickerChannel::Value: return std::round(colour.value * 100.0);
    case colour::PickerChannel::Red: return colour.r;
    case colour::PickerChannel::Green: return colour.g;
    case colour::PickerChannel::Blue: return colour.b;
  }
  return 0;
}

void channel_value_store(colour::PickerColour& colour, colour::PickerChannel channel,
                         double value) {
  // Dividing by the scale gives the 0 … 1 position that colour_channel_set expects, and that
  // function limits values outside it. A typed red of 128 becomes about 0.502 and is stored as 128
  // again.
  colour::colour_channel_set(colour, channel,
                             static_cast<float>(value / channel_field(channel).scale));
}

ui::Response channel_radio(ui::Context& ctx, colour::PickerChannel& selected,
                           colour::PickerChannel channel, ui::Vec2 size) {
  auto current = static_cast<std::uint8_t>(selected);
  const ui::Response r =
      widgets::radio_value_row(ctx, current, static_cast<std::uint8_t>(channel),
                               channel_radio_text(channel), channel_ring_width, size);
  // The row works on a plain byte, so the choice has to be copied back here; otherwise a click
  // would have no effect on `selected`.
  selected = static_cast<colour::PickerChannel>(current);
  // Brightness and Blue both show "B:", so the accessible name is what tells the two rows apart.
  widgets::set_accessible_label_string(ctx, r, channel_bar_name(channel));
  return r;
}

ui::Response channel_value_field(ui::Context& ctx, ui::Id id, colour::PickerChannel channel,
                                 double& value) {
  const ChannelField& f = channel_field(channel);
  // The value is in the channel's shown units, such as degrees or percent, not in the picker's 0 …
  // 1.
  const ui::Response r = whole_field(ctx, id, value, f.max, f.unit);
  widgets::set_accessible_label(ctx, r, f.name);
  return r;
}

ui::Response alpha_label(ui::Context& ctx, ui::ScreenRect rect) {
  return classic::label_in_rect(ctx, "A:", rect);
}

ui::Response alpha_percent_field(ui::Context& ctx, ui::Id id, double& percent) {
  const ui::Response r = whole_field(ctx, id, percent, most_percent, " %");
  widgets::set_accessible_label(ctx, r, "Alpha");
  return r;
}

ui::Response popup_alpha_field(ui::Context& ctx, ui::Id id, double& percent) {
  const ui::Response r = whole_field(ctx, id, percent, most_percent, "");
  widgets::set_accessible_label(ctx, r, "Alpha");
  return r;
}

int percent_of_alpha(std::uint8_t alpha) {
  // There are fewer percents than alpha bytes, so the round trip is not exact: 127 and 128 both
  // show 50, and 50 stores 128. Keep the original byte unless the percent was edited.
  return static_cast<int>(std::lround(alpha / 255.0 * 100.0));
}

std::uint8_t alpha_of_percent(double percent) { return classic::alpha_from_percent(percent); }

std::optional<std::string> picker_hex_field(ui::Context& ctx, ui::Id id, std::string_view current,
                                            ui::ScreenRect rect) {
  // The field is placed at the cursor, so the cursor has to move to the corner before the call;
  // the rectangle's size goes in separately.
  widgets::set_cursor_screen_pos(rect.min);
  return hex_colour_field(ctx, id, current, HexLook{rect.width(), rect.height()});
}

std::optional<std::string> popup_hex_field(ui::Context& ctx, ui::Id owner,
                                           std::string_view current) {
  // Deriving the id from the owner keeps the fields of different popups apart. The height is left
  // unset, unlike in the picker, where the box must fill its rectangle.
  return hex_colour_field(ctx, owner.with("hex"), current, HexLook{popup_hex_width, std::nullopt});
}

ui::Response swatch_icon_button(ui::Context& ctx, const SwatchIconButton& button) {
  return classic::classic_option_icon_button(ctx, button.glyph, button.variant, button.label,
                                             button.hover, button.disabled_reason);
}

}  // namespace kinu::app::colour_ui
