// Parsing of SVG numbers, lengths, colours, transforms and path data.
//
// Sections:
//   numbers and lengths
//   colours (with the table of named colours)
//   transforms and view boxes
//   path data and arcs
#include "svg/import/values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>

#include "text.hpp"

namespace kinu::io {

namespace {

// Compares ASCII letters without regard to case and everything else byte for byte. Unit names and
// colour functions go through it, while transform names and alignments are matched exactly.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (core::ascii_lower(a[i]) != core::ascii_lower(b[i])) return false;
  }
  return true;
}

// The result is a view into the same characters as `s`, so it lives no longer than they do; text
// made up of spaces alone comes back empty.
std::string_view trim_space(std::string_view s) {
  while (!s.empty() && is_svg_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_svg_space(s.back())) s.remove_suffix(1);
  return s;
}

// A plain range test takes any char value and no locale, unlike std::isdigit, which is undefined
// for negative chars.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Numbers and lengths

bool is_svg_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void SvgCursor::skip_space() {
  while (!at_end() && is_svg_space(peek())) ++pos;
}

// Takes at most one comma with space on either side. In "1,,2" the second comma stays in place,
// and the next number() fails on it.
void SvgCursor::skip_separator() {
  skip_space();
  if (!at_end() && peek() == ',') {
    ++pos;
    skip_space();
  }
}

// Finds the extent of the number by hand and only then converts it, because std::from_chars takes
// no leading plus. On failure `pos` is back where it was, so the caller can try something else; on
// success it is just past the last character used. No space is skipped here. A second point or a
// sign ends the number, so "1.5.5-2" gives 1.5, .5 and -2 in three calls.
std::optional<double> SvgCursor::number() {
  const std::size_t start = pos;
  std::size_t i = pos;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits_start = i;
  std::size_t int_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && is_digit(text[j])) ++j, ++frac_digits;
    // Digits on one side of the point are enough, so "5." and ".5" both pass; a lone point is left
    // unread and fails below.
    if (int_digits > 0 || frac_digits > 0) i = j;
  }
  if (int_digits == 0 && frac_digits == 0) {
    pos = start;
    return std::nullopt;
  }
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is looked at through `j` and accepted only when a digit follows. In "2em" the e
    // is therefore left for the unit, and the number is 2.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    } else {
      // A sign read from something like "1e-x" belongs to no exponent and must not influence the
      // range handling below.
      negative_exponent = false;
    }
  }
  double value = 0.0;
  const char* first = text.data() + digits_start;
  const char* last = text.data() + i;
  const auto [end, ec] = std::from_chars(first, last, value);
  // from_chars leaves `value` untouched when the result does not fit a double, so the exponent's
  // sign decides: 1e-999 becomes 0 and 1e999 becomes infinity. Callers therefore have to expect
  // infinite values.
  if (ec == std::errc::result_out_of_range) {
    value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc() || end != last) {
    pos = start;
    return std::nullopt;
  }
  pos = i;
  // The sign was skipped before the conversion and is put back here, for zero and infinity as
  // well.
  return negative ? -value : value;
}

// Reads exactly one character, since arc flags may be written without separators: in "0110" two
// calls give false and true, and number() then reads 10.
std::optional<bool> SvgCursor::flag() {
  if (at_end() || (peek() != '0' && peek() != '1')) return std::nullopt;
  return text[pos++] == '1';
}

// The whole text has to be one number with nothing but space around it, so "12px" is refused.
std::optional<double> parse_svg_number(std::string_view text) {
  SvgCursor c{text};
  c.skip_space();
  const auto v = c.number();
  c.skip_space();
  if (!v || !c.at_end()) return std::nullopt;
  return v;
}

// Empty text gives an empty list, not a failure, so callers that need a certain count must check
// the size. A trailing comma is accepted, a leading one is not.
std::optional<std::vector<double>> parse_number_list(std::string_view text) {
  SvgCursor c{text};
  std::vector<double> out;
  c.skip_space();
  while (!c.at_end()) {
    const auto v = c.number();
    if (!v) return std::nullopt;
    out.push_back(*v);
    c.skip_separator();
  }
  return out;
}

