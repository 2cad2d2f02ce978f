// Property values and the cascade of an SVG element's style.
#include "svg/import/style.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "svg/import/prescan.hpp"
#include "text.hpp"

namespace kinu::io {

namespace {

// Returns a view into the given text, empty when it is all white space. What counts as space is
// is_svg_space, the test paint_order_value also splits words with.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_svg_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_svg_space(s.back())) s.remove_suffix(1);
  return s;
}

// Ignores the case of ASCII letters, for keywords such as "none" and "currentColor". Keywords
// compared with == elsewhere in this file must match in case.
bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (core::ascii_lower(a[i]) != core::ascii_lower(b[i])) return false;
  }
  return true;
}

// Ties a property's name to the enumerator that inherit_property and apply_property switch on. A
// property missing from the table is unknown to svg_property, even if both switches handle it.
struct NamedProperty {
  std::string_view name;
  SvgProperty property;
};

constexpr NamedProperty property_names[] = {
    {"fill", SvgProperty::Fill},
    {"fill-opacity", SvgProperty::FillOpacity},
    {"fill-rule", SvgProperty::FillRule},
    {"stroke", SvgProperty::Stroke},
    {"stroke-width", SvgProperty::StrokeWidth},
    {"stroke-opacity", SvgProperty::StrokeOpacity},
    {"stroke-linecap", SvgProperty::StrokeLinecap},
    {"stroke-linejoin", SvgProperty::StrokeLinejoin},
    {"stroke-miterlimit", SvgProperty::StrokeMiterlimit},
    {"stroke-dasharray", SvgProperty::StrokeDasharray},
    {"color", SvgProperty::Color},
    {"visibility", SvgProperty::Visibility},
    {"display", SvgProperty::Display},
    {"font-size", SvgProperty::FontSize},
    {"marker", SvgProperty::Marker},
    {"marker-start", SvgProperty::MarkerStart},
    {"marker-mid", SvgProperty::MarkerMid},
    {"marker-end", SvgProperty::MarkerEnd},
    {"paint-order", SvgProperty::PaintOrder},
    {"opacity", SvgProperty::Opacity},
    {"clip-path", SvgProperty::ClipPath},
    {"mask", SvgProperty::Mask},
    {"filter", SvgProperty::Filter},
    {"mix-blend-mode", SvgProperty::MixBlendMode},
    {"stop-color", SvgProperty::StopColor},
    {"stop-opacity", SvgProperty::StopOpacity},
};

// A number, or a percentage of 1, clamped to 0 … 1.
std::optional<float> opacity_value(std::string_view text) {
  SvgCursor c{trim(text)};
  auto v = c.number();
  if (!v) return std::nullopt;
  // The percent sign must follow the number directly: "50%" gives 0.5. Anything left after it
  // makes the whole value invalid.
  if (!c.at_end() && c.peek() == '%') {
    ++c.pos;
    *v /= 100.0;
  }
  if (!c.at_end()) return std::nullopt;
  // Written as a negation so that NaN becomes 0 along with negative numbers. "-0.2" gives 0 and
  // "1.5" gives 1; out of range is clamped, not rejected.
  if (!(*v > 0.0)) return 0.0f;
  return *v >= 1.0 ? 1.0f : static_cast<float>(*v);
}

// The element an url(#id) names, and what follows the reference.
struct UrlReference {
  std::uint32_t element = 0;  // 0: no such element
  std::string_view rest;
};

