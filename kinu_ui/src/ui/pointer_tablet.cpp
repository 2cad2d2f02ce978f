// The XInput2 tablet reader: its own display connection and thread, the tablets' valuators, and
// their events as pen frames of the pointer layer.
#include "ui/pointer_tablet.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "text.hpp"

namespace kinu::ui {
namespace {

// Pointer ids and device handles of the tablets: offsets over the X device id.
constexpr std::uint32_t tablet_pointer_first = 2000;
constexpr std::uint64_t tablet_device_first = 0x7000;
// Bounds how long the reader can sit in poll before it looks at the stop flag again, and so
// roughly how long stop_tablet_feed waits in its join.
constexpr int poll_interval_ms = 100;

struct Valuator {
  // Stays -1 when the device has no such axis; valuator_value then yields nothing and device_event
  // leaves that tilt out of the pen mask.
  int number = -1;
  double min = 0;
  double max = 0;
};

struct Tablet {
  std::u16string product;
  Valuator pressure;
  Valuator tilt_x;
  Valuator tilt_y;
  bool eraser = false;
};

struct Feed {
  // Serialises start and stop. The reader must never take it, because stop_tablet_feed holds it
  // while joining; the reader watches only the atomic flag.
  std::mutex mutex;
  std::thread thread;
  std::atomic<bool> stop{false};
};

Feed& feed() {
  // Allocated once and never destroyed, so a reader still running at process exit keeps a valid
  // flag, and no destructor runs on a joinable std::thread, which would terminate the program.
  static auto* f = new Feed;
  return *f;
}

// A device name (UTF-8 from the server, invalid bytes replaced) as UTF-16 code units.
std::u16string utf16_of(const std::string& name) {
  const std::string text = core::lossy_utf8(name);
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    // At least one byte is consumed per round, so the loop ends even if the helper reports a
    // length of 0.
    const std::size_t n = std::max<std::size_t>(1, core::utf8_sequence_length(text, i));
    const auto byte = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
    };
    char32_t c = n == 1   ? byte(0)
                 : n == 2 ? byte(0) & 0x1F
                 : n == 3 ? byte(0) & 0x0F
                          : byte(0) & 0x07;
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (byte(k) & 0x3F);
    i += n;
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Code points above the 16-bit range become a surrogate pair. U+1F58A leaves v = 0xF58A,
      // whose top bits 0x3D give 0xD83D and low ten bits 0x18A give 0xDD8A.
      const char32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
  }
  return out;
}

// Returns the enabled slave pointers that have a usable pressure axis, keyed by X device id.
// Everything kept is copied out, since the device list is freed before returning.
std::map<int, Tablet> find_tablets(Display* display) {
  std::map<int, Tablet> tablets;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
  if (devices == nullptr) return tablets;
  // With True the atom is looked up but not created, so it is None when no client or driver has
  // named it. The None checks below keep an unlabelled axis from matching such a missing atom.
  const Atom pressure_label = XInternAtom(display, "Abs Pressure", True);
  const Atom tilt_x_label = XInternAtom(display, "Abs Tilt X", True);
  const Atom tilt_y_label = XInternAtom(display, "Abs Tilt Y", True);
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo& d = devices[i];
    if (d.use != XISlavePointer || !d.enabled) continue;
    Tablet t;
    for (int c = 0; c < d.num_classes; ++c) {
      if (d.classes[c]->type != XIValuatorClass) continue;
      const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(d.classes[c]);
      const Valuator valuator{v->number, v->min, v->max};
      if (v->label != None && v->label == pressure_label) t.pressure = valuator;
      if (v->label != None && v->label == tilt_x_label) t.tilt_x = valuator;
      if (v->label != None && v->label == tilt_y_label) t.tilt_y = valuator;
    }
    // The pressure axis is what separates a tablet from a mouse. An empty range is refused too, as
    // tablet_pressure divides by max - min.
    if (t.pressure.number < 0 || !(t.pressure.max > t.pressure.min)) continue;
    std::string name = d.name ? d.name : "";
    t.product = utf16_of(name);
    t.eraser = core::ascii_lower(name).find("eraser") != std::string::npos;
    tablets.emplace(d.deviceid, std::move(t));
  }
  XIFreeDeviceInfo(devices);
  return tablets;
}

std::optional<double> valuator_value(const XIValuatorState& state, int number) {
  // An event's mask may be shorter than the axis number, so the length in bits is checked before
  // the bit is read.
  if (number < 0 || number >= state.mask_len * 8 || !XIMaskIsSet(state.mask, number))
    return std::nullopt;
  // Values are packed: one for every set bit below.
  int index = 0;
  for (int bit = 0; bit < number; ++bit) {
    if (XIMaskIsSet(state.mask, bit)) ++index;
  }
  // With bits 0, 1 and 3 set, axis 3 has two set bits below it and its value is values[2].
  return state.values[index];
}

