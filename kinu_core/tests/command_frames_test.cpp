// The frame, keyframe, paste and move commands through Document::apply.
#include "command_fixture.hpp"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::Copy;
using fixture::expect_refusal;
using fixture::ids;
using fixture::key_frames;
using fixture::layer_of;
using fixture::with_message;

using Frames = std::vector<std::uint32_t>;

// apply_ok and expect_refusal call this builder again to get a reference document, so each call
// must return an equal document that shares nothing with the one under test.
const Build with_scene = [] { return fixture::scene(); };

const CoreError nothing_selected = CoreError::invalid("Nothing is selected.");

// The scene with an empty camera layer "Cam" (L9) at the bottom.
Document with_empty_camera() {
  // The layer is built with length 0, so a command that touches it has no held view to copy from.
  Document doc = fixture::scene();
  doc.root.layers.push_back(fixture::layer(9, "Cam", LayerKind::Camera, 0));
  return doc;
}

// The scene with a camera layer "Cam" (L9) of 10 frames whose key at 0 holds a view.
Document with_camera() {
  Document doc = fixture::scene();
  auto camera = fixture::layer(9, "Cam", LayerKind::Camera);
  // CameraState lists x, y, zoom and rotation, so this view is at (1, 2) with zoom 2. It differs
  // from the whole-stage view (320, 240, 1, 0), which lets the tests tell a kept view from a
  // default one.
  camera->keys.at(0)->camera = CameraState{1, 2, 2, 0};
  doc.root.layers.push_back(camera);
  return doc;
}

TEST(FrameCommands, InsertFrames) {
  // The two refusals below use the values just outside the limits, 0 and 100001.
  const CoreError count = CoreError::invalid("Frame count must be between 1 and 100000.");
  expect_refusal(with_scene, Command::InsertFrames{{}, ids({1}), 2, 0}, count);
  expect_refusal(with_scene, Command::InsertFrames{{}, ids({1}), 2, 100'001}, count);
  expect_refusal(
      with_scene, Command::InsertFrames{{}, ids({3}), 2, 1},
      CoreError::invalid("Audio layers have no frames; select a drawing layer to insert frames."));
  expect_refusal(with_scene, Command::InsertFrames{{}, {}, 2, 1}, nothing_selected);
  // One unknown id refuses the whole command even though L1 exists. expect_refusal also compares
  // the copy, so L1 must not have gained frames before L77 was found missing.
  expect_refusal(with_scene, Command::InsertFrames{{}, ids({1, 77}), 2, 1},
                 CoreError::not_found("layer L77"));

  // This case calls apply directly because the checks below compare layer pointers between the
  // original and its clone. apply_ok returns only the changed copy, so its result has no original
  // to compare with.
  const Document original = fixture::scene();
  Document done = original.clone();
  Command::InsertFrames one{{}, ids({1, 3}), 2};
  ASSERT_TRUE(done.apply(one));
  EXPECT_EQ(layer_of(done, 1).length, 11u) << "the count defaults to one frame";
  // The new frame goes in at 2, inside the exposure of key 0. Key 0 therefore stays and shows one
  // frame longer, while key 5 moves to 6.
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 6}));
  EXPECT_EQ(done.root.layers[2], original.root.layers[2])
      << "the audio layer is passed over, still shared";
  EXPECT_EQ(done.root.layers[1], original.root.layers[1]) << "an unlisted layer is still shared";

  // An empty camera layer gets a keyframe at 0 holding the view of the whole stage.
  done = apply_ok(with_empty_camera, Command::InsertFrames{{}, ids({9}), 0, 4});
  // The reference points into `done`, so it must not be used after `done` is assigned again.
  const Layer& camera = layer_of(done, 9);
  EXPECT_EQ(camera.length, 4u);
  EXPECT_EQ(camera.keys.at(0)->camera, (CameraState{320, 240, 1, 0}));
}

TEST(FrameCommands, RemoveFrames) {
  // Frames 1 and 2 go: the length falls from 10 to 8 and key 5 moves to 3. Listing the audio layer
  // L3 as well does not cause a refusal.
  Document done = apply_ok(with_scene, Command::RemoveFrames{{}, ids({1, 3}), 1, 2});
  EXPECT_EQ(layer_of(done, 1).length, 8u);
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 3}));
  // Removing past the end is a success with an empty outcome, not a refusal, so a selection that
  // overshoots every layer is harmless.
  done = apply_ok(with_scene, Command::RemoveFrames{{}, ids({1, 2}), 40, 3});
  EXPECT_TRUE(Document::eq(done, with_scene())) << "beyond every layer's end nothing changes";
  expect_refusal(with_scene, Command::RemoveFrames{{}, ids({1}), 0, 0},
                 CoreError::invalid("Frame count must be between 1 and 100000."));
}

