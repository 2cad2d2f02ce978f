// Palette quantisation for the GIF export: the NeuQuant self-organising network (a
// one-dimensional Kohonen map learnt from a sample of the pixels), and the nearest-colour
// lookup that maps every pixel onto a palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kinu::io {

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr int neuquant_speed_best = 1;
inline constexpr int neuquant_speed_fastest = 30;

// Learns `colours` (2 … 256) palette colours from the pixels (red, green, blue each), looking at
// one pixel in every `speed` (1 best … 30 fastest; small images are read whole). The same pixels
// always give the same palette.
std::vector<Rgb> neuquant_palette(std::span<const Rgb> pixels, std::size_t colours, int speed);

// Nearest palette colour by squared distance, ties to the lower index. The entries are kept
// sorted by green, so a search walks outwards from the pixel's green and stops once the green
// difference alone is no closer than the best found.
class PaletteIndex {
 public:
  explicit PaletteIndex(std::span<const Rgb> palette);
  std::uint8_t nearest(Rgb colour) const;

 private:
  struct Entry {
    Rgb colour;
    std::uint8_t index;
  };
  std::vector<Entry> by_green_;
};

}  // namespace kinu::io
