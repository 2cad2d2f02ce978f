// The GUI script's hold on the application: what a script reaches of it while it plays, and the
// hook that plays one frame of the script before the toolkit reads the input.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "canvas/cursors.hpp"
#include "canvas/state.hpp"
#include "gestures/selection_box.hpp"
#include "gui_script/player.hpp"
#include "gui_script/state_report.hpp"

namespace kinu::app {

namespace {

// What a GUI script reaches of the application while it plays.
class ScriptHost final : public gui_script::PlayerHost {
 public:
  ScriptHost(App& app, ui::Context& ctx) : app_(app), ctx_(ctx) {}
  doc::DocSession* active_session() override {
    return app_.documents().docs.empty() ? nullptr : &app_.active_doc_mut();
  }
  void set_colours(std::optional<core::Rgba8> stroke, std::optional<core::Rgba8> fill) override {
    // Scripted colours are this run's; the preferences file keeps the user's.
    if (stroke) app_.settings().prefs.stroke_color = *stroke;
    if (fill) app_.settings().prefs.fill_color = *fill;
  }
  core::json::Value state_report() override {
    gui_script::StateInputs in;
    in.session = app_.documents().docs.empty() ? nullptr : &app_.active_doc();
    in.tool =
        std::string(tools::tool_kind_names[static_cast<std::size_t>(app_.views().tool_state.tool)]);
    for (const notices::Notice& n : app_.settings().messages) in.notices.push_back(n.text);
    // The custom tool cursor, as the cursor hand-over last set it.
    const canvas::CursorUpdateState& cursor = *app_.views().cursor_state;
    if (cursor.current_icon && cursor.current_key)
      in.pointer = canvas::cursor_text(*cursor.current_key);
    in.pointer_real = cursor.current_icon.has_value();
    in.pointer_scale = cursor.current_icon ? cursor.current_scale100 : 100;
    in.pointers_built = cursor.cursors_made;
    in.pointers_cached = cursor.cache.size();
    if (const auto& gaps = app_.views().tool_state.gap_markers;
        gaps && in.session != nullptr && gaps->session == in.session->session_id) {
      in.fill_gaps = gaps->points;
    }
    if (in.session != nullptr) {
      // The box and the point the canvas draws, from the canvas's own state of this document.
      static const std::optional<gestures::KeptFrame> no_kept_frame;
      static const std::optional<gestures::StoredPivot> no_stored_pivot;
      const auto& states = *app_.views().canvas_states;
      const auto it = states.find(in.session->session_id);
      const bool drawn = it != states.end();
      const gestures::SelectionView view{app_.views().tool_state, app_.settings().prefs,
                                         gestures::selection_query(*in.session),
                                         drawn ? it->second.kept_frame : no_kept_frame,
                                         drawn ? it->second.stored_pivot : no_stored_pivot};
      in.transform_box = gestures::live_selection_frame(view);
      in.transform_point = gestures::selection_pivot(view);
    }
    return gui_script::gui_state_json(in);
  }
  void error_notice(std::string text) override {
    app_.notice(notices::NoticeLevel::Error, std::move(text));
  }
  void exit_program() override {
    app_.services().exiting = true;
    app_.prepare_exit();
    ctx_.frame().close();
  }

 private:
  App& app_;
  ui::Context& ctx_;
};

}  // namespace

void App::raw_input_hook(ui::Context& ctx, ui::RawInput& input) {
  if (!services().gui_script) return;
  ScriptHost host(*this, ctx);
  // The run is taken out while it plays, so that a step sees the slot empty.
  std::unique_ptr<gui_script::GuiScriptRun> run = std::move(services().gui_script);
  if (gui_script::play_frame(*run, host, ctx, input)) services().gui_script = std::move(run);
}

}  // namespace kinu::app
