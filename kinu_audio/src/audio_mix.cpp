// Building mixes from the audio layers and mixing them, in-memory clips with linear
// interpolation to 48 kHz and streamed clips from the disk cache.
#include "audio_mix.hpp"

#include <algorithm>
#include <cmath>

#include "stream/read.hpp"

namespace kinu::audio {

namespace {

using u128 = unsigned __int128;

// Caps the sum at UINT64_MAX. A wrapped sum would put a very long clip's end below its start, and
// mix_into would skip the clip.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// The clip's gain at mix frame t, with its fades: the first fade-in and last fade-out frames are
// silent.
float gain_at(const MixClip& clip, std::uint64_t t) {
  float g = clip.gain;
  // t must not lie before the clip's start, or this unsigned difference wraps. With a fade-in of 4
  // the factors are 0, 0.25, 0.5 and 0.75, then full gain from e = 4; a fade-in of 0 never reaches
  // the division.
  const std::uint64_t e = t - clip.start;
  if (e < clip.fade_in) g *= static_cast<float>(e) / static_cast<float>(clip.fade_in);
  if (clip.fade_out > 0) {
    // r counts the frames left, including this one. With a fade-out of 4 the last four factors are
    // 0.75, 0.5, 0.25 and 0. The lower bound of 1 keeps r - 1 from wrapping.
    const std::uint64_t r = std::max<std::uint64_t>(saturating_add(clip.start, clip.length) - t, 1);
    if (r <= clip.fade_out) g *= static_cast<float>(r - 1) / static_cast<float>(clip.fade_out);
  }
  return g;
}

// Adds mix frames a to b - 1 to `out`, whose first pair is mix frame `first`; a must be at or
// after both `first` and the clip's start.
void mix_memory_clip(const MixClip& clip, const DecodedSound& sound, std::uint64_t first,
                     std::uint64_t a, std::uint64_t b, std::span<float> out) {
  const u128 rate = sound.sample_rate;
  const u128 c = std::max<std::uint16_t>(sound.channels, 1);
  const std::vector<float>& s = sound.samples;
  // Reads past the end give 0, so a clip longer than its sound goes on in silence and the last
  // source frame interpolates towards it.
  const auto sample = [&](u128 k) { return k < s.size() ? s[static_cast<std::size_t>(k)] : 0.0f; };
  for (std::uint64_t t = a; t < b; ++t) {
    // The offset counts 48 kHz frames, so it is added before scaling to the source rate. Three
    // frames into a 44100 Hz sound, p is 132300, which gives source frame 2 and weight 36300 /
    // 48000, about 0.756. The 128-bit type holds sum and product without overflow.
    const u128 p = (u128{t - clip.start} + clip.src_offset) * rate;
    const u128 i = p / mix_rate_hz;
    const float f = static_cast<float>(static_cast<std::uint64_t>(p % mix_rate_hz)) /
                    static_cast<float>(mix_rate_hz);
    float left = 0.0f;
    float right = 0.0f;
    if (c == 1) {
      left = right = sample(i + 1) * f + (1.0f - f) * sample(i);
    } else {
      // Of a sound with more than two channels only the first two are heard.
      left = sample((i + 1) * c) * f + sample(i * c) * (1.0f - f);
      right = sample((i + 1) * c + 1) * f + sample(i * c + 1) * (1.0f - f);
    }
    const float g = gain_at(clip, t);
    out[2 * (t - first)] += left * g;
    out[2 * (t - first) + 1] += right * g;
  }
}

}  // namespace

BuiltMix build_mix(const core::Document& doc, SoundCache& cache) {
  auto mix = std::make_shared<Mix>();
  BuiltMix built;
  const auto& layers = doc.root.layers;
  // Muting is not looked at here: a layer both solo and muted is silent itself and still silences
  // the layers that are not solo.
  const bool any_solo = std::any_of(layers.begin(), layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Audio && l->solo;
  });
  for (const auto& layer : layers) {
    if (layer->kind != core::LayerKind::Audio || layer->muted || (any_solo && !layer->solo))
      continue;
    for (const core::AudioClip& clip : layer->clips) {
      if (clip.muted) continue;
      auto sound = cache.sound_for_asset(doc, clip.asset);
      if (!sound) {
        if (std::find(built.errors.begin(), built.errors.end(), sound.error().text) ==
            built.errors.end()) {
          built.errors.push_back(sound.error().text);
        }
        continue;
      }
      // Decibels become a linear factor once here: -20 dB gives 0.1.
      mix->clips.push_back(MixClip{std::move(*sound), clip.start, clip.src_offset, clip.length,
                                   clip.fade_in, clip.fade_out,
                                   std::pow(10.0f, clip.gain_db / 20.0f)});
    }
  }
  built.mix = std::move(mix);
  return built;
}

void mix_into(const Mix& mix, std::uint64_t first, std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  const std::uint64_t frames = out.size() / 2;
  const std::uint64_t span_end = saturating_add(first, frames);
  for (const MixClip& clip : mix.clips) {
    const std::uint64_t a = std::max(clip.start, first);
    const std::uint64_t b = std::min(saturating_add(clip.start, clip.length), span_end);
    // Skips clips that share no frame with the span, empty ones included. For first = 1000 and 480
    // frames, a clip at 1200 of length 100 gives a = 1200 and b = 1300, so it fills values 400 to
    // 599.
    if (a >= b) continue;
    if (std::holds_alternative<SharedStreamed>(clip.sound)) {
      mix_streamed_clip(clip, a, out.subspan(2 * (a - first), 2 * (b - a)));
      continue;
    }
    const auto& sound = std::get<SharedDecoded>(clip.sound);
    if (sound) mix_memory_clip(clip, *sound, first, a, b, out);
  }
  // Clamping waits until every clip is added: 0.8 + 0.7 - 0.6 must give 0.9, not the 0.4 left by
  // clamping after each clip.
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void mix_streamed_clip(const MixClip& clip, std::uint64_t first, std::span<float> out) {
  const auto* streamed = std::get_if<SharedStreamed>(&clip.sound);
  if (streamed == nullptr || !*streamed) return;
  const StreamedSound& sound = **streamed;
  const std::uint16_t c = sound.channels == 1 ? 1 : 2;
  const std::uint64_t m = out.size() / 2;
  // One buffer per thread, grown to the largest span it has mixed, so the device callback
  // does not allocate while it plays.
  thread_local std::vector<float> buffer;
  buffer.resize(m * c);
  // Source frames are taken one for one, with no resampling; `first` must not lie before the
  // clip's start.
  const u128 source = u128{first - clip.start} + clip.src_offset;
  if (source < UINT64_MAX) {
    read_streamed(sound, static_cast<std::uint64_t>(source), buffer);
  } else {
    // The buffer still holds what this thread mixed last, so it has to be cleared when nothing is
    // read.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
  }
  for (std::uint64_t j = 0; j < m; ++j) {
    const float g = gain_at(clip, first + j);
    const float left = buffer[c == 1 ? j : 2 * j];
    const float right = buffer[c == 1 ? j : 2 * j + 1];
    out[2 * j] += g * left;
    out[2 * j + 1] += g * right;
  }
}

}  // namespace kinu::audio
