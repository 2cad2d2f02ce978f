// Half-plane clipping of segments and the transform-and-clip of rasteriser paths.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "render_cairo.hpp"

namespace kinu::render {
namespace {

using core::Pt;

// The half-plane x >= 0, as the cases below pin it down: points at x = 0 count as inside, and what
// lies outside is projected onto x = 0 with its y kept.
const HalfPlane right_of_zero{false, 0.0, true};

TEST(HalfPlaneClip, LinesInsideOutsideAndAcross) {
  std::vector<Segment> out;
  clip_segment_to_half_plane(right_of_zero, Segment::line({1, 1}, {5, 2}), 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].p, (Segment::line({1, 1}, {5, 2}).p));

  out.clear();
  // The line is split where it meets x = 0. Its outside half projects to a piece of no length at
  // (0, 0), which is still emitted so that the output stays one connected chain.
  clip_segment_to_half_plane(right_of_zero, Segment::line({-10, 0}, {10, 0}), 0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].start(), (Pt{0, 0}));
  EXPECT_EQ(out[0].end(), (Pt{0, 0}));
  EXPECT_EQ(out[1].start(), (Pt{0, 0}));
  EXPECT_EQ(out[1].end(), (Pt{10, 0}));

  out.clear();
  clip_segment_to_half_plane(right_of_zero, Segment::line({0, 3}, {0, 7}), 0,
                             out);  // on the edge is inside
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].end(), (Pt{0, 7}));
}

TEST(HalfPlaneClip, Cubics) {
  const Segment inside{{Pt{1, 0}, Pt{2, 5}, Pt{3, -5}, Pt{4, 0}}, 4};
  std::vector<Segment> out;
  clip_segment_to_half_plane(right_of_zero, inside, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].p, inside.p);
  EXPECT_EQ(out[0].count, 4);

  out.clear();
  // A cubic wholly outside shrinks to a line between its projected end points, (-4, 0) to (0, 0)
  // and (-1, 9) to (0, 9). The inner control points no longer matter.
  const Segment outside{{Pt{-4, 0}, Pt{-3, 5}, Pt{-2, -5}, Pt{-1, 9}}, 4};
  clip_segment_to_half_plane(right_of_zero, outside, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].count, 2);
  EXPECT_EQ(out[0].start(), (Pt{0, 0}));
  EXPECT_EQ(out[0].end(), (Pt{0, 9}));

  out.clear();
  // By symmetry this curve crosses the edge at t = 0.5, at the point (0, 3), so the output needs
  // projected pieces as well as inside ones.
  const Segment across{{Pt{-4, 0}, Pt{-4, 4}, Pt{4, 4}, Pt{4, 0}}, 4};
  clip_segment_to_half_plane(right_of_zero, across, 0, out);
  ASSERT_GT(out.size(), 2u);
  bool some_cubic = false;
  for (const Segment& s : out) {
    // Only the first count points of a segment are meaningful, two for a line and four for a
    // cubic. Control points are checked too, because a cubic stays within the hull of its four
    // points.
    for (int i = 0; i < s.count; ++i) EXPECT_GE(s.p[static_cast<std::size_t>(i)].x, 0.0);
    if (s.count == 4) {
      some_cubic = true;
    } else {
      // A chord stands only for a small piece (or a projection on the edge).
      const bool small =
          std::abs(s.end().x - s.start().x) < 0.25 && std::abs(s.end().y - s.start().y) < 0.25;
      EXPECT_TRUE(small || s.start().x == 0.0);
    }
  }
  EXPECT_TRUE(some_cubic);
  for (std::size_t i = 1; i < out.size(); ++i)
    EXPECT_EQ(out[i].start(), out[i - 1].end());  // still connected
  EXPECT_EQ(out.back().end(), (Pt{4, 0}));
}

// The result of finish() is dereferenced unchecked, which holds here because the lines always draw
// something; a path of moves alone yields nothing.
RasterPath square(float x0, float y0, float x1, float y1, bool close) {
  PathBuilder b;
  b.move_to(x0, y0);
  b.line_to(x1, y0);
  b.line_to(x1, y1);
  b.line_to(x0, y1);
  if (close) b.close();
  return *b.finish();
}

