// Action refusals: every action over one small document in three situations, the edge cases of
// the ordered checks, and the checks they share with the canvas and the timeline.
#include "actions/refusals.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "doc/frame_actions.hpp"
#include "doc/refusals.hpp"

#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;
namespace fx = kinu::core::fixture;

// Root: "Ink" (L1: path E10 and an instance E13 of S30), "Frozen" (L2, locked: path E21), "Sound"
// (L3: one clip). Symbol S30 "Ball" with its layer "Ball ink" (L31: path E32).
Document fixture_document() {
  Document doc = Document::create("Refusals", 640, 480, 24, 1);
  doc.root.layers.clear();
  auto ink = fx::layer(1, "Ink");
  // The path comes before the instance, and the arrange checks depend on that order: element 10 is
  // at the back of the frame and 13 at the front, so moving 10 forward is allowed and moving it
  // backward is refused.
  ink->keys[0] = fx::key({fx::path(10, 0), fx::instance(13, 30)});
  // A lone element is at the front and at the back of its frame at once, so all four arrange
  // actions are refused when it is selected. The symbol's layer below is built the same way.
  auto frozen = fx::layer(2, "Frozen");
  frozen->keys[0] = fx::key({fx::path(21, 0)});
  frozen->locked = true;
  auto sound = fx::layer(3, "Sound", LayerKind::Audio);
  sound->clips.push_back(AudioClip{ClipId{4}, AssetId{41}, 0, 0, 48000, 0.0f, 0, 0, false});
  // The order matters to the tests. A new session starts on Ink, frame pastes run downward from
  // there, and one audio test drops the sound layer by popping the last entry.
  doc.root.layers = {ink, frozen, sound};
  auto ball = std::make_shared<SymbolDef>();
  ball->id = SymbolId{30};
  ball->name = "Ball";
  auto inside = fx::layer(31, "Ball ink");
  inside->keys[0] = fx::key({fx::path(32, 0)});
  // This is the symbol's only layer, which is why Delete Layer is refused while the symbol is
  // being edited but allowed on the three-layer root.
  ball->timeline.layers.push_back(inside);
  doc.symbols.emplace(ball->id, ball);
  // Above the ids placed by hand in this fixture, the highest of which is 41. The tests that add
  // layers or elements of their own pick further ids by hand and must avoid the ones used here.
  doc.next_id = 100;
  return doc;
}

// The action of each id, with a payload for the five kinds that carry one.
actions::MenuCommand action_of(std::size_t i) {
  // The loop index is cast straight to an id, so the ids must run from 0 to action_count - 1
  // without gaps.
  const auto id = static_cast<actions::ActionId>(i);
  // An id that needs a payload must have its own case here. The default builds a command from the
  // id alone.
  switch (id) {
    case actions::ActionId::Tool: return actions::MenuCommand::tool(tools::ToolKind::Pen);
    case actions::ActionId::Workspace:
      return actions::MenuCommand::workspace(prefs::WorkspaceKind::Modern);
    case actions::ActionId::TogglePanel:
      return actions::MenuCommand::panel(prefs::PanelKind::Align);
    case actions::ActionId::ZoomPercent: return actions::MenuCommand::zoom_percent(400);
    case actions::ActionId::Align: return actions::MenuCommand::align(AlignOp::Left);
    default: return actions::MenuCommand(id);
  }
}

// Runs the check on a view in which only the session is set, so no pen path is open and no frames
// are on the clipboard. An empty result means the action is allowed; otherwise the text is the
// reason shown to the user.
std::optional<std::string> refusal(const doc::DocSession& s, actions::MenuCommand action) {
  actions::RefusalView view;
  view.session = &s;
  return actions::action_refusal(view, action);
}

// Shared by the table and by the test without a document, which expects the same sentence when
// there is no session at all.
constexpr const char* pick = "Select something on the stage first.";
constexpr const char* no_guides =
    "There are no guides. Turn on View \u203a Rulers and drag from a ruler onto the stage to add one.";

