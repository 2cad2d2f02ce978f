// The numeric fields' text rule.
#include "prefs/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "text.hpp"

namespace kinu::app::prefs {
namespace {

constexpr std::string_view unicode_minus = "\u2212";

// Only the text is lowered, so the word must be passed in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (core::ascii_lower(text[i]) != word[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the digits of a number that does not fit a double put it: true when it is too
// large, false when it is too small (both only ever asked after the reader refused it).
bool overflows(std::string_view mantissa, long long exponent) {
  // The decimal exponent of the first significant digit.
  long long first = 0;
  // Without a point, find gives npos and the whole part is the entire mantissa.
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  const auto lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    // Leading zeros don't count: "0123" has its first significant digit at exponent 2.
    first = static_cast<long long>(whole.size() - lead) - 1;
  } else {
    const auto nz = fraction.find_first_not_of('0');
    // Zeros after the point push the digit down: ".001" gives -3.
    first = nz == std::string_view::npos ? 0 : -static_cast<long long>(nz) - 1;
  }
  // "1e400" gives 0 + 400, too large; "0.001e-400" gives -3 - 400, too small.
  return first + exponent > 0;
}

}  // namespace

std::string format_decimal_trimmed(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // %.2f rounds the exact binary value, which is the rule.
  char buf[400];
  // The largest double has 309 digits before the point, so with sign, point, decimals and
  // terminator it fits the 400 bytes.
  std::snprintf(buf, sizeof buf, "%.2f", value);
  std::string text = buf;
  // The point stops the trimming: "100.00" loses its decimals and then the point, leaving "100",
  // while "2.50" becomes "2.5".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // Small negatives end up here: -0.001 prints as "-0.00" and is trimmed to "-0".
  if (text == "-0") return "0";
  return text;
}

std::string settings_text_collect(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each branch advances by the bytes it consumed, since white space and the Unicode minus can
  // take several. Inner spaces go too, so "1 234" becomes "1234".
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = core::leading_white_space_bytes(text.substr(i))) {
      i += space;
    } else if (text.substr(i, unicode_minus.size()) == unicode_minus) {
      out += '-';
      i += unicode_minus.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::optional<double> parse_decimal(std::string_view text, NonFinite non_finite) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    // The sign is taken off first because from_chars accepts no leading plus; a second sign then
    // fails the digit check below.
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const bool allowed = non_finite == NonFinite::Allowed;
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
    if (!allowed) return std::nullopt;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(rest, "nan")) {
    if (!allowed) return std::nullopt;
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  }

  // The grammar first: the reader below would also take forms the rule does not.
  std::size_t i = 0;
  // Digits on both sides of the point share one count, so "5." and ".5" pass but "." doesn't.
  std::size_t digits = 0;
  while (i < rest.size() && is_digit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && is_digit(rest[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::string_view mantissa = rest.substr(0, i);
  long long exponent = 0;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) exp_negative = rest[i++] == '-';
    const std::size_t exp_start = i;
    // Digits past any real exponent only saturate it.
    constexpr long long exponent_cap = 1'000'000;
    while (i < rest.size() && is_digit(rest[i])) {
      // The cap keeps the sum from overflowing on a long run of digits; this exponent serves only
      // to tell too large from too small.
      exponent = std::min(exponent * 10 + (rest[i] - '0'), exponent_cap);
      ++i;
    }
    if (i == exp_start) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  // Anything left over refuses the whole text, so "12px" isn't read as 12.
  if (i != rest.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // from_chars leaves the value unset for both overflow and underflow, so the mantissa and
  // exponent decide: infinity or a refusal for the first, zero for the second.
  if (ec == std::errc::result_out_of_range) {
    if (overflows(mantissa, exponent)) {
      if (!allowed) return std::nullopt;
      value = std::numeric_limits<double>::infinity();
    } else {
      value = 0;
    }
  } else if (ec != std::errc() || end != rest.data() + rest.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<double> decimal_text_equals(double current, std::string_view typed,
                                          NonFinite non_finite) {
  const std::string text = settings_text_collect(typed);
  // A stored 0.123456 shows as "0.12", and typing that back returns 0.123456. "0.120" differs as
  // text and is parsed to 0.12. A stored NaN or infinity also survives here, even where non-finite
  // input is refused.
  if (text == format_decimal_trimmed(current)) return current;
  return parse_decimal(text, non_finite);
}

}  // namespace kinu::app::prefs
