// The per-frame update's steps over the pictures and sound: a long sound and the audio output
// being readied, the frame a run of playback shows now, what the first frame decoded and left
// unused, and when the next frame comes while a run plays.
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/memory.hpp"
#include "app/playback.hpp"
#include "audio_cache.hpp"
#include "canvas/stage_ahead.hpp"

namespace kinu::app {
namespace {

constexpr auto sound_repaint = std::chrono::milliseconds(500);
// How soon an idle window looks again for the audio output being opened.
constexpr auto audio_open_repaint = std::chrono::milliseconds(50);
// The longest a frame of playback waits on the GUI thread for the next picture rendered ahead to
// be due; a longer wait leaves the window to its input until then.
constexpr auto hold_wait_limit = std::chrono::milliseconds(100);
// How soon a stopped run looks again whether its renders ahead have given up their caches.
constexpr auto release_poll = std::chrono::milliseconds(50);

}  // namespace

void App::ready_sound_and_audio(ui::WindowFrame& frame) {
  if (media().sound_cache && media().sound_cache->preparing_count() > 0)
    frame.request_repaint_after(sound_repaint);
  take_opened_audio(false);
  if (media().audio_opening.valid()) frame.request_repaint_after(audio_open_repaint);
}

void App::drop_unused_decodes() { render::drop_bitmap_decodes(media().render_cache); }

void App::playback_repaint(ui::WindowFrame& frame) const {
  if (!media().playback) return;
  if (media().stage_ahead && !documents().docs.empty()) {
    if (const auto due = canvas::ahead_next_due(*media().stage_ahead, documents().active_doc())) {
      // No frame between: nothing the window shows changes before the next picture.
      const auto now = std::chrono::steady_clock::now();
      if (*due > now) {
        frame.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(*due - now));
        return;
      }
    }
  }
  frame.request_repaint();
}

void App::set_playing_flag_off() {
  if (media().audio_output) media().audio_output->stop();
}

std::optional<PlaybackAt> App::playback_at(std::chrono::steady_clock::time_point at) const {
  const std::optional<PlaybackClock> clock = playback_clock(documents(), media(), settings());
  if (!clock) return std::nullopt;
  return clock->at(at);
}

void App::advance_playback(ui::WindowFrame& frame) {
  // A render ahead of a run that has stopped is dropped and its memory given back.
  canvas::StageAhead* const ahead = media().stage_ahead.get();
  if (!media().playback && ahead) ahead->stop();
  // Once they have, the pages a run left free go back to the system; otherwise every run's
  // caches, of sizes the edits in between change, would leave their pieces in the arenas.
  if (!media().playback && media().return_memory_after_run) {
    if (ahead && ahead->busy()) {
      frame.request_repaint_after(release_poll);
    } else {
      return_free_memory();
      media().return_memory_after_run = false;
    }
  }
  auto now = std::chrono::steady_clock::now();
  std::optional<PlaybackAt> at = playback_at(now);
  if (!at) return;
  doc::DocSession& s = active_doc_mut();
  std::uint32_t frame_now = at->frame;
  if (ahead && !at->stops) {
    canvas::AheadChoice choice = canvas::ahead_choice(*ahead, s, at->frame, now);
    if (choice.kind == canvas::AheadChoice::Kind::Hold && choice.until - now <= hold_wait_limit) {
      // A frame that comes before the next picture is due (another repaint asked for it: a GUI
      // script's wait, an animation) waits for the picture and reads the clock again, instead of
      // drawing the frame shown once more beside the render.
      std::this_thread::sleep_until(choice.until);
      now = std::chrono::steady_clock::now();
      at = playback_at(now);
      if (!at) return;
      frame_now = at->frame;
      choice = at->stops ? canvas::AheadChoice{} : canvas::ahead_choice(*ahead, s, at->frame, now);
    }
    if (choice.kind == canvas::AheadChoice::Kind::Hold) {
      // Rendered before its time: the window sleeps until the clock shows it.
      frame.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(choice.until - now));
      return;
    }
    if (choice.kind == canvas::AheadChoice::Kind::Show) frame_now = choice.frame;
  }
  if (frame_now > media().last_played_frame + std::uint64_t{1})
    media().skipped_frames += frame_now - media().last_played_frame - 1;
  media().last_played_frame = frame_now;
  if (s.current_frame != frame_now) {
    s.current_frame = frame_now;
    s.fix_context();
  }
  if (!at->stops) {
    // With renders ahead, the next frame comes when the clock comes to the next of them, which is
    // known once the canvas has taken this one (`playback_repaint`).
    if (!ahead || !ahead->planned()) frame.request_repaint();
    return;
  }
  set_playing_flag_off();
  media().playback.reset();
  s.hold_frame_selection_at(frame_now);
}

}  // namespace kinu::app
