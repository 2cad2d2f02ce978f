// The properties and library panels without a window: the rows each selection shows, the
// commands their edits make, and the library item actions carried out by the shell.
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "panels/blend_row.hpp"
#include "panels/library.hpp"
#include "classic/property_rows.hpp"
#include "panels/classic_rows.hpp"
#include "panels/recovery_rows.hpp"
#include "panels/rows.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "panels/values.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "keymap/keymap.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;
using panels::EditPlace;
using panels::LibraryItem;
using panels::LibraryItemKind;

// Every command built in these tests is addressed to the root timeline, layer 1, frame 0. The
// instance test reads that 0 back as the command's first_frame, so changing the place here breaks
// checks further down.
const doc::EditPlace ink_place{TimelineRef::root(), LayerId{1}, 0};

// Closing the first contour is what makes a fill applicable: the stroke and fill values report
// fill_applies for such a path but not for the fixture's open one. With no fill given, the fixture
// path's own fill is left as it is.
SharedElement closed_path(std::uint64_t id, std::optional<Rgba8> fill) {
  SharedElement e = core::fixture::path(id, 0);
  VectorPath& p = core::fixture::as_path(shared_element_mut(e));
  p.contours.front().closed = true;
  if (fill) p.fill = Paint{Paint::Solid{*fill}};
  return e;
}

// An instance of symbol 30 whose only change is its blend mode. std::get throws if the fixture
// ever returns another kind of element, so a wrong fixture fails at once.
SharedElement blended_instance(std::uint64_t id, BlendMode blend) {
  SharedElement e = core::fixture::instance(id, 30);
  std::get<SymbolInstance>(shared_element_mut(e).type).blend = blend;
  return e;
}

// Which rows a selection shows

TEST(PropertiesRows, HeaderNamesTheKindOrTheCount) {
  // One target is described by its kind, several by their number alone. The layer name is a
  // separate argument, because the elements do not say which layer they are on.
  const struct {
    const char* name;
    ElementList targets;
    std::string header;
  } rows[] = {
      {"a shape", {core::fixture::path(10, 0)}, "path selected on 'Ink'"},
      {"an instance", {core::fixture::instance(12, 30)}, "symbol instance selected on 'Ink'"},
      {"a bitmap", {core::fixture::bitmap(13, 40)}, "bitmap selected on 'Ink'"},
      {"a raster", {core::fixture::raster(14)}, "raster selected on 'Ink'"},
      {"two shapes",
       {core::fixture::path(10, 0), core::fixture::path(11, 50)},
       "2 objects selected on 'Ink'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panels::selection_header(row.targets, "Ink"), row.header);
  }
}

// Targets are the overlap of the selection and the active layer's key, so both a selection and an
// active layer are needed. Taking away either one gives an empty list rather than an error.
TEST(PropertiesRows, TargetsAreTheSelectedElementsOfTheActiveKeyInDrawingOrder) {
  doc::DocSession s(core::fixture::scene(), std::nullopt);
  s.active_layer_id = LayerId{1};
  EXPECT_TRUE(panels::panel_targets(s, false).empty()) << "nothing selected";
  // The ids are given in reverse, with 99 belonging to no element. The result must be 10 then 11,
  // which shows that the order comes from the key's elements and that unknown ids are dropped.
  s.selection = {ElementId{11}, ElementId{10}, ElementId{99}};
  const ElementList targets = panels::panel_targets(s, false);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0]->id(), ElementId{10});
  EXPECT_EQ(targets[1]->id(), ElementId{11});
  s.active_layer_id.reset();
  EXPECT_TRUE(panels::panel_targets(s, false).empty()) << "no active layer";
}

// Frames are stored from 0 and shown from 1: stored frame 4 reads as 5, and stored frame 11 reads
// as 12.
TEST(PropertiesRows, DocumentKeyframeAndToolLines) {
  Document doc = Document::create("D", 1920, 1080, 24, 1);
  EXPECT_EQ(panels::document_line(doc), "Document: 1920 \u00d7 1080 px \u00b7 24 fps");
  // A rate with a denominator other than 1 shows the exact fraction first and then its value to
  // three places: 30000 / 1001 = 29.970. The 24/1 above is printed as a plain 24.
  doc.stage.fps = Fps{30000, 1001};
  EXPECT_EQ(panels::document_line(doc),
            "Document: 1920 \u00d7 1080 px \u00b7 30000/1001 (29.970) fps");
  EXPECT_EQ(panels::keyframe_line(4, "Ink"), "Keyframe at 5 on 'Ink'");
  EXPECT_EQ(panels::no_keyframe_line("Ink", 11), "Layer 'Ink' has no frame 12.");
  EXPECT_EQ(actions::tool_display_name(tools::ToolKind::Polygon), "Polygon / Star");
  EXPECT_TRUE(panels::tool_description(tools::ToolKind::Brush).empty());
  EXPECT_EQ(panels::tool_description(tools::ToolKind::Hand),
            "Drag to pan the view (or hold Space with any tool).");
}

// Fill and stroke

TEST(StrokeFill, InfoLinesCountPointsAndSamples) {
  SharedElement e = core::fixture::path(10, 0);
  VectorPath& p = core::fixture::as_path(shared_element_mut(e));
  EXPECT_EQ(panels::shape_info_lines(p),
            (std::vector<std::string>{"2 point(s)", "Recorded pen samples: 2"}));
  // Varying width adds a suffix to the point line, and a path without samples loses the samples
  // line altogether instead of showing a count of 0.
  p.stroke->variable = true;
  p.samples = nullptr;
  EXPECT_EQ(panels::shape_info_lines(p),
            std::vector<std::string>{"2 point(s) \u00b7 pressure-varying width"});
}

