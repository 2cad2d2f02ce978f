// The descriptions that the decoders, the output library and the system give, as the ends of
// our own messages, which end without a full stop.
#pragma once

#include <string>
#include <string_view>

namespace kinu::audio {

// The description without the full stops (and spaces) it may end with: "Format not recognised."
// becomes "Format not recognised".
std::string library_text(std::string_view description);

}  // namespace kinu::audio
