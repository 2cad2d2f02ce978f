// The canvas panel's geometry and texts that need no toolkit: where the rulers, the stage area
// and the Classic rails go, the ruler steps and ticks, the Classic rails' content box, and the
// held-frame hint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/stage_view.hpp"
#include "model.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::canvas {

inline constexpr float ruler_inset_pt = 18.0f;
// The rulers show only on a canvas wider and taller than this.
inline constexpr float rulers_min_canvas_pt = 72.0f;
inline constexpr float classic_rail_pt = 8.0f;
// A ruler that would need more ticks than this gets none.
inline constexpr long long ruler_ticks_max = 4000;
// The major step never exceeds this many stage units.
inline constexpr double ruler_step_max = 1e9;
// On screen, a major step is at least this long.
inline constexpr double ruler_major_min_pt = 60.0;
// The Classic rails let the stage scroll this far past each edge, stage units.
inline constexpr double classic_rail_reach = 733.0;
// The first fit runs once the stage area is wider than this.
inline constexpr float first_fit_min_width = 50.0f;
inline constexpr float first_fit_room = 64.0f;
inline constexpr float symbol_fit_margin = 48.0f;

struct CanvasLayout {
  ui::ScreenRect canvas;     // R: the whole area of the panel
  float inset = 0;           // 0, or ruler_inset_pt
  float rail = 0;            // the Classic rails' width, 0 in Modern
  ui::ScreenRect stage;      // A: the origin of every mapping
  ui::ScreenRect ruler_top;  // meaningful while inset > 0
  ui::ScreenRect ruler_left;
};
CanvasLayout canvas_layout(ui::ScreenRect canvas, bool rulers_on, bool classic);

// The first of 1, 2, 5, 10, 20, 50 … stage units at least 60 points long at `scale` points per
// unit, with the number of minor intervals it is divided into (10, 4 or 5).
struct RulerStep {
  double step = 1;
  int minor = 10;
};
RulerStep ruler_step(double scale);

struct RulerTick {
  float at = 0;                     // screen coordinate along the ruler
  float length = 0;                 // fraction of the ruler's thickness
  std::optional<long long> number;  // at major ticks, the stage position
};
// The ticks over the screen span [lo, hi] of a ruler whose stage coordinate s lies at
// scale · s + offset; none when that would be more than ruler_ticks_max. A scale that is not
// finite or not above 1e-9 counts as 1.
std::vector<RulerTick> ruler_ticks(double scale, double offset, double lo, double hi);

// Whether the full view matrix keeps the axes (no turn, skew or mirror), so rulers can show ticks.
bool axis_aligned(const core::Affine& m);

// One Classic rail: its content length, its viewport and the offset of the viewport in it.
struct RailSpan {
  float content = 0;
  float viewport = 0;
  float offset = 0;
};
struct RailSpans {
  RailSpan across;
  RailSpan down;
};
// The stage (or, editing a symbol without the stage behind it, a box of the stage's size about
// the origin) grown by classic_rail_reach, mapped by the view matrix, against the stage area.
RailSpans classic_rail_spans(const doc::DocView& view, ui::Vec2 area_size, double stage_w,
                             double stage_h, bool around_origin);

// The held-frame hint of the active layer at `frame`; none on a keyframe, during playback, without
// a layer, on an audio or folder layer, or where no keyframe holds.
std::optional<std::string> held_frame_hint_text(const core::Layer* layer, std::uint32_t frame,
                                                bool playing, bool auto_keyframe);

// The notice shown while the rulers are on but the canvas is too small, and its hover text.
inline constexpr const char* rulers_need_room_text =
    "Rulers hidden: the stage area is too small for them";
std::string rulers_need_room_hover();
inline constexpr const char* rotated_rulers_text =
    "Rotated view: the rulers show positions when the rotation is 0\u00b0";

}  // namespace kinu::app::canvas
