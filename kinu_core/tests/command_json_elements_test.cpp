// The JSON form of the element, path node, symbol, instance, asset, bitmap and audio clip
// commands: reading rules and texts, what the writer writes, and round trips.
#include "command_json.hpp"
#include "command_json_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kinu::core {
namespace {

using namespace command_json_test;

// Pins down how commands for drawn elements, path nodes, symbols, assets and audio clips are read
// from JSON and written back. A test typically runs a table of rows, each a label, a JSON text and
// the outcome "ok" or an exact error text, and then reads some of the accepted texts into typed
// commands to look at single fields and at the text written from them. The samples built by
// element_family_samples feed the last test, which checks that no kind is left out, sends each
// through writing and reading, and compares chosen fields with expect_same_fields. Commands come
// in two forms, an object with a "cmd" key and an array that starts with the command name, and
// both must lead to the same values. The samples function is defined between two unnamed
// namespaces because it belongs to command_json_test.
TEST(CommandJsonElements, PropertiesAndArrangement) {
  // The length in an array error leaves out the command name and gives the position of the first
  // field that has neither a value nor a default. ["element.align", "root", 3, 0, [7]] holds four
  // values and lacks op, so it reports 4 of 6. ["element.arrange"] reports 1, not 0, because tl
  // falls back to the root and layer is the first field that cannot be filled. An array with too
  // many values reports the real count instead, 7 for the long align row. With keys, the missing
  // field named is the earliest in field order, so ids comes before op.
  const ReadCase cases[] = {
      {"align defaults",
       R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7], "op": "left"})", "ok"},
      {"to_stage null",
       R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7], "op": "left", "to_stage": null})",
       "invalid type: null, expected a boolean"},
      {"op missing", R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7]})",
       "missing field `op`"},
      {"ids missing first", R"({"cmd": "element.align", "layer": 3, "frame": 0})",
       "missing field `ids`"},
      {"op unknown",
       R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7], "op": "middle"})",
       "unknown variant `middle`, expected one of `left`, `horizontal_center`, `right`, `top`, `vertical_center`, "
       "`bottom`, `distribute_left`, `distribute_horizontal_center`, `distribute_right`, `distribute_top`, "
       "`distribute_vertical_center`, `distribute_bottom`, `match_width`, `match_height`, `match_size`, "
       "`space_horizontally`, `space_vertically`"},
      {"unknown key skipped unread",
       R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7], "op": "top", "note": {"any": [1, 2]}})",
       "ok"},
      {"align array without to_stage", R"(["element.align", "root", 3, 0, [7], "top"])", "ok"},
      {"align array long", R"(["element.align", "root", 3, 0, [7], "top", false, 1])",
       "invalid length 7, expected 6 elements in sequence"},
      {"align array short", R"(["element.align", "root", 3, 0, [7]])",
       "invalid length 4, expected struct variant Command::ElementAlign with 6 elements"},
      {"ids element",
       R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7, "8"], "op": "top"})",
       R"(invalid type: string "8", expected u64)"},
      {"fill absent", R"({"cmd": "element.set_fill", "layer": 3, "frame": 0, "ids": [7]})", "ok"},
      {"fill null",
       R"({"cmd": "element.set_fill", "layer": 3, "frame": 0, "ids": [7], "fill": null})", "ok"},
      {"fill without kind",
       R"({"cmd": "element.set_fill", "layer": 3, "frame": 0, "ids": [7], "fill": {"color": "#000000"}})",
       "missing field `kind`"},
      {"fill array must hold the fill", R"(["element.set_fill", "root", 3, 0, [7]])",
       "invalid length 4, expected struct variant Command::ElementSetFill with 5 elements"},
      {"stroke array short", R"(["element.set_stroke", "root", 3, 0, [7]])",
       "invalid length 4, expected struct variant Command::ElementSetStroke with 5 elements"},
      {"stroke array null", R"(["element.set_stroke", "root", 3, 0, [7], null])", "ok"},
      {"stroke without paint",
       R"({"cmd": "element.set_stroke", "layer": 3, "frame": 0, "ids": [7], "stroke": {"width": 2}})",
       "missing field `paint`"},
      {"stroke number",
       R"({"cmd": "element.set_stroke", "layer": 3, "frame": 0, "ids": [7], "stroke": 2})",
       "invalid type: integer `2`, expected struct StrokeStyle"},
      {"blend",
       R"({"cmd": "element.set_blend", "layer": 3, "frame": 0, "ids": [7], "blend": "multiply"})",
       "ok"},
      {"blend missing", R"({"cmd": "element.set_blend", "layer": 3, "frame": 0, "ids": [7]})",
       "missing field `blend`"},
      {"blend unknown",
       R"({"cmd": "element.set_blend", "layer": 3, "frame": 0, "ids": [7], "blend": "Normal"})",
       "unknown variant `Normal`, expected one of `normal`, `layer`, `multiply`, `screen`, `overlay`, `darken`, "
       "`lighten`, `color_dodge`, `color_burn`, `hard_light`, `soft_light`, `difference`, `exclusion`, `hue`, "
       "`saturation`, `color`, `luminosity`, `add`"},
      {"blend array short", R"(["element.set_blend", "root", 3, 0, [7]])",
       "invalid length 4, expected struct variant Command::ElementSetBlend with 5 elements"},
      {"arrange missing", R"({"cmd": "element.arrange", "layer": 3, "frame": 0, "ids": [7]})",
       "missing field `to`"},
      {"arrange unknown",
       R"({"cmd": "element.arrange", "layer": 3, "frame": 0, "ids": [7], "to": "top"})",
       "unknown variant `top`, expected one of `front`, `back`, `forward`, `backward`"},
      {"arrange array empty", R"(["element.arrange"])",
       "invalid length 1, expected struct variant Command::ElementArrange with 5 elements"},
      {"replace missing element", R"({"cmd": "element.replace", "layer": 3, "frame": 0})",
       "missing field `element`"},
      {"replace with an id", R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": 7})",
       "invalid type: integer `7`, expected internally tagged enum Element"},
      {"replace element without type",
       R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": {"id": 7}})",
       "missing field `type`"},
      {"replace raster",
       R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": {"type": "raster", "id": 7}})",
       "ok"},
      {"replace array short", R"(["element.replace", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::ElementReplace with 4 elements"},
      {"replace array long", R"(["element.replace", "root", 3, 0, ["raster", 7], 1])",
       "invalid length 5, expected 4 elements in sequence"},
  };
  // A row that says "ok" shows just that the text is accepted. The values that the reader fills in
  // for missing keys are looked at below, on commands read by type.
  check_reads(cases);

  // Neither tl nor to_stage is in this text, so the checks show their defaults: the root timeline
  // and false. A null to_stage is not the same as a missing one, as the second row of the table
  // refuses it.
  const auto align = read_as<Command::ElementAlign>(
      R"({"cmd": "element.align", "layer": 3, "frame": 0, "ids": [7], "op": "left"})");
  EXPECT_TRUE(align.tl.is_root());
  EXPECT_FALSE(align.to_stage);
  EXPECT_EQ(align.ids, Command::Ids{ElementId{7}});
  // Values in an array are taken by position: tl, layer, frame, ids, op and then to_stage. The
  // fifth value is therefore op, and the sixth may be left off because it has a default.
  EXPECT_EQ(read_as<Command::ElementAlign>(R"(["element.align", "root", 3, 0, [7], "top"])").op,
            AlignOp::Top);
  // With keys, a missing fill and a null fill both read as no fill. The array form is stricter:
  // the table refuses ["element.set_fill", "root", 3, 0, [7]] with length 4, so the fill needs its
  // place there.
  for (const char* text :
       {R"({"cmd": "element.set_fill", "layer": 3, "frame": 0, "ids": [7]})",
        R"({"cmd": "element.set_fill", "layer": 3, "frame": 0, "ids": [7], "fill": null})"}) {
    // Puts the text in hand into the failure message, since both passes run the same checks and
    // would otherwise look alike.
    SCOPED_TRACE(text);
    const auto fill = read_as<Command::ElementSetFill>(text);
    EXPECT_FALSE(fill.fill);
    // The writer has one form for both inputs. It writes the empty fill as null, adds the tl that
    // the input left to its default, and sorts the keys, so the text read and the text written
    // need not match.
    EXPECT_EQ(
        written(fill),
        R"({"cmd":"element.set_fill","fill":null,"frame":0,"ids":[7],"layer":3,"tl":"root"})");
  }
  // The last place of the stroke array must be there but may hold null, which gives an empty
  // stroke. Leaving the place out is refused with length 4.
  EXPECT_FALSE(
      read_as<Command::ElementSetStroke>(R"(["element.set_stroke", "root", 3, 0, [7], null])")
          .stroke);
}

