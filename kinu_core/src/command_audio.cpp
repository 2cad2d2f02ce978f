// Audio clip commands: placing a whole sound on an audio layer, changing a clip, removing it.
// Positions and lengths count 48 kHz sample frames whatever the sound's own rate.
#include "command_exec.hpp"

#include "text.hpp"
#include "time.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

constexpr float gain_min_db = -96.0f;
constexpr float gain_max_db = 24.0f;
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return b > u64_max - a ? u64_max : a + b;
}

// The clip's position in its layer's list, or the not-found error "audio clip {id}".
std::expected<std::size_t, CoreError> clip_index(const Layer& layer, ClipId id) {
  const auto it = std::find_if(layer.clips.begin(), layer.clips.end(),
                               [id](const AudioClip& c) { return c.id == id; });
  if (it == layer.clips.end())
    return std::unexpected(CoreError::not_found("audio clip " + id_text(IdLetter::Clip, id.value)));
  return static_cast<std::size_t>(it - layer.clips.begin());
}

}  // namespace

Result run(Document& doc, const Command::AudioPlaceClip& k) {
  const auto asset = doc.asset(k.asset);
  if (!asset) return std::unexpected(asset.error());
  const auto* audio = std::get_if<AssetKind::Audio>(&(*asset)->kind.type);
  if (!audio) return refuse("Only audio assets can be placed on audio layers.");
  const auto length = audio_length(*audio);
  if (!length || audio->frames == 0) return refuse("The audio asset has no samples.");

  const auto found = find_layer(doc.root.layers, k.layer);
  if (!found) return std::unexpected(found.error());
  if ((*found)->kind != LayerKind::Audio) {
    return refuse("Layer " + single_quoted((*found)->name) +
                  " is not an audio layer. Create an audio layer first.");
  }

  // The id is taken once nothing can refuse any more, so a refusal leaves the counter alone.
  AudioClip clip;
  clip.id = ClipId{doc.next_id++};
  clip.asset = k.asset;
  clip.start = k.start;
  // A sound shorter than one 48 kHz frame still plays for one.
  clip.length = std::max<std::uint64_t>(*length, 1);
  (*find_layer_mut(doc.root.layers, k.layer))->clips.push_back(clip);
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(clip.id));
  return outcome;
}

Result run(Document& doc, const Command::AudioSetClip& k) {
  const auto lengths = audio_asset_lengths(doc.assets);
  const auto found = find_layer(doc.root.layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const auto index = clip_index(**found, k.clip);
  if (!index) return std::unexpected(index.error());

  // The change is worked out on a copy of the clip and stored only when every check passes.
  AudioClip clip = (*found)->clips[*index];
  // A clip of a missing or non-audio asset, or of a sound without a sample rate, has no end.
  const auto known = lengths.find(clip.asset);
  const std::uint64_t sound_length = known == lengths.end() ? u64_max : known->second;
  if (k.start) clip.start = *k.start;
  if (k.src_offset) clip.src_offset = *k.src_offset;
  if (k.length) clip.length = *k.length;
  if (clip.length == 0) return refuse("An audio clip must be at least one sample long.");
  // Moving a clip only in time never runs into the end of its sound.
  if ((k.src_offset || k.length) && saturating_sum(clip.src_offset, clip.length) > sound_length) {
    return refuse("The clip would play past the end of its audio file.");
  }
  if (k.gain_db) {
    if (!std::isfinite(*k.gain_db) || *k.gain_db < gain_min_db || *k.gain_db > gain_max_db) {
      return refuse("Gain must be between -96 dB and +24 dB.");
    }
    clip.gain_db = *k.gain_db;
  }
  if (k.fade_in) clip.fade_in = *k.fade_in;
  if (k.fade_out) clip.fade_out = *k.fade_out;
  if (saturating_sum(clip.fade_in, clip.fade_out) > clip.length)
    return refuse("Fades are longer than the clip.");
  if (k.muted) clip.muted = *k.muted;

  (*find_layer_mut(doc.root.layers, k.layer))->clips[*index] = clip;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::AudioRemoveClip& k) {
  const auto found = find_layer(doc.root.layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const auto index = clip_index(**found, k.clip);
  if (!index) return std::unexpected(index.error());
  auto& clips = (*find_layer_mut(doc.root.layers, k.layer))->clips;
  clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(*index));
  return ApplyOutcome{};
}

}  // namespace kinu::core::exec
