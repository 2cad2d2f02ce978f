// The SVG writer's texts and path elements: attributes, colours, matrices, blend styles, path
// data from contours, vector shapes with their fills and strokes, and outline mode.
#include "svg/export/writer.hpp"

#include <algorithm>
#include <cmath>

#include "path.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

// Variable strokes are flattened with this tolerance, in document units.
constexpr double outline_tolerance = 0.25;
constexpr double outline_stroke_width = 1.0;
constexpr double outline_miter_limit = 4.0;

// Repeats the value of outline_stroke_width in words; change the two together.
constexpr const char* outline_note =
    "layer in outline mode (exported as 1 px outlines, as in the PNG export)";
constexpr const char* variable_stroke_note =
    "pressure-sensitive or tapered stroke (exported as a filled outline; its width and pressure are not editable "
    "after re-import)";

// A default-built Affine is the identity. svg_export_vector uses this to leave out a transform
// attribute that would change nothing.
bool is_identity(const core::Affine& m) { return m == core::Affine{}; }

core::Pt plus(core::Pt p, core::Pt q) { return {p.x + q.x, p.y + q.y}; }
// A handle, relative to its point, under the matrix's linear part.
core::Pt linear(const core::Affine& m, core::Pt v) {
  // tx and ty stay out because a handle is a difference of two points. With a = d = 2, b = c = 0
  // and tx = 100, the handle (3, 0) becomes (6, 0); adding tx would move it to 106.
  return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y};
}

void trim_trailing_blanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

const char* cap_text(core::LineCap cap) {
  switch (cap) {
    case core::LineCap::Butt: return "butt";
    case core::LineCap::Round: return "round";
    case core::LineCap::Square: return "square";
  }
  // Reached for a value that no case names; butt is also SVG's initial value for stroke-linecap.
  return "butt";
}

const char* join_text(core::LineJoin join) {
  switch (join) {
    case core::LineJoin::Miter: return "miter";
    case core::LineJoin::Round: return "round";
    case core::LineJoin::Bevel: return "bevel";
  }
  // Same fallback as in cap_text: miter is SVG's initial value for stroke-linejoin.
  return "miter";
}

// The outline colour as a paint, its alpha kept.
SvgPaintText outline_paint(core::Rgba8 colour) {
  // svg_colour_text drops the alpha, so it travels beside the text and is written as an opacity
  // attribute.
  return SvgPaintText{svg_colour_text(colour), colour.a};
}

// Callers keep the result in a local variable, because SvgPathStroke holds a pointer to the style
// until svg_path_element has read it.
core::StrokeStyle outline_stroke() {
  core::StrokeStyle s;
  s.width = outline_stroke_width;
  s.cap = core::LineCap::Butt;
  s.join = core::LineJoin::Miter;
  s.miter_limit = outline_miter_limit;
  return s;
}

// The pen is a symmetric matrix without translation: x' = a*x + b*y and y' = b*x + d*y. With a =
// 2, b = 0, d = 1 a round pen becomes an ellipse twice as wide as it is high.
core::Affine nib_affine(const core::Nib& n) { return core::Affine{n.a, n.b, n.b, n.d, 0.0, 0.0}; }

}  // namespace

// Text

