// SHA-256 over a byte buffer in one pass, as the standard defines it (FIPS 180-4).
#include "sha256.hpp"

#include <array>
#include <bit>
#include <cstddef>

#include "text.hpp"

namespace kinu::core {

namespace {

// Computes SHA-256 digests as text and checks or compares such text. sha256_hex runs compress over
// the whole 64-byte blocks straight from the input, then over a small padded tail, and finally
// writes the eight state words as digits. The blocks must be taken in message order, because each
// one changes the state the next starts from. is_sha256_hex checks only the form of a digest, and
// same_sha256 compares two texts without checking their form. Nothing is kept between calls.
constexpr std::size_t block_bytes = 64;
constexpr std::size_t length_field_bytes = 8;  // the message length in bits, big-endian
constexpr std::uint8_t padding_marker = 0x80;

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> round_constants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> initial_state{
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

using State = std::array<std::uint32_t, 8>;

// Reads exactly 64 bytes from block and updates state in place.
void compress(State& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Each byte is widened to 32 unsigned bits before the shift; as a promoted int, a high byte
    // moved by 24 would reach the sign bit. The bytes 61 62 63 80 give 0x61626380.
    w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
           std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  // Each word builds on words up to 16 places back, so they are filled in rising order.
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  auto [a, b, c, d, e, f, g, h] = state;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const std::uint32_t choose = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choose + round_constants[i] + w[i];
    const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    // The variables shift from h towards a so that each takes its neighbour's old value; t1 and t2
    // were computed before any of them changed.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const State add{a, b, c, d, e, f, g, h};
  // The state from before the block is added to the result, with sums wrapping modulo 2^32.
  for (std::size_t i = 0; i < state.size(); ++i) state[i] += add[i];
}

bool is_hex_digit(char c) {
  const char lower = ascii_lower(c);
  return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
}

}  // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  State state = initial_state;
  // Rounds down to full blocks: 130 bytes give 128, leaving a tail of 2.
  const std::size_t whole = bytes.size() / block_bytes * block_bytes;
  for (std::size_t at = 0; at < whole; at += block_bytes) compress(state, bytes.data() + at);

  // The tail, the marker bit and the bit length fill one block, or two when the tail leaves no
  // room for the length.
  std::array<std::uint8_t, 2 * block_bytes> tail{};
  const std::size_t rest = bytes.size() - whole;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
  // rest is at most 63, so the marker always fits in the first block.
  tail[rest] = padding_marker;
  // With 55 bytes left, 55 + 1 + 8 is exactly 64 and one block is enough; with 56 it takes two.
  // Empty input still yields one padded block.
  const std::size_t tail_size =
      rest + 1 + length_field_bytes <= block_bytes ? block_bytes : 2 * block_bytes;
  // Lengths are counted in bits modulo 2^64, as the standard defines.
  const std::uint64_t bit_length = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (std::size_t i = 0; i < length_field_bytes; ++i) {
    // Writes the lowest byte last, which makes the field big-endian: a 3-byte message has 24 bits,
    // so its final byte is 0x18.
    tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bit_length >> (8 * i));
  }
  for (std::size_t at = 0; at < tail_size; at += block_bytes) compress(state, tail.data() + at);

  constexpr std::string_view digits = "0123456789abcdef";
  std::string out;
  out.reserve(sha256_hex_chars);
  for (const std::uint32_t word : state) {
    // Takes four bits at a time from the top, so leading zeros are kept and each word gives eight
    // digits.
    for (int shift = 28; shift >= 0; shift -= 4) out += digits[(word >> shift) & 0xF];
  }
  return out;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != sha256_hex_chars) return false;
  for (const char c : text) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

bool same_sha256(std::string_view stated, std::string_view computed) {
  // Texts of different lengths never match, and the check keeps the index below valid for both.
  if (stated.size() != computed.size()) return false;
  for (std::size_t i = 0; i < stated.size(); ++i) {
    if (ascii_lower(stated[i]) != ascii_lower(computed[i])) return false;
  }
  return true;
}

}  // namespace kinu::core