TEST(FrameCommands, InsertKeyframe) {
  // Commands count frames from 0 and messages count from 1, so index 0 is reported as "Frame 1".
  // The audio layer L3 is listed but not named in the message. The command is refused only because
  // no listed layer could take the key; the mixed case further down succeeds with a message.
  expect_refusal(with_scene, Command::InsertKeyframe{{}, ids({1, 2, 3}), 0, false},
                 CoreError::invalid("Frame 1 is already a keyframe on Ink, Paint."));
  // A selection with only an audio layer has its own error, distinct from the one for an empty
  // selection.
  expect_refusal(with_scene, Command::InsertKeyframe{{}, ids({3}), 4, false},
                 CoreError::invalid("No drawing layer was selected."));
  expect_refusal(with_scene, Command::InsertKeyframe{{}, {}, 4, false}, nothing_selected);
  // The timeline is resolved before the empty selection is refused.
  expect_refusal(with_scene, Command::InsertKeyframe{TimelineRef::of(SymbolId{5}), {}, 4, false},
                 CoreError::not_found("symbol S5"));

  // Ink already has a key at 5; Paint gets a copy of what it shows there.
  Document done = apply_ok(with_scene, Command::InsertKeyframe{{}, ids({1, 2}), 5, false},
                           with_message("Already a keyframe on: Ink"));
  // Paint has a single key at 0, so frame 5 shows that key's one element. The copy takes id 100,
  // the first free id of the scene, and moves next_id on to 101.
  const Layer& paint = layer_of(done, 2);
  EXPECT_EQ(key_frames(paint), (Frames{0, 5}));
  ASSERT_EQ(paint.keys.at(5)->elements.size(), 1u);
  EXPECT_EQ(paint.keys.at(5)->elements[0]->id(), ElementId{100})
      << "the copied element takes a fresh id";
  EXPECT_EQ(done.next_id, 101u);

  done = apply_ok(with_scene, Command::InsertKeyframe{{}, ids({1}), 2, true});
  EXPECT_TRUE(layer_of(done, 1).keys.at(2)->elements.empty());
  // A blank key copies no elements, so no ids are used up.
  EXPECT_EQ(done.next_id, 100u);

  // Past the end the layer grows to cover the frame.
  done = apply_ok(with_scene, Command::InsertKeyframe{{}, ids({1}), 14, false});
  // Frame index 14 needs 15 frames; the scene's layer has 10.
  EXPECT_EQ(layer_of(done, 1).length, 15u);

  // A blank keyframe on the camera layer keeps the view.
  done = apply_ok(with_camera, Command::InsertKeyframe{{}, ids({9}), 3, true});
  EXPECT_EQ(layer_of(done, 9).keys.at(3)->camera, (CameraState{1, 2, 2, 0}));
}

TEST(FrameCommands, ClearKeyframe) {
  // The first keyframe stays; the one at 5 is cleared.
  Document done = apply_ok(
      with_scene, Command::ClearKeyframe{{}, ids({1}), 0, 10},
      with_message("The first keyframe stays on Ink (a layer always starts with a keyframe)."));
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0}));
  // Without an end the command names a single frame. The first keyframe is outside it, so the same
  // keys remain as above but no message is given.
  done = apply_ok(with_scene, Command::ClearKeyframe{{}, ids({1}), 5, std::nullopt});
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0}));

  // Index 3 is held by key 0, and the message gives both in counted-from-1 form: frames 4 and 1. A
  // single held frame is refused, whereas the range above passes over the held frames it covers.
  expect_refusal(
      with_scene, Command::ClearKeyframe{{}, ids({1}), 3, std::nullopt},
      CoreError::invalid(
          "Frame 4 is a held frame of the keyframe at frame 1. Select frame 1 to clear it."));
  expect_refusal(
      with_scene, Command::ClearKeyframe{{}, ids({1}), 0, std::nullopt},
      CoreError::invalid("Frame 1 is the first keyframe; every layer starts with one (Clear Frames "
                         "empties it)."));
  // An end before the start is treated as an empty range; the two are not swapped.
  expect_refusal(with_scene, Command::ClearKeyframe{{}, ids({1}), 6, 2},
                 CoreError::invalid("The frame range is empty."));
}

TEST(FrameCommands, ConvertAndClearFrames) {
  // The end of a range is exclusive, so 5 to 6 is frame 5 alone. It already holds a keyframe, and
  // with nothing left to convert the command is refused.
  expect_refusal(with_scene, Command::ConvertToKeyframes{{}, ids({1}), 5, 6, false},
                 CoreError::invalid("Frame 6 is already a keyframe on Ink."));
  expect_refusal(with_scene, Command::ConvertToKeyframes{{}, ids({1}), 5, 5, false},
                 CoreError::invalid("The frame range is empty."));
  expect_refusal(with_scene, Command::ConvertToKeyframes{{}, {}, 5, 6, false}, nothing_selected);

  // The range covers frames 3, 4, 5 and 6. Frame 5 is already a keyframe and is passed over
  // without a message, unlike in InsertKeyframe, where the skipped layer is named. Audio layer L3
  // is passed over too.
  Document done = apply_ok(with_scene, Command::ConvertToKeyframes{{}, ids({1, 3}), 3, 7, false});
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 3, 4, 5, 6}));
  EXPECT_EQ(done.next_id, 105u) << "two copied elements at each of frames 3 and 4, one at frame 6";

  const CoreError empty = CoreError::invalid("The frame range is empty.");
  expect_refusal(with_scene, Command::ClearFrames{{}, ids({1}), 4, 4}, empty);
  expect_refusal(with_scene, Command::ClearFrames{{}, ids({1}), 5, 4}, empty);
  // Three things happen to Ink: an empty key is set at 2, key 5 is removed because it lies in the
  // range, and a key is added at 7. Without the last one the emptiness would run on to the end of
  // the layer and frames 7 to 9 would lose their picture.
  done = apply_ok(with_scene, Command::ClearFrames{{}, ids({1, 3}), 2, 7});
  const Layer& ink = layer_of(done, 1);
  EXPECT_EQ(key_frames(ink), (Frames{0, 2, 7}));
  EXPECT_TRUE(ink.keys.at(2)->elements.empty());
  EXPECT_EQ(ink.keys.at(7)->elements.size(), 1u) << "frame 7 keeps showing the keyframe of frame 5";

  // On the camera layer the emptied range keeps the view held there.
  done = apply_ok(with_camera, Command::ClearFrames{{}, ids({9}), 2, 4});
  EXPECT_EQ(layer_of(done, 9).keys.at(2)->camera, (CameraState{1, 2, 2, 0}));
}

