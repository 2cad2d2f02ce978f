/*
 * Compresses a buffer into one raw DEFLATE stream with its CRC-32, cutting it into fixed pieces
 * that threads claim from a shared counter. A piece writes only to its own slot, so no lock is
 * needed. Once the helper threads are joined, the calling thread checks the pieces, appends their
 * bytes in index order and combines their checksums, so the order in which threads finish does not
 * matter.
 */
#include "util/deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace kinu::io {
namespace {

constexpr std::size_t window_bytes = 32'768;
// Negative selects a raw stream, with no zlib header or trailer, over a 32 KiB window.
constexpr int raw_window_bits = -15;
constexpr int memory_level = 8;  // zlib's default, as libzip uses it
// Room past deflateBound for the empty stored block that ends a piece on a byte boundary.
constexpr std::size_t flush_room_bytes = 16;

struct Piece {
  std::vector<std::uint8_t> out;
  std::uint32_t crc = 0;
  bool ok = false;
};

void deflate_piece(std::span<const std::uint8_t> bytes, std::size_t index, std::size_t count,
                   int level, Piece& piece) {
  const std::size_t begin = index * deflate_piece_bytes;
  const std::size_t end = std::min(bytes.size(), begin + deflate_piece_bytes);
  const bool last = index + 1 == count;
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return;
  // The first piece has nothing before it; later ones may refer back into bytes a reader has
  // already unpacked.
  if (begin > 0) {
    const std::size_t from = begin - std::min(begin, window_bytes);
    deflateSetDictionary(&z, bytes.data() + from, static_cast<uInt>(begin - from));
  }
  const auto length = static_cast<uLong>(end - begin);
  piece.out.resize(deflateBound(&z, length) + flush_room_bytes);
  z.next_in = const_cast<Bytef*>(bytes.data() + begin);  // zlib's input is not const, only read
  z.avail_in = static_cast<uInt>(length);
  z.next_out = piece.out.data();
  z.avail_out = static_cast<uInt>(piece.out.size());
  // Only the last piece may carry the end-of-stream mark, or a reader would stop at an earlier
  // cut.
  const int done = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  // Output space left over shows that the flush was complete; a full buffer could leave bytes
  // pending.
  piece.ok = (last ? done == Z_STREAM_END : done == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
  piece.out.resize(z.total_out);
  deflateEnd(&z);
  piece.crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + begin, static_cast<uInt>(length)));
}

}  // namespace

std::optional<DeflatedBytes> deflate_in_pieces(std::span<const std::uint8_t> bytes, int level,
                                               unsigned threads) {
  // 2,500,000 bytes give 3 pieces, the last of 402,848; empty input still gives one, so the stream
  // gets its end mark.
  const std::size_t count =
      std::max<std::size_t>(1, (bytes.size() + deflate_piece_bytes - 1) / deflate_piece_bytes);
  std::vector<Piece> pieces(count);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (;;) {
      const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      deflate_piece(bytes, k, count, level, pieces[k]);
    }
  };
  {
    std::vector<std::jthread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(1u, threads), count) - 1;
    for (std::size_t k = 0; k < wanted; ++k) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads only take longer
      }
    }
    // The caller works too, so the pieces get done even if no helper started. Leaving this scope
    // joins the helpers before their results are read.
    work();
  }

  DeflatedBytes out;
  std::size_t total = 0;
  for (const Piece& piece : pieces) {
    if (!piece.ok) return std::nullopt;
    total += piece.out.size();
  }
  out.data.reserve(total);
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  for (std::size_t k = 0; k < count; ++k) {
    out.data.insert(out.data.end(), pieces[k].out.begin(), pieces[k].out.end());
    const std::size_t length =
        std::min(bytes.size() - k * deflate_piece_bytes, deflate_piece_bytes);
    crc =
        static_cast<std::uint32_t>(crc32_combine(crc, pieces[k].crc, static_cast<z_off_t>(length)));
  }
  out.crc32 = crc;
  return out;
}

}  // namespace kinu::io
