// Tessellation of concave polygons, mesh splitting under the 16-bit limit, and
// the premultiplied colour conversions.
#include "ui/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/color.hpp"
#include "ui/painter.hpp"

namespace kinu::ui {
namespace {

// Walks 2 * tips points around c in steps of pi / tips, starting straight up because y grows
// downwards. Even points take the outer radius and odd ones the inner: with 5 tips, point 0 is a
// tip at 0 degrees and point 1 a notch at 36. In both stars used below the notches are reflex
// corners.
std::vector<Vec2> star(int tips, float outer, float inner, Vec2 c) {
  std::vector<Vec2> p;
  for (int i = 0; i < 2 * tips; ++i) {
    const float a = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(tips);
    const float r = i % 2 == 0 ? outer : inner;
    p.push_back({c.x + r * std::sin(a), c.y - r * std::cos(a)});
  }
  return p;
}

// Even-odd point-in-polygon.
bool inside(std::span<const Vec2> poly, Vec2 q) {
  bool in = false;
  // j trails i by one and starts at the last point, so the closing edge is tested too. For an
  // empty span size() - 1 wraps, but the loop never runs.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 a = poly[i], b = poly[j];
    // The first comparison is false for a horizontal edge, so the division never sees b.y == a.y.
    // It also counts a corner at q's height for just one side.
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The triangles tile the polygon exactly: n − 2 of them, all turning the polygon's
// way, inside it, and their areas add up to the polygon's.
void expect_tiles(std::span<const Vec2> poly) {
  const auto idx = triangulate_polygon(poly);
  // The loop below indexes in threes, so a wrong count has to stop here. The 10 points of the
  // five-point star need 8 triangles, or 24 indices. Callers pass at least three points, since
  // size() - 2 is unsigned.
  ASSERT_EQ(idx.size(), (poly.size() - 2) * 3);
  const float area = polygon_signed_area2(poly);
  double sum = 0;
  for (std::size_t t = 0; t < idx.size(); t += 3) {
    const Vec2 tri[3] = {poly[idx[t]], poly[idx[t + 1]], poly[idx[t + 2]]};
    const float a = polygon_signed_area2(tri);
    // Zero passes, because collinear or repeated points can give triangles without area.
    EXPECT_GE(a * area, 0) << "triangle " << t / 3 << " turns the other way";
    sum += a;
    // The centroid of a flat triangle can fall on an edge, where the even-odd test may answer
    // either way.
    if (a != 0) {
      const Vec2 centroid = (tri[0] + tri[1] + tri[2]) / 3;
      EXPECT_TRUE(inside(poly, centroid)) << "triangle " << t / 3 << " lies outside";
    }
  }
  // Whole and pieces are measured by the same function, so any constant factor in it cancels out.
  // The tolerance takes the absolute value because one of the two windings has a negative area.
  EXPECT_NEAR(sum, area, std::abs(area) * 1e-5);
}

TEST(Triangulate, ConcaveShapesEitherWay) {
  // The reflex corners are (6, 4) and (6, 8), where the shaft meets the head.
  const std::vector<Vec2> arrow = {{0, 4}, {6, 4}, {6, 0}, {12, 6}, {6, 12}, {6, 8}, {0, 8}};
  // One reflex corner at (5, 5): an L without its inner square.
  const std::vector<Vec2> reflex = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
  // Collinear and repeated points on the edges.
  const std::vector<Vec2> flats = {{0, 0},   {5, 0}, {10, 0}, {10, 0},
                                   {10, 10}, {5, 5}, {0, 10}, {0, 5}};
  struct Case {
    const char* name;
    std::vector<Vec2> points;
  };
  const Case cases[] = {
      {"five-point star", star(5, 100, 40, {200, 200})},
      {"thin twelve-point star", star(12, 100, 10, {0, 0})},
      {"arrow", arrow},
      {"reflex corner", reflex},
      {"collinear and repeated points", flats},
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_tiles(c.points);
    std::vector<Vec2> reversed(c.points.rbegin(), c.points.rend());
    // Both traces last until the end of the loop body, so a failure in the second run shows the
    // case name and "reversed", one in the first run just the name.
    SCOPED_TRACE("reversed");
    expect_tiles(reversed);
  }
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}}).empty());
}

