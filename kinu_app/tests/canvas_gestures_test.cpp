// The canvas gestures through the pointer handler on small documents: a pen stroke with pressure,
// a selection drag, a marquee, scaling and rotating with the free transform, point editing,
// Escape, a tab change during a stroke or a whole-object erase, and the handles under the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "pen_samples.hpp"
#include "app/app.hpp"
#include "canvas/pen_input.hpp"
#include "canvas/pointer.hpp"
#include "gestures/selection_box.hpp"
#include "gestures/selection_frame.hpp"
#include "path.hpp"
#include "pointers/pen_queue.hpp"
#include "canvas_rig.hpp"
#include "stage_fixture.hpp"
#include "ui/window.hpp"

namespace kinu::app {
namespace {

using core::Pt;

constexpr core::Rgba8 red{200, 30, 30, 255};

// A 200 × 200 stage whose layer holds the square 10 from (20, 20) to (60, 60).
core::Document square_document() {
  core::Document doc = core::Document::create("Squares", 200, 200, 24, 1);
  core::shared_layer_mut(doc.root.layers[0]).keys[0] =
      fixture::key_of({fixture::square(10, 20, 20, 40, red)});
  // Ids given out later start at 100, clear of the hand-written ones in these documents (10, 11
  // and 50 to 52).
  doc.next_id = 100;
  return doc;
}

prefs::Prefs test_prefs() {
  prefs::Prefs p;
  p.workspace = prefs::WorkspaceKind::Modern;
  p.object_drawing = true;  // strokes and moves stay separate objects
  p.brush_as_fill = false;
  return p;
}

// The square document and the test preferences under the canvas's pointer handler.
struct Rig : testing::CanvasRig {
  explicit Rig(prefs::Prefs prefs = test_prefs())
      : CanvasRig(square_document(), std::move(prefs)) {}
};

// The lookup covers the first layer at frame 0 and nothing else. An element of another kind makes
// std::get throw, so this is for vector paths alone.
const core::VectorPath& path_of(const core::Document& doc, std::uint64_t id) {
  const core::Element* e = doc.root.layers[0]->element_at(0, core::ElementId{id});
  EXPECT_NE(e, nullptr) << "element " << id;
  return std::get<core::VectorPath>(e->type);
}

core::Rect bounds_of(const core::Document& doc, std::uint64_t id) {
  // The bounds come back as an optional and are dereferenced here, so the path must have some
  // geometry.
  return *core::bounds(path_of(doc, id));
}

void expect_rect(const core::Rect& r, const core::Rect& want, double eps = 1e-6) {
  EXPECT_NEAR(r.x0, want.x0, eps);
  EXPECT_NEAR(r.y0, want.y0, eps);
  EXPECT_NEAR(r.x1, want.x1, eps);
  EXPECT_NEAR(r.y1, want.y1, eps);
}

constexpr auto pen = testing::pen_sample;

TEST(CanvasGestures, APenStrokeWithPressureIsOneBrushStrokeStepThroughItsSamples) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  // The pen queue is reached through free functions and not through the app, so samples left by an
  // earlier test could reach this one without a reset.
  pointers::pen_state_reset();
  namespace phase = pointers::pen_phase;
  // The arguments are x, y, a time in seconds, the phase and the pressure. The whole stroke is
  // queued before the canvas looks at it, as when several samples arrive within one frame.
  pointers::pen_queue_push(pen(100, 100, 5.0, phase::down, 0.2f));
  pointers::pen_queue_push(pen(110, 104, 5.01, phase::move, 0.5f));
  pointers::pen_queue_push(pen(120, 110, 5.02, phase::move, 0.9f));
  pointers::pen_queue_push(pen(130, 112, 5.03, phase::move, 0.7f));
  pointers::pen_queue_push(pen(130.001, 112, 5.04, phase::lift, 0.0f));
  // A single call takes the queue from the pen's touch to its lift, so the gesture begins, grows
  // and commits inside it.
  r.with_scope([](canvas::CanvasScope& c) {
    canvas::pen_input(c, ui::ScreenRect{{0, 0}, {200, 200}});
  });

  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Brush Stroke");
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
  const core::ElementList& elements = r.document().root.layers[0]->keyframe_at(0)->key->elements;
  // The square was there already, and the stroke is added after it as an object of its own.
  ASSERT_EQ(elements.size(), 2u);
  const auto& stroke = std::get<core::VectorPath>(elements.back()->type);
  ASSERT_TRUE(stroke.samples);
  // The lift within 0.01 of the last move adds no sample.
  const std::vector<float> pressures{0.2f, 0.5f, 0.9f, 0.7f};
  ASSERT_EQ(stroke.samples->size(), pressures.size());
  for (std::size_t i = 0; i < pressures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ((*stroke.samples)[i].pressure, pressures[i]);
  }
  // Sample times count in milliseconds from the first sample: 5.02 s less 5.0 s is 20 ms.
  EXPECT_NEAR((*stroke.samples)[2].t_ms, 20.0, 1e-6);
  // The fitted path runs from the first sample to the last, as wide as the brush at most.
  const core::Rect b = *core::bounds(stroke);
  // The variable holds the full brush size, so the outline may reach a whole brush width beyond
  // the samples on each side. The first two checks set the opposite limit: the outline must at
  // least cover x = 100 to 130.
  const double half = r.app.settings().prefs.brush.size;
  EXPECT_LE(b.x0, 100 + 1e-6);
  EXPECT_GE(b.x1, 130 - 1e-6);
  EXPECT_GE(b.x0, 100 - half);
  EXPECT_LE(b.x1, 130 + half);
  EXPECT_GE(b.y0, 100 - half);
  EXPECT_LE(b.y1, 112 + half);
}

TEST(CanvasGestures, ThePensEraserEndErasesPaintAndKeepsTheTool) {
  Rig r;
  core::Document doc = core::Document::create("Paint", 200, 200, 24, 1);
  doc.root.layers.insert(doc.root.layers.begin(), std::make_shared<core::Layer>(core::Layer::create(
                                                      core::LayerId{doc.next_id++}, "Paint",
                                                      core::LayerKind::Raster, red, 1)));
  r.app.documents().docs[0] = doc::DocSession(doc, std::nullopt);
  // The replaced session has to be pointed at the raster layer, because the kind of the active
  // layer decides which sort of brush the stroke gets.
  r.doc().active_layer_id = r.document().root.layers[0]->id;
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  pointers::pen_state_reset();
  pointers::RawPenSample down = pen(50, 50, 1.0, pointers::pen_phase::down, 0.5f);
  // The Brush tool stays chosen, so this flag on the sample is the one thing that asks for
  // erasing.
  down.eraser = true;
  // No lift is queued, so the stroke is still in progress after the call and its brush can be
  // inspected.
  pointers::pen_queue_push(down);
  r.with_scope([](canvas::CanvasScope& c) {
    canvas::pen_input(c, ui::ScreenRect{{0, 0}, {200, 200}});
  });
  const auto* stroke = std::get_if<tools::gesture::Stroke>(&r.app.views().tool_state.gesture);
  ASSERT_NE(stroke, nullptr);
  const auto* raster = std::get_if<tools::stroke_brush::Raster>(&stroke->brush);
  ASSERT_NE(raster, nullptr);
  EXPECT_TRUE(raster->brush.erase);
  // The width comes from the eraser's own preference and not from the brush size, although the
  // Brush tool is active.
  EXPECT_EQ(raster->brush.size, r.app.settings().prefs.eraser_size);
  EXPECT_TRUE(stroke->eraser_end);
  EXPECT_EQ(r.app.views().tool_state.tool, tools::ToolKind::Brush);
}

TEST(CanvasGestures, AMouseStrokeTakesEveryMoveAndCommitsAtTheRelease) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Pencil;
  r.press({100, 150});
  r.move({110, 150});
  r.move({120, 150});
  // This reference looks into the gesture that is in progress, so it is read before the release
  // and not after it, when that gesture has ended.
  const auto& g = std::get<tools::gesture::Stroke>(r.app.views().tool_state.gesture);
  // The press gives the first sample and each of the two moves adds one. A mouse has no pressure
  // of its own, and its samples carry full pressure, 1.
  EXPECT_EQ(g.samples.size(), 3u);
  EXPECT_FLOAT_EQ(g.samples[1].pressure, 1.0f);
  EXPECT_TRUE(r.steps().empty()) << "nothing is applied before the release";
  r.release({120, 150});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Brush Stroke");
}