TEST(FrameCommands, ReverseAndSpans) {
  // The range 3 to 4 holds only one frame, since its end is exclusive.
  expect_refusal(with_scene, Command::ReverseFrames{{}, ids({1}), 3, 4},
                 CoreError::invalid("Select two or more frames to reverse them."));
  // Frames 0 to 4 all belong to the exposure of key 0, because the next key is at 5. A reversal
  // that would change nothing is refused instead of leaving an empty step.
  expect_refusal(
      with_scene, Command::ReverseFrames{{}, ids({1}), 0, 5},
      CoreError::invalid(
          "Frames 1\u20135 hold one keyframe and its held frames on Ink: reversed, they stay "
          "the same."));
  Document done = apply_ok(with_scene, Command::ReverseFrames{{}, ids({1}), 0, 10});
  // Both exposures last five frames, so the key positions are the same before and after the
  // reversal. Only the label, which travels with its key, shows that the two changed places.
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 5}));
  EXPECT_EQ(layer_of(done, 1).keys.at(0)->label, "middle");

  // The exposure of key 0 ran up to frame 5 and now ends before frame 8. Key 5 is pushed back by
  // the same three frames to 8, keeping its own five frames, so the length grows from 10 to 13.
  done = apply_ok(with_scene, Command::SetSpanEnd{{}, LayerId{1}, 0, 8});
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 8}));
  EXPECT_EQ(layer_of(done, 1).length, 13u);
  expect_refusal(with_scene, Command::SetSpanEnd{{}, LayerId{1}, 2, 8},
                 CoreError::invalid("Frame 3 is not a keyframe."));
  // The end is exclusive, so ending key 5 at frame 5 would leave it no frames at all.
  expect_refusal(with_scene, Command::SetSpanEnd{{}, LayerId{1}, 5, 5},
                 CoreError::invalid("An exposure must last at least one frame."));
}

TEST(FrameCommands, Labels) {
  // This is the longest label allowed; one more character is refused below.
  const std::string two_hundred(200, 'x');
  // apply_ok returns a temporary document and layer_of a reference into it. The reference holds
  // for the comparison only, so the chain has to stay inside the macro and must not be split by
  // storing the layer reference.
  EXPECT_EQ(layer_of(apply_ok(with_scene, Command::SetLabel{{}, LayerId{1}, 0, two_hundred}), 1)
                .keys.at(0)
                ->label,
            two_hundred);
  // Spaces around a label are trimmed before it is stored.
  EXPECT_EQ(layer_of(apply_ok(with_scene, Command::SetLabel{{}, LayerId{1}, 5, "  walk "}), 1)
                .keys.at(5)
                ->label,
            "walk");
  // A label of spaces only trims to nothing, which is accepted and leaves the key without a label.
  EXPECT_EQ(layer_of(apply_ok(with_scene, Command::SetLabel{{}, LayerId{1}, 5, "   "}), 1)
                .keys.at(5)
                ->label,
            "");

  const CoreError line =
      CoreError::invalid("Frame labels must be a single line of at most 200 characters.");
  expect_refusal(with_scene, Command::SetLabel{{}, LayerId{1}, 0, two_hundred + "x"}, line);
  // Line feed and carriage return are each refused on their own, so neither style of line ending
  // can get into a label.
  expect_refusal(with_scene, Command::SetLabel{{}, LayerId{1}, 0, "a\nb"}, line);
  expect_refusal(with_scene, Command::SetLabel{{}, LayerId{1}, 0, "a\rb"}, line);
  expect_refusal(
      with_scene, Command::SetLabel{{}, LayerId{1}, 2, "x"},
      CoreError::invalid("Frame labels belong to keyframes; frame 3 is not a keyframe."));
  // The layer has frames 0 to 9, so index 10 lies past its end. It gets the same error as a held
  // frame, not one about the range.
  expect_refusal(
      with_scene, Command::SetLabel{{}, LayerId{1}, 10, "x"},
      CoreError::invalid("Frame labels belong to keyframes; frame 11 is not a keyframe."));
}

// Keys made inside a tween

Contour straight_contour(std::vector<Pt> points) {
  Contour c;
  // Nodes are numbered from 0 by position, and the two empty braces leave the values between point
  // and last number at their defaults.
  for (std::uint32_t i = 0; i < points.size(); ++i)
    c.nodes.push_back(PathNode{i, points[i], {}, {}, 1.0f});
  return c;
}

