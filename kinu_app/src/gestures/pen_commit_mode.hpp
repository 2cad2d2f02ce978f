// How the Pen tool's open path ends, apart from the tool so that the feature outbox can name it.
#pragma once

#include <cstdint>

namespace kinu::app::gestures {

enum class PenCommitMode : std::uint8_t { Open, Closed, Cancel };

}  // namespace kinu::app::gestures
