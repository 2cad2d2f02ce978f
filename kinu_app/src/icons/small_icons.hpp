// The glyphs of library item kinds and folders, and the sampled arcs from which panels
// build curved glyphs of their own (sound waves, loop and reset arrows).
#pragma once

#include <cstdint>
#include <vector>

#include "icons/icon_box.hpp"

namespace kinu::app::icons {

// A folder shown open is FolderClosed plus 1.
enum class SmallIcon : std::uint8_t {
  SymbolItem,
  MovieClipItem,
  BitmapItem,
  SoundItem,
  FolderClosed,
  FolderOpen
};

// Strokes 1.4 points at every size; FolderOpen's back is the colour weakened by 0.55.
void paint_small_icon(const ui::Painter& painter, ui::ScreenRect rect, SmallIcon kind,
                      ui::Color colour);

// Each list holds one screen point per index from `first` to `last`, both included (empty
// when last < first), on a circle about the box centre (0.5, 0.5):
// angle 12.5·i − 50°, radius r in box units (SoundItem's waves ask for 0 … 8).
std::vector<ui::Vec2> sound_wave_arc_points(ui::ScreenRect rect, float r, int first, int last);
// angle 12.5·i + 30°, radius 0.30 (the transport bar's loop ring asks for 0 … 24).
std::vector<ui::Vec2> transport_icon_points(ui::ScreenRect rect, int first, int last);
// angle 11.25·i − 45°, radius r (the layer list's speaker waves ask for 0 … 8).
std::vector<ui::Vec2> classic_layer_icons_collect(ui::ScreenRect rect, float r, int first,
                                                  int last);
// angle 270·i/n − 150°, radius 0.32 (the edit bar's reset-rotation arrow: n 20, 0 … 20).
std::vector<ui::Vec2> edit_bar_collect(int steps, ui::ScreenRect rect, int first, int last);
// angle 16.25·i + 200°, about a screen point with a radius in points, not through a box
// (the Transform panel's reset arrow: 0 … 16).
std::vector<ui::Vec2> reset_scale_arrow_points(ui::Vec2 centre, float r, int first, int last);

}  // namespace kinu::app::icons
