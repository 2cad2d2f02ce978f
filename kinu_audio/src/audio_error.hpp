// The error of decoding, caching, mixing down and playing sounds: a kind that callers decide by,
// and the sentence the user reads, which ends without a full stop.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kinu::audio {

struct AudioError {
  // Unsupported: a file the decoders cannot read, or a sound past the rate, channel or length
  //   limits. TooLarge: a sound whose decoded size passes the memory limit, or is implausible for
  //   its file; one above the memory threshold is streamed from the disk cache instead. Missing:
  //   the asset, or its file, is not there. Io: the system refused the disk cache, a file being
  //   written or the output device. Preparing: a long sound still being prepared for playback.
  //   Cancelled: a preparation stopped because it was told to.
  enum class Kind : std::uint8_t { Unsupported, TooLarge, Missing, Io, Preparing, Cancelled };

  Kind kind = Kind::Unsupported;
  std::string text;

  static AudioError unsupported(std::string sentence) {
    return {Kind::Unsupported, std::move(sentence)};
  }
  static AudioError too_large(std::string sentence) {
    return {Kind::TooLarge, std::move(sentence)};
  }
  static AudioError missing(std::string sentence) { return {Kind::Missing, std::move(sentence)}; }
  static AudioError io(std::string sentence) { return {Kind::Io, std::move(sentence)}; }
  static AudioError preparing(std::string sentence) {
    return {Kind::Preparing, std::move(sentence)};
  }
  static AudioError cancelled(std::string sentence) {
    return {Kind::Cancelled, std::move(sentence)};
  }

  bool operator==(const AudioError&) const = default;
};

}  // namespace kinu::audio
