// The shell's side of the Pen tool's open path: its keys, its buttons and its automatic finish
// reach it here, since the path may belong to a document that is no longer the active one.
#include <algorithm>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "canvas/tool_presses.hpp"

namespace kinu::app {

void App::pen_path_commit(ui::Context& ctx, gestures::PenCommitMode mode,
                          std::optional<std::string> reason) {
  const gestures::SessionOpen open = [this](std::string_view id) {
    return std::any_of(documents().docs.begin(), documents().docs.end(),
                       [&](const doc::DocSession& s) { return s.session_id == id; });
  };
  feature::Outbox out;
  canvas::post_pen_outcome(
      out, gestures::pen_path_commit(views().tool_state, mode, settings().prefs, std::move(reason),
                                     open));
  apply_effects(*this, ctx, out.take());
}

void App::pen_path_auto_finish(ui::Context& ctx) {
  if (!views().tool_state.pen_path) return;
  auto reason = gestures::pen_path_finish_reason(
      views().tool_state, documents().docs.empty() ? nullptr : &active_doc());
  if (reason) pen_path_commit(ctx, gestures::PenCommitMode::Open, std::move(reason));
}

}  // namespace kinu::app
