// Sound decoding and the import probe: the limits every sound is held to, their messages, the
// decoders' interface with its libsndfile and libvorbisfile backends, and the memory threshold of
// long sounds.
//
// Sections:
//   decoded sounds and limits .. DecodedSound, the limit constants
//   the decoders' interface .... AudioDecoder, DecoderFactory, platform_decoder, read_wav
//   decoding ................... decode_sound, probe_sound, import_sound_info
//   limit checks and texts ..... check_sound_size, sound_memory_error, format_sound_size, …
//   environment and threads .... stream_above_bytes, audio_cache_fallback_dir, audio_tls_slot
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio_error.hpp"
#include "model.hpp"

namespace kinu::audio {

// Decoded sounds and limits

// A whole sound in memory: frames of `channels` interleaved samples, nominally −1 … 1.
struct DecodedSound {
  std::vector<float> samples;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;

  std::uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

inline constexpr std::uint32_t max_sample_rate_hz = 384'000;
inline constexpr std::uint16_t max_channels = 8;
inline constexpr std::uint64_t max_duration_hours = 6;
inline constexpr std::uint64_t max_duration_secs = max_duration_hours * 3600;
// A decoded sound may take at most this many times the bytes of its file.
inline constexpr std::uint64_t max_expansion = 256;
// "Off" as a memory limit: no decoded size can pass it.
inline constexpr std::uint64_t no_memory_limit = UINT64_MAX;
// The memory threshold when the environment names none.
inline constexpr std::uint64_t default_stream_above_bytes = 1'073'741'824;
// The limit the WAV export passes when it decodes its own output again.
inline constexpr std::uint64_t export_check_memory_limit = 4'294'967'296;

// The decoders' interface

// One file walked by the platform's decoders: the container is recognised, its default audio
// track chosen and its packets decoded one by one. The decoding paths below own every check,
// limit and message around these steps; a backend only reports what the decoders say.
class AudioDecoder {
 public:
  struct Track {
    bool has_codec_params = true;
    std::uint32_t sample_rate = 0;        // 0: the codec parameters give none
    std::uint64_t channels = 0;           // from the channel layout; 0 when it gives none
    std::optional<std::uint64_t> frames;  // the frame count the track declares
    bool plain_pcm = false;               // an uncompressed integer or float PCM codec
    std::uint32_t bits_per_sample = 0;    // 0: not declared
  };

  struct Packet {
    enum class Kind {
      Audio,        // a decoded buffer of the default track, left in the caller's sample list
      OtherTrack,   // a packet of another track, dropped
      End,          // the end of the stream (also an unexpected end of the file)
      ReadError,    // reading the next packet failed
      Corrupt,      // the packet's data is corrupt; it is skipped
      DecodeError,  // decoding failed otherwise
    };
    Kind kind = Kind::End;
    std::string error;  // ReadError and DecodeError: the decoders' description
    std::uint32_t sample_rate = 0;
    std::uint64_t channels = 0;
  };

  virtual ~AudioDecoder() = default;

