// Writing and reopening disk cache entries: names, the per-key preparation lock, the PCM writer
// with its peaks, and the consistency checks of a finished entry.
//
// Sections:
//   names and system helpers
//   the per-key preparation lock
//   the PCM writer
//   preparing an entry
//   reopening an entry
#include "stream/cache.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "audio_decode.hpp"
#include "audio_fs.hpp"
#include "stream/resample.hpp"

namespace kinu::audio {

namespace fs = std::filesystem;

namespace {

using u128 = unsigned __int128;

// Folders are made 0700 and files 0600, so the cache is open to its owner alone; the process umask
// can narrow these modes but not widen them.
constexpr mode_t cache_folder_mode = 0700;
constexpr mode_t cache_file_mode = 0600;
constexpr float block_min_start = std::numeric_limits<float>::max();
constexpr float block_max_start = -std::numeric_limits<float>::max();
constexpr float pcm_scale = 32768.0f;
constexpr char peaks_magic[4] = {'K', 'I', 'P', 'K'};

// Names and system helpers

std::string cache_stem(std::string_view key) {
  // Keeping ASCII letters and digits means the stem can hold neither a path separator nor a dot.
  // "ab-12" becomes "ab12", so keys need to differ in their first 64 letters and digits to get
  // separate entries.
  std::string stem;
  for (const char c : key) {
    if (stem.size() == cache_key_max_chars) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      stem.push_back(c);
  }
  return stem;
}

// The closing dot matters to prefix matching: "ab.48k." does not match files of the key "abc",
// because a stem has no dot of its own.
std::string entry_prefix(std::string_view key) { return cache_stem(key) + ".48k."; }

// A name no other preparation, in this process or another, will pick.
std::string unique_part(std::string_view key, std::string_view what) {
  // The process id separates processes and the counter separates calls within one, giving names
  // such as "ab12.48k.4711-0.pcm.part". The ".part" ending lets remove_stale_parts find them and
  // keeps evict_audio_cache, which looks for ".pcm", from counting them.
  static std::atomic<std::uint64_t> counter{0};
  return entry_prefix(key) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "." +
         std::string(what) + ".part";
}

// Creates every missing folder of the path with the cache's mode.
std::expected<void, int> make_folders(const fs::path& folder) {
  // The path grows by one component per turn: "/a/b" is tried as "/", "/a" and "/a/b".
  fs::path at;
  for (const auto& part : folder) {
    at /= part;
    if (::mkdir(at.c_str(), cache_folder_mode) == 0) continue;
    // Saved at once because the stat below can overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err != EEXIST) return std::unexpected(err);
    // EEXIST does not say what exists. stat follows links, so a link to a folder is accepted,
    // while a plain file in the way gives ENOTDIR.
    if (::stat(at.c_str(), &st) != 0) return std::unexpected(errno);
    if (!S_ISDIR(st.st_mode)) return std::unexpected(ENOTDIR);
  }
  return {};
}

// The per-key preparation lock

// Threads of this process wait on a mutex per entry; other processes on the entry's lock file.
std::mutex& key_mutex(const fs::path& pcm_path) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;
  const std::lock_guard hold(registry_mutex);
  // Slots are keyed by the full PCM path, so equal keys in different folders do not block each
  // other. They are never erased, which keeps the returned reference valid after registry_mutex is
  // released.
  auto& slot = registry[pcm_path.string()];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// Exclusive right to prepare one entry, made of the in-process mutex and a lock on the entry's
// lock file. take() acquires the mutex first and then the file lock, blocking on both; destruction
// gives them up in the opposite order. The lock file itself is left in the folder: deleting it
// could let two processes hold locks on different files of the same name.
class KeyLock {
 public:
  static std::expected<KeyLock, int> take(const fs::path& folder, std::string_view key) {
    // The constructor waits for the mutex here. The failure returns below release it through the
    // destructor.
    KeyLock lock(key_mutex(audio_cache_key(folder, key)));
    const fs::path path = folder / (entry_prefix(key) + "lock");
    lock.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, cache_file_mode);
    if (lock.fd_ < 0) return std::unexpected(errno);
    // flock waits until the current holder lets go; a signal can interrupt that wait with EINTR,
    // which is no failure, so the call is repeated.
    while (::flock(lock.fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(errno);
    }
    return lock;
  }
  KeyLock(KeyLock&& other) noexcept : thread_lock_(std::move(other.thread_lock_)), fd_(other.fd_) {
    // The moved-from object must forget the descriptor, or its destructor would close it and drop
    // the file lock that the new owner relies on.
    other.fd_ = -1;
  }
  KeyLock& operator=(KeyLock&&) = delete;
  ~KeyLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the lock file's only descriptor releases the lock
  }

