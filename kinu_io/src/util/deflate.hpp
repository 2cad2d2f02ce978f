// Raw DEFLATE of large buffers on several threads.
//
// The input is cut into pieces of a fixed size; each is compressed on its own with the 32 KiB
// before it as its dictionary and ended on a byte boundary (an empty stored block), so the
// pieces joined are one raw DEFLATE stream any reader takes. The cuts depend only on the size,
// never on the number of threads, so the same bytes always give the same stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kinu::io {

inline constexpr std::size_t deflate_piece_bytes = 1'048'576;

struct DeflatedBytes {
  std::vector<std::uint8_t> data;  // the raw stream, no header
  std::uint32_t crc32 = 0;         // of the input, as a zip entry records it
};

// Compresses `bytes` at `level` (0 to 9) on up to `threads` threads, the calling one among
// them; none only when the compressor refuses its memory.
std::optional<DeflatedBytes> deflate_in_pieces(std::span<const std::uint8_t> bytes, int level,
                                               unsigned threads);

}  // namespace kinu::io
