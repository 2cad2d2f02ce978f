/*
 * Checks that a buffer deflated in pieces comes out as one raw deflate stream, byte for byte the
 * same with one thread and with four. Repeatable text goes through the compressor, zlib inflates
 * the result on its own, and the output and CRC-32 are compared with the input.
 */
#include "util/deflate.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace kinu::io {
namespace {

// Text that compresses, but not to nothing: words drawn at random.
std::vector<std::uint8_t> wordy_bytes(std::size_t n) {
  static constexpr const char* words[] = {"\"shape\"", ": [",     "12.5", ", ",
                                          "\"fill\"",  "#3a7bd5", "}\n",  "\"key\""};
  // The fixed seed and the plain modulo give the same bytes on every run and with every standard
  // library.
  std::mt19937 random(7);
  std::vector<std::uint8_t> out;
  out.reserve(n + 16);
  while (out.size() < n) {
    const std::string_view word = words[random() % std::size(words)];
    out.insert(out.end(), word.begin(), word.end());
  }
  // The last word may run past n, so it is cut.
  out.resize(n);
  return out;
}

std::vector<std::uint8_t> inflate_raw(const std::vector<std::uint8_t>& stream,
                                      std::size_t expected) {
  // One spare byte: a stream that yields too much then shows as a longer result, and size 0 still
  // has a buffer.
  std::vector<std::uint8_t> out(expected + 1);
  z_stream z{};
  // Negative window bits select raw deflate, without zlib's header and checksum.
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "one stream, ended once";
  EXPECT_EQ(z.avail_in, 0u) << "nothing after the end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

TEST(DeflateInPieces, JoinedPiecesAreOneStreamWhateverTheThreads) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, deflate_piece_bytes - 1,
                                 deflate_piece_bytes, 3 * deflate_piece_bytes + 17}) {
    SCOPED_TRACE(size);
    const auto bytes = wordy_bytes(size);
    const auto one = deflate_in_pieces(bytes, 6, 1);
    const auto four = deflate_in_pieces(bytes, 6, 4);
    ASSERT_TRUE(one && four);
    EXPECT_EQ(one->data, four->data) << "the cuts do not depend on the threads";
    EXPECT_EQ(inflate_raw(one->data, size), bytes);
    EXPECT_EQ(one->crc32,
              static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
    if (size > deflate_piece_bytes) {
      EXPECT_LT(one->data.size(), size / 3) << "each piece sees the one before";
    }
  }
}

}  // namespace
}  // namespace kinu::io