// The first shape supplies the values shown, while the edit goes to every shape among the targets.
// The instance with id 20 can take neither stroke nor fill, so it is left out of shape_ids.
TEST(StrokeFill, TwoShapesShowTheFirstOnesValuesAndEditBoth) {
  const ElementList targets{closed_path(15, Rgba8{200, 0, 0, 255}),
                            closed_path(12, Rgba8{0, 200, 0, 255}),
                            core::fixture::instance(20, 30)};
  const auto& first = std::get<VectorPath>(targets.front()->type);
  // The two colours at the end are fallbacks for a missing stroke and a missing fill. This first
  // shape has both, so neither fallback may appear in the values.
  panels::StrokeFillValues v =
      panels::stroke_fill_values(targets, first, {1, 2, 3, 255}, {4, 5, 6, 255});
  EXPECT_EQ(v.shape_ids, (std::vector<ElementId>{ElementId{15}, ElementId{12}}))
      << "shapes only, in target order";
  EXPECT_TRUE(v.fill_applies);
  EXPECT_EQ(v.fill_colour, (Rgba8{200, 0, 0, 255}));
  EXPECT_EQ(v.stroke_colour, (Rgba8{10, 20, 30, 255}));
  // The merge key differs from shape_ids in two ways: its ids ascend (12, 15, 20, though the
  // targets come as 15, 12, 20), and it includes the instance. The stroke and fill prefixes keep
  // the two kinds of edit apart.
  EXPECT_EQ(panels::stroke_merge_key(targets), "stroke_props_12_15_20");
  EXPECT_EQ(panels::fill_merge_key(targets), "fill_props_12_15_20");

  // Only the width is edited, so the command must still carry the paint read from the first shape,
  // 10, 20, 30. The command replaces the stroke as a whole, and a value left out here would be
  // lost on both shapes.
  v.stroke.width = 7.5;
  const Command stroke = panels::set_stroke_command(ink_place, v);
  const auto s = std::get<Command::ElementSetStroke>(stroke.kind);
  EXPECT_EQ(s.ids, v.shape_ids);
  ASSERT_TRUE(s.stroke.has_value());
  EXPECT_EQ(s.stroke->width, 7.5);
  EXPECT_EQ(s.stroke->paint, (Paint{Paint::Solid{{10, 20, 30, 255}}}));

  v.fill_colour = {9, 9, 9, 255};
  const auto f = std::get<Command::ElementSetFill>(panels::set_fill_command(ink_place, v).kind);
  EXPECT_EQ(f.ids, v.shape_ids);
  EXPECT_EQ(f.fill, (Paint{Paint::Solid{{9, 9, 9, 255}}})) << "the same solid fill for both";
  // Unticking the fill sends a command with an empty fill. The colour stays in the values but is
  // not sent.
  v.has_fill = false;
  EXPECT_FALSE(std::get<Command::ElementSetFill>(panels::set_fill_command(ink_place, v).kind)
                   .fill.has_value());
}

TEST(StrokeFill, TickingStrokeOnAShapeWithoutOneSendsTheDefaultStroke) {
  SharedElement e = core::fixture::path(10, 0);
  VectorPath& p = core::fixture::as_path(shared_element_mut(e));
  // Without a stroke there is nothing to read, so the values start from defaults: width 2, miter
  // limit 4, round cap and join, and the first fallback colour, 1, 2, 3.
  p.stroke.reset();
  const ElementList targets{e};
  panels::StrokeFillValues v =
      panels::stroke_fill_values(targets, p, {1, 2, 3, 255}, {4, 5, 6, 255});
  EXPECT_FALSE(v.has_stroke);
  EXPECT_FALSE(v.fill_applies) << "open contours only";
  // Setting has_stroke stands for ticking the box. Nothing else is filled in by hand, so the
  // defaults checked below must already be in the values before the tick.
  v.has_stroke = true;
  const auto s = std::get<Command::ElementSetStroke>(panels::set_stroke_command(ink_place, v).kind);
  ASSERT_TRUE(s.stroke.has_value());
  EXPECT_EQ(s.stroke->width, 2.0);
  EXPECT_EQ(s.stroke->miter_limit, 4.0);
  EXPECT_EQ(s.stroke->cap, LineCap::Round);
  EXPECT_EQ(s.stroke->join, LineJoin::Round);
  EXPECT_EQ(s.stroke->paint, (Paint{Paint::Solid{{1, 2, 3, 255}}}));
  // Unticking again sends an empty stroke, even though the style values are still filled in.
  v.has_stroke = false;
  EXPECT_FALSE(std::get<Command::ElementSetStroke>(panels::set_stroke_command(ink_place, v).kind)
                   .stroke.has_value());
}

// The reasons have an order: a missing stroke comes first, then a varying width, and only then the
// join. Caps and joins ignore the third reason, so a round join leaves them editable and blocks
// the miter limit alone.
TEST(StrokeFillClassic, CapsJoinsAndMiterSayWhyTheyCannotBeEdited) {
  StrokeStyle plain;
  plain.join = LineJoin::Miter;
  StrokeStyle round = plain;
  round.join = LineJoin::Round;
  // This copy and the tapered one keep the Miter join of the plain stroke. Their miter reason can
  // therefore come only from the varying width, not from the join.
  StrokeStyle pressure = plain;
  pressure.variable = true;
  // A taper counts as varying width by itself: the variable flag stays false here and the reason
  // is still the same as for a pressure stroke.
  StrokeStyle tapered = plain;
  tapered.taper_end = 0.2f;
  using Reason = std::optional<std::string_view>;
  const struct {
    const char* name;
    bool has_stroke;
    StrokeStyle stroke;
    Reason style;
    Reason miter;
  } rows[] = {
      {"a mitered stroke", true, plain, std::nullopt, std::nullopt},
      {"a round join", true, round, std::nullopt, "Only mitered joins have a limit."},
      {"no stroke", false, plain, "This shape has no stroke.", "This shape has no stroke."},
      {"a pressure stroke", true, pressure,
       "A stroke of varying width always has round ends and joins.",
       "A stroke of varying width always has round ends and joins."},
      {"a tapered stroke", true, tapered,
       "A stroke of varying width always has round ends and joins.",
       "A stroke of varying width always has round ends and joins."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panels::stroke_style_reason(row.has_stroke, row.stroke), row.style);
    EXPECT_EQ(panels::miter_reason(row.has_stroke, row.stroke), row.miter);
  }
}