// Reads one symbol instance twice, with its defaults spelled out and with them left out, and
// expects equal elements. It then reads a bitmap whose blend and smooth values must show up in the
// written text.
TEST(CommandJsonElements, ReplacedElementsInBothInstanceForms) {
  // Readers take "blend" and "name" given or left out; the writer leaves out the normal blend
  // and the empty name.
  const char* instance_full =
      R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": {"type": "instance", "id": 9, "link": 0,
          "symbol": 4, "xform": {"x": 1, "y": 2}, "pivot": [0, 0], "color": {"mul": [1, 1, 1, 1], "add": [0, 0, 0, 0]},
          "blend": "normal", "loop_mode": "loop", "first_frame": 0, "name": ""}})";
  // What this text leaves out has to become what the long one states: pivot [0, 0], a colour
  // effect that multiplies by 1 and adds 0, the normal blend, looping from first frame 0 and an
  // empty name. A changed default in the reader breaks the equality below.
  const char* instance_short =
      R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": {"type": "instance", "id": 9, "link": 0,
          "symbol": 4, "xform": {"x": 1, "y": 2}}})";
  const auto full = read_as<Command::ElementReplace>(instance_full);
  const auto brief = read_as<Command::ElementReplace>(instance_short);
  EXPECT_TRUE(Element::eq(full.element, brief.element));
  // Defaults are not dropped in general: color, pivot, loop_mode and first_frame are written
  // although they hold their defaults, and xform gains sx and sy of 1 and zeros for the rest. Just
  // blend and name are absent. Floating point fields keep a ".0" while ids, link and first_frame
  // are plain integers.
  const std::string expected =
      R"({"cmd":"element.replace","element":{"color":{"add":[0.0,0.0,0.0,0.0],"mul":[1.0,1.0,1.0,1.0]},)"
      R"("first_frame":0,"id":9,"link":0,"loop_mode":"loop","pivot":[0.0,0.0],"symbol":4,"type":"instance",)"
      R"("xform":{"rot":0.0,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":1.0,"y":2.0}},"frame":0,"layer":3,"tl":"root"})";
  EXPECT_EQ(written(full), expected);

  // Screen is not the normal blend, so its key must be written, in contrast to the instance above.
  // A smooth of false must be written too, or reading the text back could not tell it from a
  // bitmap that never set it.
  const auto bitmap = read_as<Command::ElementReplace>(
      R"({"cmd": "element.replace", "layer": 3, "frame": 0, "element": {"type": "bitmap", "id": 9, "link": 1,
          "asset": 5, "xform": {"x": 0, "y": 0}, "blend": "screen", "smooth": false}})");
  // The text is kept in a variable so that a failed search can print it. Searching for two
  // fragments leaves the rest of the bitmap's form open in this test.
  const std::string text = written(bitmap);
  EXPECT_NE(text.find(R"("blend":"screen")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("smooth":false)"), std::string::npos) << text;
}

// Covers the commands that edit, insert and delete a path node. The edit has four optional values,
// p, hi, ho and w, and the tests check that an empty one stays distinct from one that holds zeros.
TEST(CommandJsonElements, PathNodes) {
  // A point must have exactly two numbers, and the two ways to miss that have different texts: [1,
  // 2, 3] is too long a sequence, [1] is too short a tuple. The node is a u32, so 4294967296,
  // which is 2 to the power of 32, is one too large. Contour and segment are whole numbers and
  // refuse even 1.0, while t is a floating point value and takes the integer 1. A bad value wins
  // over missing fields: element -1 is reported although layer, frame and node are absent too.
  const ReadCase cases[] = {
      {"width only",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "w": 2})",
       "ok"},
      {"handle null",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "hi": null})",
       "ok"},
      {"p of three",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "p": [1, 2, 3]})",
       "invalid length 3, expected 2 elements in sequence"},
      {"p of one",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "p": [1]})",
       "invalid length 1, expected a tuple of size 2"},
      {"p with a boolean",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "p": [1, true]})",
       "invalid type: boolean `true`, expected f64"},
      {"w text",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "w": "x"})",
       R"(invalid type: string "x", expected f32)"},
      {"node beyond u32",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"node negative",
       R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": -1})",
       "invalid value: integer `-1`, expected u32"},
      {"node missing", R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12})",
       "missing field `node`"},
      {"element negative", R"({"cmd": "path.edit_node", "element": -1})",
       "invalid value: integer `-1`, expected u64"},
      {"edit array to node", R"(["path.edit_node", "root", 3, 0, 12, 4])", "ok"},
      {"edit array without node", R"(["path.edit_node", "root", 3, 0, 12])",
       "invalid length 4, expected struct variant Command::PathEditNode with 9 elements"},
      {"edit array long", R"(["path.edit_node", "root", 3, 0, 12, 4, null, null, null, null, 1])",
       "invalid length 10, expected 9 elements in sequence"},
      {"contour float",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 1.0, "segment": 0, "t": 0.5})",
       "invalid type: floating point `1.0`, expected usize"},
      {"segment negative",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0, "segment": -2, "t": 0.5})",
       "invalid value: integer `-2`, expected usize"},
      {"t integer",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0, "segment": 0, "t": 1})",
       "ok"},
      {"t null",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0, "segment": 0, "t": null})",
       "invalid type: null, expected f64"},
      {"t missing",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0, "segment": 0})",
       "missing field `t`"},
      {"segment missing",
       R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0})",
       "missing field `segment`"},
      {"insert array short", R"(["path.insert_node", "root", 3, 0, 12, 0, 1])",
       "invalid length 6, expected struct variant Command::PathInsertNode with 7 elements"},
      {"delete without element",
       R"({"cmd": "path.delete_node", "layer": 3, "frame": 0, "node": 4})",
       "missing field `element`"},
      {"delete without frame and element", R"({"cmd": "path.delete_node", "layer": 3, "node": 4})",
       "missing field `frame`"},
      {"delete array short", R"(["path.delete_node", "root", 3, 0, 12])",
       "invalid length 4, expected struct variant Command::PathDeleteNode with 5 elements"},
      {"delete array", R"(["path.delete_node", "root", 3, 0, 12, 4])", "ok"},
  };
  check_reads(cases);

  // Just w is given, so the other three optionals must stay empty instead of turning into a point
  // at the origin. Comparing the optional w with 2.0f also proves that it holds a value, since an
  // empty optional never equals a number.
  const auto width = read_as<Command::PathEditNode>(
      R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "w": 2})");
  EXPECT_FALSE(width.p);
  EXPECT_FALSE(width.hi);
  EXPECT_FALSE(width.ho);
  EXPECT_EQ(width.w, 2.0f);
  EXPECT_EQ(width.element, ElementId{12});
  // A null handle reads as empty, the same as a missing key.
  EXPECT_FALSE(
      read_as<Command::PathEditNode>(
          R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "hi": null})")
          .hi);
  // A handle of [0, 0] is a real value, unlike the null just above. Code that handles the command
  // can tell the two apart only if the reader keeps this difference.
  EXPECT_EQ(
      read_as<Command::PathEditNode>(
          R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "hi": [0, 0]})")
          .hi,
      (Pt{0, 0}));
  // The decimal 0.1 has no exact binary form. The value stored must be the float nearest to it,
  // the same one that the literal 0.1f gives, so exact comparison is right here.
  EXPECT_EQ(
      read_as<Command::PathEditNode>(
          R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "w": 0.1})")
          .w,
      0.1f);
  // 1e39 is above the largest finite float, about 3.4e38, yet it is a valid double. The reader
  // accepts it and the narrowing gives infinity, so a w read from plain JSON text is not sure to
  // be finite.
  const auto huge = read_as<Command::PathEditNode>(
      R"({"cmd": "path.edit_node", "layer": 3, "frame": 0, "element": 12, "node": 4, "w": 1e39})");
  // An assertion that stops the test, because the next line dereferences the optional.
  ASSERT_TRUE(huge.w);
  EXPECT_TRUE(std::isinf(*huge.w));
  // This array ends at node, the fifth of nine fields. The four after it are optional and stay
  // empty, so they need no null in their places.
  const auto bare = read_as<Command::PathEditNode>(R"(["path.edit_node", "root", 3, 0, 12, 4])");
  EXPECT_FALSE(bare.p || bare.hi || bare.ho || bare.w);
  // An integer in the text is enough for t and comes out as the double 1.0.
  EXPECT_EQ(
      read_as<Command::PathInsertNode>(
          R"({"cmd": "path.insert_node", "layer": 3, "frame": 0, "element": 12, "contour": 0, "segment": 0, "t": 1})")
          .t,
      1.0);
}

