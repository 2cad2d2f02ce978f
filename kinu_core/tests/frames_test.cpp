// Frame and keyframe edits: key tables, range edits, keyframe insertion and their explanations.
#include "frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

// Ids the fixtures hand out stay below this; ids drawn by the edits start here.
constexpr std::uint64_t fresh_ids = 1000;

// A key made for frame f holds one path whose first point lies at x = f, so a copy of it (with new
// ids and no label) still tells where it came from; its label is "k{f}".
SharedKeyframe source_key(std::uint32_t f) {
  // The id is 100 + f, so frame 12 gives 112. For the small frame numbers used here it stays below
  // fresh_ids, and a test can tell an original element from one whose id was drawn by an edit.
  VectorPath path;
  path.id = ElementId{100 + f};
  path.contours.push_back(Contour{{PathNode{0, {static_cast<double>(f), 0}, {}, {}, 1.0f}}, false});
  auto key = std::make_shared<Keyframe>();
  key->elements.push_back(std::make_shared<Element>(Element{std::move(path)}));
  key->label = "k" + std::to_string(f);
  return key;
}

// Keys are stored without checking them against length, so a fixture can hold a key past its end,
// such as key 12 in a layer of 10 frames. Several tests depend on such keys.
Layer make_layer(std::vector<std::uint32_t> frames, std::uint32_t length,
                 LayerKind kind = LayerKind::Normal, std::string name = "Layer 1") {
  Layer layer;
  layer.id = LayerId{1};
  layer.name = std::move(name);
  layer.kind = kind;
  layer.length = length;
  for (auto f : frames) layer.keys[f] = source_key(f);
  return layer;
}

// "0=k0 4=held0 7=empty /10": each key by its label, by the frame its copied drawing came from, or
// as empty; then the length.
std::string describe(const Layer& layer) {
  // Every key adds its text and a space while the length follows a bare slash, so a layer without
  // keys reads "/0" and one with a single key reads "0=k0 /10".
  std::string text;
  for (const auto& [frame, key] : layer.keys) {
    text += std::to_string(frame) + "=";
    // The label is tested first, so a key that kept its record or its label reads as "k5", while a
    // copy made without a label falls through and reads as "held5". The expected strings use this
    // to tell a moved key from a new one.
    if (!key->label.empty()) {
      text += key->label;
    } else if (key->elements.empty()) {
      text += "empty";
    } else {
      // An unlabelled key with elements must start with a VectorPath that has a node: std::get
      // throws for any other kind of element, and front() on an empty list is undefined. Keys
      // holding symbol instances can be described only while they keep their label.
      const auto& path = std::get<VectorPath>(key->elements.front()->type);
      text += "held" + std::to_string(static_cast<int>(path.contours.front().nodes.front().p.x));
    }
    text += ' ';
  }
  return text + "/" + std::to_string(layer.length);
}

std::vector<double> node_xs(const Contour& contour) {
  std::vector<double> xs;
  for (const auto& node : contour.nodes) xs.push_back(node.p.x);
  return xs;
}

// The link is passed separately from the id, so two keys can hold instances with different ids and
// one common link, as the tween tests do with link 9.
SharedElement instance_at(std::uint64_t id, std::uint64_t link, double x) {
  SymbolInstance instance;
  instance.id = ElementId{id};
  instance.link = link;
  instance.symbol = SymbolId{50};
  instance.xform.x = x;
  return std::make_shared<Element>(Element{instance});
}

// Key tables

TEST(KeyTables, ExpandAndStore) {
  Layer none = make_layer({}, 0);
  EXPECT_TRUE(frames::expand_keys(none).empty());
  store_dense_keyframes(none, {});
  EXPECT_EQ(describe(none), "/0");

  // Keys at or past the length are not in the table, so storing it drops them.
  Layer past = make_layer({0, 12}, 10);
  // The table has one slot for each frame of the length, and a frame without a key is a null slot.
  // Here that is slot 0 filled and nine nulls; key 12 has no slot at all.
  const FrameSlots table = frames::expand_keys(past);
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[0], past.keys.at(0));
  EXPECT_EQ(std::count(table.begin(), table.end(), nullptr), 9);
  store_dense_keyframes(past, table);
  EXPECT_EQ(describe(past), "0=k0 /10");

  // Slot 0 is left null on purpose. Storing must still give the layer a key at frame 0, so an
  // empty one appears there, while the nulls at 1 and 3 simply become held frames. The length, 4,
  // comes from the table's size.
  FrameSlots holes(4);
  holes[2] = source_key(2);
  Layer stored;
  store_dense_keyframes(stored, holes);
  EXPECT_EQ(describe(stored), "0=empty 2=k2 /4");

  FrameSlots grow = frames::expand_keys(make_layer({0, 3}, 5));
  resize_frame_slots(grow, 8);
  EXPECT_EQ(grow.size(), 8u);
  resize_frame_slots(grow, 2);
  EXPECT_EQ(grow.size(), 2u);
}

TEST(KeyTables, KeysInRange) {
  struct Case {
    const char* name;
    Layer layer;
    std::uint32_t start, end;
    std::vector<std::uint32_t> frames;
  };
  // The end of a range is exclusive: 4 to 8 lists key 4 but not key 8. A range running past the
  // layer is cut at the length, and audio and folder layers list nothing even when their map holds
  // keys.
  const Case cases[] = {
      {"frame 0 is never listed", make_layer({0, 4, 8}, 10), 0, 1, {}},
      {"range clipped to the length", make_layer({0, 4, 8}, 10), 0, 100, {4, 8}},
      {"inner range", make_layer({0, 4, 8}, 10), 4, 8, {4}},
      {"start at the length", make_layer({0, 4, 8}, 10), 10, 20, {}},
      {"audio layer", make_layer({0, 4}, 10, LayerKind::Audio), 0, 10, {}},
      {"folder layer", make_layer({0, 4}, 10, LayerKind::Folder), 0, 10, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frames::keys_in_range(c.layer, c.start, c.end), c.frames);
  }
}

