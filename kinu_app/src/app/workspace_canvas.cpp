// The workspace frame's canvas: the active session's canvas drawn with the pictures of the run
// and the playback clock.
#include <chrono>
#include <cstdint>
#include <optional>

#include "app/app.hpp"
#include "app/effects.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/view_states.hpp"
#include "app/workspace_parts.hpp"
#include "canvas/cursors.hpp"
#include "canvas/panel.hpp"
#include "canvas/state.hpp"
#include "doc/session.hpp"

namespace kinu::app {

void draw_canvas(App& app, ui::Context& ctx, ui::ScreenRect rect) {
  ViewStates& views = app.views();
  if (views.canvas_hidden) {
    views.canvas_hidden = false;
    views.canvas_back_at = ctx.time();
  }
  feature::Outbox out;
  feature::FeatureContext fc = app.feature_context(ctx, out);
  fc.render_cache = &app.media().render_cache;
  fc.last_stage_render_ms = &app.media().last_stage_render_ms;
  fc.stage_ahead = app.media().stage_ahead.get();
  if (const std::optional<PlaybackClock> clock =
          playback_clock(app.documents(), app.media(), app.settings())) {
    // A value the render ahead reads on its own thread too.
    fc.playback_frame_at = [clock = *clock](std::chrono::steady_clock::time_point at) {
      const std::optional<PlaybackAt> shown = clock.at(at);
      return shown ? std::optional<std::uint32_t>(shown->frame) : std::nullopt;
    };
  }
  canvas::canvas_show(fc, (*views.canvas_states)[app.active_doc().session_id], views.tool_state,
                      views.cursor_state->current_icon.has_value(), rect);
  apply_effects(app, ctx, out.take());
}

render::RenderCache& render_cache(App& app) { return app.media().render_cache; }

}  // namespace kinu::app