// JSON has no way to write NaN or infinity, so the writer puts null in their place. The test shows
// what this does to a second reading: an optional number is lost without an error, and a required
// one makes the text unreadable.
TEST(CommandJsonElements, NonFiniteNodeValuesWrittenAsNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The values go by position: tl, layer, frame, element, node, p, hi, ho, w. They cover a point
  // with one NaN coordinate, an empty handle, a handle at the origin and an infinite width.
  Command::PathEditNode edit{{},
                             LayerId{3},
                             0,
                             ElementId{12},
                             4,
                             Pt{nan, 2},
                             std::nullopt,
                             Pt{0, 0},
                             std::numeric_limits<float>::infinity()};
  // In the written text hi and w both show null, though hi was empty and w was infinite. The NaN
  // replaces just its own coordinate, so p stays an array of two, [null, 2.0].
  EXPECT_EQ(
      written(edit),
      R"({"cmd":"path.edit_node","element":12,"frame":0,"hi":null,"ho":[0.0,0.0],"layer":3,"node":4,)"
      R"("p":[null,2.0],"tl":"root","w":null})");
  // A null "w" reads as none; a null coordinate is refused.
  Command::PathEditNode width_only = edit;
  // Clearing p leaves the infinite w as the one non-finite value. With p still in place the
  // reading would fail on its null coordinate, and nothing could be learned about w.
  width_only.p = std::nullopt;
  // The result is checked before use, and on failure the assertion prints the error and ends the
  // test before back is dereferenced.
  auto back = read_command_text(written(width_only));
  ASSERT_TRUE(back) << back.error();
  // The infinite width has turned into no width at all, so this command does not survive a round
  // trip unchanged.
  EXPECT_FALSE(std::get<Command::PathEditNode>(back->kind).w);
  EXPECT_EQ(read_outcome(written(edit)), "invalid type: null, expected f64");
  // t is a plain double with no empty state, so the null written for NaN is refused on reading, in
  // the same way as the coordinate of p.
  const Command::PathInsertNode insert{{}, LayerId{3}, 0, ElementId{12}, 0, 1, nan};
  EXPECT_EQ(read_outcome(written(insert)), "invalid type: null, expected f64");
}

