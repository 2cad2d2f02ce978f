// A one-shot edit a feature posted: applied to its session, with the notice of a refusal and the
// follow-ups the feature asked for.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "doc/frame_drag.hpp"

namespace kinu::app {

void apply_posted_command(App& app, ui::Context& ctx, feature::effect::Apply posted) {
  std::size_t index = app.active_index();
  if (posted.session_id) {
    const auto it =
        std::find_if(app.documents().docs.begin(), app.documents().docs.end(),
                     [&](const doc::DocSession& s) { return s.session_id == *posted.session_id; });
    // The edit names elements of that document only; with it closed there is nothing to change.
    if (it == app.documents().docs.end()) return;
    index = static_cast<std::size_t>(it - app.documents().docs.begin());
  }
  if (app.documents().docs.empty()) return;
  const std::string label = posted.command.label();
  auto result = posted.direct ? app.documents().docs[index].apply_command(std::move(posted.command))
                              : app.apply_ui_command_to(index, std::move(posted.command));
  if (!result) {
    app.notice(posted.refusal_level,
               posted.refusal_prefix.value_or(label + ": ") + result.error().display(),
               posted.refusal_code);
    if (!posted.on_refused) return;
    feature::Outbox more;
    posted.on_refused(app.documents().docs[index], more);
    apply_effects(app, ctx, more.take());
    return;
  }
  if (posted.then) doc::apply_frame_pick(app.documents().docs[index], *posted.then);
  if (posted.applied_notice)
    app.notice(notices::NoticeLevel::Info, std::move(*posted.applied_notice));
  if (!posted.on_applied) return;
  feature::Outbox more;
  posted.on_applied(app.documents().docs[index], *result, more);
  apply_effects(app, ctx, more.take());
}

}  // namespace kinu::app