  // Recognises the format of the whole file; the extension (possibly empty) is only a hint.
  // The error's text is the decoders' description.
  virtual std::expected<void, AudioError> open(std::span<const std::uint8_t> data,
                                               std::string_view ext_hint) = 0;
  // The format's default audio track; none when there is no audio track.
  virtual std::optional<Track> default_track() = 0;
  // Creates the decoder of the default track's codec; the error's text is the decoders'
  // description.
  virtual std::expected<void, AudioError> create_codec() = 0;
  // Reads and decodes the next packet. An Audio packet replaces the contents of `samples`
  // with its interleaved f32 samples.
  virtual Packet next_packet(std::vector<float>& samples) = 0;
};

using DecoderFactory = std::function<std::unique_ptr<AudioDecoder>()>;

// WAV (PCM and ADPCM), FLAC, Ogg Vorbis and MP3 through libsndfile.
std::unique_ptr<AudioDecoder> sndfile_decoder();
// Ogg Vorbis through libvorbisfile; a file cut short decodes every packet that ends before the cut.
std::unique_ptr<AudioDecoder> vorbis_decoder();
// The platform's decoders: a file that `vorbis_decoder` opens is its, every other libsndfile's.
std::unique_ptr<AudioDecoder> platform_decoder();

// The WAV reader: an integer or float PCM WAV file read whole under a memory limit; integer
// samples scaled by 2^−(bits − 1). Its refusals only send `decode_sound` to the decoders.
std::expected<DecodedSound, AudioError> read_wav(std::span<const std::uint8_t> data,
                                                 std::uint64_t memory_limit);

// Decoding

// Called once per decoded packet with the rate, the channel count, the packet's interleaved
// samples (valid during the call), the frames decoded so far (this packet included) and the
// frame count the track declares (0: none). An error ends the walk with that error.
using SoundSink = std::function<std::expected<void, AudioError>(
    std::uint32_t sample_rate, std::uint16_t channels, std::span<const float> samples,
    std::uint64_t frames_so_far, std::uint64_t declared_frames)>;

// The whole file in memory; a sound whose decoded size passes `memory_limit` is refused as
// `TooLarge`. `ext` is the file extension without the dot.
std::expected<DecodedSound, AudioError> decode_sound(std::span<const std::uint8_t> data,
                                                     std::string_view ext,
                                                     std::uint64_t memory_limit);
std::expected<DecodedSound, AudioError> decode_sound(std::span<const std::uint8_t> data,
                                                     std::string_view ext,
                                                     std::uint64_t memory_limit,
                                                     const DecoderFactory& decoders);

// Walks the file packet by packet without keeping anything; no memory limit, but a sound may
// not expand past `max_expansion` times its file.
std::expected<void, AudioError> probe_sound(std::span<const std::uint8_t> data,
                                            std::string_view ext, const SoundSink& sink);
std::expected<void, AudioError> probe_sound(std::span<const std::uint8_t> data,
                                            std::string_view ext, const SoundSink& sink,
                                            const DecoderFactory& decoders);

// The rate, channels and frame count of an imported sound; a sound above the memory threshold
// is measured by the probe instead of being held in memory.
std::expected<core::AssetKind, AudioError> import_sound_info(std::span<const std::uint8_t> data,
                                                             std::string_view ext);
std::expected<core::AssetKind, AudioError> import_sound_info(std::span<const std::uint8_t> data,
                                                             std::string_view ext,
                                                             const DecoderFactory& decoders);

// Limit checks and texts

// Rate, channels, duration and, for the frames decoded so far, the memory limit (worded for a
// decode that had to stop).
std::expected<void, AudioError> check_sound_size(std::uint32_t sample_rate, std::uint16_t channels,
                                                 std::uint64_t frames, std::uint64_t memory_limit);
// The up-front refusal of a sound whose whole size is known (worded for a sound that would take
// it).
std::expected<void, AudioError> sound_memory_error(std::uint32_t sample_rate,
                                                   std::uint16_t channels, std::uint64_t frames,
                                                   std::uint64_t memory_limit);
// The refusal of a sound whose decoded size is implausible for a file of `file_bytes`, as
// `TooLarge` like the memory refusals.
AudioError format_sound_size(std::uint32_t sample_rate, std::uint16_t channels,
                             std::uint64_t frames, std::uint64_t file_bytes);

// "512.0 MB", "1.5 GB": binary units written MB and GB.
std::string size_text(std::uint64_t bytes);
// "1 GB" for whole binary gigabytes, else the one-decimal size text.
std::string limit_size_text(std::uint64_t limit);
// "0 h 07 min": whole seconds of `frames` at `sample_rate`.
std::string duration_text(std::uint64_t frames, std::uint32_t sample_rate);

// The channel counts of every WAV "fmt " chunk in the first 1048580 bytes, wherever found.
std::vector<std::uint16_t> wav_fmt_channels(std::span<const std::uint8_t> data);

// Environment and threads

inline constexpr const char* stream_above_bytes_env = "KINU_STREAM_ABOVE_BYTES";
// The memory threshold in bytes above which a sound is streamed from the disk cache.
std::uint64_t stream_above_bytes();
// A plain decimal count with an optional leading "+"; none for anything else.
std::optional<std::uint64_t> parse_byte_count(std::string_view text);

inline constexpr const char* audio_cache_folder_name = "velmora-zizuvora-audio-cache";
// The per-user cache folder for when no data folder is known: $XDG_CACHE_HOME (else ~/.cache)
// joined with `audio_cache_folder_name`; none when the user has no home folder.
std::optional<std::filesystem::path> audio_cache_fallback_dir();

// The calling thread's decoding depth: above 0 while the thread is inside the decoders, so that
// a crash report can tell a decoder failure from any other.
std::uint32_t& audio_tls_slot();

}  // namespace kinu::audio
