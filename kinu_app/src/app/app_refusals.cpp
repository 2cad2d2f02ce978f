// The view of the application that the action refusals read.
#include "app/app.hpp"

namespace kinu::app {

RefusalView App::refusal_view() const {
  RefusalView view;
  if (!docs.empty()) view.session = &active_doc();
  view.pen_path_open = pen_path_being_drawn(tool_state);
  view.stage_clipboard = stage_clipboard.has_value();
  if (frame_clipboard) view.frame_clipboard = FrameClipboardView{&frame_clipboard->clip, frame_clipboard->session_id};
  view.align_to_stage = prefs.align_to_stage;
  view.auto_keyframe = prefs.auto_keyframe;
  return view;
}

}  // namespace kinu::app