TEST(CanvasGestures, DraggingASelectedObjectMovesItInOneTransformStep) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  // Nothing is selected beforehand: the same press picks the square and starts the move. The drag
  // is (15, 7), which takes (20, 20)–(60, 60) to (35, 27)–(75, 67).
  r.drag({40, 40}, {55, 47});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Transform");
  expect_rect(bounds_of(r.document(), 10), {35, 27, 75, 67});
  EXPECT_EQ(r.doc().selection, std::vector<core::ElementId>{core::ElementId{10}});
}

TEST(CanvasGestures, APressThatNeverLeavesTheClickDistanceMovesNothing) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  r.press({40, 40});
  r.release({40, 40});
  // The press still selects the square, as the next check shows, but a selection alone leaves no
  // undo step.
  EXPECT_TRUE(r.steps().empty());
  EXPECT_EQ(r.doc().selection, std::vector<core::ElementId>{core::ElementId{10}});
}

TEST(CanvasGestures, AMarqueeSelectsWhatItEnclosesAndATinyOneIsAClick) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  // The pointer travels 1.5 points on each axis, below the limit for a marquee, so this ends as a
  // click on empty stage.
  r.drag({5, 5}, {6.5, 6.5});
  EXPECT_TRUE(r.doc().selection.empty()) << "a marquee under 3 points is a click";
  r.drag({5, 5}, {100, 100});
  EXPECT_EQ(r.doc().selection, std::vector<core::ElementId>{core::ElementId{10}});
  EXPECT_TRUE(r.steps().empty()) << "selecting is not an edit";
}

