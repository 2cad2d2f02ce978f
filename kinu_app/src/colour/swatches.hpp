// The swatch grid without the toolkit: the fixed default palette of 228 colours in 12 rows of
// 21 cells, the user's own swatches in further rows, which cell a point names, and the rule by
// which an own swatch is added.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model.hpp"
#include "notices/notices.hpp"

namespace kinu::app::colour {

inline constexpr std::size_t swatch_columns = 21;
inline constexpr std::size_t default_swatch_rows = 12;

// The default colour of column c, row r (0 … 20, 0 … 11): column 1 a grey ramp from black to
// white, columns 3 … 20 the colours whose channels are multiples of 0x33; columns 0 and 2 and
// anything outside the grid: none.
std::optional<core::Rgba8> default_swatch(std::size_t column, std::size_t row);

// Rows of a grid with that many own swatches: 12, and one more per started 21.
std::size_t swatch_rows(std::size_t own_count);

namespace swatch_pick {
struct Colour {
  core::Rgba8 colour;
  bool operator==(const Colour&) const = default;
};
struct Own {
  std::size_t index = 0;
  bool operator==(const Own&) const = default;
};
}  // namespace swatch_pick
using SwatchPick = std::variant<std::monostate, swatch_pick::Colour, swatch_pick::Own>;

// The cell at (dx, dy) points from the well's origin with cells `cell` points square.
SwatchPick swatch_at(float dx, float dy, float cell, std::size_t own_count);

// Adding a colour to the own swatches: refused with a notice for a colour already there (all
// four channels) or when the list is full; else appended, with its index.
struct SwatchAdded {
  std::size_t index = 0;
};
struct SwatchRefused {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string text;
};
using SwatchAddOutcome = std::variant<SwatchAdded, SwatchRefused>;
SwatchAddOutcome add_own_swatch(std::vector<core::Rgba8>& own, core::Rgba8 colour);

}  // namespace kinu::app::colour
