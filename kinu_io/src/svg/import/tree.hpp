// The parsed SVG drawing: groups and paths with styles, units, references and transforms
// resolved, in single precision as the parser delivers them to the shape conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kinu::io {

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct SvgTransform {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;
  bool operator==(const SvgTransform&) const = default;
};

struct SvgColor {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const SvgColor&) const = default;
};

enum class SvgSpread : std::uint8_t { Pad, Reflect, Repeat };

struct SvgStop {
  float offset = 0.0f;  // 0 … 1, never below the previous stop's
  SvgColor color;
  float opacity = 1.0f;
  bool operator==(const SvgStop&) const = default;
};

// Coordinates in the gradient's own space; bounding-box units are already in the transform.
struct SvgLinearGradient {
  std::string id;
  SvgTransform transform;
  SvgSpread spread = SvgSpread::Pad;
  std::vector<SvgStop> stops;  // at least two
  float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 0.0f;
  bool operator==(const SvgLinearGradient&) const = default;
};

struct SvgRadialGradient {
  std::string id;
  SvgTransform transform;
  SvgSpread spread = SvgSpread::Pad;
  std::vector<SvgStop> stops;  // at least two
  float cx = 0.5f, cy = 0.5f, r = 0.5f, fx = 0.5f, fy = 0.5f, fr = 0.0f;
  bool operator==(const SvgRadialGradient&) const = default;
};

struct SvgGroup;

struct SvgPattern {
  std::string id;
  std::shared_ptr<const SvgGroup> content;  // never null
};

using SvgPaint = std::variant<SvgColor, SvgLinearGradient, SvgRadialGradient, SvgPattern>;

struct SvgFill {
  SvgPaint paint;
  float opacity = 1.0f;  // 0 … 1, the colour's own alpha included
  bool even_odd = false;
};

enum class SvgCap : std::uint8_t { Butt, Round, Square };
enum class SvgJoin : std::uint8_t { Miter, MiterClip, Round, Bevel };

struct SvgStroke {
  SvgPaint paint;
  std::optional<std::vector<float>> dasharray;
  float miterlimit = 4.0f;
  float opacity = 1.0f;
  float width = 1.0f;  // in the path's own coordinates, above 0
  SvgCap cap = SvgCap::Butt;
  SvgJoin join = SvgJoin::Miter;
};

struct SvgPathCommand {
  enum class Kind : std::uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  // Move and Line: (x, y). Quad: control (x1, y1), end (x, y). Cubic: (x1, y1), (x2, y2), (x, y).
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f, x = 0.0f, y = 0.0f;
  bool operator==(const SvgPathCommand&) const = default;
};

// Shared by every copy of an element that <use> references place again.
using SvgPathCommands = std::shared_ptr<const std::vector<SvgPathCommand>>;

struct SvgPath {
  std::string id;
  bool visible = true;  // false for visibility hidden, and for a path with neither fill nor stroke
  std::optional<SvgFill> fill;
  std::optional<SvgStroke> stroke;
  bool stroke_first = false;  // paint order
  SvgPathCommands data;       // never null
  SvgTransform transform;     // the path's coordinates to the drawing's, every ancestor included
};

enum class SvgBlend : std::uint8_t {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
};

struct SvgNode;

struct SvgGroup {
  std::string id;
  std::vector<SvgNode> children;  // in document order
  float opacity = 1.0f;
  SvgBlend blend = SvgBlend::Normal;
  std::optional<std::string> clip_path;  // the ids of what the group refers to; none is applied
  std::optional<std::string> mask;
  std::vector<std::string> filters;
};

struct SvgNode {
  std::variant<SvgGroup, SvgPath> item;
};

// Style rules left out because their selectors are not supported: each selector text once, in
// the order first met, with how many rules had it.
struct SvgSkippedStyleRule {
  std::string selector;
  std::uint32_t count = 0;
};

struct SvgTree {
  float width = 0.0f;  // of the drawing, in user units
  float height = 0.0f;
  SvgGroup root;
  std::vector<SvgSkippedStyleRule> skipped_style_rules;
};

}  // namespace kinu::io
