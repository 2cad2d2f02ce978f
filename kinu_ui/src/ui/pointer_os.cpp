// The pointer layer: pointer records, the subclass chain, synthetic devices, the dispatch of
// pending frames as window messages and the desktop checks over X11.
#include "ui/pointer_os.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

#include "ui/pointer_tablet.hpp"

namespace kinu::ui {

// The layer's `synthetic` set names the live ones, and a pointer missing from it is refused before
// it is read. `handle` doubles as the key in `devices` and as the source device of each injected
// frame.
struct SyntheticPointerDevice {
  std::uint64_t handle = 0;
  std::uint32_t type = 0;
  std::uint32_t max_count = 0;
  std::uint32_t pointer_id = 0;
};

namespace {

// Handles and pointer ids count up together: the device with handle 0x5002 gets pointer id 1002.
constexpr std::uint64_t synthetic_device_first = 0x5000;
constexpr std::uint32_t synthetic_pointer_first = 1000;
constexpr std::uint32_t synthetic_max_pointers = 10;
// Plain updates of one pointer that wait for the same dispatch become one message with history.
constexpr std::size_t max_coalesced = 64;
// The rectangles of every device this layer makes: 100 device units to the pixel over a square
// larger than any screen.
constexpr std::int32_t device_span_px = 1 << 16;
const char16_t* const synthetic_product = u"Synthetic pen";

// One pen sample waiting in `pending`, held by value, so it stays usable after its device is
// destroyed.
struct PendingFrame {
  PenInfo pen;
  bool screen_position = false;  // injected frames: screen pixels; tablet frames: client pixels
  bool toolkit_events = false;   // the toolkit's own events come from the message (no other source)
};

// `proc` and `id` together identify an entry; `ref` is only data handed back to the procedure and
// may change.
struct Subclass {
  SubclassProc proc = nullptr;
  std::uintptr_t id = 0;
  std::uintptr_t ref = 0;
};

// What the pointer queries answer from. Each delivered message replaces the whole record, so the
// history covers the latest message and not the pointer's whole life.
struct PointerRecord {
  std::uint32_t type = 0;
  std::vector<PenInfo> history;  // newest first
};

// The mutex guards every field. It is not recursive, and subclass procedures call back into
// functions that take it, so it must be released before a procedure runs.
struct LayerState {
  std::mutex mutex;
  SDL_Window* window = nullptr;
  Waker waker;
  std::deque<PendingFrame> pending;
  // Entries are added and never erased here, so a device can still be looked up after it is
  // destroyed or the window is detached.
  std::map<std::uint64_t, PointerDevice> devices;
  std::set<SyntheticPointerDevice*> synthetic;
  // Only ever counts up, so a handle is not given out twice.
  std::uint64_t next_device = synthetic_device_first;
  std::unordered_map<std::uint32_t, PointerRecord> pointers;
  std::vector<Subclass> subclasses;  // of `window`, in installation order
  // The transparent comparison lets `window_prop` search with a string view without building a
  // string.
  std::map<std::u16string, std::uintptr_t, std::less<>> props;
};

LayerState& layer() {
  static auto* s = new LayerState;  // for the whole process, also past static destruction
  return *s;
}

// The subclass procedure running on this thread (its index), and the frame being dispatched.
thread_local int running_subclass = -1;
// Points at the caller's input only while `dispatch_pointer_frames` runs on this thread. It is
// null otherwise, which keeps `toolkit_proc` silent.
thread_local RawInput* toolkit_out = nullptr;
thread_local float toolkit_points_per_pixel = 1.0f;
thread_local const PendingFrame* dispatching = nullptr;

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

// Empty for a null window and for one SDL runs on another video backend, so callers need no
// separate check before using Xlib.
std::optional<X11Window> x11_of(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL reads the version to learn which layout of the structure the caller was built with, so it
  // must be filled in before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

// Takes and releases the lock itself, so it must not be called with the mutex held.
SDL_Window* attached() {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  return s.window;
}

// Foreign X windows as handles that never equal an SDL window (those are aligned pointers).
NativeWindow foreign_handle(Window w) {
  // The shift makes room for the low bit, which marks the handle as foreign: X window 0x1400003
  // becomes 0x2800007.
  return reinterpret_cast<NativeWindow>((static_cast<std::uintptr_t>(w) << 1) | 1u);
}

// Whether `w` is the attached window or lies inside it; else its top-level window, or None for the
// root.
Window top_level_of(Display* display, Window w, Window ours, bool* inside_ours) {
  *inside_ours = false;
  const Window root = DefaultRootWindow(display);
  Window top = None;
  // Climbs parent by parent with `top` one step behind `w`, so when `w` reaches the root, `top` is
  // the root's direct child. Starting at the root, or failing on the first query, leaves None.
  while (w != None && w != root) {
    if (w == ours) *inside_ours = true;
    Window root_return = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, w, &root_return, &parent, &children, &count)) break;
    // Xlib allocates the child list even though only the parent is wanted here, and the caller has
    // to free it.
    if (children) XFree(children);
    top = w;
    w = parent;
  }
  return top;
}

// Gives the attached window itself for anything inside it, a tagged handle for another program's
// top-level window, and null for None, the root or a missing X11 window.
NativeWindow classify(Window w) {
  SDL_Window* window = attached();
  const auto x = x11_of(window);
  if (!x || w == None) return nullptr;
  bool inside = false;
  const Window top = top_level_of(x->display, w, x->window, &inside);
  if (inside) return window;
  return top == None ? nullptr : foreign_handle(top);
}

// The screen position of the client area's top-left corner. On X11 it is asked of the server, and
// a failure there returns empty instead of falling back to SDL's position.
std::optional<PixelPoint> client_origin(SDL_Window* window) {
  if (window == nullptr) return std::nullopt;
  if (const auto x = x11_of(window)) {
    int sx = 0, sy = 0;
    Window child = None;
    if (XTranslateCoordinates(x->display, x->window, DefaultRootWindow(x->display), 0, 0, &sx, &sy,
                              &child)) {
      return PixelPoint{sx, sy};
    }
    return std::nullopt;
  }
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  return PixelPoint{wx, wy};
}

// The toolkit's own procedure: a synthetic pen's messages become the toolkit's touch, pointer and
// button events, as the system promotes pen input for programs that read no pointer messages.
std::intptr_t toolkit_proc(NativeWindow, std::uint32_t message, std::uintptr_t, std::intptr_t) {
  // Tablet frames are queued with `toolkit_events` false and ordinary window messages have no
  // frame at all, so both stop here and add nothing to the toolkit's input.
  if (toolkit_out == nullptr || dispatching == nullptr || !dispatching->toolkit_events) return 0;
  const PenInfo& pen = dispatching->pen;
  const PointerInfo& p = pen.pointer;
  const Vec2 pos{static_cast<float>(p.pixel_location.x) * toolkit_points_per_pixel,
                 static_cast<float>(p.pixel_location.y) * toolkit_points_per_pixel};
  std::optional<float> force;
  // Pressure is scaled from 1024 to 1, so 512 gives 0.5 and larger values stop at 1. Without the
  // mask bit the force stays empty, which differs from a force of zero.
  if (pen.pen_mask & pen_mask::pressure)
    force = std::min(1.0f, static_cast<float>(pen.pressure) / 1024.0f);
  auto touch = [&](TouchPhase phase) {
    toolkit_out->events.emplace_back(TouchEvent{p.source_device, p.pointer_id, phase, pos, force});
  };
  auto& events = toolkit_out->events;
  const Modifiers keys = toolkit_out->modifiers;
  switch (message) {
    case window_message::pointer_down:
      // The move goes before the button so that the pointer is already at the pen's position when
      // the press arrives.
      touch(TouchPhase::Start);
      events.emplace_back(PointerMovedEvent{pos});
      events.emplace_back(PointerButtonEvent{pos, PointerButton::Primary, true, keys});
      break;
    case window_message::pointer_update:
      // Tested before contact, because a cancelled frame may still carry the contact flag and must
      // not count as a move.
      if (p.pointer_flags & pointer_flag::canceled) {
        touch(TouchPhase::Cancel);
      } else if (p.pointer_flags & pointer_flag::in_contact) {
        touch(TouchPhase::Move);
        events.emplace_back(PointerMovedEvent{pos});
      } else if (p.pointer_flags & pointer_flag::in_range) {
        // A hovering pen moves the pointer but makes no touch event.
        events.emplace_back(PointerMovedEvent{pos});
      }
      break;
    case window_message::pointer_up:
      touch(TouchPhase::End);
      events.emplace_back(PointerButtonEvent{pos, PointerButton::Primary, false, keys});
      events.emplace_back(PointerGoneEvent{});
      break;
    case window_message::pointer_leave: events.emplace_back(PointerGoneEvent{}); break;
    default: break;
  }
  return 0;
}

// Runs the subclass at `index`, or the toolkit's procedure when the index is out of the list or
// the window is not the attached one. With two subclasses, index 1 runs first, its
// `def_subclass_proc` reaches index 0, and the next one reaches `toolkit_proc`.
std::intptr_t call_from(NativeWindow window, std::uint32_t message, std::uintptr_t wparam,
                        std::intptr_t lparam, int index) {
  // A copy, taken under the lock and used after it is released: the procedure may itself install a
  // subclass, which can move the vector's elements.
  Subclass sub;
  {
    LayerState& s = layer();
    std::lock_guard lock(s.mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= s.subclasses.size() || window != s.window) {
      index = -1;
    } else {
      sub = s.subclasses[static_cast<std::size_t>(index)];
    }
  }
  if (index < 0) return toolkit_proc(window, message, wparam, lparam);
  // Procedures nest, both through the chain and by sending further messages. Restoring the index
  // lets the outer one still pass its message on to the right neighbour.
  const int saved = running_subclass;
  running_subclass = index;
  const std::intptr_t result = sub.proc(window, message, wparam, lparam, sub.id, sub.ref);
  running_subclass = saved;
  return result;
}

// The newest subclass first, as the system calls them.
std::intptr_t send_message(NativeWindow window, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
  // With no subclasses this stays -1, and the message goes straight to the toolkit's procedure.
  int top = -1;
  {
    LayerState& s = layer();
    std::lock_guard lock(s.mutex);
    top = static_cast<int>(s.subclasses.size()) - 1;
  }
  return call_from(window, message, wparam, lparam, top);
}

// Puts x in the low 16 bits and y in the next 16. Negative values keep their two's complement
// bits, so (-1, 2) gives 0x2ffff and a reader must take each half as a signed 16-bit number.
std::intptr_t pack_point(std::int32_t x, std::int32_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xffff) << 16) |
                                    static_cast<std::uint32_t>(x & 0xffff));
}