// Reads a length at the cursor and leaves what follows it to the caller. When the unit is unknown
// the result is empty, but the cursor has already moved past the number and stands at the unit.
std::optional<SvgLength> read_svg_length(SvgCursor& cursor) {
  const auto v = cursor.number();
  if (!v) return std::nullopt;
  SvgLength out{*v, SvgLength::Unit::None};
  if (!cursor.at_end() && cursor.peek() == '%') {
    ++cursor.pos;
    out.unit = SvgLength::Unit::Percent;
    return out;
  }
  // The whole run of letters is taken as the unit before it is compared, so "5pxx" is refused and
  // not read as 5px with a rest.
  std::size_t end = cursor.pos;
  while (end < cursor.text.size() && ((cursor.text[end] >= 'a' && cursor.text[end] <= 'z') ||
                                      (cursor.text[end] >= 'A' && cursor.text[end] <= 'Z'))) {
    ++end;
  }
  const std::string_view unit = cursor.text.substr(cursor.pos, end - cursor.pos);
  if (unit.empty()) return out;
  struct Named {
    std::string_view name;
    SvgLength::Unit unit;
  };
  static constexpr Named units[] = {
      {"px", SvgLength::Unit::Px}, {"in", SvgLength::Unit::In}, {"cm", SvgLength::Unit::Cm},
      {"mm", SvgLength::Unit::Mm}, {"pt", SvgLength::Unit::Pt}, {"pc", SvgLength::Unit::Pc},
      {"em", SvgLength::Unit::Em}, {"ex", SvgLength::Unit::Ex},
  };
  for (const Named& n : units) {
    if (equals_ignoring_case(unit, n.name)) {
      out.unit = n.unit;
      cursor.pos = end;
      return out;
    }
  }
  return std::nullopt;
}

std::optional<SvgLength> parse_svg_length(std::string_view text) {
  SvgCursor c{text};
  c.skip_space();
  const auto length = read_svg_length(c);
  c.skip_space();
  if (!length || !c.at_end()) return std::nullopt;
  return length;
}

// Absolute units go through inches: at 96 dpi, 72pt is 72 * 96 / 72 = 96 and 25.4mm is 96 as well.
// An ex counts as half an em. Percentages measure `percent_of`, so 50% of 200 is 100, and the
// caller has to choose the width, height or other extent that suits the property.
double resolve_length(const SvgLength& length, const SvgLengthBasis& basis) {
  const double v = length.value;
  switch (length.unit) {
    case SvgLength::Unit::None:
    case SvgLength::Unit::Px: return v;
    case SvgLength::Unit::In: return v * basis.dpi;
    case SvgLength::Unit::Cm: return v * basis.dpi / 2.54;
    case SvgLength::Unit::Mm: return v * basis.dpi / 25.4;
    case SvgLength::Unit::Pt: return v * basis.dpi / 72.0;
    case SvgLength::Unit::Pc: return v * basis.dpi / 6.0;
    case SvgLength::Unit::Em: return v * basis.font_size;
    case SvgLength::Unit::Ex: return v * basis.font_size / 2.0;
    case SvgLength::Unit::Percent: return v / 100.0 * basis.percent_of;
  }
  return v;
}

// Colours

namespace {

// One keyword with its colour packed as 0xRRGGBB, which parse_css_color takes apart by shifts.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// The CSS colour keywords, sorted by name for the binary search.
constexpr NamedColor named_colors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// A name added out of order would make the binary search miss entries without any sign of it, so
// the order is checked when compiling.
static_assert(std::is_sorted(std::begin(named_colors), std::end(named_colors),
                             [](const NamedColor& a, const NamedColor& b) {
                               return a.name < b.name;
                             }),
              "the colour names are looked up by binary search");

// Gives 0 to 15, or -1 for a character that is no hex digit; parse_hex relies on the -1 to check
// all digits before it combines them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = core::ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Clamps before rounding, so infinity becomes 255 and lround only sees values inside the byte
// range. Halves round up: 127.5 gives 128.
std::uint8_t channel_byte(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::lround(v));
}

// Clamps to 0 … 1. The negated comparison sends NaN to 0, which v <= 0.0 would let through.
float unit_fraction(double v) {
  if (!(v > 0.0)) return 0.0f;
  return v >= 1.0 ? 1.0f : static_cast<float>(v);
}

