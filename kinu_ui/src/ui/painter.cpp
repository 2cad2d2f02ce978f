#include "ui/painter.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "ui/context.hpp"

namespace kinu::ui {
namespace {

ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }

constexpr float huge_clip = 1e6f;

// Sets the painter's clip on the draw list for one call, only when it differs.
class ClipScope {
 public:
  ClipScope(ImDrawList* list, const ScreenRect& clip) : list_(list) {
    const ImVec4 cur = list->_CmdHeader.ClipRect;
    if (cur.x != clip.min.x || cur.y != clip.min.y || cur.z != clip.max.x || cur.w != clip.max.y) {
      list->PushClipRect(im(clip.min), im(clip.max), false);
      pushed_ = true;
    }
  }
  ~ClipScope() {
    if (pushed_) list_->PopClipRect();
  }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  ImDrawList* list_;
  bool pushed_ = false;
};

std::uint32_t premultiplied_packed(Color c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

int corner_segments(float radius) {
  return std::clamp(static_cast<int>(std::ceil(radius * 0.5f)) + 1, 1, 16);
}

// The outline of a rectangle with rounded corners, clockwise on screen, from the
// top-left corner. With `aligned`, every corner gets `segments` + 1 points so that
// two outlines of one rectangle line up point by point; otherwise a square corner
// is one point (repeated points would notch a thick outline).
void rounded_rect_points(const ScreenRect& r, const float radii[4], int segments, bool aligned,
                         std::vector<Vec2>& out) {
  out.clear();
  const float max_r = std::max(0.0f, std::min(r.width(), r.height()) / 2);
  const Vec2 centers[4] = {
      {r.min.x, r.min.y}, {r.max.x, r.min.y}, {r.max.x, r.max.y}, {r.min.x, r.max.y}};
  const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  // Corners in order nw, ne, se, sw; the angle runs from the corner's first edge to its second.
  for (int c = 0; c < 4; ++c) {
    const float rad = std::clamp(radii[c], 0.0f, max_r);
    const Vec2 center{centers[c].x + signs[c][0] * rad, centers[c].y + signs[c][1] * rad};
    const float start = std::numbers::pi_v<float> * (1.0f + 0.5f * static_cast<float>(c));
    if (rad == 0 && !aligned) {
      out.push_back(centers[c]);
      continue;
    }
    for (int s = 0; s <= segments; ++s) {
      const float a = start + std::numbers::pi_v<float> * 0.5f * static_cast<float>(s) /
                                  static_cast<float>(segments);
      out.push_back({center.x + std::cos(a) * rad, center.y + std::sin(a) * rad});
    }
  }
}

// A filled rectangle thinner than a pixel across: the library fills only the pixels whose centres
// it covers, which may be none, so such a line would vanish or not depending on where it lies.
bool is_hairline(const ScreenRect& r, float pixels_per_point) {
  const float pixel = 1.0f / pixels_per_point;
  const float w = r.width(), h = r.height();
  return w > 0 && h > 0 && (w < pixel || h < pixel);
}

// The hairline widened to the one row (or column) of pixels that holds its middle, so that it
// always shows, one pixel wide, in its colour.
ScreenRect hairline_pixels(const ScreenRect& r, float pixels_per_point) {
  const float pixel = 1.0f / pixels_per_point;
  ScreenRect out = r;
  const auto widen = [&](float& lo, float& hi) {
    if (hi - lo >= pixel) return;
    const float first = std::floor((lo + hi) / 2 * pixels_per_point) * pixel;
    lo = first;
    hi = first + pixel;
  };
  widen(out.min.x, out.max.x);
  widen(out.min.y, out.max.y);
  return out;
}

bool is_convex(std::span<const Vec2> p) {
  int sign = 0;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float c = cross(p[(i + 1) % n] - p[i], p[(i + 2) % n] - p[(i + 1) % n]);
    if (c == 0) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

float radius_of(std::uint8_t r) { return static_cast<float>(r); }

// A filled shape whose edge fades out: triangles `tris` over the `inner` outline in
// the colour, and a ring to the matching `outer` outline that runs to transparent.
void fringed_fill(ImDrawList* list, std::span<const Vec2> inner, std::span<const Vec2> outer,
                  std::span<const std::uint32_t> tris, ImU32 col) {
  const std::size_t n = inner.size();
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  const ImU32 col_trans = col & ~IM_COL32_A_MASK;
  list->PrimReserve(static_cast<int>(tris.size() + 6 * n), static_cast<int>(2 * n));
  // Inner point i at base + 2i, its outer partner right after it.
  const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
  for (std::size_t i = 0; i < n; ++i) {
    list->PrimWriteVtx(im(inner[i]), uv, col);
    list->PrimWriteVtx(im(outer[i]), uv, col_trans);
  }
  for (std::uint32_t t : tris) list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * t));
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<ImDrawIdx>(base + 2 * i);
    const auto b = static_cast<ImDrawIdx>(base + 2 * ((i + 1) % n));
    for (ImDrawIdx idx : {a, b, static_cast<ImDrawIdx>(b + 1), static_cast<ImDrawIdx>(b + 1),
                          static_cast<ImDrawIdx>(a + 1), a}) {
      list->PrimWriteIdx(idx);
    }
  }
}

}  // namespace

