// The colour picker of the colour popup and the Color panel (a square over two channels beside
// a bar of the third, six channel rows with the radio that picks the bar's channel, and, with an
// alpha, the alpha and hexadecimal rows and a preview), and the hexadecimal colour field that the
// picker and the popup's tools row type colours into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "colour/picker_channels.hpp"
#include "colour_ui/colour_fields.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"

namespace kinu::app::colour_ui {

// How a hexadecimal field looks: the Classic number-field look of a width, or a boxed field
// of a width and height.
struct HexLook {
  float width = 80;
  std::optional<float> height;  // set: boxed
};
// The field at the layout's cursor, named "Hex". The typed text stays in the field's own buffer
// while it has the focus; the text is returned once, in the frame the focus leaves without
// Escape, when it differs from `current`.
std::optional<std::string> hex_colour_field(ui::Context& ctx, ui::Id id, std::string_view current,
                                            HexLook look);

// The text of the bytes: six upper-case hexadecimal digits.
std::string hex_digits(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Draws the picker with its top-left corner at (left, top); true when the user changed the
// colour or the alpha in this frame (a change of the bar's channel alone is none).
bool colour_picker(ui::Context& ctx, ui::Id id, float left, float top, colour::PickerColour& colour,
                   colour::PickerChannel& channel, std::uint8_t* alpha, ui::Id hex_id);

}  // namespace kinu::app::colour_ui
