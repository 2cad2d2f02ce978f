// Fresh memory for large buffers that are filled once: 2 MiB pages where the system grants them.
//
// The first touch of a fresh page costs a fault, and on a virtual machine a dear one; a 100 MB
// project opened into 4 KiB pages spends more on faults than on reading. On Linux the buffers
// here are advised for transparent huge pages, which fault 512 times less often, and made
// present in one call before they are filled; elsewhere they are ordinary allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model.hpp"

namespace kinu::io {

// The huge page of x86-64 and arm64 with 4 KiB base pages.
inline constexpr std::size_t huge_page_bytes = 2'097'152;
// Buffers from this size are mapped on their own and given huge pages; smaller ones are ordinary
// allocations, since whole huge pages would waste more on them than the faults cost.
inline constexpr std::size_t own_pages_min_bytes = huge_page_bytes;

// A buffer of bytes that are not kept past the task that reads them (an entry about to be
// parsed). From `own_pages_min_bytes` its memory is a mapping of its own, 2 MiB-aligned, a
// whole number of huge pages long, advised for huge pages and released whole. New bytes are not
// set: only what was written may be read.
class PageBuffer {
 public:
  PageBuffer() = default;
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // Whether the memory is a mapping of its own (Linux, from own_pages_min_bytes).
  bool own_pages() const { return mapped_; }

  // Room for `n` bytes, the present ones kept.
  void reserve(std::size_t n);
  // `n` bytes, the present ones kept, the new ones not set.
  void resize(std::size_t n);

 private:
  void release();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

// Room in `bytes` for `n` of them, the present ones kept, its fresh memory made present ahead of
// the writes that fill it, in huge pages where the allocation allows: the buffers a document
// keeps are ordinary allocations, so for large ones the capacity is rounded to let the
// allocator map them whole (possibly a little more than `n`).
void reserve_to_fill(core::Bytes& bytes, std::size_t n);

// Advises `memory` for huge pages (from own_pages_min_bytes, where the system offers them) and
// makes present the pages at its ends that no whole huge page covers, or all of them without
// huge pages; a huge page inside faults on the first write to it. The pages that hold its ends
// may hold neighbouring bytes too; no byte changes.
void prepare_fresh_pages(std::span<std::uint8_t> memory);

}  // namespace kinu::io
