// Monitor queries over SDL, with the output names and EDID ids from the X server's RandR.
#include "ui/displays.hpp"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>

#include "ui/x11_window.hpp"

namespace kinu::ui {
namespace {

// The DPI that counts as scale 1, so a display of 144 DPI gets 144 / 96 = 1.5.
constexpr float base_dpi = 96.0f;

// One output that is showing a picture. Its x and y are the only link to an SDL display:
// enumerate_monitors pairs the two by equal top-left corners.
struct RandrOutput {
  std::string name;
  std::string edid;
  std::int32_t x = 0, y = 0;
  bool primary = false;
};

// Returns an empty vector when the property cannot be read, which edid_id then turns into an empty
// id.
std::vector<std::uint8_t> read_edid(Display* display, RROutput output) {
  std::vector<std::uint8_t> bytes;
  // With True the atom is looked up and not created, so None means that nothing on this server has
  // used the name and no output can carry the property.
  const Atom edid_atom = XInternAtom(display, "EDID", True);
  if (edid_atom == None) return bytes;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  // The length 128 counts units of 32 bits, so up to 512 bytes come back. Only with format 8 is
  // the returned count a number of bytes.
  if (XRRGetOutputProperty(display, output, edid_atom, 0, 128, False, False, AnyPropertyType, &type,
                           &format, &count, &rest, &data) == Success &&
      data != nullptr && format == 8) {
    bytes.assign(data, data + count);
  }
  // Freed apart from the test above, since a property of another type or format also hands back
  // memory.
  if (data != nullptr) XFree(data);
  return bytes;
}

// The active outputs with the position of their picture; empty without RandR.
std::vector<RandrOutput> randr_outputs() {
  std::vector<RandrOutput> outputs;
  // A connection of its own, opened and closed within this call, so the query does not depend on
  // which video driver SDL runs on.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return outputs;
  int event_base = 0, error_base = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    const Window root = DefaultRootWindow(display);
    // The Current variant gives the configuration the server already holds and does not make it
    // probe the connectors again.
    if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root)) {
      // None when no primary is set. No output then matches it, and enumerate_monitors picks a
      // primary itself.
      const RROutput primary = XRRGetOutputPrimary(display, root);
      for (int i = 0; i < res->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, res, res->outputs[i]);
        if (info == nullptr) continue;
        // A monitor can be plugged in but switched off. It then has no CRTC, and so no position to
        // match a display with.
        if (info->connection == RR_Connected && info->crtc != None) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, info->crtc)) {
            outputs.push_back(
                RandrOutput{std::string(info->name, static_cast<std::size_t>(info->nameLen)),
                            edid_id(read_edid(display, res->outputs[i])), crtc->x, crtc->y,
                            res->outputs[i] == primary});
            XRRFreeCrtcInfo(crtc);
          }
        }
        XRRFreeOutputInfo(info);
      }
      XRRFreeScreenResources(res);
    }
  }
  XCloseDisplay(display);
  return outputs;
}

// Turns a width and height into exclusive edges: x 1920 with width 1280 gives right 3200.
PixelRect to_pixels(const SDL_Rect& r) { return PixelRect{r.x, r.y, r.x + r.w, r.y + r.h}; }

}  // namespace

// Worked example: bytes 8 and 9 of 04 43 make 0x0443, whose five-bit groups are 1, 2 and 3, so
// "ABC"; bytes 10 and 11 of 34 12 make 0x1234, and the id is "ABC1234".
std::string edid_id(const std::vector<std::uint8_t>& e) {
  static constexpr std::uint8_t header[8] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
  // Twelve bytes cover the header, the maker code and the product number, which is all that is
  // read below.
  if (e.size() < 12 || !std::equal(std::begin(header), std::end(header), e.begin())) return {};
  // Three letters of five bits each, 1 standing for 'A'.
  const unsigned maker = (static_cast<unsigned>(e[8]) << 8) | e[9];
  std::string id;
  for (int shift : {10, 5, 0}) {
    const unsigned letter = (maker >> shift) & 0x1f;
    // Five bits can also hold 0 and 27 to 31, which are no letters; one such group empties the
    // whole id.
    if (letter < 1 || letter > 26) return {};
    id += static_cast<char>('A' + letter - 1);
  }
  // The product number has its low byte first, the opposite of the maker code above.
  const unsigned product = e[10] | (static_cast<unsigned>(e[11]) << 8);
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", product);
  return id + digits;
}

std::vector<MonitorInfo> enumerate_monitors() {
  std::vector<MonitorInfo> monitors;
  // Remembers whether the video subsystem was off, so that only a start made here is undone at the
  // end.
  const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
  if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return monitors;
  const std::vector<RandrOutput> outputs = randr_outputs();
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds{}, usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    // Without a known work area the whole display counts as usable.
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    MonitorInfo m;
    m.monitor_rect = to_pixels(bounds);
    m.work_rect = to_pixels(usable);
    float hdpi = base_dpi;
    // The negated comparison also turns away NaN, so the scale stays a positive number.
    if (SDL_GetDisplayDPI(i, nullptr, &hdpi, nullptr) != 0 || !(hdpi > 0)) hdpi = base_dpi;
    m.scale = hdpi / base_dpi;
    // The output whose picture starts where the display does.
    for (const RandrOutput& o : outputs) {
      if (o.x == bounds.x && o.y == bounds.y) {
        m.device_name = o.name;
        m.device_id = o.edid;
        m.primary = o.primary;
        break;
      }
    }
    // Reached without RandR or when no output starts at this corner. The id then stays empty, and
    // the last resort counts from 1: index 0 becomes "display 1".
    if (m.device_name.empty()) {
      const char* name = SDL_GetDisplayName(i);
      m.device_name = name != nullptr ? name : "display " + std::to_string(i + 1);
    }
    monitors.push_back(std::move(m));
  }
  // Without a primary output named by the server, the system's first display is it.
  if (!monitors.empty() && std::none_of(monitors.begin(), monitors.end(),
                                        [](const MonitorInfo& m) { return m.primary; })) {
    monitors.front().primary = true;
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return monitors;
}

// Example: asked for at (100, 100) with a frame 4 wide at the left and 28 high at the top, the
// inner area is found at (104, 128). The move then asks for (96, 72), which brings the inner area
// to (100, 100).
bool place_inner_area(void* window, std::int32_t x, std::int32_t y) {
  const std::optional<X11Window> x11 = x11_window_of(window);
  if (!x11) return false;
  int at_x = 0, at_y = 0;
  Window child = 0;
  // Translating the window's own origin to the root window gives the inner area's place on the
  // desktop, whatever frame windows lie between.
  if (!XTranslateCoordinates(x11->display, x11->window, DefaultRootWindow(x11->display), 0, 0,
                             &at_x, &at_y, &child)) {
    return false;
  }
  if (at_x == x && at_y == y) return true;
  // The frame went where the inner area was asked for: ask for it as far the other way.
  XMoveWindow(x11->display, x11->window, x - (at_x - x), y - (at_y - y));
  // Sends the request and waits until the server has taken it. A window manager may still act on
  // it later, so true does not mean that the window has arrived.
  XSync(x11->display, False);
  return true;
}

std::expected<void, UiError> move_window(void* window, std::int32_t x, std::int32_t y) {
  // A null handle is the only failure reported, because SDL_SetWindowPosition returns nothing.
  if (window == nullptr) return std::unexpected(UiError::invalid("no window"));
  SDL_SetWindowPosition(static_cast<SDL_Window*>(window), x, y);
  return {};
}

}  // namespace kinu::ui
