// The context a feature reads while it draws, made from the application's state.
#include "feature/context.hpp"

#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "timeline_classic/layer_props.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace kinu::app {

// The context holds pointers into the application's state, and its refusal callback captures
// `this`, so it must not outlive the app or be kept past a change that moves the documents or the
// sound cache.
feature::FeatureContext App::feature_context(ui::Context& ctx, feature::Outbox& out) const {
  feature::FeatureContext fc{
      .ui = ctx,
      .session = documents().docs.empty() ? nullptr : &documents().docs[active_index()],
      .out = out};
  fc.prefs = &settings().prefs;
  fc.workspace = settings().prefs.workspace;
  fc.tools = &views().tool_state;
  fc.display_scale = ctx.native_pixels_per_point();
  // Without a document the index is 0, which is also the index of the first document; readers must
  // test `session` for null to tell the two apart.
  fc.active_index = documents().docs.empty() ? 0 : active_index();
  fc.popup_open = views().popup_open;
  fc.playing = media().playback.has_value();
  fc.camera_preview = views().camera_preview;
  fc.layer_properties_showing = timeline_classic::layer_properties_showing(ctx);
  fc.canvas_back_at = views().canvas_back_at;
  fc.keymap = &settings().keymap;
  fc.action_refusal = [this](actions::MenuCommand action) { return action_refusal_reason(action); };
  fc.sound_cache = media().sound_cache.get();
  return fc;
}

}  // namespace kinu::app