// Reduces a contour to its points, so the comparisons of motion paths do not depend on the node
// ids that a split produces.
std::vector<Pt> contour_points(const Contour& c) {
  std::vector<Pt> points;
  for (const auto& node : c.nodes) points.push_back(node.p);
  return points;
}

SharedElement placed(std::uint64_t id, double x, double y) {
  SymbolInstance inst;
  inst.id = ElementId{id};
  // Every instance made here has the same link whatever its id, so the instances on neighbouring
  // keys pair up and the tween has something to move.
  inst.link = 1;
  inst.symbol = SymbolId{30};
  inst.xform.x = x;
  inst.xform.y = y;
  return std::make_shared<Element>(Element{inst});
}

// "Ink" (L1, 10 frames): an instance walks from (0, 0) at key 0 to (60, 60) at key 6 along the
// motion path (0, 0) → (60, 0) → (60, 60), eased quadratically in, so frame 3 (t = 1/2, e = 1/4)
// shows it 30 units along the path, at (30, 0).
Document walk() {
  Document doc = fixture::scene();
  auto ink = fixture::layer(1, "Ink");
  ink->keys[0] = fixture::key({placed(10, 0, 0)});
  // Quadratic ease-in turns the time share t into e = t², the share of the path covered. The
  // expected positions in the table below depend on it.
  ink->keys[0]->tween = Tween{TweenKind::Classic, Ease{Ease::QuadIn{}}, {}};
  ink->keys[0]->motion = std::make_shared<MotionPath>(
      MotionPath{straight_contour({{0, 0}, {60, 0}, {60, 60}}), false});
  ink->keys[6] = fixture::key({placed(11, 60, 60)});
  // The new layer takes the place of the scene's own Ink at index 0 and keeps the id L1. The
  // scene's other layers and its next free id, 100, stay as they were.
  doc.root.layers[0] = ink;
  return doc;
}

// "Ink" (L1, 10 frames): linear classic tweens from x = 0 at key 0 through x = 30 at key 3 to
// x = 60 at key 6.
Document relay() {
  Document doc = fixture::scene();
  auto ink = fixture::layer(1, "Ink");
  ink->keys[0] = fixture::key({placed(10, 0, 0)});
  ink->keys[3] = fixture::key({placed(11, 30, 0)});
  ink->keys[6] = fixture::key({placed(12, 60, 0)});
  // A tween belongs to the key it starts from. Keys 0 and 3 each have one, and key 6 only ends the
  // second, so it has none.
  ink->keys[0]->tween = Tween{};
  ink->keys[3]->tween = Tween{};
  doc.root.layers[0] = ink;
  return doc;
}

// "Ink" (L1, 10 frames): a shape tween from the line (0, 0)–(10, 0) at key 0 to (60, 0)–(70, 0)
// at key 6.
Document morph() {
  Document doc = fixture::scene();
  auto ink = fixture::layer(1, "Ink");
  ink->keys[0] = fixture::key({fixture::path(10, 0)});
  // The kind must be given here, since a default Tween is a classic one.
  ink->keys[0]->tween = Tween{TweenKind::Shape, Ease{}, {}};
  ink->keys[6] = fixture::key({fixture::path(11, 60)});
  doc.root.layers[0] = ink;
  return doc;
}

// Where the first element of a key stands: an instance's position or a path's first node.
std::optional<Pt> first_position(const Keyframe& key) {
  // No value means an empty key, which keeps it distinct from a key whose element stands at (0,
  // 0).
  if (key.elements.empty()) return std::nullopt;
  const Element& e = *key.elements.front();
  if (const auto* inst = std::get_if<SymbolInstance>(&e.type))
    return Pt{inst->xform.x, inst->xform.y};
  // Any element that is not an instance must be a vector path with at least one node: std::get
  // throws for another type, and front() on an empty list is undefined.
  return std::get<VectorPath>(e.type).contours.front().nodes.front().p;
}

