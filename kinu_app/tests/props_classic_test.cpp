// The Classic properties panel without a window: the tab it chooses from what the user does, the
// switch after a press on the stage, the dim tabs, the Object tab's fields, matrices, merge keys
// and colour effect, and the commands its edits make on fixture documents, merged as a drag.
#include "app/app.hpp"
#include "actions/action_lists.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "classic/property_rows.hpp"
#include "panels_classic/props_doc.hpp"
#include "panels_classic/props_rules.hpp"
#include "panels_classic/props_sections.hpp"
#include "panels_classic/props_values.hpp"
#include "doc/stage_clip.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;
using panels_classic::PanelContextSnapshot;
using panels_classic::PendingSwitch;
using panels_classic::PropertiesTab;

// Builds the base state that the tab tests vary. Two calls with the same arguments give the same
// values in the fields set here, so a table row differs from its neighbour only by what it edits.
// Fields not set here, such as the frame selection, the gesture and the context, stay at their
// defaults.
PanelContextSnapshot snapshot(std::vector<std::uint64_t> selected = {},
                              tools::ToolKind tool = tools::ToolKind::Selection) {
  PanelContextSnapshot s;
  s.session_id = "doc-1";
  for (std::uint64_t id : selected) s.selected.push_back(ElementId{id});
  // The revision is fixed, so two snapshots with different selections look like a selection change
  // without a document edit. The row for a freshly drawn shape raises it to 8 to mean the
  // opposite: there the selection came with an edit, and the Tool tab stays.
  s.revision = 7;
  s.tool = tool;
  return s;
}

TEST(ClassicPropertiesTabs, TheChangeRuleTable) {
  // Takes the snapshot by value and returns the edited copy, so `none` and `one` stay unchanged
  // for the rows that reuse them.
  const auto with = [](PanelContextSnapshot s, auto edit) {
    edit(s);
    return s;
  };
  const PanelContextSnapshot none = snapshot();
  const PanelContextSnapshot one = snapshot({10});
  const PanelContextSnapshot frames = with(none, [](auto& s) {
    s.frames = doc::FrameSelection{{LayerId{1}}, 0, 3};
  });
  // `remembered` is the tab kept so far and `last` is the snapshot of the frame before; either may
  // be empty on the first frame. The expected tab follows from comparing `last` with `now`, so a
  // row has to set up both sides of the change it names.
  const struct {
    const char* name;
    std::optional<PropertiesTab> remembered;
    std::optional<PanelContextSnapshot> last;
    PanelContextSnapshot now;
    PropertiesTab shown;
  } rows[] = {
      {"first frame, nothing selected", std::nullopt, std::nullopt, none, PropertiesTab::Doc},
      {"first frame, a selection", std::nullopt, std::nullopt, one, PropertiesTab::Object},
      {"no last frame keeps the remembered tab", PropertiesTab::Frame, std::nullopt, one,
       PropertiesTab::Frame},
      {"another document with a selection", PropertiesTab::Doc, none,
       with(one,
            [](auto& s) {
              // Here both the session id and the document index change. Two rows below change just
              // one of them, so a rule that looks at only one field is not covered by this row
              // alone.
              s.session_id = "doc-2";
              s.document_index = 1;
            }),
       PropertiesTab::Object},
      {"another document without one turns Frame into Doc", PropertiesTab::Frame, one,
       with(none, [](auto& s) { s.session_id = "doc-2"; }), PropertiesTab::Doc},
      {"another document without one keeps Tool", PropertiesTab::Tool, one,
       with(none, [](auto& s) { s.document_index = 1; }), PropertiesTab::Tool},
      {"entering a symbol without a selection turns Object into Doc", PropertiesTab::Object, one,
       with(none, [](auto& s) { s.context = TimelineRef::of(SymbolId{30}); }), PropertiesTab::Doc},
      {"an object press shows Object", PropertiesTab::Frame, one,
       with(one, [](auto& s) { s.gesture = 1; }), PropertiesTab::Object},
      {"a selection changed without an edit shows Object", PropertiesTab::Frame, none, one,
       PropertiesTab::Object},
      {"a new shape selected by its drawing keeps Tool", PropertiesTab::Tool,
       snapshot({}, tools::ToolKind::Rectangle),
       with(snapshot({40}, tools::ToolKind::Rectangle), [](auto& s) { s.revision = 8; }),
       PropertiesTab::Tool},
      {"choosing the Brush shows Tool", PropertiesTab::Object, one,
       with(one, [](auto& s) { s.tool = tools::ToolKind::Brush; }), PropertiesTab::Tool},
      {"choosing the Hand while Tool shows the default", PropertiesTab::Tool,
       snapshot({}, tools::ToolKind::Brush), snapshot({}, tools::ToolKind::Hand),
       PropertiesTab::Doc},
      {"choosing the Hand while Frame keeps Frame", PropertiesTab::Frame,
       snapshot({}, tools::ToolKind::Brush), snapshot({}, tools::ToolKind::Hand),
       PropertiesTab::Frame},
      {"a marquee that replaces the selection shows Doc", PropertiesTab::Tool, none,
       with(none, [](auto& s) { s.gesture = 2; }), PropertiesTab::Doc},
      {"deselecting everything while Object shows Doc", PropertiesTab::Object, one,
       with(none, [](auto& s) { s.revision = 7; }), PropertiesTab::Doc},
      {"clearing the frame selection while Frame shows Doc", PropertiesTab::Frame, frames, none,
       PropertiesTab::Doc},
      {"nothing changed", PropertiesTab::Frame, frames, frames, PropertiesTab::Frame},
  };
  for (const auto& row : rows) {
    // Adds the row's name to a failure message, since the expectation's line is the same for the
    // whole table.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panels_classic::tab_by_change_rule(row.remembered, row.last, row.now), row.shown);
  }
}

