// SipHash, the keyed 64-bit hash the stage image folds its preview inputs into.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kinu::app::canvas {

// Streaming SipHash-c-d: bytes are fed in any pieces, the digest depends only on their
// concatenation. Numbers are fed by their little-endian bit patterns.
class SipHasher {
 public:
  SipHasher(int compression_rounds, int finalisation_rounds, std::uint64_t k0, std::uint64_t k1);

  void write(std::span<const std::uint8_t> bytes);
  void write_u8(std::uint8_t v) { write(std::span<const std::uint8_t>(&v, 1)); }
  void write_u32(std::uint32_t v);
  void write_u64(std::uint64_t v);
  void write_f64(double v);
  // The digest of everything written so far; the hasher may be written to further.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  int c_rounds_;
  int d_rounds_;
  std::array<std::uint64_t, 4> v_;
  std::uint64_t tail_ = 0;  // the pending bytes of an unfinished word, little-endian
  int tail_len_ = 0;
  std::uint64_t length_ = 0;
};

// SipHash-1-3 with both keys 0, the stage image's preview hash.
inline SipHasher preview_hasher() { return SipHasher(1, 3, 0, 0); }

}  // namespace kinu::app::canvas
