// Sound decoding paths, limit checks and their messages, and the environment they read.
//
// Sections:
//   texts ................ size, limit and duration texts, the memory refusal
//   limit checks ......... check_sound_size, sound_memory_error, format_sound_size
//   the WAV header scan .. wav_fmt_channels
//   decoding paths ....... the packet walk, decode_sound, probe_sound, import_sound_info
//   environment .......... stream_above_bytes, audio_cache_fallback_dir, audio_tls_slot
#include "audio_decode.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio_text.hpp"
#include "text.hpp"

namespace kinu::audio {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t mib = 1'048'576;
constexpr std::uint64_t gib = 1'073'741'824;
constexpr std::uint64_t f32_bytes = 4;
// One minute of 48 kHz stereo f32, the yardstick of the memory refusal's playing time.
constexpr std::uint64_t bytes_per_minute_48k_stereo = 60 * 48'000 * 2 * f32_bytes;
// Below this many minutes the playing time is written in minutes, so that it never reads
// "1 hours".
constexpr std::uint64_t playing_time_minutes_below = 120;
// One MiB plus the four bytes of a tag, so the last offset tried for "RIFF" is exactly 1,048,576.
constexpr std::size_t wav_scan_bytes = 1'048'580;
constexpr std::uint64_t max_corrupt_packets = 1000;

constexpr const char* empty_file_text = "the audio file is empty";
constexpr const char* no_audio_text = "the file contains no decodable audio";
constexpr const char* decoder_failed_text =
    "the decoder failed on this file: it may be damaged, or not really audio";

std::uint64_t saturating_u64(u128 v) {
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

// Clamps instead of casting: 65,538 channels would wrap to 2 and pass for stereo, while the
// clamped 65,535 stays recognisably large.
std::uint16_t clamp_channels(std::uint64_t channels) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(channels, UINT16_MAX));
}

std::string one_decimal(double value, const char* unit) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f %s", value, unit);
  return buf;
}

std::string channel_count_text(std::uint64_t channels) {
  return "unsupported channel count " + std::to_string(channels) + " (max " +
         std::to_string(max_channels) + ")";
}

// The limit's playing time in 48 kHz stereo: "46 minutes", "3 hours".
std::string playing_time_text(std::uint64_t limit) {
  // A limit of 1 GiB holds 1,073,741,824 / 23,040,000 = 46 whole minutes. A limit of 4 GiB comes
  // to 186 minutes, which is past the switch and reads "3 hours"; both divisions round down.
  const std::uint64_t minutes = limit / bytes_per_minute_48k_stereo;
  if (minutes < playing_time_minutes_below) return std::to_string(minutes) + " minutes";
  return std::to_string(limit / (60 * bytes_per_minute_48k_stereo)) + " hours";
}

std::string memory_refusal(std::string_view verb, std::string_view detail, std::uint64_t limit) {
  std::string text = "the sound ";
  text += verb;
  text += " of memory once decoded (";
  text += detail;
  text += "), and Velmora Zizuvora decodes at most ";
  text += limit_size_text(limit);
  text += " per sound (about ";
  text += playing_time_text(limit);
  text +=
      " of 48 kHz stereo). Shorten it, or convert it to fewer channels or a lower sample rate (48 kHz stereo, "
      "for example), and import it again";
  return text;
}

std::string audio_detail(std::uint64_t frames, std::uint32_t rate, std::uint16_t channels) {
  return duration_text(frames, rate) + " of " + std::to_string(channels) + "-channel " +
         std::to_string(rate) + " Hz audio";
}

// Keeps the thread's decoding depth raised for as long as it lives.
class DepthGuard {
 public:
  DepthGuard() { ++audio_tls_slot(); }
  ~DepthGuard() {
    auto& depth = audio_tls_slot();
    if (depth > 0) --depth;
  }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// The two checks that run before the decoders are touched.
std::expected<void, AudioError> entry_checks(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::unexpected(AudioError::unsupported(empty_file_text));
  // The scan runs whatever the extension says, so a bad channel count in any WAV header it finds
  // is refused before a decoder reads the data.
  for (const std::uint16_t channels : wav_fmt_channels(data)) {
    if (channels < 1 || channels > max_channels)
      return std::unexpected(AudioError::unsupported(channel_count_text(channels)));
  }
  return {};
}

bool is_wav_extension(std::string_view ext) {
  return ext.size() == 3 && core::ascii_lower(ext) == "wav";
}

}  // namespace

