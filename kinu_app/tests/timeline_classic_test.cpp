// The Classic timeline without a window: the panel's layout numbers, the row model with Single
// Layer View, the column heads and their batches, the grid's zoom, wheel, following and seconds
// labels, the onion markers, the layer menu's entries (enabled state, refusal text, request), the
// frames menu's tween entries, the layer actions' batches, the mask conversion and the Layer
// Properties window's state and batch.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "doc/layer_ops.hpp"
#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "timeline_classic/header.hpp"
#include "timeline_classic/layer_actions.hpp"
#include "timeline_classic/layer_props.hpp"
#include "timeline_classic/menus.hpp"
#include "timeline_classic/metrics.hpp"
#include "timeline_classic/palette.hpp"
#include "timeline_classic/swatch_row.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

namespace kinu::app::timeline_classic {
namespace {

using core::LayerId;
using core::LayerKind;
using core::LayerRole;

// A readable form of a command: its wire name and the fields that matter here.
std::string shape(const core::Command& c) {
  // The visit is resolved per command type at compile time, so a kind without a branch of its own
  // falls through to "other". A test that expects such a command needs a branch here first,
  // otherwise two different commands would read the same.
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::remove_cvref_t<decltype(k)>;
        // An unset property prints nothing, while a set one prints 1 or 0. That lets an expected
        // string tell "leave visible alone" (no text) from "hide" (visible=0).
        const auto flag = [](const char* name, const std::optional<bool>& v) {
          return v ? std::string(" ") + name + "=" + (*v ? "1" : "0") : std::string();
        };
        // The fields print in this fixed order whatever order the caller set them in, and the
        // expected strings depend on it. A colour shows just that it is present, not its value, so
        // a wrong colour would go unnoticed in these strings.
        if constexpr (std::is_same_v<K, core::Command::LayerSetProps>) {
          return "set_props " + std::to_string(k.layer.value) + flag("visible", k.visible) +
                 flag("locked", k.locked) + flag("outline", k.outline) + (k.color ? " color" : "") +
                 flag("muted", k.muted) + flag("solo", k.solo);
        } else if constexpr (std::is_same_v<K, core::Command::LayerSetRole>) {
          // The role prints as its enum number: the expected strings below use 0 for Normal, 1 for
          // Mask and 2 for Guide. Reordering LayerRole changes them.
          return "set_role " + std::to_string(k.layer.value) + " " +
                 std::to_string(static_cast<int>(k.role));
        } else if constexpr (std::is_same_v<K, core::Command::LayerRename>) {
          // The quotes make blanks at the ends of the name visible, which the trimming checks of
          // Layer Properties rely on.
          return "rename " + std::to_string(k.layer.value) + " '" + k.name + "'";
        } else if constexpr (std::is_same_v<K, core::Command::LayerDelete>) {
          return "delete " + std::to_string(k.layer.value);
        } else if constexpr (std::is_same_v<K, core::Command::LayerDuplicate>) {
          return "duplicate " + std::to_string(k.layer.value);
        } else if constexpr (std::is_same_v<K, core::Command::LayerSetParent>) {
          return "set_parent " + std::to_string(k.layer.value) + " " +
                 (k.parent ? std::to_string(k.parent->value) : "none");
        } else if constexpr (std::is_same_v<K, core::Command::Batch>) {
          // Members are formatted by the same function, so nested batches work too, and their
          // order is part of the text. A batch without members prints its label alone, as in
          // "batch 'Unlock All Layers'".
          std::string out = "batch '" + k.label + "'";
          for (const core::Command& m : k.commands) out += " [" + shape(m) + "]";
          return out;
        } else {
          return "other";
        }
      },
      c.kind);
}
// For functions that return a bare list of commands that the caller wraps in a batch itself.
std::vector<std::string> shapes(const std::vector<core::Command>& list) {
  std::vector<std::string> out;
  for (const core::Command& c : list) out.push_back(shape(c));
  return out;
}

// The result is a shared handle to a layer that can still be changed, so tests set role, parent,
// lock or length through it before, or between, building their lists.
core::SharedLayer classic_layer(std::uint64_t id, const char* name,
                                LayerKind kind = LayerKind::Normal) {
  return core::fixture::layer(id, name, kind);
}

// The given list replaces the new document's own layers, so index 0 is the top row and ids are
// exactly those the test chose.
core::Document doc_with(core::LayerList layers) {
  core::Document doc = core::Document::create("Doc", 100, 100, 24, 1);
  doc.root.layers = std::move(layers);
  return doc;
}

// Layout

TEST(ClassicTimelineLayout, ListWidthFollowsThePanelWidth) {
  // The widths sit on both sides of each bend. The expected values fit a list that leaves 640
  // points to the rest (949 - 640 = 309, 920 - 640 = 280), is held between 260 and 309, and on
  // narrow panels shrinks to 45% of the width (400 gives 180) but not below 150. 578 is about
  // where 45% reaches 260.
  const struct {
    float width;
    float list;
  } rows[] = {{1000, 309}, {949, 309}, {920, 280}, {800, 260},
              {578, 260},  {400, 180}, {300, 150}, {200, 150}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.width);
    EXPECT_FLOAT_EQ(classic_list_width(r.width), r.list);
    // The panel starts at x = 0, so the list's right edge and its width are the same number here.
    // The next test moves the panel to tell them apart.
    const ClassicTimelineLayout L =
        classic_timeline_layout(ui::ScreenRect{{0, 0}, {r.width, 300}}, 1);
    EXPECT_FLOAT_EQ(L.list_right, r.list);
  }
}

TEST(ClassicTimelineLayout, RegionsOfATypicalPanel) {
  // The origin (10, 20) catches a layout that forgets the panel's offset. The list is 309 wide and
  // so ends at 319; the header's 36 points end at 56; 56 + 32.8 = 88.8 snaps to 89. The grid
  // begins beside the strip rather than under it, and stops 8 points short of the panel at the
  // right (1002) and at the bottom (312).
  const ClassicTimelineLayout L = classic_timeline_layout(ui::ScreenRect{{10, 20}, {1010, 320}}, 1);
  EXPECT_EQ(L.header, (ui::ScreenRect{{10, 20}, {1010, 56}}));
  EXPECT_EQ(L.strip, (ui::ScreenRect{{10, 56}, {319, 89}})) << "32.8 points snapped to the pixel";
  EXPECT_EQ(L.list, (ui::ScreenRect{{10, 89}, {319, 312}}));
  EXPECT_EQ(L.grid, (ui::ScreenRect{{319, 56}, {1002, 312}}));
  EXPECT_TRUE(L.has_strip);
  EXPECT_TRUE(L.has_grid);
}

