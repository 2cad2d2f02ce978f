// Document, keyframe, element, paint and asset equalities, record copies, and the schema level.
#include "model.hpp"
#include "model_fixture.hpp"
#include "non_finite.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kinu::core {
namespace {

using fixture::as_path;

using kinu::core::test_values::nan;

using fixture::root_layer;
// Gives a keyframe of a root layer for writing. Edits made through it stay in this document, even
// when the record was shared with a copy, which the tests below rely on. The layer needs a key at
// exactly this frame.
Keyframe& root_key(Document& doc, std::uint64_t layer, std::uint32_t frame) {
  return shared_keyframe_mut(root_layer(doc, layer).keys.mut().at(frame));
}

// The copy shares its records with the source, while a second fixture::scene() shares none, so
// equality has to hold by identity and by value alike. One coordinate moved by 1, deep inside a
// single element, is then enough to break both forms.
TEST(DocumentEquality, ACopyEqualsItsSourceUntilOneElementMoves) {
  const Document doc = fixture::scene();
  Document copy = doc.clone();
  EXPECT_TRUE(Document::eq(doc, copy));
  EXPECT_TRUE(Document::eq_saved(doc, copy));
  EXPECT_TRUE(Document::eq_saved(doc, fixture::scene()));  // nothing shared at all

  as_path(shared_element_mut(root_key(copy, 1, 5).elements[0])).contours[0].nodes[1].p.x += 1;
  EXPECT_FALSE(Document::eq(doc, copy));
  EXPECT_FALSE(Document::eq_saved(doc, copy));
}

// Each row changes one thing in a fresh build; both equalities must see it.
TEST(DocumentEquality, EveryComparedFieldCounts) {
  // The change gets a document that still shares its records with the original, so it has to go
  // through the shared_..._mut helpers or replace a pointer. Writing straight into a shared record
  // would change both documents, and the row would fail because they are still equal.
  struct Case {
    const char* name;
    std::function<void(Document&)> change;
  };
  const Case cases[] = {
      {"name", [](Document& d) { d.name += "x"; }},
      {"next id", [](Document& d) { ++d.next_id; }},
      {"width", [](Document& d) { d.stage.width = 641; }},
      {"background alpha", [](Document& d) { d.stage.background.a = 254; }},
      {"fps 48/2",
       [](Document& d) {
         d.stage.fps = {48, 2};
       }},
      {"guide axis",
       [](Document& d) {
         // The scene starts without guides, so this row compares an empty list with a list of one.
         d.stage.guides = {{GuideAxis::Vertical, 0}};
       }},
      {"layer order", [](Document& d) { std::swap(d.root.layers[0], d.root.layers[1]); }},
      {"layer colour", [](Document& d) { root_layer(d, 1).color.r = 9; }},
      {"layer parent", [](Document& d) { root_layer(d, 2).parent = LayerId{1}; }},
      {"clip gain", [](Document& d) { root_layer(d, 3).clips[0].gain_db = -1; }},
      {"key frame",
       [](Document& d) {
         // The same keyframe record moves from frame 5 to frame 6, so the frame number is the one
         // thing that differs. Comparing records without their frames would miss it.
         auto& keys = root_layer(d, 1).keys;
         keys[6] = keys.at(5);
         keys.erase(5);
       }},
      {"sample time",
       [](Document& d) {
         auto& p = as_path(shared_element_mut(root_key(d, 1, 0).elements[0]));
         shared_mut(p.samples)[0].t_ms = 1;
       }},
      {"samples dropped",
       [](Document& d) {
         as_path(shared_element_mut(root_key(d, 1, 0).elements[0])).samples = nullptr;
       }},
      {"node width",
       [](Document& d) {
         as_path(shared_element_mut(root_key(d, 1, 0).elements[0])).contours[0].nodes[0].w = 2;
       }},
      {"stroke nib",
       [](Document& d) {
         as_path(shared_element_mut(root_key(d, 1, 0).elements[0])).stroke->nib = Nib{};
       }},
      {"fill rule",
       [](Document& d) {
         as_path(shared_element_mut(root_key(d, 1, 0).elements[0])).fill_rule = FillRule::EvenOdd;
       }},
      {"element kind",
       [](Document& d) { root_key(d, 1, 0).elements[0] = fixture::bitmap(10, 40); }},
      {"tile bytes",
       [](Document& d) {
         auto& raw = std::get<Raw>(shared_element_mut(root_key(d, 2, 0).elements[0]).type);
         shared_tile_mut(raw.tiles.at({0, 0}))[5] = 1;
       }},
      {"symbol folder", [](Document& d) { (*d.symbol_mut(SymbolId{30}))->folder = "Props"; }},
      {"symbol key",
       [](Document& d) {
         // Each level on the way down, symbol, layer, keyframe and element, is made writable in
         // turn. Leaving one out would write into a record that the original document still holds.
         auto& layers = (*d.symbol_mut(SymbolId{30}))->timeline.layers;
         auto& bmp = std::get<BitmapElement>(
             shared_element_mut(
                 shared_keyframe_mut((*find_layer_mut(layers, LayerId{31}))->keys.mut().at(0))
                     .elements[0])
                 .type);
         bmp.blend = BlendMode::Screen;
       }},
      {"asset name", [](Document& d) { shared_mut(d.assets.at(AssetId{40})).name = "other"; }},
      {"asset content",
       [](Document& d) {
         shared_mut(d.assets.at(AssetId{40})).content = std::make_shared<Bytes>(Bytes{1, 2, 4});
       }},
      {"asset content absent",
       [](Document& d) { shared_mut(d.assets.at(AssetId{40})).content = nullptr; }},
      {"asset kind",
       [](Document& d) {
         shared_mut(d.assets.at(AssetId{40})).kind.type = AssetKind::Bitmap{2, 3};
       }},
      {"one more symbol",
       [](Document& d) { d.symbols.emplace(SymbolId{50}, std::make_shared<SymbolDef>()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three comparisons follow: the fast one and the saved-file one against a source that still
    // shares the untouched records, then the saved-file one against a fresh scene that shares
    // nothing.
    const Document before = fixture::scene();
    Document after = before;
    c.change(after);
    EXPECT_FALSE(Document::eq(before, after));
    EXPECT_FALSE(Document::eq_saved(before, after));
    EXPECT_FALSE(Document::eq_saved(fixture::scene(), after));
  }
}

// The stored schema number may differ between documents with the same content, so neither equality
// looks at it.
TEST(DocumentEquality, SchemaIsNotCompared) {
  const Document a = fixture::scene();
  Document b = fixture::scene();
  b.schema = 3;
  EXPECT_TRUE(Document::eq(a, b));
  EXPECT_TRUE(Document::eq_saved(a, b));
}

// Guides lie in the document itself and not behind a shared pointer, so even the fast form reads
// them, and NaN compares unequal to itself.
TEST(DocumentEquality, ANaNGuideEqualsNothing) {
  Document doc = fixture::scene();
  doc.stage.guides.push_back({GuideAxis::Horizontal, nan});
  const Document copy = doc;
  EXPECT_FALSE(Document::eq(doc, copy));
  EXPECT_FALSE(Document::eq_saved(doc, copy));
}

// Numbers compare as numbers, not as bytes: -0.0 and 0.0 have different bits but are equal. The
// two scenes are built apart, so the node inside the element is really read and not passed over as
// shared.
TEST(DocumentEquality, NegativeZeroEqualsZero) {
  Document a = fixture::scene();
  Document b = fixture::scene();
  a.stage.guides.push_back({GuideAxis::Horizontal, 0.0});
  b.stage.guides.push_back({GuideAxis::Horizontal, -0.0});
  as_path(shared_element_mut(root_key(b, 1, 0).elements[0])).contours[0].nodes[0].p.x = -0.0;
  EXPECT_TRUE(Document::eq(a, b));
  EXPECT_TRUE(Document::eq_saved(a, b));
}

// The fast equality never looks inside a record both documents share: a NaN hidden in a shared
// key is still "equal" to itself there, while the saved-file equality reads it and differs.
TEST(DocumentEquality, FastEqualityTrustsSharedRecords) {
  // The NaNs are planted before the copy is made, so both documents hold the same records. They
  // sit at three depths: in a key's own camera, in a path inside another key, and in a key of a
  // symbol.
  Document doc = fixture::scene();
  root_key(doc, 1, 5).camera = CameraState{0, 0, nan, 0};
  as_path(shared_element_mut(root_key(doc, 1, 0).elements[0])).contours[0].nodes[0].hi.x = nan;
  shared_mut(doc.symbols.at(SymbolId{30})).timeline.layers[0]->keys.at(0)->camera =
      CameraState{nan, 0, 1, 0};
  Document copy = doc;
  EXPECT_TRUE(Document::eq(doc, copy));
  EXPECT_FALSE(Document::eq_saved(doc, copy));

  // A copied layer is read, but its shared keys are still trusted.
  root_layer(copy, 1).name = doc.root.layers[0]->name;
  EXPECT_NE(doc.root.layers[0], copy.root.layers[0]);
  EXPECT_TRUE(Document::eq(doc, copy));
  // A copied key is read; its shared elements are trusted.
  root_key(copy, 1, 0).label = "";
  EXPECT_TRUE(Document::eq(doc, copy));
}

// Both maps have the same size and hold the very same symbol record under different ids, so the
// key alone can tell them apart. symbols_differ and assets_differ answer in the opposite sense to
// the eq_saved functions.
TEST(DocumentEquality, SymbolMapsWithDifferentKeysDiffer) {
  Document a = fixture::scene();
  Document b = fixture::scene();
  const auto extra = std::make_shared<SymbolDef>();
  a.symbols.emplace(SymbolId{50}, extra);
  b.symbols.emplace(SymbolId{51}, extra);
  EXPECT_FALSE(Document::eq(a, b));
  EXPECT_FALSE(Document::eq_saved(a, b));
  EXPECT_TRUE(symbols_differ(a.symbols, b.symbols));
  EXPECT_FALSE(symbols_eq_saved(a.symbols, b.symbols));
  b.symbols.erase(SymbolId{51});
  b.symbols.emplace(SymbolId{50}, extra);
  EXPECT_FALSE(symbols_differ(a.symbols, b.symbols));
  EXPECT_TRUE(symbols_eq_saved(a.symbols, b.symbols));
  EXPECT_FALSE(assets_differ(a.assets, b.assets));
  EXPECT_TRUE(assets_eq_saved(a.assets, b.assets));
}

TEST(KeyframeEquality, Cases) {
  // Builds the whole keyframe anew for each row, with its own element and motion path. Nothing is
  // shared with base, so a change made through k.motion can't reach it, and rows expected to be
  // equal have to be equal by value.
  const auto with = [](std::function<void(Keyframe&)> change) {
    Keyframe k;
    k.elements = {fixture::path(1, 0)};
    k.tween = Tween{TweenKind::Classic, Ease{Ease::Bezier{0.1f, 0.2f, 0.3f, 0.4f}},
                    RotateMode{RotateMode::Cw{2}}};
    k.label = "walk";
    k.camera = CameraState{1, 2, 1, 0};
    k.motion = std::make_shared<MotionPath>(
        MotionPath{Contour{{PathNode{0, {0, 0}, {}, {}, 1}}, false}, false});
    change(k);
    return k;
  };
  const Keyframe base = with([](Keyframe&) {});
  struct Case {
    const char* name;
    std::function<void(Keyframe&)> change;
    bool equal;
  };
  const Case cases[] = {
      {"same values", [](Keyframe&) {}, true},
      {"label case", [](Keyframe& k) { k.label = "Walk"; }, false},
      {"cw turns", [](Keyframe& k) { k.tween->rotate.mode = RotateMode::Cw{3}; }, false},
      {"ccw instead of cw", [](Keyframe& k) { k.tween->rotate.mode = RotateMode::Ccw{2}; }, false},
      {"bezier y2",
       [](Keyframe& k) {
         k.tween->ease.type = Ease::Bezier{0.1f, 0.2f, 0.3f, 0.5f};
       },
       false},
      {"ease kind", [](Keyframe& k) { k.tween->ease.type = Ease::Classic{0}; }, false},
      {"no tween", [](Keyframe& k) { k.tween.reset(); }, false},
      {"camera rot -0 vs 0", [](Keyframe& k) { k.camera->rot = -0.0; }, true},
      {"camera absent", [](Keyframe& k) { k.camera.reset(); }, false},
      {"motion orient", [](Keyframe& k) { k.motion->orient = true; }, false},
      {"motion absent", [](Keyframe& k) { k.motion = nullptr; }, false},
      {"elements by value", [](Keyframe& k) { k.elements = {fixture::path(1, 0)}; }, true},
      {"element moved", [](Keyframe& k) { k.elements = {fixture::path(1, 1)}; }, false},
      {"one more element", [](Keyframe& k) { k.elements.push_back(fixture::path(2, 0)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The change runs last, after the fields are filled in, so a row may reset a field or replace
    // it.
    EXPECT_EQ(Keyframe::eq(base, with(c.change)), c.equal);
  }

  // Without turns to compare, none and auto rotations are equal as such.
  Keyframe none_a, none_b;
  none_a.tween = Tween{};
  none_b.tween = Tween{};
  EXPECT_TRUE(Keyframe::eq(none_a, none_b));
  // Auto carries no turn count either, yet it differs from the rotation of a default Tween: the
  // mode itself is compared.
  none_b.tween->rotate.mode = RotateMode::Auto{};
  EXPECT_FALSE(Keyframe::eq(none_a, none_b));

  // A NaN zoom makes a key unequal even to itself; a shared motion path is still read.
  Keyframe odd = base.clone();
  odd.camera->zoom = nan;
  // Comparing a key with itself would pass at once if the function first checked for the same
  // object. It doesn't, so the NaN is found.
  EXPECT_FALSE(Keyframe::eq(odd, odd));
  Keyframe bent = base.clone();
  // The motion path is copied before the write, so that the NaN goes into this keyframe's path and
  // not into the one base points to.
  bent.motion = std::make_shared<MotionPath>(*base.motion);
  bent.motion->contour.nodes[0].p.x = nan;
  EXPECT_FALSE(Keyframe::eq(bent, bent));
}

TEST(ElementEquality, RasterTilesCompareByCoordinatesAndBytes) {
  // Each call makes a new tile, so equal results have to come from the coordinates and the bytes,
  // not from a shared pointer. The rows vary one of the two at a time, and the last one sets a
  // raster against a path.
  const auto raw_at = [](TileKey key, std::uint8_t value) {
    Raw raw;
    raw.id = ElementId{1};
    auto tile = std::make_shared<Tile>();
    (*tile)[100] = value;
    raw.tiles.emplace(key, tile);
    return Element{raw};
  };
  EXPECT_TRUE(Element::eq(raw_at({0, 0}, 5), raw_at({0, 0}, 5)));
  EXPECT_FALSE(Element::eq(raw_at({0, 0}, 5), raw_at({0, 1}, 5)));
  EXPECT_FALSE(Element::eq(raw_at({0, 0}, 5), raw_at({0, 0}, 6)));
  EXPECT_FALSE(Element::eq(raw_at({0, 0}, 5), *fixture::path(1, 0)));

  EXPECT_TRUE(elements_eq({fixture::path(1, 0), fixture::instance(2, 3)},
                          {fixture::path(1, 0), fixture::instance(2, 3)}));
  // The shorter list is a prefix of the longer one, so comparing pairs without the lengths would
  // call them equal.
  EXPECT_FALSE(elements_eq({fixture::path(1, 0)}, {fixture::path(1, 0), fixture::instance(2, 3)}));
}

TEST(AssetEquality, ContentBytesCount) {
  // The content is passed in as a pointer, so the rows can give two assets the same bytes object,
  // equal bytes in two objects, or none. An absent content differs from one that is present but
  // empty, while two absent ones are equal.
  const auto asset = [](SharedBytes content) {
    Asset a;
    a.id = AssetId{1};
    a.name = "clip";
    a.kind.type = AssetKind::Audio{48000, 2, 100};
    a.content = std::move(content);
    return a;
  };
  const auto shared = std::make_shared<Bytes>(Bytes{1, 2});
  EXPECT_TRUE(Asset::eq(asset(shared), asset(shared)));
  EXPECT_TRUE(Asset::eq(asset(std::make_shared<Bytes>(Bytes{1, 2})), asset(shared)));
  EXPECT_FALSE(Asset::eq(asset(std::make_shared<Bytes>(Bytes{1, 3})), asset(shared)));
  EXPECT_FALSE(Asset::eq(asset(nullptr), asset(std::make_shared<Bytes>())));
  EXPECT_TRUE(Asset::eq(asset(nullptr), asset(nullptr)));
  EXPECT_FALSE(AssetKind::eq(AssetKind{AssetKind::Audio{48000, 2, 100}},
                             AssetKind{AssetKind::Audio{48000, 1, 100}}));
  EXPECT_FALSE(AssetKind::eq(AssetKind{AssetKind::Bitmap{}}, AssetKind{AssetKind::Audio{}}));
}

// Both lists point to one layer whose key holds a NaN. layers_eq accepts the shared pointer and
// never sees it, while layer_records_eq reads the contents and so finds the layer unequal to
// itself.
TEST(LayerEquality, SharedLayersAreTrustedOnlyByTheFastForm) {
  const auto layer = fixture::layer(1, "A");
  layer->keys.at(0)->label = "x";
  layer->keys.at(0)->camera = CameraState{nan, 0, 1, 0};
  const LayerList a = {layer};
  const LayerList b = {layer};
  EXPECT_TRUE(layers_eq(a, b));
  EXPECT_FALSE(layer_records_eq(a, b));
  EXPECT_FALSE(layers_eq(a, {}));
}

// The level comes from what the document holds at the moment of the call: it rises to 2 with a
// guide and falls back to 1 when the guide is removed. Each part clears what it added, so that the
// next one starts from level 1.
TEST(SchemaLevel, FollowsTheFeaturesInUse) {
  Document doc = Document::create("s", 100, 100, 24, 1);
  EXPECT_EQ(doc.required_schema(), 1u);
  doc.stage.guides.push_back({GuideAxis::Vertical, 10});
  EXPECT_EQ(doc.required_schema(), 2u);
  doc.stage.guides.clear();
  EXPECT_EQ(doc.required_schema(), 1u);

  // Looks the keyframe up again on each call, so that no reference is kept across edits to the
  // document.
  const auto key = [&doc]() -> Keyframe& { return root_key(doc, 1, 0); };
  auto blended = fixture::instance(5, 9);
  std::get<SymbolInstance>(blended->type).blend = BlendMode::Multiply;
  key().elements.push_back(blended);
  EXPECT_TRUE(uses_blend_modes(doc));
  EXPECT_EQ(doc.required_schema(), 2u);
  key().elements.clear();

  auto radial = fixture::path(6, 0);
  as_path(*radial).fill = Paint{Paint::Radial{{0, 0}, 5, {}, std::nullopt}};
  key().elements.push_back(radial);
  EXPECT_EQ(doc.required_schema(), 1u);  // a plain radial gradient is old enough
  // The element list holds this same element through its shared pointer, so changing it here
  // changes the document. The added shape alone lifts the level from 1 to 3.
  as_path(*radial).fill = Paint{Paint::Radial{{0, 0}, 5, {}, Nib{2, 0, 0.5}}};
  EXPECT_EQ(doc.required_schema(), 3u);
  key().elements.clear();

  // A nib inside a symbol that nothing places still counts.
  auto unplaced = std::make_shared<SymbolDef>();
  unplaced->id = SymbolId{7};
  auto inside = fixture::layer(8, "Layer 1");
  auto nibbed = fixture::path(9, 0);
  // A default nib is enough: what counts is that one is present, not its numbers.
  as_path(*nibbed).stroke->nib = Nib{};
  inside->keys.at(0)->elements.push_back(nibbed);
  unplaced->timeline.layers.push_back(inside);
  doc.symbols.emplace(unplaced->id, unplaced);
  EXPECT_TRUE(uses_transformed_nib_or_radial(doc));
  EXPECT_EQ(doc.required_schema(), 3u);
}

TEST(ElementEquality, PathAndInstanceCases) {
  struct Case {
    const char* name;
    std::function<void(Element&)> change;
    bool equal;
  };
  // The base path has a stroke, pen samples and no fill, so these rows can take a part away or add
  // one. Samples that are absent and samples that are empty are separate rows, and each differs
  // from the filled list of the base.
  const std::vector<Case> path_cases = {
      {"exact copy", [](Element&) {}, true},
      {"node x -0 against +0", [](Element& e) { as_path(e).contours[0].nodes[0].p.x = -0.0; },
       true},
      {"NaN coordinate", [](Element& e) { as_path(e).contours[0].nodes[0].p.y = nan; }, false},
      {"node id", [](Element& e) { as_path(e).contours[0].nodes[1].id = 7; }, false},
      {"closed flag", [](Element& e) { as_path(e).contours[0].closed = true; }, false},
      {"stroke absent", [](Element& e) { as_path(e).stroke.reset(); }, false},
      {"stroke taper", [](Element& e) { as_path(e).stroke->taper_end = 0.5f; }, false},
      {"fill present",
       [](Element& e) {
         as_path(e).fill = Paint{Paint::Solid{{1, 2, 3, 255}}};
       },
       false},
      {"samples absent", [](Element& e) { as_path(e).samples = nullptr; }, false},
      {"samples empty", [](Element& e) { as_path(e).samples = std::make_shared<PenSamples>(); },
       false},
      {"sample tilt",
       [](Element& e) {
         // The sample list is replaced by a copy before the write, so the new tilt belongs to this
         // element alone.
         auto& s = as_path(e).samples;
         s = std::make_shared<PenSamples>(*s);
         (*s)[0].tilt_y = 0.25f;
       },
       false},
  };
  for (const Case& c : path_cases) {
    SCOPED_TRACE(c.name);
    const auto base = fixture::path(1, 0);
    Element changed = *fixture::path(1, 0);
    c.change(changed);
    // Both orders are checked because a part present on one side only, such as a stroke, has to be
    // noticed from either side.
    EXPECT_EQ(Element::eq(*base, changed), c.equal);
    EXPECT_EQ(Element::eq(changed, *base), c.equal);
  }

  // A path without a stroke and the same path with a stroke of width 0 differ.
  Element bare = *fixture::path(1, 0);
  as_path(bare).stroke.reset();
  Element thin = *fixture::path(1, 0);
  as_path(thin).stroke->width = 0.0;
  EXPECT_FALSE(Element::eq(bare, thin));

  // A NaN makes a path unequal even to an exact copy of itself.
  Element odd = *fixture::path(1, 0);
  as_path(odd).contours[0].nodes[1].ho.x = nan;
  const Element odd_copy = odd;
  // The copy is made after the NaN was set, so the two paths hold the same bits and still compare
  // unequal.
  EXPECT_FALSE(Element::eq(odd, odd_copy));

  const std::vector<Case> instance_cases = {
      {"same values", [](Element&) {}, true},
      {"name", [](Element& e) { std::get<SymbolInstance>(e.type).name = "wheel"; }, false},
      {"skew y", [](Element& e) { std::get<SymbolInstance>(e.type).xform.sky = 1.0; }, false},
      {"colour offset", [](Element& e) { std::get<SymbolInstance>(e.type).color.add[2] = 0.5f; },
       false},
      {"first frame", [](Element& e) { std::get<SymbolInstance>(e.type).first_frame = 3; }, false},
      {"loop mode",
       [](Element& e) { std::get<SymbolInstance>(e.type).loop_mode = LoopMode::PlayOnce; }, false},
  };
  for (const Case& c : instance_cases) {
    SCOPED_TRACE(c.name);
    // Both sides are built anew from the same arguments, so the "same values" row holds by value
    // and the others differ in one field of the instance.
    Element changed = *fixture::instance(2, 30);
    c.change(changed);
    EXPECT_EQ(Element::eq(*fixture::instance(2, 30), changed), c.equal);
  }
}

// The same two tiles go in with their order reversed, so the result must not depend on how the
// maps were filled. tile_of makes a new tile each time, which forces a comparison of bytes.
TEST(ElementEquality, RasterTileMapsBuiltInAnotherOrderAreEqual) {
  const auto tile_of = [](std::uint8_t v) {
    auto t = std::make_shared<Tile>();
    (*t)[7] = v;
    return t;
  };
  Raw a;
  a.id = ElementId{5};
  a.tiles.emplace(TileKey{0, 0}, tile_of(1));
  a.tiles.emplace(TileKey{1, 0}, tile_of(2));
  Raw b;
  b.id = ElementId{5};
  b.tiles.emplace(TileKey{1, 0}, tile_of(2));
  b.tiles.emplace(TileKey{0, 0}, tile_of(1));
  EXPECT_TRUE(Element::eq(Element{a}, Element{b}));
  (*b.tiles.at(TileKey{1, 0}))[tile_bytes - 1] = 9;
  // The write above hit the last byte of one tile, index tile_bytes - 1, so a comparison that
  // stopped short of the full tile would miss it.
  EXPECT_FALSE(Element::eq(Element{a}, Element{b}));
}

TEST(PaintEquality, Cases) {
  // This gradient without a shape is the base for the variants below. Each is a copy with one
  // difference, so a row fails for that one reason.
  const Paint::Radial radial{
      {1, 2}, 5.0, {{0.0f, {1, 2, 3, 255}}, {1.0f, {4, 5, 6, 255}}}, std::nullopt};
  struct Case {
    const char* name;
    Paint a;
    Paint b;
    bool equal;
  };
  Paint::Radial shaped = radial;
  shaped.shape = Nib{2.0, 0.0, 0.5};
  Paint::Radial shaped_other = shaped;
  shaped_other.shape->b = 0.1;
  Paint::Radial moved_stop = radial;
  moved_stop.stops[1].offset = 0.5f;
  // Leaves one stop out of two, the same as the first stop of the base, so the count has to be
  // compared as well as the stops.
  Paint::Radial fewer_stops = radial;
  fewer_stops.stops.pop_back();
  const std::vector<Case> cases = {
      {"solid same", {Paint::Solid{{1, 2, 3, 4}}}, {Paint::Solid{{1, 2, 3, 4}}}, true},
      {"solid alpha", {Paint::Solid{{1, 2, 3, 4}}}, {Paint::Solid{{1, 2, 3, 5}}}, false},
      {"linear end",
       {Paint::Linear{{0, 0}, {1, 0}, {}}},
       {Paint::Linear{{0, 0}, {1, 1}, {}}},
       false},
      {"linear against radial", {Paint::Linear{{0, 0}, {1, 0}, {}}}, {Paint::Radial{}}, false},
      {"radial same", {radial}, {radial}, true},
      {"radial shape absent on one side", {radial}, {shaped}, false},
      {"radial shape numbers", {shaped}, {shaped_other}, false},
      {"stop offset", {radial}, {moved_stop}, false},
      {"stop count", {radial}, {fewer_stops}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

TEST(RecordCopies, CopiesOwnTheirFieldsAndShareTheCountedParts) {
  // A path: nodes copied, samples shared.
  const auto source = fixture::path(1, 0);
  // The contours and the stroke belong to the copy, so the writes below must not show in the
  // source. The samples are held by pointer, and get() is compared to prove that it is the same
  // object and not merely an equal one.
  VectorPath copy = as_path(*source).clone();
  copy.contours[0].nodes[0].p.x = 99.0;
  copy.stroke->paint = Paint{Paint::Solid{{9, 9, 9, 255}}};
  EXPECT_EQ(as_path(*source).contours[0].nodes[0].p.x, 0.0);
  EXPECT_EQ(as_path(*source).stroke->paint, (Paint{Paint::Solid{{10, 20, 30, 255}}}));
  EXPECT_EQ(copy.samples.get(), as_path(*source).samples.get());

  // A layer shares its keyframes; a symbol its layers; a document its layers, symbols and assets.
  const Document doc = fixture::scene();
  const Layer& ink = *doc.root.layers[0];
  Layer ink_copy = ink.clone();
  ink_copy.name = "Other";
  // Removing a key from the copy must leave both keys of the source in place: the map of keys is
  // the copy's own, while the keyframe it still holds at 0 is the shared record.
  ink_copy.keys.erase(5);
  EXPECT_EQ(ink.name, "Ink");
  EXPECT_EQ(ink.keys.size(), 2u);
  EXPECT_EQ(ink_copy.keys.at(0).get(), ink.keys.at(0).get());

  const SymbolDef& ball = *doc.symbols.at(SymbolId{30});
  SymbolDef ball_copy = ball.clone();
  ball_copy.name = "Wheel";
  EXPECT_EQ(ball.name, "Ball");
  EXPECT_EQ(ball_copy.timeline.layers[0].get(), ball.timeline.layers[0].get());

  Document doc_copy = doc.clone();
  // The guides and the name are held by value, so the copy can be edited without touching the
  // source. The checks after that compare pointers, because cloning a document must not duplicate
  // its layers, symbols or assets.
  doc_copy.stage.guides.push_back({GuideAxis::Vertical, 4.0});
  doc_copy.name = "Copy";
  EXPECT_TRUE(doc.stage.guides.empty());
  EXPECT_EQ(doc.name, "Scene");
  for (std::size_t i = 0; i < doc.root.layers.size(); ++i)
    EXPECT_EQ(doc_copy.root.layers[i].get(), doc.root.layers[i].get());
  EXPECT_EQ(doc_copy.symbols.at(SymbolId{30}).get(), doc.symbols.at(SymbolId{30}).get());
  EXPECT_EQ(doc_copy.assets.at(AssetId{40}).get(), doc.assets.at(AssetId{40}).get());
}

}  // namespace
}  // namespace kinu::core
