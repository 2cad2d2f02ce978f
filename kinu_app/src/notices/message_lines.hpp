// A message's lines, for showing it on one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::notices {

// The message split at "\n" (a "\r" before it dropped), each line trimmed of white space, empty
// lines left out; joined with single spaces the message reads on one line.
std::vector<std::string> message_single_line(std::string_view text);

}  // namespace kinu::app::notices