TEST(KeyTables, CopiesTakeFreshIdsAndKeepLinks) {
  VectorPath path;
  path.id = ElementId{7};
  path.samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 0.5f, 0, 0, 0}});
  Keyframe key;
  key.elements = {std::make_shared<Element>(Element{path}), instance_at(8, 77, 5)};
  key.label = "intro";
  key.tween = Tween{};
  key.motion = std::make_shared<MotionPath>();

  // The counter is passed by reference and holds the next id to give out, so it advances by one
  // for each element copied. Two elements take 1000 and 1001 and leave it at 1002.
  std::uint64_t ids = fresh_ids;
  const Keyframe labelled = copy_with_new_ids(key, ids, true);
  EXPECT_EQ(ids, fresh_ids + 2);
  EXPECT_EQ(labelled.elements[0]->id(), ElementId{fresh_ids});
  EXPECT_EQ(labelled.elements[1]->id(), ElementId{fresh_ids + 1});
  EXPECT_EQ(std::get<SymbolInstance>(labelled.elements[1]->type).link, 77u);
  // Both sides are shared pointers, so equality means the same samples record and not merely equal
  // values.
  EXPECT_EQ(std::get<VectorPath>(labelled.elements[0]->type).samples, path.samples)
      << "pen samples are shared";
  EXPECT_EQ(labelled.motion, key.motion) << "the motion path is shared";
  EXPECT_EQ(labelled.tween, key.tween);
  EXPECT_EQ(labelled.label, "intro");
  // This call matters for the ids below as well: it draws 1002 and 1003 even though only its label
  // is looked at.
  EXPECT_EQ(copy_with_new_ids(key, ids, false).label, "");
  EXPECT_EQ(key.elements[0]->id(), ElementId{7}) << "the source is untouched";

  KeyMap map{{0, std::make_shared<Keyframe>(key)}, {4, source_key(4)}};
  // The map is copied in frame order with the counter at 1004. Key 0 takes 1004 and 1005 for its
  // two elements, which leaves 1006, or fresh_ids + 6, for the single path of key 4.
  const KeyMap copied = frames::copy_keys_with_new_ids(map, ids);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied.at(0)->label, "intro");
  EXPECT_EQ(copied.at(4)->label, "k4");
  EXPECT_EQ(copied.at(4)->elements[0]->id(), ElementId{fresh_ids + 6});
}

TEST(HeldKey, OutsideTweensCopiesTheHoldingKey) {
  struct Case {
    const char* name;
    Layer layer;
    std::uint32_t frame;
    std::string shows;
  };
  Layer tweened = make_layer({0, 6}, 10);
  // The last key has a tween but no later key to move towards, so there is no in-between state to
  // compute and its own drawing is expected.
  tweened.keys.at(6)->tween = Tween{};
  const Case cases[] = {
      {"at a key's own frame", make_layer({0, 4}, 10), 4, "held4"},
      {"a held frame", make_layer({0, 4}, 10), 7, "held4"},
      {"past the table's end, last key tweened", tweened, 50, "held6"},
      {"before the first key", make_layer({3}, 10), 1, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t ids = fresh_ids;
    const Keyframe held = frames::held_key_at(frames::expand_keys(c.layer), c.frame, ids);
    // The bare key is wrapped in a layer of one frame so that describe can name it. As the copy
    // has no label, its source shows as "held" and a frame number, or as "empty".
    Layer shown;
    shown.keys[0] = std::make_shared<Keyframe>(held);
    shown.length = 1;
    EXPECT_EQ(describe(shown), "0=" + c.shows + " /1") << "labels are never carried over";
    // An empty result draws no ids, which is what the case before the first key expects: the
    // counter stays where it was.
    EXPECT_EQ(ids, fresh_ids + held.elements.size());
    if (!held.elements.empty()) {
      EXPECT_EQ(held.elements[0]->id(), ElementId{fresh_ids});
    }
  }
}

// Frame 3 lies halfway between keys 0 and 6, so each expected value below is a midpoint. The two
// instances have different ids but the same link, and the result is a single instance at x = 30
// under a fresh id.
TEST(HeldKey, InsideATweenShowsTheInBetweenState) {
  Layer layer = make_layer({0, 6}, 10);
  Keyframe& start = *layer.keys.at(0);
  start.elements = {instance_at(1, 9, 0)};
  start.tween = Tween{};
  // Each camera value exercises its own rule at the midpoint: x and y go linearly to 15 and 30,
  // zoom from 1 to 4 goes to the square root of 4, which is 2, and rotation goes up 20 degrees
  // from 350 to 370, so it stands at 360.
  start.camera = CameraState{0, 0, 1, 350};
  start.motion = std::make_shared<MotionPath>(MotionPath{
      Contour{{PathNode{0, {0, 0}, {}, {}, 1.0f}, PathNode{1, {60, 0}, {}, {}, 1.0f}}, false},
      true});
  Keyframe& end = *layer.keys.at(6);
  end.elements = {instance_at(2, 9, 60)};
  end.camera = CameraState{30, 60, 4, 10};

  std::uint64_t ids = fresh_ids;
  const Keyframe held = frames::held_key_at(frames::expand_keys(layer), 3, ids);
  ASSERT_EQ(held.elements.size(), 1u);
  const auto& moved = std::get<SymbolInstance>(held.elements[0]->type);
  EXPECT_DOUBLE_EQ(moved.xform.x, 30.0);
  EXPECT_EQ(moved.id, ElementId{fresh_ids});
  EXPECT_EQ(moved.link, 9u);
  EXPECT_EQ(held.tween, start.tween) << "the new key continues the tween";
  EXPECT_EQ(held.label, "");
  ASSERT_TRUE(held.camera);
  EXPECT_DOUBLE_EQ(held.camera->x, 15.0);
  EXPECT_DOUBLE_EQ(held.camera->y, 30.0);
  EXPECT_DOUBLE_EQ(held.camera->zoom, 2.0) << "zoom moves in log space";
  EXPECT_DOUBLE_EQ(held.camera->rot, 360.0) << "350 to 10 turns the shorter way";
  ASSERT_TRUE(held.motion);
  // Half the path has been travelled at frame 3, so the new key starts at x = 30 and keeps only
  // the remaining stretch to 60. Keeping the whole path would send its drawing back to 0.
  EXPECT_EQ(node_xs(held.motion->contour), (std::vector<double>{30, 60})) << "the rest of the path";
  EXPECT_TRUE(held.motion->orient);

  end.camera->zoom = 4;
  // start and end refer to the records inside the layer, so this changes what the next table
  // contains. Zero has no finite logarithm, so the zoom falls back to the plain midpoint of 0 and
  // 4. That is 2 again, but reached by the other formula.
  start.camera->zoom = 0;
  const Keyframe linear = frames::held_key_at(frames::expand_keys(layer), 3, ids);
  EXPECT_DOUBLE_EQ(linear.camera->zoom, 2.0) << "a zoom of 0 moves linearly";
}

// Frame range edits

struct EditCase {
  const char* name;
  Layer layer;
  std::function<void(Layer&)> edit;
  std::string after;
};

void run_edits(const std::vector<EditCase>& cases) {
  // Each case is taken by value because the edit needs a layer it can change, while the table is
  // const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    c.edit(c.layer);
    EXPECT_EQ(describe(c.layer), c.after);
  }
}