// Only such frames may be folded into one message. A frame that lacks the update flag, is out of
// range or is cancelled gets a message of its own.
bool plain_update(const PendingFrame& f) {
  const std::uint32_t flags = f.pen.pointer.pointer_flags;
  return (flags & pointer_flag::update) && (flags & pointer_flag::in_range) &&
         !(flags & pointer_flag::canceled);
}

// Counts nanoseconds on a clock that never runs backwards, which is the unit
// `query_performance_frequency` reports.
std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

namespace detail {
void queue_tablet_frame(const PenInfo& pen, const std::u16string& product) {
  LayerState& s = layer();
  Waker waker;
  {
    std::lock_guard lock(s.mutex);
    if (s.window == nullptr) return;
    // The first product name seen for a device stays; later frames do not overwrite it.
    s.devices.try_emplace(pen.pointer.source_device, PointerDevice{pointer_type::pen, product});
    s.pending.push_back(PendingFrame{pen, false, false});
    // Copied so that it can be woken after the lock is released.
    waker = s.waker;
  }
  waker.wake();
}
}  // namespace detail

// Empty until a message for this pointer has been delivered. The record then stays until the
// window is detached.
std::optional<std::uint32_t> get_pointer_type(std::uint32_t pointer_id) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  const auto it = s.pointers.find(pointer_id);
  if (it == s.pointers.end()) return std::nullopt;
  return it->second.type;
}

