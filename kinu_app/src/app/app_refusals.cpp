// The view of the application that the action refusals read.
#include "app/app.hpp"

namespace kinu::app {

RefusalView App::refusal_view() const {
  RefusalView view;
  if (!docs.empty()) view.session = &active_doc();
  // The Pen tool's open path and the stage and frame clipboards join the view as they come.
  view.align_to_stage = prefs.align_to_stage;
  view.auto_keyframe = prefs.auto_keyframe;
  return view;
}

}  // namespace kinu::app
