// Decoding and resampling one minute of 44.1 kHz stereo, alone and as the disk cache prepares it;
// the realtime factor is seconds of sound per second of work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "audio_decode.hpp"
#include "stream/cache.hpp"
#include "stream/resample.hpp"

namespace {

using namespace kinu::audio;

// Both constants shape the WAV header and its sample count, and the length also feeds the realtime
// factor, so the three stay in step.
constexpr int source_rate = 44100;
constexpr int source_secs = 60;

// Appends the low `bytes` bytes of `v`, lowest first, as WAV requires: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00. `bytes` must not exceed 4, the width of `v`.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One minute of a two-tone 16-bit stereo WAV, written by hand.
const std::vector<std::uint8_t>& minute_wav() {
  // Built on the first call and shared by reference afterwards.
  static const std::vector<std::uint8_t> wav = [] {
    const std::uint32_t frames = source_rate * source_secs;
    // Two channels of 2 bytes make 4 bytes a frame: 2,646,000 frames give 10,584,000 bytes.
    const std::uint32_t data = frames * 4;
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples.
    put(b, 36 + data, 4);
    // Going through `std::string` leaves out the literal's terminating zero, which would shift
    // every later field.
    for (const char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, 2, 2);
    put(b, source_rate, 4);
    put(b, source_rate * 4, 4);
    put(b, 4, 2);
    put(b, 16, 2);
    for (const char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
    put(b, data, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / source_rate;
      // The cast passes through a signed type because converting a negative double straight to
      // unsigned is undefined.
      put(b,
          static_cast<std::uint16_t>(
              static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t))),
          2);
      put(b,
          static_cast<std::uint16_t>(
              static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 660 * t))),
          2);
    }
    return b;
  }();
  return wav;
}

// Call after the timing loop, when the iteration count is complete. The rate flag divides by
// measured time: 10 iterations of 60 seconds in 2 seconds report 300.
void set_realtime_factor(benchmark::State& state, double secs_of_sound) {
  state.counters["realtime_factor"] = benchmark::Counter(
      secs_of_sound * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeMinuteOfStereo44k(benchmark::State& state) {
  const auto& wav = minute_wav();
  for (auto _ : state) {
    auto sound = decode_sound(wav, "wav", default_stream_above_bytes);
    if (!sound) state.SkipWithError(sound.error().text.c_str());
    benchmark::DoNotOptimize(sound);
  }
  set_realtime_factor(state, source_secs);
}
BENCHMARK(BM_DecodeMinuteOfStereo44k)->Unit(benchmark::kMillisecond);

void BM_ResampleMinuteOfStereo44kTo48k(benchmark::State& state) {
  const auto sound = decode_sound(minute_wav(), "wav", default_stream_above_bytes);
  // Counted in interleaved samples, 4096 per channel; an even size keeps left and right pairs
  // together.
  const std::size_t packet = 4096 * 2;
  for (auto _ : state) {
    // Made anew each iteration so nothing carries over from the previous pass.
    Resampler r = resampler_new(source_rate, 48000, 2);
    std::size_t produced = 0;
    for (std::size_t at = 0; at < sound->samples.size(); at += packet) {
      const std::size_t n = std::min(packet, sound->samples.size() - at);
      produced += resampler_process(r, std::span(sound->samples).subspan(at, n)).size();
    }
    produced += pcm_writer_finish(r, true).size();
    benchmark::DoNotOptimize(produced);
  }
  set_realtime_factor(state, source_secs);
}
BENCHMARK(BM_ResampleMinuteOfStereo44kTo48k)->Unit(benchmark::kMillisecond);

// Decoding, resampling, quantising and writing the cache entry, as a long sound's preparation does.
void BM_PrepareCacheEntryForAMinute(benchmark::State& state) {
  // The process id keeps simultaneous runs out of each other's folders.
  const auto folder =
      std::filesystem::temp_directory_path() / ("kinu-audio-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    auto sound =
        prepare_stream_cache(minute_wav(), "wav", folder, "bench", [](auto...) { return true; });
    if (!sound) state.SkipWithError(sound.error().text.c_str());
    // Deleting the entry is kept off the clock, and leaves the next iteration to start without the
    // previous one's file.
    state.PauseTiming();
    std::filesystem::remove(folder / "bench.48k.pcm");
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
  set_realtime_factor(state, source_secs);
}
BENCHMARK(BM_PrepareCacheEntryForAMinute)->Unit(benchmark::kMillisecond);

}  // namespace