// The limit is clamped to the range when stored: 0.5 becomes 1, 250 becomes 100, and 7.25 inside
// the range passes unrounded.
TEST(StrokeFillClassic, MiterIsStoredBetweenOneAndAHundred) {
  EXPECT_EQ(panels::miter_limit_of(0.5), 1.0);
  EXPECT_EQ(panels::miter_limit_of(250), 100.0);
  EXPECT_EQ(panels::miter_limit_of(7.25), 7.25);
}

TEST(StrokeFillClassic, SliderRowKnobOnALogarithmicScale) {
  // From 0 the scale starts at log10 = −1: value 1 lies a third of the way to 100.
  EXPECT_NEAR(classic::slider_row_fraction(1, 0, 100, true), 1.0 / 3.0, 1e-12);
  // Zero has no logarithm, so the minimum must be pinned to fraction 0. The next two checks pin
  // values outside the range to the ends: 900 of 500 gives 1 and -3 gives 0.
  EXPECT_EQ(classic::slider_row_fraction(0, 0, 100, true), 0.0);
  EXPECT_EQ(classic::slider_row_fraction(900, 0, 500, true), 1.0);
  EXPECT_EQ(classic::slider_row_fraction(-3, 0, 500, true), 0.0);
  EXPECT_NEAR(classic::slider_row_fraction(25, 0, 100, false), 0.25, 1e-12);
  // Value and fraction must undo each other, or the knob would drift while dragged. For 2 on 0 to
  // 500 the fraction is (log10 2 + 1) / (log10 500 + 1), about 1.301 / 3.699 = 0.352, and that
  // must map back to 2.
  const struct {
    double value, min, max;
    bool logarithmic;
  } rows[] = {
      {2.0, 0, 500, true}, {0.25, 0.1, 100, true}, {37.5, 0, 100, false}, {499.0, 0, 500, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    const double t = classic::slider_row_fraction(row.value, row.min, row.max, row.logarithmic);
    EXPECT_NEAR(classic::slider_row_value(t, row.min, row.max, row.logarithmic), row.value, 1e-9)
        << "a round trip";
  }
  // The scale is computed from 0.1, yet the left end must return the real minimum of 0. Otherwise
  // a knob dragged fully left would leave 0.1 behind.
  EXPECT_EQ(classic::slider_row_value(0, 0, 500, true), 0.0) << "the left end is the minimum";
  EXPECT_EQ(classic::slider_row_value(1, 0, 500, true), 500.0);
  // A drag across the slider covers the range: ln(500 / 0.1) × the value over the length.
  EXPECT_NEAR(classic::slider_row_speed(2, 0, 500, true, 100), std::log(5000.0) * 2 / 100, 1e-12);
  // At value 0 the speed uses 0.1 in place of the value. A speed proportional to 0 would be 0, and
  // a drag could not leave the minimum.
  EXPECT_NEAR(classic::slider_row_speed(0, 0, 500, true, 100), std::log(5000.0) * 0.1 / 100, 1e-12);
  // A linear scale has the same speed at any value: the range of 100 over a length of 50 gives 2
  // per unit of movement.
  EXPECT_NEAR(classic::slider_row_speed(5, 0, 100, false, 50), 2.0, 1e-12);
}

// The Classic tool column

TEST(ToolGroups, EveryToolHasOneGroupInTheColumnsOrder) {
  // The outer index is the group number used by the other checks, for example 4 for the shape
  // tools and 10 for Hand. Moving a group changes the numbers in the memory test too.
  const std::vector<std::vector<tools::ToolKind>> expected{
      {tools::ToolKind::Selection, tools::ToolKind::Subselection},
      {tools::ToolKind::FreeTransform},
      {tools::ToolKind::Brush},
      {tools::ToolKind::Eraser},
      {tools::ToolKind::Rectangle, tools::ToolKind::Oval, tools::ToolKind::Polygon},
      {tools::ToolKind::Line},
      {tools::ToolKind::Pencil},
      {tools::ToolKind::Pen},
      {tools::ToolKind::PaintBucket},
      {tools::ToolKind::Eyedropper},
      {tools::ToolKind::Hand},
      {tools::ToolKind::Zoom}};
  // This must stop the test when it fails, because the loop below indexes the expected table by
  // group number.
  ASSERT_EQ(expected.size(), panels_classic::tool_group_count);
  std::size_t tools = 0;
  for (std::size_t g = 0; g < panels_classic::tool_group_count; ++g) {
    SCOPED_TRACE(g);
    const auto group = panels_classic::tool_group_tools(g);
    EXPECT_EQ(std::vector<tools::ToolKind>(group.begin(), group.end()), expected[g]);
    // Looking each tool up again must lead back to the same group. A tool listed in two groups
    // would fail in one of them, since the lookup gives a single answer.
    for (tools::ToolKind t : group) EXPECT_EQ(panels_classic::tool_group_of(t), g);
    tools += group.size();
    // Separators follow Free Transform, Pencil and Eyedropper, which splits the column into four
    // blocks.
    EXPECT_EQ(panels_classic::tool_group_separator_after(g), g == 1 || g == 6 || g == 9);
  }
  // The sum over the groups must equal the number of tool names. Together with the lookup above,
  // this catches a newly added tool that was not put in a group.
  EXPECT_EQ(tools, tools::tool_kind_names.size()) << "each tool once";
}

// Each group has one slot holding the number of the tool last used from it, or no_tool_yet.
// Remembering a tool writes only to its own group's slot, which is why Oval survives the later
// switch to Selection.
TEST(ToolGroups, EachGroupShowsTheToolLastUsedFromIt) {
  panels_classic::ToolGroupMemory memory;
  for (std::uint8_t slot : memory.slots)
    EXPECT_EQ(slot, panels_classic::no_tool_yet) << "a fresh start";
  EXPECT_EQ(panels_classic::tool_group_shown(memory, 4), tools::ToolKind::Rectangle)
      << "none yet: the group's first";
  panels_classic::remember_tool(memory, tools::ToolKind::Oval);
  panels_classic::remember_tool(memory, tools::ToolKind::Selection);
  EXPECT_EQ(panels_classic::tool_group_shown(memory, 4), tools::ToolKind::Oval)
      << "kept after switching to another tool";
  EXPECT_EQ(memory.slots[0], static_cast<std::uint8_t>(tools::ToolKind::Selection));
  panels_classic::remember_tool(memory, tools::ToolKind::Subselection);
  EXPECT_EQ(memory.slots[0], static_cast<std::uint8_t>(tools::ToolKind::Subselection))
      << "the two selection tools share slot 0";
  EXPECT_EQ(panels_classic::tool_group_shown(memory, 0), tools::ToolKind::Subselection);
  // The list leaves out 0 and 4, the two groups written above; the other ten slots must be
  // untouched.
  for (std::size_t g : {1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u})
    EXPECT_EQ(memory.slots[g], panels_classic::no_tool_yet) << g;
  // Hand belongs to group 10, so its number in slot 4 is a valid tool in the wrong place. The
  // group must check membership and fall back to its first tool, not only test for no_tool_yet.
  memory.slots[4] = static_cast<std::uint8_t>(tools::ToolKind::Hand);
  EXPECT_EQ(panels_classic::tool_group_shown(memory, 4), tools::ToolKind::Rectangle)
      << "a slot holding another group's tool";
}

TEST(ToolGroups, NamesWithTheirShortcuts) {
  const keymap::Keymap keymap = keymap::classic_default_keymap();
  // The label lists every shortcut and the hover text only one, which need not be the first
  // listed: Brush lists Y first but hovers with B. A tool without a shortcut gets no parentheses.
  const struct {
    tools::ToolKind tool;
    const char* label;
    const char* hover;
  } rows[] = {
      {tools::ToolKind::Brush, "Brush Tool (Y, B, Shift+B)", "Brush Tool (B)"},
      {tools::ToolKind::Polygon, "PolyStar Tool", "PolyStar Tool"},
      {tools::ToolKind::Oval, "Oval Tool (O)", "Oval Tool (O)"},
      {tools::ToolKind::FreeTransform, "Free Transform Tool (Q)", "Free Transform Tool (Q)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(panels_classic::tool_label_with_shortcuts(keymap, row.tool), row.label);
    EXPECT_EQ(panels_classic::tool_hover_text(keymap, row.tool), row.hover);
  }
  keymap::Keymap twice = keymap;
  // The loop walks the original keymap and appends to the copy, because growing the container
  // being walked could invalidate its iterators.
  for (const keymap::KeyBinding& b : keymap) {
    if (b.action == actions::MenuCommand::tool(tools::ToolKind::Oval)) twice.push_back(b);
  }
  EXPECT_EQ(panels_classic::tool_shortcut_list(twice, tools::ToolKind::Oval), "O")
      << "a repeat listed once";
}

// Pictographs drawn as icons

TEST(TextPieces, PictographsBeyondTheFontsBecomeIcons) {
  using icons::SmallIcon;
  using panels::TextPiece;
  // A piece is either text without an icon or an icon with empty text. Neighbouring icons have no
  // empty text piece between them, and an empty string gives no pieces. Characters without an icon
  // here, such as the warning sign and the smiling face, stay inside the surrounding text.
  const struct {
    const char* name;
    std::string text;
    std::vector<TextPiece> pieces;
  } rows[] = {
      {"plain", "Graphic symbol", {{"Graphic symbol", std::nullopt}}},
      {"empty", "", {}},
      {"a picture",
       "\U0001F5BC 640\u00d7480",
       {{"", SmallIcon::BitmapItem}, {" 640\u00d7480", std::nullopt}}},
      {"missing sound",
       "\u26A0 missing \u00b7 \U0001F50A 1.0s",
       {{"\u26A0 missing \u00b7 ", std::nullopt},
        {"", SmallIcon::SoundItem},
        {" 1.0s", std::nullopt}}},
      {"a folder", "\U0001F4C1 Props", {{"", SmallIcon::FolderClosed}, {" Props", std::nullopt}}},
      {"two at the end",
       "a\U0001F4C1\U0001F4C1",
       {{"a", std::nullopt}, {"", SmallIcon::FolderClosed}, {"", SmallIcon::FolderClosed}}},
      {"another pictograph", "\U0001F600!", {{"\U0001F600!", std::nullopt}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panels::text_pieces(row.text), row.pieces);
  }
}

// Instances and bitmaps

TEST(InstanceRows, TintResetKeepsAlphaAndTheCommandCarriesEveryField) {
  SymbolInstance inst = std::get<SymbolInstance>(core::fixture::instance(12, 30)->type);
  // Tint and alpha share one colour transform. The alpha multiplier 0.5 reads as 50 %, and colour
  // multipliers of 0.5 mean a tint amount of 1 - 0.5, also 50 %. The red offset 0.5 divided by
  // that amount gives 1, so the tint shows as 255.
  inst.color.mul = {0.5f, 0.5f, 0.5f, 0.5f};
  inst.color.add = {0.5f, 0, 0, 0};
  panels::InstanceValues v = panels::instance_values(inst);
  EXPECT_DOUBLE_EQ(v.alpha_percent, 50.0);
  EXPECT_DOUBLE_EQ(v.tint_percent, 50.0);
  EXPECT_EQ(v.tint, (Rgba8{255, 0, 0, 255})) << "the offset read back unscaled by the amount";
  // An amount of 0 restores the colour multipliers to 1 and clears the offsets, while the alpha
  // multiplier stays at 0.5. The changed flag is what lets the tint be written at all.
  v.tint_percent = 0;
  v.tint_changed = true;
  const auto c =
      std::get<Command::InstanceSet>(panels::instance_set_command(ink_place, inst, v).kind);
  ASSERT_TRUE(c.color.has_value());
  EXPECT_EQ(c.color->mul, (std::array<float, 4>{1, 1, 1, 0.5f}));
  EXPECT_EQ(c.color->add, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(c.id, ElementId{12});
  EXPECT_EQ(c.first_frame, 0u);
  EXPECT_FALSE(c.symbol.has_value()) << "sent only when swapped";
  EXPECT_FALSE(c.pivot.has_value());

  // With the changed flag off, the amount still standing at 0 must be ignored: the colour
  // multipliers stay at 0.5 as in the instance. The typed 150 % is clamped to an alpha of 1.
  v.tint_changed = false;
  v.alpha_percent = 150;
  const auto kept =
      std::get<Command::InstanceSet>(panels::instance_set_command(ink_place, inst, v).kind);
  EXPECT_EQ(kept.color->mul, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}))
      << "only alpha replaced";
}

// An amount edit keeps the tint colour: red at 50 %, then the amount set to 100 %, is red.
TEST(InstanceRows, ATintAmountEditKeepsTheColour) {
  SymbolInstance inst = std::get<SymbolInstance>(core::fixture::instance(12, 30)->type);
  inst.color.mul = {0.5f, 0.5f, 0.5f, 1.0f};
  inst.color.add = {0.5f, 0, 0, 0};
  panels::InstanceValues v = panels::instance_values(inst);
  // At 100 % the multipliers become 1 - 1 = 0 and the offset becomes the full colour, 1 for red.
  // Had the colour been read back as the stored half-strength offset, the result would be only
  // half red.
  v.tint_percent = 100;
  v.tint_changed = true;
  const auto c =
      std::get<Command::InstanceSet>(panels::instance_set_command(ink_place, inst, v).kind);
  ASSERT_TRUE(c.color.has_value());
  EXPECT_EQ(c.color->mul, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(c.color->add, (std::array<float, 4>{1, 0, 0, 0}));
}

// The command replaces the whole element, so anything not copied from the old bitmap would be
// lost. That is why the id and the smooth flag are checked beside the alpha and the new position.
TEST(InstanceRows, BitmapAlphaIsClampedAndTheRestKept) {
  BitmapElement bmp = std::get<BitmapElement>(core::fixture::bitmap(13, 40)->type);
  bmp.smooth = true;
  Xform moved;
  // The typed alpha is a percentage and the stored one a factor: 40 becomes 0.4, while 150 and -20
  // are clamped to 1 and 0.
  moved.x = 8;
  for (const auto& [typed, stored] :
       std::vector<std::pair<double, float>>{{150, 1.0f}, {-20, 0.0f}, {40, 0.4f}}) {
    SCOPED_TRACE(typed);
    const auto c = std::get<Command::ElementReplace>(
        panels::bitmap_replace_command(ink_place, bmp, moved, typed).kind);
    const auto& out = std::get<BitmapElement>(c.element.type);
    EXPECT_EQ(out.color.mul[3], stored);
    EXPECT_EQ(out.xform.x, 8);
    EXPECT_TRUE(out.smooth);
    EXPECT_EQ(out.id, ElementId{13});
  }
  Asset picture;
  picture.name = "picture";
  picture.kind.type = AssetKind::Bitmap{640, 480};
  EXPECT_EQ(panels::image_line(picture), "Image: picture (Bitmap { width: 640, height: 480 })");
}

// Blend

TEST(Blend, EntriesMixedAndMask) {
  const Document doc = core::fixture::scene();
  // Takes the row state by value and sets the chosen mode, as picking an entry would. The state
  // passed in stays unchanged and can be used again.
  const auto chosen = [](panels::BlendRowState state, BlendMode mode) {
    state.chosen = mode;
    return state;
  };
  // A plain shape is not a blend target, so choosing a mode for it must produce no command.
  const ElementList shapes{core::fixture::path(10, 0)};
  const auto none = panels::blend_row_state(doc, ink_place, shapes);
  EXPECT_TRUE(none.targets.empty());
  EXPECT_FALSE(panels::blend_row_command(ink_place, chosen(none, BlendMode::Multiply)).has_value());

  const ElementList mixed{core::fixture::path(10, 0), blended_instance(12, BlendMode::Multiply),
                          blended_instance(15, BlendMode::Screen)};
  const auto v = panels::blend_row_state(doc, ink_place, mixed);
  std::vector<ElementId> ids;
  for (const auto& t : v.targets) ids.push_back(t.id);
  EXPECT_EQ(ids, (std::vector<ElementId>{ElementId{12}, ElementId{15}}));
  EXPECT_TRUE(v.mixed);
  // Multiply is already the mode of the first instance, but the second one has Screen. The command
  // is therefore needed, and it names both instances.
  const auto again = panels::blend_row_command(ink_place, chosen(v, BlendMode::Multiply));
  ASSERT_TRUE(again.has_value()) << "a mixed selection forces the command";
  EXPECT_EQ(std::get<Command::ElementSetBlend>(again->kind).ids, ids);

  // Here the choice equals the only target's mode, so there is no command, which avoids an undo
  // step that changes nothing.
  const ElementList same{blended_instance(12, BlendMode::Multiply)};
  EXPECT_FALSE(panels::blend_row_command(
      ink_place, chosen(panels::blend_row_state(doc, ink_place, same), BlendMode::Multiply)));

  // Uses a second scene, because the checks above need the layer in its normal role. The reason
  // depends on the layer, not on the elements: the same instance could be blended before.
  Document masked = core::fixture::scene();
  shared_layer_mut(masked.root.layers[0]).role = LayerRole::Mask;
  const auto m = panels::blend_row_state(masked, ink_place, same);
  ASSERT_TRUE(m.reason.has_value());
  EXPECT_EQ(
      *m.reason,
      "Layer 'Ink' is a mask layer: its content only decides where the layers it masks show, so it never blends. "
      "Blend the masked layers' content instead.");
}

// Tween

TEST(Tween, CommandsOfTheKindsAndTheEaseAmount) {
  Keyframe key;
  Tween t;
  t.kind = TweenKind::Classic;
  t.ease.type = Ease::Classic{0.25f};
  t.rotate.mode = RotateMode::Cw{2};
  key.tween = t;
  panels::TweenValues v = panels::tween_values(key);
  EXPECT_EQ(v.kind, panels::TweenChoice::Classic);
  EXPECT_DOUBLE_EQ(v.ease_percent, 25.0);

  // Only the ease itself is changed here, while ease_percent still says 25. The command must send
  // -1, so it is built from the ease and not from the displayed percentage.
  v.ease.type = Ease::Classic{-1.0f};
  const auto set = std::get<Command::TweenSet>(
      panels::tween_set_command(TimelineRef::root(), LayerId{1}, 5, v).kind);
  EXPECT_EQ(set.layers, std::vector<LayerId>{LayerId{1}});
  EXPECT_EQ(set.frame, 5u);
  ASSERT_TRUE(set.tween.has_value());
  EXPECT_EQ(std::get<Ease::Classic>(set.tween->ease.type).amount, -1.0f);
  EXPECT_EQ(set.tween->rotate, (RotateMode{RotateMode::Cw{2}}));

  // The two clockwise turns are still in the values, but switching to a shape tween must not send
  // them along.
  v.kind = panels::TweenChoice::Shape;
  const auto shape = std::get<Command::TweenSet>(
      panels::tween_set_command(TimelineRef::root(), LayerId{1}, 5, v).kind);
  EXPECT_EQ(shape.tween->kind, TweenKind::Shape);
  EXPECT_EQ(shape.tween->rotate, RotateMode{}) << "rotation belongs to classic tweens";

  // Choosing no tween sends the same command with an empty tween, even though ease and rotation
  // are still filled in.
  v.kind = panels::TweenChoice::None;
  EXPECT_FALSE(std::get<Command::TweenSet>(
                   panels::tween_set_command(TimelineRef::root(), LayerId{1}, 5, v).kind)
                   .tween);
  EXPECT_EQ(panels::tween_merge_key(LayerId{1}, 5), "tween_1_5");
}

// Audio layers

TEST(AudioSection, ClipLinesAndTheClipCommand) {
  Document doc = core::fixture::scene();
  // The frame is rounded down and then shown from 1. Sample 48000 is 1 s, stored frame 24, shown
  // as 25. At 30000/1001 fps a frame lasts 1601.6 samples, so sample 1601 still lies in the first
  // frame.
  const struct {
    const char* name;
    Fps fps;
    std::uint64_t start;
    std::string line;
  } rows[] = {
      {"one second at 24 fps",
       {24, 1},
       48000,
       "missing: starts at frame 25 (1.000 s), 1.00 s long"},
      {"sample 1601 at 29.97 fps",
       {30000, 1001},
       1601,
       "missing: starts at frame 1 (0.033 s), 1.00 s long"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doc.stage.fps = row.fps;
    AudioClip clip{ClipId{4}, AssetId{41}, row.start, 0, 48000, 0.0f, 0, 0, false};
    EXPECT_EQ(panels::clip_line(doc, clip), row.line);
  }
  // Fades of 1601 and 7 samples are not round numbers of seconds, so a trip through the displayed
  // value could shift them. Editing only the gain must send exactly the stored counts.
  AudioClip odd{ClipId{4}, AssetId{41}, 0, 0, 48000, 0.0f, 1601, 7, false};
  panels::ClipValues kept = panels::clip_values(odd);
  kept.gain_db = -6;
  const auto gain_only =
      std::get<Command::AudioSetClip>(panels::set_clip_command(LayerId{3}, ClipId{4}, kept).kind);
  EXPECT_EQ(gain_only.fade_in, 1601u) << "fades not edited are sent as stored";
  EXPECT_EQ(gain_only.fade_out, 7u);
  EXPECT_EQ(gain_only.gain_db, -6.0f);

  // Typed values are converted and clamped: a fade of 0.5 s becomes 24000 samples at 48000 per
  // second, a negative fade becomes 0, and a gain of -120 dB stops at -96.
  panels::ClipValues v{-120, 0.5, -1, true, 0, 0};
  const auto c =
      std::get<Command::AudioSetClip>(panels::set_clip_command(LayerId{3}, ClipId{4}, v).kind);
  EXPECT_EQ(c.fade_in, 24000u);
  EXPECT_EQ(c.fade_out, 0u);
  EXPECT_EQ(c.gain_db, -96.0f);
  EXPECT_EQ(c.muted, true);
  // Position, offset and length stay unset, so an edit of gain, fades or mute cannot move or trim
  // the clip.
  EXPECT_FALSE(c.start || c.src_offset || c.length);
}

// The library list

Document library_document() {
  // Adds four symbols to the scene for the list tests: names in both cases to test sorting, and
  // one symbol inside a folder. The new symbols have no content of their own, which the detail
  // lines rely on.
  Document doc = core::fixture::scene();
  const auto add_symbol = [&](std::uint64_t id, std::string name, std::string folder) {
    auto s = std::make_shared<SymbolDef>();
    s->id = SymbolId{id};
    s->name = std::move(name);
    s->folder = std::move(folder);
    doc.symbols.emplace(s->id, s);
  };
  add_symbol(50, "b", "");
  add_symbol(51, "A", "");
  add_symbol(52, "c", "Props");
  add_symbol(53, "Walker", "");
  return doc;
}

TEST(LibraryList, RowsSortedFilteredAndDescribed) {
  const Document doc = library_document();
  const auto names = [](const std::vector<panels::LibraryRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(panels::library_row_text(r));
    return out;
  };
  // Sorting ignores case, so A precedes b and b precedes Ball, and symbols and assets are mixed.
  // The item in the Props folder comes after the items outside folders and is indented by four
  // spaces.
  EXPECT_EQ(names(panels::library_rows(doc, "")),
            (std::vector<std::string>{"A   Graphic symbol", "b   Graphic symbol",
                                      "Ball   Graphic symbol", "picture   \U0001F5BC 2\u00d72",
                                      "Walker   Graphic symbol", "    c   Graphic symbol"}));
  // The filter ignores case as well, and it also matches the folder name: "props" finds c, whose
  // own name does not contain the word.
  EXPECT_EQ(names(panels::library_rows(doc, "WALK")),
            std::vector<std::string>{"Walker   Graphic symbol"});
  EXPECT_EQ(names(panels::library_rows(doc, "props")),
            std::vector<std::string>{"    c   Graphic symbol"});
  EXPECT_TRUE(panels::library_rows(doc, "Hz").empty()) << "the info text is never searched";
  // The text depends on the document and not on the filter: a library that has items can only look
  // empty because nothing matched.
  EXPECT_EQ(panels::library_empty_text(doc), "No matches.");
  EXPECT_EQ(panels::library_empty_text(Document::create("E", 10, 10, 24, 1)),
            "Empty. Select artwork and press F8 to make a symbol, or import media.");

  Asset sound;
  // The duration is the sample count over the rate: 96000 / 48000 = 2.0 s. The missing mark
  // depends only on whether content is present, so a single byte is enough to remove it below.
  sound.kind.type = AssetKind::Audio{48000, 2, 96000};
  EXPECT_EQ(panels::asset_info_text(sound), "\u26A0 missing \u00b7 \U0001F50A 2.0s 2ch 48000 Hz");
  sound.content = std::make_shared<Bytes>(Bytes{1});
  EXPECT_EQ(panels::asset_info_text(sound), "\U0001F50A 2.0s 2ch 48000 Hz");
}

TEST(LibraryList, DetailLines) {
  Document doc = library_document();
  // The asset is copied, changed and put back under its id, so that the object held by the scene
  // is not modified in place. Its hash is shown by the first 12 characters only.
  auto picture = std::make_shared<Asset>(*doc.assets.at(AssetId{40}));
  picture->source_name = "pic.png";
  doc.assets[AssetId{40}] = picture;
  EXPECT_EQ(panels::library_detail_lines(doc, {LibraryItemKind::Asset, 40}),
            (std::vector<std::string>{"picture \u00b7 from 'pic.png'", "SHA-256 aaaaaaaaaaaa\u2026",
                                      "Used 1\u00d7"}));
  EXPECT_EQ(panels::library_detail_lines(doc, {LibraryItemKind::Symbol, 50}),
            std::vector<std::string>{"b \u00b7 1 frame(s) \u00b7 used 0\u00d7"})
      << "no bounds line for a symbol that shows nothing";
  // An id that is not in the document, such as a selection left behind by a deletion, gives no
  // lines instead of failing.
  EXPECT_TRUE(panels::library_detail_lines(doc, {LibraryItemKind::Symbol, 77}).empty());
}

// Library item actions, carried out by the shell

struct LibraryActions : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;
  panels::LibraryState state;

  // The session is added directly to the document list, so each test starts with one open library
  // document and an empty undo history.
  void SetUp() override { app.documents().docs.emplace_back(library_document(), std::nullopt); }

  // Runs one library action as a frame of the shell would: begin a frame, let the panel handle the
  // word, then apply the effects it put in the outbox. Applying them before returning lets the
  // tests look at the document straight away. The result is the message to show, or nothing when
  // there is none.
  std::optional<panels::LibraryMessage> act(LibraryItem item, std::string_view word) {
    ui::RawInput input;
    ctx.begin_frame(frame, std::move(input), 1.0f);
    feature::Outbox out;
    auto message = panels::library_item_actions(app.feature_context(ctx, out), state, item, word);
    apply_effects(app, ctx, out.take());
    return message;
  }
  doc::DocSession& session() { return app.active_doc_mut(); }
  const Document& doc() { return session().history.document(); }
};

TEST_F(LibraryActions, DeleteClearsTheSelectionOnlyWhenItApplies) {
  // The selection names symbol 51 while symbol 50 is deleted. A deletion that goes through clears
  // the selection even if it pointed at something else.
  state.selection = LibraryItem{LibraryItemKind::Symbol, 51};
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 50}, "delete").has_value());
  EXPECT_FALSE(doc().symbols.contains(SymbolId{50}));
  EXPECT_FALSE(state.selection.has_value()) << "whatever it named";
  EXPECT_EQ(session().history.undo_steps().size(), 1u);

  state.selection = LibraryItem{LibraryItemKind::Asset, 40};
  const auto refused = act({LibraryItemKind::Asset, 40}, "delete");
  ASSERT_TRUE(refused.has_value()) << "the picture is used inside Ball";
  EXPECT_EQ(refused->second, notices::NoticeLevel::Error);
  // A search from the end limited to position 0 is a prefix test: the message must begin with
  // "Delete", whatever reason follows.
  EXPECT_EQ(refused->first.rfind("Delete", 0), 0u) << refused->first;
  EXPECT_TRUE(doc().assets.contains(AssetId{40}));
  EXPECT_TRUE(state.selection.has_value());
  // The refused deletion must leave the history at the one step made by the first deletion.
  EXPECT_EQ(session().history.undo_steps().size(), 1u);
}

