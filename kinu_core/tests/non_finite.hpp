// The non-finite values the tests hand to checks that must refuse them.
#pragma once

#include <limits>

namespace kinu::core::test_values {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace kinu::core::test_values