// Runs every action against three sessions and compares the result with a table that lists just
// the refusals. An action missing from the table must be allowed in all three, so a new refusal
// fails here until it gets a row.
TEST(ActionRefusals, EveryActionInThreeSituations) {
  // An empty selection on Ink; the path selected on the locked layer; the path selected inside
  // the symbol. Nothing to undo and nothing copied in all three.
  doc::DocSession empty(fixture_document(), std::nullopt);
  doc::DocSession locked(fixture_document(), std::nullopt);
  // The selection lies on the locked layer. This separates actions that respect the lock, such as
  // Cut and Duplicate, from those the table allows there, such as Delete and Copy.
  locked.active_layer_id = LayerId{2};
  locked.selection = {ElementId{21}};
  doc::DocSession symbol(fixture_document(), std::nullopt);
  // With the edit context set to the symbol, layer 31 and element 32 are looked up in the symbol's
  // timeline. Neither id exists on the root.
  symbol.edit_context = TimelineRef::of(SymbolId{30});
  symbol.active_layer_id = LayerId{31};
  symbol.selection = {ElementId{32}};

  // One expected reason per situation, where a null pointer stands for "allowed".
  struct Expected {
    const char* empty;
    const char* locked;
    const char* symbol;
  };
  using A = actions::ActionId;
  // For actions whose answer does not depend on the selection, the lock or the timeline being
  // edited.
  const auto same = [](const char* text) { return Expected{text, text, text}; };
  // Every action not listed is allowed in all three situations.
  const std::map<actions::ActionId, Expected> refused = {
      {A::Undo, same("Nothing to undo.")},
      {A::Redo, same("Nothing to redo.")},
      {A::Delete, {pick, nullptr, nullptr}},
      {A::StageCopy, {pick, nullptr, nullptr}},
      {A::ConvertToSymbol, {pick, nullptr, nullptr}},
      {A::StageCut, {pick, "Layer 'Frozen' is locked. Unlock it to draw.", nullptr}},
      {A::Duplicate, {pick, "Layer 'Frozen' is locked. Unlock it to draw.", nullptr}},
      {A::PasteInCenter, same("Copy something on the stage first.")},
      {A::PasteInPlace, same("Copy something on the stage first.")},
      {A::ClearKeyframe,
       same(
           "Frame 1 is the first keyframe; every layer starts with one (Clear Frames empties it).")},
      {A::ConvertToKeyframes,
       {"Frame 1 is already a keyframe on Ink.", "Frame 1 is already a keyframe on Frozen.",
        "Frame 1 is already a keyframe on Ball ink."}},
      {A::ReverseFrames, same("Select two or more frames to reverse them.")},
      {A::PasteFrames, same("Copy frames first (Ctrl+Alt+C).")},
      {A::PasteOverwriteFrames, same("Copy frames first (Ctrl+Alt+C).")},
      {A::RemoveTween,
       {"Frame 1 has no tween to remove on Ink.", "Frame 1 has no tween to remove on Frozen.",
        "Frame 1 has no tween to remove on Ball ink."}},
      {A::DeleteLayer, {nullptr, nullptr, "A timeline must keep at least one layer."}},
      {A::ConvertLinesToFills,
       {"Select a line (a stroke) on the stage first: its area becomes a filled shape.", nullptr,
        nullptr}},
      {A::EditInPlace, same("Select a symbol instance on the stage first.")},
      {A::ExitSymbol,
       {"You are already on the main timeline.", "You are already on the main timeline.", nullptr}},
      {A::ResetViewRotation,
       same("The stage is not rotated (View \u203a Rotate View rotates it).")},
      {A::ArrangeFront,
       {pick, "The selected object is already at the front.",
        "The selected object is already at the front."}},
      {A::ArrangeForward,
       {pick, "The selected object is already at the front.",
        "The selected object is already at the front."}},
      {A::ArrangeBackward,
       {pick, "The selected object is already at the back.",
        "The selected object is already at the back."}},
      {A::ArrangeBack,
       {pick, "The selected object is already at the back.",
        "The selected object is already at the back."}},
      {A::RepairCameraKeys, same("Every camera keyframe has a view: there is nothing to repair.")},
      {A::ClearGuides,
       {no_guides, no_guides,
        "Guides belong to the main timeline. Return to Scene 1 to clear them."}},
      {A::Align,
       {"Select objects on the stage first.",
        "Layer 'Frozen' is locked. Unlock it to align its objects.",
        "Align needs two objects or more. To align one object with the stage, turn on Align to Stage."}},
  };
  // Null has to be turned into an empty optional explicitly, because building a std::string from a
  // null pointer is undefined behaviour.
  const auto text_of = [](const char* t) {
    return t ? std::optional<std::string>(t) : std::nullopt;
  };
  // A changed number of actions stops the test before the loop. Whoever adds one then has to
  // decide whether it needs a payload in action_of and a row in the table, and update the count.
  ASSERT_EQ(actions::action_count, 111u);
  for (std::size_t i = 0; i < actions::action_count; ++i) {
    const actions::MenuCommand action = action_of(i);
    // Puts the action's text id into any failure message; without it, a failing round of the loop
    // could not be told from the others.
    SCOPED_TRACE(actions::command_id_text(action));
    const auto row = refused.find(action.id);
    // Expected{} sets its three pointers to null, so an unlisted action compares against "allowed"
    // three times.
    const Expected want = row == refused.end() ? Expected{} : row->second;
    EXPECT_EQ(refusal(empty, action), text_of(want.empty)) << "empty selection";
    EXPECT_EQ(refusal(locked, action), text_of(want.locked)) << "locked layer";
    EXPECT_EQ(refusal(symbol, action), text_of(want.symbol)) << "symbol edit";
  }
}

