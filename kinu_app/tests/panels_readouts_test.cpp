// The Info, Align and Transform panels' rules without a window: the Info readout of a shape, two
// shapes and an instance and its one-pixel colour probe; every align operation as the panel's
// button runs it, and the refusals it shows; the Transform panel's target, scale rules and the
// edit it sends.
#include <gtest/gtest.h>

#include <cmath>

#include "actions/refusals.hpp"
#include "app/app.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "doc/stage_clip.hpp"
#include "panels/align.hpp"
#include "panels/info.hpp"
#include "panels/transform.hpp"
#include "panels/values.hpp"
#include "panels2_fixture.hpp"
#include "render.hpp"
#include "ui/context.hpp"
#include "../../kinu_core/tests/model_fixture.hpp"

namespace kinu::app {
namespace {

using testing::panels_document;

// Each test gets a new App whose active document is the panels document with the shapes layer
// active. The helpers reach the session through the app at each call, so a test that edits, undoes
// or swaps the document reads its current state.
struct PanelsDoc : ::testing::Test {
  App app;
  ui::Context ctx;
  void SetUp() override {
    app.add_document(panels_document());
    // Several rules depend on an active layer: without one, align refuses with "Select a layer
    // first." and transform_edit returns no edit.
    app.active_doc_mut().active_layer_id = testing::shapes_layer;
  }
  doc::DocSession& session() { return app.active_doc_mut(); }
  const core::Document& doc() { return session().history.document(); }
  // Replaces the whole selection by writing the field directly, not by a command, so the undo step
  // counts in the tests concern the edits alone.
  void select(std::vector<core::ElementId> ids) { session().selection = std::move(ids); }
};

// The first check is an ASSERT because the lines after it dereference the optional. In a helper,
// ASSERT returns from the helper only, so the calling test goes on to its next line after a
// failure.
void expect_rect(const std::optional<core::Rect>& got, const core::Rect& want) {
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->x0, want.x0, 1e-6);
  EXPECT_NEAR(got->y0, want.y0, 1e-6);
  EXPECT_NEAR(got->x1, want.x1, 1e-6);
  EXPECT_NEAR(got->y1, want.y1, 1e-6);
}

// Info

using InfoRows = PanelsDoc;

TEST_F(InfoRows, SelectionBlockOfAShapeTwoShapesAndAnInstance) {
  struct Row {
    const char* name;
    std::vector<core::ElementId> selection;
    std::array<const char*, 4> texts;  // W, H, X, Y
  };
  // The texts follow from the union of the selected bounds. Shape B reads 25 wide from X 20 and 10
  // high from Y 5, so it covers 20 to 45 and 5 to 15; A and C together cover 0 to 70 and 0 to 60.
  const Row rows[] = {
      {"nothing", {}, {"-", "-", "-", "-"}},
      {"shape B", {testing::shape_b}, {"25.0", "10.0", "20.0", "5.0"}},
      {"shapes A and C", {testing::shape_a, testing::shape_c}, {"70.0", "60.0", "0.0", "0.0"}},
      // The 20 × 10 rectangle scaled 0.5 × 2 from its origin, placed at (100, 50).
      {"instance", {testing::box_instance}, {"10.0", "20.0", "100.0", "50.0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    select(row.selection);
    const panels::InfoSelectionTexts t =
        panels::info_selection_texts(doc::active_selection_bounds(session()));
    EXPECT_EQ(t.width, row.texts[0]);
    EXPECT_EQ(t.height, row.texts[1]);
    EXPECT_EQ(t.x, row.texts[2]);
    EXPECT_EQ(t.y, row.texts[3]);
  }
}

TEST(InfoTexts, ValuesHaveOneDecimalAndDashesStandForNone) {
  EXPECT_EQ(panels::info_value_text(12.5), "12.5");
  EXPECT_EQ(panels::info_value_text(-3.0), "-3.0");
  EXPECT_EQ(panels::info_value_text(std::nullopt), "-");
  // A Rect holds edges, not sizes: the width is 9.5 - (-3) = 12.5 and the height 15 - 2.5 = 12.5,
  // while X and Y are the left and top edges.
  const panels::InfoSelectionTexts t = panels::info_selection_texts(core::Rect{-3, 2.5, 9.5, 15});
  EXPECT_EQ(t.width, "12.5");
  EXPECT_EQ(t.height, "12.5");
  EXPECT_EQ(t.x, "-3.0");
  EXPECT_EQ(t.y, "2.5");
}

TEST(InfoTexts, ColourReadoutOfHalfRedOpaqueBlueAndEmptyPixels) {
  // Half-transparent red over nothing, as the renderer leaves it premultiplied.
  const core::Rgba8 half_red = panels::info_straight_pixel({128, 0, 0, 128});
  // Straight colour is the premultiplied channel divided by alpha: 128 × 255 / 128 = 255. Alpha
  // itself stays 128.
  EXPECT_EQ(half_red, (core::Rgba8{255, 0, 0, 128}));
  const panels::InfoColourTexts red = panels::info_colour_texts(panels::InfoSample{true, half_red});
  EXPECT_TRUE(red.shown);
  EXPECT_EQ(red.red, "255");
  EXPECT_EQ(red.green, "0");
  EXPECT_EQ(red.blue, "0");
  EXPECT_EQ(red.alpha, "50 %") << "alpha 128 is 50.2 %";
  const panels::InfoColourTexts blue =
      panels::info_colour_texts(panels::InfoSample{true, {10, 20, 250, 255}});
  EXPECT_EQ(blue.alpha, "100 %");
  EXPECT_EQ(blue.blue, "250");
  // Three different inputs must read the same: no sample at all, a sample with found false, and a
  // found sample whose alpha is 0.
  for (const std::optional<panels::InfoSample>& none :
       {std::optional<panels::InfoSample>{}, std::optional(panels::InfoSample{false, {}}),
        std::optional(panels::InfoSample{true, {0, 0, 0, 0}})}) {
    const panels::InfoColourTexts t = panels::info_colour_texts(none);
    EXPECT_FALSE(t.shown);
    EXPECT_EQ(t.red, "-");
    EXPECT_EQ(t.alpha, "-") << "an empty pixel reads dashes, not 0 %";
  }
}

TEST(InfoTexts, PixelIndicesSaturateAndNaNIsZero) {
  // The index is rounded down, not towards zero. Truncation would turn -0.5 into 0 and join the
  // pixels on both sides of the origin into one.
  EXPECT_EQ(panels::info_pixel_index(-0.5), -1);
  EXPECT_EQ(panels::info_pixel_index(41.99), 41);
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
  // need an answer of their own before the cast.
  EXPECT_EQ(panels::info_pixel_index(std::nan("")), 0);
  EXPECT_EQ(panels::info_pixel_index(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(panels::info_pixel_index(-1e300), std::numeric_limits<std::int64_t>::min());
}

// The cache and the probe state live for one test and are passed to each info_sample call, so
// state.renders adds up over the probes of that test.
struct InfoProbe : PanelsDoc {
  render::RenderCache cache = render::new_render_cache();
  panels::InfoState state;
};

TEST_F(InfoProbe, ReadsTheArtworkUnderThePointerAndNothingOfTheBackground) {
  // A half-transparent red square over nothing at (200, 200)-(220, 220).
  ASSERT_TRUE(app.apply_ui_command(core::Command::ElementAdd{
      core::TimelineRef::root(), testing::shapes_layer, 0,
      *testing::filled_rect(500, {200, 200, 220, 220}, {255, 0, 0, 128})}));
  // At a scale of 1 the point (210.4, 205.6) lies in pixel (210, 205), well inside the square, so
  // no edge blending enters the colour.
  const panels::InfoSample red = panels::info_sample(state, cache, session(), {210.4, 205.6}, 1.0);
  const panels::InfoColourTexts t = panels::info_colour_texts(red);
  EXPECT_EQ(t.red, "255");
  EXPECT_EQ(t.green, "0");
  EXPECT_EQ(t.alpha, "50 %");
  const panels::InfoSample shape_a = panels::info_sample(state, cache, session(), {5, 5}, 1.0);
  EXPECT_EQ(shape_a.rgba, (core::Rgba8{200, 40, 40, 255}));
  // The stage's white is not painted: an empty place reads dashes.
  const panels::InfoSample empty = panels::info_sample(state, cache, session(), {400, 400}, 1.0);
  // The sample counts as found even where nothing is drawn. The dashes come from its zero alpha,
  // so found alone does not tell whether there is a colour to show.
  EXPECT_TRUE(empty.found);
  EXPECT_FALSE(panels::info_colour_texts(empty).shown);
}

TEST_F(InfoProbe, OneRenderPerDevicePixelUntilTheDocumentChanges) {
  // The first probe has nothing to reuse and must render. The later counts build on this 1, hence
  // the ASSERT.
  panels::info_sample(state, cache, session(), {5.1, 5.1}, 8.0);
  ASSERT_EQ(state.renders, 1u);
  // At 8 device pixels per unit, 5.1 and 5.2 lie in columns 40 and 41; 5.11 stays in 40.
  panels::info_sample(state, cache, session(), {5.11, 5.12}, 8.0);
  // Both axes stay in their pixel: 5.11 × 8 = 40.88 and 5.12 × 8 = 40.96 each round down to 40.
  EXPECT_EQ(state.renders, 1u) << "the same device pixel reuses the sample";
  panels::info_sample(state, cache, session(), {5.2, 5.1}, 8.0);
  EXPECT_EQ(state.renders, 2u);
  select({testing::shape_a});
  ASSERT_TRUE(
      app.apply_ui_command(core::Command::ElementTransform{core::TimelineRef::root(),
                                                           testing::shapes_layer,
                                                           0,
                                                           {testing::shape_a},
                                                           core::Affine{1, 0, 0, 1, 100, 0}}));
  // The pointer is in the same device pixel as in the probe before, so only the changed document
  // can cause this render. The shift of 100 in x has taken the shape away from x 5.2.
  const panels::InfoSample moved = panels::info_sample(state, cache, session(), {5.2, 5.1}, 8.0);
  EXPECT_EQ(state.renders, 3u) << "an edit changes the revision";
  EXPECT_FALSE(panels::info_colour_texts(moved).shown) << "the shape moved away from the pointer";
  // Undo puts the shape back under the pointer, so the empty sample taken after the move must not
  // be reused.
  session().undo();
  const panels::InfoSample back = panels::info_sample(state, cache, session(), {5.2, 5.1}, 8.0);
  EXPECT_EQ(state.renders, 4u) << "undo changes it too";
  EXPECT_EQ(back.rgba.a, 255);
}

// Align

using AlignFromPanel = PanelsDoc;

TEST_F(AlignFromPanel, EveryOperationOfThePanelOnThreeShapes) {
  for (const testing::AlignCase& c : testing::align_cases()) {
    SCOPED_TRACE(std::string(actions::align_op_label(c.op)));
    // Each case starts from an unmoved document, since the expected boxes are measured from the
    // original positions. The new session also has a new history, which is why the layer and
    // selection are set again and one undo step is expected every time.
    app.documents().docs.front() = doc::DocSession(panels_document(), std::nullopt);
    session().active_layer_id = testing::shapes_layer;
    select({testing::shape_a, testing::shape_b, testing::shape_c});
    // The selection is checked once, and the resulting plan is then asked about a single
    // operation; nullopt means no refusal.
    const auto plan = actions::align_selection_check(session(), false, false);
    EXPECT_EQ(actions::align_op_refusal(plan, c.op), std::nullopt)
        << "the panel shows the button enabled";
    app.run_action(actions::MenuCommand::align(c.op), &ctx);
    // An operation may move several shapes, yet one undo must take all of it back.
    EXPECT_EQ(session().history.undo_steps().size(), 1u);
    expect_rect(testing::element_box(doc(), testing::shape_a), c.boxes[0]);
    expect_rect(testing::element_box(doc(), testing::shape_b), c.boxes[1]);
    expect_rect(testing::element_box(doc(), testing::shape_c), c.boxes[2]);
    // The instance is not selected and must keep its place: 20 × 0.5 = 10 wide and 10 × 2 = 20
    // high from (100, 50).
    expect_rect(testing::element_box(doc(), testing::box_instance), {100, 50, 110, 70});
  }
}

TEST_F(AlignFromPanel, DimmedButtonsSayWhy) {
  // Two shapes are selected, enough to align, so the refusal can only come from the missing layer.
  session().active_layer_id.reset();
  select({testing::shape_a, testing::shape_b});
  const auto no_layer = actions::align_selection_check(session(), false, false);
  for (const testing::AlignCase& c : testing::align_cases()) {
    EXPECT_EQ(actions::align_op_refusal(no_layer, c.op), "Select a layer first.");
  }
  session().active_layer_id = testing::shapes_layer;
  select({testing::shape_b});
  const auto one = actions::align_selection_check(session(), false, false);
  EXPECT_EQ(
      actions::align_op_refusal(one, core::AlignOp::Left),
      "Align needs two objects or more. To align one object with the stage, turn on Align to Stage.");
  // The first flag aligns against the stage, which serves as the reference a single object
  // otherwise lacks.
  const auto one_on_stage = actions::align_selection_check(session(), true, false);
  EXPECT_EQ(actions::align_op_refusal(one_on_stage, core::AlignOp::Left), std::nullopt)
      << "against the stage one object aligns";
  // An empty selection has its own text, distinct from the one for a single object.
  select({});
  EXPECT_EQ(actions::align_op_refusal(actions::align_selection_check(session(), false, false),
                                      core::AlignOp::Top),
            "Select objects on the stage first.");
}

TEST(AlignTexts, LabelsTakeTheShortcutInParentheses) {
  EXPECT_EQ(panels::align_button_label(core::AlignOp::Left, std::nullopt), "Align Left Edge");
  EXPECT_EQ(panels::align_button_label(core::AlignOp::Left, "Ctrl+Alt+1"),
            "Align Left Edge (Ctrl+Alt+1)");
  EXPECT_EQ(panels::align_to_stage_hover(std::nullopt),
            "Align, distribute, match and space against the stage instead of the selection");
  EXPECT_EQ(
      panels::align_to_stage_hover("Ctrl+Alt+8"),
      "Align, distribute, match and space against the stage instead of the selection (Ctrl+Alt+8)");
}

TEST(AlignTexts, TheGridHoldsEachOperationOnceWithDistributeVerticalFirst) {
  // One counter for each operation, indexed by the enum's value. The size must stay above the
  // highest AlignOp value in the grid, or the increment below writes past the array.
  std::array<int, 17> seen{};
  for (const panels::AlignGroup& g : panels::align_groups()) {
    for (const auto& op : g.ops) {
      // A slot of a group may be empty; it holds no operation and is not counted.
      if (op) ++seen[static_cast<std::size_t>(*op)];
    }
  }
  // A 0 here is an operation missing from the grid, a 2 one that appears twice.
  for (int n : seen) EXPECT_EQ(n, 1);
  const panels::AlignGroup& distribute = panels::align_groups()[2];
  EXPECT_EQ(distribute.label, "Distribute:");
  EXPECT_EQ(distribute.ops[0], core::AlignOp::DistributeTop);
}

// Transform

using TransformRows = PanelsDoc;

TEST_F(TransformRows, TargetsOfAShapeTwoShapesAnInstanceAndOthers) {
  // A row without a message is one where a target is expected; the others name the refusal text.
  struct Row {
    const char* name;
    std::vector<core::ElementId> selection;
    std::optional<std::string_view> message;
  };
  const Row rows[] = {
      {"nothing", {}, panels::transform_nothing_text},
      {"a shape", {testing::shape_a}, panels::transform_shape_text},
      {"two shapes", {testing::shape_a, testing::shape_b}, panels::transform_several_text},
      {"a shape and the instance",
       {testing::shape_a, testing::box_instance},
       panels::transform_several_text},
      {"the instance", {testing::box_instance}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    select(row.selection);
    const auto target = panels::transform_target(panels::panel_targets(session(), false));
    if (row.message) {
      // The error may be read only when there is no target, so this check has to stop the test
      // first.
      ASSERT_FALSE(target.has_value());
      EXPECT_EQ(target.error(), *row.message);
    } else {
      ASSERT_TRUE(target.has_value());
      EXPECT_EQ(target->id, testing::box_instance);
      EXPECT_EQ(target->xform.sx, 0.5);
      EXPECT_EQ(target->xform.sy, 2);
      EXPECT_FALSE(target->bitmap);
    }
  }
  // These lists go straight to transform_target, without a session. A raster is refused with its
  // own text, whereas a bitmap is a valid target marked by its flag.
  const core::ElementList raster{core::fixture::raster(20)};
  EXPECT_EQ(panels::transform_target(raster).error(), panels::transform_raster_text);
  const core::ElementList bitmap{core::fixture::bitmap(32, 40)};
  ASSERT_TRUE(panels::transform_target(bitmap).has_value());
  EXPECT_TRUE(panels::transform_target(bitmap)->bitmap);
}

TEST(TransformRules, ScaleEditsWithAndWithoutConstrain) {
  core::Xform x;
  x.sx = 0.5;
  x.sy = 2;
  // The arguments after the transform are: width or height, the new percentage, and Constrain.
  // Width goes from 0.5 to 1.0, a factor of 2, so the height goes from 2 to 4.
  panels::transform_scale_edit(x, true, 100, true);
  EXPECT_EQ(x.sx, 1.0);
  EXPECT_EQ(x.sy, 4.0) << "the height doubles with the width";
  // The percentage is absolute, not relative to the current scale: 200 sets the height to 2.0
  // although it was 4.0.
  panels::transform_scale_edit(x, false, 200, false);
  EXPECT_EQ(x.sy, 2.0);
  EXPECT_EQ(x.sx, 1.0) << "without Constrain the width stays";
  core::Xform flat;
  flat.sx = 0;
  flat.sy = 3;
  // Constrain is on, but the factor would be 0.5 / 0. The height is therefore left at 3 and only
  // the width is set.
  panels::transform_scale_edit(flat, true, 50, true);
  EXPECT_EQ(flat.sx, 0.5);
  EXPECT_EQ(flat.sy, 3.0) << "a zero width gives no proportion";
}

TEST(TransformRules, ResetIsDimmedWithoutTargetOrAtFullScale) {
  // A default Xform has both scales at 1, so there is nothing to reset. The missing target is
  // reported ahead of that.
  core::Xform x;
  EXPECT_EQ(panels::transform_reset_refusal(false, x), panels::transform_no_target_text);
  EXPECT_EQ(panels::transform_reset_refusal(true, x), "The scale is already 100 %.");
  // One axis away from 100 % is enough to enable the reset.
  x.sy = 2;
  EXPECT_EQ(panels::transform_reset_refusal(true, x), std::nullopt);
}

TEST_F(TransformRows, AnInstanceEditSetsOnlyItsTransformUnderItsMergeKey) {
  select({testing::box_instance});
  const auto target = panels::transform_target(panels::panel_targets(session(), false));
  ASSERT_TRUE(target.has_value());
  // The edit sends the complete transform, so it starts as a copy of the target's. A fresh Xform
  // would reset the 0.5 × 2 scale.
  core::Xform x = target->xform;
  x.rot = 30;
  const auto edit = panels::transform_edit(session(), *target, x);
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(edit->merge_key, "classic_instance_13");
  const auto& set = std::get<core::Command::InstanceSet>(edit->command.kind);
  EXPECT_EQ(set.xform, x);
  EXPECT_EQ(set.layer, testing::shapes_layer);
  // The other optional fields stay empty, so the command carries no new value for them.
  EXPECT_FALSE(set.pivot || set.color || set.loop_mode || set.first_frame || set.name ||
               set.symbol);
  // Two edits of a drag under the key are one undo step.
  ASSERT_TRUE(
      panel_edit_command(app.documents(), app.settings(), ctx, edit->command, edit->merge_key));
  x.rot = 45;
  ASSERT_TRUE(panel_edit_command(app.documents(), app.settings(), ctx,
                                 panels::transform_edit(session(), *target, x)->command,
                                 edit->merge_key));
  EXPECT_EQ(session().history.undo_steps().size(), 1u);
  const auto after = panels::transform_target(panels::panel_targets(session(), false));
  EXPECT_EQ(after->xform.rot, 45);
  EXPECT_EQ(after->xform.sx, 0.5) << "the rest of the transform is as it was";
  session().active_layer_id.reset();
  // The target is still valid here, so it is the absent layer alone that yields no edit.
  EXPECT_FALSE(panels::transform_edit(session(), *target, x).has_value())
      << "nothing is sent without a layer";
}

TEST(TransformRules, ABitmapEditReplacesTheWholeElement) {
  doc::DocSession s(core::fixture::scene(), std::nullopt);
  s.active_layer_id = core::LayerId{1};
  // The element exists only in this list and the target is taken from it, not from the session's
  // scene.
  const core::ElementList bitmap{core::fixture::bitmap(32, 40)};
  const auto target = panels::transform_target(bitmap);
  core::Xform x = target->xform;
  x.sx = 3;
  const auto edit = panels::transform_edit(s, *target, x);
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(edit->merge_key, "classic_bitmap_32");
  // Unlike the instance's command, this one swaps the element in full. Whatever the edit does not
  // change, such as the asset, has to be carried over from the target.
  const auto& replace = std::get<core::Command::ElementReplace>(edit->command.kind);
  const auto& bmp = std::get<core::BitmapElement>(replace.element.type);
  EXPECT_EQ(bmp.xform.sx, 3);
  EXPECT_EQ(bmp.asset, core::AssetId{40}) << "the element is carried whole";
}

}  // namespace
}  // namespace kinu::app