// Only keys after the insertion frame move. Inserting 2 frames at 3 sends key 5 to 7, but
// inserting at 5 leaves key 5 in place and lengthens its span. An insertion past the end first
// reaches out to that frame: 15 + 2 gives a length of 17, not 12.
TEST(FrameEdits, InsertFrames) {
  // The largest frame number is used to show that start plus count stops at the maximum; wrapping
  // round would turn u32_max - 1 + 5 into the tiny length 3.
  constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
  run_edits({
      {"inside the first span", make_layer({0, 5}, 10),
       [](Layer& l) { frames::insert_frames(l, 3, 2); }, "0=k0 7=k5 /12"},
      {"at a key lengthens its span", make_layer({0, 5}, 10),
       [](Layer& l) { frames::insert_frames(l, 5, 2); }, "0=k0 5=k5 /12"},
      {"past the end", make_layer({0, 5}, 10), [](Layer& l) { frames::insert_frames(l, 15, 2); },
       "0=k0 5=k5 /17"},
      {"count 0", make_layer({0, 5}, 10), [](Layer& l) { frames::insert_frames(l, 3, 0); },
       "0=k0 5=k5 /10"},
      {"empty layer", make_layer({}, 0), [](Layer& l) { frames::insert_frames(l, 4, 3); },
       "0=empty /7"},
      {"empty layer, key at 0 replaced", make_layer({0}, 0),
       [](Layer& l) { frames::insert_frames(l, 0, 1); }, "0=empty /1"},
      {"keys past the length are kept", make_layer({0, 12}, 10),
       [](Layer& l) { frames::insert_frames(l, 3, 2); }, "0=k0 14=k12 /12"},
      {"the sum saturates", make_layer({0}, 10),
       [=](Layer& l) { frames::insert_frames(l, u32_max - 1, 5); },
       "0=k0 /" + std::to_string(u32_max)},
      {"audio layer", make_layer({0}, 10, LayerKind::Audio),
       [](Layer& l) { frames::insert_frames(l, 3, 2); }, "0=k0 /10"},
  });
}

// The frame that lands at the start of the cut must go on showing what it showed. Removing 2, 3
// and 4 from keys 0, 3 and 8 deletes the frame of key 3, but frame 5 was still holding it, so k3
// reappears at 2 and key 8 moves to 5. Removing every frame leaves no keys at all.
TEST(FrameEdits, RemoveFrames) {
  constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
  run_edits({
      {"the key holding the next frame moves in", make_layer({0, 3}, 10),
       [](Layer& l) { frames::remove_frames(l, 0, 2); }, "0=k0 1=k3 /8"},
      {"a key after the range keeps its place", make_layer({0, 5}, 10),
       [](Layer& l) { frames::remove_frames(l, 3, 2); }, "0=k0 3=k5 /8"},
      {"held frames after a removed key", make_layer({0, 3, 8}, 10),
       [](Layer& l) { frames::remove_frames(l, 2, 3); }, "0=k0 2=k3 5=k8 /7"},
      {"everything", make_layer({0, 3}, 10), [](Layer& l) { frames::remove_frames(l, 0, 10); },
       "/0"},
      {"count saturates", make_layer({0, 3}, 10),
       [=](Layer& l) { frames::remove_frames(l, 5, u32_max); }, "0=k0 3=k3 /5"},
      {"start past the end", make_layer({0, 3}, 10),
       [](Layer& l) { frames::remove_frames(l, 10, 2); }, "0=k0 3=k3 /10"},
      {"folder layer", make_layer({0, 3}, 10, LayerKind::Folder),
       [](Layer& l) { frames::remove_frames(l, 0, 2); }, "0=k0 3=k3 /10"},
  });
}

TEST(FrameEdits, RemovingSharesUntouchedKeys) {
  Layer layer = make_layer({0, 3, 6}, 10);
  // The map is copied before the edit so that its pointers can be compared afterwards. Equal
  // pointers show that keys were moved and not rebuilt, so neither their labels nor their element
  // ids changed.
  const KeyMap before = layer.keys;
  frames::remove_frames(layer, 2, 2);
  ASSERT_EQ(describe(layer), "0=k0 2=k3 4=k6 /8");
  EXPECT_EQ(layer.keys.at(0), before.at(0));
  EXPECT_EQ(layer.keys.at(2), before.at(3)) << "the key moved in is the same record";
  EXPECT_EQ(layer.keys.at(4), before.at(6));
}

