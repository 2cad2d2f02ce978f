// Time positions: re-timing a timeline's frames for a new frame rate, and audio lengths in the
// 48 kHz sample frames that audio clips count in.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kinu::core {

// Audio clip positions, offsets and lengths count sample frames at this rate.
inline constexpr std::uint64_t clip_rate_hz = 48'000;

// A frame index or length n at the old rate moved to the new one so that it keeps its time:
// n × (new / old) rounded to nearest, halves up, computed exactly (saturating at the largest u64).
std::uint64_t rescaled_frame(std::uint64_t n, Fps old_rate, Fps new_rate);

// Moves every key, every instance's first frame and every length of one timeline's layers from
// the old rate to the new one (audio and folder layers, and empty layers, are left alone). The
// label names the timeline in refusals. Every mapping is checked first, so a refusal changes
// nothing. Layers, keys and instances are copied before they change while another holder shares
// them.
std::expected<void, std::string> rescale_spans(Fps new_rate, Fps old_rate, LayerList& layers,
                                               std::string_view timeline_label);

// The length of a sound in 48 kHz sample frames, floor(frames × 48000 / sample_rate); none when
// its sample rate is 0, which defines no length.
std::optional<std::uint64_t> audio_length(const AssetKind::Audio& audio);

// The length of every audio asset in 48 kHz sample frames, floor(frames × 48000 / sample_rate).
// Bitmaps, and sounds whose sample rate is 0 (which have no defined length), are not listed.
std::map<AssetId, std::uint64_t> audio_asset_lengths(const AssetMap& assets);

}  // namespace kinu::core
