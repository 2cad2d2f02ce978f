// The windowed-sinc resampler that brings long sounds to the 48 kHz rate of the disk cache.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kinu::audio {

// Rows of the coefficient table: one per 1/512 of an input frame, both ends included.
inline constexpr std::uint32_t resampler_phases = 512;

// One conversion from `in_rate` to `out_rate` of `channels` interleaved channels. Output frame n
// is centred on input position n × in_rate / out_rate, so the output is not delayed.
struct Resampler {
  std::uint32_t in_rate = 1;
  std::uint32_t out_rate = 1;
  std::uint16_t channels = 1;
  std::uint64_t half = 0;    // taps on each side of the output position
  std::vector<float> table;  // (resampler_phases + 1) rows of 2·half coefficients
  std::vector<float> input;  // interleaved input frames not yet consumed
  std::uint64_t base = 0;    // the index in the sound of the first frame in `input`
  std::uint64_t total_in = 0;
  std::uint64_t produced = 0;
  std::vector<float> output;  // reused by every call
  bool passthrough = false;   // equal rates: frames are copied unchanged
};

// Rates of 0 count as 1; the low-pass cut-off is 0.95 of the lower of the two Nyquist rates.
Resampler resampler_new(std::uint32_t in_rate, std::uint32_t out_rate, std::uint16_t channels);
// Feeds interleaved input frames; returns the output frames that became complete, valid until
// the next call.
std::span<const float> resampler_process(Resampler& r, std::span<const float> input);
// The output step (named for the cache writer it serves): produces what the input so far completes;
// with `end_of_input`, every remaining frame up to ⌈out_rate × total_in / in_rate⌉, reading zeros
// past the end of the input.
std::span<const float> pcm_writer_finish(Resampler& r, bool end_of_input);

}  // namespace kinu::audio
