// What the canvas draws over the stage picture, in its fixed order: the Classic rotation readout,
// the edited symbol's origin, the current tween's motion path, the camera frame, the selection's
// marks and the first note of the last stage render. The overlays are built as a list of plain
// shapes in screen points (so their geometry is checked without a window) and then painted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "canvas/selection_dots.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "gestures/selection_frame.hpp"
#include "gestures/transform_matrix.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/color.hpp"
#include "ui/geometry.hpp"

namespace kinu::ui {
class Painter;
}

namespace kinu::app::canvas {

// A straight rrggbbaa colour in the painter's premultiplied form: each channel round(c · a / 255).
ui::Color overlay_colour(std::uint32_t rrggbbaa);

// The shapes, in screen points.
namespace overlay {
struct Segment {
  ui::Vec2 a, b;
  float width = 1;
  ui::Color colour;
};
struct Ring {
  ui::Vec2 centre;
  float radius = 0, width = 1;
  ui::Color colour;
};
struct Disc {
  ui::Vec2 centre;
  float radius = 0;
  ui::Color colour;
};
// A filled square or rectangle, or its outline (centred on the edge, or lying outside it).
struct Box {
  ui::ScreenRect rect;
  ui::Color fill;
  float outline_width = 0;  // 0: no outline
  ui::Color outline{};
  bool outline_outside = false;
};
// A one-line text; with `backing` a rounded rectangle first, `pad` points around the laid-out text
// (4 left and right, 2 above and below).
struct Text {
  ui::Vec2 at;
  bool anchor_left_bottom = false;  // else left-top
  std::string text;
  float size = 12;
  ui::Color colour;
  std::optional<ui::Color> backing;
};
// Axis-aligned coloured quads added as one mesh, in order.
struct Quads {
  struct Quad {
    ui::ScreenRect rect;
    ui::Color colour;
  };
  std::vector<Quad> quads;
};
}  // namespace overlay
using OverlayShape = std::variant<overlay::Segment, overlay::Ring, overlay::Disc, overlay::Box,
                                  overlay::Text, overlay::Quads>;
using OverlayList = std::vector<OverlayShape>;

// The marks the selection overlays share. `ppp`: the toolkit's pixels per point.
void classic_cross_mark(OverlayList& out, ui::Vec2 at, bool small, float ppp);
void classic_pivot_mark(OverlayList& out, ui::Vec2 at);
// The local rectangle's corners through the matrix and the view, joined by four 1-point segments.
void box_outline(OverlayList& out, const doc::DocView& view, ui::Vec2 origin,
                 const core::Rect& rect, const core::Affine& m, ui::Color colour);
// The four screen corners pushed outward by `e`, each edge staying parallel; unchanged for a quad
// of area below 1.
std::array<ui::Vec2, 4> offset_quad(const std::array<ui::Vec2, 4>& corners, float e);

// The rotation readout's text in the Classic workspace during a Rotate drag without Alt; none
// otherwise. `snap`: the Classic rotation snap when on.
std::optional<std::string> rotation_readout_text(const tools::gesture::Transform& t,
                                                 std::optional<gestures::RotateSnap> snap);

// Everything one frame's overlays read.
struct OverlayInput {
  const doc::DocSession& session;
  const tools::ToolState& tools;
  const prefs::Prefs& prefs;
  bool classic = false;
  doc::DocView view;    // the view the frame draws with
  ui::ScreenRect area;  // the stage area: its top-left corner is the origin of every mapping
  float ppp = 1;
  std::span<const std::string> render_notes;  // of the last stage render
  const std::optional<gestures::KeptFrame>& kept_frame;
  const std::optional<gestures::StoredPivot>& stored_pivot;
  // The selection's cached dot pattern, looked up and replaced here; none: not cached.
  std::optional<SelectionDots>* dot_cache = nullptr;
};

// The overlays of one frame in drawing order: those under the tools' previews of the gesture in
// progress (canvas/tool_previews.hpp), then those over them.
OverlayList canvas_overlays(const OverlayInput& in);
OverlayList canvas_overlays_over_previews(const OverlayInput& in);
// Adds the shapes to the painter in order.
void paint_overlays(const ui::Painter& painter, const OverlayList& shapes);

}  // namespace kinu::app::canvas
