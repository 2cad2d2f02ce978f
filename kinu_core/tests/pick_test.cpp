// Picking and bounds on evaluated scenes: hit tests of each element kind, masks, locked layers,
// picks through nested instances, marquee picks and owner-local bounds.
#include "eval.hpp"

#include "eval_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kinu::core {
namespace {

using namespace eval_fixture;

// Shared by the helper that registers the image and the elements that refer to it. An element
// given another id therefore points at an asset the document does not have.
constexpr AssetId image_asset{90};

// Stores the asset under the fixed id, so a second call on the same document replaces the first
// image. Width and height are the part the tests depend on, as they define the box of a bitmap
// element.
void add_image(Document& doc, std::uint32_t w, std::uint32_t h) {
  auto asset = std::make_shared<Asset>();
  asset->id = image_asset;
  asset->name = "Image";
  asset->kind.type = AssetKind::Bitmap{w, h};
  doc.assets[asset->id] = asset;
}

// The asset id is not looked up here, which lets a test build an element whose asset is absent.
// The transform belongs to the element and matters only once a scene is evaluated.
SharedElement bitmap_el(std::uint64_t id, AssetId asset, Xform xf = {}) {
  BitmapElement bmp;
  bmp.id = ElementId{id};
  bmp.asset = asset;
  bmp.xform = xf;
  return std::make_shared<Element>(Element{bmp});
}

// Builds a scene item by hand, without evaluating a document, so the given map alone places the
// element. The owner must be read through item.element: the parameter has been moved from by then
// and no longer holds the element.
EvalItem item_of(SharedElement element, Affine xform = {}) {
  EvalItem item;
  item.element = std::move(element);
  item.xform = xform;
  item.owner = ItemOwner{LayerId{1}, item.element->id()};
  return item;
}

TEST(HitTest, ElementKinds) {
  Document doc = empty_doc();
  add_image(doc, 100, 50);
  const EvalItem bmp = item_of(bitmap_el(1, image_asset));
  // The edges belong to the image: its far corner (100, 50) is a hit, while 100.01 is already
  // outside.
  EXPECT_TRUE(hit_test_item(doc, bmp, 100, 50, 0));
  EXPECT_TRUE(hit_test_item(doc, bmp, 0, 0, 0));
  EXPECT_FALSE(hit_test_item(doc, bmp, 100.01, 10, 0));
  EXPECT_FALSE(hit_test_item(doc, bmp, std::nan(""), 10, 0));
  EXPECT_EQ(element_bounds(doc, bmp), (Rect{0, 0, 100, 50}));
  // Asset 5 was not added, so the size is unknown. The item then has neither a hit nor a box, and
  // callers have to cope with the empty optional.
  const EvalItem lost = item_of(bitmap_el(2, AssetId{5}));
  EXPECT_FALSE(hit_test_item(doc, lost, 1, 1, 0));
  EXPECT_FALSE(element_bounds(doc, lost));

  // A scale of 0 is never hit.
  EXPECT_FALSE(
      hit_test_item(doc, item_of(bitmap_el(3, image_asset), Affine{0, 0, 0, 1, 0, 0}), 0, 0, 10));

  Raw raw;
  raw.id = ElementId{4};
  // Two neighbouring pixels get alpha 8 and 9, the fourth byte of each pixel. The first is
  // expected to miss and the second to hit, so the limit for a visible pixel lies exactly between
  // them.
  auto tile = std::make_shared<Tile>();
  (*tile)[tile_offset_of(3, 2) + 3] = 8;
  (*tile)[tile_offset_of(4, 2) + 3] = 9;
  raw.tiles.emplace(TileKey{0, 0}, tile);
  const EvalItem ras = item_of(std::make_shared<Element>(Element{std::move(raw)}));
  EXPECT_FALSE(hit_test_item(doc, ras, 3.5, 2.5, 0));
  EXPECT_TRUE(hit_test_item(doc, ras, 4.5, 2.9, 0));
  // Falls into a tile that the raster does not hold, which counts as transparent. The next probe
  // is too large for an integer pixel index and must be turned away before any conversion.
  EXPECT_FALSE(hit_test_item(doc, ras, -300, 2, 0));
  EXPECT_FALSE(hit_test_item(doc, ras, 1e300, 2, 0));

  // A path scaled by 10: a tolerance of 5 scene units is 0.5 element units.
  const EvalItem big = item_of(square_el(5, 0, 1), Affine{10, 0, 0, 10, 0, 0});
  // The unit square covers 0 to 10 in the scene. A probe at x = 14 is 4 units away and within the
  // tolerance of 5, one at 16 is 6 units away. A tolerance left unscaled would reach 50 scene
  // units and hit both.
  EXPECT_TRUE(hit_test_item(doc, big, 5, 5, 0));
  EXPECT_TRUE(hit_test_item(doc, big, 14, 5, 5));
  EXPECT_FALSE(hit_test_item(doc, big, 16, 5, 5));
}

// Pixels past the 32-bit coordinates are read where they lie, and a point whose tile key would
// pass 32 bits reads as transparent rather than as the last pixel of the range.
TEST(HitTest, RasterPixelsFarOut) {
  Document doc = empty_doc();
  // A tile is 256 pixels wide, and 2^23 · 256 = 2^31, the first pixel column that no longer fits a
  // signed 32-bit integer. The tile column itself still fits easily.
  constexpr std::int32_t tiles_to_2_31 = 1 << 23;  // tile column of pixel 2^31
  Raw raw;
  raw.id = ElementId{4};
  auto past = std::make_shared<Tile>();
  (*past)[(4 + 2 * 256) * 4 + 3] = 255;  // pixel (2^31 + 4, 2)
  raw.tiles.emplace(TileKey{tiles_to_2_31, 0}, past);
  // Paints the last column that does fit, at the same height as the probes. If a far point were
  // clamped to the 32-bit range, it would land on this pixel and be reported as a hit.
  auto last = std::make_shared<Tile>();
  (*last)[(255 + 2 * 256) * 4 + 3] = 255;  // pixel (2^31 - 1, 2)
  raw.tiles.emplace(TileKey{tiles_to_2_31 - 1, 0}, last);
  const EvalItem ras = item_of(std::make_shared<Element>(Element{std::move(raw)}));
  // 2147483652.5 is 2^31 + 4.5, so it falls on pixel 4 of the tile that starts at 2^31. The next
  // probe is pixel 2^31 − 1, number 255 in the tile before.
  EXPECT_TRUE(hit_test_item(doc, ras, 2147483652.5, 2.5, 0));
  EXPECT_TRUE(hit_test_item(doc, ras, 2147483647.5, 2.5, 0));
  // 1e12 / 256 is about 3.9e9, more than a signed 32-bit tile column can hold, so there is no tile
  // to look in and the answer must be a miss.
  EXPECT_FALSE(hit_test_item(doc, ras, 1e12, 2.5, 0));
  EXPECT_FALSE(hit_test_item(doc, ras, 1e300, 2.5, 0));
}

// Layers top to bottom: "Mask" (role mask) over "Masked", then "Plain".
Document masked_doc(double mask_x) {
  Document doc = empty_doc();
  // The helper returns a pointer to the layer now in the document, so the role, parent and keys
  // set below take effect there.
  auto mask = add_layer(doc.root.layers, 1, "Mask", 1);
  auto masked = add_layer(doc.root.layers, 2, "Masked", 1);
  auto plain = add_layer(doc.root.layers, 3, "Plain", 1);
  mask->role = LayerRole::Mask;
  // Being a child of the mask layer is what puts this layer under the mask. The third layer has no
  // such parent and stays unclipped.
  masked->parent = LayerId{1};
  mask->keys[0] = key({square_el(10, mask_x)});
  masked->keys[0] = key({square_el(20, 0)});
  plain->keys[0] = key({square_el(30, 50)});
  return doc;
}

TEST(Picking, MasksClipBoundsAndClicks) {
  struct Row {
    const char* name;
    double mask_x;
    std::optional<Rect> bounds;
    bool clicked;
  };
  // The masked square spans x from 0 to 10 and the mask starts at mask_x. At 5 the overlap is 5 to
  // 10; at 30 there is none and the element has no box. At 10 the two share only an edge: a box of
  // zero width remains, but nothing can be clicked.
  const Row rows[] = {
      {"overlapping mask clips", 5, Rect{5, 0, 10, 10}, true},
      {"mask beside the shape", 30, std::nullopt, false},
      {"mask touching edge to edge", 10, Rect{10, 0, 10, 10}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Document doc = masked_doc(row.mask_x);
    const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
    const auto boxes = selection_bounds(doc, s);
    // Looks the entry up by element id, because the mask and the plain square have boxes of their
    // own in the same list.
    const auto masked = std::find_if(boxes.begin(), boxes.end(), [](const OwnerBounds& b) {
      return b.owner.element == ElementId{20};
    });
    if (row.bounds) {
      // The iterator is dereferenced on the next line, so a missing entry has to stop the test
      // here.
      ASSERT_NE(masked, boxes.end());
      EXPECT_EQ(masked->rect, *row.bounds);
    } else {
      EXPECT_EQ(masked, boxes.end());
    }
    const auto hit = element_at_point(doc, TimelineRef::root(), 0, 7, 5, 0);
    // Where the mask covers the point, the mask layer's own drawing is on top of what it masks.
    if (row.mask_x <= 7) {
      // With the mask at 5, the point (7, 5) lies in both squares, and the mask's own element is
      // returned, not the one it reveals.
      EXPECT_EQ(hit, (ItemOwner{LayerId{1}, ElementId{10}}));
    } else {
      EXPECT_EQ(hit.has_value(), row.clicked);
    }
  }
  // The mask drawing is picked at its own place: above the masked layer, below nothing else.
  const Document doc = masked_doc(5);
  // The point (2, 5) lies inside the masked square but left of the mask, which starts at 5. The
  // hidden part must not be clickable.
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 2, 5, 0), std::nullopt);  // masked away
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 55, 5, 0),
            (ItemOwner{LayerId{3}, ElementId{30}}));
}

