// The 2-D painter: shapes, meshes, images and texts in screen points, with
// premultiplied colours, a clip rectangle, a fade colour and an opacity factor.
//
// Colours are premultiplied throughout and converted to straight alpha for the
// library's vertices. Polygons may be concave (they are triangulated); meshes of
// any size are split under the 16-bit index limit; premultiplied images are drawn
// with the premultiplied blend.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/color.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/textures.hpp"

struct ImDrawList;

namespace kinu::ui {

class Context;

struct Stroke {
  float width = 0;
  Color color;
  bool is_visible() const { return width > 0 && !color.is_transparent(); }
  bool operator==(const Stroke&) const = default;
};

// Where a rectangle's outline runs relative to its edge.
enum class StrokeKind : std::uint8_t { Inside, Middle, Outside };

// Corner radii in whole points.
struct Rounding {
  std::uint8_t nw = 0, ne = 0, sw = 0, se = 0;
  static constexpr Rounding same(std::uint8_t r) { return {r, r, r, r}; }
  static Rounding from_points(float r);  // rounded and clamped to 0..255
  bool is_zero() const { return (nw | ne | sw | se) == 0; }
  bool operator==(const Rounding&) const = default;
};

// A soft shadow: the shape moved by `offset`, grown by `spread` and blurred over `blur` points.
struct Shadow {
  Vec2 offset;
  float blur = 0;
  float spread = 0;
  Color color;
  bool operator==(const Shadow&) const = default;
};

struct Vertex {
  Vec2 pos;
  Vec2 uv;
  Color color;
};

// Triangles over vertices; `texture` null uses the library's white pixel (uv ignored).
struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  TextureHandle texture;
};

// The largest number of vertices one piece of a mesh may hold (16-bit indices).
inline constexpr std::size_t max_mesh_vertices = 65535;

// Splits a mesh into pieces of at most `max_vertices` vertices each, triangle by
// triangle, in order. Indices that name no vertex drop their triangle.
std::vector<Mesh> split_mesh(const Mesh& mesh, std::size_t max_vertices = max_mesh_vertices);

enum class Align : std::uint8_t { Min, Center, Max };
struct Align2 {
  Align x = Align::Min;
  Align y = Align::Min;
  static constexpr Align2 left_top() { return {Align::Min, Align::Min}; }
  static constexpr Align2 left_center() { return {Align::Min, Align::Center}; }
  static constexpr Align2 center_center() { return {Align::Center, Align::Center}; }
};

class Painter {
 public:
  // A painter into the library window being drawn now, clipped to its clip rectangle,
  // at the opacity of the current scope (lower inside a disabled scope).
  static Painter current(Context& ctx);
  Painter(Context& ctx, ImDrawList* list, ScreenRect clip);

  Painter with_clip_rect(ScreenRect clip) const;  // intersected with this one's
  ScreenRect clip_rect() const { return clip_; }
  void set_opacity(float factor) { opacity_ = factor; }
  // False when the opacity makes everything invisible.
  bool is_visible() const;

  // The library's segment: drawn half a point right of and below `a` and `b`.
  void line_segment(Vec2 a, Vec2 b, Stroke stroke) const;
  // A segment centred on the line from `a` to `b`.
  void segment(Vec2 a, Vec2 b, Stroke stroke) const;
  void line(std::span<const Vec2> points, Stroke stroke) const;  // open polyline
  void closed_line(std::span<const Vec2> points, Stroke stroke) const;
  void circle(Vec2 center, float radius, Color fill, Stroke stroke) const;
  void circle_filled(Vec2 center, float radius, Color fill) const {
    circle(center, radius, fill, {});
  }
  void circle_stroke(Vec2 center, float radius, Stroke stroke) const {
    circle(center, radius, Color::transparent, stroke);
  }
  void rect(ScreenRect rect, Rounding rounding, Color fill, Stroke stroke,
            StrokeKind kind = StrokeKind::Inside) const;
  void rect_filled(ScreenRect r, Rounding rounding, Color fill) const {
    rect(r, rounding, fill, {});
  }
  void rect_stroke(ScreenRect r, Rounding rounding, Stroke stroke, StrokeKind kind) const {
    rect(r, rounding, Color::transparent, stroke, kind);
  }
  // A simple polygon, convex or concave, filled with anti-aliased edges and then outlined.
  void polygon(std::span<const Vec2> points, Color fill, Stroke stroke) const;
  void mesh(const Mesh& mesh) const;
  // `uv` is in texture coordinates (0..1); the tint multiplies the image.
  void image(const TextureHandle& texture, ScreenRect rect, ScreenRect uv, Color tint) const;
  void shadow(ScreenRect rect, Rounding rounding, const Shadow& shadow) const;

  // The text laid out on one line (line breaks honoured), anchored at `pos`;
  // returns the rectangle it covers.
  ScreenRect text(Vec2 pos, Align2 anchor, std::string_view text, const FontId& font,
                  Color color) const;
  // The same, turned by `angle` radians (clockwise on screen) about `pos`, which is
  // the top-left corner of the unturned text.
  void text_rotated(Vec2 pos, std::string_view text, const FontId& font, Color color,
                    float angle) const;
  Vec2 text_size(std::string_view text, const FontId& font) const;

  Context& context() const { return *ctx_; }

 private:
  // The colour as it is painted, after fade and opacity.
  Color paint_color(Color c) const;
  void fill_polygon(std::span<const Vec2> points, Color fill) const;

  Context* ctx_;
  ImDrawList* list_;
  ScreenRect clip_;
  float opacity_ = 1;
};

}  // namespace kinu::ui
