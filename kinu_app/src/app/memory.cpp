// The arena limit, the mapping threshold and the return of free pages, where the C library has
// them.
#include "app/memory.hpp"

// A header of the C library before the test of its name, which its headers define: tested before
// any of them, as this source once did, `__GLIBC__` is never set and every call below is empty
// (hidden wherever a precompiled header or a unity unit put a standard header in front).
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kinu::app {

void set_allocator_limits() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, allocator_arenas_max);
  mallopt(M_MMAP_THRESHOLD, allocator_mmap_threshold_bytes);
#endif
}

void return_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

bool allocator_limits_built() {
#if defined(__GLIBC__)
  return true;
#else
  return false;
#endif
}

}  // namespace kinu::app
