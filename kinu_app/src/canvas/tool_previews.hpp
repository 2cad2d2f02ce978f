// What the canvas draws over the stage while a tool gesture runs: the marquee, the eraser's swept
// area or the objects it will delete, the Pen path with its rubber band, nodes, handles and hint,
// and the size ring of the freehand tools. Derived afresh every frame; nothing is kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/cursors.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/geometry.hpp"
#include "ui/input.hpp"

namespace kinu::ui {
class Painter;
}

namespace kinu::app::canvas {

// The flattening tolerance of preview curves, screen points.
inline constexpr double preview_flatten_pt = 0.3;

// What one frame's previews read.
struct PreviewInputs {
  const doc::DocSession& session;
  const tools::ToolState& tools;
  const prefs::Prefs& prefs;
  const doc::DocView& view;
  ui::ScreenRect area;  // the stage area; its top-left corner is the mapping's origin
  bool hovered = false;
  std::optional<ui::Vec2> pointer;
  ui::Modifiers keys;
  // Whether the window shows a custom cursor (the one handed over last), and the canvas's cursor
  // request of this frame: a custom cursor shown for a Ring request is itself the ring of the
  // brush's size, so no overlay ring is drawn then.
  bool custom_cursor_shown = false;
  std::optional<CursorKind> canvas_cursor;
};

// The marquee, the eraser stroke, the whole-object hits, the pen path and the size ring, in that
// order, so that later ones lie on top.
void paint_tool_previews(const ui::Painter& painter, const PreviewInputs& in);

// "Pen: 1 point · …" for one node, else "Pen: {n} points · …".
std::string pen_hint_text(std::size_t nodes);

// The rubber band from the pen path's last node to the pointer's stage point as stage points
// (the first is the last node), or to the first node when closing it: none without a node.
struct RubberBand {
  std::vector<core::Pt> points;
  bool closing = false;  // ends on the first node, which gets the closing ring
};
std::optional<RubberBand> pen_rubber_band(const tools::PenPathDraft& path, core::Pt pointer,
                                          bool shift, double zoom);

// The stage size of the ring the freehand tool shows under the pointer; none for other tools,
// while Space is held, while Ctrl (or Command) without Alt makes the tool the Selection, or while
// the custom cursor shown is the ring.
std::optional<double> brush_ring_size(const PreviewInputs& in);

}  // namespace kinu::app::canvas