std::optional<PenInfo> get_pointer_pen_info(std::uint32_t pointer_id) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  const auto it = s.pointers.find(pointer_id);
  if (it == s.pointers.end() || it->second.type != pointer_type::pen || it->second.history.empty())
    return std::nullopt;
  return it->second.history.front();
}

// Newest first, and at most what the last message held: asking for 10 when it merged 3 frames
// returns 3. A count of zero returns empty, not an empty list.
std::optional<std::vector<PenInfo>> get_pointer_pen_info_history(std::uint32_t pointer_id,
                                                                 std::uint32_t count) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  const auto it = s.pointers.find(pointer_id);
  if (it == s.pointers.end() || it->second.type != pointer_type::pen || count == 0)
    return std::nullopt;
  const auto& h = it->second.history;
  return std::vector<PenInfo>(
      h.begin(), h.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, h.size())));
}

std::optional<PointerDevice> get_pointer_device(std::uint64_t device) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  const auto it = s.devices.find(device);
  if (it == s.devices.end()) return std::nullopt;
  return it->second;
}

// Both rectangles cover the same square, so their ratio is the factor by which
// `dispatch_pointer_frames` turns injected pixels into device positions.
std::optional<PointerDeviceRects> get_pointer_device_rects(std::uint64_t device) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  if (!s.devices.contains(device)) return std::nullopt;
  constexpr std::int32_t span = device_span_px;
  return PointerDeviceRects{{0, 0, span * device_units_per_pixel, span * device_units_per_pixel},
                            {0, 0, span, span}};
}

