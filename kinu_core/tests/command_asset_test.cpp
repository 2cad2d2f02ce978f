// The asset and bitmap commands through Document::apply.
#include "command_fixture.hpp"
#include "sha256.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::layer_of;
using fixture::with_message;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Outcomes are compared whole, so this also demands that the command reports no message and no
// second id.
ApplyOutcome created(AnyId id) {
  ApplyOutcome outcome;
  outcome.created.push_back(id);
  return outcome;
}

// An imported medium as the import hands it over: its content with that content's own digest.
Asset record(std::string name, AssetKind kind, Bytes content, std::string ext) {
  // Order matters below: the digest is computed and the extension stored before their sources are
  // moved from. source_name reads a.ext because the parameter ext is already empty-handed by then.
  Asset a;
  a.id = AssetId{7};  // whatever id it came with is ignored
  a.name = std::move(name);
  a.kind = kind;
  a.sha256 = sha256_hex(content);
  a.ext = std::move(ext);
  a.source_name = "source." + a.ext;
  // The bytes sit behind a shared pointer, so copying an Asset copies the pointer and not the
  // content.
  a.content = std::make_shared<Bytes>(std::move(content));
  return a;
}

// Tests lean on these values: the spaces around the name must be trimmed on import, and the size
// of 100 by 50 leads to a pivot of 50, 25 when the image is placed.
Asset image_record() {
  return record(" Tree ", AssetKind{AssetKind::Bitmap{100, 50}}, {1, 2, 3, 4}, "png");
}

// 10 s at 44.1 kHz: 480000 sample frames at 48 kHz.
AssetKind sound_kind(std::uint32_t rate, std::uint64_t frames) {
  // The frame count is in the sound's own rate, not in 48 kHz frames. 441000 frames at 44100
  // become 441000 * 48000 / 44100 = 480000, the unit in which clip offsets and lengths are
  // measured.
  return AssetKind{AssetKind::Audio{rate, 2, frames}};
}

// Only a … f change, which is enough for a hex digest. The result names the same bytes but is
// different text, so it tells a comparison that ignores case from one that does not.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The scene with sound A41 "voice" (10 s) clipped on "Sound" (C4: 0 … 48000, C5: 0 … 300000,
// C6: 200000 … 240000) and on a second audio layer "Echo" (C8: 250000 … 250001, C9 of another
// sound); image A42 "leaf" placed on both keys of "Ink"; A43 "unused".
Document media() {
  // Each call builds a new document, so tests can compare against a fresh media() without seeing
  // changes made by another one.
  Document doc = fixture::scene();
  auto voice = std::make_shared<Asset>(record("voice", sound_kind(44100, 441000), {9, 9}, "wav"));
  // The id must be set before the emplace, because it is also the map key; record() leaves it at
  // 7.
  voice->id = AssetId{41};
  voice->folder = "Sounds";
  doc.assets.emplace(voice->id, voice);
  auto leaf =
      std::make_shared<Asset>(record("leaf", AssetKind{AssetKind::Bitmap{8, 4}}, {5}, "png"));
  leaf->id = AssetId{42};
  doc.assets.emplace(leaf->id, leaf);
  auto unused =
      std::make_shared<Asset>(record("unused", AssetKind{AssetKind::Bitmap{1, 1}}, {6}, "gif"));
  unused->id = AssetId{43};
  doc.assets.emplace(unused->id, unused);

  // Layers are shared between document copies, so they are changed through shared_layer_mut and
  // not through the pointer itself.
  Layer& sound = shared_layer_mut(doc.root.layers[2]);
  sound.clips.push_back(AudioClip{ClipId{5}, AssetId{41}, 0, 0, 300000, 0.0f, 0, 0, false});
  // The fourth and fifth values are the offset into the sound and the length: 200000 + 40000 makes
  // this clip end at 240000. The third, the start on the timeline, plays no part in whether a clip
  // runs past its sound.
  sound.clips.push_back(AudioClip{ClipId{6}, AssetId{41}, 0, 200000, 40000, 0.0f, 0, 0, false});
  auto echo = fixture::layer(50, "Echo", LayerKind::Audio);
  echo->clips.push_back(AudioClip{ClipId{8}, AssetId{41}, 0, 250000, 1, 0.0f, 0, 0, false});
  // A99 is not in the document. Its clip is far longer than the others, so a count that ignored
  // the asset id would show up in both the delete and the relink tests.
  echo->clips.push_back(AudioClip{ClipId{9}, AssetId{99}, 0, 0, 900000, 0.0f, 0, 0, false});
  doc.root.layers.push_back(echo);

  Layer& ink = shared_layer_mut(doc.root.layers[0]);
  // The same image goes into two separate keyframes, which count as two uses when A42 is to be
  // deleted.
  shared_keyframe_mut(ink.keys.mut().at(0)).elements.push_back(fixture::bitmap(60, 42));
  shared_keyframe_mut(ink.keys.mut().at(5)).elements.push_back(fixture::bitmap(61, 42));
  return doc;
}

