/*
 * Turns SDL events into the toolkit's own events and passes them to ImGui in portions it can
 * follow. The translator appends each event to a RawInput, the named plugins may then change that
 * input, and the sequencer decides how many events fit in one frame and writes the resulting state
 * to ImGui's io. take_frame must run before feed, because it updates the held keys and buttons
 * that feed copies out. The numeric value of a Key ties the parts together: it indexes the name
 * table, the sequencer's key states and ImGui's KeysDown, and map_imgui_keys tells ImGui about
 * that numbering.
 */
#include "ui/input.hpp"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace kinu::ui {
namespace {

// The position of a name is the numeric value of its Key, so this list must follow the enum's
// order exactly. Surplus names fail to compile, but missing ones would leave empty strings at the
// end and two swapped ones would go unnoticed.
constexpr std::array<std::string_view, key_count> key_names = {
    "Down",
    "Left",
    "Right",
    "Up",
    "Escape",
    "Tab",
    "Backspace",
    "Enter",
    "Space",
    "Insert",
    "Delete",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Copy",
    "Cut",
    "Paste",
    "Colon",
    "Comma",
    "Backslash",
    "Slash",
    "Pipe",
    "Questionmark",
    "Exclamationmark",
    "OpenBracket",
    "CloseBracket",
    "OpenCurlyBracket",
    "CloseCurlyBracket",
    "Backtick",
    "Minus",
    "Period",
    "Plus",
    "Equals",
    "Semicolon",
    "Quote",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "F25",
    "F26",
    "F27",
    "F28",
    "F29",
    "F30",
    "F31",
    "F32",
    "F33",
    "F34",
    "F35",
    "BrowserBack",
    "BrowserForward",
    "BrowserRefresh",
    "BrowserSearch",
    "BrowserHome",
    "BrowserFavorites",
    "BrowserStop",
    "MediaPlayPause",
    "MediaTrackNext",
    "MediaTrackPrevious",
    "MediaStop",
    "AudioVolumeMute",
    "AudioVolumeDown",
    "AudioVolumeUp",
    "LaunchMail",
    "LaunchApp1",
    "LaunchApp2",
    "ShiftLeft",
    "ShiftRight",
    "ControlLeft",
    "ControlRight",
    "AltLeft",
    "AltRight",
    "SuperLeft",
    "SuperRight",
    "IntlBackslash",
    "CapsLock",
    "NumLock",
    "ScrollLock",
    "PrintScreen",
    "Pause",
    "Menu",
    "Fn",
    "Eject",
    "Help",
    "Power",
    "Sleep",
    "Clear",
};

// Inverse of the cast in key_name; the index must be below key_count.
Key key_at(std::size_t index) { return static_cast<Key>(index); }
// Steps n enumerators on from `first`, which works only while the enum keeps digits, letters and
// function keys in unbroken ascending runs. For example, SDLK_c - SDLK_a is 2, and Key::A plus 2
// is Key::C. There is no range check, so callers test the range first.
Key offset(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

// Logical key of an SDL key code (the character the layout puts there, or the named key).
std::optional<Key> key_from_sdl(SDL_Keycode sym) {
  // SDL's key codes for letters are the lower-case characters even with Shift held, so one range
  // covers both cases.
  if (sym >= SDLK_a && sym <= SDLK_z) return offset(Key::A, sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return offset(Key::Num0, sym - SDLK_0);
  // On the keypad SDL numbers 1 to 9 in a row and puts 0 after 9, so this run starts at Num1 and
  // SDLK_KP_0 has its own case below. Keypad digits become the same keys as those of the main row.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return offset(Key::Num1, sym - SDLK_KP_1);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return offset(Key::F1, sym - SDLK_F1);
  // SDL's codes for F13 to F24 do not follow on from F12, so the function keys need two ranges,
  // though Key numbers them in one run.
  if (sym >= SDLK_F13 && sym <= SDLK_F24) return offset(Key::F13, sym - SDLK_F13);
  switch (sym) {
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_SPACE: return Key::Space;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_COPY: return Key::Copy;
    case SDLK_CUT: return Key::Cut;
    case SDLK_PASTE: return Key::Paste;
    case SDLK_COLON: return Key::Colon;
    case SDLK_COMMA:
    case SDLK_KP_COMMA: return Key::Comma;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE: return Key::Slash;
    case SDLK_KP_VERTICALBAR: return Key::Pipe;
    case SDLK_QUESTION: return Key::Questionmark;
    case SDLK_EXCLAIM: return Key::Exclamationmark;
    case SDLK_LEFTBRACKET: return Key::OpenBracket;
    case SDLK_RIGHTBRACKET: return Key::CloseBracket;
    case SDLK_KP_LEFTBRACE: return Key::OpenCurlyBracket;
    case SDLK_KP_RIGHTBRACE: return Key::CloseCurlyBracket;
    case SDLK_BACKQUOTE: return Key::Backtick;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD: return Key::Period;
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_EQUALS:
    case SDLK_KP_EQUALS: return Key::Equals;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_KP_0: return Key::Num0;
    case SDLK_AC_BACK: return Key::BrowserBack;
    case SDLK_AC_FORWARD: return Key::BrowserForward;
    case SDLK_AC_REFRESH: return Key::BrowserRefresh;
    case SDLK_AC_SEARCH: return Key::BrowserSearch;
    case SDLK_AC_HOME: return Key::BrowserHome;
    case SDLK_AC_BOOKMARKS: return Key::BrowserFavorites;
    case SDLK_AC_STOP: return Key::BrowserStop;
    case SDLK_AUDIOPLAY: return Key::MediaPlayPause;
    case SDLK_AUDIONEXT: return Key::MediaTrackNext;
    case SDLK_AUDIOPREV: return Key::MediaTrackPrevious;
    case SDLK_AUDIOSTOP: return Key::MediaStop;
    case SDLK_AUDIOMUTE: return Key::AudioVolumeMute;
    case SDLK_VOLUMEDOWN: return Key::AudioVolumeDown;
    case SDLK_VOLUMEUP: return Key::AudioVolumeUp;
    case SDLK_MAIL: return Key::LaunchMail;
    case SDLK_APP1: return Key::LaunchApp1;
    case SDLK_APP2: return Key::LaunchApp2;
    case SDLK_LSHIFT: return Key::ShiftLeft;
    case SDLK_RSHIFT: return Key::ShiftRight;
    case SDLK_LCTRL: return Key::ControlLeft;
    case SDLK_RCTRL: return Key::ControlRight;
    case SDLK_LALT: return Key::AltLeft;
    case SDLK_RALT: return Key::AltRight;
    case SDLK_LGUI: return Key::SuperLeft;
    case SDLK_RGUI: return Key::SuperRight;
    case SDLK_CAPSLOCK: return Key::CapsLock;
    case SDLK_NUMLOCKCLEAR: return Key::NumLock;
    case SDLK_SCROLLLOCK: return Key::ScrollLock;
    case SDLK_PRINTSCREEN: return Key::PrintScreen;
    case SDLK_PAUSE: return Key::Pause;
    case SDLK_MENU:
    case SDLK_APPLICATION: return Key::Menu;
    case SDLK_EJECT: return Key::Eject;
    case SDLK_HELP: return Key::Help;
    case SDLK_POWER: return Key::Power;
    case SDLK_SLEEP: return Key::Sleep;
    case SDLK_CLEAR: return Key::Clear;
    // Keys with no counterpart give nullopt, and translate then emits no key event for them.
    default: return std::nullopt;
  }
}

// The key a scan code carries on a US layout.
std::optional<Key> physical_from_scancode(SDL_Scancode code) {
  // Scan codes name positions, not characters: on a French AZERTY keyboard the key that types "a"
  // has SDL_SCANCODE_Q, so its physical key is Q while its logical key is A.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return offset(Key::A, code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return offset(Key::Num1, code - SDL_SCANCODE_1);
  switch (code) {
    // Scan codes follow the keyboard row, where 0 comes after 9, so it cannot be part of the range
    // above.
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::OpenBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::CloseBracket;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_GRAVE: return Key::Backtick;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH: return Key::IntlBackslash;
    // SDL builds the key codes of keys without a character, such as arrows, function keys and
    // modifiers, from the scan code plus a mask bit. For those this macro yields a code the
    // logical table knows, and their layout does not matter.
    default: return key_from_sdl(SDL_SCANCODE_TO_KEYCODE(code));
  }
}

// Buttons beyond these five give nullopt, and translate drops their events.
std::optional<PointerButton> button_from_sdl(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    case SDL_BUTTON_X1: return PointerButton::Extra1;
    case SDL_BUTTON_X2: return PointerButton::Extra2;
    default: return std::nullopt;
  }
}

// The KMOD masks cover the left and right key of each pair. `command` mirrors Ctrl, so shortcuts
// that test `command` answer to Ctrl; mac_cmd is not set here and keeps its default.
Modifiers modifiers_from_sdl(Uint16 mod) {
  Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.command = m.ctrl;
  return m;
}

// Keeps combinations such as Ctrl+Shift+C out of the clipboard shortcuts, so that they go on as
// ordinary key events.
bool only_command(const Modifiers& m) { return m.command && !m.alt && !m.shift; }

}  // namespace

// The view points at static text and stays valid for the whole run. The key must be a real
// enumerator, as the index is not checked.
std::string_view key_name(Key key) { return key_names[static_cast<std::size_t>(key)]; }

// Tries the exact, case-sensitive names first, then two lenient forms: a single lower-case letter
// ("c" is 'a' plus 2, so Key::C) and the arrow names with an "Arrow" prefix. Anything else, such
// as "f1" or an empty name, gives nullopt.
std::optional<Key> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < key_count; ++i) {
    if (key_names[i] == name) return key_at(i);
  }
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return offset(Key::A, name[0] - 'a');
  if (name == "ArrowDown") return Key::Down;
  if (name == "ArrowLeft") return Key::Left;
  if (name == "ArrowRight") return Key::Right;
  if (name == "ArrowUp") return Key::Up;
  return std::nullopt;
}

