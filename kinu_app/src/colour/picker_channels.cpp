// One channel of the colour picker changed, the other model recomputed.
#include "colour/picker_channels.hpp"

#include <algorithm>
#include <cmath>

#include "colour/colour_text.hpp"

namespace kinu::app::colour {
namespace {

// Keeps the two colour models inside one PickerColour in step. An edit writes its own channel
// first, then recomputes the other model from the edited one: hsv_to_rgb8 towards the bytes,
// hsv_from_components towards hue, saturation and value. Loading bytes from outside takes the
// second path as well. Slider positions are limited to 0 … 1 before they are stored.
float unit_position(float x) {
  if (!(x > 0.0f)) return 0.0f;
  return std::min(x, 1.0f);
}

// Hue, saturation and value from the components; a black keeps hue and saturation, a grey its hue.
void hsv_from_components(PickerColour& c) {
  const float r = static_cast<float>(c.r) / 255.0f;
  const float g = static_cast<float>(c.g) / 255.0f;
  const float b = static_cast<float>(c.b) / 255.0f;
  const float max = std::max({r, g, b});
  const float delta = max - std::min({r, g, b});
  // Black has no hue or saturation of its own, so both stay as they were, and raising the value
  // later brings the old tint back.
  if (max == 0.0f) {
    c.value = 0.0f;
    return;
  }
  c.value = max;
  if (delta == 0.0f) {
    c.saturation = 0.0f;
    return;
  }
  c.saturation = delta / max;
  // The maximum is a copy of one of the three, so exact comparison works. Red wins ties: 255, 0,
  // 255 gives (0 - 1) / 1 = -1, wrapped to 5, hence hue 300.
  if (r == max) {
    float sector = std::fmod((g - b) / delta, 6.0f);
    if (sector < 0.0f) sector += 6.0f;
    c.hue = 60.0f * sector;
  } else if (g == max) {
    c.hue = 60.0f * ((b - r) / delta + 2.0f);
  } else {
    c.hue = 60.0f * ((r - g) / delta + 4.0f);
  }
}

}  // namespace

std::uint32_t colour_channel_set(PickerColour& colour, PickerChannel channel, float x) {
  const float at = unit_position(x);
  // The position is already limited, so the result fits a byte: 0.5 gives 127.5 and rounds to 128.
  const auto component = static_cast<std::uint8_t>(std::round(at * 255.0f));
  switch (channel) {
    case PickerChannel::Hue: colour.hue = at * 360.0f; break;
    case PickerChannel::Saturation: colour.saturation = at; break;
    case PickerChannel::Value: colour.value = at; break;
    case PickerChannel::Red: colour.r = component; break;
    case PickerChannel::Green: colour.g = component; break;
    case PickerChannel::Blue: colour.b = component; break;
  }
  if (channel == PickerChannel::Hue || channel == PickerChannel::Saturation ||
      channel == PickerChannel::Value) {
    // Hue, saturation and value are not read back from the rounded bytes, so repeated drags do not
    // make them drift.
    const Rgb8 rgb = hsv_to_rgb8(colour.hue, colour.saturation, colour.value);
    colour.r = rgb.r;
    colour.g = rgb.g;
    colour.b = rgb.b;
  } else {
    hsv_from_components(colour);
  }
  return std::uint32_t{colour.r} | std::uint32_t{colour.g} << 8 | std::uint32_t{colour.b} << 16;
}

void picker_from_bytes(PickerColour& colour, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  colour.r = r;
  colour.g = g;
  colour.b = b;
  hsv_from_components(colour);
}

float picker_channel_position(const PickerColour& colour, PickerChannel channel) {
  switch (channel) {
    // The slider's far end stores hue 360 and reads back as 1, so the handle does not jump to the
    // start, though the colour equals that of hue 0.
    case PickerChannel::Hue: return colour.hue / 360.0f;
    case PickerChannel::Saturation: return colour.saturation;
    case PickerChannel::Value: return colour.value;
    case PickerChannel::Red: return static_cast<float>(colour.r) / 255.0f;
    case PickerChannel::Green: return static_cast<float>(colour.g) / 255.0f;
    case PickerChannel::Blue: return static_cast<float>(colour.b) / 255.0f;
  }
  return 0.0f;
}

}  // namespace kinu::app::colour