TEST(ClassicTimelineLayout, ShortOrNarrowPanelsLeaveOutTheStripOrTheGrid) {
  // The 36 points are used up by the header alone, so nothing is left for the strip or the grid.
  const ClassicTimelineLayout flat = classic_timeline_layout(ui::ScreenRect{{0, 0}, {1000, 36}}, 1);
  EXPECT_FALSE(flat.has_strip);
  EXPECT_FALSE(flat.has_grid);
  const ClassicTimelineLayout low = classic_timeline_layout(ui::ScreenRect{{0, 0}, {1000, 60}}, 1);
  EXPECT_TRUE(low.has_strip);
  EXPECT_FALSE(low.has_grid) << "24 points below the header";
  // The list keeps its minimum of 150 points and 8 more are kept free at the right, so 160 - 150 -
  // 8 leaves 2 for the grid.
  const ClassicTimelineLayout narrow =
      classic_timeline_layout(ui::ScreenRect{{0, 0}, {160, 300}}, 1);
  EXPECT_FALSE(narrow.has_grid) << "the grid would be 2 points wide";
}

// The toolbar takes a second header row once it would end past the header's inset right end,
// and the rest of the panel starts below that row.
TEST(ClassicTimelineLayout, ANarrowHeaderGivesTheToolbarARowOfItsOwn) {
  // The 889 and 888 rows pin the exact switch: 260 + 165 + 460 + 4 = 889 still fits on one row,
  // and a point less does not. At 1130 the list is 309 wide, and 309 + 629 = 938 fits easily.
  const struct {
    const char* name;
    float width;
    int rows;
  } rows[] = {
      {"the default window's timeline", 1130, 1},
      {"just wide enough: a 260-point layer column + 165 + 460 + 4", 889, 1},
      {"a point narrower", 888, 2},
      {"the smallest window's timeline", 492, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const ClassicTimelineLayout L =
        classic_timeline_layout(ui::ScreenRect{{0, 10}, {r.width, 310}}, 1);
    EXPECT_EQ(classic_header_rows(r.width, L.list_right), r.rows);
    // With the panel's top at y = 10, one row puts the strip and the grid at 46 and two rows put
    // them at 82. Both must follow the header's real height, or a second row would cover them.
    EXPECT_FLOAT_EQ(L.header.height(), 36.0f * static_cast<float>(r.rows));
    EXPECT_FLOAT_EQ(L.strip.min.y, L.header.max.y);
    EXPECT_FLOAT_EQ(L.grid.min.y, L.header.max.y);
  }
}

TEST(ClassicTimelineLayout, RowHeightsAndFrameWidths) {
  EXPECT_EQ(classic_row_height(prefs::LayerHeight::Short), 19);
  EXPECT_EQ(classic_row_height(prefs::LayerHeight::Medium), 24);
  EXPECT_EQ(classic_row_height(prefs::LayerHeight::Tall), 32);
  // Without a stored width the default 39 applies. A stored width is clamped rather than refused:
  // 100 and 80 both become 54, and 2 becomes 6.
  EXPECT_EQ(classic_frame_width(std::nullopt), 39);
  EXPECT_EQ(classic_frame_width(100.0f), 54);
  EXPECT_EQ(classic_frame_width(2.0f), 6);
  EXPECT_EQ(classic_frame_width(80.0f), 54);
}

// Spot checks from both themes, enough to notice swapped themes or shifted entries, not a
// comparison of the whole palette.
TEST(ClassicTimelinePalette, FortyFiveColoursPerTheme) {
  const ClassicTimelinePalette& dark = classic_timeline_palette(true);
  const ClassicTimelinePalette& light = classic_timeline_palette(false);
  EXPECT_EQ(dark.grid_empty, ui::Color::from_rgb(0x32, 0x32, 0x32));
  EXPECT_EQ(light.grid_empty, ui::Color::from_rgb(0xec, 0xec, 0xec));
  EXPECT_EQ(dark.list_row_current, ui::Color::from_rgb(0x35, 0x5e, 0x8c));
  // Translucent entries are given premultiplied: the colour channels already include the alpha and
  // so cannot exceed it (0x96 against 0xa6). Passing straight colour values here would draw too
  // bright.
  EXPECT_EQ(light.playhead_line, ui::Color::from_premultiplied(0x0d, 0x4b, 0x96, 0xa6));
  EXPECT_EQ(dark.audio_selection_fill, ui::Color::from_premultiplied(0x32, 0x4d, 0x73, 0x73));
  EXPECT_EQ(dark.list_drop_line, ui::Color::from_rgb(0x2f, 0x8f, 0xff));
  EXPECT_EQ(light.label_text_tween, ui::Color::from_rgb(0x14, 0x14, 0x14));
}

// Rows

TEST(ClassicTimelineRows, SingleLayerViewShowsTheCurrentLayerAndPrunesTheSelection) {
  doc::DocSession s(doc_with({classic_layer(1, "A"), classic_layer(2, "B"), classic_layer(3, "C")}),
                    std::nullopt);
  s.active_layer_id = LayerId{2};
  // Rows are indices into the timeline's layer list, not layer ids, so the layer with id 2 appears
  // as row 1.
  const ClassicTimelineRows single = classic_timeline_rows(s, {}, true);
  EXPECT_TRUE(single.single_layer);
  EXPECT_EQ(single.rows, (std::vector<std::size_t>{1}));
  const ClassicTimelineRows all = classic_timeline_rows(s, {}, false);
  EXPECT_FALSE(all.single_layer);
  EXPECT_EQ(all.rows, (std::vector<std::size_t>{0, 1, 2}));
  // No layer has id 9. Filtering on it would leave an empty list, so the view falls back to
  // showing the whole timeline although the setting is on.
  s.active_layer_id = LayerId{9};
  EXPECT_FALSE(classic_timeline_rows(s, {}, true).single_layer)
      << "a current layer elsewhere shows every row";

  // Pruning drops the layers that are no longer shown and leaves the frame range 4 to 7 as it was.
  // When no selected layer remains the result is nullopt, not a selection without layers.
  const doc::FrameSelection three{{LayerId{1}, LayerId{2}, LayerId{3}}, 4, 7};
  const auto kept = pruned_frame_selection(three, {LayerId{2}});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->layers, (std::vector<LayerId>{LayerId{2}}));
  EXPECT_EQ(kept->start, 4u);
  EXPECT_EQ(kept->end, 7u);
  EXPECT_FALSE(pruned_frame_selection(doc::FrameSelection{{LayerId{1}}, 0, 1}, {LayerId{2}}));
}