// Covers the commands that create, place, rename, sort into folders, copy and delete symbols.
// Besides the error texts it fixes which missing fields have defaults and which of those may also
// be null.
TEST(CommandJsonElements, Symbols) {
  // Having a default is not the same as taking null. Kind, registration, tl and folder may be left
  // out of a creating command but refuse null, while the name of symbol.duplicate is optional and
  // accepts it. Names are compared with their case: "Graphic" is unknown, and the key "Name" is
  // skipped, so name counts as missing. Ids must be written as integers, so 3.0 is refused as well
  // as 2.5. ["symbol.create_empty"] reports length 0 because its first field, name, has no
  // default, whereas commands that start with tl report 1.
  const ReadCase cases[] = {
      {"nothing", R"({"cmd": "symbol.create_from_selection"})", "missing field `layer`"},
      {"defaults",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": [], "name": "Walk"})",
       "ok"},
      {"name missing",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": []})",
       "missing field `name`"},
      {"ids not a list",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": 5, "name": "W"})",
       "invalid type: integer `5`, expected a sequence"},
      {"kind case",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": [], "name": "W", "kind": "Graphic"})",
       "unknown variant `Graphic`, expected `graphic` or `movie_clip`"},
      {"registration case",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": [], "name": "W", "registration": "Center"})",
       "unknown variant `Center`, expected `center` or `top_left`"},
      {"registration null",
       R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": [], "name": "W", "registration": null})",
       "invalid type: null, expected string or map"},
      {"kind null", R"({"cmd": "symbol.create_empty", "name": "W", "kind": null})",
       "invalid type: null, expected string or map"},
      {"tl null", R"({"cmd": "symbol.create_from_selection", "tl": null})",
       "invalid type: null, expected string or map"},
      {"array of five", R"(["symbol.create_from_selection", "root", 1, 0, [], "W"])", "ok"},
      {"array of eight",
       R"(["symbol.create_from_selection", "root", 1, 0, [], "W", "graphic", "center", 1])",
       "invalid length 8, expected 7 elements in sequence"},
      {"array of four", R"(["symbol.create_from_selection", "root", 1, 0, []])",
       "invalid length 4, expected struct variant Command::SymbolFromSelection with 7 elements"},
      {"array empty reports the layer", R"(["symbol.create_from_selection"])",
       "invalid length 1, expected struct variant Command::SymbolFromSelection with 7 elements"},
      {"empty folder left out", R"({"cmd": "symbol.create_empty", "name": "W"})", "ok"},
      {"folder null", R"({"cmd": "symbol.create_empty", "name": "W", "folder": null})",
       "invalid type: null, expected a string"},
      {"create empty name missing", R"({"cmd": "symbol.create_empty", "folder": "a"})",
       "missing field `name`"},
      {"create empty array", R"(["symbol.create_empty"])",
       "invalid length 0, expected struct variant Command::SymbolCreateEmpty with 3 elements"},
      {"create empty array of one", R"(["symbol.create_empty", "W"])", "ok"},
      {"place",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4, "at": [100, 50.5]})",
       "ok"},
      {"place symbol missing", R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0})",
       "missing field `symbol`"},
      {"place at missing",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4})",
       "missing field `at`"},
      {"place at short",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4, "at": [5]})",
       "invalid length 1, expected a tuple of size 2"},
      {"place at long",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4, "at": [5, 6, 7]})",
       "invalid length 3, expected 2 elements in sequence"},
      {"place at null coordinate",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4, "at": [5, null]})",
       "invalid type: null, expected f64"},
      {"place frame at u32 max",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 4294967295, "symbol": 4, "at": [0, 0]})",
       "ok"},
      {"place frame beyond u32",
       R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 4294967296, "symbol": 4, "at": [0, 0]})",
       "invalid value: integer `4294967296`, expected u32"},
      {"place array", R"(["symbol.place_instance"])",
       "invalid length 1, expected struct variant Command::PlaceInstance with 5 elements"},
      {"rename name case", R"({"cmd": "symbol.rename", "symbol": 1, "Name": "x"})",
       "missing field `name`"},
      {"rename symbol float", R"({"cmd": "symbol.rename", "symbol": 3.0, "name": "x"})",
       "invalid type: floating point `3.0`, expected u64"},
      {"rename id fraction", R"({"cmd": "symbol.rename", "symbol": 2.5, "name": "x"})",
       "invalid type: floating point `2.5`, expected u64"},
      {"rename id negative", R"({"cmd": "symbol.rename", "symbol": -1, "name": "x"})",
       "invalid value: integer `-1`, expected u64"},
      {"rename name null", R"({"cmd": "symbol.rename", "symbol": 1, "name": null})",
       "invalid type: null, expected a string"},
      {"rename array short", R"(["symbol.rename", 3])",
       "invalid length 1, expected struct variant Command::SymbolRename with 2 elements"},
      {"set kind missing", R"({"cmd": "symbol.set_kind", "symbol": 1})", "missing field `kind`"},
      {"set kind array empty", R"(["symbol.set_kind"])",
       "invalid length 0, expected struct variant Command::SymbolSetKind with 2 elements"},
      {"set folder missing", R"({"cmd": "symbol.set_folder", "symbol": 1})",
       "missing field `folder`"},
      {"set folder top", R"({"cmd": "symbol.set_folder", "symbol": 1, "folder": ""})", "ok"},
      {"set folder array short", R"(["symbol.set_folder", 1])",
       "invalid length 1, expected struct variant Command::SymbolSetFolder with 2 elements"},
      {"duplicate name null", R"({"cmd": "symbol.duplicate", "symbol": 1, "name": null})", "ok"},
      {"duplicate missing", R"({"cmd": "symbol.duplicate"})", "missing field `symbol`"},
      {"duplicate array of one", R"(["symbol.duplicate", 3])", "ok"},
      {"duplicate array empty", R"(["symbol.duplicate"])",
       "invalid length 0, expected struct variant Command::SymbolDuplicate with 2 elements"},
      {"delete", R"(["symbol.delete", 7])", "ok"},
      {"delete array long", R"(["symbol.delete", 7, 8])",
       "invalid length 2, expected 1 element in sequence"},
      {"delete array empty", R"(["symbol.delete"])",
       "invalid length 0, expected struct variant Command::SymbolDelete with 1 element"},
      {"delete missing", R"({"cmd": "symbol.delete"})", "missing field `symbol`"},
  };
  check_reads(cases);

  // The text has neither kind nor registration, so the checks pin their defaults, graphic and
  // center. An empty id list is accepted by the reader and kept as an empty list.
  const auto convert = read_as<Command::SymbolFromSelection>(
      R"({"cmd": "symbol.create_from_selection", "layer": 1, "frame": 0, "ids": [], "name": "Walk"})");
  EXPECT_EQ(convert.kind, SymbolKind::Graphic);
  EXPECT_EQ(convert.registration, Registration::Center);
  EXPECT_TRUE(convert.ids.empty());
  // The filled-in defaults are written out in full, so a later change of a default would not alter
  // the meaning of text that has already been saved.
  EXPECT_EQ(
      written(convert),
      R"({"cmd":"symbol.create_from_selection","frame":0,"ids":[],"kind":"graphic","layer":1,"name":"Walk",)"
      R"("registration":"center","tl":"root"})");
  // Five values stop after name, and the two places left off get the same defaults as missing keys
  // do in the object form.
  const auto five = read_as<Command::SymbolFromSelection>(
      R"(["symbol.create_from_selection", "root", 1, 0, [], "W"])");
  EXPECT_EQ(five.kind, SymbolKind::Graphic);
  EXPECT_EQ(five.registration, Registration::Center);
  // A missing folder reads as the empty string, and the writer keeps that as "folder":"" and does
  // not drop the key. The empty name of an instance element, by contrast, is left out when
  // written.
  const auto empty =
      read_as<Command::SymbolCreateEmpty>(R"({"cmd": "symbol.create_empty", "name": "W"})");
  EXPECT_EQ(empty.folder, "");
  EXPECT_EQ(written(empty),
            R"({"cmd":"symbol.create_empty","folder":"","kind":"graphic","name":"W"})");
  // An integer and a fraction may stand side by side in one point, as both are read as doubles.
  const auto place = read_as<Command::PlaceInstance>(
      R"({"cmd": "symbol.place_instance", "layer": 1, "frame": 0, "symbol": 4, "at": [100, 50.5]})");
  EXPECT_EQ(place.at, (Pt{100.0, 50.5}));
  // A name of null and no name at all are the same to the reader: both leave the optional empty.
  // Both are written as "name":null, so the text does not show which form came in.
  for (const char* text : {R"({"cmd": "symbol.duplicate", "symbol": 1, "name": null})",
                           R"({"cmd": "symbol.duplicate", "symbol": 1})"}) {
    SCOPED_TRACE(text);
    const auto dup = read_as<Command::SymbolDuplicate>(text);
    EXPECT_FALSE(dup.name);
    EXPECT_EQ(written(dup), R"({"cmd":"symbol.duplicate","name":null,"symbol":1})");
  }
}

