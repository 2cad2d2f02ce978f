// The view actions through run_action: zoom steps and their clamps about the view centre, fixed
// zooms, view rotation and its wrap, Fit in Window, Show Frame, Show All (with content, on an
// empty frame, inside a symbol), Center the Stage, the default area, and the zoom presets.
#include "action_fixture.hpp"
#include "actions/menu_command.hpp"
#include "actions/view_commands.hpp"
#include "doc/stage_view.hpp"
#include "doc/view_fit.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app {
namespace {

using namespace kinu::core;

// A stage area of 1000 × 600 points whose top-left corner is at (100, 50).
const ui::ScreenRect view_area{{100, 50}, {1100, 650}};

// Runs the actions against a known canvas rectangle. The actions take their area from the stored
// last canvas rectangle, not from an argument, so SetUp stores it after the base fixture is ready
// and the tests then compare positions with the same view_area.
struct ViewActions : testing::ActionFixture {
  void SetUp() override {
    testing::ActionFixture::SetUp();
    doc::store_last_canvas_rect(view_area);
  }
  // The stored rectangle lives outside the fixture, so it is reset here to keep it from reaching
  // the tests that follow.
  void TearDown() override { doc::reset_last_canvas_rect(); }
  // Looks the view up on each call, so a test that switches documents with use() reads the view of
  // the document now in use.
  doc::DocView& view() { return doc().view; }
  // The stage point under the area's centre now.
  Pt under_centre() { return doc::screen_to_stage(view(), view_area.min, view_area.center()); }
  // Converts the area's centre back to the stage after an action and compares it with the point
  // found before it. The tolerance of a thousandth of a stage unit absorbs rounding in the
  // conversions.
  void expect_still_under_centre(Pt before) {
    const Pt after = under_centre();
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
  }
};

TEST_F(ViewActions, ZoomStepsKeepTheStagePointUnderTheCentreAndClamp) {
  struct Row {
    const char* name;
    actions::MenuCommand action;
    double before;
    double after;
  };
  // The second row shows the upper clamp: 60 × 1.25 would be 75, so the result is 64. The
  // percentage rows set the zoom outright, whatever it was before.
  const Row rows[] = {
      {"Zoom In multiplies by 1.25", actions::ActionId::ZoomIn, 1, 1.25},
      {"Zoom In at 60 stops at 64", actions::ActionId::ZoomIn, 60, 64},
      {"Zoom Out multiplies by 0.8", actions::ActionId::ZoomOut, 1, 0.8},
      {"Zoom 100% sets 1", actions::ActionId::Zoom100, 3.3, 1},
      {"Zoom 400% sets 4", actions::MenuCommand::zoom_percent(400), 0.5, 4},
      {"Zoom 25% sets 0.25", actions::MenuCommand::zoom_percent(25), 2, 0.25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view() = doc::DocView{};
    view().zoom = row.before;
    // The rotation and the uneven pan keep the area's centre away from the stage origin. Scaling
    // about the origin without correcting the pan would then move the point under the centre and
    // fail the check.
    view().rotation = 30;
    view().pan = {-120, 75};
    // Must be read after the row's view is set up and before the action runs, since it depends on
    // zoom, rotation and pan together.
    const Pt before = under_centre();
    app.run_action(row.action, &ctx);
    EXPECT_DOUBLE_EQ(view().zoom, row.after);
    EXPECT_DOUBLE_EQ(view().rotation, 30);
    expect_still_under_centre(before);
    EXPECT_TRUE(doc().history.undo_steps().empty()) << "view actions are not undo steps";
  }
}

TEST_F(ViewActions, ZoomOutAtTheSmallestSaysSoAndChangesNothing) {
  // A further step would give 0.02 × 0.8 = 0.016, below the lower limit of 0.02. The whole view is
  // compared afterwards, so the pan may not shift either.
  view().zoom = 0.02;
  const doc::DocView before = view();
  app.run_action(actions::ActionId::ZoomOut, &ctx);
  EXPECT_EQ(view(), before);
  EXPECT_EQ(last().level, notices::NoticeLevel::Info);
  EXPECT_EQ(last().text, "The stage is already at its smallest magnification.");
}

TEST_F(ViewActions, RotationStepsWrapIntoTheHalfOpenCircle) {
  struct Row {
    const char* name;
    actions::ActionId action;
    double before;
    double after;
  };
  // A step is 15 degrees and the result lies above -180 and up to 180 inclusive. 170 + 15 = 185
  // becomes -175, and -170 - 15 = -185 becomes 175. -165 - 15 = -180 is the excluded end, so it is
  // written as 180.
  const Row rows[] = {
      {"clockwise from 170", actions::ActionId::RotateViewCw, 170, -175},
      {"anticlockwise from -170", actions::ActionId::RotateViewCcw, -170, 175},
      {"anticlockwise from -165 reaches 180", actions::ActionId::RotateViewCcw, -165, 180},
      {"clockwise from 0", actions::ActionId::RotateViewCw, 0, 15},
      {"reset", actions::ActionId::ResetViewRotation, -75, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view() = doc::DocView{};
    view().zoom = 1.5;
    view().rotation = row.before;
    const Pt before = under_centre();
    app.run_action(row.action, &ctx);
    EXPECT_DOUBLE_EQ(view().rotation, row.after);
    EXPECT_DOUBLE_EQ(view().zoom, 1.5);
    expect_still_under_centre(before);
  }
}

TEST_F(ViewActions, FitInWindowResetsTheRotationAndCentresTheStage) {
  view().rotation = 45;
  view().zoom = 7;
  app.run_action(actions::ActionId::ZoomFit, &ctx);
  // The 640 × 480 stage in 1000 − 64 by 600 − 64 points: the height decides.
  EXPECT_DOUBLE_EQ(view().rotation, 0);
  // The smaller of the two ratios is used so that both sides fit: 936 / 640 is 1.4625 and 536 /
  // 480 is about 1.117. The 64 points taken off each dimension are the two 32-point margins.
  EXPECT_DOUBLE_EQ(view().zoom, 536.0 / 480.0);
  const ui::Vec2 top_left = doc::stage_to_screen(view(), view_area.min, {0, 0});
  const ui::Vec2 bottom_right = doc::stage_to_screen(view(), view_area.min, {640, 480});
  EXPECT_NEAR(top_left.y - view_area.min.y, 32, 1e-3);
  EXPECT_NEAR(view_area.max.y - bottom_right.y, 32, 1e-3);
  // The width has room to spare, so just the equality of the side gaps is checked. The stage is
  // about 714.7 points wide, which leaves roughly 142.7 on either side.
  EXPECT_NEAR(top_left.x - view_area.min.x, view_area.max.x - bottom_right.x, 1e-3);
}

TEST_F(ViewActions, FitInWindowOfAZeroSizedStageDividesByOne) {
  Document flat = Document::create("Flat", 0, 0, 24, 1);
  use(flat);
  app.run_action(actions::ActionId::ZoomFit, &ctx);
  // With each zero side counted as 1 the ratios are 936 and 536, and the smaller one is then cut
  // to the zoom limit of 64. Without the substitute the fit would divide by zero.
  EXPECT_DOUBLE_EQ(view().zoom, 64);
}

TEST_F(ViewActions, ShowFrameFitsTheStageAndKeepsTheRotation) {
  view().rotation = 90;
  app.run_action(actions::ActionId::ShowFrame, &ctx);
  EXPECT_DOUBLE_EQ(view().rotation, 90);
  // Turned a quarter, the stage is 480 wide and 640 tall on screen: 536 / 640.
  EXPECT_NEAR(view().zoom, 536.0 / 640.0, 1e-12);
  // The stage centre stays a fixed reference under any rotation, whereas the corners change places
  // on a quarter turn.
  const ui::Vec2 centre = doc::stage_to_screen(view(), view_area.min, {320, 240});
  EXPECT_NEAR(centre.x, view_area.center().x, 1e-3);
  EXPECT_NEAR(centre.y, view_area.center().y, 1e-3);
}

TEST_F(ViewActions, ShowAllFitsWhatTheFrameShows) {
  // Taken before the action so that the expected bounds do not depend on its result. The assertion
  // guards the dereferences below.
  const std::optional<Rect> content = doc::frame_content_bounds(doc());
  ASSERT_TRUE(content);
  app.run_action(actions::ActionId::ShowAll, &ctx);
  const ui::Vec2 a = doc::stage_to_screen(view(), view_area.min, {content->x0, content->y0});
  const ui::Vec2 b = doc::stage_to_screen(view(), view_area.min, {content->x1, content->y1});
  // Centred, inside the 32-point margins, and touching them on the axis that decides.
  EXPECT_NEAR((a.x + b.x) / 2, view_area.center().x, 1e-2);
  EXPECT_NEAR((a.y + b.y) / 2, view_area.center().y, 1e-2);
  EXPECT_GE(a.x, view_area.min.x + 32 - 1e-2);
  EXPECT_GE(a.y, view_area.min.y + 32 - 1e-2);
  // Staying inside the margins alone would also hold for a view that is far too small. At least
  // one axis has to reach its margin, which proves that the largest fitting zoom was chosen.
  const bool touches = std::abs(a.x - (view_area.min.x + 32)) < 1e-2 ||
                       std::abs(a.y - (view_area.min.y + 32)) < 1e-2;
  EXPECT_TRUE(touches);
}

TEST_F(ViewActions, ShowAllOnAnEmptyFrameIsShowFrameOnTheMainTimelineAndOnlyPansInASymbol) {
  Document empty = core::fixture::scene();
  // Reduces the main timeline to one layer with a single empty key at frame 0, and empties the
  // first layer of symbol 30 in the same way, so that neither has content to fit.
  empty.root.layers.resize(1);
  empty.root.layers[0]->keys.clear();
  empty.root.layers[0]->keys[0] = core::fixture::key({});
  empty.symbols.at(SymbolId{30})->timeline.layers[0]->keys[0] = core::fixture::key({});
  use(empty);
  view().rotation = 30;
  // The expected view is built on a copy that already has the 30-degree rotation. The fit leaves
  // that rotation alone, so the complete views can be compared, pan included.
  doc::DocView shown = view();
  doc::fit_rect_in_view(shown, view_area, Rect{0, 0, 640, 480}, 32);
  app.run_action(actions::ActionId::ShowAll, &ctx);
  EXPECT_EQ(view(), shown);

  // Inside a symbol with nothing to show there is no rectangle to fit. The action then leaves zoom
  // and rotation alone and brings the origin to the middle of the area.
  doc().edit_context = TimelineRef::of(SymbolId{30});
  view().zoom = 2.5;
  app.run_action(actions::ActionId::ShowAll, &ctx);
  EXPECT_DOUBLE_EQ(view().zoom, 2.5);
  EXPECT_DOUBLE_EQ(view().rotation, 30);
  const ui::Vec2 origin = doc::stage_to_screen(view(), view_area.min, {0, 0});
  EXPECT_NEAR(origin.x, view_area.center().x, 1e-3);
  EXPECT_NEAR(origin.y, view_area.center().y, 1e-3);
}

TEST_F(ViewActions, CenterStageKeepsZoomAndRotation) {
  view().zoom = 0.5;
  view().rotation = -30;
  view().pan = {900, -400};
  app.run_action(actions::ActionId::CenterStage, &ctx);
  EXPECT_DOUBLE_EQ(view().zoom, 0.5);
  EXPECT_DOUBLE_EQ(view().rotation, -30);
  const ui::Vec2 centre = doc::stage_to_screen(view(), view_area.min, {320, 240});
  EXPECT_NEAR(centre.x, view_area.center().x, 1e-3);
  EXPECT_NEAR(centre.y, view_area.center().y, 1e-3);
  // The first run has already put the stage in the middle, so the second has nothing to move and
  // reports that instead.
  app.run_action(actions::ActionId::CenterStage, &ctx);
  EXPECT_EQ(last().text, "The stage is already centered.");
}

TEST_F(ViewActions, WithoutACanvasLayoutTheDefaultAreaIsUsed) {
  doc::reset_last_canvas_rect();
  app.run_action(actions::ActionId::CenterStage, &ctx);
  const ui::Vec2 centre = doc::stage_to_screen(view(), {0, 0}, {320, 240});
  // Measured from (0, 0), the stage centre lands at (600, 350), the middle of a 1200 × 700 area
  // that starts there.
  EXPECT_NEAR(centre.x, 600, 1e-3);
  EXPECT_NEAR(centre.y, 350, 1e-3);
}

TEST(ZoomPresets, EntriesInOrderWithTheirActions) {
  struct Row {
    std::string label;
    actions::MenuCommand action;
    bool described;
  };
  // The 100% entry must carry the Zoom100 action and not a general percentage command, unlike the
  // other levels. The last field says whether an entry has a description.
  const std::vector<Row> expected{
      {"Fit in Window", actions::ActionId::ZoomFit, true},
      {"25%", actions::MenuCommand::zoom_percent(25), false},
      {"50%", actions::MenuCommand::zoom_percent(50), false},
      {"100%", actions::ActionId::Zoom100, false},
      {"200%", actions::MenuCommand::zoom_percent(200), false},
      {"400%", actions::MenuCommand::zoom_percent(400), false},
      {"800%", actions::MenuCommand::zoom_percent(800), false},
      {"Show Frame", actions::ActionId::ShowFrame, true},
      {"Show All", actions::ActionId::ShowAll, true},
  };
  const std::vector<actions::ZoomMenuEntry> entries = actions::zoom_menu_entries();
  // Stops the test on a length mismatch, because the loop indexes both lists with the same
  // counter.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    EXPECT_EQ(entries[i].label, expected[i].label);
    EXPECT_EQ(entries[i].action, expected[i].action);
    EXPECT_EQ(!entries[i].description.empty(), expected[i].described);
  }
  EXPECT_EQ(entries[0].description,
            "Fit the whole stage in the window (the stage rotation is reset)");
  EXPECT_TRUE(actions::is_zoom_level(actions::ActionId::Zoom100));
  EXPECT_FALSE(actions::is_zoom_level(actions::ActionId::ShowFrame));
}

TEST(ZoomPresetEntries, EachPresetIsItsPercentageWithItsActionAndNoDescription) {
  // 65535 is the largest unsigned 16-bit value, so this row checks that the command and its label
  // carry it whole.
  const actions::ZoomPreset presets[] = {{100, actions::ActionId::Zoom100},
                                         {65535, actions::MenuCommand::zoom_percent(65535)},
                                         {7, actions::MenuCommand::zoom_percent(7)}};
  std::vector<actions::ZoomMenuEntry> entries{{"Fit in Window", actions::ActionId::ZoomFit, "x"}};
  actions::zoom_preset_entries(presets, entries);
  const char* labels[] = {"Fit in Window", "100%", "65535%", "7%"};
  ASSERT_EQ(entries.size(), std::size(labels));
  for (std::size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(entries[i].label, labels[i]);
    // The presets are appended after the one entry that was already there, so entry i belongs to
    // preset i - 1.
    EXPECT_EQ(entries[i].action, presets[i - 1].action);
    EXPECT_TRUE(entries[i].description.empty());
  }
  EXPECT_EQ(entries[0].label, "Fit in Window") << "the caller's entries stay in front";
}

TEST_F(ViewActions, TheZoomTextReadsTheZoomInWholePercent) {
  EXPECT_EQ(actions::zoom_percent_text(view().zoom), "100%");
  app.run_action(actions::ActionId::ZoomOut, &ctx);
  EXPECT_EQ(actions::zoom_percent_text(view().zoom), "80%");
  app.run_action(actions::ActionId::ZoomIn, &ctx);
  app.run_action(actions::ActionId::ZoomIn, &ctx);
  // The zoom goes 1, 0.8, 1, 1.25, because 0.8 × 1.25 undoes the first step before the second one
  // raises it.
  EXPECT_EQ(actions::zoom_percent_text(view().zoom), "125%");
  EXPECT_EQ(actions::zoom_percent_text(0.02), "2%");
  EXPECT_EQ(actions::zoom_percent_text(64), "6400%");
}

}  // namespace
}  // namespace kinu::app
