// The document, stage, frame-rate and layer commands through Document::apply.
#include "command_fixture.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::Copy;
using fixture::created_layer;
using fixture::expect_refusal;
using fixture::layer_names;
using fixture::layer_of;
using fixture::with_message;

// A callable rather than a document, so each use builds a fresh scene and no test sees another's
// edits. The tests rely on its layers Ink (L1, keys at 0 and 5, length 10), Paint (L2) and Sound
// (L3), symbol 30 with layer 31, 24 fps, and 100 as the next free id.
const Build layer_scene = [] { return fixture::scene(); };

// Document, stage and frame rate

TEST(DocumentCommands, RenameAndStage) {
  // Surrounding spaces and newlines are trimmed before the name is stored, so a name of spaces
  // alone ends up empty and is refused below.
  EXPECT_EQ(apply_ok(layer_scene, Command::DocumentRename{"  Walk cycle \n"}).name, "Walk cycle");
  expect_refusal(layer_scene, Command::DocumentRename{"   "},
                 CoreError::invalid("Document name cannot be empty."));

  // One call covers both ends of the allowed range, 16384 and 1.
  const Document wide = apply_ok(layer_scene, Command::StageSetSize{16384, 1});
  EXPECT_EQ(wide.stage.width, 16384u);
  EXPECT_EQ(wide.stage.height, 1u);
  const CoreError size = CoreError::invalid("Stage size must be between 1 and 16384 pixels.");
  // One past the upper limit, then zero for each side in turn; a single bad side refuses the whole
  // size.
  expect_refusal(layer_scene, Command::StageSetSize{16385, 100}, size);
  expect_refusal(layer_scene, Command::StageSetSize{0, 100}, size);
  expect_refusal(layer_scene, Command::StageSetSize{100, 0}, size);

  // Alpha 4 is kept as given; the background is not forced to be opaque.
  EXPECT_EQ(apply_ok(layer_scene, Command::StageSetBackground{{1, 2, 3, 4}}).stage.background,
            (Rgba8{1, 2, 3, 4}));
}

TEST(DocumentCommands, Guides) {
  // Exactly the maximum count, with the first and last guide at the two position limits, so count
  // and range are both shown to be inclusive.
  std::vector<Guide> many(1000, Guide{GuideAxis::Vertical, 5.0});
  many.front().pos = -1'000'000.0;
  many.back().pos = 1'000'000.0;
  EXPECT_EQ(apply_ok(layer_scene, Command::StageSetGuides{many}).stage.guides, many);

  // The 1001st guide crosses the limit, and the message reports the count that was given.
  many.push_back(Guide{});
  expect_refusal(layer_scene, Command::StageSetGuides{many},
                 CoreError::invalid("A document holds at most 1000 guides; 1001 were given."));

  struct Case {
    const char* name;
    double pos;
    // The bad position as the message prints it; it is spliced into the expected text below.
    std::string shown;
  };
  const Case cases[] = {
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {"infinity", -std::numeric_limits<double>::infinity(), "-inf"},
      {"just past the limit", 1'000'000.5, "1000000.5"},
  };
  // Starts with a guide of its own, so a list that had been partly taken over would leave a
  // document different from this one.
  const Build guided = [] {
    Document doc = fixture::scene();
    doc.stage.guides = {Guide{GuideAxis::Horizontal, 12.5}};
    return doc;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first guide is valid and the second is not: one bad position refuses the list as a
    // whole.
    expect_refusal(guided,
                   Command::StageSetGuides{
                       {Guide{GuideAxis::Vertical, 3.0}, Guide{GuideAxis::Vertical, c.pos}}},
                   CoreError::invalid("The guides were not changed: guide position " + c.shown +
                                      " is not a number between -1000000 and 1000000 px."));
  }
}

