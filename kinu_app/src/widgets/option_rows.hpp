// Choice rows that set a value when clicked (text, 8-bit and radio), in the Classic look
// while the Classic chrome is on; the buttons of a Classic strip; the "Align to stage"
// toggle of the Classic Align panel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// Each row is selected while `current` equals `value`; a click (or an activation from
// the keyboard or the accessibility tree) on a row that is not selected stores its value
// and marks the response changed. Clicking the selected row changes nothing.
ui::Response text_value_row(ui::Context& ctx, std::string& current, std::string value,
                            std::string_view label);
ui::Response option_value_row(ui::Context& ctx, std::uint8_t& current, std::uint8_t value,
                              std::string_view label);
// The radio row's Classic circle, while not selected, is ringed `ring_width` points wide; its
// Classic row is at least `least` in size.
ui::Response radio_value_row(ui::Context& ctx, std::uint8_t& current, std::uint8_t value,
                             std::string_view label, float ring_width = 1.6f, ui::Vec2 least = {});

// One button of a Classic strip (a row of dialog buttons), lent for one frame.
struct StripButton {
  std::string_view label;
  std::optional<std::string_view> hover;
  std::optional<std::string_view> disabled_reason;  // shown while the button is disabled
  std::uint8_t kind = 1;                            // the dialog button kind; 0 is the main button
  bool enabled = true;
};
// Draws the button; the click slot receives its index when it is clicked (a press and release on
// it, or an activation from the keyboard or the accessibility tree).
void strip_button(std::optional<std::size_t>& click_slot, ui::Context& ctx, std::size_t index,
                  const StripButton& button);

// The Classic Align panel's toggle, bound to the panel's to-stage flag.
ui::Response align_to_stage_toggle(ui::Context& ctx, bool& to_stage);

}  // namespace kinu::app::widgets
