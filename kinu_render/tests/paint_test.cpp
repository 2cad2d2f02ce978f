// Fills and strokes: the far route, non-finite maps, hairline routes near the edges, rectangle
// outlines, pixmaps wider than the rasteriser's largest surface, and device shapes holding the
// rasteriser's own points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_cairo.hpp"
#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

RasterPaint solid_paint(core::Rgba8 c, bool aa = true) {
  RasterPaint p;
  p.shader = Shader::solid(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
  p.anti_alias = aa;
  return p;
}

RasterPath line(float x0, float y0, float x1, float y1) {
  PathBuilder b;
  b.move_to(x0, y0);
  b.line_to(x1, y1);
  return *b.finish();
}

// Runs `draw` as inside a render, so the scratch buffer outlives the hairline; tells whether the
// scratch route was taken.
template <typename F>
bool took_scratch_route(F draw) {
  release_thin_line_scratch();
  ++render_depth();
  draw();
  --render_depth();
  const bool used = !thin_line_scratch().empty();
  release_thin_line_scratch();
  return used;
}

TEST(Fill, FarPointsShowTheirPartInside) {
  Pixmap p = blank(4, 4);
  // A triangle whose far corners reach 1e12: inside the target it covers the half x ≥ 2.
  PathBuilder b;
  b.move_to(2, -1e12f);
  b.line_to(1e12f, 2);
  b.line_to(2, 1e12f);
  b.close();
  ASSERT_TRUE(raster_fill_helper(p, *b.finish(), solid_paint(red, false), core::FillRule::NonZero,
                                 core::Affine{}));
  expect_pixels(p, {{clear, clear, red, red},
                    {clear, clear, red, red},
                    {clear, clear, red, red},
                    {clear, clear, red, red}});
}

TEST(Fill, NonFiniteMapsDrawNothing) {
  const RasterPath square = rect_path(0, 0, 2, 2);
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), 1e308}) {
    SCOPED_TRACE(bad);
    Pixmap p = blank(2, 2);
    const core::Affine m{bad, 0, 0, bad, 0, 0};
    EXPECT_FALSE(raster_fill_helper(p, square, solid_paint(red), core::FillRule::NonZero, m));
    EXPECT_FALSE(paint_path(p, square, solid_paint(red), StrokeSettings{}, m));
    EXPECT_EQ(p, blank(2, 2));
  }
}