// Column heads

TEST(ClassicColumnHeads, BatchesSetOnePropertyOnEveryNonAudioLayer) {
  // One hidden layer is enough to make "all visible" false, so the Show/Hide head shows everything
  // instead of hiding it. The batch still names layer 1, which is visible already: the heads set
  // the property on each layer they cover, without skipping those that have it.
  auto hidden = classic_layer(2, "B");
  hidden->visible = false;
  const core::LayerList layers{classic_layer(1, "A"), hidden,
                               classic_layer(3, "Sound", LayerKind::Audio)};
  const struct {
    ColumnHead head;
    const char* want;
  } rows[] = {
      {ColumnHead::Outlines,
       "batch 'Show All Layers as Outlines' [set_props 1 outline=1] [set_props 2 outline=1]"},
      {ColumnHead::ShowHide,
       "batch 'Show All Layers' [set_props 1 visible=1] [set_props 2 visible=1]"},
      {ColumnHead::Lock, "batch 'Lock All Layers' [set_props 1 locked=1] [set_props 2 locked=1]"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.want);
    EXPECT_EQ(shape(column_head_batch(layers, core::TimelineRef::root(), r.head)), r.want);
  }
}

// With no other layers to look at, each "all" holds for an empty set, so each head offers the
// opposite action. The batch then has a label but no commands, because the audio layer is left
// out.
TEST(ClassicColumnHeads, OnlyAudioLayersCountAsAllOutlinedVisibleAndLocked) {
  const core::LayerList layers{classic_layer(3, "Sound", LayerKind::Audio)};
  const AllLayersState s = all_layers_state(layers);
  EXPECT_EQ(column_head_action_text(ColumnHead::Outlines, s), "Show All Layers Normally");
  EXPECT_EQ(column_head_action_text(ColumnHead::ShowHide, s), "Hide All Layers");
  EXPECT_EQ(column_head_action_text(ColumnHead::Lock, s), "Unlock All Layers");
  EXPECT_EQ(shape(column_head_batch(layers, core::TimelineRef::root(), ColumnHead::Lock)),
            "batch 'Unlock All Layers'");
}

// The total is the largest of 500, the longest layer plus the frames in view, and the scroll plus
// the frames in view: 600 + 20 = 620, and 900 + 20 = 920 even without layers. Counting the scroll
// keeps the present position inside the rail.
TEST(ClassicTimelineRails, TheFrameRailSpansAtLeastFiveHundredFrames) {
  auto forty = classic_layer(1, "A");
  forty->length = 40;
  EXPECT_EQ(frame_rail_total({forty}, 0, 20), 500);
  forty->length = 600;
  EXPECT_EQ(frame_rail_total({forty}, 0, 20), 620);
  EXPECT_EQ(frame_rail_total({}, 900, 20), 920);
}

// Grid input

TEST(ClassicGridInput, TheLastRowCanAlwaysBeScrolledIntoFullView) {
  // The limit is the number of rows that do not fit, counted in whole rows, times the row height.
  // 167 / 24 holds 6 rows, so 8 rows give 2 × 24 = 48. Plain content minus room would give 192 -
  // 167 = 25, which starts drawing at row 1 and leaves 7 rows of 168 points in 167, cutting the
  // last one off by a point.
  const struct {
    const char* name;
    std::size_t rows;
    float row_height;
    float room;
    float limit;
  } table[] = {
      {"one point of the last row would show", 8, 24, 167, 48},
      {"a row and a point hidden", 10, 24, 167, 96},
      {"hidden rows fill whole rows", 10, 24, 192, 48},
      {"short rows, a part of one hidden", 12, 19, 200, 38},
      {"all rows fit", 2, 24, 167, 0},
      {"no rows", 0, 32, 100, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const float limit = classic_row_scroll_limit(row.rows, row.row_height, row.room);
    EXPECT_FLOAT_EQ(limit, row.limit);
    // At the limit the rows drawn from floor(limit / h) end inside the room.
    const float first = std::floor(limit / row.row_height);
    // The small slack absorbs floating-point rounding where the rows fill the room exactly, as 8 ×
    // 24 = 192 does.
    EXPECT_LE((static_cast<float>(row.rows) - first) * row.row_height, row.room + 1e-3f);
  }
}

TEST(ClassicGridInput, ZoomKeepsTheLimitsAndTheWheelScrolls) {
  // 54 × 1.2 and 6 × 0.5 run past the ends and come back as the limit itself. The factor 1.00005
  // is too close to 1 to count as a zoom and gives nullopt, so a caller can tell "at the limit"
  // from "nothing happened".
  EXPECT_EQ(zoomed_frame_width(54, 1.2f), 54);
  EXPECT_EQ(zoomed_frame_width(6, 0.5f), 6);
  EXPECT_FALSE(zoomed_frame_width(39, 1.00005f));
  // A positive wheel delta moves back towards the start: 48 - 24 = 24 points. The horizontal
  // position is untouched without Shift.
  const GridScroll plain = wheel_scrolled({10, 48}, {0, 24}, false, false, 20, 10, 24, 33, 200);
  EXPECT_FLOAT_EQ(plain.frames, 10);
  EXPECT_FLOAT_EQ(plain.points, 24);
  // Vertical wheel points are turned into frames by the frame width: 40 / 20 = 2 frames, so 10
  // becomes 8 while the row scroll stays at 48.
  const GridScroll shifted = wheel_scrolled({10, 48}, {0, 40}, true, false, 20, 10, 24, 33, 200);
  EXPECT_FLOAT_EQ(shifted.frames, 8) << "Shift turns the wheel horizontal";
  EXPECT_FLOAT_EQ(shifted.points, 48);
  // The 33 points come off the height of 200, leaving 167 for rows. Six rows of 24 fit, so four of
  // the ten stay hidden and the scroll stops at 4 × 24 = 96 however large the delta is.
  EXPECT_FLOAT_EQ(wheel_scrolled({0, 0}, {0, -500}, false, false, 20, 10, 24, 33, 200).points, 96)
      << "rows start at whole rows: the scroll stops at the whole row that shows the last in full";
  // The kept 30 is not a multiple of the row height, so this also shows that the value is passed
  // through without being rounded or clamped. Turning Single Layer View off then finds the old
  // position again.
  EXPECT_FLOAT_EQ(wheel_scrolled({0, 30}, {0, -50}, false, true, 20, 10, 24, 33, 200).points, 30)
      << "single layer view keeps the vertical scroll";
  EXPECT_FLOAT_EQ(wheel_scrolled({0, 0}, {0, -50}, false, false, 20, 2, 24, 33, 200).points, 0)
      << "rows shorter than the grid";
}

TEST(ClassicGridInput, PlaybackKeepsTheCurrentFrameInView) {
  // 800 points at 20 each show 40 frames. Frame 100 lies outside, so the view jumps to 99, one
  // frame before it; frame 10 is already in view from 0 and nothing moves. The same rule applies
  // backwards (50 to 9), and frame 0 stops at 0 instead of -1.
  EXPECT_FLOAT_EQ(followed_scroll(0, 100, 40 * 20, 20), 99);
  EXPECT_FLOAT_EQ(followed_scroll(0, 10, 40 * 20, 20), 0);
  EXPECT_FLOAT_EQ(followed_scroll(50, 10, 800, 20), 9);
  EXPECT_FLOAT_EQ(followed_scroll(5, 0, 800, 20), 0);
}

TEST(ClassicGridRuler, SecondsLabelsStartAtOneSecond) {
  // At 39 points a frame one second is wide enough for a label of its own, so the labels go up by
  // one. Nothing is written at zero seconds.
  const auto labels = seconds_labels(core::Fps{24, 1}, 39, 0, 60);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[0].seconds, 1u);
  EXPECT_EQ(labels[0].frame_number, 24u);
  EXPECT_EQ(labels[1].seconds, 2u);
  EXPECT_TRUE(seconds_labels(core::Fps{1, 2}, 39, 0, 60).empty()) << "below one frame per second";
  // A second is 24 × 0.5 = 12 points wide here. Steps of 1 and 2 seconds give 12 and 24 points,
  // too tight for the 30 a label needs, and the next step used is 5 seconds with 60 points.
  const auto narrow = seconds_labels(core::Fps{24, 1}, 0.5f, 0, 1000);
  ASSERT_FALSE(narrow.empty());
  EXPECT_EQ(narrow[0].seconds, 5u) << "24 × 0.5 × 5 ≥ 30";
}

