// Reading a preferences object: every error text of both readers, absent keys, kept unknown keys,
// and the forms the records and enumerations are accepted in.
#include "prefs/prefs_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kinu::app {
namespace {

namespace j = core::json;

// The value reader after the parse that comes before it, as prefs.json is read.
std::expected<prefs::Prefs, std::string> by_value(std::string_view text) {
  // The parse covers the whole text before a key is looked at, so a syntax error, bytes that are
  // not UTF-8, nesting that is too deep or a number beyond a double's range ends here with its
  // position. An object followed by a stray x fails this way although its one member is good.
  auto tree = j::parse(text);
  if (!tree) return std::unexpected(tree.error().text());
  // From here on the reader has just the tree, so its errors carry a message without line and
  // column.
  return prefs::prefs_from_value(*tree);
}

// Turns a result into one comparable string. Success becomes "(read)", so a row can say that one
// reader accepts what the other refuses, as with 1e39 for ui_zoom.
std::string error_of(const std::expected<prefs::Prefs, std::string>& r) {
  return r ? std::string("(read)") : r.error();
}

// Where both readers report the same fault, the text reader adds the position to the same message.
// They part where the text reader meets the fault as syntax: a record array with too many elements
// gives "trailing characters", and a number or null for an enumeration gives "expected value". A
// repeated record field and a number too large for a float fail in the text reader alone.
TEST(PrefsRead, ErrorTextsOfBothReaders) {
  struct Row {
    const char* text;
    const char* value_error;  // prefs_from_value, after the parse
    // For a value of the wrong type the column counts the bytes consumed so far. In the null row
    // for dark_theme the word ends at byte 19, so the column is 19. A bracket or brace that is
    // refused has not been consumed yet: the one after keymap_overrides is byte 22, and the error
    // says 21. That is also why a top-level array gives column 0.
    const char* text_error;   // prefs_from_text
  };
  // The number in "invalid length" for a short array is the index of the first required element
  // that is absent, not the count of elements given. For raster_brush [1] the size fills index 0,
  // indexes 1 to 3 have defaults and the colour at index 4 is required, so the text says 4. An
  // empty array stops at the size and says 0.
  const Row rows[] = {
      {"[]", "invalid type: sequence, expected struct Prefs",
       "invalid type: sequence, expected struct Prefs at line 1 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1", "expected value at line 1 column 1"},
      {R"({"dark_theme": null})", "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean at line 1 column 19"},
      {R"({"dark_theme": 1})", "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean at line 1 column 16"},
      {R"({"ui_zoom": "2"})", "invalid type: string \"2\", expected f32",
       "invalid type: string \"2\", expected f32 at line 1 column 15"},
      {R"({"eraser_size": false})", "invalid type: boolean `false`, expected f64",
       "invalid type: boolean `false`, expected f64 at line 1 column 21"},
      {R"({"autosave_secs": 120.0})", "invalid type: floating point `120.0`, expected u64",
       "invalid type: floating point `120.0`, expected u64 at line 1 column 23"},
      {R"({"bucket_tolerance": 256})", "invalid value: integer `256`, expected u8",
       "invalid value: integer `256`, expected u8 at line 1 column 24"},
      {R"({"polygon_sides": -3})", "invalid value: integer `-3`, expected u32",
       "invalid value: integer `-3`, expected u32 at line 1 column 20"},
      {R"({"stroke_color": "teal"})", "invalid color 'teal'",
       "invalid color 'teal' at line 1 column 23"},
      {R"({"fill_color": 7})", "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string at line 1 column 16"},
      {R"({"own_swatches": "#000000"})", "invalid type: string \"#000000\", expected a sequence",
       "invalid type: string \"#000000\", expected a sequence at line 1 column 26"},
      {R"({"own_swatches": ["#000000", "#12345"]})", "invalid color '#12345'",
       "invalid color '#12345' at line 1 column 37"},
      {R"({"recent_files": [1]})", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 19"},
      {R"({"written_by": 12})", "invalid type: integer `12`, expected a string",
       "invalid type: integer `12`, expected a string at line 1 column 17"},
      {R"({"keymap_overrides": []})", "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map at line 1 column 21"},
      {R"({"keymap_overrides": {"Edit.Undo": "Ctrl+Z"}})",
       "invalid type: string \"Ctrl+Z\", expected a sequence",
       "invalid type: string \"Ctrl+Z\", expected a sequence at line 1 column 43"},
      {R"({"workspace": "Classic"})", "unknown variant `Classic`, expected `modern` or `classic`",
       "unknown variant `Classic`, expected `modern` or `classic` at line 1 column 23"},
      {R"({"workspace": {"classic": 1}})", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit at line 1 column 27"},
      {R"({"workspace": {"classic": {}}})", "invalid type: map, expected unit",
       "invalid type: map, expected unit at line 1 column 26"},
      {R"({"workspace": {}})", "invalid value: map, expected map with a single key",
       "expected value at line 1 column 16"},
      {R"({"workspace": {"modern": null, "classic": null}})",
       "invalid value: map, expected map with a single key", "expected value at line 1 column 30"},
      {R"({"workspace": 1})", "invalid type: integer `1`, expected string or map",
       "expected value at line 1 column 15"},
      {R"({"eraser_mode": null})", "invalid type: null, expected string or map",
       "expected value at line 1 column 17"},
      {R"({"classic_layer_height": "short"})",
       "unknown variant `short`, expected one of `Short`, `Medium`, `Tall`",
       "unknown variant `short`, expected one of `Short`, `Medium`, `Tall` at line 1 column 32"},
      {R"({"bucket_sample": "all"})", "unknown variant `all`, expected `layer` or `visible_layers`",
       "unknown variant `all`, expected `layer` or `visible_layers` at line 1 column 23"},
      {R"({"raster_brush": [1]})", "invalid length 4, expected struct RasterBrush with 9 elements",
       "invalid length 4, expected struct RasterBrush with 9 elements at line 1 column 20"},
      {R"({"raster_brush": []})", "invalid length 0, expected struct RasterBrush with 9 elements",
       "invalid length 0, expected struct RasterBrush with 9 elements at line 1 column 19"},
      {R"({"raster_brush": [1, 1, 1, 1, "#000000", false, true, false, 0.1, 9]})",
       "invalid length 10, expected fewer elements in array",
       "trailing characters at line 1 column 67"},
      {R"({"raster_brush": {"color": "#000000"}})", "missing field `size`",
       "missing field `size` at line 1 column 37"},
      {R"({"raster_brush": {"size": 1}})", "missing field `color`",
       "missing field `color` at line 1 column 28"},
      {R"({"raster_brush": true})", "invalid type: boolean `true`, expected struct RasterBrush",
       "invalid type: boolean `true`, expected struct RasterBrush at line 1 column 21"},
      {R"({"brush": {"size": 3}})", "missing field `color`",
       "missing field `color` at line 1 column 21"},
      {R"({"brush": []})", "invalid length 0, expected struct BrushSettings with 11 elements",
       "invalid length 0, expected struct BrushSettings with 11 elements at line 1 column 12"},
      {R"({"onion": [true, 2, 2, "#000000", "#000000", 0.5, false, 1]})",
       "invalid length 8, expected fewer elements in array",
       "trailing characters at line 1 column 58"},
      {R"({"onion": {"before": -1}})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {R"({"onion": {"before": 1.5}})", "invalid type: floating point `1.5`, expected u32",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 24"},
      {R"({"stage_view": 3})", "invalid type: integer `3`, expected struct StageViews",
       "invalid type: integer `3`, expected struct StageViews at line 1 column 16"},
      {R"({"stage_view": {"classic": "x"}})",
       "invalid type: string \"x\", expected struct StageView",
       "invalid type: string \"x\", expected struct StageView at line 1 column 30"},
      {R"({"classic_onion": 0})", "invalid type: integer `0`, expected struct OnionColours",
       "invalid type: integer `0`, expected struct OnionColours at line 1 column 19"},
      {R"({"onion": "on"})", "invalid type: string \"on\", expected struct OnionSettings",
       "invalid type: string \"on\", expected struct OnionSettings at line 1 column 14"},
      {R"({"modern_layout": 5})", "invalid type: integer `5`, expected struct Layout",
       "invalid type: integer `5`, expected struct Layout at line 1 column 19"},
      {R"({"modern_layout": {"areas": [{"side": "center", "size": 1, "panels": []}]}})",
       "unknown variant `center`, expected one of `left`, `right`, `top`, `bottom`",
       "unknown variant `center`, expected one of `left`, `right`, `top`, `bottom` at line 1 column 46"},
      {R"({"modern_layout": {"areas": [{"side": "left", "size": 1, "panels": [], "style": null}]}})",
       "invalid type: null, expected string or map", "expected value at line 1 column 81"},
      {R"({"modern_layout": {"areas": [{"size": 1, "panels": []}]}})", "missing field `side`",
       "missing field `side` at line 1 column 54"},
      {R"({"modern_layout": {"areas": [["left", 1]]}})",
       "invalid length 2, expected struct DockArea with 6 elements",
       "invalid length 2, expected struct DockArea with 6 elements at line 1 column 40"},
      {R"({"modern_layout": {"areas": [["left", 1, [], null, "tabs", false, 7]]}})",
       "invalid length 7, expected fewer elements in array",
       "trailing characters at line 1 column 67"},
      {R"({"modern_layout": {"areas": [["left", 1, [], null, "tabs", false, ]]}})",
       "trailing comma at line 1 column 67", "trailing comma at line 1 column 67"},
      {R"({"modern_layout": [[], [], [], true, 0, 1]})",
       "invalid length 6, expected fewer elements in array",
       "trailing characters at line 1 column 41"},
      {R"({"modern_layout": {"hidden": {}}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 29"},
      {R"({"modern_layout": {"floating": null}})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 35"},
      {R"({"modern_layout": {"generation": 1.0}})",
       "invalid type: floating point `1.0`, expected u32",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 36"},
      {R"({"modern_layout": {"generation": -1}})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 35"},
      {R"({"modern_layout": {"status_bar": "true"}})",
       "invalid type: string \"true\", expected a boolean",
       "invalid type: string \"true\", expected a boolean at line 1 column 39"},
      {R"({"classic_layout": {"areas": [{"side": "left", "size": "wide", "panels": []}]}})",
       "invalid type: string \"wide\", expected f32",
       "invalid type: string \"wide\", expected f32 at line 1 column 61"},
      {R"({"ui_zoom": 1e39})", "(read)", "number out of range at line 1 column 16"},
      {R"({"ui_zoom": 1e400})", "number out of range at line 1 column 17",
       "number out of range at line 1 column 17"},
      {R"({"dark_theme": true, "dark_theme": false})", "(read)",
       "duplicate field `dark_theme` at line 1 column 34"},
      {R"({"onion": {"before": 1, "before": 2}})", "(read)",
       "duplicate field `before` at line 1 column 33"},
      {R"({"modern_layout": {"status_bar": true, "status_bar": false}})", "(read)",
       "duplicate field `status_bar` at line 1 column 52"},
      // Of two bad keys, the value reader reports the first in key order, the text reader the first
      // in the text.
      {R"({"ui_zoom": null, "dark_theme": null})", "invalid type: null, expected a boolean",
       "invalid type: null, expected f32 at line 1 column 16"},
      {R"({"x": [)", "EOF while parsing a list at line 1 column 7",
       "EOF while parsing a list at line 1 column 7"},
      {R"({"dark_theme": true} x)", "trailing characters at line 1 column 22",
       "trailing characters at line 1 column 22"},
      {"{\"written_by\": \"\xFF\"}", "invalid unicode code point at line 1 column 17",
       "invalid unicode code point at line 1 column 17"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Both checks are EXPECT, so a failing reader hides neither the other reader's result nor the
    // rows after it. The texts are compared whole, which makes wording, quoting and position part
    // of what a change must keep.
    EXPECT_EQ(error_of(by_value(row.text)), row.value_error);
    EXPECT_EQ(error_of(prefs::prefs_from_text(row.text)), row.text_error);
  }
}

// The nested value sits under an unknown key, so this also shows that the limit holds for members
// that are merely set aside.
TEST(PrefsRead, NestingLimit) {
  // The preferences object is the first level; a value opening the 128th fails.
  const auto nested = [](int levels) {
    // The object counts as one level and the brackets supply the other levels - 1. The argument
    // must be at least 1, because 0 would turn into a huge unsigned count for the string
    // constructor.
    return R"({"x": )" + std::string(static_cast<std::size_t>(levels - 1), '[') +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
  };
  EXPECT_TRUE(by_value(nested(127)));
  EXPECT_TRUE(prefs::prefs_from_text(nested(127)));
  // The column follows from the text: the object's opening, key, colon and space take 6 bytes, and
  // the 127th bracket, which opens level 128, is byte 6 + 127 = 133. The value path reports a
  // position too, since its failure comes from the parse.
  EXPECT_EQ(error_of(by_value(nested(128))), "recursion limit exceeded at line 1 column 133");
  EXPECT_EQ(error_of(prefs::prefs_from_text(nested(128))),
            "recursion limit exceeded at line 1 column 133");
}

TEST(PrefsRead, EmptyObjectAndAbsentKeys) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "text" : "value");
    auto p = text ? prefs::prefs_from_text("{}") : by_value("{}");
    // The rest dereferences the result, so a failure has to leave the test here. The streamed
    // error() is evaluated just when the check fails, which matters because it may not be called
    // on a result that holds a value.
    ASSERT_TRUE(p) << p.error();
    // An empty object does not read as a default-constructed Prefs: the three fields changed below
    // are the difference. The readers leave them as absent, and filling them in is not their job.
    // The frame width, for example, becomes 39 when prefs_read brings the same empty object up to
    // date.
    prefs::Prefs expected;
    expected.classic_frame_width.reset();
    expected.classic_onion.reset();
    expected.classic_layout_rev = 0;
    EXPECT_EQ(*p, expected);
    // Absent brushes take the default record's, not the per-field defaults.
    EXPECT_EQ(p->pencil.size, 2.0);
    // A pencil that is given without a smoothing reads as 0.3 in AcceptedForms, so 0.4 here proves
    // that the whole default record was used.
    EXPECT_EQ(p->pencil.smoothing, 0.4f);
    EXPECT_FALSE(p->pencil.use_pressure);
  }
}

TEST(PrefsRead, AcceptedForms) {
  // One object holds the tolerated forms so that both readers must agree on them: an integer for a
  // float, a colour without its # and with spaces around it, an enumeration as a name or as a map
  // from the name to null, and a record as a shortened array. The binding "b" is repeated on
  // purpose. Keys of a plain map may repeat even in the text reader, unlike the fields of a
  // record.
  const std::string text = R"({
    "ui_zoom": 2,
    "Dark_theme": false,
    "zz_future": {"list": [1, -2, 0.5, "a"], "b": null},
    "stroke_color": "  FF0080  ",
    "fill_color": "#3a6cff80",
    "workspace": {"classic": null},
    "eraser_mode": "whole_objects",
    "classic_layer_height": {"Medium": null},
    "last_tool": null,
    "classic_frame_width": null,
    "classic_onion": null,
    "raster_brush": {"size": 3, "color": "#000000", "unknown": [1]},
    "brush": [5, "#102030"],
    "pencil": {"size": 1, "color": "#000000"},
    "onion": [true],
    "stage_view": {"classic": {"rulers": true}},
    "keymap_overrides": {"b": ["B"], "A": [], "b": ["Shift+B"]},
    "own_swatches": ["#000000", "#ffffff"]
  })";
  for (bool from_text : {false, true}) {
    SCOPED_TRACE(from_text ? "text" : "value");
    auto p = from_text ? prefs::prefs_from_text(text) : by_value(text);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->ui_zoom, 2.0f);
    EXPECT_TRUE(p->dark_theme);  // the key differing in case is another key
    // Six digits leave the alpha at 255, while the eight digits of the fill colour end with it,
    // here 0x80.
    EXPECT_EQ(p->stroke_color, (core::Rgba8{255, 0, 128, 255}));
    EXPECT_EQ(p->fill_color, (core::Rgba8{0x3a, 0x6c, 0xff, 0x80}));
    EXPECT_EQ(p->workspace, prefs::WorkspaceKind::Classic);
    EXPECT_EQ(p->eraser_mode, prefs::EraserMode::WholeObjects);
    EXPECT_EQ(p->classic_layer_height, prefs::LayerHeight::Medium);
    // Null means no value for these optional fields. For a field that is not optional, such as
    // dark_theme, it is an error.
    EXPECT_FALSE(p->last_tool || p->classic_frame_width || p->classic_onion);
    core::RasterBrush raster = prefs::Prefs::default_raster_brush();
    raster.size = 3;
    EXPECT_EQ(p->raster_brush, raster);
    // The array form goes by position, size first and colour second. The other nine of the eleven
    // elements are absent and take their per-field defaults, which are those of a
    // default-constructed BrushSettings.
    core::BrushSettings brush;
    brush.size = 5;
    brush.color = {0x10, 0x20, 0x30, 255};
    EXPECT_EQ(p->brush, brush);
    EXPECT_EQ(p->pencil.smoothing, 0.3f);  // a given pencil takes the per-field defaults
    EXPECT_TRUE(p->pencil.use_pressure);
    prefs::OnionSettings onion;
    onion.enabled = true;
    EXPECT_EQ(p->onion, onion);
    // Giving one workspace's view leaves the other at its defaults, and within the given view
    // show_guides keeps its default of true beside the rulers that were set.
    EXPECT_EQ(p->stage_view.modern, prefs::StageView{});
    EXPECT_TRUE(p->stage_view.classic.rulers);
    EXPECT_TRUE(p->stage_view.classic.show_guides);
    EXPECT_EQ(p->keymap_overrides, (prefs::KeymapOverrides{{"A", {}}, {"b", {"Shift+B"}}}));
    EXPECT_EQ(p->own_swatches.size(), 2u);
    // Just the unknown keys of the top level are kept. The member "unknown" inside raster_brush is
    // accepted but not counted here.
    ASSERT_EQ(p->extra_keys.size(), 2u);
    EXPECT_EQ(p->extra_keys.at("Dark_theme"), j::Value(false));
    // The text gave "list" before "b". The kept value is written with sorted keys, so its content
    // survives but the order of its members does not.
    EXPECT_EQ(j::write(p->extra_keys.at("zz_future")), R"({"b":null,"list":[1,-2,0.5,"a"]})");
  }
  // The text reader converts a 32-bit number from its digits; the value reader narrows a double.
  EXPECT_EQ(prefs::prefs_from_text(R"({"ui_zoom": 1.00000005960464477539062500001})")->ui_zoom,
            1.00000011920928955078125f);
  EXPECT_EQ(by_value(R"({"ui_zoom": 1.00000005960464477539062500001})")->ui_zoom, 1.0f);
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so narrowing gives infinity.
  // The value reader can therefore return a value that is not finite, where the text reader fails
  // with "number out of range".
  EXPECT_TRUE(std::isinf(by_value(R"({"ui_zoom": 1e39})")->ui_zoom));
  // A key given twice: the parsed object keeps the later value.
  EXPECT_FALSE(by_value(R"({"dark_theme": true, "dark_theme": false})")->dark_theme);
  EXPECT_EQ(by_value(R"({"onion": {"before": 1, "before": 2}})")->onion.before, 2u);
}