TEST(CanvasGestures, ShiftOnACornerHandleScalesInProportionAboutThePivot) {
  Rig r;
  r.doc().selection = {core::ElementId{10}};
  r.app.views().tool_state.tool = tools::ToolKind::FreeTransform;
  ui::Modifiers shift;
  shift.shift = true;
  // The bottom-right corner dragged by (20, 10): 2 × 1.5 becomes 1.5 × 1.5 about the centre.
  r.press({60, 60}, shift);
  // The drag goes through a halfway point, so the result has to follow from the last pointer
  // position and not from adding up scales move by move.
  r.move({70, 65}, shift);
  r.move({80, 70}, shift);
  ASSERT_TRUE(std::holds_alternative<tools::gesture::Transform>(r.app.views().tool_state.gesture));
  const auto live = gestures::live_selection_frame(
      {r.app.views().tool_state, r.app.settings().prefs, gestures::selection_query(r.doc()),
       r.state.kept_frame, r.state.stored_pivot});
  ASSERT_TRUE(live);
  // The corner is 20 units from the centre (40, 40) on both axes. At 1.5 times that is 30, so the
  // box runs from 10 to 70 each way.
  expect_rect(gestures::frame_bounds(*live), {10, 10, 70, 70});
  EXPECT_TRUE(r.steps().empty()) << "the drag previews; only the release commits";
  r.release({80, 70}, shift);
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Transform");
  // The committed path has the same bounds as the preview had, so what was shown during the drag
  // is what the release applied.
  expect_rect(bounds_of(r.document(), 10), {10, 10, 70, 70});
}

TEST(CanvasGestures, ARotationTurnsAboutTheMovedPivotAndKeepsItsFrame) {
  Rig r;
  r.doc().selection = {core::ElementId{10}};
  r.app.views().tool_state.tool = tools::ToolKind::FreeTransform;
  // The transformation point dragged from the centre onto the top-left corner.
  r.drag({40, 40}, {21, 22});
  ASSERT_TRUE(r.state.stored_pivot);
  // The pointer was released at (21, 22), a little over 2 units from the corner, and the stored
  // point is exactly the corner: it snaps.
  EXPECT_EQ(r.state.stored_pivot->point, (Pt{20, 20}));
  // Moving the transformation point changes canvas state and not the document, so there is nothing
  // to undo.
  EXPECT_TRUE(r.steps().empty());
  // Just outside the bottom-right corner, a quarter turn clockwise about (20, 20).
  r.drag({70, 70}, {-30, 70});
  ASSERT_EQ(r.steps().size(), 1u);
  // Seen from (20, 20) the drag goes from (50, 50) to (-50, 50), a turn of 90°. The corner (60,
  // 20) moves to (20, 60) and (20, 60) moves to (-20, 20), which gives these bounds.
  expect_rect(bounds_of(r.document(), 10), {-20, 20, 20, 60});
  ASSERT_TRUE(r.state.kept_frame);
  EXPECT_NEAR(r.state.kept_frame->box.to_stage.b, 1.0, 1e-9) << "the frame stays turned";
  const auto frame =
      gestures::selection_frame(gestures::selection_query(r.doc()), r.state.kept_frame);
  ASSERT_TRUE(frame);
  // The turned frame is found again from the selection and the kept frame. Its matrix holds the
  // cosine of 90° in a, so 0, next to the sine of 1 in b.
  EXPECT_NEAR(frame->to_stage.a, 0.0, 1e-9);
  // The stored pivot went along with the transform and still marks the corner.
  const auto pivot = gestures::selection_transform_point(gestures::selection_query(r.doc()),
                                                         r.state.kept_frame, r.state.stored_pivot);
  ASSERT_TRUE(pivot);
  // The rotation was about this very point, so carrying the point through the transform must leave
  // it where it was.
  EXPECT_NEAR(pivot->x, 20, 1e-9);
  EXPECT_NEAR(pivot->y, 20, 1e-9);
}