// Returns nullopt when the text is not a url() at all, which lets paint_value try it as a plain
// colour. A url() that names nothing returns element 0 instead, so the caller can still use the
// rest. For url("#a") red the element is the one with id a and the rest is "red".
std::optional<UrlReference> url_reference(std::string_view text, const SvgStyleContext& ctx) {
  text = trim(text);
  if (!text.starts_with("url(")) return std::nullopt;
  const std::size_t close = text.find(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inner = trim(text.substr(4, close - 4));
  // The size test keeps a lone quote character from being taken as both the opening and the
  // closing one.
  if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
      inner.back() == inner.front()) {
    inner = trim(inner.substr(1, inner.size() - 2));
  }
  UrlReference out;
  out.rest = trim(text.substr(close + 1));
  // Only references into this document name anything; nothing else is ever fetched.
  if (!inner.starts_with('#')) return out;
  if (const auto found = ctx.ids.find(inner.substr(1)); found != ctx.ids.end())
    out.element = found->second;
  return out;
}

// Element 0 stands for a reference that was not found, so it is refused before the document is
// asked about it.
bool is_svg_named(const SvgStyleContext& ctx, std::uint32_t element, std::string_view name) {
  return element != 0 && is_svg_element(ctx.doc, element) && ctx.doc.node(element).name == name;
}

// Handles paints without a reference, both as a whole value and as the fallback after a url(). The
// default SvgPaintValue stands for "none", while nullopt means the text is no paint and the
// declaration is dropped.
std::optional<SvgPaintValue> plain_paint(std::string_view text) {
  text = trim(text);
  if (same_word(text, "none")) return SvgPaintValue{};
  if (same_word(text, "currentColor")) return SvgPaintValue::of(SvgPaintValue::Kind::CurrentColor);
  if (const auto c = parse_css_color(text))
    return SvgPaintValue::of(SvgPaintValue::Kind::Color, *c);
  return std::nullopt;
}

// A reference that names no paint server paints its fallback, or nothing.
std::optional<SvgPaintValue> paint_value(std::string_view text, const SvgStyleContext& ctx) {
  if (const auto url = url_reference(text, ctx)) {
    const std::uint32_t e = url->element;
    // A usable server wins and its fallback is dropped. Gradients and patterns are the elements
    // taken as servers here; a reference to, say, a rect goes on to the fallback.
    if (is_svg_named(ctx, e, "linearGradient") || is_svg_named(ctx, e, "radialGradient") ||
        is_svg_named(ctx, e, "pattern")) {
      return SvgPaintValue::of(SvgPaintValue::Kind::Server, {}, e);
    }
    // url(#missing) alone paints nothing, and url(#missing) red paints red. An unreadable fallback
    // makes the whole value invalid, so an earlier declaration stays in force.
    if (url->rest.empty()) return SvgPaintValue{};
    return plain_paint(url->rest);
  }
  return plain_paint(text);
}

// "none", or a reference to an element of that name; a reference to anything else is ignored.
std::optional<std::uint32_t> element_reference(std::string_view text, std::string_view name,
                                               const SvgStyleContext& ctx) {
  // Returning 0 and returning nullopt differ for the caller: 0 is applied and clears a reference
  // set earlier, while nullopt leaves that one in place.
  if (same_word(trim(text), "none")) return 0u;
  const auto url = url_reference(text, ctx);
  // No fallback is allowed here, unlike in paint_value, so any text after the closing bracket
  // makes the value invalid.
  if (!url || !url->rest.empty()) return std::nullopt;
  return is_svg_named(ctx, url->element, name) ? url->element : 0u;
}

// The caller chooses what 100% means through percent_of: the viewport diagonal for stroke widths,
// the inherited font size for font sizes. The sign is not checked here.
std::optional<double> length_value(std::string_view text, double font_size, double percent_of,
                                   double dpi) {
  const auto length = parse_svg_length(text);
  if (!length) return std::nullopt;
  return resolve_length(*length, SvgLengthBasis{dpi, font_size, percent_of});
}

// The base for percentages that belong to neither width nor height. It is the diagonal divided by
// the square root of 2, so a square viewport gives its side: 100 by 100 gives 100, and 300 by 400
// gives about 353.6.
double viewport_diagonal(const SvgStyleContext& ctx) {
  return std::sqrt(
      (ctx.viewport_width * ctx.viewport_width + ctx.viewport_height * ctx.viewport_height) / 2.0);
}

