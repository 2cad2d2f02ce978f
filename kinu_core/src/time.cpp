// Re-timing a timeline for a new frame rate, and audio asset lengths in clip sample frames.
#include "time.hpp"

#include "model_services.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>
#include <vector>

namespace kinu::core {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();
// Keys and instance first frames must stay on frames 0 … 999,999; a length may reach 1,000,000.
constexpr std::uint64_t last_frame = frame_limit - 1;

// A plain cast would keep only the low 64 bits and turn a huge position into a small one.
std::uint64_t saturate(u128 value) {
  return value > u64_max ? u64_max : static_cast<std::uint64_t>(value);
}

// Both passes of rescale_spans ask this, so a layer that gets changed has been checked before.
bool retimed_kind(const Layer& layer) {
  return layer.kind != LayerKind::Audio && layer.kind != LayerKind::Folder && layer.length > 0;
}

// One re-timing of one timeline. refusal only reads, and apply relies on it having passed the same
// layer: its casts to 32 bits and its key order are not checked again.
struct Rescale {
  Fps old_rate;
  Fps new_rate;
  std::string_view label;

  std::uint64_t map(std::uint64_t n) const { return rescaled_frame(n, old_rate, new_rate); }

  std::string past_limit(const Layer& layer, std::string_view subject, std::uint64_t from,
                         std::uint64_t to) const {
    return retime_message(new_rate, subject, from, layer.name, label, to).text;
  }

  // Takes frames already counted from 1, as the user sees them.
  std::string merged(const Layer& layer, std::uint64_t first, std::uint64_t second) const {
    return "Scaling spans to " + new_rate.to_text() + " fps would merge the keyframes at frames " +
           std::to_string(first) + " and " + std::to_string(second) + " on layer '" + layer.name +
           "' (" + std::string(label) +
           "). Choose a higher frame rate, space those keyframes further apart, or change the " +
           "rate without scaling spans.";
  }

  // The refusal for this layer, in the order keys, their instances, then the length are met.
  std::optional<std::string> refusal(const Layer& layer) const {
    std::optional<std::uint64_t> previous_frame;
    std::uint64_t previous_mapped = 0;
    for (const auto& [f, key] : layer.keys) {
      const std::uint64_t g = map(f);
      if (g > last_frame)
        return past_limit(layer, "the keyframe at frame", std::uint64_t{f} + 1, g + 1);
      // Keys are visited in ascending order and the mapping never reverses two frames, so
      // comparing neighbours finds every collision. From 24 to 12 fps, keys 11 and 12 both map to
      // 6 (5.5 rounds up), and the message names frames 12 and 13.
      if (previous_frame && previous_mapped >= g)
        return merged(layer, *previous_frame + 1, std::uint64_t{f} + 1);
      for (const auto& element : key->elements) {
        const auto* instance = std::get_if<SymbolInstance>(&element->type);
        if (!instance || instance->first_frame == 0) continue;
        const std::uint64_t first = map(instance->first_frame);
        if (first > last_frame) {
          return past_limit(layer, "the first frame of an instance, frame",
                            std::uint64_t{instance->first_frame} + 1, first + 1);
        }
      }
      previous_frame = f;
      previous_mapped = g;
    }
    // A length counts frames, so it may equal frame_limit while a key may not; it is also the
    // 1-based number of the last frame, hence no + 1.
    const std::uint64_t length = map(layer.length);
    if (length > frame_limit)
      return past_limit(layer, "the layer's last frame,", layer.length, length);
    return std::nullopt;
  }

  // Applies the mapping to a layer that `refusal` passed; a layer the mapping leaves as it is
  // stays shared.
  void apply(SharedLayer& slot) const {
    // Tested before shared_layer_mut, so that a layer with nothing to change is not copied.
    if (unchanged(*slot)) return;
    Layer& layer = shared_layer_mut(slot);
    KeyMap::Map& keys = layer.keys.mut();
    KeyMap::Map moved;
    // Nodes are moved to a second map instead of being renumbered in place, where a moved key
    // could meet one still waiting at that frame. Mapped frames rise strictly after refusal, so
    // the end is the right hint.
    while (!keys.empty()) {
      auto node = keys.extract(keys.begin());
      retime_instances(node.mapped());
      node.key() = static_cast<std::uint32_t>(map(node.key()));
      moved.insert(moved.end(), std::move(node));
    }
    keys.swap(moved);
    // Must follow the swap: new_length maps the old length itself but expects the keys to be at
    // their new frames.
    layer.length = new_length(layer);
  }