// Takes the digits after the '#'. Their count selects the form: 3 or 6 for an opaque colour, 4 or
// 8 with alpha last.
std::optional<CssColor> parse_hex(std::string_view digits) {
  for (char c : digits) {
    if (hex_value(c) < 0) return std::nullopt;
  }
  const auto pair = [&](std::size_t i) {
    return static_cast<std::uint8_t>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1]));
  };
  const auto single = [&](std::size_t i) {
    // Multiplying by 17 repeats the digit, as the short form means it: 8 becomes 8 * 17 = 136,
    // which is 0x88, and f becomes 255.
    return static_cast<std::uint8_t>(hex_value(digits[i]) * 17);
  };
  switch (digits.size()) {
    case 3: return CssColor{single(0), single(1), single(2), 1.0f};
    case 4: return CssColor{single(0), single(1), single(2), single(3) / 255.0f};
    case 6: return CssColor{pair(0), pair(2), pair(4), 1.0f};
    case 8: return CssColor{pair(0), pair(2), pair(4), pair(6) / 255.0f};
    default: return std::nullopt;
  }
}

// A number or a percentage inside a colour function.
struct Component {
  double value = 0.0;
  // Kept beside the number because its meaning depends on the place: 50% is 127.5 as an rgb
  // channel but 0.5 as alpha.
  bool percent = false;
};

// Splits the text between the parentheses into numbers, whether separated by commas, spaces or a
// slash, so "1, 2, 3, 0.5" and "1 2 3 / 50%" both give four components. It does not check their
// count or range; parse_css_color does.
std::optional<std::vector<Component>> function_components(std::string_view body) {
  SvgCursor c{body};
  std::vector<Component> out;
  c.skip_space();
  while (!c.at_end()) {
    // The space before a slash has already gone with the previous separator. A slash needs a
    // component before it and a number after it, or the whole list fails.
    if (c.peek() == '/' && !out.empty()) {
      ++c.pos;
      c.skip_space();
    }
    const auto v = c.number();
    if (!v) return std::nullopt;
    Component comp{*v, false};
    if (!c.at_end() && c.peek() == '%') {
      comp.percent = true;
      ++c.pos;
    } else {
      // Angle units of a hue are degrees only.
      if (body.substr(c.pos).starts_with("deg")) c.pos += 3;
    }
    out.push_back(comp);
    c.skip_separator();
  }
  return out;
}

// One channel of an HSL colour: `p` is the lowest and `q` the highest channel value, and `t` is
// the hue in turns, shifted by a third for red and blue. The channel rises from p to q over the
// first sixth of the turn, stays at q until a half, falls back until two thirds and rests at p.
double hue_to_rgb(double p, double q, double t) {
  // The shift by a third moves `t` at most one turn out of range, so a single correction is
  // enough.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// Alpha is the fourth component, as a fraction or a percentage; without one the colour is opaque.
// Callers have made sure that there are three or four parts.
float alpha_of(const std::vector<Component>& parts) {
  if (parts.size() < 4) return 1.0f;
  return unit_fraction(parts[3].percent ? parts[3].value / 100.0 : parts[3].value);
}

}  // namespace

