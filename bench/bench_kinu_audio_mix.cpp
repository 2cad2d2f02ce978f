// Mixing one second of sixteen overlapping clips in device-sized blocks; the realtime factor is
// seconds of sound per second of work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "audio_mix.hpp"

namespace {

using namespace kinu::audio;

constexpr std::uint64_t block_frames = 1024;

SharedMix sixteen_clips() {
  auto mix = std::make_shared<Mix>();
  for (int c = 0; c < 16; ++c) {
    // Three seconds of interleaved stereo at 44100 Hz, 264,600 floats for each clip.
    std::vector<float> samples(44100 * 3 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The integer division i / 2 gives both channels of a frame the same value. Tones run from
      // 200 to 755 Hz, and sixteen peaks of 0.05 sum to at most 0.8.
      samples[i] = static_cast<float>(
          0.05 * std::sin(2 * std::numbers::pi * (200 + 37 * c) * (i / 2) / 44100.0));
    }
    auto sound = std::make_shared<const DecodedSound>(DecodedSound{std::move(samples), 44100, 2});
    // The last value falls by one decibel per clip, from 1.0 down to about 0.18.
    mix->clips.push_back(MixClip{sound, static_cast<std::uint64_t>(c) * 100,
                                 static_cast<std::uint64_t>(c) * 1000, 48000 * 2, 4800, 4800,
                                 std::pow(10.0f, -static_cast<float>(c) / 20.0f)});
  }
  return mix;
}

void BM_MixSixteenClipsForOneSecond(benchmark::State& state) {
  const auto mix = sixteen_clips();
  std::vector<float> block(block_frames * 2);
  for (auto _ : state) {
    // 48000 is no multiple of 1024, so 47 blocks run, 48,128 frames in all.
    for (std::uint64_t first = 2000; first < 2000 + 48000; first += block_frames) {
      mix_into(*mix, first, block);
      benchmark::DoNotOptimize(block.data());
    }
  }
  // An iteration mixes about one second of sound, so iterations per second is the factor: 2 ms
  // each gives 500.
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSixteenClipsForOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