// The lists of panels and floating windows drop entries they cannot read, so one unknown panel
// name does not cost the user the whole file. The areas are stricter: a wrong side or a missing
// size still fails the read, as the error table shows.
TEST(PrefsRead, LenientLayoutLists) {
  const std::string text = R"({"classic_layout": {
    "areas": [
      {"side": "left", "size": 230, "panels": ["tools", "brush", "timeline"], "active": "colour"},
      {"side": "right", "size": 1.5, "panels": [], "active": 3, "style": "strip", "icons_only": true},
      ["bottom", 100, ["library"], {"library": null}]
    ],
    "floating": [
      {"panel": "nope", "pos": [1, 2], "size": [3, 4]},
      {"panel": "info", "pos": [1, 2]},
      {"panel": "align", "pos": [1, 2, 3], "size": [3, 4]},
      {"panel": "color", "pos": [1, 2], "size": [300, 400], "extra": 1, "panel": "swatches"},
      ["transform", [5, 6], [7, 8]]
    ],
    "hidden": ["info", 7, {"align": null}, {"align": {}}],
    "Areas": []
  }})";
  for (bool from_text : {false, true}) {
    SCOPED_TRACE(from_text ? "text" : "value");
    auto p = from_text ? prefs::prefs_from_text(text) : by_value(text);
    ASSERT_TRUE(p) << p.error();
    const prefs::Layout& l = p->classic_layout;
    ASSERT_EQ(l.areas.size(), 3u);
    // "brush" names no panel and is left out while its neighbours keep their order. The unknown
    // name in "active" becomes no active panel, and the number in the next area's "active" does
    // the same.
    EXPECT_EQ(l.areas[0], (prefs::DockArea{prefs::DockSide::Left,
                                           230,
                                           {prefs::PanelKind::Tools, prefs::PanelKind::Timeline},
                                           std::nullopt,
                                           prefs::DockStyle::Stack,
                                           false}));
    EXPECT_EQ(l.areas[1],
              (prefs::DockArea{
                  prefs::DockSide::Right, 1.5f, {}, std::nullopt, prefs::DockStyle::Strip, true}));
    // The array form stops after four of six elements, so style and icons_only take their
    // defaults. The active panel is given in the map form, which is accepted here as for other
    // enumerations.
    EXPECT_EQ(l.areas[2], (prefs::DockArea{prefs::DockSide::Bottom,
                                           100,
                                           {prefs::PanelKind::Library},
                                           prefs::PanelKind::Library,
                                           prefs::DockStyle::Stack,
                                           false}));
    // Two of five entries remain. The others fall to an unknown panel, a missing size and a
    // position of three numbers. The repeated "panel" takes the later name, swatches, and is no
    // duplicate error even in the text reader, unlike a repeated field of the layout itself.
    EXPECT_EQ(l.floating,
              (std::vector<prefs::FloatingPanel>{{prefs::PanelKind::Swatches, {1, 2}, {300, 400}},
                                                 {prefs::PanelKind::Transform, {5, 6}, {7, 8}}}));
    // The 7 and the map holding {} are dropped. A panel in map form needs null as its value, so
    // "align" enters the list once.
    EXPECT_EQ(l.hidden,
              (std::vector<prefs::PanelKind>{prefs::PanelKind::Info, prefs::PanelKind::Align}));
    EXPECT_TRUE(l.status_bar);  // absent: the Modern default, also under a Classic key
  }
  // An empty object under a Classic key reads as the default Modern layout.
  EXPECT_EQ(by_value(R"({"classic_layout": {}})")->classic_layout,
            prefs::default_layout(prefs::WorkspaceKind::Modern));
}