// Tries the forms in turn: '#' digits, a function with parentheses, then keywords. An empty result
// means no colour was recognised; currentColor and none are not known here and give an empty
// result too.
std::optional<CssColor> parse_css_color(std::string_view text) {
  text = trim_space(text);
  // An ICC colour may follow the colour it stands beside; the plain colour is used.
  if (const std::size_t icc = text.find("icc-color("); icc != std::string_view::npos && icc > 0) {
    text = trim_space(text.substr(0, icc));
  }
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parse_hex(text.substr(1));
  const std::size_t paren = text.find('(');
  if (paren != std::string_view::npos) {
    // With the closing parenthesis last, the text is at least two characters longer than `paren`,
    // so the length passed to substr below cannot wrap around.
    if (text.back() != ')') return std::nullopt;
    const std::string_view fn = trim_space(text.substr(0, paren));
    const auto parts = function_components(text.substr(paren + 1, text.size() - paren - 2));
    if (!parts || (parts->size() != 3 && parts->size() != 4)) return std::nullopt;
    const std::vector<Component>& p = *parts;
    if (equals_ignoring_case(fn, "rgb") || equals_ignoring_case(fn, "rgba")) {
      const auto channel = [](const Component& c) {
        // Percentages scale to 255 before clamping, so 100% is 255 and 50% is 127.5, rounded to
        // 128. The two kinds may be mixed in one colour.
        return channel_byte(c.percent ? c.value * 255.0 / 100.0 : c.value);
      };
      return CssColor{channel(p[0]), channel(p[1]), channel(p[2]), alpha_of(p)};
    }
    if (equals_ignoring_case(fn, "hsl") || equals_ignoring_case(fn, "hsla")) {
      // An overlong number can arrive as infinity, and fmod of infinity is NaN, which would spoil
      // every channel.
      if (p[0].percent || !std::isfinite(p[0].value)) return std::nullopt;
      // Wraps the hue into one turn. fmod keeps the sign, hence the added 360 and the second fmod:
      // -30 becomes 330, and 390 becomes 30.
      const double h = std::fmod(std::fmod(p[0].value, 360.0) + 360.0, 360.0) / 360.0;
      // Saturation and lightness are read as percentages with or without the sign, so "50" and
      // "50%" mean the same.
      const double s = std::clamp(p[1].value / 100.0, 0.0, 1.0);
      const double l = std::clamp(p[2].value / 100.0, 0.0, 1.0);
      // `q` and `pp` are the highest and lowest channel values. For hsl(120, 100%, 50%) q is 0.5 +
      // 1 - 0.5 = 1 and pp is 0, which gives pure green.
      const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
      const double pp = 2 * l - q;
      return CssColor{channel_byte(hue_to_rgb(pp, q, h + 1.0 / 3) * 255.0),
                      channel_byte(hue_to_rgb(pp, q, h) * 255.0),
                      channel_byte(hue_to_rgb(pp, q, h - 1.0 / 3) * 255.0), alpha_of(p)};
    }
    return std::nullopt;
  }
  if (equals_ignoring_case(text, "transparent")) return CssColor{0, 0, 0, 0.0f};
  // The table holds lower-case names only, so the key has to be lowered before the search.
  const std::string lower = core::ascii_lower(text);
  const auto* found =
      std::lower_bound(std::begin(named_colors), std::end(named_colors), lower,
                       [](const NamedColor& n, const std::string& key) { return n.name < key; });
  // lower_bound gives the first name not below the key, which for an unknown word is its neighbour
  // or the end, so equality still has to be checked.
  if (found == std::end(named_colors) || found->name != lower) return std::nullopt;
  return CssColor{static_cast<std::uint8_t>(found->rgb >> 16),
                  static_cast<std::uint8_t>((found->rgb >> 8) & 0xFF),
                  static_cast<std::uint8_t>(found->rgb & 0xFF), 1.0f};
}

// Transforms and view boxes

namespace {

constexpr double degrees_to_radians = std::numbers::pi / 180.0;

// m applied after n.
core::Affine multiply(const core::Affine& m, const core::Affine& n) {
  return core::affine_then(n, m);
}

}  // namespace

