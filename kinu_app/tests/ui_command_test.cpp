// Commands from the interface against the core: the ids predicted for an automatic keyframe's
// copies are the ones the keyframe insertion gives, and node edits on in-between frames of a
// shape tween are refused while automatic keyframes are on.
#include "app/app.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "doc/ui_command.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

// "Ink" (L1, length 10): key 0 with paths E10, E11 and instance E13, key 5 with paths E12, E14
// and instance E15; key 0 tweened as asked.
Document tweened(std::optional<TweenKind> kind) {
  Document doc = core::fixture::scene();
  auto& keys = doc.root.layers[0]->keys;
  // Both keys are overwritten, so the ids and their order come from here and not from the fixture.
  // The instance stands third in each key, which the tests rely on when they read elements[2].
  keys[0] = core::fixture::key(
      {core::fixture::path(10, 0), core::fixture::path(11, 50), core::fixture::instance(13, 30)});
  keys[5] = core::fixture::key({core::fixture::path(12, 100), core::fixture::path(14, 150),
                                core::fixture::instance(15, 30)});
  // Only key 0 carries the tween. With no kind, frames 1 to 4 just hold its pose.
  if (kind) keys[0]->tween = Tween{*kind, {}, {}};
  return doc;
}

Affine moved_by(double dx) {
  Affine m;
  m.tx = dx;
  return m;
}

