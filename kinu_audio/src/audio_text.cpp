// Library descriptions as the ends of our messages.
#include "audio_text.hpp"

namespace kinu::audio {

std::string library_text(std::string_view description) {
  while (!description.empty() && (description.back() == '.' || description.back() == ' '))
    description.remove_suffix(1);
  return std::string(description);
}

}  // namespace kinu::audio
