// A raw pen sample as the pointer hook would queue it, for tests of the pen loop.
#pragma once

#include <cstdint>
#include <optional>

#include "pointers/pen_queue.hpp"

namespace kinu::app::testing {

inline pointers::RawPenSample pen_sample(double x, double y, double t, std::uint8_t phase,
                                         std::optional<float> pressure) {
  pointers::RawPenSample s;
  s.x = x;
  s.y = y;
  s.time = t;
  s.phase = phase;
  s.pressure = pressure;
  return s;
}

}  // namespace kinu::app::testing