// The end is the first frame after the span, and everything behind it moves by the same amount.
// Moving the end of key 0 from 5 to 8 puts key 5 at 8 and makes the length 13; for the last span
// the end becomes the length. Frames count from 0 in calls and from 1 in messages, so key 2 is
// reported as frame 3.
TEST(FrameEdits, SetSpanEnd) {
  struct Case {
    const char* name;
    Layer layer;
    std::uint32_t key, end;
    std::string result;
  };
  const Case cases[] = {
      {"longer", make_layer({0, 5}, 10), 0, 8, "0=k0 8=k5 /13"},
      {"shorter", make_layer({0, 5}, 10), 0, 3, "0=k0 3=k5 /8"},
      {"same", make_layer({0, 5}, 10), 0, 5, "0=k0 5=k5 /10"},
      {"last span", make_layer({0, 5}, 10), 5, 12, "0=k0 5=k5 /12"},
      {"not a key", make_layer({0, 5}, 10), 2, 4, "Frame 3 is not a keyframe."},
      {"a key past the length", make_layer({0, 12}, 10), 12, 14, "Frame 13 is not a keyframe."},
      {"no frames left", make_layer({0, 5}, 10), 5, 5, "An exposure must last at least one frame."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so the edit works on a copy. On failure the error text takes the place of
    // the description, which lets one result column serve both outcomes.
    Layer layer = c.layer;
    const auto done = frames::set_span_end(layer, c.key, c.end);
    EXPECT_EQ(done ? describe(layer) : done.error(), c.result);
  }
}

// Clearing changes only what the range shows. Emptying frames 2 and 3 under key 0 needs a copy of
// its drawing at 4, or the empty key would hold on to frame 5. No copy is needed when a key
// already starts at the end of the range or the layer stops there.
TEST(FrameEdits, ClearFrames) {
  std::uint64_t ids = fresh_ids;
  run_edits({
      {"inside a span", make_layer({0, 5}, 10),
       [&](Layer& l) { ASSERT_TRUE(frames::clear_frames(l, 2, 4, ids)); },
       "0=k0 2=empty 4=held0 5=k5 /10"},
      {"past the end grows the layer", make_layer({0, 5}, 10),
       [&](Layer& l) { ASSERT_TRUE(frames::clear_frames(l, 8, 12, ids)); },
       "0=k0 5=k5 8=empty /12"},
      {"up to a key", make_layer({0, 5}, 10),
       [&](Layer& l) { ASSERT_TRUE(frames::clear_frames(l, 0, 5, ids)); }, "0=empty 5=k5 /10"},
      {"an empty layer", make_layer({}, 0),
       [&](Layer& l) { ASSERT_TRUE(frames::clear_frames(l, 1, 3, ids)); }, "0=empty 1=empty /3"},
      {"empty range", make_layer({0, 5}, 10),
       [&](Layer& l) { ASSERT_TRUE(frames::clear_frames(l, 4, 4, ids)); }, "0=k0 5=k5 /10"},
  });

  Layer audio = make_layer({}, 0, LayerKind::Audio);
  EXPECT_EQ(frames::clear_frames(audio, 0, 2, ids).error(),
            "Audio layers do not have frames to clear.");

  // On a camera layer the empty key still carries a view. Without it the cleared frames would have
  // drawings removed and the framing lost as well.
  Layer camera = make_layer({0}, 10, LayerKind::Camera);
  camera.keys.at(0)->camera = CameraState{5, 6, 2, 0};
  ASSERT_TRUE(frames::clear_frames(camera, 3, 5, ids));
  ASSERT_TRUE(camera.keys.at(3)->camera);
  EXPECT_EQ(*camera.keys.at(3)->camera, (CameraState{5, 6, 2, 0}))
      << "the camera keeps the view it showed";
  EXPECT_TRUE(camera.keys.at(3)->elements.empty());
}

// Vacating drops the keys in the range and puts nothing at its end, so the key before it holds
// through: with keys 3 and 5 gone, frames 2 to 7 show k0. Frame 0 must keep a key, so it gets an
// empty one, and that then holds up to key 8. Unlike clear_frames, it does not grow the layer.
TEST(FrameEdits, VacateFrames) {
  run_edits({
      {"inner keys", make_layer({0, 3, 5, 8}, 10), [](Layer& l) { frames::vacate_frames(l, 2, 6); },
       "0=k0 8=k8 /10"},
      {"from frame 0", make_layer({0, 3, 8}, 10), [](Layer& l) { frames::vacate_frames(l, 0, 4); },
       "0=empty 8=k8 /10"},
      {"past the end", make_layer({0, 3}, 10), [](Layer& l) { frames::vacate_frames(l, 12, 14); },
       "0=k0 3=k3 /10"},
  });
  Layer camera = make_layer({0}, 10, LayerKind::Camera);
  // The key at frame 0 is replaced by an empty one, and the view has to survive that replacement.
  camera.keys.at(0)->camera = CameraState{1, 2, 3, 4};
  frames::vacate_frames(camera, 0, 3);
  EXPECT_EQ(camera.keys.at(0)->camera, (CameraState{1, 2, 3, 4}));
  EXPECT_TRUE(camera.keys.at(0)->elements.empty());
}

// A clip stores its keys by value with offsets from its own start, so each is wrapped in a shared
// record and placed in a scratch layer before describe can read it.
std::string describe_clip(const ClipLayer& clip) {
  Layer as_layer;
  as_layer.length = clip.len;
  for (const auto& [offset, key] : clip.keys)
    as_layer.keys[offset] = std::make_shared<Keyframe>(key);
  return describe(as_layer);
}

TEST(FrameEdits, CopyLayerFrames) {
  const Layer layer = make_layer({0, 5}, 10);
  // The range starts at frame 3, which has no key, so the clip gets a copy of what key 0 shows
  // there at offset 0. Key 5 follows at 5 - 3 = 2, and the length is 7 - 3 = 4.
  const ClipLayer clip = frames::copy_layer_frames(layer, 3, 7);
  EXPECT_EQ(describe_clip(clip), "0=held0 2=k5 /4");
  EXPECT_EQ(clip.keys[1].second.elements[0], layer.keys.at(5)->elements[0])
      << "copied keys share their elements";
  // The key made for offset 0 has no place in the document yet, so its ids come from 2^62 upwards,
  // far above fresh_ids. Pasting then replaces them with ids from the caller's counter.
  EXPECT_GE(clip.keys[0].second.elements[0]->id().value, (std::uint64_t{1} << 62))
      << "scratch ids only";

  // The range is cut at the layer's length: 5 to 20 copies the five frames that exist, and a range
  // starting at the length gives a clip with no keys and length 0.
  EXPECT_EQ(describe_clip(frames::copy_layer_frames(layer, 5, 20)), "0=k5 /5");
  EXPECT_EQ(describe_clip(frames::copy_layer_frames(layer, 10, 12)), "/0");
}

ClipLayer clip_at_offsets(std::vector<std::uint32_t> offsets, std::uint32_t len) {
  ClipLayer clip;
  clip.len = len;
  for (auto offset : offsets) {
    // The key is copied out of its shared record and relabelled "c" and its offset, so that in a
    // pasted layer it cannot be mistaken for the layer's own "k" keys.
    Keyframe key = *source_key(offset);
    key.label = "c";
    key.label += std::to_string(offset);
    clip.keys.emplace_back(offset, key);
  }
  return clip;
}

// Without hold, the frame after the paste must show what it showed before. Inserting 3 frames at 4
// pushes key 5 to 8, and old frame 4, now 7, needs a copy of k0. Overwriting 4 and 5 removes key
// 5, so frame 6 gets a copy of its drawing. With hold, that copy is left out and the last pasted
// key runs on.
TEST(FrameEdits, PasteFrames) {
  struct Case {
    const char* name;
    std::uint32_t at;
    ClipLayer clip;
    bool overwrite, hold;
    std::string result;
  };
  const Case cases[] = {
      {"insert", 4, clip_at_offsets({0, 2}, 3), false, false, "0=k0 4=c0 6=c2 7=held0 8=k5 /13"},
      {"insert and hold", 4, clip_at_offsets({0, 2}, 3), false, true, "0=k0 4=c0 6=c2 8=k5 /13"},
      {"insert at a key", 5, clip_at_offsets({0}, 2), false, false, "0=k0 5=c0 7=k5 /12"},
      {"overwrite", 4, clip_at_offsets({0}, 2), true, false, "0=k0 4=c0 6=held5 /10"},
      {"overwrite and hold", 4, clip_at_offsets({0}, 2), true, true, "0=k0 4=c0 /10"},
      {"overwrite past the end", 9, clip_at_offsets({0, 1}, 3), true, false,
       "0=k0 5=k5 9=c0 10=c1 /12"},
      {"insert past the end", 12, clip_at_offsets({0}, 2), false, false, "0=k0 5=k5 12=c0 /14"},
      {"empty clip", 4, clip_at_offsets({}, 0), false, false, "0=k0 5=k5 /10"},
      {"no key at the first frame", 4, clip_at_offsets({1}, 3), false, false,
       "Frame clipboard data is malformed (no keyframe at its first frame)."},
      {"no keys", 4, clip_at_offsets({}, 3), false, false,
       "Frame clipboard data is malformed (no keyframe at its first frame)."},
      {"a key outside the range", 4, clip_at_offsets({0, 3}, 3), false, false,
       "Frame clipboard data is malformed (keyframe outside its range)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer = make_layer({0, 5}, 10);
    std::uint64_t ids = fresh_ids;
    const auto done = frames::paste_frames(layer, c.at, c.clip, c.overwrite, c.hold, ids);
    EXPECT_EQ(done ? describe(layer) : done.error(), c.result);
    // A refusal must come before any change: the layer reads as it did at first and the counter
    // has not moved, so a failed paste leaves nothing to undo.
    if (!done) {
      EXPECT_EQ(describe(layer), "0=k0 5=k5 /10");
      EXPECT_EQ(ids, fresh_ids) << "a refusal draws no ids";
    }
  }

  Layer empty = make_layer({}, 0);
  std::uint64_t ids = fresh_ids;
  // Frame 0 needs a key too, so an empty one is added in front of the pasted key. It has no
  // elements and draws no ids, and the pasted path therefore still gets the very first one.
  ASSERT_TRUE(frames::paste_frames(empty, 2, clip_at_offsets({0}, 2), false, false, ids));
  EXPECT_EQ(describe(empty), "0=empty 2=c0 /4");
  EXPECT_EQ(std::get<VectorPath>(empty.keys.at(2)->elements[0]->type).id, ElementId{fresh_ids})
      << "fresh ids";

  Layer audio = make_layer({}, 0, LayerKind::Audio, "Voice");
  EXPECT_EQ(frames::paste_frames(audio, 0, clip_at_offsets({0}, 1), false, false, ids).error(),
            "Cannot paste frames into audio layer 'Voice'.");
}

// Runs are reversed with their lengths. In the first case k0 lasts 2 frames, k2 one and k3 three,
// so k3 comes first at 0, k2 at 3 and k0 at 4. In the second, key 0 lies outside the range and
// stays, so the reversed run at 4 is a copy of it, and frame 6 needs a copy of k4 because that key
// has moved to 2.
TEST(FrameEdits, ReverseFrames) {
  std::uint64_t ids = fresh_ids;
  run_edits({
      {"whole layer", make_layer({0, 2, 3}, 6),
       [&](Layer& l) { frames::reverse_frames(l, 0, 6, ids); }, "0=k3 3=k2 4=k0 /6"},
      {"held ends keep their pictures", make_layer({0, 4}, 8),
       [&](Layer& l) { frames::reverse_frames(l, 2, 6, ids); }, "0=k0 2=k4 4=held0 6=held4 /8"},
      {"clipped to the length", make_layer({0, 2}, 4),
       [&](Layer& l) { frames::reverse_frames(l, 0, 9, ids); }, "0=k2 2=k0 /4"},
      {"one frame", make_layer({0, 2}, 4), [&](Layer& l) { frames::reverse_frames(l, 1, 2, ids); },
       "0=k0 2=k2 /4"},
  });
}

// The layers are taken by value and moved into shared records, so the list does not tie up the
// layers the caller passed in by name.
LayerList layers_of(std::vector<Layer> layers) {
  LayerList list;
  for (auto& layer : layers) list.push_back(std::make_shared<Layer>(std::move(layer)));
  return list;
}

TEST(FrameEdits, CheckReverse) {
  Layer equal_runs = make_layer({0, 4}, 8);
  // Both entries now point to the same record. Keys 0 and 4 each last four frames, so the picture
  // sequence is the same in either direction although the layer has two keys.
  equal_runs.keys.mut().at(4) = equal_runs.keys.at(0);
  struct Case {
    const char* name;
    LayerList layers;
    std::uint32_t start, end;
    std::optional<std::string> refusal;
  };
  // An empty optional means the reversal may go ahead. Messages turn the range 0 to 8 into frames
  // 1–8, adding one to the start while the exclusive end already equals the last number shown.
  // Audio layers are neither judged nor named, and a selection with nothing else is not refused.
  const Case cases[] = {
      {"palindrome", layers_of({equal_runs}), 0, 8,
       "Frames 1\u20138 read the same backwards on Layer 1: reversed, they stay the same."},
      {"one key", layers_of({make_layer({0}, 8)}), 0, 8,
       "Frames 1\u20138 hold one keyframe and its held frames on Layer 1: reversed, they stay the same."},
      {"different keys reverse", layers_of({make_layer({0, 4}, 8)}), 0, 8, std::nullopt},
      {"one frame", layers_of({make_layer({0}, 8)}), 3, 4,
       "Select two or more frames to reverse them."},
      {"past the end",
       layers_of({make_layer({0}, 8), make_layer({0}, 5, LayerKind::Normal, "Ink")}), 9, 12,
       "Frames 10\u201312 are past the last frame on Layer 1, Ink."},
      {"only audio", layers_of({make_layer({}, 0, LayerKind::Audio)}), 3, 4, std::nullopt},
      {"audio layers are not named",
       layers_of({make_layer({0}, 8), make_layer({}, 8, LayerKind::Audio, "Voice")}), 0, 8,
       "Frames 1\u20138 hold one keyframe and its held frames on Layer 1: reversed, they stay the same."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frames::check_reverse(c.layers, c.start, c.end), c.refusal);
  }
}

// Up to three names are written out; from four layers on, only their number appears, which keeps
// messages short.
TEST(FrameEdits, LayerListSuffix) {
  const auto named = [](std::vector<std::string> names) {
    std::vector<Layer> layers;
    for (auto& n : names) layers.push_back(make_layer({0}, 1, LayerKind::Normal, n));
    return layers_of(layers);
  };
  EXPECT_EQ(frames::layer_list_suffix(named({"A"})), " on A");
  EXPECT_EQ(frames::layer_list_suffix(named({"A", "B", "C"})), " on A, B, C");
  EXPECT_EQ(frames::layer_list_suffix(named({"A", "B", "C", "D"})), " on 4 layers");
}

// Keyframe insertion and clearing

// Keys 0 and 6 with a classic tween and a straight motion path (0, 0)–(60, 0) from key 0; one
// instance moving from x = 0 to x = 60.
Layer tweened_layer() {
  // The instance moves 60 units over 6 frames, so at frame f it stands at x = 10 * f, and so does
  // the start of the path that is left.
  Layer layer = make_layer({0, 6}, 10);
  Keyframe& start = *layer.keys.at(0);
  start.elements = {instance_at(1, 9, 0)};
  start.tween = Tween{};
  start.motion = std::make_shared<MotionPath>(MotionPath{
      Contour{{PathNode{0, {0, 0}, {}, {}, 1.0f}, PathNode{1, {60, 0}, {}, {}, 1.0f}}, false},
      false});
  // Only the elements are replaced, so the key keeps its label "k6". That lets describe name it
  // without looking for a VectorPath.
  layer.keys.at(6)->elements = {instance_at(2, 9, 60)};
  return layer;
}

TEST(InsertKeyframe, InsideATweenSplitsTheTweenAndItsPath) {
  Layer layer = tweened_layer();
  // The path and the elements are remembered before the edit, because key 0 gets a new, shorter
  // path while the old record must stay as it was for whoever still shares it.
  const SharedMotionPath whole = layer.keys.at(0)->motion;
  const ElementList drawn = layer.keys.at(0)->elements;
  std::uint64_t ids = fresh_ids;
  ASSERT_TRUE(frames::insert_keyframe(layer, 3, false, ids));

  const Keyframe& made = *layer.keys.at(3);
  EXPECT_DOUBLE_EQ(std::get<SymbolInstance>(made.elements[0]->type).xform.x, 30.0);
  EXPECT_EQ(made.elements[0]->id(), ElementId{fresh_ids});
  EXPECT_TRUE(made.tween);
  // The split at halfway divides the path between the two keys: 0 to 30 for key 0 and 30 to 60 for
  // the new one. Each half is then travelled over its own three frames, so the motion looks the
  // same as before.
  EXPECT_EQ(node_xs(made.motion->contour), (std::vector<double>{30, 60}));
  const Keyframe& before = *layer.keys.at(0);
  EXPECT_EQ(node_xs(before.motion->contour), (std::vector<double>{0, 30}))
      << "key 0's path ends where key 3 begins";
  EXPECT_EQ(before.elements, drawn) << "the shortened key shares its elements";
  EXPECT_TRUE(before.tween);
  EXPECT_EQ(node_xs(whole->contour), (std::vector<double>{0, 60}))
      << "the old path record is untouched";

  Layer blank = tweened_layer();
  const SharedKeyframe first = blank.keys.at(0);
  ASSERT_TRUE(frames::insert_keyframe(blank, 3, true, ids));
  // The pointer is compared, so key 0 must be the very same record and not an equal copy.
  EXPECT_EQ(blank.keys.at(0), first) << "a blank key leaves the path before it whole";
  EXPECT_EQ(describe(blank), "0=k0 3=empty 6=k6 /10");
}

// Inserting past the end makes the layer just long enough: frame 12 gives length 13. With no key
// at or before the frame there is nothing to copy, so the new key is empty even when blank is
// false. Folder layers are refused with the same text as audio layers.
TEST(InsertKeyframe, Cases) {
  struct Case {
    const char* name;
    Layer layer;
    std::uint32_t at;
    bool blank;
    std::string result;
  };
  const Case cases[] = {
      {"past the end", make_layer({0, 4}, 10), 12, false, "0=k0 4=k4 12=held4 /13"},
      {"blank past the end", make_layer({0, 4}, 10), 12, true, "0=k0 4=k4 12=empty /13"},
      {"held frame", make_layer({0, 4}, 10), 2, false, "0=k0 2=held0 4=k4 /10"},
      {"at 0 on an empty layer", make_layer({}, 0), 0, false, "0=empty /1"},
      {"at 0 before the first key", make_layer({3}, 5), 0, false, "0=empty 3=k3 /5"},
      {"already a key", make_layer({0, 3}, 10), 3, false, "Frame 4 is already a keyframe."},
      {"audio layer", make_layer({}, 0, LayerKind::Audio), 2, false,
       "Audio layers do not have keyframes."},
      {"folder layer", make_layer({}, 0, LayerKind::Folder), 2, true,
       "Audio layers do not have keyframes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer = c.layer;
    std::uint64_t ids = fresh_ids;
    const auto done = frames::insert_keyframe(layer, c.at, c.blank, ids);
    EXPECT_EQ(done ? describe(layer) : done.error(), c.result);
  }
}

// Every frame in the range ends up with a key. Existing keys stay unless blank is set, when they
// are replaced too. No key is added after the range, so in the blank case frames 5 to 7 go on
// showing the empty key at 4.
TEST(ConvertToKeyframes, Cases) {
  struct Case {
    const char* name;
    Layer layer;
    std::uint32_t start, end;
    bool blank;
    std::string result;
  };
  const Case cases[] = {
      {"keys hold what the frames showed", make_layer({0, 3}, 8), 2, 5, false,
       "0=k0 2=held0 3=k3 4=held3 /8"},
      {"blank replaces keys", make_layer({0, 3}, 8), 2, 5, true, "0=k0 2=empty 3=empty 4=empty /8"},
      {"past the end grows the layer", make_layer({0}, 2), 1, 4, false,
       "0=k0 1=held0 2=held0 3=held0 /4"},
      {"an empty layer", make_layer({}, 0), 0, 2, false, "0=empty 1=empty /2"},
      {"empty range", make_layer({0}, 4), 3, 3, false, "0=k0 /4"},
      {"audio layer", make_layer({}, 0, LayerKind::Audio), 0, 2, false,
       "Audio layers do not have keyframes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer = c.layer;
    std::uint64_t ids = fresh_ids;
    const auto done = frames::convert_to_keyframes(layer, c.start, c.end, c.blank, ids);
    EXPECT_EQ(done ? describe(layer) : done.error(), c.result);
  }
}

TEST(ConvertToKeyframes, InsideATweenEveryKeyHoldsItsOwnState) {
  Layer layer = tweened_layer();
  const SharedMotionPath whole = layer.keys.at(0)->motion;
  std::uint64_t ids = fresh_ids;
  ASSERT_TRUE(frames::convert_to_keyframes(layer, 1, 6, false, ids));
  for (std::uint32_t f = 1; f < 6; ++f) {
    SCOPED_TRACE(f);
    const Keyframe& key = *layer.keys.at(f);
    EXPECT_DOUBLE_EQ(std::get<SymbolInstance>(key.elements[0]->type).xform.x, 10.0 * f);
    // Each path starts where its own frame stands but runs on to 60, and is not cut at the next
    // key. This differs from insert_keyframe, which also shortens the path of the key before the
    // new one.
    EXPECT_EQ(node_xs(key.motion->contour), (std::vector<double>{10.0 * f, 60}));
  }
  EXPECT_EQ(layer.keys.at(0)->motion, whole)
      << "converting leaves the paths of the keys before whole";
  // Five frames with one instance each draw exactly five ids, so no ids are spent on work that is
  // then thrown away.
  EXPECT_EQ(ids, fresh_ids + 5);

  Layer camera = make_layer({0, 4}, 8, LayerKind::Camera);
  camera.keys.at(0)->camera = CameraState{1, 1, 1, 0};
  camera.keys.at(4)->camera = CameraState{2, 2, 2, 0};
  // Blank keys on a camera layer keep the view of the frame they replace. Frame 3 was held by key
  // 0 and frame 5 by key 4, so they get different views, although key 4 itself is blanked in the
  // same call.
  ASSERT_TRUE(frames::convert_to_keyframes(camera, 3, 6, true, ids));
  EXPECT_EQ(camera.keys.at(3)->camera, (CameraState{1, 1, 1, 0}));
  EXPECT_EQ(camera.keys.at(5)->camera, (CameraState{2, 2, 2, 0}));
  EXPECT_TRUE(camera.keys.at(4)->elements.empty());
}

TEST(ClearKeyframe, Cases) {
  struct Case {
    const char* name;
    std::uint32_t frame;
    std::string result;
  };
  const Case cases[] = {
      {"a later key", 5, "0=k0 /10"},
      {"the first key", 0,
       "The first keyframe of a layer cannot be cleared. Use Clear Frames to empty it instead."},
      {"a held frame", 2, "Frame 3 is not a keyframe."},
      {"a key past the length", 12, "Frame 13 is not a keyframe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer = make_layer({0, 5, 12}, 10);
    const auto done = frames::clear_keyframe(layer, c.frame);
    // Key 12 is there only for the case past the length. It is erased after the edit so that the
    // expected text need not mention it; erasing a key that is already gone does nothing.
    layer.keys.erase(12);
    EXPECT_EQ(done ? describe(layer) : done.error(), c.result);
  }
}

TEST(ConvertToKeyframes, CheckConvert) {
  Layer all_keys = make_layer({0, 1, 2, 3}, 8);
  Layer empty_keys = make_layer({0}, 8);
  // A default keyframe has no elements, which is what a blank conversion would produce, so
  // converting this frame again would change nothing.
  empty_keys.keys[1] = std::make_shared<Keyframe>();
  struct Case {
    const char* name;
    LayerList layers;
    std::uint32_t start, end;
    bool blank;
    std::optional<std::string> refusal;
  };
  // The check refuses only when nothing at all would change. A single held frame, a frame past the
  // length or one layer with work left is enough to let it through. With blank set, a key that has
  // a drawing counts as work, because the drawing would be removed.
  const Case cases[] = {
      {"keys already", layers_of({all_keys}), 1, 4, false,
       "Frames 2\u20134 are already keyframes on Layer 1."},
      {"one key already", layers_of({all_keys}), 2, 3, false,
       "Frame 3 is already a keyframe on Layer 1."},
      {"blank over keys with drawings", layers_of({all_keys}), 1, 4, true, std::nullopt},
      {"an empty key already", layers_of({empty_keys}), 1, 2, true,
       "Frame 2 is already an empty keyframe on Layer 1."},
      {"a held frame in the range", layers_of({all_keys}), 2, 6, false, std::nullopt},
      {"past the length", layers_of({make_layer({0, 1}, 2)}), 1, 3, false, std::nullopt},
      {"every layer must be done",
       layers_of({all_keys, make_layer({0}, 8, LayerKind::Normal, "Ink")}), 1, 4, false,
       std::nullopt},
      {"audio layers do not count",
       layers_of({all_keys, make_layer({}, 0, LayerKind::Audio, "Voice")}), 1, 4, false,
       "Frames 2\u20134 are already keyframes on Layer 1."},
      {"empty range", layers_of({all_keys}), 3, 3, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frames::check_convert(c.layers, c.start, c.end, c.blank), c.refusal);
  }
}

TEST(ClearKeyframe, ExplainNoKeyToClear) {
  Layer tweened = make_layer({0, 6}, 10, LayerKind::Normal, "Walk");
  tweened.keys.at(0)->tween = Tween{};
  struct Case {
    const char* name;
    LayerList layers;
    std::uint32_t start, end;
    std::optional<std::string> text;
  };
  // An empty optional means that there is a key to clear, or no range. One such key on one of the
  // layers is enough, but a key at frame 0 does not count. The note on the rectangle appears when
  // the selection reaches the last held frame, as 3 to 6 does before key 6. With several layers,
  // three are described by name, the rest are counted, and one shared hint ends the text.
  const Case cases[] = {
      {"a held frame", layers_of({make_layer({0}, 10)}), 4, 5,
       "Frame 5 is a held frame of the keyframe at frame 1. Select frame 1 to clear it."},
      {"the first key", layers_of({make_layer({0}, 10)}), 0, 3,
       "Frame 1 is the first keyframe; every layer starts with one (Clear Frames empties it)."},
      {"the span's end is marked", layers_of({make_layer({0, 6}, 10)}), 3, 6,
       "Frames 4\u20136 are held frames of the keyframe at frame 1 (the rectangle marks where its span ends). "
       "Select frame 1 to clear it."},
      {"inside a tween", layers_of({tweened}), 2, 3,
       "Frame 3 is inside the tween that starts at frame 1. Select frame 1 to clear it."},
      {"before the first key", layers_of({make_layer({4}, 10)}), 1, 2,
       "Frame 2 is not a keyframe."},
      {"past the end", layers_of({make_layer({0}, 10)}), 12, 14,
       "Frames 13\u201314 are past the last frame (10)."},
      {"several layers",
       layers_of({make_layer({0}, 10), make_layer({}, 0, LayerKind::Audio, "Voice"), tweened,
                  make_layer({0}, 2, LayerKind::Normal, "Ink")}),
       2, 3,
       "Frame 3 on 'Layer 1' is a held frame of the keyframe at frame 1. "
       "'Voice' has no keyframes (audio and folder layers have none). "
       "Frame 3 on 'Walk' is inside the tween that starts at frame 1. (And 1 more layers.) "
       "Select a keyframe (a dot or circle) to clear it."},
      {"a key to clear", layers_of({make_layer({0}, 10), make_layer({0, 2}, 10)}), 2, 3,
       std::nullopt},
      {"empty range", layers_of({make_layer({0}, 10)}), 3, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frames::explain_no_key_to_clear(c.layers, c.start, c.end), c.text);
  }
}

}  // namespace
}  // namespace kinu::core

#include "model_fixture.hpp"

namespace kinu::core {
namespace {

// The elements are copied and shifted into the symbol's own coordinates, with one fresh id each in
// list order, raster included: four elements take 50 to 53 and leave the counter at 54.
TEST(ElementsIntoSymbol, CopiesUnderNewIdsAndMovesEachKind) {
  const ElementList elements = {fixture::path(1, 0), fixture::instance(2, 7), fixture::bitmap(3, 8),
                                fixture::raster(4)};
  std::uint64_t ids = 50;
  const Affine shift{1, 0, 0, 1, -20, 5};  // a translation by (-20, 5)
  const ElementList moved = elements_into_symbol(elements, ids, shift);

  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ(ids, 54u);
  // Ids are compared by position, so this also shows that the order of the list is kept.
  for (std::size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moved[i]->id().value, 50 + i);
    EXPECT_EQ(elements[i]->id().value, 1 + i);  // the originals are untouched
  }
  const auto& path = std::get<VectorPath>(moved[0]->type);
  EXPECT_DOUBLE_EQ(path.contours[0].nodes[0].p.x, -20);
  EXPECT_DOUBLE_EQ(path.contours[0].nodes[0].p.y, 5);
  // The source is read again after the move, because a copy that still shared its path with the
  // original would shift both.
  EXPECT_DOUBLE_EQ(std::get<VectorPath>(elements[0]->type).contours[0].nodes[0].p.x, 0);

  const auto& inst = std::get<SymbolInstance>(moved[1]->type);
  // For a placed element the transform moves and not its contents: the instance stood at x = 5, so
  // it ends at 5 - 20 = -15.
  EXPECT_DOUBLE_EQ(inst.xform.x, 5 - 20);
  EXPECT_DOUBLE_EQ(inst.xform.y, 5);
  EXPECT_EQ(std::get<SymbolInstance>(elements[1]->type).xform.x, 5);

  const auto& bmp = std::get<BitmapElement>(moved[2]->type);
  EXPECT_DOUBLE_EQ(bmp.xform.x, -20);

  // A raster element keeps its pixels where they are, and shares its tiles.
  EXPECT_EQ(std::get<Raw>(moved[3]->type).tiles.begin()->second,
            std::get<Raw>(elements[3]->type).tiles.begin()->second);
}

}  // namespace
}  // namespace kinu::core
