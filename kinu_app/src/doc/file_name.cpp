// Safe file names from document names.
#include "doc/file_name.hpp"

#include "text.hpp"

namespace kinu::app {

std::string sanitize_file_name(std::string_view name) {
  constexpr std::string_view forbidden = "\\/:*?\"<>|";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += (c < 0x20 || c == 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos) ? '_' : name[i];
      ++i;
      continue;
    }
    const std::size_t n = core::utf8_sequence_length(name, i);
    // U+0080–U+009F are the two-byte sequences C2 80 to C2 9F.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      out += '_';
    } else {
      out.append(name.substr(i, n == 0 ? 1 : n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

}  // namespace kinu::app