TEST(RasterPathBuild, InsideKeepsShapeAndClosesForFills) {
  // The matrix doubles and then shifts x by 1, so (1, 1) lands on (3, 2) and (5, 5) on (11, 10),
  // all within the clip. The last argument of build_raster_path asks for a fill, which adds the
  // line back to the start and a Close.
  const ClipRect clip{-4, -4, 14, 14};
  const auto built =
      build_raster_path(square(1, 1, 5, 5, false), core::Affine{2, 0, 0, 2, 1, 0}, clip, true);
  ASSERT_TRUE(built);
  using V = RasterPath::Verb;
  EXPECT_EQ(built->verbs, (std::vector<V>{V::Move, V::Line, V::Line, V::Line, V::Line, V::Close}));
  EXPECT_EQ(built->points, (std::vector<FPoint>{{3, 2}, {11, 2}, {11, 10}, {3, 10}, {3, 2}}));

  const auto stroked = build_raster_path(square(1, 1, 5, 5, false), core::Affine{}, clip, false);
  EXPECT_EQ(stroked->verbs,
            (std::vector<V>{V::Move, V::Line, V::Line, V::Line}));  // open stays open
}

TEST(RasterPathBuild, CoversTheRectangleAndHandlesClosedStrokes) {
  const ClipRect clip{0, 0, 10, 10};
  // Each side of the square lies beyond the clip and is moved onto the matching clip edge, so the
  // bounds become exactly 0 to 10 rather than -100 to 100.
  const auto big =
      build_raster_path(square(-100, -100, 100, 100, true), core::Affine{}, clip, true);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->left, 0.0f);
  EXPECT_EQ(big->top, 0.0f);
  EXPECT_EQ(big->right, 10.0f);
  EXPECT_EQ(big->bottom, 10.0f);

  // Start inside, end outside: the closing line is added, and its last piece (ending at the
  // start) removed again for the close to draw.
  PathBuilder b;
  b.move_to(5, 5);
  b.line_to(20, 5);
  b.line_to(20, 8);
  b.close();
  const auto closed = build_raster_path(*b.finish(), core::Affine{}, clip, false);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->verbs.back(), RasterPath::Verb::Close);
  EXPECT_NE(closed->points.back(), (FPoint{5, 5}));
  for (const FPoint p : closed->points) EXPECT_LE(p.x, 10.0f);

  PathBuilder moves;
  moves.move_to(1, 1);
  moves.move_to(2, 2);
  EXPECT_FALSE(moves.finish());
}

// A polygon given at once builds what its move, lines and close build, wherever it comes: first,
// over a move that drew nothing, after another subpath, and before a line that starts again at
// its first point.
TEST(PathBuilderPolygon, BuildsWhatItsMoveLinesAndCloseBuild) {
  const std::vector<Pt> triangle{{1.25, 2.5}, {7.1, 3.3}, {4.0, 9.75}};
  const std::vector<Pt> square{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
  // The reference way of building: the points are narrowed to float one by one, and the ring must
  // not be empty. Values such as 7.1 have no exact float, so the exact comparison below also
  // requires closed_polygon to round alike.
  const auto by_calls = [](PathBuilder& b, const std::vector<Pt>& ring) {
    b.move_to(static_cast<float>(ring[0].x), static_cast<float>(ring[0].y));
    for (std::size_t k = 1; k < ring.size(); ++k) {
      b.line_to(static_cast<float>(ring[k].x), static_cast<float>(ring[k].y));
    }
    b.close();
  };
  const std::vector<std::function<void(PathBuilder&, bool)>> uses{
      [&](PathBuilder& b, bool at_once) {
        at_once ? b.closed_polygon(triangle) : by_calls(b, triangle);
      },
      [&](PathBuilder& b, bool at_once) {
        b.move_to(50, 50);
        at_once ? b.closed_polygon(triangle) : by_calls(b, triangle);
      },
      [&](PathBuilder& b, bool at_once) {
        by_calls(b, square);
        at_once ? b.closed_polygon(triangle) : by_calls(b, triangle);
      },
      [&](PathBuilder& b, bool at_once) {
        at_once ? b.closed_polygon(square) : by_calls(b, square);
        // After the close the current point is the ring's first one, (-3, -3). This line shows
        // whether closed_polygon leaves the builder in the same state.
        b.line_to(10, 0);
      },
  };
  for (std::size_t u = 0; u < uses.size(); ++u) {
    PathBuilder at_once, calls;
    uses[u](at_once, true);
    uses[u](calls, false);
    const auto a = at_once.finish(), c = calls.finish();
    // Both results must exist before they are dereferenced, so a failure here ends the test.
    ASSERT_TRUE(a && c) << "use " << u;
    EXPECT_EQ(a->verbs, c->verbs) << "use " << u;
    EXPECT_EQ(a->points, c->points) << "use " << u;
    EXPECT_EQ(std::tie(a->left, a->top, a->right, a->bottom),
              std::tie(c->left, c->top, c->right, c->bottom))
        << "use " << u;
  }
}

}  // namespace
}  // namespace kinu::render