// An unknown name gives nullopt rather than Normal, so the declaration is ignored and a mode set
// before it survives.
std::optional<SvgBlend> blend_value(std::string_view text) {
  struct Named {
    std::string_view name;
    SvgBlend blend;
  };
  static constexpr Named blends[] = {
      {"normal", SvgBlend::Normal},
      {"multiply", SvgBlend::Multiply},
      {"screen", SvgBlend::Screen},
      {"overlay", SvgBlend::Overlay},
      {"darken", SvgBlend::Darken},
      {"lighten", SvgBlend::Lighten},
      {"color-dodge", SvgBlend::ColorDodge},
      {"color-burn", SvgBlend::ColorBurn},
      {"hard-light", SvgBlend::HardLight},
      {"soft-light", SvgBlend::SoftLight},
      {"difference", SvgBlend::Difference},
      {"exclusion", SvgBlend::Exclusion},
      {"hue", SvgBlend::Hue},
      {"saturation", SvgBlend::Saturation},
      {"color", SvgBlend::Color},
      {"luminosity", SvgBlend::Luminosity},
  };
  for (const Named& n : blends) {
    if (same_word(trim(text), n.name)) return n.blend;
  }
  return std::nullopt;
}

// Completes a partial list: "stroke" becomes stroke, fill, markers, and "markers stroke" becomes
// markers, stroke, fill.
std::optional<std::array<SvgPaintPart, 3>> paint_order_value(std::string_view text) {
  text = trim(text);
  if (same_word(text, "normal"))
    return std::array{SvgPaintPart::Fill, SvgPaintPart::Stroke, SvgPaintPart::Markers};
  std::vector<SvgPaintPart> listed;
  SvgCursor c{text};
  while (true) {
    c.skip_space();
    if (c.at_end()) break;
    const std::size_t start = c.pos;
    while (!c.at_end() && !is_svg_space(c.peek())) ++c.pos;
    const std::string_view word = text.substr(start, c.pos - start);
    SvgPaintPart part;
    if (word == "fill")
      part = SvgPaintPart::Fill;
    else if (word == "stroke")
      part = SvgPaintPart::Stroke;
    else if (word == "markers")
      part = SvgPaintPart::Markers;
    else
      return std::nullopt;
    // A repeated word invalidates the value. This also ensures that the list ends up with exactly
    // three parts, which the return below relies on.
    if (std::find(listed.begin(), listed.end(), part) != listed.end()) return std::nullopt;
    listed.push_back(part);
  }
  if (listed.empty()) return std::nullopt;
  // Parts that were not named follow in the normal order, after those that were.
  for (SvgPaintPart p : {SvgPaintPart::Fill, SvgPaintPart::Stroke, SvgPaintPart::Markers}) {
    if (std::find(listed.begin(), listed.end(), p) == listed.end()) listed.push_back(p);
  }
  return std::array{listed[0], listed[1], listed[2]};
}

