// The image assets' decoder: PNG, JPEG, GIF and WebP into premultiplied pixmaps.
#include "harness.hpp"
#include "render.hpp"

namespace kinu::fuzz {

void fuzz_one(std::span<const std::uint8_t> input) {
  auto pixmap = render::decode_bitmap(input);
  if (pixmap && (pixmap->width() == 0 || pixmap->height() == 0))
    finding("a decoded image has a side of zero");
}

}  // namespace kinu::fuzz
