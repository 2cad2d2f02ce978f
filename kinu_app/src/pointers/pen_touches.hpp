// The "pen_touches" input plugin: before each frame it turns the pen's own contact, which the
// system also reports as a primary click, into a primary click, a secondary click (barrel button
// held) or no click at all (contact without touch), and hides the pen's touches beginning and
// ending from the toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ui/input.hpp"

namespace kinu::app::pointers {

inline constexpr const char* pen_touches_plugin_name = "pen_touches";

// What the filter asks of the pen state.
struct PenTouchSource {
  std::function<bool(std::uint64_t touch_id)> is_pen;
  std::function<std::optional<std::uint8_t>()> take_button;
};

// Rewrites the frame's events in place; `contact_button` is the plugin's one byte of state, the
// button byte of the current pen contact. Events are changed or removed, never added.
void pen_touches_input_hook(std::vector<ui::Event>& events, std::uint8_t& contact_button,
                            const PenTouchSource& pen);

// The plugin over the process-wide pen state; it empties the button queue after every frame.
ui::InputPlugin pen_touches_plugin();

}  // namespace kinu::app::pointers
