// The document codec's JSON, over a document that holds every record kind.
//
// Sections: the every-record document · writing · round trips · lenient and default readings ·
// refusals, each with its position.
#include "codec/document.hpp"
#include "../../kinu_core/tests/non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kinu::io {
namespace {

using namespace core;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Starts from an empty string, so the result holds the text of this one document. Writing has no
// failure path here: the writer returns nothing that a caller could check.
std::string write_text(const Document& doc) {
  std::string out;
  write_document_json(doc, out);
  return out;
}

// Uses EXPECT rather than ASSERT because a gtest ASSERT can only leave a function that returns
// void, and this one returns the document. After a failed parse the test goes on with an empty
// Document, so a later first_layer call on it throws from at(0) instead of reading past the end.
Document parse_ok(std::string_view text) {
  auto doc = parse_document_json(text);
  // The streamed operands are evaluated only when the expectation fails, so error() is not asked
  // for on a successful parse. The input is echoed because most callers build it from a prefix, a
  // piece and a suffix, and the whole text is not visible at the call.
  EXPECT_TRUE(doc) << doc.error().text() << "\n in: " << text;
  return doc ? std::move(*doc) : Document{};
}

// Turns either outcome into a string that can go straight into EXPECT_EQ. Input that is wrongly
// accepted gives "(parsed)", which matches no expected message and reads clearly in the failure
// output.
std::string failure_of(std::string_view text) {
  auto doc = parse_document_json(text);
  return doc ? std::string("(parsed)") : doc.error().text();
}

// Fixtures: a small document around a piece of JSON that stands alone on line 2, so that
// failure positions read as columns of the piece itself.
constexpr std::string_view stage_json =
    R"({"width":64,"height":48,"background":"#ffffff","fps":{"num":24,"den":1}})";
// Left open right after "stage": so that a caller must supply the stage next. with_stage puts the
// piece under test there, the other builders append stage_json and go on to the root. The name,
// schema and next_id are plain valid values, so a refusal comes from the piece and not from the
// frame.
constexpr std::string_view doc_head = R"({"schema":1,"name":"d","next_id":100,"stage":)";

std::string around(std::string_view prefix, std::string_view piece, std::string_view suffix) {
  std::string text(prefix);
  text += '\n';
  text += piece;
  text += '\n';
  text += suffix;
  return text;
}

// The stage is the piece here, so stage_json is not used; an empty layer list completes the
// document.
std::string with_stage(std::string_view stage) {
  return around(doc_head, stage, R"(,"root":{"layers":[]}})");
}
// The piece becomes the only entry of the root's layer list, so first_layer finds it after a
// successful parse.
std::string with_layer(std::string_view layer) {
  return around(std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[)", layer,
                "]}}");
}
// Opens a layer with its three required fields and stops after the frame number "0", so the next
// value is the keyframe at frame 0. A user of this head must close the key map, the layer, the
// layer list, the root and the document, in that order.
constexpr std::string_view layer_head = R"({"id":1,"name":"L","color":"#000000","keys":{"0":)";
// The closing text "}}]}}" ends the key map, the layer, the layer list, the root and the document.
// The keyframe itself must be complete in the piece.
std::string with_key(std::string_view key) {
  return around(std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[)" +
                    std::string(layer_head),
                key, "}}]}}");
}
// Opens the keyframe and its element list as well, so the closing text needs "]}" in front of the
// closers that with_key uses. The piece may hold one element or several separated by commas,
// without the surrounding brackets.
std::string with_elements(std::string_view elements) {
  return around(std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[)" +
                    std::string(layer_head) + R"({"elements":[)",
                elements, "]}}}]}}");
}
std::string with_symbols(std::string_view symbols) {
  return around(
      std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[]},"symbols":)",
      symbols, "}");
}
// Same shape as with_symbols, with the asset map as the piece.
std::string with_assets(std::string_view assets) {
  return around(
      std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[]},"assets":)",
      assets, "}");
}

// Returns a reference into the document, so the document must be a named object that outlives it;
// a reference taken from a temporary parse result would dangle. An empty layer list makes at(0)
// throw.
const Layer& first_layer(const Document& doc) { return *doc.root.layers.at(0); }
// Takes the first entry of the key map, which must not be empty: begin() is dereferenced without a
// check, unlike the at(0) calls in its neighbours.
const Keyframe& first_key(const Document& doc) { return *first_layer(doc).keys.begin()->second; }
// Needs a first keyframe with at least one element. In every_record_document that element is the
// path, and the round-trip test relies on this when it asks for a VectorPath.
const Element& first_element(const Document& doc) { return *first_key(doc).elements.at(0); }

// The document's text from `start` of the first occurrence of `key` to the end of its value,
// which must be an object or array.
std::string value_text(const std::string& text, std::string_view key) {
  // The quotes and the colon are part of the search, so "fill" does not match "fill_rule", and a
  // string value such as "kind":"camera" does not match the key "camera". The writer puts no space
  // before the colon, which this exact search depends on.
  const std::string quoted = "\"" + std::string(key) + "\":";
  const auto at = text.find(quoted);
  // A marker instead of an empty string, so that a comparison failure names the key that was not
  // found.
  if (at == std::string::npos) return "(no key " + std::string(key) + ")";
  std::size_t i = at + quoted.size();
  const std::size_t start = i;
  int depth = 0;
  // Brackets inside string values must not change the depth: a name such as "a}" would otherwise
  // end the value too early.
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // Steps over the character after a backslash, so an escaped quote does not end the string
      // and an escaped backslash does not hide the real closing quote.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"')
      in_string = true;
    else if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']') {
      // The decrement is part of the test, so each closing bracket is counted whether or not it
      // ends the value. For {"a":[1]} the depth runs 1, 2, 1, 0, and the text is cut just after
      // the last brace. Braces and brackets share one counter, which is enough for the well-formed
      // text that the writer gives.
      if (--depth == 0) return text.substr(start, i + 1 - start);
    }
  }
  // Reached when the text ends before the depth is back to zero; the remainder is returned so that
  // the mismatch shows what was there.
  return text.substr(start);
}

// A document holding every record kind, for round trips.

SharedElement share(Element e) { return std::make_shared<Element>(std::move(e)); }

// Three nodes with ids first_id, first_id + 1 and first_id + 2. Only the middle one has handles
// and a width other than 1, so one contour shows both the full form of a node and the short form
// in which "hi", "ho" and "w" are left out. With first_id 5, as in the motion path, the ids are 5,
// 6 and 7.
Contour square_contour(std::uint32_t first_id) {
  Contour c;
  c.closed = true;
  c.nodes = {
      PathNode{first_id, {0, 0}, {}, {}, 1.0f},
      PathNode{first_id + 1, {10, 0}, {-1.5, 0}, {0, 2.25}, 0.5f},
      PathNode{first_id + 2, {10, 10}, {}, {}, 1.0f},
  };
  return c;
}

// Sets the optional parts of a path, stroke, fill and samples, and gives the stroke's fields
// values that differ from the reader's defaults. A field lost on the way out or in would then come
// back as its default and break the round trip.
Element path_element(std::uint64_t id) {
  VectorPath p;
  p.id = ElementId{id};
  // The second contour has no nodes and is open. It must be kept as {"nodes":[],"closed":false}
  // and not dropped as empty.
  p.contours = {square_contour(0), Contour{}};
  StrokeStyle s;
  // The two stops cover both colour forms: alpha 255 is written with six digits as #ff0000, alpha
  // 128 with eight as #0000ff80.
  s.paint.kind = Paint::Linear{
      {0, 0}, {10, 5}, {{0.0f, Rgba8{255, 0, 0, 255}}, {1.0f, Rgba8{0, 0, 255, 128}}}};
  s.width = 2.5;
  s.cap = LineCap::Square;
  s.join = LineJoin::Bevel;
  s.miter_limit = 10;
  s.variable = true;
  s.taper_start = 0.25f;
  s.taper_end = 0.1f;
  s.nib = Nib{2, 0.5, 0.625};
  p.stroke = s;
  // The radial paint takes a Nib as its last part, written under "shape". Only the radial kind
  // carries it, and it may be absent, so the full form is covered here and the short form in
  // ElementDefaults.
  p.fill = Paint{Paint::Radial{{5, 5}, 7.5, {{0.5f, Rgba8{1, 2, 3, 4}}}, Nib{1.5, -0.25, 0.75}}};
  p.fill_rule = FillRule::EvenOdd;
  // Each sample has six numbers and is written as a bare array, not as an object. The list sits
  // behind a pointer, because a path without samples and a path with an empty list are different
  // things to the codec.
  p.samples = std::make_shared<PenSamples>(
      PenSamples{{1, 2, 0.5f, 0.1f, -0.2f, 12}, {3, 4, 1.0f, 0, 0, 16.5}});
  return Element{p};
}

// Uses the symbol id that the caller passes, 20 in every_record_document, where a symbol with that
// id exists.
Element instance_element(std::uint64_t id, SymbolId symbol) {
  SymbolInstance i;
  i.id = ElementId{id};
  i.link = 7;
  i.symbol = symbol;
  i.xform = Xform{1.5, -2, 2, 0.5, 45, 10, -5};
  i.pivot = {3, 4};
  i.color.mul = {1, 0.5f, 0.25f, 1};
  // Values below 0 and far above 1 are intended: the expected text has -2.0 and 300.0, so the
  // colour transform must pass through the codec without clamping. 0.1f also checks that a float
  // is written with its own short digits.
  i.color.add = {0.1f, 0, -2, 300};
  i.blend = BlendMode::ColorDodge;
  i.loop_mode = LoopMode::PlayOnceReverse;
  // The largest 32-bit value, 2^32 - 1. It has to survive as an integer; one more is refused, as
  // ElementRefusals shows.
  i.first_frame = 4294967295u;
  i.name = "hero";
  return Element{i};
}

// Covers what the instance leaves open: a link of 0, which must still be written, a default Xform
// with scale 1 and no rotation, and smooth switched off, since true is what the reader assumes.
// The pivot stays at its default and is written as [0.0,0.0] all the same.
Element bitmap_element(std::uint64_t id, AssetId asset) {
  BitmapElement b;
  b.id = ElementId{id};
  b.link = 0;
  b.asset = asset;
  b.xform = Xform{};
  b.blend = BlendMode::Add;
  b.smooth = false;
  return Element{b};
}

