// SVG notes, path data commands, the conversion of imported subpaths into a filled path, and
// the recoloured images of the export.
#include "svg/svg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/png.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

// Plain digits for decimal exponents -4 … 14, i.e. magnitudes in [0.0001, 10^15); no ".0"
// after whole numbers and no plus sign in exponents.
constexpr core::FloatLayout svg_number_layout{-4, 14, false, false};

// The smaller of a bound and a coordinate, a coordinate that is not a number changing nothing.
double lower(double bound, double v) {
  return std::isnan(v) || (!std::isnan(bound) && bound <= v) ? bound : v;
}
double upper(double bound, double v) {
  return std::isnan(v) || (!std::isnan(bound) && bound >= v) ? bound : v;
}

// A point farther than this fraction of the subpath's extent (at least 1) from the line
// through its first and farthest points makes the subpath enclose area.
constexpr double flatness_tolerance = 1e-9;

// Every node's point and both handle ends, in order, without building a list of them.
template <typename Visit>
void for_each_control_point(const core::Contour& contour, Visit&& visit) {
  for (const core::PathNode& n : contour.nodes) {
    visit(n.p);
    visit(core::Pt{n.p.x + n.hi.x, n.p.y + n.hi.y});
    visit(core::Pt{n.p.x + n.ho.x, n.p.y + n.ho.y});
  }
}

bool encloses_area(const core::Contour& contour) {
  if (contour.nodes.empty()) return false;
  const core::Pt first = contour.nodes.front().p;
  core::Pt far = first;
  double u = 0.0;
  for_each_control_point(contour, [&](core::Pt q) {
    const double dist = std::hypot(q.x - first.x, q.y - first.y);
    if (dist >= u) {  // on equal distances the later point wins
      u = dist;
      far = q;
    }
  });
  if (!(u > 0.0)) return false;
  const double limit = std::max(u, 1.0) * flatness_tolerance;
  const double dx = far.x - first.x;
  const double dy = far.y - first.y;
  bool off_line = false;
  for_each_control_point(contour, [&](core::Pt q) {
    off_line = off_line || std::fabs((q.x - first.x) * dy - (q.y - first.y) * dx) / u > limit;
  });
  return off_line;
}

bool is_zero(core::Pt p) { return p.x == 0.0 && p.y == 0.0; }

// An open subpath that never leaves its first point: nothing to close.
bool stays_on_first_point(const core::Contour& contour) {
  const core::Pt first = contour.nodes.front().p;
  return std::all_of(contour.nodes.begin(), contour.nodes.end(), [&](const core::PathNode& n) {
    return n.p == first && is_zero(n.hi) && is_zero(n.ho);
  });
}

}  // namespace

void append_svg_number(std::string& out, double value) {
  if (value == 0.0 || !std::isfinite(value)) {
    out += '0';
    return;
  }
  core::append_float(out, value, svg_number_layout);
}

void append_svg_number(std::string& out, float value) {
  if (value == 0.0f || !std::isfinite(value)) {
    out += '0';
    return;
  }
  core::append_float(out, value, svg_number_layout);
}

std::string svg_number_text(double value) {
  std::string out;
  append_svg_number(out, value);
  return out;
}

void add_note(SvgNotes& notes, std::optional<std::string> id, std::string text,
              std::string_view kind, SvgNoteCode code) {
  while (notes.counts.size() < notes.notes.size()) notes.counts.push_back(1);
  for (std::size_t i = 0; i < notes.notes.size(); ++i) {
    const SvgNote& n = notes.notes[i];
    if (n.id == id && n.text == text && n.kind == kind) {
      if (notes.counts[i] < std::numeric_limits<std::uint32_t>::max()) ++notes.counts[i];
      return;
    }
  }
  notes.notes.push_back(SvgNote{std::move(id), std::string(kind), std::move(text), code});
  notes.counts.push_back(1);
}

void add_new_note(SvgNotes& notes, std::optional<std::string> id, std::string text,
                  std::string_view kind, std::uint32_t count) {
  while (notes.counts.size() < notes.notes.size()) notes.counts.push_back(1);
  notes.notes.push_back(SvgNote{std::move(id), std::string(kind), std::move(text)});
  notes.counts.push_back(count);
}