// Texts

std::string size_text(std::uint64_t bytes) {
  if (bytes < gib) return one_decimal(static_cast<double>(bytes) / static_cast<double>(mib), "MB");
  return one_decimal(static_cast<double>(bytes) / static_cast<double>(gib), "GB");
}

std::string limit_size_text(std::uint64_t limit) {
  if (limit % gib == 0) return std::to_string(limit / gib) + " GB";
  return size_text(limit);
}

std::string duration_text(std::uint64_t frames, std::uint32_t sample_rate) {
  // A rate of 0 counts as 1 to avoid dividing by zero. Seconds round down: 259,200,000 frames at
  // 48,000 Hz are 5,400 seconds and read "1 h 30 min", and anything under a minute reads "0 h 00
  // min".
  const std::uint64_t secs = frames / std::max<std::uint32_t>(sample_rate, 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%llu h %02llu min", static_cast<unsigned long long>(secs / 3600),
                static_cast<unsigned long long>(secs % 3600 / 60));
  return buf;
}

// Limit checks

std::expected<void, AudioError> check_sound_size(std::uint32_t sample_rate, std::uint16_t channels,
                                                 std::uint64_t frames, std::uint64_t memory_limit) {
  // Rate, channels and duration are refused before memory is looked at, because the kind matters
  // to callers: TooLarge sends a sound on to streaming or probing, while Unsupported ends it.
  if (sample_rate < 1 || sample_rate > max_sample_rate_hz) {
    return std::unexpected(
        AudioError::unsupported("unsupported sample rate " + std::to_string(sample_rate) + " Hz"));
  }
  if (channels < 1 || channels > max_channels)
    return std::unexpected(AudioError::unsupported(channel_count_text(channels)));
  if (frames > std::uint64_t{sample_rate} * max_duration_secs) {
    return std::unexpected(AudioError::unsupported(
        "audio longer than " + std::to_string(max_duration_hours) + " hours is not supported"));
  }
  const std::uint64_t bytes = std::uint64_t{channels} * f32_bytes * frames;
  if (bytes <= memory_limit) return {};
  return std::unexpected(AudioError::too_large(memory_refusal(
      "takes more than " + limit_size_text(memory_limit),
      "decoding stopped after " + audio_detail(frames, sample_rate, channels), memory_limit)));
}

std::expected<void, AudioError> sound_memory_error(std::uint32_t sample_rate,
                                                   std::uint16_t channels, std::uint64_t frames,
                                                   std::uint64_t memory_limit) {
  // This call leaves only the rate, channel and duration checks to fail, so that the memory
  // refusal below can say what the whole sound would take rather than where decoding stopped.
  if (auto checked = check_sound_size(sample_rate, channels, frames, no_memory_limit); !checked)
    return checked;
  const std::uint64_t bytes = frames * channels * f32_bytes;
  if (bytes <= memory_limit) return {};
  const std::string size = size_text(bytes);
  // Rounding can make the size and the limit read the same. One byte above a 1 GiB limit is "1.0
  // GB" on both sides, so the text becomes "more than 1 GB".
  const std::string size_part =
      size == size_text(memory_limit) ? "more than " + limit_size_text(memory_limit) : size;
  return std::unexpected(AudioError::too_large(memory_refusal(
      "would take " + size_part, audio_detail(frames, sample_rate, channels), memory_limit)));
}

AudioError format_sound_size(std::uint32_t sample_rate, std::uint16_t channels,
                             std::uint64_t frames, std::uint64_t file_bytes) {
  const std::uint64_t bytes = saturating_u64(u128{frames} * channels * f32_bytes);
  return AudioError::too_large(
      "the sound would take " + size_text(bytes) + " of memory once decoded (" +
      duration_text(frames, std::max<std::uint32_t>(sample_rate, 1)) + " of " +
      std::to_string(channels) + "-channel " + std::to_string(sample_rate) +
      " Hz audio) from a file of only " + size_text(file_bytes) +
      ": far more than real audio expands, so the file is probably damaged or built to exhaust memory or disk "
      "space. If it is real, convert it to fewer channels or a lower sample rate (48 kHz stereo, for example) "
      "and import it again");
}

// The WAV header scan