// Covers instance.set, which names one instance and carries seven optional values. The main rule
// is that a value not given stays empty, and so can be told from one that was given as zero or as
// an empty string.
TEST(CommandJsonElements, Instance) {
  // With several faults in one text, a bad value is reported before any missing field, and of two
  // bad values the earlier one: frame -1 is named, not name 5, and the absent id is not mentioned.
  // Blend is no key of this command, so "bogus" is skipped without a look at its value. In the
  // array form the id is the last value that must be given. The row of twelve has four leading
  // values, seven nulls for the optional fields and one extra, against eleven fields.
  const ReadCase cases[] = {
      {"bare", R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9})", "ok"},
      {"layer missing", R"({"cmd": "instance.set", "id": 9})", "missing field `layer`"},
      {"id missing", R"({"cmd": "instance.set", "layer": 2, "frame": 0})", "missing field `id`"},
      {"first bad value in key order",
       R"({"cmd": "instance.set", "layer": 2, "frame": -1, "name": 5})",
       "invalid value: integer `-1`, expected u32"},
      {"bad value before missing fields", R"({"cmd": "instance.set", "name": 5})",
       "invalid type: integer `5`, expected a string"},
      {"unknown key skipped",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "blend": "bogus"})", "ok"},
      {"id fraction", R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"pivot of one", R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "pivot": [1]})",
       "invalid length 1, expected a tuple of size 2"},
      {"pivot of three",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "pivot": [1, 2, 3]})",
       "invalid length 3, expected 2 elements in sequence"},
      {"first frame beyond u32",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "first_frame": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"loop mode unknown",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "loop_mode": "once"})",
       "unknown variant `once`, expected one of `loop`, `play_once`, `single_frame`, `loop_reverse`, `play_once_reverse`"},
      {"xform without x",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "xform": {"y": 1}})",
       "missing field `x`"},
      {"xform number", R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "xform": 1})",
       "invalid type: integer `1`, expected struct Xform"},
      {"colour effect short",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "color": {"mul": [1, 1, 1], "add": [0, 0, 0, 0]}})",
       "invalid length 3, expected an array of length 4"},
      {"symbol negative",
       R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "symbol": -3})",
       "invalid value: integer `-3`, expected u64"},
      {"array to id", R"(["instance.set", "root", 2, 0, 9])", "ok"},
      {"array to frame", R"(["instance.set", "root", 2, 0])",
       "invalid length 3, expected struct variant Command::InstanceSet with 11 elements"},
      {"array empty", R"(["instance.set"])",
       "invalid length 1, expected struct variant Command::InstanceSet with 11 elements"},
      {"array of twelve",
       R"(["instance.set", "root", 2, 0, 9, null, null, null, null, null, null, null, 1])",
       "invalid length 12, expected 11 elements in sequence"},
  };
  check_reads(cases);

  // The smallest command that is accepted, with layer, frame and id. It also serves as the base
  // for the non-finite values at the end of the test.
  const auto bare =
      read_as<Command::InstanceSet>(R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9})");
  EXPECT_TRUE(bare.tl.is_root());
  // The optionals are tested for holding a value, not for the value itself, so a first_frame of 0
  // or an empty name would make this check fail too.
  EXPECT_FALSE(bare.xform || bare.pivot || bare.color || bare.loop_mode || bare.first_frame ||
               bare.name || bare.symbol);
  // Empty values are written as null and their keys are kept. The object form, the array form and
  // a text with an explicit null name must all give this same string.
  const std::string all_null =
      R"({"cmd":"instance.set","color":null,"first_frame":null,"frame":0,"id":9,"layer":2,"loop_mode":null,)"
      R"("name":null,"pivot":null,"symbol":null,"tl":"root","xform":null})";
  EXPECT_EQ(written(bare), all_null);
  EXPECT_EQ(written(read_as<Command::InstanceSet>(R"(["instance.set", "root", 2, 0, 9])")),
            all_null);
  EXPECT_EQ(written(read_as<Command::InstanceSet>(
                R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "name": null})")),
            all_null);
  // An empty name is a value that was given. The comparison with an optional that holds "" would
  // fail if the reader turned it into no name, which is what a null or a missing key means.
  EXPECT_EQ(read_as<Command::InstanceSet>(
                R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "name": ""})")
                .name,
            std::optional<std::string>(""));
  // Comparing the optional with a point covers both that a pivot was read and that the integers 1
  // and 2 became its coordinates.
  EXPECT_EQ(read_as<Command::InstanceSet>(
                R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "pivot": [1, 2]})")
                .pivot,
            (Pt{1.0, 2.0}));
  // Inside an xform just x and y are required. The scales default to 1 and the other three values
  // to 0, so {"x": 3, "y": 4} is a pure move. The xform is replaced as a whole here: values left
  // out take these defaults and do not show up as unset.
  const auto xform = read_as<Command::InstanceSet>(
      R"({"cmd": "instance.set", "layer": 2, "frame": 0, "id": 9, "xform": {"x": 3, "y": 4}})");
  EXPECT_EQ(xform.xform, (Xform{3, 4, 1, 1, 0, 0, 0}));

  // A copy of the bare command with values that JSON cannot hold, or cannot hold briefly, set
  // directly on the struct.
  Command::InstanceSet far = bare;
  far.pivot = Pt{std::numeric_limits<double>::infinity(), 1};
  // 0.1f is not exactly 0.1. It is widened to a double before it is written, and the shortest
  // digits that identify that double are 0.10000000149011612, which the last check expects.
  far.color = ColorFx{{std::numeric_limits<float>::quiet_NaN(), 1, 1, 0.1f}, {0, 0, 0, 0}};
  const std::string text = written(far);
  // Just the non-finite number becomes null. Its neighbours and the length of the array stay, so
  // pivot still has two entries and mul still has four.
  EXPECT_NE(text.find(R"("pivot":[null,1.0])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("mul":[null,1.0,1.0,0.10000000149011612])"), std::string::npos) << text;
}

// Covers the commands that add, rename, file, relink and delete assets, and bitmap.place. Much of
// the table is about the asset record nested in a command, which has its own required fields,
// defaults and array form.
TEST(CommandJsonElements, AssetsAndBitmaps) {
  // The record's array order is id, name, folder, kind, sha256, ext, source_name. Source name is
  // last and may be left off, but folder sits in the middle and needs its "" even when empty. In
  // the long row the record is complete and the extra 1 stands outside it, so the error counts two
  // values for a command of one field. A fault inside the record is reported first: a replacement
  // without name is named before the absent asset. Channels is a u16, so 65536 is one above its
  // limit of 65535. The text "ab" is accepted as sha256, so its length is not checked on reading.
  const ReadCase cases[] = {
      {"add without folder and source name",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "kind": {"type": "bitmap", "width": 2, "height": 3}, "sha256": "ab", "ext": "png"}})",
       "ok"},
      {"add with an id", R"({"cmd": "asset.add", "asset": 5})",
       "invalid type: integer `5`, expected struct Asset"},
      {"add missing", R"({"cmd": "asset.add"})", "missing field `asset`"},
      {"asset without sha256",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "kind": {"type": "bitmap", "width": 2, "height": 3}, "ext": "png"}})",
       "missing field `sha256`"},
      {"asset without kind",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "sha256": "ab", "ext": "png"}})",
       "missing field `kind`"},
      {"asset kind unknown",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "kind": {"type": "video"}, "sha256": "ab", "ext": "png"}})",
       "unknown variant `video`, expected `bitmap` or `audio`"},
      {"asset channels beyond u16",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "a", "kind": {"type": "audio", "sample_rate": 48000, "channels": 65536, "frames": 1}, "sha256": "ab", "ext": "wav"}})",
       "invalid value: integer `65536`, expected u16"},
      {"asset folder null",
       R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "folder": null, "kind": {"type": "bitmap", "width": 2, "height": 3}, "sha256": "ab", "ext": "png"}})",
       "invalid type: null, expected a string"},
      {"add array long", R"(["asset.add", [1, "cat", "", ["bitmap", 2, 3], "ab", "png", ""], 1])",
       "invalid length 2, expected 1 element in sequence"},
      {"add array of the record's array form",
       R"(["asset.add", [1, "cat", "", ["bitmap", 2, 3], "ab", "png"]])", "ok"},
      {"add array empty", R"(["asset.add"])",
       "invalid length 0, expected struct variant Command::AssetAdd with 1 element"},
      {"rename name null", R"({"cmd": "asset.rename", "asset": 3, "name": null})",
       "invalid type: null, expected a string"},
      {"rename name missing", R"({"cmd": "asset.rename", "asset": 3})", "missing field `name`"},
      {"rename array short", R"(["asset.rename", 3])",
       "invalid length 1, expected struct variant Command::AssetRename with 2 elements"},
      {"rename array long", R"(["asset.rename", 3, "a", "b"])",
       "invalid length 3, expected 2 elements in sequence"},
      {"set folder missing", R"({"cmd": "asset.set_folder", "asset": 7})",
       "missing field `folder`"},
      {"set folder null", R"({"cmd": "asset.set_folder", "asset": 7, "folder": null})",
       "invalid type: null, expected a string"},
      {"set folder top", R"({"cmd": "asset.set_folder", "asset": 7, "folder": ""})", "ok"},
      {"set folder array short", R"(["asset.set_folder", 7])",
       "invalid length 1, expected struct variant Command::AssetSetFolder with 2 elements"},
      {"relink without asset",
       R"({"cmd": "asset.relink", "replacement": {"id": 1, "name": "cat", "kind": {"type": "bitmap", "width": 2, "height": 3}, "sha256": "ab", "ext": "png"}})",
       "missing field `asset`"},
      {"relink replacement without name",
       R"({"cmd": "asset.relink", "replacement": {"id": 1, "kind": {"type": "bitmap", "width": 2, "height": 3}, "sha256": "ab", "ext": "png"}})",
       "missing field `name`"},
      {"relink replacement missing", R"({"cmd": "asset.relink", "asset": 2})",
       "missing field `replacement`"},
      {"relink array short", R"(["asset.relink", 2])",
       "invalid length 1, expected struct variant Command::AssetRelink with 2 elements"},
      {"delete", R"(["asset.delete", 4])", "ok"},
      {"delete array empty", R"(["asset.delete"])",
       "invalid length 0, expected struct variant Command::AssetDelete with 1 element"},
      {"delete array long", R"(["asset.delete", 4, 5])",
       "invalid length 2, expected 1 element in sequence"},
      {"delete id text", R"({"cmd": "asset.delete", "asset": "4"})",
       R"(invalid type: string "4", expected u64)"},
      {"place without at", R"({"cmd": "bitmap.place", "layer": 1, "frame": 0, "asset": 4})",
       "missing field `at`"},
      {"place without asset", R"({"cmd": "bitmap.place", "layer": 1, "frame": 0})",
       "missing field `asset`"},
      {"place", R"({"cmd": "bitmap.place", "layer": 1, "frame": 0, "asset": 4, "at": [10, 20]})",
       "ok"},
      {"place at null",
       R"({"cmd": "bitmap.place", "layer": 1, "frame": 0, "asset": 4, "at": null})",
       "invalid type: null, expected a tuple of size 2"},
      {"place array", R"(["bitmap.place", "root", 1, 0, 4, [10, 20]])", "ok"},
      {"place array empty", R"(["bitmap.place"])",
       "invalid length 1, expected struct variant Command::PlaceBitmap with 5 elements"},
      {"place array long", R"(["bitmap.place", "root", 1, 0, 4, [10, 20], 1])",
       "invalid length 6, expected 5 elements in sequence"},
  };
  check_reads(cases);

  // Folder and source_name are missing from this record and must both read as empty strings. A
  // null folder is refused instead, as the table shows.
  const auto add = read_as<Command::AssetAdd>(
      R"({"cmd": "asset.add", "asset": {"id": 1, "name": "cat", "kind": {"type": "bitmap", "width": 2, "height": 3}, "sha256": "ab", "ext": "png"}})");
  EXPECT_EQ(add.asset.folder, "");
  EXPECT_EQ(add.asset.source_name, "");
  // Both empty strings are written, and the keys are sorted at each level: "asset" comes before
  // "cmd", and inside kind the "type" key stands between height and width.
  EXPECT_EQ(
      written(add),
      R"({"asset":{"ext":"png","folder":"","id":1,"kind":{"height":3,"type":"bitmap","width":2},"name":"cat",)"
      R"("sha256":"ab","source_name":""},"cmd":"asset.add"})");
  // Like the other commands on a frame, bitmap.place falls back to the root timeline when tl is
  // missing.
  const auto place = read_as<Command::PlaceBitmap>(
      R"({"cmd": "bitmap.place", "layer": 1, "frame": 0, "asset": 4, "at": [10, 20]})");
  EXPECT_TRUE(place.tl.is_root());
  EXPECT_EQ(place.at, (Pt{10.0, 20.0}));
  // An empty folder is a proper value for this command, and its key cannot be left out as it can
  // in an asset record: the table refuses the text without it.
  EXPECT_EQ(
      read_as<Command::AssetSetFolder>(R"({"cmd": "asset.set_folder", "asset": 7, "folder": ""})")
          .folder,
      "");
}

