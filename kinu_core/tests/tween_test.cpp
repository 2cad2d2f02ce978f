// Easing curves, rotation modes, classic and shape tweens, paints and motion paths.
#include "tween.hpp"

#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace kinu::core {
namespace {

using fixtures::filled;
using fixtures::straight;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// Taking the type of the field itself lets each kind of ease convert to it at the call.
Ease ease_of(decltype(Ease::type) type) { return Ease{type}; }

TEST(Ease, EndsInputClampAndNamesOfEveryVariant) {
  struct Row {
    Ease ease;
    std::string name;
    double half;  // the value at t = 0.5
  };
  // The Classic rows fit 0.5 + s / 4 at the halfway point: 0.5 gives 0.625 and -1 gives 0.25. A
  // strength of 3 gives 0.75, the value for strength 1, so the curve limits it while the name
  // still shows +300. A half of -1 marks the one row without a halfway check.
  const Row rows[] = {
      {ease_of(Ease::Linear{}), "Linear", 0.5},
      {ease_of(Ease::Classic{0.5f}), "Classic +50", 0.625},
      {ease_of(Ease::Classic{-1.0f}), "Classic -100", 0.25},
      {ease_of(Ease::Classic{3.0f}), "Classic +300", 0.75},
      {ease_of(Ease::Classic{0.0f}), "Classic +0", 0.5},
      {ease_of(Ease::QuadIn{}), "Quad In", 0.25},
      {ease_of(Ease::QuadOut{}), "Quad Out", 0.75},
      {ease_of(Ease::QuadInOut{}), "Quad In/Out", 0.5},
      {ease_of(Ease::CubicIn{}), "Cubic In", 0.125},
      {ease_of(Ease::CubicOut{}), "Cubic Out", 0.875},
      {ease_of(Ease::CubicInOut{}), "Cubic In/Out", 0.5},
      {ease_of(Ease::SineInOut{}), "Sine In/Out", 0.5},
      {ease_of(Ease::Bezier{0.25f, 0.1f, 0.25f, 1.0f}), "Bezier(0.25,0.10,0.25,1.00)", -1},
      {ease_of(Ease::Bezier{0, 0, 1, 1}), "Bezier(0.00,0.00,1.00,1.00)", 0.5},
      {ease_of(Ease::Hold{}), "Hold", 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(display_name(row.ease), row.name);
    EXPECT_DOUBLE_EQ(eval(row.ease, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(eval(row.ease, 1.0), 1.0);
    // Times outside 0 to 1 are clamped to the nearer end. Values that are not finite give 0
    // instead, so positive infinity does not behave like 7, which gives 1.
    EXPECT_DOUBLE_EQ(eval(row.ease, -3.0), 0.0);
    EXPECT_DOUBLE_EQ(eval(row.ease, 7.0), 1.0);
    EXPECT_DOUBLE_EQ(eval(row.ease, nan), 0.0);
    EXPECT_DOUBLE_EQ(eval(row.ease, inf), 0.0);
    EXPECT_DOUBLE_EQ(eval(row.ease, -inf), 0.0);
    if (row.half >= 0) {
      EXPECT_NEAR(eval(row.ease, 0.5), row.half, 1e-9);
    }
  }
  // Hold keeps the start value until the very end and then jumps, as the table's check at t = 1
  // shows.
  EXPECT_DOUBLE_EQ(eval(ease_of(Ease::Hold{}), 0.999999), 0.0);
}

TEST(Ease, BezierSolvesForTimeAndMayOvershoot) {
  const Ease::Bezier bz{0.42f, 0.0f, 1.0f, 1.0f};
  const double y = eval(Ease{bz}, 0.5);
  // Find s with x(s) = 0.5 independently by bisection and compare y(s).
  const auto coord = [](double s, double p1, double p2) {
    // One coordinate of a cubic Bezier from 0 to 1. The term for the first end is multiplied by 0
    // and left out, and the one for the last end is s cubed.
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1;
  // 200 halvings are far more than a double's 53 bits can tell apart, so the interval has shrunk
  // as far as it can.
  for (int i = 0; i < 200; ++i) {
    // x(s) rises with s, so a value below 0.5 means the answer lies above mid and lo moves up;
    // otherwise hi moves down. 0.42f is widened, not written as 0.42, to match the float stored in
    // the curve.
    const double mid = (lo + hi) / 2;
    (coord(mid, static_cast<double>(0.42f), 1.0) < 0.5 ? lo : hi) = mid;
  }
  // The y coordinates of this curve's control points are 0 and 1, so the s found from x gives the
  // expected height.
  EXPECT_NEAR(y, coord(lo, 0.0, 1.0), 1e-8);
  for (double t : {0.1, 0.3, 0.77}) EXPECT_NEAR(eval(Ease{Ease::Bezier{0, 0, 1, 1}}, t), t, 1e-9);
  // A control point at height 2 lifts the curve past 1, and the result must not be clamped.
  EXPECT_GT(eval(Ease{Ease::Bezier{0.2f, 2.0f, 0.8f, 1.0f}}, 0.4), 1.0);
}

TEST(LerpXform, RotationModes) {
  struct Row {
    const char* name;
    double from;
    double to;
    RotateMode mode;
    double change;
  };
  // The raw difference from 350 to 10 is -340. Adding 360 gives the shorter way, 20, which is also
  // the clockwise way; counterclockwise keeps -340. One extra turn adds or takes 360: 380 and
  // -700. From 0 to 360 the angles are the same direction, so no turn is made. A difference of
  // exactly -180 is turned into +180, so half turns go one way.
  const Row rows[] = {
      {"none shorter way", 350, 10, {RotateMode::None{}}, 20},
      {"auto shorter way", 350, 10, {RotateMode::Auto{}}, 20},
      {"cw 0 turns", 350, 10, {RotateMode::Cw{0}}, 20},
      {"ccw 0 turns", 350, 10, {RotateMode::Ccw{0}}, -340},
      {"cw 1 turn", 350, 10, {RotateMode::Cw{1}}, 380},
      {"ccw 1 turn", 350, 10, {RotateMode::Ccw{1}}, -700},
      {"cw full circle snaps to none", 0, 360, {RotateMode::Cw{0}}, 0},
      {"ccw full circle snaps to none", 0, 360, {RotateMode::Ccw{0}}, 0},
      {"none exactly -180 becomes +180", 180, 0, {RotateMode::None{}}, 180},
      {"none exactly +180 stays", 0, 180, {RotateMode::None{}}, 180},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Xform a;
    a.rot = row.from;
    Xform b;
    b.rot = row.to;
    // The change is measured from the start angle because the result is not brought back below
    // 360: 350 + 20 stays 370.
    EXPECT_NEAR(lerp_xform(a, b, 1.0, row.mode).rot - row.from, row.change, 1e-9);
    EXPECT_NEAR(lerp_xform(a, b, 0.5, row.mode).rot - row.from, row.change / 2, 1e-9);
  }
  Xform a{0, 0, 1, 1, 0, 350, 0};
  Xform b{100, 50, 3, 2, 0, 10, 0};
  const Xform mid = lerp_xform(a, b, 0.5, {});
  EXPECT_EQ(mid.x, 50);
  EXPECT_EQ(mid.y, 25);
  EXPECT_EQ(mid.sx, 2);
  EXPECT_EQ(mid.sy, 1.5);
  // skx takes the shorter way too: from 350 to 10 it passes 360 halfway, where a plain average
  // would give 180.
  EXPECT_NEAR(mid.skx, 360, 1e-9);
}

// The link decides the pairing and the alpha goes into the fourth colour multiplier. Symbol 99
// does not need to exist, because the functions tested here get keyframes and no symbol table.
SharedElement instance_el(std::uint64_t id, std::uint64_t link, Xform xf, float alpha = 1.0f) {
  SymbolInstance inst;
  inst.id = ElementId{id};
  inst.link = link;
  inst.symbol = SymbolId{99};
  inst.xform = xf;
  inst.color.mul[3] = alpha;
  return std::make_shared<Element>(Element{inst});
}

SharedElement bitmap_el(std::uint64_t id, std::uint64_t link, Xform xf) {
  BitmapElement bmp;
  bmp.id = ElementId{id};
  bmp.link = link;
  bmp.xform = xf;
  return std::make_shared<Element>(Element{bmp});
}

SharedElement path_el(VectorPath p) { return std::make_shared<Element>(Element{std::move(p)}); }

Keyframe key_holding(ElementList elements) {
  Keyframe k;
  k.elements = std::move(elements);
  return k;
}

// Accepts an instance or a bitmap; for a path std::get throws, which fails the test.
const Xform& xform_of(const SharedElement& e) {
  if (const auto* i = std::get_if<SymbolInstance>(&e->type)) return i->xform;
  return std::get<BitmapElement>(e->type).xform;
}

TEST(ClassicTween, EndsMidpointAndSharing) {
  // The path has no counterpart in the end key, so it must appear in each result unchanged.
  const auto path = path_el(filled({straight({{0, 0}, {1, 0}, {1, 1}}, true)}));
  const Keyframe a = key_holding({instance_el(1, 5, {0, 0, 1, 1, 0, 0, 0}, 0.0f), path});
  const Keyframe b = key_holding({instance_el(2, 5, {100, 40, 3, 1, 90, 0, 0}, 1.0f)});
  const Tween tween{};
  struct Row {
    double fraction;
    double x;
    double rot;
    float alpha;
  };
  // The default tween runs evenly, so halfway gives half of each change: 50 of 100, 45 of 90
  // degrees and alpha 0.5. The last row still has the start element's id although its values are
  // those of the end.
  for (const Row row : {Row{0.0, 0, 0, 0.0f}, Row{0.5, 50, 45, 0.5f}, Row{1.0, 100, 90, 1.0f}}) {
    SCOPED_TRACE(row.fraction);
    const KeyContent c = tween_span(a, b, tween, row.fraction);
    ASSERT_EQ(c.elements.size(), 2u);
    EXPECT_TRUE(c.warnings.empty());
    EXPECT_NEAR(xform_of(c.elements[0]).x, row.x, 1e-9);
    EXPECT_NEAR(xform_of(c.elements[0]).rot, row.rot, 1e-9);
    const auto& inst = std::get<SymbolInstance>(c.elements[0]->type);
    EXPECT_FLOAT_EQ(inst.color.mul[3], row.alpha);
    EXPECT_EQ(inst.id, ElementId{1});  // the start element's identity
    EXPECT_EQ(c.elements[1], path);    // untweened elements stay shared
  }
  // At fraction 0 nothing is blended, so the start key's own element is handed out and not a copy.
  EXPECT_EQ(tween_span(a, b, tween, 0.0).elements[0], a.elements[0]);
}

TEST(ClassicTween, Pairing) {
  const Xform at0{};
  // Different links with two instances in each key: no partner.
  const Keyframe two_a = key_holding({instance_el(1, 1, at0), instance_el(2, 2, at0)});
  const Keyframe two_b = key_holding({instance_el(3, 3, at0), instance_el(4, 4, at0)});
  // The element's own key is passed along too, since whether it is the sole instance there affects
  // the pairing.
  EXPECT_EQ(find_tween_partner(*two_a.elements[0], two_a, two_b), nullptr);
  // One each: paired whatever the link.
  const Keyframe one_a = key_holding({instance_el(1, 1, at0)});
  const Keyframe one_b = key_holding({instance_el(3, 3, at0)});
  EXPECT_EQ(find_tween_partner(*one_a.elements[0], one_a, one_b), one_b.elements[0].get());
  // Linked across keys even among several.
  const Keyframe linked_b = key_holding({instance_el(3, 9, at0), instance_el(4, 2, at0)});
  // Both have link 2, which wins over position and id. The result points into linked_b, so that
  // key must outlive it.
  EXPECT_EQ(find_tween_partner(*two_a.elements[1], two_a, linked_b), linked_b.elements[1].get());
  // A bitmap never pairs with an instance.
  const Keyframe bmp_a = key_holding({bitmap_el(5, 1, at0)});
  EXPECT_EQ(find_tween_partner(*bmp_a.elements[0], bmp_a, one_b), nullptr);
}

VectorPath square(double side, bool clockwise) {
  // Both orders start at the same corner and swap the second and fourth points, which reverses the
  // winding. With y down, the first order runs clockwise.
  auto c = clockwise ? straight({{0, 0}, {side, 0}, {side, side}, {0, side}}, true)
                     : straight({{0, 0}, {0, side}, {side, side}, {side, 0}}, true);
  VectorPath p = filled({c});
  // Pen samples are attached so that the morph test can see them being dropped from the result.
  p.samples = std::make_shared<PenSamples>(PenSamples{PenSample{}});
  return p;
}

TEST(ShapeMorph, ResampleCountsAlignmentAndNodeIds) {
  const VectorPath sq = square(10, true);
  const VectorPath tri = filled({straight({{0, 0}, {10, 0}, {5, 10}}, true)});
  const auto morph = shape_morph(sq, tri, 0.5);
  ASSERT_TRUE(morph);
  // Four nodes against three cannot be matched one to one, so both outlines are resampled to 16
  // points, with ids counted anew from 0.
  ASSERT_EQ(morph->contours[0].nodes.size(), 16u);
  EXPECT_EQ(morph->samples, nullptr);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(morph->contours[0].nodes[i].id, i);

  VectorPath many = filled({straight({{0, 0}, {1, 0}}, false)});
  many.contours[0].nodes.clear();
  // Replaces the two nodes with 200 in a row. Against three nodes this is resampled to 512 points.
  for (std::uint32_t i = 0; i < 200; ++i)
    many.contours[0].nodes.push_back(PathNode{i, {double(i), 0}, {}, {}, 1});
  const VectorPath three = filled({straight({{0, 0}, {50, 5}, {100, 0}})});
  const auto big = shape_morph(many, three, 0.5);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->contours[0].nodes.size(), 512u);

  // Same node count but opposite windings: nodes interpolate directly (no resampling) …
  const auto direct = shape_morph(square(10, true), square(20, false), 1.0);
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->contours[0].nodes.size(), 4u);
  // … while a resampled morph is reversed first, so at t = 0.5 the area does not collapse.
  const VectorPath tri_ccw = filled({straight({{0, 0}, {5, 10}, {10, 0}}, true)});
  const auto aligned = shape_morph(sq, tri_ccw, 0.5);
  ASSERT_TRUE(aligned);
  double area = 0;
  const auto& n = aligned->contours[0].nodes;
  // Adding up the cross products of neighbouring points gives twice the signed area. The remainder
  // joins the last point to the first, and the sign depends on the winding, so the check below
  // takes the absolute value.
  for (std::size_t i = 0; i < n.size(); ++i) area += cross(n[i].p, n[(i + 1) % n.size()].p);
  // The square has an area of 100 and the triangle 50, so a sound blend of the two stays above the
  // smaller one.
  EXPECT_GT(std::abs(area / 2), 50.0);
}

TEST(ShapeMorph, RefusalsAndFills) {
  VectorPath a = square(10, true);
  a.id = ElementId{4};
  // Each variant is a copy of a with a single difference, so its refusal has one cause and names
  // the same shape, E4.
  VectorPath two = a;
  two.contours.push_back(two.contours[0]);
  EXPECT_EQ(
      shape_morph(a, two, 0.5).error(),
      "Shape tween skipped for shape E4: 1 contour(s) vs 2 contour(s). Shapes with holes or multiple parts must "
      "match part-for-part.");
  VectorPath open = a;
  open.contours[0].closed = false;
  EXPECT_EQ(
      shape_morph(a, open, 0.5).error(),
      "Shape tween skipped for shape E4: contour 1 is open at one end and closed at the other.");
  VectorPath empty = a;
  // The contour is still closed and still counted, so the earlier checks pass and the resampling
  // is what fails.
  empty.contours[0].nodes.clear();
  EXPECT_EQ(shape_morph(a, empty, 0.5).error(),
            "Shape tween skipped for shape E4: contour 1 could not be resampled.");

  // With a fill at just one end there is nothing to blend, so it appears or vanishes at once, at
  // exactly 0.5.
  VectorPath bare = square(10, true);
  bare.fill.reset();
  EXPECT_TRUE(shape_morph(a, bare, 0.49)->fill.has_value());
  EXPECT_FALSE(shape_morph(a, bare, 0.5)->fill.has_value());
  EXPECT_FALSE(shape_morph(bare, a, 0.49)->fill.has_value());
  EXPECT_TRUE(shape_morph(bare, a, 0.5)->fill.has_value());
}

TEST(ShapeTween, CountMismatchWarnsExceptAtTheKey) {
  const Keyframe a = key_holding({path_el(square(10, true)), path_el(square(5, true))});
  const Keyframe b = key_holding({path_el(square(20, true))});
  const Tween shape{TweenKind::Shape, {}, {}};
  // At fraction 0 the start key is shown as it is, so the mismatch does not matter yet.
  EXPECT_TRUE(tween_span(a, b, shape, 0.0).warnings.empty());
  const KeyContent c = tween_span(a, b, shape, 0.5);
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_EQ(
      c.warnings[0],
      "Shape tween skipped: start keyframe has 2 shape(s), end keyframe has 1. Shape tweens need the same number "
      "of shapes.");
  // When the counts differ the start shapes are shown unchanged, not a partial morph.
  EXPECT_EQ(c.elements, a.elements);
  const Keyframe one = key_holding({path_el(square(10, true))});
  const KeyContent half = tween_span(one, b, shape, 0.5);
  EXPECT_TRUE(half.warnings.empty());
  // Node 2 is the corner opposite the origin: (10, 10) and (20, 20) meet at (15, 15).
  EXPECT_EQ(std::get<VectorPath>(half.elements[0]->type).contours[0].nodes[2].p, (Pt{15, 15}));
  EXPECT_EQ(
      std::get<VectorPath>(tween_span(one, b, shape, 1.0).elements[0]->type).contours[0].nodes[2].p,
      (Pt{20, 20}));
}

TEST(LerpPaint, SolidsGradientsAndNibs) {
  const Paint red{Paint::Solid{{255, 0, 0, 255}}};
  const Paint blue{Paint::Solid{{0, 0, 255, 255}}};
  // 255 × 0.5 = 127.5 is rounded up to 128 in both red and blue.
  EXPECT_EQ(std::get<Paint::Solid>(lerp_paint(red, blue, 0.5).kind).color,
            (Rgba8{128, 0, 128, 255}));
  Paint::Linear lin{{0, 0}, {10, 0}, {{0.0f, {0, 0, 0, 255}}, {1.0f, {255, 255, 255, 255}}}};
  Paint::Radial rad{{0, 0}, 5, lin.stops, std::nullopt};
  // A linear and a radial gradient have no common form, so the paint switches at 0.5. Two radials
  // do blend: radius 5 and 15 give 10.
  EXPECT_EQ(lerp_paint(Paint{lin}, Paint{rad}, 0.49), Paint{lin});
  EXPECT_EQ(lerp_paint(Paint{lin}, Paint{rad}, 0.5), Paint{rad});
  Paint::Radial rad2 = rad;
  rad2.radius = 15;
  const auto mid = std::get<Paint::Radial>(lerp_paint(Paint{rad}, Paint{rad2}, 0.5).kind);
  EXPECT_DOUBLE_EQ(mid.radius, 10);
  EXPECT_FALSE(mid.shape.has_value());

  // Stroke nibs: two unit nibs stretched along different axes blend to a unit-determinant nib.
  VectorPath a = square(10, true);
  a.stroke = fixtures::stroke_of(2);
  VectorPath b = a;
  // Both nibs have determinant 2 × 0.5 = 1. Their average is 1.25 on each axis, with determinant
  // 1.5625, and its square root, 1.25, moves into the width: 2 × 1.25 = 2.5.
  a.stroke->nib = Nib{2, 0, 0.5};
  b.stroke->nib = Nib{0.5, 0, 2};
  const auto m = shape_morph(a, b, 0.5);
  ASSERT_TRUE(m);
  // The blend is 1.25·identity: the nib comes out as the identity (absent), the width × 1.25.
  EXPECT_FALSE(m->stroke->nib.has_value());
  EXPECT_NEAR(m->stroke->width, 2.5, 1e-12);
}

TEST(MotionPath, PointsAndDegenerateContours) {
  // A single point, or points that all coincide, have no length to travel, so no path is returned.
  EXPECT_FALSE(motion_path_points(straight({{5, 5}})));
  EXPECT_FALSE(motion_path_points(straight({{5, 5}, {5, 5}, {5, 5}})));
  const auto line = motion_path_points(straight({{0, 0}, {100, 0}}));
  ASSERT_TRUE(line);
  EXPECT_EQ(motion_path_point(*line, 0.25), (Pt{25, 0}));
  // Fractions outside 0 to 1 stop at the ends of the path.
  EXPECT_EQ(motion_path_point(*line, -1), (Pt{0, 0}));
  EXPECT_EQ(motion_path_point(*line, 2), (Pt{100, 0}));
  const auto loop = motion_path_points(straight({{0, 0}, {10, 0}, {10, 10}}, true));
  ASSERT_TRUE(loop);
  // The closing edge counts as part of the path, so its end is the start point again. The edge
  // lengths are rounded sums, hence the tolerance.
  EXPECT_NEAR(motion_path_point(*loop, 1.0).x, 0, 1e-9);
  EXPECT_NEAR(motion_path_point(*loop, 1.0).y, 0, 1e-9);
}

TEST(MotionPath, PlacementOffsetsAndOrient) {
  const auto line = *motion_path_points(straight({{0, 0}, {100, 0}}));
  Xform out;
  // The start sits 10 above the path's start and the end lies on the path's end. Halfway, half of
  // that offset is left and is added to the path point: (50, 0) + (0, -5).
  motion_path_place(out, Xform{0, -10}, Xform{100, 0}, line, false, 0.5);
  EXPECT_NEAR(out.x, 50, 1e-9);
  EXPECT_NEAR(out.y, -5, 1e-9);
  EXPECT_EQ(out.rot, 0);

  // An L-shaped path turning a quarter to the right (y down: +90 degrees).
  const auto corner = *motion_path_points(straight({{0, 0}, {100, 0}, {100, 100}}));
  struct Row {
    bool orient;
    double base_rot;
    double expect;
  };
  // Orienting adds the path's turn to the rotation already there, 30 + 90 = 120, and does not
  // replace it.
  for (const Row row : {Row{false, 30, 30}, Row{true, 0, 90}, Row{true, 30, 120}}) {
    SCOPED_TRACE(row.orient);
    Xform placed;
    placed.rot = row.base_rot;
    motion_path_place(placed, Xform{}, Xform{100, 100}, corner, row.orient, 1.0);
    EXPECT_NEAR(placed.x, 100, 1e-9);
    EXPECT_NEAR(placed.y, 100, 1e-9);
    EXPECT_NEAR(placed.rot, row.expect, 1e-6);
  }
  // The tween through a motion path, and a degenerate one that warns.
  Keyframe a = key_holding({instance_el(1, 1, {})});
  a.motion = std::make_shared<MotionPath>(MotionPath{straight({{0, 0}, {0, 100}}), false});
  const Keyframe b = key_holding({instance_el(2, 1, {50, 0})});
  // The path point halfway is (0, 50), and half the final offset, (25, -50), brings it to (25, 0).
  const KeyContent on_path = tween_span(a, b, Tween{}, 0.5);
  EXPECT_NEAR(xform_of(on_path.elements[0]).x, 25, 1e-9);  // offset (0,0) → (50,-100), halfway
  EXPECT_NEAR(xform_of(on_path.elements[0]).y, 0, 1e-9);
  // One point is no usable path, so the instance moves straight from 0 to 50 and reaches 25, with
  // a warning.
  a.motion = std::make_shared<MotionPath>(MotionPath{straight({{3, 3}}), true});
  const KeyContent ignored = tween_span(a, b, Tween{}, 0.5);
  ASSERT_EQ(ignored.warnings.size(), 1u);
  EXPECT_EQ(ignored.warnings[0], "The motion path is too short or degenerate and was ignored.");
  EXPECT_NEAR(xform_of(ignored.elements[0]).x, 25, 1e-9);
}

TEST(MotionPath, Sections) {
  const auto poly = *motion_path_points(straight({{0, 0}, {50, 0}, {100, 0}}));
  // Fractions are of the length, here 100, so the cuts fall at 25 and 75, and the node at 50
  // between them is kept.
  const Contour mid = motion_path_section(poly, 0.25, 0.75);
  ASSERT_EQ(mid.nodes.size(), 3u);
  EXPECT_EQ(mid.nodes[0].p, (Pt{25, 0}));
  EXPECT_EQ(mid.nodes[1].p, (Pt{50, 0}));
  EXPECT_EQ(mid.nodes[2].p, (Pt{75, 0}));
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(mid.nodes[i].id, i);
  // No original node lies between 60 and 90, so just the two cut points remain. Ids count from 0
  // in the new contour.
  const Contour late = motion_path_section(poly, 0.6, 0.9);
  ASSERT_EQ(late.nodes.size(), 2u);
  EXPECT_EQ(late.nodes[0].p, (Pt{60, 0}));
  EXPECT_EQ(late.nodes[1].p, (Pt{90, 0}));
  EXPECT_EQ(late.nodes[1].id, 1u);
  EXPECT_FALSE(late.closed);
}

}  // namespace
}  // namespace kinu::core
