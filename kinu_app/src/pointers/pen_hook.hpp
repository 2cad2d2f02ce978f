// The pen pointer hook: a subclass of the main window that reads the pen's pointer messages
// (pressure, tilt, rotation, buttons, every coalesced history entry, sub-pixel positions and a
// contact phase) and queues one raw pen sample per entry, counting what it sees on the way. Every
// message goes on unchanged, so the toolkit still makes its own events of the pen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "pointers/pen_queue.hpp"
#include "ui/pointer_os.hpp"

namespace kinu::app::pointers {

// "KINU", first character in the most significant byte.
inline constexpr std::uint32_t pen_subclass_id = 0x4B494E55;
// No press-and-hold, pen tap or barrel feedback, no flicks.
inline constexpr std::uintptr_t tablet_property_flags = 0x10019;
inline constexpr std::u16string_view tablet_property_name = u"MicrosoftTabletPenServiceProperty";
// A message's history is read up to this many entries.
inline constexpr std::uint32_t pen_history_max = 4096;
// A device's product string is read up to this many UTF-16 units.
inline constexpr std::size_t pen_product_max_units = 520;
// A refined position stays nearer than this to the whole pixel on each axis, pixels.
inline constexpr double pen_refine_limit_px = 2.0;

// Sets the window property and installs the subclass; the error is "SetWindowSubclass failed: "
// with the system's error. The outcome goes into the pen state.
std::expected<void, std::string> install_pen_hook(ui::NativeWindow window);

std::intptr_t pen_subclass_proc(ui::NativeWindow window, std::uint32_t message,
                                std::uintptr_t wparam, std::intptr_t lparam,
                                std::uintptr_t subclass_id, std::uintptr_t ref_data);

// The phase of a history entry from its pointer flags, whether it is the message's newest entry
// and whether the pen state holds its pointer in contact.
std::uint8_t pen_entry_phase(std::uint32_t pointer_flags, bool newest, bool in_contact);

// The sample of one entry, without its phase: pressure over 1024 (at most 1), rotation, tilt and
// the pen flags as its mask and flags say, the time on a counter of `frequency` counts a second.
RawPenSample pen_entry_sample(const ui::PenInfo& entry, double frequency);

// The device position mapped through the device's rectangles when it lies within the refine
// limit of the whole pixel; otherwise the whole pixel.
std::pair<double, double> refined_position(const ui::PenInfo& entry,
                                           const ui::PointerDeviceRects* rects);

// The screen pixel of the window's client-area corner; (0, 0) when it is not known.
std::pair<double, double> client_origin_on_screen(ui::NativeWindow window);

// The device-rectangle cache emptied, for tests.
void pen_device_cache_reset();

}  // namespace kinu::app::pointers
