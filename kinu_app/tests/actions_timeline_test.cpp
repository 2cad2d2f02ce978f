// The timeline, layer and symbol actions through run_action on real documents: keyframes,
// frame copies and pastes, tweens, navigation with its nothing-changed notices, playback, layers,
// the camera layer, symbols and Auto-Keyframe.
#include "action_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "doc/frame_actions.hpp"
#include "doc/layer_add.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

// Drives the timeline commands through app.run_action and checks what they leave behind: the
// layers and keys of the document, the session's current frame, active layer and selections, and
// the latest notice. A test starts from the fixture's own document or installs another with use(),
// sets the session fields the action reads, then runs it. Where the change must be undoable, a
// copy of the document taken beforehand goes to undo_to with the label of the step. Frames count
// from 0 in the code and from 1 in the notices, and the end of a frame selection is exclusive.
// key_frames reduces a layer to its key positions for comparison.
std::vector<std::uint32_t> key_frames(const Layer& layer) {
  std::vector<std::uint32_t> out;
  for (const auto& [f, k] : layer.keys) out.push_back(f);
  return out;
}

using testing::ids_of;

// Three drawing layers "A", "B", "C" of ten frames, each with one path on a key at frame 0 and
// "A" with a second key at 5.
Document three_layers() {
  // A created document already holds a layer of its own. Clearing the list first puts A at index 0
  // and lets the ids follow from the size of the list: A is 1, B is 2 and C is 3.
  Document doc = Document::create("Three", 640, 480, 24, 1);
  doc.root.layers.clear();
  // One counter runs through all the paths: A, B and C get 10, 11 and 12 at frame 0, and A's
  // second key gets 13. The paste tests rely on 10 for A and 11 for B.
  std::uint64_t id = 10;
  for (const char* name : {"A", "B", "C"}) {
    auto l = fixture::layer(doc.root.layers.size() + 1, name);
    l->keys[0] = fixture::key({fixture::path(id++, 0)});
    doc.root.layers.push_back(l);
  }
  doc.root.layers[0]->keys[5] = fixture::key({fixture::path(id++, 40)});
  // Ids handed out by an action start here, well above the layer ids 1 to 3 and the path ids 10 to
  // 13. An id of 100 or more therefore marks something the action made.
  doc.next_id = 100;
  return doc;
}

struct TimelineActions : testing::ActionFixture {
  // Looks a layer up by position, so the same index can name another layer after an insertion.
  // Index 0 is the top of the stack and higher indices lie further down.
  const Layer& layer(std::size_t i) { return *document().root.layers[i]; }
};

TEST_F(TimelineActions, InsertKeyframeAtTheCurrentFrameCopiesWhatItHeld) {
  const Document before = document();
  // Frame 2 has no key of its own and shows what the key at 0 holds, so that is the content the
  // new key has to copy.
  doc().current_frame = 2;
  app.run_action(actions::ActionId::InsertKeyframe, &ctx);
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0, 2, 5}));
  // The copies take the next free ids instead of sharing those of the originals; otherwise one id
  // would stand for elements on two keys.
  EXPECT_EQ(ids_of(layer(0).keys.at(2)->elements), (std::vector<std::uint64_t>{100, 101}));
  EXPECT_EQ(key_frames(layer(1)), (std::vector<std::uint32_t>{0})) << "only the active layer";
  undo_to(before, "Insert Keyframe");
}

TEST_F(TimelineActions, InsertKeyframeOverAFrameSelectionConvertsItOnEveryLayer) {
  use(three_layers());
  const Document before = document();
  // The end is exclusive: 2 to 6 covers frames 2, 3, 4 and 5, and frame 6 gets no key. A frame
  // selection also overrides the current frame and the active layer, and the undo step gets a
  // different label from that of a single insertion.
  doc().frame_selection = doc::FrameSelection{{LayerId{2}, LayerId{3}}, 2, 6};
  app.run_action(actions::ActionId::InsertKeyframe, &ctx);
  EXPECT_EQ(key_frames(layer(1)), (std::vector<std::uint32_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(key_frames(layer(2)), (std::vector<std::uint32_t>{0, 2, 3, 4, 5}));
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0, 5}));
  undo_to(before, "Convert to Keyframes");
}

