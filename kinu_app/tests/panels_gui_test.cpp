// The side panels in the studio's own frames, driven by pointer input through the raw-input
// hook: a dragged stroke width is one undo step, the tween's ease is chosen from its box, an
// unused symbol is deleted from its library row's menu; in the Classic workspace a cap is set
// from the Classic stroke rows, the Stroke size slider is dragged, and the tool column keeps the
// tool chosen from a flyout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "library/items.hpp"
#include "studio_prefs.hpp"
#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "archive/recovery.hpp"
#include "tools/tool_state.hpp"
#include "util/util.hpp"
#include "panels/properties.hpp"
#include "panels/recovery_rows.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "widgets/ui_state.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

using testing::centre_of;
using testing::secondary;

// `play` turns each value into events spread over coming frames: a press and its release fall in
// different frames, DragRight moves the pointer between them, and ClickType adds text and Enter
// after the click.
enum class PointerGesture : std::uint8_t { Click, RightClick, DragRight, ClickType };

// One pointer gesture on the widget of that name, once it shows.
struct PanelStep {
  // Looked up in the window's accessibility tree, so it must be the widget's accessible name,
  // which can differ from the text drawn (a library row's name also holds its kind).
  std::string name;
  // Passed on to the tree search. Give a role where the name alone could match another widget,
  // such as a header or label with the same words.
  std::optional<ui::Role> role;
  PointerGesture gesture = PointerGesture::Click;
  std::string text{};  // typed after the click, then Enter (ClickType)
};

// A drag covers drag_frames × drag_step_points = 10 × 3 = 30 points to the right, one step a
// frame. The stroke width test works out its upper bound from these two numbers.
constexpr int drag_frames = 10;
constexpr float drag_step_points = 3.0f;

// The fixture runs the whole app on one test document in the chosen workspace. The app outlives a
// single `play`, so a test may call `play` several times and find the tabs, the selection and the
// undo history as the last one left them, while each call gets a fresh window context.
template <prefs::WorkspaceKind Workspace>
struct StudioPanelsGui : testing::WindowTest {
  // Declared before `app` because members are built in order of declaration and destroyed in
  // reverse: the folder is there before the app is constructed and outlasts it.
  testing::TempConfigDir config{"panels_gui"};
  App app{prefs()};

  // Static, so it can run in the initialiser of `app` and be borrowed by fixtures that do not
  // derive from this one.
  static prefs::Prefs prefs() { return testing::studio_prefs(Workspace); }
  // Looks at each of the quiet frames after the last step (the window's context lives only as
  // long as one `play`).
  std::function<void(ui::Context&)> after_steps;
  // The window's picture after the last step, kept under this name in KINU_PROPS_SHOT_DIR when set.
  std::string shot;
  // Filled by the screenshot callback and not cleared by `play`. A test that plays several times
  // resets it in between; otherwise an earlier picture would satisfy the check that one was taken.
  std::optional<ui::WindowImage> shot_image;

