// Evaluation of timelines: layer order, symbol clocks and loop modes, cycles, masks, groups,
// outlines, guides, tween warnings and the camera.
#include "eval.hpp"

#include "eval_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kinu::core {
namespace {

using namespace eval_fixture;

// The layer list runs from front to back. The last layer is drawn first and has the lowest pass,
// so both items of Bottom get pass 1 and Top's item gets pass 2.
TEST(Evaluate, LayerOrderPassesAndLength) {
  Document doc = empty_doc();
  auto top = add_layer(doc.root.layers, 1, "Top", 5);
  auto bottom = add_layer(doc.root.layers, 2, "Bottom", 10);
  top->keys[0] = key({square_el(10, 0)});
  bottom->keys[0] = key({square_el(20, 0), square_el(21, 0)});
  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].element->id(), ElementId{20});  // the last layer is drawn first
  EXPECT_EQ(s.items[2].element->id(), ElementId{10});
  EXPECT_EQ(s.items[0].pass, 1u);
  EXPECT_EQ(s.items[1].pass, 1u);
  EXPECT_EQ(s.items[2].pass, 2u);
  EXPECT_EQ(*s.items[2].owner, (ItemOwner{LayerId{1}, ElementId{10}}));
  EXPECT_EQ(s.items[0].element, bottom->keys[0]->elements[0]);  // shared, not copied

  // Top is 5 frames long and covers frames 0 to 4, so frame 5 shows Bottom alone, whose key at 0
  // still holds.
  const EvalScene past = evaluate(doc, TimelineRef::root(), 5, {});
  ASSERT_EQ(past.items.size(), 2u);
  EXPECT_EQ(past.items[0].pass, 1u);
  // With its first key now at 3, Bottom has nothing to show at frame 2, and the one item left is
  // Top's.
  bottom->keys.erase(0);
  bottom->keys[3] = key({square_el(22, 0)});
  EXPECT_TRUE(evaluate(doc, TimelineRef::root(), 2, {}).items.size() == 1u);

  EvalOptions only;
  only.only_layers = std::vector<LayerId>{LayerId{2}};
  EXPECT_EQ(evaluate(doc, TimelineRef::root(), 4, only).items.size(), 1u);
  // An empty filter differs from an unset one: it lets no layer through, whereas an unset one does
  // not restrict the layers.
  only.only_layers->clear();
  EXPECT_TRUE(evaluate(doc, TimelineRef::root(), 4, only).items.empty());
  top->visible = false;
  EXPECT_EQ(evaluate(doc, TimelineRef::root(), 4, {}).items.size(), 1u);
  EvalOptions hidden;
  hidden.include_hidden = true;
  EXPECT_EQ(evaluate(doc, TimelineRef::root(), 4, hidden).items.size(), 2u);
}