Rounding Rounding::from_points(float r) {
  const float clamped = std::isfinite(r) ? std::clamp(r, 0.0f, 255.0f) : 0.0f;
  return same(static_cast<std::uint8_t>(std::lround(clamped)));
}

std::vector<Mesh> split_mesh(const Mesh& mesh, std::size_t max_vertices) {
  std::vector<Mesh> pieces;
  if (max_vertices < 3) return pieces;
  const std::size_t n = mesh.vertices.size();
  // remap[v] is the vertex's index in the current piece plus one, valid while stamp[v] == piece
  // number.
  std::vector<std::uint32_t> remap(n, 0);
  std::vector<std::uint32_t> stamp(n, 0);
  std::uint32_t piece_no = 1;
  Mesh current;
  current.texture = mesh.texture;
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const std::uint32_t tri[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    if (tri[0] >= n || tri[1] >= n || tri[2] >= n) continue;
    std::size_t fresh = 0;
    for (int k = 0; k < 3; ++k) {
      if (stamp[tri[k]] != piece_no) ++fresh;
    }
    if (current.vertices.size() + fresh > max_vertices) {
      pieces.push_back(std::move(current));
      current = Mesh{};
      current.texture = mesh.texture;
      ++piece_no;
    }
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = tri[k];
      if (stamp[v] != piece_no) {
        stamp[v] = piece_no;
        current.vertices.push_back(mesh.vertices[v]);
        remap[v] = static_cast<std::uint32_t>(current.vertices.size());
      }
      current.indices.push_back(remap[v] - 1);
    }
  }
  if (!current.indices.empty()) pieces.push_back(std::move(current));
  return pieces;
}

Painter Painter::current(Context& ctx) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec4 c = list->_CmdHeader.ClipRect;
  Painter p(ctx, list, ScreenRect{{c.x, c.y}, {c.z, c.w}});
  // Inside a disabled scope the library draws at the style's disabled opacity; so do we.
  p.set_opacity(ImGui::GetStyle().Alpha);
  return p;
}

Painter::Painter(Context& ctx, ImDrawList* list, ScreenRect clip)
    : ctx_(&ctx), list_(list), clip_(clip) {}

Painter Painter::with_clip_rect(ScreenRect clip) const {
  Painter p = *this;
  p.clip_ = clip_.intersect(clip);
  return p;
}

bool Painter::is_visible() const { return opacity_ > 0; }

Color Painter::paint_color(Color c) const {
  if (!is_visible()) return Color::transparent;
  return c.multiplied(opacity_);
}

void Painter::line_segment(Vec2 a, Vec2 b, Stroke stroke) const {
  const Color c = paint_color(stroke.color);
  if (c.is_transparent() || !(stroke.width > 0)) return;
  ClipScope clip(list_, clip_);
  list_->AddLine(im(a), im(b), c.to_imgui(), stroke.width);
}

void Painter::segment(Vec2 a, Vec2 b, Stroke stroke) const {
  constexpr Vec2 library_offset{0.5f, 0.5f};
  line_segment(a - library_offset, b - library_offset, stroke);
}

