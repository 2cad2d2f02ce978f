// The JSON form of the stroke, erase, shape, raster and whole-element commands: reading rules
// and texts, what the writer writes, and round trips; and the round trip of every kind.
#include "command_json.hpp"
#include "command_json_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kinu::core {
namespace {

using namespace command_json_test;

// The shortest accepted stroke: no tl, no samples, and a brush with just size and color. Most
// rejected strokes below differ from it in one place, so the error can be traced to that place.
constexpr const char* stroke_example =
    R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})";

// In the array form the command name comes first and the fields follow by position. Lengths in the
// errors leave the name out, so ["draw.brush_stroke", "root", 3, 0] counts as 3. Too few and too
// many items give different texts. The timeline may be absent from an object but not from an
// array, where the layer number would land in its place. Erase takes five or six items, because
// mode, the last, has a default.
TEST(CommandJsonDraw, StrokeAndErase) {
  // A row expects "ok" or the full error text, so both the wording and the choice of error are
  // fixed here. Integer fields refuse even 3.0, and 4294967296 is one past the u32 range. An
  // explicit null for tl or mode is refused, although leaving the key out is fine. In "brush read
  // before samples" both fields are wrong and the brush error must win, which fixes the reading
  // order.
  const ReadCase cases[] = {
      {"example", stroke_example, "ok"},
      {"layer fraction",
       R"({"cmd": "draw.brush_stroke", "layer": 3.0, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "invalid type: floating point `3.0`, expected u64"},
      {"layer negative",
       R"({"cmd": "draw.brush_stroke", "layer": -1, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "invalid value: integer `-1`, expected u64"},
      {"layer text",
       R"({"cmd": "draw.brush_stroke", "layer": "3", "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       R"(invalid type: string "3", expected u64)"},
      {"frame above u32",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 4294967296, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "invalid value: integer `4294967296`, expected u32"},
      {"unknown keys of any value skipped",
       R"({"x": {"a": [1]}, "cmd": "draw.brush_stroke", "y": [null], "layer": 3, "z": null, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "ok"},
      {"an unknown key twice",
       R"({"cmd": "draw.brush_stroke", "note": 1, "layer": 3, "frame": 0, "note": 2, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "ok"},
      {"neither layer nor frame",
       R"({"cmd": "draw.brush_stroke", "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "missing field `layer`"},
      {"samples missing",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "brush": {"size": 4, "color": "#000000"}})",
       "missing field `samples`"},
      {"brush missing", R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": []})",
       "missing field `brush`"},
      {"brush read before samples",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": 1, "brush": {"size": 4}})",
       "missing field `color`"},
      {"sample of five numbers",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [[0, 0, 1, 0, 0]], "brush": {"size": 4, "color": "#000000"}})",
       "invalid length 5, expected a tuple of size 6"},
      {"sample of seven numbers",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [[0, 0, 1, 0, 0, 0, 0]], "brush": {"size": 4, "color": "#000000"}})",
       "invalid length 7, expected 6 elements in sequence"},
      {"sample pressure text",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [[0, 0, "1", 0, 0, 0]], "brush": {"size": 4, "color": "#000000"}})",
       R"(invalid type: string "1", expected f32)"},
      {"samples map",
       R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": {}, "brush": {"size": 4, "color": "#000000"}})",
       "invalid type: map, expected a sequence"},
      {"tl null",
       R"({"cmd": "draw.brush_stroke", "tl": null, "layer": 3, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})",
       "invalid type: null, expected string or map"},
      {"array", R"(["draw.brush_stroke", "root", 3, 0, [], {"size": 4, "color": "#000000"}])",
       "ok"},
      {"array without the timeline",
       R"(["draw.brush_stroke", 3, 0, [], {"size": 4, "color": "#000000"}])",
       "invalid type: integer `3`, expected string or map"},
      {"array short", R"(["draw.brush_stroke", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::BrushStroke with 5 elements"},
      {"array long",
       R"(["draw.brush_stroke", "root", 3, 0, [], {"size": 4, "color": "#000000"}, 1])",
       "invalid length 6, expected 5 elements in sequence"},
      {"rest a number", R"(["draw.brush_stroke", "root", 3, 0, [], 4])",
       "invalid type: integer `4`, expected struct BrushSettings"},

      {"erase without mode",
       R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [[1, 2]], "size": 12})", "ok"},
      {"erase size text",
       R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [], "size": "12"})",
       R"(invalid type: string "12", expected f64)"},
      {"erase size missing", R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": []})",
       "missing field `size`"},
      {"erase points missing", R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "size": 8})",
       "missing field `points`"},
      {"erase mode capital",
       R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [], "size": 8, "mode": "Fills"})",
       "unknown variant `Fills`, expected one of `normal`, `fills`, `lines`"},
      {"erase mode null",
       R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [], "size": 8, "mode": null})",
       "invalid type: null, expected string or map"},
      {"erase point of one number",
       R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [[1]], "size": 8})",
       "invalid length 1, expected a tuple of size 2"},
      {"erase array short", R"(["draw.erase", "root", 3, 0, []])",
       "invalid length 4, expected struct variant Command::Erase with 6 elements"},
      {"erase array long", R"(["draw.erase", "root", 3, 0, [], 8, "lines", 1])",
       "invalid length 7, expected 6 elements in sequence"},
  };
  check_reads(cases);

  // The table shows that the text is accepted; from here on the values that come out are checked,
  // starting with the root timeline that stands in for the absent tl.
  const auto stroke = read_as<Command::BrushStroke>(stroke_example);
  EXPECT_TRUE(stroke.tl.is_root());
  EXPECT_EQ(stroke.layer, LayerId{3});
  EXPECT_TRUE(stroke.samples.empty());
  // Starts from the struct's own defaults and sets the two given keys, so each brush key left out
  // of the JSON must read as that default. A six-digit colour gets alpha 255.
  BrushSettings brush;
  brush.size = 4;
  brush.color = Rgba8{0, 0, 0, 255};
  EXPECT_EQ(stroke.brush, brush);

  // The other form of tl: a map with the symbol id in place of the text "root".
  const auto in_symbol = read_as<Command::BrushStroke>(
      R"({"cmd": "draw.brush_stroke", "tl": {"symbol": 12}, "layer": 3, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000"}})");
  EXPECT_EQ(in_symbol.tl, TimelineRef::of(SymbolId{12}));
  // The same stroke with its keys shuffled, cmd last and the root named outright. The reader must
  // find cmd wherever it stands, and "root" must mean the same as no tl.
  const auto in_root = read_as<Command::BrushStroke>(
      R"({"frame": 0, "brush": {"color": "#000000", "size": 4}, "tl": "root", "samples": [], "layer": 3, "cmd": "draw.brush_stroke"})");
  EXPECT_EQ(written(in_root), written(stroke));

  // Inside a batch the array form reads as the object does.
  const auto batch = read_as<Command::Batch>(
      R"({"cmd": "batch", "label": "B", "commands": [["draw.brush_stroke", "root", 3, 0, [], {"size": 4, "color": "#000000"}]]})");
  // Stops the test on a wrong count, since the next line indexes the list.
  ASSERT_EQ(batch.commands.size(), 1u);
  EXPECT_EQ(written(batch.commands[0]), written(stroke));
  // An error inside a batch comes out with the same text as for a single command, without a prefix
  // that says where it happened.
  EXPECT_EQ(
      read_outcome(
          R"({"cmd": "batch", "label": "B", "commands": [["draw.brush_stroke", 3, 0, [], {"size": 4, "color": "#000000"}]]})"),
      "invalid type: integer `3`, expected string or map");

  // A repeated key holds its last value.
  const auto repeated = read_as<Command::BrushStroke>(
      R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [[1, 2, 0.5, 0, 0, 0]], "samples": [], "brush": {"size": 4, "color": "#000000"}})");
  // The first list has one sample and the second none. An empty result shows that the second
  // replaces the first and is not appended to it.
  EXPECT_TRUE(repeated.samples.empty());

  const auto sampled = read_as<Command::BrushStroke>(
      R"({"cmd": "draw.brush_stroke", "layer": 3, "frame": 0, "samples": [[1, 2.5, 0.5, -0.25, 0.75, 16]], "brush": {"size": 4, "color": "#000000"}})");
  ASSERT_EQ(sampled.samples.size(), 1u);
  // All six numbers differ, so two swapped fields would fail. The 32-bit ones are fractions such
  // as 0.25 and 0.75, which a float holds exactly, so plain equality works.
  EXPECT_EQ(sampled.samples[0], (PenSample{1.0, 2.5, 0.5f, -0.25f, 0.75f, 16.0}));

  const auto erase = read_as<Command::Erase>(
      R"({"cmd": "draw.erase", "layer": 3, "frame": 0, "points": [[1, 2]], "size": 12})");
  // No mode in the JSON reads as Normal. The array forms below give the same result without the
  // last item and take "lines" when it is there.
  EXPECT_EQ(erase.mode, EraseMode::Normal);
  EXPECT_EQ(erase.size, 12.0);
  EXPECT_EQ(erase.points, (std::vector<Pt>{Pt{1, 2}}));
  EXPECT_EQ(read_as<Command::Erase>(R"(["draw.erase", "root", 3, 0, [[0, 0], [5, 5]], 8])").mode,
            EraseMode::Normal);
  EXPECT_EQ(
      read_as<Command::Erase>(R"(["draw.erase", "root", 3, 0, [[0, 0], [5, 5]], 8, "lines"])").mode,
      EraseMode::Lines);
}

// One shape value, kept apart so that the object form and the array form can both be built around
// the same text.
constexpr const char* rectangle =
    R"({"shape": "rectangle", "rect": {"x0": 0, "y0": 0, "x1": 10, "y1": 5}})";

// Puts extra between the shape value and the closing brace, so extra must begin with its own
// comma. With `, "merge": 1` the text ends in `, "merge": 1}`; with an empty string it is the
// shortest valid command.
std::string shape_command(const std::string& extra) {
  return std::string(R"({"cmd": "draw.shape", "layer": 3, "frame": 0, "shape": )") + rectangle +
         extra + "}";
}

TEST(CommandJsonDraw, Shapes) {
  // The bracket is left open on purpose: each use adds its further items and then the "]".
  const std::string shape_array = std::string(R"(["draw.shape", "root", 3, 0, )") + rectangle;
  const std::string red = R"({"kind": "solid", "color": "#ff0000"})";
  // Here json owns its text, because many rows join strings; a pointer into such a temporary would
  // dangle once the table is built.
  struct Case {
    const char* name;
    std::string json;
    const char* expected;
  };
  // Stroke and fill accept null as none, but merge is a plain boolean and refuses it. The array
  // form takes four to seven items: timeline, layer, frame and shape, then stroke, fill and merge,
  // which can be dropped from the end. An empty ids list is accepted, while a fraction or a
  // negative id is refused with a different text for each.
  const Case cases[] = {
      {"rectangle alone", shape_command(""), "ok"},
      {"fill without stroke", shape_command(R"(, "fill": )" + red), "ok"},
      {"stroke and null fill",
       shape_command(R"(, "stroke": {"paint": )" + red + R"(, "width": 2}, "fill": null)"), "ok"},
      {"merge number", shape_command(R"(, "merge": 1)"),
       "invalid type: integer `1`, expected a boolean"},
      {"merge null", shape_command(R"(, "merge": null)"), "invalid type: null, expected a boolean"},
      {"stroke without paint", shape_command(R"(, "stroke": {"width": 2})"),
       "missing field `paint`"},
      {"fill without kind", shape_command(R"(, "fill": {"color": "#ff0000"})"),
       "missing field `kind`"},
      {"shape unknown",
       R"({"cmd": "draw.shape", "layer": 3, "frame": 0, "shape": {"shape": "circle"}})",
       "unknown variant `circle`, expected one of `rectangle`, `ellipse`, `line`, `polygon`"},
      {"shape missing", R"({"cmd": "draw.shape", "layer": 3, "frame": 0})",
       "missing field `shape`"},
      {"polygon without star ratio",
       R"({"cmd": "draw.shape", "layer": 3, "frame": 0, "shape": {"shape": "polygon", "center": [0, 0], "radius": 5, "sides": 5, "rotation": 0}})",
       "ok"},
      {"array of four", shape_array + "]", "ok"},
      {"array of five", shape_array + ", null]", "ok"},
      {"array with fill", shape_array + ", null, " + red + "]", "ok"},
      {"array of seven", shape_array + ", null, null, true]", "ok"},
      {"array of three", R"(["draw.shape", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::DrawShape with 7 elements"},
      {"array of eight", shape_array + ", null, null, true, 1]",
       "invalid length 8, expected 7 elements in sequence"},

      {"select",
       R"({"cmd": "draw.select_part", "layer": 3, "frame": 0, "from": [0, 0], "to": [4, 4]})",
       "ok"},
      {"select point of three",
       R"({"cmd": "draw.select_part", "layer": 3, "frame": 0, "from": [0, 0, 1], "to": [4, 4]})",
       "invalid length 3, expected 2 elements in sequence"},
      {"select without to",
       R"({"cmd": "draw.select_part", "layer": 3, "frame": 0, "from": [0, 0]})",
       "missing field `to`"},
      {"select array short", R"(["draw.select_part", "root", 3, 0, [0, 0]])",
       "invalid length 4, expected struct variant Command::SelectPart with 5 elements"},

      {"merge down empty ids", R"({"cmd": "draw.merge_down", "layer": 3, "frame": 0, "ids": []})",
       "ok"},
      {"merge down fraction id",
       R"({"cmd": "draw.merge_down", "layer": 3, "frame": 0, "ids": [2.5]})",
       "invalid type: floating point `2.5`, expected u64"},
      {"merge down negative id",
       R"({"cmd": "draw.merge_down", "layer": 3, "frame": 0, "ids": [-4]})",
       "invalid value: integer `-4`, expected u64"},
      {"merge down without ids", R"({"cmd": "draw.merge_down", "layer": 3, "frame": 0})",
       "missing field `ids`"},
      {"convert array short", R"(["shape.convert_lines_to_fills", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::ConvertLinesToFills with 4 elements"},
      {"convert array long", R"(["shape.convert_lines_to_fills", "root", 3, 0, [1], 2])",
       "invalid length 5, expected 4 elements in sequence"},
  };
  // The JSON is added to the failure message because a joined text cannot be read off the table
  // row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_outcome(c.json), c.expected) << c.json;
  }

  const auto plain = read_as<Command::DrawShape>(shape_command(""));
  EXPECT_EQ(plain.shape, (ShapeKind{ShapeKind::Rectangle{Rect{0, 0, 10, 5}}}));
  // Without the optional keys, stroke and fill are empty and merge is false.
  EXPECT_FALSE(plain.stroke);
  EXPECT_FALSE(plain.fill);
  EXPECT_FALSE(plain.merge);
  // A null stroke must give the same command as no stroke key. Comparing the written texts covers
  // the whole command in one check, as it does for the four-item array next.
  EXPECT_EQ(written(read_as<Command::DrawShape>(shape_command(R"(, "stroke": null)"))),
            written(plain));
  EXPECT_EQ(written(read_as<Command::DrawShape>(shape_array + "]")), written(plain));
  // The null holds the stroke's place so that the paint lands on fill and true on merge. Without
  // it, the paint would be read as a stroke.
  const auto filled = read_as<Command::DrawShape>(shape_array + ", null, " + red + ", true]");
  EXPECT_FALSE(filled.stroke);
  EXPECT_EQ(filled.fill, (Paint{Paint::Solid{Rgba8{255, 0, 0, 255}}}));
  EXPECT_TRUE(filled.merge);
  // The last of a repeated key holds.
  EXPECT_TRUE(
      read_as<Command::DrawShape>(shape_command(R"(, "merge": false, "merge": true)")).merge);

  // The four coordinates differ, so an exchange of from and to, or of x and y, would show.
  const auto select = read_as<Command::SelectPart>(
      R"({"cmd": "draw.select_part", "layer": 3, "frame": 0, "from": [0, 1], "to": [4, 5]})");
  EXPECT_EQ(select.from, (Pt{0, 1}));
  EXPECT_EQ(select.to, (Pt{4, 5}));

  // The shared tail of three commands that have the same four fields. It brings the closing brace,
  // so each use adds just the opening brace and cmd.
  const std::string ids_fields =
      R"("tl": {"symbol": 2}, "layer": 3, "frame": 4, "ids": [9, 8, 9]})";
  const auto merge = read_as<Command::MergeDown>(R"({"cmd": "draw.merge_down", )" + ids_fields);
  const auto convert = read_as<Command::ConvertLinesToFills>(
      R"({"cmd": "shape.convert_lines_to_fills", )" + ids_fields);
  const auto del = read_as<Command::ElementDelete>(R"({"cmd": "element.delete", )" + ids_fields);
  // Id 9 comes twice and the list is not sorted: the reader must keep both the order and the
  // repeat, and leave any cleaning up to later steps.
  const Command::Ids ids{ElementId{9}, ElementId{8}, ElementId{9}};
  // The three commands are different types, so their fields are copied into tuples of one common
  // type that a single loop can walk through.
  for (const auto& [tl, layer, frame, read_ids] :
       {std::tuple{merge.tl, merge.layer, merge.frame, merge.ids},
        std::tuple{convert.tl, convert.layer, convert.frame, convert.ids},
        std::tuple{del.tl, del.layer, del.frame, del.ids}}) {
    EXPECT_EQ(tl, TimelineRef::of(SymbolId{2}));
    EXPECT_EQ(layer, LayerId{3});
    EXPECT_EQ(frame, 4u);
    EXPECT_EQ(read_ids, ids);
  }
}

// Has the same fields as a brush stroke under another command name, this time with one sample so
// that its values can be checked too.
constexpr const char* raster_stroke_example =
    R"({"cmd": "raster.stroke", "layer": 3, "frame": 0, "samples": [[1, 2, 0.5, 0, 0, 8]], "brush": {"size": 4, "color": "#000000"}})";

TEST(CommandJsonDraw, Raster) {
  // A raster brush skips keys that belong to the vector brush, such as smoothing, as unknown ones.
  // Tolerance is a u8: 255 is the last value accepted, 256 and -1 are out of range, and 12.5 is
  // the wrong type. A point must be an array, so the map with x and y is refused. A fill array may
  // stop after the colour, since tolerance has a default.
  const ReadCase cases[] = {
      {"stroke like a brush stroke", raster_stroke_example, "ok"},
      {"vector brush keys skipped",
       R"({"cmd": "raster.stroke", "layer": 3, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000", "smoothing": 0.5, "min_width": 0.2}})",
       "ok"},
      {"brush without size",
       R"({"cmd": "raster.stroke", "layer": 3, "frame": 0, "samples": [], "brush": {"color": "#000000"}})",
       "missing field `size`"},
      {"brush erase number",
       R"({"cmd": "raster.stroke", "layer": 3, "frame": 0, "samples": [], "brush": {"size": 4, "color": "#000000", "erase": 1}})",
       "invalid type: integer `1`, expected a boolean"},
      {"stroke array short", R"(["raster.stroke", "root", 3, 0, []])",
       "invalid length 4, expected struct variant Command::RasterStroke with 5 elements"},
      {"fill without tolerance",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "#00ff00"})", "ok"},
      {"tolerance 255",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "#00ff00", "tolerance": 255})",
       "ok"},
      {"tolerance 256",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "#00ff00", "tolerance": 256})",
       "invalid value: integer `256`, expected u8"},
      {"tolerance -1",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "#00ff00", "tolerance": -1})",
       "invalid value: integer `-1`, expected u8"},
      {"tolerance fraction",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "#00ff00", "tolerance": 12.5})",
       "invalid type: floating point `12.5`, expected u8"},
      {"colour name",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2], "color": "green"})",
       "invalid color 'green'"},
      {"point as a map",
       R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": {"x": 1, "y": 2}, "color": "#00ff00"})",
       "invalid type: map, expected a tuple of size 2"},
      {"colour missing", R"({"cmd": "raster.fill", "layer": 3, "frame": 0, "at": [1, 2]})",
       "missing field `color`"},
      {"fill array of five", R"(["raster.fill", "root", 3, 0, [1, 2], "#00ff00"])", "ok"},
      {"fill array of four", R"(["raster.fill", "root", 3, 0, [1, 2]])",
       "invalid length 4, expected struct variant Command::RasterFill with 6 elements"},
      {"fill array of seven", R"(["raster.fill", "root", 3, 0, [1, 2], "#00ff00", 5, 1])",
       "invalid length 7, expected 6 elements in sequence"},
  };
  check_reads(cases);

  const auto stroke = read_as<Command::RasterStroke>(raster_stroke_example);
  // As with the vector brush, the defaults plus the two given keys are the expected result, so an
  // absent key must not read as some other value.
  RasterBrush brush;
  brush.size = 4;
  brush.color = Rgba8{0, 0, 0, 255};
  EXPECT_EQ(stroke.brush, brush);
  EXPECT_EQ(stroke.samples, (PenSamples{PenSample{1, 2, 0.5f, 0, 0, 8}}));

  // The colour text has blanks around it, capital letters and eight digits. It must be trimmed and
  // read in either case, and its last pair, 80 in hexadecimal, gives alpha 128. The absent
  // tolerance reads as 0.
  const auto fill =
      read_as<Command::RasterFill>(R"(["raster.fill", "root", 3, 0, [1, 2], " #00FF0080 "])");
  EXPECT_EQ(fill.at, (Pt{1, 2}));
  EXPECT_EQ(fill.color, (Rgba8{0, 255, 0, 128}));
  EXPECT_EQ(fill.tolerance, 0u);
  // The top of the u8 range must arrive as 255 and not wrap or be cut.
  EXPECT_EQ(read_as<Command::RasterFill>(R"(["raster.fill", "root", 3, 0, [1, 2], "#00ff00", 255])")
                .tolerance,
            255u);
}

TEST(CommandJsonDraw, Elements) {
  // The element's type key picks its kind, and the error for an unknown one lists the four
  // allowed. Ids must be a list even for one element, so a bare 7 is refused. The matrix may be a
  // map or an array, but it needs all six values in either form: there is no default for ty.
  const ReadCase cases[] = {
      {"add a path",
       R"({"cmd": "element.add", "layer": 3, "frame": 0, "element": {"type": "path", "id": 42, "contours": []}})",
       "ok"},
      {"add without element", R"({"cmd": "element.add", "layer": 3, "frame": 0})",
       "missing field `element`"},
      {"add null", R"({"cmd": "element.add", "layer": 3, "frame": 0, "element": null})",
       "invalid type: null, expected internally tagged enum Element"},
      {"add unknown type",
       R"({"cmd": "element.add", "layer": 3, "frame": 0, "element": {"type": "circle", "id": 1}})",
       "unknown variant `circle`, expected one of `path`, `instance`, `bitmap`, `raster`"},
      {"add path without contours",
       R"({"cmd": "element.add", "layer": 3, "frame": 0, "element": {"type": "path", "id": 42}})",
       "missing field `contours`"},
      {"add array long", R"(["element.add", "root", 3, 0, {"type": "raster", "id": 1}, 2])",
       "invalid length 5, expected 4 elements in sequence"},
      {"add array short", R"(["element.add", "root", 3, 0])",
       "invalid length 3, expected struct variant Command::ElementAdd with 4 elements"},
      {"delete empty", R"({"cmd": "element.delete", "layer": 3, "frame": 0, "ids": []})", "ok"},
      {"delete one integer", R"({"cmd": "element.delete", "layer": 3, "frame": 0, "ids": 7})",
       "invalid type: integer `7`, expected a sequence"},
      {"delete array short", R"(["element.delete", "root", 3])",
       "invalid length 2, expected struct variant Command::ElementDelete with 4 elements"},
      {"transform",
       R"({"cmd": "element.transform", "layer": 3, "frame": 0, "ids": [7], "matrix": {"a": 1, "b": 0, "c": 0, "d": 1, "tx": 5, "ty": 6}})",
       "ok"},
      {"matrix without ty",
       R"({"cmd": "element.transform", "layer": 3, "frame": 0, "ids": [7], "matrix": {"a": 1, "b": 0, "c": 0, "d": 1, "tx": 5}})",
       "missing field `ty`"},
      {"matrix of five",
       R"({"cmd": "element.transform", "layer": 3, "frame": 0, "ids": [7], "matrix": [1, 0, 0, 1, 5]})",
       "invalid length 5, expected struct Affine with 6 elements"},
      {"matrix missing", R"({"cmd": "element.transform", "layer": 3, "frame": 0, "ids": [7]})",
       "missing field `matrix`"},
      {"transform array without matrix", R"(["element.transform", "root", 3, 0, [7]])",
       "invalid length 4, expected struct variant Command::ElementTransform with 5 elements"},
  };
  check_reads(cases);

  const auto add = read_as<Command::ElementAdd>(
      R"({"cmd": "element.add", "layer": 3, "frame": 0, "element": {"type": "path", "id": 42, "contours": [{"nodes": [{"id": 0, "p": [1, 2]}], "closed": true}]}})");
  EXPECT_EQ(add.element.id(), ElementId{42});
  // Gives null when the element was read as another kind, so the check after it must stop the test
  // before path is used.
  const auto* path = std::get_if<VectorPath>(&add.element.type);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->contours.size(), 1u);
  // The JSON says closed is true, so the value must come from the text and not from a default.
  EXPECT_TRUE(path->contours[0].closed);

  // The six values differ from each other, so a mix-up of b and c, or of the array's order a, b,
  // c, d, tx, ty, would be noticed.
  const auto as_object = read_as<Command::ElementTransform>(
      R"({"cmd": "element.transform", "layer": 3, "frame": 0, "ids": [7], "matrix": {"a": 2, "b": 0.5, "c": -1, "d": 3, "tx": 5, "ty": 6}})");
  const auto as_array = read_as<Command::ElementTransform>(
      R"(["element.transform", "root", 3, 0, [7], [2, 0.5, -1, 3, 5, 6]])");
  EXPECT_EQ(as_object.matrix, (Affine{2, 0.5, -1, 3, 5, 6}));
  EXPECT_EQ(as_array.matrix, as_object.matrix);
  EXPECT_EQ(as_array.ids, (Command::Ids{ElementId{7}}));
}

