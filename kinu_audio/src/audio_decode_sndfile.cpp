// The platform's decoders over libsndfile: the general decoder backend and the WAV reader,
// both reading the file's bytes in place through libsndfile's virtual I/O.
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "audio_decode.hpp"

namespace kinu::audio {

namespace {

// Samples per decoded packet, whatever the channel count.
constexpr sf_count_t packet_samples = 16384;

// A read-only file over the caller's bytes.
struct MemoryFile {
  std::span<const std::uint8_t> data;
  // May lie past the end after a seek; `memory_read` then returns 0 and `read_to_the_end` counts
  // the file as read.
  sf_count_t pos = 0;
};

sf_count_t memory_length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->data.size());
}

// SEEK_SET leaves the base at 0. With 100 bytes, an offset of -30 from SEEK_END lands on 70. A
// target before the start returns -1 and leaves the position as it was.
sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(file.data.size());
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file.pos;
  if (whence == SEEK_END) base = size;
  const sf_count_t target = base + offset;
  if (target < 0) return -1;
  file.pos = target;
  return file.pos;
}

// Copies no more than what is left: at position 90 of 100 bytes, a request for 16 copies 10, and
// the next call returns 0, the end of the file.
sf_count_t memory_read(void* ptr, sf_count_t count, void* user) {
  auto& file = *static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(file.data.size());
  if (count <= 0 || file.pos >= size) return 0;
  const sf_count_t n = std::min(count, size - file.pos);
  std::memcpy(ptr, file.data.data() + file.pos, static_cast<std::size_t>(n));
  file.pos += n;
  return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

SF_VIRTUAL_IO memory_io() {
  // The initialisers are matched by position, so they must stay in the struct's order: length,
  // seek, read, write, tell.
  return SF_VIRTUAL_IO{memory_length, memory_seek, memory_read, memory_write, memory_tell};
}

// An open libsndfile handle over a memory file, closed with its holder.
class SndHandle {
 public:
  SndHandle() = default;
  // A copy would close the same handle twice, and libsndfile holds the address of this object's
  // `file_`, so the holder must stay where it was opened.
  SndHandle(const SndHandle&) = delete;
  SndHandle& operator=(const SndHandle&) = delete;
  ~SndHandle() {
    if (sf_ != nullptr) sf_close(sf_);
  }

  // The error's text is libsndfile's description.
  std::expected<void, AudioError> open(std::span<const std::uint8_t> data) {
    // Only the view is stored: the caller's bytes must outlive the handle.
    file_.data = data;
    file_.pos = 0;
    SF_VIRTUAL_IO io = memory_io();
    sf_ = sf_open_virtual(&io, SFM_READ, &info_, &file_);
    // A failed open leaves no handle to ask, so the text comes from libsndfile's global error,
    // read with a null handle.
    if (sf_ == nullptr) return std::unexpected(AudioError::unsupported(sf_strerror(nullptr)));
    return {};
  }
  SNDFILE* get() const { return sf_; }
  const SF_INFO& info() const { return info_; }
  // Whether the decoders have read every byte of the file.
  bool read_to_the_end() const { return file_.pos >= static_cast<sf_count_t>(file_.data.size()); }

 private:
  MemoryFile file_;
  SF_INFO info_{};
  SNDFILE* sf_ = nullptr;
};

// Bits per sample of the integer PCM subtypes; 0 for any other.
std::uint32_t pcm_bits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
  }
}

