// Edit targets, element checks, the element-list operations of command execution and the JSON
// values of payload records.
#include "command_checks.hpp"
#include "command_fixture.hpp"
#include "command_json.hpp"
#include "command_targets.hpp"
#include "erase.hpp"
#include "json.hpp"
#include "validate.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Root: folder "Outer" (L6, locked) holding folder "Inner" (L7) holding "Deep" (L8, locked too);
// mask "Mask" (L9, locked) masking "Under" (L10); the scene's Ink, Paint and Sound; "Cam" (L11).
Document locked_tree() {
  // The new layers are inserted in front of the scene's own, so Outer is at index 0, where the end
  // of the first test unlocks it. The camera goes last.
  Document doc = fixture::scene();
  auto outer = fixture::layer(6, "Outer", LayerKind::Folder);
  outer->locked = true;
  auto inner = fixture::layer(7, "Inner", LayerKind::Folder);
  inner->parent = LayerId{6};
  auto deep = fixture::layer(8, "Deep", LayerKind::Normal, 5);
  deep->parent = LayerId{7};
  // Deep is locked itself and also lies in a locked folder, so a test can tell which of the two
  // locks is reported.
  deep->locked = true;
  auto mask = fixture::layer(9, "Mask");
  mask->role = LayerRole::Mask;
  mask->locked = true;
  auto under = fixture::layer(10, "Under", LayerKind::Normal, 5);
  // A parent can be a mask as well as a folder. Only a folder passes its lock on to the layers
  // below it, which is what the mask case checks.
  under->parent = LayerId{9};
  doc.root.layers.insert(doc.root.layers.begin(), {outer, inner, deep, mask, under});
  doc.root.layers.push_back(fixture::layer(11, "Cam", LayerKind::Camera));
  return doc;
}

