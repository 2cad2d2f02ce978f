// The waveform of an audio clip as the frame grids draw it: one (low, high) pair per point of the
// clip's box, read from the peaks table of a long sound or sampled from a decoded one, and the
// status text shown instead when the sound cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio_cache.hpp"

namespace kinu::app::doc {

// At most this many samples are read per column of a decoded sound, whatever the zoom.
inline constexpr std::uint64_t waveform_samples_per_column = 64;

struct WaveColumn {
  float lo = 0;  // both start at 0, so silence still gives a tick
  float hi = 0;
};

// Columns `first` … `last` − 1 of a clip box `columns` points wide (at least 1) over the clip's
// source range (`src_offset`, `length` in samples at 48 kHz), into `out` (cleared first).
void clip_waveform_columns(const audio::Sound& sound, std::uint64_t src_offset,
                           std::uint64_t length, std::uint64_t columns, std::uint64_t first,
                           std::uint64_t last, std::vector<WaveColumn>& out);

// "preparing the long sound…" for a sound still being prepared, "missing audio" otherwise.
std::string_view waveform_status_text(const audio::AudioError& error);

}  // namespace kinu::app::doc
