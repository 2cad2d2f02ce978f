// Values compared bit for bit: a kept picture or overlay is reused only for exactly the values it
// was made from, so -0.0 never passes for 0.0 nor one NaN for another.
#pragma once

#include <bit>
#include <cstdint>

#include "model.hpp"

namespace kinu::app::canvas {

inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool same_bits(const core::Affine& a, const core::Affine& b) {
  return same_bits(a.a, b.a) && same_bits(a.b, b.b) && same_bits(a.c, b.c) && same_bits(a.d, b.d) &&
         same_bits(a.tx, b.tx) && same_bits(a.ty, b.ty);
}

}  // namespace kinu::app::canvas
