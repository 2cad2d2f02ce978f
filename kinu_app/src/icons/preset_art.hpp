// The line pictures of document presets (a film strip, a monitor, corner marks, a square, a
// phone, or a frame of the preset's proportions), their stroked badge letters, the start
// screen's framed play mark and its house.
#pragma once

#include <cstdint>
#include <string_view>

#include "doc/presets.hpp"
#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::icons {

// The largest rectangle of the proportions width : height centred in the box; a scale that is
// not a number is ignored in favour of the other side's.
ui::ScreenRect fit_frame(ui::ScreenRect box, std::uint32_t width, std::uint32_t height);
// The width the badge text takes at size `s`: the letters, the narrow "1" and ":", and the gaps.
float badge_width(std::string_view text, float s);

// The picture the preset's row names, in the box; 2-point lines.
void quick_preset_art(const ui::Painter& painter, ui::ScreenRect box, const doc::DocPreset& preset,
                      ui::Color colour);
// The badge letters (1, 4, D, F, H, K and the colon) centred on the point, `s` high.
void paint_badge_glyphs(const ui::Painter& painter, ui::Vec2 centre, float s, std::string_view text,
                        ui::Color colour);
// A frame of the proportions in the box with a play mark in it; 1.6-point outlines.
void paint_aspect_frame(const ui::Painter& painter, ui::ScreenRect box, std::uint32_t width,
                        std::uint32_t height, ui::Color colour);
// A house around the centre: roof and body in `a`, the door in `b`.
void paint_home_glyph(const ui::Painter& painter, ui::Vec2 centre, float scale, ui::Color a,
                      ui::Color b);

}  // namespace kinu::app::icons
