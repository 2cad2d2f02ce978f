// The Classic properties panel's tool options in the studio's own window, driven by clicks
// through the raw-input hook: object drawing toggled from the Tool tab, a gap size and an eraser
// mode chosen from their buttons' menus, "Fill from" set, the brush switched to lines, a view
// toggle of the Doc tab; the Modern panel's gap and eraser lists; and the Classic dropdown list
// on its own. The preferences (and the document, which none of them touches) are checked after
// each.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "archive/open.hpp"
#include "doc/stage_view.hpp"
#include "file_dialog/file_dialog.hpp"
#include "raster.hpp"
#include "classic/menu_lists.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

// A click on the widget of that name and role, once it shows.
struct ToolTabClick {
  std::string name;
  // Entries of the button menus and drop-down lists are found as buttons, so a click such as
  // {"Erase fills"} can leave the role out.
  ui::Role role = ui::Role::Button;
};

template <prefs::WorkspaceKind Workspace>
struct ToolTabStudio : testing::WindowTest {
  // Declared before `app`, so it is constructed first and destroyed last: the app starts and shuts
  // down while the temporary configuration directory exists.
  testing::TempConfigDir config{"props_tool_gui"};
  App app{prefs()};
  // Looks at the window two frames after the last click.
  std::function<void(ui::Context&)> after_clicks;
  // The window after the last click is written under this name into KINU_PROPS_SHOT_DIR when set.
  std::string shot;
  bool shot_taken = false;

  // Static, so it can supply the app's constructor argument in the member initialiser, before the
  // fixture is fully built.
  static prefs::Prefs prefs() { return testing::studio_prefs(Workspace); }

  void SetUp() override {
    // The base fixture is set up first; the document and its active layer are then in place before
    // any window opens.
    testing::WindowTest::SetUp();
    app.add_document(core::fixture::scene());
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // The clicks in order, each once its widget is in the tree, then a look at the window two
  // frames after the last; false when a widget never showed. Each call opens a new window, whose
  // panel shows its first tab.
  bool click(const char* name, const std::vector<ToolTabClick>& clicks) {
    // A new window's context holds no look yet: the theme and the Classic chrome apply again.
    app.services().applied_visuals.reset();
    // Filled by the picture step through a reference. That is sound because the script is played
    // to its end inside this function.
    std::optional<ui::WindowImage> image;
    testing::StepScript script;
    for (std::size_t i = 0; i < clicks.size(); ++i) {
      const ToolTabClick& c = clicks[i];
      // The lambda copies the click and looks the widget up again whenever it is asked, so a menu
      // entry that only exists after the previous click can still be found. Earlier clicks pass 2
      // as the last argument and the final one 4: three clicks give 2, 2, 4, and a single click
      // gives 4.
      script.steps.push_back(testing::click_step(
          c.name, [c](ui::Context& ctx) { return ctx.access().find(c.name, c.role); },
          i + 1 < clicks.size() ? 2 : 4));
    }
    script.steps.push_back(testing::check_step(
        [this](ui::Context& ctx) {
          // A test may leave the callback unset, and calling an empty std::function would throw.
          if (after_clicks) after_clicks(ctx);
        },
        1));
    // The picture step goes after the check, so the picture is of the state that `after_clicks`
    // has looked at.
    if (!shot.empty()) {
      script.steps.push_back(testing::picture_step(
          shot, [&image](ui::WindowImage taken) { image = std::move(taken); }, 1));
    }
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    const bool played = run_steps(name, script).all(script);
    if (!shot.empty()) {
      // A missing picture fails the test through EXPECT, but the return value still speaks only
      // for the steps. Without the environment variable the picture is taken and checked for
      // presence, and nothing is written.
      shot_taken = image.has_value();
      EXPECT_TRUE(shot_taken) << "no picture of " << shot;
      if (const char* dir = std::getenv("KINU_PROPS_SHOT_DIR"); dir != nullptr && image) {
        EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / shot, *image));
      }
    }
    return played;
  }

  std::optional<ui::Toggled> toggled(ui::Context& ctx, std::string_view name, ui::Role role) const {
    // Gives no value both when the widget is absent and when it has no toggle state. An empty
    // optional never equals True or False, so the callers' comparisons fail in either case.
    const ui::AccessNode* n = ctx.access().find(name, role);
    return n != nullptr ? n->toggled : std::nullopt;
  }
  std::size_t undo_steps() const { return app.active_doc().history.undo_steps().size(); }
};

