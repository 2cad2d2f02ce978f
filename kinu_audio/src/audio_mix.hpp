// Mix building and mixing: the audio layers of a document's main timeline as a flat clip list,
// mixed into 48 kHz stereo at any position.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio_cache.hpp"
#include "model.hpp"

namespace kinu::audio {

inline constexpr std::uint32_t mix_rate_hz = 48'000;
inline constexpr std::uint16_t mix_channels = 2;

// One clip of a mix; positions and lengths in 48 kHz frames, the gain linear.
struct MixClip {
  Sound sound;
  std::uint64_t start = 0;
  std::uint64_t src_offset = 0;
  std::uint64_t length = 0;
  std::uint64_t fade_in = 0;
  std::uint64_t fade_out = 0;
  float gain = 1.0f;
};

// The clips in layer order and, within a layer, in clip order; never changed once built, so it
// is shared between the GUI thread, the device callback and export threads.
struct Mix {
  std::vector<MixClip> clips;
};

using SharedMix = std::shared_ptr<const Mix>;

struct BuiltMix {
  SharedMix mix;
  std::vector<std::string> errors;  // each text once, in the order first met
};

// Solo layers only when any layer is solo; muted layers and clips are left out; a clip whose
// sound cannot be had is left out and its text listed.
BuiltMix build_mix(const core::Document& doc, SoundCache& cache);

// Fills `out` with frames first … first + ⌊size / 2⌋ − 1 of the mix, interleaved left, right,
// clamped to −1 … 1.
void mix_into(const Mix& mix, std::uint64_t first, std::span<float> out);

// Adds a streamed clip's frames from `first` on into `out` (two values per frame); does nothing
// for a clip in memory.
void mix_streamed_clip(const MixClip& clip, std::uint64_t first, std::span<float> out);

}  // namespace kinu::audio
