// Re-timing spans for a new frame rate, and audio lengths in clip sample frames.
#include "time.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

// The keyframes start out empty, and nothing here checks that the length covers them. Each layer
// gets id 1, so tests with several layers tell them apart by name.
SharedLayer layer_with_keys(std::vector<std::uint32_t> frames, std::uint32_t length,
                            std::string name = "Layer 1") {
  auto layer = std::make_shared<Layer>();
  layer->id = LayerId{1};
  layer->name = std::move(name);
  layer->length = length;
  for (auto f : frames) layer->keys[f] = std::make_shared<Keyframe>();
  return layer;
}

std::vector<std::uint32_t> frames_with_keys(const Layer& layer) {
  std::vector<std::uint32_t> frames;
  for (const auto& [frame, key] : layer.keys) frames.push_back(frame);
  return frames;
}

// Sets just the id and the first frame; the re-timing tests read nothing else of an instance.
SharedElement instance_from(std::uint32_t first_frame) {
  SymbolInstance instance;
  instance.id = ElementId{9};
  instance.first_frame = first_frame;
  return std::make_shared<Element>(Element{instance});
}

// The key's first element must exist and be an instance: the index is not checked, and std::get
// throws for another element type.
std::uint32_t first_frame_of(const Keyframe& key) {
  return std::get<SymbolInstance>(key.elements[0]->type).first_frame;
}

// The shared end of the three limit refusals. It starts with a comma because each case's own
// sentence stops right after the frame number. It is a plain character pointer, so the cases wrap
// their first part in std::string before using +.
constexpr const char* limit_advice =
    ", past frame 1000000, the last a timeline can hold. Choose a lower frame rate, shorten the animation, or change "
    "the rate without scaling spans.";

TEST(Rescale, FrameMapping) {
  constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    std::uint64_t n;
    Fps from, to;
    std::uint64_t mapped;
  };
  // The frame is multiplied by the new rate, divided by the old one and rounded, with halves going
  // up. 12 × 25 / 24 = 12.5 gives 13, 11 × 25 / 24 = 11.458 gives 11, and 24 frames at 24 fps
  // become 29.97, so 30. In the last row the true result is 1000 times the largest 64-bit value,
  // so it stays at that value.
  const Case cases[] = {
      {"double rate", 11, {24, 1}, {48, 1}, 22},
      {"half rounds up", 1, {24, 1}, {12, 1}, 1},
      {"24 to 25, 12.5 rounds up", 12, {24, 1}, {25, 1}, 13},
      {"24 to 25, 11.458 rounds down", 11, {24, 1}, {25, 1}, 11},
      {"to 29.97", 24, {24, 1}, {30000, 1001}, 30},
      {"a rate written two ways", 7, {24, 1}, {48, 2}, 7},
      // n × b × c is near 2^96 here: only exact 128-bit arithmetic gets it right.
      {"wide ratios", u32_max, {u32_max, u32_max}, {u32_max - 1, u32_max}, u32_max - 1},
      {"saturates",
       std::numeric_limits<std::uint64_t>::max(),
       {1, 1},
       {1000, 1},
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rescaled_frame(c.n, c.from, c.to), c.mapped);
  }
}

TEST(Rescale, MovesKeysInstancesAndLengths) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> keys;
    std::uint32_t length;
    Fps from, to;
    std::vector<std::uint32_t> moved;
    std::uint32_t new_length;
  };
  // The length is scaled like a frame, 13 × 25 / 24 = 13.54 giving 14, but must still hold the
  // last key. In the fourth row 4 halves to 2 while the key at 3 goes to 1.5, rounded to 2, so the
  // length has to be 3. In the last row 1 / 24 rounds to 0 and is raised to 1.
  const Case cases[] = {
      {"24 to 48", {0, 5, 11}, 12, {24, 1}, {48, 1}, {0, 10, 22}, 24},
      {"24 to 25", {0, 11, 12}, 13, {24, 1}, {25, 1}, {0, 11, 13}, 14},
      {"24 to 29.97", {0, 24}, 25, {24, 1}, {30000, 1001}, {0, 30}, 31},
      {"the length reaches past the last key", {0, 3}, 4, {24, 1}, {12, 1}, {0, 2}, 3},
      {"a layer without keys keeps at least one frame", {}, 1, {24, 1}, {1, 1}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayerList layers{layer_with_keys(c.keys, c.length)};
    // The new rate comes first and the old one second, the reverse of rescaled_frame. Both have
    // the type Fps, so swapped arguments would compile and scale the wrong way.
    ASSERT_TRUE(rescale_spans(c.to, c.from, layers, "main timeline"));
    EXPECT_EQ(frames_with_keys(*layers[0]), c.moved);
    EXPECT_EQ(layers[0]->length, c.new_length);
  }

  // An instance's first frame is scaled by the same factor as the keys: at double rate the key at
  // 4 moves to 8 and its first frame 10 becomes 20. The length of 8 becomes 16 and still covers
  // the moved key.
  LayerList layers{layer_with_keys({0, 4}, 8)};
  layers[0]->keys.at(0)->elements = {instance_from(0)};
  layers[0]->keys.at(4)->elements = {instance_from(10)};
  ASSERT_TRUE(rescale_spans({48, 1}, {24, 1}, layers, "main timeline"));
  EXPECT_EQ(first_frame_of(*layers[0]->keys.at(0)), 0u);
  EXPECT_EQ(first_frame_of(*layers[0]->keys.at(8)), 20u);
}