// Counts per second: two injected stamps 2,500,000 apart are 2.5 milliseconds apart.
double query_performance_frequency() { return 1e9; }

std::expected<void, UiError> set_window_subclass(NativeWindow window, SubclassProc proc,
                                                 std::uintptr_t subclass_id,
                                                 std::uintptr_t ref_data) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  if (window == nullptr || window != s.window || proc == nullptr) {
    return std::unexpected(UiError::system(system_error_text(EINVAL)));
  }
  // Installing the same pair again only changes its reference data; it keeps its place in the
  // chain and is not called twice.
  for (Subclass& sub : s.subclasses) {
    if (sub.proc == proc && sub.id == subclass_id) {
      sub.ref = ref_data;
      return {};
    }
  }
  s.subclasses.push_back(Subclass{proc, subclass_id, ref_data});
  return {};
}

// Meant to be called from inside a running subclass procedure, on the same thread. Elsewhere the
// index is negative and the message goes directly to `toolkit_proc`.
std::intptr_t def_subclass_proc(NativeWindow window, std::uint32_t message, std::uintptr_t wparam,
                                std::intptr_t lparam) {
  return call_from(window, message, wparam, lparam, running_subclass - 1);
}

// Properties belong to the attached window and are dropped on attach and detach. Any other window
// is ignored without an error.
void set_window_prop(NativeWindow window, std::u16string_view name, std::uintptr_t value) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  if (window == nullptr || window != s.window) return;
  s.props[std::u16string(name)] = value;
}

std::optional<std::uintptr_t> window_prop(NativeWindow window, std::u16string_view name) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  if (window == nullptr || window != s.window) return std::nullopt;
  const auto it = s.props.find(name);
  if (it == s.props.end()) return std::nullopt;
  return it->second;
}

std::expected<SyntheticPointerDevice*, UiError> create_synthetic_pointer_device(
    std::uint32_t type, std::uint32_t max_count, std::uint32_t feedback_mode) {
  (void)feedback_mode;  // there is no visual feedback to switch off here
  if (type != pointer_type::pen || max_count == 0 || max_count > synthetic_max_pointers) {
    return std::unexpected(UiError::system(system_error_text(EINVAL)));
  }
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  // The caller holds this pointer until it passes it to `destroy_synthetic_pointer_device`;
  // detaching the window does not free it.
  auto* device = new SyntheticPointerDevice;
  device->handle = s.next_device++;
  device->type = type;
  device->max_count = max_count;
  device->pointer_id =
      synthetic_pointer_first + static_cast<std::uint32_t>(device->handle - synthetic_device_first);
  s.synthetic.insert(device);
  s.devices[device->handle] = PointerDevice{type, synthetic_product};
  return device;
}

