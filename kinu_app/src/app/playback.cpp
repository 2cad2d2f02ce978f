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

void start_playback(Documents& documents, Media& media, Settings& settings) {
  if (documents.docs.empty()) return;
  doc::DocSession& s = documents.active_doc_mut();
  const std::uint32_t length = core::timeline_length(s.current_timeline());
  // At or past the last frame the run starts again from the first.
  const std::uint32_t start = std::uint64_t{s.current_frame} + 1 < length ? s.current_frame : 0;
  media.use_audio_clock = false;
  take_opened_audio(media, true);
  if (s.edit_context.is_root() && media.sound_cache) {
    audio::BuiltMix built = audio::build_mix(s.history.document(), *media.sound_cache);
    for (std::string& e : built.errors) notice(settings, notices::NoticeLevel::Warn, std::move(e));
    if (built.mix && !built.mix->clips.empty() && media.audio_output) {
      const core::Fps fps = s.history.document().stage.fps;
      std::optional<audio::LoopRange> loop;
      if (settings.prefs.loop_playback) loop = audio::LoopRange{0, audio::mix_frame_of(length, fps)};
      media.audio_output->play_from(std::move(built.mix), audio::mix_frame_of(start, fps), loop);
      media.use_audio_clock = true;
    }
  }
  if (s.current_frame != start) {
    s.current_frame = start;
    s.selection.clear();
    s.node_selection.reset();
  }
  s.hold_frame_selection_at(start);
  media.playback = PlaybackRun{std::chrono::steady_clock::now(), start};
  media.skipped_frames = 0;
  media.last_played_frame = start;
  if (!media.stage_ahead && std::getenv(canvas::no_stage_ahead_env) == nullptr) {
    try {
      media.stage_ahead = std::make_unique<canvas::StageAhead>();
    } catch (const std::system_error&) {
      // Without the thread the canvas renders every frame itself, as it does while stopped.
    }
  }
}

void App::start_playback() { app::start_playback(documents(), media(), settings()); }

void stop_playback(Documents& documents, Media& media) {
  if (media.audio_output) media.audio_output->stop();
  media.playback.reset();
  if (!documents.docs.empty()) {
    doc::DocSession& s = documents.active_doc_mut();
    s.hold_frame_selection_at(s.current_frame);
  }
}

void App::stop_playback() { app::stop_playback(documents(), media()); }

void App::audio_scrub_preview(std::uint32_t frame) {
  take_opened_audio(true);
  if (media().playback || !media().audio_output || !media().sound_cache || documents().docs.empty()) return;
  const doc::DocSession& s = active_doc();
  if (!s.edit_context.is_root()) return;
  const core::Document& doc = s.history.document();
  const bool has_clip = std::any_of(doc.root.layers.begin(), doc.root.layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Audio && !l->clips.empty();
  });
  if (!has_clip) return;
  audio::BuiltMix built = audio::build_mix(doc, *media().sound_cache);
  if (!built.mix || built.mix->clips.empty()) return;
  const core::Fps fps = doc.stage.fps;
  // Two frames of sound from the frame's first sample.
  const std::uint64_t start = audio::mix_frame_of(frame, fps);
  const std::uint64_t end = audio::mix_frame_of(std::uint64_t{frame} + 2, fps);
  media().audio_output->preview_span(std::move(built.mix), start, end - start);
}

}  // namespace kinu::app
