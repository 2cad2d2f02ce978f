// The playback benchmarks' common ground: a tween document as the canvas first shows it at a
// pixel size, and the library's own render of its frames (`library_ms`), which the studio's
// frames are measured against.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "canvas/stage_image.hpp"
#include "canvas/view_sync.hpp"
#include "eval.hpp"
#include "kinu_core_bench_tweens.hpp"

namespace kinu::app::bench {

inline constexpr std::uint32_t frame_stride = 37;  // prime to the 240 frames: every frame comes in turn
inline constexpr std::uint32_t reference_frames = 24;
// The canvas of the default window (1600 × 960) in the Modern workspace, pixels.
inline constexpr std::uint32_t default_canvas_width = 1130;
inline constexpr std::uint32_t default_canvas_height = 610;

// One of the tween documents (`content` instances a key) in a session, with the view the canvas
// gives it when it first shows it at width × height pixels.
struct PlaybackScene {
  DocSession session;
  Prefs prefs;
  canvas::StagePixelSize size;

  PlaybackScene(std::uint32_t content, std::uint32_t width, std::uint32_t height)
      : session(core::bench::tween_document(content), std::nullopt), size{width, height, 1.0f} {
    prefs.workspace = WorkspaceKind::Modern;
    canvas::first_fit(session.view, session,
                      ui::ScreenRect{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}}, 0.0f);
  }
};

// Seconds of the library's render of `frames` frames from `first` on, `frame_stride` apart, into
// one kept picture with its own warm cache, a frame at a time.
inline double library_frame_seconds(const PlaybackScene& p, std::uint32_t first, std::uint32_t frames) {
  using Clock = std::chrono::steady_clock;
  const core::Document& doc = p.session.history.document();
  const canvas::StageTransforms t = canvas::stage_transforms(p.session.view, p.size.scale);
  render::RenderCache cache = render::new_render_cache();
  render::Pixmap target = *render::Pixmap::create(p.size.width, p.size.height);
  render::RenderOptions background;
  background.transform = t.view;
  background.width = p.size.width;
  background.height = p.size.height;
  background.stage_width = doc.stage.width;
  background.stage_height = doc.stage.height;
  background.clear = canvas::pasteboard_colour(p.prefs);
  background.fill_stage = true;
  background.stage_color = doc.stage.background;
  core::EvalScene scene;
  const auto frame = [&](std::uint32_t f) {
    core::evaluate_into(scene, doc, core::TimelineRef::root(), f % core::bench::tween_frames, {});
    render::paint_background(cache, background, target);
    render::render_frame(cache, doc, scene, t.full, target, {});
  };
  frame(first);
  const auto start = Clock::now();
  for (std::uint32_t k = 0; k < frames; ++k) frame(first + k * frame_stride);
  return std::chrono::duration<double>(Clock::now() - start).count() / frames;
}

}  // namespace kinu::app::bench