// The box and the point the overlays draw and the state report writes: the gesture in progress
// first, then what the pivot drag stored and the frame the rotation left.
TEST(CanvasGestures, TheSelectionBoxAndPivotFollowTheGestureAndWhatItLeft) {
  Rig r;
  r.doc().selection = {core::ElementId{10}};
  r.app.views().tool_state.tool = tools::ToolKind::FreeTransform;
  // The view is built anew on each call, so every check below reads the gesture, the selection,
  // the kept frame and the stored point as they are at that moment.
  const auto view = [&r] {
    return gestures::SelectionView{r.app.views().tool_state, r.app.settings().prefs,
                                   gestures::selection_query(r.doc()), r.state.kept_frame,
                                   r.state.stored_pivot};
  };
  const auto box = gestures::live_selection_frame(view());
  ASSERT_TRUE(box);
  // Before any rotation the box is aligned with the stage and its matrix is the identity.
  EXPECT_EQ(box->to_stage, core::Affine{});
  EXPECT_EQ(gestures::selection_pivot(view()), (Pt{40, 40})) << "the box's centre";

  // The transformation point while it is dragged, then where it was stored.
  r.press({40, 40});
  r.move({31, 33});
  ASSERT_TRUE(std::holds_alternative<tools::gesture::PivotDrag>(r.app.views().tool_state.gesture));
  // This position is about 17 units from the nearest corner, too far to snap, so the point shown
  // is the pointer itself. During the drag it comes from the gesture, since nothing has been
  // stored yet.
  EXPECT_EQ(gestures::selection_pivot(view()), (Pt{31, 33}));
  r.move({21, 22});
  r.release({21, 22});
  EXPECT_EQ(gestures::selection_pivot(view()), (Pt{20, 20})) << "snapped to the corner";

  // Half-way through a quarter turn the box is the one the rotation is turning.
  r.press({70, 70});
  r.move({40, 90});
  ASSERT_TRUE(std::holds_alternative<tools::gesture::Transform>(r.app.views().tool_state.gesture));
  const auto turning = gestures::live_selection_frame(view());
  ASSERT_TRUE(turning);
  // Seen from (20, 20) the pointer went from 45° to about 74°, a turn of some 29°. The sine in b
  // is then about 0.49, far above the limit.
  EXPECT_GT(std::abs(turning->to_stage.b), 0.1) << "a slanted box";
  const auto during = gestures::selection_pivot(view());
  ASSERT_TRUE(during);
  EXPECT_NEAR(during->x, 20, 1e-9);
  EXPECT_NEAR(during->y, 20, 1e-9);
  r.move({-30, 70});
  r.release({-30, 70});
  // The one step belongs to the rotation. The earlier drag of the transformation point added none.
  ASSERT_EQ(r.steps().size(), 1u);

  // After the commit: the turned frame, its corners carried through it, and the stored point.
  const auto kept = gestures::live_selection_frame(view());
  ASSERT_TRUE(kept);
  EXPECT_NEAR(kept->to_stage.b, 1.0, 1e-9);
  const auto corners = gestures::frame_corners(*kept);
  EXPECT_NEAR(corners[0].x, 20, 1e-6) << "the top-left corner turned about (20, 20) stays";
  EXPECT_NEAR(corners[0].y, 20, 1e-6);
  EXPECT_NEAR(corners[1].x, 20, 1e-6) << "the top-right corner turned below it";
  // The corner (60, 20) should arrive at (20, 60). The limit of 55 only has to tell it apart from
  // a corner that did not turn.
  EXPECT_GT(corners[1].y, 55);
  const auto after = gestures::selection_pivot(view());
  ASSERT_TRUE(after);
  EXPECT_NEAR(after->x, 20, 1e-9);
  EXPECT_NEAR(after->y, 20, 1e-9);

  // The kept frame and the stored point are not cleared by the test, yet without a selection
  // neither may produce a box or a pivot.
  r.doc().selection.clear();
  EXPECT_FALSE(gestures::live_selection_frame(view()));
  EXPECT_FALSE(gestures::selection_pivot(view()));
}

