// WAV mixdown: a span of a mix written as a 48 kHz stereo 16-bit PCM WAV file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "audio_error.hpp"
#include "audio_mix.hpp"

namespace kinu::audio {

inline constexpr std::uint64_t mixdown_chunk_frames = 4800;
// The RIFF sizes are 32-bit: the data of a longer mixdown could not be described.
inline constexpr std::uint64_t max_mixdown_frames = (std::uint64_t{UINT32_MAX} - 36) / 4;

// Writes frames start … start + length − 1 of the mix to `path`, replacing any file there.
// Callers that must not leave a partial file under the user's name pass a temporary path.
std::expected<void, AudioError> mixdown_wav(const Mix& mix, std::uint64_t start,
                                            std::uint64_t length,
                                            const std::filesystem::path& path);

// A mix value as the mixdown writes it: round(v × 32768), halves away from zero, clamped.
std::int16_t mixdown_sample(float v);

}  // namespace kinu::audio