// Builds the document that the writing and round-trip tests share. Those tests spell out its text,
// so a changed value, id or order here means changing the expected strings too. Each call returns
// a new document, and a test may alter its copy freely.
Document every_record_document() {
  // The name holds a quote, a line feed, a tab and a non-ASCII letter to exercise string escapes,
  // and the frame rate 30000/1001 has a denominator other than 1.
  Document doc = Document::create("Every \"record\"\n\t\u00e9", 1920, 1080, 30000, 1001);
  // Above every id used below, the largest of which is 41, so the document is consistent in
  // itself.
  doc.next_id = 1000;
  // In hexadecimal 18, 52, 86 and 120 are 12, 34, 56 and 78, so the text is #12345678 and a
  // swapped channel would show. An alpha other than 255 forces the eight-digit form.
  doc.stage.background = Rgba8{18, 52, 86, 120};
  doc.stage.guides = {{GuideAxis::Horizontal, 120}, {GuideAxis::Vertical, -0.5}};

  Keyframe k0;
  // One element of each kind. The path comes first for first_element, and the raster comes last
  // because a test looks for its text together with the closing bracket of the list.
  k0.elements = {share(path_element(10)), share(instance_element(11, SymbolId{20})),
                 share(bitmap_element(12, AssetId{30})), share(Element{Raw{ElementId{13}, {}}})};
  Tween t;
  t.kind = TweenKind::Shape;
  // Bezier and the counter-clockwise rotation are placed here because the keyframes made in the
  // loop below use the other curves and rotation modes.
  t.ease.type = Ease::Bezier{0.25f, 0.1f, 0.25f, 1.0f};
  t.rotate.mode = RotateMode::Ccw{3};
  k0.tween = t;
  k0.label = "start";
  k0.camera = CameraState{1, 2, 1.5, -30};
  // The true is the motion path's orient flag, the opposite of its default. Node ids start at 5 to
  // tell this contour from the path's, which starts at 0.
  k0.motion = std::make_shared<MotionPath>(MotionPath{square_contour(5), true});

  // The layer that Document::create already made, changed in place. It stays first in the list,
  // and the expected text has it directly before the audio layer.
  Layer& main = *doc.root.layers[0];
  // Drops the keyframe that a new document starts with, so that the map holds exactly the frames
  // set below: 0 and 2 to 11.
  main.keys.clear();
  main.keys[0] = std::make_shared<Keyframe>(k0);
  main.length = 40;
  // Visible, locked and outline all get the opposite of their defaults. Muted and solo are left
  // off here and switched on for the audio layer instead.
  main.visible = false;
  main.locked = true;
  main.outline = true;
  // Refers to the folder layer with id 3, which is added further down and so stands later in the
  // list. The codec has to keep the reference whatever the order.
  main.parent = LayerId{3};
  main.role = LayerRole::Mask;

  // One keyframe per easing curve and rotation rule.
  const std::vector<Ease> eases = {
      {Ease::Linear{}},    {Ease::Classic{-0.5f}}, {Ease::QuadIn{}},   {Ease::QuadOut{}},
      {Ease::QuadInOut{}}, {Ease::CubicIn{}},      {Ease::CubicOut{}}, {Ease::CubicInOut{}},
      {Ease::SineInOut{}}, {Ease::Hold{}},
  };
  // Three modes only; the fourth, Ccw, is on the keyframe at frame 0.
  const std::vector<RotateMode> rotations = {
      {RotateMode::None{}}, {RotateMode::Auto{}}, {RotateMode::Cw{1}}};
  for (std::size_t i = 0; i < eases.size(); ++i) {
    Keyframe k;
    // The ten curves outnumber the three rotations, so the modulo reuses them: linear gets none,
    // classic gets auto, quad_in gets cw, quad_out gets none again. EveryEaseAndRotationByName
    // expects these pairs.
    k.tween = Tween{TweenKind::Classic, eases[i], rotations[i % rotations.size()]};
    // The curves take frames 2 to 11, and frame 1 stays without a keyframe, so the map has a gap.
    main.keys[static_cast<std::uint32_t>(2 + i)] = std::make_shared<Keyframe>(k);
  }

  // A transparent black colour, written as #00000000, and a length of 0 with no keyframes: zero
  // values that must still be written out.
  Layer audio = Layer::create(LayerId{2}, "Sound", LayerKind::Audio, Rgba8{0, 0, 0, 0}, 0);
  // The first clip fills every field with a value other than its default; the second has zeros in
  // its optional fields. Both refer to asset 31, the sound defined below.
  audio.clips = {AudioClip{ClipId{40}, AssetId{31}, 48000, 10, 96000, -6.5f, 100, 200, true},
                 AudioClip{ClipId{41}, AssetId{31}, 0, 0, 1, 0.0f, 0, 0, false}};
  audio.muted = true;
  audio.solo = true;
  Layer folder = Layer::create(LayerId{3}, "Folder", LayerKind::Folder, Rgba8{1, 2, 3, 255}, 0);
  // Gives the guide role to the folder, since the main layer already has the mask role and the
  // remaining layers keep the normal one, which is not written.
  folder.role = LayerRole::Guide;
  Layer camera = Layer::create(LayerId{4}, "Camera", LayerKind::Camera, Rgba8{9, 9, 9, 255}, 10);
  Layer raster = Layer::create(LayerId{5}, "Paint", LayerKind::Raster, Rgba8{9, 9, 9, 255}, 10);
  // The order of these calls fixes the order in the file: main, Sound, Folder, Camera, Paint. The
  // expected texts run across the borders between neighbouring layers, so they break if it
  // changes. make_shared copies each layer, and later edits to the local objects would not reach
  // the document.
  doc.root.layers.push_back(std::make_shared<Layer>(audio));
  doc.root.layers.push_back(std::make_shared<Layer>(folder));
  doc.root.layers.push_back(std::make_shared<Layer>(camera));
  doc.root.layers.push_back(std::make_shared<Layer>(raster));

  SymbolDef clip;
  clip.id = SymbolId{20};
  clip.name = "Walk";
  clip.kind = SymbolKind::MovieClip;
  clip.folder = "Characters/Hero";
  clip.timeline.layers.push_back(std::make_shared<Layer>(Layer::new_default(LayerId{21})));
  // Left at its defaults except for id and name, so the text shows a symbol of kind graphic with
  // an empty folder and an empty timeline.
  SymbolDef graphic;
  graphic.id = SymbolId{9};
  graphic.name = "Dot";
  // Symbol 20 goes in before symbol 9, yet 9 is expected first in the file. That tells numeric
  // order from both insertion order and text order, in which "20" would come before "9".
  doc.symbols[clip.id] = std::make_shared<SymbolDef>(clip);
  doc.symbols[graphic.id] = std::make_shared<SymbolDef>(graphic);

  Asset image;
  image.id = AssetId{30};
  image.name = "photo";
  image.folder = "";
  image.kind.type = AssetKind::Bitmap{640, 480};
  image.sha256 = std::string(64, 'c');
  image.ext = "png";
  image.source_name = "photo.png";
  Asset sound;
  sound.id = AssetId{31};
  sound.name = "step";
  sound.folder = "Sounds";
  // The largest 64-bit value, 2^64 - 1. A reader or writer that went through a double would round
  // it to 2^64 and fail the test.
  sound.kind.type = AssetKind::Audio{44100, 2, 18446744073709551615ull};
  // Not a hash at all: the codec must carry this field as plain text. The source name is left
  // empty below and is written as an empty string.
  sound.sha256 = "not checked";
  sound.ext = "wav";
  doc.assets[image.id] = std::make_shared<Asset>(image);
  doc.assets[sound.id] = std::make_shared<Asset>(sound);
  return doc;
}

// Writing

TEST(DocumentJson, MinimalDocumentBytes) {
  // The smallest useful document, compared byte for byte. next_id is 2 because the first layer
  // took id 1. Guides, clips, parent and role have nothing to say and are left out, while
  // "symbols" and "assets" appear even when empty. The opaque background takes the six-digit form.
  const Document doc = Document::create("Untitled 1", 1920, 1080, 24, 1);
  EXPECT_EQ(
      write_text(doc),
      R"({"schema":1,"name":"Untitled 1","next_id":2,)"
      R"("stage":{"width":1920,"height":1080,"background":"#ffffff","fps":{"num":24,"den":1}},)"
      R"("root":{"layers":[{"id":1,"name":"Layer 1","kind":"normal","visible":true,"locked":false,)"
      R"("outline":false,"color":"#4f8fff","keys":{"0":{"elements":[]}},"length":1,"muted":false,"solo":false}]},)"
      R"("symbols":{},"assets":{}})");
}

// Compares the record texts as strings, so key order, number form and omitted fields are all
// fixed. value_text returns the first match, and the cases rest on that: "contours" is the path's,
// "tween" and "camera" belong to frame 0, and "clips" is the audio layer's, as the main layer
// writes none.
TEST(DocumentJson, RecordTextsInWriterOrder) {
  const std::string text = write_text(every_record_document());
  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"stage",
       R"({"width":1920,"height":1080,"background":"#12345678","fps":{"num":30000,"den":1001},)"
       R"("guides":[{"axis":"horizontal","pos":120.0},{"axis":"vertical","pos":-0.5}]})"},
      {"contours",
       R"([{"nodes":[{"id":0,"p":[0.0,0.0]},{"id":1,"p":[10.0,0.0],"hi":[-1.5,0.0],"ho":[0.0,2.25],"w":0.5},)"
       R"({"id":2,"p":[10.0,10.0]}],"closed":true},{"nodes":[],"closed":false}])"},
      {"stroke",
       R"({"paint":{"kind":"linear","start":[0.0,0.0],"end":[10.0,5.0],"stops":[{"offset":0.0,"color":"#ff0000"},)"
       R"({"offset":1.0,"color":"#0000ff80"}]},"width":2.5,"cap":"square","join":"bevel","miter_limit":10.0,)"
       R"("variable":true,"taper_start":0.25,"taper_end":0.1,"nib":{"a":2.0,"b":0.5,"d":0.625}})"},
      {"fill",
       R"({"kind":"radial","center":[5.0,5.0],"radius":7.5,"stops":[{"offset":0.5,"color":"#01020304"}],)"
       R"("shape":{"a":1.5,"b":-0.25,"d":0.75}})"},
      {"samples", "[[1.0,2.0,0.5,0.1,-0.2,12.0],[3.0,4.0,1.0,0.0,0.0,16.5]]"},
      {"tween",
       R"({"kind":"shape","ease":{"type":"bezier","x1":0.25,"y1":0.1,"x2":0.25,"y2":1.0},"rotate":{"mode":"ccw","turns":3}})"},
      {"camera", R"({"x":1.0,"y":2.0,"zoom":1.5,"rot":-30.0})"},
      {"motion",
       R"({"contour":{"nodes":[{"id":5,"p":[0.0,0.0]},{"id":6,"p":[10.0,0.0],"hi":[-1.5,0.0],"ho":[0.0,2.25],"w":0.5},)"
       R"({"id":7,"p":[10.0,10.0]}],"closed":true},"orient":true})"},
      {"clips",
       R"([{"id":40,"asset":31,"start":48000,"src_offset":10,"length":96000,"gain_db":-6.5,"fade_in":100,"fade_out":200,)"
       R"("muted":true},{"id":41,"asset":31,"start":0,"src_offset":0,"length":1,"gain_db":0.0,"fade_in":0,"fade_out":0,)"
       R"("muted":false}])"},
      {"symbols",
       R"({"9":{"id":9,"name":"Dot","kind":"graphic","folder":"","timeline":{"layers":[]}},)"
       R"("20":{"id":20,"name":"Walk","kind":"movie_clip","folder":"Characters/Hero","timeline":{"layers":[{"id":21,)"
       R"("name":"Layer 1","kind":"normal","visible":true,"locked":false,"outline":false,"color":"#4f8fff",)"
       R"("keys":{"0":{"elements":[]}},"length":1,"muted":false,"solo":false}]}}})"},
      {"assets",
       R"({"30":{"id":30,"name":"photo","folder":"","kind":{"type":"bitmap","width":640,"height":480},)"
       R"("sha256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","ext":"png","source_name":"photo.png"},)"
       R"("31":{"id":31,"name":"step","folder":"Sounds","kind":{"type":"audio","sample_rate":44100,"channels":2,)"
       R"("frames":18446744073709551615},"sha256":"not checked","ext":"wav","source_name":""}})"},
  };
  for (const Case& c : cases) {
    // Adds the key to the message of a failure inside this pass; without it all cases would report
    // the same line.
    SCOPED_TRACE(c.key);
    EXPECT_EQ(value_text(text, c.key), c.text);
  }
  // The three placed elements and the raster, in full.
  EXPECT_NE(
      text.find(
          R"({"type":"instance","id":11,"link":7,"symbol":20,)"
          R"("xform":{"x":1.5,"y":-2.0,"sx":2.0,"sy":0.5,"rot":45.0,"skx":10.0,"sky":-5.0},"pivot":[3.0,4.0],)"
          R"("color":{"mul":[1.0,0.5,0.25,1.0],"add":[0.1,0.0,-2.0,300.0]},"blend":"color_dodge",)"
          R"("loop_mode":"play_once_reverse","first_frame":4294967295,"name":"hero"})"),
      std::string::npos);
  EXPECT_NE(
      text.find(
          R"({"type":"bitmap","id":12,"link":0,"asset":30,)"
          R"("xform":{"x":0.0,"y":0.0,"sx":1.0,"sy":1.0,"rot":0.0,"skx":0.0,"sky":0.0},"pivot":[0.0,0.0],)"
          R"("color":{"mul":[1.0,1.0,1.0,1.0],"add":[0.0,0.0,0.0,0.0]},"blend":"add","smooth":false})"),
      std::string::npos);
  // The closing bracket in the search proves two things: a raster element is written with nothing
  // but its type and id, and it is the last in the list.
  EXPECT_NE(text.find(R"({"type":"raster","id":13}])"), std::string::npos);
  EXPECT_NE(text.find(R"({"type":"path","id":10,"contours":[)"), std::string::npos);
  // The samples must come straight after the fill rule, the last fields of a path.
  EXPECT_NE(text.find(R"("fill_rule":"even_odd","samples":[)"), std::string::npos);
  EXPECT_NE(text.find(R"("label":"start","camera":)"), std::string::npos);
  // The first layer, after its keys.
  EXPECT_NE(
      text.find(
          R"("length":40,"muted":false,"solo":false,"parent":3,"role":"mask"},{"id":2,"name":"Sound",)"
          R"("kind":"audio","visible":true,"locked":false,"outline":false,"color":"#00000000","keys":{},)"
          R"("length":0,"clips":[)"),
      std::string::npos);
  // Solo is directly followed by the end of the layer, so a layer without a parent and with the
  // normal role writes neither field.
  EXPECT_NE(text.find(R"("muted":true,"solo":true},{"id":3,"name":"Folder","kind":"folder")"),
            std::string::npos);
  EXPECT_NE(text.find(R"("role":"guide"},{"id":4,"name":"Camera","kind":"camera")"),
            std::string::npos);
  EXPECT_NE(text.find(R"("name":"Every \"record\"\n\t)"
                      "\u00e9\""),
            std::string::npos);
}

