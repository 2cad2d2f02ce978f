// The values of SVG attributes and CSS declarations: numbers, lengths, colours, transforms, view
// boxes and their mapping, and path data with arcs turned into cubic curves.
//
// Sections:
//   numbers ...... SvgCursor, parse_svg_number, parse_number_list
//   lengths ...... SvgLength, parse_svg_length, svg_length_list
//   colours ...... CssColor, parse_css_color
//   geometry ..... parse_svg_transform, SvgViewBox, SvgAspect, view_box_transform
//   path data .... SvgPathBuilder, parse_path_data
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model.hpp"
#include "svg/import/tree.hpp"

namespace kinu::io {

// Numbers

bool is_svg_space(char c);

// Reads SVG numbers from a text: an optional sign, digits with an optional fraction, and an
// exponent only when digits follow it ("1em" is 1 and "em"). Values beyond double range become
// infinite, or 0 for negative exponents.
struct SvgCursor {
  std::string_view text;
  std::size_t pos = 0;

  bool at_end() const { return pos >= text.size(); }
  char peek() const { return text[pos]; }
  void skip_space();
  // White space with at most one comma in it.
  void skip_separator();
  std::optional<double> number();
  // A '0' or '1' on its own, as arc flags are written ("a1 1 0 00 5 5").
  std::optional<bool> flag();
};

// The whole text one number, white space around it allowed.
std::optional<double> parse_svg_number(std::string_view text);
// Numbers separated by white space and commas; none when anything else is in the way.
std::optional<std::vector<double>> parse_number_list(std::string_view text);

// Lengths

struct SvgLength {
  enum class Unit : std::uint8_t { None, Px, In, Cm, Mm, Pt, Pc, Em, Ex, Percent };
  double value = 0.0;
  Unit unit = Unit::None;
  bool operator==(const SvgLength&) const = default;
};

// One length with white space around it allowed; units in any letter case.
std::optional<SvgLength> parse_svg_length(std::string_view text);
std::optional<SvgLength> read_svg_length(SvgCursor& cursor);

// What a length needs to become user units: pixels per inch, the font size for em and ex, and
// the reference of a percentage.
struct SvgLengthBasis {
  double dpi = 96.0;
  double font_size = 12.0;
  double percent_of = 100.0;
};
double resolve_length(const SvgLength& length, const SvgLengthBasis& basis);

// Colours

struct CssColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  float alpha = 1.0f;
  bool operator==(const CssColor&) const = default;
};

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", rgb()/rgba() and hsl()/hsla() with numbers or
// percentages, the named colours and "transparent"; keywords in any letter case. Not
// currentColor, which is the caller's.
std::optional<CssColor> parse_css_color(std::string_view text);

// Geometry

// A transform list applied right to left; none when it does not parse.
std::optional<core::Affine> parse_svg_transform(std::string_view text);

struct SvgViewBox {
  double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};
// Four numbers; none when they do not parse.
std::optional<SvgViewBox> parse_view_box(std::string_view text);

struct SvgAspect {
  enum class Align : std::uint8_t {
    None,
    XMinYMin,
    XMidYMin,
    XMaxYMin,
    XMinYMid,
    XMidYMid,
    XMaxYMid,
    XMinYMax,
    XMidYMax,
    XMaxYMax
  };
  Align align = Align::XMidYMid;
  bool slice = false;
};
SvgAspect parse_aspect(std::string_view text);

// Maps the view box onto the rectangle (0, 0, width, height).
core::Affine view_box_transform(const SvgViewBox& box, const SvgAspect& aspect, double width,
                                double height);

// Path data

// Absolute commands with arcs split into at most quarter-turn cubic curves. `vertex` marks the
// commands that end at a point of the path as written (the inner joints of an arc are none),
// where markers may sit.
class SvgPathBuilder {
 public:
  void move(double x, double y);
  void line(double x, double y);
  void quad(double x1, double y1, double x, double y);
  void cubic(double x1, double y1, double x2, double y2, double x, double y);
  void arc(double rx, double ry, double rotation_deg, bool large, bool sweep, double x, double y);
  void close();
  void reserve(std::size_t commands);

  double x() const { return x_; }
  double y() const { return y_; }
  bool empty() const { return commands_.empty(); }
  std::vector<SvgPathCommand>& commands() { return commands_; }
  const std::vector<bool>& vertex() const { return vertex_; }

 private:
  void push(const SvgPathCommand& c, bool vertex);

  std::vector<SvgPathCommand> commands_;
  std::vector<bool> vertex_;
  double x_ = 0.0, y_ = 0.0;
  double start_x_ = 0.0, start_y_ = 0.0;
};

// The commands of a `d` attribute up to the first error; nothing unless it begins with a move.
void parse_path_data(std::string_view d, SvgPathBuilder& out);

// Single precision as the tree holds it; values beyond its range become infinite.
float to_f32(double value);

}  // namespace kinu::io