TEST(EditTargets, LockedFoldersKindsAndFrames) {
  struct Case {
    const char* name;
    std::uint64_t layer;
    std::uint32_t frame;
    // Chooses the function under test: `keyframe_for_edit` when true, `keyframe_for_content` when
    // false. The camera layer shows the difference, being accepted by the first and refused by the
    // second.
    bool any_kind;
    std::expected<std::uint32_t, CoreError> key;  // the frame of the key returned
  };
  // For Deep the search goes up through Inner, which is not locked, to Outer, and that lock is
  // reported before Deep's own. Inner is a folder too, yet the lock above it is named before its
  // kind. Under has frames 0 to 4, so frame 4 resolves to key 0, while frame 9 is refused and
  // reported as frame 10.
  const Case cases[] = {
      {"outer folder locked, layer too", 8, 0, false,
       std::unexpected(CoreError::locked(
           "Layer 'Deep' is inside locked folder 'Outer'. Unlock the folder to change it."))},
      {"a locked mask does not lock its layers", 10, 4, false, 0u},
      {"past the length", 10, 9, false,
       std::unexpected(CoreError::invalid(
           "Layer 'Under' has no frame 10 (it has 5 frame(s)). Insert a frame or keyframe there first."))},
      {"missing layer", 77, 0, false, std::unexpected(CoreError::not_found("layer L77"))},
      {"camera for any edit", 11, 3, true, 0u},
      {"camera for drawing", 11, 3, false,
       std::unexpected(
           CoreError::invalid("Layer 'Cam' is the camera layer; select a drawing layer to draw."))},
      {"audio for any edit", 3, 0, true,
       std::unexpected(
           CoreError::invalid("Layer 'Sound' has no drawings (it is an audio or folder layer)."))},
      {"folder for drawing", 7, 0, false,
       std::unexpected(CoreError::locked(
           "Layer 'Inner' is inside locked folder 'Outer'. Unlock the folder to change it."))},
      {"held frame", 1, 7, false, 5u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a document of its own, because a successful lookup may replace shared parts
    // of it with private copies.
    Document doc = locked_tree();
    const auto key =
        c.any_kind
            ? keyframe_for_edit(doc, TimelineRef::root(), LayerId{c.layer}, c.frame)
            : keyframe_for_content(doc, TimelineRef::root(), LayerId{c.layer}, c.frame, false);
    if (!c.key) {
      ASSERT_FALSE(key);
      EXPECT_EQ(key.error(), c.key.error());
      // A refused lookup must leave the document equal to a fresh one.
      EXPECT_TRUE(Document::eq(doc, locked_tree()));
      continue;
    }
    ASSERT_TRUE(key) << key.error().display();
    const Layer& layer = fixture::layer_of(doc, c.layer);
    // The pointer has to be the key that the document holds after the call. A pointer to a
    // detached copy would have the right contents but lose any edit made through it. For Ink at
    // frame 7 this is key 5, which holds until then.
    EXPECT_EQ(*key, layer.keys.at(*c.key).get());
  }

  Document doc = locked_tree();
  const auto folder = keyframe_for_content(doc, TimelineRef::root(), LayerId{6}, 0, true);
  EXPECT_EQ(folder.error(), CoreError::locked("Layer 'Outer' is locked. Unlock it to change it."));
  // Outer has no parent, so once its own lock is gone the check of the layer's kind is reached.
  // The two errors together show that locks are checked first.
  shared_layer_mut(doc.root.layers[0]).locked = false;
  EXPECT_EQ(keyframe_for_content(doc, TimelineRef::root(), LayerId{6}, 0, true).error(),
            CoreError::invalid("Layer 'Outer' cannot hold this content."));
}

TEST(EditTargets, EditingMakesOnlyTheTargetPrivate) {
  const Document original = fixture::scene();
  // The clone shares its layers and symbols with the original, so the checks below can tell by
  // pointer what was copied and what was not.
  Document doc = original.clone();
  const auto key = keyframe_for_content(doc, TimelineRef::of(SymbolId{30}), LayerId{31}, 0, false);
  ASSERT_TRUE(key);
  (*key)->label = "edited";
  // The edit went through the returned key, and the original's label is still empty. The key, its
  // layer and the symbol around it must therefore have been separated from the original.
  EXPECT_EQ(original.symbols.at(SymbolId{30})->timeline.layers[0]->keys.at(0)->label, "");
  // These are pointer comparisons: an edit inside symbol S30 must not copy the layers of the main
  // timeline.
  EXPECT_EQ(doc.root.layers, original.root.layers);
  EXPECT_EQ((*key)->elements[0],
            original.symbols.at(SymbolId{30})->timeline.layers[0]->keys.at(0)->elements[0])
      << "elements stay shared until they change";
}

TEST(EditTargets, ElementLookups) {
  ElementList elements{fixture::path(10, 0), fixture::bitmap(11, 40), fixture::instance(12, 30),
                       fixture::raster(13)};
  EXPECT_EQ(element_index(elements, ElementId{12}), 2u);
  EXPECT_EQ(element_index(elements, ElementId{7}).error(),
            CoreError::not_found("element E7 on this frame"));

  // This second owner makes the path shared, so preparing it for editing has to put a copy into
  // the list. Anyone still holding the old element keeps the unedited shape.
  const SharedElement before = elements[0];
  const auto path = path_for_point_edit(elements, ElementId{10});
  ASSERT_TRUE(path);
  EXPECT_NE(elements[0], before) << "a shared path is copied before it is edited";
  EXPECT_EQ(path_for_point_edit(elements, ElementId{11}).error(),
            CoreError::invalid("Point editing needs a shape; this is a bitmap."));
  EXPECT_EQ(path_for_point_edit(elements, ElementId{12}).error(),
            CoreError::invalid("Point editing needs a shape; this is a symbol instance."));
  EXPECT_EQ(path_for_point_edit(elements, ElementId{13}).error(),
            CoreError::invalid("Point editing needs a shape; this is a raster."));
}

SharedElement placed_instance(std::uint64_t id, std::uint64_t symbol, double x) {
  auto element = fixture::instance(id, symbol);
  std::get<SymbolInstance>(element->type).xform.x = x;
  return element;
}

TEST(ElementChecks, NewElements) {
  // S50 "Wheel" places S30 "Ball"; a sound asset A41.
  Document doc = fixture::scene();
  // Wheel (S50) contains Ball (S30). Placing Wheel inside Ball would close a loop, while placing
  // it on the main timeline does not.
  auto wheel = std::make_shared<SymbolDef>();
  wheel->id = SymbolId{50};
  wheel->name = "Wheel";
  auto inside = fixture::layer(51, "Layer 1");
  inside->keys[0] = fixture::key({fixture::instance(52, 30)});
  wheel->timeline.layers.push_back(inside);
  doc.symbols.emplace(wheel->id, wheel);
  // A41 exists but is audio, which gives a different error from A49, which does not exist at all.
  auto sound = std::make_shared<Asset>();
  sound->id = AssetId{41};
  sound->name = "sound";
  sound->kind.type = AssetKind::Audio{48000, 2, 10};
  doc.assets.emplace(sound->id, sound);

  auto bitmap_far = fixture::bitmap(60, 40);
  std::get<BitmapElement>(bitmap_far->type).xform.x = inf;
  auto faded = fixture::bitmap(61, 40);
  std::get<BitmapElement>(faded->type).color.mul[0] = static_cast<float>(nan);
  auto bent = placed_instance(62, 30, 0);
  std::get<SymbolInstance>(bent->type).xform.rot = nan;
  auto big = placed_instance(63, 30, 0);
  // A factor of 20000 is 2000000%, twice the limit of 1000000%, that is, of a factor of 10000.
  std::get<SymbolInstance>(big->type).xform.sx = 20000;
  auto wide = fixture::path(64, 0);
  std::get<VectorPath>(wide->type).stroke->width = inf;

  const TimelineRef root = TimelineRef::root();
  const TimelineRef ball = TimelineRef::of(SymbolId{30});
  struct Case {
    const char* name;
    TimelineRef tl;
    ElementList elements;
    std::optional<CoreError> error;
  };
  // The limits are inclusive: an instance at exactly -1000000 px passes. The infinite bitmap
  // position passes as well, because only instances have their transform checked, while a bitmap's
  // colour effect is checked. In the last row the raster passes, and the faded bitmap is reported
  // because it comes before the shape with the infinite stroke.
  const Case cases[] = {
      {"placing a symbol that holds the edited one",
       ball,
       {placed_instance(70, 50, 0)},
       CoreError::cycle("Cannot place 'Wheel' inside 'Ball': the symbol would contain itself.")},
      {"placing it on the main timeline", root, {placed_instance(70, 50, 0)}, std::nullopt},
      {"missing symbol", root, {placed_instance(70, 99, 0)}, CoreError::not_found("symbol S99")},
      {"instance far out",
       root,
       {placed_instance(70, 30, 2'000'000)},
       CoreError::invalid(
           "The instance of 'Ball' is transformed too far: its position (2000000, 0) is more than "
           "1000000 px from the origin.")},
      {"instance at the limit", root, {placed_instance(70, 30, -1'000'000)}, std::nullopt},
      {"instance not finite",
       root,
       {bent},
       CoreError::invalid("Instance transform must be finite.")},
      {"scaled too far",
       root,
       {big},
       CoreError::invalid(
           "The instance of 'Ball' is transformed too far: its scale (2000000% by 100%) is beyond "
           "1000000%.")},
      {"bitmap transform is not checked", root, {bitmap_far}, std::nullopt},
      {"bitmap colour effect",
       root,
       {faded},
       CoreError::invalid("Colour effect values must be finite numbers.")},
      {"bitmap of a sound",
       root,
       {fixture::bitmap(65, 41)},
       CoreError::invalid("A bitmap element must reference an image asset.")},
      {"bitmap of a missing asset",
       root,
       {fixture::bitmap(65, 49)},
       CoreError::not_found("asset A49")},
      {"shape",
       root,
       {wide},
       CoreError::invalid("Shape values must be finite numbers (its stroke width is not).")},
      {"first failure wins",
       root,
       {fixture::raster(66), faded, wide},
       CoreError::invalid("Colour effect values must be finite numbers.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_new_elements(doc, c.tl, c.elements);
    if (c.error) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.error);
    } else {
      EXPECT_TRUE(checked) << checked.error().display();
    }
  }
}

TEST(ElementChecks, TransformLimitsMayStayButNotGrow) {
  SymbolInstance before;
  // This is twice the limit, as a document might already hold. Given as the earlier state, it
  // allows the instance to stay where it is, although the same position would be refused for a new
  // one.
  before.xform.x = 2'000'000;
  SymbolInstance now = before;
  EXPECT_EQ(check_transform_limits(now, &before), std::nullopt);
  // This adds 0.001 px and is taken as rounding. The next value adds 0.004 px and counts as moving
  // further out. The tolerance lies between the two.
  now.xform.x = 2'000'000 * (1 + 5e-10);
  EXPECT_EQ(check_transform_limits(now, &before), std::nullopt);
  now.xform.x = 2'000'000 * (1 + 2e-9);
  EXPECT_TRUE(check_transform_limits(now, &before).has_value());
  // The sign changes, but the distance drops from 2000000 to 1500000. Still being over the limit
  // is accepted as long as it does not grow.
  now.xform.x = -1'500'000;
  EXPECT_EQ(check_transform_limits(now, &before), std::nullopt) << "shrinking back is allowed";

  SymbolInstance pivoted;
  pivoted.pivot = {0, -3'000'000};
  // Without an earlier state the plain limit applies, as for a new element. The pivot is measured
  // from the symbol's origin, not from that of the stage.
  EXPECT_EQ(
      check_transform_limits(pivoted, nullptr),
      "its transformation point (0, -3000000) is more than 1000000 px from the symbol's origin");
  // Doubles near one million are about 1.2e-10 apart, so this value really is above the limit. It
  // passes because an excess this small is treated as rounding.
  pivoted.pivot = {0, 1'000'000.0000000009};
  EXPECT_EQ(check_transform_limits(pivoted, nullptr), std::nullopt);
}

// Element lists

SharedElement fill_only(std::uint64_t id) {
  // The fixture path comes with a stroke. Removing it and adding a solid fill gives the fill-only
  // kind that the merge test needs.
  auto element = fixture::path(id, 0);
  VectorPath& path = std::get<VectorPath>(element->type);
  path.stroke.reset();
  path.fill = Paint{Paint::Solid{{1, 1, 1, 255}}};
  return element;
}

TEST(ElementLists, MergeDownSplit) {
  auto both = fill_only(12);
  // With both a stroke and a fill, E12 is the one listed shape that must not be merged.
  std::get<VectorPath>(both->type).stroke = StrokeStyle{};
  const ElementList elements{fixture::path(10, 0), fill_only(11), both, fixture::instance(13, 30),
                             fixture::path(14, 1)};
  // The ids are listed out of order, but both results follow the element list, so E11 comes before
  // E14. E10 stays in the rest because it is not listed, E12 because it has both fill and stroke,
  // and E13 because it is an instance.
  const auto split = split_merge_down_elements(
      elements, {ElementId{14}, ElementId{12}, ElementId{11}, ElementId{13}});
  EXPECT_EQ(split.merge, (ElementList{elements[1], elements[4]}));
  EXPECT_EQ(split.rest, (ElementList{elements[0], elements[2], elements[3]}));
  EXPECT_EQ(split_merge_down_elements(elements, {}).rest, elements);
}

TEST(ElementLists, SplitPiecesAndPositions) {
  VectorPath source = std::get<VectorPath>(fixture::path(7, 0)->type);
  std::vector<VectorPath> pieces(3, source);
  // The second piece now holds the same contour twice, so its node ids repeat until the function
  // numbers them again.
  pieces[1].contours.push_back(source.contours[0]);
  // The counter is advanced by the call. The first piece keeps the source's id 7 and the other two
  // take 40 and 41, which leaves 42 as the next free id.
  std::uint64_t ids = 40;
  const ElementList shared = share_split_pieces(pieces, source, ids);
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[0]->id(), ElementId{7});
  EXPECT_EQ(shared[1]->id(), ElementId{40});
  EXPECT_EQ(shared[2]->id(), ElementId{41});
  EXPECT_EQ(ids, 42u);
  const auto& second = std::get<VectorPath>(shared[1]->type);
  EXPECT_EQ(second.contours[0].nodes[0].id, 0u);
  // Nodes are numbered through the whole path and not per contour: with two nodes each, the first
  // contour gets 0 and 1, the second 2 and 3.
  EXPECT_EQ(second.contours[1].nodes[1].id, 3u);

  ElementList five;
  for (std::uint64_t id = 1; id <= 5; ++id) five.push_back(fixture::path(id, 0));
  // The result is the lowest position in the list, whatever the order of the ids. E5 is at index 4
  // and E3 at index 2, so the answer is 2.
  EXPECT_EQ(first_listed_position(five, {ElementId{5}, ElementId{3}}), 2u);
  EXPECT_EQ(first_listed_position(five, {ElementId{9}}), std::nullopt);
}

