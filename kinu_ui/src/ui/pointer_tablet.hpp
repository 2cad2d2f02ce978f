// The XInput2 tablets of the X display as pointer frames of the pointer layer: a reader thread
// on its own display connection selects the tablets' events over the window and turns pressure
// and tilt valuators into pen information.
#pragma once

#include <cstdint>
#include <string>

#include "ui/pointer_os.hpp"

namespace kinu::ui {

// Starts the reader when the display has a tablet (a pointer device with a pressure valuator);
// without one it ends at once. `xwindow` is the X window of the attached window.
void start_tablet_feed(unsigned long xwindow);
void stop_tablet_feed();

// A valuator value on the pen scale 0..1024 over the valuator's range.
std::uint32_t tablet_pressure(double value, double min, double max);
// A tilt valuator in degrees, clamped to -90..90 (tablets report whole degrees).
std::int32_t tablet_tilt(double value);

namespace detail {
// A frame for the next dispatch, in client pixels; `product` names its device on first sight.
void queue_tablet_frame(const PenInfo& pen, const std::u16string& product);
}  // namespace detail

}  // namespace kinu::ui
