// The indented text of prefs.json, byte for byte, and what it reads back as.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "prefs/prefs_json.hpp"
#include "prefs/store.hpp"

namespace kinu::app {
namespace {

namespace j = core::json;

// The default Modern layout standing alone.
constexpr std::string_view modern_layout_text = R"({
  "areas": [
    {
      "side": "bottom",
      "size": 230.0,
      "panels": [
        "timeline"
      ],
      "active": "timeline",
      "style": "stack"
    },
    {
      "side": "left",
      "size": 60.0,
      "panels": [
        "tools"
      ],
      "active": "tools",
      "style": "stack"
    },
    {
      "side": "right",
      "size": 290.0,
      "panels": [
        "properties",
        "library"
      ],
      "active": "properties",
      "style": "stack"
    }
  ],
  "floating": [],
  "hidden": [],
  "status_bar": true,
  "generation": 0
})";

// The default Classic layout reduced to the base panels, as the file holds it.
constexpr std::string_view reduced_classic_text = R"({
  "areas": [
    {
      "side": "left",
      "size": 48.0,
      "panels": [
        "tools"
      ],
      "active": "tools",
      "style": "tabs"
    },
    {
      "side": "right",
      "size": 306.0,
      "panels": [
        "properties",
        "library"
      ],
      "active": "properties",
      "style": "tabs"
    },
    {
      "side": "bottom",
      "size": 270.0,
      "panels": [
        "timeline"
      ],
      "active": "timeline",
      "style": "tabs"
    }
  ],
  "floating": [],
  "hidden": [],
  "status_bar": false,
  "generation": 0
})";

// The Classic layout before it is cut down to the base panels, expected under
// "classic_layout_all", while the reduced one goes under "classic_layout". The reduced text has no
// 105.6 wide strip, since none of align, info and transform is kept, and it loses color and
// swatches from the other right area. A changed default in an area both share has to be changed in
// both texts.
constexpr std::string_view full_classic_text = R"({
  "areas": [
    {
      "side": "left",
      "size": 48.0,
      "panels": [
        "tools"
      ],
      "active": "tools",
      "style": "tabs"
    },
    {
      "side": "right",
      "size": 105.6,
      "panels": [
        "align",
        "info",
        "transform"
      ],
      "active": "align",
      "style": "strip"
    },
    {
      "side": "right",
      "size": 306.0,
      "panels": [
        "properties",
        "library",
        "color",
        "swatches"
      ],
      "active": "properties",
      "style": "tabs"
    },
    {
      "side": "bottom",
      "size": 270.0,
      "panels": [
        "timeline"
      ],
      "active": "timeline",
      "style": "tabs"
    }
  ],
  "floating": [],
  "hidden": [],
  "status_bar": false,
  "generation": 0
})";

// Expected twice in the file, under "modern" and under "classic" of "stage_view", so both
// workspaces must start with the same five values. If their defaults ever differ, this text has to
// be split in two.
constexpr std::string_view stage_view_text = R"({
  "rulers": false,
  "show_guides": true,
  "lock_guides": false,
  "snap_to_guides": true,
  "clip_to_stage": false
})";

// A nested object's lines one level deeper.
std::string indented(std::string_view text, int levels) {
  // Spaces are added only after a newline, so the first line stays as it is and can follow a key
  // on the same line. With levels = 2, the two spaces before "rulers" become six, and the closing
  // brace moves from column 0 to column 4.
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out.append(static_cast<std::size_t>(2 * levels), ' ');
  }
  // The texts passed in don't end with a newline; one that did would get trailing spaces here.
  return out;
}

