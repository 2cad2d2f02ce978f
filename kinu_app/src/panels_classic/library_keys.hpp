// The Classic library's key capture: while the pointer is over the library (and no other layer
// lies over it there), the arrow keys, Tab, Enter, Backspace and Delete go to the library alone.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ui/areas.hpp"
#include "ui/geometry.hpp"
#include "ui/input.hpp"

namespace kinu::app {

enum class LibraryKey : std::uint8_t {
  Previous,  // select the previous item
  Next,      // select the next item
  Delete,    // delete the selected item
  Enter,     // edit the selected symbol, or rename the selected asset
  Ignored,   // taken from the other widgets, no action
};

// A captured key and whether its event was an auto-repeat.
using CapturedKey = std::pair<LibraryKey, bool>;

// The pointer position as the frame's events move it; seeded with the position known at the
// start of the frame.
struct PointerTracker {
  std::optional<ui::Vec2> pos;  // screen points
};

// What the Classic library panel records about itself for the input hook.
struct ClassicLibraryArea {
  ui::ScreenRect rect;  // screen points
  ui::AreaLayer layer;
};

// The key code of a press, or none when the library does not take it.
std::optional<LibraryKey> library_key_of(ui::Key key, const ui::Modifiers& modifiers);

// Called for each raw input event of a frame, in order; `areas` tells which layer lies under the pointer. Returns false when the event is taken
// out of the frame's input (a captured key, appended to `keys`), true when it stays.
bool classic_library_key_filter(PointerTracker& tracker, const ClassicLibraryArea& area, const ui::AreaRegistry& areas,
                                std::vector<CapturedKey>& keys, const ui::Event& event);

}  // namespace kinu::app
