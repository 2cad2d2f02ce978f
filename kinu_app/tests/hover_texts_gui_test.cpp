// Hover texts in the studio's own frames, in both workspaces: the pointer rests on a control past
// the hover delay, and the tooltip shown then must be that control's, its text the control's
// description; a disabled control's too. Pictures of each rest are kept in the folder
// KINU_HOVER_SHOTS names, when it is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "dialogs/slot.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui_harness.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::hover_gui {
namespace {

// Past the hover delay of the workspace's style, with a few frames for the tooltip to show.
constexpr double rest_beyond_delay_secs = 0.4;
constexpr int settle_frames = 6;

// What the frame after the rest showed of the control.
struct Rested {
  bool tooltip = false;  // the tooltip shown was the control's
  bool disabled = false;
  std::optional<std::string> description;
};

// One control to rest on: found by name and role, after clicks on the named buttons (a tab).
struct Target {
  std::string name;
  std::optional<ui::Role> role;
  std::vector<std::string> clicks_first;
};

struct HoverTextsGui : testing::WindowTest {
  testing::TempConfigDir config{"hover_texts_gui"};
  std::optional<App> app;
  std::function<void(App&)> each_frame;  // before each frame is drawn

  void start(prefs::WorkspaceKind workspace) {
    app.emplace(testing::studio_prefs(workspace));
    app->rebuild_keymap();
    app->add_document(core::fixture::scene());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // Rests the pointer on the target; none when it never showed.
  std::optional<Rested> rest(const std::string& shot, const Target& target) {
    app->services().applied_visuals.reset();
    testing::StepScript script;
    for (const std::string& name : target.clicks_first) {
      script.steps.push_back(testing::click_step(
          name, [name](ui::Context& ctx) { return ctx.access().find(name, ui::Role::Button); }, 4));
    }
    const auto find = [&target](ui::Context& ctx) {
      return ctx.access().find(target.name, target.role);
    };
    script.steps.push_back(
        {"the pointer onto '" + target.name + "'",
         [&](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* n = find(ctx);
           if (n == nullptr) return std::nullopt;
           return testing::StepPlan{}.then({testing::move_to(testing::centre_of(*n))});
         }});
    double since = -1;
    std::optional<Rested> seen;
    script.steps.push_back(
        {"a rest on '" + target.name + "'",
         [&](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           if (since < 0) since = ctx.time();
           if (ctx.time() - since < ctx.style().tooltip_delay_secs + rest_beyond_delay_secs)
             return std::nullopt;
           const ui::AccessNode* n = find(ctx);
           if (n == nullptr) return std::nullopt;
           seen = Rested{ctx.interaction().tooltip_shown_now == n->id.imgui_id(), n->disabled,
                         n->description};
           return testing::StepPlan{};
         }});
    script.steps.push_back(testing::shot_step("KINU_HOVER_SHOTS", shot, 2));
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      if (each_frame) each_frame(*app);
      app->update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    script.patience = 200;
    if (!run_steps(shot.c_str(), script).all(script)) return std::nullopt;
    return seen;
  }

  void expect_shown(const std::string& shot, const Target& target, bool disabled,
                    const std::optional<std::string>& text) {
    const std::optional<Rested> r = rest(shot, target);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->tooltip) << "the control's own tooltip shows";
    EXPECT_EQ(r->disabled, disabled);
    EXPECT_EQ(r->description, text);
  }
};

const struct {
  const char* name;
  prefs::WorkspaceKind workspace;
} workspaces[] = {{"modern", prefs::WorkspaceKind::Modern},
                  {"classic", prefs::WorkspaceKind::Classic}};

// The edit bar is the Classic workspace's alone.
TEST_F(HoverTextsGui, TheRotationButtonExplainsItselfEnabledAndDisabled) {
  const struct {
    const char* name;
    double rotation;
    bool disabled;
    const char* text;
  } rows[] = {
      {"not_rotated", 0.0, true,
       "The stage is not rotated (View \u203a Rotate View rotates it); this resets the rotation."},
      {"rotated", 350.0, false,
       "The stage is rotated -10\u00b0. Click to set the rotation back to 0\u00b0 (the zoom is "
       "kept)."},
  };
  for (const auto& row : rows) {
    const std::string shot = std::string("rotation_") + row.name + "_classic";
    SCOPED_TRACE(shot);
    start(prefs::WorkspaceKind::Classic);
    // Set again every frame: the first frames fit the view to the window.
    each_frame = [&row](App& a) { a.active_doc_mut().view.rotation = row.rotation; };
    expect_shown(shot, {"Reset stage rotation", ui::Role::Button, {}}, row.disabled, row.text);
  }
}

TEST_F(HoverTextsGui, PressureCurveSaysWhichWayItBends) {
  for (const auto& w : workspaces) {
    const std::string shot = std::string("pressure_curve_") + w.name;
    SCOPED_TRACE(shot);
    start(w.workspace);
    app->views().tool_state.tool = tools::ToolKind::Brush;
    const bool classic = w.workspace == prefs::WorkspaceKind::Classic;
    expect_shown(shot,
                 // The Classic row gives it to its number field.
                 {"Pressure curve", classic ? ui::Role::SpinButton : ui::Role::Slider,
                  classic ? std::vector<std::string>{"Tool"} : std::vector<std::string>{}},
                 false, "<1 = softer, >1 = firmer");
  }
}

// Disabled controls whose hover text says why: a reason given through the disabled routine
// reaches no description; one folded into the hover text of a control drawn dimmed by hand is
// its description too.
TEST_F(HoverTextsGui, DisabledControlsSayWhy) {
  for (const auto& w : workspaces) {
    const std::string shot = std::string("close_path_one_point_") + w.name;
    SCOPED_TRACE(shot);
    start(w.workspace);
    app->views().tool_state.tool = tools::ToolKind::Pen;
    const doc::DocSession& s = app->active_doc();
    app->views().tool_state.pen_path = tools::PenPathDraft{s.edit_context,
                                                           s.session_id,
                                                           *s.active_layer_id,
                                                           s.current_frame,
                                                           {{0, {100, 100}, {}, {}, 1.0f}}};
    const bool classic = w.workspace == prefs::WorkspaceKind::Classic;
    expect_shown(shot,
                 {"Close path", ui::Role::Button,
                  classic ? std::vector<std::string>{"Tool"} : std::vector<std::string>{}},
                 true, std::nullopt);
  }
  start(prefs::WorkspaceKind::Classic);
  expect_shown("delete_swatch_classic", {"Delete Swatch", ui::Role::Button, {"Swatches"}}, true,
               "Delete the swatch you pressed: Press one of the colours you added first; the "
               "default swatches stay");
}

TEST_F(HoverTextsGui, EveryButtonOfRecoverUnsavedWorkSaysWhatItDoes) {
  const struct {
    const char* name;
    const char* button;
    const char* text;
  } rows[] = {
      {"recover", "Recover",
       "Save the document to keep it (the recovery copy stays until you save or close)."},
      {"discard", "Discard", "Delete this recovery copy permanently"},
      {"later", "Decide later", "Keep the recovery copies; you will be asked again next time"},
  };
  io::RecoveryEntry entry;
  entry.meta.session = "sess-1";
  entry.meta.doc_name = "Scene";
  // Autosaved five minutes ago.
  entry.meta.saved_unix =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count() -
                                 300);
  entry.project_path = config.path() / "sess-1.kinu";
  entry.meta_path = config.path() / "sess-1.json";
  for (const auto& w : workspaces) {
    for (const auto& row : rows) {
      const std::string shot = std::string("recover_") + row.name + "_" + w.name;
      SCOPED_TRACE(shot);
      start(w.workspace);
      app->dialogs().dialog = dialogs::dialog::RecoverUnsavedWork{{entry}};
      expect_shown(shot, {row.button, ui::Role::Button, {}}, false, row.text);
    }
  }
}

}  // namespace
}  // namespace kinu::app::hover_gui
