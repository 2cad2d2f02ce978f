// Play and Stop: where a run starts, its sound on the main timeline, and what stopping leaves;
// the short sound of a scrubbed frame.
#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "audio_mix.hpp"
#include "audio_playback.hpp"
#include "canvas/stage_ahead.hpp"

namespace kinu::app {
namespace {

// The frames a run plays: the longest layer but for the sound's.
std::uint32_t timeline_frames(const core::LayerList& layers) {
  // Starting at 1 gives a timeline without picture layers one frame, so PlaybackClock::at never
  // divides by zero or subtracts from zero.
  std::uint32_t length = 1;
  for (const auto& l : layers) {
    if (l->kind != core::LayerKind::Audio) length = std::max(length, l->length);
  }
  return length;
}

}  // namespace

void start_playback(Documents& documents, Media& media, Settings& settings) {
  if (documents.docs.empty()) return;
  doc::DocSession& s = documents.active_doc_mut();
  // With a length of 24, a run from frame 22 stays there, while frame 23 gives 24, which is not
  // below 24, and starts at 0. The sum is made in 64 bits so that the largest frame number cannot
  // wrap to 0.
  const std::uint32_t length = core::timeline_length(s.current_timeline());
  // At or past the last frame the run starts again from the first.
  const std::uint32_t start = std::uint64_t{s.current_frame} + 1 < length ? s.current_frame : 0;
  // The processor's clock is the default; the sound's takes over only once the output has been
  // told to play.
  media.use_audio_clock = false;
  // Must come before the output is tested below, or a play soon after the program opens could run
  // silent.
  take_opened_audio(media, true);
  // Inside a nested timeline the run has no sound and follows the processor's clock.
  if (s.edit_context.is_root() && media.sound_cache) {
    audio::BuiltMix built = audio::build_mix(s.history.document(), *media.sound_cache);
    // A build error is only a warning; whatever clips the mix still has are played.
    for (std::string& e : built.errors) notice(settings, notices::NoticeLevel::Warn, std::move(e));
    if (built.mix && !built.mix->clips.empty() && media.audio_output) {
      const core::Fps fps = s.history.document().stage.fps;
      // The loop goes back to sample 0 and not to the start frame, as the wrap in
      // PlaybackClock::at does.
      std::optional<audio::LoopRange> loop;
      if (settings.prefs.loop_playback)
        loop = audio::LoopRange{0, audio::mix_frame_of(length, fps)};
      media.audio_output->play_from(std::move(built.mix), audio::mix_frame_of(start, fps), loop);
      media.use_audio_clock = true;
    }
  }
  // The start differs from the current frame only when the run goes back to 0, and only then are
  // the selections dropped.
  if (s.current_frame != start) {
    s.current_frame = start;
    s.selection.clear();
    s.node_selection.reset();
  }
  s.hold_frame_selection_at(start);
  // The time is taken after the mix is built, so a slow build does not make the run skip its first
  // frames.
  media.playback = PlaybackRun{std::chrono::steady_clock::now(), start};
  media.return_memory_after_run = true;
  media.skipped_frames = 0;
  media.last_played_frame = start;
  // Made on the first run and kept for later ones. The environment variable prevents it by being
  // set, whatever its value.
  if (!media.stage_ahead && std::getenv(canvas::no_stage_ahead_env) == nullptr) {
    try {
      // Its bands and the frame loop's go to one set of workers.
      media.stage_ahead =
          std::make_unique<canvas::StageAhead>(render::shared_band_workers(media.render_cache));
    } catch (const std::system_error&) {
      // Without the thread the canvas renders every frame itself, as it does while stopped.
    }
  }
}

void App::start_playback() { app::start_playback(documents(), media(), settings()); }

void drop_rendered_ahead(Media& media) {
  if (media.stage_ahead) media.stage_ahead->drop();
}

void stop_playback(Documents& documents, Media& media) {
  if (media.audio_output) media.audio_output->stop();
  media.playback.reset();
  if (!documents.docs.empty()) {
    doc::DocSession& s = documents.active_doc_mut();
    s.hold_frame_selection_at(s.current_frame);
  }
}

void App::stop_playback() { app::stop_playback(documents(), media()); }

bool App::playing() const { return media().playback.has_value(); }

void App::audio_scrub_preview(std::uint32_t frame) {
  take_opened_audio(true);
  // A preview uses the same output as a run, so none is played while one is going.
  if (media().playback || !media().audio_output || !media().sound_cache || documents().docs.empty())
    return;
  const doc::DocSession& s = active_doc();
  if (!s.edit_context.is_root()) return;
  const core::Document& doc = s.history.document();
  // Looking for clips first spares a document without sound the building of a mix at each scrubbed
  // frame.
  const bool has_clip =
      std::any_of(doc.root.layers.begin(), doc.root.layers.end(), [](const core::SharedLayer& l) {
        return l->kind == core::LayerKind::Audio && !l->clips.empty();
      });
  if (!has_clip) return;
  audio::BuiltMix built = audio::build_mix(doc, *media().sound_cache);
  if (!built.mix || built.mix->clips.empty()) return;
  const core::Fps fps = doc.stage.fps;
  // Two frames of sound from the frame's first sample.
  const std::uint64_t start = audio::mix_frame_of(frame, fps);
  // Widened before adding 2, so that a frame near the 32-bit limit cannot wrap and put the end
  // before the start.
  const std::uint64_t end = audio::mix_frame_of(std::uint64_t{frame} + 2, fps);
  media().audio_output->preview_span(std::move(built.mix), start, end - start);
}

std::optional<PlaybackClock> playback_clock(const Documents& documents, const Media& media,
                                            const Settings& settings) {
  if (!media.playback || documents.docs.empty()) return std::nullopt;
  const doc::DocSession& s = documents.active_doc();
  PlaybackClock clock;
  clock.started = media.playback->started;
  clock.start_frame = media.playback->start_frame;
  clock.fps = s.history.document().stage.fps;
  clock.length = timeline_frames(s.current_timeline());
  clock.loop = settings.prefs.loop_playback;
  clock.sound = media.use_audio_clock;
  if (media.use_audio_clock) {
    // Read next to the output's position, since PlaybackClock::at measures from this moment how
    // far the sound has moved on.
    clock.read_at = std::chrono::steady_clock::now();
    if (media.audio_output && media.audio_output->playing()) {
      clock.samples = media.audio_output->position();
    } else {
      clock.sound_ended = true;
    }
  }
  return clock;
}

std::optional<PlaybackAt> PlaybackClock::at(std::chrono::steady_clock::time_point t) const {
  bool ended = false;
  unsigned __int128 position = 0;
  if (sound) {
    if (!sound_ended) {
      // The output's position when read, carried forward (never back) to `t` at its sample rate.
      unsigned __int128 played = samples;
      const auto ahead_ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(t - read_at).count();
      // With 48000 samples read and `t` half a second later, 24000 are added; at 24 frames per
      // second the 72000 samples give frame 36.
      if (ahead_ns > 0)
        played += static_cast<unsigned __int128>(ahead_ns) * 48000u / 1'000'000'000u;
      // The sound's position counts from the start of the timeline, so the start frame is not
      // added here as it is below.
      position = played * fps.num / (std::uint64_t{fps.den} * 48000);
    } else {
      ended = true;
    }
  } else {
    const auto elapsed = t - started;
    // A time before the run's start counts as zero and gives the start frame. From frame 10, 1.5
    // seconds at 24 frames per second give 46. The product is made in 128 bits, so long runs do
    // not overflow.
    const auto ns = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    position = start_frame + static_cast<unsigned __int128>(ns) * fps.num /
                                 (static_cast<unsigned __int128>(fps.den) * 1'000'000'000u);
  }
  // At position 46 with a length of 40, a looping run shows frame 6, and any other shows frame 39
  // and stops. Ended sound leaves no position to wrap, so a loop then gives frame 0.
  if (ended || position >= length) {
    if (loop) return PlaybackAt{static_cast<std::uint32_t>(ended ? 0 : position % length), false};
    return PlaybackAt{static_cast<std::uint32_t>(length - 1), true};
  }
  return PlaybackAt{static_cast<std::uint32_t>(position), false};
}

}  // namespace kinu::app