TEST(CanvasGestures, DraggingAPointEditsThatNodeInOneStep) {
  Rig r;
  r.doc().selection = {core::ElementId{10}};
  r.app.views().tool_state.tool = tools::ToolKind::Subselection;
  r.drag({60, 20}, {70, 15});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Edit Point");
  // Node 1 is the square's top-right corner, (60, 20), where the drag began. The node follows the
  // pointer exactly to (70, 15).
  const core::PathNode& node = path_of(r.document(), 10).contours[0].nodes[1];
  EXPECT_EQ(node.p, (Pt{70, 15}));
  // The drag also leaves that node selected, recorded as the element's id together with the node's
  // number.
  EXPECT_EQ(r.doc().node_selection, (std::pair{core::ElementId{10}, std::uint32_t{1}}));
}

// The square 10, and the instance 11 of symbol 50 (a square of 20 at its origin) at (120, 120).
core::Document symbol_document() {
  core::Document doc = square_document();
  auto symbol = std::make_shared<core::SymbolDef>();
  symbol->id = core::SymbolId{50};
  symbol->name = "Box";
  auto inner = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{51}, "Layer 1", core::LayerKind::Normal, red, 1));
  // The square fills (0, 0)–(20, 20) in the symbol's own coordinates. The instance at (120, 120)
  // therefore covers (120, 120)–(140, 140) on the stage, and (130, 130) is its middle.
  inner->keys[0] = fixture::key_of({fixture::square(52, 0, 0, 20, red)});
  symbol->timeline.layers.push_back(inner);
  doc.symbols.emplace(symbol->id, symbol);
  core::shared_layer_mut(doc.root.layers[0]).keys[0] = fixture::key_of(
      {fixture::square(10, 20, 20, 40, red), fixture::instance_at(11, symbol->id, 120, 120)});
  return doc;
}

TEST(CanvasGestures, ADoubleClickOnAnInstanceEntersItsSymbolAndOnEmptyStageInsideGoesBack) {
  testing::CanvasRig r(symbol_document(), test_prefs());
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  r.double_click({130, 130});
  EXPECT_EQ(r.doc().edit_context, core::TimelineRef::of(core::SymbolId{50}));
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
  // Inside the symbol, on its own square nothing happens; off it, the parent comes back.
  r.double_click({10, 10});
  // Inside the symbol the pointer is read in the symbol's coordinates, so (10, 10) now hits its
  // square, although on the main timeline the same point was empty.
  EXPECT_EQ(r.doc().edit_context, core::TimelineRef::of(core::SymbolId{50}));
  r.double_click({150, 150});
  EXPECT_TRUE(r.doc().edit_context.is_root());
  // On the main timeline empty stage leaves everything as it is.
  r.double_click({150, 150});
  EXPECT_TRUE(r.doc().edit_context.is_root());
  EXPECT_TRUE(r.doc().selection.empty());
  // Entering and leaving a symbol changes what is being edited and not the document, so the
  // history stays empty.
  EXPECT_TRUE(r.steps().empty());
}

TEST(CanvasGestures, SeparateClicksOnAnInstanceOnlySelectIt) {
  testing::CanvasRig r(symbol_document(), test_prefs());
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  r.click({130, 130});
  r.click({130, 130});
  EXPECT_TRUE(r.doc().edit_context.is_root())
      << "a second click after the double-click time is a click";
  // The selection names the instance, 11, and not the square 52 inside its symbol.
  EXPECT_EQ(r.doc().selection, std::vector<core::ElementId>{core::ElementId{11}});
}

TEST(CanvasGestures, ADoubleClickOnAPathEdgeAddsAPointInOneStep) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Subselection;
  // The point lies half a unit below the middle of the top edge, close enough to count as on it
  // but well away from the nodes at x = 20 and x = 60.
  r.click({40, 20.5});
  EXPECT_EQ(r.doc().selection, std::vector<core::ElementId>{core::ElementId{10}})
      << "the first click picks the shape";
  r.double_click({40, 20.5});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Add Point");
  // The square has four nodes, and the double-click splits one edge, so five remain. The first
  // click must not have added one of its own.
  EXPECT_EQ(path_of(r.document(), 10).contours[0].nodes.size(), 5u);
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
}

