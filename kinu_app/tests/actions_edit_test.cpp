// The Edit and Modify actions through run_action on real documents: the stage clipboard (with
// its marker on the system clipboard), duplicate, delete, selection, the colour pair and the
// brush sizes; each edit checked on the document and undone back to an equal one.
#include "action_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/stage_view.hpp"
#include "path.hpp"
#include "tools/tool_state.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

using testing::ids_of;

// The tests put a selection straight into the session, run an action through the application and
// read back the document, the selection, the undo steps, the stage clipboard or the last notice. A
// document copy taken before the edit goes to undo_to, which expects exactly one undo step at that
// point. New elements in the fixture scene take ids from 100 up, so expected ids can be written
// out. ink_key reads the keyframe stored exactly at a frame of the first layer; a frame that
// merely holds an earlier key has no entry there.
const Keyframe& ink_key(const Document& doc, std::uint32_t frame) {
  return *doc.root.layers[0]->keys.at(frame);
}

Pt first_node(const Element& e) {
  return std::get<VectorPath>(e.type).contours.front().nodes.front().p;
}

// The scene of the model tests ("Ink" with paths E10 and E11 at frame 0 and E12 at 5), the
// active layer Ink at frame 0.
struct EditActions : testing::ActionFixture {
  // Replaces the session's selection without running an action, so no notice or undo step arises.
  // The order given is kept, ids are not checked and a selected node stays selected.
  void select(std::vector<std::uint64_t> ids) {
    doc().selection.clear();
    for (auto id : ids) doc().selection.push_back(ElementId{id});
  }
};

TEST_F(EditActions, CopyKeepsTheDocumentAndPutsTheMarkerOnTheClipboard) {
  const Document before = document();
  // Selected against element order, so a clipboard that followed the selection would come out as
  // 11, 10.
  select({11, 10});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  ASSERT_TRUE(app.documents().stage_clipboard);
  EXPECT_EQ(ids_of(app.documents().stage_clipboard->elements),
            (std::vector<std::uint64_t>{10, 11}));  // element order
  EXPECT_EQ(app.documents().stage_clipboard->session_id, doc().session_id);
  const auto box = doc::active_selection_bounds(doc());
  ASSERT_TRUE(box);
  EXPECT_EQ(app.documents().stage_clipboard->bounds, *box);
  // E10 begins at x = 0 and E11 at 50, so the box must cover both paths and not just one of them.
  EXPECT_LE(box->x0, 0.0);
  EXPECT_GE(box->x1, 60.0);
  EXPECT_EQ(ctx.take_copied_text(), std::optional<std::string>("Velmora Zizuvora stage selection"));
  EXPECT_EQ(last().level, notices::NoticeLevel::Done);
  EXPECT_EQ(last().text, "Copied 2 object(s)");
  EXPECT_TRUE(Document::eq(document(), before));
  EXPECT_TRUE(doc().history.undo_steps().empty());
  EXPECT_EQ(doc().selection.size(), 2u);
}

TEST_F(EditActions, CutDeletesTheSelectionInOneStepAndUndoBringsItBack) {
  const Document before = document();
  select({10, 11});
  app.run_action(actions::ActionId::StageCut, &ctx);
  ASSERT_TRUE(app.documents().stage_clipboard);
  EXPECT_EQ(app.documents().stage_clipboard->elements.size(), 2u);
  EXPECT_TRUE(ink_key(document(), 0).elements.empty());
  // The selected ids lie in the key at frame 0; the key at 5 must keep its element.
  EXPECT_EQ(ids_of(ink_key(document(), 5).elements), (std::vector<std::uint64_t>{12}));
  EXPECT_TRUE(doc().selection.empty());
  EXPECT_EQ(ctx.take_copied_text(), std::optional<std::string>("Velmora Zizuvora stage selection"));
  EXPECT_EQ(last().text, "Cut 2 object(s)");
  // The step is labelled Delete although the notice says Cut.
  undo_to(before, "Delete");
}

