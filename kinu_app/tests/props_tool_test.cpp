// The Classic Tool and Doc tabs' option controls without a window: which option buttons show
// for which tool and layer, their texts, icons and values, the preference each changes with the
// preferences-changed flag, the choice lists' rows and what a click on one writes, "Fill from",
// the tool colour rows and sections, and the Doc tab's view toggles.
#include "app/app.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "classic/choice_lists.hpp"
#include "panels_classic/props_tool.hpp"
#include "panels_classic/props_view.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "keymap/keymap.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using panels_classic::OptionButton;
using panels_classic::OptionSquare;
using panels_classic::ToolOptionButtons;
using panels_classic::ToolSection;

// Each row runs the same path: tool_option_buttons_for decides what applies to the tool and layer,
// and option_squares turns that into the drawn squares, whose `which` values are collected and
// compared with the row's list.
TEST(ClassicToolOptionRow, WhichButtonsShowForWhichToolAndLayer) {
  const struct {
    const char* name;
    tools::ToolKind tool;
    bool paint_layer;
    // In these rows only the brush depends on this flag: on a vector layer, true gives it the
    // Object drawing button and false gives it none. The rectangle row passes false and still
    // expects the button.
    bool brush_as_fill;
    // The lists are compared whole, so the order and number of buttons count too. An empty list
    // means that the tool must show no button at all.
    std::vector<OptionButton> shown;
  } rows[] = {
      {"pen", tools::ToolKind::Pen, false, true, {OptionButton::ObjectDrawing}},
      {"pen on a paint layer", tools::ToolKind::Pen, true, true, {OptionButton::ObjectDrawing}},
      {"rectangle", tools::ToolKind::Rectangle, false, false, {OptionButton::ObjectDrawing}},
      {"oval", tools::ToolKind::Oval, false, true, {OptionButton::ObjectDrawing}},
      {"polygon", tools::ToolKind::Polygon, false, true, {OptionButton::ObjectDrawing}},
      {"brush drawing fills", tools::ToolKind::Brush, false, true, {OptionButton::ObjectDrawing}},
      {"brush drawing lines", tools::ToolKind::Brush, false, false, {}},
      {"brush on a paint layer", tools::ToolKind::Brush, true, true, {}},
      {"eraser", tools::ToolKind::Eraser, false, true, {OptionButton::EraserMode}},
      {"eraser on a paint layer", tools::ToolKind::Eraser, true, true, {}},
      {"paint bucket", tools::ToolKind::PaintBucket, false, true, {OptionButton::GapSize}},
      {"paint bucket on a paint layer", tools::ToolKind::PaintBucket, true, true, {}},
      {"line", tools::ToolKind::Line, false, true, {}},
      {"pencil", tools::ToolKind::Pencil, false, true, {}},
      {"selection", tools::ToolKind::Selection, false, true, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Fresh preferences for each row, so nothing but brush_as_fill differs from the defaults and
    // no row depends on the one before it.
    prefs::Prefs prefs;
    prefs.brush_as_fill = row.brush_as_fill;
    const ToolOptionButtons options =
        panels_classic::tool_option_buttons_for(row.tool, row.paint_layer, prefs);
    std::vector<OptionButton> shown;
    for (const OptionSquare& s : panels_classic::option_squares(options)) shown.push_back(s.which);
    EXPECT_EQ(shown, row.shown);
    // any() has to agree with the squares: for the line tool the list is empty, so any() must be
    // false, while the pen's single button makes it true.
    EXPECT_EQ(options.any(), !row.shown.empty()) << "the row is drawn only when a button applies";
  }
}

// One preferences object serves all three tools in turn. Each part sets the field its own button
// reads, then builds the squares anew, since they carry the values from the time they were built.
TEST(ClassicToolOptionRow, TheButtonsTextsIconsAndValues) {
  prefs::Prefs prefs;
  prefs.object_drawing = true;
  // A mode other than the default is set here, yet the pen must still give one square only: the
  // eraser's setting adds nothing to another tool's row.
  prefs.eraser_mode = prefs::EraserMode::Fills;
  const std::vector<OptionSquare> pen = panels_classic::option_squares(
      panels_classic::tool_option_buttons_for(tools::ToolKind::Pen, false, prefs));
  // An ASSERT, because the lines after it index pen[0], which would read past the end of an empty
  // vector.
  ASSERT_EQ(pen.size(), 1u);
  EXPECT_EQ(pen[0].label, "Object drawing");
  EXPECT_EQ(pen[0].kind, panels_classic::SquareKind::Toggle);
  EXPECT_TRUE(pen[0].selected);
  EXPECT_EQ(
      pen[0].hover,
      "On: a closed path's stroke and fill stay one object. Off: fill and outline are separate objects.");
  EXPECT_EQ(pen[0].icon, icons::OptionIcon::ObjectDrawing);
  // The number is pinned beside the name, so a new enumerator put in before ObjectDrawing, which
  // would shift its value, fails here even though the name still compiles.
  EXPECT_EQ(static_cast<int>(pen[0].icon), 9);
  EXPECT_NE(panels_classic::object_drawing_hover(tools::ToolKind::Brush),
            panels_classic::object_drawing_hover(tools::ToolKind::Rectangle))
      << "the brush explains merge drawing, the shapes their separate fill and outline";
  EXPECT_EQ(panels_classic::object_drawing_hover(tools::ToolKind::Oval),
            panels_classic::object_drawing_hover(tools::ToolKind::Polygon));

  // The mode's name is expected twice, alone as the square's value text and after "Eraser mode: "
  // in the hover text. Each mode has an icon of its own, from 17 for Normal to 20 for
  // WholeObjects.
  const struct {
    prefs::EraserMode mode;
    const char* name;
    int icon;
  } modes[] = {{prefs::EraserMode::Normal, "Erase normal", 17},
               {prefs::EraserMode::Fills, "Erase fills", 18},
               {prefs::EraserMode::Lines, "Erase lines", 19},
               {prefs::EraserMode::WholeObjects, "Whole objects", 20}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    prefs.eraser_mode = m.mode;
    const auto eraser = panels_classic::option_squares(
        panels_classic::tool_option_buttons_for(tools::ToolKind::Eraser, false, prefs));
    ASSERT_EQ(eraser.size(), 1u);
    EXPECT_EQ(eraser[0].label, "Eraser mode");
    EXPECT_EQ(eraser[0].kind, panels_classic::SquareKind::Popup);
    EXPECT_EQ(eraser[0].value_text, m.name);
    EXPECT_EQ(eraser[0].hover, std::string("Eraser mode: ") + m.name);
    EXPECT_EQ(static_cast<int>(eraser[0].icon), m.icon);
  }

  // A size that matches a named one shows that name and its sub-index; another shows its size in
  // pixels with sub-index 0. So 16 gives "Close medium gaps" and 2, while 12 gives "12 px" and 0.
  // The match allows for rounding: 40 - 1e-10 still counts as the large gap, and 1e-10 as no gap.
  const struct {
    double gap;
    const char* label;
    // Sub-index 0 stands both for no gap and for a size without a name, so only the text tells 0
    // from 12 or 6.5.
    int sub_index;
  } gaps[] = {{0, "Don't close gaps", 0},
              {6, "Close small gaps", 1},
              {16, "Close medium gaps", 2},
              {40, "Close large gaps", 3},
              {12, "12 px", 0},
              {40 - 1e-10, "Close large gaps", 3},
              {1e-10, "Don't close gaps", 0},
              {6.5, "6.5 px", 0}};
  for (const auto& g : gaps) {
    SCOPED_TRACE(g.gap);
    prefs.bucket_gap = g.gap;
    const auto bucket = panels_classic::option_squares(
        panels_classic::tool_option_buttons_for(tools::ToolKind::PaintBucket, false, prefs));
    ASSERT_EQ(bucket.size(), 1u);
    EXPECT_EQ(bucket[0].label, "Gap size");
    EXPECT_EQ(bucket[0].kind, panels_classic::SquareKind::Popup);
    EXPECT_EQ(bucket[0].value_text, g.label);
    EXPECT_EQ(bucket[0].hover, std::string("Gap size: ") + g.label);
    // Unlike the eraser, whose icon changes with the mode, the bucket keeps one icon for every
    // size, and sub_index carries the difference.
    EXPECT_EQ(bucket[0].icon, icons::OptionIcon::GapSize);
    EXPECT_EQ(bucket[0].sub_index, g.sub_index);
  }
}

// The shell with one document, applying what the controls post.
struct ToolPrefsShell : ::testing::Test {
  App app;
  ui::Context ctx;
  // GoogleTest builds a new fixture for each test, so each starts with a new App holding one
  // document, and preferences changed in one test do not reach the next.
  void SetUp() override { app.add_document(core::fixture::scene()); }
  // The controls only post to the outbox. A test has to call this before it reads app.settings(),
  // because it is here that the posted effects are carried out on the app.
  void apply(feature::Outbox& out) { apply_effects(app, ctx, out.take()); }
};

// A click is played by editing a copy of the options, posting that copy and applying the outbox.
// The preference and the changed flag are then read back from the app's settings.
TEST_F(ToolPrefsShell, EachOptionButtonsChangeIsAPreferenceThatRaisesTheChangedFlag) {
  ToolOptionButtons options = panels_classic::tool_option_buttons_for(tools::ToolKind::Rectangle,
                                                                      false, app.settings().prefs);
  // The loop below expects true and then false, which holds only if the preference starts off.
  ASSERT_FALSE(app.settings().prefs.object_drawing);
  for (const bool expected : {true, false}) {
    SCOPED_TRACE(expected ? "first click" : "second click");
    // Cleared before each click, so that the check after it proves that this click raised the flag
    // and not an earlier one.
    app.settings().prefs_dirty = false;
    // The copy is built once and never read again from the app. It stays in step because each flip
    // is posted and applied: false to true on the first pass, true to false on the second.
    options.object_drawing = !options.object_drawing;
    feature::Outbox out;
    panels_classic::post_tool_option_changes(out, options);
    apply(out);
    EXPECT_EQ(app.settings().prefs.object_drawing, expected);
    EXPECT_TRUE(app.settings().prefs_dirty);
  }
  app.settings().prefs_dirty = false;
  // The options were built for the rectangle, which shows neither of these buttons, yet both
  // values must be written: posting does not depend on which buttons the tool shows. Two changes
  // in one post must both arrive.
  options.eraser_mode = prefs::EraserMode::WholeObjects;
  options.bucket_gap = 40;
  feature::Outbox out;
  panels_classic::post_tool_option_changes(out, options);
  apply(out);
  EXPECT_EQ(app.settings().prefs.eraser_mode, prefs::EraserMode::WholeObjects);
  EXPECT_EQ(app.settings().prefs.bucket_gap, 40.0);
  EXPECT_FALSE(app.settings().prefs.object_drawing) << "the other options as they were";
  EXPECT_TRUE(app.settings().prefs_dirty);
}

TEST_F(ToolPrefsShell, TheToolColoursArePreferencesThatRaiseTheChangedFlag) {
  // The two colours differ in every channel, alpha included, so a swap of fill and stroke fails
  // the checks below. The only false among the switches must arrive as shape_use_fill.
  panels_classic::ToolColours colours{core::Rgba8{10, 20, 30, 255}, core::Rgba8{1, 2, 3, 128},
                                      false, true, true};
  feature::Outbox out;
  panels_classic::post_tool_colour_changes(out, colours);
  apply(out);
  EXPECT_EQ(app.settings().prefs.fill_color, (core::Rgba8{10, 20, 30, 255}));
  EXPECT_EQ(app.settings().prefs.stroke_color, (core::Rgba8{1, 2, 3, 128}));
  EXPECT_FALSE(app.settings().prefs.shape_use_fill);
  EXPECT_TRUE(app.settings().prefs.shape_use_stroke);
  EXPECT_TRUE(app.settings().prefs_dirty);
}

TEST(ClassicChoiceLists, TheGapRowsAndWhatAClickWrites) {
  std::vector<std::string> texts;
  // The texts are collected in table order, so the comparison also fixes the order of the rows,
  // from no gap up to the largest.
  for (const auto& choice : classic::gap_choices) texts.push_back(classic::gap_choice_text(choice));
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Don't close gaps (0 px)", "Close small gaps (6 px)",
                                      "Close medium gaps (16 px)", "Close large gaps (40 px)"}));
  // The row here is made up, to show that the text is built from any size and name and not looked
  // up: 2.5 keeps its fraction, while the 6 above is written without a decimal point.
  EXPECT_EQ(classic::gap_choice_text({2.5, "Odd"}), "Odd (2.5 px)") << "the shortest decimal form";

  // NaN compares unequal to every number, itself included, so it can match no row and a click on
  // any row counts as a change.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row gives the size now set, the index of the row shown as selected, the size of the row
  // clicked and what the click writes. With 12 set, no row is selected and a click on 40 writes
  // 40.
  const struct {
    const char* name;
    double gap;
    std::optional<std::size_t> selected;
    double clicked;
    // Empty means that the click writes nothing, because the clicked size is already the one set,
    // as with 16 on 16.
    std::optional<double> written;
  } rows[] = {
      {"the medium gap", 16, 2, 16, std::nullopt},
      {"a free size selects no row", 12, std::nullopt, 40, 40.0},
      {"a hair from a named size selects none", 16 + 1e-12, std::nullopt, 16, 16.0},
      {"no gap", 0, 0, 6, 6.0},
      {"not a number", nan, std::nullopt, 0, 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The list compares exactly, where the option button's label allows a small difference. 16 +
    // 1e-12 is a different double from 16, so no row is selected, and a click on the medium row
    // then writes a clean 16.
    EXPECT_EQ(classic::gap_choice_selected(row.gap), row.selected);
    EXPECT_EQ(classic::gap_choice_pick(row.gap, row.clicked), row.written);
  }
}