// Copies one property's computed value from the parent, for "inherit".
void inherit_property(SvgStyle& s, const SvgStyle& parent, SvgProperty p) {
  // Has a case for each entry of property_names and no default. A property added to the table
  // needs a case here too, or "inherit" would silently do nothing for it.
  switch (p) {
    case SvgProperty::Fill: s.fill = parent.fill; break;
    case SvgProperty::FillOpacity: s.fill_opacity = parent.fill_opacity; break;
    case SvgProperty::FillRule: s.fill_even_odd = parent.fill_even_odd; break;
    case SvgProperty::Stroke: s.stroke = parent.stroke; break;
    case SvgProperty::StrokeWidth: s.stroke_width = parent.stroke_width; break;
    case SvgProperty::StrokeOpacity: s.stroke_opacity = parent.stroke_opacity; break;
    case SvgProperty::StrokeLinecap: s.cap = parent.cap; break;
    case SvgProperty::StrokeLinejoin: s.join = parent.join; break;
    case SvgProperty::StrokeMiterlimit: s.miterlimit = parent.miterlimit; break;
    case SvgProperty::StrokeDasharray: s.dasharray = parent.dasharray; break;
    case SvgProperty::Color: s.color = parent.color; break;
    case SvgProperty::Visibility: s.visible = parent.visible; break;
    case SvgProperty::Display: s.displayed = parent.displayed; break;
    case SvgProperty::FontSize: s.font_size = parent.font_size; break;
    // The shorthand covers three fields, so all three are copied, just as apply_property sets all
    // three.
    case SvgProperty::Marker:
      s.marker_start = parent.marker_start;
      s.marker_mid = parent.marker_mid;
      s.marker_end = parent.marker_end;
      break;
    case SvgProperty::MarkerStart: s.marker_start = parent.marker_start; break;
    case SvgProperty::MarkerMid: s.marker_mid = parent.marker_mid; break;
    case SvgProperty::MarkerEnd: s.marker_end = parent.marker_end; break;
    case SvgProperty::PaintOrder: s.paint_order = parent.paint_order; break;
    case SvgProperty::Opacity: s.opacity = parent.opacity; break;
    case SvgProperty::ClipPath: s.clip_path = parent.clip_path; break;
    case SvgProperty::Mask: s.mask = parent.mask; break;
    case SvgProperty::Filter: s.filters = parent.filters; break;
    case SvgProperty::MixBlendMode: s.blend = parent.blend; break;
    case SvgProperty::StopColor: s.stop_color = parent.stop_color; break;
    case SvgProperty::StopOpacity: s.stop_opacity = parent.stop_opacity; break;
  }
}