TEST_F(EditActions, PasteInPlaceAddsCopiesUnderNewIdsAndSelectsThem) {
  select({10, 11});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  const Document before = document();
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  // This reference is read only before the undo; the last check fetches the key again, because the
  // actions in between change the document.
  const ElementList& now = ink_key(document(), 0).elements;
  ASSERT_EQ(ids_of(now), (std::vector<std::uint64_t>{10, 11, 100, 101}));
  // The copies lie exactly where the originals do.
  EXPECT_EQ(std::get<VectorPath>(now[2]->type).contours,
            std::get<VectorPath>(now[0]->type).contours);
  EXPECT_EQ(std::get<VectorPath>(now[3]->type).contours,
            std::get<VectorPath>(now[1]->type).contours);
  EXPECT_EQ(ids_of(doc().selection), (std::vector<std::uint64_t>{100, 101}));
  undo_to(before, "Paste in Place");
  // Pasting again gives the same result: the clipboard is left as it was.
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  // Only the number is checked: undo leaves the id counter where the paste put it, so these copies
  // do not get 100 and 101 again.
  EXPECT_EQ(ink_key(document(), 0).elements.size(), 4u);
}

TEST_F(EditActions, PasteInPlaceWaitsForACopy) {
  // The selection shows that the refusal comes from the empty clipboard, not from a lack of
  // selected objects.
  select({10});
  const Document before = document();
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text, "Paste in Place: Copy something on the stage first.");
  EXPECT_TRUE(Document::eq(document(), before));
  EXPECT_TRUE(doc().history.undo_steps().empty());
  app.run_action(actions::ActionId::StageCopy, &ctx);
  EXPECT_EQ(app.action_refusal_reason(actions::ActionId::PasteInPlace), std::nullopt);
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  // The copy gets 100, so the refused paste used up no id.
  EXPECT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{10, 11, 100}));
  undo_to(before, "Paste in Place");
}

TEST_F(EditActions, PasteInCenterMovesTheCopiesToTheCanvasCentre) {
  // The canvas rectangle is kept outside the application object, so a value left by another test
  // would hide the paste-in-place case.
  doc::reset_last_canvas_rect();
  select({11});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  const Rect box = app.documents().stage_clipboard->bounds;
  // Before the canvas was ever laid out it pastes in place.
  app.run_action(actions::ActionId::PasteInCenter, &ctx);
  ASSERT_EQ(doc().selection.size(), 1u);
  EXPECT_EQ(first_node(*document().root.layers[0]->element_at(0, doc().selection[0])), (Pt{50, 0}));
  // A canvas of 200 × 100 points at the window's corner, the view panned by (40, 40) at zoom 1:
  // its centre (100, 50) shows the stage point (60, 10).
  doc::store_last_canvas_rect(ui::ScreenRect{{0, 0}, {200, 100}});
  app.run_action(actions::ActionId::PasteInCenter, &ctx);
  ASSERT_EQ(doc().selection.size(), 1u);
  const Element* pasted = document().root.layers[0]->element_at(0, doc().selection[0]);
  ASSERT_NE(pasted, nullptr);
  const auto moved = bounds(std::get<VectorPath>(pasted->type));
  ASSERT_TRUE(moved);
  // The canvas centre less the pan, divided by the zoom, gives (100 − 40) ÷ 1 = 60, and (50 − 40)
  // ÷ 1 = 10 for y.
  EXPECT_DOUBLE_EQ((moved->x0 + moved->x1) / 2, 60.0);
  EXPECT_DOUBLE_EQ((moved->y0 + moved->y1) / 2, 10.0);
  EXPECT_DOUBLE_EQ(moved->x1 - moved->x0, box.x1 - box.x0);
}

