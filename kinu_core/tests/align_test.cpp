// Align, distribute, match size and space evenly: refusals, affines and the selection checks.
#include "align.hpp"
#include "model_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core {
namespace {

// Numbers the boxes as elements 1, 2, 3 … in list order. With to_stage true and the stage left at
// its default, an empty rectangle, the plan is one made inside a symbol, where the registration
// point at the origin is all there is to align to.
AlignPlan plan_of(std::vector<Rect> boxes, bool to_stage = false, Rect stage = {}) {
  AlignPlan p;
  p.to_stage = to_stage;
  p.stage = stage;
  for (std::size_t i = 0; i < boxes.size(); ++i) p.items.push_back({ElementId{i + 1}, boxes[i]});
  return p;
}

// Pins the text of each refusal. An operation that would change nothing is refused as well:
// align_elements answers it with an error, not with a list of identity affines.
TEST(AlignElements, Refusals) {
  struct Case {
    std::string name;
    AlignPlan plan;
    AlignOp op;
    std::string error;
  };
  const Rect stage{0, 0, 200, 100};
  // The distributed boxes have centres 1, 11 and 21, already 10 apart. The overlapping boxes span
  // 0 to 14 and their widths add up to 30, so the gap is (14 − 30) / 2 = −8 and each box starts at
  // the previous end minus 8: 0, 2, 4. In the zero width row the larger width is 20, and no factor
  // stretches a width of 0 to it.
  const std::vector<Case> cases = {
      {"one object", plan_of({{0, 0, 1, 1}}), AlignOp::Left,
       "Align needs two objects or more. To align one object with the stage, turn on Align to Stage."},
      {"match in a symbol", plan_of({{0, 0, 1, 1}}, true), AlignOp::MatchWidth,
       "Inside a symbol, Align to Stage aligns to the symbol's registration point: there is no stage to distribute, "
       "space or match sizes against. Turn Align to Stage off to use the objects themselves."},
      {"distribute one in a symbol", plan_of({{0, 0, 1, 1}}, true), AlignOp::DistributeLeft,
       "Select two objects or more to spread them across the stage."},
      {"space one in a symbol", plan_of({{0, 0, 1, 1}}, true), AlignOp::SpaceHorizontally,
       "Select two objects or more to spread them across the stage."},
      {"already distributed", plan_of({{0, 0, 2, 2}, {10, 0, 12, 2}, {20, 0, 22, 2}}),
       AlignOp::DistributeHorizontalCenter,
       "Nothing to do: the objects are already distributed that way."},
      {"already at the stage edge", plan_of({{0, 5, 10, 10}}, true, stage), AlignOp::Left,
       "Nothing to do: the object is already aligned that way."},
      {"overlapping, already evenly spaced", plan_of({{0, 0, 10, 1}, {2, 0, 12, 1}, {4, 0, 14, 1}}),
       AlignOp::SpaceHorizontally, "Nothing to do: the objects are already evenly spaced."},
      {"zero width", plan_of({{5, 0, 5, 10}, {0, 0, 20, 20}}), AlignOp::MatchWidth,
       "A selected object has no width to match."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = align_elements(c.plan, c.op);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
  }
}

// Expects one affine for each item in the order of the plan, with an identity for an item that
// stays where it is.
TEST(AlignElements, Moves) {
  struct Case {
    std::string name;
    AlignPlan plan;
    AlignOp op;
    std::vector<Affine> affines;
  };
  auto tx = [](double x) { return Affine{1, 0, 0, 1, x, 0}; };
  // The stage centre is 100 and the box centre 5, hence 95; with the registration point the target
  // is 0, hence −5. Distributing left edges 0, 30 and 5 sorts them to 0, 5, 30 and puts the middle
  // one at 15, so the third item moves by 10. Of two left edges at 0, the one selected first stays
  // as the end and the other goes to 15. Widening 2 to 8 is a factor of 4 about x0 = 2, so tx = 2
  // − 4 × 2 = −6.
  const std::vector<Case> cases = {
      {"left edges", plan_of({{0, 0, 5, 5}, {10, 3, 20, 9}}), AlignOp::Left, {tx(0), tx(-10)}},
      {"centre on the stage",
       plan_of({{0, 0, 10, 10}}, true, {0, 0, 200, 100}),
       AlignOp::HorizontalCenter,
       {tx(95)}},
      {"centre on the registration point",
       plan_of({{0, 0, 10, 10}}, true),
       AlignOp::HorizontalCenter,
       {tx(-5)}},
      {"distribute keeps the ends",
       plan_of({{0, 0, 2, 2}, {30, 0, 32, 2}, {5, 0, 7, 2}}),
       AlignOp::DistributeLeft,
       {tx(0), tx(0), tx(10)}},
      {"equal anchors keep selection order",
       plan_of({{0, 0, 2, 2}, {0, 0, 2, 2}, {30, 0, 32, 2}}),
       AlignOp::DistributeLeft,
       {tx(0), tx(15), tx(0)}},
      {"match width about the corner",
       plan_of({{2, 2, 4, 4}, {0, 0, 8, 1}}),
       AlignOp::MatchWidth,
       {Affine{4, 0, 0, 1, -6, 0}, Affine{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = align_elements(c.plan, c.op);
    ASSERT_TRUE(r) << r.error().text;
    ASSERT_EQ(r->size(), c.affines.size());
    for (std::size_t i = 0; i < r->size(); ++i) EXPECT_EQ((*r)[i].second, c.affines[i]) << i;
  }
  // The overlapping boxes of the refusal above, but with the middle one starting at 1 in place of
  // 2, so that it alone has to move.
  const auto overlapping = align_elements(plan_of({{0, 0, 10, 1}, {1, 0, 11, 1}, {4, 0, 14, 1}}),
                                          AlignOp::SpaceHorizontally);
  ASSERT_TRUE(overlapping);
  EXPECT_DOUBLE_EQ((*overlapping)[1].second.tx,
                   1.0);  // gap (14 − 30) / 2 = −8: starts at 10 − 8 = 2
  EXPECT_EQ(label(AlignOp::MatchSize), "Match Width and Height");
}

// Through the document: checks, measurement and the whole operation

SharedElement filled_rect(std::uint64_t id, Rect r) {
  VectorPath p;
  p.id = ElementId{id};
  Contour c;
  c.closed = true;
  const Pt corners[] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  // The handles stay at their default, which keeps the sides straight, so the measured box equals
  // r exactly.
  for (std::uint32_t i = 0; i < 4; ++i) c.nodes.push_back(PathNode{i, corners[i], {}, {}, 1.0f});
  p.contours.push_back(c);
  p.fill = Paint{Paint::Solid{{1, 2, 3, 255}}};
  return std::make_shared<Element>(Element{std::move(p)});
}

// Puts the elements on one key at frame 0, which holds for the later frames too. Elements passed
// for a folder or audio layer are dropped, since those get no key here. The 10 given to create
// puts frame 12 past the layer's end.
SharedLayer drawing_layer(std::uint64_t id, std::string name, ElementList elements,
                          LayerKind kind = LayerKind::Normal) {
  auto layer = std::make_shared<Layer>(
      Layer::create(LayerId{id}, std::move(name), kind, {1, 2, 3, 255}, 10));
  if (kind != LayerKind::Folder && kind != LayerKind::Audio) {
    // emplace does nothing when key 0 is already there, so the elements are set through at(0),
    // which works in both cases.
    layer->keys.emplace(0, std::make_shared<Keyframe>());
    layer->keys.at(0)->elements = std::move(elements);
  }
  return layer;
}

// Stage 200 × 100. "Shapes" (L1): filled rectangles E5 (10, 10)–(30, 20) and E6 (50, 40)–(60, 80),
// painted pixels E7, an instance E8 of the empty symbol S20, and the 20 × 10 bitmap E9 of asset A30
// turned by 90° about its origin at (50, 10). "Folder" (L2) holds "Inner" (L3), which has E10
// (0, 0)–(4, 4). "Sound" (L4). Symbol S21 holds E12 (2, 2)–(6, 4) and E13 (−10, 0)–(−6, 8) on L22.
Document align_doc() {
  Document doc = Document::create("d", 200, 100, 24, 1);
  doc.root.layers.clear();
  Raw raw;
  raw.id = ElementId{7};
  SymbolInstance empty;
  empty.id = ElementId{8};
  empty.symbol = SymbolId{20};
  BitmapElement picture;
  picture.id = ElementId{9};
  picture.asset = AssetId{30};
  picture.xform.x = 50;
  picture.xform.y = 10;
  picture.xform.rot = 90;
  doc.root.layers.push_back(drawing_layer(
      1, "Shapes",
      {filled_rect(5, {10, 10, 30, 20}), filled_rect(6, {50, 40, 60, 80}),
       std::make_shared<Element>(Element{raw}), std::make_shared<Element>(Element{empty}),
       std::make_shared<Element>(Element{picture})}));
  doc.root.layers.push_back(drawing_layer(2, "Folder", {}, LayerKind::Folder));
  auto inner = drawing_layer(3, "Inner", {filled_rect(10, {0, 0, 4, 4})});
  // A folder holds its children through this id, not by nesting: Inner sits in the same flat list
  // as L2, and a lock on L2 reaches it through the link.
  inner->parent = LayerId{2};
  doc.root.layers.push_back(inner);
  doc.root.layers.push_back(drawing_layer(4, "Sound", {}, LayerKind::Audio));

  auto nothing = std::make_shared<SymbolDef>();
  nothing->id = SymbolId{20};
  nothing->name = "Nothing";
  nothing->timeline.layers.push_back(drawing_layer(23, "Layer 1", {}));
  doc.symbols.emplace(nothing->id, nothing);
  auto parts = std::make_shared<SymbolDef>();
  parts->id = SymbolId{21};
  parts->name = "Parts";
  parts->timeline.layers.push_back(drawing_layer(
      22, "Layer 1", {filled_rect(12, {2, 2, 6, 4}), filled_rect(13, {-10, 0, -6, 8})}));
  doc.symbols.emplace(parts->id, parts);

  auto asset = std::make_shared<Asset>();
  asset->id = AssetId{30};
  asset->name = "picture";
  asset->kind.type = AssetKind::Bitmap{20, 10};
  asset->sha256 = std::string(64, 'a');
  asset->ext = "png";
  doc.assets.emplace(asset->id, asset);
  // Above every id used in this document, the highest being 30.
  doc.next_id = 100;
  return doc;
}

using fixture::root_layer;

void expect_near_rect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x0, want.x0, 1e-9);
  EXPECT_NEAR(got.y0, want.y0, 1e-9);
  EXPECT_NEAR(got.x1, want.x1, 1e-9);
  EXPECT_NEAR(got.y1, want.y1, 1e-9);
}

TEST(AlignItems, MeasuresWhatTheFrameDraws) {
  Document doc = align_doc();
  root_layer(doc, 1).visible = false;  // hidden layers are measured all the same
  // Frame 3 has no key of its own; the key at frame 0 still holds there.
  const auto boxes = align_items(doc, TimelineRef::root(), LayerId{1}, 3);
  ASSERT_EQ(boxes.size(), 3u) << "the painted pixels and the empty instance draw nothing";
  EXPECT_EQ(boxes[0], (ElementBox{ElementId{5}, {10, 10, 30, 20}}));
  EXPECT_EQ(boxes[1], (ElementBox{ElementId{6}, {50, 40, 60, 80}}));
  // The quarter turn takes a point (x, y) of the image to (50 − y, 10 + x), so 20 × 10 covers x
  // from 40 to 50 and y from 10 to 30. Sine and cosine need not come out exact, hence the
  // tolerance.
  EXPECT_EQ(boxes[2].first, ElementId{9});
  expect_near_rect(boxes[2].second, {40, 10, 50, 30});  // the box around the turned image
  EXPECT_TRUE(align_items(doc, TimelineRef::root(), LayerId{4}, 0).empty());
  EXPECT_TRUE(align_items(doc, TimelineRef::root(), LayerId{1}, 12).empty())
      << "past the layer's end";
}

// Every row applies its change to a fresh document. Where a row has two faults, the expected error
// shows which check comes first: a folder's lock before the layer's own, and a lock before being
// hidden.
TEST(AlignPrecheck, RefusesInOrder) {
  struct Case {
    std::string name;
    std::function<void(Document&)> change;
    TimelineRef tl;
    std::uint64_t layer;
    std::uint32_t frame;
    std::vector<ElementId> ids;
    CoreError error;
  };
  const std::vector<ElementId> e5{ElementId{5}};
  const auto none = [](Document&) {};
  // The span needs its later key: without the one at 8, the frames after 0 would be held frames,
  // which are not refused.
  const auto tween = [](Document& doc) {
    Layer& l = root_layer(doc, 1);
    l.keys.at(0)->tween = Tween{};
    l.keys.emplace(8, std::make_shared<Keyframe>());
  };
  // Frames count from 0 in the calls and from 1 in the messages, so frame 4 is reported as frame
  // 5. The audio row passes E5, which is not on that layer, and still expects the layer's refusal,
  // so the layer is checked before the elements. In the rows with two ids the first is valid, so
  // looking at the first id alone would not be enough.
  const std::vector<Case> cases = {
      {"empty selection",
       none,
       TimelineRef::root(),
       1,
       0,
       {},
       CoreError::invalid("Select objects on the stage first.")},
      {"missing symbol", none, TimelineRef::of(SymbolId{99}), 1, 0, e5,
       CoreError::not_found("symbol S99")},
      {"missing layer", none, TimelineRef::root(), 77, 0, e5, CoreError::not_found("layer L77")},
      {"a locked folder above a locked layer names the folder",
       [](Document& doc) {
         root_layer(doc, 2).locked = true;
         root_layer(doc, 3).locked = true;
       },
       TimelineRef::root(),
       3,
       0,
       {ElementId{10}},
       CoreError::locked(
           "Layer 'Inner' is inside locked folder 'Folder'. Unlock the folder to align its objects.")},
      {"a hidden, locked layer names the lock",
       [](Document& doc) {
         root_layer(doc, 1).locked = true;
         root_layer(doc, 1).visible = false;
       },
       TimelineRef::root(), 1, 0, e5,
       CoreError::locked("Layer 'Shapes' is locked. Unlock it to align its objects.")},
      {"hidden through its folder",
       [](Document& doc) { root_layer(doc, 2).visible = false; },
       TimelineRef::root(),
       3,
       0,
       {ElementId{10}},
       CoreError::invalid("Layer 'Inner' is hidden. Show it to align its objects.")},
      {"audio layer", none, TimelineRef::root(), 4, 0, e5,
       CoreError::invalid("Layer 'Sound' has no drawings (it is an audio or folder layer).")},
      {"no key holds the frame", [](Document& doc) { root_layer(doc, 1).keys.clear(); },
       TimelineRef::root(), 1, 0, e5, CoreError::invalid("Layer 'Shapes' has no frame 1.")},
      {"in the middle of a tween", tween, TimelineRef::root(), 1, 4, e5,
       CoreError::invalid(
           "Frame 5 is in the middle of a tween. Insert a keyframe (F6) there to align its objects.")},
      {"an element of another frame",
       none,
       TimelineRef::root(),
       1,
       0,
       {ElementId{5}, ElementId{10}},
       CoreError::not_found("element E10 on this frame")},
      {"painted pixels",
       none,
       TimelineRef::root(),
       1,
       0,
       {ElementId{7}},
       CoreError::unsupported(
           "Painted pixels cannot be aligned: they cannot be moved as an object yet.")},
      {"an instance of a symbol that draws nothing",
       none,
       TimelineRef::root(),
       1,
       0,
       {ElementId{5}, ElementId{8}},
       CoreError::invalid(
           "A selected symbol instance draws nothing on this frame, so it has no bounds to align.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = align_doc();
    c.change(doc);
    const auto plan = align_precheck(doc, c.tl, LayerId{c.layer}, c.frame, c.ids, false, true);
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), c.error) << plan.error().display();
  }
}

// The steps share one document and build on each other: the tween and its end key come first, and
// the key at 8 has to be erased before the held frame can be checked.
TEST(AlignPrecheck, TweenCheckAndPlan) {
  Document doc = align_doc();
  Layer& shapes = root_layer(doc, 1);
  shapes.keys.at(0)->tween = Tween{};
  shapes.keys.emplace(8, std::make_shared<Keyframe>());
  // E6 is listed twice and ahead of E5, against the order on the layer, so the plan shows both
  // that duplicates go and that the selection order stays.
  const std::vector<ElementId> ids{ElementId{6}, ElementId{5}, ElementId{6}};
  EXPECT_TRUE(align_precheck(doc, TimelineRef::root(), LayerId{1}, 0, ids, false, true))
      << "on the key itself";
  EXPECT_TRUE(align_precheck(doc, TimelineRef::root(), LayerId{1}, 4, ids, false, false))
      << "the check turned off";
  // The tween stays on key 0, but without a key to end at it no longer blocks frame 4.
  shapes.keys.erase(8);
  const auto plan = align_precheck(doc, TimelineRef::root(), LayerId{1}, 4, ids, true, true);
  ASSERT_TRUE(plan) << "no later key: a held frame";
  EXPECT_TRUE(plan->to_stage);
  EXPECT_EQ(plan->stage, (Rect{0, 0, 200, 100}));
  EXPECT_EQ(plan->items, (std::vector<ElementBox>{{ElementId{6}, {50, 40, 60, 80}},
                                                  {ElementId{5}, {10, 10, 30, 20}}}))
      << "selection order, each element once";
  // A symbol timeline yields the same empty rectangle that plan_of uses by default, which ties the
  // hand-built symbol plans above to real ones.
  const auto inside = align_precheck(doc, TimelineRef::of(SymbolId{21}), LayerId{22}, 0,
                                     {ElementId{12}}, true, true);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->stage, (Rect{})) << "a symbol has only its registration point";
}

TEST(ApplyAlign, MovesAndSizesTheMeasuredBoxes) {
  struct Case {
    std::string name;
    TimelineRef tl;
    std::uint64_t layer;
    std::vector<ElementId> ids;
    AlignOp op;
    bool to_stage;
    std::vector<Affine> affines;
  };
  const auto move = [](double x, double y) { return Affine{1, 0, 0, 1, x, y}; };
  const std::vector<ElementId> pair{ElementId{5}, ElementId{6}};
  const TimelineRef root = TimelineRef::root();
  const TimelineRef parts = TimelineRef::of(SymbolId{21});
  // E5 is 20 × 10 and E6 is 10 × 40. Spreading left edges puts E6 at 200 − 10 = 190, where it
  // still fits the stage: a move of 140. The larger size is 20 × 40, so E5 grows 4 times in height
  // about y = 10, with ty = 10 − 4 × 10 = −30, and E6 doubles in width about x = 50, with tx =
  // −50. Vertical spacing leaves a gap of 100 − 10 − 40 = 50, so E6 starts at 10 + 50 = 60, which
  // is 20 further down.
  const std::vector<Case> cases = {
      {"left edges", root, 1, pair, AlignOp::Left, false, {move(0, 0), move(-40, 0)}},
      {"bottom edges", root, 1, pair, AlignOp::Bottom, false, {move(0, 60), move(0, 0)}},
      {"centre on the stage",
       root,
       1,
       {ElementId{5}},
       AlignOp::HorizontalCenter,
       true,
       {move(80, 0)}},
      {"the turned bitmap by its box", root, 1, {ElementId{9}}, AlignOp::Top, true, {move(0, -10)}},
      {"centre on a symbol's registration point",
       parts,
       22,
       {ElementId{12}},
       AlignOp::HorizontalCenter,
       true,
       {move(-4, 0)}},
      {"spread across the stage",
       root,
       1,
       pair,
       AlignOp::DistributeLeft,
       true,
       {move(-10, 0), move(140, 0)}},
      {"match the larger size",
       root,
       1,
       pair,
       AlignOp::MatchSize,
       false,
       {Affine{1, 0, 0, 4, 0, -30}, Affine{2, 0, 0, 1, -50, 0}}},
      {"space within the stage",
       root,
       1,
       pair,
       AlignOp::SpaceVertically,
       true,
       {move(0, -10), move(0, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = apply_align(align_doc(), c.tl, LayerId{c.layer}, 0, c.ids, c.op, c.to_stage);
    ASSERT_TRUE(r) << r.error().display();
    ASSERT_EQ(r->size(), c.affines.size());
    for (std::size_t i = 0; i < r->size(); ++i) {
      EXPECT_EQ((*r)[i].first, c.ids[i]);
      const Affine& got = (*r)[i].second;
      const Affine& want = c.affines[i];
      // The first entry spells out std::pair so that the braces of the other five can take its
      // type.
      for (auto [g, w] : {std::pair{got.a, want.a},
                          {got.b, want.b},
                          {got.c, want.c},
                          {got.d, want.d},
                          {got.tx, want.tx},
                          {got.ty, want.ty}}) {
        EXPECT_NEAR(g, w, 1e-9) << i;
      }
    }
  }
  // The refusals of the operation come through unchanged.
  const auto one =
      apply_align(align_doc(), parts, LayerId{22}, 0, {ElementId{12}}, AlignOp::MatchWidth, true);
  ASSERT_FALSE(one);
  EXPECT_EQ(
      one.error().text,
      "Inside a symbol, Align to Stage aligns to the symbol's registration point: there is no stage to "
      "distribute, space or match sizes against. Turn Align to Stage off to use the objects themselves.");
  // The repeated id counts once, so this is a selection of one object and is refused like one.
  const auto twice = apply_align(align_doc(), root, LayerId{1}, 0, {ElementId{5}, ElementId{5}},
                                 AlignOp::Left, false);
  ASSERT_FALSE(twice);
  EXPECT_EQ(
      twice.error().text,
      "Align needs two objects or more. To align one object with the stage, turn on Align to Stage.");
}

}  // namespace
}  // namespace kinu::core
