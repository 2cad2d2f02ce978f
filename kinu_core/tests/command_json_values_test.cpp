// Journal values of payload records (keys in byte order, what is left out, widened and
// non-finite numbers) and the brush settings in the preferences text.
#include "command_json.hpp"
#include "model_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace kinu::core {
namespace {

// NaN and infinity have no number form in JSON, so the rows below expect null in their place. The
// value is a double. The ColorFx row narrows it to float first, and NaN stays NaN through that
// cast.
constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Gives the compact text with no spaces or line breaks, so one string comparison checks key order,
// omitted keys and number format together.
std::string printed(const json::Value& v) { return json::write(v); }

// Base record for the instance rows. Its Normal blend and empty name are the two values the writer
// leaves out, so a test that sets them makes the keys "blend" and "name" appear. The offset 1, 2
// differs from the identity, which shows x and y in the text.
SymbolInstance plain_instance() {
  return SymbolInstance{ElementId{9},
                        2,
                        SymbolId{4},
                        Xform{1, 2, 1, 1, 0, 0, 0},
                        Pt{0, 0},
                        ColorFx{},
                        BlendMode::Normal,
                        LoopMode::Loop,
                        0,
                        ""};
}

// Runs a table of records against their exact journal text. The locals must be complete before the
// table, because each row converts its record to a json::Value while the array is being built; a
// later change to a local would not reach the row.
TEST(CommandJsonValues, PayloadRecords) {
  SymbolInstance multiply = plain_instance();
  multiply.blend = BlendMode::Multiply;
  multiply.name = "walk";
  BitmapElement bitmap{ElementId{5}, 0,         AssetId{6},        Xform{},
                       Pt{},         ColorFx{}, BlendMode::Normal, false};
  // Copies the bitmap and changes blend and smooth. The two rows together show that "blend" is
  // left out when Normal, while "smooth" is written for false as well as for true.
  BitmapElement screen = bitmap;
  screen.blend = BlendMode::Screen;
  screen.smooth = true;
  Raw raster;
  raster.id = ElementId{8};
  VectorPath bare;
  bare.id = ElementId{3};
  // One node at 1, 2 whose two empty members and 1.0f do not appear in the text: the node is
  // written as id and p alone. "closed" is written although it is false, and "fill_rule" appears
  // although it is not set here.
  bare.contours = {Contour{{PathNode{0, {1, 2}, {}, {}, 1.0f}}, false}};
  Keyframe key_at_zero;
  // A label is written once it is set. The row with a default Keyframe shows the other side, where
  // just the empty "elements" array remains.
  key_at_zero.label = "in";
  // The empty folder and source name are still written, as empty strings, unlike the empty name of
  // an instance, which drops its key. The last member, {}, has no key in the expected text.
  const Asset unnamed{AssetId{2}, "cat", "", AssetKind{AssetKind::Bitmap{4, 3}},
                      "ab",       "png", "", {}};

  // Holds the value already converted, so rows of unrelated record types fit in one table.
  struct Case {
    const char* name;
    json::Value value;
    const char* expected;
  };
  // Doubles print with a decimal point (2 becomes 2.0) and integers without. A float is widened to
  // double before printing, so 0.1f reads 0.10000000149011612. Colours are hex text that drops the
  // alpha pair when it is 255: ff0000 with alpha 128 ends in 80.
  const Case cases[] = {
      {"clip id: id before kind", json_value(AnyId::of(ClipId{7})), R"({"id":7,"kind":"clip"})"},
      {"frame rate: den before num", json_value(Fps{30000, 1001}), R"({"den":1001,"num":30000})"},
      {"guide", json_value(Guide{GuideAxis::Vertical, -2.5}), R"({"axis":"vertical","pos":-2.5})"},
      {"empty keyframe", json_value(Keyframe{}), R"({"elements":[]})"},
      {"instance with normal blend and no name", json_value(Element{plain_instance()}),
       R"({"color":{"add":[0.0,0.0,0.0,0.0],"mul":[1.0,1.0,1.0,1.0]},"first_frame":0,"id":9,"link":2,"loop_mode":"loop",)"
       R"("pivot":[0.0,0.0],"symbol":4,"type":"instance","xform":{"rot":0.0,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":1.0,"y":2.0}})"},
      {"instance keys in byte order", json_value(Element{multiply}),
       R"({"blend":"multiply","color":{"add":[0.0,0.0,0.0,0.0],"mul":[1.0,1.0,1.0,1.0]},"first_frame":0,"id":9,"link":2,)"
       R"("loop_mode":"loop","name":"walk","pivot":[0.0,0.0],"symbol":4,"type":"instance",)"
       R"("xform":{"rot":0.0,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":1.0,"y":2.0}})"},
      {"bitmap always smooth", json_value(Element{bitmap}),
       R"({"asset":6,"color":{"add":[0.0,0.0,0.0,0.0],"mul":[1.0,1.0,1.0,1.0]},"id":5,"link":0,"pivot":[0.0,0.0],)"
       R"("smooth":false,"type":"bitmap","xform":{"rot":0.0,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":0.0,"y":0.0}})"},
      {"bitmap blend when not normal", json_value(Element{screen}),
       R"({"asset":6,"blend":"screen","color":{"add":[0.0,0.0,0.0,0.0],"mul":[1.0,1.0,1.0,1.0]},"id":5,"link":0,)"
       R"("pivot":[0.0,0.0],"smooth":true,"type":"bitmap","xform":{"rot":0.0,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":0.0,"y":0.0}})"},
      {"raster element", json_value(Element{raster}), R"({"id":8,"type":"raster"})"},
      {"path without stroke, fill or samples", json_value(bare),
       R"({"contours":[{"closed":false,"nodes":[{"id":0,"p":[1.0,2.0]}]}],"fill_rule":"non_zero","id":3,"type":"path"})"},
      {"camera zoom not finite", json_value(CameraState{1, 2, infinity, 45}),
       R"({"rot":45.0,"x":1.0,"y":2.0,"zoom":null})"},
      {"classic ease widened", json_value(Ease{Ease::Classic{0.1f}}),
       R"({"amount":0.10000000149011612,"type":"classic"})"},
      {"hold ease", json_value(Ease{Ease::Hold{}}), R"({"type":"hold"})"},
      {"bezier ease", json_value(Ease{Ease::Bezier{0.25f, 0.0f, 0.75f, 1.0f}}),
       R"({"type":"bezier","x1":0.25,"x2":0.75,"y1":0.0,"y2":1.0})"},
      {"clockwise turns", json_value(RotateMode{RotateMode::Cw{2}}), R"({"mode":"cw","turns":2})"},
      {"automatic rotation", json_value(RotateMode{RotateMode::Auto{}}), R"({"mode":"auto"})"},
      {"tween", json_value(Tween{TweenKind::Shape, Ease{}, RotateMode{}}),
       R"({"ease":{"type":"linear"},"kind":"shape","rotate":{"mode":"none"}})"},
      {"motion path", json_value(MotionPath{Contour{{}, true}, false}),
       R"({"contour":{"closed":true,"nodes":[]},"orient":false})"},
      {"asset without folder or source name", json_value(unnamed),
       R"({"ext":"png","folder":"","id":2,"kind":{"height":3,"type":"bitmap","width":4},"name":"cat","sha256":"ab","source_name":""})"},
      {"audio kind", json_value(AssetKind{AssetKind::Audio{48000, 2, 96000}}),
       R"({"channels":2,"frames":96000,"sample_rate":48000,"type":"audio"})"},
      {"empty clip", json_value(FramesClip{}), R"({"layers":[]})"},
      {"clip layer with a key at frame 0", json_value(ClipLayer{2, {{0, key_at_zero}}}),
       R"({"keys":[[0,{"elements":[],"label":"in"}]],"len":2})"},
      {"keyframe pair", keyframe_pair_json_value({5, Keyframe{}}), R"([5,{"elements":[]}])"},
      {"xform with a NaN rotation", json_value(Xform{1, 2, 3, 4, quiet_nan, 0, -0.5}),
       R"({"rot":null,"skx":0.0,"sky":-0.5,"sx":3.0,"sy":4.0,"x":1.0,"y":2.0})"},
      {"colour effect widened",
       json_value(ColorFx{{0.1f, 1, 1, static_cast<float>(quiet_nan)}, {0, 0, 0, 0.5f}}),
       R"({"add":[0.0,0.0,0.0,0.5],"mul":[0.10000000149011612,1.0,1.0,null]})"},
      {"solid paint", json_value(Paint{Paint::Solid{Rgba8{255, 0, 0, 255}}}),
       R"({"color":"#ff0000","kind":"solid"})"},
      {"solid paint with alpha", json_value(Paint{Paint::Solid{Rgba8{255, 0, 0, 128}}}),
       R"({"color":"#ff000080","kind":"solid"})"},
      {"radial without shape", json_value(Paint{Paint::Radial{{0, 0}, 2, {}, std::nullopt}}),
       R"({"center":[0.0,0.0],"kind":"radial","radius":2.0,"stops":[]})"},
      {"radial with shape", json_value(Paint{Paint::Radial{{0, 0}, 2, {}, Nib{1, 0, 2}}}),
       R"({"center":[0.0,0.0],"kind":"radial","radius":2.0,"shape":{"a":1.0,"b":0.0,"d":2.0},"stops":[]})"},
      {"align op", json_value(AlignOp::DistributeHorizontalCenter),
       R"("distribute_horizontal_center")"},
      {"blend mode", json_value(BlendMode::ColorDodge), R"("color_dodge")"},
      {"erase mode", json_value(EraseMode::Lines), R"("lines")"},
      {"layer kind", json_value(LayerKind::Camera), R"("camera")"},
      {"layer role", json_value(LayerRole::Mask), R"("mask")"},
      {"loop mode", json_value(LoopMode::PlayOnceReverse), R"("play_once_reverse")"},
  };
  for (const Case& c : cases) {
    // The rows share one expectation, so the trace is what tells a failing row from the others.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(c.value), c.expected);
  }
}

