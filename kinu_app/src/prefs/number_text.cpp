// Numeric field text.
#include "prefs/number_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kinu::app {

namespace {

constexpr char32_t minus_sign = 0x2212;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits with an optional point (at least one digit), an optional exponent.
bool decimal_syntax(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

// Exponents beyond this cannot change whether a number overflows.
constexpr long exponent_cap = 1'000'000;

// Whether a decimal text out of the 64-bit range is too large rather than too small: its first
// non-zero digit stands left of the point once the exponent is applied.
bool overflows(std::string_view s) {
  std::size_t i = s.front() == '-' ? 1 : 0;
  long integer_digits = 0, leading_zeros = 0;
  bool found = false, after_point = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      after_point = true;
      continue;
    }
    if (!found && s[i] == '0') ++leading_zeros;
    if (s[i] != '0') found = true;
    if (!after_point) ++integer_digits;
  }
  if (!found) return false;
  long exponent = 0;
  bool negative = false;
  if (i < s.size()) {
    ++i;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), exponent_cap);
  }
  return integer_digits - leading_zeros + (negative ? -exponent : exponent) > 0;
}

}  // namespace

std::string normalise_number_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) continue;
    if (c == static_cast<UChar32>(minus_sign)) {
      out += '-';
      continue;
    }
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string format_decimal_trimmed(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  const int n = std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text(buffer, static_cast<std::size_t>(n));
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    while (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::optional<double> decimal_text_equals(double current, std::string_view text) {
  const std::string typed = normalise_number_text(text);
  if (typed == format_decimal_trimmed(current)) return current;
  // The words inf, infinity and nan read as numbers that no field can hold: not a number here.
  if (!decimal_syntax(typed)) return std::nullopt;
  std::string_view digits = typed;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (overflows(digits)) return std::nullopt;
    return digits.front() == '-' ? -0.0 : 0.0;
  }
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace kinu::app