TEST(ClassicOnionMarkers, DragsCountFramesTheCurrentFrameCanShow) {
  // The last two arguments are the present counts before and after. Dragging to -40 asks for 43
  // frames and is capped at 10. With 5 already set, 10 would show nothing new, as just three
  // frames exist before frame 3, so the drag reports no change.
  EXPECT_EQ(onion_marker_value(true, 3, -40, 1, 2), 10u);
  EXPECT_FALSE(onion_marker_value(true, 3, -40, 5, 2))
      << "both show the three frames before frame 3";
  // The after marker sits behind the last frame shown, so the current frame's own cell is taken
  // off: 19 - 3 - 1 = 15, capped at 10, and 6 - 3 - 1 = 2, which equals the present count and
  // gives nullopt.
  EXPECT_EQ(onion_marker_value(false, 3, 19, 1, 2), 10u);
  EXPECT_FALSE(onion_marker_value(false, 3, 6, 1, 2)) << "still two frames after";
}

TEST(ClassicCenterFrame, TheCurrentFrameGoesToTheMiddleNeverBelowZero) {
  EXPECT_FLOAT_EQ(doc::centred_frame_scroll(std::nullopt, 10), 10)
      << "at the left edge without a grid";
  // The grid spans 400 points, so 20 frames are in view. The middle of frame 30's cell is 30.5,
  // and half a view less gives 20.5. For frame 0 the same sum is -9.5 and is raised to 0.
  doc::TimelineGeometry g;
  g.min_x = 100;
  g.max_x = 500;
  g.frame_width = 20;  // 20 frames in view
  EXPECT_FLOAT_EQ(doc::centred_frame_scroll(g, 30), 20.5f);
  EXPECT_FLOAT_EQ(doc::centred_frame_scroll(g, 0), 0);
}

// Menus

TEST(ClassicLayerMenu, EntriesTheirStatesAndRefusals) {
  // One timeline covers the cases: a mask, a layer inside it, a camera that can be neither guide
  // nor mask and may exist once, and an ordinary layer.
  auto mask = classic_layer(1, "Mask");
  mask->role = LayerRole::Mask;
  auto inner = classic_layer(2, "Inner");
  inner->parent = LayerId{1};
  const core::LayerList layers{mask, inner, classic_layer(3, "Cam", LayerKind::Camera),
                               classic_layer(4, "Art")};
  // An entry can be left out (present is false), shown but disabled with a reason (refusal is
  // set), or enabled (refusal is nullopt). The row is the layer right-clicked; an empty selection
  // makes that layer the single target.
  const struct {
    const char* name;
    core::LayerId row;
    std::vector<LayerId> selected;
    const char* entry;
    bool present;
    std::optional<std::string> refusal;
    bool checked;
  } rows[] = {
      {"masked layer, Guide",
       LayerId{2},
       {},
       "Guide",
       true,
       "'Inner' is masked by 'Mask'; remove it from the mask first.",
       false},
      {"masked layer, Mask",
       LayerId{2},
       {},
       "Mask",
       true,
       "'Inner' is masked by 'Mask'; remove it from the mask first.",
       false},
      {"masked layer, leave", LayerId{2}, {}, "Remove from Mask 'Mask'", true, std::nullopt, false},
      {"camera, Guide",
       LayerId{3},
       {},
       "Guide",
       true,
       "Only drawing and paint layers can be guides or masks.",
       false},
      {"camera, duplicate",
       LayerId{3},
       {},
       "Duplicate Layers",
       true,
       "This document already has a camera layer.",
       false},
      {"camera among targets",
       LayerId{4},
       {LayerId{3}, LayerId{4}},
       "Duplicate Layers",
       true,
       "This document already has a camera layer.",
       false},
      {"unlocked mask", LayerId{1}, {}, "Show Masking", true, std::nullopt, false},
      {"mask checked", LayerId{1}, {}, "Mask", true, std::nullopt, true},
      {"not a mask",
       LayerId{4},
       {},
       "Show Masking",
       true,
       "Only for mask layers: locks the mask and its layers so the masking shows.",
       false},
      {"not a folder",
       LayerId{4},
       {},
       "Expand Folders",
       true,
       "Right-click a folder to expand or collapse it.",
       false},
      {"no folders",
       LayerId{4},
       {},
       "Collapse All Folders",
       true,
       "This timeline has no folders.",
       false},
      {"outside a mask", LayerId{4}, {}, "Remove from Mask 'Mask'", false, std::nullopt, false},
      {"always", LayerId{4}, {}, "Properties\u2026", true, std::nullopt, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const core::Layer* l = doc::layer_by_id(layers, r.row);
    // The menu is built from two parts: what holds for the right-clicked layer itself, and what
    // depends on the timeline and the targets. This is why "camera among targets" refuses
    // Duplicate Layers although the row is an ordinary layer.
    const auto items =
        layer_menu_items(layer_menu_row(layers, *l),
                         layer_menu_context(layers, core::TimelineRef::root(), r.row, r.selected));
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const LayerMenuItem& i) { return i.label == r.entry; });
    ASSERT_EQ(it != items.end(), r.present);
    // An absent entry leaves the iterator at the end, so the checks below must not read through
    // it.
    if (!r.present) continue;
    EXPECT_EQ(it->refusal, r.refusal);
    EXPECT_EQ(it->checked, r.checked);
  }
}

