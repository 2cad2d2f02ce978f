// Sampling an audio clip's waveform per column.
#include "doc/clip_waveform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_mix.hpp"

namespace kinu::app::doc {
namespace {

// The mixer's rate, which clip offsets and lengths count in.
constexpr double mixed_rate = audio::mix_rate_hz;
// A peaks table entry covers this many samples at 48 kHz.
constexpr std::uint64_t peak_block = 480;

// Reduces an audio clip to one low and high value per screen column. clip_waveform_columns
// converts the clip's range from the mixer's rate to the sound's own, then fills each column from
// the decoded samples or from a long sound's peaks table. saturate_u64 turns the computed
// positions into indexes: NaN and negative values become 0 and values too large become the
// maximum, since casting those directly is undefined in C++.
std::uint64_t saturate_u64(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

}  // namespace

void clip_waveform_columns(const audio::Sound& sound, std::uint64_t src_offset,
                           std::uint64_t length, std::uint64_t columns, std::uint64_t first,
                           std::uint64_t last, std::vector<WaveColumn>& out) {
  out.clear();
  const auto* decoded = std::get_if<audio::SharedDecoded>(&sound);
  const auto* streamed = std::get_if<audio::SharedStreamed>(&sound);
  const bool is_decoded = decoded != nullptr && *decoded != nullptr;
  // The variant can hold a null pointer of either type; `out` then stays empty.
  if (!is_decoded && (streamed == nullptr || *streamed == nullptr)) return;
  const double rate = is_decoded ? static_cast<double>((*decoded)->sample_rate) : mixed_rate;
  const std::uint64_t n = std::max<std::uint64_t>(columns, 1);
  // Source samples per column, at least 1. A clip of 48000 mixer samples over 100 columns is 480
  // each, which for a 44100 Hz sound is 441.
  const double m =
      std::max(static_cast<double>(length) / static_cast<double>(n) * rate / mixed_rate, 1.0);
  const double o = static_cast<double>(src_offset) * rate / mixed_rate;
  last = std::min(last, n);
  if (first >= last) return;
  out.reserve(last - first);
  for (std::uint64_t i = first; i < last; ++i) {
    // Computed from the index and not by adding up steps, so a partial redraw gives the same
    // columns as a full one.
    const double s0d = static_cast<double>(i) * m + o;
    const std::uint64_t s0 = saturate_u64(s0d);
    const std::uint64_t s1 = saturate_u64(s0d + m);
    // Makes the column at least one sample wide, without letting s0 + 1 wrap to 0 at the maximum.
    const std::uint64_t s_end =
        std::max(s1, s0 == std::numeric_limits<std::uint64_t>::max() ? s0 : s0 + 1);
    WaveColumn c;
    if (is_decoded) {
      const audio::DecodedSound& d = **decoded;
      const std::uint64_t frames = d.frames();
      const std::uint64_t h = s_end - s0;
      const std::uint64_t k = std::min(h, waveform_samples_per_column);
      for (std::uint64_t j = 0; j < k; ++j) {
        // Spreads the reads evenly: with h = 441 and k = 64, j = 1 reads 6 samples in and j = 63
        // reads 434 in. The product is taken in 128 bits because j * h can exceed 64.
        const std::uint64_t at =
            s0 + static_cast<std::uint64_t>(static_cast<unsigned __int128>(j) * h / k);
        // Past the end is silence.
        const float v = at < frames ? d.samples[at * d.channels] : 0.0f;
        c.lo = std::min(c.lo, v);
        c.hi = std::max(c.hi, v);
      }
    } else {
      const std::vector<audio::Peak>& peaks = (*streamed)->peaks;
      if (!peaks.empty()) {
        const std::uint64_t last_block = peaks.size() - 1;
        // s_end is exclusive, hence the − 1: samples 960 to 1439 read block 2 alone. A column past
        // the table runs no loop and stays at 0.
        const std::uint64_t b_end = std::min(last_block, (s_end - 1) / peak_block);
        for (std::uint64_t b = s0 / peak_block; b <= b_end; ++b) {
          c.lo = std::min(c.lo, peaks[b].min);
          c.hi = std::max(c.hi, peaks[b].max);
        }
      }
    }
    out.push_back(c);
  }
}

std::string_view waveform_status_text(const audio::AudioError& error) {
  return error.kind == audio::AudioError::Kind::Preparing ? "preparing the long sound\u2026"
                                                          : "missing audio";
}

}  // namespace kinu::app::doc