TEST(DocumentCommands, FrameRate) {
  // 48/2 is 24/1 again: no change of rate, nothing re-timed, no message.
  const Document same = apply_ok(layer_scene, Command::SetFps{Fps{48, 2}, true});
  // The rate is stored in lowest terms, so 48/2 is kept as 24/1.
  EXPECT_EQ(same.stage.fps, (Fps{24, 1}));
  EXPECT_EQ(layer_of(same, 1).keys.size(), 2u);
  // Whole-document comparison with a fresh scene, which catches a change outside the fields
  // checked above.
  EXPECT_TRUE(Document::eq(same, layer_scene()));

  const Document ntsc = apply_ok(
      layer_scene, Command::SetFps{Fps{30000, 1001}, true},
      with_message(
          "Re-timed keyframes from 24 to 30000/1001 (29.970) fps; audio keeps its time positions."));
  EXPECT_EQ(ntsc.stage.fps, (Fps{30000, 1001}));
  // 5 × 30000 / (24 × 1001) = 6.24 and 10 frames become 12.49.
  EXPECT_EQ(fixture::key_frames(layer_of(ntsc, 1)), (std::vector<std::uint32_t>{0, 6}));
  EXPECT_EQ(layer_of(ntsc, 1).length, 12u);
  // The symbol's layer goes from 10 frames to 12 like the main one, although the command names no
  // timeline.
  EXPECT_EQ(layer_of(ntsc, 31, TimelineRef::of(SymbolId{30})).length, 12u)
      << "symbols are re-timed too";
  EXPECT_EQ(layer_of(ntsc, 3).clips, layer_of(layer_scene(), 3).clips)
      << "audio keeps its time positions";

  // With the scaling flag off, keys stay on their frame numbers. The key at frame 5 keeps that
  // number although at 12 fps it is reached after twice the time.
  const Document unscaled = apply_ok(layer_scene, Command::SetFps{Fps{12, 1}, false});
  EXPECT_EQ(unscaled.stage.fps, (Fps{12, 1}));
  EXPECT_EQ(fixture::key_frames(layer_of(unscaled, 1)), (std::vector<std::uint32_t>{0, 5}));

  // 1/101 is about 0.0099, just under the minimum, and 1001 below is just over the maximum. The
  // two calls use opposite scaling flags, so the range check applies either way.
  expect_refusal(layer_scene, Command::SetFps{Fps{1, 101}, true},
                 CoreError::invalid("frame rate 1/101 is below the supported minimum of 0.01 fps"));
  expect_refusal(layer_scene, Command::SetFps{Fps{1001, 1}, false},
                 CoreError::invalid("frame rate 1001/1 exceeds the supported maximum of 1000 fps"));
  // A zero numerator gets its own message rather than the one for a rate that is too low, so this
  // check must come before the range check.
  expect_refusal(
      layer_scene, Command::SetFps{Fps{0, 1}, false},
      CoreError::invalid("invalid frame rate 0/1: numerator and denominator must be positive"));

  const Build close_keys = [] {
    Document doc = fixture::scene();
    // Adds a key at frame 1 beside those at 0 and 5. Going from 24 to 2 fps, frame 1 becomes 1 × 2
    // / 24 = 0.08 and lands on frame 0, where a key already sits. The message counts frames from
    // one, so it names frames 1 and 2.
    shared_layer_mut(doc.root.layers[0]).keys[1] = fixture::key({});
    return doc;
  };
  expect_refusal(
      close_keys, Command::SetFps{Fps{2, 1}, true},
      CoreError::invalid(
          "Scaling spans to 2 fps would merge the keyframes at frames 1 and 2 on layer "
          "'Ink' (main timeline). Choose a higher frame rate, space those keyframes further "
          "apart, or change the rate without scaling spans."),
      Copy::MayChange);
}

// Layer create, delete, rename, reorder, properties

TEST(LayerCommands, CreateNamesColoursAndPlaces) {
  // Leaves the number 2 free between two taken names. The new layer takes the gap, not a number
  // derived from the layer count.
  const Build gap = [] {
    Document doc = fixture::scene();
    shared_layer_mut(doc.root.layers[0]).name = "Layer 1";
    shared_layer_mut(doc.root.layers[1]).name = "Layer 3";
    return doc;
  };
  // With no position given, the new layer goes to the top of the list, index 0.
  Document done = apply_ok(gap, Command::LayerCreate{}, created_layer(100));
  EXPECT_EQ(layer_names(done.root.layers),
            (std::vector<std::string>{"Layer 2", "Layer 1", "Layer 3", "Sound"}));
  const Layer& made = *done.root.layers[0];
  // The palette entry is chosen by the number of layers already in the timeline, so three layers
  // lead to the fourth colour.
  EXPECT_EQ(made.color, (Rgba8{0xff, 0xb3, 0x47, 255})) << "three layers were there before";
  EXPECT_EQ(made.length, 10u) << "as long as the longest layer";
  EXPECT_EQ(fixture::key_frames(made), (std::vector<std::uint32_t>{0}));
  // Just the layer used up an id; its first keyframe takes none.
  EXPECT_EQ(done.next_id, 101u);

  // With no layer left there is no longest one to copy the length from, and the new layer falls
  // back to one frame.
  const Build empty_symbol = [] {
    Document doc = fixture::scene();
    shared_mut(doc.symbols.at(SymbolId{30})).timeline.layers.clear();
    return doc;
  };
  done = apply_ok(empty_symbol,
                  Command::LayerCreate{TimelineRef::of(SymbolId{30}), {}, LayerKind::Normal, {}},
                  created_layer(100));
  EXPECT_EQ(layer_of(done, 100, TimelineRef::of(SymbolId{30})).name, "Layer 1");
  EXPECT_EQ(layer_of(done, 100, TimelineRef::of(SymbolId{30})).length, 1u);

  // Position 99 is past the end and is clamped, so the folder becomes the last row. Folders have
  // their own name series, no frames and no keys.
  done = apply_ok(layer_scene, Command::LayerCreate{{}, {}, LayerKind::Folder, 99},
                  created_layer(100));
  const Layer& folder = *done.root.layers.back();
  EXPECT_EQ(folder.name, "Folder 1");
  EXPECT_EQ(folder.length, 0u);
  EXPECT_TRUE(folder.keys.empty());

  // Position 1 places the layer between Ink and Paint, and a given name is trimmed like a document
  // name.
  done = apply_ok(layer_scene, Command::LayerCreate{{}, "  Mine ", LayerKind::Audio, 1},
                  created_layer(100));
  EXPECT_EQ(layer_names(done.root.layers),
            (std::vector<std::string>{"Ink", "Mine", "Paint", "Sound"}));

  // The ninth layer of a timeline takes the first palette colour again.
  const Build eight = [] {
    Document doc = fixture::scene();
    // Five layers on top of the scene's three make eight, the length of the palette, so the next
    // one starts over at the first colour.
    for (std::uint64_t id = 50; id < 55; ++id)
      doc.root.layers.push_back(fixture::layer(id, "More"));
    return doc;
  };
  // The same colour as entry one, reached by wrapping round.
  EXPECT_EQ(apply_ok(eight, Command::LayerCreate{}, created_layer(100)).root.layers[0]->color,
            (Rgba8{0x4f, 0x8f, 0xff, 255}));
}

