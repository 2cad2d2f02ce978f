// A decoder backend that replays a script, for the refusals the platform's decoders never give.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_decode.hpp"

namespace kinu::audio::testing {

// Left at its defaults this is one good packet, a single mono frame of 0.25 at 48 kHz, so a test
// sets just the field it wants to go wrong.
struct ScriptedPacket {
  AudioDecoder::Packet::Kind kind = AudioDecoder::Packet::Kind::Audio;
  std::uint32_t rate = 48000;
  std::uint64_t channels = 1;
  std::vector<float> samples = {0.25f};
  std::string error;
  bool throws = false;  // the decoders fail badly on this packet
};

struct DecoderScript {
  std::optional<std::string> open_error;
  std::optional<AudioDecoder::Track> track = AudioDecoder::Track{};
  std::optional<std::string> codec_error;
  std::vector<ScriptedPacket> packets;
};

class ScriptedDecoder final : public AudioDecoder {
 public:
  explicit ScriptedDecoder(DecoderScript script) : script_(std::move(script)) {}

  std::expected<void, AudioError> open(std::span<const std::uint8_t>, std::string_view) override {
    if (script_.open_error) return std::unexpected(AudioError::unsupported(*script_.open_error));
    return {};
  }
  std::optional<Track> default_track() override { return script_.track; }
  std::expected<void, AudioError> create_codec() override {
    if (script_.codec_error) return std::unexpected(AudioError::unsupported(*script_.codec_error));
    return {};
  }
  Packet next_packet(std::vector<float>& samples) override {
    // Once the script has run out, next_ stays where it is and further calls go on giving a
    // default-built Packet, with the caller's samples left as they were.
    if (next_ == script_.packets.size()) return {};
    const ScriptedPacket& p = script_.packets[next_++];
    // The throw comes after next_ has moved on, so a caller that catches it and asks again gets
    // the packet after this one.
    if (p.throws) throw std::runtime_error("decoder crashed");
    samples = p.samples;
    return {p.kind, p.error, p.rate, p.channels};
  }

 private:
  DecoderScript script_;
  std::size_t next_ = 0;
};

inline DecoderFactory scripted(DecoderScript script) {
  // The lambda owns a copy of the script and copies it again for each decoder, so every decoder it
  // makes starts at the first packet.
  return [script] { return std::make_unique<ScriptedDecoder>(script); };
}

}  // namespace kinu::audio::testing
