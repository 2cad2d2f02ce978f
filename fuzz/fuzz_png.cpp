// The archive's PNG decoder, at the side limit of raster tiles.
#include "harness.hpp"
#include "util/png.hpp"

namespace kinu::fuzz {

namespace {
constexpr std::uint32_t tile_side_px = 256;
}

void fuzz_one(std::span<const std::uint8_t> input) {
  auto image = io::decode_png(input, tile_side_px);
  if (image && image->rgba.size() != std::size_t{image->width} * image->height * 4) {
    finding("decoded PNG pixels do not match its size");
  }
}

}  // namespace kinu::fuzz