// The key is at 5 and the symbol has 10 frames, so frame 9 is 4 frames in. From first frame 3,
// Loop shows 3 + 4 = 7; at frame 15 it wraps 13 to 3, while PlayOnce stops at 9. LoopReverse
// counts down to 3 - 4 = -1 and wraps to 9, where PlayOnceReverse stops at 0. A single frame of 25
// is limited to the last frame, 9.
TEST(Evaluate, GraphicLoopModes) {
  struct Row {
    LoopMode mode;
    std::uint32_t first_frame;
    std::uint32_t frame;
    std::uint32_t shown;
  };
  const Row rows[] = {
      {LoopMode::Loop, 3, 9, 7},
      {LoopMode::PlayOnce, 3, 9, 7},
      {LoopMode::SingleFrame, 3, 9, 3},
      {LoopMode::Loop, 3, 15, 3},
      {LoopMode::PlayOnce, 3, 15, 9},
      {LoopMode::LoopReverse, 3, 9, 9},
      {LoopMode::PlayOnceReverse, 3, 9, 0},
      {LoopMode::SingleFrame, 25, 9, 9},
      {LoopMode::Loop, 3, 5, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    SCOPED_TRACE(row.frame);
    Document doc = empty_doc();
    add_counter_symbol(doc, 50, SymbolKind::Graphic, 10);
    auto layer = add_layer(doc.root.layers, 1, "Main", 30);
    layer->keys[5] = key({instance_el(7, 50, row.mode, row.first_frame)});
    const EvalScene s = evaluate(doc, TimelineRef::root(), row.frame, {});
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(shown_frame(s.items[0]), row.shown);
    // The owner is the instance on the evaluated timeline, not the square inside the symbol.
    EXPECT_EQ(*s.items[0].owner, (ItemOwner{LayerId{1}, ElementId{7}}));
  }
}

// A movie clip ignores the instance's loop mode and its first frame of 3. It counts from the key
// at 2 and wraps after its 4 frames, so frame 11 shows (11 - 2) mod 4 = 1 in all three modes.
TEST(Evaluate, MovieClipRunsOnTheGlobalClock) {
  struct Row {
    std::uint32_t frame;
    std::uint32_t shown;
  };
  for (const LoopMode mode : {LoopMode::Loop, LoopMode::SingleFrame, LoopMode::PlayOnceReverse}) {
    Document doc = empty_doc();
    add_counter_symbol(doc, 50, SymbolKind::MovieClip, 4);
    auto layer = add_layer(doc.root.layers, 1, "Main", 30);
    layer->keys[2] = key({instance_el(7, 50, mode, 3)});
    for (const Row row : {Row{2, 0}, Row{5, 3}, Row{6, 0}, Row{11, 1}}) {
      SCOPED_TRACE(row.frame);
      const EvalScene s = evaluate(doc, TimelineRef::root(), row.frame, {});
      ASSERT_EQ(s.items.size(), 1u);
      EXPECT_EQ(shown_frame(s.items[0]), row.shown);
    }
  }
}

// The holder has 6 frames and its key is at 3. Looping at frame 10 it is 7 frames in and has
// wrapped to its frame 1, yet the clip shows 7 mod 4 = 3: it counts the time since the holder
// appeared and does not restart when the holder wraps.
TEST(Evaluate, MovieClipInsideGraphicsKeepsRunning) {
  struct Row {
    LoopMode graphic_mode;
    std::uint32_t frame;
    std::uint32_t shown;
  };
  const Row rows[] = {
      // A single-frame graphic: the clip runs from the moment the graphic appeared at frame 3.
      {LoopMode::SingleFrame, 3, 0},
      {LoopMode::SingleFrame, 5, 2},
      {LoopMode::SingleFrame, 8, 1},
      // A looping graphic of length 6 whose key covers it: the clip keeps the graphic's clock.
      {LoopMode::Loop, 10, 3},
      // Playing once: the graphic holds its last frame and the clip inside keeps running.
      {LoopMode::PlayOnce, 12, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.graphic_mode));
    SCOPED_TRACE(row.frame);
    Document doc = empty_doc();
    add_counter_symbol(doc, 50, SymbolKind::MovieClip, 4);
    auto holder = std::make_shared<SymbolDef>();
    holder->id = SymbolId{60};
    holder->name = "Holder";
    auto inner = add_layer(holder->timeline.layers, 61, "Inner", 6);
    inner->keys[0] = key({instance_el(62, 50, LoopMode::Loop, 0)});
    doc.symbols[holder->id] = holder;
    auto layer = add_layer(doc.root.layers, 1, "Main", 30);
    layer->keys[3] = key({instance_el(7, 60, row.graphic_mode, 0)});
    const EvalScene s = evaluate(doc, TimelineRef::root(), row.frame, {});
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(shown_frame(s.items[0]), row.shown);
  }
}