TEST(CanvasGestures, ADoubleClickOnTheTransformationPointResetsIt) {
  {
    SCOPED_TRACE("a shape's stored point");
    Rig r;
    r.doc().selection = {core::ElementId{10}};
    r.app.views().tool_state.tool = tools::ToolKind::FreeTransform;
    r.drag({40, 40}, {21, 22});
    ASSERT_TRUE(r.state.stored_pivot);
    // The double-click aims at (20, 20), where the point was stored after snapping, and not at the
    // release position (21, 22).
    r.double_click({20, 20});
    EXPECT_FALSE(r.state.stored_pivot);
    EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture))
        << "the double-click ends the press";
    EXPECT_TRUE(r.steps().empty());
  }
  {
    SCOPED_TRACE("an instance's pivot");
    core::Document doc = symbol_document();
    // The reference leads into the document's own keyframe, so the pivot is written before the
    // document is handed to the rig.
    core::Keyframe& key =
        core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0]);
    std::get<core::SymbolInstance>(core::shared_element_mut(key.elements[1]).type).pivot = {10, 10};
    testing::CanvasRig r(doc, test_prefs());
    r.doc().active_layer_id = r.document().root.layers[0]->id;
    r.doc().selection = {core::ElementId{11}};
    r.app.views().tool_state.tool = tools::ToolKind::FreeTransform;
    // The instance's position is where its pivot lies on the stage.
    r.double_click({120, 120});
    // A shape's point is canvas state, but an instance's pivot is part of the document. Resetting
    // it is therefore an edit and leaves an undo step, unlike the case above.
    ASSERT_EQ(r.steps().size(), 1u);
    const core::Element* after = r.document().root.layers[0]->element_at(0, core::ElementId{11});
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::get<core::SymbolInstance>(after->type).pivot, (Pt{0, 0}));
  }
}

TEST(CanvasGestures, AGuideDraggedOnTheStageMovesAndOffItIsRemoved) {
  Rig r;
  core::Document doc = square_document();
  doc.stage.guides = {{core::GuideAxis::Vertical, 100}};
  r.app.documents().docs[0] = doc::DocSession(doc, std::nullopt);
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  // The press is 2 units beside the guide and still grabs it. That offset is not kept: the guide
  // ends at the pointer's x, 131, and not at 129.
  r.drag({102, 150}, {131, 150});
  ASSERT_EQ(r.steps().size(), 1u);
  EXPECT_EQ(r.steps().back().label, "Guides");
  EXPECT_EQ(r.document().stage.guides,
            (std::vector<core::Guide>{{core::GuideAxis::Vertical, 131}}));
  r.press({131, 150});
  r.move({180, 150});
  // The stage is 200 wide, so x = 250 is off it. A release there removes the guide instead of
  // placing it outside.
  r.move({250, 150});
  r.release({250, 150});
  EXPECT_TRUE(r.document().stage.guides.empty());
  EXPECT_EQ(r.app.settings().messages.back().text, "Guide removed (Undo brings it back).");
}

TEST(CanvasGestures, AMotionPathPickTakesTheNextPressWhateverTheTool) {
  Rig r;
  r.app.documents().docs[0] = doc::DocSession(fixture::tweened_box_document({}), std::nullopt);
  const core::LayerId tweened = r.document().root.layers[0]->id;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  struct Row {
    const char* name;
    Pt at;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"empty stage", {35, 28}, "Nothing was picked there, so no motion path was set."},
      {"the tweened instance",
       {10, 10},
       "Pick a line or shape on another layer (for example a guide layer), not the tweened layer itself."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The request to pick a motion path lasts for one press, whether or not the pick succeeds, so
    // it has to be set again for each row.
    r.app.views().tool_state.motion_path_pick =
        tools::MotionPathPick{core::TimelineRef::root(), tweened, 0};
    r.press(row.at);
    r.release(row.at);
    EXPECT_EQ(r.app.settings().messages.back().text, row.text);
    EXPECT_FALSE(r.app.views().tool_state.motion_path_pick);
    // With the Selection tool a press on empty stage would normally begin a marquee. The pick has
    // to take the press before the tool sees it.
    EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture)) << "no marquee starts";
    EXPECT_TRUE(r.steps().empty());
  }
}

TEST(CanvasGestures, EscapeCancelsADragWithoutAStep) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  r.press({40, 40});
  r.move({70, 70});
  ASSERT_TRUE(
      std::holds_alternative<tools::gesture::ObjectPress>(r.app.views().tool_state.gesture));
  // Escape comes while the button is still down, so the release that follows must find an idle
  // gesture and commit nothing.
  r.key(ui::Key::Escape);
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
  r.release({70, 70});
  EXPECT_TRUE(r.steps().empty());
  // The document was never touched during the drag, so cancelling has nothing to restore and the
  // square is where it began.
  expect_rect(bounds_of(r.document(), 10), {20, 20, 60, 60});
}