// A camera layer gets a fixed name and grey instead of a number and a palette colour. The test
// then covers where cameras and audio layers may not go.
TEST(LayerCommands, CameraLayer) {
  const Document done = apply_ok(layer_scene, Command::LayerCreate{{}, {}, LayerKind::Camera, {}},
                                 created_layer(100));
  const Layer& camera = *done.root.layers[0];
  EXPECT_EQ(camera.name, "Camera");
  EXPECT_EQ(camera.color, (Rgba8{0x88, 0x88, 0x88, 255}));
  EXPECT_EQ(camera.length, 10u);
  // The first key already carries a camera state: position 320, 240, zoom 1 and no rotation. A
  // layer created without it would have no view to start from.
  EXPECT_EQ(camera.keys.at(0)->camera, (CameraState{320, 240, 1, 0}));

  const Build with_camera = [] {
    Document doc = fixture::scene();
    // The existing camera is the last row, so the search for one has to cover the whole list and
    // not just the top.
    doc.root.layers.push_back(fixture::layer(9, "Cam", LayerKind::Camera));
    return doc;
  };
  expect_refusal(with_camera, Command::LayerCreate{{}, {}, LayerKind::Camera, {}},
                 CoreError::invalid("This document already has a camera layer."));
  // Duplicating is a second way to end up with two cameras, and it is refused with the same
  // message as creating one.
  expect_refusal(with_camera, Command::LayerDuplicate{{}, LayerId{9}},
                 CoreError::invalid("This document already has a camera layer."));
  // A camera or an audio layer inside a symbol is refused as unsupported, a different error kind
  // from the invalid used for bad values.
  expect_refusal(
      layer_scene, Command::LayerCreate{TimelineRef::of(SymbolId{30}), {}, LayerKind::Camera, {}},
      CoreError::unsupported("The camera belongs to the main timeline, not to symbols."));
  expect_refusal(layer_scene,
                 Command::LayerCreate{TimelineRef::of(SymbolId{30}), {}, LayerKind::Audio, {}},
                 CoreError::unsupported(
                     "Audio layers can only be added to the main timeline, not inside symbols."));
  // 201 characters is one over the limit of 200.
  expect_refusal(
      layer_scene, Command::LayerCreate{{}, std::string(201, 'x'), LayerKind::Normal, {}},
      CoreError::invalid("Layer name must be at most 200 characters without control characters."));
}

// Root: folder "Outer" (L6) holding folder "Inner" (L7) holding "A" (L8); mask "Mask" (L9)
// masking "B" (L10); then the scene's Ink, Paint and Sound.
Document nested() {
  Document doc = fixture::scene();
  auto outer = fixture::layer(6, "Outer", LayerKind::Folder);
  auto inner = fixture::layer(7, "Inner", LayerKind::Folder);
  inner->parent = LayerId{6};
  auto a = fixture::layer(8, "A");
  a->parent = LayerId{7};
  auto mask = fixture::layer(9, "Mask");
  mask->role = LayerRole::Mask;
  auto b = fixture::layer(10, "B");
  b->parent = LayerId{9};
  // Puts the five layers in front as one run, giving indexes 0 to 4, with Ink, Paint and Sound at
  // 5 to 7. Tests below use these indexes, so a change in order breaks them. Children directly
  // follow their folder or mask, which is what lets a folder move as one block.
  doc.root.layers.insert(doc.root.layers.begin(), {outer, inner, a, mask, b});
  return doc;
}