TEST(Rescale, Refusals) {
  // One key at frame 0 and a length of 10 stay far below the limit, so the instance's first frame
  // is the one value that can pass it.
  const auto with_instance = [](std::uint32_t first_frame) {
    auto layer = layer_with_keys({0}, 10, "Walk");
    layer->keys.at(0)->elements = {instance_from(first_frame)};
    return layer;
  };
  struct Case {
    const char* name;
    SharedLayer layer;
    Fps from, to;
    std::string refusal;
  };
  // Keys and first frames count from 0 but are shown from 1. At 12 fps frames 1 and 2 become 0.5,
  // rounded to 1, and 1, so the text names frames 2 and 3. The length is shown as it is: 600000 to
  // 1200000. In the third case both the key and the length pass the limit, and the key is named.
  // In the last, 900000 × 30000 / 1001 / 24 = 1123876.1, shown as 1123877.
  const Case cases[] = {
      {"keys merge",
       layer_with_keys({0, 1, 2}, 3),
       {24, 1},
       {12, 1},
       "Scaling spans to 12 fps would merge the keyframes at frames 2 and 3 on layer 'Layer 1' (main timeline). "
       "Choose a higher frame rate, space those keyframes further apart, or change the rate without scaling spans."},
      {"the length passes the limit",
       layer_with_keys({0}, 600000),
       {24, 1},
       {48, 1},
       std::string(
           "Scaling spans to 48 fps would move the layer's last frame, 600000 on layer 'Layer 1' (main "
           "timeline) to frame 1200000") +
           limit_advice},
      {"a key passes the limit",
       layer_with_keys({0, 600000}, 600001),
       {24, 1},
       {48, 1},
       std::string(
           "Scaling spans to 48 fps would move the keyframe at frame 600001 on layer 'Layer 1' (main "
           "timeline) to frame 1200001") +
           limit_advice},
      {"an instance's first frame passes the limit",
       with_instance(900000),
       {24, 1},
       {30000, 1001},
       std::string(
           "Scaling spans to 30000/1001 (29.970) fps would move the first frame of an instance, frame "
           "900001 on layer 'Walk' (main timeline) to frame 1123877") +
           limit_advice},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LayerList layers{c.layer};
    // A copy by value, because layers[0] and c.layer point to one record and an edit in place
    // would show in both.
    const Layer before = *c.layer;
    const auto done = rescale_spans(c.to, c.from, layers, "main timeline");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.refusal);
    // Compares pointers: after a refusal the list still holds the very same record.
    EXPECT_EQ(layers[0], c.layer);
    EXPECT_EQ(frames_with_keys(*layers[0]), frames_with_keys(before));
    EXPECT_EQ(layers[0]->length, before.length);
  }
}

TEST(Rescale, ARefusalChangesNoLayer) {
  // Top could be scaled by itself, as its frame 5 goes to 2.5, rounded to 3. Bottom cannot, since
  // its frames 1 and 2 both land on 1, and it comes second in the list.
  LayerList layers{layer_with_keys({0, 5}, 10, "Top"), layer_with_keys({0, 1, 2}, 3, "Bottom")};
  const SharedLayer top = layers[0];
  // The last argument is the place name that the refusal puts in brackets after the layer's name.
  const auto done = rescale_spans({12, 1}, {24, 1}, layers, "symbol 'Ball'");
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("on layer 'Bottom' (symbol 'Ball')"), std::string::npos)
      << done.error();
  EXPECT_EQ(frames_with_keys(*top), (std::vector<std::uint32_t>{0, 5}))
      << "the layer above was checked, not moved";
  EXPECT_EQ(top->length, 10u);
}

