// The window system's pointer interface for pens: pointer messages with their pen information
// and coalesced history, pointer devices and their rectangles, a synthetic pen device whose
// injected frames arrive as the system's own, window subclassing with window properties, and
// the desktop checks made before an injection. On X11 it is fed by the XInput2 tablets over the
// window and by its synthetic devices; the shell dispatches their messages before each frame.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/error.hpp"
#include "ui/displays.hpp"
#include "ui/input.hpp"
#include "ui/window.hpp"

union SDL_Event;

namespace kinu::ui {

// The SDL window of `CreationContext`; other windows of the desktop get opaque handles of their
// own.
using NativeWindow = void*;

// Window messages of the pointer interface.
namespace window_message {
inline constexpr std::uint32_t mouse_first = 0x200, mouse_move = 0x200, left_down = 0x201,
                               left_up = 0x202, right_down = 0x204, right_up = 0x205,
                               middle_down = 0x207, middle_up = 0x208, mouse_wheel = 0x20A,
                               mouse_hwheel = 0x20E;
inline constexpr std::uint32_t pointer_update = 0x245, pointer_down = 0x246, pointer_up = 0x247,
                               pointer_leave = 0x24A, pointer_capture_changed = 0x24C;
}  // namespace window_message

// Pointer input types.
namespace pointer_type {
inline constexpr std::uint32_t generic = 1, touch = 2, pen = 3, mouse = 4, touchpad = 5;
}

namespace pointer_flag {
inline constexpr std::uint32_t in_range = 0x2, in_contact = 0x4, canceled = 0x8000, down = 0x10000,
                               update = 0x20000, up = 0x40000;
}
namespace pen_flag {
inline constexpr std::uint32_t barrel = 0x1, inverted = 0x2, eraser = 0x4;
}
namespace pen_mask {
inline constexpr std::uint32_t pressure = 0x1, rotation = 0x2, tilt_x = 0x4, tilt_y = 0x8;
}
inline constexpr std::uint32_t pointer_feedback_none = 3;
// Device units per pixel of the devices this layer makes: their rectangles map 100 units to one
// pixel, so that a device position carries the sub-pixel part of a tablet's position.
inline constexpr std::int32_t device_units_per_pixel = 100;

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PointerInfo {
  std::uint32_t pointer_type = 0;
  std::uint32_t pointer_id = 0;
  std::uint32_t frame_id = 0;
  std::uint32_t pointer_flags = 0;
  std::uint64_t source_device = 0;
  NativeWindow target = nullptr;
  // In a message: the window's client pixels (the canvas maps them from the client's corner). In
  // an injected frame: screen pixels from the virtual screen's corner.
  PixelPoint pixel_location;
  PixelPoint device_location;  // device units (see device_units_per_pixel)
  std::uint32_t history_count = 0;
  std::uint64_t performance_count = 0;
};

struct PenInfo {
  PointerInfo pointer;
  std::uint32_t pen_flags = 0;
  std::uint32_t pen_mask = 0;
  std::uint32_t pressure = 0;  // 0..1024
  std::uint32_t rotation = 0;  // degrees
  std::int32_t tilt_x = 0;     // degrees, -90..90
  std::int32_t tilt_y = 0;
};

struct PointerDevice {
  std::uint32_t pointer_type = 0;
  std::u16string product_string;
};
// The rectangles as pixel rectangles (ui/displays.hpp), right and bottom exclusive.
struct PointerDeviceRects {
  PixelRect device;   // device units
  PixelRect display;  // client pixels
};

// The pointer's input type; none for a pointer that has sent no message.
std::optional<std::uint32_t> get_pointer_type(std::uint32_t pointer_id);
// The pen information of the message being dispatched for the pointer; none for a pointer that is
// not a pen or has sent no message.
std::optional<PenInfo> get_pointer_pen_info(std::uint32_t pointer_id);
// The message's coalesced entries, newest first (entry 0 is the message's own), at most `count`.
std::optional<std::vector<PenInfo>> get_pointer_pen_info_history(std::uint32_t pointer_id,
                                                                 std::uint32_t count);
std::optional<PointerDevice> get_pointer_device(std::uint64_t device);
std::optional<PointerDeviceRects> get_pointer_device_rects(std::uint64_t device);
// Counts per second of `performance_count`.
double query_performance_frequency();

// A subclass procedure sees every message of its window before the toolkit's own procedure; it
// hands each on with def_subclass_proc.
using SubclassProc = std::intptr_t (*)(NativeWindow window, std::uint32_t message,
                                       std::uintptr_t wparam, std::intptr_t lparam,
                                       std::uintptr_t subclass_id, std::uintptr_t ref_data);
// Installs (or, with the same procedure and id, updates) a subclass of the window. Fails, with the
// system's error, for a window the shell does not run.
std::expected<void, UiError> set_window_subclass(NativeWindow window, SubclassProc proc,
                                                 std::uintptr_t subclass_id,
                                                 std::uintptr_t ref_data);
// Inside a subclass procedure: the next subclass, else the toolkit's own procedure.
std::intptr_t def_subclass_proc(NativeWindow window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam);
void set_window_prop(NativeWindow window, std::u16string_view name, std::uintptr_t value);
std::optional<std::uintptr_t> window_prop(NativeWindow window, std::u16string_view name);

// A synthetic pointer device; its frames reach the window under their position as the system's
// own pointer messages, and the toolkit makes its touch and button events of them.
struct SyntheticPointerDevice;
struct PointerTypeInfo {
  std::uint32_t type = 0;
  PenInfo pen;
};
std::expected<SyntheticPointerDevice*, UiError> create_synthetic_pointer_device(
    std::uint32_t type, std::uint32_t max_count, std::uint32_t feedback_mode);
// From any thread; the frames are dispatched on the GUI thread before its next frame.
std::expected<void, UiError> inject_synthetic_pointer_input(
    SyntheticPointerDevice* device, std::span<const PointerTypeInfo> frames);
void destroy_synthetic_pointer_device(SyntheticPointerDevice* device);

// Desktop checks. The name of the desktop that receives input ("Default" on X11).
std::expected<std::u16string, UiError> input_desktop_name();
// The window with the keyboard focus; null when none.
NativeWindow foreground_window();
// The window at a screen pixel; null over the bare desktop.
NativeWindow window_from_point(PixelPoint screen);
// The top-level window a window belongs to.
NativeWindow root_ancestor(NativeWindow window);
// The screen pixel of a client pixel; none when the window is unknown.
std::optional<PixelPoint> client_to_screen(NativeWindow window, PixelPoint client);
// Dots per inch of the window: 96 per pixel per point.
std::uint32_t dpi_for_window(NativeWindow window);
// The top-left corner of the virtual screen.
PixelPoint virtual_screen_origin();
// The operating system's text for an error code followed by the code.
std::string system_error_text(int code);

// The shell's side

// The window whose messages this layer dispatches; injections wake its loop.
void attach_pointer_window(NativeWindow window, Waker waker);
void detach_pointer_window();
// A window event as its window message, through the window's subclasses (mouse messages).
void dispatch_window_event(const SDL_Event& event);
// On the GUI thread before each frame: the pending pointer frames as their messages through the
// window's subclasses; what the toolkit's own procedure makes of them (touch, pointer and button
// events, in points) is added to `out`.
void dispatch_pointer_frames(RawInput& out, float points_per_pixel);

}  // namespace kinu::ui