// A default view has no session, so the checks must cope with its absence. Those that need
// something in a document answer with a reason, while New Document stays available.
TEST(ActionRefusals, WithoutADocumentNothingIsThereToActOn) {
  const actions::RefusalView none;
  EXPECT_EQ(actions::action_refusal(none, actions::ActionId::Undo), "Nothing to undo.");
  EXPECT_EQ(actions::action_refusal(none, actions::ActionId::Delete), pick);
  EXPECT_EQ(actions::action_refusal(none, actions::ActionId::InsertKeyframe),
            "Select a layer first.");
  EXPECT_EQ(actions::action_refusal(none, actions::ActionId::ExportAudio),
            "The document has no audio clips.");
  EXPECT_EQ(actions::action_refusal(none, actions::ActionId::NewDocument), std::nullopt);
}

// The fixture has no history, so Undo would normally be refused with "Nothing to undo." An open
// pen path has to be looked at before the history: it makes Undo available and gives Redo a
// different reason.
TEST(ActionRefusals, AnOpenPenPathTakesUndoAndHoldsRedo) {
  doc::DocSession s(fixture_document(), std::nullopt);
  actions::RefusalView view;
  view.session = &s;
  view.pen_path_open = true;
  EXPECT_EQ(actions::action_refusal(view, actions::ActionId::Undo), std::nullopt)
      << "Undo removes the path's last point";
  EXPECT_EQ(actions::action_refusal(view, actions::ActionId::Redo),
            "Finish the pen path (Enter) or cancel it (Esc) first.");
}

// Covers which layer a keyframe action looks at: the active layer, the layers of the frame
// selection, or both. The reason depends on how many frames are covered and on the kind of layer.
TEST(ActionRefusals, KeyframeInsertionOverRangesAndLayerKinds) {
  Document doc = fixture_document();
  auto folder = fx::layer(5, "Group", LayerKind::Folder);
  doc.root.layers.push_back(folder);
  doc::DocSession s(doc, std::nullopt);
  // There is no frame selection yet, so the range is the current frame alone and the kind of the
  // active layer is not held against the action.
  s.active_layer_id = LayerId{5};
  EXPECT_EQ(refusal(s, actions::ActionId::InsertKeyframe), std::nullopt)
      << "a one-frame range is never refused, even on a folder";
  EXPECT_EQ(refusal(s, actions::ActionId::InsertBlankKeyframe), std::nullopt);

  s.active_layer_id = LayerId{3};
  // Several frames on a sound layer bring in the check on the layer's kind, which the single frame
  // on the folder above did not reach.
  s.frame_selection = doc::FrameSelection{{LayerId{3}}, 2, 5};
  EXPECT_EQ(refusal(s, actions::ActionId::InsertKeyframe),
            "Select a layer with frames: folders and sound layers have none.");
  EXPECT_EQ(refusal(s, actions::ActionId::RemoveFrame),
            "Select a layer with frames: folders and sound layers have none.");
  EXPECT_EQ(refusal(s, actions::ActionId::ConvertToBlankKeyframes),
            "Select a layer with frames: folders and sound layers have none.");

  // The selection names Ink, but no layer is active. Inserting and clearing keyframes still ask
  // for an active layer, while Remove Frame is content with the layer in the selection.
  s.frame_selection = doc::FrameSelection{{LayerId{1}}, 0, 1};
  s.active_layer_id.reset();
  EXPECT_EQ(refusal(s, actions::ActionId::InsertKeyframe), "Select a layer first.");
  EXPECT_EQ(refusal(s, actions::ActionId::ClearKeyframe), "Select a layer first.");
  EXPECT_EQ(refusal(s, actions::ActionId::RemoveFrame), std::nullopt)
      << "the frame selection's layer has frames";
}

