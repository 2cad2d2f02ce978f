// The pen touches input hook and its plugin.
#include "pointers/pen_touches.hpp"

#include <memory>
#include <variant>

#include "pointers/pen_queue.hpp"

namespace kinu::app::pointers {

// Walks the frame's events once, in order, and lets each pen touch decide what happens to the
// primary button events that follow it. A touch start takes a button byte and keeps it in
// `contact_button`, which outlives the frame, so the touch end can apply the same byte to the
// release. `pending` carries that byte from the touch to the click, and unrelated events cancel
// it. The plugin supplies the pen state and empties the button queue once the walk is done.
void pen_touches_input_hook(std::vector<ui::Event>& events, std::uint8_t& contact_button,
                            const PenTouchSource& pen) {
  // The byte that decides the next primary button event; none: leave it alone.
  std::optional<std::uint8_t> pending;
  std::vector<ui::Event> kept;
  kept.reserve(events.size());
  for (ui::Event& event : events) {
    bool keep = true;
    if (std::holds_alternative<ui::PointerMovedEvent>(event)) {
      // Moves neither change nor consume the pending byte.
    } else if (auto* b = std::get_if<ui::PointerButtonEvent>(&event)) {
      if (b->button == ui::PointerButton::Primary) {
        if (pending == pen_button::barrel) b->button = ui::PointerButton::Secondary;
        if (pending == pen_button::no_touch) keep = false;
        // Only a press uses the byte up. A release leaves it pending, so that a PointerGone right
        // after it is still dropped for a barrel or no-touch contact.
        if (b->pressed) pending.reset();
      } else {
        pending.reset();
      }
    } else if (std::holds_alternative<ui::PointerGoneEvent>(event)) {
      if (pending == pen_button::barrel || pending == pen_button::no_touch) keep = false;
      pending.reset();
    } else if (auto* t = std::get_if<ui::TouchEvent>(&event); t != nullptr && pen.is_pen(t->id)) {
      switch (t->phase) {
        case ui::TouchPhase::Start:
          contact_button = pen.take_button().value_or(pen_button::plain);
          pending = contact_button;
          break;
        case ui::TouchPhase::Move: pending.reset(); break;
        case ui::TouchPhase::End:
          pending = contact_button;
          contact_button = pen_button::plain;
          break;
        case ui::TouchPhase::Cancel:
          contact_button = pen_button::plain;
          pending.reset();
          break;
      }
      // Done after the switch, which needs the real phase.
      t->phase = ui::TouchPhase::Move;
    } else {
      pending.reset();
    }
    if (keep) kept.push_back(std::move(event));
  }
  events = std::move(kept);
}

ui::InputPlugin pen_touches_plugin() {
  // Shared, so copies of the returned closure work on the same byte.
  auto contact_button = std::make_shared<std::uint8_t>(pen_button::plain);
  return [contact_button](ui::Context&, ui::RawInput& input) {
    // Without the range check the cast would wrap: touch id 4294967301 would be looked up as
    // pointer 5.
    const PenTouchSource pen{[](std::uint64_t id) {
                               return id <= UINT32_MAX &&
                                      is_pen_pointer(static_cast<std::uint32_t>(id));
                             },
                             []() -> std::optional<std::uint8_t> {
                               const std::uint8_t code = pen_button_pop();
                               if (code == pen_button::none || code == pen_button::unavailable)
                                 return std::nullopt;
                               return code;
                             }};
    pen_touches_input_hook(input.events, *contact_button, pen);
    // A byte left over here would be taken by a later contact and give it the wrong button.
    pen_buttons_clear();
  };
}

}  // namespace kinu::app::pointers