std::vector<std::uint16_t> wav_fmt_channels(std::span<const std::uint8_t> data) {
  const auto at = [&](std::uint64_t pos, const char* tag) {
    return pos + 4 <= data.size() && std::memcmp(data.data() + pos, tag, 4) == 0;
  };
  // This little-endian reader and the next check no bounds; each use below first makes sure that
  // the bytes exist.
  const auto u16_at = [&](std::uint64_t pos) {
    return static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
  };
  const auto u32_at = [&](std::uint64_t pos) {
    return std::uint32_t{data[pos]} | (std::uint32_t{data[pos + 1]} << 8) |
           (std::uint32_t{data[pos + 2]} << 16) | (std::uint32_t{data[pos + 3]} << 24);
  };
  const std::uint64_t size = data.size();
  const std::uint64_t window = std::min<std::uint64_t>(size, wav_scan_bytes);
  std::vector<std::uint16_t> found;
  std::uint64_t p = 0;
  while (p + 4 <= window) {
    // A header needs "RIFF", its size, "WAVE" and room for one chunk header, 20 bytes in all.
    // Anything else moves the scan on by one byte, so a header behind leading junk is found too.
    if (!at(p, "RIFF") || p + 12 > size || !at(p + 8, "WAVE") || p + 20 > size) {
      ++p;
      continue;
    }
    std::uint64_t c = p + 12;
    std::uint64_t last = c;
    while (c + 8 <= size) {
      last = c;
      if (at(c, "data")) break;
      const std::uint32_t chunk_size = u32_at(c + 4);
      // The channel count follows the two-byte format code at the start of the chunk body, which
      // puts it at c + 10. The bound c + 12 covers a chunk cut off by the end of the file.
      if (at(c, "fmt ") && chunk_size >= 16 && c + 12 <= size) found.push_back(u16_at(c + 10));
      // Chunks are padded to an even length: a size of 17 moves on by 8 + 17 + 1 = 26 bytes. The
      // sum is 64-bit, so a size near 4 GiB cannot wrap and send the walk backwards.
      c += 8 + std::uint64_t{chunk_size} + (chunk_size & 1u);
    }
    // Continues at the last chunk header reached rather than just after the "RIFF", so chunks
    // already walked are not scanned again. With fmt at 12 and data at 36, the search goes on at
    // 36.
    p = std::max(p + 1, last);
  }
  return found;
}

// Decoding paths