// Covers placing, changing and removing audio clips. These commands have a layer but no timeline
// or frame, which shifts their array form and the lengths in their errors.
TEST(CommandJsonElements, AudioClips) {
  // A tl of 5 would be refused by a command that has that field, but here it is an unknown key and
  // is skipped. Without tl the arrays start at layer, so ["audio.set_clip", 3] reports length 1
  // because clip is missing. Positions are sample counts of type u64 and refuse fractions such as
  // 2.5, while gain_db is a float. As with instance.set, a bad value comes before a missing field:
  // fade_in -1 is reported, neither the later start "x" nor the absent layer.
  const ReadCase cases[] = {
      {"place", R"({"cmd": "audio.place_clip", "layer": 3, "asset": 8, "start": 96000})", "ok"},
      {"place without start", R"({"cmd": "audio.place_clip", "layer": 3, "asset": 8})",
       "missing field `start`"},
      {"place without asset", R"({"cmd": "audio.place_clip", "layer": 3})",
       "missing field `asset`"},
      {"place start fraction",
       R"({"cmd": "audio.place_clip", "layer": 3, "asset": 8, "start": 2.5})",
       "invalid type: floating point `2.5`, expected u64"},
      {"place tl is no key of it",
       R"({"cmd": "audio.place_clip", "tl": 5, "layer": 3, "asset": 8, "start": 0})", "ok"},
      {"place array short", R"(["audio.place_clip", 3, 8])",
       "invalid length 2, expected struct variant Command::AudioPlaceClip with 3 elements"},
      {"place array long", R"(["audio.place_clip", 3, 8, 0, 1])",
       "invalid length 4, expected 3 elements in sequence"},
      {"set bare", R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11})", "ok"},
      {"set muted null", R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "muted": null})",
       "ok"},
      {"set without layer", R"({"cmd": "audio.set_clip", "clip": 11})", "missing field `layer`"},
      {"set without clip", R"({"cmd": "audio.set_clip", "layer": 3})", "missing field `clip`"},
      {"gain text", R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "gain_db": "loud"})",
       R"(invalid type: string "loud", expected f32)"},
      {"first bad value before missing layer",
       R"({"cmd": "audio.set_clip", "clip": 11, "fade_in": -1, "start": "x"})",
       "invalid value: integer `-1`, expected u64"},
      {"muted text", R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "muted": "yes"})",
       R"(invalid type: string "yes", expected a boolean)"},
      {"length fraction", R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "length": 1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"set array with the length", R"(["audio.set_clip", 3, 11, null, null, 4800])", "ok"},
      {"set array short", R"(["audio.set_clip", 3])",
       "invalid length 1, expected struct variant Command::AudioSetClip with 9 elements"},
      {"set array of ten",
       R"(["audio.set_clip", 3, 11, null, null, null, null, null, null, null, 1])",
       "invalid length 10, expected 9 elements in sequence"},
      {"remove", R"(["audio.remove_clip", 3, 11])", "ok"},
      {"remove array short", R"(["audio.remove_clip", 3])",
       "invalid length 1, expected struct variant Command::AudioRemoveClip with 2 elements"},
      {"remove without clip", R"({"cmd": "audio.remove_clip", "layer": 3})",
       "missing field `clip`"},
  };
  check_reads(cases);

  EXPECT_EQ(read_as<Command::AudioPlaceClip>(
                R"({"cmd": "audio.place_clip", "layer": 3, "asset": 8, "start": 96000})")
                .start,
            96000u);
  // Layer and clip are enough. The seven remaining fields are optional and have no defaults of
  // their own, they just stay empty.
  const auto bare =
      read_as<Command::AudioSetClip>(R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11})");
  // These tests ask whether a value is held. A muted that holds false would fail here, which keeps
  // "not given" apart from "given as false".
  EXPECT_FALSE(bare.start || bare.src_offset || bare.length || bare.gain_db || bare.fade_in ||
               bare.fade_out || bare.muted);
  // As in the other commands with optional values, empty fields are written as null. A missing
  // muted and a null muted both end in this string.
  const std::string all_null =
      R"({"clip":11,"cmd":"audio.set_clip","fade_in":null,"fade_out":null,"gain_db":null,"layer":3,"length":null,)"
      R"("muted":null,"src_offset":null,"start":null})";
  EXPECT_EQ(written(bare), all_null);
  EXPECT_EQ(written(read_as<Command::AudioSetClip>(
                R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "muted": null})")),
            all_null);
  // Comparing with an optional that holds false checks the state and the value together.
  // EXPECT_FALSE on the field would just ask whether it is empty, and so could not confirm that
  // false was read.
  EXPECT_EQ(read_as<Command::AudioSetClip>(
                R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "muted": false})")
                .muted,
            std::optional<bool>(false));
  // The integer -6 is accepted for a float field, and the sign is allowed here, unlike in the u64
  // fields of the same command.
  EXPECT_EQ(read_as<Command::AudioSetClip>(
                R"({"cmd": "audio.set_clip", "layer": 3, "clip": 11, "gain_db": -6})")
                .gain_db,
            std::optional<float>(-6.0f));
  // The nulls hold the places of start and src_offset so that 4800 lands in length, the fifth
  // field. Dropping one of them would move the number into src_offset.
  const auto length =
      read_as<Command::AudioSetClip>(R"(["audio.set_clip", 3, 11, null, null, 4800])");
  EXPECT_EQ(length.length, std::optional<std::uint64_t>(4800));
  EXPECT_FALSE(length.start || length.src_offset || length.gain_db || length.muted);

  // Starts from the bare command so that gain_db is the one optional value set.
  Command::AudioSetClip gain = bare;
  // The same widening as in the colour effect: the float nearest to 0.1 is written with the digits
  // of the double that equals it, not as 0.1.
  gain.gain_db = 0.1f;
  EXPECT_NE(written(gain).find(R"("gain_db":0.10000000149011612)"), std::string::npos);
  // An infinite gain is written as null, the same text as no gain at all. Reading it back would
  // therefore give an empty gain_db.
  gain.gain_db = std::numeric_limits<float>::infinity();
  EXPECT_NE(written(gain).find(R"("gain_db":null)"), std::string::npos);
}

}  // namespace