TEST_F(EditActions, PasteIntoAnotherDocumentRefusesSymbolsAndBitmaps) {
  Document with_instance = fixture::scene();
  with_instance.root.layers[0]->keys[0] =
      fixture::key({fixture::path(10, 0), fixture::instance(13, 30)});
  use(with_instance);
  // Both documents come from the fixture scene and share ids, so active alone decides which one
  // doc() and the actions work on.
  app.documents().docs.emplace_back(fixture::scene(), std::nullopt);
  app.documents().active = 0;
  select({10});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  app.documents().active = 1;
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  EXPECT_EQ(ink_key(document(), 0).elements.size(), 3u) << "shapes paste into another document";

  app.documents().active = 0;
  // One allowed shape goes with one instance: the refusal must cover the whole paste, so the shape
  // is not added alone.
  select({10, 13});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  app.documents().active = 1;
  // The shape pasted earlier already left a step here, so the count is compared instead of
  // expecting none.
  const std::size_t steps = doc().history.undo_steps().size();
  app.run_action(actions::ActionId::PasteInPlace, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text,
            "Symbols and bitmaps can only be pasted into the document they came from, for now.");
  EXPECT_EQ(doc().history.undo_steps().size(), steps);
}

TEST_F(EditActions, DuplicateMovesCopiesTenUnitsAndLeavesTheClipboard) {
  const Document before = document();
  select({10, 11});
  app.run_action(actions::ActionId::Duplicate, &ctx);
  const ElementList& now = ink_key(document(), 0).elements;
  ASSERT_EQ(ids_of(now), (std::vector<std::uint64_t>{10, 11, 100, 101}));
  // The first nodes at (0, 0) and (50, 0) move by 10 on both axes, to (10, 10) and (60, 10).
  EXPECT_EQ(first_node(*now[2]), (Pt{10, 10}));
  EXPECT_EQ(first_node(*now[3]), (Pt{60, 10}));
  EXPECT_EQ(ids_of(doc().selection), (std::vector<std::uint64_t>{100, 101}));
  EXPECT_FALSE(app.documents().stage_clipboard);
  EXPECT_FALSE(ctx.take_copied_text());
  undo_to(before, "Duplicate");
}

TEST_F(EditActions, DuplicateOnAHeldFrameWithAutoKeyframeSelectsTheNewCopies) {
  app.settings().prefs.auto_keyframe = true;
  // Frame 2 lies between the keys at 0 and 5, so it shows E10 and E11 from the key at 0 and has no
  // key yet.
  doc().current_frame = 2;
  select({10, 11});
  app.run_action(actions::ActionId::Duplicate, &ctx);
  const Layer& ink = *document().root.layers[0];
  ASSERT_TRUE(ink.keys.contains(2));
  // The automatic keyframe's copies take 100 and 101, the duplicates 102 and 103.
  EXPECT_EQ(ids_of(ink.keys.at(2)->elements), (std::vector<std::uint64_t>{100, 101, 102, 103}));
  EXPECT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{10, 11}));
  // The duplicates are selected, not the keyframe's own copies of the originals, 100 and 101.
  EXPECT_EQ(ids_of(doc().selection), (std::vector<std::uint64_t>{102, 103}));
  // The keyframe and the duplicates share one step, so a single undo removes both.
  EXPECT_EQ(doc().history.undo_steps().size(), 1u);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Duplicate");
}

// A paint layer that also holds a shape, for the painted-pixel rules.
Document painted_scene() {
  Document doc = fixture::scene();
  // Replaces the key at frame 0 of the second layer, Paint with id 2, so that layer has to be
  // active when these ids are selected.
  doc.root.layers[1]->keys[0] =
      fixture::key({fixture::raster(20), fixture::path(21, 0), fixture::path(22, 30)});
  return doc;
}