// Appends at most one event to `out` per call and keeps what was there, so a frame's events can be
// gathered in one RawInput. Modifiers and focus are remembered between calls, because mouse events
// are stamped with the modifiers of the last key event.
void EventTranslator::translate(const SDL_Event& e, float points_per_unit, Vec2 window_size,
                                RawInput& out) {
  auto point = [points_per_unit](float x, float y) {
    return Vec2{x * points_per_unit, y * points_per_unit};
  };
  switch (e.type) {
    case SDL_MOUSEMOTION:
      out.events.emplace_back(
          PointerMovedEvent{point(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (auto button = button_from_sdl(e.button.button)) {
        out.events.emplace_back(PointerButtonEvent{
            point(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), *button,
            e.type == SDL_MOUSEBUTTONDOWN, modifiers_});
      }
      break;
    case SDL_MOUSEWHEEL: {
      float dx = e.wheel.preciseX;
      float dy = e.wheel.preciseY;
      // A flipped direction means the system has already inverted the values ("natural"
      // scrolling); negating them restores the wheel's own direction.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      if (modifiers_.command) {
        // The factor is raised to the number of notches, so steps multiply: two notches give the
        // factor squared, and one notch back gives its reciprocal, which undoes one notch forward.
        // Sideways movement is ignored while zooming.
        if (dy != 0) out.events.emplace_back(ZoomEvent{std::pow(zoom_factor_per_notch, dy)});
      } else if (dx != 0 || dy != 0) {
        // The window reports a wheel turned right as positive x; the content then moves left.
        out.events.emplace_back(ScrollEvent{Vec2{-dx, dy} * scroll_points_per_notch});
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool pressed = e.type == SDL_KEYDOWN;
      // Taken before the key is looked up, so that a key without a counterpart still refreshes the
      // modifiers.
      modifiers_ = modifiers_from_sdl(e.key.keysym.mod);
      const auto key = key_from_sdl(e.key.keysym.sym);
      if (!key) break;
      // On the way down, Ctrl+C, X and V become clipboard events instead of key events. The
      // release is still sent as a KeyEvent, and the sequencer needs it: it marks the letter as
      // held on the clipboard event and lets go of it on the release.
      if (pressed && only_command(modifiers_)) {
        if (*key == Key::C) {
          out.events.emplace_back(CopyEvent{});
          break;
        }
        if (*key == Key::X) {
          out.events.emplace_back(CutEvent{});
          break;
        }
        if (*key == Key::V) {
          // With no clipboard reader, or when it has no text, the press yields no event at all.
          if (auto text = clipboard_ ? clipboard_() : std::nullopt)
            out.events.emplace_back(PasteEvent{std::move(*text)});
          break;
        }
      }
      if (pressed && *key == Key::Copy) {
        out.events.emplace_back(CopyEvent{});
        break;
      }
      if (pressed && *key == Key::Cut) {
        out.events.emplace_back(CutEvent{});
        break;
      }
      if (pressed && *key == Key::Paste) {
        if (auto text = clipboard_ ? clipboard_() : std::nullopt)
          out.events.emplace_back(PasteEvent{std::move(*text)});
        break;
      }
      // Carries both readings of the key: the logical one from the layout and the physical one,
      // which may be nullopt. Auto-repeats pass through too, marked by the repeat flag.
      out.events.emplace_back(KeyEvent{*key, physical_from_scancode(e.key.keysym.scancode), pressed,
                                       e.key.repeat != 0, modifiers_});
      break;
    }
    case SDL_TEXTINPUT: out.events.emplace_back(TextEvent{e.text.text}); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Start
                               : e.type == SDL_FINGERUP ? TouchPhase::End
                                                        : TouchPhase::Move;
      const float pressure = e.tfinger.pressure;
      // SDL gives finger positions as fractions of the window, so they are scaled to window units
      // first and to points after: x = 0.5 in a window 800 units wide at 1.25 points per unit is
      // 400 units, or 500 points. A pressure that is not finite is reported as absent.
      out.events.emplace_back(
          TouchEvent{static_cast<std::uint64_t>(e.tfinger.touchId),
                     static_cast<std::uint64_t>(e.tfinger.fingerId), phase,
                     point(e.tfinger.x * window_size.x, e.tfinger.y * window_size.y),
                     std::isfinite(pressure) ? std::optional<float>(pressure) : std::nullopt});
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) out.events.emplace_back(PointerGoneEvent{});
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        out.events.emplace_back(FocusEvent{focused_});
      }
      break;
    default: break;
  }
  // Reached for ignored event types as well, since the cases above leave by `break` and not by
  // `return`; `out` therefore holds the latest state after any call.
  out.modifiers = modifiers_;
  out.focused = focused_;
}

// Adding under a name already present replaces that plugin in place, so it keeps its turn in the
// running order. New names go to the end.
void InputPlugins::add(std::string name, InputPlugin plugin) {
  for (auto& [n, p] : plugins_) {
    if (n == name) {
      p = std::move(plugin);
      return;
    }
  }
  plugins_.emplace_back(std::move(name), std::move(plugin));
}

bool InputPlugins::remove(std::string_view name) {
  // add keeps names unique, so at most one entry goes; the others keep their order.
  return std::erase_if(plugins_, [name](const auto& entry) { return entry.first == name; }) > 0;
}

bool InputPlugins::contains(std::string_view name) const {
  for (const auto& entry : plugins_) {
    if (entry.first == name) return true;
  }
  return false;
}

void InputPlugins::run(Context& ctx, RawInput& input) const {
  // Plugins run in the order they were added, each seeing the input as the ones before it left it.
  // The list must not change while this loop walks it.
  for (const auto& entry : plugins_) entry.second(ctx, input);
}

// Returns the longest run of events, oldest first, in which no key or button changes state twice;
// the rest waits in pending_. A press and release arriving together are thus split: the press goes
// out now and the release next frame, so ImGui, which sees only the state per frame, does not miss
// the click. The first event always fits, since the per-frame flags start clear, so a backlog
// shrinks with each call.
std::vector<Event> InputSequencer::take_frame(std::vector<Event> fresh) {
  std::vector<Event> all = std::move(pending_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  pending_.clear();
  all.insert(all.end(), std::make_move_iterator(fresh.begin()),
             std::make_move_iterator(fresh.end()));

  // These flags last for one call, while keys_ and buttons_ carry the held state from frame to
  // frame.
  bool key_changed[key_count] = {};
  bool button_changed[pointer_button_count] = {};
  // Sets one state; false when it already changed in this frame (the event must wait).
  auto change = [](bool& state, bool& changed, bool down) {
    // An event that leaves the state as it is, such as an auto-repeat, uses up nothing and fits.
    if (state == down) return true;
    if (changed) return false;
    state = down;
    changed = true;
    return true;
  };
  auto change_key = [&](Key k, bool down) {
    const auto i = static_cast<std::size_t>(k);
    return change(keys_[i], key_changed[i], down);
  };

  // The library keeps one pointer position a frame, which its presses, drags and releases use: a
  // motion after a button changed waits for the next frame, so that the change lands where it was
  // made, and so does a change after a motion with a button held, so that the drag is seen held.
  bool a_button_changed = false;
  bool moved_while_held = false;
  auto held = [this] { return std::ranges::find(buttons_, true) != std::end(buttons_); };
  std::size_t taken = 0;
  // Stops at the first event that does not fit instead of skipping it, so order is kept. For move,
  // press, move, release, the first frame takes the move and the press, the second the drag, and
  // the third the release.
  for (; taken < all.size(); ++taken) {
    const Event& ev = all[taken];
    bool fits = true;
    if (const auto* b = std::get_if<PointerButtonEvent>(&ev)) {
      const auto i = static_cast<std::size_t>(b->button);
      if (buttons_[i] != b->pressed) {
        // The motion test comes first so that a change that must wait does not touch buttons_;
        // otherwise the event would look already applied in the next frame.
        fits = !moved_while_held && change(buttons_[i], button_changed[i], b->pressed);
        a_button_changed = a_button_changed || fits;
      }
    } else if (std::holds_alternative<PointerMovedEvent>(ev) ||
               std::holds_alternative<PointerGoneEvent>(ev)) {
      fits = !a_button_changed;
      moved_while_held = moved_while_held || (fits && held());
    } else if (const auto* k = std::get_if<KeyEvent>(&ev)) {
      fits = change_key(k->key, k->pressed);
    } else if (std::holds_alternative<CopyEvent>(ev)) {
      // translate sent no key event for this press, so the letter is marked as held here; ImGui
      // recognises the shortcut from its key state.
      fits = change_key(Key::C, true);
    } else if (std::holds_alternative<CutEvent>(ev)) {
      fits = change_key(Key::X, true);
    } else if (std::holds_alternative<PasteEvent>(ev)) {
      fits = change_key(Key::V, true);
    } else if (const auto* f = std::get_if<FocusEvent>(&ev); f && !f->focused) {
      // The library lets go of every key when the window loses focus.
      for (bool& k : keys_) k = false;
    }
    if (!fits) break;
  }
  // The tail must be moved out before the resize below cuts it off.
  pending_.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(taken)),
                  std::make_move_iterator(all.end()));
  all.resize(taken);
  return all;
}

