// The stage image of the active session: one texture "canvas" per session, rendered again only
// when one of its inputs changes, with the live preview of the gesture in progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/stage_render.hpp"
#include "canvas/state.hpp"
#include "command.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "prefs/prefs.hpp"
#include "render.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"
#include "ui/textures.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app::canvas {

// What the stage image reads: the active session, the preferences and the tool state.
struct StageSources {
  const doc::DocSession& session;
  std::size_t session_index = 0;
  const prefs::Prefs& prefs;
  const tools::ToolState& tools;
  bool playing = false;
  // The view as the canvas keeps it in this frame (first fit, content matrix); null: the session's.
  const doc::DocView* view = nullptr;
  // Kept between the samples of a preview (see StageRenderInputs); null: previews drawn in full.
  render::KeptScene* kept_scene = nullptr;
  // Kept between the samples of a raster stroke (see StageRenderInputs); null: applied in full.
  KeptStroke* kept_stroke = nullptr;

  const doc::DocView& shown_view() const { return view != nullptr ? *view : session.view; }
};
// None while no document is open or the shell gave no preferences or tool state.
std::optional<StageSources> stage_sources(const feature::FeatureContext& fc);

// SipHash-1-3 (keys 0) of what the preview shows: the clip and theme switches, the gesture's
// moving parts and the pen path with its style.
std::uint64_t preview_hash(const StageSources& in);
StageKey stage_key(const StageSources& in, StagePixelSize size);

// The command that committing the pen path would add, when the path belongs to the session, its
// edit context, active layer and current frame.
std::optional<core::Command> pen_path_preview_command(const StageSources& in);

// The active session's stage picture with the gesture's command (else the pen path's) previewed.
std::optional<StagePicture> stage_image(const StageSources& in, render::RenderCache& cache,
                                        std::uint64_t width, std::uint64_t height, float scale);

// A render done by the refresh and how long it took.
struct StageRefresh {
  StagePicture picture;
  double render_ms = 0.0;
};
// Renders when the state has no texture yet or the key changed, a preview over the state's kept
// scene; then stores the key and notes.
// None when nothing was rendered (unchanged, or an unusable size that keeps the old picture).
std::optional<StageRefresh> refresh_stage_render(const StageSources& in, render::RenderCache& cache,
                                                 CanvasState& state, StagePixelSize size);

class StageAhead;

// A new picture for the texture, from the render ahead (whose memory it goes back to) or rendered
// on the GUI thread (the cache's).
struct StageUpload {
  render::Pixmap picture;
  double render_ms = 0.0;
  bool from_ahead = false;
};
// The picture of the canvas's refresh: rendered as `refresh_stage_render` renders, or, with
// `ahead`, taken from the renders ahead when one was of exactly the picture this frame must show
// (waiting for it if it still runs; any other is dropped unseen). With `ahead`, while playback
// runs without a preview, the frames the clock will show after this one are then rendered ahead.
// None when the picture shown stays. `frame_at` is read on the thread ahead too.
std::optional<StageUpload> refresh_stage_picture(const StageSources& in, render::RenderCache& cache,
                                                 CanvasState& state, StagePixelSize size,
                                                 StageAhead* ahead,
                                                 const feature::PlaybackFrameAt& frame_at);

// Where the picture is painted: a picture of the area's pixel size at the area's top-left corner
// moved onto the pixel grid, so that every rendered pixel lands on one screen pixel; a picture
// of another size (scaled down to the texture limit) over the whole area.
ui::ScreenRect stage_image_rect(ui::ScreenRect area, const ui::TextureHandle& texture,
                                float pixels_per_point);

// The canvas panel's refresh: the pixel size of `area_pt`, the picture through `view` (the active
// session's view as the panel has brought it up to date in this frame) when needed, beside the
// render ahead the context gives, the texture "canvas" made or updated, and the render time
// stored. The texture to paint, if any.
std::optional<ui::TextureHandle> refresh_stage_image(const feature::FeatureContext& fc,
                                                     CanvasState& state, ui::Vec2 area_pt,
                                                     const doc::DocView& view);

}  // namespace kinu::app::canvas