bool is_float_pcm(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

std::uint32_t sample_rate_of(const SF_INFO& info) {
  return info.samplerate > 0 ? static_cast<std::uint32_t>(info.samplerate) : 0;
}

// A count of zero or below becomes 0, which `Track` takes as "none given", instead of wrapping to
// a huge unsigned value.
std::uint64_t channels_of(const SF_INFO& info) {
  return info.channels > 0 ? static_cast<std::uint64_t>(info.channels) : 0;
}

class SndfileDecoder final : public AudioDecoder {
 public:
  std::expected<void, AudioError> open(std::span<const std::uint8_t> data,
                                       std::string_view) override {
    // libsndfile recognises containers by their content; the extension adds nothing to that.
    return handle_.open(data);
  }

  std::optional<Track> default_track() override {
    const SF_INFO& info = handle_.info();
    Track track;
    track.sample_rate = sample_rate_of(info);
    track.channels = channels_of(info);
    // SF_COUNT_MAX stands for an unknown length, so the track then declares no frame count; a
    // count of 0 is still declared.
    if (info.frames >= 0 && info.frames != SF_COUNT_MAX)
      track.frames = static_cast<std::uint64_t>(info.frames);
    track.bits_per_sample = pcm_bits(info.format);
    // `pcm_bits` gives 0 for float formats too, so their width is filled in here. What is still 0
    // afterwards is a compressed or otherwise coded format, which is why the test below can use
    // the width alone.
    if (track.bits_per_sample == 0 && is_float_pcm(info.format)) {
      track.bits_per_sample = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE ? 64 : 32;
    }
    track.plain_pcm = track.bits_per_sample != 0;
    return track;
  }

  // Opening the handle has already set up the codec.
  std::expected<void, AudioError> create_codec() override { return {}; }

  Packet next_packet(std::vector<float>& samples) override {
    const SF_INFO& info = handle_.info();
    const sf_count_t channels = std::max(info.channels, 1);
    // Whole frames only: 2 channels give 8192 frames, 6 give 2730 (16380 samples). At least one
    // frame is asked for, as a request for none would look like the end of the stream.
    const sf_count_t frames = std::max<sf_count_t>(1, packet_samples / channels);
    samples.resize(static_cast<std::size_t>(frames * channels));
    const sf_count_t got = sf_readf_float(handle_.get(), samples.data(), frames);
    if (got <= 0) {
      // The list was sized before the read, so it is emptied to keep filler samples from the
      // caller.
      samples.clear();
      // A file cut short ends in an error once its last byte has been read (the FLAC decoder
      // loses sync in the frame the cut went through): that is the end of what the file holds.
      if (sf_error(handle_.get()) != SF_ERR_NO_ERROR && !handle_.read_to_the_end()) {
        return {Packet::Kind::DecodeError, sf_strerror(handle_.get()), 0, 0};
      }
      return {Packet::Kind::End, {}, 0, 0};
    }
    // A read may come up short, typically the last one: 100 stereo frames leave 200 samples.
    samples.resize(static_cast<std::size_t>(got * channels));
    return {Packet::Kind::Audio, {}, sample_rate_of(info), channels_of(info)};
  }

 private:
  SndHandle handle_;
};

}  // namespace

std::unique_ptr<AudioDecoder> sndfile_decoder() { return std::make_unique<SndfileDecoder>(); }

std::expected<DecodedSound, AudioError> read_wav(std::span<const std::uint8_t> data,
                                                 std::uint64_t memory_limit) {
  SndHandle handle;
  if (auto opened = handle.open(data); !opened) return std::unexpected(opened.error());
  const SF_INFO& info = handle.info();
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const std::uint32_t bits = pcm_bits(info.format);
  const bool is_float = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
  // 64-bit float is refused here although `default_track` counts it as plain PCM; only 32-bit
  // float and the integer widths are read below.
  if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) || (bits == 0 && !is_float)) {
    return std::unexpected(AudioError::unsupported("not an integer or float PCM WAV file"));
  }
  const std::uint32_t rate = sample_rate_of(info);
  // Capped before narrowing: a count of 65537 would otherwise wrap to 1 and pass for mono.
  const auto channels =
      static_cast<std::uint16_t>(std::min<std::uint64_t>(channels_of(info), UINT16_MAX));
  const auto frames = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0));
  // Must come before the reserve below, which takes its size from the frame count the header
  // declares.
  if (auto ok = sound_memory_error(rate, channels, frames, memory_limit); !ok)
    return std::unexpected(ok.error());

  DecodedSound sound;
  sound.sample_rate = rate;
  sound.channels = channels;
  try {
    sound.samples.reserve(frames * channels);
    const sf_count_t chunk_frames = std::max<sf_count_t>(1, packet_samples / channels);
    if (is_float) {
      std::vector<float> chunk(static_cast<std::size_t>(chunk_frames) * channels);
      for (;;) {
        const sf_count_t got = sf_readf_float(handle.get(), chunk.data(), chunk_frames);
        if (got <= 0) break;
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + got * channels);
      }
    } else {
      // libsndfile hands integers left-aligned in 32 bits; shifting back gives the stored value.
      const int shift = 32 - static_cast<int>(bits);
      // For 16 bits the shift is 16 and the scale 1/32768: a stored 16384 becomes 0.5 and -32768
      // becomes -1. The shift keeps the sign.
      const float scale = 1.0f / static_cast<float>(std::uint64_t{1} << (bits - 1));
      std::vector<int> chunk(static_cast<std::size_t>(chunk_frames) * channels);
      for (;;) {
        const sf_count_t got = sf_readf_int(handle.get(), chunk.data(), chunk_frames);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got * channels; ++i) {
          sound.samples.push_back(static_cast<float>(chunk[static_cast<std::size_t>(i)] >> shift) *
                                  scale);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an ordinary refusal; the samples gathered so far are released
    // on return.
    return std::unexpected(AudioError::unsupported("not enough memory to decode the sound"));
  }
  // The loops stop alike at the end and on a failure; only this tells them apart. Unlike
  // `next_packet`, an error refuses the whole sound even when every byte was read.
  if (sf_error(handle.get()) != SF_ERR_NO_ERROR)
    return std::unexpected(AudioError::unsupported(sf_strerror(handle.get())));
  if (sound.samples.empty())
    return std::unexpected(AudioError::unsupported("the file contains no decodable audio"));
  return sound;
}

}  // namespace kinu::audio