// Sets the optional parts of a keyframe at once. Key order is checked here, while the contents of
// the parts are compared with json_value of the same part, whose text the table above pins down.
TEST(CommandJsonValues, KeyframeWithEverything) {
  Keyframe key;
  // Elements are held by shared pointer, but the journal carries the element itself, as the
  // comparison with a separately built equal instance shows.
  key.elements = {std::make_shared<Element>(Element{plain_instance()})};
  key.tween = Tween{TweenKind::Classic, Ease{}, RotateMode{RotateMode::Ccw{1}}};
  key.label = "go";
  key.camera = CameraState{0, 0, 1, 0};
  key.motion = std::make_shared<MotionPath>(MotionPath{Contour{{}, false}, true});
  const json::Value v = json_value(key);
  // Stops the test if the value is not an object, since as_object below depends on that kind.
  ASSERT_EQ(v.kind(), json::Kind::object);
  std::string keys;
  // Joins the keys in stored order with a space after each, which is why the expected string ends
  // in a space.
  for (const json::Member& m : v.as_object()) keys += m.key + " ";
  EXPECT_EQ(keys, "camera elements label motion tween ");
  EXPECT_EQ(*v.find("elements"),
            json::Value(json::Value::Array{json_value(Element{plain_instance()})}));
  EXPECT_EQ(*v.find("tween"), json_value(*key.tween));
  EXPECT_EQ(*v.find("motion"), json_value(*key.motion));
}

