// Text forms shared by every message of the core: numbers, lengths, ids and frame ranges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kinu::core {

// Shortest decimal text that reads back to the same value, never with an exponent;
// "NaN", "inf" and "-inf" for the non-finite values.
std::string format_number(double value);
// The same rule for a 32-bit float: the shortest text that reads back as that float.
std::string format_number_f32(float value);

// Length in Unicode scalar values; each byte of an invalid sequence counts as one.
std::size_t char_count(std::string_view utf8);

// The first `max_chars` scalar values of a text, never cutting a sequence apart.
std::string_view take_chars(std::string_view utf8, std::size_t max_chars);

// Id texts in messages: one letter and the decimal number (layer 5 is "L5").
enum class IdLetter : char { Layer = 'L', Element = 'E', Symbol = 'S', Asset = 'A', Clip = 'C' };
std::string id_text(IdLetter letter, std::uint64_t id);

// A half-open range [start, end) of 0-based frames as the user reads it: "Frames 3–7".
std::string frames_label(std::uint32_t start, std::uint32_t end);

}  // namespace kinu::core
