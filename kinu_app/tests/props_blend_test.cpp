// The blend row without a window: the modes with their names and groups, the list's order, what
// the row shows for a selection ("Mixed", Layer only for instances), why it cannot be used, the
// "element.set_blend" a choice makes; and the Close path button's rule and the path it adds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "classic/blend_modes.hpp"
#include "gestures/pen_tool.hpp"
#include "model_json.hpp"
#include "panels/blend_row.hpp"

namespace kinu::app {
namespace {

using core::BlendMode;
using core::ElementId;
using panels::BlendRowState;

// The place the tests below hand to both blend_row_state and blend_row_command, so a command can
// be checked for carrying the same timeline, layer and frame that the state was worked out for.
const panels::EditPlace blend_ink{core::TimelineRef::root(), core::LayerId{1}, 0};

// The id is the caller's, so a test can tell its elements apart in the targets. std::get throws if
// the fixture stops returning a symbol instance, which fails the test instead of leaving the mode
// unset.
core::SharedElement blend_instance(std::uint64_t id, BlendMode mode) {
  core::SharedElement e = core::fixture::instance(id, 30);
  std::get<core::SymbolInstance>(core::shared_element_mut(e).type).blend = mode;
  return e;
}
core::SharedElement blend_bitmap(std::uint64_t id, BlendMode mode) {
  core::SharedElement e = core::fixture::bitmap(id, 40);
  std::get<core::BitmapElement>(core::shared_element_mut(e).type).blend = mode;
  return e;
}

// Plays the part of a click in the list. The state is taken by value, so the caller's copy keeps
// no choice and can be used again with another mode, as the command test does with one state.
BlendRowState blend_choosing(BlendRowState state, BlendMode mode) {
  state.chosen = mode;
  return state;
}

// No command gives an empty list, so a comparison with the expected ids fails cleanly instead of
// reading an empty optional. A command of another kind makes std::get throw.
std::vector<ElementId> blend_ids(const std::optional<core::Command>& command) {
  if (!command) return {};
  return std::get<core::Command::ElementSetBlend>(command->kind).ids;
}

TEST(BlendModes, NamesAndGroupsInIndexOrder) {
  // A row's position is the expected numeric value of its mode, so the rows must stay in enum
  // order and a new mode needs its row at its own index. The group is independent of that order:
  // Add stands last, at index 17, yet belongs to group 2 with Lighten, Screen and Color Dodge.
  const struct {
    BlendMode mode;
    const char* wire;
    const char* shown;
    int group;
  } rows[] = {
      {BlendMode::Normal, "normal", "Normal", 0},
      {BlendMode::Layer, "layer", "Layer", 0},
      {BlendMode::Multiply, "multiply", "Multiply", 1},
      {BlendMode::Screen, "screen", "Screen", 2},
      {BlendMode::Overlay, "overlay", "Overlay", 3},
      {BlendMode::Darken, "darken", "Darken", 1},
      {BlendMode::Lighten, "lighten", "Lighten", 2},
      {BlendMode::ColorDodge, "color_dodge", "Color Dodge", 2},
      {BlendMode::ColorBurn, "color_burn", "Color Burn", 1},
      {BlendMode::HardLight, "hard_light", "Hard Light", 3},
      {BlendMode::SoftLight, "soft_light", "Soft Light", 3},
      {BlendMode::Difference, "difference", "Difference", 4},
      {BlendMode::Exclusion, "exclusion", "Exclusion", 4},
      {BlendMode::Hue, "hue", "Hue", 5},
      {BlendMode::Saturation, "saturation", "Saturation", 5},
      {BlendMode::Color, "color", "Color", 5},
      {BlendMode::Luminosity, "luminosity", "Luminosity", 5},
      {BlendMode::Add, "add", "Add (Linear Dodge)", 2},
  };
  // Stops the test on a mismatch, because the loop uses the row number as an index into the name
  // and group tables. It also makes a mode added without a row here fail.
  ASSERT_EQ(std::size(rows), classic::blend_mode_count);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].shown);
    // The tables are looked up by the mode's numeric value, so reordering the enum without
    // reordering them would give modes each other's names.
    EXPECT_EQ(static_cast<std::size_t>(rows[i].mode), i);
    EXPECT_EQ(core::blend_mode_names[i], rows[i].wire);
    EXPECT_EQ(classic::blend_mode_display_names[i], rows[i].shown);
    EXPECT_EQ(classic::blend_mode_groups[i], rows[i].group);
    EXPECT_EQ(panels::blend_combo_text(false, rows[i].mode), rows[i].shown);
    // The mixed flag wins over whatever mode is passed along with it.
    EXPECT_EQ(panels::blend_combo_text(true, rows[i].mode), "Mixed");
  }
}