// The symbol holds itself twice, around one square. Both nested instances are skipped with a
// single warning and the square is still drawn. A missing symbol or timeline also ends in a
// warning, and the rest of the scene is kept.
TEST(Evaluate, CyclesMissingSymbolsAndTimelines) {
  Document doc = empty_doc();
  auto self = std::make_shared<SymbolDef>();
  self->id = SymbolId{50};
  self->name = "Loop";
  auto l = add_layer(self->timeline.layers, 51, "Inside", 1);
  l->keys[0] = key({instance_el(52, 50, LoopMode::Loop, 0), square_el(53, 0),
                    instance_el(54, 50, LoopMode::Loop, 0)});
  doc.symbols[self->id] = self;
  auto main = add_layer(doc.root.layers, 1, "Main", 1);
  main->keys[0] =
      key({instance_el(7, 50, LoopMode::Loop, 0), instance_el(8, 77, LoopMode::Loop, 0)});
  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].element->id(), ElementId{53});
  EXPECT_EQ(
      s.warnings,
      (std::vector<std::string>{
          "Symbol 'Loop' contains itself (cycle) or nests too deeply; the nested instance was not drawn.",
          "Layer 'Main': instance E8 refers to missing symbol S77."}));
  const EvalScene missing = evaluate(doc, TimelineRef::of(SymbolId{5}), 0, {});
  EXPECT_TRUE(missing.items.empty());
  EXPECT_EQ(missing.warnings,
            (std::vector<std::string>{"Cannot evaluate timeline: Not found: symbol S5"}));
  const EvalScene symbol_tl = evaluate(doc, TimelineRef::of(SymbolId{50}), 0, {});
  ASSERT_EQ(symbol_tl.items.size(), 1u);
  // On the symbol's own timeline the square is a direct element and so is its own owner, with the
  // inner layer beside it.
  EXPECT_EQ(*symbol_tl.items[0].owner, (ItemOwner{LayerId{51}, ElementId{53}}));
}

// On the key itself no in-between shape is needed, so frame 2 gives no warning. The message names
// the key and counts frames from 1: evaluating frame 4 reports key 2 as frame 3.
TEST(Evaluate, TweenWarningsCarryLayerAndKey) {
  Document doc = empty_doc();
  auto layer = add_layer(doc.root.layers, 1, "Morph", 10);
  layer->keys[2] = key({square_el(10, 0), square_el(11, 0)});
  layer->keys[2]->tween = Tween{TweenKind::Shape, {}, {}};
  layer->keys[6] = key({square_el(12, 0)});
  EXPECT_TRUE(evaluate(doc, TimelineRef::root(), 2, {}).warnings.empty());
  const EvalScene s = evaluate(doc, TimelineRef::root(), 4, {});
  EXPECT_EQ(s.warnings, (std::vector<std::string>{
                            "Layer 'Morph', frame 3: Shape tween skipped: start keyframe has 2 "
                            "shape(s), end keyframe has 1. Shape tweens need the same number "
                            "of shapes."}));
}