TEST(ElementLists, SamplesGuidesNamesAndFolders) {
  // The second sample has a NaN in its position and in its pressure, and the position is what gets
  // reported. Each later assignment repairs that sample and breaks a single other field.
  PenSamples samples{{1, 2, 0.5f, 0, 0, 0}, {1, nan, static_cast<float>(nan), 0, 0, 0}};
  EXPECT_EQ(first_bad_sample(samples), "pen sample position");
  samples[1] = {1, 2, 0.5f, static_cast<float>(inf), 0, 0};
  EXPECT_EQ(first_bad_sample(samples), "pen sample tilt");
  samples[1] = {1, 2, 0.5f, 0, 0, nan};
  EXPECT_EQ(first_bad_sample(samples), "pen sample time");
  samples.pop_back();
  EXPECT_EQ(first_bad_sample(samples), std::nullopt);

  // Both ends of the range are allowed. The next check goes half a pixel beyond and shows that the
  // text names the offending guide, not the valid one before it.
  EXPECT_EQ(check_guide_positions(
                {{GuideAxis::Vertical, 1'000'000}, {GuideAxis::Horizontal, -1'000'000}}),
            std::nullopt);
  EXPECT_EQ(
      check_guide_positions({{GuideAxis::Vertical, 12.5}, {GuideAxis::Vertical, 1'000'000.5}}),
      "guide position 1000000.5 is not a number between -1000000 and 1000000 px");
  EXPECT_EQ(check_guide_positions({{GuideAxis::Vertical, nan}}),
            "guide position NaN is not a number between -1000000 and 1000000 px");

  const Document doc = fixture::scene();
  // The id passed in is left out of the search, so a symbol can keep its own name. S31 is no
  // symbol here, so Ball then counts as taken by another.
  EXPECT_FALSE(symbol_name_taken(doc.symbols, "Ball", SymbolId{30})) << "its own name";
  EXPECT_TRUE(symbol_name_taken(doc.symbols, "Ball", SymbolId{31}));
  EXPECT_FALSE(symbol_name_taken(doc.symbols, "ball", SymbolId{31})) << "letter case counts";

  // The texts come out in the order given; the numbers 4 and 0 do not sort them.
  EXPECT_EQ(pair_texts({{4, "open"}, {0, "closed"}}), (std::vector<std::string>{"open", "closed"}));

  std::vector<PathNode> nodes{PathNode{0, {0, 0}, {}, {}, static_cast<float>(nan)}};
  EXPECT_TRUE(nodes_all_finite(nodes)) << "width factors are not looked at";
  // Only the outgoing handle is infinite, while the point and the incoming handle are finite. One
  // bad handle is enough to fail the whole list.
  nodes.push_back(PathNode{1, {0, 0}, {}, {inf, 0}, 1});
  EXPECT_FALSE(nodes_all_finite(nodes));
  EXPECT_TRUE(nodes_all_finite({}));
}

