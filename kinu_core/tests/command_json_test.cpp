// The JSON form of commands: envelope, reading rules and texts, the writer, and round trips.
#include "command_json.hpp"
#include "command_json_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using namespace command_json_test;

// Fixes the rules that hold across kinds, using a few simple commands as carriers. Present keys
// are read before absent ones are reported, and they are read in byte order, not in the order of
// the text. With `{"cmd": "layer.rename", "name": 7, "layer": "x"}` the complaint is about `"x"`,
// because `layer` sorts before `name`; with `layer` left out, the bad 7 is reported and not the
// missing field. A text with several mistakes therefore has one predictable message, and a change
// to the reading order shows up here.
TEST(CommandJsonEnvelope, ReadingRules) {
  // Whole numbers and floats are kept apart by how they are written: `5.0` and `5e0` are refused
  // for an id although their value is whole. 18446744073709551616 is 2^64, one more than a u64
  // holds, so it arrives as a float and the message speaks of a floating point. A negative integer
  // in an unsigned field is an invalid value, not an invalid type. An absent `tl` is accepted
  // while a null one is refused, so leaving a key out and writing null are different things.
  const ReadCase cases[] = {
      {"object form", R"({"cmd": "layer.delete", "layer": 5})", "ok"},
      {"extra key skipped unread",
       R"({"cmd": "layer.delete", "layer": 5, "note": {"x": [1, {"y": null}]}})", "ok"},
      {"missing field", R"({"cmd": "layer.delete"})", "missing field `layer`"},
      {"missing cmd", R"({"layer": 5})", "missing field `cmd`"},
      {"tl null", R"({"cmd": "layer.delete", "layer": 5, "tl": null})",
       "invalid type: null, expected string or map"},
      {"tl main", R"({"cmd": "layer.delete", "layer": 5, "tl": "main"})",
       "unknown variant `main`, expected `root` or `symbol`"},
      {"tl bare symbol", R"({"cmd": "layer.delete", "layer": 5, "tl": "symbol"})",
       "invalid type: unit variant, expected newtype variant"},
      {"tl two keys", R"({"cmd": "layer.delete", "layer": 5, "tl": {"symbol": 3, "x": 1}})",
       "invalid value: map, expected map with a single key"},
      {"tl number", R"({"cmd": "layer.delete", "layer": 5, "tl": 4})",
       "invalid type: integer `4`, expected string or map"},
      {"tl root object", R"({"cmd": "layer.delete", "layer": 5, "tl": {"root": {}}})", "ok"},
      {"layer negative", R"({"cmd": "layer.delete", "layer": -1})",
       "invalid value: integer `-1`, expected u64"},
      {"layer float", R"({"cmd": "layer.delete", "layer": 5.0})",
       "invalid type: floating point `5.0`, expected u64"},
      {"layer exponent", R"({"cmd": "layer.delete", "layer": 5e0})",
       "invalid type: floating point `5.0`, expected u64"},
      {"layer string", R"({"cmd": "layer.delete", "layer": "5"})",
       R"(invalid type: string "5", expected u64)"},
      {"layer beyond u64", R"({"cmd": "layer.delete", "layer": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"frame beyond u32",
       R"({"cmd": "timeline.set_label", "layer": 1, "frame": 4294967296, "label": ""})",
       "invalid value: integer `4294967296`, expected u32"},
      {"frame at u32 max",
       R"({"cmd": "timeline.set_label", "layer": 1, "frame": 4294967295, "label": ""})", "ok"},
      {"first bad key in byte order", R"({"cmd": "layer.rename", "name": 7, "layer": "x"})",
       R"(invalid type: string "x", expected u64)"},
      {"bad value before missing field", R"({"cmd": "layer.rename", "name": 7})",
       "invalid type: integer `7`, expected a string"},
      {"cmd not a name", R"({"cmd": true, "layer": 5})",
       "invalid type: boolean `true`, expected variant identifier"},
      {"colour upper case", R"({"cmd": "stage.set_background", "color": "#FF8000"})", "ok"},
      {"colour bare", R"({"cmd": "stage.set_background", "color": "ff8000"})", "ok"},
      {"colour padded", R"({"cmd": "stage.set_background", "color": " #ff8000 "})", "ok"},
      {"colour short", R"({"cmd": "stage.set_background", "color": "#ff80"})",
       "invalid color '#ff80'"},
      {"colour not text", R"({"cmd": "stage.set_background", "color": 5})",
       "invalid type: integer `5`, expected a string"},
      {"point",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": {"kind": "solid", "color": "#000000"}})",
       "ok"},
      {"point of one", R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1]})",
       "invalid length 1, expected a tuple of size 2"},
      {"point empty", R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": []})",
       "invalid length 0, expected a tuple of size 2"},
      {"point of three", R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2, 3]})",
       "invalid length 3, expected 2 elements in sequence"},
      {"point element", R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, "2"]})",
       R"(invalid type: string "2", expected f64)"},
      {"point not array",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": {"x": 10, "y": 20}})",
       "invalid type: map, expected a tuple of size 2"},
      {"enum name as map", R"({"cmd": "layer.set_role", "layer": 1, "role": {"mask": null}})",
       "ok"},
      {"enum name as map of empty map",
       R"({"cmd": "layer.set_role", "layer": 1, "role": {"guide": {}}})", "ok"},
      {"enum unknown", R"({"cmd": "layer.set_role", "layer": 1, "role": "hidden"})",
       "unknown variant `hidden`, expected one of `normal`, `mask`, `guide`"},
      {"enum not text", R"({"cmd": "layer.set_role", "layer": 1, "role": 2})",
       "invalid type: integer `2`, expected string or map"},
      // Nested commands.
      {"array form", R"(["layer.delete", "root", 5])", "ok"},
      {"array form by index", R"([6, "root", 5])", "ok"},
      {"object form by index", R"({"cmd": 6, "layer": 5})", "ok"},
      {"array too short", R"(["layer.delete"])",
       "invalid length 1, expected struct variant Command::LayerDelete with 2 elements"},
      {"array too short, one field", R"(["document.rename"])",
       "invalid length 0, expected struct variant Command::DocumentRename with 1 element"},
      {"array too long", R"(["layer.delete", "root", 5, 9])",
       "invalid length 3, expected 2 elements in sequence"},
      {"index out of range", R"([71])",
       "invalid value: integer `71`, expected variant index 0 <= i < 71"},
      {"negative index", R"([-1])", "invalid type: integer `-1`, expected variant identifier"},
      {"empty array", R"([])", "missing field `cmd`"},
      {"neither object nor array", R"(5)",
       "invalid type: integer `5`, expected internally tagged enum Command"},
      {"string command", R"("layer.delete")",
       R"(invalid type: string "layer.delete", expected internally tagged enum Command)"},
      {"layer.create array with no fields", R"(["layer.create"])", "ok"},
      {"layer.create object with no fields", R"({"cmd": "layer.create"})", "ok"},
      {"tl cannot be skipped in the array form", R"(["layer.delete", 7])",
       "invalid type: integer `7`, expected string or map"},
  };
  // Rows are checked with EXPECT and traced by name, so one wrong text does not hide the rows
  // after it. Texts are compared whole, so a changed quote or article in a message fails too.
  check_reads(cases);
}