TEST_F(LibraryActions, SymbolWords) {
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 50}, "kind").has_value());
  EXPECT_EQ(doc().symbols.at(SymbolId{50})->kind, SymbolKind::MovieClip);
  const std::size_t before = doc().symbols.size();
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 50}, "duplicate").has_value());
  EXPECT_EQ(doc().symbols.size(), before + 1);

  // Placing needs an active layer. Without one, the action returns a warning for the user instead
  // of choosing a layer itself.
  session().active_layer_id.reset();
  const auto no_layer = act({LibraryItemKind::Symbol, 50}, "place");
  ASSERT_TRUE(no_layer.has_value());
  EXPECT_EQ(*no_layer,
            (panels::LibraryMessage{"Select a drawing layer first.", notices::NoticeLevel::Warn}));

  session().active_layer_id = LayerId{1};
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 30}, "place").has_value());
  // A new instance goes to the end of the key's element list. The reference points into the
  // current document, so it is read before the next action can replace that key.
  const auto& placed = doc().root.layers[0]->keys.at(0)->elements.back();
  const auto* inst = std::get_if<SymbolInstance>(&placed->type);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->symbol, SymbolId{30});

  // For a symbol this word opens the symbol for editing, which shows in the edit context.
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 30}, "edit_or_place").has_value());
  EXPECT_EQ(session().edit_context, TimelineRef::of(SymbolId{30}));
  EXPECT_FALSE(act({LibraryItemKind::Symbol, 30}, "relink").has_value())
      << "a word symbols do not have";
}