void Painter::line(std::span<const Vec2> points, Stroke stroke) const {
  const Color c = paint_color(stroke.color);
  if (c.is_transparent() || !(stroke.width > 0) || points.size() < 2) return;
  ClipScope clip(list_, clip_);
  list_->AddPolyline(reinterpret_cast<const ImVec2*>(points.data()),
                     static_cast<int>(points.size()), c.to_imgui(), ImDrawFlags_None, stroke.width);
}

void Painter::closed_line(std::span<const Vec2> points, Stroke stroke) const {
  const Color c = paint_color(stroke.color);
  if (c.is_transparent() || !(stroke.width > 0) || points.size() < 2) return;
  ClipScope clip(list_, clip_);
  list_->AddPolyline(reinterpret_cast<const ImVec2*>(points.data()),
                     static_cast<int>(points.size()), c.to_imgui(), ImDrawFlags_Closed,
                     stroke.width);
}

void Painter::circle(Vec2 center, float radius, Color fill, Stroke stroke) const {
  if (!(radius > 0)) return;
  ClipScope clip(list_, clip_);
  const Color f = paint_color(fill);
  if (!f.is_transparent()) list_->AddCircleFilled(im(center), radius, f.to_imgui());
  const Color s = paint_color(stroke.color);
  // The library strokes a circle half a point inside the radius it is given; the ring is to run
  // centred on `radius`.
  if (!s.is_transparent() && stroke.width > 0)
    list_->AddCircle(im(center), radius + 0.5f, s.to_imgui(), 0, stroke.width);
}

void Painter::rect(ScreenRect r, Rounding rounding, Color fill, Stroke stroke,
                   StrokeKind kind) const {
  const Color f = paint_color(fill);
  const Color s = paint_color(stroke.color);
  const bool stroked = !s.is_transparent() && stroke.width > 0;
  if (f.is_transparent() && !stroked) return;
  ClipScope clip(list_, clip_);
  const float radii[4] = {radius_of(rounding.nw), radius_of(rounding.ne), radius_of(rounding.se),
                          radius_of(rounding.sw)};
  const bool uniform =
      rounding.nw == rounding.ne && rounding.ne == rounding.se && rounding.se == rounding.sw;
  std::vector<Vec2> path;
  if (!f.is_transparent() && is_hairline(r, ctx_->pixels_per_point())) {
    const ScreenRect line = hairline_pixels(r, ctx_->pixels_per_point());
    list_->AddRectFilled(im(line.min), im(line.max), f.to_imgui());
  } else if (!f.is_transparent()) {
    if (uniform) {
      list_->AddRectFilled(im(r.min), im(r.max), f.to_imgui(), radii[0]);
    } else {
      rounded_rect_points(r, radii, corner_segments(*std::max_element(radii, radii + 4)), false,
                          path);
      list_->AddConvexPolyFilled(reinterpret_cast<const ImVec2*>(path.data()),
                                 static_cast<int>(path.size()), f.to_imgui());
    }
  }
  if (!stroked) return;
  // The outline's centre runs half its width inside or outside the edge; the corners follow.
  const float shift = kind == StrokeKind::Inside    ? -stroke.width / 2
                      : kind == StrokeKind::Outside ? stroke.width / 2
                                                    : 0;
  const ScreenRect sr = r.expand(shift);
  if (!(sr.width() >= 0 && sr.height() >= 0)) return;
  float sradii[4];
  for (int i = 0; i < 4; ++i) sradii[i] = radii[i] > 0 ? std::max(0.0f, radii[i] + shift) : 0.0f;
  if (uniform) {
    // The draw list's rectangle runs its outline through the centres of the edge pixels, half a
    // pixel inside the corners it is given: hand it corners that much further out.
    const Vec2 half{0.5f, 0.5f};
    list_->AddRect(im(sr.min - half), im(sr.max + half), s.to_imgui(), sradii[0], ImDrawFlags_None,
                   stroke.width);
  } else {
    rounded_rect_points(sr, sradii, corner_segments(*std::max_element(sradii, sradii + 4)), false,
                        path);
    list_->AddPolyline(reinterpret_cast<const ImVec2*>(path.data()), static_cast<int>(path.size()),
                       s.to_imgui(), ImDrawFlags_Closed, stroke.width);
  }
}