TEST_F(TimelineActions, FrameEditsTakeTheSpanAndTheLayers) {
  use(three_layers());
  // The span 1 to 3 is two frames long. The four actions that follow all use this selection
  // without setting it again, so they also depend on it surviving each edit.
  doc().frame_selection = doc::FrameSelection{{LayerId{1}}, 1, 3};
  app.run_action(actions::ActionId::InsertFrame, &ctx);
  EXPECT_EQ(layer(0).length, 12u);
  // Two frames go in ahead of the second key, so the length grows from 10 to 12 and the key moves
  // from 5 to 7. Removing the same span afterwards takes both numbers back.
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0, 7}));
  app.run_action(actions::ActionId::RemoveFrame, &ctx);
  EXPECT_EQ(layer(0).length, 10u);
  app.run_action(actions::ActionId::InsertBlankKeyframe, &ctx);
  // Frames 1 and 2 each get an empty key. The 5 at the end also confirms that removing frames
  // moved the second key back from 7.
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0, 1, 2, 5}));
  EXPECT_TRUE(layer(0).keys.at(1)->elements.empty());
  app.run_action(actions::ActionId::ClearKeyframe, &ctx);
  // Clearing takes the keys at 1 and 2 away but not their frames, which are held by the key at 0
  // again.
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0, 5}));
  EXPECT_EQ(doc().history.undo_steps().size(), 4u);
  EXPECT_EQ(layer(1).length, 10u) << "other layers are left alone";

  doc().frame_selection = doc::FrameSelection{{LayerId{2}}, 1, 3};
  app.run_action(actions::ActionId::ConvertToBlankKeyframes, &ctx);
  // No key is added at 3, so the blank key at 2 now holds all the later frames of the layer too.
  EXPECT_EQ(key_frames(layer(1)), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(layer(1).keys.at(1)->elements.empty());
  EXPECT_TRUE(layer(1).keys.at(2)->elements.empty());
  EXPECT_EQ(doc().history.undo_steps().back().label, "Convert to Blank Keyframes");
  doc().frame_selection = doc::FrameSelection{{LayerId{1}}, 0, 10};
  app.run_action(actions::ActionId::ClearFrames, &ctx);
  // Clearing the whole layer drops the key at 5, while the one at 0 stays and is only emptied, so
  // the layer keeps a key at its first frame.
  EXPECT_EQ(key_frames(layer(0)), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(layer(0).keys.at(0)->elements.empty());
  EXPECT_EQ(doc().history.undo_steps().back().label, "Clear Frames");
}

TEST_F(TimelineActions, CreateClassicTweenSetsALinearTweenOnTheKeyAtTheFrame) {
  const Document before = document();
  // Frame 3 lies inside the span that the key at 0 holds, and a tween is stored on the key that
  // begins its span. That is why the checks look at key 0 and expect key 5, where the span ends,
  // to stay without one.
  doc().current_frame = 3;
  app.run_action(actions::ActionId::CreateClassicTween, &ctx);
  const auto& tween = layer(0).keys.at(0)->tween;
  ASSERT_TRUE(tween);
  EXPECT_EQ(tween->kind, TweenKind::Classic);
  EXPECT_EQ(tween->ease, Ease{});
  EXPECT_EQ(tween->rotate, RotateMode{});
  EXPECT_FALSE(layer(0).keys.at(5)->tween);
  undo_to(before, "Set Tween");
  // The undo above left no tween, so this one is set afresh on the same key: the current frame
  // still lies in the span of key 0.
  app.run_action(actions::ActionId::CreateShapeTween, &ctx);
  EXPECT_EQ(layer(0).keys.at(0)->tween->kind, TweenKind::Shape);
  app.run_action(actions::ActionId::RemoveTween, &ctx);
  EXPECT_FALSE(layer(0).keys.at(0)->tween);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Remove Tween");
}

TEST_F(TimelineActions, PreviousFrameAtTheFirstFrameSaysWhyNothingChanged) {
  const Document before = document();
  app.run_action(actions::ActionId::PrevFrame, &ctx);
  EXPECT_EQ(doc().current_frame, 0u);
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(last().level, notices::NoticeLevel::Info);
  EXPECT_EQ(last().text, "Already at frame 1: there is no frame before it.");
  // A step that cannot move must touch neither the document nor the history; the notice is its one
  // effect.
  EXPECT_TRUE(Document::eq(document(), before));
  EXPECT_TRUE(doc().history.undo_steps().empty());
  // The count is taken before the move that succeeds, because the notice from the refused step is
  // still in the list.
  const std::size_t notices = app.settings().messages.size();
  doc().current_frame = 4;
  app.run_action(actions::ActionId::PrevFrame, &ctx);
  EXPECT_EQ(doc().current_frame, 3u);
  EXPECT_EQ(app.settings().messages.size(), notices) << "a move is not reported";
}

TEST_F(TimelineActions, NavigationAndItsNotices) {
  struct Row {
    const char* name;
    actions::MenuCommand action;
    std::uint32_t from;
    std::uint32_t to;
    const char* notice;  // null: none
  };
  // Ink has ten frames with keys at 0 and 5, so the last frame is 9, which the notice calls 10.
  // The keyframe search is strict in both directions: from 7 the previous key is 5, the start of
  // the span being held, but from 5 itself it is 0, and from 5 there is no next one.
  const Row rows[] = {
      {"next", actions::ActionId::NextFrame, 3, 4, nullptr},
      {"first", actions::ActionId::FirstFrame, 6, 0, nullptr},
      {"first at the first", actions::ActionId::FirstFrame, 0, 0, "Already at frame 1."},
      {"last", actions::ActionId::LastFrame, 2, 9, nullptr},
      {"last at the last", actions::ActionId::LastFrame, 9, 9,
       "Already at the last frame (frame 10)."},
      {"next keyframe", actions::ActionId::NextKeyframe, 1, 5, nullptr},
      {"no keyframe after", actions::ActionId::NextKeyframe, 5, 5,
       "There is no keyframe after frame 6 on Ink."},
      {"previous keyframe", actions::ActionId::PrevKeyframe, 7, 5, nullptr},
      {"previous keyframe from one", actions::ActionId::PrevKeyframe, 5, 0, nullptr},
      {"no keyframe before", actions::ActionId::PrevKeyframe, 0, 0,
       "There is no keyframe before frame 1 on Ink."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptying the list for each row lets the checks below tie a notice to this row: none at all,
    // or exactly one.
    app.settings().messages.clear();
    doc().current_frame = row.from;
    app.run_action(row.action, &ctx);
    EXPECT_EQ(doc().current_frame, row.to);
    if (row.notice == nullptr) {
      // The streamed part is evaluated only when the expectation fails, which means that a message
      // exists, so front() is not called on an empty list.
      EXPECT_TRUE(app.settings().messages.empty()) << app.settings().messages.front().text;
    } else {
      ASSERT_EQ(app.settings().messages.size(), 1u);
      EXPECT_EQ(last().text, row.notice);
    }
  }
  doc().active_layer_id.reset();
  // From frame 1 there is a key ahead at 5, so the missing layer is the one thing that can stop
  // this step.
  doc().current_frame = 1;
  // Without an active layer the repair of the session picks one again on the next change; here
  // the keyframe steps find no layer.
  app.run_action(actions::ActionId::NextKeyframe, &ctx);
  EXPECT_EQ(last().text, "Select a layer first: keyframes belong to a layer.");
}

TEST_F(TimelineActions, FrameStepsStopPlaybackAndMoveTheFrameSelection) {
  // Frame 9 is the last one, so starting here has to jump back to 0. The jump changes the frame
  // shown, and the element selection goes with it.
  doc().current_frame = 9;
  doc().selection = {ElementId{12}};
  app.run_action(actions::ActionId::PlayStop, &ctx);
  // The checks below read through the optional, so the test must stop here if playback did not
  // start.
  ASSERT_TRUE(app.media().playback);
  EXPECT_EQ(app.media().playback->start_frame, 0u)
      << "from the last frame it starts again at the first";
  EXPECT_EQ(doc().current_frame, 0u);
  EXPECT_TRUE(doc().selection.empty());
  app.run_action(actions::ActionId::PlayStop, &ctx);
  EXPECT_FALSE(app.media().playback);

  doc().current_frame = 5;
  doc().selection = {ElementId{12}};
  app.run_action(actions::ActionId::PlayStop, &ctx);
  EXPECT_EQ(app.media().playback->start_frame, 5u);
  EXPECT_EQ(doc().selection.size(), 1u) << "playing from the current frame keeps the selection";
  // A range over several frames is set while playback runs, to show that one frame step both ends
  // the playback and replaces the range.
  doc().frame_selection = doc::FrameSelection{{LayerId{1}, LayerId{2}}, 3, 6};
  doc().current_frame = 7;
  app.run_action(actions::ActionId::NextFrame, &ctx);
  EXPECT_FALSE(app.media().playback);
  EXPECT_EQ(doc().current_frame, 8u);
  ASSERT_TRUE(doc().frame_selection);
  // The range 3 to 6 shrinks to the single frame stepped to: it starts at 8 and has its exclusive
  // end at 9.
  EXPECT_EQ(doc().frame_selection->start, 8u);
  EXPECT_EQ(doc().frame_selection->end, 9u);
}

TEST_F(TimelineActions, CopyCutAndPasteFrames) {
  use(three_layers());
  doc().frame_selection = doc::FrameSelection{{LayerId{1}, LayerId{2}, LayerId{3}}, 0, 4};
  app.run_action(actions::ActionId::CopyFrames, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Done);
  EXPECT_EQ(last().text, "Copied 4 frame(s) from 3 layer(s)");
  // The copied frames are kept with the application's documents and not in the session, and
  // copying records no undo step because the document stays as it was.
  ASSERT_TRUE(app.documents().frame_clipboard);
  EXPECT_EQ(app.documents().frame_clipboard->clip.layers.size(), 3u);
  EXPECT_TRUE(doc().history.undo_steps().empty());

  const Document before = document();
  // A cut is the same copy, with the same notice, followed by clearing the frames. The clearing
  // alone makes the undo step, hence its label.
  app.run_action(actions::ActionId::CutFrames, &ctx);
  EXPECT_EQ(last().text, "Copied 4 frame(s) from 3 layer(s)");
  EXPECT_TRUE(layer(1).keys.at(0)->elements.empty());
  undo_to(before, "Clear Frames");

  // Two copied layers need two layers from the selected one down.
  doc().frame_selection = doc::FrameSelection{{LayerId{1}, LayerId{2}}, 0, 2};
  app.run_action(actions::ActionId::CopyFrames, &ctx);
  doc().frame_selection.reset();
  // With no frame selection the paste starts at the active layer. C is the lowest, so one layer is
  // available for the two copied, and the paste is refused as a whole before anything is written.
  doc().active_layer_id = LayerId{3};
  const std::size_t steps = doc().history.undo_steps().size();
  app.run_action(actions::ActionId::PasteFrames, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text, "Paste needs 2 layers from the selected layer downward; only 1 exist.");
  EXPECT_EQ(doc().history.undo_steps().size(), steps);

  doc().active_layer_id = LayerId{2};
  doc().current_frame = 3;
  app.run_action(actions::ActionId::PasteOverwriteFrames, &ctx);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Paste and Overwrite Frames");
  // A's frames land on B and B's on C, under new ids.
  ASSERT_EQ(key_frames(layer(1)), (std::vector<std::uint32_t>{0, 3}));
  ASSERT_EQ(key_frames(layer(2)), (std::vector<std::uint32_t>{0, 3}));
  const Element& on_b = *layer(1).keys.at(3)->elements.at(0);
  const Element& on_c = *layer(2).keys.at(3)->elements.at(0);
  EXPECT_GE(on_b.id().value, 100u);
  EXPECT_GE(on_c.id().value, 100u);
  // The comparison includes the id, so a copy of the pasted element is given the original's id
  // first. Equality then proves that the paste changed the id and nothing else.
  EXPECT_TRUE(Element::eq(
      [&] {
        Element e = on_b;
        e.set_id(ElementId{10});
        return e;
      }(),
      *layer(0).keys.at(0)->elements.at(0)));
  // The expected content is B's path as it was in the snapshot, since B has itself been pasted
  // onto by now.
  EXPECT_TRUE(Element::eq(
      [&] {
        Element e = on_c;
        e.set_id(ElementId{11});
        return e;
      }(),
      *before.root.layers[1]->keys.at(0)->elements.at(0)));
}

TEST_F(TimelineActions, PasteFramesWaitsForAFrameCopy) {
  use(three_layers());
  // Without a frame selection the copy further down falls back to the active layer and the current
  // frame: one frame of A.
  doc().frame_selection.reset();
  doc().active_layer_id = LayerId{1};
  const Document before = document();
  app.run_action(actions::ActionId::PasteFrames, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text, "Paste Frames: Copy frames first (Ctrl+Alt+C).");
  EXPECT_TRUE(doc().history.undo_steps().empty());
  app.run_action(actions::ActionId::CopyFrames, &ctx);
  EXPECT_EQ(app.action_refusal_reason(actions::ActionId::PasteFrames), std::nullopt);
  doc().active_layer_id = LayerId{2};
  doc().current_frame = 3;
  app.run_action(actions::ActionId::PasteFrames, &ctx);
  // A's first frame lands on B at frame 4, under a new id.
  ASSERT_TRUE(layer(1).keys.contains(3));
  const Element& pasted = *layer(1).keys.at(3)->elements.at(0);
  EXPECT_GE(pasted.id().value, 100u);
  EXPECT_TRUE(Element::eq(
      [&] {
        Element e = pasted;
        e.set_id(ElementId{10});
        return e;
      }(),
      *layer(0).keys.at(0)->elements.at(0)));
  // The snapshot was taken before the refused paste and the copy. Neither of them altered the
  // document, so undoing the paste alone leads back to it.
  undo_to(before, "Paste Frames");
}

TEST_F(TimelineActions, FramePasteTargetsFromTheFirstTargetDown) {
  use(three_layers());
  doc().active_layer_id = LayerId{2};
  EXPECT_EQ(doc::frame_paste_targets(doc(), 2).value(),
            (std::vector<LayerId>{LayerId{2}, LayerId{3}}));
  // The answer is a run of exactly as many layers as asked for, starting at the target and going
  // down. From B there are two, so a request for three is an error and not a shorter list.
  EXPECT_EQ(doc::frame_paste_targets(doc(), 1).value(), (std::vector<LayerId>{LayerId{2}}));
  EXPECT_EQ(doc::frame_paste_targets(doc(), 3).error(),
            "Paste needs 3 layers from the selected layer downward; only 2 exist.");
  // The first layer of a frame selection takes precedence over the active layer. An id that no
  // layer has gives an empty list as a valid answer, not the error about too few layers.
  doc().frame_selection = doc::FrameSelection{{LayerId{99}}, 0, 1};
  EXPECT_TRUE(doc::frame_paste_targets(doc(), 3).value().empty())
      << "a first target not in the timeline";
}

TEST_F(TimelineActions, NewLayersGoAboveTheActiveOneAndAreSelected) {
  doc().active_layer_id = LayerId{2};
  app.run_action(actions::ActionId::NewPaintLayer, &ctx);
  ASSERT_EQ(document().root.layers.size(), 4u);
  // The new layer takes index 1, where the active one stood, and pushes that one down to index 2.
  // The active layer and the frame selection both move to the new id.
  EXPECT_EQ(layer(1).id, LayerId{100});
  EXPECT_EQ(layer(1).kind, LayerKind::Raster);
  EXPECT_EQ(doc().active_layer_id, LayerId{100});
  ASSERT_TRUE(doc().frame_selection);
  EXPECT_EQ(doc().frame_selection->layers, (std::vector<LayerId>{LayerId{100}}));

  // The layer just added is still the active one, so it is the one deleted, which brings the count
  // back to three.
  app.run_action(actions::ActionId::DeleteLayer, &ctx);
  EXPECT_EQ(document().root.layers.size(), 3u);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Delete Layer");

  app.enter_symbol(SymbolId{30});
  // Counted after entering the symbol, so the comparison at the end covers the two refused actions
  // alone.
  const std::size_t steps = doc().history.undo_steps().size();
  app.run_action(actions::ActionId::NewAudioLayer, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text, "Audio layers live on the main timeline. Leave the symbol first.");
  app.run_action(actions::ActionId::NewCameraLayer, &ctx);
  EXPECT_EQ(last().text, "The camera belongs to the main timeline. Leave the symbol first.");
  EXPECT_EQ(doc().history.undo_steps().size(), steps);
}

TEST_F(TimelineActions, ClassicLayerNamesFollowTheNumberedOnes) {
  app.settings().prefs.workspace = prefs::WorkspaceKind::Classic;
  Document d = three_layers();
  d.root.layers[0]->name = "Layer_1";
  d.root.layers[1]->name = "Layer_3";
  use(std::move(d));
  app.run_action(actions::ActionId::NewLayer, &ctx);
  // Numbers 1 and 3 are in use, so the new layer fills the gap at 2 instead of going on to 4.
  EXPECT_EQ(layer(0).name, "Layer_2");
  // No name is proposed for an audio layer, nor, in the check after this one, for a list such as
  // A, B, C that holds no numbered name.
  EXPECT_EQ(doc::classic_new_layer_name(document().root.layers, LayerKind::Audio), std::nullopt);
  EXPECT_EQ(doc::classic_new_layer_name(three_layers().root.layers, LayerKind::Normal),
            std::nullopt);
}

TEST(ClassicLayerNames, ANumberOfThirtyTwoBitsWithOnePlusCounts) {
  struct Row {
    std::vector<std::string> names;
    std::optional<std::string> proposed;
  };
  // Two separate rules meet here. Some name must read as "Layer_" and a 32-bit number, with at
  // most one plus sign, before anything is proposed; then the lowest number from 1 whose exact
  // name is free is taken. "Layer_+7" passes the first rule and leaves "Layer_1" free. 4294967295
  // still fits in 32 bits, and the next number does not.
  const std::vector<Row> rows{
      {{"Layer_1", "Layer_3"}, "Layer_2"},
      {{"Layer_x", "Layer 1"}, std::nullopt},
      {{"Layer_+7"}, "Layer_1"},
      {{"Layer_01", "Layer_1"}, "Layer_2"},
      {{"Layer_+1"}, "Layer_1"},  // only an exact name is taken
      {{"Layer_0"}, "Layer_1"},
      {{"Layer_4294967295"}, "Layer_1"},
      {{"Layer_4294967296"}, std::nullopt},  // beyond 32 bits
      {{"Layer_++1", "Layer_-1", "Layer_+", "Layer_", "Layer_1 "}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names.front());
    LayerList layers;
    for (std::size_t i = 0; i < row.names.size(); ++i) {
      layers.push_back(std::make_shared<Layer>(
          Layer::create(LayerId{i + 1}, row.names[i], LayerKind::Normal, {}, 1)));
    }
    EXPECT_EQ(doc::classic_new_layer_name(layers, LayerKind::Raster), row.proposed);
  }
}

TEST(LayerPlacement, BesideMasksAndOutsideLockedFolders) {
  Document d = three_layers();
  auto folder = fixture::layer(4, "Outer", LayerKind::Folder);
  folder->locked = true;
  auto inner = fixture::layer(5, "Inner", LayerKind::Folder);
  inner->parent = LayerId{4};
  // Must come before the insertions below, while index 2 is still C.
  d.root.layers[2]->parent = LayerId{5};
  // Both insertions use index 2, so the one made last ends up higher: Outer at 2, Inner at 3, and
  // C pushed down to 4.
  d.root.layers.insert(d.root.layers.begin() + 2, inner);
  d.root.layers.insert(d.root.layers.begin() + 2, folder);
  // A, B, Outer (locked), Inner, C inside Inner.
  auto placed = doc::new_layer_placement(d.root.layers, LayerId{3}, LayerKind::Folder);
  // C's own folder is not locked, but the folder around that one is. The new layer therefore goes
  // to Outer's place, index 2, with no parent.
  EXPECT_EQ(placed.index, std::optional<std::uint64_t>(2));
  EXPECT_EQ(placed.parent, std::nullopt);
  d.root.layers[2]->locked = false;
  placed = doc::new_layer_placement(d.root.layers, LayerId{3}, LayerKind::Normal);
  // With Outer unlocked the new layer takes C's place, index 4, inside the same folder as C.
  EXPECT_EQ(placed.index, std::optional<std::uint64_t>(4));
  EXPECT_EQ(placed.parent, LayerId{5});
  // B masked by A: an audio layer goes above the mask.
  d.root.layers[0]->role = LayerRole::Mask;
  d.root.layers[1]->parent = LayerId{1};
  placed = doc::new_layer_placement(d.root.layers, LayerId{2}, LayerKind::Audio);
  EXPECT_EQ(placed.index, std::optional<std::uint64_t>(0));
  placed = doc::new_layer_placement(d.root.layers, LayerId{2}, LayerKind::Normal);
  // Unlike the audio layer, a normal one may sit under the mask, so it goes directly above B and
  // is masked as well.
  EXPECT_EQ(placed.index, std::optional<std::uint64_t>(1));
  EXPECT_EQ(placed.parent, LayerId{1});
  // With no active layer to go by, the placement names no index.
  EXPECT_FALSE(doc::new_layer_placement(d.root.layers, std::nullopt, LayerKind::Normal).index);
}

TEST_F(TimelineActions, NewCameraLayerTwiceSelectsTheOneThereIs) {
  app.run_action(actions::ActionId::NewCameraLayer, &ctx);
  // The camera layer goes to the top of the stack.
  ASSERT_EQ(layer(0).kind, LayerKind::Camera);
  EXPECT_EQ(layer(0).id, LayerId{100});
  EXPECT_EQ(doc().active_layer_id, LayerId{100});
  EXPECT_EQ(
      last().text,
      "Camera added. Set its position, zoom and rotation in Properties; keyframes and classic tweens animate it. "
      "View \u203a Camera Preview shows the result.");
  // Another layer is made active so that the second run has something to change. It adds nothing,
  // which the count of four confirms: the three layers of the scene and one camera.
  doc().active_layer_id = LayerId{1};
  app.run_action(actions::ActionId::NewCameraLayer, &ctx);
  EXPECT_EQ(document().root.layers.size(), 4u);
  EXPECT_EQ(doc().active_layer_id, LayerId{100});
  EXPECT_EQ(last().level, notices::NoticeLevel::Info);
  EXPECT_EQ(last().text, "This document already has a camera layer; it is now selected.");
}

TEST_F(TimelineActions, SymbolsAreEnteredFromTheSelectedInstanceAndLeft) {
  app.run_action(actions::ActionId::ToggleEditSymbols, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text,
            "Select a symbol instance to edit it (or double-click it, or use the Library).");

  Document d = fixture::scene();
  d.root.layers[0]->keys[0] = fixture::key({fixture::path(10, 0), fixture::instance(13, 30)});
  use(std::move(d));
  doc().current_frame = 2;
  // The path is listed first, so the action has to look past it to find the symbol instance.
  doc().selection = {ElementId{10}, ElementId{13}};
  app.run_action(actions::ActionId::EditSelectedSymbol, &ctx);
  EXPECT_EQ(doc().edit_context, TimelineRef::of(SymbolId{30}));
  // A symbol opens at its own first frame, and leaving it brings back frame 2, where the main
  // timeline was left.
  EXPECT_EQ(doc().current_frame, 0u);
  app.run_action(actions::ActionId::ExitSymbol, &ctx);
  EXPECT_TRUE(doc().edit_context.is_root());
  EXPECT_EQ(doc().current_frame, 2u);

  doc().selection = {ElementId{13}};
  app.run_action(actions::ActionId::EditInPlace, &ctx);
  EXPECT_EQ(doc().edit_context, TimelineRef::of(SymbolId{30}));
  ASSERT_EQ(doc().edit_path.size(), 1u);
  EXPECT_TRUE(doc().edit_path.back().in_place);
  // The same action goes both ways: inside a symbol it leaves, while on the main timeline it needs
  // a selected instance to enter, as the warning at the start of this test shows.
  app.run_action(actions::ActionId::ToggleEditSymbols, &ctx);
  EXPECT_TRUE(doc().edit_context.is_root());
}

TEST_F(TimelineActions, AutoKeyframeLoopAndSelectAllFrames) {
  app.run_action(actions::ActionId::ToggleAutoKeyframe, &ctx);
  EXPECT_TRUE(app.settings().prefs.auto_keyframe);
  EXPECT_EQ(last().text, "Auto-Keyframe on: a change at a held frame first makes it a keyframe.");
  app.run_action(actions::ActionId::ToggleAutoKeyframe, &ctx);
  EXPECT_FALSE(app.settings().prefs.auto_keyframe);
  EXPECT_EQ(last().text,
            "Auto-Keyframe off: a change at a held frame changes its keyframe (all its frames).");
  // The flag marks the preferences as changed, so that they get written to disk later.
  EXPECT_TRUE(app.settings().prefs_dirty);

  app.run_action(actions::ActionId::ToggleLoop, &ctx);
  EXPECT_TRUE(app.settings().prefs.loop_playback);
  EXPECT_TRUE(app.settings().prefs.loop_chosen);

  app.run_action(actions::ActionId::SelectAllFrames, &ctx);
  ASSERT_TRUE(doc().frame_selection);
  EXPECT_EQ(doc().frame_selection->layers,
            (std::vector<LayerId>{LayerId{1}, LayerId{2}, LayerId{3}}));
  EXPECT_EQ(doc().frame_selection->start, 0u);
  // The end is the length of the timeline, one past the last frame, 9.
  EXPECT_EQ(doc().frame_selection->end, 10u);
}

}  // namespace
}  // namespace kinu::app