std::expected<void, UiError> inject_synthetic_pointer_input(
    SyntheticPointerDevice* device, std::span<const PointerTypeInfo> frames) {
  LayerState& s = layer();
  Waker waker;
  {
    std::lock_guard lock(s.mutex);
    // The membership test must come first, since `max_count` may be read only from a live device.
    if (!s.synthetic.contains(device) || frames.empty() || frames.size() > device->max_count) {
      return std::unexpected(UiError::system(system_error_text(EINVAL)));
    }
    // All frames are checked before the first is queued, so a refused call leaves nothing behind.
    for (const PointerTypeInfo& f : frames) {
      if (f.type != device->type)
        return std::unexpected(UiError::system(system_error_text(EINVAL)));
    }
    // One stamp for the whole call, so its frames count as simultaneous.
    const std::uint64_t stamp = now_ns();
    for (const PointerTypeInfo& f : frames) {
      PendingFrame pending{f.pen, true, true};
      // Identity and time are the layer's to set: whatever the caller put in these fields is
      // overwritten in the queued copy.
      PointerInfo& p = pending.pen.pointer;
      p.pointer_type = device->type;
      p.pointer_id = device->pointer_id;
      p.source_device = device->handle;
      p.performance_count = stamp;
      s.pending.push_back(pending);
    }
    waker = s.waker;
  }
  waker.wake();
  return {};
}

void destroy_synthetic_pointer_device(SyntheticPointerDevice* device) {
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  // A pointer that is not in the set, null included, is ignored.
  if (s.synthetic.erase(device) == 0) return;
  delete device;
}

std::expected<std::u16string, UiError> input_desktop_name() {
  if (!x11_of(attached())) return std::unexpected(UiError::system(system_error_text(ENXIO)));
  // An X display has one desktop, and it takes the input whenever the display runs.
  return std::u16string(u"Default");
}

NativeWindow foreground_window() {
  const auto x = x11_of(attached());
  if (!x) return nullptr;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x->display, &focus, &revert);
  if (focus == None) return nullptr;
  // PointerRoot is a special value and not a window, so it must be handled before `classify`
  // queries the tree.
  if (focus == PointerRoot) {
    // Focus follows the pointer: the window under it has the keys.
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(x->display, DefaultRootWindow(x->display), &root, &child, &rx, &ry, &wx, &wy,
                       &mask))
      return nullptr;
    return window_from_point(PixelPoint{rx, ry});
  }
  return classify(focus);
}

NativeWindow window_from_point(PixelPoint screen) {
  const auto x = x11_of(attached());
  if (!x) return nullptr;
  const Window root = DefaultRootWindow(x->display);
  Window at = root;
  // Each step asks which child of `at` holds the point and goes down into it, ending at the
  // attached window or where no child is hit. The limit bounds the walk if the tree changes
  // meanwhile.
  for (int depth = 0; depth < 64; ++depth) {
    int dx = 0, dy = 0;
    Window child = None;
    if (!XTranslateCoordinates(x->display, root, at, screen.x, screen.y, &dx, &dy, &child) ||
        child == None)
      break;
    at = child;
    if (at == x->window) break;
  }
  // Still at the root means the point lies on the bare desktop.
  return at == root ? nullptr : classify(at);
}

NativeWindow root_ancestor(NativeWindow window) {
  // Handles are of top-level windows already: the attached one, or a foreign top-level window.
  return window;
}

// With the client area at (300, 200), client point (10, 20) gives (310, 220). Foreign handles
// return empty.
std::optional<PixelPoint> client_to_screen(NativeWindow window, PixelPoint client) {
  SDL_Window* ours = attached();
  if (window == nullptr || window != ours) return std::nullopt;
  const auto origin = client_origin(ours);
  if (!origin) return std::nullopt;
  return PixelPoint{origin->x + client.x, origin->y + client.y};
}