// Every kind of these families with values away from their defaults.
std::vector<Command> command_json_test::element_family_samples() {
  // A symbol's timeline, used in some of the samples while others pass {} for the root, so both
  // forms of tl are written and read.
  const TimelineRef sym = TimelineRef::of(SymbolId{3});
  // The id 7 comes twice, with 8 between, so the list is neither sorted nor free of duplicates.
  const Command::Ids ids{ElementId{7}, ElementId{8}, ElementId{7}};
  // A radial paint with two stops. The first colour has four different numbers, so channels that
  // change places in just one direction would alter the result, and its stop is not fully opaque.
  const Paint radial{Paint::Radial{
      {5, 5}, 7.0, {{0.5f, {1, 2, 3, 4}}, {1.0f, {9, 9, 9, 255}}}, Nib{1.0, 0.0, 2.0}}};
  // The fractions in this stroke, such as 2.5, 0.25 and 0.75, are exact in binary, so they are
  // written in short form even where the field is a float.
  const StrokeStyle stroke{Paint{Paint::Linear{{0, 0}, {1, 0}, {{0.0f, {0, 0, 0, 255}}}}},
                           2.5,
                           LineCap::Square,
                           LineJoin::Bevel,
                           10.0,
                           true,
                           0.25f,
                           0.5f,
                           Nib{2.0, 0.5, 0.75}};

  // The path fills in as many parts as it can, since element.replace carries a whole element:
  // contours, stroke, fill, fill rule and pen samples.
  VectorPath path;
  path.id = ElementId{20};
  // The two nodes mix set handles, handles at the origin and one left at {}. The width 0.1f is a
  // float and the coordinate 0.1 a double, so the same decimal takes both number paths.
  path.contours = {Contour{
      {PathNode{1, {0, 0}, {-5, 0}, {0, 0}, 0.1f}, PathNode{2, {10, 0.1}, {}, {3, 4}, 1.0f}},
      true}};
  path.stroke = stroke;
  path.fill = radial;
  path.fill_rule = FillRule::EvenOdd;
  // The samples sit behind a shared pointer. A path read from text has an object of its own, so
  // comparing pointers could not work, and expect_same_fields leaves the comparison to
  // Element::eq.
  path.samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 0.5f, 0.1f, -0.2f, 16.0}});
  // Multiply and "walk" are chosen because the writer drops the normal blend and the empty name.
  // With both set, the keys that are usually absent are written and read as well.
  const SymbolInstance instance{ElementId{22},
                                5,
                                SymbolId{30},
                                Xform{1, 2, 3, 4, 45, 5, 6},
                                Pt{7, 8},
                                ColorFx{{0.5f, 1, 1, 1}, {0.1f, 0, 0, 0}},
                                BlendMode::Multiply,
                                LoopMode::PlayOnce,
                                3,
                                "walk"};
  // The counterpart to the instance: transform, pivot, colour effect and blend stay at their
  // defaults.
  const BitmapElement bitmap{ElementId{23}, 6,         AssetId{31},       Xform{},
                             Pt{},          ColorFx{}, BlendMode::Normal, true};
  Raw raster;
  raster.id = ElementId{24};
  // The hash has 64 characters, the length of a SHA-256 value in hexadecimal, and the file name
  // contains a space. Unlike the record in AssetsAndBitmaps, folder and source name are both
  // filled in.
  const Asset asset{
      AssetId{40},          "drum", "sounds/loops",  AssetKind{AssetKind::Audio{44100, 2, 88200}},
      std::string(64, 'a'), "wav",  "drum loop.wav", {}};

  // Kinds with optional fields appear both with and without them, so null and real values are each
  // written at least once for those kinds. The extremes are here too: 18446744073709551615, the
  // largest u64, has no exact double, which would round it to 2 to the power of 64, so it must
  // stay an integer all the way. 4294967295 does the same for u32. An empty id list, empty names
  // and a folder with spaces at both ends must come back as they were. The order of the samples
  // does not matter to the test that uses them.
  return {
      Command::ElementAlign{sym, LayerId{3}, 2, ids, AlignOp::SpaceVertically, true},
      Command::ElementSetFill{{}, LayerId{3}, 2, ids, radial},
      Command::ElementSetFill{sym, LayerId{3}, 2, {}, std::nullopt},
      Command::ElementSetStroke{sym, LayerId{3}, 2, ids, stroke},
      Command::ElementSetStroke{{}, LayerId{3}, 2, ids, std::nullopt},
      Command::ElementSetBlend{sym, LayerId{3}, 2, ids, BlendMode::Luminosity},
      Command::ElementArrange{{}, LayerId{3}, 2, ids, ArrangeOp::Backward},
      Command::ElementReplace{sym, LayerId{3}, 2, Element{path}},
      Command::ElementReplace{{}, LayerId{3}, 2, Element{instance}},
      Command::ElementReplace{{}, LayerId{3}, 2, Element{bitmap}},
      Command::ElementReplace{{}, LayerId{3}, 2, Element{raster}},
      Command::PathEditNode{sym, LayerId{3}, 2, ElementId{12}, 4, Pt{1, 2}, Pt{0, 0}, Pt{-3, 0.5},
                            0.1f},
      Command::PathEditNode{{},
                            LayerId{3},
                            2,
                            ElementId{12},
                            4,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt},
      Command::PathInsertNode{sym, LayerId{3}, 2, ElementId{12}, 18446744073709551615ull, 3, 0.25},
      Command::PathDeleteNode{{}, LayerId{3}, 2, ElementId{12}, 4294967295u},
      Command::SymbolFromSelection{sym, LayerId{3}, 2, ids, "Walk cycle", SymbolKind::MovieClip,
                                   Registration::TopLeft},
      Command::SymbolCreateEmpty{"Empty", SymbolKind::MovieClip, "a/b"},
      Command::PlaceInstance{sym, LayerId{3}, 2, SymbolId{30}, Pt{100, 50.5}},
      Command::SymbolRename{SymbolId{30}, ""},
      Command::SymbolSetKind{SymbolId{30}, SymbolKind::MovieClip},
      Command::SymbolSetFolder{SymbolId{30}, " x / y "},
      Command::SymbolDuplicate{SymbolId{30}, "Copy"},
      Command::SymbolDuplicate{SymbolId{30}, std::nullopt},
      Command::SymbolDelete{SymbolId{30}},
      Command::InstanceSet{sym, LayerId{3}, 2, ElementId{22}, Xform{1, 2, 3, 4, 45, 5, 6}, Pt{7, 8},
                           ColorFx{{0.5f, 1, 1, 1}, {0.1f, 0, 0, -1}}, LoopMode::PlayOnceReverse,
                           17, "", SymbolId{31}},
      Command::InstanceSet{{},
                           LayerId{3},
                           2,
                           ElementId{22},
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt,
                           std::nullopt},
      Command::AssetAdd{asset},
      Command::AssetRename{AssetId{40}, "Drum"},
      Command::AssetSetFolder{AssetId{40}, ""},
      Command::AssetRelink{
          AssetId{40},
          Asset{AssetId{0}, "", "", AssetKind{AssetKind::Bitmap{640, 480}}, "ff", "png", "", {}}},
      Command::AssetDelete{AssetId{40}},
      Command::PlaceBitmap{sym, LayerId{3}, 2, AssetId{41}, Pt{-10, 20.25}},
      Command::AudioPlaceClip{LayerId{5}, AssetId{40}, 18446744073709551615ull},
      Command::AudioSetClip{LayerId{5}, ClipId{11}, 1, 2, 3, -6.5f, 4, 5, true},
      Command::AudioSetClip{LayerId{5}, ClipId{11}, std::nullopt, std::nullopt, 4800, std::nullopt,
                            std::nullopt, std::nullopt, false},
      Command::AudioRemoveClip{LayerId{5}, ClipId{11}},
  };
}

