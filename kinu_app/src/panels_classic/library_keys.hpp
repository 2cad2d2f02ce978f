// The Classic library's key capture: while the pointer is over the library (and no other layer
// lies over it there), the arrow keys, Tab, Enter, Backspace and Delete go to the library alone.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/input.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {

using widgets::ClassicLibraryArea;
using widgets::LibraryKey;
using widgets::LibraryKeyCode;

// The pointer position as the frame's events move it; seeded with the position known at the
// start of the frame.
struct PointerTracker {
  std::optional<ui::Vec2> pos;  // screen points
};

// The key code of a press, or none when the library does not take it.
std::optional<LibraryKeyCode> library_key_of(ui::Key key, const ui::Modifiers& modifiers);

// Called for each raw input event of a frame, in order; `areas` tells which layer lies under the
// pointer. Returns false when the event is taken out of the frame's input (a captured key,
// appended to `keys`), true when it stays. Only the area's rectangle and layer are read.
bool classic_library_key_filter(PointerTracker& tracker, const ClassicLibraryArea& area,
                                const ui::AreaRegistry& areas, std::vector<LibraryKey>& keys,
                                const ui::Event& event);

// The input plugin: takes the library's keys out of the frame's input while the library drawn
// in the frame before accepts keys and no widget holds the keyboard focus, and stores them for
// the panel of this frame.
inline constexpr std::string_view classic_library_keys_plugin = "classic_library_keys";
void classic_library_keys_hook(ui::Context& ctx, ui::RawInput& input);
// Registers the plugin with the context once.
void register_classic_library_keys(ui::Context& ctx);

}  // namespace kinu::app::panels_classic