void svg_attr(std::string& out, std::string_view name, std::string_view value) {
  // The value goes in as it is, so a caller must not pass text with a quote, an ampersand or a
  // less-than sign.
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void svg_attr(std::string& out, std::string_view name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  append_svg_number(out, value);
  out += '"';
}

std::string svg_colour_text(core::Rgba8 colour) {
  constexpr const char* digits = "0123456789abcdef";
  std::string out = "#";
  for (std::uint8_t v : {colour.r, colour.g, colour.b}) {
    // High half first, so each channel gives exactly two digits: 10 becomes "0a", not "a".
    out += digits[v >> 4];
    out += digits[v & 0xf];
  }
  return out;
}

std::string svg_matrix_text(const core::Affine& m) {
  std::string out = "matrix(";
  // SVG's own order, column by column: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
  const double values[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
  for (std::size_t i = 0; i < 6; ++i) {
    if (i > 0) out += ' ';
    out += svg_number_text(values[i]);
  }
  out += ')';
  return out;
}

std::optional<std::string> svg_blend_style(core::BlendMode blend) {
  using B = core::BlendMode;
  const char* name = nullptr;
  switch (blend) {
    case B::Normal: return std::nullopt;
    // Not a blend mode in CSS: isolation makes the group's content blend among itself before the
    // result is placed on what lies below.
    case B::Layer: return std::string("isolation:isolate");
    case B::Multiply: name = "multiply"; break;
    case B::Screen: name = "screen"; break;
    case B::Overlay: name = "overlay"; break;
    case B::Darken: name = "darken"; break;
    case B::Lighten: name = "lighten"; break;
    case B::ColorDodge: name = "color-dodge"; break;
    case B::ColorBurn: name = "color-burn"; break;
    case B::HardLight: name = "hard-light"; break;
    case B::SoftLight: name = "soft-light"; break;
    case B::Difference: name = "difference"; break;
    case B::Exclusion: name = "exclusion"; break;
    case B::Hue: name = "hue"; break;
    case B::Saturation: name = "saturation"; break;
    case B::Color: name = "color"; break;
    case B::Luminosity: name = "luminosity"; break;
    case B::Add: name = "plus-lighter"; break;
  }
  // A value that no case names is treated like Normal and gets no style.
  if (!name) return std::nullopt;
  return std::string("mix-blend-mode:") + name;
}

std::string svg_numbered_id(std::string_view prefix, std::uint64_t n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

std::string svg_element_note_id(core::ElementId id) { return svg_numbered_id("E", id.value); }

bool svg_transform_usable(const core::Affine& t) {
  // The absolute value lets mirrored items through, whose determinant is negative. A scale of 1e-7
  // on both axes gives 1e-14, under the limit, and is refused.
  return core::is_finite(t) && std::fabs(t.a * t.d - t.b * t.c) >= core::singular_det;
}

// Paths

SvgPathData svg_contours_data(const std::vector<core::Contour>& contours, bool closed_only,
                              const core::Affine& p, const core::Affine& b) {
  // Callers use the two matrices in two ways: outline mode passes the item's transform as p and
  // identity as b, while normal shapes pass identity as p and the transform as b because it goes
  // into an attribute. In both cases the box ends up in document coordinates.
  SvgPathData data;
  for (const core::Contour& c : contours) {
    const std::size_t n = c.nodes.size();
    if (n == 0) continue;
    if (closed_only && (n == 1 || !c.closed)) continue;
    // Counted after the skips, so the number equals the M commands written; the re-import is
    // compared against it.
    ++data.subpaths;
    svg_path_command(p, b, data, 'M', {c.nodes.front().p});
    // The line back to the same point makes a zero-length segment, which SVG paints as a dot under
    // round or square caps; a bare M would paint nothing.
    if (n == 1) {
      svg_path_command(p, b, data, 'L', {c.nodes.front().p});  // a dot; never closed
      continue;
    }
    // A closed contour has one more segment, from the last node back to the first: 4 nodes give 4
    // segments when closed and 3 when open. The modulo below does the wrap.
    const std::size_t segments = c.closed ? n : n - 1;
    bool ended = false;
    for (std::size_t i = 0; i < segments; ++i) {
      const core::PathNode& from = c.nodes[i];
      const core::PathNode& to = c.nodes[(i + 1) % n];
      const core::Pt c1 = plus(from.p, from.ho);
      const core::Pt c2 = plus(to.p, to.hi);
      // Both handles must vanish for a straight line; if just one does, the segment is still a
      // curve. The test is made after the addition, so a handle too small to move its point counts
      // as none.
      if (c1 == from.p && c2 == to.p) {
        // A closed triangle becomes M, L, L, Z: Z itself draws the third side, and an L to the
        // start before it would add a zero-length side.
        if (c.closed && i + 1 == segments) {
          svg_path_command(p, b, data, 'Z', {});  // the closing line is implied
          ended = true;
        } else {
          svg_path_command(p, b, data, 'L', {to.p});
        }
      } else {
        svg_path_command(p, b, data, 'C', {c1, c2, to.p});
      }
    }
    // A curved last segment was written as C and already ends at the start. Z is still needed so
    // that the ends are joined rather than capped.
    if (c.closed && !ended) svg_path_command(p, b, data, 'Z', {});
  }
  trim_trailing_blanks(data.d);
  return data;
}

void svg_path_element(SvgWriter& writer, const SvgPathData& data,
                      const std::optional<core::Affine>& transform,
                      const std::optional<SvgPaintText>& fill, core::FillRule fill_rule,
                      const std::optional<SvgPathStroke>& stroke) {
  // Leaves before anything is written or counted, so path_count and shapes stay in step with the
  // path elements in the body.
  if (data.subpaths == 0 || !data.has_point) return;
  std::string& out = writer.body;
  out += "<path";
  svg_attr(out, "d", data.d);
  if (transform) svg_attr(out, "transform", svg_matrix_text(*transform));
  if (!fill) {
    // Must be written out, since SVG fills a path with black when the attribute is absent.
    svg_attr(out, "fill", "none");
  } else {
    svg_attr(out, "fill", fill->text);
    out += svg_opacity_attr("fill-opacity", fill->alpha);
    // Nonzero is SVG's default rule and is left out.
    if (fill_rule == core::FillRule::EvenOdd) svg_attr(out, "fill-rule", "evenodd");
  }
  if (stroke) {
    // The style pointer must not be null here. Its width is written unscaled and is therefore
    // measured in the space of the element's transform.
    const core::StrokeStyle& s = *stroke->style;
    svg_attr(out, "stroke", stroke->paint.text);
    out += svg_opacity_attr("stroke-opacity", stroke->paint.alpha);
    svg_attr(out, "stroke-width", s.width);
    svg_attr(out, "stroke-linecap", cap_text(s.cap));
    svg_attr(out, "stroke-linejoin", join_text(s.join));
    // A NaN limit is written 1; +∞ passes through and the number rule writes it 0.
    svg_attr(out, "stroke-miterlimit",
             std::isnan(s.miter_limit) ? 1.0 : std::max(s.miter_limit, 1.0));
  }
  out += "/>\n";
  // Mask content is left out of the re-import comparison, so it must not add an entry to shapes.
  if (writer.in_mask) return;
  ++writer.path_count;
  writer.shapes.push_back(SvgShapeInfo{data.bounds, data.subpaths});
}

void note_outline_layer(SvgWriter& writer, std::optional<core::LayerId> layer) {
  std::optional<std::string> id;
  if (layer) id = svg_numbered_id("L", layer->value);
  add_note(writer.notes, std::move(id), outline_note, "converted");
}

void svg_outline_rect(SvgWriter& writer, const core::EvalItem& item, const core::Rect& rect,
                      core::Rgba8 colour) {
  // The corners are transformed before writing, so a rotated rectangle comes out as four plain
  // points and its line keeps an even width.
  const core::Affine& t = item.xform;
  const core::Affine none;
  SvgPathData data;
  svg_path_command(none, none, data, 'M', {t.apply({rect.x0, rect.y0})});
  for (core::Pt corner :
       {core::Pt{rect.x1, rect.y0}, core::Pt{rect.x1, rect.y1}, core::Pt{rect.x0, rect.y1}}) {
    svg_path_command(none, none, data, 'L', {t.apply(corner)});
  }
  svg_path_command(none, none, data, 'Z', {});
  trim_trailing_blanks(data.d);
  // Set by hand because the commands are issued here directly; left at 0, svg_path_element would
  // drop the shape.
  data.subpaths = 1;
  const core::StrokeStyle stroke = outline_stroke();
  svg_path_element(writer, data, std::nullopt, std::nullopt, core::FillRule::NonZero,
                   SvgPathStroke{&stroke, outline_paint(colour)});
  note_outline_layer(writer, item.owner ? std::optional(item.owner->layer) : std::nullopt);
}

bool svg_fill_encloses_area(const std::vector<core::Contour>& contours,
                            const core::Affine& transform) {
  std::vector<core::Contour> mapped;
  for (const core::Contour& c : contours) {
    // The same choice of contours as svg_contours_data makes with closed_only, so the test sees
    // what the fill element would contain.
    if (!c.closed || c.nodes.size() < 2) continue;
    core::Contour m = c;
    for (core::PathNode& n : m.nodes) {
      n.p = transform.apply(n.p);
      n.hi = linear(transform, n.hi);
      n.ho = linear(transform, n.ho);
    }
    mapped.push_back(std::move(m));
  }
  // Just the presence of contours in the result matters, so a default paint will do. The nonzero
  // rule is used whatever rule the path has.
  return !svg_fill_path(core::FillRule::NonZero, std::move(mapped), core::Paint{}).contours.empty();
}

// Vector shapes

void svg_outline_path(SvgWriter& writer, const core::VectorPath& path,
                      const core::StrokeStyle& stroke, const core::Affine& transform,
                      const core::ColorFx& color, const std::string& id) {
  // The transform is applied while flattening, so the tolerance holds at the final size and the
  // element needs no transform attribute.
  const std::vector<core::Polyline> polygons =
      core::brush_outline(path, transform, outline_tolerance);
  const core::Affine none;
  SvgPathData data;
  std::vector<core::Contour> rings;  // the same polygons, for the area test of the re-import
  for (const core::Polyline& polygon : polygons) {
    constexpr std::size_t min_points = 3;
    if (polygon.size() < min_points) continue;
    const bool finite = std::all_of(polygon.begin(), polygon.end(), [](core::Pt q) {
      return std::isfinite(q.x) && std::isfinite(q.y);
    });
    // One bad coordinate drops the whole polygon, while the others are still written.
    if (!finite) continue;
    ++data.subpaths;
    svg_path_command(none, none, data, 'M', {polygon.front()});
    core::Contour ring;
    ring.closed = true;
    // Empty handles make the ring's edges straight, matching the L commands written beside it.
    ring.nodes.push_back(core::PathNode{0, polygon.front(), {}, {}, 1.0f});
    for (std::size_t i = 1; i < polygon.size(); ++i) {
      svg_path_command(none, none, data, 'L', {polygon[i]});
      ring.nodes.push_back(core::PathNode{0, polygon[i], {}, {}, 1.0f});
    }
    svg_path_command(none, none, data, 'Z', {});
    rings.push_back(std::move(ring));
  }
  if (data.subpaths == 0) return;
  // An outline too thin to enclose area would be dropped by the re-import; it draws nothing.
  if (!svg_fill_encloses_area(rings, none)) return;
  // Asked for after the early returns above, because svg_paint can add a gradient to defs that
  // nothing would then use. The transform goes along since the polygons are in document
  // coordinates and the gradient is still in the path's.
  auto paint = svg_paint(writer, stroke.paint, color, transform, id);
  if (!paint) return;
  trim_trailing_blanks(data.d);
  svg_path_element(writer, data, std::nullopt, paint, core::FillRule::NonZero, std::nullopt);
  if (!writer.in_mask) add_note(writer.notes, id, variable_stroke_note, "converted");
}

namespace {

// The stroke on its own element; an elliptical pen is kept by writing the contours in the pen's
// space, where a round pen of the same width draws it.
void stroke_element(SvgWriter& writer, const core::VectorPath& path,
                    const core::StrokeStyle& stroke, const SvgPaintText& paint,
                    const SvgPathData& all, const std::optional<core::Affine>& attr,
                    const core::Affine& t, const core::ColorFx& color, const std::string& id) {
  // No pen, or a pen matrix that cannot be inverted, leaves this empty and the stroke is written
  // as an ordinary round-pen one.
  const std::optional<core::Affine> inverse =
      stroke.nib ? nib_affine(*stroke.nib).inverse() : std::nullopt;
  if (!inverse) {
    svg_path_element(writer, all, attr, std::nullopt, path.fill_rule,
                     SvgPathStroke{&stroke, paint});
    return;
  }
  core::VectorPath pen_space;
  pen_space.contours = path.contours;
  // The contours go through the inverse pen and tn applies the pen again, so the points stay put
  // while the line takes the pen's shape. With a pen of a = 2, b = 0, d = 1, the point (10, 5) is
  // written as (5, 5) and comes back as (10, 5), but a width of 4 becomes 8 across and 4 down,
  // before t.
  core::transform(pen_space, *inverse);
  const core::Affine tn = affine_mul(t, nib_affine(*stroke.nib));
  const SvgPathData data = svg_contours_data(pen_space.contours, false, core::Affine{}, tn);
  core::Paint mapped = stroke.paint;
  // The gradient is placed in the path's space and must follow the contours into the pen's, or tn
  // would distort it. The paint passed in serves the branch above.
  core::transform(mapped, *inverse);
  auto mapped_paint = svg_paint(writer, mapped, color, std::nullopt, id);
  if (!mapped_paint) return;
  svg_path_element(writer, data, tn, std::nullopt, path.fill_rule,
                   SvgPathStroke{&stroke, *mapped_paint});
}

}  // namespace

void svg_export_vector(SvgWriter& writer, const core::EvalItem& item,
                       const core::VectorPath& path) {
  const std::string id = svg_element_note_id(path.id);
  const core::Affine& t = item.xform;
  if (!svg_transform_usable(t)) {
    add_note(writer.notes, id, "shape with a zero-size or invalid transform (invisible)",
             "skipped");
    return;
  }
  if (core::first_non_finite(path)) {
    add_note(writer.notes, id, "shape with non-finite coordinates", "skipped");
    return;
  }
  // Nothing to draw and nothing lost, so unlike the two cases above this leaves no note.
  if (std::none_of(path.contours.begin(), path.contours.end(),
                   [](const core::Contour& c) { return !c.nodes.empty(); })) {
    return;
  }
  // Outline mode is ignored inside a mask, where the shape's real area decides what shows.
  // Elsewhere it replaces both fill and stroke.
  if (item.outline && !writer.in_mask) {
    const SvgPathData data = svg_contours_data(path.contours, false, t, core::Affine{});
    const core::StrokeStyle stroke = outline_stroke();
    svg_path_element(writer, data, std::nullopt, std::nullopt, core::FillRule::NonZero,
                     SvgPathStroke{&stroke, outline_paint(item.layer_color)});
    note_outline_layer(writer, item.owner ? std::optional(item.owner->layer) : std::nullopt);
    return;
  }

  const core::ColorFx color = writer.in_mask ? core::ColorFx{} : item.color;
  const std::optional<core::Affine> attr = is_identity(t) ? std::nullopt : std::optional(t);
  // A stroke follows all contours, a fill just the closed ones. With a closed square and an open
  // line, all has 2 subpaths and closed has 1, so the two need separate elements.
  const SvgPathData all = svg_contours_data(path.contours, false, core::Affine{}, t);
  const SvgPathData closed = svg_contours_data(path.contours, true, core::Affine{}, t);

  // Null from here on means no stroke. A NaN width fails the comparison, and zero, negative and
  // infinite widths are dropped as well.
  const core::StrokeStyle* stroke =
      path.stroke && path.stroke->width > 0.0 && std::isfinite(path.stroke->width) ? &*path.stroke
                                                                                   : nullptr;
  const bool variable =
      stroke && (stroke->variable || stroke->taper_start > 0.0f || stroke->taper_end > 0.0f);
  const bool plain = stroke && !variable;
  // One element can carry both paints if they use the same data and transform: no pen, no variable
  // width, no open contour. A lone node fails the subpath count; the size test lets empty contours
  // pass.
  const bool shares_element =
      plain && !stroke->nib && closed.subpaths == all.subpaths &&
      std::all_of(path.contours.begin(), path.contours.end(),
                  [](const core::Contour& c) { return c.closed || c.nodes.size() < 2; });

  bool wants_fill = closed.subpaths > 0 && path.fill.has_value();
  // A fill on its own element that encloses no area is left out: the re-import drops it too.
  if (wants_fill && !shares_element && !svg_fill_encloses_area(path.contours, t))
    wants_fill = false;
  std::optional<SvgPaintText> fill;
  // Painted before the stroke, so when both are gradients the fill's definition comes first.
  if (wants_fill) fill = svg_paint(writer, *path.fill, color, std::nullopt, id);
  std::optional<SvgPaintText> stroke_paint;
  if (plain) stroke_paint = svg_paint(writer, stroke->paint, color, std::nullopt, id);

  if (stroke_paint && fill && shares_element) {
    svg_path_element(writer, all, attr, fill, path.fill_rule, SvgPathStroke{stroke, *stroke_paint});
  } else {
    // With a shared element the area test was put off, since the stroke would have kept the shape
    // alive. Without a stroke paint the fill stands alone and has to pass it now.
    if (fill && (!shares_element || svg_fill_encloses_area(path.contours, t))) {
      svg_path_element(writer, closed, attr, fill, path.fill_rule, std::nullopt);
    }
    // Written after the fill, because later elements are painted on top.
    if (stroke_paint) stroke_element(writer, path, *stroke, *stroke_paint, all, attr, t, color, id);
  }
  if (variable) svg_outline_path(writer, path, *stroke, t, color, id);
}

}  // namespace kinu::io