 private:
  explicit KeyLock(std::mutex& m) : thread_lock_(m) {}
  // Members are destroyed after the destructor's body, so the file lock is gone before the next
  // thread of this process gets the mutex.
  std::unique_lock<std::mutex> thread_lock_;
  int fd_ = -1;
};

// Partial files of the key left by interrupted runs; nobody else writes them while the lock is
// held.
void remove_stale_parts(const fs::path& folder, std::string_view key) {
  const std::string prefix = entry_prefix(key);
  std::error_code ec;
  // Names are gathered first and removed afterwards, so the folder does not change while it is
  // being walked. A folder that cannot be read ends the walk, and failed removals are ignored.
  std::vector<fs::path> stale;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".part")) stale.push_back(it->path());
  }
  for (const auto& path : stale) ::unlink(path.c_str());
}

// The PCM writer

struct PcmWriter {
  // Borrowed from prepare_locked, which opens and closes it.
  int fd = -1;
  std::vector<std::uint8_t> buffer;
  // Channels stored in the entry, 1 or 2; stays 0 until write_packet sees the first packet.
  std::uint16_t channels = 0;
  // Created by the first packet, whose rate it takes; still empty after decoding when no packet
  // arrived.
  std::optional<Resampler> resampler;
  std::vector<float> selected;  // the kept channels of one packet
  // Frames after resampling, at 48 kHz, not source frames.
  std::uint64_t frames_written = 0;
  std::vector<Peak> peaks;
  // The extremes start reversed, at the largest and the lowest float, so the first ordinary sample
  // replaces both.
  float block_min = block_min_start;
  float block_max = block_max_start;
  std::uint32_t block_frames = 0;
  // The first write failure. pcm_writer_push returns nothing, so its callers must look here after
  // pushing.
  std::optional<std::string> error;
};

std::string disk_full_text(int err) {
  return "cannot write the audio cache (is the disk full?): " + system_text(err);
}

// 0 on success, else the errno of the failed write; the buffer is emptied either way.
int flush_buffer(PcmWriter& w) {
  const int err = write_all(w.fd, w.buffer.data(), w.buffer.size());
  // Clearing keeps the capacity, so the space reserved in prepare_locked is used again for the
  // next batch.
  w.buffer.clear();
  return err;
}

// Takes interleaved 48 kHz frames and does two jobs for each: folds its mono average into the
// current peak block and appends its samples, quantised, to the write buffer. Blocks carry over
// between calls, so packet sizes do not affect the peaks.
void pcm_writer_push(std::span<const float> frames, PcmWriter& w) {
  const std::uint16_t ch = w.channels;
  for (std::size_t at = 0; at + ch <= frames.size(); at += ch) {
    // Negative zero is the true neutral start for a float sum: -0.0 + -0.0 stays -0.0, whereas
    // starting at 0.0 would lose the sign.
    float sum = -0.0f;
    for (std::uint16_t c = 0; c < ch; ++c) sum += frames[at + c];
    // Peaks describe the average of the channels, so 0.5 on the left and -0.5 on the right count
    // as 0.
    const float mono = sum / static_cast<float>(ch);
    // Both comparisons are false for NaN, so such a frame leaves the block's extremes as they
    // were.
    if (mono < w.block_min) w.block_min = mono;
    if (mono > w.block_max) w.block_max = mono;
    // 480 frames at 48 kHz make each full block 10 ms long.
    if (++w.block_frames == peak_block_frames) {
      // Decoded floats may overshoot full scale; a maximum of 1.2 is stored as 1.0 and a minimum
      // of -1.2 as -1.0.
      w.peaks.push_back({std::max(w.block_min, -1.0f), std::min(w.block_max, 1.0f)});
      w.block_min = block_min_start;
      w.block_max = block_max_start;
      w.block_frames = 0;
    }
    // After a failed write no more bytes are collected, so the buffer cannot grow without being
    // flushed.
    if (!w.error) {
      for (std::uint16_t c = 0; c < ch; ++c) {
        // Going through the unsigned type gives the two's complement bits to split, low byte
        // first: -2 is 0xFFFE and is stored as FE FF.
        const auto s = static_cast<std::uint16_t>(quantise_cache_sample(frames[at + c]));
        w.buffer.push_back(static_cast<std::uint8_t>(s & 0xFF));
        w.buffer.push_back(static_cast<std::uint8_t>(s >> 8));
      }
      // Frames are 2 or 4 bytes and both divide the buffer size, so the buffer is flushed at
      // exactly 1048576 bytes and a frame is never split between two writes.
      if (w.buffer.size() >= pcm_write_buffer_bytes) {
        if (const int err = flush_buffer(w); err != 0) w.error = disk_full_text(err);
      }
    }
    ++w.frames_written;
  }
}