bool button_held(const XIButtonState& buttons, int button) {
  return button < buttons.mask_len * 8 && XIMaskIsSet(buttons.mask, button);
}

std::int32_t whole_pixel(double v) {
  if (!std::isfinite(v)) return 0;
  // Floor, not truncation, keeps pixels left of or above the window distinct: -0.5 becomes -1, not
  // 0. The clamp keeps the cast within 32 bits.
  return static_cast<std::int32_t>(std::clamp(std::floor(v), -1.0e9, 1.0e9));
}

std::int32_t device_units(double v) {
  if (!std::isfinite(v)) return 0;
  // Keeps the sub-pixel part that whole_pixel drops: 12.34 becomes 1234 units.
  return static_cast<std::int32_t>(
      std::clamp(std::round(v * device_units_per_pixel), -2.0e9, 2.0e9));
}

// Per tablet: the last pressure and tilt, since an event carries only the valuators that changed.
struct PenValues {
  std::uint32_t pressure = 0;
  std::int32_t tilt_x = 0;
  std::int32_t tilt_y = 0;
};

// The tablet's pen at a window position, with its pointer id, device and time.
PenInfo pen_at(int deviceid, double x, double y) {
  PenInfo pen;
  PointerInfo& p = pen.pointer;
  p.pointer_type = pointer_type::pen;
  // X device 12 becomes pointer 2012 with source device 0x700C, so each tablet keeps its own
  // pointer for as long as its X id lasts.
  p.pointer_id = tablet_pointer_first + static_cast<std::uint32_t>(deviceid);
  p.source_device = tablet_device_first + static_cast<std::uint64_t>(deviceid);
  p.pixel_location = {whole_pixel(x), whole_pixel(y)};
  p.device_location = {device_units(x), device_units(y)};
  // Nanoseconds of the steady clock, taken when the reader handles the event, not the X server's
  // event time.
  p.performance_count =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  return pen;
}

void device_event(const XIDeviceEvent& e, const Tablet& t, PenValues& last) {
  PenInfo pen = pen_at(e.deviceid, e.event_x, e.event_y);
  PointerInfo& p = pen.pointer;
  // An axis absent from this event keeps its earlier value in `last`, so a motion that reports
  // only position still carries the current pressure and tilt.
  if (auto v = valuator_value(e.valuators, t.pressure.number))
    last.pressure = tablet_pressure(*v, t.pressure.min, t.pressure.max);
  if (auto v = valuator_value(e.valuators, t.tilt_x.number)) last.tilt_x = tablet_tilt(*v);
  if (auto v = valuator_value(e.valuators, t.tilt_y.number)) last.tilt_y = tablet_tilt(*v);
  pen.pen_mask = pen_mask::pressure;
  if (t.tilt_x.number >= 0) pen.pen_mask |= pen_mask::tilt_x;
  if (t.tilt_y.number >= 0) pen.pen_mask |= pen_mask::tilt_y;
  pen.pressure = last.pressure;
  pen.tilt_x = last.tilt_x;
  pen.tilt_y = last.tilt_y;
  // The tip is button 1; the side switches are 2 and 3.
  const bool tip = e.evtype == XI_ButtonPress && e.detail == 1     ? true
                   : e.evtype == XI_ButtonRelease && e.detail == 1 ? false
                                                                   : button_held(e.buttons, 1);
  if (button_held(e.buttons, 2) || button_held(e.buttons, 3)) pen.pen_flags |= pen_flag::barrel;
  if (t.eraser) pen.pen_flags |= pen_flag::eraser | pen_flag::inverted;
  std::uint32_t flags = pointer_flag::in_range;
  // Only button 1 makes a down or up frame. A side switch pressed or released while the tip
  // touches is an update that stays in contact.
  if (e.evtype == XI_ButtonPress && e.detail == 1) {
    flags |= pointer_flag::down | pointer_flag::in_contact;
  } else if (e.evtype == XI_ButtonRelease && e.detail == 1) {
    flags |= pointer_flag::up;
  } else {
    flags |= pointer_flag::update;
    if (tip) flags |= pointer_flag::in_contact;
  }
  p.pointer_flags = flags;
  detail::queue_tablet_frame(pen, t.product);
}

void leave_event(const XIEnterEvent& e, const Tablet& t) {
  PenInfo pen = pen_at(e.deviceid, e.event_x, e.event_y);
  // Neither in_range nor in_contact is set, and pressure and pen mask stay zero. The remembered
  // PenValues are not touched.
  pen.pointer.pointer_flags = pointer_flag::update;  // out of range
  detail::queue_tablet_frame(pen, t.product);
}

// The display of the tablets with its tablets selected over the window; none without a tablet.
struct TabletDisplay {
  Display* display = nullptr;
  int opcode = 0;
  std::map<int, Tablet> tablets;
};