// JSON values

std::string text_of(const json::Value& v) { return json::write(v); }

TEST(PayloadJson, Records) {
  struct Case {
    const char* name;
    json::Value value;
    std::string text;
  };
  StrokeStyle stroke;
  stroke.paint = Paint{Paint::Solid{{255, 0, 0, 128}}};
  StrokeStyle nibbed = stroke;
  nibbed.nib = Nib{2, 0, 0.5};
  BrushSettings brush{4, {0, 0, 0, 255}};
  BrushSettings merged = brush;
  // These flags appear in the JSON only when they are set, so the plain brush above must give text
  // without `as_fill` and `merge`.
  merged.as_fill = merged.merge = true;
  ApplyOutcome full;
  full.created = {AnyId::of(LayerId{5}), AnyId::of(ClipId{6})};
  full.message = "done";
  full.diagnostics = {"a"};
  Paint radial{Paint::Radial{{1, 2}, 3, {GradientStop{0.5f, {0, 0, 0, 255}}}, std::nullopt}};

  // The expected texts fix the format. Keys are in alphabetical order, zero handles (even -0.0)
  // and a node width of 1 are left out, and non-finite numbers become null. Floats are written
  // after widening to double, so 0.1f reads 0.10000000149011612. Alpha is added to a colour only
  // when it is not opaque. A radial paint leaves out its missing optional value, while a polygon
  // writes `star_ratio` as null. The nib row compares a search result, so its text is "true".
  const Case cases[] = {
      {"plain node", json_value(PathNode{3, {1, 2}, {0, -0.0}, {}, 1.0f}),
       R"({"id":3,"p":[1.0,2.0]})"},
      {"node with handles and width", json_value(PathNode{3, {1, 2}, {1, 0}, {0, 2}, 0.5f}),
       R"({"hi":[1.0,0.0],"ho":[0.0,2.0],"id":3,"p":[1.0,2.0],"w":0.5})"},
      {"node with NaN width", json_value(PathNode{3, {1, 2}, {}, {}, static_cast<float>(nan)}),
       R"({"id":3,"p":[1.0,2.0],"w":null})"},
      {"sample with NaN pressure",
       json_value(PenSample{1, 2, static_cast<float>(nan), 0.1f, 0, 16}),
       "[1.0,2.0,null,0.10000000149011612,0.0,16.0]"},
      {"brush", json_value(brush),
       R"({"color":"#000000","fit_tolerance":0.6,"min_width":0.15000000596046448,"pressure_gamma":1.0,)"
       R"("size":4.0,"smoothing":0.30000001192092896,"taper_end":0.0,"taper_start":0.0,"use_pressure":true})"},
      {"brush as fill, merged", json_value(merged),
       R"({"as_fill":true,"color":"#000000","fit_tolerance":0.6,"merge":true,"min_width":0.15000000596046448,)"
       R"("pressure_gamma":1.0,"size":4.0,"smoothing":0.30000001192092896,"taper_end":0.0,"taper_start":0.0,)"
       R"("use_pressure":true})"},
      {"raster brush",
       json_value(RasterBrush{8, 0.5f, 1, 1, {1, 2, 3, 255}, true, true, false, 0.25f}),
       R"({"color":"#010203","erase":true,"flow":1.0,"hardness":0.5,"opacity":1.0,"pressure_flow":false,)"
       R"("pressure_size":true,"size":8.0,"spacing":0.25})"},
      {"stroke without nib", json_value(std::optional<StrokeStyle>(stroke)),
       R"({"cap":"round","join":"round","miter_limit":4.0,"paint":{"color":"#ff000080","kind":"solid"},)"
       R"("taper_end":0.0,"taper_start":0.0,"variable":false,"width":1.0})"},
      {"stroke nib",
       text_of(json_value(std::optional<StrokeStyle>(nibbed)))
               .find(R"("nib":{"a":2.0,"b":0.0,"d":0.5})") != std::string::npos,
       "true"},
      {"no stroke", json_value(std::optional<StrokeStyle>()), "null"},
      {"radial without shape", json_value(radial),
       R"({"center":[1.0,2.0],"kind":"radial","radius":3.0,"stops":[{"color":"#000000","offset":0.5}]})"},
      {"polygon, not a star",
       json_value(ShapeKind{ShapeKind::Polygon{{1, 2}, 3, 5, 0, std::nullopt}}),
       R"({"center":[1.0,2.0],"radius":3.0,"rotation":0.0,"shape":"polygon","sides":5,"star_ratio":null})"},
      {"line", json_value(ShapeKind{ShapeKind::Line{{0, 0}, {1, inf}}}),
       R"({"from":[0.0,0.0],"shape":"line","to":[1.0,null]})"},
      {"rectangle", json_value(ShapeKind{ShapeKind::Rectangle{{0, 1, 2, 3}}}),
       R"({"rect":{"x0":0.0,"x1":2.0,"y0":1.0,"y1":3.0},"shape":"rectangle"})"},
      {"bounds", bounds_json_value(Rect{0, 1, 2, 3}), "[0.0,1.0,2.0,3.0]"},
      {"no bounds", bounds_json_value(std::nullopt), "null"},
      {"affine", json_value(Affine{}), R"({"a":1.0,"b":0.0,"c":0.0,"d":1.0,"tx":0.0,"ty":0.0})"},
      {"tilt", tilt_json_value(std::pair{0.5f, -1.0f}), "[0.5,-1.0]"},
      {"no tilt", tilt_json_value(std::nullopt), "null"},
      {"outcome alone", json_value(ApplyOutcome{}), R"({"created":[]})"},
      {"outcome", json_value(full),
       R"({"created":[{"id":5,"kind":"layer"},{"id":6,"kind":"clip"}],"diagnostics":["a"],"message":"done"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the written text also catches a change in key order, an extra or missing key and a
    // different number format.
    EXPECT_EQ(text_of(c.value), c.text);
  }
}

}  // namespace
}  // namespace kinu::core
