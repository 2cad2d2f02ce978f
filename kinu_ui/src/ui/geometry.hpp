// Points, rectangles and the tessellation of simple polygons in the toolkit's
// logical points (x to the right, y down).
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace kinu::ui {

struct Vec2 {
  float x = 0;
  float y = 0;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend Vec2 operator*(float s, Vec2 a) { return {a.x * s, a.y * s}; }
  friend Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
  Vec2& operator+=(Vec2 b) {
    x += b.x;
    y += b.y;
    return *this;
  }
  Vec2& operator-=(Vec2 b) {
    x -= b.x;
    y -= b.y;
    return *this;
  }
  bool operator==(const Vec2&) const = default;

  float length() const { return std::hypot(x, y); }
  bool is_finite() const { return std::isfinite(x) && std::isfinite(y); }
};

inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

struct ScreenRect {
  Vec2 min;
  Vec2 max;

  static ScreenRect from_min_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static ScreenRect from_center_size(Vec2 center, Vec2 size) {
    return {center - size / 2, center + size / 2};
  }

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) / 2; }
  bool is_positive() const { return min.x < max.x && min.y < max.y; }

  // Edges count as inside; a coordinate that is not a number never does.
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  ScreenRect expand(float amount) const {
    return {{min.x - amount, min.y - amount}, {max.x + amount, max.y + amount}};
  }
  ScreenRect translate(Vec2 d) const { return {min + d, max + d}; }
  ScreenRect intersect(const ScreenRect& o) const;
  bool operator==(const ScreenRect&) const = default;
};

// Twice the signed area of a polygon: positive when its points run clockwise on a
// y-down screen (counter-clockwise in the usual y-up convention).
float polygon_signed_area2(std::span<const Vec2> points);

// Triangles (three indices each into `points`) covering a simple polygon, convex
// or not, by ear clipping. The polygon may run either way; collinear and repeated
// points are allowed. A self-intersecting outline still gives n − 2 triangles, but
// they may overlap. Fewer than three points give none.
std::vector<std::uint32_t> triangulate_polygon(std::span<const Vec2> points);

}  // namespace kinu::ui