// Compares exact text, because a round trip alone would not notice a change that the writer and
// the reader make together.
TEST(CommandJsonDraw, Written) {
  const TimelineRef sym = TimelineRef::of(SymbolId{3});
  // Sets size and color and leaves the rest at their defaults; the expected text then shows which
  // of those defaults are still written.
  BrushSettings brush;
  brush.size = 2;
  brush.color = Rgba8{255, 128, 0, 255};
  // The values go by position: timeline, layer, frame, shape, stroke, fill, merge. The empty first
  // one is the root, written as "root", and the absent stroke is written as null.
  Command::DrawShape shape{{},
                           LayerId{4},
                           1,
                           ShapeKind{ShapeKind::Line{Pt{0, 0}, Pt{3, 4}}},
                           std::nullopt,
                           Paint{Paint::Solid{Rgba8{0, 0, 255, 255}}},
                           false};
  // Differs from shape in merge alone, so the two rows show that merge is written when true and
  // left out when false.
  Command::DrawShape merged = shape;
  merged.merge = true;
  struct Case {
    const char* name;
    Command command;
    const char* expected;
  };
  // The expected texts have no spaces, and their keys are in alphabetical order at each level.
  // Real numbers keep a fraction, as in 2.0, while ids and frames have none. A 32-bit 0.1 is
  // widened to a double first and so prints as 0.10000000149011612. NaN and infinity become null.
  // An opaque colour has six digits; alpha 128 adds 80 as a fourth pair.
  const Case cases[] = {
      {"brush stroke, 32-bit sample values widened",
       Command::BrushStroke{sym, LayerId{4}, 2, {PenSample{1, 2, 0.1f, 0, 0, 16}}, brush},
       R"({"brush":{"color":"#ff8000","fit_tolerance":0.6,"min_width":0.15000000596046448,"pressure_gamma":1.0,"size":2.0,)"
       R"("smoothing":0.30000001192092896,"taper_end":0.0,"taper_start":0.0,"use_pressure":true},"cmd":"draw.brush_stroke",)"
       R"("frame":2,"layer":4,"samples":[[1.0,2.0,0.10000000149011612,0.0,0.0,16.0]],"tl":{"symbol":3}})"},
      {"erase with its mode", Command::Erase{{}, LayerId{4}, 0, {Pt{1, 2}}, 8, EraseMode::Lines},
       R"({"cmd":"draw.erase","frame":0,"layer":4,"mode":"lines","points":[[1.0,2.0]],"size":8.0,"tl":"root"})"},
      {"erase of a non-finite size",
       Command::Erase{{},
                      LayerId{4},
                      0,
                      {Pt{std::nan(""), 2}},
                      std::numeric_limits<double>::infinity(),
                      EraseMode::Normal},
       R"({"cmd":"draw.erase","frame":0,"layer":4,"mode":"normal","points":[[null,2.0]],"size":null,"tl":"root"})"},
      {"shape without merge, stroke none as null", shape,
       R"({"cmd":"draw.shape","fill":{"color":"#0000ff","kind":"solid"},"frame":1,"layer":4,)"
       R"("shape":{"from":[0.0,0.0],"shape":"line","to":[3.0,4.0]},"stroke":null,"tl":"root"})"},
      {"shape merged", merged,
       R"({"cmd":"draw.shape","fill":{"color":"#0000ff","kind":"solid"},"frame":1,"layer":4,"merge":true,)"
       R"("shape":{"from":[0.0,0.0],"shape":"line","to":[3.0,4.0]},"stroke":null,"tl":"root"})"},
      {"select part", Command::SelectPart{{}, LayerId{4}, 0, Pt{0, 1}, Pt{2, 3}},
       R"({"cmd":"draw.select_part","frame":0,"from":[0.0,1.0],"layer":4,"tl":"root","to":[2.0,3.0]})"},
      {"merge down", Command::MergeDown{{}, LayerId{4}, 0, {ElementId{9}, ElementId{2}}},
       R"({"cmd":"draw.merge_down","frame":0,"ids":[9,2],"layer":4,"tl":"root"})"},
      {"raster fill, translucent colour",
       Command::RasterFill{{}, LayerId{4}, 0, Pt{1, 2}, Rgba8{0, 255, 0, 128}, 7},
       R"({"at":[1.0,2.0],"cmd":"raster.fill","color":"#00ff0080","frame":0,"layer":4,"tl":"root","tolerance":7})"},
      {"element delete", Command::ElementDelete{sym, LayerId{4}, 0, {}},
       R"({"cmd":"element.delete","frame":0,"ids":[],"layer":4,"tl":{"symbol":3}})"},
      {"element transform",
       Command::ElementTransform{{}, LayerId{4}, 0, {ElementId{7}}, Affine{1, 0, 0, 1, 5, -6}},
       R"({"cmd":"element.transform","frame":0,"ids":[7],"layer":4,"matrix":{"a":1.0,"b":0.0,"c":0.0,"d":1.0,"tx":5.0,"ty":-6.0},"tl":"root"})"},
      {"element add of a raster element",
       Command::ElementAdd{{}, LayerId{4}, 0, Element{Raw{ElementId{8}, {}}}},
       R"({"cmd":"element.add","element":{"id":8,"type":"raster"},"frame":0,"layer":4,"tl":"root"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain string comparison, so even a change in key order or number format fails here.
    EXPECT_EQ(written(c.command), c.expected);
  }
}

}  // namespace

// Defined between the two unnamed namespaces because it belongs to command_json_test and its
// qualified name has to be defined in an enclosing namespace. Both round-trip tests below use the
// list, and the first of them requires it to hold each drawing kind at least once and no other
// kind. A new drawing command needs a sample here.
std::vector<Command> command_json_test::draw_family_samples() {
  const TimelineRef sym = TimelineRef::of(SymbolId{3});
  // The fields get unusual values: one that the writer drops or the reader ignores comes back as
  // its default and then differs. For example, use_pressure is written as true by default, so it
  // is false here.
  BrushSettings brush;
  brush.size = 3.5;
  brush.color = Rgba8{10, 20, 30, 40};
  brush.smoothing = 0.7f;
  brush.min_width = 0.05f;
  brush.pressure_gamma = 2.2f;
  brush.use_pressure = false;
  brush.taper_start = 0.1f;
  brush.taper_end = 0.2f;
  brush.fit_tolerance = 1.25;
  brush.as_fill = true;
  brush.merge = true;
  // The raster brush is a separate type with fields of its own, such as hardness, flow and
  // spacing, so it is filled in the same way.
  RasterBrush raster;
  raster.size = 12;
  raster.hardness = 0.25f;
  raster.flow = 0.5f;
  raster.opacity = 0.75f;
  raster.color = Rgba8{1, 2, 3, 255};
  raster.erase = true;
  raster.pressure_size = false;
  raster.pressure_flow = true;
  raster.spacing = 0.3f;
  // Used by both kinds of stroke and by the path below. Negative, fractional and zero values are
  // mixed so that a lost sign or a cut fraction would show.
  const PenSamples samples{PenSample{1.5, -2, 0.3f, 0.1f, -0.2f, 0},
                           PenSample{4, 5.25, 1, 0, 0, 16.5}};
  // A gradient has nested stops, and the second one has alpha 0, so the alpha must survive next to
  // the colour.
  const Paint linear{Paint::Linear{
      Pt{0, 0},
      Pt{10, 0},
      {GradientStop{0, Rgba8{0, 0, 0, 255}}, GradientStop{1, Rgba8{255, 255, 255, 0}}}}};
  // Shared by two of the shapes and the path, and includes a nib, which the plain strokes in the
  // tests above do not have.
  StrokeStyle stroke;
  stroke.paint = Paint{Paint::Solid{Rgba8{5, 6, 7, 255}}};
  stroke.width = 2.5;
  stroke.cap = LineCap::Square;
  stroke.nib = Nib{1, 2, 30};

  // A path with its stroke, fill, fill rule and pen samples all set. One node gives the two points
  // that follow its position and the other leaves them empty, so both forms are covered.
  VectorPath path;
  path.id = ElementId{50};
  path.contours = {Contour{
      {PathNode{0, Pt{0, 0}, Pt{-1, 0}, Pt{1, 0}, 0.5f}, PathNode{1, Pt{10, 5}, {}, {}, 1.0f}},
      true}};
  path.stroke = stroke;
  path.fill = linear;
  path.fill_rule = FillRule::EvenOdd;
  // The path refers to its samples through a shared pointer, so it gets a list of its own, copied
  // from the local one.
  path.samples = std::make_shared<PenSamples>(samples);
  SymbolInstance instance;
  instance.id = ElementId{51};
  instance.link = 5;
  instance.symbol = SymbolId{3};
  // Seven different numbers, one for each part of the transform, so that any two exchanged parts
  // would differ after reading.
  instance.xform = Xform{1, 2, 3, 4, 5, 6, 7};
  instance.blend = BlendMode::Screen;
  instance.loop_mode = LoopMode::PlayOnce;
  instance.first_frame = 3;
  instance.name = "hero";

  // Several kinds appear twice or more, once with the optional parts filled and once with them
  // empty or at their defaults. Others carry limits: frame 4294967295 is the largest u32,
  // tolerance 255 the largest u8, and id 18446744073709551615 the largest 64-bit value, which a
  // double could not hold exactly. The merge-down ids contain a repeat and a zero, which the JSON
  // form must pass through unchanged.
  return {
      Command::BrushStroke{sym, LayerId{1}, 2, samples, brush},
      Command::BrushStroke{{}, LayerId{1}, 0, {}, BrushSettings{}},
      Command::Erase{sym, LayerId{1}, 2, {Pt{0, 0}, Pt{3.25, -4}}, 6.5, EraseMode::Fills},
      Command::Erase{{}, LayerId{1}, 0, {}, 1, EraseMode::Normal},
      Command::SelectPart{sym, LayerId{1}, 2, Pt{-1, -2}, Pt{3, 4}},
      Command::MergeDown{sym, LayerId{1}, 2, {ElementId{7}, ElementId{7}, ElementId{0}}},
      Command::ConvertLinesToFills{{}, LayerId{1}, 2, {}},
      Command::DrawShape{sym, LayerId{1}, 2, ShapeKind{ShapeKind::Ellipse{Rect{0, 1, 2, 3}}},
                         stroke, linear, true},
      Command::DrawShape{{},
                         LayerId{1},
                         2,
                         ShapeKind{ShapeKind::Polygon{Pt{5, 5}, 4, 6, 15, 0.5}},
                         std::nullopt,
                         std::nullopt,
                         false},
      Command::DrawShape{{},
                         LayerId{1},
                         2,
                         ShapeKind{ShapeKind::Rectangle{Rect{-1, -2, 3, 4}}},
                         stroke,
                         std::nullopt,
                         false},
      Command::RasterStroke{sym, LayerId{1}, 2, samples, raster},
      Command::RasterFill{sym, LayerId{1}, 4294967295u, Pt{0.5, 0.25}, Rgba8{9, 8, 7, 6}, 255},
      Command::ElementAdd{sym, LayerId{1}, 2, Element{path}},
      Command::ElementAdd{{}, LayerId{1}, 2, Element{instance}},
      Command::ElementAdd{{},
                          LayerId{1},
                          2,
                          Element{BitmapElement{ElementId{52}, 6, AssetId{40}, Xform{1, 2},
                                                Pt{3, 4}, ColorFx{}, BlendMode::Normal, true}}},
      Command::ElementDelete{{}, LayerId{1}, 2, {ElementId{18446744073709551615ull}}},
      Command::ElementTransform{
          sym, LayerId{1}, 2, {ElementId{7}, ElementId{8}}, Affine{0.5, -1, 2, 0.25, 100, -50}},
  };
}

namespace {

// True when K equals at least one type of the list; with an empty list the fold gives false.
template <class K, class... Ks>
constexpr bool is_one_of = (std::is_same_v<K, Ks> || ...);

// The fields read back equal the fields written: the value written again can hide a field that
// the writer leaves out and the reader defaults.
template <class K>
void expect_same_kind_fields(const K& a, const K& b) {
  // These three are compared without a test for their presence, so K must have tl, layer and
  // frame. Each kind in is_draw_kind does.
  EXPECT_EQ(a.tl, b.tl);
  EXPECT_EQ(a.layer, b.layer);
  EXPECT_EQ(a.frame, b.frame);
  // The fields to compare are chosen by whether K has a member of that name. For other kinds the
  // branch is dropped at compile time, so they need no such member. A renamed or new field is
  // therefore skipped without an error until a branch here names it.
  if constexpr (requires { a.samples; }) {
    EXPECT_EQ(a.samples, b.samples);
  }
  // Serves both brush types, each through its own equality.
  if constexpr (requires { a.brush; }) {
    EXPECT_EQ(a.brush, b.brush);
  }
  // Here points stands for the whole erase command, so size and mode are compared in the same
  // branch.
  if constexpr (requires { a.points; }) {
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.mode, b.mode);
  }
  if constexpr (requires { a.from; }) {
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.to, b.to);
  }
  // Four kinds reach this: merge down, convert, delete and transform. The comparison includes
  // order and repeats.
  if constexpr (requires { a.ids; }) {
    EXPECT_EQ(a.ids, b.ids);
  }
  // The shape member marks the shape command. Its stroke and fill may be empty, and two empty
  // values count as equal.
  if constexpr (requires { a.shape; }) {
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.stroke, b.stroke);
    EXPECT_EQ(a.fill, b.fill);
    EXPECT_EQ(a.merge, b.merge);
  }
  // The tolerance member marks the raster fill, whose point and colour have no branch of their
  // own.
  if constexpr (requires { a.tolerance; }) {
    EXPECT_EQ(a.at, b.at);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.tolerance, b.tolerance);
  }
  // Elements are compared through Element::eq, so a failure here reports false without printing
  // the two values.
  if constexpr (requires { a.element; }) {
    EXPECT_TRUE(Element::eq(a.element, b.element));
  }
  if constexpr (requires { a.matrix; }) {
    EXPECT_EQ(a.matrix, b.matrix);
  }
}