// Depends on how every_record_document pairs curves and rotations. The first three pieces carry
// one rotation mode each; after that the modes repeat, and the curve alone is looked for. Bezier
// and ccw are covered by the "tween" case of the test above.
TEST(DocumentJson, EveryEaseAndRotationByName) {
  const std::string text = write_text(every_record_document());
  for (const char* piece : {
           R"("ease":{"type":"linear"},"rotate":{"mode":"none"})",
           R"("ease":{"type":"classic","amount":-0.5},"rotate":{"mode":"auto"})",
           R"("ease":{"type":"quad_in"},"rotate":{"mode":"cw","turns":1})",
           R"("ease":{"type":"quad_out"})",
           R"("ease":{"type":"quad_in_out"})",
           R"("ease":{"type":"cubic_in"})",
           R"("ease":{"type":"cubic_out"})",
           R"("ease":{"type":"cubic_in_out"})",
           R"("ease":{"type":"sine_in_out"})",
           R"("ease":{"type":"hold"})",
       }) {
    SCOPED_TRACE(piece);
    EXPECT_NE(text.find(piece), std::string::npos);
  }
}

TEST(DocumentJson, NumberTexts) {
  struct Case {
    double pos;
    const char* text;
  };
  const Case cases[] = {
      {1, "1.0"},         {0.00001, "0.00001"}, {0.000001, "1e-6"}, {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},    {120, "120.0"},       {-0.0, "-0.0"},     {0, "0.0"},
      {2.5e-7, "2.5e-7"}, {0.1, "0.1"},         {nan, "null"},      {-inf, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new document for each case, so the only guide in the text is the one under test.
    Document doc = Document::create("n", 1, 1, 24, 1);
    doc.stage.guides = {{GuideAxis::Vertical, c.pos}};
    EXPECT_EQ(value_text(write_text(doc), "guides"),
              std::string(R"([{"axis":"vertical","pos":)") + c.text + "}]");
  }
  // f32 keys keep their own shortest digits: 0.1 as a float is not widened.
  Document doc = Document::create("n", 1, 1, 24, 1);
  Keyframe k;
  // Widened to a double, 0.1f would print as 0.10000000149011612. The expected "amount":0.1 shows
  // that the writer formats the float itself.
  k.tween = Tween{TweenKind::Classic, Ease{Ease::Classic{0.1f}}, {}};
  doc.root.layers[0]->keys[0] = std::make_shared<Keyframe>(k);
  EXPECT_NE(write_text(doc).find(R"("amount":0.1})"), std::string::npos);
  // Changes only the local keyframe; the document holds the copy that make_shared took. The next
  // line must store a new copy, or the second check would still see 0.1.
  k.tween->ease.type = Ease::Classic{1e13f};
  doc.root.layers[0]->keys[0] = std::make_shared<Keyframe>(k);
  // A float already has an exponent at 1e13, while the table above has a double written plainly at
  // 1e15, so the two types switch at different sizes.
  EXPECT_NE(write_text(doc).find(R"("amount":1e+13})"), std::string::npos);
}

TEST(DocumentJson, TextEscapes) {
  Document doc = Document::create("a\"b\\c\nd\te\u0001f\u007f\u00e9\U0001F600", 1, 1, 24, 1);
  const std::string text = write_text(doc);
  EXPECT_NE(text.find("\"name\":\"a\\\"b\\\\c\\nd\\te\\u0001f\x7f\u00e9\U0001F600\""),
            std::string::npos)
      << text;
  EXPECT_EQ(parse_ok(text).name, doc.name);
}

TEST(DocumentJson, SchemaIsComputedFromContent) {
  Document doc = Document::create("s", 1, 1, 24, 1);
  // A schema stored in the document must not reach the file. The first check below expects 1
  // despite this 3.
  doc.schema = 3;
  // Eleven characters are {"schema": and one digit, so the helper works for single-digit schema
  // numbers.
  auto schema_of = [](const Document& d) { return write_text(d).substr(0, 11); };
  EXPECT_EQ(schema_of(doc), R"({"schema":1)");
  // An empty guide list leaves no key behind; the key would otherwise appear in a file marked as
  // schema 1.
  EXPECT_EQ(write_text(doc).find("guides"), std::string::npos);
  doc.stage.guides.push_back({GuideAxis::Horizontal, 1});
  EXPECT_EQ(schema_of(doc), R"({"schema":2)");
  // Removes the guide again, so that the 2 in the next check can only come from the bitmap
  // element.
  doc.stage.guides.clear();
  doc.root.layers[0]->keys[0] =
      std::make_shared<Keyframe>(Keyframe{{share(bitmap_element(5, AssetId{6}))}, {}, {}, {}, {}});
  EXPECT_EQ(schema_of(doc), R"({"schema":2)");
  // Replaces the bitmap keyframe instead of adding to it, so the 3 comes from the path alone. The
  // path has samples, a nib and a variable stroke, among others; the check does not separate which
  // of them raises the number.
  doc.root.layers[0]->keys[0] =
      std::make_shared<Keyframe>(Keyframe{{share(path_element(5))}, {}, {}, {}, {}});
  EXPECT_EQ(schema_of(doc), R"({"schema":3)");
}

// Round trips

TEST(DocumentJson, EveryRecordRoundTrips) {
  const Document doc = every_record_document();
  const std::string text = write_text(doc);
  const Document back = parse_ok(text);
  // Three checks that cover each other: eq_saved compares the records, the schema must be the 3
  // that the writer worked out, and writing the copy again must give the same bytes, which also
  // catches differences in order or in the sign of a zero.
  EXPECT_TRUE(Document::eq_saved(doc, back));
  EXPECT_EQ(back.schema, 3u);
  EXPECT_EQ(write_text(back), text);
  // Reading makes records of its own: nothing is shared with another document.
  EXPECT_EQ(first_layer(back).keys.begin()->second.use_count(), 1);
  const auto& path = std::get<VectorPath>(first_element(back).type);
  // Stops the test if the samples were lost, as the count below would then be 0 and hide the real
  // cause.
  ASSERT_TRUE(path.samples);
  EXPECT_EQ(path.samples.use_count(), 1);
}

TEST(DocumentJson, SampleListsKeepAbsentAndEmptyApart) {
  Document doc = Document::create("s", 1, 1, 24, 1);
  VectorPath kept;
  kept.id = ElementId{5};
  // A pointer to an empty list, written as "samples":[]. The second path leaves the pointer null
  // and writes no key at all. If the two were merged, reading back could not restore the
  // difference, and eq_saved is expected to see it.
  kept.samples = std::make_shared<PenSamples>();
  VectorPath none;
  none.id = ElementId{6};
  doc.root.layers[0]->keys[0] = std::make_shared<Keyframe>(
      Keyframe{{share(Element{kept}), share(Element{none})}, {}, {}, {}, {}});
  const std::string text = write_text(doc);
  EXPECT_NE(text.find(R"({"type":"path","id":5,"contours":[],"fill_rule":"non_zero","samples":[]},)"
                      R"({"type":"path","id":6,"contours":[],"fill_rule":"non_zero"})"),
            std::string::npos)
      << text;
  const Document back = parse_ok(text);
  EXPECT_TRUE(Document::eq_saved(doc, back));
}

// Lenient and default readings

TEST(DocumentJson, StageReading) {
  // A record may also be given as an array of its fields in writing order, here width, height,
  // background and fps. The fps inside is an object, so both forms can be mixed, and the optional
  // guides at the end may be left off.
  const Document from_array = parse_ok(with_stage(R"([64, 48, "#000000", {"num":25,"den":1}])"));
  EXPECT_EQ(from_array.stage.width, 64u);
  EXPECT_EQ(from_array.stage.fps, (Fps{25, 1}));
  EXPECT_TRUE(from_array.stage.guides.empty());
  // The reverse mix, an array inside an object, together with an unknown key "z", which is
  // skipped.
  const Document fps_array = parse_ok(
      with_stage(R"({"width":1,"height":2,"background":"#000000","fps":[30000,1001],"z":[]})"));
  EXPECT_EQ(fps_array.stage.fps, (Fps{30000, 1001}));
}

// A valid stage with the given text as the value of "guides". The text goes in unchanged, so a
// caller can pass something that is not a list, or not even valid JSON.
std::string stage_with_guides(std::string_view guides) {
  return with_stage(
      R"({"width":1,"height":1,"background":"#000000","fps":{"num":1,"den":1},"guides":)" +
      std::string(guides) + "}");
}

// Guides are the exception to strict reading: an entry that cannot be understood becomes a
// placeholder and the document still loads. Null and an empty list give no guides, and any other
// value that is not a list gives a single placeholder, even when it is a correct guide object on
// its own.
TEST(DocumentJson, GuidesAreReadLeniently) {
  struct Case {
    const char* name;
    std::string guides;
    std::vector<Guide> read;  // placeholders: horizontal, not a number
  };
  // What the reader puts in for an unreadable entry. The position is NaN, so a placeholder can be
  // told from a real horizontal guide, whose position is a number.
  const Guide hole{GuideAxis::Horizontal, nan};
  const Guide v5{GuideAxis::Vertical, 5};
  // The case "three values" also shows that an entry that is too long is read to its end: the
  // valid entry after it still comes out right. Likewise five bad entries give five placeholders,
  // so the positions in the list do not shift.
  const Case cases[] = {
      {"null", "null", {}},
      {"text", R"("x")", {hole}},
      {"number", "7", {hole}},
      {"boolean", "false", {hole}},
      {"object", R"({"axis":"vertical","pos":5})", {hole}},
      {"empty list", "[]", {}},
      {"object entry", R"([{"axis":"vertical","pos":5}])", {v5}},
      {"array entry", R"([["vertical",5]])", {v5}},
      {"axis as one-key object", R"([{"pos":5,"axis":{"vertical":null},"other":[1]}])", {v5}},
      {"negative integer position", R"([["horizontal",-3]])", {{GuideAxis::Horizontal, -3}}},
      {"axis twice", R"([{"axis":"vertical","axis":"vertical","pos":5}])", {hole}},
      {"pos twice", R"([{"axis":"vertical","pos":5,"pos":5}])", {hole}},
      {"pos as text", R"([{"axis":"vertical","pos":"5"}])", {hole}},
      {"pos null", R"([{"axis":"vertical","pos":null}])", {hole}},
      {"three values", R"([["vertical",5,6],["vertical",5]])", {hole, v5}},
      {"one value", R"([["vertical"]])", {hole}},
      {"empty array entry", R"([[]])", {hole}},
      {"capitalised axis", R"([["Horizontal",5]])", {hole}},
      {"axis object with value", R"([[{"vertical":1},5]])", {hole}},
      {"axis object with two members", R"([[{"vertical":null,"x":null},5]])", {hole}},
      {"axis empty object", R"([[{},5]])", {hole}},
      {"scalar entries", R"([1,"a",true,null,{"pos":1}])", {hole, hole, hole, hole, hole}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = parse_ok(stage_with_guides(c.guides));
    const auto& got = doc.stage.guides;
    // ASSERT, because the loop below indexes both lists with the same counter and must not run
    // when their lengths differ.
    ASSERT_EQ(got.size(), c.read.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].axis, c.read[i].axis);
      // NaN is not equal to itself, so EXPECT_EQ would fail on a correct placeholder. The expected
      // value decides which comparison is used.
      if (std::isnan(c.read[i].pos)) {
        EXPECT_TRUE(std::isnan(got[i].pos));
      } else {
        EXPECT_EQ(got[i].pos, c.read[i].pos);
      }
    }
  }
}

// Builds two lists of 1500 entries, one valid and one unreadable, both longer than the 1001 guides
// that the reader keeps.
TEST(DocumentJson, GuideListsAreCapped) {
  std::string valid = "[";
  std::string unreadable = "[";
  for (int i = 0; i < 1500; ++i) {
    const char* comma = i ? "," : "";
    valid += comma;
    valid += R"({"axis":"vertical","pos":)";
    // Each position equals its index, so the last guide kept tells which entries were taken.
    valid += std::to_string(i);
    valid += "}";
    unreadable += comma;
    unreadable += "0";
  }
  // A final entry of the wrong shape, far beyond the cap. It must be passed over without adding a
  // placeholder or stopping the parse.
  valid += ",[{\"skipped\":[1,2]}]]";
  unreadable += "]";
  const Document many = parse_ok(stage_with_guides(valid));
  ASSERT_EQ(many.stage.guides.size(), 1001u);
  // Positions count from 0, so a last value of 1000 means that the first 1001 entries were kept
  // and not the last ones.
  EXPECT_EQ(many.stage.guides.back().pos, 1000.0);
  // Placeholders count towards the cap like real guides; otherwise a list of bad entries could
  // grow without limit.
  EXPECT_EQ(parse_ok(stage_with_guides(unreadable)).stage.guides.size(), 1001u);
  // Skipped entries must still be well-formed JSON.
  const std::string broken = stage_with_guides(valid.substr(0, valid.size() - 1) + ",[}]");
  const std::size_t line_2 = broken.find('\n') + 1;
  EXPECT_EQ(failure_of(broken),
            "expected value at line 2 column " + std::to_string(broken.find("[}]") + 2 - line_2));

  // A position that is not finite is written as null and reads back as a placeholder.
  Document doc = Document::create("g", 1, 1, 24, 1);
  // The axis goes out as vertical, but the null position makes the entry unreadable, so the guide
  // is kept in number and loses its value.
  doc.stage.guides = {{GuideAxis::Vertical, inf}};
  const Document back = parse_ok(write_text(doc));
  ASSERT_EQ(back.stage.guides.size(), 1u);
  EXPECT_TRUE(std::isnan(back.stage.guides[0].pos));
}

TEST(DocumentJson, ColourTexts) {
  struct Case {
    const char* given;
    const char* written;
  };
  // Accepted are upper case, a missing hash sign and surrounding whitespace, including the wide
  // space U+3000. Alpha ff is dropped when writing, alpha 00 is kept. Each pair of characters is
  // read as one number that may have a plus sign, so "#+f+0+8" is 0f, 00, 08.
  const Case cases[] = {
      {"#FF8000", "#ff8000"},       {"ff8000", "#ff8000"},      {" \\t#ff8000\u3000", "#ff8000"},
      {"#ff8000ff", "#ff8000"},     {"#ff800000", "#ff800000"}, {"#+f+0+8", "#0f0008"},
      {"#\\u0041A0000", "#aa0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Document doc =
        parse_ok(with_layer(std::string(R"({"id":1,"name":"L","color":")") + c.given + "\"}"));
    // The closing quote belongs to the search text, so a colour written with two extra alpha
    // digits does not pass for the short form.
    EXPECT_NE(value_text(write_text(doc), "layers")
                  .find(std::string(R"("outline":false,"color":")") + c.written + "\""),
              std::string::npos);
  }
}

TEST(DocumentJson, LayerDefaultsAndForms) {
  // Only id, name and color are given, and in another order than the writer's. The checks below
  // fix what the reader fills in for the rest.
  const Document doc = parse_ok(with_layer(R"({"name":"Ink","id":7,"color":"#010203"})"));
  const Layer& l = first_layer(doc);
  EXPECT_EQ(l.id, LayerId{7});
  EXPECT_EQ(l.kind, LayerKind::Normal);
  EXPECT_TRUE(l.visible);
  EXPECT_FALSE(l.locked || l.outline || l.muted || l.solo);
  EXPECT_TRUE(l.keys.empty());
  // An absent length reads as 0, unlike the 1 that a new document gives its first layer.
  EXPECT_EQ(l.length, 0u);
  EXPECT_TRUE(l.clips.empty());
  EXPECT_FALSE(l.parent);
  EXPECT_EQ(l.role, LayerRole::Normal);
  EXPECT_EQ(
      value_text(write_text(doc), "layers"),
      R"([{"id":7,"name":"Ink","kind":"normal","visible":true,"locked":false,"outline":false,"color":"#010203",)"
      R"("keys":{},"length":0,"muted":false,"solo":false}])");

  // Spelling the defaults out must make no difference. The "parent" may be null, and the unknown
  // "extra" with its nested value is skipped. Comparing written texts covers all saved fields at
  // once.
  const Document explicit_defaults = parse_ok(with_layer(
      R"({"id":7,"name":"Ink","color":"#010203","role":"normal","parent":null,"clips":[],"extra":{"a":[null]}})"));
  EXPECT_EQ(write_text(explicit_defaults), write_text(doc));

  // Seven of the fourteen fields, up to color, the last one without a default. One fewer is
  // refused in TimelineAndLayerRefusals with "invalid length 6".
  const Document from_array =
      parse_ok(with_layer(R"([7,"Ink","normal",true,false,false,"#010203"])"));
  EXPECT_EQ(write_text(from_array), write_text(doc));

  // An enum value may also be an object with the name as its only key and null as its value.
  const Document raster =
      parse_ok(with_layer(R"({"id":1,"name":"P","color":"#000000","kind":{"raster":null}})"));
  EXPECT_EQ(first_layer(raster).kind, LayerKind::Raster);
}

TEST(DocumentJson, KeyframeMaps) {
  // The frames are given out of order, and frame 5 twice. For a map key the later entry replaces
  // the earlier one without an error, while a repeated field of a record is refused.
  const Document order = parse_ok(with_layer(
      R"({"id":1,"name":"L","color":"#000000","keys":{"10":{"label":"ten"},"2":{},"5":{"label":"a"},"5":{"label":"b"},)"
      R"("0":{},"4294967295":{}}})"));
  const KeyMap& keys = first_layer(order).keys;
  // Six entries in the text give five keyframes, since the two for frame 5 fall together.
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys.at(5)->label, "b");
  EXPECT_TRUE(keys.count(4294967295u));
  // Frames are written in numeric order; as text, "10" would come before "2". The largest 32-bit
  // number is a valid frame.
  EXPECT_EQ(value_text(write_text(order), "keys"),
            R"({"0":{"elements":[]},"2":{"elements":[]},"5":{"elements":[],"label":"b"},)"
            R"("10":{"elements":[],"label":"ten"},"4294967295":{"elements":[]}})");
}

TEST(DocumentJson, ClipAndSymbolDefaults) {
  // The clip leaves out src_offset, both fades and muted, which read as 0, 0, 0 and false. The
  // gain is given as the integer 3, read into a float and written back as 3.0.
  const Document clip = parse_ok(with_layer(
      R"({"id":1,"name":"A","color":"#000000","kind":"audio","clips":[{"id":2,"asset":3,"start":4,"length":5,"gain_db":3}]})"));
  const AudioClip& c = first_layer(clip).clips.at(0);
  EXPECT_EQ(c, (AudioClip{ClipId{2}, AssetId{3}, 4, 0, 5, 3.0f, 0, 0, false}));
  EXPECT_EQ(
      value_text(write_text(clip), "clips"),
      R"([{"id":2,"asset":3,"start":4,"src_offset":0,"length":5,"gain_db":3.0,"fade_in":0,"fade_out":0,"muted":false}])");
  // Five values are the shortest clip array: id, asset, start, src_offset, length. The src_offset
  // has a default, but in an array it still needs its place because length comes after it.
  const Document clip_array =
      parse_ok(with_layer(R"({"id":1,"name":"A","color":"#000000","clips":[[2,3,4,0,5]]})"));
  EXPECT_EQ(first_layer(clip_array).clips.at(0),
            (AudioClip{ClipId{2}, AssetId{3}, 4, 0, 5, 0.0f, 0, 0, false}));

  // Fields in mixed order and no folder. The reader must sort them out by name and fill in an
  // empty folder.
  const Document symbol = parse_ok(
      with_symbols(R"({"4":{"kind":"movie_clip","timeline":{"layers":[]},"name":"S","id":4}})"));
  const SymbolDef& s = *symbol.symbols.at(SymbolId{4});
  EXPECT_EQ(s.folder, "");
  EXPECT_EQ(s.kind, SymbolKind::MovieClip);
  EXPECT_EQ(
      value_text(write_text(symbol), "symbols"),
      R"({"4":{"id":4,"name":"S","kind":"movie_clip","folder":"","timeline":{"layers":[]}}})");
  // The empty folder cannot be left out here, as the timeline follows it. Both forms must give the
  // same text.
  const Document symbol_array =
      parse_ok(with_symbols(R"({"4":[4,"S","movie_clip","",{"layers":[]}]})"));
  EXPECT_EQ(write_text(symbol_array), write_text(symbol));
}

TEST(DocumentJson, KeyframeDefaults) {
  struct Case {
    const char* name;
    const char* key;
    // The text expected when the parsed keyframe is written again, so each case checks what was
    // read and how defaults are written.
    const char* written;
  };
  // An absent, null or empty value counts as nothing to write, and a keyframe shrinks to
  // {"elements":[]}, yet a tween always writes its ease and rotate in full. In "motion array" the
  // four opening brackets are the motion path, its contour, the node list and the node, with no
  // names to help.
  const Case cases[] = {
      {"empty object", "{}", R"({"elements":[]})"},
      {"empty array", "[]", R"({"elements":[]})"},
      {"empty label", R"({"label":""})", R"({"elements":[]})"},
      {"nulls", R"({"tween":null,"camera":null,"motion":null})", R"({"elements":[]})"},
      {"shape tween", R"({"tween":{"kind":"shape"}})",
       R"({"elements":[],"tween":{"kind":"shape","ease":{"type":"linear"},"rotate":{"mode":"none"}}})"},
      {"tween array", R"({"tween":["classic"]})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"none"}}})"},
      {"kind as one-key object", R"({"tween":{"kind":{"shape":null}}})",
       R"({"elements":[],"tween":{"kind":"shape","ease":{"type":"linear"},"rotate":{"mode":"none"}}})"},
      {"tag after fields", R"({"tween":{"kind":"classic","ease":{"amount":1,"type":"classic"}}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"classic","amount":1.0},"rotate":{"mode":"none"}}})"},
      {"extra field dropped", R"({"tween":{"kind":"classic","ease":{"type":"linear","amount":3}}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"none"}}})"},
      {"amount nearest float",
       R"({"tween":{"kind":"classic","ease":{"type":"classic","amount":0.1}}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"classic","amount":0.1},"rotate":{"mode":"none"}}})"},
      {"ease array", R"({"tween":{"kind":"classic","ease":["bezier",0,0.5,1,1e0]}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"bezier","x1":0.0,"y1":0.5,"x2":1.0,"y2":1.0},"rotate":{"mode":"none"}}})"},
      {"turns limit", R"({"tween":{"kind":"classic","rotate":{"turns":4294967295,"mode":"cw"}}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"cw","turns":4294967295}}})"},
      {"none with turns", R"({"tween":{"kind":"classic","rotate":{"mode":"none","turns":2}}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"none"}}})"},
      {"rotate array", R"({"tween":{"kind":"classic","rotate":["ccw",2]}})",
       R"({"elements":[],"tween":{"kind":"classic","ease":{"type":"linear"},"rotate":{"mode":"ccw","turns":2}}})"},
      {"camera x and y", R"({"camera":{"y":2,"x":1}})",
       R"({"elements":[],"camera":{"x":1.0,"y":2.0,"zoom":1.0,"rot":0.0}})"},
      {"camera array", R"({"camera":[1,2]})",
       R"({"elements":[],"camera":{"x":1.0,"y":2.0,"zoom":1.0,"rot":0.0}})"},
      {"motion without orient", R"({"motion":{"contour":{"nodes":[]}}})",
       R"({"elements":[],"motion":{"contour":{"nodes":[],"closed":false},"orient":false}})"},
      {"motion array", R"({"motion":[[[[3,[1,2]]]]]})",
       R"({"elements":[],"motion":{"contour":{"nodes":[{"id":3,"p":[1.0,2.0]}],"closed":false},"orient":false}})"},
      {"keyframe array", R"([[],null,"go"])", R"({"elements":[],"label":"go"})"},
      {"unknown keys", R"({"x":{"y":[1,{"z":null}]},"label":"l","w":true})",
       R"({"elements":[],"label":"l"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key "0" is the frame number that with_key puts the piece under, so the value cut out is
    // exactly the keyframe.
    EXPECT_EQ(value_text(write_text(parse_ok(with_key(c.key))), "0"), c.written);
  }
}

TEST(DocumentJson, ElementDefaults) {
  struct Case {
    const char* name;
    const char* element;
    const char* written;
  };
  // The x and y come from the inputs below; the five other numbers are the defaults for scale 1
  // and no rotation or skew.
  constexpr const char* identity_xform =
      R"("xform":{"x":1.0,"y":2.0,"sx":1.0,"sy":1.0,"rot":0.0,"skx":0.0,"sky":0.0})";
  // Kept in a named string because the table stores pointers from c_str(); the string must live,
  // unchanged, for as long as the cases are used. It shows which fields an instance omits at their
  // defaults, blend and name, and which it writes regardless, such as loop_mode and first_frame.
  const std::string minimal_instance =
      std::string(R"({"type":"instance","id":5,"link":6,"symbol":7,)") + identity_xform +
      R"(,"pivot":[0.0,0.0],"color":{"mul":[1.0,1.0,1.0,1.0],"add":[0.0,0.0,0.0,0.0]},)"
      R"("loop_mode":"loop","first_frame":0})";
  // Nodes drop "hi" and "ho" when both coordinates are zero, negative zero included, and "w" when
  // it is 1, so 0.999 is kept. A paint kind may be a number counted from 0 in the order solid,
  // linear, radial, which makes 1 a linear paint. Unknown keys inside an element are dropped, such
  // as "tiles" on a raster.
  const Case cases[] = {
      {"instance minimal",
       R"({"id":5,"link":6,"symbol":7,"xform":{"x":1,"y":2},"type":"instance"})",
       minimal_instance.c_str()},
      {"instance explicit defaults",
       R"({"type":"instance","id":5,"link":6,"symbol":7,"xform":{"x":1,"y":2,"z":9},"blend":"normal","name":"",)"
       R"("loop_mode":"loop","first_frame":0,"pivot":[0,0.0]})",
       minimal_instance.c_str()},
      {"instance array", R"(["instance",5,6,7,[1,2]])", minimal_instance.c_str()},
      {"bitmap without smooth",
       R"({"type":"bitmap","id":5,"link":6,"asset":7,"xform":{"x":1,"y":2},"pivot":[3,4]})",
       R"({"type":"bitmap","id":5,"link":6,"asset":7,"xform":{"x":1.0,"y":2.0,"sx":1.0,"sy":1.0,"rot":0.0,"skx":0.0,"sky":0.0},)"
       R"("pivot":[3.0,4.0],"color":{"mul":[1.0,1.0,1.0,1.0],"add":[0.0,0.0,0.0,0.0]},"smooth":true})"},
      {"xform scale integer",
       R"({"type":"bitmap","id":5,"link":6,"asset":7,"xform":{"x":1,"y":2,"sx":2},"color":{"add":[300,-2,0,0],"mul":[1,1,1,1]}})",
       R"({"type":"bitmap","id":5,"link":6,"asset":7,"xform":{"x":1.0,"y":2.0,"sx":2.0,"sy":1.0,"rot":0.0,"skx":0.0,"sky":0.0},)"
       R"("pivot":[0.0,0.0],"color":{"mul":[1.0,1.0,1.0,1.0],"add":[300.0,-2.0,0.0,0.0]},"smooth":true})"},
      {"raster with extra keys", R"({"type":"raster","xform":{"x":1},"id":9,"tiles":[1,2]})",
       R"({"type":"raster","id":9})"},
      {"raster array", R"(["raster",9])", R"({"type":"raster","id":9})"},
      {"path minimal", R"({"type":"path","id":1,"contours":[]})",
       R"({"type":"path","id":1,"contours":[],"fill_rule":"non_zero"})"},
      {"path nulls",
       R"({"type":"path","id":1,"contours":[],"stroke":null,"fill":null,"samples":null})",
       R"({"type":"path","id":1,"contours":[],"fill_rule":"non_zero"})"},
      {"fill rule object", R"({"type":"path","id":1,"contours":[],"fill_rule":{"even_odd":null}})",
       R"({"type":"path","id":1,"contours":[],"fill_rule":"even_odd"})"},
      {"unknown keys of every kind",
       R"({"type":"path","a":1,"b":"x","c":{},"d":[],"e":null,"id":1,"contours":[]})",
       R"({"type":"path","id":1,"contours":[],"fill_rule":"non_zero"})"},
      {"node defaults and handles",
       R"({"type":"path","id":1,"contours":[{"nodes":[{"id":4294967295,"p":[1,2],"hi":[-0.0,0.0],"ho":[0,0],"w":1},)"
       R"({"p":[3,4],"id":2,"w":0.999,"q":5,"hi":[1,0]},[3,[5,6],[0,0],[0,1],2]]}]})",
       R"({"type":"path","id":1,"contours":[{"nodes":[{"id":4294967295,"p":[1.0,2.0]},)"
       R"({"id":2,"p":[3.0,4.0],"hi":[1.0,0.0],"w":0.999},{"id":3,"p":[5.0,6.0],"ho":[0.0,1.0],"w":2.0}],"closed":false}],"fill_rule":"non_zero"})"},
      {"contour array", R"({"type":"path","id":1,"contours":[[[],true]]})",
       R"({"type":"path","id":1,"contours":[{"nodes":[],"closed":true}],"fill_rule":"non_zero"})"},
      {"samples", R"({"type":"path","id":1,"contours":[],"samples":[[1,2,0.5,0,0,12]]})",
       R"({"type":"path","id":1,"contours":[],"fill_rule":"non_zero","samples":[[1.0,2.0,0.5,0.0,0.0,12.0]]})"},
      {"stroke minimal",
       R"({"type":"path","id":1,"contours":[],"stroke":{"width":2,"paint":{"color":"#FF8000","kind":"solid"}}})",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#ff8000"},"width":2.0,"cap":"round",)"
       R"("join":"round","miter_limit":4.0,"variable":false,"taper_start":0.0,"taper_end":0.0},"fill_rule":"non_zero"})"},
      {"stroke array with nib null",
       R"({"type":"path","id":1,"contours":[],"stroke":[["solid","#000000"],1,{"butt":null},{"miter":{}},2,true,0.5,0.25,null]})",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1.0,"cap":"butt",)"
       R"("join":"miter","miter_limit":2.0,"variable":true,"taper_start":0.5,"taper_end":0.25},"fill_rule":"non_zero"})"},
      {"paint kind index",
       R"({"type":"path","id":1,"contours":[],"fill":{"stops":[],"end":[1,1],"start":[0,0],"kind":1}})",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"linear","start":[0.0,0.0],"end":[1.0,1.0],"stops":[]},"fill_rule":"non_zero"})"},
      {"radial shape null",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0,0],"radius":2,"stops":[[1,"#00000080"]],"shape":null}})",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0.0,0.0],"radius":2.0,"stops":[{"offset":1.0,"color":"#00000080"}]},"fill_rule":"non_zero"})"},
      {"radial array", R"({"type":"path","id":1,"contours":[],"fill":["radial",[0,0],2,[]]})",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0.0,0.0],"radius":2.0,"stops":[]},"fill_rule":"non_zero"})"},
      {"nib array",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1,"nib":[1,0,1],"x":[]}})",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1.0,"cap":"round",)"
       R"("join":"round","miter_limit":4.0,"variable":false,"taper_start":0.0,"taper_end":0.0,"nib":{"a":1.0,"b":0.0,"d":1.0}},"fill_rule":"non_zero"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // value_text returns the list with its brackets, while the cases give the bare element, so the
    // brackets are added here.
    EXPECT_EQ(value_text(write_text(parse_ok(with_elements(c.element))), "elements"),
              std::string("[") + c.written + "]");
  }
}

TEST(DocumentJson, AssetDefaultsAndForms) {
  // The bitmap kind ignores "sample_rate", which belongs to the audio kind. The hash "ABC" is
  // taken without a check on its length or letters, and an empty extension is allowed.
  const Document doc = parse_ok(with_assets(
      R"({"3":{"kind":{"height":2,"width":1,"type":"bitmap","sample_rate":5},"id":3,"name":"n","sha256":"ABC","ext":""}})"));
  const Asset& a = *doc.assets.at(AssetId{3});
  EXPECT_EQ(a.folder, "");
  EXPECT_EQ(a.source_name, "");
  EXPECT_EQ(a.sha256, "ABC");
  // The JSON has no field for the asset's content, so reading leaves the pointer null.
  EXPECT_EQ(a.content, nullptr);
  EXPECT_EQ(
      value_text(write_text(doc), "assets"),
      R"({"3":{"id":3,"name":"n","folder":"","kind":{"type":"bitmap","width":1,"height":2},"sha256":"ABC","ext":"",)"
      R"("source_name":""}})");
  // Both the asset and its kind are arrays here, the kind starting with its type name. The source
  // name at the end is left off, and 65535 is the largest channel count that fits in 16 bits.
  const Document from_arrays =
      parse_ok(with_assets(R"({"3":[3,"n","",["audio",48000,65535,0],"d","wav"]})"));
  EXPECT_EQ(std::get<AssetKind::Audio>(from_arrays.assets.at(AssetId{3})->kind.type),
            (AssetKind::Audio{48000, 65535, 0}));
}

TEST(DocumentJson, DocumentLevelReading) {
  // Ends after the root, so symbols and assets are absent and must read as empty maps.
  const std::string minimal =
      std::string(doc_head) + std::string(stage_json) + R"(,"root":{"layers":[]}})";
  // Whitespace after the document is accepted; DocumentRefusals has the cases where anything else
  // follows.
  const Document doc = parse_ok(minimal + " \n\t\r");
  EXPECT_TRUE(doc.symbols.empty());
  EXPECT_TRUE(doc.assets.empty());
  EXPECT_EQ(doc.schema, 1u);
  EXPECT_EQ(doc.next_id, 100u);

  // A schema number higher than the ones the writer gives in these tests does not stop the reader.
  // The number is kept in the document, and the unknown key is skipped with its nested value.
  const Document newer =
      parse_ok(R"({"schema":4,"zzz":{"a":[1,2,{"b":null}]},"name":"n","next_id":1,"stage":)" +
               std::string(stage_json) + R"(,"root":{"layers":[]},"symbols":{},"assets":{}})");
  EXPECT_EQ(newer.schema, 4u);

  // The first five fields in order: schema, name, next_id, stage, root. The two maps may be left
  // off the end, but four values are too few.
  const Document from_array =
      parse_ok(R"([2,"n",5,)" + std::string(stage_json) + R"(,{"layers":[]}])");
  EXPECT_EQ(from_array.schema, 2u);
  EXPECT_EQ(from_array.next_id, 5u);

  // Keys are not compared with the records' ids; the later of repeated keys is kept; 9 before 10.
  const Document maps = parse_ok(with_symbols(
      R"({"10":{"id":10,"name":"b","kind":"graphic","timeline":{"layers":[]}},"9":{"id":1,"name":"old","kind":"graphic",)"
      R"("timeline":{"layers":[]}},"9":{"id":1,"name":"a","kind":"graphic","timeline":{"layers":[]}},"0":[0,"z","graphic","",{"layers":[]}]})"));
  ASSERT_EQ(maps.symbols.size(), 3u);
  EXPECT_EQ(maps.symbols.at(SymbolId{9})->name, "a");
  // The symbol is filed under the map key 9 although its own id says 1. The reader trusts the key
  // for the place and leaves the record as it is.
  EXPECT_EQ(maps.symbols.at(SymbolId{9})->id, SymbolId{1});
  const std::string symbols = value_text(write_text(maps), "symbols");
  // Compares positions in the text: 9 must come before 10, as numbers do and strings do not.
  EXPECT_LT(symbols.find("\"9\":"), symbols.find("\"10\":"));
}

// Refusals, each with its position

TEST(DocumentJson, DocumentRefusals) {
  // A std::string copy, since a string_view cannot be joined to the literals with + in the table.
  const std::string stage(stage_json);
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // A missing field is reported at the closing brace. For "missing root" the text before the stage
  // has 43 characters and the stage 72, so the brace is at 43 + 72 + 1 = 116. A value of the wrong
  // type is reported at its last character. An integer above 2^64 - 1 is taken as a floating point
  // number, which is why that message shows 1.8446744073709552e+19.
  const Case cases[] = {
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"byte-order mark", "\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"not a record", "\"doc\"",
       "invalid type: string \"doc\", expected struct Document at line 1 column 5"},
      {"number", "12", "invalid type: integer `12`, expected struct Document at line 1 column 2"},
      {"missing schema", "{}", "missing field `schema` at line 1 column 2"},
      {"missing root", R"({"schema":1,"name":"n","next_id":1,"stage":)" + stage + "}",
       "missing field `root` at line 1 column 116"},
      {"schema float", R"({"schema":1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 13"},
      {"schema negative", R"({"schema":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {"next id beyond u64", R"({"schema":1,"next_id":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 42"},
      {"name null", R"({"schema":1,"name":null})",
       "invalid type: null, expected a string at line 1 column 23"},
      {"repeated key", R"({"schema":1,"schema":1})",
       "duplicate field `schema` at line 1 column 21"},
      {"symbols null", R"({"symbols":null})",
       "invalid type: null, expected a map at line 1 column 15"},
      {"assets list", R"({"assets":[]})",
       "invalid type: sequence, expected a map at line 1 column 10"},
      {"short array", R"([1,"n",1,)" + stage + "]",
       "invalid length 4, expected struct Document with 7 elements at line 1 column 82"},
      {"trailing object",
       R"({"schema":1,"name":"n","next_id":1,"stage":)" + stage + R"(,"root":{"layers":[]}} {})",
       "trailing characters at line 1 column 139"},
      {"trailing comma",
       R"({"schema":1,"name":"n","next_id":1,"stage":)" + stage + R"(,"root":{"layers":[]}},)",
       "trailing characters at line 1 column 138"},
      {"malformed skipped value", R"({"x":[1,}])", "expected value at line 1 column 9"},
      {"cut short", R"({"schema":1,"name":"n)", "EOF while parsing a string at line 1 column 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(c.text), c.error);
  }
}

TEST(DocumentJson, NestingLimit) {
  auto nested_keys = [](int depth) {
    std::string text(doc_head);
    text += stage_json;
    // The element is otherwise complete, so the parse succeeds when the depth is within the limit.
    text += R"(,"root":{"layers":[)" + std::string(layer_head) +
            R"({"elements":[{"type":"path","id":1,"contours":[],"x":)";
    // The document, root, layers, layer, keys, keyframe, elements and element objects: 8 levels.
    const int open = depth - 8;
    // As many closing as opening brackets, so at depth 127 the text is valid JSON with 119 arrays
    // inside each other.
    text += std::string(static_cast<std::size_t>(open), '[');
    text += std::string(static_cast<std::size_t>(open), ']');
    text += "}]}}}]}}";
    return text;
  };
  // 127 levels pass and 128 do not, which fixes the limit from both sides.
  EXPECT_TRUE(parse_document_json(nested_keys(127))) << failure_of(nested_keys(127));
  // The 238 characters before the arrays plus the 120 brackets of depth 128 give column 358: the
  // error falls on the first bracket that goes too deep. Unknown keys inside an element therefore
  // count towards the limit.
  EXPECT_EQ(failure_of(nested_keys(128)), "recursion limit exceeded at line 1 column 358");
  // Skipped values are not limited.
  const std::string deep_skip =
      std::string(R"({"x":)") + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  // The nested value is read to its end, and the parse fails only for want of a schema. Five
  // characters before it, 200000 brackets and the closing brace make column 200006.
  EXPECT_EQ(failure_of(deep_skip), "missing field `schema` at line 1 column 200006");
}

TEST(DocumentJson, StageRefusals) {
  struct Case {
    const char* name;
    const char* stage;
    const char* error;
  };
  const Case cases[] = {
      {"missing width", R"({"height":1,"background":"#000000","fps":{"num":1,"den":1}})",
       "missing field `width` at line 2 column 59"},
      {"missing fps", R"({"width":1,"height":1,"background":"#000000"})",
       "missing field `fps` at line 2 column 45"},
      {"fps missing den", R"({"width":1,"height":1,"background":"#000000","fps":{"num":1}})",
       "missing field `den` at line 2 column 60"},
      {"fps short array", R"({"width":1,"height":1,"background":"#000000","fps":[1]})",
       "invalid length 1, expected struct Fps with 2 elements at line 2 column 54"},
      {"fps text", R"({"width":1,"height":1,"background":"#000000","fps":"24"})",
       "invalid type: string \"24\", expected struct Fps at line 2 column 55"},
      {"width beyond u32", R"({"width":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 2 column 19"},
      {"short array", R"([1,1,"#000000"])",
       "invalid length 3, expected struct Stage with 5 elements at line 2 column 15"},
      {"long array", R"([1,1,"#000000",[1,1],[],7])",
       "invalid length 6, expected 5 elements in sequence at line 2 column 26"},
      {"stage null", "null", "invalid type: null, expected struct Stage at line 2 column 4"},
      {"repeated guides", R"({"guides":null,"guides":[]})",
       "duplicate field `guides` at line 2 column 24"},
      {"two hash signs", R"({"width":1,"height":1,"background":"##000000"})",
       "invalid color '##000000' at line 2 column 45"},
      {"short form", R"({"width":1,"height":1,"background":"#fff"})",
       "invalid color '#fff' at line 2 column 41"},
      {"seven digits", R"({"width":1,"height":1,"background":"#0000000"})",
       "invalid color '#0000000' at line 2 column 45"},
      {"non-ASCII", R"({"width":1,"height":1,"background":"#00000\u00e90"})",
       "invalid color '#00000\u00e90' at line 2 column 50"},
      {"colour number", R"({"width":1,"height":1,"background":0})",
       "invalid type: integer `0`, expected a string at line 2 column 36"},
      {"malformed guide entry", R"({"guides":[{"axis":"vertical","pos":5,}]})",
       "trailing comma at line 2 column 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(with_stage(c.stage)), c.error);
  }
}

TEST(DocumentJson, TimelineAndLayerRefusals) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const std::string root_head = std::string(doc_head) + std::string(stage_json) + R"(,"root":)";
  // Many pieces lack required fields and still report something else: a bad value or a repeated
  // key stops the reader at once, and missing fields are looked for only at the closing brace.
  // When several are missing, the first in the record's own order is named, as in "layer missing
  // id first". A default covers an absent field and not a null one, except for "parent".
  const Case cases[] = {
      {"layers null", around(root_head, R"({"layers":null})", "}"),
       "invalid type: null, expected a sequence at line 2 column 14"},
      {"no layers", around(root_head, R"({"x":[]})", "}"),
       "missing field `layers` at line 2 column 8"},
      {"timeline text", around(root_head, R"("x")", "}"),
       "invalid type: string \"x\", expected struct Timeline at line 2 column 3"},
      {"layer missing color", with_layer(R"({"id":1,"name":"L"})"),
       "missing field `color` at line 2 column 19"},
      {"layer missing id first", with_layer(R"({"color":"#000000"})"),
       "missing field `id` at line 2 column 19"},
      {"visible null", with_layer(R"({"visible":null})"),
       "invalid type: null, expected a boolean at line 2 column 15"},
      {"visible one", with_layer(R"({"visible":1})"),
       "invalid type: integer `1`, expected a boolean at line 2 column 12"},
      {"kind capitalised", with_layer(R"({"kind":"Raster"})"),
       "unknown variant `Raster`, expected one of `normal`, `raster`, `audio`, `camera`, `folder` at line 2 column 16"},
      {"role unknown", with_layer(R"({"role":"clip"})"),
       "unknown variant `clip`, expected one of `normal`, `mask`, `guide` at line 2 column 14"},
      {"kind number", with_layer(R"({"kind":1})"), "expected value at line 2 column 9"},
      {"kind object with value", with_layer(R"({"kind":{"raster":1}})"),
       "invalid type: integer `1`, expected unit at line 2 column 19"},
      {"length beyond u32", with_layer(R"({"length":4294967296})"),
       "invalid value: integer `4294967296`, expected u32 at line 2 column 20"},
      {"repeated name", with_layer(R"({"name":"a","name":"b"})"),
       "duplicate field `name` at line 2 column 19"},
      {"short array", with_layer(R"([1,"L","normal",true,false,false])"),
       "invalid length 6, expected struct Layer with 14 elements at line 2 column 33"},
      {"keys null", with_layer(R"({"keys":null})"),
       "invalid type: null, expected a map at line 2 column 12"},
      {"clips null", with_layer(R"({"clips":null})"),
       "invalid type: null, expected a sequence at line 2 column 13"},
      {"parent text", with_layer(R"({"parent":"1"})"),
       "invalid type: string \"1\", expected u64 at line 2 column 13"},
      {"layer colour", with_layer(R"({"color":"#GG0000"})"),
       "invalid color '#GG0000' at line 2 column 18"},
      {"clip missing asset", with_layer(R"({"clips":[{"id":1,"start":0,"length":1}]})"),
       "missing field `asset` at line 2 column 39"},
      {"clip gain null", with_layer(R"({"clips":[{"gain_db":null}]})"),
       "invalid type: null, expected f32 at line 2 column 25"},
      {"clip short array", with_layer(R"({"clips":[[1,2,3,4]]})"),
       "invalid length 4, expected struct AudioClip with 9 elements at line 2 column 19"},
      {"symbol missing kind", with_symbols(R"({"1":{"id":1,"name":"s","timeline":{"layers":[]}}})"),
       "missing field `kind` at line 2 column 49"},
      {"symbol kind with space", with_symbols(R"({"1":{"kind":"movie clip"}})"),
       "unknown variant `movie clip`, expected `graphic` or `movie_clip` at line 2 column 25"},
      {"symbol folder null", with_symbols(R"({"1":{"folder":null}})"),
       "invalid type: null, expected a string at line 2 column 19"},
      {"symbol short array", with_symbols(R"({"1":[1,"s","graphic",""]})"),
       "invalid length 4, expected struct SymbolDef with 5 elements at line 2 column 25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(c.text), c.error);
  }
}

// Keys of the frame map are numbers in quotes and follow JSON's rules for numbers: no leading
// zeros, no spaces, and no fraction or exponent for an integer, even when the value would be
// whole.
TEST(DocumentJson, MapKeyRefusals) {
  struct Case {
    const char* key;
    const char* error;
  };
  // Each error points at the colon after the key. The text before the key has ten characters, so
  // with the closing quote the column is 12 plus the length of the key: 12 for the empty key, 15
  // for "abc", 22 for "4294967296".
  const Case cases[] = {
      {"abc", "invalid value: expected key to be a number in quotes at line 2 column 15"},
      {"", "invalid value: expected key to be a number in quotes at line 2 column 12"},
      {" 1", "invalid value: expected key to be a number in quotes at line 2 column 14"},
      {"-1", "invalid value: integer `-1`, expected u32 at line 2 column 14"},
      {"05", "invalid number at line 2 column 14"},
      {"007", "invalid number at line 2 column 15"},
      {"1.5", "invalid type: floating point `1.5`, expected u32 at line 2 column 15"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32 at line 2 column 15"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 2 column 22"},
      {"1 ", "expected `\"` at line 2 column 14"},
      {"1x", "expected `\"` at line 2 column 14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The key goes in without any escaping, so a case with a quote or a backslash would change the
    // structure around it.
    EXPECT_EQ(failure_of(with_layer(std::string(R"({"keys":{")") + c.key + R"(":{}}})")), c.error);
  }
  // Symbol keys are 64-bit, and 2^64 is the first number too large. Here only two characters stand
  // before the key, so its 20 digits, the closing quote and the colon end at column 24.
  EXPECT_EQ(
      failure_of(with_symbols(R"({"18446744073709551616":{}})")),
      "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 2 column 24");
}

TEST(DocumentJson, KeyframeRefusals) {
  struct Case {
    const char* name;
    const char* key;
    const char* error;
  };
  // The fields of an ease or rotation wait until its type or mode is known, as the tag may come
  // last. A repeated "type" is caught on the spot, at the colon in column 34 + 24 = 58; a repeated
  // "amount" is reported only at the closing brace, in column 34 + 40 = 74. Arrays count their
  // values without the tag, so ["bezier",0,0,1] has length 3.
  const Case cases[] = {
      {"elements null", R"({"elements":null})",
       "invalid type: null, expected a sequence at line 2 column 16"},
      {"label null", R"({"label":null})",
       "invalid type: null, expected a string at line 2 column 13"},
      {"tween twice", R"({"tween":null,"tween":null})",
       "duplicate field `tween` at line 2 column 22"},
      {"keyframe text", R"("k")",
       "invalid type: string \"k\", expected struct Keyframe at line 2 column 3"},
      {"tween without kind", R"({"tween":{"ease":{"type":"linear"}}})",
       "missing field `kind` at line 2 column 35"},
      {"tween kind capitalised", R"({"tween":{"kind":"Classic"}})",
       "unknown variant `Classic`, expected `classic` or `shape` at line 2 column 26"},
      {"tween empty array", R"({"tween":[]})",
       "invalid length 0, expected struct Tween with 3 elements at line 2 column 11"},
      {"ease bare name", R"({"tween":{"kind":"classic","ease":"linear"}})",
       "invalid type: string \"linear\", expected internally tagged enum Ease at line 2 column 42"},
      {"ease member name", R"({"tween":{"kind":"classic","ease":{"type":"QuadIn"}}})",
       "unknown variant `QuadIn`, expected one of `linear`, `classic`, `quad_in`, `quad_out`, `quad_in_out`, "
       "`cubic_in`, "
       "`cubic_out`, `cubic_in_out`, `sine_in_out`, `bezier`, `hold` at line 2 column 50"},
      {"ease without type", R"({"tween":{"kind":"classic","ease":{"amount":1}}})",
       "missing field `type` at line 2 column 46"},
      {"ease type twice",
       R"({"tween":{"kind":"classic","ease":{"type":"linear","type":"linear"}}})",
       "duplicate field `type` at line 2 column 58"},
      {"ease null", R"({"tween":{"kind":"classic","ease":null}})",
       "invalid type: null, expected internally tagged enum Ease at line 2 column 38"},
      {"classic without amount", R"({"tween":{"kind":"classic","ease":{"type":"classic"}}})",
       "missing field `amount` at line 2 column 52"},
      {"bezier without y2",
       R"({"tween":{"kind":"classic","ease":{"type":"bezier","x1":0,"y1":0,"x2":1}}})",
       "missing field `y2` at line 2 column 72"},
      {"bezier amount twice",
       R"({"tween":{"kind":"classic","ease":{"type":"classic","amount":1,"amount":2}}})",
       "duplicate field `amount` at line 2 column 74"},
      {"bezier short array", R"({"tween":{"kind":"classic","ease":["bezier",0,0,1]}})",
       "invalid length 3, expected struct variant Ease::Bezier with 4 elements at line 2 column 50"},
      {"classic long array", R"({"tween":{"kind":"classic","ease":["classic",1,2]}})",
       "invalid length 2, expected 1 element in sequence at line 2 column 49"},
      {"linear long array", R"({"tween":{"kind":"classic","ease":["linear",1]}})",
       "invalid length 1, expected 0 elements in sequence at line 2 column 46"},
      {"ease empty array", R"({"tween":{"kind":"classic","ease":[]}})",
       "missing field `type` at line 2 column 36"},
      {"amount text", R"({"tween":{"kind":"classic","ease":{"type":"classic","amount":"1"}}})",
       "invalid type: string \"1\", expected f32 at line 2 column 65"},
      {"turns float", R"({"tween":{"kind":"classic","rotate":{"mode":"cw","turns":2.0}}})",
       "invalid type: floating point `2.0`, expected u32 at line 2 column 61"},
      {"turns beyond u32",
       R"({"tween":{"kind":"classic","rotate":{"mode":"cw","turns":4294967296}}})",
       "invalid value: integer `4294967296`, expected u32 at line 2 column 68"},
      {"turns negative", R"({"tween":{"kind":"classic","rotate":{"mode":"cw","turns":-1}}})",
       "invalid value: integer `-1`, expected u32 at line 2 column 60"},
      {"cw without turns", R"({"tween":{"kind":"classic","rotate":{"mode":"cw"}}})",
       "missing field `turns` at line 2 column 49"},
      {"rotate short array", R"({"tween":{"kind":"classic","rotate":["ccw"]}})",
       "invalid length 0, expected struct variant RotateMode::Ccw with 1 element at line 2 column 43"},
      {"rotate unknown mode", R"({"tween":{"kind":"classic","rotate":{"mode":"left"}}})",
       "unknown variant `left`, expected one of `none`, `auto`, `cw`, `ccw` at line 2 column 50"},
      {"camera without y", R"({"camera":{"x":1}})", "missing field `y` at line 2 column 17"},
      {"camera zoom null", R"({"camera":{"x":1,"y":1,"zoom":null}})",
       "invalid type: null, expected f64 at line 2 column 34"},
      {"camera one value", R"({"camera":[1]})",
       "invalid length 1, expected struct CameraState with 4 elements at line 2 column 13"},
      {"motion without contour", R"({"motion":{"orient":true}})",
       "missing field `contour` at line 2 column 25"},
      {"motion empty array", R"({"motion":[]})",
       "invalid length 0, expected struct MotionPath with 2 elements at line 2 column 12"},
      {"orient null", R"({"motion":{"orient":null}})",
       "invalid type: null, expected a boolean at line 2 column 24"},
      {"contour without nodes", R"({"motion":{"contour":{"closed":true}}})",
       "missing field `nodes` at line 2 column 36"},
      {"node missing id", R"({"motion":{"contour":{"nodes":[{}]}}})",
       "missing field `id` at line 2 column 33"},
      {"node p three numbers", R"({"motion":{"contour":{"nodes":[{"id":1,"p":[1,2,3]}]}}})",
       "invalid length 3, expected 2 elements in sequence at line 2 column 50"},
      {"node p one number", R"({"motion":{"contour":{"nodes":[{"id":1,"p":[1]}]}}})",
       "invalid length 1, expected a tuple of size 2 at line 2 column 46"},
      {"closed one", R"({"motion":{"contour":{"nodes":[],"closed":1}}})",
       "invalid type: integer `1`, expected a boolean at line 2 column 43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(with_key(c.key)), c.error);
  }
}

// Since an element is taken in whole before its fields are read, a fault in a nested record also
// gets the element's last column. The xform [1] ends at column 54, and its error is reported at
// 55, the element's brace. Malformed JSON is reported where it occurs: in {"type":"path","id":[1,}
// that is the brace at column 24.
TEST(DocumentJson, ElementRefusals) {
  struct Case {
    const char* name;
    const char* element;
    const char* error;
  };
  // Faults met while the element is taken in are reported where the reader stood; faults in
  // its fields just past its closing brace.
  const Case cases[] = {
      {"element null", "null",
       "invalid type: null, expected internally tagged enum Element at line 2 column 4"},
      {"type capitalised", R"({"id":1,"type":"Path"})",
       "unknown variant `Path`, expected one of `path`, `instance`, `bitmap`, `raster` at line 2 column 21"},
      {"type twice", R"({"type":"bitmap","type":"bitmap"})",
       "duplicate field `type` at line 2 column 24"},
      {"type number", R"({"type":1})",
       "invalid type: integer `1`, expected variant identifier at line 2 column 9"},
      {"no type", R"({"id":1})", "missing field `type` at line 2 column 8"},
      {"empty array", "[]", "missing field `type` at line 2 column 2"},
      {"malformed value", R"({"type":"path","id":[1,})", "expected value at line 2 column 24"},
      {"missing contours", R"({"type":"path","id":1})",
       "missing field `contours` at line 2 column 22"},
      {"instance without link and symbol", R"({"type":"instance","id":1,"xform":{"x":0,"y":0}})",
       "missing field `link` at line 2 column 48"},
      {"id float", R"({"type":"raster","id":7.0})",
       "invalid type: floating point `7.0`, expected u64 at line 2 column 26"},
      {"id negative", R"({"type":"raster","id":-1})",
       "invalid value: integer `-1`, expected u64 at line 2 column 25"},
      {"id twice", R"({"type":"raster","id":1,"id":1})",
       "duplicate field `id` at line 2 column 31"},
      {"first frame beyond u32",
       R"({"type":"instance","id":1,"link":1,"symbol":1,"xform":{"x":0,"y":0},"first_frame":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 2 column 93"},
      {"pivot three numbers",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"pivot":[1,2,3]})",
       "invalid length 3, expected 2 elements in sequence at line 2 column 81"},
      {"pivot null",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"pivot":null})",
       "invalid type: null, expected a tuple of size 2 at line 2 column 78"},
      {"smooth one",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"smooth":1})",
       "invalid type: integer `1`, expected a boolean at line 2 column 76"},
      {"name number",
       R"({"type":"instance","id":1,"link":1,"symbol":1,"xform":{"x":0,"y":0},"name":5})",
       "invalid type: integer `5`, expected a string at line 2 column 77"},
      {"fill rule number", R"({"type":"path","id":1,"contours":[],"fill_rule":1})",
       "invalid type: integer `1`, expected string or map at line 2 column 50"},
      {"fill rule unknown", R"({"type":"path","id":1,"contours":[],"fill_rule":"odd"})",
       "unknown variant `odd`, expected `non_zero` or `even_odd` at line 2 column 54"},
      {"xform without y", R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0}})",
       "missing field `y` at line 2 column 59"},
      {"xform without x and y", R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{}})",
       "missing field `x` at line 2 column 54"},
      {"rot null",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0,"rot":null}})",
       "invalid type: null, expected f64 at line 2 column 76"},
      {"x as text", R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":"1","y":0}})",
       "invalid type: string \"1\", expected f64 at line 2 column 67"},
      {"xform short array", R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":[1]})",
       "invalid length 1, expected struct Xform with 7 elements at line 2 column 55"},
      {"mul three numbers",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"color":{"mul":[1,1,1],"add":[0,0,0,0]}})",
       "invalid length 3, expected an array of length 4 at line 2 column 105"},
      {"mul five numbers",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"color":{"mul":[1,1,1,1,1],"add":[0,0,0,0]}})",
       "invalid length 5, expected 4 elements in sequence at line 2 column 109"},
      {"colour without add",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"color":{"mul":[1,1,1,1]}})",
       "missing field `add` at line 2 column 91"},
      {"colour without either",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"color":{}})",
       "missing field `mul` at line 2 column 76"},
      {"blend capitalised",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"blend":"Multiply"})",
       "unknown variant `Multiply`, expected one of `normal`, `layer`, `multiply`, `screen`, `overlay`, `darken`, "
       "`lighten`, "
       "`color_dodge`, `color_burn`, `hard_light`, `soft_light`, `difference`, `exclusion`, `hue`, `saturation`, "
       "`color`, "
       "`luminosity`, `add` at line 2 column 84"},
      {"blend hyphen",
       R"({"type":"bitmap","id":1,"link":1,"asset":1,"xform":{"x":0,"y":0},"blend":"color-dodge"})",
       "unknown variant `color-dodge`, expected one of `normal`, `layer`, `multiply`, `screen`, `overlay`, `darken`, "
       "`lighten`, `color_dodge`, `color_burn`, `hard_light`, `soft_light`, `difference`, `exclusion`, `hue`, "
       "`saturation`, `color`, `luminosity`, `add` at line 2 column 87"},
      {"loop mode unknown",
       R"({"type":"instance","id":1,"link":1,"symbol":1,"xform":{"x":0,"y":0},"loop_mode":"bounce"})",
       "unknown variant `bounce`, expected one of `loop`, `play_once`, `single_frame`, `loop_reverse`, "
       "`play_once_reverse` at line 2 column 89"},
      {"instance short array", R"(["instance",1,1,1])",
       "invalid length 3, expected struct SymbolInstance with 10 elements at line 2 column 18"},
      {"path long array", R"(["path",1,[],null,null,"non_zero",null,7])",
       "invalid length 7, expected 6 elements in sequence at line 2 column 41"},
      {"raster long array", R"(["raster",1,2])",
       "invalid length 2, expected 1 element in sequence at line 2 column 14"},
      {"bitmap short array", R"(["bitmap"])",
       "invalid length 0, expected struct BitmapElement with 8 elements at line 2 column 10"},
      {"path short array", R"(["path",1])",
       "invalid length 1, expected struct VectorPath with 6 elements at line 2 column 10"},
      {"contour without nodes", R"({"type":"path","id":1,"contours":[{}]})",
       "missing field `nodes` at line 2 column 38"},
      {"closed null", R"({"type":"path","id":1,"contours":[{"nodes":[],"closed":null}]})",
       "invalid type: null, expected a boolean at line 2 column 62"},
      {"node id beyond u32",
       R"({"type":"path","id":1,"contours":[{"nodes":[{"id":4294967296,"p":[0,0]}]}]})",
       "invalid value: integer `4294967296`, expected u32 at line 2 column 75"},
      {"node id float", R"({"type":"path","id":1,"contours":[{"nodes":[{"id":1.0,"p":[0,0]}]}]})",
       "invalid type: floating point `1.0`, expected u32 at line 2 column 68"},
      {"node without id and p", R"({"type":"path","id":1,"contours":[{"nodes":[{}]}]})",
       "missing field `id` at line 2 column 50"},
      {"node without p", R"({"type":"path","id":1,"contours":[{"nodes":[{"id":1}]}]})",
       "missing field `p` at line 2 column 56"},
      {"sample five numbers", R"({"type":"path","id":1,"contours":[],"samples":[[1,2,3,4,5]]})",
       "invalid length 5, expected a tuple of size 6 at line 2 column 60"},
      {"sample seven numbers",
       R"({"type":"path","id":1,"contours":[],"samples":[[1,2,3,4,5,6,7]]})",
       "invalid length 7, expected 6 elements in sequence at line 2 column 64"},
      {"sample object", R"({"type":"path","id":1,"contours":[],"samples":[{"x":1}]})",
       "invalid type: map, expected a tuple of size 6 at line 2 column 56"},
      {"samples text", R"({"type":"path","id":1,"contours":[],"samples":"none"})",
       "invalid type: string \"none\", expected a sequence at line 2 column 53"},
      {"stroke missing paint and width", R"({"type":"path","id":1,"contours":[],"stroke":{}})",
       "missing field `paint` at line 2 column 48"},
      {"stroke missing width",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"}}})",
       "missing field `width` at line 2 column 90"},
      {"cap capitalised",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1,"cap":"Round"}})",
       "unknown variant `Round`, expected one of `butt`, `round`, `square` at line 2 column 114"},
      {"variable one",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1,"variable":1}})",
       "invalid type: integer `1`, expected a boolean at line 2 column 113"},
      {"width null",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":null}})",
       "invalid type: null, expected f64 at line 2 column 103"},
      {"stroke one item", R"({"type":"path","id":1,"contours":[],"stroke":[["solid","#000000"]]})",
       "invalid length 1, expected struct StrokeStyle with 9 elements at line 2 column 67"},
      {"stroke ten items",
       R"({"type":"path","id":1,"contours":[],"stroke":[["solid","#000000"],1,"round","round",4,false,0,0,null,1]})",
       "invalid length 10, expected 9 elements in sequence at line 2 column 104"},
      {"paint without kind", R"({"type":"path","id":1,"contours":[],"fill":{"color":"#000000"}})",
       "missing field `kind` at line 2 column 63"},
      {"paint kind twice",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"solid","kind":"solid","color":"#000000"}})",
       "duplicate field `kind` at line 2 column 93"},
      {"paint kind three", R"({"type":"path","id":1,"contours":[],"fill":{"kind":3}})",
       "invalid value: integer `3`, expected variant index 0 <= i < 3 at line 2 column 54"},
      {"paint kind unknown", R"({"type":"path","id":1,"contours":[],"fill":{"kind":"conic"}})",
       "unknown variant `conic`, expected one of `solid`, `linear`, `radial` at line 2 column 60"},
      {"paint kind boolean", R"({"type":"path","id":1,"contours":[],"fill":{"kind":true}})",
       "invalid type: boolean `true`, expected variant identifier at line 2 column 57"},
      {"paint text", R"({"type":"path","id":1,"contours":[],"fill":"red"})",
       "invalid type: string \"red\", expected internally tagged enum Paint at line 2 column 49"},
      {"linear missing end",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"linear","start":[0,0],"stops":[]}})",
       "missing field `end` at line 2 column 86"},
      {"radial missing stops",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0,0],"radius":1}})",
       "missing field `stops` at line 2 column 87"},
      {"stops null",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"linear","start":[0,0],"end":[0,0],"stops":null}})",
       "invalid type: null, expected a sequence at line 2 column 100"},
      {"stop missing colour",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0,0],"radius":1,"stops":[{"offset":0}]}})",
       "missing field `color` at line 2 column 110"},
      {"stop colour short form",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"linear","start":[0,0],"end":[0,0],"stops":[[0,"#f80"]]}})",
       "invalid color '#f80' at line 2 column 108"},
      {"solid colour null",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"solid","color":null}})",
       "invalid type: null, expected a string at line 2 column 73"},
      {"solid array too long",
       R"({"type":"path","id":1,"contours":[],"fill":["solid","#000000",1]})",
       "invalid length 2, expected 1 element in sequence at line 2 column 65"},
      {"linear short array", R"({"type":"path","id":1,"contours":[],"fill":["linear",[0,0]]})",
       "invalid length 1, expected struct variant Paint::Linear with 3 elements at line 2 column 60"},
      {"nib missing d",
       R"({"type":"path","id":1,"contours":[],"stroke":{"paint":{"kind":"solid","color":"#000000"},"width":1,"nib":{"a":1,"b":0}}})",
       "missing field `d` at line 2 column 120"},
      {"nib short array",
       R"({"type":"path","id":1,"contours":[],"fill":{"kind":"radial","center":[0,0],"radius":1,"stops":[],"shape":[1,0]}})",
       "invalid length 2, expected struct Nib with 3 elements at line 2 column 112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(with_elements(c.element)), c.error);
  }
}

