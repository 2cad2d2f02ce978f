// The frame's input as one ordered list of events, from the window's SDL events
// to the immediate-mode library's input state.
//
// Per frame: the window's events are translated (`EventTranslator`), the
// application's raw-input hook and the named input plugins see and may change
// the list, and the `InputSequencer` hands the library at most one change of each
// key and button per frame, moving the rest (a release that followed its press in
// the same frame, and everything after it) to the next frame, since the library
// samples button states once per frame and would lose such a click.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ui/geometry.hpp"

union SDL_Event;
struct ImGuiIO;

namespace kinu::ui {

class Context;

// The logical keys, in the toolkit's order; their names are the texts users and
// preference files see ("Escape", "ArrowRight" is accepted for "Right", ...).
enum class Key : std::uint8_t {
  Down,
  Left,
  Right,
  Up,
  Escape,
  Tab,
  Backspace,
  Enter,
  Space,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Copy,
  Cut,
  Paste,
  Colon,
  Comma,
  Backslash,
  Slash,
  Pipe,
  Questionmark,
  Exclamationmark,
  OpenBracket,
  CloseBracket,
  OpenCurlyBracket,
  CloseCurlyBracket,
  Backtick,
  Minus,
  Period,
  Plus,
  Equals,
  Semicolon,
  Quote,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
  F21,
  F22,
  F23,
  F24,
  F25,
  F26,
  F27,
  F28,
  F29,
  F30,
  F31,
  F32,
  F33,
  F34,
  F35,
  BrowserBack,
  BrowserForward,
  BrowserRefresh,
  BrowserSearch,
  BrowserHome,
  BrowserFavorites,
  BrowserStop,
  MediaPlayPause,
  MediaTrackNext,
  MediaTrackPrevious,
  MediaStop,
  AudioVolumeMute,
  AudioVolumeDown,
  AudioVolumeUp,
  LaunchMail,
  LaunchApp1,
  LaunchApp2,
  ShiftLeft,
  ShiftRight,
  ControlLeft,
  ControlRight,
  AltLeft,
  AltRight,
  SuperLeft,
  SuperRight,
  IntlBackslash,
  CapsLock,
  NumLock,
  ScrollLock,
  PrintScreen,
  Pause,
  Menu,
  Fn,
  Eject,
  Help,
  Power,
  Sleep,
  Clear,
};
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::Clear) + 1;  // 145

std::string_view key_name(Key key);
// Every key name, the lower-case letters, and "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp".
std::optional<Key> key_from_name(std::string_view name);

struct Modifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;  // the Mac command key; never set here
  bool command = false;  // the platform's command key: Ctrl on this platform
  bool any() const { return alt || ctrl || shift || mac_cmd || command; }
  bool operator==(const Modifiers&) const = default;
};

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Extra1, Extra2 };
inline constexpr std::size_t pointer_button_count = 5;
enum class TouchPhase : std::uint8_t { Start, Move, End, Cancel };

// Positions are in logical points from the top-left corner of the drawing area.
struct PointerMovedEvent {
  Vec2 pos;
  bool operator==(const PointerMovedEvent&) const = default;
};
struct PointerButtonEvent {
  Vec2 pos;
  PointerButton button;
  bool pressed;
  Modifiers modifiers;
  bool operator==(const PointerButtonEvent&) const = default;
};
struct PointerGoneEvent {
  bool operator==(const PointerGoneEvent&) const = default;
};
struct KeyEvent {
  Key key;
  std::optional<Key> physical_key;  // where the key sits on a US layout
  bool pressed;
  bool repeat;
  Modifiers modifiers;
  bool operator==(const KeyEvent&) const = default;
};
struct TextEvent {
  std::string text;
  bool operator==(const TextEvent&) const = default;
};
struct CopyEvent {
  bool operator==(const CopyEvent&) const = default;
};
struct CutEvent {
  bool operator==(const CutEvent&) const = default;
};
struct PasteEvent {
  std::string text;
  bool operator==(const PasteEvent&) const = default;
};
struct ScrollEvent {
  Vec2 delta;
  bool operator==(const ScrollEvent&) const = default;
};  // points; positive moves the content right and down
struct ZoomEvent {
  float factor;
  bool operator==(const ZoomEvent&) const = default;
};  // Ctrl with the wheel
struct TouchEvent {
  std::uint64_t device_id;
  std::uint64_t id;
  TouchPhase phase;
  Vec2 pos;
  std::optional<float> force;  // 0..1
  bool operator==(const TouchEvent&) const = default;
};
struct ModifiersEvent {
  Modifiers modifiers;
  bool operator==(const ModifiersEvent&) const = default;
};  // the modifiers held from here on
struct FocusEvent {
  bool focused;
  bool operator==(const FocusEvent&) const = default;
};