TEST(Hairline, RoutesByEdgeDistance) {
  struct Case {
    const char* name;
    float x0, y0;
    bool aa;
    float width;
    bool scratch;
  };
  const Case cases[] = {
      {"starts at x = 1.9", 1.9f, 5.0f, true, 0.0f, true},
      {"starts at x = 2, y = 2", 2.0f, 2.0f, true, 0.0f, false},
      {"not anti-aliased near the left edge", 0.5f, 5.0f, false, 0.0f, false},
      {"thin positive width under the edge test", 1.0f, 5.0f, true, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixmap p = blank(12, 12);
    const StrokeSettings s{c.width, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
    EXPECT_EQ(took_scratch_route([&] {
                paint_path(p, line(c.x0, c.y0, 10, 9), solid_paint(red, c.aa), s, core::Affine{});
              }),
              c.scratch);
    EXPECT_NE(p, blank(12, 12));
  }
}

TEST(Hairline, AcrossTheLeftEdgeAndOutside) {
  Pixmap p = blank(8, 8);
  const StrokeSettings hair{0.0f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
  ASSERT_TRUE(paint_path(p, line(-10, 3.5f, 5, 3.5f), solid_paint(red), hair, core::Affine{}));
  // The cut lies in the margin beyond the edge: the first column is covered like the others.
  EXPECT_EQ(p.pixel(0, 3), red);
  EXPECT_EQ(p.pixel(4, 3), red);
  EXPECT_EQ(p.pixel(5, 3), clear);
  EXPECT_EQ(p.pixel(0, 2), clear);

  Pixmap q = blank(8, 8);
  EXPECT_TRUE(paint_path(q, line(20, 20, 30, 30), solid_paint(red), hair, core::Affine{}));
  EXPECT_EQ(q, blank(8, 8));
}

TEST(Hairline, CoverageOfThinStrokes) {
  Pixmap p = blank(8, 8);
  const StrokeSettings thin{0.5f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
  paint_path(p, line(3, 4.5f, 7, 4.5f), solid_paint(black), thin, core::Affine{});
  EXPECT_NEAR(p.pixel(5, 4).a, 128, 2);  // coverage (0.5 + 0.5) / 2 of a one-pixel line
}

TEST(RectOutline, ZeroWidthIsOneHairline) {
  Pixmap p = blank(6, 6);
  ASSERT_TRUE(stroke_rect_outline(p, 0.0f, 4.0f, core::Affine{1, 0, 0, 1, 3, 1}, {0, 0, 1, 1}));
  for (std::uint32_t y = 2; y < 5; ++y) {
    SCOPED_TRACE(y);
    EXPECT_GT(p.pixel(2, y).a + p.pixel(3, y).a, 200);
    EXPECT_EQ(p.pixel(0, y), clear);
    EXPECT_EQ(p.pixel(5, y), clear);
  }
  EXPECT_TRUE(stroke_rect_outline(p, std::numeric_limits<float>::infinity(), 1, core::Affine{},
                                  {1, 1, 1, 1}));
}

TEST(Tiling, TargetsWiderThanTheRasteriserDrawWhole) {
  constexpr std::uint32_t width = 40'000;
  Pixmap p = blank(width, 3);
  const std::uint32_t edge = cairo_side_limit;  // first column of the second piece
  ASSERT_TRUE(raster_fill_helper(p, rect_path(32'000, 0, 39'990, 2), solid_paint(red),
                                 core::FillRule::NonZero, core::Affine{}));
  for (const std::uint32_t x : {32'000u, edge - 1, edge, edge + 1, 39'989u}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(p.pixel(x, 0), red);
    EXPECT_EQ(p.pixel(x, 2), clear);
  }
  EXPECT_EQ(p.pixel(31'999, 0), clear);
  EXPECT_EQ(p.pixel(39'990, 0), clear);

  // A stroke across the seam, and a far fill that goes the clipped route there.
  const StrokeSettings thick{1.0f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter};
  ASSERT_TRUE(
      paint_path(p, line(32'700, 2.5f, 32'800, 2.5f), solid_paint(blue), thick, core::Affine{}));
  EXPECT_EQ(p.pixel(edge - 1, 2), blue);
  EXPECT_EQ(p.pixel(edge, 2), blue);
  Pixmap q = blank(width, 1);
  ASSERT_TRUE(raster_fill_helper(q, rect_path(-1e9f, -5, 1e9f, 5), solid_paint(green),
                                 core::FillRule::NonZero, core::Affine{}));
  EXPECT_EQ(q.pixel(0, 0), green);
  EXPECT_EQ(q.pixel(edge, 0), green);
  EXPECT_EQ(q.pixel(width - 1, 0), green);
}

// The points the rasteriser itself holds after `emit_path` under `ctm` on the piece at the origin,
// read back in device pixels; the move it adds after a closing close is left out.
std::vector<core::Pt> rasteriser_points(const RasterPath& path, const core::Affine& ctm) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  const cairo_matrix_t m = to_cairo(ctm);
  cairo_set_matrix(cr, &m);
  emit_path(cr, path);
  cairo_identity_matrix(cr);
  cairo_path_t* copied = cairo_copy_path(cr);
  std::vector<core::Pt> out;
  bool after_close = false;
  for (int i = 0; i < copied->num_data; i += copied->data[i].header.length) {
    const cairo_path_data_t& d = copied->data[i];
    const bool last = i + d.header.length >= copied->num_data;
    if (d.header.type == CAIRO_PATH_MOVE_TO && after_close && last) break;
    after_close = d.header.type == CAIRO_PATH_CLOSE_PATH;
    for (int k = 1; k < d.header.length; ++k)
      out.push_back({copied->data[i + k].point.x, copied->data[i + k].point.y});
  }
  cairo_path_destroy(copied);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

// A fill's or a line's device path is what the rasteriser would have made of the path under the
// shape's map, point for point: so every band draws the geometry one band draws, moved by whole
// pixels only.
TEST(DeviceShape, HoldsTheRasterisersOwnPoints) {
  PathBuilder b;
  b.move_to(3.3f, 1.7f);
  b.cubic_to(40.1f, -2.9f, 61.37f, 30.05f, 20.6f, 44.4f);
  b.line_to(1.25f, 30.9f);
  b.quad_to(-5.5f, 12.1f, 3.3f, 6.1f);
  b.close();
  b.move_to(70.9f, 70.1f);
  b.line_to(90.3f, 71.7f);
  b.line_to(80.2f, 95.9f);
  b.close();
  const RasterPath path = *b.finish();
  struct Case {
    const char* name;
    core::Affine map;
  };
  const Case cases[] = {
      {"as it is", {}},
      {"moved by fractions", {1, 0, 0, 1, 10.37, -3.1}},
      {"scaled unevenly and turned", {0.731, 0.412, -0.913, 1.377, 511.25, 90.003}},
      {"mirrored and far in", {-2.5, 0.0, 0.0, 2.5, 120000.7, 333.3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceShape fill;
    ASSERT_TRUE(build_fill(fill, path, core::FillRule::NonZero, c.map, 200, 200));
    ASSERT_EQ(fill.kind, DeviceShape::Kind::Fill);
    EXPECT_EQ(fill.path.points, rasteriser_points(path, fill.ctm));
    for (const core::Pt p : fill.path.points) {
      EXPECT_EQ(p.x * 256, std::round(p.x * 256));
      EXPECT_EQ(p.y * 256, std::round(p.y * 256));
    }
    DeviceShape line;
    ASSERT_TRUE(build_stroke(
        line, path, StrokeSettings{3.0f, 4.0f, core::LineCap::Round, core::LineJoin::Round}, c.map,
        true, 200, 200));
    if (line.kind == DeviceShape::Kind::Stroke) {
      EXPECT_EQ(line.path.points, rasteriser_points(path, line.ctm));
    }
  }
  // A hairline's points are mapped before the rasteriser meets them, which puts them on its grid.
  DeviceShape hairline;
  ASSERT_TRUE(build_stroke(hairline, path,
                           StrokeSettings{0.0f, 4.0f, core::LineCap::Butt, core::LineJoin::Miter},
                           core::Affine{1.3, 0.2, -0.1, 0.9, 30.3, 20.7}, true, 200, 200));
  ASSERT_EQ(hairline.kind, DeviceShape::Kind::Hairline);
  EXPECT_EQ(hairline.path.points,
            rasteriser_points(*transform_path(path, core::Affine{1.3, 0.2, -0.1, 0.9, 30.3, 20.7}),
                              core::Affine{}));
}

}  // namespace
}  // namespace kinu::render
