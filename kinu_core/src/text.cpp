#include "text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kinu::core {
namespace {

// Turns to_chars' shortest form ("1.5e-07", "1e+21") into plain positional digits.
std::string expand_exponent(std::string_view shortest) {
  const auto e = shortest.find('e');
  if (e == std::string_view::npos) return std::string(shortest);

  std::string_view mantissa = shortest.substr(0, e);
  const int exponent = std::atoi(std::string(shortest.substr(e + 1)).c_str());
  bool negative = false;
  if (!mantissa.empty() && mantissa.front() == '-') {
    negative = true;
    mantissa.remove_prefix(1);
  }
  std::string digits;
  int point = 0;  // digits before the decimal point in `digits`
  for (char c : mantissa) {
    if (c == '.') {
      point = static_cast<int>(digits.size());
    } else {
      digits.push_back(c);
    }
  }
  if (mantissa.find('.') == std::string_view::npos) point = static_cast<int>(digits.size());
  point += exponent;

  std::string out = negative ? "-" : "";
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= static_cast<int>(digits.size())) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

template <typename Float>
std::string format_any(Float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return expand_exponent(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not a valid one.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t len = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) { len = 2; min = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { len = 3; min = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { len = 4; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  std::uint32_t cp = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string format_number(double value) { return format_any(value); }
std::string format_number_f32(float value) { return format_any(value); }

std::size_t char_count(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++count) {
    const std::size_t len = sequence_length(utf8, i);
    i += len == 0 ? 1 : len;
  }
  return count;
}

std::string_view take_chars(std::string_view utf8, std::size_t max_chars) {
  std::size_t i = 0;
  for (std::size_t taken = 0; i < utf8.size() && taken < max_chars; ++taken) {
    const std::size_t len = sequence_length(utf8, i);
    i += len == 0 ? 1 : len;
  }
  return utf8.substr(0, i);
}

std::string id_text(IdLetter letter, std::uint64_t id) {
  return static_cast<char>(letter) + std::to_string(id);
}

std::string frames_label(std::uint32_t start, std::uint32_t end) {
  return "Frames " + std::to_string(static_cast<std::uint64_t>(start) + 1) + "\u2013" + std::to_string(end);
}

}  // namespace kinu::core
