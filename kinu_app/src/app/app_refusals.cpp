// The view of the application that the action refusals read.
#include "actions/refusals.hpp"
#include "app/action_context.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app {

// Gathers the state that refusals depend on into one view, with the member passing the
// application's own parts to the free function. The session and the clip are pointers into
// Documents, not copies, so the view is for use at once, before documents or the clipboard change.
// Without a document or a frame clipboard those fields keep their defaults.
actions::RefusalView refusal_view(const Documents& documents, const ViewStates& views,
                                  const Settings& settings) {
  actions::RefusalView view;
  if (!documents.docs.empty()) view.session = &documents.active_doc();
  view.pen_path_open = tools::pen_path_being_drawn(views.tool_state);
  view.stage_clipboard = documents.stage_clipboard.has_value();
  if (documents.frame_clipboard)
    view.frame_clipboard = actions::FrameClipboardView{&documents.frame_clipboard->clip,
                                                       documents.frame_clipboard->session_id};
  view.align_to_stage = settings.prefs.align_to_stage;
  view.auto_keyframe = settings.prefs.auto_keyframe;
  return view;
}

actions::RefusalView App::refusal_view() const {
  return app::refusal_view(documents(), views(), settings());
}

}  // namespace kinu::app