TEST(ClassicLayerMenu, TheOrderOfItsEntries) {
  const core::LayerList layers{classic_layer(1, "A"), classic_layer(2, "B")};
  std::vector<std::string> labels;
  for (const LayerMenuItem& i :
       layer_menu_items(layer_menu_row(layers, *layers[0]),
                        layer_menu_context(layers, core::TimelineRef::root(), LayerId{1}, {}))) {
    // A separator is an item with an empty label. The dash makes it visible, so the list below
    // pins the grouping as well as the order. Neither layer is masked, hence no "Remove from Mask"
    // entry.
    labels.push_back(i.label.empty() ? "—" : i.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Show And Unlock All",
                                              "Lock Others",
                                              "Hide Others",
                                              "—",
                                              "Insert Layer",
                                              "Delete Layers",
                                              "—",
                                              "Duplicate Layers",
                                              "—",
                                              "Guide",
                                              "Mask",
                                              "Show Masking",
                                              "—",
                                              "Insert Folder",
                                              "Expand Folders",
                                              "Collapse Folders",
                                              "—",
                                              "Expand All Folders",
                                              "Collapse All Folders",
                                              "—",
                                              "Rename",
                                              "Properties\u2026"}));
}

TEST(ClassicLayerMenu, TargetsAreTheSelectionOnlyWhenTheRowIsInIt) {
  const core::LayerList layers{classic_layer(1, "A"), classic_layer(2, "B"), classic_layer(3, "C")};
  const std::vector<LayerId> three{LayerId{1}, LayerId{2}, LayerId{3}};
  // A right click inside the selection acts on the whole selection. Outside it, as with row 2
  // against layers 1 and 3, it acts on that row alone, so a stray selection is not deleted or
  // duplicated by surprise.
  EXPECT_EQ(layer_menu_context(layers, {}, LayerId{2}, three).targets, three);
  EXPECT_EQ(layer_menu_context(layers, {}, LayerId{2}, {LayerId{1}, LayerId{3}}).targets,
            (std::vector<LayerId>{LayerId{2}}));
  EXPECT_EQ(layer_menu_context(layers, {}, LayerId{2}, {LayerId{2}}).targets,
            (std::vector<LayerId>{LayerId{2}}));
  // The rule looks at what would remain: the one target is the timeline's sole layer.
  EXPECT_EQ(layer_menu_context({classic_layer(1, "A")}, {}, LayerId{1}, {}).delete_refusal,
            std::optional<std::string>("A timeline must keep at least one layer."));
}

