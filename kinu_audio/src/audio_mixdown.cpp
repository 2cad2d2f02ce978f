// The WAV mixdown and its small PCM WAV writer.
#include "audio_mixdown.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <vector>

#include "audio_decode.hpp"
#include "audio_fs.hpp"

namespace kinu::audio {

namespace {

// Must match the left, right pairs that mix_into produces.
constexpr std::uint16_t wav_channels = 2;
constexpr std::uint16_t wav_bits = 16;
constexpr std::size_t wav_header_bytes = 44;

// WAV fields and samples are little-endian: 0x1234 is stored as 34 12, whatever the host's byte
// order.
void put_u16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Builds the whole header from the data size, which must be at most UINT32_MAX - 36 for the RIFF
// size to fit.
std::array<std::uint8_t, wav_header_bytes> wav_header(std::uint32_t data_bytes) {
  std::array<std::uint8_t, wav_header_bytes> h{};
  std::copy_n("RIFF", 4, h.begin());
  // The RIFF size leaves out its own 8-byte chunk head, hence 44 - 8 = 36 bytes on top of the
  // data. One second has 192000 data bytes and a RIFF size of 192036.
  put_u32(h.data() + 4, 36 + data_bytes);
  std::copy_n("WAVEfmt ", 8, h.begin() + 8);
  put_u32(h.data() + 16, 16);
  put_u16(h.data() + 20, 1);  // integer PCM
  put_u16(h.data() + 22, wav_channels);
  put_u32(h.data() + 24, mix_rate_hz);
  put_u32(h.data() + 28, mix_rate_hz * wav_channels * wav_bits / 8);
  put_u16(h.data() + 32, wav_channels * wav_bits / 8);
  put_u16(h.data() + 34, wav_bits);
  std::copy_n("data", 4, h.begin() + 36);
  put_u32(h.data() + 40, data_bytes);
  return h;
}

std::string write_error(const std::filesystem::path& path, int err) {
  return "cannot write the WAV file " + path.string() + ": " + system_text(err);
}

}  // namespace

std::int16_t mixdown_sample(float v) {
  // Converting NaN to an integer is undefined, and clamping does not remove it.
  if (std::isnan(v)) return 0;
  // Full scale is asymmetric: -1 gives -32768, while 1 would give 32768 and is clamped to 32767;
  // 0.5 gives 16384.
  return static_cast<std::int16_t>(std::clamp(std::round(v * 32768.0f), -32768.0f, 32767.0f));
}

std::expected<void, AudioError> mixdown_wav(const Mix& mix, std::uint64_t start,
                                            std::uint64_t length,
                                            const std::filesystem::path& path) {
  // Checked before the open, which truncates, so a refused length leaves an existing file
  // untouched. It also makes the 32-bit cast of the data size below lossless.
  if (length > max_mixdown_frames) {
    return std::unexpected(AudioError::unsupported(
        "the sound is too long for a WAV file: at most " + std::to_string(max_mixdown_frames) +
        " frames (" + duration_text(max_mixdown_frames, mix_rate_hz) +
        ") of 48 kHz stereo fit in one"));
  }
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    return std::unexpected(
        AudioError::io("cannot create the WAV file " + path.string() + ": " + system_text(errno)));
  }
  const auto data_bytes = static_cast<std::uint32_t>(length * wav_channels * (wav_bits / 8));
  const auto header = wav_header(data_bytes);
  int err = write_all(fd.get(), header.data(), header.size());

  std::vector<float> buffer(mixdown_chunk_frames * wav_channels, 0.0f);
  std::vector<std::uint8_t> bytes(buffer.size() * 2);
  const std::uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  // Mixes and writes in blocks and stops at the first failed write; 10000 frames go out as 4800,
  // 4800 and 400. Each block is mixed from its absolute position, so no state has to carry over
  // between blocks.
  for (std::uint64_t p = start; err == 0 && p < end;) {
    const std::uint64_t k = std::min(end - p, mixdown_chunk_frames);
    const std::span<float> block(buffer.data(), k * wav_channels);
    mix_into(mix, p, block);
    for (std::size_t i = 0; i < block.size(); ++i) {
      // The cast to unsigned keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
      put_u16(bytes.data() + 2 * i, static_cast<std::uint16_t>(mixdown_sample(block[i])));
    }
    err = write_all(fd.get(), bytes.data(), block.size() * 2);
    p += k;
  }
  // Waits for the data to reach the disk, so that errors the kernel held back from write show up
  // here.
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  // The file is closed even after a failure, but its error counts only when nothing failed
  // earlier, so the first cause is the one reported.
  if (const int closed = fd.close(); err == 0) err = closed;
  if (err != 0) return std::unexpected(AudioError::io(write_error(path, err)));
  return {};
}

}  // namespace kinu::audio