TEST_F(EditActions, PaintedPixelsAreLeftOutOfCopiesAndCutWithTheRest) {
  use(painted_scene());
  doc().active_layer_id = LayerId{2};
  // With the raster element alone nothing is left to copy, so both actions warn and the clipboard
  // stays unset.
  select({20});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text,
            "Painted pixels cannot be copied yet. Copy the frame instead (Ctrl+Alt+C).");
  EXPECT_FALSE(app.documents().stage_clipboard);
  app.run_action(actions::ActionId::Duplicate, &ctx);
  EXPECT_EQ(last().text,
            "Painted pixels cannot be copied yet. Copy the frame instead (Ctrl+Alt+C).");

  // Two shapes remain once the raster element is left out, and the notice counts just these.
  select({20, 21, 22});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  EXPECT_EQ(last().text, "Copied 2 object(s) (painted pixels were left out)");
  ASSERT_TRUE(app.documents().stage_clipboard);
  EXPECT_EQ(ids_of(app.documents().stage_clipboard->elements),
            (std::vector<std::uint64_t>{21, 22}));

  // The clipboard takes two objects but the deletion takes three; undo must bring back the raster
  // element as well.
  const Document before = document();
  app.run_action(actions::ActionId::StageCut, &ctx);
  EXPECT_EQ(last().text, "Cut 2 object(s) (painted pixels were left out)");
  EXPECT_TRUE(document().root.layers[1]->keys.at(0)->elements.empty())
      << "the painted element is cut too";
  undo_to(before, "Delete");
}

TEST_F(EditActions, CutWithoutAnActiveLayerIsRefusedForItsLayer) {
  select({10});
  doc().active_layer_id.reset();
  app.run_action(actions::ActionId::StageCut, &ctx);
  // A selection is there; what is missing is a layer the cut may change.
  EXPECT_EQ(last().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(last().text, "Cut: Select a layer to draw on.");
  EXPECT_TRUE(doc().history.undo_steps().empty());
  // The refusal comes before the clipboard is filled, so a failed cut leaves nothing to paste.
  EXPECT_FALSE(app.documents().stage_clipboard);
}

TEST_F(EditActions, NothingDrawnOnTheFrameIsNothingToCopy) {
  Document empty_path = fixture::scene();
  // A path without contours is an element of the key but has nothing to draw, which the copy and
  // the cut must notice.
  VectorPath p;
  p.id = ElementId{13};
  empty_path.root.layers[0]->keys[0] = fixture::key({std::make_shared<Element>(Element{p})});
  use(empty_path);
  select({13});
  app.run_action(actions::ActionId::StageCopy, &ctx);
  EXPECT_EQ(last().text,
            "The selected objects draw nothing on this frame, so there is nothing to copy.");
  app.run_action(actions::ActionId::StageCut, &ctx);
  EXPECT_EQ(last().text,
            "The selected objects draw nothing on this frame, so there is nothing to cut.");
  EXPECT_FALSE(app.documents().stage_clipboard);
}

TEST_F(EditActions, DeleteTakesTheNodeWithSubselectionElseTheElements) {
  Document three = fixture::scene();
  // The fixture path has two nodes; the added third one lets a node go while two remain.
  auto path = fixture::path(10, 0);
  std::get<VectorPath>(path->type)
      .contours.front()
      .nodes.push_back(PathNode{2, {20, 5}, {}, {}, 1.0f});
  three.root.layers[0]->keys[0] = fixture::key({path, fixture::path(11, 50)});
  use(three);
  select({10});
  doc().node_selection = std::pair{ElementId{10}, 1u};
  // The tool decides what the same action does: with Subselection and a selected node it removes
  // the node, and E10 stays.
  app.views().tool_state.tool = tools::ToolKind::Subselection;
  app.run_action(actions::ActionId::Delete, &ctx);
  ASSERT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{10, 11}));
  EXPECT_EQ(
      std::get<VectorPath>(ink_key(document(), 0).elements[0]->type).contours.front().nodes.size(),
      2u);
  EXPECT_FALSE(doc().node_selection);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Delete Point");

  // With the Selection tool the whole elements go, as a step of their own.
  app.views().tool_state.tool = tools::ToolKind::Selection;
  select({10, 11});
  app.run_action(actions::ActionId::Delete, &ctx);
  EXPECT_TRUE(ink_key(document(), 0).elements.empty());
  EXPECT_TRUE(doc().selection.empty());
  EXPECT_EQ(doc().history.undo_steps().back().label, "Delete");
}

