// SipHash over a byte stream.
#include "canvas/siphash.hpp"

#include <bit>

namespace kinu::app::canvas {

namespace {

// Mixes the four state words in place. compress runs it c_rounds_ times for each word and finish
// d_rounds_ times more, so changing a rotation count or the order of steps changes the digests.
void sip_round(std::array<std::uint64_t, 4>& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

}  // namespace

SipHasher::SipHasher(int compression_rounds, int finalisation_rounds, std::uint64_t k0,
                     std::uint64_t k1)
    : c_rounds_(compression_rounds),
      d_rounds_(finalisation_rounds),
      v_{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
         k1 ^ 0x7465646279746573ULL} {}

void SipHasher::compress(std::uint64_t m) {
  v_[3] ^= m;
  for (int i = 0; i < c_rounds_; ++i) sip_round(v_);
  v_[0] ^= m;
}

void SipHasher::write(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    // Widened before the shift, which reaches 56 bits; with two bytes pending, the next lands in
    // bits 16 to 23.
    tail_ |= std::uint64_t{b} << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  length_ += bytes.size();
}

void SipHasher::write_u32(std::uint32_t v) {
  std::array<std::uint8_t, 4> b{};
  // Shifts, not a memory copy, keep the digest the same on any byte order.
  for (int i = 0; i < 4; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  write(b);
}

void SipHasher::write_u64(std::uint64_t v) {
  std::array<std::uint8_t, 8> b{};
  for (int i = 0; i < 8; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  write(b);
}

// Equal values can hash apart: 0.0 and -0.0 differ in their sign bit.
void SipHasher::write_f64(double v) { write_u64(std::bit_cast<std::uint64_t>(v)); }

std::uint64_t SipHasher::finish() const {
  SipHasher h = *this;
  // At most seven bytes are pending, leaving the top byte for the length modulo 256: after 11
  // bytes, three sit low and 11 on top.
  const std::uint64_t last = ((length_ & 0xff) << 56) | h.tail_;
  h.compress(last);
  h.v_[2] ^= 0xff;
  for (int i = 0; i < h.d_rounds_; ++i) sip_round(h.v_);
  return h.v_[0] ^ h.v_[1] ^ h.v_[2] ^ h.v_[3];
}

}  // namespace kinu::app::canvas
