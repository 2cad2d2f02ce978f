// The colour picker's six channels: hue, saturation and value beside red, green and blue. A
// change to one channel recomputes the other model from the edited one, so a grey or black keeps
// its hue and saturation while the user drags its value or a component.
#pragma once

#include <cstdint>

namespace kinu::app::colour {

struct PickerColour {
  float hue = 0.0f;         // degrees
  float saturation = 0.0f;  // 0 … 1
  float value = 0.0f;       // 0 … 1; shown as Brightness
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const PickerColour&) const = default;
};

enum class PickerChannel : std::uint8_t {
  Hue = 0,
  Saturation = 1,
  Value = 2,
  Red = 3,
  Green = 4,
  Blue = 5
};

// Sets the channel from a slider position x (clamped to 0 … 1; a value that is not a number
// counts as 0) and brings the other model up to date. Returns the colour packed as red in the
// lowest byte, then green, then blue.
std::uint32_t colour_channel_set(PickerColour& colour, PickerChannel channel, float x);

// The bytes replaced, hue, saturation and value computed from them: a black keeps its hue and
// saturation, a grey its hue.
void picker_from_bytes(PickerColour& colour, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The channel's place on a slider, 0 … 1: hue / 360, saturation, value or the byte / 255.
float picker_channel_position(const PickerColour& colour, PickerChannel channel);

}  // namespace kinu::app::colour
