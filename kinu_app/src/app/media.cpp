// The pictures and sound of the run, made and ended where the stage-ahead renderer and the
// sound cache are complete.
#include "app/media.hpp"

#include "audio_cache.hpp"
#include "canvas/stage_ahead.hpp"

namespace kinu::app {

Media::Media() = default;
Media::~Media() = default;

}  // namespace kinu::app