// Compares two independent results: the ids that prepare_auto_keyframe promises without changing
// the document, and the ids found after a plain InsertKeyframe on a copy of the same document. If
// the core numbered copies differently, remapped commands would name the wrong elements.
TEST(AutoKeyframeIds, ThePredictedCopiesAreTheOnesTheCoreMakes) {
  struct Row {
    const char* name;
    std::optional<TweenKind> tween;
    Command command;
  };
  const TimelineRef root = TimelineRef::root();
  // Frames 2, 3 and 4 all lie strictly between the keys at 0 and 5, so every row needs a new
  // keyframe before its command can run.
  const std::vector<Row> rows = {
      {"held frame, transform", std::nullopt,
       Command::ElementTransform{root, LayerId{1}, 3, {ElementId{13}}, moved_by(5)}},
      {"classic tween, transform", TweenKind::Classic,
       Command::ElementTransform{root, LayerId{1}, 3, {ElementId{11}, ElementId{13}}, moved_by(5)}},
      {"shape tween, delete", TweenKind::Shape,
       Command::ElementDelete{root, LayerId{1}, 2, {ElementId{10}}}},
      {"shape tween, batch", TweenKind::Shape,
       Command::Batch{
           "Both",
           {Command::ElementDelete{root, LayerId{1}, 4, {ElementId{11}}},
            Command::ElementTransform{root, LayerId{1}, 4, {ElementId{13}}, moved_by(1)}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Document doc = tweened(row.tween);
    const doc::PreparedCommand prepared = doc::prepare_auto_keyframe(doc, row.command, true);
    ASSERT_TRUE(prepared.auto_keyframe);
    // The frame comes from the prediction, so the insertion below is made at the very place the
    // prediction speaks of.
    const std::uint32_t at = prepared.auto_keyframe->frame;
    // The insertion alone, as the core runs it.
    Document inserted = doc;
    ASSERT_TRUE(inserted.apply(Command::InsertKeyframe{root, {LayerId{1}}, at, false}));
    const auto& copies = inserted.root.layers[0]->keys.at(at)->elements;
    // Read from the untouched document: these are the original ids, the keys of the predicted map.
    const auto& held = doc.root.layers[0]->keys.at(0)->elements;
    // The sizes must agree before the loop, which indexes copies by positions in held.
    ASSERT_EQ(copies.size(), held.size());
    ASSERT_EQ(prepared.auto_keyframe->ids.size(), held.size());
    // Copies pair with originals by position. All three elements need an entry, even in the rows
    // whose command names only one of them.
    for (std::size_t i = 0; i < held.size(); ++i) {
      EXPECT_EQ(prepared.auto_keyframe->ids.at(held[i]->id()), copies[i]->id()) << "element " << i;
    }
    // The whole wrapped command applies: every remapped id names a copy.
    Document wrapped = doc;
    // Applied to a fresh copy of the document, not to the one that already has the keyframe,
    // because the prepared command brings its own insertion.
    EXPECT_TRUE(wrapped.apply(prepared.command));
  }
}

struct InterfaceCommand : ::testing::Test {
  App app;
  // Appends a document with no path-like second value. Tests that loop clear the list first, so
  // that active_doc_mut gives the row's own document.
  void use(Document doc) { app.documents().docs.emplace_back(std::move(doc), std::nullopt); }
  doc::DocSession& doc() { return app.active_doc_mut(); }
};

// The copies take ids from 100 in element order: E10 becomes 100, E11 becomes 101 and E13 becomes
// 102. The selection {13, 10} must therefore turn into {102, 100}, its order kept, and the picked
// node keeps its index 1 on the new element.
TEST_F(InterfaceCommand, TheSelectionAndTheNodeFollowTheCopies) {
  use(tweened(TweenKind::Classic));
  app.settings().prefs.auto_keyframe = true;
  doc().current_frame = 3;
  doc().selection = {ElementId{13}, ElementId{10}};
  doc().node_selection = std::pair{ElementId{10}, 1u};
  ASSERT_TRUE(app.apply_ui_command(
      Command::ElementTransform{TimelineRef::root(), LayerId{1}, 3, {ElementId{13}}, moved_by(5)}));
  EXPECT_EQ(doc().selection, (std::vector<ElementId>{ElementId{102}, ElementId{100}}));
  EXPECT_EQ(doc().node_selection,
            (std::optional<std::pair<ElementId, std::uint32_t>>{{ElementId{100}, 1u}}));
  // The command's frame 3 counts from zero; the message counts from one and so says 4.
  EXPECT_EQ(app.settings().messages.back().text,
            "Auto-Keyframe: frame 4 is now a keyframe, so the frames before it keep their pose.");
  const Layer& ink = *doc().history.document().root.layers[0];
  EXPECT_DOUBLE_EQ(std::get<SymbolInstance>(ink.keys.at(3)->elements[2]->type).xform.x,
                   std::get<SymbolInstance>(ink.keys.at(0)->elements[2]->type).xform.x + 5)
      << "the copy moved, the original kept its pose";
  // The inserted keyframe and the move have to undo together, as one step.
  EXPECT_EQ(doc().history.undo_steps().size(), 1u);
}

// With automatic keyframes on, the three copies use up 100, 101 and 102 before the symbol is made,
// so the prediction is 103. With them off nothing is copied and it is 100.
TEST_F(InterfaceCommand, TheNextCreatedIdIsTheCoresAfterAnyAutomaticKeyframe) {
  for (const bool auto_keyframe : {false, true}) {
    SCOPED_TRACE(auto_keyframe ? "automatic keyframes on" : "off");
    app.documents().docs.clear();
    use(tweened(std::nullopt));
    app.settings().prefs.auto_keyframe = auto_keyframe;
    doc().current_frame = 3;
    const Command convert = Command::SymbolFromSelection{
        TimelineRef::root(), LayerId{1},          3, {ElementId{10}, ElementId{11}}, "Pair",
        SymbolKind::Graphic, Registration::Center};
    // Asked before anything is applied, since the batch below must already contain the id its
    // first command will create.
    const std::uint64_t predicted = app.next_created_id(convert);
    EXPECT_EQ(predicted, auto_keyframe ? 103u : 100u);
    // The folder move that the Convert to Symbol dialog adds names the symbol by that id.
    ASSERT_TRUE(app.apply_ui_command(Command::Batch{
        "Convert to Symbol", {convert, Command::SymbolSetFolder{SymbolId{predicted}, "Props"}}}))
        << app.settings().messages.back().text;
    const auto made = doc().history.document().symbol(SymbolId{predicted});
    ASSERT_TRUE(made);
    EXPECT_EQ((*made)->name, "Pair");
    EXPECT_EQ((*made)->folder, "Props");
  }
}

// Unlike the classic tween above, a shape tween redraws the outline between keys, so node 0 of the
// keyframe's path is not a point of the shape on frame 2. The element selection still moves to the
// copy, 102, but the node is dropped.
TEST_F(InterfaceCommand, ANodePickedOnAMorphedFrameDoesNotCarryOver) {
  use(tweened(TweenKind::Shape));
  app.settings().prefs.auto_keyframe = true;
  doc().current_frame = 2;
  doc().selection = {ElementId{13}};
  doc().node_selection = std::pair{ElementId{10}, 0u};
  ASSERT_TRUE(app.apply_ui_command(
      Command::ElementTransform{TimelineRef::root(), LayerId{1}, 2, {ElementId{13}}, moved_by(5)}));
  EXPECT_EQ(doc().selection, (std::vector<ElementId>{ElementId{102}}));
  EXPECT_FALSE(doc().node_selection);
}

TEST_F(InterfaceCommand, NodeEditsOnAnInBetweenFrameOfAShapeTween) {
  use(tweened(TweenKind::Shape));
  // Built once and shared by the rows; only its frame changes from row to row.
  Command::PathEditNode edit;
  edit.tl = TimelineRef::root();
  edit.layer = LayerId{1};
  edit.element = ElementId{10};
  edit.node = 0;
  edit.p = Pt{1, 1};
  struct Row {
    const char* name;
    bool auto_keyframe;
    std::uint32_t frame;
    std::optional<TweenKind> tween;
    bool refused;
  };
  // Only the first row is refused. Each of the others changes one condition of it: the preference,
  // the frame or the kind of tween, which shows that all three are needed for a refusal.
  const Row rows[] = {
      {"in between, automatic keyframes on", true, 2, TweenKind::Shape, true},
      {"automatic keyframes off", false, 2, TweenKind::Shape, false},
      {"the keyframe's own frame", true, 0, TweenKind::Shape, false},
      {"a classic tween shows the stored points", true, 2, TweenKind::Classic, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.documents().docs.clear();
    // Emptied for each row, so the count of one message below can only be this row's refusal.
    app.settings().messages.clear();
    use(tweened(row.tween));
    app.settings().prefs.auto_keyframe = row.auto_keyframe;
    doc().current_frame = row.frame;
    edit.frame = row.frame;
    // The rule is asked directly and then met through apply_ui_command, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(doc::node_edit_refusal(doc(), ElementId{10}, row.auto_keyframe).has_value(),
              row.refused);
    const bool applied = app.apply_ui_command(edit);
    EXPECT_EQ(applied, !row.refused);
    if (row.refused) {
      EXPECT_TRUE(doc().history.undo_steps().empty());
      ASSERT_EQ(app.settings().messages.size(), 1u);
      EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
      EXPECT_EQ(
          app.settings().messages.back().text,
          "Edit Point: Points cannot be edited on an in-between frame of a shape tween while Auto-Keyframe is "
          "on: the points shown are the keyframe's, not this frame's shape. Press F6 to make this frame a "
          "keyframe, then edit its points.");
    }
  }
  EXPECT_FALSE(doc::node_edit_refusal(doc(), ElementId{13}, true)) << "an instance has no points";
}

}  // namespace
}  // namespace kinu::app