// The table above proves only that a text was accepted; here the fields that came out are
// compared, for the object form, the array form and the defaults.
TEST(CommandJsonEnvelope, ValuesRead) {
  // read_as reports a failed reading itself and then returns a default-made K, so the lines after
  // it still run. When both a failure inside read_as and a field mismatch appear, the first one is
  // the cause.
  const auto del = read_as<Command::LayerDelete>(R"({"cmd": "layer.delete", "layer": 5})");
  EXPECT_TRUE(del.tl.is_root());
  EXPECT_EQ(del.layer, LayerId{5});
  // The last of a repeated key holds.
  EXPECT_EQ(
      read_as<Command::LayerDelete>(R"({"cmd": "layer.delete", "layer": 5, "layer": 6})").layer,
      LayerId{6});
  // In the array form the tag comes first and the fields follow in declaration order, so "root"
  // fills `tl` and 5 fills `layer`. The tag may be the kind's index instead of its name: 6 stands
  // for layer.delete, which ties stored indexes to the order of the kinds.
  EXPECT_EQ(read_as<Command::LayerDelete>(R"([6, "root", 5])").layer, LayerId{5});
  EXPECT_EQ(
      read_as<Command::LayerDelete>(R"({"cmd": "layer.delete", "layer": 5, "tl": {"symbol": 3}})")
          .tl,
      TimelineRef::of(SymbolId{3}));

  // Letter case and surrounding spaces make no difference to a colour. FF, 80 and 00 are 255, 128
  // and 0, and six digits carry no alpha, so it becomes 255.
  const char* orange[] = {R"({"cmd": "stage.set_background", "color": "#FF8000"})",
                          R"({"cmd": "stage.set_background", "color": " #ff8000 "})"};
  for (const char* text : orange) {
    SCOPED_TRACE(text);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(read_as<Command::StageSetBackground>(text).color, (Rgba8{255, 128, 0, 255}));
  }
  // A point is a two-element array with x first; different numbers are used for the two so that a
  // swap would be noticed.
  const auto bucket = read_as<Command::PaintBucket>(
      R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": {"kind": "solid", "color": "#000000"}})");
  EXPECT_EQ(bucket.at.x, 1.0);
  EXPECT_EQ(bucket.at.y, 2.0);

  // Since every field of layer.create has a default, a bare tag is enough in both forms, and both
  // must give the same command. The name and index must come out as none, which is not the same as
  // an empty name or index 0.
  for (const char* text : {R"(["layer.create"])", R"({"cmd": "layer.create"})"}) {
    SCOPED_TRACE(text);
    const auto create = read_as<Command::LayerCreate>(text);
    EXPECT_TRUE(create.tl.is_root());
    EXPECT_FALSE(create.name);
    EXPECT_EQ(create.kind, LayerKind::Normal);
    EXPECT_FALSE(create.index);
  }
}

// Walks through the whole error text for an unrecognised kind. The name sent differs from a real
// one only in its capitals, so this also shows that names are matched with case. The start and the
// end of the list are compared with fixed texts, and the middle is checked against
// command_wire_names(), so adding a kind in the middle of the table needs no edit here.
TEST(CommandJsonEnvelope, UnknownKindListsEveryWireNameInTableOrder) {
  const std::string error = read_outcome(R"({"cmd": "Layer.Delete", "layer": 5})");
  const std::string head =
      "unknown variant `Layer.Delete`, expected one of `document.rename`, `stage.set_size`, ";
  // Has to stop the test on a mismatch, because the position computed below is counted from the
  // length of this head and would point at nothing useful in another text.
  ASSERT_EQ(error.substr(0, head.size()), head);
  const std::string tail = "`audio.remove_clip`, `batch`";
  // Guards the subtraction on the next line: the sizes are unsigned, so an error shorter than the
  // tail would wrap to a huge position and substr would throw.
  ASSERT_GE(error.size(), tail.size());
  EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
  // Steps back from the end of the head over the two names it already contains, so that `at` lands
  // on the backquote that opens `document.rename` and the loop covers the list from its first
  // name.
  std::size_t at = head.size() - std::string("`document.rename`, `stage.set_size`, ").size();
  for (std::string_view name : command_wire_names()) {
    // The backquotes belong to the search text, so a name that is merely the beginning of a longer
    // one cannot match it.
    const std::string quoted = "`" + std::string(name) + "`";
    const std::size_t found = error.find(quoted, at);
    ASSERT_NE(found, std::string::npos) << name;
    // Being found is not enough: the name must start exactly where the previous one and its
    // separator ended. A name in between, a swapped pair or a different separator moves `found`
    // away from `at`.
    EXPECT_EQ(found, at) << name;
    // The 2 is the length of the comma and space between names. After the last name `at` lies past
    // the end of the text, which does no harm because it is not used again.
    at = found + quoted.size() + 2;  // ", "
  }
  // White space is not trimmed.
  EXPECT_EQ(read_outcome(R"({"cmd": " layer.delete", "layer": 5})").substr(0, 40),
            "unknown variant ` layer.delete`, expecte");
}

// Compares complete output texts, which fixes the key order, the spacing and the treatment of
// absent values together. Keys come out in byte order, so `cmd` is not first: `at` precedes it in
// clear_keyframe. Defaults are written out, for example `"tl":"root"`, so a journal entry does not
// depend on what a reader would fill in.
TEST(CommandJsonWriter, ObjectsInByteOrder) {
  Command::LayerRename rename;
  rename.tl = TimelineRef::of(SymbolId{3});
  rename.layer = LayerId{7};
  rename.name = "Layer 1";
  // One property is set and the others stay none. The writer puts them out as null instead of
  // dropping them, so a partial update still lists the full set of keys.
  Command::LayerSetProps props;
  props.layer = LayerId{2};
  props.visible = true;
  Command::ClearKeyframe clear;
  clear.layers = {LayerId{1}};
  clear.at = 3;
  // Copied after `layers` and `at` are filled in, so the two commands differ only in `end`. An
  // absent `end` is left out of the object, unlike most absent values in this table, which become
  // null; the pair of cases holds both sides of that exception.
  Command::ClearKeyframe clear_to = clear;
  clear_to.end = 12;
  Command::StageSetBackground yellow{Rgba8{255, 204, 0, 255}};
  // Alpha 128 is hex 80 and is added as a fourth pair of digits, giving `#ffcc0080`. The yellow
  // above has alpha 255, which is left out, giving `#ffcc00`.
  Command::StageSetBackground see_through{Rgba8{255, 204, 0, 128}};
  // JSON has no way to write NaN, so the position becomes null and the rest of the command is
  // still written. The second guide shows that an ordinary number beside it is not affected.
  Command::StageSetGuides guides{
      {Guide{GuideAxis::Vertical, std::nan("")}, Guide{GuideAxis::Horizontal, 2.5}}};
  // Neither `frame` nor `tween` is set, so the expected text shows frame 0 and a null tween.
  Command::TweenSet no_tween;
  no_tween.layers = {LayerId{3}};
  Command::Batch batch{"Two",
                       {Command::LayerDelete{{}, LayerId{5}}, Command::DocumentRename{"Scene"}}};

  struct Case {
    const char* name;
    Command command;
    const char* expected;
  };
  // The empty braces in front of a layer id are the timeline, which is the root when nothing is
  // given. Floating point fields keep a decimal part even when whole, as in `"x":960.0`, while
  // integer fields such as `frame` have none; reading depends on that difference, since an integer
  // field refuses `5.0`.
  const Case cases[] = {
      {"layer.delete", Command::LayerDelete{{}, LayerId{5}},
       R"({"cmd":"layer.delete","layer":5,"tl":"root"})"},
      {"symbol timeline", rename,
       R"({"cmd":"layer.rename","layer":7,"name":"Layer 1","tl":{"symbol":3}})"},
      {"partial update writes every property", props,
       R"({"cmd":"layer.set_props","color":null,"layer":2,"locked":null,"muted":null,"outline":null,"solo":null,"tl":"root","visible":true})"},
      {"clear_keyframe without end", clear,
       R"({"at":3,"cmd":"timeline.clear_keyframe","layers":[1],"tl":"root"})"},
      {"clear_keyframe with end", clear_to,
       R"({"at":3,"cmd":"timeline.clear_keyframe","end":12,"layers":[1],"tl":"root"})"},
      {"opaque colour", yellow, R"({"cmd":"stage.set_background","color":"#ffcc00"})"},
      {"colour with alpha", see_through, R"({"cmd":"stage.set_background","color":"#ffcc0080"})"},
      {"non-finite number as null", guides,
       R"({"cmd":"stage.set_guides","guides":[{"axis":"vertical","pos":null},{"axis":"horizontal","pos":2.5}]})"},
      {"scale_spans written", Command::SetFps{Fps{30000, 1001}, false},
       R"({"cmd":"timeline.set_fps","fps":{"den":1001,"num":30000},"scale_spans":false})"},
      {"camera state with all four keys",
       Command::CameraSet{LayerId{4}, 0, CameraState{960, 540, 1.0, 0.0}},
       R"({"cmd":"camera.set","frame":0,"layer":4,"state":{"rot":0.0,"x":960.0,"y":540.0,"zoom":1.0}})"},
      {"none as null", no_tween,
       R"({"cmd":"tween.set","frame":0,"layers":[3],"tl":"root","tween":null})"},
      {"batch", batch,
       R"({"cmd":"batch","commands":[{"cmd":"layer.delete","layer":5,"tl":"root"},{"cmd":"document.rename","name":"Scene"}],"label":"Two"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // written() turns a writer failure into a text that begins with "error: ", so a failure shows
    // up as an ordinary mismatch against the expected JSON.
    EXPECT_EQ(written(c.command), c.expected);
  }
}

// A 32-bit 0.1 is not the same number as a 64-bit 0.1. Widened without rounding it is
// 0.10000000149011612, and that is what must be written. Reading it back and narrowing it gives
// the same 32-bit value, so the tweens can be compared for exact equality. Writing a shortened
// `0.1` instead would fail the text check.
TEST(CommandJsonWriter, ThirtyTwoBitFloatsWidened) {
  Command::TweenSet set;
  set.tween = Tween{TweenKind::Classic, Ease{Ease::Classic{0.1f}}, RotateMode{}};
  const std::string text = written(set);
  EXPECT_NE(text.find("0.10000000149011612"), std::string::npos) << text;
  auto back = read_command_text(text);
  // Stops here on a failed reading, since the next line takes the command out of `back`.
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<Command::TweenSet>(back->kind).tween, set.tween);
}

// Two orders meet in these kinds. Bad values are found in byte order of the keys, so with both
// sizes wrong `height` is reported before `width`; missing fields are found in declaration order,
// so with both absent `width` is named first. The same holds for camera.set, where `frame` is read
// before `layer` but `layer` is the first one missed.
TEST(CommandJsonFamilies, DocumentStageAndCamera) {
  // camera.set has no timeline field. In an object a `tl` of 5 is thus an unknown key and is
  // passed over, and in the array form the layer comes directly after the tag. `scale_spans` may
  // be left out but not be null, because it is a plain boolean with a default and not an optional
  // value. Small structures such as Fps, Guide and CameraState accept an array of their fields as
  // well as an object.
  const ReadCase cases[] = {
      {"empty name reads", R"({"cmd": "document.rename", "name": ""})", "ok"},
      {"name not text", R"({"cmd": "document.rename", "name": 7})",
       "invalid type: integer `7`, expected a string"},
      {"height read before width", R"({"cmd": "stage.set_size", "width": true, "height": false})",
       "invalid type: boolean `false`, expected u32"},
      {"width missing first", R"({"cmd": "stage.set_size"})", "missing field `width`"},
      {"height missing", R"({"cmd": "stage.set_size", "width": 5})", "missing field `height`"},
      {"width fraction", R"({"cmd": "stage.set_size", "width": 1920.5, "height": 1})",
       "invalid type: floating point `1920.5`, expected u32"},
      {"width negative", R"({"cmd": "stage.set_size", "width": -1, "height": 1})",
       "invalid value: integer `-1`, expected u32"},
      {"size array short", R"(["stage.set_size", 800])",
       "invalid length 1, expected struct variant Command::StageSetSize with 2 elements"},
      {"size array long", R"(["stage.set_size", 800, 600, 1])",
       "invalid length 3, expected 2 elements in sequence"},
      {"one-field array long", R"(["document.rename", "a", "b"])",
       "invalid length 2, expected 1 element in sequence"},
      {"colour three digits", R"({"cmd": "stage.set_background", "color": "#fc0"})",
       "invalid color '#fc0'"},
      {"colour missing", R"({"cmd": "stage.set_background"})", "missing field `color`"},
      {"guides empty", R"({"cmd": "stage.set_guides", "guides": []})", "ok"},
      {"guides map", R"({"cmd": "stage.set_guides", "guides": {}})",
       "invalid type: map, expected a sequence"},
      {"guide number", R"({"cmd": "stage.set_guides", "guides": [5]})",
       "invalid type: integer `5`, expected struct Guide"},
      {"guide without pos", R"({"cmd": "stage.set_guides", "guides": [{"axis": "vertical"}]})",
       "missing field `pos`"},
      {"guide axis", R"({"cmd": "stage.set_guides", "guides": [{"axis": "diagonal", "pos": 1}]})",
       "unknown variant `diagonal`, expected `horizontal` or `vertical`"},
      {"guide array form", R"({"cmd": "stage.set_guides", "guides": [["vertical", 3]]})", "ok"},
      {"guides missing", R"({"cmd": "stage.set_guides"})", "missing field `guides`"},
      {"fps object", R"({"cmd": "timeline.set_fps", "fps": {"num": 30000, "den": 1001}})", "ok"},
      {"fps number", R"({"cmd": "timeline.set_fps", "fps": 24})",
       "invalid type: integer `24`, expected struct Fps"},
      {"fps without den", R"({"cmd": "timeline.set_fps", "fps": {"num": 24}})",
       "missing field `den`"},
      {"fps short array", R"({"cmd": "timeline.set_fps", "fps": [24]})",
       "invalid length 1, expected struct Fps with 2 elements"},
      {"fps read before scale_spans", R"({"cmd": "timeline.set_fps", "fps": 1, "scale_spans": 1})",
       "invalid type: integer `1`, expected struct Fps"},
      {"scale_spans null", R"({"cmd": "timeline.set_fps", "fps": [24, 1], "scale_spans": null})",
       "invalid type: null, expected a boolean"},
      {"scale_spans number", R"({"cmd": "timeline.set_fps", "fps": [24, 1], "scale_spans": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {"fps array without scale_spans", R"(["timeline.set_fps", [24, 1]])", "ok"},
      {"fps array empty", R"(["timeline.set_fps"])",
       "invalid length 0, expected struct variant Command::SetFps with 2 elements"},
      {"fps array long", R"(["timeline.set_fps", [24, 1], true, 1])",
       "invalid length 3, expected 2 elements in sequence"},
      {"camera defaults",
       R"({"cmd": "camera.set", "layer": 4, "frame": 0, "state": {"x": 960, "y": 540}})", "ok"},
      {"camera state number", R"({"cmd": "camera.set", "layer": 4, "frame": 0, "state": 1})",
       "invalid type: integer `1`, expected struct CameraState"},
      {"camera state without y",
       R"({"cmd": "camera.set", "layer": 4, "frame": 0, "state": {"x": 1}})", "missing field `y`"},
      {"camera null coordinate",
       R"({"cmd": "camera.set", "layer": 4, "frame": 0, "state": {"x": null, "y": 1}})",
       "invalid type: null, expected f64"},
      {"camera frame before layer", R"({"cmd": "camera.set", "layer": -4, "frame": -1})",
       "invalid value: integer `-1`, expected u32"},
      {"camera layer", R"({"cmd": "camera.set", "layer": -4})",
       "invalid value: integer `-4`, expected u64"},
      {"camera missing in field order", R"({"cmd": "camera.set", "state": {"x": 1, "y": 1}})",
       "missing field `layer`"},
      {"camera missing frame", R"({"cmd": "camera.set", "layer": 4})", "missing field `frame`"},
      {"camera tl passed over",
       R"({"cmd": "camera.set", "tl": 5, "layer": 4, "frame": 0, "state": [1, 2]})", "ok"},
      {"camera array short", R"(["camera.set", 4, 0])",
       "invalid length 2, expected struct variant Command::CameraSet with 3 elements"},
      {"camera array long", R"(["camera.set", 4, 0, [1, 2], 5])",
       "invalid length 4, expected 3 elements in sequence"},
      {"repair how", R"({"cmd": "camera.repair_views", "how": "hold"})",
       "unknown variant `hold`, expected `hold_before` or `whole_stage`"},
      {"repair how null", R"({"cmd": "camera.repair_views", "how": null})",
       "invalid type: null, expected string or map"},
      {"repair how missing", R"({"cmd": "camera.repair_views"})", "missing field `how`"},
  };
  check_reads(cases);

  // Names are kept exactly as written, spaces included, unlike colours, which are trimmed before
  // they are read.
  EXPECT_EQ(
      read_as<Command::DocumentRename>(R"({"cmd": "document.rename", "name": "  Scene 1 "})").name,
      "  Scene 1 ");
  // The state gives only the position; zoom 1 and rotation 0 have to come from the defaults, not
  // from zeroed memory, since a zoom of 0 would differ.
  const auto cam = read_as<Command::CameraSet>(
      R"({"cmd": "camera.set", "layer": 4, "frame": 0, "state": {"x": 960, "y": 540}})");
  EXPECT_EQ(cam.state.zoom, 1.0);
  EXPECT_EQ(cam.state.rot, 0.0);
  EXPECT_FALSE(read_as<Command::SetFps>(R"(["timeline.set_fps", [24, 1]])").scale_spans);
  // Reading followed by writing gives one normal form: the padded upper-case colour comes out
  // trimmed and in lower case, so equal colours have equal texts in the journal.
  EXPECT_EQ(written(read_as<Command::StageSetBackground>(
                R"({"cmd": "stage.set_background", "color": " #FFCC00 "})")),
            R"({"cmd":"stage.set_background","color":"#ffcc00"})");
}

// Nested commands follow the same rules as outer ones, so object and array forms may be mixed in
// one list and a batch may contain a batch. An error inside is passed up unchanged, without the
// batch's label or the position in the list. `commands` sorts before `label`, so with both wrong
// the list is reported; with both absent the label is, as the first declared field. An empty list
// and an empty nesting level are not errors of reading.
TEST(CommandJsonFamilies, Batch) {
  const ReadCase cases[] = {
      {"two nested forms",
       R"({"cmd": "batch", "label": "Two", "commands": [{"cmd": "layer.delete", "layer": 5}, ["layer.delete", "root", 6]]})",
       "ok"},
      {"empty", R"({"cmd": "batch", "label": "None", "commands": []})", "ok"},
      {"nested error unchanged",
       R"({"cmd": "batch", "label": "B", "commands": [{"cmd": "layer.delete"}]})",
       "missing field `layer`"},
      {"nested not a command", R"({"cmd": "batch", "label": "B", "commands": [5]})",
       "invalid type: integer `5`, expected internally tagged enum Command"},
      {"nested index tag", R"({"cmd": "batch", "label": "B", "commands": [[71]]})",
       "invalid value: integer `71`, expected variant index 0 <= i < 71"},
      {"commands read before label", R"({"cmd": "batch", "label": 5, "commands": {}})",
       "invalid type: map, expected a sequence"},
      {"commands null", R"({"cmd": "batch", "label": "B", "commands": null})",
       "invalid type: null, expected a sequence"},
      {"label number", R"({"cmd": "batch", "label": 5, "commands": []})",
       "invalid type: integer `5`, expected a string"},
      {"label null", R"({"cmd": "batch", "label": null, "commands": []})",
       "invalid type: null, expected a string"},
      {"label missing first", R"({"cmd": "batch"})", "missing field `label`"},
      {"commands missing", R"({"cmd": "batch", "label": "B"})", "missing field `commands`"},
      {"array empty", R"(["batch"])",
       "invalid length 0, expected struct variant Command::Batch with 2 elements"},
      {"array label only", R"(["batch", "B"])",
       "invalid length 1, expected struct variant Command::Batch with 2 elements"},
      {"array long", R"(["batch", "B", [], 1])",
       "invalid length 3, expected 2 elements in sequence"},
      {"batch in batch",
       R"({"cmd": "batch", "label": "B", "commands": [["batch", "C", [["document.rename", "x"]]]]})",
       "ok"},
  };
  check_reads(cases);
  const auto batch = read_as<Command::Batch>(
      R"({"cmd": "batch", "label": "Two", "commands": [{"cmd": "layer.delete", "layer": 5}, ["layer.delete", "root", 6]]})");
  // Must hold before the second element is looked at. That element was given in array form, so its
  // layer 6 shows that the nested array was read field by field.
  ASSERT_EQ(batch.commands.size(), 2u);
  EXPECT_EQ(std::get<Command::LayerDelete>(batch.commands[1].kind).layer, LayerId{6});
}

// Many rows leave out required fields on purpose. A bad value is reported before a missing field,
// so `{"cmd": "fill.region", "gap": null}` reaches the error about `gap` although no layer, frame,
// point or paint is given. If missing fields were ever checked first, these short rows would fail.
TEST(CommandJsonFamilies, Fills) {
  // fill.region has seven fields, of which the last two, `gap` and `sample`, may be left off the
  // end of an array: five elements after the tag read, eight are too many. fill.bucket has no such
  // tail, so its four elements are one short.
  const ReadCase cases[] = {
      {"bucket",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": {"kind": "solid", "color": "#ff0000"}})",
       "ok"},
      {"bucket tl null", R"({"cmd": "fill.bucket", "tl": null})",
       "invalid type: null, expected string or map"},
      {"bucket layer", R"({"cmd": "fill.bucket", "layer": -2})",
       "invalid value: integer `-2`, expected u64"},
      {"bucket missing in field order",
       R"({"cmd": "fill.bucket", "paint": {"kind": "solid", "color": "#000000"}})",
       "missing field `layer`"},
      {"bucket missing paint", R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2]})",
       "missing field `paint`"},
      {"paint without kind",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": {}})",
       "missing field `kind`"},
      {"paint kind",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": {"kind": "pattern"}})",
       "unknown variant `pattern`, expected one of `solid`, `linear`, `radial`"},
      {"paint number",
       R"({"cmd": "fill.bucket", "layer": 1, "frame": 0, "at": [1, 2], "paint": 5})",
       "invalid type: integer `5`, expected internally tagged enum Paint"},
      {"bucket array short", R"(["fill.bucket", "root", 1, 0, [1, 2]])",
       "invalid length 4, expected struct variant Command::PaintBucket with 5 elements"},
      {"region defaults",
       R"(["fill.region", "root", 1, 0, [1, 2], {"kind": "solid", "color": "#000000"}])", "ok"},
      {"region array long",
       R"(["fill.region", "root", 1, 0, [1, 2], {"kind": "solid", "color": "#000000"}, 0, "layer", 1])",
       "invalid length 8, expected 7 elements in sequence"},
      {"gap null", R"({"cmd": "fill.region", "gap": null})", "invalid type: null, expected f64"},
      {"gap boolean", R"({"cmd": "fill.region", "gap": true})",
       "invalid type: boolean `true`, expected f64"},
      {"sample", R"({"cmd": "fill.region", "sample": "all"})",
       "unknown variant `all`, expected `layer` or `visible_layers`"},
      {"sample null", R"({"cmd": "fill.region", "sample": null})",
       "invalid type: null, expected string or map"},
  };
  check_reads(cases);
  // With the array ended after the paint, the gap must be 0 and sampling must stay on the layer
  // itself.
  const auto region = read_as<Command::FillRegion>(
      R"(["fill.region", "root", 1, 0, [1, 2], {"kind": "solid", "color": "#000000"}])");
  EXPECT_EQ(region.gap, 0.0);
  EXPECT_EQ(region.sample, SampleScope::Layer);
}

// The object form is lenient about every optional field, but the array form differs by kind.
// layer.set_props reads with just the timeline and the layer, while layer.set_parent with the same
// two elements is refused and wants an explicit null for "no parent". In layer.create, `name` and
// `index` accept null because they are optional values; `kind` does not, since it is an enum with
// a default.
TEST(CommandJsonFamilies, Layers) {
  const ReadCase cases[] = {
      {"create name null", R"({"cmd": "layer.create", "name": null, "index": null})", "ok"},
      {"create kind", R"({"cmd": "layer.create", "kind": "vector"})",
       "unknown variant `vector`, expected one of `normal`, `raster`, `audio`, `camera`, `folder`"},
      {"create kind null", R"({"cmd": "layer.create", "kind": null})",
       "invalid type: null, expected string or map"},
      {"create index", R"({"cmd": "layer.create", "index": -1})",
       "invalid value: integer `-1`, expected usize"},
      {"create array partial", R"(["layer.create", "root", "Ink"])", "ok"},
      {"create array long", R"(["layer.create", "root", null, "normal", null, 1])",
       "invalid length 5, expected 4 elements in sequence"},
      {"delete array", R"(["layer.delete", "root"])",
       "invalid length 1, expected struct variant Command::LayerDelete with 2 elements"},
      {"duplicate array", R"(["layer.duplicate", "root"])",
       "invalid length 1, expected struct variant Command::LayerDuplicate with 2 elements"},
      {"rename missing name", R"(["layer.rename", "root", 7])",
       "invalid length 2, expected struct variant Command::LayerRename with 3 elements"},
      {"reorder missing", R"({"cmd": "layer.reorder", "layer": 7})", "missing field `to_index`"},
      {"reorder float", R"({"cmd": "layer.reorder", "layer": 7, "to_index": 1.5})",
       "invalid type: floating point `1.5`, expected usize"},
      {"reorder array", R"(["layer.reorder", "root", 7])",
       "invalid length 2, expected struct variant Command::LayerReorder with 3 elements"},
      {"props array", R"(["layer.set_props", "root"])",
       "invalid length 1, expected struct variant Command::LayerSetProps with 8 elements"},
      {"props array minimal", R"(["layer.set_props", "root", 7])", "ok"},
      {"props visible", R"({"cmd": "layer.set_props", "layer": 7, "visible": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {"props colour", R"({"cmd": "layer.set_props", "layer": 7, "color": "red"})",
       "invalid color 'red'"},
      {"props colour before layer", R"({"cmd": "layer.set_props", "layer": "x", "color": "red"})",
       "invalid color 'red'"},
      {"parent absent", R"({"cmd": "layer.set_parent", "layer": 7})", "ok"},
      {"parent null", R"({"cmd": "layer.set_parent", "layer": 7, "parent": null})", "ok"},
      {"parent array without element", R"(["layer.set_parent", "root", 7])",
       "invalid length 2, expected struct variant Command::LayerSetParent with 3 elements"},
      {"parent array null", R"(["layer.set_parent", "root", 7, null])", "ok"},
      {"parent string", R"({"cmd": "layer.set_parent", "layer": 7, "parent": "x"})",
       R"(invalid type: string "x", expected u64)"},
      {"role missing", R"({"cmd": "layer.set_role", "layer": 7})", "missing field `role`"},
      {"role array", R"(["layer.set_role", "root", 7])",
       "invalid length 2, expected struct variant Command::LayerSetRole with 3 elements"},
  };
  check_reads(cases);
  const auto props = read_as<Command::LayerSetProps>(R"(["layer.set_props", "root", 7])");
  // Each of these is an optional, so the chain asks whether a value is present, not whether it is
  // true: a property read as false would make the check fail as well.
  EXPECT_FALSE(props.visible || props.locked || props.outline || props.color || props.muted ||
               props.solo);
  const auto create = read_as<Command::LayerCreate>(R"(["layer.create", "root", "Ink"])");
  // Elements fill the fields from the left, so "Ink" is the name; the kind and index after it take
  // their defaults.
  EXPECT_EQ(create.name, std::optional<std::string>("Ink"));
  EXPECT_EQ(create.kind, LayerKind::Normal);
  EXPECT_FALSE(read_as<Command::LayerSetParent>(R"(["layer.set_parent", "root", 7, null])").parent);
}

// Ranges are read as plain u32 numbers, with `2.0` refused as a float. What may be left out
// differs: `count` and `end` of clear_keyframe can go, and `end` can also be null, but `end` of
// convert_to_keyframes and of clear_frames is required. `blank` has a default yet refuses null.
// The lengths in the messages count the elements after the tag, so `"root", [1], 0` is a length of
// 3.
TEST(CommandJsonFamilies, FrameRanges) {
  const ReadCase cases[] = {
      {"insert defaults", R"({"cmd": "timeline.insert_frames", "layers": [1], "at": 0})", "ok"},
      {"insert missing layers first", R"({"cmd": "timeline.insert_frames"})",
       "missing field `layers`"},
      {"insert missing at", R"({"cmd": "timeline.insert_frames", "layers": []})",
       "missing field `at`"},
      {"layers not a list", R"({"cmd": "timeline.insert_frames", "layers": 1, "at": 0})",
       "invalid type: integer `1`, expected a sequence"},
      {"layers bad element", R"({"cmd": "timeline.insert_frames", "layers": [1, -1], "at": 0})",
       "invalid value: integer `-1`, expected u64"},
      {"count negative",
       R"({"cmd": "timeline.remove_frames", "layers": [1], "start": 0, "count": -1})",
       "invalid value: integer `-1`, expected u32"},
      {"insert array count left off", R"(["timeline.insert_frames", "root", [1], 4])", "ok"},
      {"insert array short", R"(["timeline.insert_frames", "root", [1]])",
       "invalid length 2, expected struct variant Command::InsertFrames with 4 elements"},
      {"insert array long", R"(["timeline.insert_frames", "root", [1], 4, 1, 0])",
       "invalid length 5, expected 4 elements in sequence"},
      {"keyframe blank",
       R"({"cmd": "timeline.insert_keyframe", "layers": [1], "at": 0, "blank": null})",
       "invalid type: null, expected a boolean"},
      {"clear end null",
       R"({"cmd": "timeline.clear_keyframe", "layers": [1], "at": 0, "end": null})", "ok"},
      {"clear array end left off", R"(["timeline.clear_keyframe", "root", [1], 0])", "ok"},
      {"convert missing end",
       R"({"cmd": "timeline.convert_to_keyframes", "layers": [1], "start": 0})",
       "missing field `end`"},
      {"convert array", R"(["timeline.convert_to_keyframes", "root", [1], 0])",
       "invalid length 3, expected struct variant Command::ConvertToKeyframes with 5 elements"},
      {"clear frames array", R"(["timeline.clear_frames", "root", [1], 0])",
       "invalid length 3, expected struct variant Command::ClearFrames with 4 elements"},
      {"clear frames end float",
       R"({"cmd": "timeline.clear_frames", "layers": [1], "start": 0, "end": 2.0})",
       "invalid type: floating point `2.0`, expected u32"},
  };
  check_reads(cases);
  // A missing count means one frame, not none, so the default matters for old texts that leave it
  // off. The missing `end` below stays none and is not replaced by a computed frame.
  const auto insert =
      read_as<Command::InsertFrames>(R"(["timeline.insert_frames", "root", [1], 4])");
  EXPECT_EQ(insert.count, 1u);
  EXPECT_FALSE(
      read_as<Command::ClearKeyframe>(R"(["timeline.clear_keyframe", "root", [1], 0])").end);
}

// The clip is nested three deep, and each level has an object and an array form. `{"layers": [[3,
// [[0, {}]]]]}` is one layer of length 3 with a key at frame 0, and `{}` is a keyframe with its
// defaults. When the clip itself is an array, one more pair of brackets appears: the outer one is
// the clip with its single field, the inner one the list of layers. Errors inside the clip, such
// as missing `keys`, come out without saying which layer they belong to.
TEST(CommandJsonFamilies, PasteAndMove) {
  const ReadCase cases[] = {
      {"paste",
       R"({"cmd": "timeline.paste_frames", "layers": [4], "at": 12, "clip": {"layers": [{"len": 3, "keys": [[0, {}]]}]}})",
       "ok"},
      {"paste array with clip arrays",
       R"(["timeline.paste_frames", "root", [4], 12, {"layers": [[3, [[0, {}]]]]}])", "ok"},
      {"paste clip as array",
       R"(["timeline.paste_frames", "root", [4], 12, [[{"len": 3, "keys": [[0, {}]]}]]])", "ok"},
      {"paste missing in order", R"({"cmd": "timeline.paste_frames", "clip": {"layers": []}})",
       "missing field `layers`"},
      {"paste missing clip", R"({"cmd": "timeline.paste_frames", "layers": [], "at": 0})",
       "missing field `clip`"},
      {"paste array short", R"(["timeline.paste_frames", "root"])",
       "invalid length 1, expected struct variant Command::PasteFrames with 6 elements"},
      {"paste clip number", R"({"cmd": "timeline.paste_frames", "layers": [], "at": 0, "clip": 1})",
       "invalid type: integer `1`, expected struct FramesClip"},
      {"paste clip layer without keys",
       R"({"cmd": "timeline.paste_frames", "layers": [], "at": 0, "clip": {"layers": [{"len": 1}]}})",
       "missing field `keys`"},
      {"paste overwrite",
       R"({"cmd": "timeline.paste_frames", "layers": [], "at": 0, "clip": {"layers": []}, "overwrite": 0})",
       "invalid type: integer `0`, expected a boolean"},
      {"move missing in order",
       R"({"cmd": "timeline.move_frames", "layers": [1], "start": 0, "end": 2})",
       "missing field `to_layers`"},
      {"move missing to",
       R"({"cmd": "timeline.move_frames", "layers": [1], "start": 0, "end": 2, "to_layers": [2]})",
       "missing field `to`"},
      {"move array", R"(["timeline.move_frames", "root", [1], 0, 2, [2]])",
       "invalid length 5, expected struct variant Command::MoveFrames with 6 elements"},
  };
  check_reads(cases);
}

// Reading checks the form of a command and not its sense: a span that ends at its own key (4 and
// 4) and a range from 9 back to 3 both read. A label may be empty but not null. An array with
// nothing after the reverse_frames tag reports length 1 and not 0, because the timeline in first
// place may be absent and the first element really missed is the second, the layers.
TEST(CommandJsonFamilies, SpansLabelsAndPoses) {
  const ReadCase cases[] = {
      {"empty label", R"({"cmd": "timeline.set_label", "layer": 1, "frame": 0, "label": ""})",
       "ok"},
      {"null label", R"({"cmd": "timeline.set_label", "layer": 1, "frame": 0, "label": null})",
       "invalid type: null, expected a string"},
      {"label missing", R"({"cmd": "timeline.set_label", "layer": 1, "frame": 0})",
       "missing field `label`"},
      {"nothing", R"({"cmd": "timeline.set_label"})", "missing field `layer`"},
      {"only layer", R"({"cmd": "timeline.set_label", "layer": 1})", "missing field `frame`"},
      {"pose null label", R"({"cmd": "lipsync.set_pose", "layer": 1, "frame": 0, "label": null})",
       "invalid type: null, expected a string"},
      {"pose array", R"(["lipsync.set_pose", "root", 1, 0])",
       "invalid length 3, expected struct variant Command::LipSyncPose with 4 elements"},
      {"empty exposure reads",
       R"({"cmd": "timeline.set_span_end", "layer": 3, "key": 4, "end": 4})", "ok"},
      {"span array short", R"(["timeline.set_span_end", "root", 3, 4])",
       "invalid length 3, expected struct variant Command::SetSpanEnd with 4 elements"},
      {"span array", R"(["timeline.set_span_end", "root", 3, 4, 8])", "ok"},
      {"span array long", R"(["timeline.set_span_end", "root", 3, 4, 8, 9])",
       "invalid length 5, expected 4 elements in sequence"},
      {"reversed range reads",
       R"({"cmd": "timeline.reverse_frames", "layers": [1, 2], "start": 9, "end": 3})", "ok"},
      {"reverse nothing after tag", R"(["timeline.reverse_frames"])",
       "invalid length 1, expected struct variant Command::ReverseFrames with 4 elements"},
      {"reverse start negative",
       R"({"cmd": "timeline.reverse_frames", "layers": [], "start": -1, "end": 3})",
       "invalid value: integer `-1`, expected u32"},
      {"label number", R"({"cmd": "timeline.set_label", "layer": 1, "frame": 0, "label": 7})",
       "invalid type: integer `7`, expected a string"},
  };
  check_reads(cases);
  const auto reverse = read_as<Command::ReverseFrames>(
      R"({"cmd": "timeline.reverse_frames", "layers": [2, 1, 2], "start": 0, "end": 3, "note": 1})");
  // The list keeps its order and its repeated layer; reading neither sorts it nor removes
  // duplicates. The unknown `note` is skipped, and the absent timeline is the root.
  EXPECT_EQ(reverse.layers, (Command::Layers{LayerId{2}, LayerId{1}, LayerId{2}}));
  EXPECT_TRUE(reverse.tl.is_root());
}

// An absent tween or path and a null one mean the same in an object. In an array they must be
// written as null: `["tween.set", "root", [3], 0]` is refused with length 3.
// motion_path_from_shape has seven fields with two flags at the end that may be left off, so 5, 6
// and 7 elements read while 4 and 8 do not.
TEST(CommandJsonFamilies, Tweens) {
  const ReadCase cases[] = {
      {"tween absent", R"({"cmd": "tween.set", "layers": [3], "frame": 0})", "ok"},
      {"tween missing layers", R"({"cmd": "tween.set"})", "missing field `layers`"},
      {"tween number", R"({"cmd": "tween.set", "layers": [3], "frame": 0, "tween": 3})",
       "invalid type: integer `3`, expected struct Tween"},
      {"tween without kind", R"({"cmd": "tween.set", "layers": [3], "frame": 0, "tween": {}})",
       "missing field `kind`"},
      {"tween array without tween", R"(["tween.set", "root", [3], 0])",
       "invalid length 3, expected struct variant Command::TweenSet with 4 elements"},
      {"tween array null", R"(["tween.set", "root", [3], 0, null])", "ok"},
      {"tween array empty", R"(["tween.set"])",
       "invalid length 1, expected struct variant Command::TweenSet with 4 elements"},
      {"tween array long", R"(["tween.set", "root", [3], 0, null, 1])",
       "invalid length 5, expected 4 elements in sequence"},
      {"path null", R"({"cmd": "tween.set_motion_path", "layer": 3, "frame": 0, "path": null})",
       "ok"},
      {"path absent", R"({"cmd": "tween.set_motion_path", "layer": 3, "frame": 0})", "ok"},
      {"path array", R"(["tween.set_motion_path", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::TweenSetMotionPath with 4 elements"},
      {"from shape defaults",
       R"({"cmd": "tween.motion_path_from_shape", "layer": 1, "frame": 0, "source_layer": 2, "element": 9})",
       "ok"},
      {"from shape missing",
       R"({"cmd": "tween.motion_path_from_shape", "layer": 1, "frame": 0, "source_layer": 2})",
       "missing field `element`"},
      {"orient null", R"({"cmd": "tween.motion_path_from_shape", "orient": null})",
       "invalid type: null, expected a boolean"},
      {"keep_shape number", R"({"cmd": "tween.motion_path_from_shape", "keep_shape": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {"from shape array of 5", R"(["tween.motion_path_from_shape", "root", 1, 0, 2, 9])", "ok"},
      {"from shape array of 6", R"(["tween.motion_path_from_shape", "root", 1, 0, 2, 9, true])",
       "ok"},
      {"from shape array of 7",
       R"(["tween.motion_path_from_shape", "root", 1, 0, 2, 9, true, false])", "ok"},
      {"from shape array of 4", R"(["tween.motion_path_from_shape", "root", 1, 0, 2])",
       "invalid length 4, expected struct variant Command::TweenMotionPathFromShape with 7 elements"},
      {"from shape array of 8",
       R"(["tween.motion_path_from_shape", "root", 1, 0, 2, 9, true, false, 1])",
       "invalid length 8, expected 7 elements in sequence"},
      {"source layer", R"({"cmd": "tween.motion_path_from_shape", "source_layer": -1})",
       "invalid value: integer `-1`, expected u64"},
  };
  check_reads(cases);
  // The last of a repeated key holds: null after a path gives none.
  EXPECT_FALSE(
      read_as<Command::TweenSetMotionPath>(
          R"({"cmd": "tween.set_motion_path", "layer": 3, "frame": 0, "path": {"contour": {"nodes": [], "closed": false}}, "path": null})")
          .path);
  // Six elements stop between the two flags: the sixth sets `orient`, and `keep_shape` falls back
  // to false.
  const auto from = read_as<Command::TweenMotionPathFromShape>(
      R"(["tween.motion_path_from_shape", "root", 1, 0, 2, 9, true])");
  EXPECT_TRUE(from.orient);
  EXPECT_FALSE(from.keep_shape);
}

}  // namespace

// Every kind of the document, stage, layer, frame, tween, fill and batch families, with values
// away from the defaults where a kind has them.
std::vector<Command> command_json_test::timeline_family_samples() {
  // The samples switch between this symbol timeline and `{}`, the root, so both written forms of
  // `tl` go through the round trip. The unnamed namespace is closed before this function because a
  // member of command_json_test can only be defined from a namespace that encloses it.
  const TimelineRef sym = TimelineRef::of(SymbolId{3});
  const Command::Layers layers{LayerId{1}, LayerId{2}};
  // Has a label and a tween so that the clip below carries something inside a keyframe; the clip's
  // second key is a default one, which covers both cases in a layer of length 3.
  Keyframe key;
  key.label = "in";
  key.tween = Tween{TweenKind::Shape, Ease{}, RotateMode{}};
  FramesClip clip{{ClipLayer{3, {{0, key}, {2, Keyframe{}}}}}};
  MotionPath path;
  path.orient = true;
  path.contour.closed = true;
  // Alpha 128 forces the eight-digit form of the colour, so losing alpha would change the value.
  Paint solid{Paint::Solid{Rgba8{255, 0, 0, 128}}};
  // Kinds with an optional part appear twice, once with it and once without, because present and
  // absent values are written differently. Some values are deliberately odd, such as the largest
  // u32 frame, a repeated layer and a range from 9 to 3: reading and writing must carry them
  // unchanged. A new kind in these families needs a sample here and its index in the expected set
  // of the round trip test below.
  std::vector<Command> all{
      Command::DocumentRename{"  Scene 1 "},
      Command::StageSetSize{1920, 1080},
      Command::StageSetBackground{Rgba8{1, 2, 3, 4}},
      Command::StageSetGuides{
          {Guide{GuideAxis::Vertical, 12.25}, Guide{GuideAxis::Horizontal, -3}}},
      Command::SetFps{Fps{30000, 1001}, true},
      Command::LayerCreate{sym, "Ink", LayerKind::Camera, 4},
      Command::LayerCreate{},
      Command::LayerDelete{sym, LayerId{5}},
      Command::LayerRename{sym, LayerId{7}, ""},
      Command::LayerReorder{{}, LayerId{7}, 3},
      Command::LayerSetProps{sym, LayerId{2}, true, false, std::nullopt, Rgba8{9, 8, 7, 255}, true,
                             std::nullopt},
      Command::LayerSetParent{{}, LayerId{7}, LayerId{8}},
      Command::LayerSetParent{{}, LayerId{7}, std::nullopt},
      Command::LayerSetRole{sym, LayerId{7}, LayerRole::Guide},
      Command::LayerDuplicate{sym, LayerId{7}},
      Command::InsertFrames{sym, layers, 4, 0},
      Command::RemoveFrames{{}, layers, 4, 7},
      Command::InsertKeyframe{sym, layers, 4294967295u, true},
      Command::ClearKeyframe{{}, layers, 4, std::nullopt},
      Command::ClearKeyframe{{}, layers, 4, 12},
      Command::ConvertToKeyframes{sym, layers, 1, 5, true},
      Command::ClearFrames{{}, layers, 1, 5},
      Command::PasteFrames{sym, {LayerId{4}}, 12, clip, true, true},
      Command::MoveFrames{{}, layers, 1, 5, {LayerId{3}, LayerId{4}}, 9},
      Command::ReverseFrames{sym, {LayerId{2}, LayerId{2}}, 9, 3},
      Command::SetSpanEnd{{}, LayerId{3}, 4, 8},
      Command::SetLabel{sym, LayerId{3}, 4, ""},
      Command::TweenSetMotionPath{sym, LayerId{3}, 0, path},
      Command::TweenSetMotionPath{{}, LayerId{3}, 0, std::nullopt},
      Command::TweenMotionPathFromShape{sym, LayerId{1}, 2, LayerId{3}, ElementId{4}, true, false},
      Command::TweenSet{{}, layers, 0, Tween{TweenKind::Classic, Ease{}, RotateMode{}}},
      Command::TweenSet{sym, {}, 0, std::nullopt},
      Command::PaintBucket{sym, LayerId{1}, 2, Pt{0.1, -2.5}, solid},
      Command::FillRegion{{}, LayerId{1}, 2, Pt{3, 4}, solid, 1.5, SampleScope::VisibleLayers},
      Command::LipSyncPose{sym, LayerId{1}, 2, "AI"},
      Command::CameraSet{LayerId{4}, 6, CameraState{960.5, 540, 2, 45}},
      Command::CameraRepairViews{CameraRepairHow::WholeStage},
  };
  // The batch is built before push_back runs, so it holds the samples above and not itself. It
  // sends every one of them through the nested reading and writing too.
  all.push_back(Command::Batch{"Everything", all});
  // The opposite end: an empty label and an empty list must survive and not turn into null or
  // missing keys.
  all.push_back(Command::Batch{"", {}});
  return all;
}

namespace {

// Sends each sample through expect_round_trip and also checks that the samples reach exactly the
// intended kinds. A forgotten sample would otherwise pass unnoticed, since a kind that is not in
// the list cannot fail.
TEST(CommandJsonRoundTrip, EveryKindWrittenReadBackAndWrittenAgain) {
  std::set<std::size_t> covered;
  for (const Command& c : timeline_family_samples()) {
    // Recorded before the trip, so a kind that fails to read back is still counted as covered and
    // gives one error instead of two.
    covered.insert(c.index());
    expect_round_trip(c);
  }
  std::set<std::size_t> expected;
  // Indexes 0 to 26 are the kinds from document.rename to tween.set; the next line adds the two
  // fills, the lip sync pose, the two camera kinds and batch, 33 in all. The sets must be equal,
  // so a moved index fails as well as a missing sample.
  for (std::size_t i = 0; i <= 26; ++i) expected.insert(i);
  for (std::size_t i : {47u, 48u, 58u, 65u, 66u, 70u}) expected.insert(i);
  EXPECT_EQ(covered, expected);
}

// The round trip helper compares JSON with JSON, so a field that the writer left out would be
// missing both times and go unnoticed. Here the fields of the command that comes back are compared
// with the original ones.
TEST(CommandJsonRoundTrip, ValuesSurvive) {
  // Spot checks that reading gives back the fields themselves, not only the same text.
  const Command::PasteFrames paste{TimelineRef::of(SymbolId{3}),
                                   {LayerId{4}},
                                   12,
                                   FramesClip{{ClipLayer{3, {{2, Keyframe{}}}}}},
                                   true,
                                   false};
  auto back = read_command(*command_json_value(paste));
  ASSERT_TRUE(back);
  const auto& p = std::get<Command::PasteFrames>(back->kind);
  EXPECT_EQ(p.tl, paste.tl);
  EXPECT_EQ(p.layers, paste.layers);
  // Stops the test before the first layer is looked at if the clip came back empty; the check on
  // `keys` below does the same for the first key.
  ASSERT_EQ(p.clip.layers.size(), 1u);
  EXPECT_EQ(p.clip.layers[0].len, 3u);
  ASSERT_EQ(p.clip.layers[0].keys.size(), 1u);
  EXPECT_EQ(p.clip.layers[0].keys[0].first, 2u);
  EXPECT_TRUE(p.overwrite);

  // Uses none, false and true side by side, so that an absent property cannot be confused with one
  // switched off, and neighbouring fields differ so that a shift by one place would show. The
  // colour has alpha 4, which also has to come back.
  const Command::LayerSetProps props{{},   LayerId{2},        std::nullopt, false,
                                     true, Rgba8{1, 2, 3, 4}, std::nullopt, true};
  auto props_back = read_command(*command_json_value(props));
  ASSERT_TRUE(props_back);
  const auto& q = std::get<Command::LayerSetProps>(props_back->kind);
  EXPECT_EQ(q.visible, props.visible);
  EXPECT_EQ(q.locked, props.locked);
  EXPECT_EQ(q.outline, props.outline);
  EXPECT_EQ(q.color, props.color);
  EXPECT_EQ(q.muted, props.muted);
  EXPECT_EQ(q.solo, props.solo);
}

}  // namespace
}  // namespace kinu::core