// Drawn from the back, the items are 30, 20, 21 and 40. The mask's own shape 10 is kept out of
// that list and stored in the mask record.
TEST(Evaluate, MasksChainAndPositions) {
  Document doc = empty_doc();
  auto above = add_layer(doc.root.layers, 4, "Above", 1);
  auto mask = add_layer(doc.root.layers, 1, "Mask", 1);
  auto masked = add_layer(doc.root.layers, 2, "Masked", 1);
  auto below = add_layer(doc.root.layers, 3, "Below", 1);
  mask->role = LayerRole::Mask;
  masked->parent = LayerId{1};
  above->keys[0] = key({square_el(40, 0)});
  mask->keys[0] = key({square_el(10, 0)});
  masked->keys[0] = key({square_el(20, 0), square_el(21, 0)});
  below->keys[0] = key({square_el(30, 0)});
  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  ASSERT_EQ(s.items.size(), 4u);
  ASSERT_EQ(s.masks.size(), 1u);
  EXPECT_FALSE(s.items[0].mask);
  // The mask is an index into the scene's masks, so 0 is the first mask and an unmasked item has
  // no value.
  EXPECT_EQ(s.items[1].mask, 0u);
  EXPECT_EQ(s.items[2].mask, 0u);
  EXPECT_FALSE(s.items[3].mask);
  // The position is the mask layer's place in the item list: 30, 20 and 21 come before it.
  EXPECT_EQ(s.masks[0].position, 3u);
  EXPECT_EQ(s.masks[0].layer, LayerId{1});
  ASSERT_EQ(s.masks[0].items.size(), 1u);
  EXPECT_EQ(s.masks[0].items[0].element->id(), ElementId{10});
  EXPECT_EQ(mask_chain(s, 0u), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(mask_chain(s, std::nullopt).empty());
  EXPECT_EQ(item_nesting(s, s.items[1]),
            (std::vector<std::pair<NestKind, std::uint32_t>>{{NestKind::Mask, 0}}));

  // A hidden mask masks nothing, even with hidden layers included, where it is still a record.
  mask->visible = false;
  const EvalScene hidden = evaluate(doc, TimelineRef::root(), 0, {});
  EXPECT_TRUE(hidden.masks.empty());
  EXPECT_FALSE(hidden.items[1].mask);
  EvalOptions all;
  all.include_hidden = true;
  const EvalScene included = evaluate(doc, TimelineRef::root(), 0, all);
  ASSERT_EQ(included.masks.size(), 1u);
  EXPECT_FALSE(included.items[1].mask);
  EXPECT_EQ(included.masks[0].position, 3u);
}

// What a scene shows: item element ids with their masks, then each mask's element ids and place.
std::vector<std::string> scene_outline(const EvalScene& s) {
  // Transforms, colours, passes and groups are left out, so equal outlines say nothing about
  // those.
  std::vector<std::string> out;
  for (const EvalItem& it : s.items) {
    out.push_back(std::to_string(it.element->id().value) +
                  (it.mask ? " in mask " + std::to_string(*it.mask) : ""));
  }
  for (const EvalMask& m : s.masks) {
    std::string line = "mask at " + std::to_string(m.position) + ":";
    for (const EvalItem& it : m.items) line += " " + std::to_string(it.element->id().value);
    out.push_back(line);
  }
  out.insert(out.end(), s.warnings.begin(), s.warnings.end());
  return out;
}

// The scene starts out holding a warning about a missing timeline. evaluate_into must clear it, or
// the outline would differ from that of a fresh evaluate.
TEST(Evaluate, IntoAReusedSceneKeepsItsStorage) {
  Document doc = empty_doc();
  auto mask = add_layer(doc.root.layers, 1, "Mask", 1);
  auto masked = add_layer(doc.root.layers, 2, "Masked", 1);
  mask->role = LayerRole::Mask;
  masked->parent = LayerId{1};
  mask->keys[0] = key({square_el(10, 0)});
  masked->keys[0] =
      key({square_el(20, 0), square_el(21, 0), instance_el(22, 77, LoopMode::Loop, 0)});

  EvalScene scene = evaluate(doc, TimelineRef::of(SymbolId{5}), 0, {});  // a warning, no items
  ASSERT_FALSE(scene.warnings.empty());
  evaluate_into(scene, doc, TimelineRef::root(), 0, {});
  EXPECT_EQ(scene_outline(scene), scene_outline(evaluate(doc, TimelineRef::root(), 0, {})));
  EXPECT_EQ(scene_outline(scene),
            (std::vector<std::string>{"20 in mask 0", "21 in mask 0", "mask at 2: 10",
                                      "Layer 'Masked': instance E22 refers to missing symbol "
                                      "S77."}));

  // The next frame of the loop lands in the storage of the last one.
  const EvalItem* items = scene.items.data();
  mask->visible = false;
  evaluate_into(scene, doc, TimelineRef::root(), 0, {});
  EXPECT_EQ(scene_outline(scene), scene_outline(evaluate(doc, TimelineRef::root(), 0, {})));
  EXPECT_TRUE(scene.masks.empty());
  // Both evaluations give two items, so the vector has room and need not reallocate; the unchanged
  // address shows that its storage was reused.
  EXPECT_EQ(scene.items.data(), items);
}

// An instance with a blend mode becomes a group, and group opacity times content alpha gives back
// its alpha. For 0.5 the group takes all of it and the content is left at 1; for 1.5 the group is
// capped at 1 and the content keeps 1.5. On an outline layer the alpha stays on the item and the
// blend is Normal.
TEST(Evaluate, BlendGroupsOpacityAndOutlines) {
  struct Row {
    const char* name;
    float alpha_mul;
    bool outline;
    std::size_t groups;
    // Compared only when a group is expected, so the 0 in the outline row is not read.
    float opacity;
    float content_alpha;
  };
  const Row rows[] = {
      {"alpha split into the group", 0.5f, false, 1, 0.5f, 1.0f},
      {"alpha above one stays in the content", 1.5f, false, 1, 1.0f, 1.5f},
      {"outline layer makes no group", 0.5f, true, 0, 0.0f, 0.5f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc = empty_doc();
    add_counter_symbol(doc, 50, SymbolKind::Graphic, 1);
    auto layer = add_layer(doc.root.layers, 1, "Main", 1);
    layer->outline = row.outline;
    layer->color = {9, 8, 7, 255};
    auto el = instance_el(7, 50, LoopMode::Loop, 0);
    auto& inst = std::get<SymbolInstance>(el->type);
    inst.blend = BlendMode::Multiply;
    inst.color.mul[3] = row.alpha_mul;
    layer->keys[0] = key({el});
    const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
    ASSERT_EQ(s.groups.size(), row.groups);
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_FLOAT_EQ(s.items[0].color.mul[3], row.content_alpha);
    EXPECT_EQ(s.items[0].outline, row.outline);
    if (row.groups == 1) {
      EXPECT_FLOAT_EQ(s.groups[0].opacity, row.opacity);
      EXPECT_EQ(s.groups[0].blend, BlendMode::Multiply);
      EXPECT_EQ(s.items[0].group, 0u);
      EXPECT_EQ(item_nesting(s, s.items[0]),
                (std::vector<std::pair<NestKind, std::uint32_t>>{{NestKind::Group, 0}}));
    } else {
      EXPECT_EQ(s.items[0].layer_color, (Rgba8{9, 8, 7, 255}));
      EXPECT_EQ(s.items[0].blend, BlendMode::Normal);
    }
  }
}

// The pivot lands on the instance's position, so (5, 5) maps to (100, 50). The scale of 2 works
// outward from there: one unit to the right of the pivot gives x = 102.
TEST(Evaluate, NestedTransformsAndColours) {
  Document doc = empty_doc();
  add_counter_symbol(doc, 50, SymbolKind::Graphic, 1);
  auto layer = add_layer(doc.root.layers, 1, "Main", 1);
  auto el = instance_el(7, 50, LoopMode::Loop, 0);
  auto& inst = std::get<SymbolInstance>(el->type);
  inst.xform = Xform{100, 50, 2, 2, 0, 0, 0};
  inst.pivot = Pt{5, 5};
  inst.color.mul[0] = 0.5f;
  inst.color.add[0] = 0.25f;
  layer->keys[0] = key({el});
  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].xform.apply({5, 5}), (Pt{100, 50}));
  EXPECT_EQ(s.items[0].xform.apply({6, 5}), (Pt{102, 50}));
  EXPECT_EQ(s.items[0].owner_xform, s.items[0].xform);
  EXPECT_FLOAT_EQ(s.items[0].color.mul[0], 0.5f);
  EXPECT_FLOAT_EQ(s.items[0].color.add[0], 0.25f);
}