TEST_F(EditActions, SelectAllInvertAndDeselect) {
  app.run_action(actions::ActionId::SelectAll, &ctx);
  EXPECT_EQ(ids_of(doc().selection), (std::vector<std::uint64_t>{10, 11}));
  select({11});
  // E11 leaves the selection on inverting, so its selected node must be dropped with it.
  doc().node_selection = std::pair{ElementId{11}, 0u};
  app.run_action(actions::ActionId::InvertSelection, &ctx);
  EXPECT_EQ(ids_of(doc().selection), (std::vector<std::uint64_t>{10}));
  EXPECT_FALSE(doc().node_selection);
  app.run_action(actions::ActionId::Deselect, &ctx);
  EXPECT_TRUE(doc().selection.empty());
  // Counted here so that the next Deselect can be shown to add one notice and the node-only case
  // none.
  const std::size_t notices = app.settings().messages.size();
  app.run_action(actions::ActionId::Deselect, &ctx);
  ASSERT_EQ(app.settings().messages.size(), notices + 1);
  EXPECT_EQ(last().level, notices::NoticeLevel::Info);
  EXPECT_EQ(last().text, "Nothing is selected.");
  // Only a selected node: cleared silently.
  doc().node_selection = std::pair{ElementId{10}, 0u};
  app.run_action(actions::ActionId::Deselect, &ctx);
  EXPECT_FALSE(doc().node_selection);
  EXPECT_EQ(app.settings().messages.size(), notices + 1);
}

TEST_F(EditActions, ArrangeAndAlignApplyTheirCommands) {
  select({10});
  app.run_action(actions::ActionId::ArrangeFront, &ctx);
  // The list runs from back to front, so the front-most element is the last one.
  EXPECT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{11, 10}));
  app.run_action(actions::ActionId::ArrangeBackward, &ctx);
  EXPECT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{10, 11}));
  select({10, 11});
  app.run_action(actions::MenuCommand::align(AlignOp::Left), &ctx);
  EXPECT_EQ(doc().history.undo_steps().back().label, "Align Left Edge");
  const auto items = align_items(document(), TimelineRef::root(), LayerId{1}, 0);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_DOUBLE_EQ(items[0].second.x0, items[1].second.x0);
  app.run_action(actions::ActionId::ToggleAlignToStage, &ctx);
  EXPECT_TRUE(app.settings().prefs.align_to_stage);
}

TEST_F(EditActions, LinesToFillsIsOneStepAndDropsTheSelectedNode) {
  const Document before = document();
  select({10});
  doc().node_selection = std::pair{ElementId{10}, 0u};
  app.run_action(actions::ActionId::ConvertLinesToFills, &ctx);
  EXPECT_FALSE(doc().node_selection);
  const ElementList& now = ink_key(document(), 0).elements;
  // Looks for a path with a fill and no stroke anywhere in the key, so the test does not depend on
  // the new shape's id or place.
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](const SharedElement& e) {
    const auto* p = std::get_if<VectorPath>(&e->type);
    return p != nullptr && p->fill && !p->stroke;
  })) << "the line became a filled shape";
  undo_to(before, "Convert Lines to Fills");
}

TEST_F(EditActions, UndoAndRedoNameTheirStep) {
  select({10});
  app.run_action(actions::ActionId::Delete, &ctx);
  app.run_action(actions::ActionId::Undo, &ctx);
  EXPECT_EQ(last().text, "Undo Delete");
  app.run_action(actions::ActionId::Redo, &ctx);
  EXPECT_EQ(last().level, notices::NoticeLevel::Done);
  EXPECT_EQ(last().text, "Redo Delete");
  EXPECT_EQ(ids_of(ink_key(document(), 0).elements), (std::vector<std::uint64_t>{11}));
}