TEST(FrameCommands, KeysMadeInsideTweensHoldTheInBetweenState) {
  // What one keyframe must look like after the command. The frames listed for a case have to be
  // all the keys of the layer, not just those of interest.
  struct Shown {
    std::uint32_t frame;
    std::optional<Pt> at;  // none: an empty key
    bool tween;
    std::vector<Pt> motion;  // empty: no motion path
  };
  // next_id shows how many elements were copied: the scene starts at 100, so an expected 103 means
  // three fresh ids.
  struct Case {
    std::string name;
    Build build;
    Command command;
    std::vector<Shown> keys;
    std::uint64_t next_id;
  };
  // The walk's path is 120 units long and ends here. At frame 2, t = 1/3 and e = 1/9, which is
  // 120/9 or about 13.33 units along; at frame 4, t = 2/3 and e = 4/9, which is 160/3 or about
  // 53.33. Both are below 60, so the instance is still on the first leg with y = 0.
  const Pt path_end{60, 60};
  // In the reversal case the range covers frames 1 to 4. A key is first needed at 1, showing x =
  // 10, so the range holds two exposures: x = 10 from 1 and x = 30 from 3. Swapped, they give 30
  // at 1 and 10 at 3. Frame 5 gets a key with what it showed before, two thirds of the way from 30
  // to 60, which is 50. The keys at 1 and 5 are the two copies, hence next_id 102.
  const std::vector<Case> cases = {
      {"keyframe inside a classic tween splits it and its motion path",
       walk,
       Command::InsertKeyframe{{}, ids({1}), 3, false},
       {{0, Pt{0, 0}, true, {{0, 0}, {30, 0}}},
        {3, Pt{30, 0}, true, {{30, 0}, {60, 0}, path_end}},
        {6, path_end, false, {}}},
       101},
      {"blank keyframe inside the tween leaves the motion path whole",
       walk,
       Command::InsertKeyframe{{}, ids({1}), 3, true},
       {{0, Pt{0, 0}, true, {{0, 0}, {60, 0}, path_end}},
        {3, std::nullopt, false, {}},
        {6, path_end, false, {}}},
       100},
      {"keyframe inside a shape tween holds the morph",
       morph,
       Command::InsertKeyframe{{}, ids({1}), 3, false},
       {{0, Pt{0, 0}, true, {}}, {3, Pt{30, 0}, true, {}}, {6, Pt{60, 0}, false, {}}},
       101},
      {"keyframe after the tween's end key holds the end key",
       walk,
       Command::InsertKeyframe{{}, ids({1}), 8, false},
       {{0, Pt{0, 0}, true, {{0, 0}, {60, 0}, path_end}},
        {6, path_end, false, {}},
        {8, path_end, false, {}}},
       101},
      {"converting inside a tween keeps the motion path of the key before",
       walk,
       Command::ConvertToKeyframes{{}, ids({1}), 2, 5, false},
       {{0, Pt{0, 0}, true, {{0, 0}, {60, 0}, path_end}},
        {2, Pt{120.0 / 9, 0}, true, {{120.0 / 9, 0}, {60, 0}, path_end}},
        {3, Pt{30, 0}, true, {{30, 0}, {60, 0}, path_end}},
        {4, Pt{160.0 / 3, 0}, true, {{160.0 / 3, 0}, {60, 0}, path_end}},
        {6, path_end, false, {}}},
       103},
      {"clearing frames inside a tween keeps the picture after them",
       walk,
       Command::ClearFrames{{}, ids({1}), 2, 4},
       {{0, Pt{0, 0}, true, {{0, 0}, {60, 0}, path_end}},
        {2, std::nullopt, false, {}},
        {4, Pt{160.0 / 3, 0}, true, {{160.0 / 3, 0}, {60, 0}, path_end}},
        {6, path_end, false, {}}},
       101},
      {"reversing across tweens keeps the pictures at both ends",
       relay,
       Command::ReverseFrames{{}, ids({1}), 1, 5},
       {{0, Pt{0, 0}, true, {}},
        {1, Pt{30, 0}, true, {}},
        {3, Pt{10, 0}, true, {}},
        {5, Pt{50, 0}, true, {}},
        {6, Pt{60, 0}, false, {}}},
       102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document done = apply_ok(c.build, c.command);
    const Layer& ink = layer_of(done, 1);
    // No command in the table may change the length, including the insertion at frame 8, which is
    // still inside the layer.
    EXPECT_EQ(ink.length, 10u);
    EXPECT_EQ(done.next_id, c.next_id);
    std::vector<std::uint32_t> frames;
    for (const Shown& shown : c.keys) frames.push_back(shown.frame);
    // The list of frames is settled before the loop below looks each one up, because at() would
    // throw on a missing key. A failed ASSERT here leaves the whole test, so the cases after it do
    // not run.
    ASSERT_EQ(key_frames(ink), frames);
    for (const Shown& shown : c.keys) {
      SCOPED_TRACE("key at frame " + std::to_string(shown.frame));
      const Keyframe& key = *ink.keys.at(shown.frame);
      const auto at = first_position(key);
      // Both sides must agree on whether there is a position before shown.at is dereferenced
      // below.
      ASSERT_EQ(at.has_value(), shown.at.has_value());
      if (at) {
        // Positions such as 120/9 have no exact binary form, so they are compared with a small
        // tolerance.
        EXPECT_NEAR(at->x, shown.at->x, 1e-9);
        EXPECT_NEAR(at->y, shown.at->y, 1e-9);
      }
      EXPECT_EQ(key.tween.has_value(), shown.tween);
      // An empty list in the table stands for a null motion pointer, not for a path without
      // points.
      ASSERT_EQ(key.motion != nullptr, !shown.motion.empty());
      if (!key.motion) continue;
      const auto points = contour_points(key.motion->contour);
      // The sizes must match first, since the loop uses one index for both lists.
      ASSERT_EQ(points.size(), shown.motion.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, shown.motion[i].x, 1e-9) << i;
        EXPECT_NEAR(points[i].y, shown.motion[i].y, 1e-9) << i;
      }
    }
  }
}

