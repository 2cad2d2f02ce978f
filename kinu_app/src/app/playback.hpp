// Play and Stop over the open documents and the pictures and sound: where a run starts, its sound
// on the main timeline, and what stopping leaves; the audio output once its worker has opened it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "color.hpp"

namespace kinu::app {

struct Documents;
struct Media;
struct Settings;

// Plays the active document from the current frame (from the first at the end), with its
// sound on the main timeline.
void start_playback(Documents& documents, Media& media, Settings& settings);
// Stops playback and moves a frame selection that misses the current frame onto it.
void stop_playback(Documents& documents, Media& media);
// Stops playback where it is, without re-anchoring the frame selection.
void halt_playback(Media& media);
// Gives up the pictures rendered ahead that wait for a canvas to take them, for a frame that shows
// none: without one, playback goes on at the clock's frames.
void drop_rendered_ahead(Media& media);
// The frame the playback clock gives at a time (the last one of a run that does not loop, once
// the run has passed it) and whether the run stops there.
struct PlaybackAt {
  std::uint32_t frame = 0;
  bool stops = false;
};
// The playback clock as read once, as a value that gives the frame for any time on any thread
// (the sound's clock carried on from its position when read).
struct PlaybackClock {
  std::chrono::steady_clock::time_point started;  // of the run, on the processor's clock
  std::uint32_t start_frame = 0;
  core::Fps fps;
  std::uint64_t length = 0;  // frames of the timeline played
  bool loop = false;
  bool sound = false;         // the sound's clock, else the processor's
  bool sound_ended = false;   // the sound's output has stopped
  std::uint64_t samples = 0;  // the sound's position at `read_at`, at 48 kHz
  std::chrono::steady_clock::time_point read_at;
  std::optional<PlaybackAt> at(std::chrono::steady_clock::time_point t) const;
};
// The clock of the run of the active document, read now; none while nothing plays.
std::optional<PlaybackClock> playback_clock(const Documents& documents, const Media& media,
                                            const Settings& settings);
// Takes the output and its status when the worker has finished; with `wait`, waits for it, so
// that what needs the device (a play, a scrub, the diagnostics) finds it as if opened at start.
void take_opened_audio(Media& media, bool wait);

}  // namespace kinu::app