// Puts the whole expected file together from the literals above, so a layout or stage view text is
// corrected in one place for each test that uses it. The top-level keys stand in the order the
// writer must emit them, which is not alphabetical. The text ends at the closing brace, without a
// final newline.
std::string default_file_text() {
  return std::string(R"({
  "dark_theme": true,
  "ui_zoom": 1.0,
  "keymap_overrides": {},
  "brush": {
    "size": 8.0,
    "color": "#000000",
    "smoothing": 0.3,
    "min_width": 0.15,
    "pressure_gamma": 1.0,
    "use_pressure": true,
    "taper_start": 0.0,
    "taper_end": 0.0,
    "fit_tolerance": 0.6,
    "as_fill": false,
    "merge": false
  },
  "pencil": {
    "size": 2.0,
    "color": "#000000",
    "smoothing": 0.4,
    "min_width": 0.15,
    "pressure_gamma": 1.0,
    "use_pressure": false,
    "taper_start": 0.0,
    "taper_end": 0.0,
    "fit_tolerance": 0.6,
    "as_fill": false,
    "merge": false
  },
  "raster_brush": {
    "size": 12.0,
    "hardness": 0.8,
    "flow": 1.0,
    "opacity": 1.0,
    "color": "#000000",
    "erase": false,
    "pressure_size": true,
    "pressure_flow": false,
    "spacing": 0.12
  },
  "eraser_size": 12.0,
  "eraser_mode": "normal",
  "stroke_color": "#000000",
  "fill_color": "#4f8fff",
  "bucket_gap": 16.0,
  "bucket_sample": "layer",
  "bucket_tolerance": 32,
  "shape_stroke_width": 2.0,
  "shape_use_stroke": true,
  "shape_use_fill": true,
  "object_drawing": false,
  "brush_as_fill": true,
  "auto_keyframe": false,
  "paste_holds": true,
  "show_home": true,
  "colour_outside_picks": false,
  "rotate_snap": true,
  "rotate_snap_step": 45.0,
  "rotate_snap_reach": 3.0,
  "diagnostics_recording": false,
  "toast_routine": false,
  "polygon_sides": 5,
  "polygon_star": false,
  "star_ratio": 0.5,
  "onion": {
    "enabled": false,
    "before": 2,
    "after": 2,
    "before_color": "#3a6cff",
    "after_color": "#2fb34f",
    "opacity": 0.45,
    "outline": false
  },
  "autosave_secs": 120,
  "recent_files": [],
  "loop_playback": false,
  "loop_chosen": false,
  "last_tool": null,
  "use_wm_pointer": true,
  "timeline_frame_width": 12.0,
  "classic_frame_width": 39.0,
  "classic_layer_height": "Medium",
  "classic_onion": {
    "before_color": "#d2788c",
    "after_color": "#6e96e6",
    "opacity": 0.55
  },
  "workspace": "classic",
  "workspace_settled": false,
  "classic_layout_rev": 1,
  "modern_layout": )") +
         indented(modern_layout_text, 1) +
         ",\n  \"classic_layout\": " + indented(reduced_classic_text, 1) +
         ",\n  \"classic_layout_all\": " + indented(full_classic_text, 1) + R"(,
  "own_swatches": [],
  "align_to_stage": false,
  "classic_keymap_overrides": {},
  "stage_view": {
    "modern": )" +
         indented(stage_view_text, 2) + ",\n    \"classic\": " + indented(stage_view_text, 2) + R"(
  },
  "written_by": "0.12.0"
})";
}

// Pins order, spacing and number forms all at once: adding, renaming or moving a key, or changing
// a default, fails here until the expected text and the key count are updated together.
TEST(PrefsText, DefaultPreferencesByteForByte) {
  // to_saved matters here: it is what brings "classic_layout_all" and "written_by" into the
  // record. ValueForms writes a record that has not been through it and expects neither key.
  const prefs::Prefs saved = prefs::to_saved(prefs::Prefs{});
  const std::string text = prefs::prefs_pretty_text(saved);
  EXPECT_EQ(text, default_file_text());
  // All 52 keys are written.
  EXPECT_EQ(j::parse(text)->as_object().size(), 52u);
  // Read back by either reader, it is the record that was written.
  auto by_value = prefs::prefs_from_value(*j::parse(text));
  // An assertion rather than an expectation, because the next line dereferences the result and
  // there is no record to compare when reading failed. The comparison is with saved, not with a
  // plain Prefs{}, as the saved form carries more than the defaults.
  ASSERT_TRUE(by_value) << by_value.error();
  EXPECT_EQ(*by_value, saved);
  auto by_text = prefs::prefs_from_text(text);
  ASSERT_TRUE(by_text) << by_text.error();
  EXPECT_EQ(*by_text, saved);
  // The record read back writes the same bytes again.
  EXPECT_EQ(prefs::prefs_pretty_text(*by_value), text);
}