// Writes one frame's events to `io` and returns the modifiers in force at their end: the last
// event that carries any wins, else the caller's value stands. `events` should be what take_frame
// just returned, because held keys and buttons are copied from the state it left and not worked
// out again here.
Modifiers InputSequencer::feed(ImGuiIO& io, const std::vector<Event>& events, Modifiers modifiers) {
  // Pasted text lasts for one frame; if a frame holds several pastes, the last one counts.
  paste_text_.reset();
  auto use = [&](const Modifiers& m) { modifiers = m; };
  for (const Event& ev : events) {
    if (const auto* m = std::get_if<PointerMovedEvent>(&ev)) {
      io.MousePos = ImVec2(m->pos.x, m->pos.y);
    } else if (const auto* b = std::get_if<PointerButtonEvent>(&ev)) {
      io.MousePos = ImVec2(b->pos.x, b->pos.y);
      use(b->modifiers);
    } else if (std::holds_alternative<PointerGoneEvent>(ev)) {
      // ImGui's convention for "no mouse", so that nothing stays hovered after the pointer has
      // left.
      io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    } else if (const auto* k = std::get_if<KeyEvent>(&ev)) {
      use(k->modifiers);
    } else if (const auto* t = std::get_if<TextEvent>(&ev)) {
      io.AddInputCharactersUTF8(t->text.c_str());
    } else if (const auto* p = std::get_if<PasteEvent>(&ev)) {
      paste_text_ = p->text;
    } else if (const auto* s = std::get_if<ScrollEvent>(&ev)) {
      // Turns points back into notches, adding up over the frame. The horizontal sign is reversed
      // because translate negated it: one notch to the right arrives as -scroll_points_per_notch
      // and adds +1 to MouseWheelH.
      io.MouseWheel += s->delta.y / scroll_points_per_notch;
      io.MouseWheelH -= s->delta.x / scroll_points_per_notch;
    } else if (const auto* mod = std::get_if<ModifiersEvent>(&ev)) {
      use(mod->modifiers);
    } else if (const auto* f = std::get_if<FocusEvent>(&ev)) {
      io.AddFocusEvent(f->focused);
    }
  }
  // KeysDown is indexed by the toolkit's Key values, which ImGui can read only through the table
  // filled in by map_imgui_keys.
  for (std::size_t i = 0; i < key_count; ++i) io.KeysDown[i] = keys_[i];
  for (std::size_t i = 0; i < pointer_button_count; ++i) io.MouseDown[i] = buttons_[i];
  io.KeyCtrl = modifiers.ctrl;
  io.KeyShift = modifiers.shift;
  io.KeyAlt = modifiers.alt;
  io.KeySuper = modifiers.mac_cmd;
  return modifiers;
}