TEST_F(LibraryActions, ASoundGoesToTheMainTimelinesAudioLayerAtTheFramesSample) {
  Document d = library_document();
  // Removing the audio layer makes the first placement create one, which is the case this test is
  // about.
  d.root.layers.erase(d.root.layers.begin() + 2);  // no audio layer
  auto sound = std::make_shared<Asset>();
  sound->id = AssetId{60};
  sound->name = "beep";
  sound->kind.type = AssetKind::Audio{48000, 1, 4800};
  sound->sha256 = std::string(64, 'b');
  sound->ext = "wav";
  sound->content = std::make_shared<Bytes>(Bytes{1, 2});
  d.assets.emplace(sound->id, sound);
  // Replaces the session made by SetUp, so the undo count below starts at 0 for this document.
  app.documents().docs.clear();
  app.documents().docs.emplace_back(std::move(d), std::nullopt);
  session().current_frame = 10;
  // Read before placing, because the new layer takes the next free id and the counter moves on.
  const std::uint64_t next = doc().next_id;
  EXPECT_FALSE(act({LibraryItemKind::Asset, 60}, "place").has_value());
  ASSERT_EQ(session().history.undo_steps().size(), 2u) << "the layer and the clip";
  const Layer& audio = *doc().root.layers.front();
  EXPECT_EQ(audio.id, LayerId{next});
  EXPECT_EQ(audio.name, "Audio");
  ASSERT_EQ(audio.clips.size(), 1u);
  // Frame 10 at 24 fps is 10 / 24 s, and times 48000 samples per second that is sample 20000.
  EXPECT_EQ(audio.clips[0].start, 20000u);

  // An audio layer now exists, so the second placement adds its clip there and creates no further
  // layer.
  EXPECT_FALSE(act({LibraryItemKind::Asset, 60}, "place").has_value());
  EXPECT_EQ(doc().root.layers.front()->clips.size(), 2u) << "the same layer again";
}

