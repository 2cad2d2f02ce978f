#include "ui/geometry.hpp"

#include <algorithm>

namespace kinu::ui {

ScreenRect ScreenRect::intersect(const ScreenRect& o) const {
  return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
          {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
}

float polygon_signed_area2(std::span<const Vec2> points) {
  double sum = 0;
  for (std::size_t i = 0, n = points.size(); i < n; ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum);
}

namespace {

// Twice the signed area of triangle abc, in doubles so that thin ears are judged exactly enough.
double orient(Vec2 a, Vec2 b, Vec2 c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

// Inside or on the edges of triangle abc, whose orientation has the sign `sign`.
bool in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, double sign) {
  return orient(a, b, p) * sign >= 0 && orient(b, c, p) * sign >= 0 && orient(c, a, p) * sign >= 0;
}

}  // namespace

std::vector<std::uint32_t> triangulate_polygon(std::span<const Vec2> points) {
  std::vector<std::uint32_t> out;
  const std::size_t n = points.size();
  if (n < 3) return out;
  out.reserve((n - 2) * 3);

  // Remaining polygon as a ring of indices; ears are cut until a triangle is left.
  std::vector<std::uint32_t> ring(n);
  for (std::size_t i = 0; i < n; ++i) ring[i] = static_cast<std::uint32_t>(i);
  const double sign = polygon_signed_area2(points) >= 0 ? 1.0 : -1.0;

  auto corner = [&](std::size_t i) {
    const std::size_t m = ring.size();
    return orient(points[ring[(i + m - 1) % m]], points[ring[i]], points[ring[(i + 1) % m]]) * sign;
  };
  auto is_ear = [&](std::size_t i) {
    if (corner(i) <= 0) return false;  // reflex or flat corner
    const std::size_t m = ring.size();
    const Vec2 a = points[ring[(i + m - 1) % m]];
    const Vec2 b = points[ring[i]];
    const Vec2 c = points[ring[(i + 1) % m]];
    for (std::size_t k = 0; k < m; ++k) {
      if (k == i || k == (i + m - 1) % m || k == (i + 1) % m) continue;
      const Vec2 p = points[ring[k]];
      // A point that coincides with a corner of the ear does not block it.
      if (p == a || p == b || p == c) continue;
      if (in_triangle(p, a, b, c, sign)) return false;
    }
    return true;
  };
  auto cut = [&](std::size_t i) {
    const std::size_t m = ring.size();
    out.push_back(ring[(i + m - 1) % m]);
    out.push_back(ring[i]);
    out.push_back(ring[(i + 1) % m]);
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
  };

  std::size_t i = 0;
  std::size_t misses = 0;
  while (ring.size() > 3) {
    const std::size_t m = ring.size();
    i %= m;
    if (is_ear(i)) {
      cut(i);
      misses = 0;
      if (i > 0) --i;
      continue;
    }
    if (++misses <= m) {
      ++i;
      continue;
    }
    // A full turn without an ear (flat runs, or a self-crossing outline): a flat
    // corner is cut as a triangle of no area, else the current corner, so the loop
    // always ends with n − 2 triangles.
    std::size_t pick = i;
    for (std::size_t k = 0; k < m; ++k) {
      if (corner(k) == 0) {
        pick = k;
        break;
      }
    }
    cut(pick);
    misses = 0;
    i = pick > 0 ? pick - 1 : 0;
  }
  out.push_back(ring[0]);
  out.push_back(ring[1]);
  out.push_back(ring[2]);
  return out;
}

}  // namespace kinu::ui
