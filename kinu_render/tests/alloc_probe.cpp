// The allocation counter of the render tests. Under the address or thread checker it uses the
// sanitizer's allocation hooks; otherwise this program replaces the C allocator with one that
// forwards to the C library's own and counts (every operator new ends there too).
#include "alloc_probe.hpp"

#include <atomic>
#include <cassert>
#include <cstddef>

namespace kinu::render::testing {
namespace {

std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};
std::atomic<bool> probing{false};

void count_allocation(std::size_t bytes) {
  const std::int64_t now =
      held.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_relaxed) +
      static_cast<std::int64_t>(bytes);
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
}

void count_release(std::size_t bytes) {
  held.fetch_sub(static_cast<std::int64_t>(bytes), std::memory_order_relaxed);
}

std::int64_t start_held = 0;

}  // namespace

PeakAllocation::PeakAllocation() {
  assert(!probing.load() && "one allocation probe at a time: they share the counters");
  start_held = held.load();
  peak.store(start_held);
  probing.store(true);
}

PeakAllocation::~PeakAllocation() { probing.store(false); }

std::uint64_t PeakAllocation::peak_bytes() const {
  const std::int64_t grown = peak.load() - start_held;
  return grown > 0 ? static_cast<std::uint64_t>(grown) : 0;
}

}  // namespace kinu::render::testing

namespace probe = kinu::render::testing;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizer runtime's allocator interface; g++ ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* ptr);
}

namespace {

void on_malloc(const volatile void*, std::size_t size) { probe::count_allocation(size); }
void on_free(const volatile void* ptr) {
  // Called before the block is released, so its size is still known.
  if (ptr) probe::count_release(__sanitizer_get_allocated_size(ptr));
}

[[maybe_unused]] const int installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);

}  // namespace

#else

#include <cerrno>
#include <malloc.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

void* counted(void* p) {
  if (p) probe::count_allocation(malloc_usable_size(p));
  return p;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }

void* calloc(std::size_t n, std::size_t size) { return counted(__libc_calloc(n, size)); }

void free(void* p) {
  if (p) probe::count_release(malloc_usable_size(p));
  __libc_free(p);
}

void* realloc(void* p, std::size_t size) {
  const std::size_t before = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, size);
  if (!q && size != 0) return q;  // failed: the old block stays as it was
  probe::count_release(before);
  return counted(q);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = counted(p);
  return 0;
}

void* valloc(std::size_t size) {
  return counted(__libc_memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size));
}

}  // extern "C"

#endif
