// Align, distribute, match size and space evenly: refusals, affines and the selection checks.
#include "align.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kinu::core {
namespace {

AlignPlan plan_of(std::vector<Rect> boxes, bool to_stage = false, Rect stage = {}) {
  AlignPlan p;
  p.to_stage = to_stage;
  p.stage = stage;
  for (std::size_t i = 0; i < boxes.size(); ++i) p.items.push_back({ElementId{i + 1}, boxes[i]});
  return p;
}

TEST(AlignElements, Refusals) {
  struct Case {
    std::string name;
    AlignPlan plan;
    AlignOp op;
    std::string error;
  };
  const Rect stage{0, 0, 200, 100};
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
       AlignOp::DistributeHorizontalCenter, "Nothing to do: the objects are already distributed that way."},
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

TEST(AlignElements, Moves) {
  struct Case {
    std::string name;
    AlignPlan plan;
    AlignOp op;
    std::vector<Affine> affines;
  };
  auto tx = [](double x) { return Affine{1, 0, 0, 1, x, 0}; };
  const std::vector<Case> cases = {
      {"left edges", plan_of({{0, 0, 5, 5}, {10, 3, 20, 9}}), AlignOp::Left, {tx(0), tx(-10)}},
      {"centre on the stage", plan_of({{0, 0, 10, 10}}, true, {0, 0, 200, 100}), AlignOp::HorizontalCenter, {tx(95)}},
      {"centre on the registration point", plan_of({{0, 0, 10, 10}}, true), AlignOp::HorizontalCenter, {tx(-5)}},
      {"distribute keeps the ends", plan_of({{0, 0, 2, 2}, {30, 0, 32, 2}, {5, 0, 7, 2}}), AlignOp::DistributeLeft,
       {tx(0), tx(0), tx(10)}},
      {"equal anchors keep selection order", plan_of({{0, 0, 2, 2}, {0, 0, 2, 2}, {30, 0, 32, 2}}),
       AlignOp::DistributeLeft, {tx(0), tx(15), tx(0)}},
      {"match width about the corner", plan_of({{2, 2, 4, 4}, {0, 0, 8, 1}}), AlignOp::MatchWidth,
       {Affine{4, 0, 0, 1, -6, 0}, Affine{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = align_elements(c.plan, c.op);
    ASSERT_TRUE(r) << r.error().text;
    ASSERT_EQ(r->size(), c.affines.size());
    for (std::size_t i = 0; i < r->size(); ++i) EXPECT_EQ((*r)[i].second, c.affines[i]) << i;
  }
  const auto overlapping = align_elements(plan_of({{0, 0, 10, 1}, {1, 0, 11, 1}, {4, 0, 14, 1}}), AlignOp::SpaceHorizontally);
  ASSERT_TRUE(overlapping);
  EXPECT_DOUBLE_EQ((*overlapping)[1].second.tx, 1.0);  // gap (14 − 30) / 2 = −8: starts at 10 − 8 = 2
  EXPECT_EQ(label(AlignOp::MatchSize), "Match Width and Height");
}

struct AlignDoc : ::testing::Test {
  Document doc = Document::create("d", 200, 100, 24, 1);
  Layer& layer() { return *doc.root.layers.front(); }
  void SetUp() override {
    layer().length = 10;
    Keyframe& key = *layer().keys.at(0);
    VectorPath a;
    a.id = ElementId{5};
    key.elements.push_back(std::make_shared<Element>(Element{a}));
    Raw raw;
    raw.id = ElementId{6};
    key.elements.push_back(std::make_shared<Element>(Element{raw}));
  }
  std::expected<AlignPlan, CoreError> check(std::vector<ElementId> ids, std::uint32_t frame = 0, bool tween = true) {
    return align_precheck(doc, TimelineRef::root(), layer().id, frame, ids, true, tween, [] {
      return std::vector<ElementBox>{{ElementId{5}, {1, 2, 3, 4}}, {ElementId{6}, {0, 0, 1, 1}}};
    });
  }
};

TEST_F(AlignDoc, PrecheckRefusesInOrder) {
  EXPECT_EQ(check({}).error().text, "Select objects on the stage first.");
  EXPECT_EQ(check({ElementId{9}}).error().display(), "Not found: element 9 on this frame");
  EXPECT_EQ(check({ElementId{6}}).error().kind, CoreError::Kind::Unsupported);
  layer().visible = false;
  layer().locked = true;
  EXPECT_EQ(check({ElementId{5}}).error().text, "Layer 'Layer 1' is locked. Unlock it to align its objects.");
}

TEST_F(AlignDoc, PrecheckMeasuresEachElementOnceAndChecksTweens) {
  const auto plan = check({ElementId{5}, ElementId{5}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->items.size(), 1u);
  EXPECT_EQ(plan->stage, (Rect{0, 0, 200, 100}));

  layer().keys.at(0)->tween = Tween{};
  layer().keys.emplace(8, std::make_shared<Keyframe>());
  EXPECT_EQ(check({ElementId{5}}, 4).error().text,
            "Frame 5 is in the middle of a tween. Insert a keyframe (F6) there to align its objects.");
  EXPECT_TRUE(check({ElementId{5}}, 0));
  EXPECT_TRUE(check({ElementId{5}}, 4, false));
}

}  // namespace
}  // namespace kinu::core