TEST(ClassicChoiceLists, TheEraserBrushAndFillFromRows) {
  std::vector<std::string> names;
  for (const auto& m : classic::eraser_mode_texts) {
    names.emplace_back(m.name);
    // The addresses are compared, so the lookup must return a reference to the table's own row and
    // not a copy or another row with equal texts. The loop variable has to stay a reference for
    // this to hold.
    EXPECT_EQ(&classic::eraser_mode_text(m.mode), &m) << "the mode's row is its own";
    EXPECT_FALSE(m.hover.empty());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Erase normal", "Erase fills", "Erase lines",
                                             "Whole objects"}));
  EXPECT_EQ(classic::eraser_mode_text(prefs::EraserMode::Fills).hover,
            "Removes only fills under it; lines stay.");
  EXPECT_EQ(classic::eraser_mode_text(prefs::EraserMode::Lines).hover,
            "Removes only lines under it; fills stay.");
  EXPECT_EQ(classic::eraser_mode_text(prefs::EraserMode::Normal).hover,
            "Removes the part of the lines and fills it passes over; the rest stays editable.");

  // The table's order matters here: index 0 is the row that draws fills and index 1 the one that
  // draws lines. brush_mode_text must give the same texts when asked by the flag instead of the
  // index.
  EXPECT_EQ(classic::brush_mode_texts[0].text, "Fills (Classic Brush)");
  EXPECT_TRUE(classic::brush_mode_texts[0].as_fill);
  EXPECT_EQ(classic::brush_mode_texts[1].text, "Lines (Paint Brush)");
  EXPECT_EQ(classic::brush_mode_texts[1].hover,
            "Each mark is a line with a pressure stroke in the stroke colour.");
  EXPECT_EQ(classic::brush_mode_text(true), "Fills (Classic Brush)");
  EXPECT_EQ(classic::brush_mode_text(false), "Lines (Paint Brush)");

  // The checks below index both rows, so a shorter table has to stop the test here.
  ASSERT_EQ(classic::fill_source_texts.size(), 2u);
  EXPECT_EQ(classic::fill_source_texts[0].scope, core::SampleScope::Layer);
  EXPECT_EQ(classic::fill_source_texts[0].text, "This layer");
  EXPECT_EQ(classic::fill_source_texts[0].hover, "The lines on this layer bound the fill");
  EXPECT_EQ(classic::fill_source_texts[1].scope, core::SampleScope::VisibleLayers);
  EXPECT_EQ(classic::fill_source_texts[1].text, "All visible layers");
  EXPECT_EQ(
      classic::fill_source_texts[1].hover,
      "Lines on every visible layer bound the fill: select an empty colour layer under your line art and fill "
      "there");
  // A preference already stored as 1 would come to mean another scope if the enumerators were put
  // in a different order.
  EXPECT_EQ(static_cast<int>(core::SampleScope::VisibleLayers), 1)
      << "the byte the preference keeps";
}