// Lists the kinds that get the comparison field by field. It has to match the index range in the
// next test: eleven names here, and 27 to 37 is eleven indices. A drawing kind absent from this
// list would still make the round trip, but its fields would not be compared.
template <class K>
constexpr bool is_draw_kind =
    is_one_of<K, Command::BrushStroke, Command::Erase, Command::SelectPart, Command::MergeDown,
              Command::ConvertLinesToFills, Command::DrawShape, Command::RasterStroke,
              Command::RasterFill, Command::ElementAdd, Command::ElementDelete,
              Command::ElementTransform>;

TEST(CommandJsonDraw, EveryKindWrittenReadBackAndEqual) {
  // Collects the variant index of each sample, so that the end of the test can tell whether a kind
  // has none.
  std::set<std::size_t> covered;
  for (const Command& c : draw_family_samples()) {
    covered.insert(c.index());
    auto back = expect_round_trip(c);
    // With nothing read back there is no value to compare, and the access to back below needs one;
    // the loop goes on with the next sample.
    if (!back) continue;
    // The visitor is compiled for each alternative of the command, not just the drawing kinds. The
    // constexpr test inside keeps the comparison from being compiled for a kind that lacks tl,
    // layer or frame.
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (is_draw_kind<K>) {
            // Null when the text was read back as another kind. The assertion then leaves the
            // lambda alone, so the remaining samples are still checked.
            const auto* read = std::get_if<K>(&back->kind);
            ASSERT_TRUE(read);
            expect_same_kind_fields(kind, *read);
          }
        },
        c.kind);
  }
  std::set<std::size_t> expected;
  // These are positions in the command variant. Adding or moving a kind ahead of the drawing ones
  // shifts them, and this range has to follow.
  for (std::size_t i = 27; i <= 37; ++i) expected.insert(i);
  // Comparing whole sets fails in both directions: for a drawing kind without a sample and for a
  // sample of some other kind.
  EXPECT_EQ(covered, expected);
}

TEST(CommandJsonRoundTrip, AllKindsWrittenReadBackAndWrittenAgain) {
  std::vector<Command> all = timeline_family_samples();
  // Appends the other two families to the timeline one, so that a single list covers the commands
  // of all three.
  for (auto family : {element_family_samples(), draw_family_samples()})
    all.insert(all.end(), family.begin(), family.end());
  std::set<std::size_t> covered;
  for (const Command& c : all) covered.insert(c.index());
  // Counted before the batch below is added, so the three families must cover each kind by
  // themselves. A new command kind fails here until one of them has a sample of it.
  EXPECT_EQ(covered.size(), command_kind_count);

  // The batch is built from a copy of the list before it is appended, so it holds all the samples
  // but not itself. It checks that each kind can also be written and read as a nested command.
  all.push_back(Command::Batch{"Every kind", all});
  for (const Command& c : all) {
    // The support query must agree with what the round trip then does; the wire name tells which
    // kind failed, since the samples carry no case names.
    EXPECT_TRUE(command_json_supported(c)) << c.wire_name();
    expect_round_trip(c);
  }
}

}  // namespace
}  // namespace kinu::core