namespace {

struct StreamFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

using BufferStep =
    std::function<std::expected<void, AudioError>(const StreamFormat&, std::span<const float>)>;

// The packet loop shared by both paths: read errors, corrupt packets, the format fixed by the
// first buffer and kept by every later one. Returns the fixed format, none when no buffer came.
std::expected<std::optional<StreamFormat>, AudioError> walk_packets(AudioDecoder& decoder,
                                                                    const BufferStep& step) {
  // One buffer serves every packet: next_packet fills it and step sees it only until the next
  // turn, so a step that wants to keep the samples must copy them.
  std::vector<float> scratch;
  std::optional<StreamFormat> fixed;
  std::uint64_t corrupt = 0;
  for (;;) {
    const AudioDecoder::Packet packet = decoder.next_packet(scratch);
    switch (packet.kind) {
      case AudioDecoder::Packet::Kind::End: return fixed;
      case AudioDecoder::Packet::Kind::ReadError:
        return std::unexpected(
            AudioError::unsupported("audio read error: " + library_text(packet.error)));
      // Inside the switch, continue goes to the next packet, while the break of the Audio case
      // leaves only the switch and goes on to the format check.
      case AudioDecoder::Packet::Kind::OtherTrack: continue;
      case AudioDecoder::Packet::Kind::Corrupt:
        // The count covers the whole file and good packets do not reset it: 1,000 corrupt packets
        // are skipped and the next one ends the walk.
        if (corrupt == max_corrupt_packets)
          return std::unexpected(AudioError::unsupported("too many corrupt audio packets"));
        ++corrupt;
        continue;
      case AudioDecoder::Packet::Kind::DecodeError:
        return std::unexpected(
            AudioError::unsupported("audio decode error: " + library_text(packet.error)));
      case AudioDecoder::Packet::Kind::Audio: break;
    }
    const StreamFormat format{packet.sample_rate, clamp_channels(packet.channels)};
    if (!fixed) {
      // Zero frames can exceed neither the duration nor the memory bound, so this call checks only
      // the rate and the channel count, before step sees its first buffer.
      if (auto ok = check_sound_size(format.sample_rate, format.channels, 0, no_memory_limit);
          !ok) {
        return std::unexpected(ok.error());
      }
      fixed = format;
    } else if (fixed->sample_rate != format.sample_rate || fixed->channels != format.channels) {
      return std::unexpected(AudioError::unsupported(
          "the audio stream changes sample rate or channel layout mid-stream (not supported)"));
    }
    if (auto ok = step(format, scratch); !ok) return std::unexpected(ok.error());
  }
}

// Opens the file with the decoders and finds its default track.
std::expected<AudioDecoder::Track, AudioError> open_track(AudioDecoder& decoder,
                                                          std::span<const std::uint8_t> data,
                                                          std::string_view ext) {
  // The order is open, the default track, create_codec, then the packets. Both paths weigh the
  // track's header values before they create the codec, so a refusal based on them costs no
  // decoding.
  if (auto opened = decoder.open(data, ext); !opened) {
    return std::unexpected(AudioError::unsupported("unrecognized or unsupported audio format: " +
                                                   library_text(opened.error().text)));
  }
  const auto track = decoder.default_track();
  if (!track) return std::unexpected(AudioError::unsupported("no audio track found"));
  if (!track->has_codec_params) {
    return std::unexpected(
        AudioError::unsupported("the audio track has no decodable codec parameters"));
  }
  return *track;
}

// Creates the decoder of the track's codec.
std::expected<void, AudioError> create_codec(AudioDecoder& decoder) {
  if (auto codec = decoder.create_codec(); !codec) {
    return std::unexpected(
        AudioError::unsupported("unsupported audio codec: " + library_text(codec.error().text)));
  }
  return {};
}

// Checks the size twice: the header's claim refuses a long sound early, and the running total
// during decoding covers headers that say nothing or too little.
std::expected<DecodedSound, AudioError> decode_general(std::span<const std::uint8_t> data,
                                                       std::string_view ext, std::uint64_t limit,
                                                       const DecoderFactory& decoders) {
  const auto decoder = decoders();
  const auto track = open_track(*decoder, data, ext);
  if (!track) return std::unexpected(track.error());
  if (track->frames && track->sample_rate != 0 && track->channels != 0) {
    const std::uint16_t channels = clamp_channels(track->channels);
    std::uint64_t estimate = *track->frames;
    // Plain PCM cannot hold more frames than its bytes allow, which corrects a header that claims
    // too many. A 4,000,000-byte file of 16-bit stereo has 4 bytes a frame, so the estimate is at
    // most 1,000,000. An unknown depth counts as one byte per sample, which allows the most
    // frames.
    if (track->plain_pcm) {
      const std::uint32_t bits = track->bits_per_sample != 0 ? track->bits_per_sample : 8;
      const std::uint64_t bytes_per_sample = std::max<std::uint64_t>(1, (bits + 7) / 8);
      estimate = std::min(estimate, data.size() / (channels * bytes_per_sample));
    }
    if (auto ok = sound_memory_error(track->sample_rate, channels, estimate, limit); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (auto codec = create_codec(*decoder); !codec) return std::unexpected(codec.error());

  std::vector<float> samples;
  const auto fixed = walk_packets(
      *decoder,
      [&](const StreamFormat& format,
          std::span<const float> buffer) -> std::expected<void, AudioError> {
        // The total is checked with the new buffer included but before it is stored, so the stored
        // samples never pass the limit.
        const std::uint64_t needed = saturating_u64(u128{samples.size()} + buffer.size());
        const std::uint64_t frames = needed / std::max<std::uint16_t>(format.channels, 1);
        if (auto ok = check_sound_size(format.sample_rate, format.channels, frames, limit); !ok)
          return ok;
        if (samples.capacity() < needed) {
          const std::uint64_t doubled = saturating_u64(u128{samples.capacity()} * 2);
          // Growth doubles, but is capped at the limit and never less than needed. With room for
          // 80 samples, 90 needed and a limit of 400 bytes, doubling asks for 160 and the cap
          // brings that to 100. Left to itself, insert could reserve beyond the limit.
          const std::uint64_t grown = std::max(needed, std::min(limit / f32_bytes, doubled));
          try {
            // Too large a request joins a failed reserve in the catch below, so both end in one
            // message instead of the general decoder failure.
            if (grown > samples.max_size()) throw std::bad_alloc();
            samples.reserve(grown);
          } catch (const std::exception&) {
            return std::unexpected(
                AudioError::unsupported("not enough memory to decode the sound"));
          }
        }
        samples.insert(samples.end(), buffer.begin(), buffer.end());
        return {};
      });
  if (!fixed) return std::unexpected(fixed.error());
  if (!*fixed || samples.empty()) return std::unexpected(AudioError::unsupported(no_audio_text));
  return DecodedSound{std::move(samples), (*fixed)->sample_rate, (*fixed)->channels};
}

// Decodes the file without keeping the samples itself: each buffer goes to sink and is then
// overwritten. There is no memory limit here; the bound is how far the sound expands relative to
// the file size.
std::expected<void, AudioError> probe_general(std::span<const std::uint8_t> data,
                                              std::string_view ext, const SoundSink& sink,
                                              const DecoderFactory& decoders) {
  const std::uint64_t file_bytes = data.size();
  const std::uint64_t file_budget = saturating_u64(u128{file_bytes} * max_expansion);
  const auto decoder = decoders();
  const auto track = open_track(*decoder, data, ext);
  if (!track) return std::unexpected(track.error());
  const std::uint64_t declared = track->frames.value_or(0);
  if (track->sample_rate != 0 && track->frames) {
    const std::uint16_t channels = clamp_channels(track->channels);
    // A header that claims more than the budget is refused before decoding. check_sound_size goes
    // first so that an unsupported rate, channel count or duration is reported as such and not as
    // excessive expansion.
    if (u128{declared} * channels * f32_bytes > file_budget) {
      if (auto ok = check_sound_size(track->sample_rate, channels, declared, no_memory_limit); !ok)
        return ok;
      return std::unexpected(format_sound_size(track->sample_rate, channels, declared, file_bytes));
    }
  }
  if (auto codec = create_codec(*decoder); !codec) return std::unexpected(codec.error());

  std::uint64_t total = 0;
  const auto fixed = walk_packets(
      *decoder,
      [&](const StreamFormat& format,
          std::span<const float> buffer) -> std::expected<void, AudioError> {
        // The total counts frames, not samples: a stereo buffer of 2,048 floats adds 1,024. Both
        // checks come before sink, so a refused buffer never reaches it.
        total += buffer.size() / std::max<std::uint16_t>(format.channels, 1);
        if (auto ok = check_sound_size(format.sample_rate, format.channels, total, no_memory_limit);
            !ok)
          return ok;
        if (u128{total} * format.channels * f32_bytes > file_budget) {
          return std::unexpected(format_sound_size(format.sample_rate, format.channels,
                                                   std::max(declared, total), file_bytes));
        }
        return sink(format.sample_rate, format.channels, buffer, total, declared);
      });
  if (!fixed) return std::unexpected(fixed.error());
  if (!*fixed || total == 0) return std::unexpected(AudioError::unsupported(no_audio_text));
  return {};
}

// Hands every call to the backend that opened the file.
class PlatformDecoder final : public AudioDecoder {
 public:
  std::expected<void, AudioError> open(std::span<const std::uint8_t> data,
                                       std::string_view ext_hint) override {
    // The Vorbis decoder is tried first and its error is dropped; if both fail, the caller sees
    // the error of the second. The other methods use chosen_ without a test, so open must come
    // first.
    chosen_ = vorbis_decoder();
    if (chosen_->open(data, ext_hint)) return {};
    chosen_ = sndfile_decoder();
    return chosen_->open(data, ext_hint);
  }
  std::optional<Track> default_track() override { return chosen_->default_track(); }
  std::expected<void, AudioError> create_codec() override { return chosen_->create_codec(); }
  Packet next_packet(std::vector<float>& samples) override { return chosen_->next_packet(samples); }

 private:
  std::unique_ptr<AudioDecoder> chosen_;
};

const DecoderFactory& platform_decoders() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid. Each use of the factory still makes a new decoder.
  static const DecoderFactory factory = [] { return platform_decoder(); };
  return factory;
}

}  // namespace

std::unique_ptr<AudioDecoder> platform_decoder() { return std::make_unique<PlatformDecoder>(); }

std::expected<DecodedSound, AudioError> decode_sound(std::span<const std::uint8_t> data,
                                                     std::string_view ext,
                                                     std::uint64_t memory_limit) {
  return decode_sound(data, ext, memory_limit, platform_decoders());
}

std::expected<DecodedSound, AudioError> decode_sound(std::span<const std::uint8_t> data,
                                                     std::string_view ext,
                                                     std::uint64_t memory_limit,
                                                     const DecoderFactory& decoders) {
  if (auto ok = entry_checks(data); !ok) return std::unexpected(ok.error());
  // Declared before the try, so the depth stays raised through the WAV reader, the decoders and
  // their unwinding, and falls again on every way out.
  const DepthGuard depth;
  try {
    if (is_wav_extension(ext)) {
      // The reader's refusals are dropped: the decoders give the final answer for the file.
      if (auto wav = read_wav(data, memory_limit)) return wav;
    }
    return decode_general(data, ext, memory_limit, decoders);
  } catch (...) {
    return std::unexpected(AudioError::unsupported(decoder_failed_text));
  }
}

std::expected<void, AudioError> probe_sound(std::span<const std::uint8_t> data,
                                            std::string_view ext, const SoundSink& sink) {
  return probe_sound(data, ext, sink, platform_decoders());
}

std::expected<void, AudioError> probe_sound(std::span<const std::uint8_t> data,
                                            std::string_view ext, const SoundSink& sink,
                                            const DecoderFactory& decoders) {
  if (auto ok = entry_checks(data); !ok) return ok;
  const DepthGuard depth;
  try {
    return probe_general(data, ext, sink, decoders);
  } catch (...) {
    return std::unexpected(AudioError::unsupported(decoder_failed_text));
  }
}

std::expected<core::AssetKind, AudioError> import_sound_info(std::span<const std::uint8_t> data,
                                                             std::string_view ext) {
  return import_sound_info(data, ext, platform_decoders());
}

std::expected<core::AssetKind, AudioError> import_sound_info(std::span<const std::uint8_t> data,
                                                             std::string_view ext,
                                                             const DecoderFactory& decoders) {
  // Shorter sounds are decoded in memory just for their figures. Only TooLarge goes on to the
  // probe, which decodes the file again without keeping samples, because such a sound can still be
  // streamed.
  auto decoded = decode_sound(data, ext, stream_above_bytes(), decoders);
  if (decoded) {
    return core::AssetKind{
        core::AssetKind::Audio{decoded->sample_rate, decoded->channels, decoded->frames()}};
  }
  if (decoded.error().kind != AudioError::Kind::TooLarge) return std::unexpected(decoded.error());
  decoded = {};  // the refusal text is not needed while probing
  core::AssetKind::Audio seen;
  const auto probed = probe_sound(
      data, ext,
      [&](std::uint32_t rate, std::uint16_t channels, std::span<const float>,
          std::uint64_t frames_so_far, std::uint64_t) -> std::expected<void, AudioError> {
        // Overwritten for each buffer, so after the last one it holds the full frame count. The
        // probe fails when no audio came, so this is filled whenever the probe succeeds.
        seen = {rate, channels, frames_so_far};
        return {};
      },
      decoders);
  if (!probed) return std::unexpected(probed.error());
  return core::AssetKind{seen};
}

// Environment

std::optional<std::uint64_t> parse_byte_count(std::string_view text) {
  // One leading plus is accepted, so "+5" is 5, while "+", "++5" and an empty text give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. For 18446744073709551615 the last digit is 5
    // and the bound is 1844674407370955161, which value just meets; a last digit of 6 lowers the
    // bound by one and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t stream_above_bytes() {
  const char* value = std::getenv(stream_above_bytes_env);
  if (value == nullptr) return default_stream_above_bytes;
  // An unset or malformed setting falls back to the default, but a plain 0 is a valid number and
  // is used as it is.
  return parse_byte_count(value).value_or(default_stream_above_bytes);
}

std::optional<std::filesystem::path> audio_cache_fallback_dir() {
  namespace fs = std::filesystem;
  // The XDG rule: a relative XDG_CACHE_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    return fs::path(xdg) / audio_cache_folder_name;
  }
  // HOME follows the same rule as XDG_CACHE_HOME: when unset, empty or relative, it is passed
  // over.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return fs::path(home) / ".cache" / audio_cache_folder_name;
  }
  // The last resort is the user database. The strings in entry point into buf, so buf has to live
  // until the path has been built from pw_dir.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir) / ".cache" / audio_cache_folder_name;
  }
  return std::nullopt;
}

std::uint32_t& audio_tls_slot() {
  // Each thread has its own depth, starting at 0, so sounds decoded in parallel do not disturb
  // each other's count. The reference belongs to the calling thread and should not be handed to
  // another.
  thread_local std::uint32_t depth = 0;
  return depth;
}

}  // namespace kinu::audio