// Compares value trees rather than text: the record found under the command's key must equal
// json_value of the record on its own. A command that wrote a record in its own way would fail
// here even if both forms were readable.
TEST(CommandJsonValues, RecordsReadTheSameInsideACommand) {
  // The values stand unchanged where a journalled command carries the record.
  VectorPath path;
  path.id = ElementId{3};
  path.fill = Paint{Paint::Solid{Rgba8{1, 2, 3, 255}}};
  // The sample includes 0.1f, so float widening is also compared inside a nested record.
  path.samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 0.1f, 0, 0, 16}});
  const Element element{path};
  // The conversion returns a result that may hold an error, so success is asserted before the
  // value is used. The same pattern repeats for the commands below.
  auto replace = command_json_value(Command::ElementReplace{{}, LayerId{1}, 0, element});
  ASSERT_TRUE(replace);
  EXPECT_EQ(*replace->find("element"), json_value(element));
  // Wrapping a path in Element adds nothing to the text, because the path record already writes
  // its own "type" key.
  EXPECT_EQ(json_value(element), json_value(path));

  const Asset asset{AssetId{2}, "drum", "loops",    AssetKind{AssetKind::Audio{44100, 1, 10}},
                    "cd",       "wav",  "drum.wav", {}};
  auto relink = command_json_value(Command::AssetRelink{AssetId{2}, asset});
  ASSERT_TRUE(relink);
  EXPECT_EQ(*relink->find("replacement"), json_value(asset));

  // Seven different numbers, so a command writer that swapped two of them would not match.
  const Xform xform{1, 2, 3, 4, 5, 6, 7};
  const ColorFx fx{{0.1f, 0.2f, 0.3f, 0.4f}, {1, 2, 3, 4}};
  // The nullopt members are fields the command leaves alone. The test looks up three of the fields
  // that are set.
  Command::InstanceSet set{{},    LayerId{1},   0,           ElementId{2},
                           xform, std::nullopt, fx,          LoopMode::SingleFrame,
                           3,     std::nullopt, std::nullopt};
  auto instance = command_json_value(set);
  ASSERT_TRUE(instance);
  EXPECT_EQ(*instance->find("xform"), json_value(xform));
  EXPECT_EQ(*instance->find("color"), json_value(fx));
  EXPECT_EQ(*instance->find("loop_mode"), json_value(LoopMode::SingleFrame));

  Keyframe key;
  key.label = "a";
  const FramesClip clip{{ClipLayer{4, {{1, key}}}}};
  auto paste = command_json_value(Command::PasteFrames{{}, {LayerId{1}}, 0, clip, false, false});
  ASSERT_TRUE(paste);
  EXPECT_EQ(*paste->find("clip"), json_value(clip));
  // Walks into the clip to its first layer and first key, the pair [1,{...}], to show that keys
  // inside a clip use the same pair form as keyframe_pair_json_value.
  EXPECT_EQ(json_value(clip).find("layers")->as_array()[0].find("keys")->as_array()[0],
            keyframe_pair_json_value(clip.layers[0].keys[0]));
}

