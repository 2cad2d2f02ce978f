// The sample scope that "fill.region" carries, apart from the region code so that the command
// vocabulary need not include it.
#pragma once

#include <cstdint>

namespace kinu::core {

// Which layers' lines wall a paint-bucket fill: the target layer's own, or every visible layer's.
enum class SampleScope : std::uint8_t { Layer, VisibleLayers };

}  // namespace kinu::core