// On success the caller owns the open connection; on every empty return it is already closed or
// was never opened.
std::optional<TabletDisplay> open_tablets(unsigned long xwindow) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  TabletDisplay t{display, 0, {}};
  int event = 0, error = 0;
  int major = 2, minor = 2;
  // XInput2 expects the client to announce its version before its other requests, so this precedes
  // find_tablets. A failure leaves the tablet map empty and takes the exit below.
  if (XQueryExtension(display, "XInputExtension", &t.opcode, &event, &error) &&
      XIQueryVersion(display, &major, &minor) == Success) {
    t.tablets = find_tablets(display);
  }
  if (t.tablets.empty()) {
    XCloseDisplay(display);
    return std::nullopt;
  }
  // Selected per tablet device, never for the master pointer, so the window's own pointer
  // events reach the toolkit as before.
  std::vector<std::vector<unsigned char>> bits;
  // Each entry points into a buffer held by `bits`, which must therefore stay alive and unresized
  // until XISelectEvents has returned.
  std::vector<XIEventMask> masks;
  bits.reserve(t.tablets.size());
  for (const auto& [id, tablet] : t.tablets) {
    bits.emplace_back(XIMaskLen(XI_LASTEVENT), 0);
    unsigned char* m = bits.back().data();
    XISetMask(m, XI_Motion);
    XISetMask(m, XI_ButtonPress);
    XISetMask(m, XI_ButtonRelease);
    XISetMask(m, XI_Leave);
    masks.push_back(XIEventMask{id, static_cast<int>(bits.back().size()), m});
  }
  XISelectEvents(display, xwindow, masks.data(), static_cast<int>(masks.size()));
  XFlush(display);
  return t;
}

// The reader thread owns the display from here on.
void read_tablets(TabletDisplay t) {
  Display* display = t.display;
  std::map<int, PenValues> values;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  while (!feed().stop.load()) {
    // Xlib may already have read events into its own queue, where poll cannot see them, so the
    // socket is waited on only once that queue is empty.
    if (XPending(display) == 0) {
      fd.revents = 0;
      poll(&fd, 1, poll_interval_ms);
      continue;
    }
    XEvent ev;
    XNextEvent(display, &ev);
    // The fetch comes last in the test, so skipping here leaves no event data to free; past this
    // point XFreeEventData must run.
    if (ev.type != GenericEvent || ev.xcookie.extension != t.opcode ||
        !XGetEventData(display, &ev.xcookie))
      continue;
    const int type = ev.xcookie.evtype;
    if (type == XI_Motion || type == XI_ButtonPress || type == XI_ButtonRelease) {
      const auto* e = static_cast<const XIDeviceEvent*>(ev.xcookie.data);
      if (const auto it = t.tablets.find(e->deviceid); it != t.tablets.end()) {
        // The first event of a device creates its entry with zero pressure and tilt.
        device_event(*e, it->second, values[e->deviceid]);
      }
    } else if (type == XI_Leave) {
      const auto* e = static_cast<const XIEnterEvent*>(ev.xcookie.data);
      if (const auto it = t.tablets.find(e->deviceid); it != t.tablets.end())
        leave_event(*e, it->second);
    }
    XFreeEventData(display, &ev.xcookie);
  }
  XCloseDisplay(display);
}

}  // namespace

// Maps the axis range linearly onto 0..1024: 1024 on an axis of 0..4096 gives 256. Values outside
// the range are clamped, and a non-finite value or empty range gives 0.
std::uint32_t tablet_pressure(double value, double min, double max) {
  if (!std::isfinite(value) || !(max > min)) return 0;
  const double units = (value - min) / (max - min) * 1024.0;
  return static_cast<std::uint32_t>(std::lround(std::clamp(units, 0.0, 1024.0)));
}

// Takes the axis value as degrees, rounding halves away from zero: 12.5 gives 13, and -100 is
// clamped to -90.
std::int32_t tablet_tilt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::lround(std::clamp(value, -90.0, 90.0)));
}

void start_tablet_feed(unsigned long xwindow) {
  // Ends any earlier reader first, since assigning over a joinable thread would terminate the
  // program. It must come before the lock below, as it takes the same non-recursive mutex.
  stop_tablet_feed();
  // Opened and selected here, on the window's thread; without a tablet no thread runs at all.
  std::optional<TabletDisplay> tablets = open_tablets(xwindow);
  if (!tablets) return;
  Feed& f = feed();
  std::lock_guard lock(f.mutex);
  // Cleared before the thread starts; otherwise the flag left by the stop above would end the new
  // reader at once.
  f.stop = false;
  try {
    f.thread = std::thread(read_tablets, std::move(*tablets));
  } catch (const std::system_error&) {
    // Without the reader the window still gets the synthetic devices and the toolkit's own input.
    XCloseDisplay(tablets->display);
  }
}

// Harmless when no reader runs. Once it returns, the reader has closed its display and queues no
// more frames.
void stop_tablet_feed() {
  Feed& f = feed();
  std::lock_guard lock(f.mutex);
  f.stop = true;
  if (f.thread.joinable()) f.thread.join();
}

}  // namespace kinu::ui
