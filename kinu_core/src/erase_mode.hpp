// The eraser's mode that "draw.erase" carries, apart from the geometry so that the command
// vocabulary need not include it.
#pragma once

#include <cstdint>

namespace kinu::core {

// What the eraser takes: everything, only fills, or only lines.
enum class EraseMode : std::uint8_t { Normal, Fills, Lines };

}  // namespace kinu::core
