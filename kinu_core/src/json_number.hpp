// The decimal-to-binary step of the JSON number reader: a decimal significand of up to 19
// digits and a power of ten to the nearest 64-bit float, without going back to the text.
#pragma once

#include <cstdint>
#include <optional>

namespace kinu::core::json {

// The nearest 64-bit float (ties to even) to `significand` × 10^`power`, negated when
// `negative`; none where this step does not decide (zero, results beyond the normal range,
// powers outside 10^-342 … 10^308), and the caller converts from the digits instead.
std::optional<double> decimal_to_double(std::uint64_t significand, long power, bool negative);

}  // namespace kinu::core::json
