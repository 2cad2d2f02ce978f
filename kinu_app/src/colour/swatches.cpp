// The default palette, the grid's cells and adding an own swatch.
#include "colour/swatches.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "prefs/prefs.hpp"

namespace kinu::app::colour {
namespace {

// Computes the default palette from cell positions instead of storing it, and maps points to
// cells. swatch_at uses swatch_rows for the grid's lower edge, asks default_swatch about the upper
// rows and turns lower cells into indexes of the user's own list. add_own_swatch changes that list
// only by appending, so earlier indexes stay valid.
constexpr std::uint8_t levels[6] = {0x00, 0x33, 0x66, 0x99, 0xcc, 0xff};
constexpr std::size_t grey_column = 1;
constexpr std::size_t first_colour_column = 3;

}  // namespace

std::optional<core::Rgba8> default_swatch(std::size_t column, std::size_t row) {
  if (column >= swatch_columns || row >= default_swatch_rows) return std::nullopt;
  if (column == grey_column) {
    // Row 0 gives 0, row 5 gives 115.9 and so 116, and row 11 gives 255.
    const auto g = static_cast<std::uint8_t>(std::lround(static_cast<double>(row) * 255.0 / 11.0));
    return core::Rgba8{g, g, g, 255};
  }
  if (column < first_colour_column) return std::nullopt;
  const std::size_t c = column - first_colour_column;
  // Red runs along six columns, green down six rows, and each 6 by 6 block has one blue level.
  // Column 10, row 7: c is 7, red and green are level 1, blue is 1 + 3 = 4, so 33 33 CC.
  const std::size_t blue = c / 6 + (row >= 6 ? 3 : 0);
  return core::Rgba8{levels[c % 6], levels[row % 6], levels[blue], 255};
}

std::size_t swatch_rows(std::size_t own_count) {
  // Rounds up: 0 own swatches give 12 rows, 1 and 21 give 13, 22 give 14.
  return default_swatch_rows + (own_count + swatch_columns - 1) / swatch_columns;
}

SwatchPick swatch_at(float dx, float dy, float cell, std::size_t own_count) {
  // One result built in place: a copied empty pick would carry the unset bytes of the others.
  SwatchPick pick;
  // Written as negations so that values that are not numbers are refused too; a zero cell would
  // divide by zero.
  if (!(dx >= 0) || !(dy >= 0) || !(cell > 0)) return pick;
  const double column_f = std::floor(dx / cell);
  const double row_f = std::floor(dy / cell);
  // Compared before the casts, since a huge float does not fit an integer.
  if (column_f >= static_cast<double>(swatch_columns) ||
      row_f >= static_cast<double>(swatch_rows(own_count)))
    return pick;
  const auto column = static_cast<std::size_t>(column_f);
  const auto row = static_cast<std::size_t>(row_f);
  if (row < default_swatch_rows) {
    if (auto colour = default_swatch(column, row)) pick = swatch_pick::Colour{*colour};
    return pick;
  }
  const std::size_t index = swatch_columns * (row - default_swatch_rows) + column;
  // The last row may be partly filled; cells past the final swatch pick nothing.
  if (index < own_count) pick = swatch_pick::Own{index};
  return pick;
}

SwatchAddOutcome add_own_swatch(std::vector<core::Rgba8>& own, core::Rgba8 colour) {
  // Checked before the limit, so a repeated colour gets the milder notice even when the list is
  // full.
  if (std::find(own.begin(), own.end(), colour) != own.end()) {
    char text[64];
    std::snprintf(text, sizeof text, "#%02X%02X%02X is already in Swatches.", colour.r, colour.g,
                  colour.b);
    return SwatchRefused{notices::NoticeLevel::Info, text};
  }
  if (own.size() >= prefs::own_swatches_max) {
    return SwatchRefused{notices::NoticeLevel::Warn,
                         "Swatches holds at most " + std::to_string(prefs::own_swatches_max) +
                             " colours of your own: delete one to add another."};
  }
  own.push_back(colour);
  return SwatchAdded{own.size() - 1};
}

}  // namespace kinu::app::colour