// Tells ImGui which KeysDown slot holds each key it asks for by name, so it must run on an `io`
// before feed's key states mean anything to it. The assertion ensures that each Key value fits in
// that array.
void map_imgui_keys(ImGuiIO& io) {
  static_assert(key_count <= IM_ARRAYSIZE(ImGuiIO::KeysDown));
  // Both of ImGui's Enter keys share one slot, since key_from_sdl already folds the keypad's Enter
  // into Key::Enter. The letters are those ImGui's text fields use for select all, copy, paste,
  // cut, redo and undo.
  const std::pair<ImGuiKey, Key> keys[] = {
      {ImGuiKey_Tab, Key::Tab},
      {ImGuiKey_LeftArrow, Key::Left},
      {ImGuiKey_RightArrow, Key::Right},
      {ImGuiKey_UpArrow, Key::Up},
      {ImGuiKey_DownArrow, Key::Down},
      {ImGuiKey_PageUp, Key::PageUp},
      {ImGuiKey_PageDown, Key::PageDown},
      {ImGuiKey_Home, Key::Home},
      {ImGuiKey_End, Key::End},
      {ImGuiKey_Insert, Key::Insert},
      {ImGuiKey_Delete, Key::Delete},
      {ImGuiKey_Backspace, Key::Backspace},
      {ImGuiKey_Space, Key::Space},
      {ImGuiKey_Enter, Key::Enter},
      {ImGuiKey_Escape, Key::Escape},
      {ImGuiKey_KeyPadEnter, Key::Enter},
      {ImGuiKey_A, Key::A},
      {ImGuiKey_C, Key::C},
      {ImGuiKey_V, Key::V},
      {ImGuiKey_X, Key::X},
      {ImGuiKey_Y, Key::Y},
      {ImGuiKey_Z, Key::Z},
  };
  for (auto [imgui_key, key] : keys) io.KeyMap[imgui_key] = static_cast<int>(key);
}

}  // namespace kinu::ui
