// Text forms of colours and frame rates, frame-rate checks, and colour effects.
#include "color.hpp"

#include "text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

namespace kinu::core {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::uint8_t opaque = 255;

void append_hex_pair(std::string& out, std::uint8_t value) {
  out += hex_digits[value >> 4];
  out += hex_digits[value & 0x0f];
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters beyond ASCII that Unicode counts as white space, in UTF-8.
constexpr std::string_view wide_spaces[] = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

// The length of the white-space character at the start (or end) of a text, or 0.
std::size_t space_at(std::string_view text, bool at_end) {
  if (is_space(at_end ? text.back() : text.front())) return 1;
  for (std::string_view space : wide_spaces) {
    if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  return 0;
}

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = space_at(text, false);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    const std::size_t n = space_at(text, true);
    if (n == 0) break;
    text.remove_suffix(n);
  }
  return text;
}

// One channel: two hexadecimal digits, or a plus sign and one digit; -1 for anything else.
int hex_pair(char first, char second) {
  const int low = hex_value(second);
  if (first == '+') return low;
  const int high = hex_value(first);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::string Rgba8::to_text() const {
  std::string out = "#";
  append_hex_pair(out, r);
  append_hex_pair(out, g);
  append_hex_pair(out, b);
  if (a != opaque) append_hex_pair(out, a);
  return out;
}

std::optional<Rgba8> parse_hex_color(std::string_view text) {
  std::string_view digits = trim_unicode_space(text);
  if (digits.starts_with('#')) digits.remove_prefix(1);
  constexpr std::size_t rgb_digits = 6;
  constexpr std::size_t rgba_digits = 8;
  if (digits.size() != rgb_digits && digits.size() != rgba_digits) return std::nullopt;

  std::array<std::uint8_t, 4> channels{0, 0, 0, opaque};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int channel = hex_pair(digits[i], digits[i + 1]);
    if (channel < 0) return std::nullopt;
    channels[i / 2] = static_cast<std::uint8_t>(channel);
  }
  return Rgba8{channels[0], channels[1], channels[2], channels[3]};
}

// Frame rates

namespace {

std::string ratio_text(std::uint32_t num, std::uint32_t den) {
  return std::to_string(num) + "/" + std::to_string(den);
}

std::string invalid_rate(std::string_view typed) {
  return "invalid frame rate '" + std::string(typed) + "'";
}

// Digits only with an optional leading plus sign, not empty, at most 4,294,967,295.
std::optional<std::uint32_t> read_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number with optional sign, fraction and exponent; nothing else.
std::optional<double> read_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::string_view body = text.starts_with('-') ? text.substr(1) : text;
  // from_chars would also take "inf" and "nan"; a number starts with a digit or a point.
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.'))
    return std::nullopt;
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct NamedRate {
  std::string_view name;
  Fps rate;
};

// The usual decimal names of the broadcast rates, read as their exact ratios.
constexpr NamedRate named_rates[] = {
    {"23.976", {24000, 1001}},
    {"23.98", {24000, 1001}},
    {"29.97", {30000, 1001}},
    {"59.94", {60000, 1001}},
};

// A typed decimal rate is read in thousandths of a frame per second.
constexpr double decimal_rate_den = 1000.0;

}  // namespace

std::expected<Fps, std::string> check_fps(std::uint32_t num, std::uint32_t den) {
  if (num == 0 || den == 0) {
    return std::unexpected("invalid frame rate " + ratio_text(num, den) +
                           ": numerator and denominator must be positive");
  }
  const std::uint32_t divisor = std::gcd(num, den);
  const Fps reduced{num / divisor, den / divisor};
  const double value = static_cast<double>(reduced.num) / static_cast<double>(reduced.den);
  if (value > fps_max) {
    return std::unexpected("frame rate " + ratio_text(num, den) +
                           " exceeds the supported maximum of " + format_number(fps_max) + " fps");
  }
  if (value < fps_min) {
    return std::unexpected("frame rate " + ratio_text(num, den) +
                           " is below the supported minimum of " + format_number(fps_min) + " fps");
  }
  return reduced;
}

std::expected<Fps, std::string> parse_fps(std::string_view text) {
  const std::string_view t = trim(text);

  if (const auto slash = t.find('/'); slash != std::string_view::npos) {
    const auto num = read_u32(trim(t.substr(0, slash)));
    const auto den = read_u32(trim(t.substr(slash + 1)));
    if (!num || !den) return std::unexpected(invalid_rate(t));
    return check_fps(*num, *den);
  }
  for (const auto& named : named_rates) {
    if (t == named.name) return named.rate;
  }
  if (const auto whole = read_u32(t)) return check_fps(*whole, 1);

  const auto decimal = read_decimal(t);
  if (!decimal || !std::isfinite(*decimal) || !(*decimal > 0.0))
    return std::unexpected(invalid_rate(t));
  // Clamped before the conversion: a huge typed value must not overflow the integer.
  const double thousandths = std::clamp(std::round(*decimal * decimal_rate_den), 0.0,
                                        double{std::numeric_limits<std::uint32_t>::max()});
  return check_fps(static_cast<std::uint32_t>(thousandths),
                   static_cast<std::uint32_t>(decimal_rate_den));
}

std::string Fps::to_text() const {
  if (den == 1) return std::to_string(num);
  constexpr int shown_decimals = 3;
  std::array<char, 64> buffer{};
  const double value = static_cast<double>(num) / static_cast<double>(den);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, shown_decimals);
  return ratio_text(num, den) + " (" + std::string(buffer.data(), result.ptr) + ")";
}

// Colour effects

Rgba8 apply_color_fx(const ColorFx& fx, Rgba8 color) {
  const bool identity =
      std::all_of(fx.mul.begin(), fx.mul.end(), [](float m) { return m == 1.0f; }) &&
      std::all_of(fx.add.begin(), fx.add.end(), [](float a) { return a == 0.0f; });
  if (identity) return color;

  constexpr float channel_max = 255.0f;
  const std::array<std::uint8_t, 4> in{color.r, color.g, color.b, color.a};
  std::array<std::uint8_t, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    float v = fx.add[i] + fx.mul[i] * (static_cast<float>(in[i]) / channel_max);
    // A NaN lands on 0 rather than reaching the integer conversion.
    v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    out[i] = static_cast<std::uint8_t>(std::round(v * channel_max));
  }
  return Rgba8{out[0], out[1], out[2], out[3]};
}

}  // namespace kinu::core
