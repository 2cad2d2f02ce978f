// A cap on single allocations through operator new, so that a test can make a large
// allocation fail as it would on a machine without the memory. It works the same in every
// build, sanitizers included, where capping the address space would take away the room the
// address sanitizer reserves.
#pragma once

#include <cstddef>

namespace kinu::io::testing {

// While one lives, operator new refuses (throws std::bad_alloc for) any single request above
// `max_bytes`. Caps do not nest.
class AllocationCap {
 public:
  explicit AllocationCap(std::size_t max_bytes);
  ~AllocationCap();
  AllocationCap(const AllocationCap&) = delete;
  AllocationCap& operator=(const AllocationCap&) = delete;
};

}  // namespace kinu::io::testing
