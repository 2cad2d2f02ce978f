// The checks that command kinds share: names, frame counts and ranges, folder paths, pen samples
// and symbol names.
#include "command_checks.hpp"

#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinu::core {

namespace {

// Code points below U+0020 and U+007F to U+009F; bytes of a broken sequence count as themselves.
bool has_control_character(std::string_view text) {
  // An empty text has no control character. The step at the end of the loop is at least one byte,
  // so the loop ends on any input.
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t len = utf8_sequence_length(text, i);
    if (lead < 0x20 || lead == 0x7F) return true;
    // U+0080 … U+009F are the two-byte sequences C2 80 … C2 9F.
    if (len == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    i += len == 0 ? 1 : len;
  }
  return false;
}

}  // namespace

std::expected<std::string, CoreError> validate_name(std::string_view text, std::string_view what) {
  // Trimming comes first, so a name of only white space counts as empty, and the limit applies to
  // what is stored, not to what was typed.
  const std::string_view name = trim_white_space(text);
  if (name.empty()) return refuse(std::string(what) + " cannot be empty.");
  if (char_count(name) > name_limit_chars || has_control_character(name)) {
    return refuse(std::string(what) + " must be at most " + std::to_string(name_limit_chars) +
                  " characters without control characters.");
  }
  return std::string(name);
}

std::expected<void, CoreError> check_frame_count(std::uint32_t count) {
  // Both limits are allowed: 1 and 100000 pass, 0 and 100001 are refused.
  if (count < 1 || count > frame_count_max) {
    return refuse("Frame count must be between 1 and " + std::to_string(frame_count_max) + ".");
  }
  return {};
}

std::expected<void, CoreError> check_frame_range(std::uint32_t start, std::uint32_t end) {
  // Equal ends count as empty: 5 to 5 is refused, 5 to 6 is the shortest range that starts at 5.
  if (start >= end) return refuse("The frame range is empty.");
  return {};
}

std::optional<std::string_view> next_folder_segment(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    std::size_t slash = text.find('/', pos);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view piece = trim_white_space(text.substr(pos, slash - pos));
    // Without a further slash `pos` lands on the end of the text, so the next call returns
    // nothing. In "a / /b" the calls give "a" with `pos` 3, then "b" with `pos` 6, having skipped
    // the blank piece between.
    pos = slash == text.size() ? slash : slash + 1;
    if (!piece.empty()) return piece;
  }
  return std::nullopt;
}

std::expected<std::string, CoreError> normalise_folder_path(std::string_view text) {
  std::string path;
  std::size_t pos = 0;
  // A text of only slashes and white space gives an empty path, not an error; " Art // Trees /"
  // becomes "Art/Trees".
  while (const auto piece = next_folder_segment(text, pos)) {
    if (char_count(*piece) > folder_piece_max_chars || has_control_character(*piece)) {
      return refuse("Folder names must be at most " + std::to_string(folder_piece_max_chars) +
                    " characters without control characters.");
    }
    if (!path.empty()) path += '/';
    path += *piece;
  }
  return path;
}

std::optional<std::string_view> first_bad_sample(const PenSamples& samples) {
  for (const auto& s : samples) {
    // Samples are taken in order and the first bad one decides the answer; within a sample,
    // position comes before pressure, tilt and time.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return "pen sample position";
    if (!std::isfinite(s.pressure)) return "pen sample pressure";
    if (!std::isfinite(s.tilt_x) || !std::isfinite(s.tilt_y)) return "pen sample tilt";
    if (!std::isfinite(s.t_ms)) return "pen sample time";
  }
  return std::nullopt;
}

bool symbol_name_taken(const SymbolMap& symbols, std::string_view name, SymbolId except) {
  return std::any_of(symbols.begin(), symbols.end(), [&](const auto& entry) {
    // Leaving out `except` lets a symbol keep its own name when it is renamed to the same one.
    return entry.first != except && entry.second->name == name;
  });
}

}  // namespace kinu::core