// The brush shows how the three inputs combine: drawing fills it has only the fill row, drawing
// lines only the stroke row, and on a paint layer neither, with its section changing to
// BrushOptions. The polygon keeps both rows and its section on a paint layer.
TEST(ClassicToolSections, TheColourRowsAndTheSectionOfEachTool) {
  const struct {
    const char* name;
    tools::ToolKind tool;
    bool paint_layer;
    bool brush_as_fill;
    // `shape` is independent of the colour rows: the line has no fill row and the pencil has a
    // stroke row, yet only the line counts as a shape tool.
    bool fill, stroke, shape;
    ToolSection section;
    // In this table a text is present exactly where `shape` is true. Only the pen has a wording of
    // its own; the line gives "Fill" although it has no fill row.
    std::optional<std::string_view> fill_switch;
  } rows[] = {
      {"pen", tools::ToolKind::Pen, false, true, true, true, true, ToolSection::ColorAndStyle,
       "Fill closed paths"},
      {"line", tools::ToolKind::Line, false, true, false, true, true, ToolSection::ColorAndStyle,
       "Fill"},
      {"rectangle", tools::ToolKind::Rectangle, false, true, true, true, true,
       ToolSection::ColorAndStyle, "Fill"},
      {"polygon", tools::ToolKind::Polygon, true, true, true, true, true,
       ToolSection::ColorAndStyle, "Fill"},
      {"pencil", tools::ToolKind::Pencil, false, true, false, true, false,
       ToolSection::ColorAndStyle, std::nullopt},
      {"brush drawing fills", tools::ToolKind::Brush, false, true, true, false, false,
       ToolSection::ColorAndStyle, std::nullopt},
      {"brush drawing lines", tools::ToolKind::Brush, false, false, false, true, false,
       ToolSection::ColorAndStyle, std::nullopt},
      {"brush on a paint layer", tools::ToolKind::Brush, true, true, false, false, false,
       ToolSection::BrushOptions, std::nullopt},
      {"paint bucket", tools::ToolKind::PaintBucket, false, true, true, false, false,
       ToolSection::ColorAndStyle, std::nullopt},
      {"eraser", tools::ToolKind::Eraser, false, true, false, false, false,
       ToolSection::EraserOptions, std::nullopt},
      {"eraser on a paint layer", tools::ToolKind::Eraser, true, true, false, false, false,
       ToolSection::EraserOptions, std::nullopt},
      {"selection", tools::ToolKind::Selection, false, true, false, false, false, ToolSection::None,
       std::nullopt},
      {"eyedropper", tools::ToolKind::Eyedropper, false, true, false, false, false,
       ToolSection::None, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const panels_classic::ToolColourRows colours =
        panels_classic::tool_colour_rows(row.tool, row.paint_layer, row.brush_as_fill);
    EXPECT_EQ(colours.fill, row.fill);
    EXPECT_EQ(colours.stroke, row.stroke);
    EXPECT_EQ(colours.shape_tool, row.shape);
    // Called with the same three arguments as tool_colour_rows, so that the section and the colour
    // rows are checked for one and the same situation. The switch text below depends on the tool
    // alone.
    EXPECT_EQ(panels_classic::tool_section(row.tool, row.paint_layer, row.brush_as_fill),
              row.section);
    EXPECT_EQ(panels_classic::fill_switch_text(row.tool), row.fill_switch);
  }
}

TEST(ClassicDocViewRow, TheTogglesFollowTheWorkspacesSwitchesAndNameTheirShortcut) {
  prefs::StageView view;
  // Snapping is on by default, so turning it off shows that the toggle reads the given view and
  // not a default.
  view.snap_to_guides = false;
  view.rulers = true;
  view.lock_guides = true;
  const auto items = panels_classic::doc_view_toggles(view);
  const struct {
    actions::ActionId action;
    bool on;
    int icon;
  } expected[] = {{actions::ActionId::ToggleSnapToGuides, false, 10},
                  {actions::ActionId::ToggleRulers, true, 11},
                  {actions::ActionId::LockGuides, true, 12}};
  // The loop counts by the returned items and uses the same index for `expected`, so a toggle
  // added to the row needs an entry there, in the same position.
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // Each item is an optional, so it must be known to hold a value before the lines below
    // dereference it.
    ASSERT_TRUE(items[i].has_value());
    EXPECT_EQ(items[i]->command.id, expected[i].action);
    EXPECT_EQ(items[i]->selected, expected[i].on);
    EXPECT_EQ(static_cast<int>(items[i]->icon), expected[i].icon);
  }
  EXPECT_TRUE(panels_classic::doc_view_toggles(prefs::StageView{})[0]->selected)
      << "snapping is on by default";

  // A keymap with a single binding, so that one map covers both cases: Rulers has a shortcut and
  // Lock Guides has none.
  const keymap::Keymap bound{
      keymap::KeyBinding{actions::MenuCommand(actions::ActionId::ToggleRulers),
                         keymap::Shortcut{.ctrl = true, .alt = true, .key = ui::Key::R}}};
  EXPECT_EQ(panels_classic::view_toggle_label(
                &bound, actions::MenuCommand(actions::ActionId::ToggleRulers)),
            "Rulers (Ctrl+Alt+R)");
  // A command without a binding gets its bare name, with no empty parentheses after it.
  EXPECT_EQ(panels_classic::view_toggle_label(&bound,
                                              actions::MenuCommand(actions::ActionId::LockGuides)),
            "Lock Guides");
  // The keymap is passed by pointer and may be null; the label is then the name alone.
  EXPECT_EQ(panels_classic::view_toggle_label(
                nullptr, actions::MenuCommand(actions::ActionId::ToggleSnapToGuides)),
            "Snap to Guides");
  // An empty keymap must act like a null one. The command is the one that had a shortcut above, so
  // the missing suffix can only come from the map.
  const keymap::Keymap none;
  EXPECT_EQ(panels_classic::view_toggle_label(
                &none, actions::MenuCommand(actions::ActionId::ToggleRulers)),
            "Rulers");
}

}  // namespace
}  // namespace kinu::app
