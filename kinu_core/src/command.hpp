// Edit records the model shares with the command layer: brush payloads, shapes and the small
// command enumerations, the outcome of an edit, the drawing-key lookup, the
// element transform and the re-timing refusal.
#pragma once

#include "model.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kinu::core {

// The vector brush and pencil settings of "draw.brush_stroke", also kept in the preferences.
struct BrushSettings {
  double size = 0.0;  // stroke width in stage units; required in a command
  Rgba8 color{0, 0, 0, 255};
  float smoothing = 0.3f;
  float min_width = 0.15f;  // width factor at zero pressure
  float pressure_gamma = 1.0f;
  bool use_pressure = true;
  float taper_start = 0.0f;
  float taper_end = 0.0f;
  double fit_tolerance = 0.6;  // stage units
  bool as_fill = false;        // the stroke becomes a filled outline shape
  bool merge = false;          // merged into the frame's shapes instead of added on top
  bool operator==(const BrushSettings&) const = default;
};

// The raster brush of "raster.stroke", also kept in the preferences.
struct RasterBrush {
  double size = 0.0;  // dab diameter in pixels; required in a command
  float hardness = 0.8f;
  float flow = 1.0f;
  float opacity = 1.0f;
  Rgba8 color{0, 0, 0, 255};
  bool erase = false;
  bool pressure_size = true;
  bool pressure_flow = false;
  float spacing = 0.12f;  // fraction of the diameter
  bool operator==(const RasterBrush&) const = default;
};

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

// The small enumerations that commands carry.
enum class AlignOp : std::uint8_t {
  Left,
  HorizontalCenter,
  Right,
  Top,
  VerticalCenter,
  Bottom,
  DistributeLeft,
  DistributeHorizontalCenter,
  DistributeRight,
  DistributeTop,
  DistributeVerticalCenter,
  DistributeBottom,
  MatchWidth,
  MatchHeight,
  MatchSize,
  SpaceHorizontally,
  SpaceVertically,
};
enum class EraseMode : std::uint8_t { Normal, Fills, Lines };
enum class SampleScope : std::uint8_t { Layer, VisibleLayers };
enum class Registration : std::uint8_t { Center, TopLeft };
enum class CameraRepairHow : std::uint8_t { HoldBefore, WholeStage };
enum class ArrangeOp : std::uint8_t { Front, Back, Forward, Backward };

// What a successful edit reports.
struct ApplyOutcome {
  std::vector<AnyId> created;  // in creation order
  std::optional<std::string> message;
  std::vector<std::string> diagnostics;
  bool operator==(const ApplyOutcome&) const = default;
};

// The keyframe in force at `frame` on a layer, made private for editing, after the checks a
// drawing edit needs: the layer exists, is unlocked, is of the right kind (a paint layer for
// raster pixels, a drawing layer otherwise) and has that frame.
std::expected<Keyframe*, CoreError> drawing_key_mut(Document& doc, TimelineRef tl, LayerId layer, std::uint32_t frame,
                                                    bool raster);

// The element transform whose matrix is `affine` applied after the element's own, with the
// same pivot; all skew ends up in `skx`.
Xform transform_xform(const Xform& xform, Pt pivot, const Affine& affine);

// The refusal of a re-timing that would move a position past the last frame a timeline holds;
// frames are counted from 1.
std::string span_limit_refusal(Fps new_rate, std::string_view layer_name, std::string_view timeline_label,
                               std::string_view subject, std::uint64_t from, std::uint64_t to);

}  // namespace kinu::core
