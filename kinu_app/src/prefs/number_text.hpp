// The text rule of the numeric fields: the short display text of a number, the
// normalising of typed text, and the reading of typed text that keeps a value the
// user did not change exactly as stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinu::app::prefs {

// Two decimals, then trailing zeros and a trailing point removed; "-0" becomes "0".
// Non-finite values give "inf", "-inf" and "NaN".
std::string format_decimal_trimmed(double value);

// The text without any Unicode White_Space character, with the minus sign U+2212
// turned into the hyphen-minus.
std::string settings_text_collect(std::string_view text);

// Whether a field can hold infinities and not-a-number. Fields that cannot (all of
// them so far) read "inf", "infinity" and "nan", and numbers too large for a double,
// as not a number.
enum class NonFinite : std::uint8_t { Refused, Allowed };

// A decimal number: an optional sign, digits with an optional decimal point (one digit
// at least), an optional exponent (e or E, an optional sign, digits); and, where allowed,
// the words inf, infinity and nan in any letter case. None for any other text.
std::optional<double> parse_decimal(std::string_view text,
                                    NonFinite non_finite = NonFinite::Refused);

// What a field holding `current` stores for the typed text: `current` itself, bit for bit,
// when the normalised text equals its display text; else the normalised text read as a
// decimal number; none (the field keeps its value) when it is not a number.
std::optional<double> decimal_text_equals(double current, std::string_view typed,
                                          NonFinite non_finite = NonFinite::Refused);

}  // namespace kinu::app::prefs