// The sink of the probe: channel selection, resampling and writing of one packet.
std::expected<void, AudioError> write_packet(PcmWriter& w, std::uint32_t rate,
                                             std::uint16_t channels,
                                             std::span<const float> samples) {
  if (!w.resampler) {
    // Sources with more than two channels keep their first two; the others are dropped rather than
    // mixed in.
    w.channels = std::min<std::uint16_t>(channels, 2);
    w.resampler = resampler_new(rate, cache_rate_hz, w.channels);
  }
  w.selected.clear();
  // Steps by the source's channel count but copies w.channels samples, so a six-channel frame
  // contributes its samples 0 and 1.
  for (std::size_t at = 0; at + channels <= samples.size(); at += channels) {
    w.selected.insert(w.selected.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + w.channels));
  }
  // The span returned by the resampler points into its own output buffer and lasts until its next
  // call, so it is consumed right away.
  pcm_writer_push(resampler_process(*w.resampler, w.selected), w);
  if (w.error) return std::unexpected(AudioError::io(*w.error));
  return {};
}

std::vector<std::uint8_t> peaks_file_bytes(std::uint16_t channels, std::uint64_t frames,
                                           const std::vector<Peak>& peaks) {
  // The vector starts zeroed, which leaves the reserved header bytes 6 and 7 at 0. One second of
  // sound has 100 peaks and gives 16 + 800 = 816 bytes.
  std::vector<std::uint8_t> bytes(peaks_header_bytes + 8 * peaks.size());
  std::memcpy(bytes.data(), peaks_magic, 4);
  bytes[4] = static_cast<std::uint8_t>(channels & 0xFF);
  bytes[5] = static_cast<std::uint8_t>(channels >> 8);
  // Shifting the bytes out makes the file little-endian whatever the byte order of the machine.
  for (int i = 0; i < 8; ++i) bytes[8 + i] = static_cast<std::uint8_t>(frames >> (8 * i));
  std::uint8_t* out = bytes.data() + peaks_header_bytes;
  for (const Peak& peak : peaks) {
    for (const float v : {peak.min, peak.max}) {
      std::uint32_t u = 0;
      // Copies the float's bit pattern, so read_f32_le gets back exactly the same value.
      std::memcpy(&u, &v, 4);
      for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(u >> (8 * i));
    }
  }
  return bytes;
}

// Writes a new file that nobody else can have named, refusing to follow a link; 0 or errno.
int write_new_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  Fd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, cache_file_mode));
  if (fd.get() < 0) return errno;
  // A failure here leaves the partial file behind; the caller's fail step unlinks it.
  if (const int err = write_all(fd.get(), bytes.data(), bytes.size()); err != 0) return err;
  // Closing can report a write error that earlier calls did not, so its result counts as part of
  // the write.
  return fd.close();
}

