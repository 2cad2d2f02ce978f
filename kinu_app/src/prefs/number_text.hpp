// The text of the numeric drag fields: a typed number is normalised and compared with the field's
// own display text, so that a value the user did not change keeps every digit it had.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kinu::app {

// The text without its Unicode White_Space characters, each minus sign U+2212 as "-".
std::string normalise_number_text(std::string_view text);

// Two decimals, then trailing zeros and a trailing point dropped; "-0" becomes "0"; "inf",
// "-inf" and "NaN" for the values that are not finite.
std::string format_decimal_trimmed(double value);

// The value to store for what the user typed into a field showing `current`: `current` itself
// when the normalised text is its display text, else the decimal number the text reads as. None
// for a text that is not a number, and for one that reads as NaN or an infinity ("nan", "inf",
// "1e999"): the field keeps its value.
std::optional<double> decimal_text_equals(double current, std::string_view text);

}  // namespace kinu::app
