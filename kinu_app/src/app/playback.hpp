// Play and Stop over the open documents and the pictures and sound: where a run starts, its sound
// on the main timeline, and what stopping leaves; the audio output once its worker has opened it.
#pragma once

#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"

namespace kinu::app {

// Plays the active document from the current frame (from the first at the end), with its
// sound on the main timeline.
void start_playback(Documents& documents, Media& media, Settings& settings);
// Stops playback and moves a frame selection that misses the current frame onto it.
void stop_playback(Documents& documents, Media& media);
// Stops playback where it is, without re-anchoring the frame selection.
void halt_playback(Media& media);
// Takes the output and its status when the worker has finished; with `wait`, waits for it, so
// that what needs the device (a play, a scrub, the diagnostics) finds it as if opened at start.
void take_opened_audio(Media& media, bool wait);

}  // namespace kinu::app
