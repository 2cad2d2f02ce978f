// The byte scans under the JSON reader: runs of plain string bytes (sixteen bytes a step with
// SSE2, which every x86-64 has, eight a word elsewhere) and runs of digits (eight a word), each
// beside the plain byte-by-byte form that the tests hold it to.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kinu::core::json::scan {

// Eight bytes as one word

// The bytes at `p`, the first in the lowest byte of the word.
inline std::uint64_t load_eight(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

inline constexpr std::uint64_t ones = 0x0101010101010101ull;
inline constexpr std::uint64_t high_bits = 0x8080808080808080ull;

// Each of these sets the high bit of the first byte that is of its sort; bytes after that one
// may be marked wrongly (a borrow or carry runs on from it), so only the lowest mark counts.
inline std::uint64_t first_zero_bytes(std::uint64_t x) { return (x - ones) & ~x & high_bits; }
inline std::uint64_t first_non_digits(std::uint64_t v) {
  return ((v + 0x46 * ones) | (v - 0x30 * ones)) & high_bits;
}
// Bytes below 0x20 or from 0x80 up.
inline std::uint64_t first_controls_or_non_ascii(std::uint64_t v) {
  return ((v - 0x20 * ones) | v) & high_bits;
}

// The index of the byte whose high bit is the lowest set in a non-zero `marks`.
inline std::size_t first_marked(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) >> 3;
}

// Plain runs in strings

// A byte that ends a run of bytes a string holds as they are: the quote, the backslash, a
// control byte, or a byte of a multi-byte character.
constexpr bool ends_plain_run(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x80;
}

// The offset of the first byte of s[i, n) that ends a plain run, n when none does.
inline std::size_t plain_run_end_bytewise(const char* s, std::size_t i, std::size_t n) {
  while (i < n && !ends_plain_run(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// The same, eight bytes a word, for any target.
inline std::size_t plain_run_end_words(const char* s, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    const std::uint64_t v = load_eight(s + i);
    const std::uint64_t marks = first_zero_bytes(v ^ ('"' * ones)) |
                                first_zero_bytes(v ^ ('\\' * ones)) |
                                first_controls_or_non_ascii(v);
    if (marks != 0) return i + first_marked(marks);
    i += 8;
  }
  return plain_run_end_bytewise(s, i, n);
}

#if defined(__SSE2__)
// The same, sixteen bytes a step.
inline std::size_t plain_run_end_sse2(const char* s, std::size_t i, std::size_t n) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Compared as signed bytes, those from 0x80 up are negative: one comparison finds them
    // together with the controls.
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                     _mm_cmplt_epi8(v, space));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
    i += 16;
  }
  return plain_run_end_words(s, i, n);
}
#endif

inline std::size_t plain_run_end(const char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  return plain_run_end_sse2(s, i, n);
#else
  return plain_run_end_words(s, i, n);
#endif
}

// Runs of digits

inline constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline constexpr std::uint64_t powers_of_ten[9] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

// The value of eight digits held as the numbers 0 to 9 in the bytes of `d`, the most
// significant in the lowest byte.
inline std::uint64_t eight_digit_value(std::uint64_t d) {
  constexpr std::uint64_t mask = 0x000000FF000000FFull;
  constexpr std::uint64_t mul1 = 0x000F424000000064ull;  // 100 + (1000000 << 32)
  constexpr std::uint64_t mul2 = 0x0000271000000001ull;  // 1 + (10000 << 32)
  d = (d * 10) + (d >> 8);
  return (((d & mask) * mul1) + (((d >> 16) & mask) * mul2)) >> 32;
}

// Appends the digits of s[i, n) to `value` (wrapping beyond 19 digits); returns the end of the run.
inline std::size_t take_digits_bytewise(const char* s, std::size_t i, std::size_t n,
                                        std::uint64_t& value) {
  std::uint64_t v = value;
  while (i < n && is_digit(s[i])) v = v * 10 + static_cast<std::uint64_t>(s[i++] - '0');
  value = v;
  return i;
}

// The same, eight bytes a word: the run's length within the word from its first non-digit,
// its value from the digits moved to the top of the word, where the bytes shifted in below
// them stand for leading zeros.
[[gnu::always_inline]] inline std::size_t take_digits(const char* s, std::size_t i, std::size_t n,
                                                      std::uint64_t& value) {
  std::uint64_t v = value;  // kept in a register: stores through `s` could alias `value`
  while (i + 8 <= n) {
    const std::uint64_t word = load_eight(s + i);
    const std::uint64_t marks = first_non_digits(word);
    const std::size_t count = marks == 0 ? 8 : first_marked(marks);
    if (count == 0) break;
    // The bytes past the run (and any borrow from them) leave the word by the shift.
    const std::uint64_t digits = (word - 0x30 * ones) << (8 * (8 - count));
    v = v * powers_of_ten[count] + eight_digit_value(digits);
    i += count;
    if (count < 8) {
      value = v;
      return i;
    }
  }
  value = v;
  return take_digits_bytewise(s, i, n, value);
}

}  // namespace kinu::core::json::scan
