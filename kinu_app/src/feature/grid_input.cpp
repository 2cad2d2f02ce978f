// The origin test of timeline drags and the hand-off of a grid's pointer work.
#include "feature/grid_input.hpp"
#include "feature/outbox.hpp"
#include "notices/notices.hpp"

#include <type_traits>
#include <variant>

namespace kinu::app::feature {

// Turns a grid's raw pointer state into the input of the shared frame drag, and the steps that
// come back into outbox effects. grid_drag_input calls the two tests above it: one accepts a press
// point only inside the rectangle and on the widget's own layer, the other finds a button release
// anywhere in the frame's input. post_frame_steps is the way out, so nothing here changes the
// session itself.
std::optional<ui::Vec2> drag_origin_in_rect(ui::Context& ctx, const ui::Response& response,
                                            ui::ScreenRect rect) {
  std::optional<ui::Vec2> at = ctx.pointer_pos();
  if (!at) at = response.interact_pointer_pos;
  if (!at || !rect.contains(*at)) return std::nullopt;
  const std::optional<ui::AreaLayer> top = ctx.areas().layer_at(*at);
  if (top && *top != response.layer) return std::nullopt;
  return at;
}

bool primary_released_in_frame(const ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b != nullptr && b->button == ui::PointerButton::Primary && !b->pressed) return true;
  }
  return false;
}

doc::FrameDragInput grid_drag_input(ui::Context& ctx, const ui::Response& r, ui::ScreenRect rect,
                                    const doc::TimelineGeometry& geometry,
                                    const std::vector<const core::Layer*>& rows, core::Fps fps) {
  // Fields not assigned below keep their defaults, so press_at and drag_at stay unset unless a
  // point was found.
  doc::FrameDragInput in;
  in.geometry = geometry;
  for (const core::Layer* l : rows) {
    // The two lists are filled together, so one index names the same row in both.
    in.row_layers.push_back(l->id);
    in.row_kinds.push_back(l->kind);
  }
  in.fps = fps;
  const bool secondary = r.secondary_or_long();
  // A press point is looked up only in frames where a gesture begins; a covered or outside point
  // leaves press_at unset though drag_started is still passed on.
  if (r.drag_started || r.clicked || secondary) {
    if (const auto at = drag_origin_in_rect(ctx, r, rect))
      in.press_at = doc::GridPoint{at->x, at->y};
  }
  in.drag_started = r.drag_started;
  in.secondary = secondary;
  if (r.dragged && r.interact_pointer_pos)
    in.drag_at = doc::GridPoint{r.interact_pointer_pos->x, r.interact_pointer_pos->y};
  // The second test ends the drag even when the widget itself reports no release.
  in.released = r.drag_released || primary_released_in_frame(ctx);
  in.shift = ctx.input().modifiers.shift;
  in.alt = ctx.input().modifiers.alt;
  return in;
}

// The steps are taken by value, so their commands, picks and texts can be moved out.
void post_frame_steps(Outbox& out, std::vector<doc::FrameDragStep> steps) {
  for (doc::FrameDragStep& step : steps) {
    std::visit(
        [&](auto& st) {
          using S = std::remove_cvref_t<decltype(st)>;
          // The branch is chosen at compile time for each step type, so each body may use fields
          // that only its own type has.
          if constexpr (std::is_same_v<S, doc::frame_step::StopPlayback>) {
            out.stop_playback();
          } else if constexpr (std::is_same_v<S, doc::frame_step::ScrubPreview>) {
            out.scrub_preview(st.frame);
          } else if constexpr (std::is_same_v<S, doc::FramePick>) {
            out.select_frames(std::move(st));
          } else if constexpr (std::is_same_v<S, doc::frame_step::Apply>) {
            out.apply_then(std::move(st.command), std::move(st.then));
          } else if constexpr (std::is_same_v<S, doc::frame_step::Warn>) {
            out.notice(notices::NoticeLevel::Warn, std::move(st.text));
          }
        },
        step);
  }
}

}  // namespace kinu::app::feature
