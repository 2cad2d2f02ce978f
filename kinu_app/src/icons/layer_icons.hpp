// The kind icons of the Modern layer list that stand in for pictographs the interface fonts have
// no glyph for (they lie beyond the fonts' 16-bit ranges): mask, guide, paint, sound and camera.
#pragma once

#include <cstdint>

#include "icons/icon_box.hpp"

namespace kinu::app::icons {

enum class LayerIcon : std::uint8_t { Mask, Guide, Paint, Sound, Camera };

// Strokes 1.4 points at every size.
void paint_layer_icon(const ui::Painter& painter, ui::ScreenRect rect, LayerIcon kind,
                      ui::Color colour);

}  // namespace kinu::app::icons
