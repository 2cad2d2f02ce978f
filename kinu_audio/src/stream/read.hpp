// Reading streamed sounds back in cached chunks, and trimming the disk cache to its budget.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "stream/cache.hpp"

namespace kinu::audio {

inline constexpr std::uint64_t stream_chunk_frames = 65'536;
inline constexpr std::size_t stream_chunks_kept = 16;
// The budget the sound cache trims the folder to before each preparation.
inline constexpr std::uint64_t audio_cache_budget_bytes = 17'179'869'184;

// Fills `out` with interleaved frames from `start` on (48 kHz frames); frames past the end, or
// that cannot be read, are silence. The first read failure is kept in the sound's reader and
// silences every later read that needs the disk.
void read_streamed(const StreamedSound& sound, std::uint64_t start, std::span<float> out);

// Deletes entries, least recently used first, until the PCM files in the folder take no more
// than `budget_bytes`; never fails.
void evict_audio_cache(const std::filesystem::path& folder, std::uint64_t budget_bytes);

}  // namespace kinu::audio