TEST(ClassicPropertiesTabs, APressOnTheStageShowsTheDefaultTabFromTheFrameAfterTheRelease) {
  using panels_classic::TabSwitch;
  // Read the first four rows as one click: the press moves Idle to AfterRelease, holding keeps it
  // there, the release makes it Now, and the following frame changes Frame to Object and returns
  // to Idle. The tab therefore stays put while the button is down. A press and release within one
  // frame skips AfterRelease and goes straight to Now, so a quick click is not lost.
  const struct {
    const char* name;
    PropertiesTab tab;
    PendingSwitch pending;
    bool press, down;
    TabSwitch next;
  } rows[] = {
      {"press held",
       PropertiesTab::Frame,
       PendingSwitch::Idle,
       true,
       true,
       {PropertiesTab::Frame, PendingSwitch::AfterRelease}},
      {"still held",
       PropertiesTab::Frame,
       PendingSwitch::AfterRelease,
       false,
       true,
       {PropertiesTab::Frame, PendingSwitch::AfterRelease}},
      {"released",
       PropertiesTab::Frame,
       PendingSwitch::AfterRelease,
       false,
       false,
       {PropertiesTab::Frame, PendingSwitch::Now}},
      {"the frame after",
       PropertiesTab::Frame,
       PendingSwitch::Now,
       false,
       false,
       {PropertiesTab::Object, PendingSwitch::Idle}},
      {"press and release in one frame",
       PropertiesTab::Doc,
       PendingSwitch::Idle,
       true,
       false,
       {PropertiesTab::Doc, PendingSwitch::Now}},
      {"nothing pending",
       PropertiesTab::Tool,
       PendingSwitch::Idle,
       false,
       false,
       {PropertiesTab::Tool, PendingSwitch::Idle}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Object is passed as the default tab because no row starts on it, so a switch that comes too
    // early or not at all shows up in the result.
    EXPECT_EQ(panels_classic::pending_switch(row.tab, row.pending, PropertiesTab::Object, row.press,
                                             row.down),
              row.next);
  }
}

TEST(ClassicPropertiesTabs, DimTabsAndTheGestureByte) {
  // With no element, no frame range and the Selection tool, three tabs are dim and the last one is
  // not. The brush snapshot below adds a selected element, a frame selection and the Brush, and
  // then none is dim.
  EXPECT_EQ(panels_classic::dimmed_tabs(snapshot()),
            (std::array<bool, 4>{true, true, true, false}));
  PanelContextSnapshot brush = snapshot({3}, tools::ToolKind::Brush);
  brush.frames = doc::FrameSelection{{LayerId{1}}, 2, 4};
  EXPECT_EQ(panels_classic::dimmed_tabs(brush), (std::array<bool, 4>{false, false, false, false}));
  // These bytes are the `gesture` values that the change rule table uses: 2 for a marquee that
  // replaces the selection and 1 for a press on an object. An adding marquee gives 0, the same as
  // Idle, so it does not count as a gesture that switches the tab.
  EXPECT_EQ(panels_classic::gesture_byte(tools::gesture::Marquee{{}, {}, false}), 2);
  EXPECT_EQ(panels_classic::gesture_byte(tools::gesture::Marquee{{}, {}, true}), 0)
      << "a marquee that adds";
  EXPECT_EQ(panels_classic::gesture_byte(tools::gesture::NodeEdit{}), 1);
  EXPECT_EQ(panels_classic::gesture_byte(tools::gesture::Idle{}), 0);
}

TEST(ClassicPropertiesTabs, ToolHints) {
  EXPECT_EQ(
      panels_classic::tool_hint(tools::ToolKind::Brush, false, true, prefs::EraserMode::Normal),
      "Color: the Fill color in the tool palette.");
  // The first flag stands for a paint layer. With it the Brush loses its colour hint, and below it
  // takes precedence over the eraser's Lines mode, whose hint about lines and fills would not fit
  // pixels.
  EXPECT_EQ(
      panels_classic::tool_hint(tools::ToolKind::Brush, true, true, prefs::EraserMode::Normal), "");
  EXPECT_EQ(
      panels_classic::tool_hint(tools::ToolKind::Eraser, false, true, prefs::EraserMode::Lines),
      "Removes only lines under it; fills stay.");
  EXPECT_EQ(
      panels_classic::tool_hint(tools::ToolKind::Eraser, true, true, prefs::EraserMode::Lines),
      "Erases pixels on this paint layer.");
  EXPECT_EQ(panels_classic::tool_description(tools::ToolKind::Polygon),
            "Drag from the center to draw a polygon or star (settings in Properties).");
}

TEST(ClassicPropertiesSections, OpennessAndHeightLimit) {
  // Until the content's height has been measured there is nothing to scale, so the limit is a
  // fixed 10 whatever the openness. Once it is known, the limit is openness times height: 0.5 * 80
  // = 40.
  EXPECT_EQ(panels_classic::section_height_limit(0.3f, std::nullopt), 10.0f)
      << "the first frame of opening";
  EXPECT_FLOAT_EQ(panels_classic::section_height_limit(0.5f, 80.0f), 40.0f);
  EXPECT_FLOAT_EQ(panels_classic::section_openness_step(0.0f, true, 0.05), 0.5f);
  // A long step must stop at the ends: 0.9 opening goes no further than 1, and 0.2 closing no
  // further than 0. Exact comparison checks that the value lands on the end itself.
  EXPECT_EQ(panels_classic::section_openness_step(0.9f, true, 1.0), 1.0f);
  EXPECT_EQ(panels_classic::section_openness_step(0.2f, false, 1.0), 0.0f);
  // A section's id must come out the same on each call with the same parent and title, and differ
  // between titles, or two sections under one parent would share their state.
  EXPECT_EQ(panels_classic::section_id(ui::make_id("p"), "Blend"),
            panels_classic::section_id(ui::make_id("p"), "Blend"));
  EXPECT_NE(panels_classic::section_id(ui::make_id("p"), "Blend"),
            panels_classic::section_id(ui::make_id("p"), "Looping"));
  // Frames are counted from 0 in the code and from 1 in texts, so index 4 reads as frame 5.
  EXPECT_EQ(panels_classic::empty_frame_text("Ink", 4), "Layer 'Ink' has no frame 5.");
  EXPECT_EQ(panels_classic::folder_card_text("Group"),
            "'Group' is a layer folder; folders have no frames of their own.");
  EXPECT_EQ(panels_classic::bitmap_source_text(std::nullopt), "Instance of: missing image");
}

TEST(ClassicPropertyRows, ContentStartsAtTheColumnOrAfterAWiderLabel) {
  EXPECT_FLOAT_EQ(classic::row_content_offset(20.0f, 58.0f), 58.0f);
  EXPECT_FLOAT_EQ(classic::row_content_offset(70.5f, 58.0f), 70.5f)
      << "a label wider than the column";
  // It is the gap after the label, not the offset itself, that falls on a grid of 1/32. The raw
  // gap is 58.01 - 20 = 38.01, which is not a multiple of 1/32, so the function has to round it
  // for the remainder to be 0.
  EXPECT_FLOAT_EQ(std::fmod(classic::row_content_offset(20.0f, 58.01f) - 20.0f, 1.0f / 32.0f),
                  0.0f);
}

TEST(ClassicPropertyRows, IconButtonGlyphsDimToThirtyPercent) {
  EXPECT_EQ(classic::icon_button_glyph_colour(true, true), ui::Color::gray(235));
  EXPECT_EQ(classic::icon_button_glyph_colour(false, true), ui::Color::gray(25));
  // The colour is premultiplied, so dimming scales the channels along with the alpha, with halves
  // rounded up: 235 * 0.3 = 70.5 gives 71 and 255 * 0.3 = 76.5 gives 77. For the dark glyph below,
  // 25 * 0.3 = 7.5 gives 8.
  EXPECT_EQ(classic::icon_button_glyph_colour(true, false),
            ui::Color::from_premultiplied(71, 71, 71, 77));
  EXPECT_EQ(classic::icon_button_glyph_colour(false, false),
            ui::Color::from_premultiplied(8, 8, 8, 77));
}

// The Object tab.

TEST(ClassicObjectTab, SizeMatricesAndMergeKeys) {
  using panels_classic::SizeFields;
  // The corners are (10, 20) and (110, 70), so the width is 100 and the height 50. The size fields
  // in the rows hold x, y, width and height instead, not a second corner.
  const Rect bounds{10, 20, 110, 70};
  // The scale is the new size over the old, and the translation is the new corner minus the scaled
  // old one. Halving W gives 50 / 100 = 0.5 and tx = 10 - 0.5 * 10 = 5; when locked, the height
  // takes the same factor and ty = 20 - 0.5 * 20 = 10. A width of 0 would collapse the shape for
  // good, so it becomes 0.1, a scale of 0.001.
  const struct {
    const char* name;
    SizeFields edited;
    char field;
    bool locked;
    Affine matrix;
  } rows[] = {
      {"W halved, locked", {10, 20, 50, 50}, 'w', true, {0.5, 0, 0, 0.5, 5, 10}},
      {"W halved, unlocked", {10, 20, 50, 50}, 'w', false, {0.5, 0, 0, 1, 5, 0}},
      {"W typed as 0 keeps a tenth",
       {10, 20, 0, 50},
       'w',
       false,
       {0.001, 0, 0, 1, 10 - 0.001 * 10, 0}},
      {"X moved", {15, 20, 100, 50}, 'x', false, {1, 0, 0, 1, 5, 0}},
      {"H doubled, locked", {10, 20, 100, 100}, 'h', true, {2, 0, 0, 2, -10, -20}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Affine m = panels_classic::size_edit_matrix(bounds, row.edited, row.field, row.locked);
    EXPECT_NEAR(m.a, row.matrix.a, 1e-12);
    EXPECT_NEAR(m.d, row.matrix.d, 1e-12);
    EXPECT_NEAR(m.tx, row.matrix.tx, 1e-12);
    EXPECT_NEAR(m.ty, row.matrix.ty, 1e-12);
    // The matrix only scales and moves, so the shear terms must be exactly 0 and need no
    // tolerance.
    EXPECT_EQ(m.b, 0);
    EXPECT_EQ(m.c, 0);
  }
  const Affine locked = panels_classic::size_edit_matrix(bounds, {10, 20, 50, 50}, 'w', true);
  // Traced through the matrix, the far corner is 0.5 * 110 + 5 = 60 and 0.5 * 70 + 10 = 45, while
  // the near corner (10, 20) maps to itself.
  EXPECT_EQ(locked.apply({110, 70}), (Pt{60, 45})) << "the bounds become (10, 20)-(60, 45)";

  // The ids come unsorted and with 3 twice. The suffix must not depend on the order of the
  // selection or on repeats, or the edits of one drag could get different merge keys and split
  // into several undo steps.
  const ElementList shapes{core::fixture::path(12, 0), core::fixture::path(3, 0),
                           core::fixture::path(9, 0), core::fixture::path(3, 0)};
  EXPECT_EQ(panels_classic::size_key_suffix(shapes), "_3_9_12");
  // The bitmap's id alone makes the suffix; the path beside it leaves no trace in the key.
  EXPECT_EQ(
      panels_classic::size_key_suffix({core::fixture::bitmap(42, 40), core::fixture::path(1, 0)}),
      "_bitmap_42");
  EXPECT_EQ(panels_classic::size_key_suffix({core::fixture::instance(7, 30)}), "_instance_7");
  EXPECT_EQ(panels_classic::position_merge_key('w', "_bitmap_42"), "classic_position_w_bitmap_42");
  // The raster element is left out of the ids a size edit transforms; only the path remains.
  EXPECT_EQ(panels_classic::size_edit_ids({core::fixture::raster(20), core::fixture::path(4, 0)}),
            std::vector<ElementId>{ElementId{4}});
}

TEST(ClassicObjectTab, InTweenOnlyAfterTheKeyframeOfATweenWithALaterKey) {
  Document doc = core::fixture::scene();
  Layer& ink = shared_layer_mut(doc.root.layers[0]);
  Tween tween;
  tween.kind = TweenKind::Classic;
  // The same tween goes on the keys at 0 and 5. Frame 3 lies between two keys and so inside the
  // first tween, while frame 7 follows a tween that has nothing to end on.
  shared_keyframe_mut(ink.keys.mut().at(0)).tween = tween;
  shared_keyframe_mut(ink.keys.mut().at(5)).tween = tween;  // the last key: no end keyframe
  // The tween's own keyframe does not count as inside, and automatic keyframes turn the answer to
  // false even between two keys.
  const struct {
    const char* name;
    std::uint32_t frame;
    bool auto_keyframe;
    bool in_tween;
  } rows[] = {{"the tween's own keyframe", 0, false, false},
              {"inside the tween", 3, false, true},
              {"inside, with automatic keyframes", 3, true, false},
              {"a tween without a later key", 7, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(
        panels_classic::frame_in_tween(doc.root.layers[0].get(), row.frame, row.auto_keyframe),
        row.in_tween);
  }
  // A missing layer must give false rather than be dereferenced.
  EXPECT_FALSE(panels_classic::frame_in_tween(nullptr, 3, false));
}

TEST(ClassicObjectTab, HeaderTexts) {
  EXPECT_EQ(panels_classic::shape_header_title(1), "Shape");
  EXPECT_EQ(panels_classic::shape_header_title(3), "3 Objects");
  EXPECT_EQ(panels_classic::shape_header_hover("Ink", {"2 point(s)", "Recorded pen samples: 2"}),
            "On layer 'Ink'\n2 point(s)\nRecorded pen samples: 2");
  EXPECT_EQ(
      panels_classic::no_selection_hint("Selection Tool (V)", std::string_view("Ctrl+A")),
      "Nothing is selected on the stage. Click an object with the Selection Tool (V), or use Select All (Ctrl+A) for "
      "everything on this frame of the current layer.");
  EXPECT_EQ(panels_classic::convert_to_symbol_label(std::string_view("F8")),
            "Convert to symbol (F8)");
  EXPECT_EQ(panels_classic::convert_to_symbol_label(std::nullopt), "Convert to symbol");
  EXPECT_EQ(panels_classic::symbol_length_text(1), "1 frame");
  EXPECT_EQ(panels_classic::symbol_length_text(10), "10 frames");
  SymbolDef clip;
  clip.kind = SymbolKind::MovieClip;
  EXPECT_EQ(panels_classic::instance_kind_text(&clip), "Movie Clip");
  // A null definition stands for an instance whose symbol cannot be found, and it must still give
  // a text.
  EXPECT_EQ(panels_classic::instance_kind_text(nullptr), "Missing Symbol");
  // Only the ending is compared, so the beginning of the hover text can change without failing
  // this test.
  EXPECT_TRUE(panels_classic::instance_kind_hover(&clip).ends_with(
      "\nMovie clips play their own timeline independently."));
  EXPECT_EQ(panels_classic::pose_hover(FrameLabel{4, "ah"}), "Show frame 5 ('ah')");
}

TEST(ClassicObjectTab, ColourEffectsAsShownAndRebuilt) {
  using panels_classic::ShownColourFx;
  // Alpha 40 without a tint: only the alpha multiplier moves.
  ColorFx plain;
  ShownColourFx shown = panels_classic::shown_colour_fx(plain);
  shown.alpha_percent = 40;
  // The last argument tells whether the tint was edited. With false, only the alpha multiplier is
  // taken from the shown values and the added colour stays as stored.
  ColorFx fx = panels_classic::colour_fx_edited(plain, shown, false);
  EXPECT_EQ(fx.mul, (std::array<float, 4>{1, 1, 1, 0.4f}));
  EXPECT_EQ(fx.add, plain.add);

  // Red at 50 %.
  shown = panels_classic::shown_colour_fx(plain);
  shown.tint = Rgba8{255, 0, 0, 255};
  shown.tint_percent = 50;
  // A tint of amount t scales the colour multipliers to 1 - t and adds t times the tint. Red at 50
  // % gives multipliers of 0.5 and an added red of 0.5; alpha keeps its multiplier of 1.
  fx = panels_classic::colour_fx_edited(plain, shown, true);
  EXPECT_EQ(fx.mul, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(fx.add, (std::array<float, 4>{0.5f, 0, 0, 0}));
  // Reading back takes the amount from the multipliers, 1 - 0.5 = 0.5, and divides the added
  // colour by it: 0.5 / 0.5 = 1, which shows as 255.
  const ShownColourFx back = panels_classic::shown_colour_fx(fx);
  EXPECT_EQ(back.tint, (Rgba8{255, 0, 0, 255})) << "the tint reads back unscaled by its amount";
  EXPECT_DOUBLE_EQ(back.tint_percent, 50);

  // Then 100 %: still red, not the darker red a scaled read-back would give.
  ShownColourFx full = back;
  full.tint_percent = 100;
  const ColorFx red = panels_classic::colour_fx_edited(fx, full, true);
  EXPECT_EQ(red.mul, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(red.add, (std::array<float, 4>{1, 0, 0, 0}));
  // At 100 % the source colour is multiplied by 0, so any input turns red and only its alpha
  // passes through.
  EXPECT_EQ(apply_color_fx(red, Rgba8{30, 200, 90, 255}), (Rgba8{255, 0, 0, 255}));

  // Reset on a tinted instance with alpha 0.4.
  ColorFx tinted = fx;
  tinted.mul[3] = 0.4f;
  ShownColourFx reset = panels_classic::shown_colour_fx(tinted);
  // An amount of 0 is how a reset is expressed: the colour multipliers return to 1 and the added
  // colour to 0, while the alpha of 0.4 set on the instance must survive.
  reset.tint_percent = 0;
  const ColorFx cleared = panels_classic::colour_fx_edited(tinted, reset, true);
  EXPECT_EQ(cleared.mul, (std::array<float, 4>{1, 1, 1, 0.4f}));
  EXPECT_EQ(cleared.add, (std::array<float, 4>{0, 0, 0, 0}));

  // A brightness offset without a tint shows as it is stored.
  ColorFx bright;
  // With the multipliers at 1 the tint amount is 0, so there is nothing to divide by; the offset
  // is shown directly, 0.2 * 255 = 51.
  bright.add = {0.2f, 0.2f, 0.2f, 0};
  EXPECT_EQ(panels_classic::shown_colour_fx(bright).tint, (Rgba8{51, 51, 51, 255}));
}

// The Doc tab.

TEST(ClassicDocTab, FrameRateTextsAndCommits) {
  EXPECT_EQ(panels_classic::fps_text(24, 1), "24");
  EXPECT_EQ(panels_classic::fps_text(30000, 1001), "30000/1001");
  const Fps ntsc{30000, 1001};
  // A row with neither `sets` nor `error` is a valid entry equal to the current rate, which must
  // produce no command and so no undo step. Input is normalised first: 29.97 becomes 30000/1001,
  // 60/2 is reduced to 30/1, and spaces and a plus sign are accepted around 25.
  const struct {
    const char* typed;
    Fps current;
    std::optional<Fps> sets;
    std::optional<std::string> error;
  } rows[] = {
      {"29.97", Fps{24, 1}, ntsc, std::nullopt},
      {"30000/1001", ntsc, std::nullopt, std::nullopt},
      {"60/2", Fps{24, 1}, Fps{30, 1}, std::nullopt},
      {" +25 ", Fps{24, 1}, Fps{25, 1}, std::nullopt},
      {"abc", Fps{24, 1}, std::nullopt, "invalid frame rate 'abc'"},
      {"0", Fps{24, 1}, std::nullopt,
       "invalid frame rate 0/1: numerator and denominator must be positive"},
      {"2000", Fps{24, 1}, std::nullopt,
       "frame rate 2000/1 exceeds the supported maximum of 1000 fps"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const panels_classic::FpsCommit commit = panels_classic::fps_commit(row.current, row.typed);
    EXPECT_EQ(commit.error, row.error);
    // This has to be a fatal check, because the lines below open the command; rows that expect
    // none stop at the `continue`.
    ASSERT_EQ(commit.command.has_value(), row.sets.has_value());
    if (!row.sets) continue;
    const auto& set = std::get<Command::SetFps>(commit.command->kind);
    EXPECT_EQ(set.fps, *row.sets);
    EXPECT_FALSE(set.scale_spans) << "the panel never rescales spans";
  }
}

// Commands on a fixture document, through the panel edit path with merging.

// "Ink" (L1) holds the instance E13 of Ball (S30), the bitmap E14 of A40 and the shapes E10, E11.
Document object_scene() {
  Document doc = core::fixture::scene();
  // The additions go on the keyframe at frame 0 of the first layer, the place that the fixture's
  // `at` and its `element` lookup refer to. Their ids must stay clear of the shapes already there.
  Keyframe& first = shared_keyframe_mut(shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
  first.elements.push_back(core::fixture::instance(13, 30));
  first.elements.push_back(core::fixture::bitmap(14, 40));
  return doc;
}

// Runs panel commands against a real document history, so the tests can check both the resulting
// elements and how many undo steps the edits left. The interface context lives as long as the
// fixture, which lets successive edits in one test share a clock and merge.
struct ClassicObjectEdits : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;
  const panels_classic::ObjectPlace at{TimelineRef::root(), LayerId{1}, 0};

  void SetUp() override { app.documents().docs.emplace_back(object_scene(), std::nullopt); }
  const Document& doc() { return app.active_doc().history.document(); }
  std::size_t steps() { return app.active_doc().history.undo_steps().size(); }
  // Returns a reference into the current document. The tests copy an element they need as a
  // starting point before editing, and look it up again afterwards to see the result.
  const Element& element(std::uint64_t id) {
    for (const auto& e : doc().root.layers[0]->keys.at(0)->elements) {
      if (e->id() == ElementId{id}) return *e;
    }
    // Static, because the function must still return a reference to something that outlives it
    // after recording the failure.
    static const Element none{};
    ADD_FAILURE() << "no element " << id;
    return none;
  }
  // Begins a frame at time `t` before making the edit, since merging goes by the key and the time
  // the context holds. Callers pass rising times a few hundredths of a second apart to act like a
  // drag. A failed assertion here leaves only this helper, not the calling test.
  void edit(double t, Command command, const std::string& key) {
    ui::RawInput input;
    input.time = t;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    ASSERT_TRUE(panel_edit_command(app.documents(), app.settings(), ctx, std::move(command), key)
                    .has_value());
  }
};

TEST_F(ClassicObjectEdits, DraggingAnInstancesAlphaIsOneUndoStepThatKeepsTheRest) {
  const SymbolInstance inst = std::get<SymbolInstance>(element(13).type);
  // Each round starts from the instance as it was before the drag and asks for 90, 80, 70, 60 and
  // then 50 percent. The results do not build on one another, so the last value alone decides the
  // final 0.5.
  for (int i = 0; i < 5; ++i) {
    panels_classic::InstanceEdit e = panels_classic::instance_edit(inst);
    panels_classic::ShownColourFx shown = panels_classic::shown_colour_fx(e.colour);
    shown.alpha_percent = 90 - 10 * i;
    e.colour = panels_classic::colour_fx_edited(e.colour, shown, false);
    e.changed = true;
    edit(1.0 + 0.016 * i, panels_classic::instance_set_command(at, inst, e),
         panels_classic::instance_merge_key(inst.id));
  }
  EXPECT_EQ(steps(), 1u) << "one step for the whole drag";
  const SymbolInstance& now = std::get<SymbolInstance>(element(13).type);
  EXPECT_FLOAT_EQ(now.color.mul[3], 0.5f);
  // The command sets several properties of the instance at once, so these checks make sure that an
  // alpha edit carries the others through unchanged.
  EXPECT_EQ(now.xform, inst.xform);
  EXPECT_EQ(now.loop_mode, inst.loop_mode);
  EXPECT_EQ(now.first_frame, inst.first_frame);
  EXPECT_EQ(now.symbol, inst.symbol);
}

TEST_F(ClassicObjectEdits, LoopingFirstFrameAndSwap) {
  const SymbolInstance inst = std::get<SymbolInstance>(element(13).type);
  panels_classic::InstanceEdit e = panels_classic::instance_edit(inst);
  e.loop_mode = LoopMode::PlayOnceReverse;
  e.first_shown = 3;  // frame 2, counted from 0
  e.name = "hero";
  edit(1.0, panels_classic::instance_set_command(at, inst, e),
       panels_classic::instance_merge_key(inst.id));
  const SymbolInstance& now = std::get<SymbolInstance>(element(13).type);
  EXPECT_EQ(now.loop_mode, LoopMode::PlayOnceReverse);
  EXPECT_EQ(now.first_frame, 2u);
  EXPECT_EQ(now.name, "hero");
  e.first_shown = 0;  // below 1 is the first frame
  // This command is only built and inspected, not applied. Its empty optional fields mean that the
  // symbol and the pivot are to be left alone.
  const auto set =
      std::get<Command::InstanceSet>(panels_classic::instance_set_command(at, inst, e).kind);
  EXPECT_EQ(set.first_frame, 0u);
  EXPECT_FALSE(set.symbol.has_value()) << "no swap chosen";
  EXPECT_FALSE(set.pivot.has_value());
}

TEST_F(ClassicObjectEdits, ABitmapsAlphaIsClampedAndMerged) {
  const BitmapElement bmp = std::get<BitmapElement>(element(14).type);
  // The first two percentages lie outside 0 to 100 and must be held at 1 and 0; 30 passes through
  // as 0.3.
  const struct {
    double percent;
    float alpha;
  } rows[] = {{150, 1.0f}, {-5, 0.0f}, {30, 0.3f}};
  double t = 2.0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.percent);
    edit(t += 0.02, panels_classic::bitmap_alpha_command(at, bmp, row.percent),
         panels_classic::bitmap_merge_key(bmp.id));
    EXPECT_FLOAT_EQ(std::get<BitmapElement>(element(14).type).color.mul[3], row.alpha);
  }
  // Three edits with one key, 0.02 apart, leave a single step, although the value was checked
  // between them.
  EXPECT_EQ(steps(), 1u);
  EXPECT_EQ(std::get<BitmapElement>(element(14).type).xform, bmp.xform);
}

TEST_F(ClassicObjectEdits, DraggingTheWidthIsOneUndoStepKeepingTheLeftEdge) {
  doc::DocSession& s = app.active_doc_mut();
  // The bounds and the targets are worked out from the session's active layer and selection, so
  // both must be set before anything below is read.
  s.active_layer_id = LayerId{1};
  s.selection = {ElementId{10}, ElementId{11}};
  // The targets and the suffix are taken once, before the drag, so the merge key stays
  // "classic_position_w_10_11" for each of its edits.
  const ElementList targets = actions::target_elements_collect(s.current_keyframe(), s.selection);
  const std::string suffix = panels_classic::size_key_suffix(targets);
  EXPECT_EQ(suffix, "_10_11");
  const std::optional<Rect> before = doc::active_selection_bounds(s);
  ASSERT_TRUE(before.has_value());
  double t = 3.0;
  // Each frame of the drag edits the bounds the document shows then.
  for (double w : {50.0, 40.0, 30.0}) {
    // The bounds must be read anew each time because the matrix is relative to the current size.
    // Going from 50 to 40 needs a scale of 0.8; the bounds from before the drag would give a wrong
    // factor on shapes already scaled.
    const std::optional<Rect> bounds = doc::active_selection_bounds(app.active_doc());
    ASSERT_TRUE(bounds.has_value());
    panels_classic::SizeFields f = panels_classic::size_fields(*bounds);
    f.w = w;
    edit(
        t += 0.02,
        Command::ElementTransform{at.tl, at.layer, at.frame, panels_classic::size_edit_ids(targets),
                                  panels_classic::size_edit_matrix(*bounds, f, 'w', false)},
        panels_classic::position_merge_key('w', suffix));
  }
  const std::optional<Rect> after = doc::active_selection_bounds(app.active_doc());
  ASSERT_TRUE(after.has_value());
  EXPECT_NEAR(after->x0, before->x0, 1e-9) << "scaled about the left edge";
  EXPECT_NEAR(after->x1 - after->x0, 30.0, 1e-6);
  EXPECT_NEAR(after->y1 - after->y0, before->y1 - before->y0, 1e-9) << "unlocked: the height stays";
  EXPECT_EQ(steps(), 1u) << "one step for the drag";
  app.active_doc_mut().undo();
  // Compared without a tolerance: a single undo must bring back the very bounds from before the
  // first of the three edits, not a shape scaled back with rounding errors.
  EXPECT_EQ(doc::active_selection_bounds(app.active_doc()), before);
}

}  // namespace
}  // namespace kinu::app