  // The mapped length, reaching at least past the last key (whose frame is already mapped).
  std::uint32_t new_length(const Layer& layer) const {
    // From 24 to 12 fps, length 12 maps to 6 and a key at 11 also maps to 6, so the length becomes
    // 7. Since keys stay at or below last_frame, this cannot exceed frame_limit.
    const std::uint64_t reach =
        layer.keys.empty() ? 1 : std::uint64_t{layer.keys.rbegin()->first} + 1;
    return static_cast<std::uint32_t>(std::max(map(layer.length), reach));
  }

  bool unchanged(const Layer& layer) const {
    // new_length sees the unmoved keys here, which is sound because the loop below reports any key
    // that would move.
    if (map(layer.length) != layer.length || new_length(layer) != layer.length) return false;
    for (const auto& [f, key] : layer.keys) {
      if (map(f) != f) return false;
      for (const auto& element : key->elements) {
        const auto* instance = std::get_if<SymbolInstance>(&element->type);
        if (instance && map(instance->first_frame) != instance->first_frame) return false;
      }
    }
    return true;
  }

  void retime_instances(SharedKeyframe& slot) const {
    const auto moves = [&](const SharedElement& element) {
      const auto* instance = std::get_if<SymbolInstance>(&element->type);
      return instance && instance->first_frame > 0 &&
             map(instance->first_frame) != instance->first_frame;
    };
    // The keyframe is made writable only if some instance moves, and below only the moving
    // elements are; the others stay shared.
    if (std::none_of(slot->elements.begin(), slot->elements.end(), moves)) return;
    Keyframe& key = shared_keyframe_mut(slot);
    for (auto& element : key.elements) {
      if (!moves(element)) continue;
      auto& instance = std::get<SymbolInstance>(shared_element_mut(element).type);
      instance.first_frame = static_cast<std::uint32_t>(map(instance.first_frame));
    }
  }
};

}  // namespace

std::uint64_t rescaled_frame(std::uint64_t n, Fps old_rate, Fps new_rate) {
  assert(old_rate.num > 0 && old_rate.den > 0 && new_rate.num > 0 && new_rate.den > 0 &&
         "frame rates are checked before spans are re-timed");
  // n × b × c stays below 2^128 for any u64 n and u32 rates, so the rounding is exact.
  const u128 d = u128{old_rate.num} * new_rate.den;
  const u128 scaled = u128{n} * old_rate.den * new_rate.num;
  // Adding half the divisor rounds to nearest: 2 frames from 24 to 30 fps give (60 + 12) / 24 = 3
  // for an exact 2.5.
  return saturate((scaled + d / 2) / d);
}

std::expected<void, std::string> rescale_spans(Fps new_rate, Fps old_rate, LayerList& layers,
                                               std::string_view timeline_label) {
  // Rescale takes the old rate first, the reverse of this function's parameters.
  const Rescale rescale{old_rate, new_rate, timeline_label};
  // All layers are checked before the second loop touches the first one; merging the loops would
  // leave a timeline half re-timed on refusal.
  for (const auto& layer : layers) {
    if (!retimed_kind(*layer)) continue;
    if (auto refusal = rescale.refusal(*layer)) return std::unexpected(std::move(*refusal));
  }
  for (auto& slot : layers) {
    if (retimed_kind(*slot)) rescale.apply(slot);
  }
  return {};
}

std::optional<std::uint64_t> audio_length(const AssetKind::Audio& audio) {
  if (audio.sample_rate == 0) return std::nullopt;
  // The product is formed in 128 bits before dividing, so large counts do not wrap. 1000 frames at
  // 44,100 Hz give 1088 (1088.4 cut down).
  return saturate(u128{audio.frames} * clip_rate_hz / audio.sample_rate);
}

std::map<AssetId, std::uint64_t> audio_asset_lengths(const AssetMap& assets) {
  std::map<AssetId, std::uint64_t> lengths;
  for (const auto& [id, asset] : assets) {
    const auto* audio = std::get_if<AssetKind::Audio>(&asset->kind.type);
    if (!audio) continue;
    // The hint at the end assumes that assets come in ascending id order.
    if (const auto length = audio_length(*audio)) lengths.emplace_hint(lengths.end(), id, *length);
  }
  return lengths;
}

}  // namespace kinu::core