namespace {

// Spot checks on the fields themselves, beyond the same value written twice.
void expect_same_fields(const Command& c, const Command& back) {
  // The chain picks the kind from the original command c and then takes the same kind from back
  // with std::get, which throws if back holds another kind. Kinds without a branch here have no
  // field checks and rely on the round trip alone. A new kind with optional or floating point
  // fields is best given a branch of its own.
  if (const auto* replace = std::get_if<Command::ElementReplace>(&c.kind)) {
    EXPECT_TRUE(
        Element::eq(std::get<Command::ElementReplace>(back.kind).element, replace->element));
  } else if (const auto* set = std::get_if<Command::InstanceSet>(&c.kind)) {
    // The fields are compared one at a time so that a failure names the field. Two optionals are
    // equal if both are empty or both hold equal values, so the sample with nothing set also
    // proves that nothing was invented.
    const auto& b = std::get<Command::InstanceSet>(back.kind);
    EXPECT_EQ(b.tl, set->tl);
    EXPECT_EQ(b.xform, set->xform);
    EXPECT_EQ(b.pivot, set->pivot);
    EXPECT_EQ(b.color, set->color);
    EXPECT_EQ(b.loop_mode, set->loop_mode);
    EXPECT_EQ(b.first_frame, set->first_frame);
    EXPECT_EQ(b.name, set->name);
    EXPECT_EQ(b.symbol, set->symbol);
  } else if (const auto* clip = std::get_if<Command::AudioSetClip>(&c.kind)) {
    // One of the samples sets just length and muted, with muted false, so these lines would catch
    // a false that came back as empty.
    const auto& b = std::get<Command::AudioSetClip>(back.kind);
    EXPECT_EQ(b.start, clip->start);
    EXPECT_EQ(b.src_offset, clip->src_offset);
    EXPECT_EQ(b.length, clip->length);
    EXPECT_EQ(b.gain_db, clip->gain_db);
    EXPECT_EQ(b.fade_in, clip->fade_in);
    EXPECT_EQ(b.fade_out, clip->fade_out);
    EXPECT_EQ(b.muted, clip->muted);
  } else if (const auto* add = std::get_if<Command::AssetAdd>(&c.kind)) {
    // Compares the whole asset record through Asset::eq, including the nested kind.
    EXPECT_TRUE(Asset::eq(std::get<Command::AssetAdd>(back.kind).asset, add->asset));
  } else if (const auto* edit = std::get_if<Command::PathEditNode>(&c.kind)) {
    // The samples hold both an hi of {0, 0} and an empty one, and the two must not be mixed up on
    // the way back.
    const auto& b = std::get<Command::PathEditNode>(back.kind);
    EXPECT_EQ(b.p, edit->p);
    EXPECT_EQ(b.hi, edit->hi);
    EXPECT_EQ(b.ho, edit->ho);
    // Exact equality holds for 0.1f because it is written as 0.10000000149011612, and those digits
    // narrow back to the same float.
    EXPECT_EQ(b.w, edit->w);
  } else if (const auto* stroke = std::get_if<Command::ElementSetStroke>(&c.kind)) {
    // Compares the optional as a whole, so a stroke that was cleared must come back empty and a
    // full one must match in paint, caps and numbers.
    EXPECT_EQ(std::get<Command::ElementSetStroke>(back.kind).stroke, stroke->stroke);
  } else if (const auto* fill = std::get_if<Command::ElementSetFill>(&c.kind)) {
    EXPECT_EQ(std::get<Command::ElementSetFill>(back.kind).fill, fill->fill);
  }
}

// First makes sure that the samples cover the expected kinds, then sends each one through writing
// and reading, and at the end does the same with a batch that holds them all.
TEST(CommandJsonElements, EveryKindWrittenReadBackAndWrittenAgain) {
  std::vector<Command> samples = element_family_samples();
  // A set, because several kinds have more than one sample and each should count once.
  std::set<std::size_t> covered;
  for (const Command& c : samples) covered.insert(c.index());
  // The ranges hold 9, 9, 6 and 3 numbers, 27 in all, as many as there are different kinds among
  // the samples. The numbers skipped between them, such as 47, 48 and 58, are kinds this test does
  // not expect. They are written out by hand, so a change in the numbering of the kinds must be
  // followed here.
  std::set<std::size_t> expected;
  for (std::size_t i = 38; i <= 46; ++i) expected.insert(i);
  for (std::size_t i = 49; i <= 57; ++i) expected.insert(i);
  for (std::size_t i = 59; i <= 64; ++i) expected.insert(i);
  for (std::size_t i = 67; i <= 69; ++i) expected.insert(i);
  // Comparing the sets works both ways: it fails when an expected kind has no sample and also when
  // a sample of some other kind slips in.
  EXPECT_EQ(covered, expected);

  // The batch is built from the samples before it is added, so it does not contain itself. It has
  // to come after the check above, because its own index is not among the expected ones. It shows
  // that the commands also survive when nested inside another command.
  samples.push_back(Command::Batch{"All", samples});
  for (const Command& c : samples) {
    EXPECT_TRUE(command_json_supported(c)) << c.wire_name();
    // The field checks need the command that was read back, so they run just when the round trip
    // returns one. For the batch no branch of expect_same_fields applies, and the round trip is
    // the whole check.
    if (auto back = expect_round_trip(c)) expect_same_fields(c, *back);
  }
}

}  // namespace
}  // namespace kinu::core