// The text of default preferences whose Modern layout is `layout`: the layout stands there under
// its key, one level in.
std::string with_modern_layout(const prefs::Layout& layout) {
  // The record goes straight to the writer without to_saved. Any layout can be passed, including a
  // Classic one, since only the key it is stored under is Modern.
  prefs::Prefs p;
  p.modern_layout = layout;
  return prefs::prefs_pretty_text(p);
}

TEST(PrefsText, LayoutAlone) {
  const std::string text = with_modern_layout(prefs::default_layout(prefs::WorkspaceKind::Modern));
  // The key in front and the comma and newline behind are part of the search, so the layout has to
  // match from its first brace to its last with nothing extra in between.
  EXPECT_NE(text.find("\"modern_layout\": " + indented(modern_layout_text, 1) + ",\n"),
            std::string::npos)
      << text;
}

TEST(PrefsText, FloatingWindowsAndStripsRoundTrip) {
  prefs::Layout l = prefs::default_layout(prefs::WorkspaceKind::Classic);
  // Area 1 of the default Classic layout is the 105.6 wide strip on the right. Without an active
  // panel its "active" is written as null, and "icons_only" appears because it is set; the default
  // texts above have no such key.
  l.areas[1].active.reset();
  l.areas[1].icons_only = true;
  // These panels, and the hidden ones below, also remain docked in the areas. The layout must
  // still come back equal, so neither writing nor reading may drop such duplicates.
  l.floating = {{prefs::PanelKind::Color, {200, 150}, {320, 420}},
                {prefs::PanelKind::Swatches, {12.5f, -3}, {0.1f, 1e20f}}};
  l.hidden = {prefs::PanelKind::Library, prefs::PanelKind::Info};
  // The largest 32-bit unsigned value, which would show up as negative or rounded if it passed
  // through a signed 32-bit integer or a float.
  l.generation = 4294967295u;
  const std::string text = with_modern_layout(l);
  // indented leaves the first line alone, so its four spaces match the last four of the six that
  // stand in the file; the following lines get two more and match in full.
  EXPECT_NE(text.find(indented(R"(    {
      "side": "right",
      "size": 105.6,
      "panels": [
        "align",
        "info",
        "transform"
      ],
      "active": null,
      "style": "strip",
      "icons_only": true
    },)",
                               1)),
            std::string::npos)
      << text;
  // Runs through to the closing brace of the layout, so it also pins that "generation" comes last.
  // The hidden panels keep the order they were given in, and the floats take their short form:
  // 0.1f is 0.1, 1e20f is 1e+20, and the whole number -3 gets a decimal point.
  EXPECT_NE(text.find(indented(R"(  "floating": [
    {
      "panel": "color",
      "pos": [
        200.0,
        150.0
      ],
      "size": [
        320.0,
        420.0
      ]
    },
    {
      "panel": "swatches",
      "pos": [
        12.5,
        -3.0
      ],
      "size": [
        0.1,
        1e+20
      ]
    }
  ],
  "hidden": [
    "library",
    "info"
  ],
  "status_bar": false,
  "generation": 4294967295
})",
                               1)),
            std::string::npos)
      << text;
  // The tree reader and the text reader are checked separately, since both must give the same
  // layout from the same bytes.
  auto tree = prefs::prefs_from_value(*j::parse(text));
  ASSERT_TRUE(tree) << tree.error();
  EXPECT_EQ(tree->modern_layout, l);
  auto stream = prefs::prefs_from_text(text);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream->modern_layout, l);
}

