// The arena limit, the mapping threshold and the return of free pages, where the C library has
// them.
#include "app/memory.hpp"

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

}  // namespace kinu::app