// Layers A and B with a tween from frame 5 (index 4), of the kinds given, and "Short", which ends
// at frame 3; the current frame is index 4.
doc::DocSession tween_session(TweenKind a_kind, TweenKind b_kind) {
  Document doc = Document::create("Tweens", 640, 480, 24, 1);
  doc.root.layers.clear();
  // The ids also number the paths: layer 1 gets element 10 and layer 2 gets element 20, so no
  // element id occurs twice.
  for (const auto& [id, name, kind] : {std::tuple{1, "A", a_kind}, std::tuple{2, "B", b_kind}}) {
    auto l = fx::layer(id, name);
    l->keys[0] = fx::key({});
    l->keys[4] = fx::key({fx::path(id * 10, 0)});
    // The tween sits on the key at index 4, not on the first one, so the checks must look at the
    // current frame to find it.
    l->keys[4]->tween = Tween{kind, {}, {}};
    doc.root.layers.push_back(l);
  }
  // Three frames long, so its last index is 2 and the current frame, index 4, lies past its end.
  auto short_layer = fx::layer(3, "Short", LayerKind::Normal, 3);
  short_layer->keys[0] = fx::key({});
  doc.root.layers.push_back(short_layer);
  doc::DocSession s(doc, std::nullopt);
  // Messages count frames from 1, so index 4 is reported as "Frame 5". Tests that drop the frame
  // selection rely on this current frame.
  s.set_frame(4);
  // Targets A and B but leaves out Short, which a test has to select by itself.
  s.frame_selection = doc::FrameSelection{{LayerId{1}, LayerId{2}}, 4, 5};
  return s;
}

// Creating a tween is refused only when every target layer already has that kind at the frame. One
// layer without it is enough to allow the action, because there is still something to do.
TEST(ActionRefusals, TweenChecksLookAtEveryTargetLayer) {
  doc::DocSession s = tween_session(TweenKind::Classic, TweenKind::Classic);
  EXPECT_EQ(refusal(s, actions::ActionId::CreateClassicTween),
            "Frame 5 already has a classic tween on A, B.");
  EXPECT_EQ(refusal(s, actions::ActionId::CreateShapeTween), std::nullopt);
  EXPECT_EQ(refusal(s, actions::ActionId::RemoveTween), std::nullopt);
  // A already has the classic tween, so the action is allowed only because of Short, which has no
  // tween at that frame.
  s.frame_selection = doc::FrameSelection{{LayerId{3}, LayerId{1}}, 4, 5};
  EXPECT_EQ(refusal(s, actions::ActionId::CreateClassicTween), std::nullopt)
      << "Short ends before frame 5";
  s.frame_selection = doc::FrameSelection{{LayerId{99}}, 4, 5};
  EXPECT_EQ(refusal(s, actions::ActionId::RemoveTween), std::nullopt)
      << "a deleted layer refuses nothing";

  // A has a shape tween and B a classic one, so each kind is still missing on one of the two
  // layers and both actions are allowed.
  doc::DocSession mixed = tween_session(TweenKind::Shape, TweenKind::Classic);
  EXPECT_EQ(refusal(mixed, actions::ActionId::CreateClassicTween), std::nullopt)
      << "only one of them has it";
  EXPECT_EQ(refusal(mixed, actions::ActionId::CreateShapeTween), std::nullopt);
  // Without the selection, layer A is the only target. It already has a shape tween at the current
  // frame, so the action that was allowed a moment ago is now refused.
  mixed.frame_selection.reset();
  mixed.active_layer_id = LayerId{1};
  EXPECT_EQ(refusal(mixed, actions::ActionId::CreateShapeTween),
            "Frame 5 already has a shape tween on A.")
      << "without a frame selection, the active layer";
}