// Sets one property from its text; false, changing nothing, when the text is no valid value.
bool apply_property(SvgStyle& s, SvgProperty p, std::string_view text, const SvgStyleContext& ctx) {
  // Values are parsed into locals and assigned once they are known to be good, which is how a
  // failed declaration leaves s untouched.
  const std::string_view value = trim(text);
  switch (p) {
    case SvgProperty::Fill:
    case SvgProperty::Stroke: {
      const auto paint = paint_value(value, ctx);
      if (!paint) return false;
      (p == SvgProperty::Fill ? s.fill : s.stroke) = *paint;
      return true;
    }
    case SvgProperty::FillOpacity:
    case SvgProperty::StrokeOpacity:
    case SvgProperty::Opacity:
    case SvgProperty::StopOpacity: {
      const auto v = opacity_value(value);
      if (!v) return false;
      if (p == SvgProperty::FillOpacity)
        s.fill_opacity = *v;
      else if (p == SvgProperty::StrokeOpacity)
        s.stroke_opacity = *v;
      else if (p == SvgProperty::Opacity)
        s.opacity = *v;
      else
        s.stop_opacity = *v;
      return true;
    }
    case SvgProperty::FillRule:
      if (value == "nonzero")
        s.fill_even_odd = false;
      else if (value == "evenodd")
        s.fill_even_odd = true;
      else
        return false;
      return true;
    case SvgProperty::StrokeWidth: {
      // A width in em uses the font size of this same element, so cascade_style must have settled
      // it already. With a font size of 20, "2em" gives 40.
      const auto w = length_value(value, s.font_size, viewport_diagonal(ctx), ctx.dpi);
      if (!w || *w < 0.0) return false;
      s.stroke_width = *w;
      return true;
    }
    case SvgProperty::StrokeLinecap:
      if (value == "butt")
        s.cap = SvgCap::Butt;
      else if (value == "round")
        s.cap = SvgCap::Round;
      else if (value == "square")
        s.cap = SvgCap::Square;
      else
        return false;
      return true;
    case SvgProperty::StrokeLinejoin:
      // "arcs" falls back to a miter join, as drawing programs without it do.
      if (value == "miter" || value == "arcs")
        s.join = SvgJoin::Miter;
      else if (value == "miter-clip")
        s.join = SvgJoin::MiterClip;
      else if (value == "round")
        s.join = SvgJoin::Round;
      else if (value == "bevel")
        s.join = SvgJoin::Bevel;
      else
        return false;
      return true;
    case SvgProperty::StrokeMiterlimit: {
      const auto v = parse_svg_number(value);
      // Negated so that NaN fails along with limits below 1.
      if (!v || !(*v >= 1.0)) return false;
      s.miterlimit = to_f32(*v);
      return true;
    }
    case SvgProperty::StrokeDasharray: {
      if (value == "none") {
        // An empty optional means a solid stroke, so "none" undoes a pattern that was inherited or
        // declared earlier.
        s.dasharray.reset();
        return true;
      }
      SvgCursor c{value};
      std::vector<float> dashes;
      double sum = 0.0;
      c.skip_space();
      while (!c.at_end()) {
        const auto length = read_svg_length(c);
        // One bad length rejects the whole list, and the dashes read so far are thrown away with
        // the local vector.
        if (!length) return false;
        const double v =
            resolve_length(*length, SvgLengthBasis{ctx.dpi, s.font_size, viewport_diagonal(ctx)});
        // Negative lengths and NaN are refused; a zero is allowed as long as the sum below is
        // above zero.
        if (!(v >= 0.0)) return false;
        dashes.push_back(to_f32(v));
        sum += v;
        c.skip_separator();
      }
      // An empty value is invalid, which differs from "none": the earlier pattern stays.
      if (dashes.empty()) return false;
      if (!(sum > 0.0)) {
        s.dasharray.reset();  // all gaps: a solid stroke
      } else {
        if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        s.dasharray = std::move(dashes);
      }
      return true;
    }
    case SvgProperty::Color: {
      if (same_word(value, "currentColor")) return true;  // its own colour: the inherited one
      const auto c = parse_css_color(value);
      if (!c) return false;
      s.color = *c;
      return true;
    }
    case SvgProperty::Visibility:
      if (value == "visible")
        s.visible = true;
      else if (value == "hidden" || value == "collapse")
        s.visible = false;
      else
        return false;
      return true;
    // Anything but "none" displays the element, unknown words included, so this case cannot fail.
    case SvgProperty::Display: s.displayed = value != "none"; return true;
    case SvgProperty::FontSize: {
      // em and percentages of the font size measure the inherited size, which `s` holds still.
      const auto size = length_value(value, s.font_size, s.font_size, ctx.dpi);
      // The result becomes the base for em lengths in the second pass and in descendants, so
      // infinite sizes are refused too.
      if (!size || !(*size >= 0.0) || !std::isfinite(*size)) return false;
      s.font_size = *size;
      return true;
    }
    case SvgProperty::Marker:
    case SvgProperty::MarkerStart:
    case SvgProperty::MarkerMid:
    case SvgProperty::MarkerEnd: {
      // Element 0 means no marker. One reference serves all three positions for the shorthand; a
      // later marker-mid, for example, then replaces just its own.
      const auto marker = element_reference(value, "marker", ctx);
      if (!marker) return false;
      if (p == SvgProperty::Marker || p == SvgProperty::MarkerStart) s.marker_start = *marker;
      if (p == SvgProperty::Marker || p == SvgProperty::MarkerMid) s.marker_mid = *marker;
      if (p == SvgProperty::Marker || p == SvgProperty::MarkerEnd) s.marker_end = *marker;
      return true;
    }
    case SvgProperty::PaintOrder: {
      const auto order = paint_order_value(value);
      if (!order) return false;
      s.paint_order = *order;
      return true;
    }
    case SvgProperty::ClipPath:
    case SvgProperty::Mask: {
      const auto target =
          element_reference(value, p == SvgProperty::ClipPath ? "clipPath" : "mask", ctx);
      if (!target) return false;
      (p == SvgProperty::ClipPath ? s.clip_path : s.mask) = *target;
      return true;
    }
    case SvgProperty::Filter: {
      if (value == "none") {
        s.filters.clear();
        return true;
      }
      // url() references name filter elements; filter functions have no element to name.
      std::vector<std::uint32_t> filters;
      // Collects the references in the order written and passes over filter functions. A value of
      // functions alone ends with an empty list and replaces the earlier filters.
      std::size_t at = value.find("url(");
      while (at != std::string_view::npos) {
        const auto url = url_reference(value.substr(at), ctx);
        if (!url) return false;
        // References to missing elements or to other kinds are left out of the list without making
        // the value invalid.
        if (is_svg_named(ctx, url->element, "filter")) filters.push_back(url->element);
        // Moves past the four characters of "url(", or the same reference would be found again and
        // the loop would not end.
        at = value.find("url(", at + 4);
      }
      s.filters = std::move(filters);
      return true;
    }
    case SvgProperty::MixBlendMode: {
      const auto blend = blend_value(value);
      if (!blend) return false;
      s.blend = *blend;
      return true;
    }
    case SvgProperty::StopColor: {
      if (same_word(value, "currentColor")) {
        // Takes the colour as a fixed value now. This depends on the first pass of cascade_style
        // having set s.color, wherever color stands among the declarations.
        s.stop_color = s.color;
        return true;
      }
      const auto c = parse_css_color(value);
      if (!c) return false;
      s.stop_color = *c;
      return true;
    }
  }
  return false;
}

}  // namespace

