// The "pen_touches" input plugin's rule: pen contacts become mouse-button events (a barrel
// button a secondary click, a contact that must not click no click at all), other input
// passes through.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/input.hpp"

namespace kinu::app {

// Button kinds the pen queues per contact.
inline constexpr std::uint8_t pen_plain_contact = 0;
inline constexpr std::uint8_t pen_barrel_button = 1;
inline constexpr std::uint8_t pen_no_click = 2;

struct PenQueries {
  std::function<bool(std::uint64_t touch_id)> is_pen;  // the touch comes from a pen
  // The oldest queued button kind, removed; 255 when the queue is empty, 254 when the pen
  // state is unusable (both count as a plain contact).
  std::function<std::uint8_t()> pop_button;
};

// Rewrites one frame's events in place, in order; `contact` is the plugin's byte kept between
// frames (the button kind of the contact in progress, 0 when none).
void filter_pen_touches(std::vector<ui::Event>& events, std::uint8_t& contact, const PenQueries& pen);

}  // namespace kinu::app
