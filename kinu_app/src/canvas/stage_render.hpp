// The passes of the stage picture: pasteboard and stage, the Classic frame, enclosing levels
// dimmed, onion skins, the current frame with its preview, mask tints and the clip to the stage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "render.hpp"

namespace kinu::app::canvas {

// The render's size in pixels and its pixels per point after the texture limit.
struct StagePixelSize {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  float scale = 1.0f;
  bool operator==(const StagePixelSize&) const = default;
};

// The canvas area of w × h points at `pixels_per_point`, scaled down as a whole so that neither
// side passes `max_side` (at least 1); each side at least 1 pixel.
StagePixelSize stage_pixel_size(float width_pt, float height_pt, float pixels_per_point,
                                std::uint32_t max_side);

// What the passes read of the preferences, as a value: a render on another thread reads its own.
struct StageLook {
  prefs::WorkspaceKind workspace = prefs::WorkspaceKind::Classic;
  bool dark_theme = true;
  bool clip_to_stage = false;  // the workspace's own switch
  prefs::OnionSettings onion;
  std::optional<prefs::OnionColours> classic_onion;
  bool operator==(const StageLook&) const = default;
};
StageLook stage_look(const prefs::Prefs& prefs);

// How onion frames look in the workspace in use.
prefs::OnionLook onion_look(const StageLook& look);
prefs::OnionLook onion_look(const prefs::Prefs& prefs);
// Empty while onion skin is off; otherwise a text of everything that changes the onion frames.
std::string onion_text_key(const prefs::Prefs& prefs, bool playing);
core::Rgba8 pasteboard_colour(const StageLook& look);
core::Rgba8 pasteboard_colour(const prefs::Prefs& prefs);

// Stage units to pixmap pixels through the whole view (T_full), and without its content matrix
// (T_view, which places the main timeline's stage).
struct StageTransforms {
  core::Affine full;
  core::Affine view;
};
StageTransforms stage_transforms(const doc::DocView& view, float scale);

// What a raster stroke's preview keeps between its samples: the stroke painted so far over the
// tiles it started on, with the document and the target it started from.
struct KeptStroke {
  std::optional<core::Document> from;
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
  std::optional<core::RasterStrokeRun> run;

  // Gives up the stroke, its tiles and coverage.
  void release();
};

// What one render of the stage reads besides the session.
struct StageRenderInputs {
  const doc::DocSession& session;
  const prefs::Prefs& prefs;
  bool playing = false;
  // The view to draw through when the canvas has moved it in this frame; null: the session's.
  const doc::DocView* view = nullptr;
  // What a preview keeps of its last frame, so that a sample draws only the items it changed
  // and those above them; null: every preview drawn in full.
  render::KeptScene* kept_scene = nullptr;
  // What a raster stroke's preview keeps of its last sample, so that a sample paints only what it
  // adds; null: every preview applied in full.
  KeptStroke* kept_stroke = nullptr;

  const doc::DocView& shown_view() const { return view != nullptr ? *view : session.view; }
};

// The same inputs by reference, without the session: the document, the edited timeline and
// frame, the in-place edits around it (null on the main timeline or when the path is not in
// place), the view and the look.
struct StageScene {
  const core::Document& document;
  core::TimelineRef tl;
  std::uint32_t frame = 0;
  const doc::EditTransform* chain = nullptr;
  const doc::DocView& view;
  const StageLook& look;
  bool playing = false;
  render::KeptScene* kept_scene = nullptr;
  KeptStroke* kept_stroke = nullptr;
};

struct StagePicture {
  render::Pixmap pixmap;
  std::vector<std::string> notes;  // the current frame's warnings
};

// The stage picture of the session's edit context at its current frame with the preview
// command, if any, applied to a scratch copy; a refused preview is dropped without a word.
// None for a side of 0 or a width above the pixmap limit.
std::optional<StagePicture> render_stage(const StageRenderInputs& in, render::RenderCache& cache,
                                         const std::optional<core::Command>& preview,
                                         std::uint64_t width, std::uint64_t height, float scale);

// `render_stage` of a scene given apart from any session.
std::optional<StagePicture> render_stage_scene(const StageScene& in, render::RenderCache& cache,
                                               const std::optional<core::Command>& preview,
                                               std::uint64_t width, std::uint64_t height,
                                               float scale);

// The onion frames of one side (direction −1 before, +1 after), farthest first.
void render_onion_skins(render::RenderCache& cache, const core::Document& doc, core::TimelineRef tl,
                        std::uint32_t frame, const core::Affine& full, render::Pixmap& target,
                        const prefs::OnionSettings& onion, const prefs::OnionLook& look,
                        int direction);

// The Classic workspace's frame around the stage: two one-pixel rings on an upright view, a
// one-pixel outline of the turned stage otherwise. `colour` is the pasteboard colour.
void paint_classic_stage_frame(render::RenderCache& cache, const core::Document& doc,
                               const core::Affine& view, render::Pixmap& target,
                               core::Rgba8 colour);

// Everything outside the stage's quadrilateral filled with the pasteboard colour.
void mask_outside_stage(render::RenderCache& cache, const core::Document& doc,
                        const core::Affine& view, render::Pixmap& target, core::Rgba8 colour);

}  // namespace kinu::app::canvas