TEST(PrefsText, NumbersWithoutAFiniteValueStillReadBack) {
  // A layout size or position that is not finite is written as its repaired value, never as null.
  prefs::Layout l = prefs::default_layout(prefs::WorkspaceKind::Modern);
  // The repaired size need not be the area's own default. The bottom area comes back as 230, which
  // is its default, but the left one, 60 wide by default, is expected as 290.
  l.areas[0].size = std::numeric_limits<float>::quiet_NaN();
  l.areas[1].size = std::numeric_limits<float>::infinity();
  // One bad coordinate replaces the whole pair: {inf, 1} becomes {200, 150} and {300, NaN} becomes
  // {320, 420}, so the finite 1 and 300 are lost as well.
  l.floating = {{prefs::PanelKind::Library,
                 {std::numeric_limits<float>::infinity(), 1},
                 {300, std::numeric_limits<float>::quiet_NaN()}}};
  auto back = prefs::prefs_from_text(with_modern_layout(l));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->modern_layout.areas[0].size, 230.0f);
  EXPECT_EQ(back->modern_layout.areas[1].size, 290.0f);
  EXPECT_EQ(back->modern_layout.floating[0],
            (prefs::FloatingPanel{prefs::PanelKind::Library, {200, 150}, {320, 420}}));

  // The value reader takes a zoom of 1e39 as infinity; it is written as the zoom applied.
  for (const float zoom :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(zoom);
    prefs::Prefs p;
    p.ui_zoom = zoom;
    auto prefs = prefs::prefs_from_text(prefs::prefs_pretty_text(p));
    ASSERT_TRUE(prefs) << prefs.error();
    // The comparison also requires clamped_ui_zoom to turn NaN into a number, as NaN never equals
    // itself. The local variable prefs does not hide the namespace here, because a name before ::
    // is looked up only among namespaces, types and templates.
    EXPECT_EQ(prefs->ui_zoom, prefs::clamped_ui_zoom(zoom));
  }
}

TEST(PrefsText, EverySingleNumberThatIsNotFiniteIsWrittenAsItsDefault) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  prefs::Prefs p;
  // The bad values are spread over top-level fields and nested records, with both infinities and
  // NaN among them, so a writer that repairs only some of these places fails.
  p.timeline_frame_width = inf;
  p.classic_frame_width = -inf;
  p.brush.smoothing = inf;
  p.brush.pressure_gamma = nan;
  p.pencil.min_width = -inf;
  p.pencil.taper_end = inf;
  p.raster_brush.hardness = nan;
  p.raster_brush.spacing = inf;
  p.onion.opacity = inf;
  p.classic_onion->opacity = nan;
  p.bucket_tolerance = 9;  // kept beside them
  const std::string text = prefs::prefs_pretty_text(p);
  const auto tree = j::parse(text);
  ASSERT_TRUE(tree) << tree.error().text();
  // Each pass takes the result of one reader, so both must agree on the same text.
  for (const auto& back : {prefs::prefs_from_text(text), prefs::prefs_from_value(*tree)}) {
    ASSERT_TRUE(back) << back.error();
    // A fresh record with only the tolerance changed: each damaged field must be back at its
    // default, for example 12 for timeline_frame_width and 39 for classic_frame_width, and the
    // finite 9 must survive.
    prefs::Prefs expected;
    expected.bucket_tolerance = 9;
    EXPECT_EQ(*back, expected);
  }
}

TEST(PrefsText, AFiniteZoomIsWrittenAsStored) {
  // The comparison is exact. 0.2f has no exact decimal form of that length, so the writer must
  // give enough digits for the reader to find the same float again.
  for (const float zoom : {5.0f, 0.2f, 1.25f}) {
    SCOPED_TRACE(zoom);
    prefs::Prefs p;
    p.ui_zoom = zoom;
    const auto back = prefs::prefs_from_text(prefs::prefs_pretty_text(p));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->ui_zoom, zoom) << "clamped only where it is applied";
  }
  prefs::Prefs p;
  p.ui_zoom = 5.0f;
  // The leading newline and two spaces tie the match to a top-level key.
  EXPECT_NE(prefs::prefs_pretty_text(p).find("\n  \"ui_zoom\": 5.0,\n"), std::string::npos);
}

