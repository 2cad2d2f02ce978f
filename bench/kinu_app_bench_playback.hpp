// The playback benchmarks' common ground: a tween document as the canvas first shows it at a
// pixel size, and the library's own render of its frames (`library_ms`), which the studio's
// frames are measured against.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "canvas/stage_image.hpp"
#include "canvas/view_sync.hpp"
#include "eval.hpp"
#include "kinu_core_bench_tweens.hpp"

namespace kinu::app::bench {

inline constexpr std::uint32_t frame_stride =
    37;  // prime to the 240 frames: every frame comes in turn
inline constexpr std::uint32_t reference_frames = 24;
// The canvas of the default window (1600 × 960) in the Modern workspace, pixels.
inline constexpr std::uint32_t default_canvas_width = 1130;
inline constexpr std::uint32_t default_canvas_height = 610;

// One of the tween documents (`content` instances a key) in a session, with the view the canvas
// gives it when it first shows it at width × height pixels.
struct PlaybackScene {
  doc::DocSession session;
  prefs::Prefs prefs;
  canvas::StagePixelSize size;

  PlaybackScene(std::uint32_t content, std::uint32_t width, std::uint32_t height)
      : session(core::bench::tween_document(content), std::nullopt), size{width, height, 1.0f} {
    prefs.workspace = prefs::WorkspaceKind::Modern;
    canvas::first_fit(
        session.view, session,
        ui::ScreenRect{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}}, 0.0f);
  }
};

// The library's own render of a scene's frames into one kept picture with its own warm cache, a
// frame at a time, as the studio's canvas would show them.
class LibraryRender {
 public:
  explicit LibraryRender(const PlaybackScene& p)
      : doc_(p.session.history.document()),
        transforms_(canvas::stage_transforms(p.session.view, p.size.scale)),
        target_(*render::Pixmap::create(p.size.width, p.size.height)) {
    background_.transform = transforms_.view;
    background_.width = p.size.width;
    background_.height = p.size.height;
    background_.stage_width = doc_.stage.width;
    background_.stage_height = doc_.stage.height;
    background_.clear = canvas::pasteboard_colour(p.prefs);
    background_.fill_stage = true;
    background_.stage_color = doc_.stage.background;
  }
  void frame(std::uint32_t f) {
    core::evaluate_into(scene_, doc_, core::TimelineRef::root(), f % core::bench::tween_frames, {});
    render::paint_background(cache_, background_, target_);
    render::render_frame(cache_, doc_, scene_, transforms_.full, target_, {});
  }

 private:
  const core::Document& doc_;
  canvas::StageTransforms transforms_;
  render::RenderCache cache_ = render::new_render_cache();
  render::Pixmap target_;
  render::RenderOptions background_;
  core::EvalScene scene_;
};

// Seconds of the library's render of `frames` frames from `first` on, `frame_stride` apart.
inline double library_frame_seconds(const PlaybackScene& p, std::uint32_t first,
                                    std::uint32_t frames) {
  using Clock = std::chrono::steady_clock;
  LibraryRender library(p);
  library.frame(first);
  const auto start = Clock::now();
  for (std::uint32_t k = 0; k < frames; ++k) library.frame(first + k * frame_stride);
  return std::chrono::duration<double>(Clock::now() - start).count() / frames;
}

// Frames a second of the library playing the scene's document once through, each render of the
// frame its clock shows when the render starts: what a window that showed the library's renders as
// they come, and did nothing else, would show.
inline double library_playing_fps(const PlaybackScene& p) {
  using Clock = std::chrono::steady_clock;
  const core::Fps fps = p.session.history.document().stage.fps;
  const auto frame_start = [&](std::uint64_t frame) {
    return std::chrono::nanoseconds(frame * fps.den * 1'000'000'000u / fps.num);
  };
  LibraryRender library(p);
  library.frame(0);
  const auto start = Clock::now();
  std::uint64_t shown = 0;
  std::optional<std::uint64_t> last;
  for (;;) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    const std::uint64_t frame =
        static_cast<std::uint64_t>(ns) * fps.num / (std::uint64_t{fps.den} * 1'000'000'000u);
    if (frame >= core::bench::tween_frames) break;
    // Faster than the document plays: a frame is shown once, and the next waited for.
    if (last && frame == *last) {
      std::this_thread::sleep_until(start + frame_start(frame + 1));
      continue;
    }
    library.frame(static_cast<std::uint32_t>(frame));
    last = frame;
    ++shown;
  }
  return static_cast<double>(shown) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace kinu::app::bench
