// Fresh buffers in huge pages: own mappings for scratch, advised ordinary allocations for kept
// bytes.
#include "util/pages.hpp"

#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kinu::io {

namespace {

constexpr std::size_t base_page_bytes = 4096;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

#if defined(__linux__)

std::uintptr_t page_floor(std::uintptr_t at) { return at & ~(std::uintptr_t{base_page_bytes} - 1); }
std::uintptr_t page_ceil(std::uintptr_t at) { return page_floor(at + base_page_bytes - 1); }

// A mapping of `length` bytes (a whole number of huge pages) starting on a huge page: mapped
// one huge page longer, then trimmed at both ends. Null when the system refuses.
std::uint8_t* map_huge_aligned(std::size_t length) {
  const std::size_t padded = length + huge_page_bytes;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, huge_page_bytes);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + length;
  if (start + padded > end) ::munmap(reinterpret_cast<void*>(end), start + padded - end);
  // Advice the system does not take leaves ordinary pages: slower, never wrong.
  (void)::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<std::uint8_t*>(aligned);
}

// Whether the system gives huge pages to memory advised for them ("always" or "madvise").
bool huge_pages_offered() {
  static const bool offered = [] {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return text.find("[always]") != std::string::npos ||
           text.find("[madvise]") != std::string::npos;
  }();
  return offered;
}

#endif

// The bytes a glibc allocation of capacity `c` spends beyond it when mapped on its own: its
// header and the rounding of its size. A capacity of a whole number of huge pages less this is
// mapped as exactly that many huge pages, and Linux (from 6.7) places an anonymous mapping of
// whole huge pages on a huge page boundary: every page of it can be huge.
constexpr std::size_t allocation_overhead_bytes = 32;

std::size_t kept_capacity_for(std::size_t n) {
#if defined(__linux__) && defined(__GLIBC__)
  if (n >= own_pages_min_bytes)
    return round_up(n + allocation_overhead_bytes, huge_page_bytes) - allocation_overhead_bytes;
#endif
  return n;
}

}  // namespace

void prepare_fresh_pages(std::span<std::uint8_t> memory) {
#if defined(__linux__)
  if (memory.empty()) return;
  const std::uintptr_t begin = page_floor(reinterpret_cast<std::uintptr_t>(memory.data()));
  const std::uintptr_t end =
      page_ceil(reinterpret_cast<std::uintptr_t>(memory.data() + memory.size()));
  // Both are advice: where the system has neither, the first writes fault the pages in as usual.
  const auto populate = [](std::uintptr_t from, std::uintptr_t to) {
#ifdef MADV_POPULATE_WRITE
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  };
  if (memory.size() >= own_pages_min_bytes && huge_pages_offered()) {
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The whole huge pages inside fault once each on the first write to them, which then finds
    // the memory the system just cleared still in the cache; only the ends are made present now.
    const std::uintptr_t inner_begin = round_up(begin, huge_page_bytes);
    const std::uintptr_t inner_end = end / huge_page_bytes * huge_page_bytes;
    if (inner_begin < inner_end) {
      populate(begin, inner_begin);
      populate(inner_end, end);
      return;
    }
  }
  populate(begin, end);
#else
  (void)memory;
#endif
}

void reserve_to_fill(core::Bytes& bytes, std::size_t n) {
  if (n <= bytes.capacity()) return;
  // Prepared before the present bytes are copied in, so the copy touches no fresh page.
  core::Bytes fresh;
  fresh.reserve(kept_capacity_for(n));
  prepare_fresh_pages(std::span(fresh.data(), fresh.capacity()));
  fresh.assign(bytes.begin(), bytes.end());
  bytes.swap(fresh);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

PageBuffer::~PageBuffer() { release(); }

void PageBuffer::release() {
  if (data_ == nullptr) return;
#if defined(__linux__)
  if (mapped_) {
    ::munmap(data_, capacity_);
    data_ = nullptr;
    return;
  }
#endif
  ::operator delete(data_);
  data_ = nullptr;
}

void PageBuffer::reserve(std::size_t n) {
  if (n <= capacity_) return;
  PageBuffer fresh;
#if defined(__linux__)
  if (n >= own_pages_min_bytes) {
    const std::size_t length = round_up(n, huge_page_bytes);
    fresh.data_ = map_huge_aligned(length);
    if (fresh.data_ != nullptr) {
      fresh.capacity_ = length;
      fresh.mapped_ = true;
    }
  }
#endif
  if (fresh.data_ == nullptr) {
    fresh.data_ = static_cast<std::uint8_t*>(::operator new(n));  // throws as a vector would
    fresh.capacity_ = n;
  }
  prepare_fresh_pages(std::span(fresh.data_, fresh.capacity_).first(n));
  if (size_ > 0) std::memcpy(fresh.data_, data_, size_);
  fresh.size_ = size_;
  *this = std::move(fresh);
}

void PageBuffer::resize(std::size_t n) {
  reserve(n);
  size_ = n;
}

}  // namespace kinu::io
