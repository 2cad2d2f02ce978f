// The application object's parts: made with the preferences (the first steps of the start-up, and
// the whole of the application tests and benchmarks make) and destroyed in their order.
#include <memory>
#include <utility>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "keymap/keymap.hpp"
#include "prefs/prefs.hpp"
#include "render.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app {
namespace {

tools::ToolKind first_tool(const prefs::Prefs& prefs) {
  if (prefs.workspace == prefs::WorkspaceKind::Classic)
    return prefs.last_tool.value_or(tools::ToolKind::Selection);
  return tools::ToolKind::Brush;
}

}  // namespace

App::App() : App(prefs::Prefs{}) {}

App::App(prefs::Prefs p)
    : documents_(std::make_unique<Documents>()),
      settings_(std::make_unique<Settings>()),
      dialogs_(std::make_unique<DialogState>()),
      media_(std::make_unique<Media>()),
      jobs_(std::make_unique<BackgroundJobs>()),
      services_(std::make_unique<WindowServices>()),
      views_(std::make_unique<ViewStates>()) {
  settings().prefs = std::move(p);
  settings().keymap = keymap::resolve_keymap_for(settings().prefs);
  media().render_cache = render::new_render_cache();
  views().tool_state.tool = first_tool(settings().prefs);
}

App::~App() = default;

}  // namespace kinu::app