TEST(Picking, UpperLayerWinsUnlessLocked) {
  Document doc = empty_doc();
  // The folder holds no drawing of its own. It is there so that its lock can be tested against the
  // layer inside it.
  auto folder = add_layer(doc.root.layers, 9, "Folder", 0, LayerKind::Folder);
  auto upper = add_layer(doc.root.layers, 1, "Upper", 1);
  auto lower = add_layer(doc.root.layers, 2, "Lower", 1);
  upper->parent = LayerId{9};
  upper->keys[0] = key({square_el(10, 0)});
  lower->keys[0] = key({square_el(20, 0)});
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 5, 5, 0),
            (ItemOwner{LayerId{1}, ElementId{10}}));
  // A locked layer is passed over rather than blocking the click, so the same point now gives the
  // square beneath it.
  upper->locked = true;
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 5, 5, 0),
            (ItemOwner{LayerId{2}, ElementId{20}}));
  // The layer's own lock is released before the folder is locked. Otherwise the last result would
  // not show that a lock on the folder reaches its children.
  upper->locked = false;
  folder->locked = true;
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 5, 5, 0),
            (ItemOwner{LayerId{2}, ElementId{20}}));
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 50, 50, 0), std::nullopt);
  // No symbol 4 exists. Picking in a timeline that cannot be found gives an empty result, just
  // like a click on an empty spot.
  EXPECT_EQ(element_at_point(doc, TimelineRef::of(SymbolId{4}), 0, 5, 5, 0), std::nullopt);
}