TEST(LayerCommands, Delete) {
  // Keeps just Ink, so deleting it would empty the timeline.
  const Build single = [] {
    Document doc = fixture::scene();
    doc.root.layers.resize(1);
    return doc;
  };
  expect_refusal(single, Command::LayerDelete{{}, LayerId{1}},
                 CoreError::invalid("A timeline must keep at least one layer."));
  // A folder would remain after the delete, but it does not count towards the one layer a timeline
  // must keep, and the message differs from the one above.
  const Build folders = [] {
    Document doc = fixture::scene();
    doc.root.layers.resize(1);
    doc.root.layers.push_back(fixture::layer(6, "F", LayerKind::Folder));
    return doc;
  };
  expect_refusal(
      folders, Command::LayerDelete{{}, LayerId{1}},
      CoreError::invalid("A timeline must keep at least one layer that is not a folder."));
  // An unknown id gives a not-found error with the id printed after an L.
  expect_refusal(layer_scene, Command::LayerDelete{{}, LayerId{77}},
                 CoreError::not_found("layer L77"));

  // The folder's children move to its parent; grandchildren keep theirs.
  Document done = apply_ok(nested, Command::LayerDelete{{}, LayerId{7}},
                           with_message("1 layer(s) moved out of the deleted folder."));
  // A was inside Inner, which was inside Outer, so it moves up one level to Outer rather than to
  // the top.
  EXPECT_EQ(layer_of(done, 8).parent, LayerId{6});
  // Outer has one direct child, Inner, so the message counts one layer even though A lies deeper
  // in the same folder.
  done = apply_ok(nested, Command::LayerDelete{{}, LayerId{6}},
                  with_message("1 layer(s) moved out of the deleted folder."));
  EXPECT_EQ(layer_of(done, 7).parent, std::nullopt);
  EXPECT_EQ(layer_of(done, 8).parent, LayerId{7});
  // Masked layers point to their mask through the same parent field as folder children, so
  // deleting the mask clears that field on B.
  done = apply_ok(nested, Command::LayerDelete{{}, LayerId{9}},
                  with_message("1 layer(s) are no longer masked."));
  EXPECT_EQ(layer_of(done, 10).parent, std::nullopt);
  // Ink has no children, so no message is expected, and eight layers become seven.
  done = apply_ok(nested, Command::LayerDelete{{}, LayerId{1}});
  EXPECT_EQ(done.root.layers.size(), 7u);
  // Layers the edit did not touch are still the records of the original.
  const Document original = nested();
  // Applies the command directly to a clone and keeps the original, because the next checks
  // compare record pointers between the two.
  done = original.clone();
  ASSERT_TRUE(done.apply(Command::LayerDelete{{}, LayerId{7}}));
  // Removing Inner at index 1 shifts later rows up by one: Mask goes from 3 to 2 and A from 2 to
  // 1.
  EXPECT_EQ(done.root.layers[2], original.root.layers[3]) << "the mask layer is shared, not copied";
  EXPECT_NE(done.root.layers[1], original.root.layers[2]) << "the moved child is a private copy";
}

// Gives Inner a second child to show that both move to Outer and that the message counts 2.
TEST(LayerCommands, TwoFoldersOfChildren) {
  const Build build = [] {
    Document doc = nested();
    auto second = fixture::layer(11, "A2");
    second->parent = LayerId{7};
    // Index 3 is right after A and before Mask, which keeps the new layer inside Inner's block of
    // rows.
    doc.root.layers.insert(doc.root.layers.begin() + 3, second);
    return doc;
  };
  const Document done = apply_ok(build, Command::LayerDelete{{}, LayerId{7}},
                                 with_message("2 layer(s) moved out of the deleted folder."));
  EXPECT_EQ(layer_of(done, 8).parent, LayerId{6});
  EXPECT_EQ(layer_of(done, 11).parent, LayerId{6});
}