// Copies everything, then puts the properties that CSS does not inherit back to their initial
// values. A field added to SvgStyle is therefore inherited unless it is reset here. Visibility
// stays inherited, so a child of a hidden group starts hidden but may declare itself visible;
// display starts afresh.
SvgStyle SvgStyle::inherit_from(const SvgStyle& parent) {
  SvgStyle s = parent;
  const SvgStyle initial;
  s.opacity = initial.opacity;
  s.displayed = initial.displayed;
  s.clip_path = initial.clip_path;
  s.mask = initial.mask;
  s.filters.clear();
  s.blend = initial.blend;
  s.stop_color = initial.stop_color;
  s.stop_opacity = initial.stop_opacity;
  return s;
}

// Names match exactly, with case. nullopt lets the caller ignore properties this import does not
// know.
std::optional<SvgProperty> svg_property(std::string_view name) {
  for (const NamedProperty& n : property_names) {
    if (n.name == name) return n.property;
  }
  return std::nullopt;
}

// Starts from the inherited style and applies the declarations in the order given. Later ones
// overwrite earlier ones, so the caller must pass them from lowest to highest priority. The parent
// is read and never changed, which keeps it usable for "inherit".
SvgStyle cascade_style(const SvgStyle& parent, std::span<const SvgDeclaration> declared,
                       const SvgStyleContext& ctx) {
  SvgStyle s = SvgStyle::inherit_from(parent);
  // The font size and the colour first: lengths in em and currentColor of the same element
  // read them.
  const auto first_pass = [](SvgProperty p) {
    return p == SvgProperty::FontSize || p == SvgProperty::Color;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const SvgDeclaration& d : declared) {
      // Each declaration is applied in exactly one of the passes, and order is kept within a pass.
      // With "stroke-width: 2em" listed before "font-size: 20", the size is still set first and
      // the width comes out as 40.
      if (first_pass(d.property) != (pass == 0)) continue;
      // Handled here for all properties, so apply_property never sees the word. It matters for
      // inherited properties too, where it undoes an earlier declaration; for others, such as
      // opacity, it is the way to get the parent's value.
      if (trim(d.value) == "inherit") {
        inherit_property(s, parent, d.property);
      } else {
        // The result is dropped on purpose: an invalid value counts as not written, and what stood
        // before remains.
        apply_property(s, d.property, d.value, ctx);
      }
    }
  }
  return s;
}

}  // namespace kinu::io