// A mask's position counts items, so it must drop by the number of guides removed before it: 3 - 2
// = 1. Left at 3, it would point past the single remaining item. Guides among the mask's own items
// go too.
TEST(Evaluate, RemoveGuidesMovesMaskPositions) {
  EvalScene s;
  s.items.resize(3);
  s.items[0].guide = true;
  s.items[2].guide = true;
  s.masks.resize(1);
  s.masks[0].position = 3;
  s.masks[0].items.resize(2);
  s.masks[0].items[1].guide = true;
  remove_guides(s);
  EXPECT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.masks[0].position, 1u);
  EXPECT_EQ(s.masks[0].items.size(), 1u);
}

// Zoom is interpolated by ratio when both ends are positive: halfway from 1 to 4 is 2, not 2.5. A
// ratio has no use for a zero or negative end, so those rows go in a straight line. Rotation takes
// the short way, 20 degrees from 350 to 10, and is not reduced: halfway reads 360, and the next
// key gives 10 again.
TEST(Camera, StateAtFrames) {
  struct Row {
    const char* name;
    CameraState a;
    CameraState b;
    bool tweened;
    std::uint32_t frame;  // keys at 0 and 4
    CameraState expect;
  };
  const Row rows[] = {
      {"held without tween", {0, 0, 1, 0}, {40, 0, 2, 0}, false, 3, {0, 0, 1, 0}},
      {"next key's own state", {0, 0, 1, 0}, {40, 0, 2, 0}, false, 4, {40, 0, 2, 0}},
      {"zoom geometric mean", {0, 0, 1, 0}, {40, 0, 4, 0}, true, 2, {20, 0, 2, 0}},
      {"zoom from 0 linear", {0, 0, 0, 0}, {0, 0, 4, 0}, true, 2, {0, 0, 2, 0}},
      {"zoom to negative linear", {0, 0, 1, 0}, {0, 0, -1, 0}, true, 2, {0, 0, 0, 0}},
      {"rot quarter", {0, 0, 1, 350}, {0, 0, 1, 10}, true, 1, {0, 0, 1, 355}},
      {"rot half", {0, 0, 1, 350}, {0, 0, 1, 10}, true, 2, {0, 0, 1, 360}},
      {"rot at next key", {0, 0, 1, 350}, {0, 0, 1, 10}, true, 4, {0, 0, 1, 10}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc = empty_doc();
    auto cam = add_layer(doc.root.layers, 1, "Camera", 8, LayerKind::Camera);
    cam->keys[0] = key({});
    cam->keys[0]->camera = row.a;
    if (row.tweened) cam->keys[0]->tween = Tween{};
    cam->keys[4] = key({});
    cam->keys[4]->camera = row.b;
    const auto state = camera_at(doc, row.frame);
    ASSERT_TRUE(state);
    EXPECT_NEAR(state->x, row.expect.x, 1e-9);
    EXPECT_NEAR(state->zoom, row.expect.zoom, 1e-9);
    EXPECT_NEAR(state->rot, row.expect.rot, 1e-9);
  }
  Document doc = empty_doc();
  auto cam = add_layer(doc.root.layers, 1, "Camera", 3, LayerKind::Camera);
  cam->keys[0]->camera = CameraState{};
  // The layer's length limits the camera too: with 3 frames, frame 2 has a state and frame 3 has
  // none. A hidden camera layer gives none either.
  EXPECT_TRUE(camera_at(doc, 2));
  EXPECT_FALSE(camera_at(doc, 3));
  cam->visible = false;
  EXPECT_FALSE(camera_at(doc, 0));
}

// The stage is 200 by 100, and the view puts the camera's position at its centre, (100, 50).
// Offsets from the camera are scaled by the zoom and turned the opposite way: at zoom 2, (150, 50)
// is 50 away and lands at x = 200; at 90 degrees, the offset (10, 0) becomes (0, -10).
TEST(Camera, ViewAndValidity) {
  struct Row {
    const char* name;
    CameraState state;
    Pt in;
    Pt out;
  };
  const Row rows[] = {
      {"centred identity", {100, 50, 1, 0}, {37, 11}, {37, 11}},
      {"zoom 2 centre stays", {100, 50, 2, 0}, {100, 50}, {100, 50}},
      {"zoom 2 doubles the offset", {100, 50, 2, 0}, {150, 50}, {200, 50}},
      {"panned", {0, 0, 1, 0}, {0, 0}, {100, 50}},
      {"turned against the camera", {100, 50, 1, 90}, {110, 50}, {100, 40}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc = empty_doc();
    auto cam = add_layer(doc.root.layers, 1, "Camera", 1, LayerKind::Camera);
    cam->keys[0]->camera = row.state;
    auto art = add_layer(doc.root.layers, 2, "Art", 1);
    art->keys[0] = key({square_el(5, 0)});
    EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
    apply_camera_view(doc, 0, s);
    const Pt p = s.items[0].xform.apply(row.in);
    EXPECT_NEAR(p.x, row.out.x, 1e-9);
    EXPECT_NEAR(p.y, row.out.y, 1e-9);
    // The camera goes into the drawing transform alone, and owner_xform does not carry it.
    EXPECT_EQ(s.items[0].owner_xform, Affine{});
  }
  const double inf = std::numeric_limits<double>::infinity();
  // Zoom may run from 0.01 to 100, both ends included, and the position must be finite. camera_at
  // does not enforce this, as the rows with zoom 0 in the test above show.
  EXPECT_FALSE(is_valid(CameraState{0, 0, 0.005, 0}));
  EXPECT_FALSE(is_valid(CameraState{0, 0, 101, 0}));
  EXPECT_TRUE(is_valid(CameraState{0, 0, 0.01, 0}));
  EXPECT_TRUE(is_valid(CameraState{0, 0, 100, 0}));
  EXPECT_FALSE(is_valid(CameraState{inf, 0, 1, 0}));
  EXPECT_FALSE(is_valid(CameraState{0, std::nan(""), 1, 0}));
}

}  // namespace
}  // namespace kinu::core