// Rename, reorder and property edits on one layer, including the fields and parents they must
// leave alone.
TEST(LayerCommands, RenameReorderProps) {
  EXPECT_EQ(layer_of(apply_ok(layer_scene, Command::LayerRename{{}, LayerId{2}, " Wash "}), 2).name,
            "Wash");
  // The name is checked before the layer is looked up.
  expect_refusal(
      layer_scene, Command::LayerRename{{}, LayerId{77}, std::string(201, 'x')},
      CoreError::invalid("Layer name must be at most 200 characters without control characters."));
  // Same missing layer with a valid name: now the lookup is reached and its error is reported.
  expect_refusal(layer_scene, Command::LayerRename{{}, LayerId{77}, "ok"},
                 CoreError::not_found("layer L77"));

  // A folder moves with its block; the position is clamped to the list.
  Document done = apply_ok(nested, Command::LayerReorder{{}, LayerId{6}, 99});
  // Outer takes Inner and A along, in their old order, and position 99 is clamped to the end of
  // the remaining five rows.
  EXPECT_EQ(
      layer_names(done.root.layers),
      (std::vector<std::string>{"Mask", "B", "Ink", "Paint", "Sound", "Outer", "Inner", "A"}));
  // Inner moves with A to the very top, above the folder it still belongs to.
  done = apply_ok(nested, Command::LayerReorder{{}, LayerId{7}, 0});
  EXPECT_EQ(
      layer_names(done.root.layers),
      (std::vector<std::string>{"Inner", "A", "Outer", "Mask", "B", "Ink", "Paint", "Sound"}));
  EXPECT_EQ(layer_of(done, 7).parent, LayerId{6}) << "parents are not changed by a reorder";

  // The nullopt fields, outline and muted, must keep their value of false, while the others are
  // overwritten.
  done = apply_ok(
      layer_scene,
      Command::LayerSetProps{
          {}, LayerId{1}, false, true, std::nullopt, Rgba8{9, 9, 9, 255}, std::nullopt, true});
  const Layer& ink = layer_of(done, 1);
  EXPECT_FALSE(ink.visible);
  EXPECT_TRUE(ink.locked);
  EXPECT_FALSE(ink.outline);
  EXPECT_EQ(ink.color, (Rgba8{9, 9, 9, 255}));
  EXPECT_FALSE(ink.muted);
  EXPECT_TRUE(ink.solo);
  // A command with no property set is accepted and leaves the document equal to a fresh scene.
  Command::LayerSetProps nothing;
  nothing.layer = LayerId{1};
  EXPECT_TRUE(Document::eq(apply_ok(layer_scene, nothing), layer_scene()));
}

// A rename or a lock copies the layer record, not its keys: the new record holds the very same
// key map, and the document it was copied from keeps its own record.
TEST(LayerCommands, RecordEditsShareTheKeys) {
  Command::LayerSetProps lock;
  lock.layer = LayerId{1};
  lock.locked = true;
  // The two edits reach the layer record through different commands, and both must leave the key
  // map shared.
  const Command edits[] = {Command::LayerRename{{}, LayerId{1}, "Outline"}, lock};
  for (const auto& command : edits) {
    SCOPED_TRACE(command.label());
    const Document original = layer_scene();
    // Cloning leaves the layer records shared between the two documents until an edit needs its
    // own copy of one.
    Document work = original.clone();
    ASSERT_TRUE(work.apply(command));
    const Layer& before = *original.root.layers[0];
    const Layer& after = *work.root.layers[0];
    // The record itself is a new object after the edit, so the original still reads Ink and
    // unlocked.
    EXPECT_NE(&before, &after);
    EXPECT_EQ(before.name, "Ink");
    EXPECT_FALSE(before.locked);
    // Same map, not merely equal contents; copying the keys for a rename would fail here.
    EXPECT_TRUE(after.keys.shares_with(before.keys));
    // Sharing the keys must not make the two documents compare equal, since the record differs.
    EXPECT_FALSE(Document::eq(original, work));
  }
}

// Parents and roles

// A chain of folders F0 … F{n−1}, each inside the one before, with "Leaf" (id 300) and the
// folder "Box" (301) holding "Boxed" (302) at the bottom, outside the chain.
Document chain(int folders) {
  Document doc = fixture::scene();
  LayerList list;
  for (int i = 0; i < folders; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    auto folder = fixture::layer(200 + static_cast<std::uint64_t>(i), name, LayerKind::Folder);
    // Folder i has id 200 + i and parent 199 + i, so F15 is L215 inside L214. F0 has no parent,
    // which gives Fi exactly i ancestors.
    if (i > 0) folder->parent = LayerId{199 + static_cast<std::uint64_t>(i)};
    list.push_back(folder);
  }
  list.push_back(fixture::layer(300, "Leaf"));
  list.push_back(fixture::layer(301, "Box", LayerKind::Folder));
  auto boxed = fixture::layer(302, "Boxed");
  boxed->parent = LayerId{301};
  list.push_back(boxed);
  doc.root.layers.insert(doc.root.layers.begin(), list.begin(), list.end());
  // Raised past the ids used here, the highest being 302, so that a newly created id cannot
  // collide with them.
  doc.next_id = 400;
  return doc;
}

