// The instance and lip-sync commands through Document::apply.
#include "command_fixture.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::layer_of;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// The scene (Ink L1, Paint L2, Sound L3, symbol Ball S30 without labels, asset A40) and:
// "Mouth" (S50): "Poses" (L51) labelled E at 0 and 9 and A at 4; "Teeth" (L56) placing Ball (E57).
// "Face" (S53): "Head" (L54) placing Mouth (E55).
// Root "Lips" (L60): key 0 with a linear classic tween holds Mouth instances E61 (x 0, paired
// with E63) and E62; key 6 holds E63 (x 60). "Things" (L64): an instance of Ball scaled by 2
// (E65, x 5), a bitmap (E66) and a path (E67). "Bare" (L68): a path only. "Locked" (L70).
Document mouths() {
  Document doc = fixture::scene();
  // Poses is the layer that carries frame labels. Ball has none, so the lip-sync tests can compare
  // a symbol that offers poses with one that offers none.
  auto poses = fixture::layer(51, "Poses", LayerKind::Normal, 12);
  // E sits on two keys so that a test can tell the first match from the last: pose E must give
  // first_frame 0, not 9. The refusal text must also name it once, as "E, A", in frame order
  // rather than by alphabet.
  poses->keys[0] = fixture::key({}, "E");
  poses->keys[4] = fixture::key({}, "A");
  poses->keys[9] = fixture::key({}, "E");
  // An instance inside Mouth gives instance.set something to edit on a symbol's own timeline,
  // where a swap can close a loop.
  auto teeth = fixture::layer(56, "Teeth");
  teeth->keys[0] = fixture::key({fixture::placed_instance(57, 30, 0)});
  doc.symbols.emplace(SymbolId{50}, fixture::symbol_def(50, "Mouth", {poses, teeth}));
  // Face holds Mouth, so putting Face inside Mouth would close the loop Mouth, Face, Mouth. The
  // cycle refusal rests on this nesting.
  auto head = fixture::layer(54, "Head");
  head->keys[0] = fixture::key({fixture::placed_instance(55, 50, 0)});
  doc.symbols.emplace(SymbolId{53}, fixture::symbol_def(53, "Face", {head}));

  auto lips = fixture::layer(60, "Lips");
  // The last argument, 63, pairs E61 with E63 on the next key; E62 has no partner. With linear
  // easing the pair moves from x 0 at frame 0 to x 60 at frame 6, so frame 3 shows x 30.
  lips->keys[0] =
      fixture::key({fixture::placed_instance(61, 50, 0, 63), fixture::placed_instance(62, 50, 0)});
  lips->keys[0]->tween = Tween{TweenKind::Classic, Ease{Ease::Linear{}}, RotateMode{}};
  lips->keys[6] = fixture::key({fixture::placed_instance(63, 50, 60)});
  auto things = fixture::layer(64, "Things");
  auto scaled = fixture::placed_instance(65, 30, 5);
  // A scale other than 1 makes a pivot edit reveal whether the shift is scaled: moving the pivot
  // by 10 must move the position by 20, not by 10.
  std::get<SymbolInstance>(scaled->type).xform.sx = 2;
  // The order matters: tests read the Ball instance at index 0, and lip-sync takes it as the mouth
  // of this layer. The bitmap and the path supply elements of the wrong kind.
  things->keys[0] = fixture::key({scaled, fixture::bitmap(66, 40), fixture::path(67, 0)});
  auto bare = fixture::layer(68, "Bare");
  bare->keys[0] = fixture::key({fixture::path(69, 0)});
  auto locked = fixture::layer(70, "Locked");
  locked->keys[0] = fixture::key({fixture::placed_instance(71, 30, 0)});
  locked->locked = true;
  // The four layers go in front of the scene's own, so Lips is root layer 0 and Things is root
  // layer 1. Tests that alter the document directly use these indices.
  doc.root.layers.insert(doc.root.layers.begin(), {lips, things, bare, locked});
  return doc;
}

// Each call builds a new document, so what one case changes cannot reach the next.
const Build with_mouths = [] { return mouths(); };

// Fills in the target and leaves the value fields unset. A test then sets just the fields it is
// about, and the others must keep what the element has.
Command::InstanceSet instance_edit(std::uint64_t layer, std::uint64_t id,
                                   TimelineRef tl = TimelineRef::root()) {
  Command::InstanceSet command;
  command.tl = tl;
  command.layer = LayerId{layer};
  command.id = ElementId{id};
  return command;
}

