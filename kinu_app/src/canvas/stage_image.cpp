// The stage image: its key, the preview command and hash, the render and the texture.
#include "canvas/stage_image.hpp"

#include <chrono>
#include <cmath>
#include <span>

#include "canvas/same_bits.hpp"
#include "canvas/stage_ahead.hpp"
#include "canvas/siphash.hpp"
#include "gestures/gesture_command.hpp"
#include "tools/pen_path.hpp"
#include "ui/context.hpp"

namespace kinu::app::canvas {

namespace {

void write_pt(SipHasher& h, core::Pt p) {
  h.write_f64(p.x);
  h.write_f64(p.y);
}

void write_bool(SipHasher& h, bool b) { h.write_u8(b ? 1 : 0); }

// A colour as a byte slice: its length, then its four bytes.
void write_colour(SipHasher& h, core::Rgba8 c) {
  const std::array<std::uint8_t, 4> bytes{c.r, c.g, c.b, c.a};
  h.write_u64(bytes.size());
  h.write(bytes);
}

// Each kind starts with its own tag byte, so that two kinds holding the same points still hash
// apart. Any other gesture writes only a 0, the pen path's too, as preview_hash takes the path
// from the tool state instead.
void write_gesture(SipHasher& h, const tools::Gesture& gesture) {
  if (const auto* g = std::get_if<tools::gesture::Stroke>(&gesture)) {
    h.write_u8(1);
    // Only the count and the last sample are hashed, so the cost stays the same however long the
    // stroke gets. One more sample, say from 10 to 11, changes the hash; an earlier sample changed
    // in place would not.
    h.write_u64(g->samples.size());
    if (!g->samples.empty()) {
      h.write_f64(g->samples.back().x);
      h.write_f64(g->samples.back().y);
    }
  } else if (const auto* g = std::get_if<tools::gesture::ShapeDrag>(&gesture)) {
    h.write_u8(2);
    write_pt(h, g->start);
    write_pt(h, g->current);
    write_bool(h, g->constrain);
  } else if (const auto* g = std::get_if<tools::gesture::ObjectPress>(&gesture)) {
    h.write_u8(3);
    write_pt(h, g->start);
    write_pt(h, g->current);
  } else if (const auto* g = std::get_if<tools::gesture::Transform>(&gesture)) {
    h.write_u8(4);
    write_pt(h, g->start);
    write_pt(h, g->current);
    write_bool(h, g->shift);
    write_bool(h, g->alt);
  } else if (const auto* g = std::get_if<tools::gesture::NodeEdit>(&gesture)) {
    h.write_u8(5);
    h.write_u32(g->node);
    write_pt(h, g->start);
    write_pt(h, g->current);
  } else {
    h.write_u8(0);
  }
}

// True only while the gesture in progress is the pen's and it is marked to close; between gestures
// the path counts as open. The hash and the preview command both ask here, so they agree on the
// shape.
bool closing_pen_path(const tools::ToolState& tools) {
  const auto* g = std::get_if<tools::gesture::PenPath>(&tools.gesture);
  return g != nullptr && g->close_on_release;
}

}  // namespace

// The view's numbers go through same_bits because a plain == would find a NaN unequal to itself,
// and the stage would then be rendered again at each refresh.
bool StageKey::operator==(const StageKey& o) const {
  return onion_text == o.onion_text && revision == o.revision && frame == o.frame &&
         preview == o.preview && tl == o.tl && same_bits(zoom, o.zoom) &&
         same_bits(pan[0], o.pan[0]) && same_bits(pan[1], o.pan[1]) &&
         same_bits(rotation, o.rotation) && same_bits(affine, o.affine) && width == o.width &&
         height == o.height;
}

// The result holds references into the context's session, preferences and tools, so it must not
// outlive them. The view and the kept objects stay null here; refresh_stage_image sets the view
// afterwards.
std::optional<StageSources> stage_sources(const feature::FeatureContext& fc) {
  if (fc.session == nullptr || fc.prefs == nullptr || fc.tools == nullptr) return std::nullopt;
  return StageSources{*fc.session, fc.active_index, *fc.prefs, *fc.tools, fc.playing};
}

// Stands in the key for what has no field of its own there. Whatever else a preview comes to
// depend on must be written here too, or a change of it leaves the old picture up.
std::uint64_t preview_hash(const StageSources& in) {
  const prefs::Prefs& prefs = in.prefs;
  SipHasher h = preview_hasher();
  write_bool(h, prefs.stage_view.of(prefs.workspace).clip_to_stage);
  write_bool(h, prefs.dark_theme);
  write_gesture(h, in.tools.gesture);
  // Tag 6 follows the gestures' 1 to 5. The style is hashed with the path because the preview
  // takes it from the preferences at render time, so a new stroke colour must give a new picture.
  // All nodes go in with both handles, not just the last one.
  if (const auto& path = in.tools.pen_path) {
    h.write_u8(6);
    h.write_u32(path->frame);
    h.write_u64(path->layer.value);
    write_bool(h, closing_pen_path(in.tools));
    write_colour(h, prefs.stroke_color);
    write_colour(h, prefs.fill_color);
    h.write_f64(prefs.shape_stroke_width);
    write_bool(h, prefs.shape_use_stroke);
    write_bool(h, prefs.shape_use_fill);
    h.write_u64(path->nodes.size());
    for (const core::PathNode& node : path->nodes) {
      write_pt(h, node.p);
      write_pt(h, node.hi);
      write_pt(h, node.ho);
    }
  }
  return h.finish();
}

// The document is represented by its history revision alone; no contents are compared. The view is
// the one the canvas passed in, if any, so a view the session does not hold yet already counts.
StageKey stage_key(const StageSources& in, StagePixelSize size) {
  const doc::DocSession& s = in.session;
  StageKey key;
  key.onion_text = onion_text_key(in.prefs, in.playing);
  key.revision = s.history.revision();
  key.frame = s.current_frame;
  key.preview = preview_hash(in);
  key.tl = s.edit_context;
  const doc::DocView& view = in.shown_view();
  key.zoom = view.zoom;
  key.pan = {static_cast<double>(view.pan.x), static_cast<double>(view.pan.y)};
  key.rotation = view.rotation;
  key.affine = view.affine;
  key.width = size.width;
  key.height = size.height;
  return key;
}

// A path that belongs elsewhere is left as it is and merely not previewed, so going back to its
// layer and frame brings the preview back. None as well when the nodes make no vector path yet.
std::optional<core::Command> pen_path_preview_command(const StageSources& in) {
  const auto& path = in.tools.pen_path;
  const doc::DocSession& s = in.session;
  if (!path || path->session != s.session_id || path->tl != s.edit_context || !s.active_layer_id ||
      path->layer != *s.active_layer_id || path->frame != s.current_frame) {
    return std::nullopt;
  }
  const prefs::Prefs& p = in.prefs;
  const tools::PenShapeSettings style{p.shape_stroke_width, p.stroke_color, p.fill_color,
                                      p.shape_use_stroke, p.shape_use_fill};
  auto vector_path = tools::pen_path_to_vector_path(path->nodes, closing_pen_path(in.tools), style);
  if (!vector_path) return std::nullopt;
  return core::Command::ElementAdd{path->tl, path->layer, path->frame,
                                   core::Element{std::move(*vector_path)}};
}

// Renders on each call: it looks at no key and stores nothing in the canvas state. That is left to
// refresh_stage_render.
std::optional<StagePicture> stage_image(const StageSources& in, render::RenderCache& cache,
                                        std::uint64_t width, std::uint64_t height, float scale) {
  std::optional<core::Command> preview =
      gestures::gesture_to_command({in.tools, in.prefs, &in.session, in.session_index});
  if (!preview) preview = pen_path_preview_command(in);
  return render_stage({in.session, in.prefs, in.playing, in.view, in.kept_scene, in.kept_stroke},
                      cache, preview, width, height, scale);
}

std::optional<StageRefresh> refresh_stage_render(const StageSources& in, render::RenderCache& cache,
                                                 CanvasState& state, StagePixelSize size) {
  StageKey key = stage_key(in, size);
  // The key counts only together with a texture; after the texture is reset an equal key still
  // leads to a render.
  if (state.stage_texture && state.stage_key && *state.stage_key == key) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  // A copy, so that the kept pointers can be filled in without changing the caller's sources. A
  // caller's own kept objects win; otherwise the state's are made at first use and live on in it
  // from one refresh to the next.
  StageSources kept = in;
  if (kept.kept_scene == nullptr) {
    if (!state.preview_scene) state.preview_scene = std::make_shared<render::KeptScene>();
    kept.kept_scene = state.preview_scene.get();
  }
  if (kept.kept_stroke == nullptr) {
    if (!state.preview_stroke) state.preview_stroke = std::make_shared<KeptStroke>();
    kept.kept_stroke = state.preview_stroke.get();
  }
  auto picture = stage_image(kept, cache, size.width, size.height, size.scale);
  // Returns before the key is stored, so the next refresh tries again and the old key still
  // describes the old texture.
  if (!picture) return std::nullopt;
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - started;
  // The key is stored before the picture is uploaded. An upload that fails has to take it back, as
  // upload_stage_picture does.
  state.stage_key = std::move(key);
  state.stage_warnings = picture->notes;
  return StageRefresh{std::move(*picture), elapsed.count()};
}

ui::ScreenRect stage_image_rect(ui::ScreenRect area, const ui::TextureHandle& texture,
                                float pixels_per_point) {
  // A pixel density that is zero, negative or not finite counts as 1, which keeps the divisions
  // below defined.
  const float p =
      std::isfinite(pixels_per_point) && pixels_per_point > 0.0f ? pixels_per_point : 1.0f;
  // Rounds as stage_pixel_size does when nothing is scaled down: an area 100.4 points wide at 1.5
  // pixels per point gives 150.6, so a texture of 151 pixels fits one to one.
  const bool one_to_one =
      static_cast<float>(texture.width()) == std::max(1.0f, std::round(area.width() * p)) &&
      static_cast<float>(texture.height()) == std::max(1.0f, std::round(area.height() * p));
  // A picture scaled down to the texture limit (or any other size) is stretched over the area.
  if (!one_to_one) return area;
  // With 1.5 pixels per point a left edge at 10.3 is pixel 15.45, moved to 15, which is 10.0
  // points. The far corner is counted from there by the texture's size, not rounded from the area,
  // so that the picture is not stretched.
  const ui::Vec2 min{std::round(area.min.x * p) / p, std::round(area.min.y * p) / p};
  return {min,
          {min.x + static_cast<float>(texture.width()) / p,
           min.y + static_cast<float>(texture.height()) / p}};
}

namespace {

// Everything of two targets but the frame is the same.
bool same_but_frame(const StageAheadTarget& a, const StageAheadTarget& b) {
  // Giving one key the other's frame lets StageKey's own comparison do the work, so a field added
  // there counts here as well.
  StageKey framed = a.key;
  framed.frame = b.key.frame;
  return framed == b.key && a.look == b.look && a.size == b.size && a.session_id == b.session_id;
}

// The picture into the texture "canvas", made at the first picture and then updated; the texture
// takes the renderer's words as they are. False when no texture could be made: the picture is
// then drawn again next frame instead of being thought shown.
bool upload_stage_picture(const feature::FeatureContext& fc, CanvasState& state,
                          const StageUpload& up) {
  const render::Pixmap& picture = up.picture;
  const std::uint32_t width = picture.width(), height = picture.height();
  // The span points into the picture's memory, so the picture may be moved on to its next owner
  // only after this function returns.
  const std::span<const std::uint32_t> words(picture.words(), picture.pixel_count());
  if (state.stage_texture && state.stage_texture->valid()) {
    state.stage_texture->set(width, height, words);
    return true;
  }
  // Nearest filtering leaves the pixels unblended where stage_image_rect paints them one to one.
  ui::TextureHandle made = fc.ui.textures().load(
      "canvas", width, height, words, {ui::TextureFilter::Nearest, ui::TextureFilter::Nearest},
      ui::Alpha::Premultiplied);
  if (!made.valid()) {
    // Both go together: the key was stored before the upload and would otherwise name a picture
    // that has no texture.
    state.stage_texture.reset();
    state.stage_key.reset();
    return false;
  }
  state.stage_texture = std::move(made);
  return true;
}

}  // namespace

std::optional<StageUpload> refresh_stage_picture(const StageSources& in, render::RenderCache& cache,
                                                 CanvasState& state, StagePixelSize size,
                                                 StageAhead* ahead,
                                                 const feature::PlaybackFrameAt& frame_at) {
  // The render on this thread. The false marks the picture's memory as the cache's, which decides
  // where refresh_stage_image returns it.
  const auto here = [&]() -> std::optional<StageUpload> {
    auto done = refresh_stage_render(in, cache, state, size);
    if (!done) return std::nullopt;
    return StageUpload{std::move(done->picture.pixmap), done->render_ms, false};
  };
  if (ahead == nullptr) return here();

  const StageAheadTarget target = stage_ahead_target(in, size);
  const bool ahead_allowed = in.playing && frame_at && !stage_previews(in);
  // The same test as in refresh_stage_render. It is made here first so that no result is taken for
  // a picture already on screen.
  const bool shown = state.stage_texture && state.stage_key && *state.stage_key == target.key;
  // Stopped, previewing, or an edit, a view, size, look or session change: never shown.
  if (ahead->planned() && (!ahead_allowed || !same_but_frame(*ahead->planned(), target)))
    ahead->drop();

  std::optional<StageUpload> up;
  if (!shown && ahead->planned()) {
    std::optional<StageAheadResult> taken = ahead->take(target.key.frame);
    if (!taken) {
      // A frame nothing ahead renders: the renders ahead start again after this one.
      ahead->drop();
    } else if (taken->picture && taken->target.key == target.key) {
      state.stage_key = std::move(taken->target.key);
      state.stage_warnings = std::move(taken->notes);
      up = StageUpload{std::move(*taken->picture), taken->render_ms, true};
      // The clock as read in this frame, for the frames chosen from now on.
      ahead->keep_clock(frame_at);
    }
  }
  // Also reached when the picture is already shown, where refresh_stage_render tests the key once
  // more, and when the result taken had no picture or another key.
  if (!up) up = here();
  // The frames after this one, started before this picture is uploaded so that both go on at once.
  if (ahead_allowed && !ahead->planned() && state.stage_key && *state.stage_key == target.key) {
    const core::Fps fps = in.session.history.document().stage.fps;
    const AheadFrame now_shown{target.key.frame, std::chrono::steady_clock::now()};
    ahead->start(
        {stage_ahead_job(in, *ahead, cache, size, now_shown), frame_at, fps, ahead_depth(size)});
  }
  return up;
}

std::optional<ui::TextureHandle> refresh_stage_image(const feature::FeatureContext& fc,
                                                     CanvasState& state, ui::Vec2 area_pt,
                                                     const doc::DocView& view) {
  auto in = stage_sources(fc);
  // Without its inputs the refresh keeps painting the texture it has, if any.
  if (!in || fc.render_cache == nullptr) return state.stage_texture;
  in->view = &view;
  const StagePixelSize size =
      stage_pixel_size(area_pt.x, area_pt.y, fc.ui.pixels_per_point(), fc.ui.textures().max_side());
  // A texture gone with the window that made it is drawn again into a new one.
  if (state.stage_texture && !state.stage_texture->valid()) state.stage_texture.reset();
  std::optional<StageUpload> up = refresh_stage_picture(*in, *fc.render_cache, state, size,
                                                        fc.stage_ahead, fc.playback_frame_at);
  if (!up) return state.stage_texture;
  const bool uploaded = upload_stage_picture(fc, state, *up);
  // The picture's memory goes back to the cache that rendered it, for its next render.
  if (up->from_ahead) {
    // A picture from ahead exists only when the context gave a StageAhead, so the pointer is not
    // null here.
    fc.stage_ahead->give_back(std::move(up->picture));
  } else {
    fc.render_cache->frame_memory.keep(std::move(up->picture));
  }
  if (!uploaded) {
    // Nothing is shown: the render started ahead of it is of no use either.
    if (fc.stage_ahead != nullptr) fc.stage_ahead->drop();
    return std::nullopt;
  }
  if (fc.last_stage_render_ms != nullptr) *fc.last_stage_render_ms = up->render_ms;
  if (fc.stage_ahead != nullptr && fc.playback_frame_at && state.stage_key) {
    // One reading of the time serves both arguments, so the frame the clock gives belongs to the
    // very moment noted.
    const auto at = std::chrono::steady_clock::now();
    fc.stage_ahead->note_shown(state.stage_key->frame, at, fc.playback_frame_at(at),
                               up->from_ahead);
  }
  return state.stage_texture;
}

}  // namespace kinu::app::canvas