TEST(FrameCommands, InBetweenLinksCameraViewsAndPastes) {
  // The copied instance pairs with the end key as the original did, so the tween continues.
  const Document done = apply_ok(walk, Command::InsertKeyframe{{}, ids({1}), 3, false});
  const Keyframe& made = *layer_of(done, 1).keys.at(3);
  ASSERT_EQ(made.elements.size(), 1u);
  const auto& inst = std::get<SymbolInstance>(made.elements[0]->type);
  EXPECT_EQ(inst.id, ElementId{100});
  EXPECT_EQ(inst.link, 1u);
  EXPECT_TRUE(made.label.empty());

  // A camera key made inside a tween takes the in-between view: zoom by ratio, rotation by the
  // tween's rotate setting (one clockwise turn on top of the 90°), even when asked for a blank key.
  const Build turning = [] {
    Document doc = fixture::scene();
    auto camera = fixture::layer(9, "Cam", LayerKind::Camera);
    camera->keys.at(0)->camera = CameraState{0, 0, 1, 0};
    // The tween runs from key 0 to key 4, so frame 2 is its middle with t = 1/2 and no easing.
    camera->keys.at(0)->tween = Tween{TweenKind::Classic, Ease{}, RotateMode{RotateMode::Cw{1}}};
    camera->keys[4] = std::make_shared<Keyframe>();
    camera->keys.at(4)->camera = CameraState{40, 0, 4, 90};
    doc.root.layers.push_back(camera);
    return doc;
  };
  const Document viewed = apply_ok(turning, Command::InsertKeyframe{{}, ids({9}), 2, true});
  const auto view = layer_of(viewed, 9).keys.at(2)->camera;
  // x is halfway from 0 to 40. Zoom goes from 1 to 4 by ratio, so the middle is √4 = 2 and not
  // 2.5. Rotation covers 90° plus one full turn, 450° in all, and half of that is 225°.
  ASSERT_TRUE(view);
  EXPECT_NEAR(view->x, 20.0, 1e-9);
  EXPECT_NEAR(view->zoom, 2.0, 1e-9);
  EXPECT_NEAR(view->rot, 225.0, 1e-9);

  // Pasting inside a tween: the frames after the block keep their in-between picture.
  Command::PasteFrames paste;
  paste.layers = ids({1});
  paste.at = 3;
  ClipLayer clip;
  clip.len = 1;
  // The number paired with a key is its offset from the start of the pasted block, not a frame of
  // the target layer.
  clip.keys.emplace_back(0, Keyframe{});
  paste.clip.layers.push_back(clip);
  const Document pasted = apply_ok(walk, paste);
  const Layer& ink = layer_of(pasted, 1);
  // The blank key lands on 3 and pushes the rest back by one frame. The old frame 3, showing the
  // instance at x = 30, becomes a key at 4 with a tween of its own, and the end key moves from 6
  // to 7.
  EXPECT_EQ(key_frames(ink), (Frames{0, 3, 4, 7}));
  ASSERT_EQ(ink.keys.at(4)->elements.size(), 1u);
  EXPECT_NEAR(first_position(*ink.keys.at(4))->x, 30.0, 1e-9);
  EXPECT_TRUE(ink.keys.at(4)->tween.has_value());
}

// Paste and move

ClipLayer clip_of_keys(std::vector<Keyframe> keys, std::uint32_t len) {
  // Keys are placed at offsets 0, 1, 2 and so on. The length is given separately: a longer one
  // lets the last key hold, and a shorter one leaves a key outside the clip, which the malformed
  // case relies on.
  ClipLayer clip;
  clip.len = len;
  for (std::uint32_t i = 0; i < keys.size(); ++i) clip.keys.emplace_back(i, std::move(keys[i]));
  return clip;
}

Keyframe key_with(ElementList elements) {
  Keyframe key;
  key.elements = std::move(elements);
  return key;
}

// Passing no view gives a key with neither view nor elements, as the tests for filled-in camera
// views need.
Keyframe camera_key(std::optional<CameraState> view) {
  Keyframe key;
  key.camera = view;
  return key;
}

// Builds an inserting paste: overwrite and hold keep their defaults, and a test that wants them
// sets them on the returned command.
Command paste(std::initializer_list<std::uint64_t> layers, std::uint32_t at,
              std::vector<ClipLayer> clips, TimelineRef tl = TimelineRef::root()) {
  Command::PasteFrames k;
  k.tl = tl;
  k.layers = ids(layers);
  k.at = at;
  k.clip.layers = std::move(clips);
  return k;
}