// Main layer "Main" holds an instance E7 at (100, 20) of a symbol of two squares, nested one
// more level through a graphic symbol, and a diagonal stroke E8.
Document nested_doc() {
  Document doc = empty_doc();
  auto inner = std::make_shared<SymbolDef>();
  inner->id = SymbolId{50};
  inner->name = "Inner";
  // The two squares cover x from 0 to 10 and 20 to 30. The gap between them is what later
  // separates picking by shape from picking by box.
  add_layer(inner->timeline.layers, 51, "A", 1)->keys[0] =
      key({square_el(52, 0), square_el(53, 20)});
  doc.symbols[inner->id] = inner;
  auto outer = std::make_shared<SymbolDef>();
  outer->id = SymbolId{60};
  outer->name = "Outer";
  add_layer(outer->timeline.layers, 61, "B", 1)->keys[0] =
      key({instance_el(62, 50, LoopMode::Loop, 0)});
  doc.symbols[outer->id] = outer;
  auto main = add_layer(doc.root.layers, 1, "Main", 1);
  auto inst = instance_el(7, 60, LoopMode::Loop, 0);
  // Placement is written into the element before it goes into a key. Instance E7 sits in the main
  // timeline, while the inner instance 62 keeps its default place, so the total offset is just
  // (100, 20).
  std::get<SymbolInstance>(inst->type).xform = Xform{100, 20, 1, 1, 0, 0, 0};
  VectorPath diag;
  diag.id = ElementId{8};
  Contour c;
  c.nodes = {PathNode{0, {0, 0}, {}, {}, 1}, PathNode{1, {60, 60}, {}, {}, 1}};
  diag.contours.push_back(c);
  diag.stroke = StrokeStyle{};
  // The instance comes before the stroke, and the lists of boxes and of picked elements are
  // expected in the same order.
  main->keys[0] = key({inst, std::make_shared<Element>(Element{diag})});
  return doc;
}

