// The buttons and markers of the timelines: the Classic timeline's header buttons, layer
// header and layer-row markers, and the three marker columns of a Modern layer row.
// Strokes keep their width in points.
#pragma once

#include <cstdint>
#include <vector>

#include "icons/icon_box.hpp"

namespace kinu::app::icons {

enum class TimelineIcon : std::uint8_t {
  NewLayer,
  NewFolder,
  DeleteLayer,
  AddCamera,
  PrevKeyframe,
  NextKeyframe,
  InsertKeyframe,
  InsertBlankKeyframe,
  InsertFrame,
  OnionSkin,
  CreateTween,
  LoopPlayback,
  StepBack,
  StepForward,
  Play,
  Stop,
  CenterFrame,
  LayerView,
  Highlight,
  Outline,
  Eye,
  Slash,
  Lock,
};
inline constexpr std::uint8_t timeline_icon_count = 23;

enum class TimelineGlyph : std::uint8_t { Eye, Hidden, Locked, Unlocked, OutlineOff, OutlineOn };
inline constexpr std::uint8_t timeline_glyph_count = 6;

// Strokes 1.5 points (2.0 for the keyframe and tween arrows, 1.7 for the padlock shackle).
void paint_timeline_icon(const ui::Painter& painter, ui::ScreenRect rect, TimelineIcon kind,
                         ui::Color colour);
// Strokes 1.3 points for the eye and the shackle, 1.0 for the dash and the square; Hidden
// and Unlocked in the colour weakened by 0.5.
void paint_timeline_glyph(const ui::Painter& painter, ui::ScreenRect rect, TimelineGlyph kind,
                          ui::Color colour);

// The sampled outlines, in screen points: the Classic eye (32 points, pointed ends at
// (0.06, 0.5) and (0.94, 0.5)), the Modern eye (34 points) and the Modern shackle (13 points,
// open, from (0.35, 0.48) over (0.5, 0.28) to (0.65, 0.48)).
std::vector<ui::Vec2> eye_outline_points(ui::ScreenRect rect);
std::vector<ui::Vec2> glyph_eye_points(ui::ScreenRect rect);
std::vector<ui::Vec2> shackle_points(ui::ScreenRect rect);

}  // namespace kinu::app::icons