void append_repeat_counts(SvgNotes& notes) {
  const std::size_t n = std::min(notes.notes.size(), notes.counts.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (notes.counts[i] > 1)
      notes.notes[i].text += " (" + std::to_string(notes.counts[i]) + " times)";
  }
  notes.counts.clear();
}

std::string svg_note_text(const SvgNote& note) {
  // Kinds are our own lower-case ASCII words, so upper-casing the first ASCII letter is the
  // whole of the mapping they need.
  std::string kind = note.kind;
  if (!kind.empty() && kind[0] >= 'a' && kind[0] <= 'z')
    kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
  if (note.id) return kind + " (" + *note.id + "): " + note.text;
  return kind + ": " + note.text;
}

void svg_widen_box(core::Rect& box, bool& has_point, core::Pt p) {
  if (!has_point) {
    box = {p.x, p.y, p.x, p.y};
    has_point = true;
    return;
  }
  box.x0 = lower(box.x0, p.x);
  box.y0 = lower(box.y0, p.y);
  box.x1 = upper(box.x1, p.x);
  box.y1 = upper(box.y1, p.y);
}

void svg_path_command(const core::Affine& path_matrix, const core::Affine& bounds_matrix,
                      SvgPathData& data, char command, const std::vector<core::Pt>& points) {
  data.d += command;
  for (const core::Pt& point : points) {
    const core::Pt mapped = path_matrix.apply(point);
    data.d += ' ';
    append_svg_number(data.d, mapped.x);
    data.d += ' ';
    append_svg_number(data.d, mapped.y);
    svg_widen_box(data.bounds, data.has_point, bounds_matrix.apply(mapped));
  }
  data.d += ' ';
}

core::VectorPath svg_fill_path(core::FillRule fill_rule, std::vector<core::Contour> subpaths,
                               core::Paint fill) {
  std::vector<core::Contour> prepared;
  prepared.reserve(subpaths.size());
  for (core::Contour& c : subpaths) {
    if (c.nodes.size() < 2) continue;
    if (!c.closed) {
      if (stays_on_first_point(c)) continue;
      c.closed = true;
      constexpr std::size_t min_nodes_to_fold_end = 3;
      if (c.nodes.size() >= min_nodes_to_fold_end && c.nodes.back().p == c.nodes.front().p) {
        c.nodes.front().hi = c.nodes.back().hi;
        c.nodes.pop_back();
      }
    }
    prepared.push_back(std::move(c));
  }

  core::VectorPath path;
  path.fill_rule = fill_rule;
  if (std::none_of(prepared.begin(), prepared.end(), encloses_area)) return path;
  std::uint32_t next_node_id = 0;
  for (core::Contour& c : prepared) {
    for (core::PathNode& n : c.nodes) n.id = next_node_id++;
  }
  path.contours = std::move(prepared);
  path.fill = std::move(fill);
  return path;
}

bool svg_color_fx_alpha_only(const core::ColorFx& fx) {
  return fx.mul[0] == 1.0f && fx.mul[1] == 1.0f && fx.mul[2] == 1.0f && !std::isnan(fx.mul[3]) &&
         std::all_of(fx.add.begin(), fx.add.end(), [](float a) { return a == 0.0f; });
}

void apply_color_fx_pixels(std::span<std::uint8_t> rgba, const core::ColorFx& fx) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    if (rgba[i + 3] == 0) continue;  // a positive alpha offset must not reveal hidden pixels
    const core::Rgba8 c =
        core::apply_color_fx(fx, core::Rgba8{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
  }
}

std::expected<std::vector<std::uint8_t>, std::string> svg_bitmap_png(const core::ColorFx& fx,
                                                                     render::Pixmap image) {
  std::vector<std::uint8_t> rgba = render::unpremultiply(image);
  if (!svg_color_fx_alpha_only(fx)) apply_color_fx_pixels(rgba, fx);
  auto png = encode_png(image.width(), image.height(), rgba, false);
  if (!png) return std::unexpected(io_error_text(png.error()));
  return std::move(*png);
}

}  // namespace kinu::io