TEST(ActionRefusals, ResetViewRotationBelowAMillionthOfADegree) {
  doc::DocSession s(fixture_document(), std::nullopt);
  // Half a millionth, below the tolerance, so it counts as not rotated even though it is not
  // exactly zero.
  s.view.rotation = 0.0000005;
  EXPECT_EQ(refusal(s, actions::ActionId::ResetViewRotation),
            "The stage is not rotated (View \u203a Rotate View rotates it).");
  // A negative angle shows that the size of the rotation is compared; a plain "greater than" test
  // would wrongly refuse it.
  s.view.rotation = -0.01;
  EXPECT_EQ(refusal(s, actions::ActionId::ResetViewRotation), std::nullopt);
}

// Two separate rules are tried: where the frames came from matters for content that refers to its
// document, and the kind of the target layer matters for paint.
TEST(ActionRefusals, PastingFramesChecksTheClipboardAndTheTargets) {
  Document doc = fixture_document();
  auto paint = fx::layer(6, "Paint", LayerKind::Raster);
  paint->keys[0] = fx::key({fx::raster(60)});
  // Added last, so there is no layer below Paint. The two-layer clip further down depends on that.
  doc.root.layers.push_back(paint);
  doc::DocSession s(doc, std::nullopt);
  FramesClip placed;
  placed.layers.push_back(ClipLayer{1, {{0, *fx::key({fx::bitmap(70, 40)})}}});
  FramesClip painted;
  painted.layers.push_back(ClipLayer{1, {{0, *fx::key({fx::raster(71)})}}});

  actions::RefusalView view;
  view.session = &s;
  const auto paste = [&](const FramesClip& clip, std::string_view from) {
    // The view keeps the clip's address, so the clips must outlive the check. They are locals of
    // the test, and each call replaces the clipboard of the call before.
    view.frame_clipboard = actions::FrameClipboardView{&clip, from};
    return actions::action_refusal(view, actions::ActionId::PasteFrames);
  };
  EXPECT_EQ(
      paste(placed, "another-session"),
      "Frames that hold symbols or bitmaps can only be pasted into the document they came from, for now.");
  // The same clip is accepted once its origin matches this session's id, so the refusal above is
  // about the origin and not the bitmap itself.
  EXPECT_EQ(paste(placed, s.session_id), std::nullopt);
  EXPECT_EQ(paste(painted, "another-session"),
            "Layer 'Ink' is a drawing layer; paint frames can only go to paint layers.")
      << "paint frames from anywhere, but not onto a drawing layer";
  // With Paint as the target the same clip from the same foreign session is accepted, which shows
  // that paint frames are not tied to their document.
  s.active_layer_id = LayerId{6};
  EXPECT_EQ(paste(painted, "another-session"), std::nullopt);
  // Two clip layers pasted at Paint would need a second layer below it. This check lets that
  // through; frame_paste_targets is what reports the shortage.
  FramesClip two = painted;
  two.layers.push_back(painted.layers[0]);
  EXPECT_EQ(paste(two, s.session_id), std::nullopt)
      << "too few layers below: the paste itself says so";
  view.frame_clipboard = actions::FrameClipboardView{&placed, "another-session"};
  EXPECT_EQ(
      actions::action_refusal(view, actions::ActionId::PasteOverwriteFrames),
      "Frames that hold symbols or bitmaps can only be pasted into the document they came from, for now.");
}

