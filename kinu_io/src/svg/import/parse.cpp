// The SVG parser's tree builder.
//
// Sections:
//   geometry helpers ..... matrices, bounding boxes, marker vertices
//   the builder .......... Builder: declarations and styles, elements, viewports, <use>,
//                          shapes, markers, paint servers
//   entry ................ parse_svg_tree
#include "svg/import/parse.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_map>

#include "svg/import/css.hpp"
#include "svg/import/style.hpp"
#include "svg/import/values.hpp"
#include "text.hpp"

namespace kinu::io {

namespace {

using core::Affine;
using Cmd = SvgPathCommand::Kind;

// Geometry helpers

// m applied after n.
Affine mul(const Affine& m, const Affine& n) { return core::affine_then(n, m); }
Affine translation(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

// A group that holds nothing and refers to nothing can yield neither a shape nor a note, so it
// is left out: a file of a million empty groups then builds no tree of a million nodes.
void push_group(SvgGroup& parent, SvgGroup&& g) {
  // An id or an opacity alone does not keep an empty group, since opacity has nothing to act on
  // there; a clip path, mask, filter or blend mode does.
  const bool says_something = !g.children.empty() || g.clip_path || g.mask || !g.filters.empty() ||
                              g.blend != SvgBlend::Normal;
  if (says_something) parent.children.push_back(SvgNode{std::move(g)});
}

// Matrices stay in double while transforms are multiplied and are narrowed only here, so rounding
// to float does not build up along a deep chain of groups.
SvgTransform to_tree(const Affine& m) {
  return SvgTransform{to_f32(m.a), to_f32(m.b),  to_f32(m.c),
                      to_f32(m.d), to_f32(m.tx), to_f32(m.ty)};
}

// While any is false the coordinates mean nothing; the first point sets all four sides, so the
// zeros they start with do not pull the box towards the origin.
struct Box {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  bool any = false;

  void add(double x, double y) {
    if (!any) {
      x0 = x1 = x;
      y0 = y1 = y;
      any = true;
      return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

// The parameters in (0, 1) where a cubic's coordinate has a turning point.
void cubic_extrema(double p0, double p1, double p2, double p3, double out[2], int& n) {
  // a, b and c are the coefficients of the curve's derivative divided by 3, as a·t² + b·t + c. For
  // coordinates 0, 30, 30, 0 they are 0, -60 and 30, so the linear branch below finds t = 0.5.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  n = 0;
  // The ends t = 0 and t = 1 are left out because geometry_box adds the end points itself. At most
  // two parameters are kept, which is the size of out.
  const auto keep = [&](double t) {
    if (t > 0.0 && t < 1.0) out[n++] = t;
  };
  // Without a square term the quadratic formula would divide by zero, so the linear equation is
  // solved; when b vanishes too, the coordinate has no turning point to add.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  // No real root means the coordinate runs one way along the whole curve, so its end points bound
  // it.
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  keep((-b + root) / (2 * a));
  keep((-b - root) / (2 * a));
}

// Weighs the four points in Bernstein form: for 0, 30, 30, 0 at t = 0.5 the two middle terms give
// 11.25 each, so 22.5.
double cubic_at(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// The box of the geometry itself, curves at their turning points, in the path's coordinates.
Box geometry_box(const std::vector<SvgPathCommand>& cmds) {
  Box box;
  // (cx, cy) is the current point and (sx, sy) the start of the subpath, to which Close returns;
  // that start is already in the box from its Move, so Close adds nothing.
  double cx = 0, cy = 0, sx = 0, sy = 0;
  for (const SvgPathCommand& c : cmds) {
    switch (c.kind) {
      case Cmd::Move:
        cx = sx = c.x;
        cy = sy = c.y;
        box.add(cx, cy);
        break;
      case Cmd::Line:
        cx = c.x;
        cy = c.y;
        box.add(cx, cy);
        break;
      case Cmd::Close:
        cx = sx;
        cy = sy;
        break;
      case Cmd::Quad:
      case Cmd::Cubic: {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        if (c.kind == Cmd::Quad) {  // the same curve as a cubic
          // Each cubic control lies two thirds of the way from its end point to the quadratic's
          // control: from 0 to 60 with control 30 they are 20 and 40.
          x1 = cx + 2.0 / 3 * (c.x1 - cx);
          y1 = cy + 2.0 / 3 * (c.y1 - cy);
          x2 = c.x + 2.0 / 3 * (c.x1 - c.x);
          y2 = c.y + 2.0 / 3 * (c.y1 - c.y);
        }
        double ts[2];
        int n = 0;
        // Turning points in x and in y fall at different parameters, so each axis is solved by
        // itself. The full curve point is added each time; it lies on the curve, so it cannot make
        // the box too large.
        cubic_extrema(cx, x1, x2, c.x, ts, n);
        for (int i = 0; i < n; ++i)
          box.add(cubic_at(cx, x1, x2, c.x, ts[i]), cubic_at(cy, y1, y2, c.y, ts[i]));
        cubic_extrema(cy, y1, y2, c.y, ts, n);
        for (int i = 0; i < n; ++i)
          box.add(cubic_at(cx, x1, x2, c.x, ts[i]), cubic_at(cy, y1, y2, c.y, ts[i]));
        cx = c.x;
        cy = c.y;
        box.add(cx, cy);
        break;
      }
    }
  }
  return box;
}

// Kept as an unscaled vector, since only its angle is used. Zero length means no direction, as
// when two points coincide.
struct Direction {
  double x = 0.0, y = 0.0;
  bool known() const { return x != 0.0 || y != 0.0; }
};

// A point where a marker may sit, with the directions of the segments meeting there.
struct Vertex {
  double x = 0.0, y = 0.0;
  Direction in, out;
};

// The segments of a path with their end directions, grouped by subpath.
struct Segment {
  double x0, y0, x1, y1;
  Direction start, end;
  // When false, marker_vertices places no vertex at the segment's end but still uses the segment's
  // directions for its neighbours.
  bool vertex;  // ends at a point of the path as written
};

Direction toward(double x0, double y0, double x1, double y1) { return Direction{x1 - x0, y1 - y0}; }

// Degrees from -180 to 180, growing clockwise on screen because y points down: straight down, (0,
// 1), gives 90.
double angle_of(const Direction& d) { return std::atan2(d.y, d.x) * 180.0 / std::numbers::pi; }

// The angle a marker takes at a vertex: the bisector where two segments meet.
double vertex_angle(const Vertex& v) {
  if (v.in.known() && v.out.known()) {
    const double a = angle_of(v.in);
    double b = angle_of(v.out);
    // Angles on either side of the ±180 cut would average to the opposite direction. For 170 in
    // and -170 out, b becomes 190 and the mean is 180; without these two steps it would be 0.
    if (b - a > 180.0) b -= 360.0;
    if (a - b > 180.0) b += 360.0;
    return (a + b) / 2.0;
  }
  // At the end of an open path only one side is known, and its direction is taken as it stands; a
  // lone Move has neither and gets 0.
  if (v.in.known()) return angle_of(v.in);
  if (v.out.known()) return angle_of(v.out);
  return 0.0;
}

// Collects one subpath's segments at a time; finish turns them into vertices, because a vertex
// needs the segment after it, and the last one of a closed subpath needs the first. vertex runs
// parallel to cmds, one flag for each command.
std::vector<Vertex> marker_vertices(const std::vector<SvgPathCommand>& cmds,
                                    const std::vector<bool>& vertex) {
  std::vector<Vertex> out;
  std::vector<Segment> segments;
  double cx = 0, cy = 0, sx = 0, sy = 0;
  bool open_subpath = false;
  const auto finish = [&](bool closed) {
    if (!open_subpath) return;
    // The start point is no segment's end in an open subpath, so it is added by itself, also for a
    // subpath of a lone Move. In a closed subpath it takes its incoming direction from the closing
    // segment.
    Vertex first{sx, sy, {}, {}};
    if (!segments.empty()) first.out = segments.front().start;
    if (closed && !segments.empty()) first.in = segments.back().end;
    out.push_back(first);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (!segments[i].vertex) continue;
      // Only a closed subpath wraps round to its first segment here; in an open one the last
      // vertex keeps out unknown, and vertex_angle uses in alone.
      Vertex v{segments[i].x1, segments[i].y1, segments[i].end, {}};
      if (i + 1 < segments.size())
        v.out = segments[i + 1].start;
      else if (closed)
        v.out = segments.front().start;
      out.push_back(v);
    }
    segments.clear();
    open_subpath = false;
  };
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    const SvgPathCommand& c = cmds[i];
    if (c.kind == Cmd::Move) {
      finish(false);
      cx = sx = c.x;
      cy = sy = c.y;
      open_subpath = true;
      continue;
    }
    if (!open_subpath) {  // a segment after a close starts a new subpath at the old start
      open_subpath = true;
      cx = sx;
      cy = sy;
    }
    Segment s{cx, cy, c.x, c.y, {}, {}, vertex[i]};
    switch (c.kind) {
      case Cmd::Line: s.start = s.end = toward(cx, cy, c.x, c.y); break;
      case Cmd::Quad:
        s.start = toward(cx, cy, c.x1, c.y1);
        s.end = toward(c.x1, c.y1, c.x, c.y);
        break;
      case Cmd::Cubic:
        s.start = toward(cx, cy, c.x1, c.y1);
        // A control point lying on its end point gives no direction there, so the other control is
        // tried, then the whole chord further down. With the first control on the start, the curve
        // leaves towards the second one.
        if (!s.start.known()) s.start = toward(cx, cy, c.x2, c.y2);
        s.end = toward(c.x2, c.y2, c.x, c.y);
        if (!s.end.known()) s.end = toward(c.x1, c.y1, c.x, c.y);
        break;
      case Cmd::Close:
        // The end point copied from c above is replaced by the subpath's start, which is where a
        // Close leads.
        s.x1 = sx;
        s.y1 = sy;
        s.start = s.end = toward(cx, cy, sx, sy);
        break;
      case Cmd::Move: break;
    }
    // A segment whose points all coincide keeps an unknown direction even after this, and
    // vertex_angle then relies on its neighbour.
    if (!s.start.known()) s.start = toward(s.x0, s.y0, s.x1, s.y1);
    if (!s.end.known()) s.end = toward(s.x0, s.y0, s.x1, s.y1);
    segments.push_back(s);
    cx = s.x1;
    cy = s.y1;
    if (c.kind == Cmd::Close) finish(true);
  }
  finish(false);
  return out;
}

// The builder

class Builder {
 public:
  // active_ and declared_ have one entry for each node of the document, so a node number indexes
  // them directly. The builder keeps references to doc and options, which must both outlive it.
  Builder(const XmlDocument& doc, const SvgParseOptions& options)
      : doc_(doc),
        options_(options),
        declared_(doc.nodes().size()),
        active_(doc.nodes().size(), 0) {
    style_steps_.max = options.style_steps_max;
  }

  std::expected<SvgTree, SvgParseError> run();

 private:
  // A context borrows the parent's style by reference, so it may be passed down the recursion but
  // not kept beyond the call that made it. Each level builds a new one instead of changing the one
  // it got.
  struct Context {
    const SvgStyle& style;  // the parent's computed style
    Affine transform;       // this user space to the drawing's
    double vw = 100.0;      // the viewport that percentages measure
    double vh = 100.0;
  };

  // Counts an element as being built, so a reference back to it is a cycle.
  struct Active {
    // Counted rather than flagged, since a node can be entered again while it is being built, as
    // when a pattern lends its children to another; the inner exit must not clear the outer mark.
    Active(std::vector<std::uint32_t>& counts, std::uint32_t node) : counts_(counts), node_(node) {
      ++counts_[node_];
    }
    ~Active() { --counts_[node_]; }
    Active(const Active&) = delete;
    Active& operator=(const Active&) = delete;
    std::vector<std::uint32_t>& counts_;
    std::uint32_t node_;
  };

  // Raises a counter for the length of a scope, so that early returns lower it again; depth_ and
  // the in_ counters rely on this.
  struct Counter {
    explicit Counter(int& n) : n_(n) { ++n_; }
    ~Counter() { --n_; }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    int& n_;
  };

  // Keeps the first error only, so that a failure noticed on the way out cannot hide its cause.
  // Returns false so that callers can write return fail(...); a false from a building method means
  // error_ is set, which run relies on when it reads *error_.
  bool fail(SvgParseError::Kind kind) {
    if (!error_) error_ = SvgParseError{kind};
    return false;
  }

  // Declarations and styles

  std::string_view id_of(std::uint32_t node) const {
    return attribute_any_ns(doc_, node, "id").value_or("");
  }
  // The result points into declarations_, which grows as other elements are read, so it must be
  // used up before the next call of declared.
  std::span<const SvgDeclaration> declared(std::uint32_t node);
  // Hands the id table to the cascade, so ids_ must be filled before a style is computed; run does
  // that first.
  SvgStyleContext style_context(double vw, double vh) const {
    return SvgStyleContext{doc_, ids_, options_.dpi, vw, vh};
  }
  // The style of an element as its own ancestors give it, for the content of markers and
  // patterns and for gradient stops, which take no style from where they are used.
  const SvgStyle& style_of(std::uint32_t node);
  double length_attr(std::uint32_t node, std::string_view name, double percent_of, double fallback,
                     const SvgStyle& style) const;
  std::optional<SvgLength> length_of(std::uint32_t node, std::string_view name) const;
  bool conditions_pass(std::uint32_t node) const;
  std::optional<std::uint32_t> href_target(std::uint32_t node) const;

  // Elements

  // The width and height a <use> gives the svg or symbol it places, where it gives them.
  struct ViewportSize {
    std::optional<double> width;
    std::optional<double> height;
  };

  // Builds the element into `parent`; a symbol is built only when placed with a size.
  bool element(std::uint32_t node, const Context& ctx, SvgGroup& parent,
               const ViewportSize* size = nullptr);
  bool children(std::uint32_t node, const Context& ctx, SvgGroup& group);
  SvgGroup group_of(std::uint32_t node, const SvgStyle& style) const;
  bool viewport(std::uint32_t node, const SvgStyle& style, const Context& ctx, const Affine& m,
                SvgGroup& parent, const ViewportSize* size);
  bool use(std::uint32_t node, const SvgStyle& style, const Context& ctx, const Affine& m,
           SvgGroup& parent);
  bool shape(std::uint32_t node, const SvgStyle& style, const Context& ctx, const Affine& m,
             SvgGroup& parent);
  void shape_commands(std::uint32_t node, const SvgStyle& style, const Context& ctx,
                      SvgPathBuilder& out) const;
  bool markers(const std::vector<SvgPathCommand>& cmds, const std::vector<bool>& vertex,
               const SvgStyle& style, const Affine& m, SvgGroup& out);
  bool marker_instance(std::uint32_t marker, const Vertex& v, bool at_start, double stroke_width,
                       const Affine& m, SvgGroup& out);

  // Paint servers

  std::optional<SvgPaint> paint(const SvgPaintValue& value, const SvgStyle& style, const Box& box,
                                const Context& ctx, float& opacity);
  std::optional<SvgPaint> gradient(std::uint32_t server, const Box& box, const Context& ctx,
                                   float& opacity);
  std::optional<SvgPaint> pattern(std::uint32_t server);

  const XmlDocument& doc_;
  const SvgParseOptions& options_;
  std::optional<SvgParseError> error_;
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  CssStyleSheet sheet_;
  std::optional<CssElements>
      elements_;  // the tree as the sheet's selectors see it, when there is a sheet
  // Every element's declarations in cascade order, one run per element in a single store.
  struct DeclaredRun {
    // An index rather than a pointer, since declarations_ moves its storage when it grows.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool ready = false;
  };
  std::vector<DeclaredRun> declared_;
  std::vector<SvgDeclaration> declarations_;
  // References into an unordered_map stay valid while entries are added; marker_instance and
  // gradient hold what style_of returned across calls that add more.
  std::unordered_map<std::uint32_t, SvgStyle> styles_of_;
  // Keyed by the pattern that is named, not by the one in its href chain that owns the content.
  std::unordered_map<std::uint32_t, std::shared_ptr<const SvgGroup>> patterns_;
  std::vector<std::uint32_t> active_;
  std::vector<const CssRule*> rules_scratch_;
  const SvgStyle initial_style_{};
  // The root's viewport in user units, set by run before the tree is built. Content that does not
  // depend on its place of use, such as a pattern's, measures percentages by it.
  double root_vw_ = 100.0;
  double root_vh_ = 100.0;
  int depth_ = 0;
  int in_use_ = 0;
  int in_marker_ = 0;
  int in_pattern_ = 0;
  // These totals never go down: they measure the work of the whole document, while the in_
  // counters only tell where the builder stands now.
  std::uint64_t use_elements_ = 0;
  std::uint64_t marker_elements_ = 0;
  std::uint64_t path_commands_ = 0;
  CssSteps style_steps_;
};

// Declarations and styles

std::span<const SvgDeclaration> Builder::declared(std::uint32_t node) {
  // An element is read once, however many times a <use> or a second cascade asks for it. Its run
  // holds presentation attributes, normal rules, normal inline declarations, then important rules
  // and important inline ones, so that a later entry can override an earlier one.
  DeclaredRun& run = declared_[node];
  if (!run.ready) {
    run.ready = true;
    run.first = static_cast<std::uint32_t>(declarations_.size());
    for (const XmlAttribute& a : doc_.attributes(node)) {
      // Attributes in a namespace, such as xlink:href, are not presentation attributes.
      if (a.ns != 0) continue;
      if (const auto p = svg_property(a.name)) declarations_.push_back(SvgDeclaration{*p, a.value});
    }
    rules_scratch_.clear();
    if (elements_) sheet_.matching_rules(*elements_, node, rules_scratch_, style_steps_);
    // Once the step budget is spent the list of rules may be incomplete. The error is recorded
    // here, and callers must look at error_ before they use the style.
    if (style_steps_.spent) fail(SvgParseError::Kind::StyleTooCostly);
    std::vector<CssDeclaration> inline_declarations;
    if (const auto style = doc_.attribute(node, "style"))
      inline_declarations = parse_css_declarations(*style);
    const auto add = [&](const CssDeclaration& d, bool important) {
      if (d.important != important) return;
      if (const auto p = svg_property(d.name)) declarations_.push_back(SvgDeclaration{*p, d.value});
    };
    // The first pass takes normal declarations and the second important ones. With a rule fill:
    // red !important and an inline fill: blue, blue goes in on the first pass and red on the
    // second, so red comes last.
    for (bool important : {false, true}) {
      for (const CssRule* rule : rules_scratch_) {
        for (const CssDeclaration& d : rule->declarations) add(d, important);
      }
      for (const CssDeclaration& d : inline_declarations) add(d, important);
    }
    run.count = static_cast<std::uint32_t>(declarations_.size() - run.first);
  }
  return std::span<const SvgDeclaration>(declarations_).subspan(run.first, run.count);
}

const SvgStyle& Builder::style_of(std::uint32_t node) {
  // Climbs to the nearest ancestor whose style is already stored, then cascades down again,
  // storing each style on the way. Once run has stored the root's style, the climb ends there at
  // the latest.
  if (const auto found = styles_of_.find(node); found != styles_of_.end()) return found->second;
  const std::uint32_t parent = doc_.node(node).parent;
  const bool has_parent = parent != node && doc_.node(parent).kind == XmlNodeKind::Element;
  // base is a copy and is finished before declared is called: the recursion calls declared too,
  // which would invalidate a span taken earlier.
  const SvgStyle base = has_parent ? style_of(parent) : initial_style_;
  SvgStyle style = cascade_style(base, declared(node), style_context(root_vw_, root_vh_));
  return styles_of_.emplace(node, std::move(style)).first->second;
}

// None both when the attribute is missing and when its text does not read as a length, so a
// caller's fallback serves either case.
std::optional<SvgLength> Builder::length_of(std::uint32_t node, std::string_view name) const {
  const auto text = doc_.attribute(node, name);
  if (!text) return std::nullopt;
  return parse_svg_length(*text);
}

double Builder::length_attr(std::uint32_t node, std::string_view name, double percent_of,
                            double fallback, const SvgStyle& style) const {
  const auto length = length_of(node, name);
  // The fallback is returned as it is, in user units, and is not measured against percent_of.
  if (!length) return fallback;
  return resolve_length(*length, SvgLengthBasis{options_.dpi, style.font_size, percent_of});
}

bool Builder::conditions_pass(std::uint32_t node) const {
  // We support no extensions, so any list of them fails; features are not tested.
  if (doc_.attribute(node, "requiredExtensions")) return false;
  const auto languages = doc_.attribute(node, "systemLanguage");
  // An absent attribute passes, but an empty one names no language and so fails at the end.
  if (!languages) return true;
  std::string_view rest = *languages;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view entry = core::trim_white_space(rest.substr(0, comma));
    for (const std::string& wanted : options_.languages) {
      // The wanted language must be a prefix of the entry that stops at a hyphen or at the entry's
      // end: wanted "en" accepts "en" and "en-GB" but not "eng", while wanted "en-GB" does not
      // accept "en".
      const bool same_start =
          entry.size() >= wanted.size() &&
          std::equal(wanted.begin(), wanted.end(), entry.begin(),
                     [](char a, char b) { return core::ascii_lower(a) == core::ascii_lower(b); });
      if (same_start && (entry.size() == wanted.size() || entry[wanted.size()] == '-')) return true;
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return false;
}

std::optional<std::uint32_t> Builder::href_target(std::uint32_t node) const {
  // Only references within this document are followed; an unknown id gives none, like a missing
  // href. The kind of the target is not tested here, so callers must do that.
  const UseHref href = use_href(doc_, node);
  if (href.kind != UseHref::Kind::Local) return std::nullopt;
  const auto found = ids_.find(href.text);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

// Elements

enum class ElementKind { Group, Switch, Svg, Use, Shape, Other };

// Other covers whatever is not drawn where it stands, such as defs or marker, and also symbol,
// which element lets through when it comes with a size.
ElementKind kind_of(std::string_view name) {
  if (name == "g" || name == "a") return ElementKind::Group;
  if (name == "switch") return ElementKind::Switch;
  if (name == "svg") return ElementKind::Svg;
  if (name == "use") return ElementKind::Use;
  if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
      name == "polyline" || name == "polygon") {
    return ElementKind::Shape;
  }
  return ElementKind::Other;
}

// The children a <switch> chooses among.
bool is_switch_choice(std::string_view name) {
  // text, image and foreignObject count although they are Other: a switch that picks one of them
  // draws nothing, instead of going on to a later child.
  return kind_of(name) != ElementKind::Other || name == "text" || name == "image" ||
         name == "foreignObject";
}

// The style refers to clip path and mask by node number, 0 for none, while the tree names them by
// id.
SvgGroup Builder::group_of(std::uint32_t node, const SvgStyle& style) const {
  SvgGroup g;
  g.id = std::string(id_of(node));
  g.opacity = style.opacity;
  g.blend = style.blend;
  if (style.clip_path != 0) g.clip_path = std::string(id_of(style.clip_path));
  if (style.mask != 0) g.mask = std::string(id_of(style.mask));
  for (std::uint32_t f : style.filters) g.filters.emplace_back(id_of(f));
  return g;
}

bool Builder::children(std::uint32_t node, const Context& ctx, SvgGroup& group) {
  const XmlNode& n = doc_.node(node);
  // Node numbers run in document order and end is the first number past a node's whole subtree, so
  // this step goes from one child to its next sibling without visiting grandchildren.
  for (std::uint32_t c = node + 1; c < n.end; c = doc_.node(c).end) {
    if (doc_.node(c).kind != XmlNodeKind::Element) continue;
    if (!element(c, ctx, group)) return false;
  }
  return true;
}

// An element that is not drawn returns true, so it does not stop its siblings; false is kept for
// errors that end the whole build. The limits are tested before the style is computed, so a flood
// of elements stops before more style work is done for it.
bool Builder::element(std::uint32_t node, const Context& ctx, SvgGroup& parent,
                      const ViewportSize* size) {
  if (!is_svg_element(doc_, node)) return true;
  const std::string_view name = doc_.node(node).name;
  const ElementKind kind = kind_of(name);
  const bool symbol_through_use = name == "symbol" && size != nullptr;
  if (kind == ElementKind::Other && !symbol_through_use) return true;
  if (!conditions_pass(node)) return true;
  // Nesting is counted over everything being built, plain children, <use> targets and marker or
  // pattern content alike, since all of it recurses on the same thread stack.
  const Counter depth(depth_);
  if (depth_ > static_cast<int>(svg_use_depth_max)) return fail(SvgParseError::Kind::UseTooDeep);
  // The counter moves only inside a <use>, because && tests in_use_ first. With a limit of 3 the
  // third element is still built and the fourth fails. The marker test below works the same way.
  if (in_use_ > 0 && ++use_elements_ > options_.use_elements_max)
    return fail(SvgParseError::Kind::TooManyUseElements);
  if (in_marker_ > 0 && ++marker_elements_ > options_.marker_elements_max) {
    return fail(SvgParseError::Kind::TooManyMarkerCopies);
  }
  // ctx.style is the parent at the place of use, so the target of a <use> inherits from the <use>
  // and not from where it is written.
  const SvgStyle style = cascade_style(ctx.style, declared(node), style_context(ctx.vw, ctx.vh));
  if (error_) return false;
  if (!style.displayed) return true;
  // From here on, a <use> inside this element that points back to it finds the mark and is not
  // drawn.
  const Active active(active_, node);
  Affine m = ctx.transform;
  // A transform that does not parse counts as none. mul puts the element's own transform inside
  // its parent's, so it acts on the points first.
  if (const auto t = doc_.attribute(node, "transform"))
    m = mul(m, parse_svg_transform(*t).value_or(Affine{}));

  switch (kind) {
    case ElementKind::Group: {
      SvgGroup g = group_of(node, style);
      if (!children(node, Context{style, m, ctx.vw, ctx.vh}, g)) return false;
      push_group(parent, std::move(g));
      return true;
    }
    case ElementKind::Switch: {
      SvgGroup g = group_of(node, style);
      const XmlNode& n = doc_.node(node);
      // Takes the first child that passes and stops, even when that child then draws nothing, as
      // with display none.
      for (std::uint32_t c = node + 1; c < n.end; c = doc_.node(c).end) {
        if (!is_svg_element(doc_, c) || !is_switch_choice(doc_.node(c).name) || !conditions_pass(c))
          continue;
        if (!element(c, Context{style, m, ctx.vw, ctx.vh}, g)) return false;
        break;
      }
      push_group(parent, std::move(g));
      return true;
    }
    case ElementKind::Svg:
    // Other reaches this point only as a symbol with a size; the rest returned at the top.
    case ElementKind::Other: return viewport(node, style, ctx, m, parent, size);
    case ElementKind::Use: return use(node, style, ctx, m, parent);
    case ElementKind::Shape: return shape(node, style, ctx, m, parent);
  }
  return true;
}

// A nested svg, or a symbol placed by <use>: a new viewport with its view box mapping.
bool Builder::viewport(std::uint32_t node, const SvgStyle& style, const Context& ctx,
                       const Affine& m, SvgGroup& parent, const ViewportSize* size) {
  const bool symbol = doc_.node(node).name == "symbol";
  const double x = length_attr(node, "x", ctx.vw, 0.0, style);
  const double y = length_attr(node, "y", ctx.vh, 0.0, style);
  // A missing width or height means the whole surrounding viewport; a size given by the <use> then
  // takes the place of the element's own.
  double w = length_attr(node, "width", ctx.vw, ctx.vw, style);
  double h = length_attr(node, "height", ctx.vh, ctx.vh, style);
  if (size != nullptr) {
    w = size->width.value_or(w);
    h = size->height.value_or(h);
  }
  if (!(w > 0.0) || !(h > 0.0)) return true;  // an empty viewport draws nothing
  // A symbol is not moved by its own x and y: the offset of its <use> is already part of m.
  Affine inner = mul(m, translation(symbol ? 0.0 : x, symbol ? 0.0 : y));
  double vw = w, vh = h;
  if (const auto text = doc_.attribute(node, "viewBox")) {
    if (const auto box = parse_view_box(*text); box && box->w > 0.0 && box->h > 0.0) {
      const SvgAspect aspect =
          parse_aspect(doc_.attribute(node, "preserveAspectRatio").value_or(""));
      // From here on the content is in the view box's units, and percentages inside measure its
      // sides: 50% in a box 200 wide is 100. A view box that does not read, or has an empty side,
      // leaves the viewport's own units in force.
      inner = mul(inner, view_box_transform(*box, aspect, w, h));
      vw = box->w;
      vh = box->h;
    }
  }
  SvgGroup g = group_of(node, style);
  if (!children(node, Context{style, inner, vw, vh}, g)) return false;
  push_group(parent, std::move(g));
  return true;
}

bool Builder::use(std::uint32_t node, const SvgStyle& style, const Context& ctx, const Affine& m,
                  SvgGroup& parent) {
  const std::optional<std::uint32_t> target = href_target(node);
  // Nothing to place, or a reference back to an element being built: the <use> is not drawn.
  if (!target || active_[*target] > 0 || !is_svg_element(doc_, *target)) return true;
  const double x = length_attr(node, "x", ctx.vw, 0.0, style);
  const double y = length_attr(node, "y", ctx.vh, 0.0, style);
  // The offset lies inside the <use>'s own transform, so a scale there also scales x and y.
  const Affine placed = mul(m, translation(x, y));
  SvgGroup g = group_of(node, style);
  // Only lengths that read are filled in, so the target keeps its own value for a side the <use>
  // does not give.
  ViewportSize size;
  if (length_of(node, "width")) size.width = length_attr(node, "width", ctx.vw, 0.0, style);
  if (length_of(node, "height")) size.height = length_attr(node, "height", ctx.vh, 0.0, style);
  const std::string_view target_name = doc_.node(*target).name;
  // A symbol needs a non-null size even when the <use> gives neither width nor height, because
  // element builds a symbol only then; an empty ViewportSize leaves both sides to the symbol.
  const bool takes_size = target_name == "svg" || target_name == "symbol";
  {
    const Counter in_use(in_use_);
    if (!element(*target, Context{style, placed, ctx.vw, ctx.vh}, g, takes_size ? &size : nullptr))
      return false;
  }
  push_group(parent, std::move(g));
  return true;
}

void Builder::shape_commands(std::uint32_t node, const SvgStyle& style, const Context& ctx,
                             SvgPathBuilder& out) const {
  const std::string_view name = doc_.node(node).name;
  // Percentages that belong to neither axis, such as a circle's r, measure this mean of the
  // viewport's sides: 100 by 100 gives 100, and 300 by 400 about 353.6.
  const double diagonal = std::sqrt((ctx.vw * ctx.vw + ctx.vh * ctx.vh) / 2.0);
  const auto len = [&](std::string_view attr, double percent_of) {
    return length_attr(node, attr, percent_of, 0.0, style);
  };
  // Four quarter arcs from the rightmost point by way of bottom, left and top. A single arc that
  // ends where it starts draws nothing in SVG, hence the parts.
  const auto ellipse = [&](double cx, double cy, double rx, double ry) {
    out.move(cx + rx, cy);
    out.arc(rx, ry, 0, false, true, cx, cy + ry);
    out.arc(rx, ry, 0, false, true, cx - rx, cy);
    out.arc(rx, ry, 0, false, true, cx, cy - ry);
    out.arc(rx, ry, 0, false, true, cx + rx, cy);
    out.close();
  };
  if (name == "path") {
    parse_path_data(doc_.attribute(node, "d").value_or(""), out);
  } else if (name == "rect") {
    const double x = len("x", ctx.vw), y = len("y", ctx.vh), w = len("width", ctx.vw),
                 h = len("height", ctx.vh);
    // Returning here leaves the builder empty, and shape then adds nothing to the tree.
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h)) return;
    // A missing or negative radius takes the other one's value.
    const auto radius = [&](std::string_view attr, double percent_of) -> std::optional<double> {
      if (!length_of(node, attr)) return std::nullopt;
      const double r = len(attr, percent_of);
      return r >= 0.0 ? std::optional(r) : std::nullopt;
    };
    std::optional<double> rx = radius("rx", ctx.vw);
    std::optional<double> ry = radius("ry", ctx.vh);
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    // Each radius is cut to half its side after the copying: 100 by 40 with rx = 30 and no ry
    // gives r_x = 30 and r_y = 20.
    const double r_x = std::min(rx.value_or(0.0), w / 2);
    const double r_y = std::min(ry.value_or(0.0), h / 2);
    // With either radius at zero the corners are square, so the plain rectangle is drawn without
    // arcs.
    if (r_x > 0.0 && r_y > 0.0) {
      out.move(x + r_x, y);
      out.line(x + w - r_x, y);
      out.arc(r_x, r_y, 0, false, true, x + w, y + r_y);
      out.line(x + w, y + h - r_y);
      out.arc(r_x, r_y, 0, false, true, x + w - r_x, y + h);
      out.line(x + r_x, y + h);
      out.arc(r_x, r_y, 0, false, true, x, y + h - r_y);
      out.line(x, y + r_y);
      out.arc(r_x, r_y, 0, false, true, x + r_x, y);
    } else {
      out.move(x, y);
      out.line(x + w, y);
      out.line(x + w, y + h);
      out.line(x, y + h);
    }
    out.close();
  } else if (name == "circle") {
    const double r = len("r", diagonal);
    if (r > 0.0 && std::isfinite(r)) ellipse(len("cx", ctx.vw), len("cy", ctx.vh), r, r);
  } else if (name == "ellipse") {
    std::optional<double> rx, ry;
    // Unlike a rect's radii, a negative one is not replaced by the other here; it fails the test
    // below and nothing is drawn.
    if (length_of(node, "rx")) rx = len("rx", ctx.vw);
    if (length_of(node, "ry")) ry = len("ry", ctx.vh);
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    if (rx && ry && *rx > 0.0 && *ry > 0.0 && std::isfinite(*rx) && std::isfinite(*ry)) {
      ellipse(len("cx", ctx.vw), len("cy", ctx.vh), *rx, *ry);
    }
  } else if (name == "line") {
    out.move(len("x1", ctx.vw), len("y1", ctx.vh));
    out.line(len("x2", ctx.vw), len("y2", ctx.vh));
  } else if (name == "polyline" || name == "polygon") {
    // The points up to the first one that does not read; an odd last number is dropped.
    SvgCursor c{doc_.attribute(node, "points").value_or("")};
    std::vector<double> numbers;
    c.skip_space();
    while (!c.at_end()) {
      const auto v = c.number();
      if (!v) break;
      numbers.push_back(*v);
      c.skip_separator();
    }
    // Numbers are taken in pairs: 0 0 10 0 10 gives a move to (0, 0) and a line to (10, 0).
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
      if (i == 0)
        out.move(numbers[0], numbers[1]);
      else
        out.line(numbers[i], numbers[i + 1]);
    }
    if (name == "polygon" && !out.empty()) out.close();
  }
}

// Builds one path node, with its markers as groups beside it. paint may build a pattern's content
// and markers that of a marker, both through children, so this method can be entered again before
// it returns.
bool Builder::shape(std::uint32_t node, const SvgStyle& style, const Context& ctx, const Affine& m,
                    SvgGroup& parent) {
  SvgPathBuilder builder;
  shape_commands(node, style, ctx, builder);
  if (builder.empty()) return true;
  // Pattern content is left out of this count. Elsewhere each placement counts anew: a path of 100
  // commands placed by 50 <use> elements adds 5,000.
  if (in_pattern_ == 0) {
    path_commands_ += builder.commands().size();
    if (path_commands_ > options_.path_commands_max)
      return fail(SvgParseError::Kind::TooManyPathCommands);
  }
  // Only a paint server can need the box, for gradients in bounding-box units, so the walk over
  // the commands is spared for plain colours.
  const bool wants_box = style.fill.kind == SvgPaintValue::Kind::Server ||
                         style.stroke.kind == SvgPaintValue::Kind::Server;
  const Box box = wants_box ? geometry_box(builder.commands()) : Box{};

  SvgPath path;
  path.id = std::string(id_of(node));
  float fill_opacity = style.fill_opacity;
  // paint multiplies the opacity it is given by the colour's alpha: a fill opacity of 0.5 with
  // alpha 0.5 leaves 0.25.
  if (auto fill = paint(style.fill, style, box, ctx, fill_opacity)) {
    path.fill = SvgFill{std::move(*fill), fill_opacity, style.fill_even_odd};
  }
  // An empty paint can mean no paint or a failure while a server was built; error_ tells the two
  // apart.
  if (error_) return false;
  float stroke_opacity = style.stroke_opacity;
  if (style.stroke_width > 0.0) {
    if (auto stroke_paint = paint(style.stroke, style, box, ctx, stroke_opacity)) {
      SvgStroke stroke;
      stroke.paint = std::move(*stroke_paint);
      stroke.dasharray = style.dasharray;
      stroke.miterlimit = style.miterlimit;
      stroke.opacity = stroke_opacity;
      stroke.width = to_f32(style.stroke_width);
      stroke.cap = style.cap;
      stroke.join = style.join;
      path.stroke = std::move(stroke);
    }
  }
  if (error_) return false;
  // A path with neither fill nor stroke still enters the tree, marked as not visible; its markers
  // are built all the same.
  path.visible = style.visible && (path.fill || path.stroke);
  // The index in paint_order is the drawing order: fill, stroke, markers gives 0, 1 and 2, so
  // neither stroke_first nor markers_first holds. A part that is not in the list would count as
  // last.
  const auto position = [&](SvgPaintPart part) {
    return std::find(style.paint_order.begin(), style.paint_order.end(), part) -
           style.paint_order.begin();
  };
  path.stroke_first = position(SvgPaintPart::Stroke) < position(SvgPaintPart::Fill);
  path.transform = to_tree(m);

  const std::string_view name = doc_.node(node).name;
  const bool takes_markers =
      name == "path" || name == "line" || name == "polyline" || name == "polygon";
  const bool has_markers =
      takes_markers && (style.marker_start != 0 || style.marker_mid != 0 || style.marker_end != 0);
  const bool markers_first =
      has_markers && position(SvgPaintPart::Markers) <
                         std::min(position(SvgPaintPart::Fill), position(SvgPaintPart::Stroke));

  // These effects act on fill, stroke and markers together, so the path and its markers go into a
  // group that carries them. Applied to each part alone, an opacity of 0.5 would let overlapping
  // parts show through each other.
  const bool wraps = style.opacity < 1.0f || style.blend != SvgBlend::Normal ||
                     style.clip_path != 0 || style.mask != 0 || !style.filters.empty();
  SvgGroup wrapper;
  if (wraps) wrapper = group_of(node, style);
  SvgGroup& target = wraps ? wrapper : parent;
  if (markers_first && !markers(builder.commands(), builder.vertex(), style, m, target))
    return false;
  // The commands are moved out here, so the box and any markers drawn first must be done with them
  // by now.
  path.data = std::make_shared<const std::vector<SvgPathCommand>>(std::move(builder.commands()));
  // A second owner of the commands, because path itself is moved away on the next line and
  // target.children may move its nodes when markers are added.
  const SvgPathCommands data = path.data;
  target.children.push_back(SvgNode{std::move(path)});
  if (has_markers && !markers_first) {
    // The builder's commands were moved into the path; its vertex flags still stand beside them.
    if (!markers(*data, builder.vertex(), style, m, target)) return false;
  }
  if (wraps) push_group(parent, std::move(wrapper));
  return true;
}

bool Builder::markers(const std::vector<SvgPathCommand>& cmds, const std::vector<bool>& vertex,
                      const SvgStyle& style, const Affine& m, SvgGroup& out) {
  const std::vector<Vertex> vertices = marker_vertices(cmds, vertex);
  // The first and last vertex are those of the whole path, not of each subpath, so the ends of
  // inner subpaths take the mid marker.
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const bool first = i == 0;
    const bool last = i + 1 == vertices.size();
    // A lone vertex carries both the start and the end marker.
    if (first && style.marker_start != 0 &&
        !marker_instance(style.marker_start, vertices[i], true, style.stroke_width, m, out)) {
      return false;
    }
    if (!first && !last && style.marker_mid != 0 &&
        !marker_instance(style.marker_mid, vertices[i], false, style.stroke_width, m, out)) {
      return false;
    }
    if (last && style.marker_end != 0 &&
        !marker_instance(style.marker_end, vertices[i], false, style.stroke_width, m, out)) {
      return false;
    }
  }
  return true;
}

// Places the marker's children at one vertex and builds them anew each time, since the transform
// differs; marker_elements_max bounds that work. A marker with an empty viewport is left out
// without an error.
bool Builder::marker_instance(std::uint32_t marker, const Vertex& v, bool at_start,
                              double stroke_width, const Affine& m, SvgGroup& out) {
  if (active_[marker] > 0) return true;  // a marker drawn inside itself
  const SvgStyle& marker_style = style_of(marker);
  if (error_) return false;
  const double w = length_attr(marker, "markerWidth", root_vw_, 3.0, marker_style);
  const double h = length_attr(marker, "markerHeight", root_vh_, 3.0, marker_style);
  if (!(w > 0.0) || !(h > 0.0)) return true;
  double angle = 0.0;
  const std::string_view orient =
      core::trim_white_space(doc_.attribute(marker, "orient").value_or("0"));
  if (orient == "auto" || orient == "auto-start-reverse") {
    angle = vertex_angle(v);
    // A start marker on a path heading right has angle 0 and is turned to 180, so an arrowhead
    // drawn for the end points away from the path at its start as well.
    if (orient == "auto-start-reverse" && at_start) angle += 180.0;
  } else {
    SvgCursor c{orient};
    const double value = c.number().value_or(0.0);
    // What follows the number is the unit: 100grad, 0.25turn and 90 all give 90. A missing or
    // unknown unit is read as degrees, as deg is.
    const std::string_view unit = orient.substr(c.pos);
    if (unit == "rad")
      angle = value * 180.0 / std::numbers::pi;
    else if (unit == "grad")
      angle = value * 0.9;
    else if (unit == "turn")
      angle = value * 360.0;
    else
      angle = value;
  }
  const bool user_units = doc_.attribute(marker, "markerUnits").value_or("") == "userSpaceOnUse";
  // Without userSpaceOnUse the marker grows with the line: a markerWidth of 3 on a stroke of 2
  // spans 6 units of the path's space.
  const double scale = user_units ? 1.0 : stroke_width;
  Affine content;
  double vw = w, vh = h;
  if (const auto text = doc_.attribute(marker, "viewBox")) {
    if (const auto box = parse_view_box(*text); box && box->w > 0.0 && box->h > 0.0) {
      content = view_box_transform(
          *box, parse_aspect(doc_.attribute(marker, "preserveAspectRatio").value_or("")), w, h);
      vw = box->w;
      vh = box->h;
    }
  }
  // refX and refY are in the units of the marker's content, so the view box must have settled vw
  // and vh first; content.apply then brings the point into the marker's viewport.
  const double ref_x = length_attr(marker, "refX", vw, 0.0, marker_style);
  const double ref_y = length_attr(marker, "refY", vh, 0.0, marker_style);
  const core::Pt ref = content.apply({ref_x, ref_y});
  const double radians = angle * std::numbers::pi / 180.0;
  const Affine rotation{
      std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0};
  // These steps act on a point from last to first: view box, shift by the reference point, scale,
  // turn, move to the vertex, then the shape's transform. With viewBox 0 0 10 10, width and height
  // 5, refX 10, refY 5 and scale 2, the content point (10, 5) lands on the vertex and (0, 5) lies
  // 10 units behind it.
  Affine placed = mul(m, translation(v.x, v.y));
  placed = mul(placed, rotation);
  placed = mul(placed, Affine{scale, 0, 0, scale, 0, 0});
  placed = mul(placed, translation(-ref.x, -ref.y));
  placed = mul(placed, content);

  // The mark in active_ keeps the marker from being drawn inside itself, and in_marker_ makes
  // element count what is built for it.
  const Active active(active_, marker);
  const Counter in_marker(in_marker_);
  SvgGroup g;
  g.opacity = marker_style.opacity;
  if (!children(marker, Context{marker_style, placed, vw, vh}, g)) return false;
  push_group(out, std::move(g));
  return true;
}

// Paint servers

std::optional<SvgPaint> Builder::paint(const SvgPaintValue& value, const SvgStyle& style,
                                       const Box& box, const Context& ctx, float& opacity) {
  // opacity comes in as the fill or stroke opacity and is changed only where a plain colour
  // results. A gradient with several stops leaves it alone, since its stops hold their own
  // opacity.
  switch (value.kind) {
    case SvgPaintValue::Kind::None: return std::nullopt;
    case SvgPaintValue::Kind::Color:
      opacity *= value.color.alpha;
      return SvgColor{value.color.r, value.color.g, value.color.b};
    case SvgPaintValue::Kind::CurrentColor:
      opacity *= style.color.alpha;
      return SvgColor{style.color.r, style.color.g, style.color.b};
    case SvgPaintValue::Kind::Server: {
      const std::string_view name = doc_.node(value.server).name;
      if (name == "pattern") return pattern(value.server);
      // A server that is neither pattern nor gradient ends up here too: its chain stays empty, so
      // no stops are found and nothing is painted.
      return gradient(value.server, box, ctx, opacity);
    }
  }
  return std::nullopt;
}

std::optional<SvgPaint> Builder::gradient(std::uint32_t server, const Box& box, const Context& ctx,
                                          float& opacity) {
  // The href chain: attributes and stops missing from a gradient come from the ones it names.
  std::vector<std::uint32_t> chain;
  // Starts at the gradient itself and ends at a missing target, an element of another kind or one
  // already seen, so a loop of hrefs ends too.
  for (std::optional<std::uint32_t> e = server; e; e = href_target(*e)) {
    const std::string_view n = doc_.node(*e).name;
    if (!is_svg_element(doc_, *e) || (n != "linearGradient" && n != "radialGradient")) break;
    if (std::find(chain.begin(), chain.end(), *e) != chain.end()) break;
    chain.push_back(*e);
  }
  // The nearest gradient that has the attribute wins, linear or radial; an unreadable value there
  // is not skipped in favour of one further along the chain.
  const auto attr = [&](std::string_view name) -> std::optional<std::string_view> {
    for (std::uint32_t e : chain) {
      if (const auto v = doc_.attribute(e, name)) return v;
    }
    return std::nullopt;
  };
  std::vector<SvgStop> stops;
  // Stops are not mixed: the first gradient in the chain that has any gives them all.
  for (std::uint32_t e : chain) {
    const XmlNode& n = doc_.node(e);
    for (std::uint32_t c = e + 1; c < n.end; c = doc_.node(c).end) {
      if (!is_svg_element(doc_, c) || doc_.node(c).name != "stop") continue;
      const SvgStyle& s = style_of(c);
      if (error_) return std::nullopt;
      double offset = 0.0;
      if (const auto text = doc_.attribute(c, "offset")) {
        SvgCursor cur{core::trim_white_space(*text)};
        offset = cur.number().value_or(0.0);
        // "50%" and "0.5" both give 0.5.
        if (!cur.at_end() && cur.peek() == '%') offset /= 100.0;
      }
      // NaN would pass through clamp unchanged, so it is turned into 0 first.
      offset = std::clamp(std::isnan(offset) ? 0.0 : offset, 0.0, 1.0);
      // Offsets may not go back: 0.6 followed by 0.3 is stored as 0.6 and 0.6.
      if (!stops.empty()) offset = std::max<double>(offset, stops.back().offset);
      stops.push_back(SvgStop{static_cast<float>(offset),
                              SvgColor{s.stop_color.r, s.stop_color.g, s.stop_color.b},
                              s.stop_opacity * s.stop_color.alpha});
    }
    if (!stops.empty()) break;
  }
  if (stops.empty()) return std::nullopt;
  // For the cases that come down to one colour. The stop's opacity moves into the caller's, as a
  // plain colour has no stops to hold it.
  const auto solid = [&](const SvgStop& stop) -> std::optional<SvgPaint> {
    opacity *= stop.opacity;
    return SvgColor{stop.color};
  };
  if (stops.size() == 1) return solid(stops.front());

  const bool user_space = attr("gradientUnits").value_or("") == "userSpaceOnUse";
  Affine g = parse_svg_transform(attr("gradientTransform").value_or("")).value_or(Affine{});
  if (!user_space) {
    // A box without width or height cannot serve as a unit square, so the stroke of a horizontal
    // line gets no paint from such a gradient.
    if (!box.any || !(box.width() > 0.0) || !(box.height() > 0.0)) return std::nullopt;
    // The gradientTransform acts first, in units of the box. For a box at (10, 20) of 100 by 50
    // the point (0.5, 1) then goes to (60, 70).
    g = mul(Affine{box.width(), 0, 0, box.height(), box.x0, box.y0}, g);
  }
  const double diagonal = std::sqrt((ctx.vw * ctx.vw + ctx.vh * ctx.vh) / 2.0);
  // In bounding-box units a plain number or a percentage is a fraction of the box.
  const auto coordinate = [&](std::string_view name, double percent_of, double fallback) {
    const auto text = attr(name);
    if (!text) return fallback;
    const auto length = parse_svg_length(*text);
    if (!length) return fallback;
    if (!user_space)
      return length->unit == SvgLength::Unit::Percent ? length->value / 100.0 : length->value;
    // No computed style of the gradient is at hand here, so font-relative units take the font size
    // from the options.
    return resolve_length(*length, SvgLengthBasis{options_.dpi, options_.font_size, percent_of});
  };
  // The whole extent in the units in force, from which the defaults are made: x2 takes all of it,
  // cx, cy and r take half.
  const double full_x = user_space ? ctx.vw : 1.0;
  const double full_y = user_space ? ctx.vh : 1.0;
  const double full_d = user_space ? diagonal : 1.0;
  const std::string_view spread_text = attr("spreadMethod").value_or("pad");
  const SvgSpread spread = spread_text == "reflect"  ? SvgSpread::Reflect
                           : spread_text == "repeat" ? SvgSpread::Repeat
                                                     : SvgSpread::Pad;
  std::string id(id_of(server));
  if (doc_.node(server).name == "linearGradient") {
    SvgLinearGradient lg;
    lg.x1 = to_f32(coordinate("x1", ctx.vw, 0.0));
    lg.y1 = to_f32(coordinate("y1", ctx.vh, 0.0));
    lg.x2 = to_f32(coordinate("x2", ctx.vw, full_x));
    lg.y2 = to_f32(coordinate("y2", ctx.vh, 0.0));
    // A gradient of no length paints its last colour.
    if (lg.x1 == lg.x2 && lg.y1 == lg.y2) return solid(stops.back());
    lg.id = std::move(id);
    lg.transform = to_tree(g);
    lg.spread = spread;
    lg.stops = std::move(stops);
    return lg;
  }
  SvgRadialGradient rg;
  const double cx = coordinate("cx", ctx.vw, full_x / 2);
  const double cy = coordinate("cy", ctx.vh, full_y / 2);
  const double r = coordinate("r", diagonal, full_d / 2);
  // A negative or NaN radius paints nothing, while a zero one paints the last colour.
  if (!(r >= 0.0)) return std::nullopt;
  if (r == 0.0) return solid(stops.back());
  rg.cx = to_f32(cx);
  rg.cy = to_f32(cy);
  rg.r = to_f32(r);
  // A missing focus falls on the centre as already resolved, also when cx and cy came from their
  // defaults.
  rg.fx = to_f32(coordinate("fx", ctx.vw, cx));
  rg.fy = to_f32(coordinate("fy", ctx.vh, cy));
  rg.fr = to_f32(std::max(0.0, coordinate("fr", diagonal, 0.0)));
  rg.id = std::move(id);
  rg.transform = to_tree(g);
  rg.spread = spread;
  rg.stops = std::move(stops);
  return rg;
}

std::optional<SvgPaint> Builder::pattern(std::uint32_t server) {
  if (active_[server] > 0) return std::nullopt;  // a pattern painted inside itself
  if (const auto found = patterns_.find(server); found != patterns_.end()) {
    return SvgPattern{std::string(id_of(server)), found->second};
  }
  // The content comes from the first pattern in the href chain that has any.
  std::uint32_t owner = server;
  // The search ends at a loop or at an element of another kind, as for gradients. When no pattern
  // in the chain has elements, owner stays the server and the content is empty.
  std::vector<std::uint32_t> seen;
  for (std::optional<std::uint32_t> e = server; e; e = href_target(*e)) {
    if (!is_svg_element(doc_, *e) || doc_.node(*e).name != "pattern") break;
    if (std::find(seen.begin(), seen.end(), *e) != seen.end()) break;
    seen.push_back(*e);
    const XmlNode& n = doc_.node(*e);
    bool has_elements = false;
    for (std::uint32_t c = *e + 1; c < n.end && !has_elements; c = doc_.node(c).end) {
      has_elements = doc_.node(c).kind == XmlNodeKind::Element;
    }
    if (has_elements) {
      owner = *e;
      break;
    }
  }
  const SvgStyle& owner_style = style_of(owner);
  if (error_) return std::nullopt;
  auto content = std::make_shared<SvgGroup>();
  {
    // The mark is on the pattern that was named, which is what the test at the top looks at, even
    // when the children come from another one.
    const Active active(active_, server);
    const Counter in_pattern(in_pattern_);
    // Built with an identity transform and the root's viewport, so neither the transform nor the
    // viewport of the asking shape goes into the content, and it can be shared between shapes.
    if (!children(owner, Context{owner_style, Affine{}, root_vw_, root_vh_}, *content))
      return std::nullopt;
  }
  // Stored only after a full build; a failed one has returned above and is not kept.
  patterns_.emplace(server, content);
  return SvgPattern{std::string(id_of(server)), std::move(content)};
}

std::expected<SvgTree, SvgParseError> Builder::run() {
  const std::uint32_t root = doc_.root_element();
  // Node number 0 stands for no root element, here as in the style's references.
  if (root == 0 || !is_svg_element(doc_, root) || doc_.node(root).name != "svg") {
    return std::unexpected(SvgParseError{SvgParseError::Kind::NotSvg});
  }
  // The id table and the style sheet must be complete before the first call of declared, which
  // keeps its result: a rule read later would be missed. A style element therefore counts wherever
  // it stands, also after the shapes it styles.
  for (std::uint32_t i = 0; i < doc_.nodes().size(); ++i) {
    if (doc_.node(i).kind != XmlNodeKind::Element) continue;
    // The first element with an id keeps it, as try_emplace leaves an existing entry alone.
    if (const auto id = attribute_any_ns(doc_, i, "id")) ids_.try_emplace(*id, i);
  }
  for (std::uint32_t i = 0; i < doc_.nodes().size(); ++i) {
    if (!is_svg_element(doc_, i) || doc_.node(i).name != "style") continue;
    const std::string_view type = core::trim_white_space(doc_.attribute(i, "type").value_or(""));
    // A missing or blank type counts as CSS; sheets of another type are passed over.
    if (!type.empty() && type != "text/css") continue;
    std::string text;
    const XmlNode& n = doc_.node(i);
    // The text of a style element can be split over several nodes, for example by a comment, so
    // the pieces are joined before they are parsed.
    for (std::uint32_t c = i + 1; c < n.end; c = doc_.node(c).end) {
      if (doc_.node(c).kind == XmlNodeKind::Text) text += doc_.node(c).text;
    }
    sheet_.add(text);
  }
  if (!sheet_.empty()) {
    // Without a sheet elements_ stays empty, which lets declared skip the matching. bind must come
    // after it, because it looks up the document's namespace numbers there.
    elements_.emplace(doc_);
    sheet_.bind(*elements_);
  }

  // The size: width and height, else the view box's, else the default; a lone width or height
  // takes the view box's proportions for the other side.
  const SvgStyle provisional =
      cascade_style(initial_style_, declared(root),
                    style_context(options_.default_width, options_.default_height));
  if (error_) return std::unexpected(*error_);
  std::optional<SvgViewBox> box;
  if (const auto text = doc_.attribute(root, "viewBox")) box = parse_view_box(*text);
  // provisional serves only to give the font size for em lengths, before the real viewport is
  // known. Percentages measure the view box if there is one: a width of 50% with a box 200 wide is
  // 100.
  const auto side = [&](std::string_view name, double box_side,
                        double fallback) -> std::optional<double> {
    const auto length = length_of(root, name);
    const double whole = box ? box_side : fallback;
    if (!length) return std::nullopt;
    return resolve_length(*length, SvgLengthBasis{options_.dpi, provisional.font_size, whole});
  };
  std::optional<double> w = side("width", box ? box->w : 0.0, options_.default_width);
  std::optional<double> h = side("height", box ? box->h : 0.0, options_.default_height);
  // With a width of 300 and a view box of 200 by 100 the height becomes 150.
  if (box && box->w > 0.0 && box->h > 0.0) {
    if (w && !h) h = *w * box->h / box->w;
    if (h && !w) w = *h * box->w / box->h;
  }
  // With neither side given the view box's are taken as they are, so a view box with an empty side
  // leads to the refusal below.
  const double width = w.value_or(box ? box->w : options_.default_width);
  const double height = h.value_or(box ? box->h : options_.default_height);
  SvgTree tree;
  tree.width = to_f32(width);
  tree.height = to_f32(height);
  // Tested after narrowing to float, because those are the values the caller gets.
  if (!(tree.width > 0.0f) || !(tree.height > 0.0f) || !std::isfinite(tree.width) ||
      !std::isfinite(tree.height)) {
    return std::unexpected(SvgParseError{SvgParseError::Kind::InvalidSize});
  }

  Affine m;
  // Percentages inside the drawing measure the view box when there is one, whatever width and
  // height the drawing has, so both values are replaced below.
  root_vw_ = width;
  root_vh_ = height;
  if (box && box->w > 0.0 && box->h > 0.0) {
    m = view_box_transform(*box,
                           parse_aspect(doc_.attribute(root, "preserveAspectRatio").value_or("")),
                           width, height);
    root_vw_ = box->w;
    root_vh_ = box->h;
  }
  // The root's transform acts after the view box mapping, in the space of the drawing's width and
  // height.
  if (const auto t = doc_.attribute(root, "transform"))
    m = mul(parse_svg_transform(*t).value_or(Affine{}), m);
  const SvgStyle style =
      cascade_style(initial_style_, declared(root), style_context(root_vw_, root_vh_));
  // Stored before the children are built, so that markers, patterns and gradient stops inherit
  // from this final style.
  styles_of_.emplace(root, style);
  // A root with display none is not an error: the tree keeps its size and has no children.
  if (style.displayed) {
    const Active active(active_, root);
    SvgGroup g = group_of(root, style);
    if (!children(root, Context{style, m, root_vw_, root_vh_}, g)) return std::unexpected(*error_);
    push_group(tree.root, std::move(g));
  }
  if (error_) return std::unexpected(*error_);
  // Unsupported selectors do not fail the parse; they are listed with their counts so that the
  // caller can tell the user.
  for (const CssStyleSheet::Unsupported& u : sheet_.unsupported_selectors()) {
    tree.skipped_style_rules.push_back(SvgSkippedStyleRule{u.selector, u.count});
  }
  return tree;
}

}  // namespace

std::string SvgParseError::description() const {
  // Phrases without a capital or a full stop, because svg_parse_error_text sets some of them
  // inside a sentence of its own.
  switch (kind) {
    case Kind::NotSvg: return "the root element is not an SVG svg element";
    case Kind::TooManyUseElements: return "<use> references would place too many elements";
    case Kind::UseTooDeep:
      return "elements nest too deeply once <use> references and markers are followed";
    case Kind::InvalidSize: return "the drawing has no positive, finite size";
    case Kind::TooManyMarkerCopies: return "markers would place too many elements";
    case Kind::StyleTooCostly: return "matching the style sheet's selectors would take too long";
    case Kind::TooManyPathCommands: return "the paths hold more commands than the segment budget";
  }
  return "unknown error";
}

std::expected<SvgTree, SvgParseError> parse_svg_tree(const XmlDocument& doc,
                                                     const SvgParseOptions& options) {
  // A builder serves a single run: its counters, caches and first error are not reset.
  Builder builder(doc, options);
  return builder.run();
}

}  // namespace kinu::io