TEST(BlendModes, TheListRunsInSixGroupsWithFiveSeparators) {
  // The order inside a group is the list's own and not the enum's: the second group shows Darken,
  // Multiply, Color Burn, whose indexes are 5, 2 and 8.
  const std::vector<std::vector<std::string>> expected{
      {"Normal", "Layer"},
      {"Darken", "Multiply", "Color Burn"},
      {"Lighten", "Screen", "Color Dodge", "Add (Linear Dodge)"},
      {"Overlay", "Soft Light", "Hard Light"},
      {"Difference", "Exclusion"},
      {"Hue", "Saturation", "Color", "Luminosity"},
  };
  // A separator stands before each entry whose group differs from the one before it.
  std::vector<std::vector<std::string>> groups;
  for (std::size_t i = 0; i < classic::blend_mode_list_order.size(); ++i) {
    const classic::BlendModeEntry& e = classic::blend_mode_list_order[i];
    // The test for i == 0 has to come first: it keeps i - 1 from wrapping below zero and opens the
    // group that groups.back() needs. Entries of one group that were not next to each other would
    // open an extra group here and fail the final comparison.
    if (i == 0 || e.group != classic::blend_mode_list_order[i - 1].group) groups.emplace_back();
    groups.back().emplace_back(e.label);
    // e.index is the mode's enum value and not its place in the list: Darken is the third entry,
    // but its index is 5.
    EXPECT_EQ(e.label, classic::blend_mode_display_names[e.index])
        << "an entry shows its mode's name";
    EXPECT_EQ(e.group, classic::blend_mode_groups[e.index]);
  }
  EXPECT_EQ(groups, expected);
}

