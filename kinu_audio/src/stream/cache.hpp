// The long-sound disk cache: entry names, the peaks file, the preparation that writes an entry
// at 48 kHz in 16 bits, and the check that reopens a finished one.
//
// An entry for key K in the cache folder, with S the letters and digits of K (at most 64):
//   S.48k.pcm     headerless signed 16-bit little-endian frames, 1 or 2 channels, 48000 Hz
//   S.48k.peaks   "KIPK", channels u16, 0 u16, frames u64, then (min f32, max f32) per 480 frames
//   S.48k.lock    held by whoever prepares the entry, in this process or another
//   S.48k.*.part  unique partial files while the entry is written
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_error.hpp"

namespace kinu::audio {

inline constexpr std::uint32_t cache_rate_hz = 48'000;
inline constexpr std::uint32_t peak_block_frames = 480;
inline constexpr std::size_t peaks_header_bytes = 16;
inline constexpr std::size_t cache_key_max_chars = 64;
inline constexpr std::size_t pcm_write_buffer_bytes = 1'048'576;

struct Peak {
  float min = 0.0f;
  float max = 0.0f;
  bool operator==(const Peak&) const = default;
};

// What `read_streamed` keeps of a streamed sound between reads (guarded by the sound's mutex).
struct StreamReader {
  struct Chunk {
    std::uint64_t index = 0;
    std::vector<float> samples;  // interleaved, sample / 32768
  };
  int fd = -1;                           // the PCM file, opened on first use
  std::deque<Chunk> chunks;              // least recently used first
  std::optional<AudioError> read_error;  // set once, by the first failed open or read
  std::uint64_t disk_reads = 0;          // chunks read from the file so far

  StreamReader() = default;
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;
  ~StreamReader();
};

// A long sound served from the disk cache at 48 kHz; shared by the sound cache, mixes and
// playback, and read from several threads through its own mutex.
struct StreamedSound {
  std::vector<Peak> peaks;
  std::filesystem::path pcm_path;
  std::uint64_t frames = 0;
  std::uint16_t channels = 1;

  mutable std::mutex reader_mutex;
  mutable StreamReader reader;
};

using SharedStreamed = std::shared_ptr<StreamedSound>;

// The entry's PCM file: the folder joined with "{S}.48k.pcm".
std::filesystem::path audio_cache_key(const std::filesystem::path& folder, std::string_view key);
// The same name with "peaks" in place of "pcm".
std::filesystem::path peaks_path_for(const std::filesystem::path& pcm_path);

// Told the source frames decoded so far and the frame count the track declares (0: none);
// answers whether to go on.
using PrepareProgress =
    std::function<bool(std::uint64_t frames_done, std::uint64_t frames_declared)>;

// Decodes the sound into the entry for `key`, creating the folder (mode 0700) when missing.
// Preparations of one key never overlap, within this process or across processes; one that
// finds the entry finished by another while it waited returns that entry.
std::expected<SharedStreamed, AudioError> prepare_stream_cache(std::span<const std::uint8_t> bytes,
                                                               std::string_view ext,
                                                               const std::filesystem::path& folder,
                                                               std::string_view key,
                                                               const PrepareProgress& progress);

// The complete, consistent entry for `key`, marked as just used; none otherwise.
SharedStreamed open_stream_cache(const std::filesystem::path& folder, std::string_view key);

// A sample as the cache stores it: round(s × 32768) with halves away from zero, clamped, NaN 0.
std::int16_t quantise_cache_sample(float s);

}  // namespace kinu::audio
