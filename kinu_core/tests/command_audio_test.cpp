// The audio clip commands through Document::apply.
#include "command_fixture.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::layer_of;

// Adding a clip's length or fades to this value wraps around to a small number, which is how the
// overflow cases below reach the checks.
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// The asset gets no content and no digest, since placing and changing clips needs only the rate
// and the number of frames. Those frames are counted at the sound's own rate.
void add_sound(Document& doc, std::uint64_t id, std::uint32_t rate, std::uint64_t frames) {
  auto asset = std::make_shared<Asset>();
  asset->id = AssetId{id};
  asset->name = "sound " + std::to_string(id);
  asset->kind.type = AssetKind::Audio{rate, 1, frames};
  doc.assets.emplace(asset->id, asset);
}

// The scene with sounds A41 (one second at 44.1 kHz: 48000 frames at 48 kHz), A42 (one frame at
// 96 kHz), A43 (no sample rate), A44 (no frames). On "Sound" (L3): C4 of A41 (0 … 48000) with
// fades of 1000 each, C5 of A41 already past its end, C6 of a missing asset, C7 of A43.
Document sounds() {
  Document doc = fixture::scene();
  add_sound(doc, 41, 44100, 44100);
  add_sound(doc, 42, 96000, 1);
  add_sound(doc, 43, 0, 1000);
  add_sound(doc, 44, 48000, 0);
  Layer& sound = shared_layer_mut(doc.root.layers[2]);
  // With both fades at 1000, C4 can be no shorter than 2000, and one fade can grow to 47000 while
  // the other stays.
  sound.clips[0].fade_in = 1000;
  sound.clips[0].fade_out = 1000;
  // Offset 40000 plus length 10000 is 50000, which is 2000 beyond the 48000 frames of A41. No
  // command would create this clip, so it is put in directly.
  sound.clips.push_back(AudioClip{ClipId{5}, AssetId{41}, 0, 40000, 10000, 0.0f, 0, 0, false});
  sound.clips.push_back(AudioClip{ClipId{6}, AssetId{99}, 0, 0, 10, 0.0f, 0, 0, false});
  sound.clips.push_back(AudioClip{ClipId{7}, AssetId{43}, 0, 0, 10, 0.0f, 0, 0, false});
  return doc;
}

// Called anew for each command, so cases do not see each other's changes.
const Build with_sounds = [] { return sounds(); };

ApplyOutcome created_clip(std::uint64_t id) {
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(ClipId{id}));
  return outcome;
}

// Nothing given but the clip: every property keeps its value.
Command::AudioSetClip set_clip(std::uint64_t layer, std::uint64_t clip) {
  Command::AudioSetClip k;
  k.layer = LayerId{layer};
  k.clip = ClipId{clip};
  return k;
}

// The reference points into doc. With a temporary document it is good only until the end of the
// statement that made it.
const AudioClip& clip_of(const Document& doc, std::size_t index) {
  return layer_of(doc, 3).clips.at(index);
}

