// PNG encoding and decoding of 8-bit straight RGBA pixels.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "util/util.hpp"

namespace kinu::io {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom, no padding
};

// `fast` picks the quickest DEFLATE mode (tiles, thumbnails, screenshots); otherwise level 6.
std::expected<std::vector<std::uint8_t>, IoError> encode_png(std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const std::uint8_t> rgba,
                                                             bool fast);

// Decodes the first image only; sides of 0 or above `max_side` are refused before any pixel is
// read.
std::expected<RgbaImage, IoError> decode_png(std::span<const std::uint8_t> bytes,
                                             std::uint32_t max_side);

}  // namespace kinu::io