  // "Ink" (L1) holds the shapes E10 and E11 on its key at 0, which has a classic tween to the key
  // at 5; the library adds "Unused", a symbol no instance shows.
  static core::Document document() {
    // The fixture scene is the base; the tests rely on its ids, among them the shapes 10 and 11,
    // the layer 1 and the symbol 30.
    core::Document doc = core::fixture::scene();
    core::Tween tween;
    tween.kind = core::TweenKind::Classic;
    core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0]).tween = tween;
    auto unused = std::make_shared<core::SymbolDef>();
    // The library test looks for this id after the deletion, so it must differ from the ids the
    // scene uses.
    unused->id = core::SymbolId{50};
    unused->name = "Unused";
    doc.symbols.emplace(unused->id, unused);
    return doc;
  }

  // The base class goes first, then the document, since the active layer is set on the document's
  // own session. With layer 1 active and nothing selected, the panel shows the keyframe and its
  // tween.
  void SetUp() override {
    testing::WindowTest::SetUp();
    app.add_document(document());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }

  // Carries out the steps in order, each once its widget is in the tree, and a few quiet frames
  // after the last; false when a widget never showed.
  bool play(const char* name, const std::vector<PanelStep>& steps) {
    // Events by the frame that is to receive them. The draw callback fills the map and the input
    // callback empties nothing from it, so an entry is delivered once, when its frame number comes
    // round.
    std::map<int, std::vector<ui::Event>> planned;
    // Index of the step to plan next. It goes up when a gesture is planned, not when it has been
    // carried out; `quiet_from` covers the time between the two.
    std::size_t next = 0;
    // First frame in which the tree is searched again. Each gesture moves it past its own last
    // event, so the next step sees the widgets the gesture brought up, such as an opened menu.
    int quiet_from = 4;  // the layout settles in the first frames
    bool missing = false;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      const auto it = planned.find(frame);
      // Planned events are appended, so whatever input the window already has for the frame is
      // kept.
      if (it != planned.end())
        in.events.insert(in.events.end(), it->second.begin(), it->second.end());
    };
    // The app draws first and the tree is read afterwards, so positions come from the frame just
    // laid out. Returning true asks for another frame.
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (frame < quiet_from) return true;
      // With every step planned and the wait over, four quiet frames run, `quiet_from` to
      // `quiet_from + 3`, and `after_steps` is called in each. A callback that simply assigns its
      // results therefore keeps those of the last frame.
      if (next == steps.size()) {
        if (after_steps) after_steps(ctx);
        // Asked for in the third quiet frame, so the layout has had time to settle and one more
        // frame follows in which the picture can arrive.
        if (!shot.empty() && frame == quiet_from + 2) {
          wf.request_screenshot([this](ui::WindowImage image) { shot_image = std::move(image); });
        }
        // With no steps at all, `quiet_from` stays 4 and the run ends after frame 7.
        return frame < quiet_from + 3;
      }
      const PanelStep& step = steps[next];
      const ui::AccessNode* node = ctx.access().find(step.name, step.role);
      // A widget that is not there yet is waited for, since menus and popups take some frames to
      // appear. The limit of 200 frames counts from the start of the play, so all its steps share
      // it.
      if (node == nullptr) {
        missing = frame > 200;
        return !missing;
      }
      const ui::Vec2 at = centre_of(*node);
      // This frame's input has already been handed over, so the gesture starts in the next one.
      const int f = frame + 1;
      switch (step.gesture) {
        case PointerGesture::Click:
          planned[f] = {testing::move_to(at), testing::primary(at, true)};
          planned[f + 1] = {testing::primary(at, false)};
          // The release comes at f + 1, f + 2 leaves the app a frame to react, and the search
          // starts again at f + 3. For a widget found at frame 4 that is a press at 5, a release
          // at 6 and the next look at 8.
          quiet_from = f + 3;
          break;
        case PointerGesture::RightClick:
          planned[f] = {testing::move_to(at), secondary(at, true)};
          planned[f + 1] = {secondary(at, false)};
          quiet_from = f + 3;
          break;
        case PointerGesture::ClickType:
          planned[f] = {testing::move_to(at), testing::primary(at, true)};
          planned[f + 1] = {testing::primary(at, false)};
          // The text waits until two frames after the release, so that the click has given the
          // field the focus. Enter then commits it, and the tree is read again two frames after
          // Enter is released.
          planned[f + 3] = {testing::typed(step.text)};
          planned[f + 4] = {testing::key(ui::Key::Enter, true)};
          planned[f + 5] = {testing::key(ui::Key::Enter, false)};
          quiet_from = f + 7;
          break;
        case PointerGesture::DragRight: {
          planned[f] = {testing::move_to(at), testing::primary(at, true)};
          // The pointer moves in small steps over several frames, so the widget sees a real drag
          // with many changes, which is what makes the single undo step worth checking. Found at
          // frame 4, the press falls at 5, the moves at 6 to 15, the release at 16 and the next
          // look at 18.
          ui::Vec2 p = at;
          for (int i = 1; i <= drag_frames; ++i) {
            p.x += drag_step_points;
            planned[f + i] = {testing::move_to(p)};
          }
          // Released where the last move ended; another point would add a further move to the
          // drag.
          planned[f + drag_frames + 1] = {testing::primary(p, false)};
          quiet_from = f + drag_frames + 3;
          break;
        }
      }
      // Also after a gesture whose effect is still to come: from here `step` is done with and the
      // wait is up to `quiet_from`.
      ++next;
      return true;
    };
    run(name, script);
    // When a widget is missing `next` has not been raised, so it is the zero-based index of the
    // step that waited in vain.
    EXPECT_FALSE(missing) << "step " << next << " found no widget";
    // The picture must have been taken whenever a name is set, even without a folder to write to;
    // the file is written only when KINU_PROPS_SHOT_DIR is set.
    if (!shot.empty()) {
      EXPECT_TRUE(shot_image.has_value()) << "no picture of " << shot;
      const char* dir = std::getenv("KINU_PROPS_SHOT_DIR");
      if (dir != nullptr && shot_image) {
        EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / shot, *shot_image));
      }
    }
    // The second condition also catches a run that stopped before every step was planned. It does
    // not tell whether a gesture had its effect; the tests check that in the document.
    return !missing && next == steps.size();
  }

  // Reads the history's present document on each call. Edits and undo change what that is, so the
  // tests ask again after a `play` instead of holding on to an earlier result.
  const core::Document& doc() const { return app.active_doc().history.document(); }
  // Looks in the first layer's key at 0 and nowhere else. The id must belong to a path: std::get
  // throws for another kind of element.
  const core::VectorPath& shape(std::uint64_t id) const {
    // Static because a reference is returned and must outlive the call. A missing id is recorded
    // as a failure, and the test runs on with this empty path.
    static const core::VectorPath none;
    for (const auto& e : doc().root.layers[0]->keys.at(0)->elements) {
      if (e->id() == core::ElementId{id}) return std::get<core::VectorPath>(e->type);
    }
    ADD_FAILURE() << "no shape " << id;
    return none;
  }
};

using PanelsGui = StudioPanelsGui<prefs::WorkspaceKind::Modern>;

TEST_F(PanelsGui, DraggingTheStrokeWidthOfTwoShapesIsOneUndoStep) {
  // The order matters to the reader of the checks below: 10 is the first shape, whose new width
  // both are expected to take.
  app.active_doc_mut().selection = {core::ElementId{10}, core::ElementId{11}};
  // The starting width is part of the bounds below, so a change in the fixture stops the test here
  // and not at a puzzling number later.
  ASSERT_EQ(shape(10).stroke->width, 1.0);
  ASSERT_TRUE(play("stroke width", {{"Stroke width", std::nullopt, PointerGesture::DragRight}}));
  const double width = shape(10).stroke->width;
  EXPECT_GT(width, 1.5) << "the drag widened the stroke";
  // At 0.1 of width a point, the 30 points of the drag add at most 3, so the width ends no higher
  // than 4.0; 1e-9 allows for floating-point rounding.
  EXPECT_LE(width, 1.0 + drag_frames * drag_step_points * 0.1 + 1e-9);
  EXPECT_EQ(shape(11).stroke->width, width) << "both shapes take the first one's new width";
  // Counted before the undo below, which changes the history.
  const auto& steps = app.active_doc().history.undo_steps();
  ASSERT_EQ(steps.size(), 1u) << "one step for the whole drag";
  app.active_doc_mut().undo();
  EXPECT_EQ(shape(10).stroke->width, 1.0) << "one undo gives the width before the drag back";
}

TEST_F(PanelsGui, TheTweensEaseIsChosenFromItsBox) {
  // The first click opens the box's list. The second step then waits until the "Quad In" row is in
  // the tree, so no frame count for the popup is needed here.
  ASSERT_TRUE(play("ease", {{"Ease", ui::Role::ComboBox, PointerGesture::Click},
                            {"Quad In", ui::Role::Button, PointerGesture::Click}}));
  // Fetched after the play, since the edit may have put another keyframe in the document. The kind
  // is checked as well, so that choosing an ease cannot quietly change the sort of tween.
  const auto& tween = doc().root.layers[0]->keys.at(0)->tween;
  ASSERT_TRUE(tween.has_value());
  EXPECT_TRUE(std::holds_alternative<core::Ease::QuadIn>(tween->ease.type));
  EXPECT_EQ(tween->kind, core::TweenKind::Classic);
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
}

