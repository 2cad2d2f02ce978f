// Chunked reading of streamed sounds and the least-recently-used trim of the cache folder.
#include "stream/read.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <vector>

#include "audio_fs.hpp"

namespace kinu::audio {

namespace fs = std::filesystem;

namespace {

// A power of two, so converting a 16-bit sample to float is exact: -32768 becomes -1.0 and 16384
// becomes 0.5.
constexpr float pcm_unscale = 1.0f / 32768.0f;

// Reads chunk `index` from the PCM file; the error's text is the system's.
std::expected<std::vector<float>, AudioError> read_chunk(const StreamedSound& sound,
                                                         StreamReader& reader,
                                                         std::uint64_t index) {
  const std::uint64_t first = index * stream_chunk_frames;
  // The last chunk may be shorter: with 100000 frames, chunk 1 starts at 65536 and holds 34464.
  // The index must lie within the sound, or the subtraction would wrap.
  const std::uint64_t frames = std::min(sound.frames, first + stream_chunk_frames) - first;
  const std::size_t bytes = frames * sound.channels * 2;
  // Opened by the first chunk that needs the disk and kept for later ones; StreamReader's
  // destructor closes it.
  if (reader.fd < 0) {
    reader.fd = ::open(sound.pcm_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader.fd < 0) return std::unexpected(AudioError::io(system_text(errno)));
  }
  std::vector<std::uint8_t> raw(bytes);
  auto offset = static_cast<off_t>(first * sound.channels * 2);
  std::size_t done = 0;
  while (done < bytes) {
    // pread takes an explicit offset, so chunks can be read in any order without seeking; short
    // reads continue from the advanced offset.
    const ssize_t n = ::pread(reader.fd, raw.data() + done, bytes - done, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(AudioError::io(system_text(errno)));
    }
    if (n == 0) return std::unexpected(AudioError::io("the audio cache file ends early"));
    done += static_cast<std::size_t>(n);
    offset += n;
  }
  ++reader.disk_reads;
  std::vector<float> samples(bytes / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The bytes are joined as unsigned and then reinterpreted, so FE FF becomes 0xFFFE and then
    // -2.
    const auto s =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8)));
    samples[i] = static_cast<float>(s) * pcm_unscale;
  }
  return samples;
}

}  // namespace

void read_streamed(const StreamedSound& sound, std::uint64_t start, std::span<float> out) {
  // Silence comes first, so each early return below leaves valid output behind.
  std::fill(out.begin(), out.end(), 0.0f);
  const std::uint16_t ch = std::max<std::uint16_t>(sound.channels, 1);
  const std::uint64_t wanted = out.size() / ch;
  if (start >= sound.frames) return;
  // Comparing with the frames left, instead of adding start and wanted first, keeps a large start
  // from overflowing.
  const std::uint64_t end = start + std::min(wanted, sound.frames - start);

  // Held for the whole read, as the chunk list, the descriptor and the error are shared by the
  // threads reading this sound.
  const std::lock_guard hold(sound.reader_mutex);
  StreamReader& reader = sound.reader;
  try {
    std::uint64_t a = start;
    while (a < end) {
      // A request may span chunks: 1000 frames from 65000 take 536 from chunk 0 and 464 from chunk
      // 1.
      const std::uint64_t index = a / stream_chunk_frames;
      const std::uint64_t chunk_start = index * stream_chunk_frames;
      auto it = std::find_if(reader.chunks.begin(), reader.chunks.end(),
                             [&](const StreamReader::Chunk& c) { return c.index == index; });
      if (it != reader.chunks.end()) {
        // A hit moves to the back of the list, which keeps the front the least recently used.
        StreamReader::Chunk chunk = std::move(*it);
        reader.chunks.erase(it);
        reader.chunks.push_back(std::move(chunk));
      } else {
        // Tested after the search, so chunks already in memory are still served once the disk has
        // failed.
        if (reader.read_error) return;
        auto samples = read_chunk(sound, reader, index);
        if (!samples) {
          reader.read_error = samples.error();
          return;
        }
        // Sixteen full stereo chunks of floats come to 8 MiB per sound.
        if (reader.chunks.size() == stream_chunks_kept) reader.chunks.pop_front();
        reader.chunks.push_back({index, std::move(*samples)});
      }
      // Both branches above leave the wanted chunk at the back.
      const std::vector<float>& chunk = reader.chunks.back().samples;
      const std::uint64_t b = std::min(end, chunk_start + stream_chunk_frames);
      std::memcpy(out.data() + (a - start) * ch, chunk.data() + (a - chunk_start) * ch,
                  (b - a) * ch * sizeof(float));
      a = b;
    }
  } catch (const std::bad_alloc&) {
    // Without memory for a chunk the rest of this read stays silent; the next read tries again.
  }
}

void evict_audio_cache(const fs::path& folder, std::uint64_t budget_bytes) {
  struct Entry {
    fs::file_time_type used;
    std::uint64_t size = 0;
    fs::path path;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the PCM files count towards the budget; peaks, lock and partial files are passed over.
    if (name.size() < 5 || !name.ends_with(".pcm")) continue;
    // A separate error code lets one unreadable entry be skipped without ending the walk.
    std::error_code entry_ec;
    const auto used = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    const auto size = it->file_size(entry_ec);
    if (entry_ec) continue;
    entries.push_back({used, size, it->path()});
  }
  // open_stream_cache renews the write time on each use, so the oldest time comes first; size and
  // path settle ties in a fixed order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.used, a.size, a.path) < std::tie(b.used, b.size, b.path);
  });
  std::uint64_t total = 0;
  for (const Entry& e : entries) total += e.size;
  for (const Entry& e : entries) {
    // With sizes 5, 4 and 3, oldest first, and a budget of 8, removing the 5 brings 12 down to 7
    // and the rest stay.
    if (total <= budget_bytes) break;
    std::error_code remove_ec;
    // A file that could not be removed is not subtracted, so the loop goes on to newer entries to
    // make up for it.
    if (!fs::remove(e.path, remove_ec) || remove_ec) continue;
    fs::remove(peaks_path_for(e.path), remove_ec);
    total -= e.size;
  }
}

}  // namespace kinu::audio