TEST(CanvasGestures, AStrokeWhoseTabChangedIsNotAdded) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  r.press({100, 100});
  r.move({120, 110});
  // The added document becomes the active one while the button is down, so at the release the
  // stroke and the active tab no longer belong together.
  r.app.add_document(square_document());
  r.release({120, 110});
  EXPECT_EQ(r.app.settings().messages.back().text,
            "The stroke was not added: the document tab changed while drawing.");
  // Both histories are checked: the stroke must not land in the new document, and it must not be
  // added to the first one either.
  for (const doc::DocSession& s : r.app.documents().docs)
    EXPECT_TRUE(s.history.undo_steps().empty());
}

TEST(CanvasGestures, AMoveWhoseTabChangedChangesNeitherDocument) {
  Rig r;
  r.app.views().tool_state.tool = tools::ToolKind::Selection;
  r.press({40, 40});
  r.move({70, 70});
  r.app.add_document(square_document());
  // The new document has a square with the same id, and it is selected here. A release that went
  // by the active document's selection would move the wrong square.
  r.app.active_doc_mut().selection = {core::ElementId{10}};
  r.release({70, 70});
  for (const doc::DocSession& s : r.app.documents().docs)
    EXPECT_TRUE(s.history.undo_steps().empty());
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
}

TEST(CanvasGestures, TheWholeObjectEraserDeletesInTheDocumentItStartedIn) {
  prefs::Prefs prefs = test_prefs();
  prefs.eraser_mode = prefs::EraserMode::WholeObjects;
  Rig r(prefs);
  r.app.views().tool_state.tool = tools::ToolKind::Eraser;
  r.press({40, 40});
  ASSERT_TRUE(
      std::holds_alternative<tools::gesture::EraseObjects>(r.app.views().tool_state.gesture));
  // Another document with an element of the same id becomes active before the release.
  r.app.add_document(square_document());
  // Unlike a stroke or a move, which is dropped when the tab changes, this gesture is completed at
  // the release in the document where it began.
  r.release({40, 40});
  const doc::DocSession& first = r.app.documents().docs[0];
  const doc::DocSession& second = r.app.documents().docs[1];
  ASSERT_EQ(first.history.undo_steps().size(), 1u);
  EXPECT_EQ(first.history.undo_steps().back().label, "Delete");
  EXPECT_TRUE(first.history.document().root.layers[0]->keyframe_at(0)->key->elements.empty());
  EXPECT_TRUE(second.history.undo_steps().empty()) << "the active document's element 10 stays";
  EXPECT_EQ(second.history.document().root.layers[0]->keyframe_at(0)->key->elements.size(), 1u);
  EXPECT_EQ(r.app.settings().messages.back().text, "Erased 1 object(s)");
}

TEST(CanvasGestures, ASweepOfTheEraserListsAnObjectOnce) {
  prefs::Prefs prefs = test_prefs();
  prefs.eraser_mode = prefs::EraserMode::WholeObjects;
  prefs.eraser_size = 2;
  Rig r(prefs);
  r.app.views().tool_state.tool = tools::ToolKind::Eraser;
  // The press and both turning points lie outside the square, which spans x from 20 to 60. It can
  // be hit only along the line between two pointer positions, so this also checks that fast moves
  // do not skip objects.
  r.press({10, 40});
  r.move({90, 40});
  r.move({10, 41});
  const auto& g = std::get<tools::gesture::EraseObjects>(r.app.views().tool_state.gesture);
  // The sweep crosses the square on the way out and again on the way back, yet the id is listed
  // once, so the message counts one object.
  EXPECT_EQ(g.hits, std::vector<core::ElementId>{core::ElementId{10}});
  r.release({10, 41});
  EXPECT_EQ(r.app.settings().messages.back().text, "Erased 1 object(s)");
}

TEST(CanvasGestures, ALockedLayerRefusesTheBrushWithItsText) {
  Rig r;
  core::Document locked = square_document();
  core::shared_layer_mut(locked.root.layers[0]).locked = true;
  r.app.documents().docs[0] = doc::DocSession(locked, std::nullopt);
  r.app.views().tool_state.tool = tools::ToolKind::Brush;
  r.press({100, 100});
  // The refusal comes at the press: no gesture starts, so later moves and the release would have
  // nothing to act on.
  EXPECT_TRUE(tools::gesture_idle(r.app.views().tool_state.gesture));
  EXPECT_EQ(r.app.settings().messages.back().text, "Layer 'Layer 1' is locked. Unlock it to draw.");
}