// Table of parent changes that must fail: wrong kind of parent, unknown parent, layers that cannot
// be masked, cycles and depth.
TEST(LayerCommands, SetParentRefusals) {
  const CoreError too_deep = CoreError::invalid("Folders can be nested at most 16 deep.");
  struct Case {
    const char* name;
    // A callable so that rows can build scenes of different depth, such as chain(17) and
    // chain(16).
    Build build;
    std::uint64_t layer;
    std::uint64_t parent;
    CoreError error;
  };
  // Moving Outer under Inner would close a loop, because Inner already lies in Outer, so it gets
  // the same error as moving Outer into itself. In the depth rows 300 is Leaf, 301 is Box, and 216
  // and 215 are F16 and F15.
  const Case cases[] = {
      {"not a folder or mask", nested, 1, 2,
       CoreError::invalid("'Paint' is not a folder or a mask layer.")},
      {"missing parent", nested, 1, 77, CoreError::not_found("layer L77")},
      {"audio under a mask", nested, 3, 9,
       CoreError::invalid(
           "Only drawing and paint layers can be masked; 'Sound' cannot go under mask 'Mask'.")},
      {"folder under a mask", nested, 7, 9,
       CoreError::invalid(
           "Only drawing and paint layers can be masked; 'Inner' cannot go under mask 'Mask'.")},
      {"itself", nested, 6, 6, CoreError::cycle("Folder 'Outer' cannot be put inside itself.")},
      {"own descendant", nested, 6, 7,
       CoreError::cycle("Folder 'Outer' cannot be put inside itself.")},
      // F16 has 16 ancestors.
      {"parent 16 deep", [] { return chain(17); }, 300, 216, too_deep},
      // F15 has 15 ancestors: a leaf fits below it, a folder with a layer inside does not, since
      // that layer would have 17.
      {"block too high", [] { return chain(16); }, 301, 215, too_deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(c.build, Command::LayerSetParent{{}, LayerId{c.layer}, LayerId{c.parent}},
                   c.error);
  }

  // The accepted side of the limit: Leaf below F15 has F0 to F15 above it, exactly 16 ancestors.
  const Document deep =
      apply_ok([] { return chain(16); }, Command::LayerSetParent{{}, LayerId{300}, LayerId{215}});
  EXPECT_EQ(layer_depth(deep.root.layers, LayerId{300}), 16);
  // Box goes below F14, so Box has 15 ancestors and Boxed inside it has 16. The depth check has to
  // measure the deepest layer of the moved block, not just the block's top.
  const Document boxed =
      apply_ok([] { return chain(15); }, Command::LayerSetParent{{}, LayerId{301}, LayerId{214}});
  EXPECT_EQ(layer_depth(boxed.root.layers, LayerId{302}), 16);
}

// Setting a parent also moves rows when needed, since a child must lie below its folder. The cases
// cover a layer that moves, one already in place, a whole block, and leaving a folder.
TEST(LayerCommands, SetParentPlacesTheBlock) {
  // Ink sits far below Outer's rows: it and nothing else moves to directly below Outer.
  Document done = apply_ok(nested, Command::LayerSetParent{{}, LayerId{1}, LayerId{6}});
  EXPECT_EQ(layer_of(done, 1).parent, LayerId{6});
  EXPECT_EQ(
      layer_names(done.root.layers),
      (std::vector<std::string>{"Outer", "Ink", "Inner", "A", "Mask", "B", "Paint", "Sound"}));

  // A already lies in Inner's block, directly below its rows: it stays where it is.
  done = apply_ok(nested, Command::LayerSetParent{{}, LayerId{8}, LayerId{6}});
  // The row order equals that of the nested scene; just the parent link changes.
  EXPECT_EQ(
      layer_names(done.root.layers),
      (std::vector<std::string>{"Outer", "Inner", "A", "Mask", "B", "Ink", "Paint", "Sound"}));

  // A folder above its new parent moves below it with everything inside it.
  const Build box_below = [] {
    Document doc = nested();
    // Box is the last row, below Inner, so the move has to go downwards.
    doc.root.layers.push_back(fixture::layer(20, "Box", LayerKind::Folder));
    return doc;
  };
  done = apply_ok(box_below, Command::LayerSetParent{{}, LayerId{7}, LayerId{20}});
  // Inner lands directly below Box and A follows it, while Outer stays behind at the top.
  EXPECT_EQ(layer_names(done.root.layers),
            (std::vector<std::string>{"Outer", "Mask", "B", "Ink", "Paint", "Sound", "Box", "Inner",
                                      "A"}));

  // Out of a folder: the layer stays in place.
  done = apply_ok(nested, Command::LayerSetParent{{}, LayerId{8}, std::nullopt});
  EXPECT_EQ(layer_of(done, 8).parent, std::nullopt);
  // Clearing the parent does not reorder rows, so A remains between Inner and Mask.
  EXPECT_EQ(layer_names(done.root.layers), layer_names(nested().root.layers));
}

// Making a layer a mask also takes in the layer directly below it when that one can be masked;
// taking the role away releases what was masked.
TEST(LayerCommands, SetRole) {
  // Ink lies directly above Paint with the same (no) parent: Paint becomes masked.
  Document done = apply_ok(layer_scene, Command::LayerSetRole{{}, LayerId{1}, LayerRole::Mask},
                           with_message("Layer 'Paint' is now masked by 'Ink'."));
  EXPECT_EQ(layer_of(done, 1).role, LayerRole::Mask);
  // Being masked is stored as a parent link to the mask layer, not as a flag on the masked layer.
  EXPECT_EQ(layer_of(done, 2).parent, LayerId{1});
  // Above an audio layer nothing is masked, and the message says why.
  done = apply_ok(
      layer_scene, Command::LayerSetRole{{}, LayerId{2}, LayerRole::Mask},
      with_message(
          "Layer 'Paint' is now a mask, but nothing is masked: 'Sound' is an audio layer. Move a "
          "drawing or paint layer directly below it."));
  // The role change itself succeeds; just the masking is skipped, so Sound keeps having no parent.
  EXPECT_EQ(layer_of(done, 3).parent, std::nullopt);
  // A mask made normal lets its layers go.
  done = apply_ok(nested, Command::LayerSetRole{{}, LayerId{9}, LayerRole::Guide},
                  with_message("1 layer(s) are no longer masked."));
  // Changing from Mask to Guide releases B just as a change to Normal would have to, since a guide
  // masks nothing.
  EXPECT_EQ(layer_of(done, 10).parent, std::nullopt);
  EXPECT_EQ(layer_of(done, 9).role, LayerRole::Guide);
  // Setting the role a layer already has changes nothing: B stays under Mask and no message is
  // expected.
  EXPECT_TRUE(Document::eq(apply_ok(nested, Command::LayerSetRole{{}, LayerId{9}, LayerRole::Mask}),
                           nested()));

  // A masked layer cannot take the guide role while its parent is a mask; the message names the
  // mask to take it out of.
  expect_refusal(
      nested, Command::LayerSetRole{{}, LayerId{10}, LayerRole::Guide},
      CoreError::invalid("Layer 'B' is masked by 'Mask'; take it out of the mask first."));
  // A folder is refused even when the role asked for is Normal, so the layer's kind decides and
  // not the role.
  expect_refusal(nested, Command::LayerSetRole{{}, LayerId{6}, LayerRole::Normal},
                 CoreError::invalid(
                     "Only drawing and paint layers can be masks or guides; 'Outer' is not one."));
  expect_refusal(nested, Command::LayerSetRole{{}, LayerId{3}, LayerRole::Guide},
                 CoreError::invalid(
                     "Only drawing and paint layers can be masks or guides; 'Sound' is not one."));
}

// Turns Top into a mask above different neighbours and checks the message, the role and the
// neighbour's parent for each.
TEST(LayerCommands, ANewMaskSaysWhyItMasksNothing) {
  // Root: folder "Box" (L60), "Top" (L50), then the row's layer below (L51) unless it has none.
  struct Below {
    std::string name;
    LayerKind kind = LayerKind::Normal;
    LayerRole role = LayerRole::Normal;
    // Puts the layer into the folder Box. Combined with top_in_box it yields the rows where the
    // two layers share a folder and the rows where they do not.
    bool in_box = false;
  };
  struct Case {
    const char* name;
    std::optional<Below> below;
    bool top_in_box;
    std::string message;
    // Whether the layer below ends up with Top as its parent.
    bool masks;
  };
  // Wraps a reason in the sentence shared by the rows where nothing is masked, so a row states
  // just its own reason.
  const auto nothing = [](std::string reason) {
    return "Layer 'Top' is now a mask, but nothing is masked: " + reason +
           ". Move a drawing or paint layer directly below it.";
  };
  // The first three rows mask the layer below: drawing and paint kinds qualify, provided both
  // layers have the same parent. The others fail one condition at a time: no layer, wrong kind, a
  // role other than Normal, or a different folder.
  const Case cases[] = {
      {"a drawing layer", Below{"Under"}, false, "Layer 'Under' is now masked by 'Top'.", true},
      {"a paint layer", Below{"Under", LayerKind::Raster}, false,
       "Layer 'Under' is now masked by 'Top'.", true},
      {"both in one folder", Below{"Under", LayerKind::Normal, LayerRole::Normal, true}, true,
       "Layer 'Under' is now masked by 'Top'.", true},
      {"no layer below", std::nullopt, false, nothing("there is no layer below it"), false},
      {"the camera", Below{"Camera", LayerKind::Camera}, false,
       nothing("'Camera' is the camera layer"), false},
      {"an audio layer", Below{"Sound", LayerKind::Audio}, false,
       nothing("'Sound' is an audio layer"), false},
      {"a folder", Below{"Group", LayerKind::Folder}, false, nothing("'Group' is a folder"), false},
      {"a mask", Below{"Under", LayerKind::Normal, LayerRole::Mask}, false,
       nothing("'Under' is a mask or guide layer"), false},
      {"a guide", Below{"Under", LayerKind::Raster, LayerRole::Guide}, false,
       nothing("'Under' is a mask or guide layer"), false},
      {"below, out of the mask's folder", Below{"Under"}, true,
       nothing("'Under' is in another folder"), false},
      {"below, in a folder the mask is not in",
       Below{"Under", LayerKind::Normal, LayerRole::Normal, true}, false,
       nothing("'Under' is in another folder"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Captures the row by reference, which holds because the callable is used within the same pass
    // of the loop.
    const Build build = [&c] {
      Document doc = fixture::scene();
      // Drops the scene's own layers so that the row's layer, if there is one, is the only one
      // below Top.
      doc.root.layers.clear();
      doc.root.layers.push_back(fixture::layer(60, "Box", LayerKind::Folder));
      auto top = fixture::layer(50, "Top");
      if (c.top_in_box) top->parent = LayerId{60};
      doc.root.layers.push_back(top);
      if (c.below) {
        auto below = fixture::layer(51, c.below->name, c.below->kind);
        below->role = c.below->role;
        if (c.below->in_box) below->parent = LayerId{60};
        doc.root.layers.push_back(below);
      }
      return doc;
    };
    const Document done = apply_ok(build, Command::LayerSetRole{{}, LayerId{50}, LayerRole::Mask},
                                   with_message(c.message));
    // Top becomes a mask in each row, including those where nothing is masked.
    EXPECT_EQ(layer_of(done, 50).role, LayerRole::Mask);
    if (!c.below) continue;
    // The parent the layer below had before the command, which must survive when it is not masked.
    const std::optional<LayerId> before =
        c.below->in_box ? std::optional{LayerId{60}} : std::nullopt;
    // When both layers were in Box, masking replaces the link to Box by a link to Top, so the
    // layer is then in Box through its mask.
    EXPECT_EQ(layer_of(done, 51).parent, c.masks ? std::optional{LayerId{50}} : before);
  }
}

// Checks that a duplicate lies directly above its source, has fresh ids throughout and leaves the
// source record alone.
TEST(LayerCommands, Duplicate) {
  const Document original = fixture::scene();
  Document done = original.clone();
  const auto outcome = done.apply(Command::LayerDuplicate{{}, LayerId{1}});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, created_layer(100));
  EXPECT_EQ(layer_names(done.root.layers),
            (std::vector<std::string>{"Ink copy", "Ink", "Paint", "Sound"}));
  const Layer& copy = *done.root.layers[0];
  EXPECT_EQ(fixture::key_frames(copy), (std::vector<std::uint32_t>{0, 5}));
  // Ids are handed out in order: 100 for the layer, 101 and 102 for the elements at frame 0, 103
  // for the one at frame 5. That leaves 104 as the next free id.
  EXPECT_EQ(copy.keys.at(0)->elements[0]->id(), ElementId{101});
  EXPECT_EQ(copy.keys.at(0)->elements[1]->id(), ElementId{102});
  EXPECT_EQ(copy.keys.at(5)->elements[0]->id(), ElementId{103});
  // The label is part of the key and is carried over with it.
  EXPECT_EQ(copy.keys.at(5)->label, "middle");
  EXPECT_EQ(done.next_id, 104u);
  // The source moved down one row but is still the very record of the original document.
  EXPECT_EQ(done.root.layers[1], original.root.layers[0]) << "the source layer is not copied";

  // Clips take fresh ids after the elements.
  done = apply_ok(layer_scene, Command::LayerDuplicate{{}, LayerId{3}}, created_layer(100));
  // The copy takes Sound's old index 2 and pushes Sound to 3. The layer took id 100, so its clip
  // gets 101.
  EXPECT_EQ(done.root.layers[2]->clips[0].id, ClipId{101});

  const Build long_name = [] {
    Document doc = fixture::scene();
    // A name already at the limit of 200 characters, leaving no room for a suffix.
    shared_layer_mut(doc.root.layers[0]).name = std::string(200, 'n');
    return doc;
  };
  done = apply_ok(long_name, Command::LayerDuplicate{{}, LayerId{1}}, created_layer(100));
  // The suffix " copy" has 5 characters, so the name is cut to 195 first and the result is again
  // 200 long.
  EXPECT_EQ(done.root.layers[0]->name, std::string(195, 'n') + " copy");

  // Inside a symbol the copy goes into the symbol's own layer list and takes its id from the same
  // document-wide counter.
  done = apply_ok(layer_scene, Command::LayerDuplicate{TimelineRef::of(SymbolId{30}), LayerId{31}},
                  created_layer(100));
  EXPECT_EQ(layer_names(done.symbols.at(SymbolId{30})->timeline.layers),
            (std::vector<std::string>{"Layer 1 copy", "Layer 1"}));
}

}  // namespace
}  // namespace kinu::core
