// The windowed-sinc resampler: a Blackman-windowed sinc table of 513 phases and the output step.
#include "stream/resample.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace kinu::audio {

namespace {

using u128 = unsigned __int128;

// Puts the cut-off a little below the lower of the two Nyquist limits, leaving the filter room to
// fall off.
constexpr double passband = 0.95;
// Zero crossings of the sinc on each side, at the cut-off.
constexpr double sinc_zero_crossings = 12.0;
// Below this distance sin(arg)/arg would approach 0/0, so its limit 1 is used.
constexpr double sinc_centre_epsilon = 1e-12;

// Σ input[first + k][channel] × row[k] over the 2·half taps, reading zeros outside the frames
// held (before the sound, already dropped, or not yet received).
void convolve(const Resampler& r, std::int64_t first, const float* row, float* out_frame) {
  const std::uint64_t taps = 2 * r.half;
  const std::uint16_t ch = r.channels;
  const std::uint64_t held = r.input.size() / ch;
  // The sign is tested before the cast, since a negative start would turn into a huge unsigned
  // number.
  const bool inside = first >= 0 && static_cast<std::uint64_t>(first) >= r.base &&
                      static_cast<std::uint64_t>(first) + taps <= r.base + held;
  // With the whole window in memory, the taps need no range check; this is the usual case away
  // from the sound's ends.
  if (inside) {
    const float* in = r.input.data() + (static_cast<std::uint64_t>(first) - r.base) * ch;
    if (ch == 2) {
      float left = 0.0f;
      float right = 0.0f;
      for (std::uint64_t k = 0; k < taps; ++k) {
        left += in[2 * k] * row[k];
        right += in[2 * k + 1] * row[k];
      }
      out_frame[0] = left;
      out_frame[1] = right;
      return;
    }
    for (std::uint16_t c = 0; c < ch; ++c) {
      float sum = 0.0f;
      for (std::uint64_t k = 0; k < taps; ++k) sum += in[k * ch + c] * row[k];
      out_frame[c] = sum;
    }
    return;
  }
  for (std::uint16_t c = 0; c < ch; ++c) {
    float sum = 0.0f;
    for (std::uint64_t k = 0; k < taps; ++k) {
      const std::int64_t j = first + static_cast<std::int64_t>(k);
      if (j < 0) continue;
      const auto frame = static_cast<std::uint64_t>(j);
      // Input indices are absolute, counted from the start of the sound; r.base is the index of
      // the first frame still held.
      if (frame < r.base || frame >= r.base + held) continue;
      sum += r.input[(frame - r.base) * ch + c] * row[k];
    }
    out_frame[c] = sum;
  }
}

// Appends each output frame whose window is covered by the input so far, then drops input that is
// no longer needed. With end_of_input the missing frames count as zeros and output stops at the
// length matching the whole input.
void produce(Resampler& r, bool end_of_input) {
  const u128 in_rate = r.in_rate;
  const u128 out_rate = r.out_rate;
  // Rounded up: 100 frames at 44100 Hz give 108.84 and so 109 at 48000 Hz. While input is still
  // coming, the limit is out of reach and the check in the loop ends it.
  const u128 target = end_of_input ? (out_rate * r.total_in + in_rate - 1) / in_rate : ~u128{0};
  const std::uint64_t taps = 2 * r.half;
  const std::uint16_t ch = r.channels;
  while (r.produced < target) {
    const u128 n = r.produced;
    // Output frame n lies at input position m + rem / out_rate. From 44100 to 48000 Hz, n = 2
    // gives 88200 / 48000, so m = 1 and rem = 40200. Integers keep the position free of drift.
    const u128 m = n * in_rate / out_rate;
    const u128 rem = n * in_rate - m * out_rate;
    // The window's last tap is frame m + half, which must already have arrived.
    if (!end_of_input && m + r.half >= r.total_in) break;
    // Rounds to the nearest phase. A remainder close to out_rate rounds up to resampler_phases
    // itself, which is why the table has one extra row.
    const auto phase =
        static_cast<std::uint64_t>((resampler_phases * rem + out_rate / 2) / out_rate);
    const float* row = r.table.data() + phase * taps;
    // Negative near the start of the sound, where convolve reads zeros.
    const std::int64_t first = static_cast<std::int64_t>(m) - static_cast<std::int64_t>(r.half) + 1;
    const std::size_t at = r.output.size();
    r.output.resize(at + ch);
    convolve(r, first, row, r.output.data() + at);
    ++r.produced;
  }
  // Frames the next output frame's window can no longer reach are dropped.
  const auto f = static_cast<std::uint64_t>(u128{r.produced} * in_rate / out_rate);
  const std::uint64_t keep = f > r.half ? f - r.half : 0;
  if (r.base < keep) {
    const std::uint64_t held = r.input.size() / ch;
    // The next window may start beyond the input received so far, so no more is dropped than is
    // held.
    const std::uint64_t drop = std::min(keep - r.base, held);
    r.input.erase(r.input.begin(), r.input.begin() + static_cast<std::ptrdiff_t>(drop * ch));
    r.base += drop;
  }
}

}  // namespace