TEST(CanvasGestures, AMousePressRightAfterPenInputDrawsNothing) {
  // The current time is passed in as an argument, so the limit can be tested to the millisecond
  // without waiting. The lockout lasts 400 ms with the end excluded: 399 is inside and 400 is
  // outside.
  const auto now = std::chrono::steady_clock::now();
  EXPECT_TRUE(canvas::within_pen_lockout(now - std::chrono::milliseconds(399), now));
  EXPECT_FALSE(canvas::within_pen_lockout(now - std::chrono::milliseconds(400), now));
  // Without earlier pen input there is no instant to measure from, and the mouse is not held back.
  EXPECT_FALSE(canvas::within_pen_lockout(std::nullopt, now));
  EXPECT_TRUE(canvas::within_pen_lockout(now + std::chrono::seconds(1), now))
      << "a future instant counts as 0";
}

TEST(SelectionFrame, TheHandleUnderThePointer) {
  // The matrix is the identity, and with zoom 1 and no pan the stage units equal screen points, so
  // the distances in the rows can be read directly.
  const tools::SelectionFrame frame{{0, 0, 100, 100}, {}};
  doc::DocView view;
  view.zoom = 1.0;
  view.pan = {0, 0};
  struct Row {
    const char* name;
    Pt at;
    const char* handle;  // the text form, or "none"
  };
  // The signs in a handle's text name its side: 1 and 1 is the bottom-right corner, 0 and -1 the
  // middle of the top. (114, 114) and (86, 86) are both about 19.8 points from that corner, so
  // being outside or inside decides between rotating and moving. (30, -3) is at least 20 points
  // from the handles on the top side, which leaves the edge itself.
  const std::vector<Row> rows = {
      {"on a corner", {100, 100}, "Scale { ax: 1.0, ay: 1.0 }"},
      {"7 points from a corner", {107, 100}, "Scale { ax: 1.0, ay: 1.0 }"},
      {"a side middle", {50, 0}, "Scale { ax: 0.0, ay: -1.0 }"},
      {"20 points diagonally outside a corner", {114, 114}, "Rotate"},
      {"20 points inside near a corner", {86, 86}, "Move"},
      {"3 points outside an edge", {30, -3}, "Skew { ax: 0.0, ay: -1.0 }"},
      {"far outside", {300, 300}, "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto hit = gestures::box_edge_hit(frame, view, {0, 0}, row.at);
    EXPECT_EQ(hit ? tools::transform_handle_text(*hit) : std::string("none"), row.handle);
  }
}

TEST(SelectionFrame, AThinFrameOffersOnlyItsSideHandles) {
  // At 10 points wide, the corners and the middles of the short sides would lie 5 points apart.
  // The pointer is exactly on a corner, and still the side handle answers.
  const tools::SelectionFrame thin{{0, 0, 10, 100}, {}};
  doc::DocView view;
  view.zoom = 1.0;
  view.pan = {0, 0};
  const auto hit = gestures::box_edge_hit(thin, view, {0, 0}, {10, 100});
  ASSERT_TRUE(hit);
  EXPECT_EQ(tools::transform_handle_text(*hit), "Scale { ax: 0.0, ay: 1.0 }")
      << "the bottom middle, 5 points away";
}

TEST(SelectionFrame, ABoxSnapsByTheEdgeNearestAGuide) {
  const std::vector<core::Guide> guides{{core::GuideAxis::Vertical, 52},
                                        {core::GuideAxis::Vertical, 3}};
  // The middle (50) lies 2 from x = 52, the left edge (0) 3 from x = 3: the middle wins.
  const Pt d = gestures::snap_box_to_guides({0, 0, 100, 100}, {0, 0}, guides, 1.0);
  // The function returns the offset to use and not a correction to it. Both guides are vertical,
  // so y stays as it was.
  EXPECT_EQ(d, (Pt{2, 0}));
  EXPECT_EQ(gestures::snap_box_to_guides({0, 0, 100, 100}, {0, 0}, guides, 0.1), (Pt{2, 0}))
      << "reach grows as the view shrinks";
  // With the offset the left, middle and right of the box are at 20, 70 and 120. The closest guide
  // is 17 units away, so the offset comes back unchanged.
  EXPECT_EQ(gestures::snap_box_to_guides({0, 0, 100, 100}, {20, 0}, guides, 1.0), (Pt{20, 0}))
      << "nothing within 6 points";
}

}  // namespace
}  // namespace kinu::app