TEST(ClassicFramesMenu, TweenEntriesFollowTheTweenAtTheCurrentFrame) {
  auto l = classic_layer(1, "A");
  // A default-built tween is a classic one; the shape tween further down has to name its kind.
  core::shared_mut(l->keys.mut().at(0)).tween = core::Tween{};
  doc::DocSession s(doc_with({l, classic_layer(2, "B")}), std::nullopt);
  // The lambda holds the session by reference and reads it anew at each call, so later changes to
  // the selection, and the swap below, show in its result.
  const auto labels = [&] {
    std::vector<std::string> out;
    // The label is set when the entry differs from the action's usual text; otherwise the
    // command's own label is used.
    for (const auto& [action, label] : frames_menu_tween_items(s))
      out.push_back(label ? *label : actions::command_label(action));
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Create Classic Tween", "Create Shape Tween"}))
      << "no selection";
  s.frame_selection = doc::FrameSelection{{LayerId{1}}, 0, 1};
  EXPECT_EQ(labels(), (std::vector<std::string>{"Remove Classic Tween", "Create Shape Tween"}));
  auto shaped = classic_layer(1, "A");
  core::shared_mut(shaped->keys.mut().at(0)).tween = core::Tween{core::TweenKind::Shape, {}, {}};
  doc::DocSession t(doc_with({shaped, classic_layer(2, "B")}), std::nullopt);
  t.frame_selection = s.frame_selection;
  // After the swap the captured session holds the shape-tween document along with the selection
  // copied to it just before. Without that copy the menu would fall back to the two Create
  // entries.
  std::swap(s, t);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Create Classic Tween", "Remove Shape Tween"}));
  // Layer 2 has no tween, so both entries offer Create again: the answer follows the selected
  // layer, not the document.
  s.frame_selection = doc::FrameSelection{{LayerId{2}}, 0, 1};
  EXPECT_EQ(labels(), (std::vector<std::string>{"Create Classic Tween", "Create Shape Tween"}));
}

TEST(ClassicLayerHeight, ScrollKeepsTheSameRows) {
  // The scroll is converted through rows: 48 / 24 = 2 rows, and 2 × 32 = 64. From there 64 / 32 =
  // 2 rows again, and 2 × 19 = 38.
  EXPECT_FLOAT_EQ(rescaled_row_scroll(48, prefs::LayerHeight::Medium, prefs::LayerHeight::Tall),
                  64);
  EXPECT_FLOAT_EQ(rescaled_row_scroll(64, prefs::LayerHeight::Tall, prefs::LayerHeight::Short), 38);
}

// Layer actions

TEST(ClassicLayerActions, HideLockAndShowOthers) {
  // The folder holds Art, and Art holds Inside, so Art has both an ancestor and a descendant. The
  // hidden folder and the locked layer are already in a changed state, which shows which commands
  // are skipped as needless.
  auto folder = classic_layer(1, "Folder", LayerKind::Folder);
  folder->visible = false;
  auto art = classic_layer(2, "Art");
  art->parent = LayerId{1};
  auto inside = classic_layer(5, "Inside");
  inside->parent = LayerId{2};
  auto locked = classic_layer(3, "Locked");
  locked->locked = true;
  const core::LayerList layers{folder,
                               art,
                               inside,
                               locked,
                               classic_layer(4, "Sound", LayerKind::Audio),
                               classic_layer(6, "Other")};
  const auto text = [&](LayerId l, OthersMode mode) {
    const auto c = set_others_batch(layers, {}, l, mode);
    return c ? shape(*c) : std::string("none");
  };
  // For Art to be seen its hidden folder has to be shown as well, so the batch makes layer 1
  // visible. Art's own child 5 and the audio layer 4 are left alone, and the others, 3 and 6, are
  // hidden.
  EXPECT_EQ(
      text(LayerId{2}, OthersMode::HideOthers),
      "batch 'Hide Others' [set_props 1 visible=1] [set_props 3 visible=0] [set_props 6 visible=0]");
  // Layer 3 is locked already and gets no command. The folder above Art and the layer inside it
  // are not "others", which leaves layer 6.
  EXPECT_EQ(text(LayerId{2}, OthersMode::LockOthers), "batch 'Lock Others' [set_props 6 locked=1]");
  EXPECT_EQ(text(LayerId{2}, OthersMode::ShowAndUnlockAll),
            "batch 'Show And Unlock All' [set_props 1 visible=1] [set_props 3 locked=0]");
  // This mode covers the whole timeline, so the row it was started from makes no difference.
  EXPECT_EQ(text(LayerId{6}, OthersMode::ShowAndUnlockAll),
            text(LayerId{2}, OthersMode::ShowAndUnlockAll));
  const core::LayerList plain{classic_layer(1, "A"), classic_layer(2, "B")};
  // With nothing to change there is no batch, rather than an empty one, so callers have to handle
  // nullopt.
  EXPECT_EQ(set_others_batch(plain, {}, LayerId{1}, OthersMode::ShowAndUnlockAll), std::nullopt);
}

TEST(ClassicLayerActions, BatchLabelsByCount) {
  EXPECT_EQ(shape(delete_layers_batch({LayerId{1}}, {})), "batch 'Delete Layer' [delete 1]");
  EXPECT_EQ(shape(delete_layers_batch({LayerId{1}, LayerId{2}}, {})),
            "batch 'Delete Layers' [delete 1] [delete 2]");
  EXPECT_EQ(shape(duplicate_layers_batch({LayerId{1}}, {})),
            "batch 'Duplicate Layer' [duplicate 1]");
  auto mask = classic_layer(1, "M");
  mask->role = LayerRole::Mask;
  mask->locked = true;
  auto inner = classic_layer(2, "I");
  inner->parent = LayerId{1};
  inner->locked = true;
  // Both layers are locked already and still get a command: this batch does not skip layers that
  // need no change. Layer 3 lies outside the mask and is left out.
  EXPECT_EQ(shape(mask_locked_batch({mask, inner, classic_layer(3, "O")}, {}, LayerId{1}, true)),
            "batch 'Show Masking' [set_props 1 locked=1] [set_props 2 locked=1]");
  // The first 19 characters are exactly the batch prefix with its quoted label, so this compares
  // the label and leaves the members open.
  EXPECT_EQ(shape(mask_locked_batch({mask, inner}, {}, LayerId{1}, false)).substr(0, 19),
            "batch 'Unlock Mask'");
}

TEST(ClassicLayerActions, KindLabels) {
  using classic::layer_kind_label;
  // The order of precedence matters: audio, camera and folder win over a mask's name and over the
  // role, and "Masked by" wins over the layer's own kind. An audio layer given the mask name "M"
  // therefore still reads "Audio".
  EXPECT_EQ(layer_kind_label(LayerKind::Audio, LayerRole::Normal, "M"), "Audio");
  EXPECT_EQ(layer_kind_label(LayerKind::Camera, LayerRole::Normal, std::nullopt), "Camera");
  EXPECT_EQ(layer_kind_label(LayerKind::Folder, LayerRole::Mask, std::nullopt), "Folder");
  EXPECT_EQ(layer_kind_label(LayerKind::Raster, LayerRole::Normal, "M"), "Masked by 'M'");
  EXPECT_EQ(layer_kind_label(LayerKind::Raster, LayerRole::Normal, std::nullopt), "Paint layer");
  EXPECT_EQ(layer_kind_label(LayerKind::Normal, LayerRole::Guide, std::nullopt), "Guide");
}

// Mask conversion

TEST(MaskAndLock, TheRoleChangeThenTheLocksOfTheMaskAndWhatItMasks) {
  // The list is worked out while layer 2 has no parent yet, but it already names the layer the
  // role change will put under the mask. The role comes first and the locks after it.
  const core::Document doc = doc_with({classic_layer(1, "Top"), classic_layer(2, "Below")});
  const auto list = doc::mask_and_lock_commands(doc, {}, LayerId{1});
  EXPECT_EQ(shapes(list), (std::vector<std::string>{"set_role 1 1", "set_props 1 locked=1",
                                                    "set_props 2 locked=1"}));
  // Applying the list to a copy checks that the layer locked above is really the one the document
  // puts under the mask, and that the commands are accepted in this order.
  core::Document copy = doc;
  EXPECT_TRUE(copy.apply(core::Command::Batch{"Mask Layer", list}));
  EXPECT_EQ(copy.root.layers[1]->parent, LayerId{1})
      << "the copy's answer is the document's own rule";
}

TEST(MaskAndLock, LockedLayersGetNoLockAndARefusedChangeLocksOnlyTheLayer) {
  core::Document doc = doc_with({classic_layer(1, "Top"), classic_layer(2, "Below")});
  core::shared_layer_mut(doc.root.layers[0]).locked = true;
  core::shared_layer_mut(doc.root.layers[1]).locked = true;
  EXPECT_EQ(shapes(doc::mask_and_lock_commands(doc, {}, LayerId{1})),
            (std::vector<std::string>{"set_role 1 1"}));
  // A folder cannot become a mask, so no layer would be masked and layer 2 gets no lock. The role
  // command stays in the list all the same, so applying it is where the refusal shows.
  const core::Document folder =
      doc_with({classic_layer(1, "F", LayerKind::Folder), classic_layer(2, "Below")});
  EXPECT_EQ(shapes(doc::mask_and_lock_commands(folder, {}, LayerId{1})),
            (std::vector<std::string>{"set_role 1 1", "set_props 1 locked=1"}));
}

// Layer Properties

struct LayerPropsCase : ::testing::Test {
  core::Document doc = doc_with({classic_layer(1, "Top"), classic_layer(2, "Below")});
  // Built from the member above, so the two must stay in this order: members are initialised as
  // they are declared.
  doc::DocSession session{doc, std::nullopt};
  // Looks the layer up at each call because tests replace the session. A reference kept from
  // before such a replacement must not be used afterwards.
  const core::Layer& top() const { return *session.current_timeline()[0]; }
  // Top becomes a mask (masking nothing yet), opened afresh.
  void top_is_a_mask() {
    core::Document masked = doc_with({classic_layer(1, "Top"), classic_layer(2, "Below")});
    // The role is written straight into the layer, not sent as a command, so Below gets no parent
    // and neither layer is locked.
    core::shared_layer_mut(masked.root.layers[0]).role = LayerRole::Mask;
    session = doc::DocSession(masked, std::nullopt);
  }
  LayerPropsState state() const { return layer_props_state(session, top(), 7); }
  // Puts the three outcomes of OK into one string: a refusal with its text, "nothing" when no
  // field differs from the layer, or the batch. It compares against the session's present document
  // and layer, not those from when the state was made.
  std::string ok_shape(const LayerPropsState& s) const {
    const LayerPropsOk ok = layer_properties_ok(session.history.document(), s, top());
    if (ok.refusal) return "refused: " + *ok.refusal;
    return ok.batch ? shape(*ok.batch) : std::string("nothing");
  }
};

TEST_F(LayerPropsCase, TheBatchShapes) {
  LayerPropsState s = state();
  EXPECT_EQ(ok_shape(s), "nothing");
  // The name is trimmed before it is compared, so blanks alone are no change, and a real rename
  // sends the trimmed 'Sky'.
  s.name = "  Top  ";
  EXPECT_EQ(ok_shape(s), "nothing") << "the name with blanks around it";
  s.name = "  Sky ";
  EXPECT_EQ(ok_shape(s), "batch 'Layer Properties' [rename 1 'Sky']");
  // A fresh state drops the edits of the case before; otherwise the rename would appear in this
  // batch too.
  s = state();
  s.color = core::Rgba8{9, 9, 9, 255};
  EXPECT_EQ(ok_shape(s), "batch 'Layer Properties' [set_props 1 color]");
  s = state();
  s.visible = false;
  classic::layer_props_choose_role(s, LayerRole::Mask);
  EXPECT_TRUE(s.locked);
  EXPECT_TRUE(s.auto_locked);
  // The changed properties come first, then the role, then the locks of the mask conversion. Layer
  // 1 is locked twice because the conversion looks at the document, where it is still unlocked;
  // the second command repeats the same value.
  EXPECT_EQ(
      ok_shape(s),
      "batch 'Layer Properties' [set_props 1 visible=0 locked=1] [set_role 1 1] [set_props 1 locked=1] "
      "[set_props 2 locked=1]");
  // Unticking Lock by hand drops the conversion's locks as well, so neither the mask nor the layer
  // below it is locked, while the role change still goes out.
  classic::layer_props_set_lock(s, false);
  EXPECT_EQ(ok_shape(s), "batch 'Layer Properties' [set_props 1 visible=0] [set_role 1 1]");
  // An empty name after trimming refuses the whole OK: the pending visibility and role changes are
  // not sent either.
  s.name = " \t ";
  EXPECT_EQ(ok_shape(s), "refused: Layer Properties: the layer name cannot be empty.");
}

TEST_F(LayerPropsCase, ChoosingAnotherTypeGivesBackTheLock) {
  LayerPropsState s = state();
  classic::layer_props_choose_role(s, LayerRole::Mask);
  classic::layer_props_choose_role(s, LayerRole::Guide);
  EXPECT_FALSE(s.locked);
  EXPECT_FALSE(s.auto_locked);
  // The detour over Mask leaves no trace: Lock is back at the layer's own value, so the role is
  // the one difference left.
  EXPECT_EQ(ok_shape(s), "batch 'Layer Properties' [set_role 1 2]");
  classic::layer_props_choose_role(s, LayerRole::Mask);
  EXPECT_TRUE(s.locked);
  classic::layer_props_choose_role(s, LayerRole::Normal);
  EXPECT_FALSE(s.locked) << "Normal again unticks the automatic Lock";
}

// The layer list can lock the layer while the window shows: a type other than Mask then gives
// back the layer's lock as it is now, not as it was when the window opened.
TEST_F(LayerPropsCase, AnotherTypeGivesBackTheLayersPresentLock) {
  LayerPropsState s = state();  // opened on the unlocked layer
  core::Document locked = session.history.document();
  // The lock is set on a copy that then replaces the session's document, while the window state
  // keeps what it was opened with. The follow call below is what tells it of the change.
  core::shared_layer_mut(locked.root.layers[0]).locked = true;
  session = doc::DocSession(locked, std::nullopt);
  layer_props_follow_layer(s, session.current_timeline(), top());
  EXPECT_FALSE(s.locked) << "the window keeps the user's own Lock";
  classic::layer_props_choose_role(s, LayerRole::Mask);
  EXPECT_TRUE(s.auto_locked);
  classic::layer_props_choose_role(s, LayerRole::Normal);
  EXPECT_TRUE(s.locked) << "the layer is locked now";
  // Lock now equals the layer's own and the role is Normal as before, so OK has nothing to send.
  // Restoring the lock from when the window opened would have unlocked the layer.
  EXPECT_EQ(ok_shape(s), "nothing");
}

TEST_F(LayerPropsCase, ALockTakenByHandStaysWhateverTheType) {
  LayerPropsState s = state();
  classic::layer_props_choose_role(s, LayerRole::Mask);
  // Setting Lock by hand also ends the automatic tick, so a later change of type no longer
  // restores the layer's lock.
  classic::layer_props_set_lock(s, false);
  classic::layer_props_choose_role(s, LayerRole::Guide);
  EXPECT_FALSE(s.locked) << "unticked by hand, then Guide";
  classic::layer_props_set_lock(s, true);
  classic::layer_props_choose_role(s, LayerRole::Mask);
  // Mask claims the tick as automatic just when it sets it itself. That is why Normal leaves Lock
  // on below, although the layer in the document is unlocked.
  EXPECT_FALSE(s.auto_locked) << "already locked: nothing to tick";
  classic::layer_props_choose_role(s, LayerRole::Normal);
  EXPECT_TRUE(s.locked);
}

TEST_F(LayerPropsCase, TheWindowStateStartsFromTheLayer) {
  core::Document masked = doc_with({classic_layer(1, "Top"), classic_layer(2, "Below")});
  core::shared_layer_mut(masked.root.layers[0]).role = LayerRole::Mask;
  core::shared_layer_mut(masked.root.layers[0]).locked = true;
  core::shared_layer_mut(masked.root.layers[1]).parent = LayerId{1};
  session = doc::DocSession(masked, std::nullopt);
  const LayerPropsState s = state();
  EXPECT_EQ(s.name, "Top");
  // The 7 is the pass number handed over by state(); the window state keeps it as the pass it was
  // opened in.
  EXPECT_EQ(s.opened_pass, 7u);
  EXPECT_EQ(s.session, session.session_id);
  EXPECT_EQ(s.layer_role, LayerRole::Mask);
  EXPECT_TRUE(s.layer_locked);
  // The lock came with the layer and was not ticked by choosing Mask in this window, so switching
  // the type must not treat it as its own.
  EXPECT_FALSE(s.auto_locked);
  EXPECT_FALSE(s.apply);
  EXPECT_FALSE(s.masked_by);
  // For a masked layer the state holds the name of the mask, resolved from the parent id. The mask
  // itself has none.
  const LayerPropsState below = layer_props_state(session, *session.current_timeline()[1], 7);
  EXPECT_EQ(below.masked_by, std::optional<std::string>("Top"));
}

TEST_F(LayerPropsCase, MaskOnALayerThatWasAMaskLeavesTheLock) {
  top_is_a_mask();
  LayerPropsState s = state();
  // The automatic tick belongs to turning a layer into a mask. This one is a mask in the document
  // already, so going to Guide and back restores its type without touching Lock.
  classic::layer_props_choose_role(s, LayerRole::Guide);
  classic::layer_props_choose_role(s, LayerRole::Mask);
  EXPECT_FALSE(s.locked);
  EXPECT_FALSE(s.auto_locked);
}

TEST_F(LayerPropsCase, AMaskBackToNormalSendsTheRoleAlone) {
  top_is_a_mask();
  LayerPropsState s = state();
  classic::layer_props_choose_role(s, LayerRole::Normal);
  // The layer was not locked, so leaving Mask brings no lock command with it, neither for the
  // layer nor for the one below.
  EXPECT_EQ(ok_shape(s), "batch 'Layer Properties' [set_role 1 0]");
}

TEST(LayerProps, OnlyUnmaskedDrawingAndPaintLayersChooseTheirType) {
  auto mask = classic_layer(1, "M");
  mask->role = LayerRole::Mask;
  auto inner = classic_layer(2, "I");
  inner->parent = LayerId{1};
  const doc::DocSession session(
      doc_with({mask, inner, classic_layer(3, "P", LayerKind::Raster),
                classic_layer(4, "S", LayerKind::Audio), classic_layer(5, "F", LayerKind::Folder),
                classic_layer(6, "C", LayerKind::Camera)}),
      std::nullopt);
  // One answer for each layer above, in the same order, so a layer added there needs its entry
  // here. The mask itself may change its type; the layer inside it may not, although it is a
  // drawing layer.
  const bool expected[] = {true, false, true, false, false, false};
  for (std::size_t i = 0; i < 6; ++i) {
    const core::Layer& l = *session.current_timeline()[i];
    SCOPED_TRACE(l.name);
    EXPECT_EQ(classic::layer_props_role_choosable(layer_props_state(session, l, 0)), expected[i]);
  }
}

// Header texts

TEST(ClassicHeader, FrameRateTextsAndHoverTexts) {
  // The shown text rounds to two decimals (30000 / 1001 becomes 29.97), while the text an edit
  // starts from stays exact: a whole number when the rate is one, otherwise the fraction. Starting
  // from the rounded text would change the rate on a plain confirm.
  EXPECT_EQ(fps_shown_text(core::Fps{24, 1}), "24.00");
  EXPECT_EQ(fps_shown_text(core::Fps{30000, 1001}), "29.97");
  EXPECT_EQ(fps_seed_text(core::Fps{25, 1}), "25");
  EXPECT_EQ(fps_seed_text(core::Fps{24000, 1001}), "24000/1001");
  // The shortcut goes in brackets after the name and a refusal on a line of its own, each left out
  // when it is not given.
  EXPECT_EQ(icon_button_hover("Play", std::string("Enter"), std::nullopt), "Play (Enter)");
  EXPECT_EQ(icon_button_hover("Delete Layer", std::nullopt,
                              std::string("A timeline must keep at least one layer.")),
            "Delete Layer\nA timeline must keep at least one layer.");
  EXPECT_EQ(insert_choice_icon(actions::ActionId::InsertFrame), icons::TimelineIcon::InsertFrame);
  EXPECT_EQ(insert_choice_icon(actions::ActionId::InsertKeyframe),
            icons::TimelineIcon::InsertKeyframe);
  // The colour is written as lower-case hex without its alpha. The window tests find a swatch by
  // this text, so a change of format has to be made there too.
  EXPECT_EQ(swatch_hover_text("Past frames", core::Rgba8{0xd2, 0x78, 0x8c, 255}),
            "Past frames colour #d2788c");
  EXPECT_EQ(swatch_index(core::Rgba8{0x6e, 0x96, 0xe6, 255}), 1u);
  // A colour outside the row has no index, so no swatch is picked as the nearest match.
  EXPECT_FALSE(swatch_index(core::Rgba8{1, 2, 3, 255}));
}

}  // namespace
}  // namespace kinu::app::timeline_classic