Resampler resampler_new(std::uint32_t in_rate, std::uint32_t out_rate, std::uint16_t channels) {
  Resampler r;
  // A floor of 1 for rates and channels avoids dividing by zero later.
  r.in_rate = std::max<std::uint32_t>(in_rate, 1);
  r.out_rate = std::max<std::uint32_t>(out_rate, 1);
  r.channels = std::max<std::uint16_t>(channels, 1);
  r.passthrough = r.in_rate == r.out_rate;
  // Relative to the input's Nyquist limit. From 96000 to 48000 Hz it is 0.475, giving half = 26
  // and 52 taps; when upsampling it is 0.95, giving 13 and 26.
  const double cutoff = r.in_rate > r.out_rate ? passband * r.out_rate / r.in_rate : passband;
  r.half = static_cast<std::uint64_t>(std::ceil(sinc_zero_crossings / cutoff));
  const std::uint64_t taps = 2 * r.half;
  const double half = static_cast<double>(r.half);
  r.table.resize((resampler_phases + 1) * taps);
  std::vector<double> row(taps);
  for (std::uint32_t p = 0; p <= resampler_phases; ++p) {
    double sum = 0.0;
    for (std::uint64_t k = 0; k < taps; ++k) {
      // Signed distance from the output position to tap k; tap half - 1 is input frame m and lies
      // p / resampler_phases before it.
      const double x =
          static_cast<double>(k) - half + 1.0 - static_cast<double>(p) / resampler_phases;
      const double arg = std::numbers::pi * x * cutoff;
      const double sinc = std::abs(x) < sinc_centre_epsilon ? 1.0 : std::sin(arg) / arg;
      // The window falls to 0.42 - 0.5 + 0.08 = 0 at the edge, so the sinc ends without a step.
      const double window = std::abs(x) < half
                                ? 0.42 + 0.5 * std::cos(std::numbers::pi * x / half) +
                                      0.08 * std::cos(2.0 * std::numbers::pi * x / half)
                                : 0.0;
      row[k] = sinc * window;
      sum += row[k];
    }
    // Unit gain at every phase; the sum is divided in single precision as the table is stored.
    const auto norm = static_cast<float>(sum);
    for (std::uint64_t k = 0; k < taps; ++k)
      r.table[p * taps + k] = static_cast<float>(row[k]) / norm;
  }
  return r;
}

// Input must consist of whole interleaved frames. The returned span refers to r.output and is
// overwritten by the next call on the same resampler.
std::span<const float> resampler_process(Resampler& r, std::span<const float> input) {
  r.output.clear();
  if (r.passthrough) {
    r.output.assign(input.begin(), input.end());
    return r.output;
  }
  r.input.insert(r.input.end(), input.begin(), input.end());
  r.total_in += input.size() / r.channels;
  produce(r, false);
  return r.output;
}

std::span<const float> pcm_writer_finish(Resampler& r, bool end_of_input) {
  r.output.clear();
  assert(!r.passthrough && "a passthrough resampler has nothing held back to finish");
  // With true, this emits the tail that resampler_process held back for want of later frames.
  produce(r, end_of_input);
  return r.output;
}

}  // namespace kinu::audio