TEST_F(EditActions, ColourPair) {
  app.settings().prefs.stroke_color = Rgba8{1, 2, 3, 255};
  // The alphas differ, so a swap that moved only the colour channels would fail.
  app.settings().prefs.fill_color = Rgba8{4, 5, 6, 128};
  app.run_action(actions::ActionId::SwapColors, &ctx);
  EXPECT_EQ(app.settings().prefs.stroke_color, (Rgba8{4, 5, 6, 128}));
  EXPECT_EQ(app.settings().prefs.fill_color, (Rgba8{1, 2, 3, 255}));
  // Cleared so that the flag checked below can only have been set by DefaultColors.
  app.settings().prefs_dirty = false;
  app.run_action(actions::ActionId::DefaultColors, &ctx);
  EXPECT_EQ(app.settings().prefs.stroke_color, (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(app.settings().prefs.fill_color, (Rgba8{255, 255, 255, 255}));
  EXPECT_TRUE(app.settings().prefs_dirty);
}

TEST_F(EditActions, BrushSizesStepByOneThenByAFifth) {
  // One case: the tool and the active layer choose the size preference, `from` is written to it,
  // and `to` is expected after one step.
  struct Row {
    const char* name;
    tools::ToolKind tool;
    std::uint64_t layer;
    bool up;
    double from;
    double to;
    const char* notice;
  };
  // Up from 10 multiplies by 1.2 to give 12, while down from 10 still takes one off: 9, not 8.33.
  // Likewise 12 × 1.2 = 14.4 and 24 ÷ 1.2 = 20. The limits cut the step short: 450 × 1.2 = 540
  // becomes 500, and 0.5 stays.
  const Row rows[] = {
      {"up at 10", tools::ToolKind::Brush, 1, true, 10, 12, "Brush size 12"},
      {"down at 10", tools::ToolKind::Brush, 1, false, 10, 9, "Brush size 9"},
      {"up below 10", tools::ToolKind::Selection, 1, true, 3, 4, "Brush size 4"},
      {"down at the least", tools::ToolKind::Brush, 1, false, 0.5, 0.5, "Brush size 0.5"},
      {"up near the most", tools::ToolKind::Brush, 1, true, 450, 500, "Brush size 500"},
      {"pencil", tools::ToolKind::Pencil, 1, true, 12, 14.4, "Pencil size 14.4"},
      {"shape tools", tools::ToolKind::Oval, 1, false, 24, 20, "Stroke size 20"},
      {"eraser", tools::ToolKind::Eraser, 1, true, 2, 3, "Eraser size 3"},
      {"a paint layer", tools::ToolKind::Brush, 2, true, 1, 2, "Paint brush size 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app.views().tool_state.tool = row.tool;
    doc().active_layer_id = LayerId{row.layer};
    // Points at the preference the action should change; the Selection tool also falls to the
    // brush size.
    double* size = &app.settings().prefs.brush.size;
    if (row.tool == tools::ToolKind::Pencil) size = &app.settings().prefs.pencil.size;
    if (row.tool == tools::ToolKind::Oval) size = &app.settings().prefs.shape_stroke_width;
    if (row.tool == tools::ToolKind::Eraser) size = &app.settings().prefs.eraser_size;
    // Comes last because the paint layer overrides the tool: the Brush works with the raster brush
    // size there.
    if (row.layer == 2) size = &app.settings().prefs.raster_brush.size;
    *size = row.from;
    app.run_action(row.up ? actions::ActionId::BrushSizeUp : actions::ActionId::BrushSizeDown,
                   &ctx);
    EXPECT_DOUBLE_EQ(*size, row.to);
    EXPECT_EQ(last().level, notices::NoticeLevel::Done);
    EXPECT_EQ(last().text, row.notice);
  }
}

}  // namespace
}  // namespace kinu::app