TEST_F(PanelsGui, TheMotionPathRowPicksOrientsAndRemovesThePath) {
  ASSERT_TRUE(
      play("pick", {{"Pick a path on stage\u2026", ui::Role::Button, PointerGesture::Click}}));
  // The pending pick lives in the app's view state and not in the window's context, so it is still
  // there for the second play to cancel.
  ASSERT_TRUE(app.views().tool_state.motion_path_pick.has_value())
      << "the canvas waits for a line or shape";
  EXPECT_EQ(app.views().tool_state.motion_path_pick->layer, core::LayerId{1});
  EXPECT_EQ(app.views().tool_state.motion_path_pick->frame, 0u);
  EXPECT_TRUE(app.views().tool_state.motion_path_pick->tl.is_root());
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().text,
            "Click the line or shape the tween should follow (Esc cancels).");
  ASSERT_TRUE(play("pick again",
                   {{"Pick a path on stage\u2026", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_FALSE(app.views().tool_state.motion_path_pick.has_value())
      << "the same button cancels its pick";

  // Copied, not referenced: the commands below change the document the shape is read from, and the
  // copy is later compared with the stored path.
  const core::Contour contour = shape(11).contours.front();
  // Sets the path by a command in place of a click on the stage, so the rest of the test needs no
  // canvas position. The false leaves the orientation off, and the next click has to turn it on.
  ASSERT_TRUE(app.apply_ui_command(core::Command::TweenSetMotionPath{
      core::TimelineRef::root(), core::LayerId{1}, 0, core::MotionPath{contour, false}}));
  // A function, not a value, because each play below leaves another state of the keyframe to look
  // at.
  const auto motion = [&] { return doc().root.layers[0]->keys.at(0)->motion; };
  ASSERT_TRUE(play("orient", {{"Orient to path", std::nullopt, PointerGesture::Click}}));
  ASSERT_NE(motion(), nullptr);
  EXPECT_TRUE(motion()->orient);
  EXPECT_EQ(motion()->contour, contour) << "the path's nodes kept exactly";
  ASSERT_TRUE(play("remove", {{"Remove", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_EQ(motion(), nullptr);
  EXPECT_TRUE(doc().root.layers[0]->keys.at(0)->tween.has_value()) << "the tween stays";
  // Starting a pick and cancelling it change no document, so the two plays at the top add nothing
  // to this count.
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 3u)
      << "the path, its orientation, its removal";
}

TEST_F(PanelsGui, AnUnusedSymbolIsDeletedFromItsRowsMenu) {
  // The library alone in the right-hand stack, so that its rows lie at the top.
  app.settings().prefs.modern_layout.hidden.push_back(prefs::PanelKind::Properties);
  // The row's accessible name joins the symbol's name and its kind with three spaces and has to be
  // given exactly so. The right-click opens the row's menu, where the second step finds Delete.
  ASSERT_TRUE(play("delete symbol",
                   {{"Unused   Graphic symbol", ui::Role::Button, PointerGesture::RightClick},
                    {"Delete", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_FALSE(doc().symbols.contains(core::SymbolId{50}));
  EXPECT_TRUE(doc().symbols.contains(core::SymbolId{30})) << "only the chosen row";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
}

// Checks the bounds of the widgets against the rectangle of the dock area that holds the library,
// in the layout the preferences start with.
TEST_F(PanelsGui, EveryButtonOfTheLibraryLiesInsideItsPanelAtTheDefaultLayout) {
  app.views().library->selection =
      library::LibraryItem{library::LibraryItemKind::Symbol, 30};  // its Place and Edit show
  shot = "modern_library.png";
  const prefs::Layout& layout = app.settings().prefs.modern_layout;
  // The index into the layout's areas is also the index into the drawn geometry, which is why the
  // search keeps a number and not a reference to the area.
  std::size_t area = 0;
  while (area < layout.areas.size() &&
         std::find(layout.areas[area].panels.begin(), layout.areas[area].panels.end(),
                   prefs::PanelKind::Library) == layout.areas[area].panels.end()) {
    ++area;
  }
  // Without this, an index past the end would reach the lookup in the callback if no area held the
  // library.
  ASSERT_LT(area, layout.areas.size());
  std::map<std::string, bool> inside;
  // Runs in all four quiet frames; a later frame overwrites the results of an earlier one under
  // the same name.
  after_steps = [&](ui::Context& ctx) {
    const auto& rect = app.views().workspace_geometry->areas.at(area);
    // An area that was not laid out has no rectangle. The map then stays without entries and the
    // comparison at the end fails.
    if (!rect) return;
    for (const char* name : {"Search library", "New symbol", "Import\u2026", "Place", "Edit"}) {
      // The last of the name in drawing order: the menu bar has an "Edit" of its own.
      const ui::AccessNode* n =
          testing::last_named(ctx, name, [](const ui::AccessNode&) { return true; });
      if (n == nullptr) continue;
      // All four edges must lie within the area, with touching allowed, so a button cut off at one
      // side counts as outside.
      inside[name] = n->bounds.left >= rect->min.x && n->bounds.right <= rect->max.x &&
                     n->bounds.top >= rect->min.y && n->bounds.bottom <= rect->max.y;
    }
  };
  ASSERT_TRUE(play("modern library", {}));
  // Comparing whole maps catches both faults at once: a button outside its panel has the value
  // false, and one that was not drawn has no entry.
  EXPECT_EQ(inside, (std::map<std::string, bool>{{"Search library", true},
                                                 {"New symbol", true},
                                                 {"Import\u2026", true},
                                                 {"Place", true},
                                                 {"Edit", true}}));
}

// The same document in the Classic workspace.
using ClassicPanelsGui = StudioPanelsGui<prefs::WorkspaceKind::Classic>;

TEST_F(ClassicPanelsGui, ASquareCapFromTheClassicRowsGoesToBothShapes) {
  app.active_doc_mut().selection = {core::ElementId{10}, core::ElementId{11}};
  // The cap must start as something other than Square, or the click would prove nothing.
  ASSERT_EQ(shape(10).stroke->cap, core::LineCap::Round);
  ASSERT_TRUE(play("square cap", {{"Square cap", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_EQ(shape(10).stroke->cap, core::LineCap::Square);
  EXPECT_EQ(shape(11).stroke->cap, core::LineCap::Square) << "the first shape's stroke on both";
  EXPECT_EQ(shape(11).stroke->width, 1.0) << "the rest of the stroke as it was";
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
}

// The slider's scale is logarithmic, so the result does not follow from the 30 points as it does
// for the plain width field. The test therefore bounds the width and checks that both shapes
// agree.
TEST_F(ClassicPanelsGui, DraggingTheStrokeSizeSliderIsOneUndoStep) {
  app.active_doc_mut().selection = {core::ElementId{10}, core::ElementId{11}};
  ASSERT_TRUE(
      play("stroke size", {{"Stroke size slider", ui::Role::Slider, PointerGesture::DragRight}}));
  const double width = shape(10).stroke->width;
  EXPECT_GT(width, 1.0) << "the knob moved right on the logarithmic scale";
  EXPECT_LE(width, 500.0);
  EXPECT_EQ(shape(11).stroke->width, width);
  ASSERT_EQ(app.active_doc().history.undo_steps().size(), 1u) << "one step for the whole drag";
  app.active_doc_mut().undo();
  EXPECT_EQ(shape(10).stroke->width, 1.0);
}

TEST_F(ClassicPanelsGui, TheRectangleGroupKeepsShowingTheOvalChosenFromItsFlyout) {
  // Built from the live keymap, as the buttons' names contain their shortcuts.
  const std::string rectangle =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Rectangle);
  const std::string oval =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Oval);
  const std::string selection =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Selection);
  // The column's button is called "Oval Tool (O)" and the flyout's row "Oval Tool O". The brackets
  // keep the two apart, so the second step below cannot land on the column's button.
  ASSERT_EQ(oval, "Oval Tool (O)");
  bool oval_shown = false, rectangle_shown = true;
  // A copy, because the group memory sits in the window context and goes away with it at the end
  // of the play.
  std::optional<panels_classic::ToolGroupMemory> memory;
  after_steps = [&](ui::Context& ctx) {
    oval_shown = ctx.access().find(oval, ui::Role::Button) != nullptr;
    rectangle_shown = ctx.access().find(rectangle, ui::Role::Button) != nullptr;
    memory = ctx.memory().get<panels_classic::ToolGroupMemory>(
        ui::make_id(widgets::key::classic_tools_panel));
  };
  // The last click goes to the Selection tool on purpose: with the Oval no longer current, its
  // button can stay in the column only because the group remembers it.
  ASSERT_TRUE(play("flyout", {{rectangle, ui::Role::Button, PointerGesture::RightClick},
                              {"Oval Tool O", ui::Role::Button, PointerGesture::Click},
                              {selection, ui::Role::Button, PointerGesture::Click}}));
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Selection)
      << "the Selection group's button ran the Tool action";
  EXPECT_TRUE(oval_shown) << "the rectangle group still shows the Oval chosen from its flyout";
  EXPECT_FALSE(rectangle_shown);
  ASSERT_TRUE(memory.has_value());
  // A slot holds the number of the tool its group shows: slot 4 is the rectangle group, slot 0 the
  // selection group and slot 2 the brushes, which still have the value for no tool.
  EXPECT_EQ(memory->slots[4], static_cast<std::uint8_t>(tools::ToolKind::Oval));
  EXPECT_EQ(memory->slots[0], static_cast<std::uint8_t>(tools::ToolKind::Selection));
  EXPECT_EQ(memory->slots[2], panels_classic::no_tool_yet) << "no brush used yet";
}

TEST_F(ClassicPanelsGui, AToolChosenWithoutTheFlyoutShowsInItsGroup) {
  const std::string rectangle =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Rectangle);
  const std::string oval =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Oval);
  // As its key or the Tools menu leaves it.
  app.views().tool_state.tool = tools::ToolKind::Oval;
  // Both flags start at the opposite of what is expected, so a callback that did not run cannot
  // pass the test.
  bool oval_shown = false, rectangle_shown = true;
  std::optional<panels_classic::ToolGroupMemory> memory;
  after_steps = [&](ui::Context& ctx) {
    oval_shown = ctx.access().find(oval, ui::Role::Button) != nullptr;
    rectangle_shown = ctx.access().find(rectangle, ui::Role::Button) != nullptr;
    memory = ctx.memory().get<panels_classic::ToolGroupMemory>(
        ui::make_id(widgets::key::classic_tools_panel));
  };
  // No steps are needed: drawing the panel with the Oval current is enough for the group to take
  // it up, both on its button and in its memory slot.
  ASSERT_TRUE(play("tool by key", {}));
  EXPECT_TRUE(oval_shown) << "the group shows the current tool";
  EXPECT_FALSE(rectangle_shown);
  ASSERT_TRUE(memory.has_value());
  EXPECT_EQ(memory->slots[4], static_cast<std::uint8_t>(tools::ToolKind::Oval));
}

// The Classic properties panel in the Classic workspace: "Ink" also holds the instance E13 of the
// graphic symbol "Ball" (10 frames) on its key at 0, which has a classic tween to the key at 5.
core::Document classic_panel_document() {
  core::Document doc = ClassicPanelsGui::document();
  // `at` and not `[]`, so a fixture without a key at 0 throws here and no empty key is made by
  // accident.
  core::Keyframe& first =
      core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
  first.elements.push_back(core::fixture::instance(13, 30));
  return doc;
}

// Swaps the base fixture's document for one that also has a symbol instance, so that the Object
// tab has something to show.
struct ClassicPropertiesGui : ClassicPanelsGui {
  void SetUp() override {
    ClassicPanelsGui::SetUp();
    // The base SetUp has already opened its own document. It is removed so that the new one is the
    // sole and active document.
    app.documents().docs.clear();
    app.add_document(classic_panel_document());
    // The active layer belongs to the document's session, so the value the base class set went
    // away with the old document.
    app.active_doc_mut().active_layer_id = core::LayerId{1};
    app.views().tool_state.tool = tools::ToolKind::Selection;
  }
  // Works like `shape`: a missing id is recorded as a failure and an empty instance returned,
  // while an id of another kind makes std::get throw.
  const core::SymbolInstance& instance() const {
    static const core::SymbolInstance none;
    for (const auto& e : doc().root.layers[0]->keys.at(0)->elements) {
      if (e->id() == core::ElementId{13}) return std::get<core::SymbolInstance>(e->type);
    }
    ADD_FAILURE() << "no instance 13";
    return none;
  }
};

TEST_F(ClassicPropertiesGui, TheObjectTabSetsAnInstancesLoopingFromItsSegments) {
  app.active_doc_mut().selection = {core::ElementId{13}};
  // Loop is the start, so both Play Once and Single Frame below are real changes.
  ASSERT_EQ(instance().loop_mode, core::LoopMode::Loop);
  bool card = false, looping = false;
  after_steps = [&](ui::Context& ctx) {
    card = ctx.access().find("Instance of: Ball") != nullptr;
    looping = ctx.access().find("Looping") != nullptr;
  };
  shot = "classic-properties-object.png";
  ASSERT_TRUE(play("play once", {{"Play Once", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_EQ(instance().loop_mode, core::LoopMode::PlayOnce);
  EXPECT_EQ(instance().xform.x, 5.0) << "the rest of the instance as it was";
  EXPECT_EQ(instance().first_frame, 0u);
  // Counted before the second play, which makes an edit of its own.
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
  EXPECT_TRUE(card) << "the instance card names its symbol";
  EXPECT_TRUE(looping) << "a graphic symbol's instance loops";
  // The selection is kept in the app, so the Object tab offers the same segments to this new
  // window without another click.
  ASSERT_TRUE(play("single frame", {{"Single Frame", ui::Role::Button, PointerGesture::Click}}));
  EXPECT_EQ(instance().loop_mode, core::LoopMode::SingleFrame);
}

TEST_F(ClassicPropertiesGui, TheFrameTabChoosesATweensEase) {
  bool tween_header = false;
  after_steps = [&](ui::Context& ctx) {
    tween_header = ctx.access().find("Classic Tween") != nullptr;
  };
  shot = "classic-properties-frame.png";
  // The Frame tab must be picked first, as the Ease box is looked for in its rows; the third step
  // waits for the opened list.
  ASSERT_TRUE(play("ease", {{"Frame", ui::Role::Button, PointerGesture::Click},
                            {"Ease", ui::Role::ComboBox, PointerGesture::Click},
                            {"Quad In", ui::Role::Button, PointerGesture::Click}}));
  const auto& tween = doc().root.layers[0]->keys.at(0)->tween;
  ASSERT_TRUE(tween.has_value());
  EXPECT_TRUE(std::holds_alternative<core::Ease::QuadIn>(tween->ease.type));
  EXPECT_EQ(tween->kind, core::TweenKind::Classic);
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
  EXPECT_TRUE(tween_header) << "the Frame tab names the span's tween";
}

TEST_F(ClassicPropertiesGui, TheToolAndDocTabsShowTheirHeaders) {
  // For each tab: its button, the picture's file name and the names that must turn up in its
  // content.
  const struct {
    const char* tab;
    const char* shot;
    std::vector<std::string> names;
  } rows[] = {
      {"Tool", "classic-properties-tool.png", {"Selection Tool"}},
      {"Doc",
       "classic-properties-doc.png",
       {"Scene", "Document Settings", "Document Settings\u2026"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tab);
    std::vector<bool> found(row.names.size(), false);
    // Captures this round's `found` by reference, so it is set anew before each play and must not
    // be called once the round is over.
    after_steps = [&](ui::Context& ctx) {
      for (std::size_t i = 0; i < row.names.size(); ++i)
        found[i] = found[i] || ctx.access().find(row.names[i]) != nullptr;
    };
    shot = row.shot;
    // Cleared so that the check in `play` speaks for this tab's picture and not the one before.
    shot_image.reset();
    ASSERT_TRUE(play(row.tab, {{row.tab, ui::Role::Button, PointerGesture::Click}}));
    for (std::size_t i = 0; i < row.names.size(); ++i) EXPECT_TRUE(found[i]) << row.names[i];
  }
  EXPECT_TRUE(app.active_doc().history.undo_steps().empty()) << "looking changes nothing";
}

TEST_F(ClassicPropertiesGui, AFrameRateThatDoesNotReadShowsItsRedLineAndAValidOneIsSet) {
  bool error_shown = false;
  after_steps = [&](ui::Context& ctx) {
    error_shown = ctx.access().find("invalid frame rate 'abc'") != nullptr;
  };
  // Enter commits the text, which does not read as a rate: the red line quotes it, and neither the
  // document nor its undo history changes.
  ASSERT_TRUE(play("bad rate", {{"Doc", ui::Role::Button, PointerGesture::Click},
                                {"FPS", ui::Role::TextInput, PointerGesture::ClickType, "abc"}}));
  EXPECT_TRUE(error_shown);
  EXPECT_EQ(doc().stage.fps, (core::Fps{24, 1}));
  EXPECT_TRUE(app.active_doc().history.undo_steps().empty());
  // No click on Doc is needed, since that tab still shows. The callback set above runs again and
  // refreshes `error_shown`, so the next check tells of this play.
  ASSERT_TRUE(play("good rate", {{"FPS", ui::Role::TextInput, PointerGesture::ClickType, "30"}}));
  EXPECT_FALSE(error_shown) << "a valid rate removes the red line";
  EXPECT_EQ(doc().stage.fps, (core::Fps{30, 1}));
  EXPECT_EQ(app.active_doc().history.undo_steps().size(), 1u);
}

TEST_F(ClassicPropertiesGui, AClickOnEmptyStageShowsDocWhateverTabWasPicked) {
  // Starts as true, so the first play has to find the section absent; the ASSERT after it makes
  // sure the stage click really brings a change.
  bool doc_section = true;
  after_steps = [&](ui::Context& ctx) {
    doc_section = ctx.access().find("Document Settings") != nullptr;
  };
  ASSERT_TRUE(play("frame picked", {{"Frame", ui::Role::Button, PointerGesture::Click}}));
  ASSERT_FALSE(doc_section) << "the Frame tab shows";
  // The click lands in the middle of the canvas widget, which must be free of artwork for this to
  // count as a click on empty stage.
  ASSERT_TRUE(play("stage click", {{"Stage canvas", ui::Role::Canvas, PointerGesture::Click}}));
  EXPECT_TRUE(doc_section) << "the click on the stage with the Selection tool shows the Doc tab";
}

// A recovery row drawn on its own, as the recovery list draws each entry.
struct RecoveryRowGui : testing::WindowTest {
  testing::TempConfigDir config{"recovery_row"};
  App app{PanelsGui::prefs()};
  io::RecoveryEntry entry;

  // Writes a real copy and its description into a folder of the test's own and fills the entry by
  // hand, so the row has files to open or delete without a scan of the folder.
  void SetUp() override {
    testing::WindowTest::SetUp();
    // One document is open beforehand, so a recovered one shows up as a second, at index 1.
    app.add_document(core::Document::create("Open one", 320, 240, 24, 1));
    const std::filesystem::path folder = config.path() / "recovery";
    std::filesystem::create_directories(folder);
    auto copy = io::write_recovery_meta(
        folder, "sess-1", core::Document::create("Scene", 320, 240, 24, 1), std::nullopt);
    ASSERT_TRUE(copy.has_value()) << io::io_error_text(copy.error());
    entry.project_path = *copy;
    // The description lies beside the copy under the same name with the extension .json.
    entry.meta_path = std::filesystem::path(*copy).replace_extension(".json");
    ASSERT_TRUE(std::filesystem::exists(entry.meta_path));
    // Must match the session the files were written under: the recover test expects the opened
    // document to carry it on.
    entry.meta.session = "sess-1";
    entry.meta.doc_name = "Scene";
  }

  // Clicks the button of that name in the row; the frame's handled slot at the end.
  std::optional<std::size_t> click(const char* button) {
    // Lives outside the frame loop, so the index the row sets in the frame of the click is still
    // there when the run ends.
    std::optional<std::size_t> handled;
    std::optional<ui::Vec2> at;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      // The position is known once the row has been drawn, which happens in the frames before the
      // click at about frame 5.
      if (at) testing::click_in_frames(frame, in, *at, 5);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      testing::begin_test_panel(ctx, "recovery", ui::ScreenRect{{10, 10}, {600, 200}});
      // The row leaves its requests in the outbox. They are carried out below, after the panel has
      // ended, and without that step a click would open or delete nothing.
      feature::Outbox out;
      panels::recovery_row(app.feature_context(ctx, out), entry, 3, handled);
      testing::end_test_panel(ctx);
      apply_effects(app, ctx, out.take());
      // The first position found is kept, so press and release hit the same point even if the row
      // changes in between.
      if (const ui::AccessNode* n = ctx.access().find(button, ui::Role::Button); n && !at)
        at = centre_of(*n);
      return frame < 9;
    };
    run(button, script);
    return handled;
  }
};

TEST_F(RecoveryRowGui, RecoverOpensTheCopyAsAnUnsavedDocumentThatKeepsItsSession) {
  // 3 is the index `click` gives the row, so getting it back shows that the row reported itself as
  // handled.
  EXPECT_EQ(click("Recover"), std::optional<std::size_t>(3));
  ASSERT_EQ(app.documents().docs.size(), 2u);
  const doc::DocSession& s = app.active_doc();
  EXPECT_EQ(app.active_index(), 1u);
  EXPECT_EQ(s.session_id, "sess-1");
  EXPECT_FALSE(s.history.is_saved()) << "the usual unsaved-changes prompt protects it";
  // No file path: the document is not tied to the recovery copy, and saving has to ask for a
  // place.
  EXPECT_FALSE(s.file_path.has_value());
  EXPECT_EQ(s.history.document().name, "Scene");
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(
      app.settings().messages.back().text,
      "Recovered. Save the document to keep it (the recovery copy stays until you save or close).");
  EXPECT_TRUE(std::filesystem::exists(entry.project_path))
      << "the copy stays until the document is saved or closed";
}

TEST_F(RecoveryRowGui, DiscardDeletesBothFiles) {
  EXPECT_EQ(click("Discard"), std::optional<std::size_t>(3));
  EXPECT_FALSE(std::filesystem::exists(entry.project_path));
  EXPECT_FALSE(std::filesystem::exists(entry.meta_path));
  EXPECT_EQ(app.documents().docs.size(), 1u);
}

TEST_F(RecoveryRowGui, ACopyThatCannotBeOpenedStaysListed) {
  // Only the copy is removed and its description stays, as for an entry whose project file has
  // been lost. The row must then not report itself as handled, so it keeps its place in the list.
  std::filesystem::remove(entry.project_path);
  EXPECT_EQ(click("Recover"), std::nullopt);
  EXPECT_EQ(app.documents().docs.size(), 1u);
  ASSERT_FALSE(app.settings().messages.empty());
  // rfind with position 0 can match at the very start alone, so this tests the prefix and leaves
  // the reason after it free.
  EXPECT_EQ(app.settings().messages.back().text.rfind("Recovery failed: ", 0), 0u)
      << app.settings().messages.back().text;
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
}

// The properties panel drawn on its own for one selection: which rows show.
struct PropertiesRowsGui : testing::WindowTest {
  App app;
  // Handed to the context in every frame of `nodes` before the panel is drawn, so set it before
  // calling `nodes` or `shown`.
  bool classic = false;  // the Classic chrome flag while the panel draws

  // Draws the panel for a few frames; the node of each name in the tree of the last one.
  std::vector<std::optional<ui::AccessNode>> nodes(
      const char* name, const std::vector<std::string>& names,
      const std::vector<std::optional<ui::Role>>& roles = {}) {
    // Nodes are copied, since the tree they point into belongs to a window that is gone when the
    // run returns.
    std::vector<std::optional<ui::AccessNode>> found(names.size());
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      widgets::set_classic_chrome_on(ctx, classic);
      testing::begin_test_panel(ctx, "properties", ui::ScreenRect{{0, 0}, {400, 900}});
      // Dropped at the end of the frame: these tests look at rows and carry out none of the
      // panel's requests.
      feature::Outbox out;
      panels::properties_panel(app.feature_context(ctx, out));
      testing::end_test_panel(ctx);
      // Every frame overwrites the results, so those of frame 3, the last, are returned. `roles`
      // runs parallel to `names` and may be shorter; names beyond its end are searched without a
      // role.
      for (std::size_t i = 0; i < names.size(); ++i) {
        const ui::AccessNode* n =
            ctx.access().find(names[i], i < roles.size() ? roles[i] : std::nullopt);
        found[i] = n != nullptr ? std::optional<ui::AccessNode>(*n) : std::nullopt;
      }
      return frame < 3;
    };
    run(name, script);
    return found;
  }
  // Whether each name was in the tree.
  std::vector<bool> shown(const char* name, const std::vector<std::string>& names) {
    std::vector<bool> found;
    for (const auto& n : nodes(name, names)) found.push_back(n.has_value());
    return found;
  }
  // Replaces whatever was open, so no selection or history carries over from the case before. The
  // layer, frame and selection are set on the new session, and the Selection tool keeps tool
  // options out of the way.
  void open(core::Document doc, std::uint64_t layer, std::uint32_t frame,
            const std::vector<std::uint64_t>& selection) {
    app.documents().docs.clear();
    app.documents().docs.emplace_back(std::move(doc), std::nullopt);
    doc::DocSession& s = app.active_doc_mut();
    s.active_layer_id = core::LayerId{layer};
    s.current_frame = frame;
    app.views().tool_state.tool = tools::ToolKind::Selection;
    for (std::uint64_t id : selection) s.selection.push_back(core::ElementId{id});
  }
};

// Each clip of an audio layer in a box of its own: the toolkit's group fill around the clip's
// rows with 6 points inside it, and nothing but the panel between two boxes.
TEST_F(PropertiesRowsGui, EachAudioClipInAFilledFrame) {
  core::Document doc = core::fixture::scene();
  // The second clip's numbers give its text below: at 48000 samples a second, 96000 is 2.000 s,
  // which at 24 fps is 48 frames and shows as frame 49 because the panel counts from 1. Its 48000
  // samples last 1.00 s.
  core::shared_layer_mut(doc.root.layers[2])
      .clips.push_back(
          core::AudioClip{core::ClipId{5}, core::AssetId{41}, 96000, 0, 48000, 0.0f, 0, 0, false});
  open(doc, 3, 0, {});
  std::optional<ui::WindowImage> image;
  std::vector<ui::AccessNode> lines, removes;
  ui::Color fill, panel;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    testing::begin_test_panel(ctx, "properties", ui::ScreenRect{{0, 0}, {400, 900}});
    feature::Outbox out;
    panels::properties_panel(app.feature_context(ctx, out));
    testing::end_test_panel(ctx);
    // Bounds, colours and the request for the picture come from the same frame, so the pixels
    // sampled later fit the positions noted here.
    if (frame == 3) {
      lines.clear();
      removes.clear();
      for (const char* text : {"missing: starts at frame 1 (0.000 s), 1.00 s long",
                               "missing: starts at frame 49 (2.000 s), 1.00 s long"}) {
        if (const ui::AccessNode* n = ctx.access().find(text)) lines.push_back(*n);
      }
      // Used to walk the tree: the predicate collects the buttons and always answers false, so the
      // search goes on through all nodes and its own result is not needed.
      testing::last_matching(ctx, [&](const ui::AccessNode& n) {
        if (n.name == std::optional<std::string>("Remove clip")) removes.push_back(n);
        return false;
      });
      // Taken from the style in use, so the test follows the theme and holds no colours of its
      // own.
      fill = ctx.style().visuals.faint_bg_color;
      panel = ctx.style().visuals.panel_fill;
      wf.request_screenshot([&](ui::WindowImage shot) { image = std::move(shot); });
    }
    // The picture arrives some time after it was asked for. The run goes on until then, or stops
    // after frame 30, and the ASSERT below reports the absence.
    return !image && frame < 30;
  };
  run("audio clips", script);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(removes.size(), 2u);
  ASSERT_TRUE(image.has_value());
  const testing::Pixels px{*image};
  // The same kind of average as a grey pixel, so a style colour can be compared with the picture.
  const auto grey_of = [](ui::Color c) { return (c.r + c.g + c.b) / 3; };
  for (const ui::AccessNode& line : lines) {
    const float y = static_cast<float>((line.bounds.top + line.bounds.bottom) / 2);
    // With 6 points of margin inside the box, 3 points left of the text is still fill, while 9
    // points left has passed the edge by 3 and must be panel.
    EXPECT_EQ(px.grey(static_cast<float>(line.bounds.left) - 3, y), grey_of(fill))
        << "the box's fill left of the clip line";
    EXPECT_EQ(px.grey(static_cast<float>(line.bounds.left) - 9, y), grey_of(panel))
        << "the panel outside the box";
  }
  // 6 points below the first box's last row and 6 above the second's first make at least 12.
  EXPECT_GE(lines[1].bounds.top - removes[0].bounds.bottom, 12.0)
      << "a margin under the first box's rows and above the second's";
  // Halfway between the two boxes, sampled every 10 points from x = 20 to 190: a separator line
  // drawn there would show as another grey.
  const float between = static_cast<float>(removes[0].bounds.bottom + lines[1].bounds.top) / 2;
  for (float x = 20; x < 200; x += 10)
    EXPECT_EQ(px.grey(x, between), grey_of(panel)) << "no line between the boxes at " << x;
}

TEST_F(PropertiesRowsGui, TheClassicFaceShowsItsStrokeRowsAndThePathRow) {
  // On "Ink" at 0: the open shapes 10 and 11, a closed filled shape 15 and a pressure stroke 16;
  // the key at 5 holds a classic tween, the one at 8 a classic tween along a path.
  const auto document = [] {
    core::Document doc = core::fixture::scene();
    core::Layer& ink = core::shared_layer_mut(doc.root.layers[0]);
    core::Keyframe& first = core::shared_keyframe_mut(ink.keys.mut().at(0));
    core::SharedElement closed = core::fixture::path(15, 200);
    core::fixture::as_path(core::shared_element_mut(closed)).contours.front().closed = true;
    core::fixture::as_path(core::shared_element_mut(closed)).fill =
        core::Paint{core::Paint::Solid{{200, 0, 0, 255}}};
    first.elements.push_back(closed);
    core::SharedElement pressure = core::fixture::path(16, 300);
    core::fixture::as_path(core::shared_element_mut(pressure)).stroke->variable = true;
    first.elements.push_back(pressure);
    core::Tween tween;
    tween.kind = core::TweenKind::Classic;
    core::shared_keyframe_mut(ink.keys.mut().at(5)).tween = tween;
    ink.keys[8] = core::fixture::key({core::fixture::path(17, 0)});
    core::Keyframe& along = core::shared_keyframe_mut(ink.keys.mut().at(8));
    // The tween and the path are both needed on this key: the path's own rows are expected where a
    // motion is present, and the pick button where it is not.
    along.tween = tween;
    along.motion = std::make_shared<core::MotionPath>(
        core::MotionPath{core::fixture::as_path(*along.elements[0]).contours[0], false});
    return doc;
  };
  classic = true;
  using Names = std::vector<std::string>;
  // In the second case the selection lists 16 before 15, while 15 comes first among the key's
  // elements; the Fill rows are expected all the same. "Stroke width" is the name of the row in
  // the other face, so it must be absent here.
  const struct {
    const char* name;
    std::uint32_t frame;
    std::vector<std::uint64_t> selection;
    Names present;
    Names absent;
  } rows[] = {
      {"an open shape",
       0,
       {10},
       {"Stroke", "Stroke alpha", "Stroke size", "Round cap", "Bevel join", "Miter"},
       {"Fill", "Stroke width", "2 point(s)"}},
      {"a closed shape first",
       0,
       {16, 15},
       {"Fill", "Fill alpha", "Stroke", "Stroke size"},
       {"Stroke width"}},
      {"a classic tween",
       5,
       {},
       {"Tween", "Ease", "Rotate", "Path", "Pick a path on stage\u2026"},
       {"Orient to path"}},
      {"a tween along a path",
       8,
       {},
       {"Path", "Orient to path", "Remove"},
       {"Pick a path on stage\u2026"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    open(document(), 1, row.frame, row.selection);
    // Present names go first and absent ones after, so an index alone tells what to expect. For
    // the open shape 0 to 5 must be found and 6 to 8 must not.
    Names names = row.present;
    names.insert(names.end(), row.absent.begin(), row.absent.end());
    const std::vector<bool> found = shown(row.name, names);
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(found[i], i < row.present.size()) << names[i];
  }
  // Caps, joins and Miter of the selection's first shape: the pressure stroke's are disabled,
  // and a round join has no miter limit to edit.
  const Names style{"Butt cap", "Miter join", "Miter"};
  // One flag for each name in `style`, in the same order: Butt cap, Miter join, Miter.
  const struct {
    const char* name;
    std::uint64_t first;
    std::vector<bool> disabled;
  } faces[] = {{"round joins", 10, {false, false, true}},
               {"a pressure stroke", 16, {true, true, true}}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.name);
    open(document(), 1, 0, {face.first});
    // The roles tell the two join buttons from the number field.
    const auto found =
        nodes(face.name, style, {ui::Role::Button, ui::Role::Button, ui::Role::SpinButton});
    for (std::size_t i = 0; i < style.size(); ++i) {
      // A disabled control must still be in the tree; a missing one ends the test here, before its
      // flag is read.
      ASSERT_TRUE(found[i].has_value()) << style[i];
      EXPECT_EQ(found[i]->disabled, face.disabled[i]) << style[i];
    }
  }
}

TEST_F(PropertiesRowsGui, EachSelectionShowsItsRows) {
  const auto document = [] {
    core::Document doc = core::fixture::scene();
    core::Keyframe& first =
        core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[0]);
    first.elements.push_back(core::fixture::instance(13, 30));
    first.elements.push_back(core::fixture::bitmap(14, 40));
    core::Tween tween;
    tween.kind = core::TweenKind::Classic;
    // The key at 5 gets a tween and no key after it, which brings up the row about the missing end
    // keyframe.
    core::shared_keyframe_mut(core::shared_layer_mut(doc.root.layers[0]).keys[5]).tween = tween;
    return doc;
  };
  using Names = std::vector<std::string>;
  // Expected whatever is selected, so these names are added to each case's list below.
  const Names common{"Selection options", "Document: 640 \u00d7 480 px \u00b7 24 fps",
                     "Document Settings\u2026"};
  // Frames are given from 0 and the panel's texts count from 1, so frame 5 is expected as
  // "Keyframe at 6". The absent names matter as much as the present ones: they are rows of other
  // selections that must not leak in.
  const struct {
    const char* name;
    std::uint64_t layer;
    std::uint32_t frame;
    std::vector<std::uint64_t> selection;
    Names present;
    Names absent;
  } rows[] = {
      {"nothing selected",
       1,
       0,
       {},
       {"Keyframe at 1 on 'Ink'", "Label", "Tween"},
       {"Stroke width", "Blending", "Ease"}},
      {"a shape",
       1,
       0,
       {10},
       {"path selected on 'Ink'", "2 point(s)", "Recorded pen samples: 2", "Stroke", "Stroke width",
        "Blending"},
       {"Fill", "Alpha"}},
      {"two shapes", 1, 0, {11, 10}, {"2 objects selected on 'Ink'", "Stroke width"}, {"Alpha"}},
      {"an instance",
       1,
       0,
       {13},
       {"symbol instance selected on 'Ink'", "Symbol: Ball (Graphic) \u00b7 10 frame(s)", "X",
        "W %", "Skew", "Alpha", "Tint amount", "Looping", "First frame", "Instance name", "Swap",
        "Edit Symbol"},
       {"Stroke width", "Movie clips play their own timeline independently."}},
      {"a bitmap",
       1,
       0,
       {14},
       {"bitmap selected on 'Ink'", "X", "Alpha",
        "Image: picture (Bitmap { width: 2, height: 2 })"},
       {"Looping", "Stroke width"}},
      {"a raster",
       2,
       0,
       {20},
       {"raster selected on 'Paint'", "Painted pixels (paint layer)."},
       {"Stroke width", "Alpha"}},
      {"a keyframe with a tween and no end",
       1,
       5,
       {},
       {"Keyframe at 6 on 'Ink'", "Tween", "Ease", "Rotate", "This tween has no end keyframe yet."},
       {}},
      {"an audio layer",
       3,
       0,
       {},
       {"Audio layer 'Sound'", "Mute", "Solo", "missing: starts at frame 1 (0.000 s), 1.00 s long",
        "Gain", "Mute clip", "Fade in", "Fade out", "Remove clip"},
       {"Keyframe at 1 on 'Sound'", "Tween"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    app.documents().docs.clear();
    // The document is built afresh for each case, so the cases do not depend on their order.
    app.documents().docs.emplace_back(document(), std::nullopt);
    doc::DocSession& s = app.active_doc_mut();
    s.active_layer_id = core::LayerId{row.layer};
    s.current_frame = row.frame;
    app.views().tool_state.tool = tools::ToolKind::Selection;
    for (std::uint64_t id : row.selection) s.selection.push_back(core::ElementId{id});
    Names names = common;
    names.insert(names.end(), row.present.begin(), row.present.end());
    names.insert(names.end(), row.absent.begin(), row.absent.end());
    const std::vector<bool> found = shown(row.name, names);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The common names and the case's present ones come first. With nothing selected that is 3 +
      // 3 = 6, so 0 to 5 must show and 6 to 8 must not.
      const bool expected = i < common.size() + row.present.size();
      EXPECT_EQ(found[i], expected) << names[i];
    }
  }
}

}  // namespace
}  // namespace kinu::app