// Reads a list of transform functions into one matrix. A wrong name, a wrong number of arguments
// or a missing parenthesis makes the whole list fail; nothing of the earlier functions is
// returned. Names are case-sensitive. Empty text gives the default Affine, which has to be the
// identity for this and for the branches below that set only some members.
std::optional<core::Affine> parse_svg_transform(std::string_view text) {
  SvgCursor c{text};
  core::Affine out;
  c.skip_space();
  while (!c.at_end()) {
    std::size_t end = c.pos;
    while (end < text.size() &&
           ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z')))
      ++end;
    const std::string_view name = text.substr(c.pos, end - c.pos);
    c.pos = end;
    c.skip_space();
    if (c.at_end() || c.peek() != '(') return std::nullopt;
    ++c.pos;
    std::vector<double> args;
    c.skip_space();
    while (!c.at_end() && c.peek() != ')') {
      const auto v = c.number();
      if (!v) return std::nullopt;
      args.push_back(*v);
      c.skip_separator();
    }
    // The text ended before the closing parenthesis.
    if (c.at_end()) return std::nullopt;
    ++c.pos;  // ')'
    const std::size_t n = args.size();
    core::Affine m;
    if (name == "matrix" && n == 6) {
      m = {args[0], args[1], args[2], args[3], args[4], args[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      m.tx = args[0];
      m.ty = n == 2 ? args[1] : 0.0;
    } else if (name == "scale" && (n == 1 || n == 2)) {
      m.a = args[0];
      // One factor scales both axes, whereas a missing second value of translate above counts as
      // 0.
      m.d = n == 2 ? args[1] : args[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double a = args[0] * degrees_to_radians;
      const core::Affine r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0.0, 0.0};
      if (n == 3) {
        const core::Affine to{1, 0, 0, 1, args[1], args[2]};
        const core::Affine back{1, 0, 0, 1, -args[1], -args[2]};
        // Turns about a given centre by moving it to the origin, rotating and moving it back;
        // rotate(90 10 0) therefore leaves the point (10, 0) where it is.
        m = multiply(to, multiply(r, back));
      } else {
        m = r;
      }
    } else if (name == "skewX" && n == 1) {
      m.c = std::tan(args[0] * degrees_to_radians);
    } else if (name == "skewY" && n == 1) {
      m.b = std::tan(args[0] * degrees_to_radians);
    } else {
      return std::nullopt;
    }
    // The function written last is applied to a point first: "translate(10) scale(2)" takes x = 3
    // to 6 and then to 16. Swapping the operands would give 26.
    out = multiply(out, m);
    c.skip_separator();
  }
  return out;
}

// Needs exactly four numbers: x, y, width and height. Their signs and zeros are passed on as they
// are, and view_box_transform divides by the width and height, so its caller has to rule out zero.
std::optional<SvgViewBox> parse_view_box(std::string_view text) {
  const auto numbers = parse_number_list(text);
  if (!numbers || numbers->size() != 4) return std::nullopt;
  return SvgViewBox{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

// Reads an alignment and an optional "meet" or "slice". Any word it does not know in these places
// yields the default SvgAspect as a whole, so a valid alignment is dropped along with a bad mode.
// Text after the mode is not read.
SvgAspect parse_aspect(std::string_view text) {
  SvgCursor c{text};
  const auto word = [&]() {
    c.skip_space();
    const std::size_t start = c.pos;
    while (!c.at_end() && !is_svg_space(c.peek())) ++c.pos;
    return text.substr(start, c.pos - start);
  };
  SvgAspect out;
  std::string_view align = word();
  // "defer" may stand before the alignment; it is skipped and has no effect.
  if (align == "defer") align = word();
  struct Named {
    std::string_view name;
    SvgAspect::Align align;
  };
  static constexpr Named aligns[] = {
      {"none", SvgAspect::Align::None},         {"xMinYMin", SvgAspect::Align::XMinYMin},
      {"xMidYMin", SvgAspect::Align::XMidYMin}, {"xMaxYMin", SvgAspect::Align::XMaxYMin},
      {"xMinYMid", SvgAspect::Align::XMinYMid}, {"xMidYMid", SvgAspect::Align::XMidYMid},
      {"xMaxYMid", SvgAspect::Align::XMaxYMid}, {"xMinYMax", SvgAspect::Align::XMinYMax},
      {"xMidYMax", SvgAspect::Align::XMidYMax}, {"xMaxYMax", SvgAspect::Align::XMaxYMax},
  };
  bool known = false;
  for (const Named& n : aligns) {
    if (n.name == align) {
      out.align = n.align;
      known = true;
    }
  }
  if (!known) return SvgAspect{};
  const std::string_view mode = word();
  if (mode == "slice")
    out.slice = true;
  else if (!mode.empty() && mode != "meet")
    return SvgAspect{};
  return out;
}

// Maps the view box onto a viewport of the given size. For a box of 100 by 50 in 200 by 200 the
// scales are 2 and 4: meet takes 2 and leaves 100 free in height, so xMidYMid shifts down by 50;
// slice takes 4 and overhangs by 200 in width, so it shifts left by 100.
core::Affine view_box_transform(const SvgViewBox& box, const SvgAspect& aspect, double width,
                                double height) {
  const double sx = width / box.w;
  const double sy = height / box.h;
  if (aspect.align == SvgAspect::Align::None)
    return core::Affine{sx, 0, 0, sy, -box.x * sx, -box.y * sy};
  const double s = aspect.slice ? std::max(sx, sy) : std::min(sx, sy);
  // Brings the corner of the box to the origin; the alignment then adds its share of the free
  // space.
  double tx = -box.x * s;
  double ty = -box.y * s;
  // Zero or above for meet, zero or below for slice, apart from rounding, so the same halves and
  // wholes serve to centre a gap or an overhang.
  const double free_x = width - box.w * s;
  const double free_y = height - box.h * s;
  using A = SvgAspect::Align;
  switch (aspect.align) {
    case A::XMidYMin:
    case A::XMidYMid:
    case A::XMidYMax: tx += free_x / 2; break;
    case A::XMaxYMin:
    case A::XMaxYMid:
    case A::XMaxYMax: tx += free_x; break;
    // The XMin alignments keep the left edges together and need no shift.
    default: break;
  }
  switch (aspect.align) {
    case A::XMinYMid:
    case A::XMidYMid:
    case A::XMaxYMid: ty += free_y / 2; break;
    case A::XMinYMax:
    case A::XMidYMax:
    case A::XMaxYMax: ty += free_y; break;
    default: break;
  }
  return core::Affine{s, 0, 0, s, tx, ty};
}

// Path data and arcs

float to_f32(double value) {
  // Converting a double outside float's range is undefined in C++, so such values are turned into
  // infinities first. NaN fails both comparisons and is converted as NaN.
  constexpr double largest = std::numeric_limits<float>::max();
  if (value > largest) return std::numeric_limits<float>::infinity();
  if (value < -largest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// Both vectors grow together in push(), one flag for each command, so both get the room.
void SvgPathBuilder::reserve(std::size_t commands) {
  commands_.reserve(commands);
  vertex_.reserve(commands);
}

// Everything appended goes through here, which keeps `commands_` and `vertex_` the same length.
// `vertex` is false only for the joints inside an arc. The current point is not touched; the
// callers set it.
void SvgPathBuilder::push(const SvgPathCommand& c, bool vertex) {
  commands_.push_back(c);
  vertex_.push_back(vertex);
}

void SvgPathBuilder::move(double x, double y) {
  push({SvgPathCommand::Kind::Move, 0, 0, 0, 0, to_f32(x), to_f32(y)}, true);
  // The current point is kept in double precision while the commands store floats, so rounding
  // does not add up along a chain of relative commands. The start is remembered for close().
  x_ = start_x_ = x;
  y_ = start_y_ = y;
}

void SvgPathBuilder::line(double x, double y) {
  push({SvgPathCommand::Kind::Line, 0, 0, 0, 0, to_f32(x), to_f32(y)}, true);
  x_ = x;
  y_ = y;
}

void SvgPathBuilder::quad(double x1, double y1, double x, double y) {
  push({SvgPathCommand::Kind::Quad, to_f32(x1), to_f32(y1), 0, 0, to_f32(x), to_f32(y)}, true);
  x_ = x;
  y_ = y;
}

void SvgPathBuilder::cubic(double x1, double y1, double x2, double y2, double x, double y) {
  push({SvgPathCommand::Kind::Cubic, to_f32(x1), to_f32(y1), to_f32(x2), to_f32(y2), to_f32(x),
        to_f32(y)},
       true);
  x_ = x;
  y_ = y;
}

void SvgPathBuilder::close() {
  push({SvgPathCommand::Kind::Close}, true);
  // After closing, the current point is the subpath's start, and relative commands that follow
  // without a move count from there.
  x_ = start_x_;
  y_ = start_y_;
}

// The endpoint arc turned into its centre form and drawn as cubic curves of at most a quarter
// turn each, whose handles 4/3·tan(θ/4) of the radius long follow the ellipse closely.
void SvgPathBuilder::arc(double rx, double ry, double rotation_deg, bool large, bool sweep,
                         double x, double y) {
  const double x0 = x_;
  const double y0 = y_;
  if (x0 == x && y0 == y) return;  // an arc to its own start is left out
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // An ellipse without extent, or with an infinite radius, has no usable centre form, so a
  // straight line to the end takes its place.
  if (rx == 0.0 || ry == 0.0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    line(x, y);
    return;
  }
  // The reduction to one turn keeps large angles accurate. An infinite angle becomes NaN here and
  // then counts as no rotation.
  const double phi = std::fmod(rotation_deg, 360.0) * degrees_to_radians;
  const double cos_phi = std::isfinite(phi) ? std::cos(phi) : 1.0;
  const double sin_phi = std::isfinite(phi) ? std::sin(phi) : 0.0;
  // Half the way from end to start, turned into the ellipse's own axes; there the start is (x1p,
  // y1p) and the end its negative, with the origin midway between them.
  const double dx2 = (x0 - x) / 2.0;
  const double dy2 = (y0 - y) / 2.0;
  const double x1p = cos_phi * dx2 + sin_phi * dy2;
  const double y1p = -sin_phi * dx2 + cos_phi * dy2;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Above 1 the radii are too short to reach both points, and both grow by the same factor until
  // they just do. From (0, 0) to (10, 0) with radius 3, lambda is 25/9 and the radius becomes 3 *
  // 5/3 = 5.
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double rx2 = rx * rx;
  const double ry2 = ry * ry;
  const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
  // Distance of the centre from the midpoint, in relative terms. For radii that were just enlarged
  // the numerator is zero up to rounding and may fall slightly below, hence the max before the
  // root.
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den)) : 0.0;
  // Two ellipses pass through both points, with centres on opposite sides of the midpoint; the
  // flags together select one. From (10, 0) to (0, 10) with radius 10, sweep alone gives the
  // centre (0, 0), and sweep with large gives (10, 10).
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry;
  const double cyp = -coef * ry * x1p / rx;
  const double cx = cos_phi * cxp - sin_phi * cyp + (x0 + x) / 2.0;
  const double cy = sin_phi * cxp + cos_phi * cyp + (y0 + y) / 2.0;
  // Signed angle from u to v, between -π and π. Dividing by the radii below turns the ellipse into
  // a unit circle, where these angles are the curve's parameter.
  const auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angle(1.0, 0.0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dtheta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 knows only the shorter way round. The sweep flag fixes the direction, positive with it
  // and negative without, so a turn with the wrong sign goes the other way: -π/2 with sweep
  // becomes 3π/2.
  if (!sweep && dtheta > 0) dtheta -= 2 * std::numbers::pi;
  if (sweep && dtheta < 0) dtheta += 2 * std::numbers::pi;
  // Squares of very large coordinates can overflow on the way here, and a line still reaches the
  // end point.
  if (!std::isfinite(dtheta) || !std::isfinite(cx) || !std::isfinite(cy)) {
    line(x, y);
    return;
  }
  // The small allowance keeps a half turn that rounding has made slightly longer at two pieces and
  // not three. At least one piece is needed, since `delta` divides by the count.
  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::fabs(dtheta) / (std::numbers::pi / 2) - 1e-9)));
  const double delta = dtheta / pieces;
  const double t = 4.0 / 3.0 * std::tan(delta / 4.0);
  const auto point = [&](double a) {
    return std::pair{cx + rx * std::cos(a) * cos_phi - ry * std::sin(a) * sin_phi,
                     cy + rx * std::cos(a) * sin_phi + ry * std::sin(a) * cos_phi};
  };
  // Derivative of point() by the angle. Scaled by `t` it gives the handles, and as `t` carries the
  // sign of `delta` they point the right way in both directions.
  const auto tangent = [&](double a) {
    return std::pair{-rx * std::sin(a) * cos_phi - ry * std::cos(a) * sin_phi,
                     -rx * std::sin(a) * sin_phi + ry * std::cos(a) * cos_phi};
  };
  double px = x0;
  double py = y0;
  for (int i = 0; i < pieces; ++i) {
    const double a1 = theta1 + i * delta;
    const double a2 = a1 + delta;
    const auto [t1x, t1y] = tangent(a1);
    const auto [t2x, t2y] = tangent(a2);
    const bool last = i + 1 == pieces;
    // The last piece ends on the given point itself and not on a computed one, so rounding leaves
    // no gap before the next command.
    const auto [ex, ey] = last ? std::pair{x, y} : point(a2);
    // Only the last piece ends at a point the path data names, so the joints before it are not
    // marked as vertices.
    push({SvgPathCommand::Kind::Cubic, to_f32(px + t * t1x), to_f32(py + t * t1y),
          to_f32(ex - t * t2x), to_f32(ey - t * t2y), to_f32(ex), to_f32(ey)},
         last);
    px = ex;
    py = ey;
  }
  x_ = x;
  y_ = y;
}

// Appends the commands of `d` to `out`. Reading stops at the first error, and the commands
// completed before it stay, so a damaged path is drawn up to that place; nothing is reported to
// the caller. Data that does not begin with a move adds nothing.
void parse_path_data(std::string_view d, SvgPathBuilder& out) {
  SvgCursor c{d};
  char command = 0;
  // The second control point of the previous cubic, or the control point of the previous
  // quadratic, for the smooth forms.
  double last_cx = 0.0, last_cy = 0.0;
  char last_kind = 0;  // 'C' or 'Q' when the previous command leaves a control point
  c.skip_space();
  if (c.at_end() || (c.peek() != 'M' && c.peek() != 'm')) return;
  // Room for every command letter; repeated coordinates after one letter grow it further.
  out.reserve(static_cast<std::size_t>(std::count_if(d.begin(), d.end(), [](char ch) {
    // An e is the exponent of a number, not a command.
    return ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && ch != 'e' && ch != 'E';
  })));
  while (true) {
    c.skip_space();
    if (c.at_end()) return;
    const char ch = c.peek();
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      command = ch;
      ++c.pos;
    } else if (command == 0 || command == 'Z' || command == 'z' ||
               !(is_digit(ch) || ch == '.' || ch == '-' || ch == '+')) {
      // Numbers may repeat the previous command, but there is none at the start, and a close takes
      // no numbers.
      return;
    } else if (command == 'M') {
      command = 'L';  // further pairs after a move are lines
    } else if (command == 'm') {
      command = 'l';
    }
    // Worked out after a repeated m has become l, so the further pairs stay relative.
    const bool relative = command >= 'a' && command <= 'z';
    // Taken before the command is appended, so every coordinate of one command, control points
    // included, counts from the point where the command begins.
    const double bx = relative ? out.x() : 0.0;
    const double by = relative ? out.y() : 0.0;
    // The numbers of a command are all read before anything is appended, so a command cut short
    // leaves no trace in `out`.
    const auto num = [&](double& v) {
      c.skip_separator();
      const auto n = c.number();
      if (!n) return false;
      v = *n;
      return true;
    };
    char kind = 0;
    switch (command) {
      case 'M':
      case 'm': {
        double x, y;
        if (!num(x) || !num(y)) return;
        out.move(bx + x, by + y);
        break;
      }
      case 'L':
      case 'l': {
        double x, y;
        if (!num(x) || !num(y)) return;
        out.line(bx + x, by + y);
        break;
      }
      case 'H':
      case 'h': {
        double x;
        if (!num(x)) return;
        // The other coordinate comes from the current point and gets no offset, for H and h alike;
        // V and v do the same below.
        out.line(bx + x, out.y());
        break;
      }
      case 'V':
      case 'v': {
        double y;
        if (!num(y)) return;
        out.line(out.x(), by + y);
        break;
      }
      case 'C':
      case 'c': {
        double x1, y1, x2, y2, x, y;
        if (!num(x1) || !num(y1) || !num(x2) || !num(y2) || !num(x) || !num(y)) return;
        out.cubic(bx + x1, by + y1, bx + x2, by + y2, bx + x, by + y);
        last_cx = bx + x2;
        last_cy = by + y2;
        kind = 'C';
        break;
      }
      case 'S':
      case 's': {
        double x2, y2, x, y;
        if (!num(x2) || !num(y2) || !num(x) || !num(y)) return;
        // Mirrors the previous control point in the current point: at (10, 0) with the last one at
        // (8, 5) it becomes (12, -5). After anything but a cubic it is the current point itself.
        const double x1 = last_kind == 'C' ? 2 * out.x() - last_cx : out.x();
        const double y1 = last_kind == 'C' ? 2 * out.y() - last_cy : out.y();
        out.cubic(x1, y1, bx + x2, by + y2, bx + x, by + y);
        last_cx = bx + x2;
        last_cy = by + y2;
        kind = 'C';
        break;
      }
      case 'Q':
      case 'q': {
        double x1, y1, x, y;
        if (!num(x1) || !num(y1) || !num(x) || !num(y)) return;
        out.quad(bx + x1, by + y1, bx + x, by + y);
        last_cx = bx + x1;
        last_cy = by + y1;
        kind = 'Q';
        break;
      }
      case 'T':
      case 't': {
        double x, y;
        if (!num(x) || !num(y)) return;
        const double x1 = last_kind == 'Q' ? 2 * out.x() - last_cx : out.x();
        const double y1 = last_kind == 'Q' ? 2 * out.y() - last_cy : out.y();
        out.quad(x1, y1, bx + x, by + y);
        // The mirrored point is stored in its turn, so a run of T commands goes on reflecting.
        last_cx = x1;
        last_cy = y1;
        kind = 'Q';
        break;
      }
      case 'A':
      case 'a': {
        double rx, ry, rotation, x, y;
        if (!num(rx) || !num(ry) || !num(rotation)) return;
        // The flags go through flag() because number() would read "01" as a single value.
        c.skip_separator();
        const auto large = c.flag();
        if (!large) return;
        c.skip_separator();
        const auto sweep = c.flag();
        if (!sweep || !num(x) || !num(y)) return;
        // Only the end point is relative; the radii and the rotation are passed as written.
        out.arc(rx, ry, rotation, *large, *sweep, bx + x, by + y);
        break;
      }
      case 'Z':
      case 'z': out.close(); break;
      default: return;
    }
    // Commands that leave no control point have `kind` at 0, which makes a following S or T start
    // from the current point.
    last_kind = kind;
    c.skip_separator();
  }
}

}  // namespace kinu::io