std::uint32_t dpi_for_window(NativeWindow window) {
  SDL_Window* ours = attached();
  if (window == nullptr || window != ours) return 0;
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(ours, &w, &h);
  SDL_GL_GetDrawableSize(ours, &dw, &dh);
  // A drawable 1600 wide for a window 800 wide gives 2, hence 192 dpi. A zero width falls back to
  // 1, hence 96.
  const double ratio = w > 0 && dw > 0 ? static_cast<double>(dw) / w : 1.0;
  return static_cast<std::uint32_t>(std::lround(96.0 * ratio));
}

PixelPoint virtual_screen_origin() { return {0, 0}; }

std::string system_error_text(int code) {
  return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

void attach_pointer_window(NativeWindow window, Waker waker) {
  auto* sdl = static_cast<SDL_Window*>(window);
  {
    LayerState& s = layer();
    std::lock_guard lock(s.mutex);
    s.window = sdl;
    s.waker = std::move(waker);
    // Frames, subclasses and properties belonged to the previous window. Devices stay, so
    // synthetic ones made earlier can still inject.
    s.pending.clear();
    s.subclasses.clear();
    s.props.clear();
  }
  // Started after the window is set, because `queue_tablet_frame` drops frames while none is
  // attached, and outside the lock, which that function takes.
  if (const auto x = x11_of(sdl)) start_tablet_feed(x->window);
}

void detach_pointer_window() {
  stop_tablet_feed();
  LayerState& s = layer();
  std::lock_guard lock(s.mutex);
  // From here on `queue_tablet_frame` drops whatever still arrives.
  s.window = nullptr;
  s.waker = Waker{};
  s.pending.clear();
  s.subclasses.clear();
  s.props.clear();
  s.pointers.clear();
}

void dispatch_window_event(const SDL_Event& event) {
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      message = window_message::mouse_move;
      lparam = pack_point(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT:
          message = down ? window_message::left_down : window_message::left_up;
          break;
        case SDL_BUTTON_RIGHT:
          message = down ? window_message::right_down : window_message::right_up;
          break;
        case SDL_BUTTON_MIDDLE:
          message = down ? window_message::middle_down : window_message::middle_up;
          break;
        default: message = down ? 0x20B : 0x20C; break;  // the extra buttons
      }
      lparam = pack_point(event.button.x, event.button.y);
      break;
    }
    case SDL_MOUSEWHEEL:
      // Vertical movement wins when an event has both directions. Neither the amount nor the
      // position is passed on.
      message = event.wheel.y != 0 ? window_message::mouse_wheel : window_message::mouse_hwheel;
      break;
    case SDL_KEYDOWN: message = 0x100; break;
    case SDL_KEYUP: message = 0x101; break;
    case SDL_TEXTINPUT: message = 0x102; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: message = 0x007; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: message = 0x008; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: message = 0x005; break;
        case SDL_WINDOWEVENT_EXPOSED: message = 0x00F; break;
        case SDL_WINDOWEVENT_CLOSE: message = 0x010; break;
        default: break;
      }
      break;
    default: break;
  }
  // Zero marks an event that has no message here, which the subclasses never see.
  if (message == 0) return;
  SDL_Window* window = attached();
  if (window == nullptr) return;
  // Without a frame `toolkit_proc` does nothing, so these messages serve only the subclasses.
  dispatching = nullptr;
  send_message(window, message, wparam, lparam);
}