TEST(PrefsText, ValueForms) {
  prefs::Prefs p;
  p.ui_zoom = 1.25f;
  p.timeline_frame_width = 14;
  // An empty optional keeps its key and is written as null, unlike the infinite width in the test
  // above, which is written as the default number.
  p.classic_frame_width.reset();
  p.classic_onion.reset();
  p.onion.opacity = 0.1f;
  p.star_ratio = 1e16;
  // The same magnitude is written differently by width: the double here as 1e-6, the float on the
  // next line as 0.000001.
  p.bucket_gap = 1e-6;
  p.raster_brush.spacing = 1e-6f;
  // A double that is not finite becomes null, whereas the single-precision fields above fall back
  // to their defaults.
  p.eraser_size = std::numeric_limits<double>::quiet_NaN();
  p.rotate_snap_step = -std::numeric_limits<double>::infinity();
  p.shape_stroke_width = -0.0;
  // An opaque colour is written with six digits, as alpha 255 is left out. The next one has alpha
  // 128, which is 80 in hexadecimal, so it gets eight: #ff008080.
  p.stroke_color = {255, 0, 128, 255};
  p.fill_color = {255, 0, 128, 128};
  p.last_tool = tools::ToolKind::PaintBucket;
  // Expected in byte order, not in the order given: the capital B (0x42) sorts before the small a
  // (0x61). An action with no keys stays in the file as an empty list.
  p.keymap_overrides = {{"a.first", {"Ctrl+A"}}, {"B.upper", {}}};
  p.recent_files = {"/films/a \"quoted\".kinu"};
  p.extra_keys = {
      {"z_tab", j::Value("a\tb")}, {"a_control", j::Value("\x01")}, {"m_number", j::Value(-5)}};
  const std::string text = prefs::prefs_pretty_text(p);
  const char* lines[] = {
      "\n  \"ui_zoom\": 1.25,\n",
      "\n  \"timeline_frame_width\": 14.0,\n",
      "\n  \"classic_frame_width\": null,\n",
      "\n  \"classic_onion\": null,\n",
      "\n    \"opacity\": 0.1,\n",
      "\n  \"star_ratio\": 1e+16,\n",
      "\n  \"bucket_gap\": 1e-6,\n",
      "\n    \"spacing\": 0.000001\n",
      "\n  \"eraser_size\": null,\n",
      "\n  \"rotate_snap_step\": null,\n",
      "\n  \"shape_stroke_width\": -0.0,\n",
      "\n  \"stroke_color\": \"#ff0080\",\n",
      "\n  \"fill_color\": \"#ff008080\",\n",
      "\n  \"last_tool\": \"PaintBucket\",\n",
      "\n  \"keymap_overrides\": {\n    \"B.upper\": [],\n    \"a.first\": [\n      \"Ctrl+A\"\n    ]\n  },\n",
      "\n  \"recent_files\": [\n    \"/films/a \\\"quoted\\\".kinu\"\n  ],\n",
      "\n  \"stage_view\": {",
      "\n  },\n  \"a_control\": \"\\u0001\",\n  \"m_number\": -5,\n  \"z_tab\": \"a\\tb\"\n}",
  };
  // Each entry holds the newline and indentation before its key, which pins the nesting depth, and
  // most hold the comma after it. "spacing" has none because it closes its object.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_NE(text.find(line), std::string::npos);
  }
  EXPECT_EQ(text.find("written_by"), std::string::npos);
  EXPECT_EQ(text.find("classic_layout_all"), std::string::npos);
  // "\n}" is two characters long, so finding it last at size - 2 means that nothing, not even a
  // newline, follows the closing brace.
  EXPECT_EQ(text.rfind("\n}"), text.size() - 2);
}

}  // namespace
}  // namespace kinu::app