// The targets are a run of neighbouring layers in timeline order, starting at the first layer of
// the frame selection or, without one, at the active layer.
TEST(ActionRefusals, FramePasteTargetsRunDownFromTheFirstTarget) {
  doc::DocSession s(fixture_document(), std::nullopt);
  EXPECT_EQ(doc::frame_paste_targets(s, 2), (std::vector<LayerId>{LayerId{1}, LayerId{2}}));
  // The selection lists layer 2 before layer 1. The result starts at 2 and goes on to 3, so only
  // the first id counts and the rest of the selection is ignored.
  s.frame_selection = doc::FrameSelection{{LayerId{2}, LayerId{1}}, 0, 1};
  EXPECT_EQ(doc::frame_paste_targets(s, 2), (std::vector<LayerId>{LayerId{2}, LayerId{3}}))
      << "whatever their kind";
  // From Frozen downward there are two layers, Frozen and Sound, one fewer than asked for. The
  // call then gives an error and no shortened list.
  const auto short_of = doc::frame_paste_targets(s, 3);
  ASSERT_FALSE(short_of);
  EXPECT_EQ(short_of.error(),
            "Paste needs 3 layers from the selected layer downward; only 2 exist.");
  // An unknown first layer is not an error: the call succeeds with an empty list, so a caller has
  // to handle that case as well as the error.
  s.frame_selection = doc::FrameSelection{{LayerId{77}}, 0, 1};
  EXPECT_EQ(doc::frame_paste_targets(s, 1), std::vector<LayerId>{})
      << "a first target not in the timeline";
}

TEST(ActionRefusals, AudioClipsCountOnlyOnTheMainTimeline) {
  Document doc = fixture_document();
  // Removes the only clip on the main timeline, so that the one added to the symbol below is the
  // only clip in the document.
  doc.root.layers.pop_back();  // the sound layer
  auto voice = fx::layer(33, "Voice", LayerKind::Audio);
  voice->clips.push_back(AudioClip{ClipId{34}, AssetId{41}, 0, 0, 48000, 0.0f, 0, 0, false});
  // This edits the symbol definition through its shared pointer. fixture_document builds a new
  // definition on each call, so other tests do not see the change.
  doc.symbols.at(SymbolId{30})->timeline.layers.push_back(voice);
  doc::DocSession s(doc, std::nullopt);
  EXPECT_EQ(refusal(s, actions::ActionId::ExportAudio), "The document has no audio clips.");
}

// Repair is offered as soon as one camera key lacks a view, even though the first key has one.
TEST(ActionRefusals, CameraKeysWithoutAViewCanBeRepaired) {
  const auto with_camera = [](bool second_key_has_view) {
    Document doc = fixture_document();
    auto camera = fx::layer(8, "Camera", LayerKind::Camera);
    camera->keys[0] = fx::key({});
    camera->keys[0]->camera = CameraState{320, 240, 1, 0};
    camera->keys[3] = fx::key({});
    // A default CameraState is enough: the check asks whether a view is present, not what values
    // it holds.
    if (second_key_has_view) camera->keys[3]->camera = CameraState{};
    doc.root.layers.push_back(camera);
    return doc;
  };
  EXPECT_EQ(refusal(doc::DocSession(with_camera(false), std::nullopt),
                    actions::ActionId::RepairCameraKeys),
            std::nullopt);
  EXPECT_EQ(refusal(doc::DocSession(with_camera(true), std::nullopt),
                    actions::ActionId::RepairCameraKeys),
            "Every camera keyframe has a view: there is nothing to repair.");
}

