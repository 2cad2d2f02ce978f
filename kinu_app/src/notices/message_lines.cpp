// A message's lines.
#include "notices/message_lines.hpp"

#include "text.hpp"

namespace kinu::app::notices {

// Narrows a view of the text from the front, one line at a time, and copies only the pieces it
// keeps, so "a\r\n \n b" gives "a" and "b" and blank input gives an empty list.
std::vector<std::string> message_single_line(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = core::trim_white_space(line);
    if (!line.empty()) lines.emplace_back(line);
    // Without this stop, end + 1 would wrap to 0 after the last line and the loop would never
    // advance.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace kinu::app::notices
