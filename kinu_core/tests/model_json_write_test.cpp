// The compact writer behind the fingerprint, round trips of every record through both
// readers, and the document reader's own rules (text order, repeated fields, positions).
#include "model_json.hpp"
#include "model_json_helpers.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace kinu::core {
namespace {

using namespace json_test;

// Only the id, name and colour are set, so a test that reads the written layer sees the record's
// own defaults in the other fields. The colour has full alpha and is therefore written without
// alpha digits: 79, 128, 255 becomes "#4f80ff".
SharedLayer layer_with(std::uint64_t id, std::string name) {
  auto layer = std::make_shared<Layer>();
  layer->id = LayerId{id};
  layer->name = std::move(name);
  layer->color = Rgba8{79, 128, 255, 255};
  return layer;
}

// The exact texts and the fixed hash in PartsOfASmallDocument depend on these values, so a change
// here means working out both again. next_id is 2 because the one layer already uses id 1. That
// layer holds an empty keyframe at frame 0 and has length 1.
Document small_document() {
  Document doc;
  doc.name = "Untitled 1";
  doc.next_id = 2;
  doc.stage.width = 640;
  doc.stage.height = 480;
  doc.stage.background = Rgba8{255, 255, 255, 255};
  doc.stage.fps = Fps{24, 1};
  auto layer = layer_with(1, "Layer 1");
  layer->keys.emplace(0, std::make_shared<Keyframe>());
  layer->length = 1;
  doc.root.layers.push_back(layer);
  return doc;
}

// A document holding every record, every tagged variant that has fields, and the optional
// keys both present and absent.
Document full_document() {
  Document doc = small_document();
  // The fingerprint parts leave the schema out, so only the document round trip notices this
  // value; it expects 3 after reading.
  doc.schema = 3;
  // Mixes characters the writer must escape (quotes, newline, tab) with an accented letter that it
  // writes unescaped.
  doc.name = "Full \"doc\"\n\t\u00e9";
  doc.next_id = 40;
  // The small document has no guides and its stage text has no "guides" key; with this line the
  // key appears.
  doc.stage.guides = {Guide{GuideAxis::Horizontal, 10.0}, Guide{GuideAxis::Vertical, -2.5}};

  VectorPath path;
  path.id = ElementId{20};
  // The values are id, position, incoming handle, outgoing handle and width. Node 1 has a zero
  // outgoing handle and node 2 a zero incoming handle and width 1, so each leaves different keys
  // out of its text.
  path.contours = {Contour{{PathNode{1, {0, 0}, {-5, 0}, {0, 0}, 0.1f},
                            PathNode{2, {10, 0.1}, {}, {3, 4}, 1.0f}},
                           true},
                   Contour{}};
  path.stroke = StrokeStyle{
      Paint{Paint::Linear{{0, 0}, {1, 0}, {{0.0f, {0, 0, 0, 255}}, {1.0f, {255, 0, 0, 128}}}}},
      2.5,
      LineCap::Square,
      LineJoin::Miter,
      10.0,
      true,
      0.25f,
      0.5f,
      Nib{2.0, 0.5, 0.75}};
  // The radial paint carries the optional trailing shape here; HandlesWidthsAndNonFiniteNumbers
  // writes one without it and expects no "shape" key.
  path.fill = Paint{Paint::Radial{{5, 5}, 7.0, {{0.5f, {1, 2, 3, 4}}}, Nib{1.0, 0.0, 2.0}}};
  path.fill_rule = FillRule::EvenOdd;
  path.samples = std::make_shared<PenSamples>(
      PenSamples{{1, 2, 0.5f, 0.1f, -0.2f, 16.0}, {3, 4, 1.0f, 0, 0, 33.3}});
  VectorPath bare;
  bare.id = ElementId{21};
  // A non-null pointer to an empty list is written as "samples":[], so it has to stay distinct
  // from a path that has no samples key.
  bare.samples = std::make_shared<PenSamples>();

  // Every value is chosen to show up in the text. Blend is the telling one: Multiply is written,
  // while the Normal blend of the bitmap below is left out.
  SymbolInstance instance{ElementId{22},
                          5,
                          SymbolId{30},
                          Xform{1, 2, 3, 4, 45, 5, 6},
                          Pt{7, 8},
                          ColorFx{{0.5f, 1, 1, 1}, {0.1f, 0, 0, 0}},
                          BlendMode::Multiply,
                          LoopMode::PlayOnce,
                          3,
                          "walk"};
  BitmapElement bitmap{ElementId{23}, 6,         AssetId{31},       Xform{},
                       Pt{},          ColorFx{}, BlendMode::Normal, false};
  Raw raster;
  raster.id = ElementId{24};

  auto key = std::make_shared<Keyframe>();
  // Tests pick these elements by index: 0 is the full path, 1 the bare path, 2 the instance, 3 the
  // bitmap, 4 the raster. Add new ones at the end, or the expected texts will be compared with the
  // wrong element.
  key->elements = {
      std::make_shared<Element>(Element{path}), std::make_shared<Element>(Element{bare}),
      std::make_shared<Element>(Element{instance}), std::make_shared<Element>(Element{bitmap}),
      std::make_shared<Element>(Element{raster})};
  // Together with the two keys further down, this covers Bezier, Classic and Hold easing, and
  // clockwise, automatic and counter-clockwise rotation.
  key->tween = Tween{TweenKind::Classic, Ease{Ease::Bezier{0.42f, 0.0f, 0.58f, 1.0f}},
                     RotateMode{RotateMode::Cw{2}}};
  key->label = "start";
  key->camera = CameraState{100, 200, 1.5, -30};
  key->motion = std::make_shared<MotionPath>(
      MotionPath{Contour{{PathNode{9, {1, 1}, {}, {}, 1.0f}}, false}, true});
  auto classic = std::make_shared<Keyframe>();
  classic->tween =
      Tween{TweenKind::Shape, Ease{Ease::Classic{-0.5f}}, RotateMode{RotateMode::Auto{}}};
  auto ccw = std::make_shared<Keyframe>();
  ccw->tween = Tween{TweenKind::Classic, Ease{Ease::Hold{}}, RotateMode{RotateMode::Ccw{1}}};

  Layer& top = *doc.root.layers[0];
  // Drops the empty key at frame 0 that small_document put there, so the layer holds only the
  // three keys added next.
  top.keys.clear();
  top.keys.emplace(2, key);
  // Frame 10 goes in before frame 9 on purpose. The written order must be numeric, which differs
  // both from the order of insertion and from text order, where "10" would come before "9".
  top.keys.emplace(10, classic);
  top.keys.emplace(9, ccw);
  top.length = 20;

  auto audio = layer_with(2, "Sound");
  audio->kind = LayerKind::Audio;
  // The flags are the reverse of what the small document's layer shows, so a reader that fell back
  // to defaults would be caught by the round trip.
  audio->visible = false;
  audio->locked = true;
  audio->outline = true;
  audio->clips = {AudioClip{ClipId{25}, AssetId{32}, 48000, 10, 96000, -3.5f, 100, 200, true}};
  audio->muted = true;
  audio->solo = true;
  // parent and role are keys the small document's layer text does not have; setting them here
  // makes the writer add both at the end of the record.
  audio->parent = LayerId{1};
  audio->role = LayerRole::Mask;
  doc.root.layers.push_back(audio);

  auto inner = layer_with(3, "Inside");
  inner->keys.emplace(0, std::make_shared<Keyframe>());
  auto graphic = std::make_shared<SymbolDef>();
  graphic->id = SymbolId{30};
  graphic->name = "Walker";
  graphic->timeline.layers = {inner};
  auto clip = std::make_shared<SymbolDef>();
  clip->id = SymbolId{9};
  clip->name = "Empty clip";
  clip->kind = SymbolKind::MovieClip;
  clip->folder = "Characters/Main";
  // Ids 9 and 30 differ in digit count, so numeric order (9 first) can be told apart from text
  // order ("30" first) in the written symbols.
  doc.symbols.emplace(clip->id, clip);
  doc.symbols.emplace(graphic->id, graphic);

  auto image = std::make_shared<Asset>();
  image->id = AssetId{31};
  image->name = "tree";
  image->kind.type = AssetKind::Bitmap{640, 480};
  image->sha256 = "abc";
  image->ext = "png";
  // Media bytes stay out of the JSON. They are given here so that tests can show both the text and
  // the fingerprint ignoring them.
  image->content = std::make_shared<Bytes>(Bytes{1, 2, 3});
  auto sound = std::make_shared<Asset>();
  sound->id = AssetId{32};
  sound->name = "beep";
  sound->folder = "Sounds";
  sound->kind.type = AssetKind::Audio{48000, 2, 96000};
  sound->sha256 = "def";
  sound->ext = "wav";
  sound->source_name = "beep.wav";
  doc.assets.emplace(image->id, image);
  doc.assets.emplace(sound->id, sound);
  return doc;
}

// Snapshot writing

TEST(FingerprintText, PartsOfASmallDocument) {
  // The six parts checked are, in order, the name, next_id, the stage, the root timeline, the
  // symbols and the assets, each a JSON text of its own. Even an empty library yields "{}", so a
  // part is present whatever the document holds.
  const auto parts = fingerprint_parts(small_document());
  EXPECT_EQ(parts[0], R"("Untitled 1")");
  EXPECT_EQ(parts[1], "2");
  EXPECT_EQ(parts[2],
            R"({"width":640,"height":480,"background":"#ffffff","fps":{"num":24,"den":1}})");
  EXPECT_EQ(
      parts[3],
      R"({"layers":[{"id":1,"name":"Layer 1","kind":"normal","visible":true,"locked":false,"outline":false,)"
      R"("color":"#4f80ff","keys":{"0":{"elements":[]}},"length":1,"muted":false,"solo":false}]})");
  EXPECT_EQ(parts[4], "{}");
  EXPECT_EQ(parts[5], "{}");
  // FNV-1a of the parts above, each followed by 0x1E, computed outside this code.
  EXPECT_EQ(small_document().fingerprint(), "a7e26fa89d9b21e2");
}

TEST(FingerprintText, KeysLeftOutOnlyWhereTheRecordSays) {
  const Document doc = full_document();
  const auto parts = fingerprint_parts(doc);
  EXPECT_EQ(parts[0], "\"Full \\\"doc\\\"\\n\\t\u00e9\"");
  EXPECT_EQ(parts[2],
            R"({"width":640,"height":480,"background":"#ffffff","fps":{"num":24,"den":1},)"
            R"("guides":[{"axis":"horizontal","pos":10.0},{"axis":"vertical","pos":-2.5}]})");
  // Keys in ascending numeric order: 2, 9, 10.
  const std::string& root = parts[3];
  // The quoted number followed by a colon and brace matches a frame key only. A node with id 9 is
  // written "id":9 and cannot be mistaken for the key at frame 9.
  EXPECT_LT(root.find(R"("2":{)"), root.find(R"("9":{)"));
  EXPECT_LT(root.find(R"("9":{)"), root.find(R"("10":{)"));

  EXPECT_EQ(
      compact(doc.root.layers[1]->clips[0]),
      R"({"id":25,"asset":32,"start":48000,"src_offset":10,"length":96000,"gain_db":-3.5,"fade_in":100,)"
      R"("fade_out":200,"muted":true})");
  Layer sound = *doc.root.layers[1];
  // Empty keys and a zero length are still written, whereas clips, parent and role appear only
  // because this layer sets them. The small document's layer text shows the same record without
  // those three.
  EXPECT_EQ(
      compact(sound),
      R"({"id":2,"name":"Sound","kind":"audio","visible":false,"locked":true,"outline":true,"color":"#4f80ff",)"
      R"("keys":{},"length":0,"clips":[{"id":25,"asset":32,"start":48000,"src_offset":10,"length":96000,)"
      R"("gain_db":-3.5,"fade_in":100,"fade_out":200,"muted":true}],"muted":true,"solo":true,"parent":1,"role":"mask"})");

  // Frame 2 holds the key that has everything set, so its elements, tween, camera and motion path
  // serve the next checks one by one.
  const Keyframe& key = *doc.root.layers[0]->keys.at(2);
  EXPECT_EQ(
      compact(*key.elements[0]),
      R"({"type":"path","id":20,"contours":[{"nodes":[{"id":1,"p":[0.0,0.0],"hi":[-5.0,0.0],"w":0.1},)"
      R"({"id":2,"p":[10.0,0.1],"ho":[3.0,4.0]}],"closed":true},{"nodes":[],"closed":false}],)"
      R"("stroke":{"paint":{"kind":"linear","start":[0.0,0.0],"end":[1.0,0.0],"stops":[{"offset":0.0,)"
      R"("color":"#000000"},{"offset":1.0,"color":"#ff000080"}]},"width":2.5,"cap":"square","join":"miter",)"
      R"("miter_limit":10.0,"variable":true,"taper_start":0.25,"taper_end":0.5,"nib":{"a":2.0,"b":0.5,"d":0.75}},)"
      R"("fill":{"kind":"radial","center":[5.0,5.0],"radius":7.0,"stops":[{"offset":0.5,"color":"#01020304"}],)"
      R"("shape":{"a":1.0,"b":0.0,"d":2.0}},"fill_rule":"even_odd","samples":[[1.0,2.0,0.5,0.1,-0.2,16.0],)"
      R"([3.0,4.0,1.0,0.0,0.0,33.3]]})");
  // Stroke and fill were not set and leave no key behind, but the empty contours list and the fill
  // rule are written all the same.
  EXPECT_EQ(compact(*key.elements[1]),
            R"({"type":"path","id":21,"contours":[],"fill_rule":"non_zero","samples":[]})");
  EXPECT_EQ(
      compact(*key.elements[2]),
      R"({"type":"instance","id":22,"link":5,"symbol":30,"xform":{"x":1.0,"y":2.0,"sx":3.0,"sy":4.0,"rot":45.0,)"
      R"("skx":5.0,"sky":6.0},"pivot":[7.0,8.0],"color":{"mul":[0.5,1.0,1.0,1.0],"add":[0.1,0.0,0.0,0.0]},)"
      R"("blend":"multiply","loop_mode":"play_once","first_frame":3,"name":"walk"})");
  // The default transform, pivot and colour effect are written in full, with scale 1 and
  // multiplier 1. Of the defaults in this record, only the Normal blend is dropped.
  EXPECT_EQ(
      compact(*key.elements[3]),
      R"({"type":"bitmap","id":23,"link":6,"asset":31,"xform":{"x":0.0,"y":0.0,"sx":1.0,"sy":1.0,"rot":0.0,)"
      R"("skx":0.0,"sky":0.0},"pivot":[0.0,0.0],"color":{"mul":[1.0,1.0,1.0,1.0],"add":[0.0,0.0,0.0,0.0]},)"
      R"("smooth":false})");
  EXPECT_EQ(compact(*key.elements[4]), R"({"type":"raster","id":24})");
  // The elements were compared above, so a copy without them keeps this expectation down to the
  // tween, label, camera and motion. The original key stays as it was for the later checks.
  Keyframe bare = key;
  bare.elements.clear();
  EXPECT_EQ(
      compact(bare),
      R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"bezier","x1":0.42,"y1":0.0,"x2":0.58,"y2":1.0},)"
      R"("rotate":{"mode":"cw","turns":2}},"label":"start","camera":{"x":100.0,"y":200.0,"zoom":1.5,"rot":-30.0},)"
      R"("motion":{"contour":{"nodes":[{"id":9,"p":[1.0,1.0]}],"closed":false},"orient":true}})");
  EXPECT_EQ(
      compact(*doc.root.layers[0]->keys.at(10)),
      R"({"elements":[],"tween":{"kind":"shape","ease":{"type":"classic","amount":-0.5},"rotate":{"mode":"auto"}}})");
  // Elements are written even when there are none; tween, label, camera and motion vanish when
  // they are not set.
  EXPECT_EQ(compact(Keyframe{}), R"({"elements":[]})");

  EXPECT_EQ(parts[4].substr(0, 5), R"({"9":)");  // symbol 9 before symbol 30
  EXPECT_EQ(
      compact(*doc.symbols.at(SymbolId{9})),
      R"({"id":9,"name":"Empty clip","kind":"movie_clip","folder":"Characters/Main","timeline":{"layers":[]}})");
  // An empty folder and an empty source name are kept as "" in an asset. The image has three bytes
  // of content, yet nothing of them appears here, only the sha256 text it was given.
  EXPECT_EQ(
      parts[5],
      R"({"31":{"id":31,"name":"tree","folder":"","kind":{"type":"bitmap","width":640,"height":480},)"
      R"("sha256":"abc","ext":"png","source_name":""},"32":{"id":32,"name":"beep","folder":"Sounds",)"
      R"("kind":{"type":"audio","sample_rate":48000,"channels":2,"frames":96000},"sha256":"def","ext":"wav",)"
      R"("source_name":"beep.wav"}})");
}

// Pins down how numbers turn into text, since the fingerprint is a hash of that text: a different
// spelling of the same number would change the fingerprint of an unchanged document.
TEST(FingerprintText, HandlesWidthsAndNonFiniteNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct NodeCase {
    PathNode node;
    const char* json;
  };
  // Negative zero equals zero, so such a handle is left out. NaN equals nothing, so a NaN handle
  // or width counts as set and is written as null. The last two rows show that the switch to
  // exponent form depends on the field's width: 1e-6 is 0.000001 in the 32-bit width but 1e-6 in a
  // 64-bit position, and 1e13 already needs an exponent as a 32-bit value while 1e15 does not as a
  // 64-bit one.
  const NodeCase cases[] = {
      {PathNode{1, {0, 0}, {0, -0.0}, {-0.0, 0}, 1.0f}, R"({"id":1,"p":[0.0,0.0]})"},
      {PathNode{1, {0, 0}, {nan, 0}, {}, 1.0f}, R"({"id":1,"p":[0.0,0.0],"hi":[null,0.0]})"},
      {PathNode{1, {0, 0}, {}, {}, std::numeric_limits<float>::quiet_NaN()},
       R"({"id":1,"p":[0.0,0.0],"w":null})"},
      {PathNode{4294967295u, {1e-5, 1e16}, {}, {}, 1e-6f},
       R"({"id":4294967295,"p":[0.00001,1e+16],"w":0.000001})"},
      {PathNode{2, {1e15, 1e-6}, {}, {}, 1e13f},
       R"({"id":2,"p":[1000000000000000.0,1e-6],"w":1e+13})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact(c.node), c.json);
  }
  EXPECT_EQ(compact(Paint{Paint::Solid{{1, 2, 3, 255}}}), R"({"kind":"solid","color":"#010203"})");
  EXPECT_EQ(compact(Paint{Paint::Radial{{0, 0}, 1, {}, std::nullopt}}),
            R"({"kind":"radial","center":[0.0,0.0],"radius":1.0,"stops":[]})");
  // The 32-bit fields keep their own shortest form; a 64-bit field holding the same float is
  // written by its own width.
  EXPECT_EQ(compact(GradientStop{0.1f, {0, 0, 0, 255}}), R"({"offset":0.1,"color":"#000000"})");
  EXPECT_EQ(compact(Guide{GuideAxis::Vertical, static_cast<double>(0.1f)}),
            R"({"axis":"vertical","pos":0.10000000149011612})");
  // JSON has no spelling for infinity, so it becomes null just as NaN does.
  EXPECT_EQ(compact(Guide{GuideAxis::Vertical, std::numeric_limits<double>::infinity()}),
            R"({"axis":"vertical","pos":null})");
}

TEST(Fingerprint, FollowsTheWrittenContent) {
  const Document doc = full_document();
  // The hash is 64 bits wide, which makes 16 hexadecimal digits. The length and the lowercase
  // digits are both checked, so leading zeros must be kept.
  const std::string fp = doc.fingerprint();
  ASSERT_EQ(fp.size(), 16u);
  EXPECT_EQ(fp.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The schema number is no part of the hashed text, so changing it from 3 to 1 leaves the
  // fingerprint alone.
  Document other_schema = doc.clone();
  other_schema.schema = 1;
  EXPECT_EQ(other_schema.fingerprint(), fp);
  Document other_content = doc.clone();
  // The clone shares its asset records with the original, so the slot gets a copy of its own
  // before the content is replaced. The sha256 text stays "abc", which means that nothing the
  // fingerprint covers has changed.
  other_content.assets.at(AssetId{31}) = std::make_shared<Asset>(*doc.assets.at(AssetId{31}));
  other_content.assets.at(AssetId{31})->content = std::make_shared<Bytes>(Bytes{9});
  EXPECT_EQ(other_content.fingerprint(), fp);

  Document renamed = doc.clone();
  renamed.assets.at(AssetId{31}) = std::make_shared<Asset>(*doc.assets.at(AssetId{31}));
  renamed.assets.at(AssetId{31})->name = "trees";
  EXPECT_NE(renamed.fingerprint(), fp);
  Document rate = small_document();
  // 48/2 is the same speed as 24/1, but the fraction is hashed as written and not reduced, so the
  // two documents differ.
  rate.stage.fps = Fps{48, 2};
  EXPECT_NE(rate.fingerprint(), small_document().fingerprint());
  Document swapped = doc.clone();
  // Only the order of the two layers changes; the records themselves stay the same. The stacking
  // order is therefore part of the content.
  std::swap(swapped.root.layers[0], swapped.root.layers[1]);
  EXPECT_NE(swapped.fingerprint(), fp);
  Document guide = small_document();
  guide.stage.guides = {Guide{GuideAxis::Horizontal, 10}};
  EXPECT_NE(guide.fingerprint(), small_document().fingerprint());
}

// Round trips

TEST(RoundTrip, DocumentReadsBackEqualThroughTheDocumentReader) {
  Document doc = full_document();
  // The JSON form carries no media bytes; the archive attaches them after reading.
  for (auto& [id, asset] : doc.assets) {
    // The slot is pointed at a copy before its content is cleared, so the record it held before is
    // not altered. Without the clearing, the image's three bytes would make the comparison below
    // fail, because the text cannot bring them back.
    asset = std::make_shared<Asset>(*asset);
    asset->content = nullptr;
  }
  const std::string text = compact(doc);
  const Document back = from_document<Document>(text);
  EXPECT_TRUE(Document::eq_saved(doc, back));
  EXPECT_EQ(back.schema, 3u);
  // Writing the record that was read must give the same text again, which also catches a field
  // that equality might overlook. The schema is checked by itself because the fingerprint says
  // nothing about it.
  EXPECT_EQ(compact(back), text);
  EXPECT_EQ(back.fingerprint(), doc.fingerprint());
}

// Sends each record through the payload reader, and elements through the document reader as well,
// so that the two cannot drift apart on what the writer produces. Records held through shared
// pointers are compared with their eq functions, plain ones with ==.
TEST(RoundTrip, EveryPayloadRecordReadsBackEqual) {
  const Document doc = full_document();
  const Keyframe& key = *doc.root.layers[0]->keys.at(2);
  for (const auto& element : key.elements) {
    SCOPED_TRACE(compact(*element));
    EXPECT_TRUE(Element::eq(payload<Element>(compact(*element)), *element));
    EXPECT_TRUE(Element::eq(from_document<Element>(compact(*element)), *element));
  }
  for (const auto& [frame, k] : doc.root.layers[0]->keys) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(Keyframe::eq(payload<Keyframe>(compact(*k)), *k));
  }
  for (const auto& [id, asset] : doc.assets) {
    // The image carries bytes that the text does not. The expected side is therefore a copy with
    // its content removed, while the text is still written from the complete asset.
    Asset plain = *asset;
    plain.content = nullptr;  // the JSON form carries no bytes
    EXPECT_TRUE(Asset::eq(payload<Asset>(compact(*asset)), plain));
  }
  // Element 0 is the path that has both stroke and fill, so the get succeeds and the optionals
  // read below hold a value.
  const auto& path = std::get<VectorPath>(key.elements[0]->type);
  EXPECT_EQ(payload<StrokeStyle>(compact(*path.stroke)), *path.stroke);
  EXPECT_EQ(payload<Paint>(compact(*path.fill)), *path.fill);
  EXPECT_EQ(payload<Contour>(compact(path.contours[0])), path.contours[0]);
  EXPECT_EQ(payload<MotionPath>(compact(*key.motion)), *key.motion);
  EXPECT_EQ(payload<Tween>(compact(*key.tween)), *key.tween);
  EXPECT_EQ(payload<CameraState>(compact(*key.camera)), *key.camera);
  EXPECT_EQ(payload<Guide>(compact(doc.stage.guides[1])), doc.stage.guides[1]);
  // The outer parentheses around the expected value keep the preprocessor from splitting the macro
  // argument at the comma inside the braces.
  EXPECT_EQ(payload<Fps>(compact(Fps{30000, 1001})), (Fps{30000, 1001}));
  // A rectangle holds two corners, and here the second x, -3, lies left of the first, 1. The
  // reader must return the numbers as given and not put them in order.
  const Rect rect{1, 2, -3, 4.5};
  EXPECT_EQ(payload<Rect>(compact(rect)), rect);
  const Affine affine{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(payload<Affine>(compact(affine)), affine);
  // The polygon comes twice, with and without its optional last value, so both the written and the
  // absent key are read back.
  for (const ShapeKind& shape :
       {ShapeKind{ShapeKind::Rectangle{rect}}, ShapeKind{ShapeKind::Ellipse{rect}},
        ShapeKind{ShapeKind::Line{{0, 0}, {1, 2}}},
        ShapeKind{ShapeKind::Polygon{{0, 0}, 50, 5, 12.5, 0.5}},
        ShapeKind{ShapeKind::Polygon{{0, 0}, 50, 5, 0, std::nullopt}}}) {
    SCOPED_TRACE(compact(shape));
    EXPECT_EQ(payload<ShapeKind>(compact(shape)), shape);
  }
  // The values are given by position. A field added to or moved within the record shifts what each
  // one means, so adjust this line together with the record.
  const BrushSettings brush{3,     {1, 2, 3, 4}, 0.1f, 0.2f, 1.5f, false,
                            0.25f, 0.75f,        0.4,  true, true};
  EXPECT_EQ(payload<BrushSettings>(compact(brush)), brush);
  const RasterBrush raster{9, 0.1f, 0.2f, 0.3f, {5, 6, 7, 8}, true, false, true, 0.05f};
  EXPECT_EQ(payload<RasterBrush>(compact(raster)), raster);
  FramesClip clip;
  // The first layer has keys at frames 0 and 2 within length 3; the second is empty and must
  // survive as a layer of its own. Keyframes need Keyframe::eq, so the parts are compared
  // separately instead of the whole clip.
  clip.layers = {ClipLayer{3, {{0, key}, {2, Keyframe{}}}}, ClipLayer{}};
  const FramesClip clip_back = payload<FramesClip>(compact(clip));
  ASSERT_EQ(clip_back.layers.size(), 2u);
  EXPECT_EQ(clip_back.layers[0].len, 3u);
  ASSERT_EQ(clip_back.layers[0].keys.size(), 2u);
  EXPECT_EQ(clip_back.layers[0].keys[1].first, 2u);
  EXPECT_TRUE(Keyframe::eq(clip_back.layers[0].keys[0].second, key));
}

// The document reader's rules

TEST(DocumentReader, RepeatedFieldsAndPositions) {
  struct DocCase {
    std::string json;
    const char* result;
  };
  // A repeated known field is reported at the colon after the second key, column 15, before its
  // value is looked at; that is why null and 2 give the same message. A missing field is reported
  // at the closing brace. The last row skips 200 nested brackets under an unknown key without
  // reaching a nesting limit.
  const DocCase fps[] = {
      {R"({"num":1,"num":2,"den":1})", "duplicate field `num` at line 1 column 15"},
      {R"({"num":1,"num":null,"den":1})", "duplicate field `num` at line 1 column 15"},
      {R"({"num":1,"x":1,"x":2,"den":1})", "ok"},  // an unknown key may repeat
      {R"({"num":1})", "missing field `den` at line 1 column 9"},
      {"{\n  \"den\": 1,\n  \"num\": \"24\"\n}",
       "invalid type: string \"24\", expected u32 at line 3 column 13"},
      {R"({"num":1,"den":1,"skip":)" + std::string(200, '[') + std::string(200, ']') + "}", "ok"},
  };
  for (const auto& c : fps) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(document_failure<Fps>(c.json), c.result);
  }
  // The type is wrong at the very first bracket, so reading stops at column 15 and the other 129
  // brackets never count towards the nesting limit.
  const std::string deep = R"({"num":1,"den":)" + std::string(130, '[');
  EXPECT_EQ(document_failure<Fps>(deep),
            "invalid type: sequence, expected u32 at line 1 column 15");
  // Here the unknown key "x" sits inside a tagged record, where nesting does count, unlike the
  // value skipped for Fps above. The text is never closed, so the limit has to be hit before the
  // end of the input is. Only the first 24 characters, the message without its position, are
  // compared.
  std::string nested_keys = R"({"name":"x","id":1,"color":"#000000","keys":{"0":{"elements":[)";
  for (int i = 0; i < 200; ++i) nested_keys += R"({"type":"path","id":1,"contours":[],"x":)";
  EXPECT_EQ(document_failure<Layer>(nested_keys).substr(0, 24), "recursion limit exceeded");
}

TEST(DocumentReader, TaggedRecordsAreBufferedWhole) {
  struct DocCase {
    const char* json;
    const char* result;
  };
  // Failures of the tag and of the other fields are placed differently. A second "type" is
  // reported at its own colon, but a second "id" only at the closing brace, column 31. In the
  // array form the tag comes first and is not counted: ["raster",7,8] has length 2 where 1 is
  // expected. A bare "raster" string is refused, although a plain enumeration accepts one.
  const DocCase cases[] = {
      {R"({"id":7,"type":"raster"})", "ok"},
      {R"(["raster",7])", "ok"},
      {R"({"type":"path","id":7})", "missing field `contours` at line 1 column 22"},
      {"{\"type\":\"path\",\"id\":7,\n\"type\":\"path\"}",
       "duplicate field `type` at line 2 column 7"},
      {R"({"type":"Path","id":7})",
       "unknown variant `Path`, expected one of `path`, `instance`, `bitmap`, `raster` at line 1 column 14"},
      {R"({"type":3,"id":7})",
       "invalid type: integer `3`, expected variant identifier at line 1 column 9"},
      {R"({"id":7})", "missing field `type` at line 1 column 8"},
      {R"([])", "missing field `type` at line 1 column 2"},
      {R"("raster")",
       "invalid type: string \"raster\", expected internally tagged enum Element at line 1 column 8"},
      {R"({"type":"raster","id":7,"id":8})", "duplicate field `id` at line 1 column 31"},
      {R"(["raster",7,8])", "invalid length 2, expected 1 element in sequence at line 1 column 14"},
      {R"({"type":"instance","id":1,"link":2,"symbol":3,"xform":{"x":0,"y":0},"blend":"normal","name":""})",
       "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(document_failure<Element>(c.json), c.result);
  }
  // Written back, the tag comes first and the defaults that are left out stay out.
  EXPECT_EQ(compact(from_document<Element>(R"({"id":7,"type":"raster"})")),
            R"({"type":"raster","id":7})");
  // The input leaves out scale, pivot, colour, loop mode and first frame, which come back filled
  // with defaults. It does give a normal blend and an empty name, and those two disappear when
  // written.
  EXPECT_EQ(
      compact(from_document<Element>(
          R"({"type":"instance","id":1,"link":2,"symbol":3,"xform":{"x":0,"y":0},"blend":"normal","name":""})")),
      R"({"type":"instance","id":1,"link":2,"symbol":3,"xform":{"x":0.0,"y":0.0,"sx":1.0,"sy":1.0,"rot":0.0,)"
      R"("skx":0.0,"sky":0.0},"pivot":[0.0,0.0],"color":{"mul":[1.0,1.0,1.0,1.0],"add":[0.0,0.0,0.0,0.0]},)"
      R"("loop_mode":"loop","first_frame":0})");
}

// A record whose tag comes first is read straight from the text; it must fail exactly where,
// how and with what precedence the buffered reading fails, and read the same record otherwise.
TEST(DocumentReader, TaggedRecordsReadInTextOrderFailAsBuffered) {
  struct DocCase {
    const char* json;
    const char* result;
  };
  // In the first row the bad id ends at column 23, but the error stands at column 38, the closing
  // brace. The record has to be scanned to its end first, which is also why the syntax error at
  // column 37 wins over the same bad id. Inside the record, rules are looser than for plain
  // values: a paint kind of 1 selects the linear paint, hence the complaint about `start`, and
  // {"even_odd":{}} passes. A raster ignores "stroke", so its bad width is never examined.
  const DocCase cases[] = {
      // A failure inside the record stands just past its closing brace.
      {R"({"type":"path","id":"x","contours":[]})",
       "invalid type: string \"x\", expected u64 at line 1 column 38"},
      {R"({"type":"path","id":1,"id":2,"contours":[]})",
       "duplicate field `id` at line 1 column 43"},
      {R"({"type":"path","id":1,"contours":[{"nodes":[{"id":0,"p":[1,2]},{"id":0,"p":[1]}]}]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 83"},
      {R"({"type":"path","id":1,"contours":[],"samples":[[1,2,0.5,0,0,3,7]]})",
       "invalid length 7, expected 6 elements in sequence at line 1 column 66"},
      {R"({"type":"raster","id":-1})",
       "invalid value: integer `-1`, expected u64 at line 1 column 25"},
      {R"({"type":"raster","id":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 43"},
      // A syntax failure later in the record comes before a field's failure earlier in it.
      {R"({"type":"path","id":"x","contours":[})", "expected value at line 1 column 37"},
      {R"({"type":"path","id":1,"contours":[],"x":"\u12"})", "invalid escape at line 1 column 46"},
      {R"({"type":"path","id":1,"contours":[{"nodes":[{"id":0,"p":[1,2],"w":1e999}]}]})",
       "number out of range at line 1 column 71"},
      // The tag again after the first.
      {R"({"type":"path","id":1,"contours":[],"type":"path"})",
       "duplicate field `type` at line 1 column 43"},
      // Nested tagged records follow the tree's rules inside a buffered record.
      {R"({"type":"path","id":1,"contours":[],"fill":{"kind":"solid","color":"red"}})",
       "invalid color 'red' at line 1 column 74"},
      {R"({"type":"path","id":1,"contours":[],"fill":{"kind":1,"color":"#ff0000"}})",
       "missing field `start` at line 1 column 72"},
      {R"({"type":"path","id":1,"contours":[],"fill_rule":{"even_odd":{}}})", "ok"},
      {R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"linear","start":[0,0],"end":[1,1],)"
       R"("stops":[]},"width":2,"cap":{"butt":{}}}})",
       "ok"},
      {R"({"type":"raster","id":7,"stroke":{"paint":{"kind":"solid","color":"#ff0000"},"width":"w"}})",
       "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(document_failure<Element>(c.json), c.result);
  }

  // Tag first or not, inner tags first or not: the same record.
  const std::string first =
      R"({"type":"path","id":1,"contours":[{"nodes":[{"id":0,"p":[1,2],"w":0.5}]}],)"
      R"("fill":{"kind":"solid","color":"#ff0000"},"samples":[[1,2,0.5,0,0,3]],"x":[[1]]})";
  // The type comes last here and the paint's colour precedes its kind, so neither tag is known
  // when its record begins. The result must still equal that of the text above, and the unknown
  // "x" must be gone from both.
  const std::string later =
      R"({"id":1,"contours":[{"nodes":[{"id":0,"p":[1,2],"w":0.5}]}],)"
      R"("fill":{"color":"#ff0000","kind":"solid"},"samples":[[1,2,0.5,0,0,3]],"x":[[1]],"type":"path"})";
  EXPECT_EQ(compact(from_document<Element>(first)), compact(from_document<Element>(later)));
  EXPECT_EQ(
      compact(from_document<Element>(first)),
      R"({"type":"path","id":1,"contours":[{"nodes":[{"id":0,"p":[1.0,2.0],"w":0.5}],"closed":false}],)"
      R"("fill":{"kind":"solid","color":"#ff0000"},"fill_rule":"non_zero","samples":[[1.0,2.0,0.5,0.0,0.0,3.0]]})");

  // A value skipped inside the record counts its nesting as the buffered tree does.
  const std::string layer = R"({"id":1,"name":"L","color":"#000000","keys":{"0":{"elements":[)";
  // Both heads are 22 characters long, which lets one expected column serve the two reading
  // orders.
  for (const char* head : {R"({"type":"path","id":1,)", R"({"id":1,"type":"path",)"}) {
    SCOPED_TRACE(head);
    // Five levels are already open when the brackets start: layer, keys, keyframe, elements and
    // element. With 122 brackets that makes 127 levels, which pass; with 123 it makes 128, which
    // fail. The text before the brackets is 102 characters long, so the failing bracket is at
    // column 102 + 123 = 225.
    auto with_depth = [&](std::size_t depth) {
      return layer + head + R"("contours":[],"x":)" + std::string(depth, '[') +
             std::string(depth, ']') + "}]}}}";
    };
    EXPECT_EQ(document_failure<Layer>(with_depth(122)), "ok");
    EXPECT_EQ(document_failure<Layer>(with_depth(123)),
              "recursion limit exceeded at line 1 column 225");
  }
  // One record of a list read in text order, the next buffered, the one after failing.
  EXPECT_EQ(document_failure<Layer>(layer + R"({"type":"raster","id":5},{"id":6,"type":"raster"},)"
                                            R"({"type":"raster","id":"7"}]}}})"),
            "invalid type: string \"7\", expected u64 at line 1 column 138");
}

TEST(DocumentReader, EnumerationsAndMapKeys) {
  struct DocCase {
    const char* json;
    const char* result;
  };
  // A value without fields may be a string or a map with one entry whose value is null. An empty
  // map in place of null is refused here, and a second entry fails at the comma, column 15, where
  // the closing brace should be.
  const DocCase kinds[] = {
      {R"("raster")", "ok"},
      {R"({"raster":null})", "ok"},
      {R"({"raster":{}})", "invalid type: map, expected unit at line 1 column 10"},
      {R"("Raster")",
       "unknown variant `Raster`, expected one of `normal`, `raster`, `audio`, `camera`, `folder` at line 1 column 8"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({"raster":null,"audio":null})", "expected value at line 1 column 15"},
      {R"( 1)", "expected value at line 1 column 2"},
      {R"(null)", "expected value at line 1 column 1"},
  };
  for (const auto& c : kinds) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(document_failure<LayerKind>(c.json), c.result);
  }

  const std::string layer = R"({"id":1,"name":"L","color":"#000000","keys":{)";
  // Frame keys are JSON strings holding a whole number that fits 32 bits, so 4294967295 is the
  // last one accepted. The text between the quotes must be a bare JSON number: no spaces, no
  // leading zero, and no 1e3 even though its value is whole. The reported column is the colon
  // after the key in every failing row.
  const DocCase keys[] = {
      {"\"0\":{},\"4294967295\":{}", "ok"},
      {"\"abc\":{}", "invalid value: expected key to be a number in quotes at line 1 column 51"},
      {"\"\":{}", "invalid value: expected key to be a number in quotes at line 1 column 48"},
      {"\" 1\":{}", "invalid value: expected key to be a number in quotes at line 1 column 50"},
      {"\"-1\":{}", "invalid value: integer `-1`, expected u32 at line 1 column 50"},
      {"\"1.5\":{}", "invalid type: floating point `1.5`, expected u32 at line 1 column 51"},
      {"\"1e3\":{}", "invalid type: floating point `1000.0`, expected u32 at line 1 column 51"},
      {"\"4294967296\":{}",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 58"},
      {"\"05\":{}", "invalid number at line 1 column 50"},
      {"\"1 \":{}", "expected `\"` at line 1 column 50"},
  };
  for (const auto& c : keys) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(document_failure<Layer>(layer + c.json + "}}"), c.result);
  }
  // A frame given twice keeps the later keyframe; the map is in numeric order whatever the text.
  const Layer read =
      from_document<Layer>(layer + R"("10":{},"5":{"label":"a"},"2":{},"5":{"label":"b"}}})");
  ASSERT_EQ(read.keys.size(), 3u);
  EXPECT_EQ(read.keys.at(5)->label, "b");
  // The expected text must be found at the very place where "keys" starts, which proves the order
  // 2, 5, 10 without spelling out the rest of the layer.
  EXPECT_EQ(
      compact(read).find(
          R"("keys":{"2":{"elements":[]},"5":{"elements":[],"label":"b"},"10":{"elements":[]}})"),
      compact(read).find(R"("keys")"));
  // A layer may leave "keys" out altogether, as LayerDefaultsAndArrayForms shows, but null does
  // not stand for an empty map. An optional field such as parent, two checks below, does take
  // null.
  EXPECT_EQ(document_failure<Layer>(R"({"id":1,"name":"L","color":"#000000","keys":null})"),
            "invalid type: null, expected a map at line 1 column 48");
  EXPECT_EQ(document_failure<Layer>(R"({"id":1,"name":"L"})"),
            "missing field `color` at line 1 column 19");
  EXPECT_EQ(document_failure<Layer>(
                R"({"id":1,"name":"L","color":"#000000","parent":null,"role":"normal"})"),
            "ok");
}

TEST(DocumentReader, LayerDefaultsAndArrayForms) {
  const Layer layer = from_document<Layer>(R"({"id":1,"name":"L","color":"#000000"})");
  EXPECT_EQ(layer.kind, LayerKind::Normal);
  EXPECT_TRUE(layer.visible);
  EXPECT_EQ(
      compact(layer),
      R"({"id":1,"name":"L","kind":"normal","visible":true,"locked":false,"outline":false,"color":"#000000",)"
      R"("keys":{},"length":0,"muted":false,"solo":false})");
  // The array form lists the fields in record order, from id to color, and may stop there because
  // the rest have defaults. With six values, as in the next check, the color is lacking and the
  // length is reported.
  EXPECT_TRUE(layer_records_eq({std::make_shared<Layer>(layer)},
                               {std::make_shared<Layer>(from_document<Layer>(
                                   R"([1,"L","normal",true,false,false,"#000000"])"))}));
  EXPECT_EQ(document_failure<Layer>(R"([1,"L","normal",true,false,false])"),
            "invalid length 6, expected struct Layer with 14 elements at line 1 column 33");
  EXPECT_EQ(document_failure<Layer>(R"({"id":1,"name":"L","color":"#000000","visible":1})"),
            "invalid type: integer `1`, expected a boolean at line 1 column 48");
  // The writer turns a non-finite number into null, but this field does not read null back, so
  // such a value cannot make the round trip.
  EXPECT_EQ(
      document_failure<AudioClip>(R"({"id":1,"asset":2,"start":0,"length":5,"gain_db":null})"),
      "invalid type: null, expected f32 at line 1 column 53");
  // A number without a decimal point is accepted for a floating-point field. The opposite does not
  // hold: a schema of 1.0 is refused below.
  const AudioClip clip =
      from_document<AudioClip>(R"({"id":1,"asset":2,"start":0,"length":5,"gain_db":3})");
  EXPECT_EQ(clip.gain_db, 3.0f);
  EXPECT_EQ(document_failure<Timeline>(R"({"layers":null})"),
            "invalid type: null, expected a sequence at line 1 column 14");
  EXPECT_EQ(document_failure<Timeline>(R"({})"), "missing field `layers` at line 1 column 2");
  EXPECT_EQ(document_failure<SymbolDef>(
                R"({"id":1,"name":"S","kind":"movie clip","timeline":{"layers":[]}})"),
            "unknown variant `movie clip`, expected `graphic` or `movie_clip` at line 1 column 38");
  EXPECT_EQ(document_failure<Document>(R"({"schema":1.0})"),
            "invalid type: floating point `1.0`, expected u32 at line 1 column 13");
  EXPECT_EQ(document_failure<Document>(
                R"({"schema":1,"name":"x","next_id":1,"stage":{"width":1,"height":1,)"
                R"("background":"#fff","fps":[24,1]},"root":{"layers":[]}})"),
            "invalid color '#fff' at line 1 column 84");
  // Stage and frame rate use the array form here. As with a layer's keys, null is refused for the
  // symbols map.
  EXPECT_EQ(document_failure<Document>(
                R"({"schema":1,"name":"x","next_id":1,"stage":[1,1,"#ffffff",[24,1]],)"
                R"("root":{"layers":[]},"symbols":null})"),
            "invalid type: null, expected a map at line 1 column 101");
  // The complaint is about the text after the closing brace, so the document itself was read to
  // its end. That shows symbols and assets may be left out.
  EXPECT_EQ(document_failure<Document>(
                R"({"schema":4,"name":"x","next_id":1,"stage":[1,1,"#ffffff",[24,1]],)"
                R"("root":{"layers":[]}} x)"),
            "trailing characters at line 1 column 89");
}

}  // namespace
}  // namespace kinu::core
