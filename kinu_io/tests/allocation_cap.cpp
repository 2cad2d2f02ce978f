// The test program's own operator new and delete, over malloc and free, with the cap of
// allocation_cap.hpp. Every plain, array and no-throw form is replaced, so that each block is
// freed by the family that allocated it; the aligned forms stay the runtime's, which pair
// among themselves.
#include "allocation_cap.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace kinu::io::testing {
namespace {

std::atomic<std::size_t> allocation_limit{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t bytes) noexcept {
  if (bytes > allocation_limit.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may give a null pointer; new must give a distinct block.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* allocate_or_throw(std::size_t bytes) {
  void* block = allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

AllocationCap::AllocationCap(std::size_t max_bytes) { allocation_limit.store(max_bytes); }

AllocationCap::~AllocationCap() { allocation_limit.store(std::numeric_limits<std::size_t>::max()); }

}  // namespace kinu::io::testing

using kinu::io::testing::allocate;
using kinu::io::testing::allocate_or_throw;

void* operator new(std::size_t bytes) { return allocate_or_throw(bytes); }
void* operator new[](std::size_t bytes) { return allocate_or_throw(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