// Needs a key exactly at the frame, not a held one, and an instance at the index; otherwise the
// lookup throws. The result refers into the document, so a caller that passes a temporary must
// copy it or use it within the same expression.
const SymbolInstance& instance_at(const Document& doc, std::uint64_t layer, std::uint32_t frame,
                                  std::size_t index, TimelineRef tl = TimelineRef::root()) {
  return std::get<SymbolInstance>(
      layer_of(doc, layer, tl).keys.at(frame)->elements.at(index)->type);
}

// instance.set

TEST(InstanceCommands, PartialUpdates) {
  const SymbolInstance before = instance_at(mouths(), 64, 0, 0);

  auto named = instance_edit(64, 65);
  named.name = "  Lefty ";
  // Comparing the whole instance, not just the name, catches an edit that resets a field the
  // command left unset. The spaces around the name are trimmed.
  SymbolInstance expected = before;
  expected.name = "Lefty";
  EXPECT_EQ(instance_at(apply_ok(with_mouths, named), 64, 0, 0), expected)
      << "only the name changes";
  // A name of blanks trims to nothing and is accepted, which clears the name.
  named.name = "   ";
  EXPECT_EQ(instance_at(apply_ok(with_mouths, named), 64, 0, 0).name, "");

  // Scale 2, no rotation, pivot (0, 0) to (10, 0): the drawing stays, so the position moves 20.
  auto pivoted = instance_edit(64, 65);
  pivoted.pivot = Pt{10, 0};
  const SymbolInstance moved = instance_at(apply_ok(with_mouths, pivoted), 64, 0, 0);
  EXPECT_EQ(moved.pivot, (Pt{10, 0}));
  // The old x 5 plus the scaled pivot shift, 2 * 10, gives 25.
  EXPECT_EQ(moved.xform.x, 25);
  EXPECT_EQ(moved.xform.y, 0);

  // The new transform first, then the pivot kept in place under it.
  auto both = instance_edit(64, 65);
  // The y scale becomes 3, so the pivot shift of 10 gives y = 0 + 3 * 10 = 30. Under the old y
  // scale of 1 the shift would be 10.
  both.xform = Xform{0, 0, 1, 3, 0, 0, 0};
  both.pivot = Pt{0, 10};
  EXPECT_EQ(instance_at(apply_ok(with_mouths, both), 64, 0, 0).xform,
            (Xform{0, 30, 1, 3, 0, 0, 0}));

  auto rest = instance_edit(64, 65);
  ColorFx tint;
  tint.add[0] = 0.5f;
  rest.color = tint;
  rest.loop_mode = LoopMode::PlayOnceReverse;
  rest.first_frame = 4'000'000;  // not range-checked here
  rest.symbol = SymbolId{50};
  const SymbolInstance changed = instance_at(apply_ok(with_mouths, rest), 64, 0, 0);
  EXPECT_EQ(changed.color, tint);
  EXPECT_EQ(changed.loop_mode, LoopMode::PlayOnceReverse);
  EXPECT_EQ(changed.first_frame, 4'000'000u);
  EXPECT_EQ(changed.symbol, SymbolId{50});
  // Swapping the symbol leaves the transform alone, although the new symbol has other content.
  EXPECT_EQ(changed.xform, before.xform);

  // Inside a symbol, swapped to one that does not contain it.
  auto swapped = instance_edit(56, 57, TimelineRef::of(SymbolId{50}));
  swapped.symbol = SymbolId{30};
  apply_ok(with_mouths, swapped);
}

