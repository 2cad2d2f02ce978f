// Sound files: the whole decode under a memory limit and the probe's walk, with the extension
// the file's first bytes suggest (an import chooses by extension; the content may be anything).
#include <cstring>
#include <string_view>

#include "audio_decode.hpp"
#include "harness.hpp"

namespace kinu::fuzz {

namespace {

constexpr std::uint64_t decode_memory_limit_bytes = 64 * 1024 * 1024;

std::string_view extension_for(std::span<const std::uint8_t> b) {
  const auto starts = [&](const char* magic) {
    return b.size() >= std::strlen(magic) && std::memcmp(b.data(), magic, std::strlen(magic)) == 0;
  };
  if (starts("RIFF")) return "wav";
  if (starts("fLaC")) return "flac";
  if (starts("OggS")) return "ogg";
  return "mp3";
}

}  // namespace

void fuzz_one(std::span<const std::uint8_t> input) {
  const std::string_view ext = extension_for(input);
  static_cast<void>(audio::decode_sound(input, ext, decode_memory_limit_bytes));
  const audio::SoundSink ignore =
      [](std::uint32_t, std::uint16_t, std::span<const float>, std::uint64_t,
         std::uint64_t) -> std::expected<void, audio::AudioError> { return {}; };
  static_cast<void>(audio::probe_sound(input, ext, ignore));
}

}  // namespace kinu::fuzz