void Painter::fill_polygon(std::span<const Vec2> points, Color fill) const {
  const std::size_t n = points.size();
  if (n < 3) return;
  if (is_convex(points)) {
    list_->AddConvexPolyFilled(reinterpret_cast<const ImVec2*>(points.data()), static_cast<int>(n),
                               fill.to_imgui());
    return;
  }
  const std::vector<std::uint32_t> tris = triangulate_polygon(points);
  if (2 * n > max_mesh_vertices) {
    // Too many points for one piece with its fringe: fill without one, split into pieces.
    Mesh m;
    m.vertices.reserve(n);
    for (Vec2 p : points) m.vertices.push_back({p, {}, fill});
    m.indices = tris;
    Painter plain = *this;
    plain.opacity_ = 1;
    plain.mesh(m);
    return;
  }
  // Like the library's convex fill: the inside shrinks by half a pixel and a fringe
  // fading to transparent runs half a pixel outside, so the edge is anti-aliased.
  const float aa = 1.0f / std::max(0.01f, ctx_->pixels_per_point());
  const float orientation = polygon_signed_area2(points) >= 0 ? 1.0f : -1.0f;
  std::vector<Vec2> normals(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 d = points[(i + 1) % n] - points[i];
    const float len = d.length();
    if (len > 0) d = d / len;
    normals[i] = Vec2{d.y, -d.x} * orientation;  // outward
  }
  std::vector<Vec2> inner(n), outer(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 n0 = normals[(i + n - 1) % n];
    const Vec2 n1 = normals[i];
    Vec2 dm = (n0 + n1) * 0.5f;
    const float d2 = dot(dm, dm);
    if (d2 > 1e-6f) dm = dm * std::min(1.0f / d2, 100.0f);
    dm = dm * (aa * 0.5f);
    inner[i] = points[i] - dm;
    outer[i] = points[i] + dm;
  }
  fringed_fill(list_, inner, outer, tris, fill.to_imgui());
}

void Painter::polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const {
  if (points.size() < 2) return;
  ClipScope clip(list_, clip_);
  const Color f = paint_color(fill);
  if (!f.is_transparent()) fill_polygon(points, f);
  closed_line(points, stroke);
}

