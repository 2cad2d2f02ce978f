// Text forms shared by every message of the core: numbers, lengths, ids and frame ranges.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace kinu::core {

// Shortest decimal text that reads back to the same value, never with an exponent;
// "NaN", "inf" and "-inf" for the non-finite values.
std::string format_number(double value);
// The same rule for a 32-bit float: the shortest text that reads back as that float.
std::string format_number_f32(float value);

// How the shortest digits of a float are laid out. E is the decimal exponent of the first
// significant digit (the value is d.ddd x 10^E): plain digits when E lies in
// [min_plain_exponent, max_plain_exponent], otherwise "1e+16" / "2.5e-7" form.
struct FloatLayout {
  int min_plain_exponent = INT_MIN;
  int max_plain_exponent = INT_MAX;
  bool exponent_plus = true;     // "1e+16" rather than "1e16"
  bool whole_point_zero = true;  // plain whole numbers end in ".0"
};
// JSON files and snapshots: f64 plain for -5 <= E <= 15, f32 for -6 <= E <= 12.
inline constexpr FloatLayout json_f64_layout{-5, 15, true, true};
inline constexpr FloatLayout json_f32_layout{-6, 12, true, true};
// Generic value trees printed for reports and logs: plain for -5 <= E <= 15, "1e16".
inline constexpr FloatLayout value_tree_layout{-5, 15, false, true};

// Appends the shortest digits that read back as `value` at its own width, a minus sign
// first when the sign bit is set (-0.0). The value must be finite.
void append_float(std::string& out, double value, FloatLayout layout);
void append_float(std::string& out, float value, FloatLayout layout);

// Length of the well-formed UTF-8 sequence that starts at byte `i` (1 to 4), or 0 when the
// bytes there are not one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view utf8, std::size_t i);
// Whether every byte belongs to a well-formed UTF-8 sequence.
bool valid_utf8(std::string_view utf8);
// The text with each byte of an invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// UTF-16 code units (cut by the caller at the first zero unit) as UTF-8, with each
// unpaired surrogate replaced by U+FFFD.
std::string wide_to_string_lossy(std::u16string_view units);

// Appends one Unicode scalar value as its UTF-8 bytes.
void append_utf8(std::string& out, char32_t ch);

// Length in Unicode scalar values; each byte of an invalid sequence counts as one.
std::size_t char_count(std::string_view utf8);

// The first `max_chars` scalar values of a text, never cutting a sequence apart.
std::string_view take_chars(std::string_view utf8, std::size_t max_chars);

// Byte length of the Unicode White_Space character that begins or ends a text, or 0.
std::size_t leading_white_space_bytes(std::string_view utf8);
std::size_t trailing_white_space_bytes(std::string_view utf8);
// The text without Unicode White_Space at its end, however many characters of it there are.
std::string_view trim_trailing_white_space(std::string_view utf8);
// The text without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view utf8);

// An ASCII letter A–Z made lower case; every other byte kept.
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Each byte of the text through `ascii_lower`.
std::string ascii_lower(std::string_view text);

// A name as messages show it: between single quotes.
std::string single_quoted(std::string_view name);

// Id texts in messages: one letter and the decimal number (layer 5 is "L5").
enum class IdLetter : char { Layer = 'L', Element = 'E', Symbol = 'S', Asset = 'A', Clip = 'C' };
std::string id_text(IdLetter letter, std::uint64_t id);

// A half-open range [start, end) of 0-based frames as the user reads it: "Frames 3–7".
std::string frames_label(std::uint32_t start, std::uint32_t end);

}  // namespace kinu::core