TEST(Picking, ThroughNestedInstancesAndMarquees) {
  const Document doc = nested_doc();
  const ItemOwner instance{LayerId{1}, ElementId{7}};
  const ItemOwner stroke{LayerId{1}, ElementId{8}};
  // Taking off the offset (100, 20) leaves (25, 5), inside the second square. The result names E7,
  // the instance in the timeline being picked, and not the square two levels down. The next probe
  // becomes (15, 5), which is in the gap.
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 125, 25, 0), instance);
  EXPECT_EQ(element_at_point(doc, TimelineRef::root(), 0, 115, 25, 0),
            std::nullopt);  // the gap between squares

  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  const auto boxes = selection_bounds(doc, s);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, instance);
  EXPECT_EQ(boxes[0].rect, (Rect{100, 20, 130, 30}));  // both squares merged

  struct Row {
    const char* name;
    Rect marquee;
    std::vector<ItemOwner> picked;
  };
  // A path is judged by its outline, so a rectangle inside the box of the diagonal but away from
  // the line picks nothing. An instance is judged by its box: the rectangle from x = 112 to 118
  // lies in the gap between 110 and 120 and still picks it, although a click there finds nothing.
  const Row rows[] = {
      {"inside the stroke's box but off its line", {40, 5, 55, 15}, {}},
      {"across the stroke", {20, 28, 40, 34}, {stroke}},
      {"over the instance's box gap", {112, 22, 118, 28}, {instance}},
      {"everything", {-10, -10, 200, 100}, {instance, stroke}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pick_in_rect(doc, TimelineRef::root(), 0, row.marquee), row.picked);
  }
  EXPECT_EQ(instance_placement(doc, TimelineRef::root(), LayerId{1}, 0, ElementId{7}),
            (InstancePlacement{SymbolId{60}, Affine{1, 0, 0, 1, 100, 20}}));
  // The placement is asked for by frame and element, and both must fit: the instance has none at
  // frame 1, and E8 is a path, so it has no symbol to report.
  EXPECT_FALSE(instance_placement(doc, TimelineRef::root(), LayerId{1}, 1, ElementId{7}));
  EXPECT_FALSE(instance_placement(doc, TimelineRef::root(), LayerId{1}, 0, ElementId{8}));
  // These bounds are in the symbol's own coordinates, so the offset of the instance in the main
  // timeline does not appear. An unknown symbol gives no box at all.
  EXPECT_EQ(timeline_bounds_at(doc, SymbolId{60}, 0), (Rect{0, 0, 30, 10}));
  EXPECT_FALSE(timeline_bounds_at(doc, SymbolId{99}, 0));
}