using ClassicToolTab = ToolTabStudio<prefs::WorkspaceKind::Classic>;
using ModernToolOptions = ToolTabStudio<prefs::WorkspaceKind::Modern>;

// The usual first click of the Classic tests. It is needed in each call of `click`, since the tab
// chosen in an earlier window is not kept.
const ToolTabClick tool_tab_click{"Tool", ui::Role::Button};

TEST_F(ClassicToolTab, ObjectDrawingIsToggledFromTheToolTabTwiceBackToItsFirstValue) {
  app.views().tool_state.tool = tools::ToolKind::Rectangle;
  // The starting value is asserted, so the first click is known to switch the option on and the
  // second to switch it off.
  ASSERT_FALSE(app.settings().prefs.object_drawing);
  std::optional<ui::Toggled> shown;
  // The callback writes to locals of the test while being stored in the fixture. It runs only
  // inside `click`, so those locals are still alive.
  after_clicks = [&](ui::Context& ctx) {
    shown = toggled(ctx, "Object drawing", ui::Role::CheckBox);
  };
  ASSERT_TRUE(click("object drawing on", {tool_tab_click, {"Object drawing", ui::Role::CheckBox}}));
  EXPECT_TRUE(app.settings().prefs.object_drawing);
  EXPECT_TRUE(app.settings().prefs_dirty) << "saved by the periodic save";
  EXPECT_EQ(shown, ui::Toggled::True) << "the toggle shows the option on";
  // Lowered by hand so that the second click has to raise it again; otherwise the flag left from
  // the first click would satisfy the later check.
  app.settings().prefs_dirty = false;
  ASSERT_TRUE(
      click("object drawing off", {tool_tab_click, {"Object drawing", ui::Role::CheckBox}}));
  EXPECT_FALSE(app.settings().prefs.object_drawing);
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_EQ(shown, ui::Toggled::False);
  EXPECT_EQ(undo_steps(), 0u) << "a preference, not a document edit";
}