// The length is frames * 48000 / rate, rounded down but never below 1: 44100 frames at 44100 give
// 48000, and one frame at 96000 gives 0.5, then 0, then 1. The start is larger than 32 bits can
// hold, so a narrower type along the way would show.
TEST(AudioCommands, PlaceAddsTheWholeSound) {
  struct Case {
    const char* name;
    std::uint64_t asset;
    std::uint64_t length;
  };
  const Case cases[] = {
      {"one second at 44.1 kHz", 41, 48000},
      {"one frame at 96 kHz rounds down to nothing, and plays for one", 42, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc =
        apply_ok(with_sounds, Command::AudioPlaceClip{LayerId{3}, AssetId{c.asset}, 5'000'000'000},
                 created_clip(100));
    EXPECT_EQ(doc.next_id, 101u);
    ASSERT_EQ(layer_of(doc, 3).clips.size(), 5u);
    // Comparing the whole clip also fixes the defaults: offset 0, gain 0 dB, no fades and not
    // muted.
    EXPECT_EQ(
        layer_of(doc, 3).clips.back(),
        (AudioClip{ClipId{100}, AssetId{c.asset}, 5'000'000'000, 0, c.length, 0.0f, 0, 0, false}));
    EXPECT_EQ(layer_of(doc, 3).clips.front(), clip_of(sounds(), 0)) << "appended after the others";
  }

  // A direct apply on a clone, because the check needs the document from before the command.
  // Comparing layers[0] compares pointers, so an unneeded copy of another layer would fail.
  const Document before = sounds();
  Document after = before.clone();
  ASSERT_TRUE(after.apply(Command::AudioPlaceClip{LayerId{3}, AssetId{41}, 0}));
  EXPECT_EQ(after.root.layers[0], before.root.layers[0]) << "other layers stay shared";
  EXPECT_EQ(before.root.layers[2]->clips.size(), 4u)
      << "the shared layer was copied before it changed";
}

// The kind of asset is checked before the kind of layer: an image on a drawing layer is refused
// for being an image. Layers are looked up on the root timeline only, so L31, which lies in a
// symbol, is not found.
TEST(AudioCommands, PlaceRefusals) {
  struct Case {
    const char* name;
    Command::AudioPlaceClip command;
    CoreError refusal;
  };
  // A rate of 0 and a count of 0 share one refusal, as neither gives a length at 48 kHz; the rate
  // would also be a divisor of zero.
  const CoreError no_samples = CoreError::invalid("The audio asset has no samples.");
  const Case cases[] = {
      {"missing asset", {LayerId{3}, AssetId{77}, 0}, CoreError::not_found("asset A77")},
      {"an image, on a drawing layer",
       {LayerId{1}, AssetId{40}, 0},
       CoreError::invalid("Only audio assets can be placed on audio layers.")},
      {"no sample rate", {LayerId{3}, AssetId{43}, 0}, no_samples},
      {"no frames", {LayerId{3}, AssetId{44}, 0}, no_samples},
      {"missing layer", {LayerId{77}, AssetId{41}, 0}, CoreError::not_found("layer L77")},
      {"a drawing layer",
       {LayerId{1}, AssetId{41}, 0},
       CoreError::invalid("Layer 'Ink' is not an audio layer. Create an audio layer first.")},
      {"a layer of a symbol's timeline",
       {LayerId{31}, AssetId{41}, 0},
       CoreError::not_found("layer L31")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_sounds, c.command, c.refusal);
  }
}

// The limits themselves are allowed: -96 and +24 dB, fades of 47000 + 1000 in a clip of 48000, and
// offset 1000 plus length 47000 in a sound of 48000.
TEST(AudioCommands, SetChangesOnlyWhatIsGiven) {
  struct Case {
    const char* name;
    Command::AudioSetClip command;
    std::size_t index;
    AudioClip expected;
  };
  const auto set = [](std::uint64_t clip) { return set_clip(3, clip); };
  // The command is taken by value, changed and returned, so each case holds a command of its own.
  const auto with = [](Command::AudioSetClip k, auto change) {
    change(k);
    return k;
  };
  // C4 as sounds() leaves it; the expected clips below are this one with only the given fields
  // changed.
  const AudioClip c4{ClipId{4}, AssetId{41}, 0, 0, 48000, 0.0f, 1000, 1000, false};
  const auto changed = [](AudioClip clip, auto change) {
    change(clip);
    return clip;
  };
  // The end of the sound matters only when offset or length is given, so C5, already past it, can
  // still be moved. Where the asset is missing or has no rate the end is unknown, and large
  // offsets or lengths are accepted.
  const Case cases[] = {
      {"nothing given", set(4), 0, c4},
      {"gain at -96 dB", with(set(4), [](auto& k) { k.gain_db = -96.0f; }), 0,
       changed(c4, [](AudioClip& c) { c.gain_db = -96.0f; })},
      {"gain at +24 dB", with(set(4), [](auto& k) { k.gain_db = 24.0f; }), 0,
       changed(c4, [](AudioClip& c) { c.gain_db = 24.0f; })},
      {"fades filling the clip", with(set(4), [](auto& k) { k.fade_in = 47000; }), 0,
       changed(c4, [](AudioClip& c) { c.fade_in = 47000; })},
      {"ending exactly at the sound's end",
       with(set(4),
            [](auto& k) {
              k.src_offset = 1000;
              k.length = 47000;
            }),
       0,
       changed(c4,
               [](AudioClip& c) {
                 c.src_offset = 1000;
                 c.length = 47000;
               })},
      {"muted and moved",
       with(set(4),
            [](auto& k) {
              k.muted = true;
              k.start = u64_max;
            }),
       0,
       changed(c4,
               [](AudioClip& c) {
                 c.muted = true;
                 // The start has no upper limit here, even though start plus length would no
                 // longer fit in 64 bits.
                 c.start = u64_max;
               })},
      {"a clip already past its end moves in time", with(set(5), [](auto& k) { k.start = 7; }), 1,
       AudioClip{ClipId{5}, AssetId{41}, 7, 40000, 10000, 0.0f, 0, 0, false}},
      {"a clip of a missing asset has no end",
       with(set(6), [](auto& k) { k.src_offset = u64_max; }), 2,
       AudioClip{ClipId{6}, AssetId{99}, 0, u64_max, 10, 0.0f, 0, 0, false}},
      {"nor has a sound without a sample rate",
       with(set(7), [](auto& k) { k.length = 1'000'000'000; }), 3,
       AudioClip{ClipId{7}, AssetId{43}, 0, 0, 1'000'000'000, 0.0f, 0, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = apply_ok(with_sounds, c.command);
    EXPECT_EQ(clip_of(doc, c.index), c.expected);
    EXPECT_EQ(layer_of(doc, 3).clips.size(), 4u);
  }
}

// Values just outside the limits are refused: offset 1 + 48000 is one past the sound, fades of
// 47001 + 1000 are one too long, and a length of 1999 is one short of the two fades.
TEST(AudioCommands, SetRefusals) {
  struct Case {
    const char* name;
    Command::AudioSetClip command;
    CoreError refusal;
  };
  const auto set = [](auto change) {
    Command::AudioSetClip k = set_clip(3, 4);
    change(k);
    return k;
  };
  // NaN compares false with both limits, so a check for "below or above" would let it through; the
  // gain has to be shown to lie inside the range.
  const CoreError gain = CoreError::invalid("Gain must be between -96 dB and +24 dB.");
  const CoreError past_end =
      CoreError::invalid("The clip would play past the end of its audio file.");
  const CoreError fades = CoreError::invalid("Fades are longer than the clip.");
  // Plain sums would accept the two overflow cases: the largest offset plus 48000 wraps to 47999,
  // and the largest fade plus 1000 wraps to 999. A length of 0 is reported as such before the
  // fades, which would not fit either.
  const Case cases[] = {
      {"missing layer", set_clip(77, 4), CoreError::not_found("layer L77")},
      {"missing clip", set_clip(3, 77), CoreError::not_found("audio clip C77")},
      {"a clip of another layer", set_clip(1, 4), CoreError::not_found("audio clip C4")},
      {"no length", set([](auto& k) { k.length = 0; }),
       CoreError::invalid("An audio clip must be at least one sample long.")},
      {"one sample past the sound", set([](auto& k) { k.src_offset = 1; }), past_end},
      {"an offset that overflows", set([](auto& k) { k.src_offset = u64_max; }), past_end},
      {"gain below -96 dB", set([](auto& k) { k.gain_db = -96.5f; }), gain},
      {"gain above +24 dB", set([](auto& k) { k.gain_db = 24.01f; }), gain},
      {"gain not a number",
       set([](auto& k) { k.gain_db = std::numeric_limits<float>::quiet_NaN(); }), gain},
      {"fades one sample longer than the clip", set([](auto& k) { k.fade_in = 47001; }), fades},
      {"fades that overflow", set([](auto& k) { k.fade_out = u64_max; }), fades},
      {"shortened below the fades it has", set([](auto& k) { k.length = 1999; }), fades},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_sounds, c.command, c.refusal);
  }
}

// The remaining clips keep their order and ids. The asset plays no part, so C6 and C7, whose
// sounds are missing or have no rate, simply stay.
TEST(AudioCommands, Remove) {
  const Document doc = apply_ok(with_sounds, Command::AudioRemoveClip{LayerId{3}, ClipId{5}});
  std::vector<ClipId> left;
  for (const auto& clip : layer_of(doc, 3).clips) left.push_back(clip.id);
  EXPECT_EQ(left, (std::vector<ClipId>{ClipId{4}, ClipId{6}, ClipId{7}}));

  // The layer is looked up first, so a clip id that exists elsewhere does not help when the layer
  // is missing.
  expect_refusal(with_sounds, Command::AudioRemoveClip{LayerId{77}, ClipId{5}},
                 CoreError::not_found("layer L77"));
  expect_refusal(with_sounds, Command::AudioRemoveClip{LayerId{3}, ClipId{77}},
                 CoreError::not_found("audio clip C77"));
}

}  // namespace
}  // namespace kinu::core
