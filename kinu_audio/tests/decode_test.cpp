/*
 * Checks the decoding path from encoded bytes to samples, facts about the sound, or an error text.
 * decode_sound collects the samples in memory under a byte limit, probe_sound hands each buffer to
 * a sink, and import_sound_info reports rate, channels and frames; several tests run them on the
 * same bytes and require them to agree. Real files are written with libsndfile, while scripted
 * decoders deliver chosen packets to reach refusals that a real file would hardly trigger. The
 * later tests pin down the limits on memory, duration and expansion, and the settings read from
 * the environment.
 */
#include <gtest/gtest.h>

// Scripts name only the fields they set; g++ 12 warns about the others although they have defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "audio_decode.hpp"
#include "audio_fixture.hpp"
#include "audio_text.hpp"
#include "scripted_decoder.hpp"

namespace kinu::audio {
namespace {

using testing::DecoderScript;
using testing::EnvVar;
using testing::ScriptedPacket;
using Kind = AudioDecoder::Packet::Kind;

// Scripted decoders take their packets from the script, so the content here does not matter to
// them, but the length does: 12 bytes are 3 frames of 16-bit stereo, and the expansion check
// measures decoded size against them.
const std::vector<std::uint8_t> some_bytes = {'n', 'o', 't', ' ', 'w', 'a', 'v', 'e', 0, 1, 2, 3};

// The advice that closes the memory refusals. It starts with a space because it follows a full
// stop, and has no full stop of its own, as for the other error texts.
constexpr const char* tail =
    " Shorten it, or convert it to fewer channels or a lower sample rate (48 kHz stereo, for example), and import "
    "it again";

// A minimal RIFF/WAVE header with a "fmt " chunk declaring `channels` and an empty data chunk.
std::vector<std::uint8_t> wav_header_with_channels(std::uint16_t channels) {
  // 44 bytes: the 12-byte RIFF header, a 24-byte "fmt " chunk and an 8-byte "data" chunk header
  // with length 0. The RIFF size of 36 is the 44 bytes less the first 8, and 0x80 0xBB is 48000
  // with the low byte first.
  std::vector<std::uint8_t> b = {'R', 'I', 'F',  'F',  36,  0,   0,   0, 'W', 'A', 'V',
                                 'E', 'f', 'm',  't',  ' ', 16,  0,   0, 0,   1,   0,
                                 0,   0,   0x80, 0xBB, 0,   0,   0,   0, 0,   0,   4,
                                 0,   16,  0,    'd',  'a', 't', 'a', 0, 0,   0,   0};
  // The channel count is a 16-bit field at offset 22, low byte first: 9 is stored as 9, 0.
  b[22] = static_cast<std::uint8_t>(channels & 0xFF);
  b[23] = static_cast<std::uint8_t>(channels >> 8);
  return b;
}

// Each format is written, decoded, probed and imported. Lossless rows may differ from the source
// by at most one step of their bit depth, and the float row not at all. The ADPCM rows are held to
// a root-mean-square error, since single samples may stray far. Vorbis and MP3 need not keep the
// waveform sample for sample, so just their level is compared. One extension is in capitals, so
// matching must ignore case.
TEST(SoundDecoding, PlatformFormats) {
  const int rate = 44100;
  const std::uint64_t frames = 44100;
  const struct {
    const char* name;
    int format;
    int rate;
    int channels;
    const char* ext;
    double
        max_error;  // largest sample difference from the source; negative: compared by level only
    double rms_error;    // root-mean-square difference from the source tolerated
    double frame_slack;  // tolerated difference in frame count, as a fraction
  } rows[] = {
      {"wav pcm16 stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, "wav", 1.0 / 32768, 0, 0.0},
      {"wav pcm24 mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 1, "WAV", 1.0 / 8388608, 0, 0.0},
      {"wav float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, "wav", 0.0, 0, 0.0},
      {"wav ima adpcm mono", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 22050, 1, "wav", 1.0, 0.02, 0.02},
      {"wav ms adpcm stereo", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, rate, 2, "wav", 1.0, 0.02, 0.02},
      {"flac stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, 2, "flac", 1.0 / 32768, 0, 0.0},
      {"ogg vorbis stereo", SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, 2, "ogg", -1, 0, 0.05},
      {"mp3 stereo", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate, 2, "mp3", -1, 0, 0.05},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto source = testing::sine(row.rate, row.channels, frames);
    const auto bytes = testing::sound_file(row.format, row.rate, row.channels, source);
    // An empty result means libsndfile could not write the format, for example when built without
    // an encoder for it; this ends the test, later rows included.
    ASSERT_FALSE(bytes.empty());

    const auto decoded = decode_sound(bytes, row.ext, default_stream_above_bytes);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->sample_rate, static_cast<std::uint32_t>(row.rate));
    EXPECT_EQ(decoded->channels, row.channels);
    // The slack is a share of the frame count: 0.05 allows 2,205 of 44,100 frames either way, and
    // 0.0 demands an exact count.
    EXPECT_NEAR(static_cast<double>(decoded->frames()), static_cast<double>(frames),
                frames * row.frame_slack);
    if (row.max_error >= 0) {
      double worst = 0;
      double squares = 0;
      // Block codecs may pad or trim the end, so only the length that both have in common is
      // compared.
      const std::size_t n = std::min(source.size(), decoded->samples.size());
      for (std::size_t i = 0; i < n; ++i) {
        const double d = std::abs(static_cast<double>(source[i]) - decoded->samples[i]);
        worst = std::max(worst, d);
        squares += d * d;
      }
      EXPECT_LE(worst, row.max_error);
      if (row.rms_error > 0) {
        EXPECT_LE(std::sqrt(squares / n), row.rms_error);
      }
    } else {
      double energy = 0;
      for (const float s : decoded->samples) energy += double{s} * s;
      // A sine of amplitude 0.5 has a root-mean-square level of 0.5 / √2, about 0.354. The mean
      // runs over the samples of both channels, which have the same amplitude.
      EXPECT_NEAR(std::sqrt(energy / decoded->samples.size()), 0.5 / std::sqrt(2.0), 0.05);
    }

    std::uint64_t probed_frames = 0;
    std::uint32_t probed_rate = 0;
    std::uint16_t probed_channels = 0;
    const auto probed =
        probe_sound(bytes, row.ext,
                    [&](std::uint32_t r, std::uint16_t c, std::span<const float> samples,
                        std::uint64_t so_far, std::uint64_t) -> std::expected<void, AudioError> {
                      // Every buffer must consist of whole frames, or a sink that splits it by
                      // channel would drift.
                      EXPECT_EQ(samples.size() % c, 0u);
                      probed_rate = r;
                      probed_channels = c;
                      // `so_far` includes the buffer being delivered, so the value kept from the
                      // last call is the total, compared with the decoded frame count below.
                      probed_frames = so_far;
                      return {};
                    });
    ASSERT_TRUE(probed) << probed.error().text;
    EXPECT_EQ(probed_rate, decoded->sample_rate);
    EXPECT_EQ(probed_channels, decoded->channels);
    EXPECT_EQ(probed_frames, decoded->frames());

    const auto info = import_sound_info(bytes, row.ext);
    ASSERT_TRUE(info) << info.error().text;
    // The facts are compared with the decoder's result, not with the source, because a lossy file
    // may really hold a different number of frames.
    EXPECT_EQ(std::get<core::AssetKind::Audio>(info->type),
              (core::AssetKind::Audio{decoded->sample_rate, decoded->channels, decoded->frames()}));
  }
}

TEST(SoundDecoding, WavReaderScalesIntegersByTheirBitDepth) {
  // The integers are left-aligned in 32 bits, so `32767 << 16` is stored as the 16-bit value
  // 32767. Dividing by 32768 makes the lowest value exactly -1.0 and leaves the highest just below
  // 1.0. These quotients are exact in a float, which is why the comparison needs no tolerance.
  const auto pcm16 =
      testing::sound_file(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                          std::vector<int>{32767 << 16, -32768 << 16, 16384 << 16, -1 << 16});
  const auto decoded = decode_sound(pcm16, "WAV", default_stream_above_bytes);
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_EQ(decoded->samples, (std::vector<float>{32767.0f / 32768, -1.0f, 0.5f, -1.0f / 32768}));

  // The same rule at 24 bits, with 8388608 as divisor. The last sample is the smallest step, so a
  // reader that dropped the low 8 bits would return 0 for it.
  const auto pcm24 = testing::sound_file(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 96000, 1,
                                         std::vector<int>{8388607 << 8, -8388608 * 256, 1 << 8});
  const auto decoded24 = decode_sound(pcm24, "wav", default_stream_above_bytes);
  ASSERT_TRUE(decoded24) << decoded24.error().text;
  EXPECT_EQ(decoded24->samples, (std::vector<float>{8388607.0f / 8388608, -1.0f, 1.0f / 8388608}));
  EXPECT_EQ(decoded24->sample_rate, 96000u);
}

TEST(SoundDecoding, EmptyFileComesFirst) {
  // This decoder would answer with its own open error, so getting the text about the empty file
  // shows that the size is checked before any decoder is asked.
  const auto never = testing::scripted({.open_error = "should not be asked"});
  for (const char* ext : {"", "wav", "mp3"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(decode_sound({}, ext, default_stream_above_bytes, never).error().text,
              "the audio file is empty");
    EXPECT_EQ(probe_sound({}, ext, {}, never).error().text, "the audio file is empty");
  }
}

TEST(SoundDecoding, WavChannelScanRefusesBeforeDecoding) {
  // The values on either side of the accepted range of 1 to 8.
  for (const std::uint16_t channels : {0, 9}) {
    SCOPED_TRACE(channels);
    const std::string expected =
        "unsupported channel count " + std::to_string(channels) + " (max 8)";
    // The header is followed by no sound at all, so a refusal naming the channels proves that the
    // count is looked at before the data.
    auto wav = wav_header_with_channels(channels);
    EXPECT_EQ(decode_sound(wav, "wav", default_stream_above_bytes).error().text, expected);
    // Another format that merely contains such a header is refused the same way.
    std::vector<std::uint8_t> mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    mp3.insert(mp3.end(), wav.begin(), wav.end());
    EXPECT_EQ(decode_sound(mp3, "mp3", default_stream_above_bytes).error().text, expected);
    EXPECT_EQ(probe_sound(mp3, "mp3", {}).error().text, expected);
  }
}

// The scan returns the channel count of each WAVE header it meets, in file order, and not just
// that of the first.
TEST(SoundDecoding, WavChannelScanWalksChunks) {
  const auto stereo = wav_header_with_channels(2);
  const auto six = wav_header_with_channels(6);

  // An odd-sized chunk is padded by one byte before the next.
  std::vector<std::uint8_t> padded = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                      'j', 'u', 'n', 'k', 3, 0, 0, 0, 1,   2,   3,   0};
  // Skips the 12 bytes of RIFF header, since `padded` already has its own, and appends the "fmt "
  // and "data" chunks.
  padded.insert(padded.end(), stereo.begin() + 12, stereo.end());

  // A header inside the data chunk's body, and one after the file's own end.
  std::vector<std::uint8_t> nested = stereo;
  // Offset 40 is the low byte of the data chunk's length. Setting it to 44 puts the six-channel
  // header inside the sound data, and the stereo header appended last lies beyond it, hence 2, 6,
  // 2.
  nested[40] = static_cast<std::uint8_t>(six.size());
  nested.insert(nested.end(), six.begin(), six.end());
  nested.insert(nested.end(), stereo.begin(), stereo.end());

  // The header begins at offset 1,048,577, just past the first 1,048,576 bytes, and is not found
  // there. This bounds the time spent on a large file.
  std::vector<std::uint8_t> far(1'048'580 - 3, 0);
  far.insert(far.end(), six.begin(), six.end());

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint16_t> found;
  } rows[] = {
      {"plain", stereo, {2}},
      {"padded chunk", padded, {2}},
      {"nested and following", nested, {2, 6, 2}},
      {"header past the scanned bytes", far, {}},
      {"truncated header", std::vector<std::uint8_t>(stereo.begin(), stereo.begin() + 19), {}},
  };
  // The truncated row keeps 19 bytes, which ends inside the length field of the "fmt " chunk, so
  // there is no count to read.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(wav_fmt_channels(row.bytes), row.found);
  }
}

TEST(SoundDecoding, RefusalsOfTheDecodingPath) {
  using Track = AudioDecoder::Track;
  const auto packet = [](Kind kind, std::string error = {}) {
    ScriptedPacket p;
    p.kind = kind;
    p.error = std::move(error);
    return p;
  };
  const auto audio = [](std::uint32_t rate, std::uint64_t channels) {
    ScriptedPacket p;
    p.rate = rate;
    p.channels = channels;
    // Two frames of samples; the lower bound of 1 keeps the packet from being empty if a script
    // asks for 0 channels.
    p.samples.assign(std::max<std::uint64_t>(channels, 1) * 2, 0.25f);
    return p;
  };
  std::vector<ScriptedPacket> corrupt_1000(1000, packet(Kind::Corrupt));
  // A good packet after the corrupt ones separates the two cases: after 1000 the file still
  // decodes, while after 1001 it is refused for their number and not for holding no audio.
  corrupt_1000.push_back(audio(48000, 1));
  std::vector<ScriptedPacket> corrupt_1001(1001, packet(Kind::Corrupt));
  corrupt_1001.push_back(audio(48000, 1));
  ScriptedPacket crash = audio(48000, 1);
  // An exception thrown inside the decoder must come out as an ordinary error text and not reach
  // the caller.
  crash.throws = true;
  const std::string mid_stream =
      "the audio stream changes sample rate or channel layout mid-stream (not supported)";

  // Rows come in pairs around a limit where there is one: 384000 Hz passes and 384001 does not. A
  // count of 70000 channels is held at 65535, the largest 16-bit value; plain narrowing would turn
  // it into 4464, and could turn 65537 into an acceptable 1. The declared length is one frame more
  // than 6 hours, which is 21,600 seconds.
  const struct {
    const char* name;
    DecoderScript script;
    std::string expected;  // empty: the file decodes
  } rows[] = {
      // The decoders' own descriptions may end in a full stop; our texts never do.
      {"format",
       {.open_error = "no format found."},
       "unrecognized or unsupported audio format: no format found"},
      {"no track", {.track = std::nullopt}, "no audio track found"},
      {"no codec parameters",
       {.track = Track{.has_codec_params = false}},
       "the audio track has no decodable codec parameters"},
      {"codec",
       {.codec_error = "no decoder for it..."},
       "unsupported audio codec: no decoder for it"},
      {"rate 0", {.packets = {audio(0, 1)}}, "unsupported sample rate 0 Hz"},
      {"rate too high", {.packets = {audio(384001, 1)}}, "unsupported sample rate 384001 Hz"},
      {"highest rate", {.packets = {audio(384000, 1)}}, ""},
      {"nine channels", {.packets = {audio(48000, 9)}}, "unsupported channel count 9 (max 8)"},
      {"channels clamped",
       {.packets = {audio(48000, 70000)}},
       "unsupported channel count 65535 (max 8)"},
      {"declared past 6 hours",
       {.track = Track{.sample_rate = 48000, .channels = 1, .frames = 48000ull * 21600 + 1}},
       "audio longer than 6 hours is not supported"},
      {"read error",
       {.packets = {audio(48000, 1), packet(Kind::ReadError, "disk gone")}},
       "audio read error: disk gone"},
      {"decode error",
       {.packets = {packet(Kind::DecodeError, "Error : bad frame. ")}},
       "audio decode error: Error : bad frame"},
      {"rate changes", {.packets = {audio(48000, 1), audio(44100, 1)}}, mid_stream},
      {"layout changes", {.packets = {audio(48000, 1), audio(48000, 2)}}, mid_stream},
      {"nothing decoded", {.packets = {}}, "the file contains no decodable audio"},
      {"other tracks only",
       {.packets = {packet(Kind::OtherTrack)}},
       "the file contains no decodable audio"},
      {"other tracks dropped", {.packets = {packet(Kind::OtherTrack), audio(48000, 1)}}, ""},
      {"1000 corrupt packets", {.packets = corrupt_1000}, ""},
      {"1001 corrupt packets", {.packets = corrupt_1001}, "too many corrupt audio packets"},
      {"decoder crash",
       {.packets = {crash}},
       "the decoder failed on this file: it may be damaged, or not really audio"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoders = testing::scripted(row.script);
    const auto decoded = decode_sound(some_bytes, "x", default_stream_above_bytes, decoders);
    // The probe gets the same script and must refuse with the same words, so that import and
    // playback do not disagree about a file. The sink accepts everything, so an error comes from
    // the decoding path itself.
    const auto probed = probe_sound(
        some_bytes, "x", [](auto...) -> std::expected<void, AudioError> { return {}; }, decoders);
    if (row.expected.empty()) {
      EXPECT_TRUE(decoded) << decoded.error().text;
      EXPECT_TRUE(probed) << probed.error().text;
    } else {
      // Reading error() of a result that holds a value is undefined, so an unexpected success is
      // turned into a word that shows up in the failure message.
      EXPECT_EQ(decoded ? std::string("decoded") : decoded.error().text, row.expected);
      EXPECT_EQ(probed ? std::string("probed") : probed.error().text, row.expected);
      EXPECT_FALSE(row.expected.ends_with('.'));
    }
    // The per-thread depth must be back at 0 after every row, also after the one whose decoder
    // throws.
    EXPECT_EQ(audio_tls_slot(), 0u);
  }
}

// The platform's decoders describe failures with a closing full stop, which our texts drop.
TEST(SoundDecoding, PlatformDecoderTextsEndWithoutAFullStop) {
  auto flac = testing::sound_file(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2,
                                  testing::sine(48000, 2, 48000));
  // The overwriting below runs up to offset 8000, so a smaller file would be written past its end.
  ASSERT_GT(flac.size(), 8000u);
  // The first frames overwritten: the decoder loses sync with most of the file still to come.
  std::fill(flac.begin() + 100, flac.begin() + 8000, std::uint8_t{0x5A});
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* ext;
    std::string expected;
  } rows[] = {
      {"no format", some_bytes, "mp3",
       "unrecognized or unsupported audio format: Format not recognised"},
      {"damaged flac", flac, "flac", "audio decode error: Error : flac decoder lost sync"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto decoded = decode_sound(row.bytes, row.ext, default_stream_above_bytes);
    EXPECT_EQ(decoded ? std::string("decoded") : decoded.error().text, row.expected);
    const auto probed = probe_sound(row.bytes, row.ext,
                                    [](auto...) -> std::expected<void, AudioError> { return {}; });
    EXPECT_EQ(probed ? std::string("probed") : probed.error().text, row.expected);
  }
  // One closing full stop is removed, a text without one is unchanged, and a text that is nothing
  // else becomes empty.
  EXPECT_EQ(library_text("Format not recognised."), "Format not recognised");
  EXPECT_EQ(library_text("Device does not support output"), "Device does not support output");
  EXPECT_EQ(library_text("."), "");
}

// A FLAC file whose data stops early decodes the frames it holds, as an independent decoder does.
TEST(SoundDecoding, CutFilesDecodeTheirFirstPart) {
  const struct {
    const char* name;
    int format;
    const char* ext;
    std::uint64_t frames;
    std::uint64_t block;  // the codec's largest block of frames
    // Frames of the file cut at one, two and three quarters of its bytes, as ffmpeg 5.1 decodes
    // them (`ffmpeg -i cut -f f32le -` bytes / 8).
    std::uint64_t independent[3];
  } rows[] = {
      {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac", 144'000, 4096, {32'768, 69'632, 106'496}},
  };
  for (const auto& row : rows) {
    const auto whole =
        testing::sound_file(row.format, 48000, 2, testing::sine(48000, 2, row.frames));
    ASSERT_FALSE(whole.empty());
    for (int quarters = 1; quarters <= 3; ++quarters) {
      SCOPED_TRACE(std::string(row.name) + " cut at " + std::to_string(quarters) + "/4");
      // Multiplying before dividing keeps the cut within one byte of the exact quarter.
      const std::vector<std::uint8_t> cut(
          whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * quarters / 4));
      const auto decoded = decode_sound(cut, row.ext, default_stream_above_bytes);
      ASSERT_TRUE(decoded) << decoded.error().text;
      EXPECT_EQ(decoded->channels, 2);
      // One block of tolerance, because decoders may differ on the block the cut goes through. The
      // reference counts are whole blocks: 32,768 is 8 × 4,096 and 69,632 is 17 × 4,096.
      EXPECT_NEAR(static_cast<double>(decoded->frames()),
                  static_cast<double>(row.independent[quarters - 1]),
                  static_cast<double>(row.block));
      std::uint64_t probed = 0;
      ASSERT_TRUE(
          probe_sound(cut, row.ext,
                      [&](std::uint32_t, std::uint16_t, std::span<const float>,
                          std::uint64_t so_far, std::uint64_t) -> std::expected<void, AudioError> {
                        probed = so_far;
                        return {};
                      }));
      // The sink's last running total must equal the decoded length for a cut file too, or an
      // imported length would not match what plays.
      EXPECT_EQ(probed, decoded->frames());
    }
  }
}

// Where the Ogg page that holds byte `at` starts (`forward` false), or the next page (forward
// true; the end of the file when there is none), found by the pages' capture pattern.
std::size_t ogg_page_boundary(const std::vector<std::uint8_t>& file, std::size_t at, bool forward) {
  constexpr std::string_view capture = "OggS";
  // Steps one byte at a time from `at`, which is itself a candidate: a page starting exactly there
  // is returned in both directions. The loop has no condition of its own and ends through the
  // returns below.
  for (std::size_t pos = at;; forward ? ++pos : --pos) {
    // Checked before the comparison, so that memcmp does not read beyond the last byte.
    if (pos + capture.size() <= file.size() &&
        std::memcmp(file.data() + pos, capture.data(), capture.size()) == 0) {
      return pos;
    }
    if (forward && pos >= file.size()) return file.size();
    // Returning at 0 also keeps the unsigned `pos` from wrapping round when it is decremented.
    if (!forward && pos == 0) return 0;
  }
}

// An Ogg Vorbis file cut short decodes every packet that ends before the cut, though the page the
// cut went through fails its checksum: the whole file's samples up to there, more than the whole
// pages before the cut give (all an independent decoder reads of the cut file), and no more than
// the pages up to the end of the cut one.
TEST(SoundDecoding, CutOggVorbisDecodesThePacketsBeforeTheCut) {
  const struct {
    const char* name;
    int rate;
    int channels;
    std::uint64_t frames;
    std::size_t cut_of, cut_in;  // the cut at cut_of / cut_in of the bytes
    // Frames of the cut file as ffmpeg 5.1 decodes them (`ffmpeg -i cut -f f32le -` bytes / 4
    // per channel): 0 where it reads nothing, as the decoders here once refused the file.
    std::uint64_t independent;
  } rows[] = {
      {"mono, one page of sound, cut in half", 44100, 1, 220'500, 1, 2, 0},
      {"stereo cut at 1/4", 48000, 2, 480'000, 1, 4, 47'680},
      {"stereo cut in half", 48000, 2, 480'000, 2, 4, 195'136},
      {"stereo cut at 3/4", 48000, 2, 480'000, 3, 4, 342'592},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = testing::sound_file(SF_FORMAT_OGG | SF_FORMAT_VORBIS, row.rate, row.channels,
                                          testing::sine(row.rate, row.channels, row.frames));
    ASSERT_FALSE(file.empty());
    const auto whole = decode_sound(file, "ogg", default_stream_above_bytes);
    ASSERT_TRUE(whole) << whole.error().text;
    // The complete file must give back exactly the frames written, since its samples serve as the
    // reference for the cut one below.
    ASSERT_EQ(whole->frames(), row.frames);
    // The cut falls at a share of the bytes, in general in the middle of a page. The page
    // boundaries on either side of it yield the lower and the upper bound for the frame count.
    const std::size_t cut_at = file.size() * row.cut_of / row.cut_in;
    const auto cut_file = [&](std::size_t n) {
      return std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    };

    const auto before = decode_sound(cut_file(ogg_page_boundary(file, cut_at, false)), "ogg",
                                     default_stream_above_bytes);
    // All the sound of the mono file sits in one page, so cutting before that page leaves the
    // headers and no audio.
    if (row.independent == 0) {
      ASSERT_FALSE(before);
      EXPECT_EQ(before.error().text, "the file contains no decodable audio");
    } else {
      ASSERT_TRUE(before) << before.error().text;
      EXPECT_EQ(before->frames(), row.independent);
    }
    // This file includes the whole page the cut went through, so it holds every packet the cut
    // file can contain.
    const auto through = decode_sound(cut_file(ogg_page_boundary(file, cut_at, true)), "ogg",
                                      default_stream_above_bytes);
    ASSERT_TRUE(through) << through.error().text;

    const auto cut = cut_file(cut_at);
    const auto decoded = decode_sound(cut, "ogg", default_stream_above_bytes);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->sample_rate, static_cast<std::uint32_t>(row.rate));
    EXPECT_EQ(decoded->channels, row.channels);
    // Strictly more than the whole pages give: equality would mean that the packets of the damaged
    // page were dropped. For the mono row it demands more than 0 frames.
    EXPECT_GT(decoded->frames(), row.independent);
    EXPECT_LE(decoded->frames(), through->frames());
    // std::equal reads as many samples from `whole` as `decoded` has, so the length must be
    // checked before the comparison.
    ASSERT_LE(decoded->samples.size(), whole->samples.size());
    // Exact equality is right here, as the same packets go through the same decoder; a gap or a
    // shift at the cut would show.
    EXPECT_TRUE(
        std::equal(decoded->samples.begin(), decoded->samples.end(), whole->samples.begin()));

    std::uint64_t probed = 0;
    ASSERT_TRUE(
        probe_sound(cut, "ogg",
                    [&](std::uint32_t, std::uint16_t, std::span<const float>, std::uint64_t so_far,
                        std::uint64_t) -> std::expected<void, AudioError> {
                      probed = so_far;
                      return {};
                    }));
    EXPECT_EQ(probed, decoded->frames());
    // Importing has to report the shortened length, not a length worked out from the complete
    // file.
    const auto info = import_sound_info(cut, "ogg");
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_EQ(std::get<core::AssetKind::Audio>(info->type).frames, decoded->frames());
  }
}

TEST(SoundDecoding, DecodingDepthIsRaisedInsideTheDecoders) {
  std::uint32_t inside = 0;
  const auto decoders = testing::scripted({.packets = {ScriptedPacket{}}});
  ASSERT_TRUE(probe_sound(
      some_bytes, "x",
      [&](auto...) -> std::expected<void, AudioError> {
        // The sink runs while the decoder is active, so the depth read here is 1; it is back at 0
        // once the probe has returned.
        inside = audio_tls_slot();
        return {};
      },
      decoders));
  EXPECT_EQ(inside, 1u);
  EXPECT_EQ(audio_tls_slot(), 0u);
  // A sink's own refusal comes back unchanged.
  const auto refuse = [](auto...) -> std::expected<void, AudioError> {
    return std::unexpected(AudioError::cancelled("stop here"));
  };
  EXPECT_EQ(probe_sound(some_bytes, "x", refuse, decoders).error(),
            AudioError::cancelled("stop here"));
}

TEST(SoundDecoding, MemoryLimitUpFrontAndWhileDecoding) {
  using Track = AudioDecoder::Track;
  // 135,360,000 frames of 2 channels at 4 bytes are 1,082,880,000 bytes, a little over the limit
  // of 1,073,741,824. Rounded to one decimal that is 1.0 GB, and the text therefore says "more
  // than 1 GB".
  const std::uint64_t minutes_47 = 47ull * 60 * 48000;
  const std::string refusal_47 =
      std::string(
          "the sound would take more than 1 GB of memory once decoded (0 h 47 min of 2-channel 48000 Hz "
          "audio), and Velmora Zizuvora decodes at most 1 GB per sound (about 46 minutes of 48 kHz stereo).") +
      tail;
  // The script holds a single tiny packet, so the refusal can come from the declared length alone,
  // before any samples are collected.
  const auto declared =
      testing::scripted({.track = Track{.sample_rate = 48000, .channels = 2, .frames = minutes_47},
                         .packets = {ScriptedPacket{}}});
  EXPECT_EQ(decode_sound(some_bytes, "x", default_stream_above_bytes, declared).error().text,
            refusal_47);
  // The probe holds nothing, so only the file-size bound applies to it.
  EXPECT_EQ(probe_sound(some_bytes, "x", {}, declared).error().kind, AudioError::Kind::TooLarge);

  // Plain PCM is estimated from the data's length as well: 12 bytes of 16-bit stereo is 3 frames.
  const auto pcm = testing::scripted({.track = Track{.sample_rate = 48000,
                                                     .channels = 2,
                                                     .frames = minutes_47,
                                                     .plain_pcm = true,
                                                     .bits_per_sample = 16},
                                      .packets = {ScriptedPacket{}}});
  // The declared 47 minutes would be refused as above, but the estimate from the data is smaller
  // and wins, so an exaggerated header does not block a small file.
  EXPECT_TRUE(decode_sound(some_bytes, "x", default_stream_above_bytes, pcm));

  // Without a declared length the decode stops once the samples pass the limit.
  ScriptedPacket three;
  three.samples = {0.1f, 0.2f, 0.3f};
  const auto undeclared = testing::scripted({.packets = {ScriptedPacket{}, three}});
  // A default packet carries one mono sample and `three` adds three more: 4 samples × 4 bytes = 16
  // bytes. A limit of 16 is still met and 15 is exceeded, so the bound itself is allowed.
  EXPECT_TRUE(decode_sound(some_bytes, "x", 16, undeclared));
  const auto stopped = decode_sound(some_bytes, "x", 15, undeclared);
  ASSERT_FALSE(stopped);
  // Arguments are rate, channels, frames decoded so far and the limit; the decode reports the very
  // error that check_sound_size gives for 4 frames.
  EXPECT_EQ(stopped.error(), check_sound_size(48000, 1, 4, 15).error());
  EXPECT_TRUE(stopped.error().text.starts_with(
      "the sound takes more than 0.0 MB of memory once decoded (decoding stopped "
      "after 0 h 00 min of 1-channel 48000 Hz audio)"));
}

TEST(SoundDecoding, LimitTexts) {
  const std::uint64_t gib = 1073741824;
  // sound_memory_error judges a length known beforehand ("would take"), check_sound_size one
  // reached while decoding ("takes more than"). Two hours of 48 kHz stereo are 345,600,000 frames
  // × 8 bytes, or 2.6 GB in units of 1,073,741,824 bytes. The stopped decode is one frame past 1
  // GB: 134,217,729 frames at 44,100 Hz last 50.7 minutes, shown as 50. A size exactly at the
  // limit passes, and so does a length of exactly 6 hours.
  const struct {
    const char* name;
    std::expected<void, AudioError> got;
    std::string expected;
  } rows[] = {
      {"1.5 GB limit", sound_memory_error(48000, 2, 2ull * 3600 * 48000, gib * 3 / 2),
       std::string(
           "the sound would take 2.6 GB of memory once decoded (2 h 00 min of 2-channel 48000 Hz audio), "
           "and Velmora Zizuvora decodes at most 1.5 GB per sound (about 69 minutes of 48 kHz stereo).") +
           tail},
      {"4 GB limit", sound_memory_error(48000, 2, 5ull * 3600 * 48000, 4 * gib),
       std::string(
           "the sound would take 6.4 GB of memory once decoded (5 h 00 min of 2-channel 48000 Hz audio), "
           "and Velmora Zizuvora decodes at most 4 GB per sound (about 3 hours of 48 kHz stereo).") +
           tail},
      {"stopped decode", check_sound_size(44100, 2, 134217729, gib),
       std::string(
           "the sound takes more than 1 GB of memory once decoded (decoding stopped after 0 h 50 min of "
           "2-channel 44100 Hz audio), and Velmora Zizuvora decodes at most 1 GB per sound (about 46 minutes "
           "of 48 kHz stereo).") +
           tail},
      {"exactly 6 hours", check_sound_size(1000, 1, 1000ull * 21600, no_memory_limit), ""},
      {"one frame more", check_sound_size(1000, 1, 1000ull * 21600 + 1, no_memory_limit),
       "audio longer than 6 hours is not supported"},
      {"at the limit", sound_memory_error(48000, 2, gib / 8, gib), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got ? std::string() : row.got.error().text, row.expected);
    // The memory refusals begin with these words and share one kind; the duration refusal begins
    // differently and its kind is not checked here.
    if (row.expected.starts_with("the sound")) {
      ASSERT_FALSE(row.got);
      EXPECT_EQ(row.got.error().kind, AudioError::Kind::TooLarge);
    }
  }
  // 441,000 frames × 2 channels × 4 bytes are 3,528,000 bytes, or 3.4 MB of 1,048,576 bytes each.
  // The ten seconds show as 0 minutes and the 1000-byte file as 0.0 MB.
  EXPECT_EQ(
      format_sound_size(44100, 2, 441000, 1000).text,
      "the sound would take 3.4 MB of memory once decoded (0 h 00 min of 2-channel 44100 Hz audio) from a file "
      "of only 0.0 MB: far more than real audio expands, so the file is probably damaged or built to exhaust "
      "memory or disk space. If it is real, convert it to fewer channels or a lower sample rate (48 kHz stereo, "
      "for example) and import it again");
  EXPECT_EQ(format_sound_size(44100, 2, 441000, 1000).kind, AudioError::Kind::TooLarge);
  // Durations are cut to whole minutes: 7 minutes and 47,999 frames is still "07".
  EXPECT_EQ(duration_text(7 * 60 * 48000 + 47999, 48000), "0 h 07 min");
  EXPECT_EQ(limit_size_text(0), "0 GB");
  EXPECT_EQ(size_text(512 * 1048576ull), "512.0 MB");
}

TEST(SoundDecoding, ProbeRefusesImplausibleExpansion) {
  using Track = AudioDecoder::Track;
  const std::uint64_t size = some_bytes.size();
  // One second of mono takes 192,000 bytes as floats, 16,000 times the 12 bytes of the file. The
  // script has no packets, so the declared length alone must trigger the refusal.
  const auto declared = testing::scripted(
      {.track = Track{.sample_rate = 48000, .channels = 1, .frames = 48000}, .packets = {}});
  EXPECT_EQ(probe_sound(some_bytes, "x", {}, declared).error(),
            format_sound_size(48000, 1, 48000, size));
  // A declared length past 6 hours names the duration, never the expansion.
  const auto ten_hours = testing::scripted(
      {.track = Track{.sample_rate = 48000, .channels = 1, .frames = 48000ull * 36000}});
  EXPECT_EQ(probe_sound(some_bytes, "x", {}, ten_hours).error().text,
            "audio longer than 6 hours is not supported");
  // Without a declared length the decoded total is checked after every buffer.
  ScriptedPacket big;
  // 12 × 64 + 1 = 769 mono samples, or 3,076 bytes: one sample more than 256 decoded bytes for
  // each byte of the file.
  big.samples.assign(size * 64 + 1, 0.0f);
  const auto undeclared = testing::scripted({.packets = {big}});
  EXPECT_EQ(probe_sound(some_bytes, "x", {}, undeclared).error(),
            format_sound_size(48000, 1, size * 64 + 1, size));
}

TEST(SoundDecoding, ImportOfALongSoundMeasuresItByProbing) {
  // 22,050 stereo frames need 176,400 bytes as floats, so with this limit decoding into memory is
  // refused, while importing must still succeed with the exact length.
  const EnvVar limit(stream_above_bytes_env, "1000");
  const auto bytes = testing::wav16(44100, 2, testing::sine(44100, 2, 22050));
  EXPECT_EQ(decode_sound(bytes, "wav", stream_above_bytes()).error().kind,
            AudioError::Kind::TooLarge);
  const auto info = import_sound_info(bytes, "wav");
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(std::get<core::AssetKind::Audio>(info->type),
            (core::AssetKind::Audio{44100, 2, 22050}));
}

TEST(SoundDecoding, StreamThresholdFromTheEnvironment) {
  // An accepted value is plain decimal digits with an optional plus sign that fits in 64 bits.
  // Anything else, such as a unit, a space, a minus sign or a number too large, falls back to the
  // default of 1,073,741,824 and is not clamped. A 0 is a valid setting and differs from an unset
  // variable.
  const struct {
    std::optional<std::string> value;
    std::uint64_t expected;
  } rows[] = {
      {std::nullopt, 1073741824},
      {"+2048", 2048},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"2 GB", 1073741824},
      {"-1", 1073741824},
      {"+", 1073741824},
      {"-", 1073741824},
      {"", 1073741824},
      {" 5", 1073741824},
      {"1_000", 1073741824},
      {"99999999999999999999", 1073741824},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("(unset)"));
    const EnvVar env(stream_above_bytes_env, row.value);
    EXPECT_EQ(stream_above_bytes(), row.expected);
  }
}

TEST(SoundDecoding, CacheFallbackFolderIsPerUser) {
  {
    // The inner block ends this guard before the next one for the same variable is made, so the
    // two settings do not nest.
    const EnvVar xdg("XDG_CACHE_HOME", "/srv/cache");
    EXPECT_EQ(audio_cache_fallback_dir(),
              std::filesystem::path("/srv/cache/velmora-zizuvora-audio-cache"));
  }
  // A relative path is not used, since it would depend on the working directory; the folder below
  // HOME takes its place.
  const EnvVar xdg("XDG_CACHE_HOME", "relative/cache");
  const EnvVar home("HOME", "/home/someone");
  EXPECT_EQ(audio_cache_fallback_dir(),
            std::filesystem::path("/home/someone/.cache/velmora-zizuvora-audio-cache"));
}

}  // namespace
}  // namespace kinu::audio