TEST(Picking, MarqueeJudgesAPathTheSceneDoesNotShowByItsBounds) {
  Document doc;
  add_layer(doc.root.layers, 1, "Main", 1)->keys[0] = key({square_el(5, 0)});
  const ItemOwner square{LayerId{1}, ElementId{5}};
  // The entry's box reaches past the drawn square, so a rectangle can meet the box alone.
  const std::vector<OwnerBounds> entries{{square, Rect{0, 0, 30, 30}}};
  // The same entries are judged against two scenes: one that contains the square and an empty one.
  // Only the first can supply an outline to test.
  const EvalScene shown = evaluate(doc, TimelineRef::root(), 0, {});
  const EvalScene none;
  struct Row {
    const char* name;
    const EvalScene* scene;
    Rect marquee;
    std::vector<ItemOwner> kept;
  };
  // The rectangle from 20 to 25 lies outside the drawn square, which ends at 10, but inside the
  // entry's box, which ends at 30. It is dropped when the outline is known and kept when the box
  // is all there is to go by.
  const Row rows[] = {
      {"shown, outline met", &shown, {5, 5, 8, 8}, {square}},
      {"shown, outline missed", &shown, {20, 20, 25, 25}, {}},
      {"not shown, box met", &none, {20, 20, 25, 25}, {square}},
      {"not shown, box missed", &none, {40, 40, 45, 45}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(marquee_keep(entries, row.marquee, doc.root.layers, 0, *row.scene), row.kept);
  }
}

TEST(Bounds, OwnerLocalBoundsAndLayerBoxes) {
  Document doc = empty_doc();
  add_image(doc, 40, 20);
  auto layer = add_layer(doc.root.layers, 1, "Art", 1);
  // The square carries its position in its points, while the bitmap carries it in its transform.
  // This difference decides what ends up in the local box and what in the owner's map.
  layer->keys[0] = key({square_el(10, 5), bitmap_el(11, image_asset, Xform{50, 50, 1, 1, 30, 0, 0}),
                        bitmap_el(12, image_asset, Xform{0, 0, 0, 1, 0, 0, 0})});
  const EvalScene s = evaluate(doc, TimelineRef::root(), 0, {});
  const auto local = owner_local_bounds(doc, s);
  // The entry count must be certain before the entries are indexed below.
  ASSERT_EQ(local.size(), 2u);  // the bitmap scaled to nothing is left out
  EXPECT_EQ(local[0].rect, (Rect{5, 0, 15, 10}));
  EXPECT_EQ(local[0].owner_xform, Affine{});
  // The local box of the bitmap is its plain 40 by 20 image size. Where it sits in the scene is
  // held separately in the owner's map, which has to match the map of the evaluated item.
  EXPECT_NEAR(local[1].rect.x1, 40, 1e-9);
  EXPECT_NEAR(local[1].rect.y1, 20, 1e-9);
  EXPECT_EQ(local[1].owner_xform, s.items[1].xform);
  // Applies each owner's map to its local box, giving boxes in scene coordinates. For the square
  // the map is the identity, so its box stays the same.
  const auto boxes = collect_layer_boxes(local, LayerId{1});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].second, (Rect{5, 0, 15, 10}));
  // The direct way to the scene box serves as a check: mapping the local box has to arrive at the
  // same place. The comparison allows 1e-9 because the two ways may round differently.
  const auto scene_box = element_bounds(doc, s.items[1]);
  EXPECT_NEAR(boxes[1].second.x0, scene_box->x0, 1e-9);
  EXPECT_NEAR(boxes[1].second.y1, scene_box->y1, 1e-9);
  // The filter goes by layer id, so a layer that owns none of the entries gives an empty list and
  // not an error.
  EXPECT_TRUE(collect_layer_boxes(local, LayerId{2}).empty());
}

}  // namespace
}  // namespace kinu::core
