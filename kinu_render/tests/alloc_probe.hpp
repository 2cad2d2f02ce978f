// Peak heap use over a stretch of a test, counted at the allocator itself, so that the decoders'
// libraries are counted along with our own allocations.
#pragma once

#include <cstdint>

namespace kinu::render::testing {

// Counts from construction on; one at a time.
class PeakAllocation {
 public:
  PeakAllocation();
  ~PeakAllocation();
  PeakAllocation(const PeakAllocation&) = delete;
  PeakAllocation& operator=(const PeakAllocation&) = delete;

  // The most bytes held at any moment since construction, beyond those held at construction.
  std::uint64_t peak_bytes() const;
};

inline constexpr std::uint64_t mib = 1024 * 1024;

}  // namespace kinu::render::testing
