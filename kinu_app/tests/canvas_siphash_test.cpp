// The stage image's hasher against the published SipHash-2-4 vectors, and the streaming rule.
#include "canvas/siphash.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app::canvas {
namespace {

// Feeds bytes 0, 1, 2 and so on to SipHasher: first with explicit rounds and keys against fixed
// digests, then through preview_hasher to see which inputs must agree and which must differ.
constexpr std::uint64_t k0 = 0x0706050403020100ULL;  // key bytes 00 … 0f
constexpr std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;

std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
  return out;
}

TEST(SipHash, PublishedVectors) {
  struct Case {
    std::size_t length;
    std::uint64_t digest;
  };
  // SipHash takes its input in 8-byte words, so these lengths end with no byte, one byte and seven
  // bytes in the last partial word.
  for (const Case c : {Case{0, 0x726fdb47dd0e0e31ULL}, Case{1, 0x74f839c593dc67fdULL},
                       Case{15, 0xa129ca6149be45e5ULL}}) {
    SCOPED_TRACE(c.length);
    SipHasher h(2, 4, k0, k1);
    h.write(counting_bytes(c.length));
    EXPECT_EQ(h.finish(), c.digest);
  }
}

TEST(SipHash, PiecesDoNotMatterButBytesDo) {
  const auto bytes = counting_bytes(37);
  SipHasher whole = preview_hasher();
  whole.write(bytes);
  SipHasher pieces = preview_hasher();
  // The cuts after bytes 3 and 23 both fall inside an 8-byte word, so write must carry a partial
  // word over to the next call.
  pieces.write(std::span(bytes).first(3));
  pieces.write(std::span(bytes).subspan(3, 20));
  pieces.write(std::span(bytes).subspan(23));
  EXPECT_EQ(whole.finish(), pieces.finish());

  // Rounds, keys and every number's bits change the digest; −0 and +0 differ.
  SipHasher other_rounds(2, 4, 0, 0);
  other_rounds.write(bytes);
  // Calls finish on whole a second time, so finish must leave the hasher's state unchanged.
  EXPECT_NE(other_rounds.finish(), whole.finish());
  SipHasher plus = preview_hasher();
  plus.write_f64(0.0);
  SipHasher minus = preview_hasher();
  minus.write_f64(-0.0);
  EXPECT_NE(plus.finish(), minus.finish());
  SipHasher as_u64 = preview_hasher();
  as_u64.write_u64(0);
  EXPECT_EQ(as_u64.finish(), plus.finish());
}

}  // namespace
}  // namespace kinu::app::canvas