TEST(InstanceCommands, Refusals) {
  // Takes the command by value, changes that copy and returns it, so each table row can build its
  // command in one expression.
  const auto with = [](Command::InstanceSet command, auto change) {
    change(command);
    return command;
  };
  const TimelineRef in_mouth = TimelineRef::of(SymbolId{50});
  struct Case {
    const char* name;
    Command::InstanceSet command;
    CoreError error;
  };
  // Some rows fix the order of the checks. The swap with element E77, which Mouth does not hold,
  // must report the cycle and not the absent element. Scales print as percentages: 20000 shows as
  // 2000000%, above the 1000000% limit.
  const Case cases[] = {
      {"swap to a missing symbol",
       with(instance_edit(64, 65), [](auto& c) { c.symbol = SymbolId{77}; }),
       CoreError::not_found("symbol S77")},
      {"swap to a symbol that holds this timeline",
       with(instance_edit(56, 57, in_mouth), [](auto& c) { c.symbol = SymbolId{53}; }),
       CoreError::cycle("Cannot place 'Face' inside 'Mouth': the symbol would contain itself.")},
      {"swap checked before the element",
       with(instance_edit(56, 77, in_mouth), [](auto& c) { c.symbol = SymbolId{50}; }),
       CoreError::cycle("Cannot place 'Mouth' inside 'Mouth': the symbol would contain itself.")},
      {"transform not a number",
       with(instance_edit(64, 65), [](auto& c) { c.xform = Xform{0, 0, nan, 1, 0, 0, 0}; }),
       CoreError::invalid("Transform values must be finite.")},
      {"pivot infinite",
       with(instance_edit(64, 65),
            [](auto& c) {
              // One bad coordinate is enough for a refusal; the other is finite.
              c.pivot = Pt{0, inf};
            }),
       CoreError::invalid("The transformation point must be finite numbers.")},
      {"colour not a number",
       with(instance_edit(64, 65),
            [](auto& c) {
              ColorFx fx;
              fx.mul[3] = std::numeric_limits<float>::quiet_NaN();
              c.color = fx;
            }),
       CoreError::invalid("Colour effect values must be finite numbers.")},
      {"locked layer", with(instance_edit(70, 71), [](auto& c) { c.name = "x"; }),
       CoreError::locked("Layer 'Locked' is locked. Unlock it to change it.")},
      {"audio layer", instance_edit(3, 4),
       CoreError::invalid("Layer 'Sound' has no drawings (it is an audio or folder layer).")},
      {"not on this key", instance_edit(64, 61), CoreError::not_found("element E61 on this frame")},
      {"a bitmap", instance_edit(64, 66),
       CoreError::invalid("The selected element is not a symbol instance.")},
      {"a path", instance_edit(64, 67),
       CoreError::invalid("The selected element is not a symbol instance.")},
      {"pivot moves the position to infinity",
       with(instance_edit(64, 65),
            [](auto& c) {
              // Both inputs are finite, but 1e308 * 1e10 overflows, so the check has to look at
              // the result as well. It must also come before the scale limit, which 1e308 breaks
              // too.
              c.xform = Xform{0, 0, 1e308, 1, 0, 0, 0};
              c.pivot = Pt{1e10, 0};
            }),
       CoreError::invalid(
           "The instance cannot be transformed that far: its transform would no longer be finite.")},
      {"too far",
       with(instance_edit(64, 65), [](auto& c) { c.xform = Xform{2000000, 0, 1, 1, 0, 0, 0}; }),
       CoreError::invalid(
           "The instance cannot be transformed that far: its position (2000000, 0) is more than 1000000 "
           "px from the origin.")},
      {"scaled too far",
       with(instance_edit(64, 65), [](auto& c) { c.xform = Xform{0, 0, 20000, 1, 0, 0, 0}; }),
       CoreError::invalid(
           "The instance cannot be transformed that far: its scale (2000000% by 100%) is beyond "
           "1000000%.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_mouths, c.command, c.error);
  }
}

TEST(InstanceCommands, ValuesAlreadyPastALimitMayStayButNotGrow) {
  const Build far_out = [] {
    Document doc = mouths();
    // Written straight into the document, because instance.set refuses such a position. The value
    // is twice the limit of 1000000, and layer 1 is Things.
    std::get<SymbolInstance>(doc.root.layers[1]->keys[0]->elements[0]->type).xform.x = 2000000;
    return doc;
  };
  auto stay = instance_edit(64, 65);
  // An edit that does not touch the transform must pass even though the position is out of range.
  stay.name = "far";
  apply_ok(far_out, stay);
  auto nudged = instance_edit(64, 65);
  // Grows x by about 0.0002, a relative change of 1e-10, which must count as rounding and not as
  // growth.
  nudged.xform = Xform{2000000 * (1 + 1e-10), 0, 2, 1, 0, 0, 0};
  apply_ok(far_out, nudged);
  auto pushed = instance_edit(64, 65);
  // One percent further out is real growth, so the limit applies again.
  pushed.xform = Xform{2020000, 0, 2, 1, 0, 0, 0};
  expect_refusal(
      far_out, pushed,
      CoreError::invalid(
          "The instance cannot be transformed that far: its position (2020000, 0) is more "
          "than 1000000 px from the origin."));
}

// lipsync.set_pose

Command::LipSyncPose pose(std::uint64_t layer, std::uint32_t frame, std::string label,
                          TimelineRef tl = TimelineRef::root()) {
  return Command::LipSyncPose{tl, LayerId{layer}, frame, std::move(label)};
}

TEST(LipSync, PoseOnAKeyframe) {
  const Document original = mouths();
  // The clone is changed and the original kept, so that untouched elements and next_id can be
  // compared afterwards.
  Document doc = original.clone();
  // The label is trimmed to "A", which Poses carries at frame 4; the instance then holds that
  // frame.
  ASSERT_TRUE(doc.apply(pose(60, 0, " A ")));
  const SymbolInstance& mouth = instance_at(doc, 60, 0, 0);
  EXPECT_EQ(mouth.first_frame, 4u);
  EXPECT_EQ(mouth.loop_mode, LoopMode::SingleFrame);
  EXPECT_EQ(layer_of(doc, 60).keys.at(0)->elements[1],
            layer_of(original, 60).keys.at(0)->elements[1])
      << "only the first instance changes";
  // Frame 0 already has a key, so the pose changes it in place: no third key appears and no id is
  // used up.
  EXPECT_EQ(layer_of(doc, 60).keys.size(), 2u);
  EXPECT_EQ(doc.next_id, original.next_id);
}

TEST(LipSync, PoseInsideAHeldSpanKeysTheFrame) {
  // Frame 3 lies between the keys at 0 and 6, so the command must first add a key there and then
  // pose it.
  const Document doc = apply_ok(with_mouths, pose(60, 3, "E"));
  const Layer& lips = layer_of(doc, 60);
  EXPECT_EQ(fixture::key_frames(lips), (std::vector<std::uint32_t>{0, 3, 6}));
  EXPECT_EQ(instance_at(doc, 60, 0, 0), instance_at(mouths(), 60, 0, 0))
      << "the frames before keep their pose";

  // The new key holds the tweened state under new ids; its first Mouth instance shows pose E.
  const ElementList& keyed = lips.keys.at(3)->elements;
  ASSERT_EQ(keyed.size(), 2u);
  const SymbolInstance& mouth = instance_at(doc, 60, 3, 0);
  // The two copied instances take ids 100 and 101, which leaves next_id at 102 below.
  EXPECT_EQ(mouth.id, ElementId{100});
  EXPECT_DOUBLE_EQ(mouth.xform.x, 30);
  EXPECT_EQ(mouth.first_frame, 0u);
  EXPECT_EQ(mouth.loop_mode, LoopMode::SingleFrame);
  // The second Mouth instance is copied to the new key but keeps its loop mode; the pose applies
  // to the first one.
  EXPECT_EQ(instance_at(doc, 60, 3, 1).loop_mode, LoopMode::Loop);
  EXPECT_EQ(doc.next_id, 102u);
}

TEST(LipSync, Refusals) {
  const Build unknown_mouth = [] {
    Document doc = mouths();
    // Layer 0 is Lips; its first instance now names a symbol the document does not have.
    std::get<SymbolInstance>(doc.root.layers[0]->keys[0]->elements[0]->type).symbol = SymbolId{77};
    return doc;
  };
  struct Case {
    const char* name;
    const Build* doc;
    Command::LipSyncPose command;
    CoreError error;
  };
  // Frames count from 0 in commands and from 1 in messages: frame 10 is reported as 11, frame 2 as
  // 3. The Bare row asks for a frame held from key 0, so the held content is what gets searched.
  const Case cases[] = {
      {"missing symbol", &with_mouths, pose(51, 0, "A", TimelineRef::of(SymbolId{77})),
       CoreError::not_found("symbol S77")},
      {"missing layer", &with_mouths, pose(77, 0, "A"), CoreError::not_found("layer L77")},
      {"past the end", &with_mouths, pose(60, 10, "A"),
       CoreError::invalid("Layer 'Lips' has no frame 11.")},
      {"no instance", &with_mouths, pose(68, 2, "A"),
       CoreError::invalid("Layer 'Bare' has no mouth symbol instance at frame 3.")},
      {"mouth symbol missing", &unknown_mouth, pose(60, 0, "A"),
       CoreError::not_found("symbol S77")},
      {"labels are case-sensitive", &with_mouths, pose(60, 0, "a"),
       CoreError::invalid("Symbol 'Mouth' has no frame labelled 'a'. Available poses: E, A.")},
      {"an empty label is no pose", &with_mouths, pose(60, 0, "  "),
       CoreError::invalid("Symbol 'Mouth' has no frame labelled ''. Available poses: E, A.")},
      // Things holds a Ball instance first, so Ball is its mouth.
      {"a mouth without labels", &with_mouths, pose(64, 0, "A"),
       CoreError::invalid(
           "Symbol 'Ball' has no frame labelled 'A'. Available poses: (none — add frame labels inside "
           "the mouth symbol).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(*c.doc, c.command, c.error);
  }
}

}  // namespace
}  // namespace kinu::core