// These are functions and not documents, so a test gets a newly built scene whenever it calls one.
const Build scene = [] { return fixture::scene(); };
const Build with_media = [] { return media(); };

// asset.add

TEST(AssetCommands, AddRefusals) {
  // Each case spoils one field of an otherwise valid record, so the refusal can only come from
  // that field. The first two differ in that one has no content pointer and the other points to an
  // empty buffer.
  struct Case {
    const char* name;
    Asset asset;
    std::string refusal;
  };
  // The record is built anew on each call, so one case's change does not reach the next.
  const auto changed = [](auto change) {
    Asset a = image_record();
    change(a);
    return a;
  };
  const Case cases[] = {
      {"read from JSON: no content", changed([](Asset& a) { a.content = nullptr; }),
       "Imported asset has no data."},
      {"no bytes", changed([](Asset& a) { a.content = std::make_shared<Bytes>(); }),
       "Imported asset is empty."},
      {"short digest", changed([](Asset& a) { a.sha256.pop_back(); }),
       "Asset hash must be a 64-character hex SHA-256."},
      {"not hexadecimal", changed([](Asset& a) { a.sha256.back() = 'g'; }),
       "Asset hash must be a 64-character hex SHA-256."},
      {"the digest of other bytes", changed([](Asset& a) {
         // This digest is well formed but belongs to three bytes while the record holds four. It
         // passes the check of length and digits and fails only when the content is hashed again.
         a.sha256 = sha256_hex(Bytes{1, 2, 3});
       }),
       "Asset hash does not match the imported data."},
      {"nine-character extension", changed([](Asset& a) { a.ext = "abcdefghi"; }),
       "Asset extension is invalid."},
      {"extension with a dot", changed([](Asset& a) { a.ext = "tar.gz"; }),
       "Asset extension is invalid."},
      {"no extension", changed([](Asset& a) { a.ext.clear(); }), "Asset extension is invalid."},
      {"blank name", changed([](Asset& a) { a.name = " \t "; }), "Asset name cannot be empty."},
      {"name with a line feed", changed([](Asset& a) { a.name = "a\nb"; }),
       "Asset name must be at most 200 characters without control characters."},
      {"long folder piece", changed([](Asset& a) { a.folder = "ok/" + std::string(101, 'f'); }),
       "Folder names must be at most 100 characters without control characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(scene, Command::AssetAdd{c.asset}, CoreError::invalid(c.refusal));
  }
}

// The id comes from the document's counter: next_id is 100 before, the asset gets 100 and the
// counter moves to 101. The id 7 that the record carries must not turn up in the map.
TEST(AssetCommands, AddTakesANewIdAndStoresTheContentsOwnDigest) {
  Asset given = image_record();
  // An upper-case digest has to be accepted as matching the content, although sha256_hex writes
  // lower case.
  given.sha256 = upper(given.sha256);
  // The folder is split at the slashes, each piece is trimmed and empty pieces are dropped,
  // leaving "Props" and "Trees".
  given.folder = " Props / / Trees/ ";
  const Document doc = apply_ok(scene, Command::AssetAdd{given}, created(AnyId::of(AssetId{100})));
  EXPECT_EQ(doc.next_id, 101u);
  const Asset& added = **doc.asset(AssetId{100});
  EXPECT_EQ(added.id, AssetId{100});
  EXPECT_EQ(added.name, "Tree");
  EXPECT_EQ(added.folder, "Props/Trees");
  EXPECT_EQ(added.sha256, sha256_hex(*given.content))
      << "stored in lower case, as the manifest writes it";
  EXPECT_TRUE(AssetKind::eq(added.kind, given.kind));
  EXPECT_EQ(added.ext, "png");
  EXPECT_EQ(added.source_name, "source.png");
  // Both sides are shared pointers, so this compares addresses. Equal bytes in a second buffer
  // would fail.
  EXPECT_EQ(added.content, given.content) << "the bytes are shared, not copied";
  EXPECT_FALSE(doc.assets.contains(AssetId{7}));

  // The same record twice: two assets with consecutive ids, names need not be unique.
  ApplyOutcome both;
  // The batch reports the ids of its commands in one outcome, in the order in which they ran.
  both.created = {AnyId::of(AssetId{100}), AnyId::of(AssetId{101})};
  const Document twice = apply_ok(
      scene, Command::Batch{"Import", {Command::AssetAdd{given}, Command::AssetAdd{given}}}, both);
  EXPECT_EQ((*twice.asset(AssetId{101}))->name, "Tree");
}

// asset.rename, asset.set_folder, asset.delete

TEST(AssetCommands, RenameAndFolder) {
  // Renaming trims the name and leaves the folder alone; filing follows the same splitting and
  // trimming as an import.
  const Document renamed = apply_ok(with_media, Command::AssetRename{AssetId{41}, "  Narration "});
  EXPECT_EQ((*renamed.asset(AssetId{41}))->name, "Narration");
  EXPECT_EQ((*renamed.asset(AssetId{41}))->folder, "Sounds");

  const Document filed =
      apply_ok(with_media, Command::AssetSetFolder{AssetId{41}, " Voice / takes /"});
  EXPECT_EQ((*filed.asset(AssetId{41}))->folder, "Voice/takes");
  EXPECT_EQ((*apply_ok(with_media, Command::AssetSetFolder{AssetId{41}, " / "}).asset(AssetId{41}))
                ->folder,
            "")
      << "no pieces left: the library root";

  // The text is checked before the asset is looked up.
  expect_refusal(with_media, Command::AssetRename{AssetId{77}, ""},
                 CoreError::invalid("Asset name cannot be empty."));
  // With a valid text the same missing id gets as far as the lookup, which gives the other
  // refusal.
  expect_refusal(with_media, Command::AssetRename{AssetId{77}, "x"},
                 CoreError::not_found("asset A77"));
  expect_refusal(with_media, Command::AssetSetFolder{AssetId{77}, "a/\x01"},
                 CoreError::invalid(
                     "Folder names must be at most 100 characters without control characters."));
  expect_refusal(with_media, Command::AssetSetFolder{AssetId{77}, "x"},
                 CoreError::not_found("asset A77"));
}

// Uses are counted one by one over bitmaps and clips, inside symbols as well as on the root
// timeline. For A41 they are C4, C5, C6 and C8; C9 plays another sound and is left out.
TEST(AssetCommands, DeleteCountsEveryUse) {
  struct Case {
    const char* name;
    std::uint64_t asset;
    const char* uses;
  };
  const Case cases[] = {
      {"an image in two keyframes", 42, "2"},
      {"an image placed only inside a symbol", 40, "1"},
      {"a sound in four clips on two layers", 41, "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_media, Command::AssetDelete{AssetId{c.asset}},
                   CoreError::invalid(std::string("This asset is still used ") + c.uses +
                                      " time(s) in the document. Remove those uses first."));
  }
  expect_refusal(with_media, Command::AssetDelete{AssetId{77}}, CoreError::not_found("asset A77"));

  // A43 has no uses and can go. A40, A41 and A42 are the three that remain.
  const Document doc = apply_ok(with_media, Command::AssetDelete{AssetId{43}});
  EXPECT_FALSE(doc.assets.contains(AssetId{43}));
  EXPECT_EQ(doc.assets.size(), 3u);
}

// asset.relink

TEST(AssetCommands, RelinkRefusals) {
  // The kind of the replacement must match that of the asset it replaces, and its data, digest and
  // extension are checked much as on import, with messages of their own for the first two.
  struct Case {
    const char* name;
    std::uint64_t asset;
    Asset replacement;
    CoreError refusal;
  };
  const Asset image = image_record();
  const Asset sound = record("take 2", sound_kind(48000, 10), {7, 7, 7}, "ogg");
  // The asset is taken by value, so image and sound stay intact for later cases. Its content
  // pointer is still shared with them, so a change may replace the pointer but must not write to
  // the bytes.
  const auto changed = [](Asset a, auto change) {
    change(a);
    return a;
  };
  const CoreError family =
      CoreError::invalid("A bitmap can only be relinked to an image, and audio to audio.");
  const CoreError no_data = CoreError::invalid("The replacement file has no data.");
  const Case cases[] = {
      {"missing asset", 77, image, CoreError::not_found("asset A77")},
      {"an image with a sound", 42, sound, family},
      {"a sound with an image", 41, image, family},
      {"no content", 42, changed(image, [](Asset& a) { a.content = nullptr; }), no_data},
      {"no bytes", 42, changed(image, [](Asset& a) { a.content = std::make_shared<Bytes>(); }),
       no_data},
      {"the digest of other bytes", 42,
       changed(image, [](Asset& a) { a.sha256 = sha256_hex(Bytes{9}); }),
       CoreError::invalid("The replacement file's hash does not match its data.")},
      {"no digest", 41, changed(sound, [](Asset& a) { a.sha256.clear(); }),
       CoreError::invalid("The replacement file's hash does not match its data.")},
      {"an extension that leaves the media folder", 42,
       changed(image, [](Asset& a) { a.ext = "png/../../x"; }),
       CoreError::invalid("Asset extension is invalid.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_media, Command::AssetRelink{AssetId{c.asset}, c.replacement}, c.refusal);
  }
}

// Only what describes the file is taken over: kind, digest, extension, source name and content.
// The id and the name "leaf" stay, so bitmaps that refer to A42 need no change.
TEST(AssetCommands, RelinkAnImageKeepsItsIdentityAndEveryPlacedBitmap) {
  const Document before = media();
  // The clone starts out sharing its layers and assets with before. That is what makes the pointer
  // comparisons further down a test for needless copies.
  Document doc = before.clone();
  Asset replacement = image_record();
  replacement.sha256 = upper(replacement.sha256);
  replacement.ext = "JPG";
  const auto result = doc.apply(Command::AssetRelink{AssetId{42}, replacement});
  ASSERT_TRUE(result) << result.error().display();
  // An empty outcome means that nothing was created and that there is no message to show.
  EXPECT_EQ(*result, ApplyOutcome{});

  const Asset& asset = **doc.asset(AssetId{42});
  EXPECT_EQ(asset.id, AssetId{42});
  EXPECT_EQ(asset.name, "leaf");
  EXPECT_TRUE(AssetKind::eq(asset.kind, replacement.kind));
  EXPECT_EQ(asset.sha256, sha256_hex(*replacement.content));
  // The extension keeps its capitals, unlike the digest, which is stored in lower case.
  EXPECT_EQ(asset.ext, "JPG");
  EXPECT_EQ(asset.source_name, "source.png");
  EXPECT_EQ(asset.content, replacement.content);
  // Bitmaps keep their pivots and transforms: the layers are not even copied.
  for (std::size_t i = 0; i < before.root.layers.size(); ++i) {
    // This compares pointers: a layer that was copied and left equal would still fail.
    EXPECT_EQ(doc.root.layers[i], before.root.layers[i]) << "layer " << i;
  }
  EXPECT_EQ(doc.assets.at(AssetId{41}), before.assets.at(AssetId{41}))
      << "other assets stay shared";
  // Had the command written through the shared record, the older document would now read "JPG".
  EXPECT_EQ((*before.asset(AssetId{42}))->ext, "png")
      << "the shared record was copied before it changed";
}

// The new length is converted to 48 kHz frames, 220500 * 48000 / 44100 = 240000, and a clip is
// counted when its offset plus its length is greater. The relink still goes through; the outcome
// merely carries the message, which names each layer once, however many of its clips are affected.
TEST(AssetCommands, RelinkASoundTellsOfClipsPastItsNewEnd) {
  struct Case {
    const char* name;
    AssetKind kind;
    ApplyOutcome outcome;
  };
  // At 300000 frames C5 ends exactly on the end, so no message is due. A rate of 0 counts as no
  // length at all, so C4, C5, C6 and C8 are past the end.
  const Case cases[] = {
      // 5 s: C5 (to 300000) and C8 (to 250001) run past 240000; C6 ends exactly there.
      {"a shorter sound", sound_kind(44100, 220500),
       with_message(
           "The new file is shorter than 2 clip(s) on 'Sound', 'Echo': they keep their place and length "
           "and play silence after the file ends.")},
      {"a long enough sound", sound_kind(48000, 300000), {}},
      {"a sound without a sample rate", sound_kind(0, 1000),
       with_message(
           "The new file is shorter than 4 clip(s) on 'Sound', 'Echo': they keep their place and length "
           "and play silence after the file ends.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Asset replacement = record("take 2", c.kind, {1, 1, 2}, "wav");
    const Document doc =
        apply_ok(with_media, Command::AssetRelink{AssetId{41}, replacement}, c.outcome);
    const Asset& asset = **doc.asset(AssetId{41});
    // The name and folder are those of the old asset; "take 2" from the replacement is not used.
    EXPECT_EQ(asset.name, "voice");
    EXPECT_EQ(asset.folder, "Sounds");
    EXPECT_TRUE(AssetKind::eq(asset.kind, c.kind));
    EXPECT_EQ(layer_of(doc, 3).clips, layer_of(media(), 3).clips) << "the clips are not changed";
  }
}

// bitmap.place

TEST(BitmapCommands, PlaceCentresTheImageOnThePoint) {
  // A44 is added to the scene here because its size of 100 by 50 gives a pivot whose two values
  // differ, so swapped axes would show.
  const Build build = [] {
    Document doc = media();
    auto tree = std::make_shared<Asset>(image_record());
    tree->id = AssetId{44};
    doc.assets.emplace(tree->id, tree);
    return doc;
  };
  // Frame 3 is held from the key at 0.
  const Document doc =
      apply_ok(build, Command::PlaceBitmap{{}, LayerId{1}, 3, AssetId{44}, Pt{10, 20}},
               created(AnyId::of(ElementId{100})));
  EXPECT_EQ(doc.next_id, 101u);
  const ElementList& elements = layer_of(doc, 1).keys.at(0)->elements;
  // The key held three elements, one of them the bitmap that media() adds, so the new one is the
  // fourth.
  ASSERT_EQ(elements.size(), 4u);
  const auto* placed = std::get_if<BitmapElement>(&elements.back()->type);
  ASSERT_NE(placed, nullptr) << "drawn on top";
  // The pivot is half the image size, 100 / 2 and 50 / 2, and the transform carries the point that
  // was clicked or dropped as given. The link equals the new element's own id. Fields not set here
  // must keep their defaults, since the whole element is compared.
  BitmapElement expected;
  expected.id = ElementId{100};
  expected.link = 100;
  expected.asset = AssetId{44};
  expected.xform.x = 10;
  expected.xform.y = 20;
  expected.pivot = Pt{50, 25};
  expected.smooth = true;
  EXPECT_EQ(*placed, expected);

  // The same command works on a symbol's timeline when given its reference. The id is 100 again
  // because apply_ok starts from a newly built document.
  const Document inside = apply_ok(
      build,
      Command::PlaceBitmap{TimelineRef::of(SymbolId{30}), LayerId{31}, 0, AssetId{44}, Pt{-1, 0}},
      created(AnyId::of(ElementId{100})));
  EXPECT_EQ(layer_of(inside, 31, TimelineRef::of(SymbolId{30})).keys.at(0)->elements.size(), 2u);
}

// The order of the checks shows in the sound case: it has a bad position and a missing layer too,
// yet the kind of asset is what gets reported.
TEST(BitmapCommands, PlaceRefusals) {
  struct Case {
    const char* name;
    Command::PlaceBitmap command;
    CoreError refusal;
  };
  // A default reference means the document's root timeline.
  const TimelineRef root;
  // Frames count from 0 in commands and from 1 in messages: on a layer of 10 frames the last index
  // is 9, and index 10 is reported as frame 11.
  const Case cases[] = {
      {"missing asset", {root, LayerId{1}, 0, AssetId{77}, {}}, CoreError::not_found("asset A77")},
      {"a sound, even at a bad position on a missing layer",
       {root, LayerId{77}, 0, AssetId{41}, {nan, 0}},
       CoreError::invalid("Only image assets can be placed on the stage.")},
      {"x not a number",
       {root, LayerId{1}, 0, AssetId{42}, {nan, 0}},
       CoreError::invalid("Position must be finite.")},
      {"y infinite",
       {root, LayerId{1}, 0, AssetId{42}, {0, -inf}},
       CoreError::invalid("Position must be finite.")},
      {"missing layer", {root, LayerId{77}, 0, AssetId{42}, {}}, CoreError::not_found("layer L77")},
      {"missing symbol",
       {TimelineRef::of(SymbolId{77}), LayerId{31}, 0, AssetId{42}, {}},
       CoreError::not_found("symbol S77")},
      {"a paint layer",
       {root, LayerId{2}, 0, AssetId{42}, {}},
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"an audio layer",
       {root, LayerId{3}, 0, AssetId{42}, {}},
       CoreError::invalid("Layer 'Sound' is an audio layer and cannot hold drawings.")},
      {"past the layer's end",
       {root, LayerId{1}, 10, AssetId{42}, {}},
       CoreError::invalid(
           "Layer 'Ink' has no frame 11 (it has 10 frame(s)). Insert a frame or keyframe there first.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_media, c.command, c.refusal);
  }
}

}  // namespace
}  // namespace kinu::core