TEST(ActionRefusals, SelectionOfAnInstanceAndOfGuides) {
  Document doc = fixture_document();
  doc.stage.guides.push_back(Guide{});
  doc::DocSession s(doc, std::nullopt);
  // The two ids are the whole content of Ink's first frame, so as a group they can move neither
  // forward nor backward. The messages switch to the plural for two objects.
  s.selection = {ElementId{10}, ElementId{13}};
  EXPECT_EQ(refusal(s, actions::ActionId::EditInPlace), std::nullopt);
  const auto picked = doc::selected_instance(s);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(std::pair(picked->layer, picked->element), (std::pair{LayerId{1}, ElementId{13}}))
      << "the path before it is passed over";
  EXPECT_EQ(refusal(s, actions::ActionId::ClearGuides), std::nullopt);
  EXPECT_EQ(refusal(s, actions::ActionId::ArrangeBack),
            "The selected objects are already at the back.")
      << "they are all there is";
  EXPECT_EQ(refusal(s, actions::ActionId::ArrangeFront),
            "The selected objects are already at the front.");
  // Alone, the path at the back has the instance in front of it, so only the backward move is
  // refused.
  s.selection = {ElementId{10}};
  EXPECT_EQ(refusal(s, actions::ActionId::ArrangeForward), std::nullopt);
  EXPECT_EQ(refusal(s, actions::ActionId::ArrangeBackward),
            "The selected object is already at the back.");
  // Element 13 is already at the front and would be refused by itself. The unknown id 999 makes
  // the check hold back its verdict.
  s.selection = {ElementId{13}, ElementId{999}};
  EXPECT_EQ(refusal(s, actions::ActionId::ArrangeFront), std::nullopt)
      << "an id not on the frame: left to the command";
}

// run_action asks for the refusal first. If there is one, it posts a warning made of the action's
// label, a colon and the reason, and leaves the document as it was.
TEST(ActionRefusals, RunActionWarnsWithTheLabelAndRunsNothing) {
  App app;
  app.documents().docs.emplace_back(fixture_document(), std::nullopt);
  const auto before = app.active_doc().history.document();
  app.run_action(actions::ActionId::Undo);
  // Must stop the test on failure, since calling back() on an empty list is undefined behaviour.
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(app.settings().messages.back().text, "Undo: Nothing to undo.")
      << "the refusal comes before any missing handler";
  app.run_action(actions::ActionId::ExitSymbol);
  // The label is taken from command_label, so rewording the menu entry does not break this
  // expectation.
  EXPECT_EQ(app.settings().messages.back().text,
            actions::command_label(actions::ActionId::ExitSymbol) +
                ": You are already on the main timeline.");
  EXPECT_TRUE(Document::eq(app.active_doc().history.document(), before));
  // Asked for directly, the reason comes without the label that run_action puts in front.
  EXPECT_EQ(app.action_refusal_reason(actions::ActionId::ClearGuides), no_guides);
}

