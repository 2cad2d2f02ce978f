// The pictures and sound of the run, made and ended where the stage-ahead renderer is complete.
#include "app/media.hpp"

#include "canvas/stage_ahead.hpp"

namespace kinu::app {

Media::Media() = default;
Media::~Media() = default;

}  // namespace kinu::app
