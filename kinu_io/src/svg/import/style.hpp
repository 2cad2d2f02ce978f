// The computed style of an SVG element: the properties the import reads, their inheritance,
// and the cascade of presentation attributes, style sheets and style attributes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "svg/import/tree.hpp"
#include "svg/import/values.hpp"
#include "xml/xml.hpp"

namespace kinu::io {

// A fill or stroke as declared: currentColor is kept as such, since it takes the colour of the
// element that is finally painted.
struct SvgPaintValue {
  enum class Kind : std::uint8_t { None, Color, CurrentColor, Server };
  Kind kind = Kind::None;
  CssColor color;
  std::uint32_t server = 0;  // node index of a gradient or pattern element

  static SvgPaintValue of(Kind kind, CssColor color = {}, std::uint32_t server = 0) {
    return {kind, color, server};
  }
};

enum class SvgPaintPart : std::uint8_t { Fill, Stroke, Markers };

struct SvgStyle {
  // Inherited.
  SvgPaintValue fill = SvgPaintValue::of(SvgPaintValue::Kind::Color);
  float fill_opacity = 1.0f;
  bool fill_even_odd = false;
  SvgPaintValue stroke;
  float stroke_opacity = 1.0f;
  double stroke_width = 1.0;  // user units
  SvgCap cap = SvgCap::Butt;
  SvgJoin join = SvgJoin::Miter;
  float miterlimit = 4.0f;
  std::optional<std::vector<float>> dasharray;  // user units; absent for a solid stroke
  CssColor color;
  bool visible = true;
  double font_size = 12.0;
  std::uint32_t marker_start = 0;  // node indices of marker elements; 0 for none
  std::uint32_t marker_mid = 0;
  std::uint32_t marker_end = 0;
  std::array<SvgPaintPart, 3> paint_order{SvgPaintPart::Fill, SvgPaintPart::Stroke,
                                          SvgPaintPart::Markers};

  // Not inherited.
  float opacity = 1.0f;
  bool displayed = true;
  std::uint32_t clip_path = 0;  // node indices of the elements referred to; 0 for none
  std::uint32_t mask = 0;
  std::vector<std::uint32_t> filters;
  SvgBlend blend = SvgBlend::Normal;
  CssColor stop_color;
  float stop_opacity = 1.0f;

  // The inherited values of `parent` with the others at their initial values.
  static SvgStyle inherit_from(const SvgStyle& parent);
};

enum class SvgProperty : std::uint8_t {
  Fill,
  FillOpacity,
  FillRule,
  Stroke,
  StrokeWidth,
  StrokeOpacity,
  StrokeLinecap,
  StrokeLinejoin,
  StrokeMiterlimit,
  StrokeDasharray,
  Color,
  Visibility,
  Display,
  FontSize,
  Marker,
  MarkerStart,
  MarkerMid,
  MarkerEnd,
  PaintOrder,
  Opacity,
  ClipPath,
  Mask,
  Filter,
  MixBlendMode,
  StopColor,
  StopOpacity,
};

// The property a CSS name or presentation attribute stands for.
std::optional<SvgProperty> svg_property(std::string_view name);

struct SvgDeclaration {
  SvgProperty property;
  std::string_view value;
};

// What values refer to: the document and its ids for url(#id), and the viewport that
// percentages of lengths measure.
struct SvgStyleContext {
  const XmlDocument& doc;
  const std::unordered_map<std::string_view, std::uint32_t>& ids;
  double dpi = 96.0;
  double viewport_width = 100.0;
  double viewport_height = 100.0;
};

// The element's computed style: the parent's inherited values, then the declarations in cascade
// order (lowest priority first); a value that does not parse leaves the property as it was.
SvgStyle cascade_style(const SvgStyle& parent, std::span<const SvgDeclaration> declared,
                       const SvgStyleContext& ctx);

}  // namespace kinu::io