TEST(PasteFrames, Refusals) {
  const Keyframe drawing = key_with({fixture::path(60, 0)});
  const Keyframe painting = key_with({fixture::raster(61)});
  Keyframe eased = drawing;
  eased.tween =
      Tween{TweenKind::Classic, Ease{Ease::Classic{std::numeric_limits<float>::quiet_NaN()}}, {}};
  // The path has two nodes, so it is the infinite coordinate of the second that gets it refused,
  // not a lack of points.
  Keyframe far = drawing;
  far.motion = std::make_shared<MotionPath>();
  far.motion->contour.nodes = {
      PathNode{0, {0, 0}, {}, {}, 1},
      PathNode{1, {1, std::numeric_limits<double>::infinity()}, {}, {}, 1}};
  Keyframe bad_shape = key_with({fixture::path(62, std::numeric_limits<double>::quiet_NaN())});
  // This is an instance of symbol S30, pasted into the timeline of S30 itself, which makes the
  // shortest possible cycle.
  Keyframe self = key_with({fixture::instance(63, 30)});

  struct Case {
    const char* name;
    Build build;
    Command command;
    CoreError error;
  };
  // Each case expects the copy to be unchanged as well, so a paste must be checked in full before
  // it alters a layer. The zoom of 0.005 is 0.5%, just under the 1% limit, and the malformed clip
  // has a second key at offset 1 although its length is 1.
  const Case cases[] = {
      {"nothing copied", with_scene, paste({1}, 0, {}),
       CoreError::invalid("There are no copied frames to paste.")},
      {"two clip layers, one target", with_scene,
       paste({1}, 0, {clip_of_keys({drawing}, 1), clip_of_keys({drawing}, 1)}),
       CoreError::invalid(
           "The clipboard holds frames from 2 layer(s) but 1 target layer(s) were given.")},
      {"ease not finite", with_scene, paste({1}, 0, {clip_of_keys({eased}, 1)}),
       CoreError::invalid("Ease values must be finite numbers.")},
      {"zoom too small", with_camera,
       paste({9}, 0, {clip_of_keys({camera_key(CameraState{0, 0, 0.005, 0})}, 1)}),
       CoreError::invalid("Camera values must be finite and the zoom between 1% and 10000%.")},
      {"motion path not finite", with_scene, paste({1}, 0, {clip_of_keys({far}, 1)}),
       CoreError::invalid("A motion path needs at least two distinct, finite points.")},
      {"shape not finite", with_scene, paste({1}, 0, {clip_of_keys({bad_shape}, 1)}),
       CoreError::invalid("Shape values must be finite numbers (its point coordinates is not).")},
      {"symbol inside itself", with_scene,
       paste({31}, 0, {clip_of_keys({self}, 1)}, TimelineRef::of(SymbolId{30})),
       CoreError::cycle("Cannot place 'Ball' inside 'Ball': the symbol would contain itself.")},
      {"paint onto drawing", with_scene, paste({1}, 0, {clip_of_keys({painting}, 1)}),
       CoreError::invalid(
           "Layer 'Ink' is a drawing layer; paint frames can only go to paint layers.")},
      {"vector onto paint", with_scene, paste({2}, 0, {clip_of_keys({drawing}, 1)}),
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; vector frames can only go to drawing layers.")},
      {"camera onto paint", with_scene,
       paste({2}, 0, {clip_of_keys({camera_key(CameraState{})}, 1)}),
       CoreError::invalid(
           "Layer 'Paint' is not the camera layer; camera frames can only go to the camera layer.")},
      {"drawing onto camera", with_camera, paste({9}, 0, {clip_of_keys({drawing}, 1)}),
       CoreError::invalid(
           "Layer 'Cam' is the camera layer; frames with drawings or paint cannot go there.")},
      {"camera onto drawing", with_scene,
       paste({1}, 0, {clip_of_keys({camera_key(CameraState{})}, 1)}),
       CoreError::invalid(
           "Layer 'Ink' is not the camera layer; camera frames can only go to the camera layer.")},
      {"anything onto audio", with_scene, paste({3}, 0, {clip_of_keys({Keyframe{}}, 1)}),
       CoreError::invalid("Cannot paste frames into audio layer 'Sound'.")},
      {"missing target", with_scene, paste({77}, 0, {clip_of_keys({drawing}, 1)}),
       CoreError::not_found("layer L77")},
      {"malformed clip", with_scene, paste({1}, 0, {clip_of_keys({drawing, drawing}, 1)}),
       CoreError::invalid("Frame clipboard data is malformed (keyframe outside its range).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside expect_refusal returns from that helper only, so the remaining cases
    // still run.
    expect_refusal(c.build, c.command, c.error);
  }

  const Build with_folder = [] {
    Document doc = fixture::scene();
    doc.root.layers.push_back(fixture::layer(8, "Group", LayerKind::Folder));
    return doc;
  };
  expect_refusal(
      with_folder, paste({8}, 0, {clip_of_keys({drawing}, 1)}),
      CoreError::invalid(
          "Layer 'Group' is a folder; frames can only go to drawing, paint or camera layers."));
}

TEST(PasteFrames, FramesAndCameraViews) {
  // The clip is three frames long, with a path at offset 0 and a blank key at offset 1 that holds
  // through offset 2.
  Command insert = paste({1}, 2, {clip_of_keys({key_with({fixture::path(60, 0)}), Keyframe{}}, 3)});
  Document done = apply_ok(with_scene, insert);
  const Layer& ink = layer_of(done, 1);
  EXPECT_EQ(ink.length, 13u);
  // The block takes frames 2 to 4. Key 5 is new and brings back the picture of key 0, which the
  // block interrupted, and the old key 5 has moved to 8.
  EXPECT_EQ(key_frames(ink), (Frames{0, 2, 3, 5, 8}));
  EXPECT_EQ(ink.keys.at(2)->elements[0]->id(), ElementId{100});
  EXPECT_EQ(ink.keys.at(5)->elements[0]->id(), ElementId{101})
      << "frame 2 keeps what it showed after the block";
  // One id went to the pasted path and two to the elements of key 0 copied at frame 5.
  EXPECT_EQ(done.next_id, 103u);

  // The same command is used again, this time replacing frames 2 to 4 instead of pushing them
  // back. The length stays 10, and the layer's own key at 5 follows directly after the block.
  std::get<Command::PasteFrames>(insert.kind).overwrite = true;
  std::get<Command::PasteFrames>(insert.kind).hold = true;
  done = apply_ok(with_scene, insert);
  EXPECT_EQ(layer_of(done, 1).length, 10u);
  EXPECT_EQ(key_frames(layer_of(done, 1)), (Frames{0, 2, 3, 5}));

  // Zoom 100 is the largest allowed.
  done = apply_ok(with_camera,
                  paste({9}, 0, {clip_of_keys({camera_key(CameraState{0, 0, 100, 0})}, 1)}));
  EXPECT_EQ(layer_of(done, 9).keys.at(0)->camera, (CameraState{0, 0, 100, 0}));

  // Keyframes without views take the view held where they land.
  const std::string filled_at_5 =
      " keyframe(s) reached the camera layer without a camera view; each now holds the view the camera layer had at "
      "frame 5, where the frames landed, or that of a camera keyframe before it among those frames.";
  // The paste starts at index 4, which the message counts as frame 5. The number in front is how
  // many keys had to be given a view.
  done = apply_ok(
      with_camera,
      paste(
          {9}, 4,
          {clip_of_keys(
              {camera_key(std::nullopt), camera_key(std::nullopt), camera_key(std::nullopt)}, 3)}),
      with_message("3" + filled_at_5));
  for (std::uint32_t f : {4u, 5u, 6u})
    EXPECT_EQ(layer_of(done, 9).keys.at(f)->camera, (CameraState{1, 2, 2, 0}));

  // Only the first and third keys lack a view, so the message counts 2. The first takes the view
  // the layer held at the landing frame. The third takes `second`, the view of the pasted key
  // before it, and not that of the layer.
  const CameraState second{7, 8, 1.5, 10};
  done = apply_ok(
      with_camera,
      paste({9}, 4,
            {clip_of_keys({camera_key(std::nullopt), camera_key(second), camera_key(std::nullopt)},
                          3)}),
      with_message("2" + filled_at_5));
  EXPECT_EQ(layer_of(done, 9).keys.at(4)->camera, (CameraState{1, 2, 2, 0}));
  EXPECT_EQ(layer_of(done, 9).keys.at(6)->camera, second);

  // An empty camera layer is given the stage view.
  done = apply_ok(
      with_empty_camera, paste({9}, 0, {clip_of_keys({camera_key(std::nullopt)}, 2)}),
      with_message(
          "1 keyframe(s) reached the camera layer without a camera view; each now holds the view "
          "the camera layer had at frame 1, where the frames landed, or that of a camera keyframe "
          "before it among those frames."));
  EXPECT_EQ(layer_of(done, 9).keys.at(0)->camera, (CameraState{320, 240, 1, 0}));
}

TEST(MoveFrames, RefusalsAndMoves) {
  const CoreError counts =
      CoreError::invalid("Moving frames needs the same number of source and destination layers.");
  expect_refusal(with_scene, Command::MoveFrames{{}, ids({1}), 0, 2, ids({1, 2}), 4}, counts);
  // Two empty lists have equal counts but are refused with the same error.
  expect_refusal(with_scene, Command::MoveFrames{{}, {}, 0, 2, {}, 4}, counts);
  expect_refusal(with_scene, Command::MoveFrames{{}, ids({1}), 3, 3, ids({1}), 4},
                 CoreError::invalid("The frame range is empty."));
  // Paint cannot take the vector frames of Ink. By the time this is refused the copy may already
  // have been altered, so only the original document is required to be unchanged.
  expect_refusal(
      with_scene, Command::MoveFrames{{}, ids({1}), 0, 2, ids({2}), 4},
      CoreError::invalid(
          "Layer 'Paint' is a paint layer; vector frames can only go to drawing layers."),
      Copy::MayChange);

  // Frames 10 to 20 moved to 30 on the same layer: 10 to 19 continue the exposure before them,
  // the copied frames land on 30 to 39 over what was there.
  const Build long_ink = [] {
    Document doc = fixture::scene();
    // Layers are shared between documents, so the test asks for a writable one through
    // shared_layer_mut before changing it in place.
    Layer& ink = shared_layer_mut(doc.root.layers[0]);
    ink.length = 50;
    ink.keys[12] = fixture::key({fixture::path(13, 5)});
    ink.keys[35] = fixture::key({fixture::path(14, 6)});
    return doc;
  };
  const Document done = apply_ok(long_ink, Command::MoveFrames{{}, ids({1}), 10, 20, ids({1}), 30});
  const Layer& ink = layer_of(done, 1);
  EXPECT_EQ(ink.length, 50u);
  // Frame 10 shows key 5 and frame 12 has its own key, so the moved block has keys at offsets 0
  // and 2, which land on 30 and 32. Key 12 is gone from its old place, and key 35 is overwritten
  // because it lies within 30 to 39. No key is set at 40, so frames 40 to 49 go on showing the key
  // at 32.
  EXPECT_EQ(key_frames(ink), (Frames{0, 5, 30, 32}));
  EXPECT_EQ(ink.keys.at(30)->elements[0]->id(), ElementId{100})
      << "frame 10 showed the key of frame 5";
  // Moved elements take fresh ids in frame order, just as pasted ones do.
  EXPECT_EQ(ink.keys.at(32)->elements[0]->id(), ElementId{101});
}

}  // namespace
}  // namespace kinu::core