TEST(Rescale, CopiesOnlyWhatItChanges) {
  auto shared = layer_with_keys({0, 4}, 8);
  auto plain_key = shared->keys.at(0);
  // This key holds a value that must change, so the layer, the key and the element all need new
  // records, while the key at frame 0 can go on being shared.
  shared->keys.at(4)->elements = {instance_from(6)};
  const SharedKeyframe old_key = shared->keys.at(4);
  const SharedElement old_instance = old_key->elements[0];

  // These three layers must come through untouched. The audio length of 500 would be 1000 if it
  // were scaled like a drawing layer's.
  auto audio = layer_with_keys({}, 500);
  audio->kind = LayerKind::Audio;
  auto folder = layer_with_keys({}, 0);
  folder->kind = LayerKind::Folder;
  auto empty = layer_with_keys({}, 0);

  // A second list of the same pointers, kept so that the identity of each layer can be compared
  // after the call.
  const LayerList original{shared, audio, folder, empty};
  LayerList layers = original;
  ASSERT_TRUE(rescale_spans({48, 1}, {24, 1}, layers, "main timeline"));

  EXPECT_NE(layers[0], shared) << "a layer another holder shares is copied";
  EXPECT_EQ(frames_with_keys(*shared), (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(first_frame_of(*old_key), 6u);
  EXPECT_EQ(std::get<SymbolInstance>(old_instance->type).first_frame, 6u);
  EXPECT_EQ(layers[0]->keys.at(0), plain_key) << "a key that only moves keeps its record";
  EXPECT_EQ(first_frame_of(*layers[0]->keys.at(8)), 12u);
  // Starts at 1 because layer 0 is the one that had to be replaced.
  for (std::size_t i = 1; i < original.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layers[i], original[i]);
  }
  EXPECT_EQ(audio->length, 500u);

  // 48/2 and 24/1 are the same rate, so each frame maps to itself.
  LayerList same_rate = original;
  ASSERT_TRUE(rescale_spans({48, 2}, {24, 1}, same_rate, "main timeline"));
  EXPECT_EQ(same_rate[0], shared) << "a mapping that moves nothing copies nothing";
}

TEST(AudioLengths, In48kHzSampleFrames) {
  // Builds an audio asset with two channels; the rate and the number of sample frames are what the
  // cases vary.
  const auto audio = [](std::uint64_t id, std::uint32_t rate, std::uint64_t frames) {
    return std::make_shared<Asset>(
        Asset{AssetId{id}, "Sound", "", {AssetKind::Audio{rate, 2, frames}}, "", "wav", "", {}});
  };
  AssetMap assets;
  assets[AssetId{1}] = audio(1, 44100, 44100);
  assets[AssetId{2}] = audio(2, 44100, 1);
  assets[AssetId{3}] = audio(3, 96000, 1);
  assets[AssetId{4}] = audio(4, 0, 100);
  assets[AssetId{5}] = std::make_shared<Asset>(
      Asset{AssetId{5}, "Picture", "", {AssetKind::Bitmap{4, 4}}, "", "png", "", {}});
  // frames × 48000 overflows 64 bits long before the division brings it back.
  assets[AssetId{6}] = audio(6, 48000, std::numeric_limits<std::uint64_t>::max());
  assets[AssetId{7}] = audio(7, 1, std::numeric_limits<std::uint64_t>::max());

  // Results are frames × 48000 / rate, rounded down: 1 × 48000 / 44100 = 1.09 gives 1 and 1 ×
  // 48000 / 96000 = 0.5 gives 0. Asset 4 has rate 0, which cannot be divided by, and asset 5 is a
  // picture, so neither has an entry. Asset 6 comes back to exactly the largest 64-bit value,
  // while asset 7 would be 48000 times larger and stops there.
  const std::map<AssetId, std::uint64_t> expected{
      {AssetId{1}, 48000},
      {AssetId{2}, 1},
      {AssetId{3}, 0},
      {AssetId{6}, std::numeric_limits<std::uint64_t>::max()},
      {AssetId{7}, std::numeric_limits<std::uint64_t>::max()},
  };
  EXPECT_EQ(audio_asset_lengths(assets), expected);
}

}  // namespace
}  // namespace kinu::core