// The scripted-run flag is set once for the process, so this runs in a child of its own: set
// here, it would keep every later test of the process from reaching its file dialog hook.
TEST_F(LibraryActions, RelinkUnderAScriptOnlySaysWhy) {
  // In this style the child process runs the test binary again from the start up to this test,
  // instead of going on from a fork of the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child can report back only through its exit code, so the three conditions are combined
  // into 0 or 1. std::_Exit ends it without running destructors or exit handlers.
  const auto relink_under_script = [&] {
    set_scripted_run();
    // The action returns no message here. The explanation goes to the message list in the
    // settings, which is checked next.
    const bool refused = !act({LibraryItemKind::Asset, 40}, "relink").has_value();
    const bool said =
        !app.settings().messages.empty() &&
        app.settings().messages.back().text ==
            "Relink: a scripted check never opens a file dialog (it could appear on another monitor and "
            "take the keyboard focus).";
    const bool unchanged = session().history.undo_steps().empty();
    std::_Exit(refused && said && unchanged ? 0 : 1);
  };
  EXPECT_EXIT(relink_under_script(), ::testing::ExitedWithCode(0), "");
}

TEST(RecoveryRows, AgeInWholeMinutes) {
  using namespace std::chrono;
  const system_clock::time_point now{seconds{1'000'000}};
  // Seconds are cut to whole minutes, so 59 s gives 0. A save time later than now must give 0,
  // since an unsigned subtraction would wrap to a huge age. The last row is too large to convert
  // to the ticks of a usual system clock without overflow, and it must also give 0.
  const struct {
    const char* name;
    std::uint64_t saved;
    std::uint64_t minutes;
  } rows[] = {
      {"59 seconds ago", 1'000'000 - 59, 0},
      {"61 minutes ago", 1'000'000 - 61 * 60, 61},
      {"in the future", 1'000'100, 0},
      {"beyond any clock", 999'999'999'999'999, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(panels::recovery_age_minutes(now, row.saved), row.minutes);
  }
  io::RecoveryEntry entry;
  entry.meta.doc_name = "Walk";
  // 120 seconds before now gives the 2 minutes in the line.
  entry.meta.saved_unix = 1'000'000 - 120;
  EXPECT_EQ(panels::recovery_age_line(entry, now), "Walk — autosaved 2 min ago");
}

}  // namespace
}  // namespace kinu::app