void dispatch_pointer_frames(RawInput& out, float points_per_pixel) {
  LayerState& s = layer();
  std::deque<PendingFrame> frames;
  SDL_Window* window = nullptr;
  {
    std::lock_guard lock(s.mutex);
    // Taking the whole queue at once lets procedures inject while messages are sent; their frames
    // wait for the next call.
    frames.swap(s.pending);
    window = s.window;
  }
  if (window == nullptr || frames.empty()) return;
  const PixelPoint origin = client_origin(window).value_or(PixelPoint{});
  const PixelPoint desktop = virtual_screen_origin();
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // Injected positions into client pixels; the device position carries the same pixel.
  for (PendingFrame& f : frames) {
    if (!f.screen_position) continue;
    PointerInfo& p = f.pen.pointer;
    // With the client area at (200, 100), screen pixel (500, 300) becomes client pixel (300, 200).
    p.pixel_location = {p.pixel_location.x + desktop.x - origin.x,
                        p.pixel_location.y + desktop.y - origin.y};
    p.device_location = {p.pixel_location.x * device_units_per_pixel,
                         p.pixel_location.y * device_units_per_pixel};
    f.screen_position = false;
  }
  toolkit_out = &out;
  toolkit_points_per_pixel = points_per_pixel;
  std::size_t i = 0;
  while (i < frames.size()) {
    // One message: a frame, with the plain updates of the same pointer after it as its history.
    std::size_t end = i + 1;
    if (plain_update(frames[i])) {
      // A press, three plain updates and a release make three messages, the middle one with a
      // history of three. A run of 100 updates is split into 64 and 36.
      while (end < frames.size() && end - i < max_coalesced && plain_update(frames[end]) &&
             frames[end].pen.pointer.pointer_id == frames[i].pen.pointer.pointer_id &&
             frames[end].toolkit_events == frames[i].toolkit_events) {
        ++end;
      }
    }
    const PendingFrame& newest = frames[end - 1];
    const PointerInfo& p = newest.pen.pointer;
    const std::uint32_t flags = p.pointer_flags;
    const bool outside = p.pixel_location.x < 0 || p.pixel_location.y < 0 ||
                         p.pixel_location.x >= w || p.pixel_location.y >= h;
    // A pen out of contact over another window sends this window nothing; one in contact keeps it.
    const bool delivered = !outside || (flags & (pointer_flag::in_contact | pointer_flag::up)) ||
                           !(flags & pointer_flag::in_range);
    // A pen hovering in range at x = -5 is skipped and its record left alone. The same pen is
    // delivered when in contact, released or out of range, so that a stroke or a leave is not
    // lost.
    if (delivered) {
      PointerRecord record{p.pointer_type, {}};
      // Walks backwards so the newest comes first: with `i` 2 and `end` 5 it takes frames 4, 3, 2.
      for (std::size_t k = end; k-- > i;) record.history.push_back(frames[k].pen);
      for (PenInfo& entry : record.history)
        entry.pointer.history_count = static_cast<std::uint32_t>(end - i);
      {
        std::lock_guard lock(s.mutex);
        // Stored before the message goes out, because a procedure receives only the pointer id and
        // looks up the rest through the pointer queries.
        s.pointers[p.pointer_id] = std::move(record);
      }
      // A frame flagged both down and up counts as down.
      const std::uint32_t message = (flags & pointer_flag::down) ? window_message::pointer_down
                                    : (flags & pointer_flag::up) ? window_message::pointer_up
                                                                 : window_message::pointer_update;
      // The pointer id fills the low 16 bits and the upper half of the flags the next 16; the
      // lower half of the flags is found only in the record.
      const std::uintptr_t wparam =
          (p.pointer_id & 0xffffu) | (static_cast<std::uintptr_t>(flags >> 16) << 16);
      // Pointer messages carry screen positions, so the origin is added back, unlike the client
      // positions of the mouse messages.
      const std::intptr_t lparam =
          pack_point(p.pixel_location.x + origin.x, p.pixel_location.y + origin.y);
      dispatching = &newest;
      send_message(window, message, wparam, lparam);
      // Leaving range is told by a second message after the first, while `dispatching` still names
      // the frame it comes from.
      if (!(flags & pointer_flag::in_range) && !(flags & pointer_flag::down)) {
        send_message(window, window_message::pointer_leave, p.pointer_id & 0xffffu, lparam);
      }
      dispatching = nullptr;
    }
    i = end;
  }
  // The caller's input may be gone after this call, so the pointer must not outlive it.
  toolkit_out = nullptr;
}

}  // namespace kinu::ui