TEST(LayerChecks, DrawingRefusalsInTheirOrder) {
  // Builds the layers anew for each row, because the edits change them through pointers and would
  // otherwise carry over into the next row. The edits address them by index: 0 is Outer, 1 is
  // Mask, 2 is Ink.
  const auto timeline_with = [](auto edit) {
    auto folder = fx::layer(1, "Outer", LayerKind::Folder);
    auto mask = fx::layer(2, "Mask");
    mask->parent = LayerId{1};
    auto ink = fx::layer(3, "Ink", LayerKind::Normal, 4);
    // Ink hangs under the mask and the mask under the folder, so the search for a hidden or locked
    // folder must climb past a parent that is not a folder.
    ink->parent = LayerId{2};
    LayerList timeline{folder, mask, ink, fx::layer(4, "Sound", LayerKind::Audio),
                       fx::layer(5, "Paint", LayerKind::Raster)};
    edit(timeline);
    return timeline;
  };
  struct Row {
    const char* name;
    std::function<void(LayerList&)> edit;
    // Zero stands for no active layer; other values are layer ids.
    std::uint64_t active;
    std::uint32_t frame;
    std::optional<std::string> refusal;
  };
  const auto none = [](LayerList&) {};
  const Row rows[] = {
      {"no layer", none, 0, 0, "Select a layer to draw on."},
      {"audio", none, 4, 0, "'Sound' is an audio layer; select a drawing layer."},
      {"folder", none, 1, 0, "'Outer' is a folder; select a layer inside it to draw."},
      {"hidden before locked",
       [](LayerList& t) {
         // Both flags are set to show the order: the hidden state is reported before the lock.
         t[2]->visible = false;
         t[2]->locked = true;
       },
       3, 0, "Layer 'Ink' is hidden. Show it to draw."},
      {"hidden folder past the mask",
       [](LayerList& t) {
         t[0]->visible = false;
         // Ink's own lock would also refuse, but the hidden folder above it is reported first.
         // Visibility is therefore checked all the way up before any lock is.
         t[2]->locked = true;
       },
       3, 0, "Layer 'Ink' is inside hidden folder 'Outer'. Show the folder to draw."},
      {"locked", [](LayerList& t) { t[2]->locked = true; }, 3, 0,
       "Layer 'Ink' is locked. Unlock it to draw."},
      {"locked folder", [](LayerList& t) { t[0]->locked = true; }, 3, 0,
       "Layer 'Ink' is inside locked folder 'Outer'. Unlock the folder to draw."},
      {"a locked mask is no folder", [](LayerList& t) { t[1]->locked = true; }, 3, 0, std::nullopt},
      {"past the end", none, 3, 4,
       "Layer 'Ink' has no frame 5 yet. Insert a keyframe (F6/F7) or frame (F5) first."},
      {"paint layer", none, 5, 0, std::nullopt},
      {"drawable", none, 3, 3, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LayerList timeline = timeline_with(row.edit);
    // The pointer refers to a layer held by the timeline, so the timeline has to stay alive until
    // the check below has run.
    const Layer* active =
        row.active == 0 ? nullptr : doc::layer_by_id(timeline, LayerId{row.active});
    EXPECT_EQ(doc::layer_draw_refusal(timeline, active, row.frame), row.refusal);
  }
}

// A deletion is judged by what would remain: nothing at all gives one reason, and nothing but
// folders gives another.
TEST(LayerChecks, DeletingMustLeaveALayerThatIsNotAFolder) {
  const LayerList three{fx::layer(1, "A"), fx::layer(2, "B"), fx::layer(3, "C")};
  const LayerId all[] = {LayerId{1}, LayerId{2}, LayerId{3}};
  EXPECT_EQ(doc::layer_delete_refusal(three, all), "A timeline must keep at least one layer.");
  const LayerList folders{fx::layer(1, "F", LayerKind::Folder), fx::layer(2, "Ink"),
                          fx::layer(3, "G", LayerKind::Folder)};
  // Deleting Ink leaves F and G, two layers but both folders, so the second reason applies.
  const LayerId ink[] = {LayerId{2}};
  EXPECT_EQ(doc::layer_delete_refusal(folders, ink),
            "A timeline must keep at least one layer that is not a folder.");
  const LayerId folder[] = {LayerId{1}};
  EXPECT_EQ(doc::layer_delete_refusal(folders, folder), std::nullopt);
  // With an empty timeline and nothing to delete the result is still a refusal, as no layer would
  // remain.
  EXPECT_EQ(doc::layer_delete_refusal(LayerList{}, {}), "A timeline must keep at least one layer.");
}

// Aligning is checked in two steps. align_selection_check judges the selection once, and
// align_op_refusal then answers for a single operation from that result.
TEST(LayerChecks, AlignPlanAndOperations) {
  doc::DocSession s(fixture_document(), std::nullopt);
  s.selection = {ElementId{10}};
  const auto one = actions::align_selection_check(s, false, false);
  ASSERT_TRUE(one);
  EXPECT_EQ(actions::align_op_refusal(one, AlignOp::MatchSize),
            actions::align_op_refusal(one, AlignOp::MatchWidth))
      << "the match family shares its reason";
  // The first flag switches to aligning with the stage, which lifts the need for a second object
  // to align with.
  const auto staged = actions::align_selection_check(s, true, false);
  EXPECT_EQ(actions::align_op_refusal(staged, AlignOp::Left), std::nullopt)
      << "against the stage one object is enough";
  s.active_layer_id.reset();
  // This check fails, and its result is still passed on: align_op_refusal hands the failure's
  // reason to whichever operation is asked about, here one that aligns an edge and one that spaces
  // objects.
  const auto no_layer = actions::align_selection_check(s, true, false);
  for (const AlignOp op : {AlignOp::Left, AlignOp::SpaceVertically}) {
    EXPECT_EQ(actions::align_op_refusal(no_layer, op), "Select a layer first.");
  }
}

}  // namespace
}  // namespace kinu::app