TEST(BlendRow, WhatTheRowShowsForASelection) {
  const core::Document doc = core::fixture::scene();
  // Only instances and bitmaps become targets, and the other columns follow from the targets, not
  // from the whole selection. A shape before a Darken bitmap gives Darken, and painted pixels
  // beside an instance still count as all instances. With no target the mode falls back to Normal,
  // and all_instances is true because nothing contradicts it; enabled is what tells that case
  // apart.
  const struct {
    const char* name;
    core::ElementList selected;
    std::vector<ElementId> targets;
    bool mixed;
    BlendMode current;
    bool all_instances;
    bool enabled;
    const char* shown;
  } rows[] = {
      {"an instance of Multiply and one of Screen",
       {blend_instance(12, BlendMode::Multiply), blend_instance(15, BlendMode::Screen)},
       {ElementId{12}, ElementId{15}},
       true,
       BlendMode::Multiply,
       true,
       true,
       "Mixed"},
      {"two instances of Screen",
       {blend_instance(12, BlendMode::Screen), blend_instance(15, BlendMode::Screen)},
       {ElementId{12}, ElementId{15}},
       false,
       BlendMode::Screen,
       true,
       true,
       "Screen"},
      {"an instance and a bitmap",
       {blend_instance(12, BlendMode::Normal), blend_bitmap(14, BlendMode::Normal)},
       {ElementId{12}, ElementId{14}},
       false,
       BlendMode::Normal,
       false,
       true,
       "Normal"},
      {"a shape before a bitmap of Darken",
       {core::fixture::path(10, 0), blend_bitmap(14, BlendMode::Darken)},
       {ElementId{14}},
       false,
       BlendMode::Darken,
       false,
       true,
       "Darken"},
      {"painted pixels and an instance of Hue",
       {core::fixture::raster(20), blend_instance(13, BlendMode::Hue)},
       {ElementId{13}},
       false,
       BlendMode::Hue,
       true,
       true,
       "Hue"},
      {"shapes only",
       {core::fixture::path(10, 0), core::fixture::path(11, 50)},
       {},
       false,
       BlendMode::Normal,
       true,
       false,
       "Normal"},
      {"nothing", {}, {}, false, BlendMode::Normal, true, false, "Normal"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const BlendRowState s = panels::blend_row_state(doc, blend_ink, row.selected);
    std::vector<ElementId> ids;
    // The ids are compared as a sequence, so the targets must also keep the order of the
    // selection.
    for (const auto& t : s.targets) ids.push_back(t.id);
    EXPECT_EQ(ids, row.targets);
    EXPECT_EQ(s.mixed, row.mixed);
    EXPECT_EQ(s.current, row.current);
    EXPECT_EQ(s.all_instances, row.all_instances);
    EXPECT_EQ(s.enabled(), row.enabled);
    // The reason is empty even in the rows that are not enabled: it speaks of a place that cannot
    // be edited, while a selection without targets shows only through enabled(). A fresh state
    // holds no choice either.
    EXPECT_FALSE(s.reason.has_value());
    EXPECT_FALSE(s.chosen.has_value());
    EXPECT_EQ(panels::blend_combo_text(s.mixed, s.current), row.shown);
  }
}

TEST(BlendRow, TheTextsThatSayWhyItCannotBeUsed) {
  // Only the role of the first layer differs from the plain scene, and that is the layer blend_ink
  // points at, so the same selections can be tried on a mask layer and on an ordinary one.
  core::Document masked = core::fixture::scene();
  core::shared_layer_mut(masked.root.layers[0]).role = core::LayerRole::Mask;
  const core::Document doc = core::fixture::scene();
  const core::ElementList instances{blend_instance(12, BlendMode::Multiply)};
  const core::ElementList shapes{core::fixture::path(10, 0)};
  const std::string mask_text =
      "Layer 'Ink' is a mask layer: its content only decides where the layers it masks show, so it never blends. "
      "Blend the masked layers' content instead.";
  const std::string none_text =
      "Blending applies to symbol instances and bitmaps; this selection has neither. Convert shapes to a symbol (F8) to "
      "blend them.";
  const std::string hover_text =
      "How the selected instances and bitmaps combine with what is below them. A blended symbol instance is drawn as one "
      "group, with its alpha.";
  // The three texts differ in when they are set. The reason is there only for a mask layer or a
  // missing symbol or layer, the hover text is there in each row, and the disabled text whenever
  // the row cannot be used. Shapes on a mask layer get the mask text, so the place is judged
  // before the selection.
  const struct {
    const char* name;
    const core::Document& doc;
    panels::EditPlace at;
    const core::ElementList& selected;
    std::optional<std::string> reason;
    std::string hover;
    std::optional<std::string> disabled;
  } rows[] = {
      {"instances on a mask layer", masked, blend_ink, instances, mask_text, mask_text, mask_text},
      {"shapes on a mask layer", masked, blend_ink, shapes, mask_text, mask_text, mask_text},
      {"an edited symbol that is gone",
       doc,
       {core::TimelineRef{core::SymbolId{99}}, core::LayerId{1}, 0},
       instances,
       "symbol S99",
       "symbol S99",
       "symbol S99"},
      {"a layer that is gone",
       doc,
       {core::TimelineRef::root(), core::LayerId{7}, 0},
       instances,
       "layer L7",
       "layer L7",
       "layer L7"},
      {"shapes only", doc, blend_ink, shapes, std::nullopt, none_text, none_text},
      {"an instance", doc, blend_ink, instances, std::nullopt, hover_text, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const BlendRowState s = panels::blend_row_state(row.doc, row.at, row.selected);
    EXPECT_EQ(s.reason, row.reason);
    const panels::BlendRowHover hover = panels::blend_row_hover(s);
    EXPECT_EQ(hover.hover, row.hover);
    EXPECT_EQ(
        hover.disabled_reason ? std::optional<std::string>(*hover.disabled_reason) : std::nullopt,
        row.disabled);
    EXPECT_EQ(s.enabled(), !row.disabled.has_value());
    // A row that cannot be used sends nothing, whatever is chosen.
    if (row.disabled) {
      // For the instances Screen differs from their Multiply, so it is the unusable state that
      // holds the command back and not an unchanged mode.
      EXPECT_FALSE(panels::blend_row_command(row.at, blend_choosing(s, BlendMode::Screen)));
    }
  }
  EXPECT_EQ(
      classic::layer_blend_disabled_text,
      "Layer blending applies to symbol instances only: it draws an instance's contents together before "
      "compositing them. A bitmap is a single image, so for a bitmap it is the same as Normal.");
}

TEST(BlendRow, TheCommandAChoiceMakes) {
  const core::Document doc = core::fixture::scene();
  const auto state_of = [&](const core::ElementList& selected) {
    return panels::blend_row_state(doc, blend_ink, selected);
  };
  const BlendRowState one = state_of({blend_instance(12, BlendMode::Multiply)});
  EXPECT_FALSE(panels::blend_row_command(blend_ink, one)) << "nothing chosen";
  // Choosing the current mode again makes no command, so it cannot add an undo step that changes
  // nothing.
  EXPECT_FALSE(panels::blend_row_command(blend_ink, blend_choosing(one, BlendMode::Multiply)))
      << "the mode it has";
  const auto screen = panels::blend_row_command(blend_ink, blend_choosing(one, BlendMode::Screen));
  ASSERT_TRUE(screen.has_value());
  const auto& set = std::get<core::Command::ElementSetBlend>(screen->kind);
  EXPECT_TRUE(set.tl.is_root());
  EXPECT_EQ(set.layer, core::LayerId{1});
  EXPECT_EQ(set.frame, 0u);
  EXPECT_EQ(set.ids, std::vector<ElementId>{ElementId{12}});
  EXPECT_EQ(set.blend, BlendMode::Screen);

  // Several targets, in selection order; a mixed selection takes even the first one's mode.
  const BlendRowState several =
      state_of({blend_instance(15, BlendMode::Screen), core::fixture::path(10, 0),
                blend_instance(12, BlendMode::Multiply)});
  // The current mode is that of the first target, 15, so Screen equals it; the command is still
  // made because the selection is mixed and 12 has to change from Multiply. The shape 10 is left
  // out, and 15 stays before 12.
  const auto same_as_first =
      panels::blend_row_command(blend_ink, blend_choosing(several, BlendMode::Screen));
  EXPECT_EQ(blend_ids(same_as_first), (std::vector<ElementId>{ElementId{15}, ElementId{12}}));
  EXPECT_EQ(std::get<core::Command::ElementSetBlend>(same_as_first->kind).blend, BlendMode::Screen);
  const BlendRowState pair =
      state_of({blend_instance(12, BlendMode::Normal), blend_bitmap(14, BlendMode::Normal)});
  EXPECT_EQ(
      blend_ids(panels::blend_row_command(blend_ink, blend_choosing(pair, BlendMode::Darken))),
      (std::vector<ElementId>{ElementId{12}, ElementId{14}}));
}

TEST(BlendRow, AMixedPairTakesTheChosenModeInOneCommand) {
  core::Document doc = core::fixture::scene();
  core::Keyframe& key =
      core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
  key.elements.push_back(blend_instance(13, BlendMode::Multiply));
  key.elements.push_back(blend_instance(16, BlendMode::Screen));
  // The indexes rely on the fixture's key holding exactly two elements before the two instances
  // are pushed.
  const core::ElementList selected{key.elements[2], key.elements[3]};
  const core::SharedElement first_shape = key.elements[0];
  const auto command = panels::blend_row_command(
      blend_ink,
      blend_choosing(panels::blend_row_state(doc, blend_ink, selected), BlendMode::Screen));
  ASSERT_TRUE(command.has_value());
  ASSERT_TRUE(doc.apply(*command).has_value());
  // Read again from the document after apply, so the checks do not depend on the earlier key
  // reference still naming its current keyframe.
  const core::ElementList& after = doc.root.layers[0]->keys.at(0)->elements;
  // This is the instance that changes, from Multiply; the one at index 3 was Screen already and
  // must stay so.
  EXPECT_EQ(std::get<core::SymbolInstance>(after[2]->type).blend, BlendMode::Screen);
  EXPECT_EQ(std::get<core::SymbolInstance>(after[3]->type).blend, BlendMode::Screen);
  EXPECT_EQ(after[0], first_shape) << "the shapes are not touched";
}

TEST(BlendRow, TheOpenListReachesDownToTheScreensBottom) {
  // The height is held between 80 and 400. From 500 and 24 there are 436 left to 960, which is cut
  // to 400. From 700 there are 236 left and the list takes 230, stopping 6 short. From 900 only 36
  // are left, and the minimum of 80 applies.
  EXPECT_FLOAT_EQ(panels::blend_list_height(500, 24, 960), 400);
  EXPECT_FLOAT_EQ(panels::blend_list_height(700, 24, 960), 230);
  EXPECT_FLOAT_EQ(panels::blend_list_height(900, 24, 960), 80);
}

TEST(ClosePath, UsableFromTwoPointsAndAddsAClosedShape) {
  for (std::size_t points : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(points);
    EXPECT_EQ(panels::close_path_enabled(points), points >= 2);
  }
  tools::ToolState tools;
  // An unfinished path of three points on the root timeline. Its "session" string is the one the
  // callback given to pen_path_commit accepts.
  tools.pen_path = tools::PenPathDraft{
      core::TimelineRef::root(),
      "session",
      core::LayerId{1},
      0,
      {{0, {0, 0}, {}, {}, 1.0f}, {1, {100, 0}, {}, {}, 1.0f}, {2, {100, 80}, {}, {}, 1.0f}}};
  prefs::Prefs prefs;
  prefs.object_drawing = true;
  // The commit both empties the draft in tools and returns the command to add the shape; it does
  // not apply it, so the checks read the element out of the command.
  const gestures::PenOutcome out =
      gestures::pen_path_commit(tools, gestures::PenCommitMode::Closed, prefs, std::nullopt,
                                [](std::string_view id) { return id == "session"; });
  EXPECT_FALSE(tools.pen_path.has_value()) << "the path is done";
  ASSERT_TRUE(out.add.has_value());
  const auto& add = std::get<core::Command::ElementAdd>(out.add->command.kind);
  EXPECT_EQ(add.layer, core::LayerId{1});
  const auto& shape = std::get<core::VectorPath>(add.element.type);
  ASSERT_EQ(shape.contours.size(), 1u);
  // Closing is a flag on the contour and not a repeated first point, which is why three drawn
  // points still give three nodes.
  EXPECT_TRUE(shape.contours[0].closed);
  EXPECT_EQ(shape.contours[0].nodes.size(), 3u);
}

}  // namespace
}  // namespace kinu::app
