/*
 * Turns numbers, ids and frame ranges into message text, and measures, checks, repairs and trims
 * UTF-8. Float text is made in two steps: decompose takes the shortest digits and the decimal
 * exponent from std::to_chars, and lay_out places the point or exponent as a FloatLayout asks. On
 * the UTF-8 side utf8_sequence_length is the one decoder; counting, cutting, validating and
 * repairing step through a text by its result and differ in what they do when it is 0. No function
 * keeps state between calls.
 */
#include "text.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kinu::core {
namespace {

// The shortest round-trip digits of a finite value and the decimal exponent of the first.
struct Decimal {
  bool negative = false;
  // Shortest round-trip output of a double needs at most 17 digits, so 32 places are enough.
  std::array<char, 32> digits{};
  int count = 0;
  // 1234.5 is held as digits 12345, count 5 and exponent 3.
  int exponent = 0;
};

// The value must be finite: the parse below looks for an 'e', which the texts of inf and nan lack.
// Keeping the template type matters, because 0.1f widened to double would need many more digits
// than the single 1 it gets as a float.
template <typename Float>
Decimal decompose(Float value) {
  // Scientific form of to_chars is "[-]d[.ddd]e(+|-)xx" with the shortest digits.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const char* p = buffer.data();
  const char* end = result.ptr;
  Decimal d;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[static_cast<std::size_t>(d.count++)] = *p;
  }
  ++p;  // 'e'
  // The scientific form has a sign after the 'e' even when the exponent is positive, so one
  // character is skipped either way.
  const bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  d.exponent = negative_exponent ? -exponent : exponent;
  return d;
}

void lay_out(std::string& out, const Decimal& d, FloatLayout layout) {
  const char* digits = d.digits.data();
  const auto count = static_cast<std::size_t>(d.count);
  const int e = d.exponent;
  if (d.negative) out += '-';
  if (e >= layout.min_plain_exponent && e <= layout.max_plain_exponent) {
    if (e < 0) {
      out += "0.";
      // Digits 25 with e = -3 get two zeros after the point: 0.0025.
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(digits, count);
    } else if (count > static_cast<std::size_t>(e) + 1) {
      // Digits 12345 with e = 1 are split after two digits: 12.345.
      const auto whole = static_cast<std::size_t>(e) + 1;
      out.append(digits, whole);
      out += '.';
      out.append(digits + whole, count - whole);
    } else {
      out.append(digits, count);
      // Digits 12 with e = 4 are filled up with three zeros to 12000. Zero itself has one digit
      // and e = 0, so it gets no filling.
      out.append(static_cast<std::size_t>(e) + 1 - count, '0');
      if (layout.whole_point_zero) out += ".0";
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits + 1, count - 1);
  }
  out += 'e';
  if (e < 0) {
    out += '-';
  } else if (layout.exponent_plus) {
    out += '+';
  }
  // The exponent is written again here without padding, so 1e-7 does not become the "1e-07" of
  // to_chars.
  std::array<char, 8> exponent{};
  const auto written =
      std::to_chars(exponent.data(), exponent.data() + exponent.size(), e < 0 ? -e : e);
  out.append(exponent.data(), written.ptr);
}

template <typename Float>
std::string format_any(Float value) {
  // The non-finite values must leave before decompose, which cannot parse them. The layout then
  // allows plain digits for every int exponent, so 1e20 comes out as a 1 and twenty zeros.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  lay_out(out, decompose(value), FloatLayout{INT_MIN, INT_MAX, true, false});
  return out;
}

}  // namespace

std::string format_number(double value) { return format_any(value); }
std::string format_number_f32(float value) { return format_any(value); }

void append_float(std::string& out, double value, FloatLayout layout) {
  lay_out(out, decompose(value), layout);
}
void append_float(std::string& out, float value, FloatLayout layout) {
  lay_out(out, decompose(value), layout);
}

// Index i must lie inside the text, since the lead byte is read before any length check.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    // Each length carries the smallest value that needs it; the last check uses it to refuse
    // overlong forms.
    len = 2;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    min = 0x10000;
  } else
    return 0;
  if (i + len > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  std::uint32_t cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The bytes C0 80 decode to 0, which is below the two-byte minimum of 0x80, and are refused
  // here.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string wide_to_string_lossy(std::u16string_view units) {
  constexpr char32_t replacement = 0xFFFD;
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is consumed
      // by the extra step of i.
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, replacement);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

// The size of the value alone picks the byte count, so callers must pass a scalar value;
// wide_to_string_lossy filters out lone surrogates first.
void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::size_t char_count(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++count) {
    const std::size_t len = utf8_sequence_length(utf8, i);
    // An invalid byte advances by one, which also guarantees that the loop ends.
    i += len == 0 ? 1 : len;
  }
  return count;
}

// Steps exactly as char_count does, so a text with no more than max_chars characters comes back
// whole. The result is a view into the caller's bytes.
std::string_view take_chars(std::string_view utf8, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t taken = 0; i < utf8.size() && taken < max_chars; ++taken) {
    const std::size_t len = utf8_sequence_length(utf8, i);
    i += len == 0 ? 1 : len;
  }
  return utf8.substr(0, i);
}

namespace {

// The UTF-8 forms of the Unicode White_Space characters beyond ASCII.
constexpr std::string_view wide_white_space[] = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

bool ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::size_t leading_white_space_bytes(std::string_view utf8) {
  if (utf8.empty()) return 0;
  if (ascii_white_space(utf8.front())) return 1;
  for (std::string_view space : wide_white_space) {
    if (utf8.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_white_space_bytes(std::string_view utf8) {
  if (utf8.empty()) return 0;
  if (ascii_white_space(utf8.back())) return 1;
  // A match at the end cannot start in the middle of a character of valid UTF-8, because each
  // entry begins with a lead byte.
  for (std::string_view space : wide_white_space) {
    if (utf8.ends_with(space)) return space.size();
  }
  return 0;
}

std::string_view trim_trailing_white_space(std::string_view utf8) {
  while (const std::size_t n = trailing_white_space_bytes(utf8)) utf8.remove_suffix(n);
  return utf8;
}

std::string_view trim_white_space(std::string_view utf8) {
  while (const std::size_t n = leading_white_space_bytes(utf8)) utf8.remove_prefix(n);
  return trim_trailing_white_space(utf8);
}

std::string single_quoted(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text += '\'';
  text += name;
  text += '\'';
  return text;
}

std::string id_text(IdLetter letter, std::uint64_t id) {
  return static_cast<char>(letter) + std::to_string(id);
}

// The exclusive 0-based end equals the inclusive 1-based last frame, so only the start gets + 1.
// It is widened first so that the largest 32-bit start does not wrap to 0.
std::string frames_label(std::uint32_t start, std::uint32_t end) {
  return "Frames " + std::to_string(static_cast<std::uint64_t>(start) + 1) + "\u2013" +
         std::to_string(end);
}

bool valid_utf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = utf8_sequence_length(utf8, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) {
      // One mark per byte: a three-byte sequence cut after its second byte becomes two marks.
      out += "\uFFFD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace kinu::core