TEST(SplitMesh, PiecesStayUnderTheLimitAndKeepEveryTriangle) {
  // A strip of 40,000 quads sharing vertices: 80,002 vertices, 80,000 triangles.
  Mesh m;
  const std::uint32_t quads = 40000;
  for (std::uint32_t i = 0; i <= quads; ++i) {
    // Column i holds vertices 2i and 2i + 1. Their different colours reveal a mix-up of attributes
    // as well as of positions.
    m.vertices.push_back({{static_cast<float>(i), 0}, {}, Color::white});
    m.vertices.push_back({{static_cast<float>(i), 1}, {}, Color::black});
  }
  for (std::uint32_t i = 0; i < quads; ++i) {
    const std::uint32_t a = 2 * i;
    // The two triangles share the diagonal from a + 1 to a + 2; quad 1 gives 2, 3, 4 and 3, 5, 4.
    m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  m.indices.insert(m.indices.end(), {0, 1, 999999});  // names no vertex: dropped

  const auto pieces = split_mesh(m);
  ASSERT_GE(pieces.size(), 2u);
  // t runs on through the source indices across all pieces, so the triangles must also keep their
  // order. This works because the dropped triangle stands last and shifts nothing before it.
  std::size_t t = 0;
  for (const Mesh& p : pieces) {
    EXPECT_LE(p.vertices.size(), max_mesh_vertices);
    for (std::size_t i = 0; i < p.indices.size(); ++i, ++t) {
      ASSERT_LT(p.indices[i], p.vertices.size());
      const Vertex& got = p.vertices[p.indices[i]];
      const Vertex& want = m.vertices[m.indices[t]];
      ASSERT_EQ(got.pos, want.pos) << "index " << t;
      ASSERT_EQ(got.color, want.color);
    }
  }
  EXPECT_EQ(t, static_cast<std::size_t>(quads) * 6);
  // With room for three vertices no two triangles of the strip fit together, so each gets its own
  // piece: 80,000 of them.
  EXPECT_EQ(split_mesh(m, 3).size(), static_cast<std::size_t>(quads) * 2);
}

TEST(Color, PremultipliedAndStraightForms) {
  struct Case {
    std::uint8_t r, g, b, a;
    Color premultiplied;
    // Straight colour with alpha in the top byte, then blue, green and red.
    std::uint32_t imgui;
  };
  const Case cases[] = {
      {255, 0, 0, 255, {255, 0, 0, 255}, 0xff0000ffu},
      {255, 128, 0, 128, {128, 64, 0, 128}, 0x800080ffu},
      {10, 20, 30, 0, {0, 0, 0, 0}, 0x00000000u},
      {255, 255, 255, 1, {1, 1, 1, 1}, 0x01ffffffu},
  };
  for (const auto& c : cases) {
    // The cast makes the trace print a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.a));
    const Color p = Color::from_rgba_unmultiplied(c.r, c.g, c.b, c.a);
    EXPECT_EQ(p, c.premultiplied);
    // The way back divides by alpha and rounds: 128 premultiplied by 128 / 255 is stored as 64,
    // and 64 * 255 / 128 = 127.5 returns as 128. At alpha 0 the colour cannot be recovered and the
    // word is zero.
    EXPECT_EQ(p.to_imgui(), c.imgui);
  }
  // Alpha is scaled along with the channels: 255 * 0.5 = 127.5 rounds to 128.
  EXPECT_EQ(Color::from_rgb(200, 100, 0).multiplied(0.5f), (Color{100, 50, 0, 128}));
  EXPECT_EQ(Color::white.multiplied(0), Color::transparent);
  EXPECT_EQ(Color::white.faded_towards(Color::black), (Color{128, 128, 128, 255}));
}

}  // namespace
}  // namespace kinu::ui