TEST_F(ClassicToolTab, TheBucketsGapSizeComesFromItsButtonsMenu) {
  app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // A starting gap other than 40, so the value checked afterwards can only come from the menu.
  app.settings().prefs.bucket_gap = 12;
  std::optional<std::string> gap_value, gap_hover;
  bool fill_row = false, options_shown = false;
  after_clicks = [&](ui::Context& ctx) {
    // The widget pointers are used within this callback only; the values are copied out for the
    // checks that follow once the window is done.
    const ui::AccessNode* gap = ctx.access().find("Gap size", ui::Role::ComboBox);
    gap_value = gap != nullptr ? gap->value : std::nullopt;
    gap_hover = gap != nullptr ? gap->description : std::nullopt;
    fill_row = ctx.access().find("Fill alpha") != nullptr;
    options_shown = ctx.access().find("Color and Style", ui::Role::DisclosureTriangle) != nullptr;
  };
  // The menu entry carries its size in the text, "Close large gaps (40 px)", while the button
  // reports the bare name, so the two strings differ on purpose in the click and in the checks.
  ASSERT_TRUE(click(
      "gap", {tool_tab_click, {"Gap size", ui::Role::ComboBox}, {"Close large gaps (40 px)"}}));
  EXPECT_EQ(app.settings().prefs.bucket_gap, 40.0);
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_EQ(gap_value, "Close large gaps") << "the button reports the new choice";
  EXPECT_EQ(gap_hover, "Gap size: Close large gaps");
  EXPECT_TRUE(fill_row) << "the bucket's Fill colour row";
  EXPECT_TRUE(options_shown);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(ClassicToolTab, FillFromIsSetFromItsRadios) {
  app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // The scope starts at Layer, so choosing "All visible layers" is a real change.
  ASSERT_EQ(app.settings().prefs.bucket_sample, core::SampleScope::Layer);
  std::optional<ui::Toggled> all_layers, this_layer;
  after_clicks = [&](ui::Context& ctx) {
    all_layers = toggled(ctx, "All visible layers", ui::Role::RadioButton);
    this_layer = toggled(ctx, "This layer", ui::Role::RadioButton);
  };
  shot = "classic-tool-bucket.png";
  ASSERT_TRUE(click("fill from", {tool_tab_click, {"All visible layers", ui::Role::RadioButton}}));
  EXPECT_EQ(app.settings().prefs.bucket_sample, core::SampleScope::VisibleLayers);
  EXPECT_TRUE(app.settings().prefs_dirty);
  // Both radios are read in the same frame: choosing one has to clear the other.
  EXPECT_EQ(all_layers, ui::Toggled::True);
  EXPECT_EQ(this_layer, ui::Toggled::False);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(ClassicToolTab, TheEraserModeComesFromItsButtonsMenu) {
  app.views().tool_state.tool = tools::ToolKind::Eraser;
  std::optional<std::string> mode_value;
  bool eraser_section = false;
  after_clicks = [&](ui::Context& ctx) {
    // Looked up again after the choice, so the value is what the button shows then and not what it
    // showed when the menu opened.
    const ui::AccessNode* mode = ctx.access().find("Eraser mode", ui::Role::ComboBox);
    mode_value = mode != nullptr ? mode->value : std::nullopt;
    eraser_section = ctx.access().find("Eraser Options", ui::Role::DisclosureTriangle) != nullptr;
  };
  shot = "classic-tool-eraser.png";
  ASSERT_TRUE(
      click("eraser mode", {tool_tab_click, {"Eraser mode", ui::Role::ComboBox}, {"Erase fills"}}));
  EXPECT_EQ(app.settings().prefs.eraser_mode, prefs::EraserMode::Fills);
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_EQ(mode_value, "Erase fills");
  EXPECT_TRUE(eraser_section);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(ClassicToolTab, TheBrushDrawingLinesLosesItsObjectDrawingButton) {
  app.views().tool_state.tool = tools::ToolKind::Brush;
  bool object_drawing = true, stroke_row = false;
  // The same callback serves both calls of `click` below and overwrites the two flags in each, so
  // the checks after a call describe that call's window.
  after_clicks = [&](ui::Context& ctx) {
    object_drawing = ctx.access().find("Object drawing", ui::Role::CheckBox) != nullptr;
    stroke_row = ctx.access().find("Stroke alpha") != nullptr;
  };
  shot = "classic-tool-brush.png";
  ASSERT_TRUE(click("brush fills", {tool_tab_click}));
  EXPECT_TRUE(object_drawing) << "fills: the option row shows object drawing";
  EXPECT_FALSE(stroke_row) << "fills paint in the fill colour";
  // Without this the second run would take another picture under the same name and replace the one
  // that shows the fills.
  shot.clear();
  ASSERT_TRUE(click("brush lines",
                    {tool_tab_click, {"Draw as", ui::Role::ComboBox}, {"Lines (Paint Brush)"}}));
  EXPECT_FALSE(app.settings().prefs.brush_as_fill);
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_FALSE(object_drawing) << "lines: no option row";
  EXPECT_TRUE(stroke_row) << "lines paint in the stroke colour";
}

TEST_F(ClassicToolTab, TheDocTabsSnapToggleFlipsTheClassicWorkspacesSwitch) {
  ASSERT_TRUE(app.settings().prefs.stage_view.classic.snap_to_guides);
  std::optional<ui::Toggled> snap, rulers;
  after_clicks = [&](ui::Context& ctx) {
    // The accessible name includes the shortcut text, so a changed key binding or a changed
    // spelling of it has to be followed here.
    snap = toggled(ctx, "Snap to Guides (Ctrl+Shift+Semicolon)", ui::Role::CheckBox);
    rulers = toggled(ctx, "Rulers (Ctrl+Alt+Shift+R)", ui::Role::CheckBox);
  };
  shot = "classic-doc-view-row.png";
  ASSERT_TRUE(click("snap", {{"Doc", ui::Role::Button},
                             {"Snap to Guides (Ctrl+Shift+Semicolon)", ui::Role::CheckBox}}));
  EXPECT_FALSE(app.settings().prefs.stage_view.classic.snap_to_guides);
  // Each workspace keeps its own set of view switches. The Modern one must stay on although the
  // Classic one has just been turned off.
  EXPECT_TRUE(app.settings().prefs.stage_view.modern.snap_to_guides)
      << "only the current workspace's switch";
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_EQ(snap, ui::Toggled::False) << "the next frame shows the switch off";
  // Rulers are not clicked. Their toggle is compared with the preference itself, so the test does
  // not depend on the default.
  EXPECT_EQ(rulers, app.settings().prefs.stage_view.classic.rulers ? ui::Toggled::True
                                                                   : ui::Toggled::False);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(ModernToolOptions, TheGapAndEraserListsWriteTheirPreferences) {
  app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  // No tab click comes first: the Modern panel offers the tool's options directly. `after_clicks`
  // is still empty during this run.
  ASSERT_TRUE(click("gap list", {{"Gap size", ui::Role::ComboBox}, {"Don't close gaps (0 px)"}}));
  EXPECT_EQ(app.settings().prefs.bucket_gap, 0.0);
  EXPECT_TRUE(app.settings().prefs_dirty);
  // Lowered between the two choices, so each has to mark the preferences as changed by itself.
  app.settings().prefs_dirty = false;
  app.views().tool_state.tool = tools::ToolKind::Eraser;
  std::optional<std::string> shown;
  after_clicks = [&](ui::Context& ctx) {
    const ui::AccessNode* n = ctx.access().find("Eraser mode", ui::Role::ComboBox);
    shown = n != nullptr ? n->value : std::nullopt;
  };
  ASSERT_TRUE(click("eraser list", {{"Eraser mode", ui::Role::ComboBox}, {"Whole objects"}}));
  EXPECT_EQ(app.settings().prefs.eraser_mode, prefs::EraserMode::WholeObjects);
  EXPECT_TRUE(app.settings().prefs_dirty);
  EXPECT_EQ(shown, "Whole objects") << "the closed drop-down shows the mode";
  EXPECT_EQ(undo_steps(), 0u);
}

// The raster brush's colour row, in the panel of each workspace: the colour set there paints the
// next stroke on the paint layer, as the saved file shows.
template <prefs::WorkspaceKind Workspace>
struct RasterBrushColour : ToolTabStudio<Workspace> {
  // A test fills this with its own steps; painted_and_saved then adds the stroke and the save, and
  // plays the whole list once.
  std::vector<testing::Step> steps;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kinu-raster-colour-" + std::to_string(::getpid()));

  void SetUp() override {
    ToolTabStudio<Workspace>::SetUp();
    std::filesystem::create_directories(dir);
    // A document a project file can hold: one paint layer "Paint" (L2) with its raster E20.
    core::Document doc = core::Document::create("Painted", 640, 480, 24, 1);
    auto paint = core::fixture::layer(2, "Paint", core::LayerKind::Raster);
    paint->keys[0] = core::fixture::key({core::fixture::raster(20)});
    doc.root.layers = {paint};
    // Above the ids already used, 2 for the layer and 20 for the raster, so that new ids do not
    // collide with them.
    doc.next_id = 100;
    // The base set-up has already added the fixture scene. It is removed first, leaving the
    // painted document as the only one. `this->` is required because the base class depends on the
    // template parameter.
    this->app.documents().docs.clear();
    this->app.add_document(doc);
    this->app.active_doc_mut().active_layer_id = core::LayerId{2};
    this->app.views().tool_state.tool = tools::ToolKind::Brush;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The colour well on the row of the label "Color" (the Classic row is its own caption).
  static const ui::AccessNode* colour_well(ui::Context& ctx) {
    // Several nodes can be named "Color". The last one that cannot be clicked is taken as the
    // caption, and the well is then the last one level with it.
    const ui::AccessNode* caption =
        testing::last_named(ctx, "Color", [](const ui::AccessNode& n) { return !n.clickable; });
    return testing::last_named(ctx, "Color", [caption](const ui::AccessNode& n) {
      if (n.role != ui::Role::ColorWell) return false;
      if (caption == nullptr) return true;  // the Classic row is its own caption
      // The well's middle is tested, not its edges, so a well taller than its caption still
      // matches. With a caption from 100 to 120, a well from 98 to 122 has its middle at 110 and
      // passes, while one from 140 to 160 has it at 150 and does not.
      const double y = (n.bounds.top + n.bounds.bottom) / 2;
      return y >= caption->bounds.top && y <= caption->bounds.bottom;
    });
  }
  // A press at `from`, eight moves to `to`, the release there.
  testing::Step stroke(core::Pt from, core::Pt to) {
    return {"a stroke on the stage",
            [this, from, to](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
              // The canvas position is known only once the stage has been drawn. Until then the
              // step gives no plan and is asked again. Converting the points at play time also
              // uses the view as it is then.
              const auto canvas = doc::last_canvas_rect();
              if (!canvas) return std::nullopt;
              const ui::Vec2 a =
                  doc::stage_to_screen(this->app.active_doc().view, canvas->min, from);
              const ui::Vec2 b = doc::stage_to_screen(this->app.active_doc().view, canvas->min, to);
              testing::StepPlan plan;
              plan.then({testing::move_to(a)}).then({testing::primary(a, true)});
              // Each move goes an eighth further. From (100, 100) to (140, 100), the first lands
              // at 105, the fourth at 120 and the eighth at 140, so the stroke passes over the
              // pixel read back at (120, 100). The cast matters: integer division would give 0 for
              // the first seven.
              for (int i = 1; i <= 8; ++i)
                plan.then({testing::move_to(a + (b - a) * (static_cast<float>(i) / 8.0f))});
              return plan.then({testing::primary(b, false)}).after(4);
            }};
  }
  testing::Step key(ui::Key k) {
    return {"a key", [k](ui::Context&, ui::WindowFrame&) {
              return std::optional(testing::StepPlan{}.key(k).after(3));
            }};
  }
  // Plays the steps, saves the document as a project and gives the painted pixel at (120, 100)
  // of the paint layer read back from that file.
  std::optional<core::Rgba8> painted_and_saved(const char* name) {
    const auto project = dir / "painted.kinu";
    // Answers the save dialog with the project path, so no real dialog opens. The hook holds
    // `project` by reference and must therefore not outlive this function.
    file_dialog::set_file_dialog_hook(
        [&](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
          return std::vector<std::filesystem::path>{project};
        });
    // Appended after the test's own steps, so the colour is set before the stroke begins, and the
    // save comes after the stroke has ended.
    steps.push_back(stroke({100, 100}, {140, 100}));
    steps.push_back(testing::check_step(
        [this](ui::Context& ctx) { this->app.run_action(actions::ActionId::SaveAs, &ctx); }, 2));
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      this->app.update(ctx, wf);
      return true;
    };
    const bool played = this->run_steps(name, script).all(script);
    // Cleared before the first early return, so a failed run does not leave the hook pointing at a
    // path that is gone.
    file_dialog::set_file_dialog_hook(nullptr);
    if (!played) return std::nullopt;
    // Reading the file back checks the pixel as saved, not just as held in memory. A file that
    // cannot be opened, or a missing layer or keyframe, gives no value, which the tests assert
    // against.
    const auto saved = io::open_project(project);
    if (!saved) return std::nullopt;
    const auto paint = core::find_layer(saved->document.root.layers, core::LayerId{2});
    if (!paint || !(*paint)->keys.contains(0)) return std::nullopt;
    for (const auto& e : (*paint)->keys.at(0)->elements) {
      // Only elements of the core::Raw type hold tiles here. The first one found answers, and
      // other element types are passed over.
      if (const auto* raw = std::get_if<core::Raw>(&e->type))
        return core::raster_pixel_at(raw->tiles, 120, 100);
    }
    return std::nullopt;
  }
};

using ClassicRasterBrushColour = RasterBrushColour<prefs::WorkspaceKind::Classic>;

TEST_F(ClassicRasterBrushColour, TheColourRowPaintsTheNextStroke) {
  steps.push_back(testing::click_step(
      "Tool", [](ui::Context& ctx) { return ctx.access().find("Tool", ui::Role::Button); }, 2));
  steps.push_back(testing::click_step("Color", colour_well, 3));
  // The popup's hexadecimal field, its text replaced and committed; Escape closes the popup.
  steps.push_back(testing::click_step(
      "Hex", [](ui::Context& ctx) { return ctx.access().find("Hex"); }, 2));
  steps.push_back({"typing #33CC66", [](ui::Context&, ui::WindowFrame&) {
                     testing::StepPlan plan;
                     plan.key(ui::Key::End);
                     // Starting from the end of the text, eight backspaces clear one character
                     // more than "#33CC66" has.
                     for (int i = 0; i < 8; ++i) plan.key(ui::Key::Backspace);
                     return std::optional(
                         plan.then({testing::typed("#33CC66")}).key(ui::Key::Enter).after(3));
                   }});
  steps.push_back(key(ui::Key::Escape));
  steps.push_back(testing::check_step(
      [this](ui::Context&) {
        // The preference is checked before the stroke, which tells a colour that was never set
        // from one that was set but not painted. The typed text has no alpha, and the colour is
        // expected to be opaque.
        EXPECT_EQ(app.settings().prefs.raster_brush.color, (core::Rgba8{0x33, 0xcc, 0x66, 255}));
      },
      1));
  const auto pixel = painted_and_saved("raster colour classic");
  ASSERT_TRUE(pixel.has_value());
  EXPECT_EQ(*pixel, (core::Rgba8{0x33, 0xcc, 0x66, 255}));
}

using ModernRasterBrushColour = RasterBrushColour<prefs::WorkspaceKind::Modern>;

// The window node a widget's node hangs under: the panel or popup it is drawn in.
const ui::AccessNode* window_of(ui::Context& ctx, const ui::AccessNode& n) {
  // Climbs from the widget through its parents until it meets a window. A node that is itself a
  // window is returned at once; a root that is no window, or a parent absent from the tree, gives
  // null.
  const ui::AccessNode* at = &n;
  while (at->role != ui::Role::Window && at->parent != ui::Id{}) {
    at = ctx.access().node(at->parent);
    if (at == nullptr) return nullptr;
  }
  return at->role == ui::Role::Window ? at : nullptr;
}

TEST_F(ModernRasterBrushColour, TheColourRowPaintsTheNextStroke) {
  // The row sits low in the panel: the wheel over the panel brings it into view, a notch at a time.
  const auto visible_well = [](ui::Context& ctx) -> const ui::AccessNode* {
    // Gives the well only when its top and bottom both lie inside the panel. Otherwise it returns
    // null, so the click step cannot aim at a well that is scrolled out of sight or cut off.
    const ui::AccessNode* well = colour_well(ctx);
    const ui::AccessNode* panel = well != nullptr ? window_of(ctx, *well) : nullptr;
    if (panel == nullptr || well->bounds.bottom > panel->bounds.bottom ||
        well->bounds.top < panel->bounds.top)
      return nullptr;
    return well;
  };
  // The number of notches needed depends on the layout, so twelve steps are queued, and those left
  // over once the well is in view do nothing.
  for (int notch = 0; notch < 12; ++notch) {
    steps.push_back(
        {"the wheel over the panel",
         [visible_well](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* well = colour_well(ctx);
           if (well == nullptr) return std::nullopt;
           testing::StepPlan plan;
           // An empty plan counts as a step done, whereas std::nullopt asks for the step again.
           // Returning the latter here would leave the script waiting for a scroll it no longer
           // needs.
           if (visible_well(ctx) != nullptr) return plan;
           const ui::AccessNode* panel = window_of(ctx, *well);
           if (panel == nullptr) return std::nullopt;
           // The pointer is moved to the panel's middle first, so that the wheel acts on the panel
           // and not on whatever lay under the pointer before. The negative amount scrolls down.
           const ui::Vec2 over{static_cast<float>((panel->bounds.left + panel->bounds.right) / 2),
                               static_cast<float>((panel->bounds.top + panel->bounds.bottom) / 2)};
           return plan.then({testing::move_to(over)})
               .then({ui::ScrollEvent{{0, -ui::scroll_points_per_notch}}})
               .after(2);
         }});
  }
  steps.push_back(testing::click_step("Color", visible_well, 3));
  // A press in the picker's colour square, at its upper left: a light colour of the current hue.
  steps.push_back({"a press in the picker",
                   [](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                     const ui::AccessNode* picker =
                         ctx.access().find("Color picker", ui::Role::Group);
                     if (picker == nullptr) return std::nullopt;
                     // An offset from the picker's own corner, so the press follows the popup
                     // wherever it opens.
                     const ui::Vec2 at{static_cast<float>(picker->bounds.left) + 40,
                                       static_cast<float>(picker->bounds.top) + 40};
                     return std::optional(testing::StepPlan{}.click(at).after(3));
                   }});
  steps.push_back(testing::shot_step("KINU_PROPS_SHOT_DIR", "modern-raster-colour-picked", 1));
  core::Rgba8 picked{};
  // Reads the colour while the script is running, before the stroke. `picked` is captured by
  // reference and used only after the script has finished.
  steps.push_back(testing::check_step(
      [&](ui::Context&) { picked = app.settings().prefs.raster_brush.color; }, 1));
  steps.push_back(key(ui::Key::Escape));
  const auto pixel = painted_and_saved("raster colour modern");
  // The exact colour depends on the picker's layout and the current hue, so the test does not name
  // it. It asks only that it is not opaque black, and then compares the painted pixel with it.
  EXPECT_NE(picked, (core::Rgba8{0, 0, 0, 255})) << "the picker set the brush colour";
  EXPECT_EQ(picked.a, 255);
  ASSERT_TRUE(pixel.has_value());
  EXPECT_EQ(*pixel, picked);
}

// The Classic dropdown list drawn on its own in a panel.
struct ClassicDropdownList : testing::WindowTest {};

TEST_F(ClassicDropdownList, RowsAsWideAsTheWidestTheChosenOneMarkedAndAClickReported) {
  static constexpr std::array<std::string_view, 3> texts{"Short", "A much longer row", "Mid row"};
  static constexpr std::array<std::string_view, 3> hovers{"first", "second", "third"};
  for (const bool classic : {true, false}) {
    SCOPED_TRACE(classic ? "Classic" : "plain");
    // Row 1 is chosen and no click is reported yet. The state is new in each pass, so a click from
    // the Classic pass cannot satisfy the plain one.
    classic::DropdownState state{1, std::nullopt};
    std::array<std::optional<ui::AccessNode>, 3> rows;
    testing::StepScript script;
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
      // Set in each frame before the list is drawn, so the list is drawn with the look under test
      // from the first frame on.
      widgets::set_classic_chrome_on(ctx, classic);
      testing::begin_test_panel(ctx, "dropdown", ui::ScreenRect{{10, 10}, {600, 400}});
      classic::classic_dropdown_menu(ctx, texts, state, hovers);
      testing::end_test_panel(ctx);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // The nodes are copied, since the checks run after the window has finished. Each frame
        // overwrites the copy, so the last frame that showed the row is the one kept.
        if (const ui::AccessNode* n = ctx.access().find(texts[i], ui::Role::Button)) rows[i] = *n;
      }
      return true;
    };
    const std::string third(texts[2]);
    script.steps = {testing::click_step(
        third, [third](ui::Context& ctx) { return ctx.access().find(third, ui::Role::Button); },
        3)};
    EXPECT_TRUE(run_steps("classic_dropdown", script).all(script));
    for (const auto& row : rows) ASSERT_TRUE(row.has_value());
    EXPECT_EQ(state.clicked, std::optional<std::size_t>(2)) << "the click on the third row";
    // Row 1 stays marked after the click on row 2: the list only reports the click in
    // `state.clicked`, and it is for the caller to change the choice.
    EXPECT_EQ(rows[1]->toggled, ui::Toggled::True) << "the chosen row is marked";
    for (std::size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(rows[i]->description, std::string(hovers[i]));
    EXPECT_NE(rows[0]->toggled, ui::Toggled::True);
    // Row 1 holds the longest text and so sets the width. Row 0, with a much shorter text, has to
    // match it exactly.
    const double width = rows[1]->bounds.right - rows[1]->bounds.left;
    EXPECT_EQ(rows[0]->bounds.right - rows[0]->bounds.left, width)
        << "the rows share the widest row's width";
    // Compares the first row with the third, allowing half a point for rounding.
    EXPECT_LT(rows[0]->bounds.bottom, rows[2]->bounds.top + 0.5) << "one row under the other";
  }
}

}  // namespace
}  // namespace kinu::app
