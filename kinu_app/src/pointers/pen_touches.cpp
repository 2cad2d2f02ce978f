// Pen contacts as mouse buttons.
#include "pointers/pen_touches.hpp"

#include <variant>

namespace kinu::app {
namespace {

// No pen contact is waiting for its mouse-button events.
constexpr std::uint8_t none = 0xff;

}  // namespace

void filter_pen_touches(std::vector<ui::Event>& events, std::uint8_t& contact, const PenQueries& pen) {
  std::uint8_t pending = none;
  std::vector<ui::Event> kept;
  kept.reserve(events.size());
  for (ui::Event& ev : events) {
    if (std::holds_alternative<ui::PointerMovedEvent>(ev)) {
      kept.push_back(std::move(ev));
    } else if (auto* b = std::get_if<ui::PointerButtonEvent>(&ev)) {
      if (b->button != ui::PointerButton::Primary) {
        pending = none;
        kept.push_back(std::move(ev));
        continue;
      }
      const std::uint8_t before = pending;
      if (b->pressed) pending = none;
      if (before == pen_no_click) continue;
      if (before == pen_barrel_button) b->button = ui::PointerButton::Secondary;
      kept.push_back(std::move(ev));
    } else if (std::holds_alternative<ui::PointerGoneEvent>(ev)) {
      const bool drop = pending == pen_barrel_button || pending == pen_no_click;
      pending = none;
      if (!drop) kept.push_back(std::move(ev));
    } else if (auto* t = std::get_if<ui::TouchEvent>(&ev)) {
      if (!pen.is_pen || !pen.is_pen(t->id)) {
        pending = none;
        kept.push_back(std::move(ev));
        continue;
      }
      switch (t->phase) {
        case ui::TouchPhase::Start: {
          std::uint8_t kind = pen.pop_button ? pen.pop_button() : pen_plain_contact;
          if (kind > pen_no_click) kind = pen_plain_contact;  // an empty queue or an unusable pen state
          contact = kind;
          pending = kind;
          break;
        }
        case ui::TouchPhase::Move: pending = none; break;
        case ui::TouchPhase::End:
          pending = contact;
          contact = pen_plain_contact;
          break;
        case ui::TouchPhase::Cancel:
          pending = none;
          contact = pen_plain_contact;
          break;
      }
      t->phase = ui::TouchPhase::Move;
      kept.push_back(std::move(ev));
    } else {
      pending = none;
      kept.push_back(std::move(ev));
    }
  }
  events = std::move(kept);
}

}  // namespace kinu::app
