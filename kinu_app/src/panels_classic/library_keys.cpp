// The Classic library's key capture and its input plugin.
#include "panels_classic/library_keys.hpp"

#include <string>

namespace kinu::app::panels_classic {

namespace {

bool is_arrow(ui::Key key) {
  return key == ui::Key::Up || key == ui::Key::Down || key == ui::Key::Left ||
         key == ui::Key::Right;
}

}  // namespace

std::optional<LibraryKeyCode> library_key_of(ui::Key key, const ui::Modifiers& m) {
  const bool none = !m.any();
  if (is_arrow(key)) {
    if (!none)
      return LibraryKeyCode::Ignored;  // a modified arrow still must not move anything else
    if (key == ui::Key::Up) return LibraryKeyCode::Previous;
    if (key == ui::Key::Down) return LibraryKeyCode::Next;
    return LibraryKeyCode::Ignored;
  }
  switch (key) {
    case ui::Key::Tab:
      if (none) return LibraryKeyCode::Next;
      // Ctrl and the Mac command key are not looked at with Shift+Tab.
      if (m.shift && !m.alt && !m.command) return LibraryKeyCode::Previous;
      return std::nullopt;
    case ui::Key::Backspace:
    case ui::Key::Delete: return none ? std::optional(LibraryKeyCode::Delete) : std::nullopt;
    case ui::Key::Enter: return none ? std::optional(LibraryKeyCode::Enter) : std::nullopt;
    default: return std::nullopt;
  }
}

bool classic_library_key_filter(PointerTracker& tracker, const ClassicLibraryArea& area,
                                const ui::AreaRegistry& areas, std::vector<LibraryKey>& keys,
                                const ui::Event& event) {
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
  if (!code || !tracker.pos || !area.rect.contains(*tracker.pos)) return true;
  // A popup or another window over the library under the pointer keeps the key for itself.
  const ui::AreaLayer under = areas.layer_at(*tracker.pos).value_or(ui::AreaLayer{});
  if (!(under == area.layer)) return true;
  keys.push_back({*code, press->repeat});
  return false;
}

void classic_library_keys_hook(ui::Context& ctx, ui::RawInput& input) {
  // The hook runs before the frame begins: the pass that is about to run is the next one.
  const std::uint64_t pass = ctx.pass() + 1;
  const auto area = widgets::library_takes_keys(ctx, pass);
  if (!area) return;
  // A text field being edited keeps its keys.
  if (ctx.wants_keyboard_input()) return;
  PointerTracker tracker{ctx.pointer_pos()};
  std::vector<LibraryKey> keys;
  std::erase_if(input.events, [&](const ui::Event& e) {
    return !classic_library_key_filter(tracker, *area, ctx.areas(), keys, e);
  });
  widgets::classic_library_keys_set(ctx, std::move(keys), pass);
}

void register_classic_library_keys(ui::Context& ctx) {
  if (ctx.plugins().contains(classic_library_keys_plugin)) return;
  ctx.plugins().add(std::string(classic_library_keys_plugin), classic_library_keys_hook);
}

}  // namespace kinu::app::panels_classic
