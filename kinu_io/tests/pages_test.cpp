// Fresh-page buffers: sizes around the own-pages threshold, alignment, growth, moves and release.
#include "util/pages.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kinu::io {
namespace {

std::uint8_t pattern_at(std::size_t i) { return static_cast<std::uint8_t>(i * 131 + 7); }

void write_pattern(std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) data[i] = pattern_at(i);
}

// The index of the first byte that differs from the pattern, or n.
std::size_t pattern_mismatch(const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] != pattern_at(i)) return i;
  }
  return n;
}

#if defined(__linux__)
// Whether every page of the range is mapped: mincore refuses a range with a hole in it.
bool range_mapped(const void* at, std::size_t n) {
  // The mask rounds the start down to a page boundary, because mincore accepts only a page-aligned
  // address. This works since page sizes are powers of two.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(at) + n;
  // mincore writes one byte per page, so the count is rounded up. With 4096-byte pages, a range
  // starting 100 bytes into a page and 4000 long spans 4100 bytes from the boundary and needs two
  // entries.
  std::vector<unsigned char> present((end - begin + page - 1) / page);
  return ::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) == 0;
}
#endif

TEST(PageBuffer, SizesAroundTheThresholdHoldWhatIsWritten) {
  const std::size_t sizes[] = {1,
                               4095,
                               own_pages_min_bytes - 1,
                               own_pages_min_bytes,
                               own_pages_min_bytes + 1,
                               3 * huge_page_bytes + 5};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    PageBuffer buffer;
    buffer.resize(n);
    ASSERT_EQ(buffer.size(), n);
    ASSERT_GE(buffer.capacity(), n);
    write_pattern(buffer.data(), n);
    EXPECT_EQ(pattern_mismatch(buffer.data(), n), n);
#if defined(__linux__)
    // The threshold is inclusive: a buffer of exactly own_pages_min_bytes already has pages of its
    // own.
    EXPECT_EQ(buffer.own_pages(), n >= own_pages_min_bytes);
    if (buffer.own_pages()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % huge_page_bytes, 0u);
      EXPECT_EQ(buffer.capacity() % huge_page_bytes, 0u);
      // Together with the two checks above and capacity >= n, this leaves one possible capacity: n
      // rounded up to the next huge page multiple. If 3 * huge_page_bytes + 5 has its own pages,
      // it must get 4 * huge_page_bytes.
      EXPECT_LT(buffer.capacity() - n, huge_page_bytes);
    }
#endif
  }
}

TEST(PageBuffer, GrowingKeepsTheBytesAndShrinkingKeepsTheMemory) {
  PageBuffer buffer;
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), nullptr);
  const std::size_t small = own_pages_min_bytes / 2 + 3;
  buffer.resize(small);
  write_pattern(buffer.data(), small);
  // Across the threshold: the bytes move into a mapping of their own.
  const std::size_t large = 2 * own_pages_min_bytes + 11;
  buffer.resize(large);
  ASSERT_EQ(buffer.size(), large);
  // Only the old bytes are compared, as nothing has been written to the grown part yet.
  EXPECT_EQ(pattern_mismatch(buffer.data(), small), small);
  write_pattern(buffer.data(), large);
  const std::uint8_t* const at = buffer.data();
  // Shrinking lowers the size alone. The capacity stays, which is why the reserve below still fits
  // although only 7 bytes are in use.
  buffer.resize(7);
  EXPECT_EQ(buffer.data(), at);
  EXPECT_EQ(pattern_mismatch(buffer.data(), 7), 7u);
  buffer.reserve(large);  // within the capacity: nothing moves
  EXPECT_EQ(buffer.data(), at);
}

TEST(PageBuffer, MovesHandOverAndReleaseTheMapping) {
  const std::size_t n = own_pages_min_bytes + 100;
  PageBuffer first;
  first.resize(n);
  write_pattern(first.data(), n);
  // The raw address is kept to follow the same memory through both moves; an equal address shows
  // that nothing was copied.
  const std::uint8_t* const at = first.data();

  PageBuffer second(std::move(first));
  EXPECT_EQ(first.data(),
            nullptr);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(second.data(), at);
  EXPECT_EQ(pattern_mismatch(second.data(), n), n);

  PageBuffer third;
  // The target holds bytes of its own first, so the move assignment has to replace existing
  // contents and not just fill an empty buffer.
  third.resize(10);
  third = std::move(second);
  EXPECT_EQ(third.data(), at);
  EXPECT_EQ(third.size(), n);
#if defined(__linux__)
  ASSERT_TRUE(third.own_pages());
  // Read before the release, since the buffer no longer knows the length afterwards.
  const std::size_t length = third.capacity();
  EXPECT_TRUE(range_mapped(at, length));
  third = PageBuffer();
  EXPECT_FALSE(range_mapped(at, length));
  // ENOMEM is what mincore reports for unmapped memory, which tells this failure from one caused
  // by a bad argument.
  EXPECT_EQ(errno, ENOMEM);
#endif
}

TEST(ReserveToFill, KeepsTheBytesAndBoundsTheRounding) {
  const std::size_t sizes[] = {0, 1, 4096, own_pages_min_bytes - 1, own_pages_min_bytes, 5'000'000};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    // The container starts with at most 300 bytes, so for larger n the reserve must raise the
    // capacity while size and contents stay. For n = 0 it starts empty.
    core::Bytes bytes(std::min<std::size_t>(n, 300));
    write_pattern(bytes.data(), bytes.size());
    reserve_to_fill(bytes, n);
    EXPECT_GE(bytes.capacity(), n);
    EXPECT_LT(bytes.capacity(), std::max<std::size_t>(n, 300) + huge_page_bytes);
    ASSERT_EQ(bytes.size(), std::min<std::size_t>(n, 300));
    EXPECT_EQ(pattern_mismatch(bytes.data(), bytes.size()), bytes.size());
    bytes.resize(n);
    write_pattern(bytes.data(), n);
    EXPECT_EQ(pattern_mismatch(bytes.data(), n), n);
  }
}

// Advice and prefaulting change no byte, also of the neighbours that share the end pages.
TEST(PrepareFreshPages, LeavesEveryByteAsItWas) {
  std::vector<std::uint8_t> bytes(3 * own_pages_min_bytes + 12'345);
  write_pattern(bytes.data(), bytes.size());
  // The whole vector, a piece smaller than a 4096-byte page, a piece over the threshold from an
  // odd offset, and the very last byte.
  const std::size_t ranges[][2] = {
      {0, bytes.size()}, {1, 4094}, {777, own_pages_min_bytes + 3}, {bytes.size() - 1, 1}};
  for (const auto& [from, count] : ranges) {
    SCOPED_TRACE(from);
    prepare_fresh_pages(std::span(bytes).subspan(from, count));
    ASSERT_EQ(pattern_mismatch(bytes.data(), bytes.size()), bytes.size());
  }
  // An empty span has no pages to prepare and must simply return.
  prepare_fresh_pages({});
}

}  // namespace
}  // namespace kinu::io
