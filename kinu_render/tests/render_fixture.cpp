// The shared fixtures' encoders of tiny image files.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "render_fixture.hpp"

namespace kinu::render {

namespace testing {

std::vector<std::uint8_t> encode_png_rgba(std::uint32_t w, std::uint32_t h,
                                          const std::vector<std::uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only stores the needed byte count in size, so the second call can
  // write into a vector of that length. A row stride of 0 means tightly packed rows, so rgba must
  // hold 4 * w * h bytes.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

}  // namespace testing

}  // namespace kinu::render
