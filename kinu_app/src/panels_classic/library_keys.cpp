// The Classic library's key capture.
#include "panels_classic/library_keys.hpp"


namespace kinu::app {

namespace {

bool is_arrow(ui::Key key) {
  return key == ui::Key::Up || key == ui::Key::Down || key == ui::Key::Left || key == ui::Key::Right;
}

bool inside(const ui::ScreenRect& r, ui::Vec2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

}  // namespace

std::optional<LibraryKey> library_key_of(ui::Key key, const ui::Modifiers& m) {
  const bool none = !m.any();
  if (is_arrow(key)) {
    if (!none) return LibraryKey::Ignored;  // a modified arrow still must not move anything else
    if (key == ui::Key::Up) return LibraryKey::Previous;
    if (key == ui::Key::Down) return LibraryKey::Next;
    return LibraryKey::Ignored;
  }
  switch (key) {
    case ui::Key::Tab:
      if (none) return LibraryKey::Next;
      // Ctrl and the Mac command key are not looked at with Shift+Tab.
      if (m.shift && !m.alt && !m.command) return LibraryKey::Previous;
      return std::nullopt;
    case ui::Key::Backspace:
    case ui::Key::Delete: return none ? std::optional(LibraryKey::Delete) : std::nullopt;
    case ui::Key::Enter: return none ? std::optional(LibraryKey::Enter) : std::nullopt;
    default: return std::nullopt;
  }
}

bool classic_library_key_filter(PointerTracker& tracker, const ClassicLibraryArea& area, const ui::AreaRegistry& areas,
                                std::vector<CapturedKey>& keys, const ui::Event& event) {
  if (const auto* moved = std::get_if<ui::PointerMovedEvent>(&event)) {
    tracker.pos = moved->pos;
    return true;
  }
  if (const auto* button = std::get_if<ui::PointerButtonEvent>(&event)) {
    tracker.pos = button->pos;
    return true;
  }
  if (std::holds_alternative<ui::PointerGoneEvent>(event)) {
    tracker.pos.reset();
    return true;
  }
  const auto* press = std::get_if<ui::KeyEvent>(&event);
  if (!press || !press->pressed) return true;
  const auto code = library_key_of(press->key, press->modifiers);
  if (!code || !tracker.pos || !inside(area.rect, *tracker.pos)) return true;
  // A popup or another window over the library under the pointer keeps the key for itself.
  const ui::AreaLayer under = areas.layer_at(*tracker.pos).value_or(ui::AreaLayer{});
  if (!(under == area.layer)) return true;
  keys.emplace_back(*code, press->repeat);
  return false;
}

}  // namespace kinu::app
