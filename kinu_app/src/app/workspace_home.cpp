// The workspace frame's start screen: what it reads of the open documents, drawn with the state
// it keeps for the run.
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/workspace_parts.hpp"
#include "home/start_screen.hpp"
#include "workspace/toasts.hpp"

namespace kinu::app {

void draw_start_screen(App& app, ui::Context& ctx) {
  home::HomeView
      view;  // filled member by member: g++ 12 takes a designated one for an uninitialised string
  view.toast_reserve = workspace::toast_reserved_height(ctx);
  for (const doc::DocSession& s : app.documents().docs) {
    if (!s.file_path && s.history.undo_steps().empty()) continue;
    ++view.documents.count;
    view.documents.only_name = s.history.document().name;
  }
  feature::Outbox out;
  home::start_screen(app.feature_context(ctx, out), *app.dialogs().home, view);
  apply_effects(app, ctx, out.take());
}

}  // namespace kinu::app