TEST(DocumentJson, AssetRefusals) {
  struct Case {
    const char* name;
    const char* assets;
    const char* error;
  };
  // An asset's kind is a tagged record like an element, so its field errors fall on its own
  // closing brace. In "channels beyond u16" the number ends at column 61, but the error is at 73,
  // where the kind ends. The value 65536 is one more than 16 bits can hold. Folder and source name
  // have defaults, so only the hash is reported in "asset missing sha256".
  const Case cases[] = {
      {"channels beyond u16",
       R"({"1":{"kind":{"type":"audio","sample_rate":1,"channels":65536,"frames":1}}})",
       "invalid value: integer `65536`, expected u16 at line 2 column 73"},
      {"width beyond u32", R"({"1":{"kind":{"type":"bitmap","width":4294967296,"height":1}}})",
       "invalid value: integer `4294967296`, expected u32 at line 2 column 60"},
      {"width float", R"({"1":{"kind":{"type":"bitmap","width":640.0,"height":1}}})",
       "invalid type: floating point `640.0`, expected u32 at line 2 column 55"},
      {"frames negative",
       R"({"1":{"kind":{"type":"audio","sample_rate":1,"channels":1,"frames":-1}}})",
       "invalid value: integer `-1`, expected u64 at line 2 column 70"},
      {"type capitalised", R"({"1":{"kind":{"type":"Bitmap"}}})",
       "unknown variant `Bitmap`, expected `bitmap` or `audio` at line 2 column 29"},
      {"no type", R"({"1":{"kind":{"width":1}}})", "missing field `type` at line 2 column 24"},
      {"type twice", R"({"1":{"kind":{"type":"audio","type":"audio"}}})",
       "duplicate field `type` at line 2 column 36"},
      {"kind text", R"({"1":{"kind":"bitmap"}})",
       "invalid type: string \"bitmap\", expected internally tagged enum AssetKind at line 2 column 21"},
      {"kind missing height", R"({"1":{"kind":{"type":"bitmap","width":1}}})",
       "missing field `height` at line 2 column 40"},
      {"kind short array", R"({"1":{"kind":["audio",1,1]}})",
       "invalid length 2, expected struct variant AssetKind::Audio with 3 elements at line 2 column 26"},
      {"asset missing sha256",
       R"({"1":{"id":1,"name":"n","kind":{"type":"bitmap","width":1,"height":1},"ext":"png"}})",
       "missing field `sha256` at line 2 column 82"},
      {"asset short array", R"({"1":[1,"n","",{"type":"bitmap","width":1,"height":1},"abc"]})",
       "invalid length 5, expected struct Asset with 7 elements at line 2 column 60"},
      {"asset text", R"({"1":"a"})",
       "invalid type: string \"a\", expected struct Asset at line 2 column 8"},
      {"asset name twice", R"({"1":{"name":"a","name":"b"}})",
       "duplicate field `name` at line 2 column 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The piece is the whole asset map, so the columns include the {"1": in front of each asset.
    EXPECT_EQ(failure_of(with_assets(c.assets)), c.error);
  }
}

}  // namespace
}  // namespace kinu::io