// Writes the brush as a member of an outer object, so the expected text has the brush fields at
// four spaces and its closing brace at two. Being generic, it takes both brush types.
std::string pretty(const auto& brush) {
  std::string out;
  json::Writer w(out, json::indented);
  w.begin_object();
  w.key("brush");
  write_pretty(w, brush);
  w.end_object();
  return out;
}

// Checks the preferences text in both directions: exact text from settings, then settings from
// parsed text. Here fields keep a fixed order that is not alphabetical, unlike the journal
// records.
TEST(CommandJsonValues, BrushSettingsInThePreferencesText) {
  // Three fields are set and the rest keep their defaults, so the expected text also pins defaults
  // such as min_width 0.15 and fit_tolerance 0.6. Changing a default means changing this string.
  BrushSettings brush;
  brush.size = 4;
  brush.color = Rgba8{16, 32, 48, 128};
  brush.smoothing = 0.1f;
  EXPECT_EQ(pretty(brush),
            "{\n"
            "  \"brush\": {\n"
            "    \"size\": 4.0,\n"
            "    \"color\": \"#10203080\",\n"
            "    \"smoothing\": 0.1,\n"
            "    \"min_width\": 0.15,\n"
            "    \"pressure_gamma\": 1.0,\n"
            "    \"use_pressure\": true,\n"
            "    \"taper_start\": 0.0,\n"
            "    \"taper_end\": 0.0,\n"
            "    \"fit_tolerance\": 0.6\n"
            "  }\n"
            "}");
  brush.as_fill = true;
  brush.merge = true;
  // What the preferences text holds reads back as the same settings.
  for (bool flags : {false, true}) {
    SCOPED_TRACE(flags);
    BrushSettings b = brush;
    // With false, both keys are missing from the text and must read back as false; with true, both
    // are present.
    b.as_fill = b.merge = flags;
    auto tree = json::parse(pretty(b));
    ASSERT_TRUE(tree);
    auto back = read_payload<BrushSettings>(*tree->find("brush"));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, b);
  }
  brush.size = quiet_nan;
  const std::string both = pretty(brush);
  EXPECT_NE(both.find("\"size\": null,"), std::string::npos) << both;
  // The match runs from fit_tolerance to the closing brace, which proves that the two flags come
  // last and in this order.
  EXPECT_NE(both.find("\"fit_tolerance\": 0.6,\n    \"as_fill\": true,\n    \"merge\": true\n  }"),
            std::string::npos)
      << both;
  // The journal widens the same 32-bit value.
  EXPECT_EQ(printed(*json_value(brush).find("smoothing")), "0.10000000149011612");

  // Unlike as_fill and merge, the false flags of this brush are written out. The opaque white
  // colour again drops its alpha pair.
  RasterBrush raster;
  raster.size = 12.5;
  raster.color = Rgba8{255, 255, 255, 255};
  EXPECT_EQ(pretty(raster),
            "{\n"
            "  \"brush\": {\n"
            "    \"size\": 12.5,\n"
            "    \"hardness\": 0.8,\n"
            "    \"flow\": 1.0,\n"
            "    \"opacity\": 1.0,\n"
            "    \"color\": \"#ffffff\",\n"
            "    \"erase\": false,\n"
            "    \"pressure_size\": true,\n"
            "    \"pressure_flow\": false,\n"
            "    \"spacing\": 0.12\n"
            "  }\n"
            "}");
  auto tree = json::parse(pretty(raster));
  ASSERT_TRUE(tree);
  auto back = read_payload<RasterBrush>(*tree->find("brush"));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, raster);
}

}  // namespace
}  // namespace kinu::core