TEST(PrefsRead, SetAsideMembersBecomeAByteOrderedMapWhereTheLaterOfTwoEqualKeysStays) {
  // A vector of pairs can hold equal keys in the order they came, which a map could not. The order
  // matters, because it decides which of the two "zeta" members is the later one.
  std::vector<std::pair<std::string, j::Value>> members;
  members.emplace_back("zeta", j::Value(1));
  members.emplace_back("Zeta", j::Value("upper"));
  members.emplace_back("zeta", j::Value(j::Value::Array{j::Value(2), j::Value(-3)}));
  members.emplace_back("ze", j::Value(nullptr));
  const auto map = prefs::content_map_to_json(std::move(members));
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  // Bytes are compared, not letters: "Z" is 0x5A and sorts before "z" at 0x7A, and "ze" precedes
  // "zeta" as its prefix. The third key appears once although it was added twice.
  EXPECT_EQ(keys, (std::vector<std::string>{"Zeta", "ze", "zeta"}));
  EXPECT_EQ(j::write(map.at("zeta")), "[2,-3]");
  EXPECT_TRUE(prefs::content_map_to_json({}).empty());
  // The text reader sets the same unknown key aside twice; the later one is kept.
  const auto read = prefs::prefs_from_text(R"({"later": 1, "later": [true]})");
  // That this reads at all is part of the check: a repeated known key such as dark_theme makes the
  // text reader fail with "duplicate field".
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(j::write(read->extra_keys.at("later")), "[true]");
}

}  // namespace
}  // namespace kinu::app
