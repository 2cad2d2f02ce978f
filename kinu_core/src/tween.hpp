// Tweens between keys: easing curves, classic tweens of instances and bitmaps, shape morphs with
// paint interpolation, and the motion paths that classic tweens follow. Nothing here changes a
// document: tweened elements are new records, every other element stays shared.
#pragma once

#include "model.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kinu::core {

// Easing

// The eased fraction of progress t; t is clamped to [0, 1] and a non-finite t counts as 0.
double eval(const Ease& ease, double t);
// The short text the properties panel shows ("Quad In", "Classic +50",
// "Bezier(0.25,0.10,0.25,1.00)").
std::string display_name(const Ease& ease);

// Motion paths

// The contour flattened and measured by arc length: at least two points, total length above 1e-9.
struct MotionPolyline {
  std::vector<Pt> points;
  std::vector<double> lengths;  // cumulative arc length at each point, the first 0
};

std::optional<MotionPolyline> motion_path_points(const Contour& contour);
// The point at a fraction (clamped to [0, 1]) of the total length.
Pt motion_path_point(const MotionPolyline& polyline, double fraction);
// Moves the tweened transform `out` onto the path at eased fraction t, keeping the start and end
// offsets from the path interpolated; with `orient` it also turns with the path's direction.
void motion_path_place(Xform& out, const Xform& start, const Xform& end,
                       const MotionPolyline& polyline, bool orient, double t);
// The piece between two fractions as an open contour of straight segments, ids from 0.
Contour motion_path_section(const MotionPolyline& polyline, double from, double to);

// Tweens

// What a key shows at a frame, in the start key's order, with the problems met.
struct KeyContent {
  ElementList elements;
  std::vector<std::string> warnings;
};

// The start key's content at `fraction` (0 … 1) of the way to the end key.
KeyContent tween_span(const Keyframe& start, const Keyframe& end, const Tween& tween,
                      double fraction);
// The element of the end key an instance or bitmap tweens toward; null for other elements.
const Element* find_tween_partner(const Element& element, const Keyframe& start,
                                  const Keyframe& end);

Xform lerp_xform(const Xform& a, const Xform& b, double t, const RotateMode& rotate);
SymbolInstance lerp_instance(const SymbolInstance& a, const SymbolInstance& b, double t,
                             const RotateMode& rotate);
BitmapElement lerp_bitmap(const BitmapElement& a, const BitmapElement& b, double t,
                          const RotateMode& rotate);

// The morph of a toward b at t, or the sentence that says why the pair cannot morph.
std::expected<VectorPath, std::string> shape_morph(const VectorPath& a, const VectorPath& b,
                                                   double t);

struct ContourSample {
  double x = 0.0;
  double y = 0.0;
  float w = 1.0f;
  bool operator==(const ContourSample&) const = default;
};
// n samples evenly spaced by arc length (a closed contour's start not repeated); empty for a
// contour without nodes.
std::vector<ContourSample> resample_contour(const Contour& contour, std::size_t n);

Paint lerp_paint(const Paint& a, const Paint& b, double t);

}  // namespace kinu::core