using Event = std::variant<PointerMovedEvent, PointerButtonEvent, PointerGoneEvent, KeyEvent,
                           TextEvent, CopyEvent, CutEvent, PasteEvent, ScrollEvent, ZoomEvent,
                           TouchEvent, ModifiersEvent, FocusEvent>;

// Points of scrolling per wheel notch, and the zoom factor of one notch with Ctrl.
inline constexpr float scroll_points_per_notch = 50.0f;
inline constexpr float zoom_factor_per_notch = 1.1f;

struct RawInput {
  std::vector<Event> events;
  Modifiers modifiers;  // held at the end of the window's events
  bool focused = true;  // the window has keyboard focus
  double time = 0;      // seconds since the window opened
  float pixels_per_point = 1;
  Vec2 screen_size;  // points
};

// Turns the window's events into input events. `clipboard` gives the system
// clipboard's text (none when it holds no text); Ctrl+C, Ctrl+X and Ctrl+V become
// copy, cut and paste events instead of key presses, and Ctrl+V with no text on
// the clipboard gives nothing at all.
class EventTranslator {
 public:
  using ClipboardText = std::function<std::optional<std::string>()>;
  explicit EventTranslator(ClipboardText clipboard) : clipboard_(std::move(clipboard)) {}

  // `points_per_unit` converts the event's window coordinates to points;
  // `window_size` (window coordinates) scales the normalised touch positions.
  void translate(const SDL_Event& event, float points_per_unit, Vec2 window_size, RawInput& out);
  const Modifiers& modifiers() const { return modifiers_; }

 private:
  ClipboardText clipboard_;
  Modifiers modifiers_;
  bool focused_ = true;
};

// Named plugins run in the order they were added; adding a name again replaces
// that plugin in place.
using InputPlugin = std::function<void(Context&, RawInput&)>;
class InputPlugins {
 public:
  void add(std::string name, InputPlugin plugin);
  bool remove(std::string_view name);
  bool contains(std::string_view name) const;
  void run(Context& ctx, RawInput& input) const;

 private:
  std::vector<std::pair<std::string, InputPlugin>> plugins_;
};

// Keeps the key and button states the library has been given, and the events
// held back for later frames.
class InputSequencer {
 public:
  // This frame's events: those held back earlier, then `fresh`, up to the first
  // event that would change a key or button that already changed in this frame,
  // or move the pointer after a button changed.
  std::vector<Event> take_frame(std::vector<Event> fresh);
  bool has_pending() const { return !pending_.empty(); }

  // Writes the frame's events into the library's input; `modifiers` are used when
  // no event of the frame carries any. Returns the modifiers held at the end.
  Modifiers feed(ImGuiIO& io, const std::vector<Event>& events, Modifiers modifiers);
  // Text to hand the library's paste in this frame, from the frame's paste event.
  const std::optional<std::string>& paste_text() const { return paste_text_; }

 private:
  std::vector<Event> pending_;
  bool keys_[key_count] = {};
  bool buttons_[pointer_button_count] = {};
  std::optional<std::string> paste_text_;
};

// Sets the library's key map onto our key codes (the index of a `Key`).
void map_imgui_keys(ImGuiIO& io);

}  // namespace kinu::ui
