// Records, sharing, queries, derived names, raster pixels and collection helpers.
#include "model.hpp"
#include "model_fixture.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core {
namespace {

using fixture::as_path;

using kinu::core::test_values::nan;

using fixture::root_layer;

// create takes the name, the stage size and the frame rate as a fraction. Layer 1 uses the first
// id, which is why next_id starts at 2; handing out 1 again would give two records the same id.
TEST(DocumentRecords, NewDocumentHasOneEmptyDefaultLayer) {
  const Document doc = Document::create("Untitled 1", 1920, 1080, 24, 1);
  EXPECT_EQ(doc.schema, 1u);
  EXPECT_EQ(doc.name, "Untitled 1");
  EXPECT_EQ(doc.next_id, 2u);
  EXPECT_EQ(doc.stage.width, 1920u);
  EXPECT_EQ(doc.stage.height, 1080u);
  EXPECT_EQ(doc.stage.background, (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(doc.stage.fps, (Fps{24, 1}));
  EXPECT_TRUE(doc.stage.guides.empty());
  EXPECT_TRUE(doc.symbols.empty());
  EXPECT_TRUE(doc.assets.empty());
  ASSERT_EQ(doc.root.layers.size(), 1u);
  const Layer& layer = *doc.root.layers[0];
  EXPECT_EQ(layer.id, LayerId{1});
  EXPECT_EQ(layer.name, "Layer 1");
  EXPECT_EQ(layer.color, (Rgba8{79, 143, 255, 255}));
  EXPECT_EQ(layer.length, 1u);
  ASSERT_EQ(layer.keys.size(), 1u);
  const Keyframe& key = *layer.keys.at(0);
  // The key at frame 0 equals a default keyframe: no elements, no label, no tween. It lets a new
  // document be drawn on without first adding a key.
  EXPECT_TRUE(Keyframe::eq(key, Keyframe{}));
  EXPECT_TRUE(layer.visible);
  EXPECT_FALSE(layer.parent.has_value());
}

// Normal, raster and camera layers get an empty key at frame 0 and keep the length asked for.
// Audio and folder layers hold no keys, so their length becomes 0 whatever was passed. A length of
// 0 also means no key, since there is no frame for it to stand on.
TEST(DocumentRecords, NewLayerGetsAKeyOnlyWhenItCanHoldOne) {
  struct Case {
    const char* name;
    LayerKind kind;
    std::uint32_t length;
    std::size_t keys;
    std::uint32_t length_after;
  };
  const Case cases[] = {
      {"normal 5", LayerKind::Normal, 5, 1, 5}, {"normal 0", LayerKind::Normal, 0, 0, 0},
      {"audio 5", LayerKind::Audio, 5, 0, 0},   {"folder 5", LayerKind::Folder, 5, 0, 0},
      {"raster 3", LayerKind::Raster, 3, 1, 3}, {"camera 2", LayerKind::Camera, 2, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Layer layer = Layer::create(LayerId{7}, "L", c.kind, {1, 2, 3, 4}, c.length);
    EXPECT_EQ(layer.keys.size(), c.keys);
    EXPECT_EQ(layer.length, c.length_after);
    // Frame 0 is looked up only in rows that expect a key; for the others the size check has
    // already shown the map to be empty.
    if (c.keys == 1) {
      EXPECT_TRUE(layer.keys.contains(0));
    }
    EXPECT_TRUE(layer.visible);
    EXPECT_EQ(layer.role, LayerRole::Normal);
  }
}

// The transform's x and y say where the pivot ends up, not how far the element moves. With pivot
// (7, -3) and position (30, 40) the unrotated matrix must shift by (23, 43), and the pivot itself
// has to land on (30, 40) under any rotation, scale or skew.
TEST(DocumentRecords, XformPlacesThePivotOnItsPosition) {
  struct Case {
    const char* name;
    Xform xform;
    Pt pivot;
  };
  const Case cases[] = {
      {"position only", Xform{30, 40}, {0, 0}},
      {"position only, pivot", Xform{30, 40}, {7, -3}},
      {"rotated scaled skewed", Xform{30, 40, 2, 0.5, 33, 10, -5}, {7, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Affine m = xform_matrix_about_pivot(c.xform, c.pivot);
    const Pt landed = m.apply(c.pivot);
    EXPECT_NEAR(landed.x, c.xform.x, 1e-9);
    EXPECT_NEAR(landed.y, c.xform.y, 1e-9);
  }
  // With the pivot at the origin and no rotation the matrix is a plain shift, so it is compared
  // exactly and not within a tolerance.
  const Affine plain = xform_matrix_about_pivot(Xform{30, 40}, {0, 0});
  EXPECT_EQ(plain, (Affine{1, 0, -0.0, 1, 30, 40}));
}

// Tiles are 256 pixels square with 4 bytes a pixel. Negative coordinates round down, so (-1, -1)
// is the last pixel of tile (-1, -1), at (255 * 256 + 255) * 4 = 262140. Pixel (256, 1) is column
// 0, row 1 of its tile, one row of 256 * 4 = 1024 bytes in.
TEST(DocumentRecords, RasterPixelAddressing) {
  EXPECT_EQ(tile_key_of(-1, -1), (TileKey{-1, -1}));
  EXPECT_EQ(tile_offset_of(-1, -1), 262140u);
  EXPECT_EQ(tile_key_of(256, 255), (TileKey{1, 0}));
  EXPECT_EQ(tile_offset_of(256, 1), 1024u);
}

// Sharing

// Each row edits a copy at one level; the original must still equal a fresh build of itself,
// and the parts the edit did not reach must still be shared by the two documents.
TEST(Sharing, EditingACopyLeavesTheOriginalUntouchedAtEveryLevel) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
  };
  const Case cases[] = {
      {"layer", [](Document& d) { root_layer(d, 1).name = "Renamed"; }},
      {"keyframe",
       [](Document& d) {
         // Every level on the way down has its own step that makes the record unshared: the layer,
         // the key map through mut, then the keyframe. Leaving one out would write into a record
         // the original still holds.
         shared_keyframe_mut(root_layer(d, 1).keys.mut().at(5)).label = "changed";
       }},
      {"element",
       [](Document& d) {
         Keyframe& k = shared_keyframe_mut(root_layer(d, 1).keys.mut().at(0));
         as_path(shared_element_mut(k.elements[1])).contours[0].nodes[0].p.x += 1;
       }},
      {"samples",
       [](Document& d) {
         Keyframe& k = shared_keyframe_mut(root_layer(d, 1).keys.mut().at(0));
         VectorPath& p = as_path(shared_element_mut(k.elements[0]));
         // The samples sit behind a shared pointer of their own inside the path, so an unshared
         // path is not enough and they need a step of their own.
         shared_mut(p.samples)[1].pressure = 0.1f;
       }},
      {"tile",
       [](Document& d) {
         Keyframe& k = shared_keyframe_mut(root_layer(d, 2).keys.mut().at(0));
         Raw& raw = std::get<Raw>(shared_element_mut(k.elements[0]).type);
         // Raster pixels are shared tile by tile; the byte set here is the first of pixel (3, 3)
         // in tile (0, 0).
         shared_tile_mut(raw.tiles.at({0, 0}))[tile_offset_of(3, 3)] = 9;
       }},
      {"symbol", [](Document& d) { (*d.symbol_mut(SymbolId{30}))->name = "Hoop"; }},
      {"symbol layer",
       [](Document& d) {
         // The first star unwraps the result of the lookup, the second follows the pointer inside
         // it. Symbol 30 is known to be in the scene, so the result holds a value.
         SymbolDef& s = **d.symbol_mut(SymbolId{30});
         (*find_layer_mut(s.timeline.layers, LayerId{31}))->locked = true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document original = fixture::scene();
    Document copy = original;
    c.edit(copy);

    // The original is compared with a newly built scene and not with the copy, because an edit
    // that leaked through a shared record would change both documents alike.
    EXPECT_TRUE(Document::eq_saved(original, fixture::scene()));
    EXPECT_FALSE(Document::eq(original, copy));
    EXPECT_FALSE(Document::eq_saved(original, copy));
    // Layers and library entries the edit did not reach stay the same records.
    EXPECT_EQ(original.root.layers[2], copy.root.layers[2]);
    // Shared pointers compare by address, so this proves that the record is the same one and not
    // merely an equal copy.
    EXPECT_EQ(original.assets.at(AssetId{40}), copy.assets.at(AssetId{40}));
  }
}

// The changed records are the layer, its key at frame 0 and that key's first element. The checks
// below compare pointers: those three must differ between the documents, and their neighbours at
// each level must still be the very same records.
TEST(Sharing, AnEditCopiesOnlyThePathToTheEditedRecord) {
  const Document original = fixture::scene();
  Document copy = original;
  Keyframe& k = shared_keyframe_mut(root_layer(copy, 1).keys.mut().at(0));
  VectorPath& edited = as_path(shared_element_mut(k.elements[0]));
  edited.contours[0].nodes[0].p.y = 3;

  const Layer& before = *original.root.layers[0];
  const Layer& after = *copy.root.layers[0];
  EXPECT_NE(&before, &after);
  EXPECT_EQ(before.keys.at(5), after.keys.at(5));  // the other key
  EXPECT_NE(before.keys.at(0), after.keys.at(0));
  EXPECT_EQ(before.keys.at(0)->elements[1], after.keys.at(0)->elements[1]);  // the other element
  // The edit moved a node and never asked for the samples, so the copied path still points at the
  // same sample list as the original.
  EXPECT_EQ(as_path(*before.keys.at(0)->elements[0]).samples,
            edited.samples);  // samples still shared
  EXPECT_EQ(original.root.layers[1], copy.root.layers[1]);
  EXPECT_EQ(original.symbols.at(SymbolId{30}), copy.symbols.at(SymbolId{30}));
}

// Copying happens only when somebody else holds the record. With a single holder the address stays
// the same, so a run of edits does not pay for a copy each time.
TEST(Sharing, TheOnlyHolderEditsInPlace) {
  Document doc = fixture::scene();
  const Layer* before = doc.root.layers[0].get();
  Layer& edited = root_layer(doc, 1);
  EXPECT_EQ(&edited, before);

  auto tile = std::make_shared<Tile>();
  const Tile* bytes = tile.get();
  EXPECT_EQ(&shared_tile_mut(tile), bytes);
}

// Here the clone plays the old state and the document itself is edited, the reverse of the tests
// above. Removing an element from the current key must leave the snapshot with both of its
// elements.
TEST(Sharing, ACopyMadeBeforeAnEditKeepsTheOldDrawing) {
  Document current = fixture::scene();
  const Document snapshot = current.clone();
  Keyframe& k = shared_keyframe_mut(root_layer(current, 1).keys.mut().at(0));
  k.elements.pop_back();
  EXPECT_EQ(snapshot.root.layers[0]->keys.at(0)->elements.size(), 2u);
  EXPECT_EQ(current.root.layers[0]->keys.at(0)->elements.size(), 1u);
}

// Three labelled keys at frames 0, 4 and 8, built afresh on every call.
KeyMap three_keys() {
  return KeyMap{{0, fixture::key({}, "a")}, {4, fixture::key({}, "b")}, {8, fixture::key({}, "c")}};
}

// Puts the map into a form that gtest can compare and print. Iteration is by ascending frame, so
// comparing two lists checks the order as well as the contents.
std::vector<std::pair<std::uint32_t, std::string>> key_labels(const KeyMap& keys) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const auto& [frame, key] : keys) out.emplace_back(frame, key->label);
  return out;
}

// Each row changes a copy of a key map that another holder still refers to, some through
// iterators taken before the copy was made; the other holder keeps every entry.
TEST(Sharing, AChangedKeyMapLeavesTheOtherHolderAsItWas) {
  using Labels = std::vector<std::pair<std::uint32_t, std::string>>;
  struct Case {
    const char* name;
    std::function<void(KeyMap&)> change;
    Labels after;
  };
  // One keyframe serves all the rows that add something, and the label "x" marks it in the
  // expected lists. The lambdas hold it by reference, so it has to outlive the table.
  const SharedKeyframe extra = fixture::key({}, "x");
  const Case cases[] = {
      {"operator[]", [&](KeyMap& m) { m[2] = extra; }, {{0, "a"}, {2, "x"}, {4, "b"}, {8, "c"}}},
      {"emplace",
       [&](KeyMap& m) { m.emplace(9, extra); },
       {{0, "a"}, {4, "b"}, {8, "c"}, {9, "x"}}},
      {"insert_or_assign over a key",
       [&](KeyMap& m) { m.insert_or_assign(4, extra); },
       {{0, "a"}, {4, "x"}, {8, "c"}}},
      {"insert at the old end",
       [&](KeyMap& m) {
         // The end iterator is taken while the map is still shared. The insertion has to make its
         // own copy first and then use the matching place in that copy, not the position in the
         // other holder's map.
         m.insert(m.end(), {6, extra});
       },
       {{0, "a"}, {4, "b"}, {6, "x"}, {8, "c"}}},
      {"emplace_hint before an old entry",
       [&](KeyMap& m) { m.emplace_hint(m.find(8), 7, extra); },
       {{0, "a"}, {4, "b"}, {7, "x"}, {8, "c"}}},
      {"erase a frame", [](KeyMap& m) { EXPECT_EQ(m.erase(4), 1u); }, {{0, "a"}, {8, "c"}}},
      {"erase at an old iterator",
       [](KeyMap& m) { EXPECT_EQ(m.erase(m.find(4))->first, 8u); },
       {{0, "a"}, {8, "c"}}},
      {"erase an old range", [](KeyMap& m) { m.erase(m.find(4), m.end()); }, {{0, "a"}}},
      {"erase an old inner range", [](KeyMap& m) { m.erase(m.begin(), m.find(8)); }, {{8, "c"}}},
      {"extract and insert the node",
       [](KeyMap& m) {
         // A node handle allows its key to be changed outside the map, so the entry moves from
         // frame 0 to frame 12 with the same keyframe inside. Taking the node out is already a
         // change and must separate the two maps.
         auto node = m.extract(m.begin());
         node.key() = 12;
         m.insert(std::move(node));
       },
       {{4, "b"}, {8, "c"}, {12, "a"}}},
      {"a slot rebound through mut",
       [&](KeyMap& m) { m.mut().at(8) = extra; },
       {{0, "a"}, {4, "b"}, {8, "x"}}},
      {"clear", [](KeyMap& m) { m.clear(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh map for every row, so no row sees what an earlier one did.
    const KeyMap original = three_keys();
    // Remembers the addresses of the keyframes, since equal labels alone would not show whether
    // the original had been given copies in place of its own records.
    const std::vector<const Keyframe*> held{original.at(0).get(), original.at(4).get(),
                                            original.at(8).get()};
    KeyMap copy = original;
    // The row means something only if the two maps start out as one, so the test stops here when
    // they do not.
    ASSERT_TRUE(copy.shares_with(original));
    c.change(copy);
    EXPECT_FALSE(copy.shares_with(original));
    EXPECT_EQ(key_labels(copy), c.after);
    EXPECT_EQ(key_labels(original), (Labels{{0, "a"}, {4, "b"}, {8, "c"}}));
    EXPECT_EQ((std::vector<const Keyframe*>{original.at(0).get(), original.at(4).get(),
                                            original.at(8).get()}),
              held);
  }
}

// The copy is not const, so these calls could have been the ones that hand out changeable access.
// They must not separate the maps; otherwise merely drawing a frame would duplicate the whole key
// map.
TEST(Sharing, ReadingAKeyMapNeverCopiesIt) {
  const KeyMap original = three_keys();
  KeyMap copy = original;
  EXPECT_EQ(copy.find(4)->second->label, "b");
  EXPECT_EQ(copy.lower_bound(5)->first, 8u);
  EXPECT_EQ(copy.upper_bound(8), copy.end());
  EXPECT_EQ(copy.rbegin()->first, 8u);
  EXPECT_TRUE(copy.contains(0));
  EXPECT_EQ(copy.count(3), 0u);
  EXPECT_EQ(copy.at(8)->label, "c");
  EXPECT_EQ(copy.size(), 3u);
  // Changes that find nothing to change leave the map shared too.
  EXPECT_EQ(copy.erase(3), 0u);
  EXPECT_TRUE(copy.extract(3).empty());
  EXPECT_TRUE(copy.shares_with(original));
  EXPECT_TRUE(keyframe_maps_eq(copy, original));
}

TEST(Sharing, TheOnlyHolderOfAKeyMapChangesItInPlace) {
  KeyMap keys = three_keys();
  // The address of the inner map tells whether it was replaced: it must be the same after an
  // insertion, after an erase through an iterator and after a call to mut.
  const KeyMap::Map* before = &keys.map();
  keys.emplace(9, fixture::key({}));
  keys.erase(keys.find(0));
  EXPECT_EQ(&keys.map(), before);
  EXPECT_EQ(&keys.mut(), before);

  // A map made without any entries must answer empty, begin and end as usual, and the first write
  // through [] must work on it without any preparation.
  KeyMap empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
  empty[3] = fixture::key({}, "first");
  EXPECT_EQ(key_labels(empty), (std::vector<std::pair<std::uint32_t, std::string>>{{3, "first"}}));
}

// Both libraries are empty in a new document, and the clone has to cope with that and still
// compare equal.
TEST(Sharing, CopiesOfAnEmptyLibraryAreEmpty) {
  const Document doc = Document::create("a", 1, 1, 24, 1);
  const Document copy = doc.clone();
  EXPECT_TRUE(copy.symbols.empty());
  EXPECT_TRUE(copy.assets.empty());
  EXPECT_TRUE(Document::eq(doc, copy));
}

// Lookups and time queries

TEST(Queries, MissingRecordsAreReportedByTheirIdText) {
  // Each kind of id has its own letter in the text: L for a layer, A for an asset, S for a symbol.
  // Asking for the timeline of an unknown symbol gives the same error as asking for the symbol
  // itself.
  const Document doc = fixture::scene();
  EXPECT_EQ(find_layer(doc.root.layers, LayerId{5}).error().display(), "Not found: layer L5");
  EXPECT_EQ(doc.asset(AssetId{6}).error().display(), "Not found: asset A6");
  EXPECT_EQ(doc.symbol(SymbolId{7}).error().display(), "Not found: symbol S7");
  EXPECT_EQ(doc.timeline(TimelineRef::of(SymbolId{8})).error(), CoreError::not_found("symbol S8"));
  // symbol_mut needs a document that can be changed, so it is tried on a copy while the const one
  // serves the other lookups.
  Document editable = doc;
  EXPECT_EQ(editable.symbol_mut(SymbolId{9}).error().kind, CoreError::Kind::NotFound);
  EXPECT_EQ((*doc.timeline(TimelineRef::of(SymbolId{30})))->at(0)->id, LayerId{31});
  // The root lookup returns a pointer to the document's own list and not a copy, so the pointer is
  // good only as long as that document is.
  EXPECT_EQ(*doc.timeline(TimelineRef::root()), &doc.root.layers);
  EXPECT_EQ((*doc.asset(AssetId{40}))->name, "picture");
}

// The kinds differ in display: a locked error shows its message as it stands, while a not-found
// error puts "Not found: " in front of the record's text.
TEST(Queries, ErrorsDisplayTheirSentence) {
  EXPECT_EQ(CoreError::locked("Layer 'A' is locked. Unlock it to change it.").display(),
            "Layer 'A' is locked. Unlock it to change it.");
  EXPECT_EQ(CoreError::not_found("layer L2").display(), "Not found: layer L2");
}

TEST(Queries, TheKeyInForceAtAFrame) {
  Layer layer = Layer::create(LayerId{1}, "A", LayerKind::Normal, {}, 10);
  layer.keys[5] = fixture::key({});
  struct Case {
    std::uint32_t frame;
    std::optional<std::uint32_t> key;
    std::uint32_t span_end;
    bool key_after;
  };
  // With keys at 0 and 5 and a length of 10, a key stays in force until the next key or the end of
  // the layer. Frame 4 thus still belongs to key 0, whose span ends at 5. Frame 10 is the length
  // itself, one past the last frame, so no key is in force there although the span end is still
  // reported as 10.
  const Case cases[] = {
      {0, 0, 5, true},
      {4, 0, 5, true},
      {5, 5, 10, false},
      {9, 5, 10, false},
      {10, std::nullopt, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto at = layer.keyframe_at(c.frame);
    ASSERT_EQ(at.has_value(), c.key.has_value());
    // The presence check above uses ASSERT, so inside this branch the row is sure to have an
    // expected key to read.
    if (at) {
      EXPECT_EQ(at->frame, *c.key);
      EXPECT_EQ(at->key, layer.keys.at(*c.key).get());
    }
    EXPECT_EQ(layer.span_end(c.frame), c.span_end);
    EXPECT_EQ(layer.has_key_after(c.frame), c.key_after);
  }
  EXPECT_EQ(layer.span_end(2), 5u);

  // Removing the key at frame 0 and adding one at 3 leaves the first frames bare. A frame before
  // the first key has no key in force; the query does not reach forward for one.
  Layer late = Layer::create(LayerId{2}, "B", LayerKind::Normal, {}, 10);
  late.keys.clear();
  late.keys[3] = fixture::key({});
  for (std::uint32_t f = 0; f < 3; ++f) EXPECT_FALSE(late.keyframe_at(f)) << f;
  EXPECT_TRUE(late.keyframe_at(3));
}

// Element 11 is on the key at 0 and element 12 on the key at 5. An element is found only through
// the key in force, so 11 is gone at frame 5, and 12 is gone at frame 10, where the layer has
// ended.
TEST(Queries, ElementAtLooksInTheKeyInForce) {
  const Document doc = fixture::scene();
  const Layer& ink = *doc.root.layers[0];
  EXPECT_EQ(ink.element_at(4, ElementId{11}), ink.keys.at(0)->elements[1].get());
  EXPECT_EQ(ink.element_at(5, ElementId{11}), nullptr);
  EXPECT_NE(ink.element_at(9, ElementId{12}), nullptr);
  EXPECT_EQ(ink.element_at(10, ElementId{12}), nullptr);
}

// The result is the greatest length among the layers that are not audio, but no less than 1. The
// audio layer's 500 is ignored, the normal layer of length 0 still gives 1, and only the last
// layer raises it to 12.
TEST(Queries, TimelineLengthIgnoresAudioAndIsAtLeastOne) {
  LayerList layers;
  EXPECT_EQ(timeline_length(layers), 1u);
  auto audio = fixture::layer(1, "a", LayerKind::Audio);
  audio->length = 500;
  layers.push_back(audio);
  layers.push_back(fixture::layer(2, "n", LayerKind::Normal, 0));
  EXPECT_EQ(timeline_length(layers), 1u);
  layers.push_back(fixture::layer(3, "m", LayerKind::Normal, 12));
  EXPECT_EQ(timeline_length(layers), 12u);
  EXPECT_EQ(symbol_length(*fixture::scene().symbols.at(SymbolId{30})), 10u);
}

// Parent chains

SharedLayer chained(std::uint64_t id, LayerKind kind, std::optional<std::uint64_t> parent,
                    bool visible = true, bool locked = false, LayerRole role = LayerRole::Normal) {
  auto l = fixture::layer(id, "L" + std::to_string(id), kind);
  // Without a parent argument the field stays unset, which is different from naming a parent that
  // is not in the list; the tests below use both.
  if (parent) l->parent = LayerId{*parent};
  l->visible = visible;
  l->locked = locked;
  l->role = role;
  return l;
}

TEST(ParentChains, FoldersHideAndLockWhatTheyHoldMasksDoNot) {
  const LayerList layers = {
      chained(1, LayerKind::Folder, std::nullopt, false, true),  // hidden, locked folder
      chained(2, LayerKind::Normal, 1),                          // inside it
      chained(3, LayerKind::Normal, std::nullopt, false, true,
              LayerRole::Mask),           // hidden, locked mask
      chained(4, LayerKind::Normal, 3),   // masked by it
      chained(5, LayerKind::Normal, 99),  // unknown parent
      chained(6, LayerKind::Folder, 2),   // folder under a normal layer
  };
  struct Case {
    std::uint64_t id;
    bool shown;
    bool locked;
    int depth;
    std::optional<std::uint64_t> mask;
  };
  // Layer 6 reaches the hidden folder 1 by way of the normal layer 2, so it is hidden and locked
  // at depth 2. Layer 4 takes neither state from its mask, yet it counts as one level deep. Layer
  // 5 names a parent that is not in the list and is treated as having none. Id 42 is no layer at
  // all and gets the neutral answers: shown, unlocked, depth 0.
  const Case cases[] = {
      {1, false, true, 0, std::nullopt},  {2, false, true, 1, std::nullopt},
      {3, false, true, 0, std::nullopt},  {4, true, false, 1, 3},
      {5, true, false, 0, std::nullopt},  {6, false, true, 2, std::nullopt},
      {42, true, false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(layer_shown(layers, LayerId{c.id}), c.shown);
    EXPECT_EQ(layer_locked(layers, LayerId{c.id}), c.locked);
    EXPECT_EQ(layer_depth(layers, LayerId{c.id}), c.depth);
    const auto mask = mask_of(layers, LayerId{c.id});
    EXPECT_EQ(mask.has_value(), c.mask.has_value());
    // The check above does not stop the test on a mismatch, so both sides are tested again before
    // either is read.
    if (mask && c.mask) {
      EXPECT_EQ(mask->value, *c.mask);
    }
  }
  EXPECT_TRUE(is_inside(layers, LayerId{6}, LayerId{1}));
  EXPECT_TRUE(is_inside(layers, LayerId{4}, LayerId{3}));
  // A layer is not inside itself. An id that is not in the list is inside nothing, and a parent
  // that is named but not in the list holds nothing.
  EXPECT_FALSE(is_inside(layers, LayerId{1}, LayerId{1}));
  EXPECT_FALSE(is_inside(layers, LayerId{42}, LayerId{1}));
  EXPECT_FALSE(is_inside(layers, LayerId{5}, LayerId{99}));
}

TEST(ParentChains, OnlySixtyFourParentsAreFollowed) {
  // Layer 0 sits under folders 1 … 65; only folder 65, the farthest, is hidden and locked.
  LayerList layers;
  layers.push_back(chained(100, LayerKind::Normal, 1));
  for (std::uint64_t f = 1; f <= 65; ++f) {
    // The starting layer has id 100 and folder 1 as its parent, so its 64th parent is folder 64
    // and folder 65 is one step too far. Only that one is hidden and locked, which makes any extra
    // step visible in the results.
    const bool far = f == 65;
    layers.push_back(chained(f, LayerKind::Folder,
                             f < 65 ? std::optional<std::uint64_t>(f + 1) : std::nullopt, !far,
                             far));
  }
  EXPECT_TRUE(layer_shown(layers, LayerId{100}));
  EXPECT_FALSE(layer_locked(layers, LayerId{100}));
  EXPECT_EQ(layer_depth(layers, LayerId{100}), 64);
  EXPECT_FALSE(is_inside(layers, LayerId{100}, LayerId{65}));
  EXPECT_TRUE(is_inside(layers, LayerId{100}, LayerId{64}));
  // Starting one level higher brings folder 65 within the 64 steps, so its hidden state now
  // counts.
  EXPECT_FALSE(layer_shown(layers, LayerId{1}));  // 64 parents up from folder 1 reach folder 65

  // A parent cycle ends at the limit instead of looping.
  const LayerList loop = {chained(1, LayerKind::Folder, 2), chained(2, LayerKind::Folder, 1)};
  EXPECT_EQ(layer_depth(loop, LayerId{1}), 64);
}

// Document-wide queries

// Symbols 1 … 4: 1 places 3 twice and 2; 3 places 4; 2 is missing from the library when asked.
Document nested_library(bool with_symbol_3) {
  Document doc = Document::create("n", 10, 10, 24, 1);
  // The symbol's only layer gets ten times the symbol's id, so symbol 4 has layer 40 and the id of
  // a layer tells which symbol it belongs to.
  const auto add = [&doc](std::uint64_t id, ElementList elements) {
    auto s = std::make_shared<SymbolDef>();
    s->id = SymbolId{id};
    s->name = "S" + std::to_string(id);
    auto l = fixture::layer(id * 10, "Layer 1");
    l->keys[0] = fixture::key(std::move(elements));
    s->timeline.layers.push_back(l);
    doc.symbols.emplace(s->id, s);
  };
  add(1, {fixture::instance(11, 3), fixture::instance(12, 2), fixture::instance(13, 3)});
  add(2, {});
  // When symbol 3 is left out, the instances that place it stay in symbol 1 and in the root, which
  // gives the searches references that lead nowhere.
  if (with_symbol_3) add(3, {fixture::instance(31, 4)});
  add(4, {});
  auto& root = *doc.root.layers[0];
  root.length = 3;
  // The key at frame 2 is filled before the one at 0, and its element has the lower id. A list of
  // uses ordered by frame is thus different from one ordered by id or by insertion.
  root.keys[2] = fixture::key({fixture::instance(50, 3)});
  root.keys[0] = fixture::key({fixture::instance(51, 3)});
  return doc;
}

TEST(DocumentQueries, SymbolNesting) {
  const Document doc = nested_library(true);
  const Document gap = nested_library(false);
  struct Case {
    const char* name;
    const Document& doc;
    std::uint64_t from;
    std::uint64_t to;
    bool reaches;
  };
  // Symbol 1 reaches 4 only by way of 3, so taking 3 out of the library breaks the path. A start
  // that is not in the library reaches nothing. Asking whether a symbol reaches itself is no by
  // default; it needs a real path back to the start.
  const Case cases[] = {
      {"direct", doc, 1, 3, true},       {"through 3", doc, 1, 4, true},
      {"not back up", doc, 4, 1, false}, {"self not nested", doc, 1, 1, false},
      {"3 missing", gap, 1, 4, false},   {"missing start", doc, 9, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(symbol_reaches(c.doc, SymbolId{c.from}, SymbolId{c.to}), c.reaches);
  }
  // Symbol 1 places 3, 2 and 3 again; each symbol is listed once, at the place where it was first
  // met.
  EXPECT_EQ(symbols_placed_in(doc.symbols.at(SymbolId{1})->timeline.layers),
            (std::vector<SymbolId>{SymbolId{3}, SymbolId{2}}));

  // Placing symbol 1 inside symbol 4 closes the ring 1, 3, 4, 1, so symbol 1 now reaches itself
  // and the search has to end in spite of the ring. Each step down makes its record unshared,
  // which leaves doc without the ring.
  Document self = doc;
  shared_keyframe_mut(
      (*find_layer_mut((*self.symbol_mut(SymbolId{4}))->timeline.layers, LayerId{40}))
          ->keys.mut()
          .at(0))
      .elements.push_back(fixture::instance(60, 1));
  EXPECT_TRUE(symbol_reaches(self, SymbolId{1}, SymbolId{1}));
}

TEST(DocumentQueries, UseSitesInTimelineLayerKeyElementOrder) {
  const Document doc = nested_library(true);
  // The root comes first, then the symbols by id. Within the root, frame 0 with element 51
  // precedes frame 2 with element 50. Element 12 is absent because it places symbol 2.
  const std::vector<UseSite> expected = {
      {TimelineRef::root(), LayerId{1}, 0, ElementId{51}},
      {TimelineRef::root(), LayerId{1}, 2, ElementId{50}},
      {TimelineRef::of(SymbolId{1}), LayerId{10}, 0, ElementId{11}},
      {TimelineRef::of(SymbolId{1}), LayerId{10}, 0, ElementId{13}},
  };
  EXPECT_EQ(symbol_use_sites(doc, SymbolId{3}), expected);

  const auto timelines = all_timelines(doc);
  // One timeline for the root and one for each of the four symbols. The root has index 0, so
  // symbol 3 is at index 3.
  ASSERT_EQ(timelines.size(), 5u);
  EXPECT_TRUE(timelines[0].tl.is_root());
  EXPECT_EQ(timelines[0].layers, &doc.root.layers);
  EXPECT_EQ(timelines[3].tl, TimelineRef::of(SymbolId{3}));
}

TEST(DocumentQueries, AssetUsesCountEveryKeyAndClip) {
  Document doc = fixture::scene();
  EXPECT_EQ(count_asset_uses(doc, AssetId{40}), 1u);
  EXPECT_EQ(count_asset_uses(doc, AssetId{41}), 1u);  // the clip
  EXPECT_EQ(count_asset_uses(doc, AssetId{99}), 0u);
  // The same bitmap shown by two keys counts twice.
  Layer& ink = root_layer(doc, 1);
  // Both keys receive the same shared element. Uses are counted per key and not per distinct
  // record, so the count goes from 1 to 3.
  const auto shared_bitmap = fixture::bitmap(70, 40);
  shared_keyframe_mut(ink.keys.mut().at(0)).elements.push_back(shared_bitmap);
  shared_keyframe_mut(ink.keys.mut().at(5)).elements.push_back(shared_bitmap);
  EXPECT_EQ(count_asset_uses(doc, AssetId{40}), 3u);
}

TEST(DocumentQueries, ClipsPastTheEndOfTheirSource) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // A clip ends at its source offset plus its length and is past the end only when that exceeds
  // the limit: 0 + 100 is not past 100, but 50 + 51 = 101 is. The third sum would wrap round to 1
  // in 64 bits; it is held at the maximum instead, so it counts against 100 but not against the
  // maximum itself. The last clip reads another asset and is skipped.
  const std::vector<AudioClip> clips = {
      {ClipId{1}, AssetId{5}, 0, 0, 100, 0, 0, 0, false},    // ends at 100
      {ClipId{2}, AssetId{5}, 0, 50, 51, 0, 0, 0, false},    // ends at 101
      {ClipId{3}, AssetId{5}, 0, most, 2, 0, 0, 0, false},   // saturates
      {ClipId{4}, AssetId{6}, 0, 500, 500, 0, 0, 0, false},  // another asset
  };
  EXPECT_EQ(count_clips_past_end(clips, AssetId{5}, 100), 2u);
  EXPECT_EQ(count_clips_past_end(clips, AssetId{5}, most), 0u);
}

TEST(DocumentQueries, LabelsAreListedOnceAtTheirFirstMeeting) {
  SymbolDef symbol;
  auto first = fixture::layer(1, "a", LayerKind::Normal, 20);
  first->keys[10] = fixture::key({}, "intro");
  first->keys[12] = fixture::key({}, "b");
  auto second = fixture::layer(2, "b", LayerKind::Normal, 20);
  second->keys[2] = fixture::key({}, "intro");
  second->keys[12] = fixture::key({}, "a");
  symbol.timeline.layers = {first, second};

  // The label "intro" keeps frame 10, where the first layer has it, although the second layer has
  // it at frame 2. The list is ordered by frame and then by name, so "a" precedes "b" at frame 12
  // even though "b" is met first.
  EXPECT_EQ(frame_labels(symbol), (std::vector<FrameLabel>{{10, "intro"}, {12, "a"}, {12, "b"}}));
  // Unlike the list above, this search gives the lowest frame that carries the label in any layer.
  // The next line shows that case matters.
  EXPECT_EQ(find_label(symbol, "intro"), 2u);
  EXPECT_EQ(find_label(symbol, "Intro"), std::nullopt);
  EXPECT_EQ(symbol_by_name(fixture::scene(), "Ball")->id, SymbolId{30});
  EXPECT_EQ(symbol_by_name(fixture::scene(), "ball"), nullptr);
}

// Derived names

std::string repeat(std::string_view unit, std::size_t times) {
  // The count is of units and not of bytes: 200 euro signs make 600 bytes but 200 characters,
  // which is what the name limit is measured in.
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(DerivedNames, FitNameKeepsTheLimitInScalarValues) {
  struct Case {
    const char* name;
    std::string base;
    std::string suffix;
    std::string expected;
  };
  // The base has 194 + 1 + 3 = 198 characters. The suffix " copy" takes 5 of the 200 allowed, so
  // the base is cut to 195 and ends in the space, which is then removed.
  const std::string long_base =
      repeat("a", 194) + " " + repeat("b", 3);  // the 195th character is a space
  // A name that fits is left alone, trailing spaces included; spaces are trimmed only after a cut.
  // The trimming also covers the ideographic and the no-break space, so all five spaces at the cut
  // disappear. A suffix that fills the limit pushes the base out completely, and one of 201
  // characters is returned whole, over the limit, because the suffix is never cut.
  const Case cases[] = {
      {"fits", "Layer 1", " copy", "Layer 1 copy"},
      {"fits with trailing spaces", "Layer  ", " copy", "Layer   copy"},
      {"198 cut to 195", repeat("x", 198), " copy", repeat("x", 195) + " copy"},
      {"space at the cut removed", long_base, " copy", repeat("a", 194) + " copy"},
      {"spaces before the cut removed", repeat("a", 190) + "  \u3000\u00A0 " + "zz", " copy",
       repeat("a", 190) + " copy"},
      {"three-byte characters", repeat("\u20AC", 200), "", repeat("\u20AC", 200)},
      {"three-byte characters cut", repeat("\u20AC", 201), " 2", repeat("\u20AC", 198) + " 2"},
      {"empty suffix cuts to 200", repeat("y", 250), "", repeat("y", 200)},
      {"long suffix alone", "base", repeat("s", 200), repeat("s", 200)},
      {"longer suffix alone", "base", repeat("s", 201), repeat("s", 201)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_name(c.base, c.suffix), c.expected);
  }
}

TEST(DerivedNames, UniqueLayerAndSymbolNames) {
  Document doc = Document::create("n", 10, 10, 24, 1);
  doc.root.layers.push_back(fixture::layer(2, "Layer 2"));
  // Layer names always get a number, the first one not taken: 1 and 2 are in use for "Layer", so
  // it gets 3, while "Ink" starts at 1 regardless of how many layers there are. If the symbol is
  // not in the library there is nothing to clash with, and the base comes back unchanged.
  EXPECT_EQ(unique_layer_name(doc, TimelineRef::root(), "Layer"), "Layer 3");
  EXPECT_EQ(unique_layer_name(doc, TimelineRef::root(), "Ink"), "Ink 1");
  EXPECT_EQ(unique_layer_name(doc, TimelineRef::of(SymbolId{9}), "Ink"), "Ink");

  auto empty = std::make_shared<SymbolDef>();
  empty->id = SymbolId{5};
  empty->name = "Empty";
  doc.symbols.emplace(empty->id, empty);
  EXPECT_EQ(unique_layer_name(doc, TimelineRef::of(SymbolId{5}), "Layer"), "Layer 1");

  // Symbol names follow another rule: the base itself is used when it is free, and numbering
  // starts at 2 when it is not.
  EXPECT_EQ(unique_symbol_name(doc, "Ball"), "Ball");
  EXPECT_EQ(unique_symbol_name(doc, "Empty"), "Empty 2");
  auto second = std::make_shared<SymbolDef>();
  second->id = SymbolId{6};
  second->name = "Empty 2";
  doc.symbols.emplace(second->id, second);
  EXPECT_EQ(unique_symbol_name(doc, "Empty"), "Empty 3");

  // Long bases stay within the limit, counted in scalar values.
  const std::string long_base = repeat("\u00E9", 240);
  auto taken = std::make_shared<SymbolDef>();
  taken->id = SymbolId{7};
  taken->name = repeat("\u00E9", 200);
  doc.symbols.emplace(taken->id, taken);
  // The base of 240 characters is first cut to 200, and that name is taken. Room for " 2" then
  // leaves 198. Layer names are numbered from the start, so theirs ends in " 1" at the same
  // length.
  EXPECT_EQ(unique_symbol_name(doc, long_base), repeat("\u00E9", 198) + " 2");
  EXPECT_EQ(unique_layer_name(doc, TimelineRef::root(), long_base), repeat("\u00E9", 198) + " 1");
}

// Matrices and raster pixels

TEST(Matrices, InverseUndoesTheMatrixOrIsNone) {
  // The determinant is 2 * 3 - 1 * (-1) = 7, well away from zero, so an inverse exists.
  const Affine m{2, 1, -1, 3, 10, -4};
  const auto inv = m.inverse();
  ASSERT_TRUE(inv);
  const Pt back = inv->apply(m.apply({3.5, -2}));
  EXPECT_NEAR(back.x, 3.5, 1e-12);
  EXPECT_NEAR(back.y, -2, 1e-12);
  // Following the matrix by its inverse must give the identity: scale 1 and no shift, apart from
  // rounding.
  const Affine both = affine_then(m, *inv);
  EXPECT_NEAR(both.a, 1, 1e-12);
  EXPECT_NEAR(both.tx, 0, 1e-12);

  // A determinant of 1e-14 is not zero but is still too small to divide by. A NaN one and an
  // infinite one are refused as well, so a caller who receives an inverse does not get one built
  // from such a determinant.
  EXPECT_FALSE((Affine{1e-7, 0, 0, 1e-7, 0, 0}.inverse()));
  EXPECT_FALSE((Affine{nan, 0, 0, 1, 0, 0}.inverse()));
  EXPECT_FALSE((Affine{1e200, 0, 0, 1e200, 0, 0}.inverse()));  // det overflows to infinity
}

TEST(Raster, PixelsAndBounds) {
  Raw raw;
  EXPECT_FALSE(raster_bounds(raw));
  auto tile = std::make_shared<Tile>();
  (*tile)[262140] = 1;
  (*tile)[262141] = 2;
  (*tile)[262142] = 3;
  (*tile)[262143] = 4;
  // The four bytes just set are the last pixel of the tile, which in tile (-1, -1) is pixel (-1,
  // -1) of the raster.
  raw.tiles.emplace(TileKey{-1, -1}, tile);
  raw.tiles.emplace(TileKey{2, 0}, std::make_shared<Tile>());
  EXPECT_EQ(raster_pixel(raw, -1, -1), (Rgba8{1, 2, 3, 4}));
  // This pixel lies in the same tile but was not painted, so it reads as transparent zeros, the
  // same answer as where there is no tile at all.
  EXPECT_EQ(raster_pixel(raw, -2, -1), (Rgba8{0, 0, 0, 0}));
  EXPECT_EQ(raster_pixel(raw, 5000, 5000), (Rgba8{0, 0, 0, 0}));  // no tile there
  // Bounds come from whole tiles, not from painted pixels. The blank tile at column 2 therefore
  // stretches them to x = 3 * 256 = 768, and the rows from -1 to 0 give y from -256 to 256.
  EXPECT_EQ(raster_bounds(raw), (Rect{-256, -256, 768, 256}));
}

// Collection helpers

TEST(CollectionHelpers, PolygonAndStarVertices) {
  // The first vertex lies straight along negative y and the next along positive x. Positions come
  // from angles, so they are compared within a tolerance; the ids, the zero handle and the width
  // are exact.
  const auto square = polygon_vertices({0, 0}, 10, 4, 0, false, 1, 0, 4);
  const Pt expected[] = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
  ASSERT_EQ(square.size(), 4u);
  for (std::uint32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(square[k].id, k);
    EXPECT_NEAR(square[k].p.x, expected[k].x, 1e-9);
    EXPECT_NEAR(square[k].p.y, expected[k].y, 1e-9);
    EXPECT_EQ(square[k].ho, (Pt{}));
    EXPECT_EQ(square[k].w, 1.0f);
  }
  // The 10 vertices of the star alternate between radius 10 and half of it: even indexes lie 10
  // from the centre (3, 4), odd ones 5.
  const auto star = polygon_vertices({3, 4}, 10, 10, 0, true, 0.5, 0, 10);
  for (std::uint32_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::hypot(star[k].p.x - 3, star[k].p.y - 4), k % 2 ? 5.0 : 10.0, 1e-9);
  }
  EXPECT_EQ(polygon_vertices({0, 0}, 1, 4, 0, false, 1, 2, 4).front().id, 2u);
}

TEST(CollectionHelpers, RingsBecomeClosedContoursWithRunningIds) {
  // The counter is passed by reference and moves on by one for each node made. The ring of two
  // points encloses nothing; it is dropped and uses no ids, so the rings of 3 and 4 points take
  // ids 7 to 13 and leave the counter at 14.
  std::uint32_t counter = 7;
  const std::vector<std::vector<Pt>> rings = {
      {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}};
  const auto contours = rings_to_contours(rings, counter);
  ASSERT_EQ(contours.size(), 2u);
  EXPECT_EQ(counter, 14u);
  std::vector<std::uint32_t> ids;
  for (const auto& c : contours) {
    EXPECT_TRUE(c.closed);
    for (const auto& n : c.nodes) ids.push_back(n.id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(contours[1].nodes[2].p, (Pt{2, 2}));
}

TEST(CollectionHelpers, ReverseRuns) {
  // Builds a layer of 8 frames with a key at 4 and, if asked, one at 0. Both paths have id 1; the
  // flag decides whether their contents agree too.
  const auto make = [](bool same_content, bool key_at_start) {
    Layer layer = Layer::create(LayerId{1}, "A", LayerKind::Normal, {}, 8);
    layer.keys.clear();
    if (key_at_start) layer.keys[0] = fixture::key({fixture::path(1, 0)});
    layer.keys[4] = fixture::key({fixture::path(1, same_content ? 0 : 1)});
    return layer;
  };
  // Three outcomes are told apart here: no value when the range does not qualify, an empty list
  // when there is nothing to reverse, and otherwise the lengths of the runs. Equal keys at 0 and 4
  // split the 8 frames into two runs of 4.
  const auto runs = reverse_runs(make(true, true), 0, 8);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0].frames, 4u);
  EXPECT_EQ((*runs)[1].frames, 4u);
  EXPECT_FALSE(reverse_runs(make(false, true), 0, 8));
  EXPECT_FALSE(reverse_runs(make(true, false), 0, 8));
  EXPECT_TRUE(
      reverse_runs(make(false, true), 3, 4)->empty());  // one frame reads the same either way
  EXPECT_FALSE(reverse_runs(make(true, true), 0, 6));   // no key at frame 6 ends the range
  // The layer has only 8 frames, so an end of 100 is treated as 8 and gives a result, just as the
  // first call did.
  EXPECT_TRUE(reverse_runs(make(true, true), 0, 100));  // the range is cut at the length
}

TEST(CollectionHelpers, CameraKeysWithoutAView) {
  auto camera = fixture::layer(1, "Camera", LayerKind::Camera, 20);
  // Only the key at frame 0 gets a view, which leaves the one at 12 to be reported. The normal
  // layer has no view on its keys either, but it is not a camera and must not be listed.
  camera->keys[0]->camera = CameraState{};
  camera->keys[12] = fixture::key({});
  auto normal = fixture::layer(2, "Ink", LayerKind::Normal, 20);
  EXPECT_EQ(camera_keys_without_state({normal, camera}),
            (std::vector<std::pair<LayerId, std::uint32_t>>{{LayerId{1}, 12}}));
}

TEST(CollectionHelpers, LayerSubtreesAndTakingPositions) {
  const LayerList layers = {
      chained(10, LayerKind::Normal, std::nullopt),
      chained(11, LayerKind::Normal, std::nullopt),
      chained(1, LayerKind::Folder, std::nullopt),
      chained(2, LayerKind::Normal, 1, true, false, LayerRole::Mask),
      chained(3, LayerKind::Normal, 1),
      chained(4, LayerKind::Normal, 2),
      chained(12, LayerKind::Normal, std::nullopt),
  };
  // The folder itself is included, followed by everything below it at any depth: layer 4 belongs
  // because its parent, layer 2, is in the folder. The range is half open, so with an end of 4 the
  // positions 4 and 5 are left out.
  EXPECT_EQ(layer_subtree_positions(layers, 0, layers.size(), LayerId{1}),
            (std::vector<std::size_t>{2, 3, 4, 5}));
  EXPECT_EQ(layer_subtree_positions(layers, 0, 4, LayerId{1}), (std::vector<std::size_t>{2, 3}));

  std::vector<std::string> list = {"e0", "e1", "e2", "e3"};
  // The items come back from the highest position to the lowest, the reverse of the positions
  // given. A caller who wants list order has to turn them round.
  EXPECT_EQ(take_at_positions(list, {1, 3}), (std::vector<std::string>{"e3", "e1"}));
  EXPECT_EQ(list, (std::vector<std::string>{"e0", "e2"}));

  // The result follows the order of the ids asked for and not the order of the list, and id 77,
  // which no layer has, is passed over without an error. The entries are the same shared records,
  // not copies.
  const LayerList picked = layers_by_ids({LayerId{3}, LayerId{77}, LayerId{10}}, layers);
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0], layers[4]);
  EXPECT_EQ(picked[1], layers[0]);
}

}  // namespace
}  // namespace kinu::core
