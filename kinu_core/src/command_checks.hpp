// The checks that command kinds share on the values they carry: names, frame counts and ranges,
// folder paths, pen samples and symbol names. Each refusal is an Invalid error with its sentence.
#pragma once

#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kinu::core {

// The frames a command may reach: positions below this, lengths up to it.
inline constexpr std::uint64_t frame_extent_max = frame_limit;
inline constexpr std::uint32_t frame_count_max = 100'000;
inline constexpr std::size_t folder_piece_max_chars = 100;

// The name trimmed of white space, or "{what} cannot be empty." / "{what} must be at most 200
// characters without control characters."; `what` is "Layer name", "Document name", …
std::expected<std::string, CoreError> validate_name(std::string_view text, std::string_view what);
std::expected<void, CoreError> check_frame_count(std::uint32_t count);
std::expected<void, CoreError> check_frame_range(std::uint32_t start, std::uint32_t end);
// Pieces between "/" trimmed, empty ones dropped, joined again with "/".
std::expected<std::string, CoreError> normalise_folder_path(std::string_view text);
// The next trimmed, non-empty piece between "/" separators from `pos` on; `pos` moves past it.
std::optional<std::string_view> next_folder_segment(std::string_view text, std::size_t& pos);

// "pen sample position", "pen sample pressure", "pen sample tilt" or "pen sample time".
std::optional<std::string_view> first_bad_sample(const PenSamples& samples);
// Whether a symbol other than `except` has exactly this name.
bool symbol_name_taken(const SymbolMap& symbols, std::string_view name, SymbolId except);

}  // namespace kinu::core