void Painter::mesh(const Mesh& mesh) const {
  if (!is_visible() || mesh.indices.empty()) return;
  ClipScope clip(list_, clip_);
  const bool textured = mesh.texture.valid();
  const bool premultiplied = textured && mesh.texture.alpha() == Alpha::Premultiplied;
  if (textured) list_->PushTextureID(mesh.texture.id());
  if (premultiplied)
    list_->AddCallback(reinterpret_cast<ImDrawCallback>(premultiplied_blend()), nullptr);
  const ImVec2 white = list_->_Data->TexUvWhitePixel;
  for (const Mesh& piece : split_mesh(mesh)) {
    list_->PrimReserve(static_cast<int>(piece.indices.size()),
                       static_cast<int>(piece.vertices.size()));
    const auto base = static_cast<ImDrawIdx>(list_->_VtxCurrentIdx);
    for (const Vertex& v : piece.vertices) {
      const Color c = paint_color(v.color);
      list_->PrimWriteVtx(im(v.pos), textured ? im(v.uv) : white,
                          premultiplied ? premultiplied_packed(c) : c.to_imgui());
    }
    for (std::uint32_t i : piece.indices) list_->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
  if (premultiplied) list_->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  if (textured) list_->PopTextureID();
}

void Painter::image(const TextureHandle& texture, ScreenRect r, ScreenRect uv, Color tint) const {
  if (!texture.valid()) return;
  const Color c = paint_color(tint);
  if (c.is_transparent()) return;
  ClipScope clip(list_, clip_);
  const bool premultiplied = texture.alpha() == Alpha::Premultiplied;
  if (premultiplied)
    list_->AddCallback(reinterpret_cast<ImDrawCallback>(premultiplied_blend()), nullptr);
  list_->AddImage(texture.id(), im(r.min), im(r.max), im(uv.min), im(uv.max),
                  premultiplied ? premultiplied_packed(c) : c.to_imgui());
  if (premultiplied) list_->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void Painter::shadow(ScreenRect r, Rounding rounding, const Shadow& s) const {
  const Color c = paint_color(s.color);
  if (c.is_transparent()) return;
  const ScreenRect base = r.translate(s.offset).expand(s.spread);
  const float radii[4] = {radius_of(rounding.nw), radius_of(rounding.ne), radius_of(rounding.se),
                          radius_of(rounding.sw)};
  ClipScope clip(list_, clip_);
  if (!(s.blur > 0)) {
    rect_filled(base, rounding, s.color);
    return;
  }
  // A solid core and a ring that fades to nothing over the blur width.
  const float half = s.blur / 2;
  ScreenRect inner = base.expand(-half);
  if (inner.width() < 0 || inner.height() < 0)
    inner = ScreenRect::from_center_size(base.center(), {0, 0});
  const ScreenRect outer = base.expand(half);
  float inner_r[4], outer_r[4];
  for (int i = 0; i < 4; ++i) {
    inner_r[i] = std::max(0.0f, radii[i] - half);
    outer_r[i] = radii[i] + half;
  }
  const int segments = corner_segments(*std::max_element(outer_r, outer_r + 4));
  std::vector<Vec2> in_pts, out_pts;
  rounded_rect_points(inner, inner_r, segments, true, in_pts);
  rounded_rect_points(outer, outer_r, segments, true, out_pts);
  std::vector<std::uint32_t> fan;
  for (std::uint32_t i = 1; i + 1 < in_pts.size(); ++i) fan.insert(fan.end(), {0, i, i + 1});
  fringed_fill(list_, in_pts, out_pts, fan, c.to_imgui());
}

Vec2 Painter::text_size(std::string_view text, const FontId& font) const {
  const ResolvedFont rf = ctx_->font(font);
  if (!rf.font) return {};
  const ImVec2 s =
      rf.font->CalcTextSizeA(rf.draw_size, FLT_MAX, 0, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

ScreenRect Painter::text(Vec2 pos, Align2 anchor, std::string_view text, const FontId& font,
                         Color color) const {
  const ResolvedFont rf = ctx_->font(font);
  if (!rf.font) return ScreenRect::from_min_size(pos, {});
  const ImVec2 s =
      rf.font->CalcTextSizeA(rf.draw_size, FLT_MAX, 0, text.data(), text.data() + text.size());
  auto shift = [](Align a, float size) {
    return a == Align::Min ? 0.0f : a == Align::Center ? size / 2 : size;
  };
  const Vec2 top_left{pos.x - shift(anchor.x, s.x), pos.y - shift(anchor.y, s.y)};
  const ScreenRect covered = ScreenRect::from_min_size(top_left, {s.x, s.y});
  const Color c = paint_color(color);
  if (c.is_transparent() || text.empty()) return covered;
  ClipScope clip(list_, clip_);
  list_->AddText(rf.font, rf.draw_size, im(top_left), c.to_imgui(), text.data(),
                 text.data() + text.size());
  return covered;
}

void Painter::text_rotated(Vec2 pos, std::string_view text, const FontId& font, Color color,
                           float angle) const {
  const ResolvedFont rf = ctx_->font(font);
  const Color c = paint_color(color);
  if (!rf.font || c.is_transparent() || text.empty() || !std::isfinite(angle) ||
      !std::isfinite(pos.x) || !std::isfinite(pos.y)) {
    return;
  }
  // The glyphs are laid out from a whole pixel, as unturned text is; a turn about a point off the
  // pixel grid would put every glyph between pixels, and the atlas would smear it.
  const float ppp = ctx_->pixels_per_point();
  pos = Vec2{std::round(pos.x * ppp) / ppp, std::round(pos.y * ppp) / ppp};
  ClipScope clip(list_, clip_);
  const int first = list_->VtxBuffer.Size;
  // Glyphs are culled against this rectangle before turning, so it must hold all of them.
  const ImVec4 no_cull(-huge_clip, -huge_clip, huge_clip, huge_clip);
  rf.font->RenderText(list_, rf.draw_size, im(pos), c.to_imgui(), no_cull, text.data(),
                      text.data() + text.size());
  const float co = std::cos(angle);
  const float si = std::sin(angle);
  for (int i = first; i < list_->VtxBuffer.Size; ++i) {
    ImVec2& p = list_->VtxBuffer[i].pos;
    const float dx = p.x - pos.x;
    const float dy = p.y - pos.y;
    p = ImVec2(pos.x + dx * co - dy * si, pos.y + dx * si + dy * co);
  }
}

}  // namespace kinu::ui