std::uint64_t read_u64_le(const std::uint8_t* p) {
  std::uint64_t v = 0;
  // Starts from the most significant byte, the last one: 01 02 followed by six zeros gives 0x0201,
  // or 513.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

float read_f32_le(const std::uint8_t* p) {
  // Each byte is widened before the shift; as a plain int, a high top byte shifted by 24 would run
  // into the sign bit.
  const std::uint32_t u = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                          (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  float v = 0.0f;
  std::memcpy(&v, &u, 4);
  return v;
}

// 0 when all `size` bytes were read, else errno (EIO for a file that ends early).
int read_exact(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // read may deliver fewer bytes than asked for, so the loop continues from where it stopped.
    const ssize_t n = ::read(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Under the key's lock: writes the entry through unique partial files and renames them in.
std::expected<SharedStreamed, AudioError> prepare_locked(std::span<const std::uint8_t> bytes,
                                                         std::string_view ext,
                                                         const fs::path& folder,
                                                         std::string_view key,
                                                         const PrepareProgress& progress) {
  const fs::path pcm_path = audio_cache_key(folder, key);
  const fs::path partial = folder / unique_part(key, "pcm");
  Fd fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               cache_file_mode));
  if (fd.get() < 0)
    return std::unexpected(AudioError::io("cannot write the audio cache: " + system_text(errno)));
  // Set while the peaks file exists under its partial name, which tells fail whether there is a
  // second file to remove.
  std::optional<fs::path> peaks_part;
  // The common way out after a failure: it closes the PCM file and unlinks the partial files. The
  // callers build their message before this runs, so errno is read before close or unlink can
  // change it.
  const auto fail = [&](AudioError error) -> std::expected<SharedStreamed, AudioError> {
    fd.close();
    ::unlink(partial.c_str());
    if (peaks_part) ::unlink(peaks_part->c_str());
    return std::unexpected(std::move(error));
  };

  PcmWriter w;
  w.fd = fd.get();
  // The buffer is flushed on reaching its limit, so this one reservation lasts for the whole
  // preparation.
  w.buffer.reserve(pcm_write_buffer_bytes + 16);
  const auto probed = probe_sound(
      bytes, ext,
      [&](std::uint32_t rate, std::uint16_t channels, std::span<const float> samples,
          std::uint64_t done, std::uint64_t declared) -> std::expected<void, AudioError> {
        // The packet is written before progress is asked, so a write failure is reported ahead of
        // a cancellation.
        if (auto ok = write_packet(w, rate, channels, samples); !ok) return ok;
        if (!progress(done, declared)) return std::unexpected(AudioError::cancelled("cancelled"));
        return {};
      });
  if (!probed) return fail(probed.error());
  // A converting resampler still holds back frames that waited for later input; they are drawn out
  // here. A passthrough one holds nothing, and pcm_writer_finish asserts against it.
  if (w.resampler && !w.resampler->passthrough)
    pcm_writer_push(pcm_writer_finish(*w.resampler, true), w);
  // Catches a write failure from the final push, which no packet callback sees.
  if (w.error) return fail(AudioError::io(*w.error));
  // The last, shorter block gets a peak too: 1000 frames give blocks of 480, 480 and 40.
  // open_stream_cache rounds up in the same way and refuses an entry with a different count.
  if (w.block_frames > 0)
    w.peaks.push_back({std::max(w.block_min, -1.0f), std::min(w.block_max, 1.0f)});
  if (w.frames_written == 0)
    return fail(AudioError::unsupported("the file contains no decodable audio"));
  if (const int err = flush_buffer(w); err != 0) return fail(AudioError::io(disk_full_text(err)));
  // The data must reach the disk before the rename, or a crash could leave the final name on a
  // file whose contents were never stored.
  if (::fsync(fd.get()) != 0)
    return fail(AudioError::io("cannot write the audio cache: " + system_text(errno)));
  if (const int err = fd.close(); err != 0)
    return fail(AudioError::io("cannot write the audio cache: " + system_text(err)));

  const auto finish_failed = [&](int err) {
    return fail(AudioError::io("cannot finish the audio cache in " + folder.string() + ": " +
                               system_text(err)));
  };
  // Both files go in by rename, which replaces whatever sits at the name without following it.
  peaks_part = folder / unique_part(key, "peaks");
  if (const int err =
          write_new_file(*peaks_part, peaks_file_bytes(w.channels, w.frames_written, w.peaks));
      err != 0) {
    return finish_failed(err);
  }
  // The peaks go in first and the PCM last. If the run stops in between, open_stream_cache finds
  // the PCM missing, or refuses it when its size does not match the new header.
  const fs::path peaks_path = peaks_path_for(pcm_path);
  if (::rename(peaks_part->c_str(), peaks_path.c_str()) != 0) return finish_failed(errno);
  // The partial name is gone after the rename, so fail has nothing left to unlink for it.
  peaks_part.reset();
  if (::rename(partial.c_str(), pcm_path.c_str()) != 0) return finish_failed(errno);

  // The result is built from what the writer counted, without rereading the files; the reader
  // opens the PCM on the first read.
  auto sound = std::make_shared<StreamedSound>();
  sound->peaks = std::move(w.peaks);
  sound->pcm_path = pcm_path;
  sound->frames = w.frames_written;
  sound->channels = w.channels;
  return sound;
}

}  // namespace

StreamReader::~StreamReader() {
  // The descriptor stays -1 when the sound was never read, since read_chunk opens it on demand.
  if (fd >= 0) ::close(fd);
}

fs::path audio_cache_key(const fs::path& folder, std::string_view key) {
  return folder / (cache_stem(key) + ".48k.pcm");
}

fs::path peaks_path_for(const fs::path& pcm_path) {
  fs::path peaks = pcm_path;
  // Replaces what follows the last dot, so "ab12.48k.pcm" becomes "ab12.48k.peaks".
  peaks.replace_extension("peaks");
  return peaks;
}

std::int16_t quantise_cache_sample(float s) {
  // NaN would pass through clamp unchanged, and converting it to an integer is undefined.
  if (std::isnan(s)) return 0;
  // The positive side has one step less: 1.0 scales to 32768 and is held at 32767, while -1.0 fits
  // as -32768. Clamping before the cast also takes care of infinities.
  const float v = std::clamp(std::round(s * pcm_scale), -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(v);
}

// Preparing an entry

std::expected<SharedStreamed, AudioError> prepare_stream_cache(std::span<const std::uint8_t> bytes,
                                                               std::string_view ext,
                                                               const fs::path& folder,
                                                               std::string_view key,
                                                               const PrepareProgress& progress) {
  // The folder has to exist before the lock, because the lock file is created inside it.
  if (auto made = make_folders(folder); !made) {
    return std::unexpected(AudioError::io("cannot make the audio cache folder " + folder.string() +
                                          ": " + system_text(made.error())));
  }
  // Held until this function returns, so the check for a finished entry, the cleanup and the
  // writing form one step for other preparations of the key.
  auto lock = KeyLock::take(folder, key);
  if (!lock)
    return std::unexpected(
        AudioError::io("cannot write the audio cache: " + system_text(lock.error())));
  // Another preparation may have finished the entry while this one waited for the lock.
  if (auto done = open_stream_cache(folder, key)) return done;
  // Must run under the lock and before prepare_locked creates its own partial files, which carry
  // the same prefix and ending.
  remove_stale_parts(folder, key);
  return prepare_locked(bytes, ext, folder, key, progress);
}

// Reopening an entry

SharedStreamed open_stream_cache(const fs::path& folder, std::string_view key) {
  // Takes no lock and treats a missing, short or inconsistent file alike, by returning null;
  // prepare_stream_cache then writes the entry anew.
  const fs::path pcm_path = audio_cache_key(folder, key);
  const fs::path peaks_path = peaks_path_for(pcm_path);

  Fd peaks_fd(::open(peaks_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (peaks_fd.get() < 0) return nullptr;
  std::uint8_t header[peaks_header_bytes];
  if (read_exact(peaks_fd.get(), header, sizeof header) != 0) return nullptr;
  if (std::memcmp(header, peaks_magic, 4) != 0) return nullptr;
  const auto channels = static_cast<std::uint16_t>(header[4] | (header[5] << 8));
  // Settled before the sizes below are worked out from the channel count.
  if (channels != 1 && channels != 2) return nullptr;
  const std::uint64_t frames = read_u64_le(header + 8);
  // The header says how large the file must be; that is checked before the rest is read.
  const std::uint64_t blocks =
      frames / peak_block_frames + (frames % peak_block_frames != 0 ? 1 : 0);
  struct stat st {};
  // Asks the open descriptor rather than the path, so the size belongs to the file being read even
  // if a rename replaces the name meanwhile. For 1000 frames, 3 blocks are expected, or 16 + 24 =
  // 40 bytes.
  if (::fstat(peaks_fd.get(), &st) != 0 || st.st_size < 0) return nullptr;
  const auto peaks_size = static_cast<std::uint64_t>(st.st_size);
  // A trailing incomplete block is ignored, as the format allows.
  if (peaks_size < peaks_header_bytes || (peaks_size - peaks_header_bytes) / 8 != blocks)
    return nullptr;

  struct stat pcm_st {};
  if (::stat(pcm_path.c_str(), &pcm_st) != 0 || !S_ISREG(pcm_st.st_mode)) return nullptr;
  // The frame count comes from the file and may be any 64-bit value, so the product is formed in
  // 128 bits to keep it from wrapping. 48000 stereo frames must match 192000 bytes.
  if (u128{frames} * channels * 2 != static_cast<u128>(pcm_st.st_size)) return nullptr;

  auto sound = std::make_shared<StreamedSound>();
  // The block count already agrees with the real file size, so a damaged header cannot ask for an
  // oversized allocation here.
  std::vector<std::uint8_t> body_bytes(static_cast<std::size_t>(blocks) * 8);
  if (read_exact(peaks_fd.get(), body_bytes.data(), body_bytes.size()) != 0) return nullptr;
  sound->peaks.reserve(static_cast<std::size_t>(blocks));
  for (std::size_t at = 0; at < body_bytes.size(); at += 8) {
    sound->peaks.push_back(
        {read_f32_le(body_bytes.data() + at), read_f32_le(body_bytes.data() + at + 4)});
  }
  // The last-write time is the entry's last use, for eviction.
  ::utimensat(AT_FDCWD, pcm_path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  sound->pcm_path = pcm_path;
  sound->frames = frames;
  sound->channels = channels;
  return sound;
}

}  // namespace kinu::audio
