// The basic shapes of "draw.shape": the figure a command carries and the path built from it.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace kinu::core {

// The figure of "draw.shape", in stage units and degrees.
struct ShapeKind {
  struct Rectangle {
    Rect rect;
    bool operator==(const Rectangle&) const = default;
  };
  struct Ellipse {
    Rect rect;  // the bounding box
    bool operator==(const Ellipse&) const = default;
  };
  struct Line {
    Pt from;
    Pt to;
    bool operator==(const Line&) const = default;
  };
  struct Polygon {
    Pt center;
    double radius = 0.0;
    std::uint32_t sides = 0;
    double rotation = 0.0;
    std::optional<double> star_ratio;  // present: a star whose inner points lie at radius × ratio
    bool operator==(const Polygon&) const = default;
  };
  std::variant<Rectangle, Ellipse, Line, Polygon> shape;
  bool operator==(const ShapeKind&) const = default;
};

// One contour of the figure with the paints; the geometry is checked before the paints, and a
// refusal names what is wrong in lower case ("line must have a non-zero length").
std::expected<VectorPath, CoreError> build_shape_path(ElementId id, const ShapeKind& shape,
                                                      const std::optional<StrokeStyle>& stroke,
                                                      const std::optional<Paint>& fill);

}  // namespace kinu::core
