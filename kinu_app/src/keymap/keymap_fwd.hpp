// The keymap's name alone, for headers that only pass a keymap by reference.
#pragma once

#include <vector>

namespace kinu::app::keymap {

struct KeyBinding;
// In order: every query takes the first match.
using Keymap = std::vector<KeyBinding>;

}  // namespace kinu::app::keymap
