// The brush settings that "draw.brush_stroke" carries, apart from the stroke code so that the
// command vocabulary and the preferences need not include it.
#pragma once

#include "color.hpp"

namespace kinu::core {

// The vector brush and pencil settings of "draw.brush_stroke", also kept in the preferences.
struct BrushSettings {
  double size = 0.0;  // stroke width in stage units; required in a command
  Rgba8 color{0, 0, 0, 255};
  float smoothing = 0.3f;
  float min_width = 0.15f;  // width factor at zero pressure
  float pressure_gamma = 1.0f;
  bool use_pressure = true;
  float taper_start = 0.0f;
  float taper_end = 0.0f;
  double fit_tolerance = 0.6;  // stage units
  bool as_fill = false;        // the stroke becomes a filled outline shape
  bool merge = false;          // merged into the frame's shapes instead of added on top
  bool operator==(const BrushSettings&) const = default;
};

}  // namespace kinu::core
